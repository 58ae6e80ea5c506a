#include "sms/sendlist.h"

#include "data/database.h"
#include "data/query.h"
#include "sms/sdsms2_fr.h"

namespace hb {

int refillSendList(data::Database& db, const QString& select, const QHash<QString, QVariant>& params)
{
    data::Transaction transaction(db);
    data::Query empty(db);
    empty.setSql(QStringLiteral("delete from DM_DXB"));
    empty.execute();
    data::Query fill(db);
    fill.setSql(QString::fromUtf8("insert into DM_DXB (选择,类别,车号,姓名,手机号) ") + select);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        fill.setParam(it.key(), it.value());
    const int added = fill.execute();
    transaction.commit();
    return added;
}

void openSendList(QWidget* opener, AppContext& ctx)
{
    openModal<Tsdsms2_form>(opener, ctx);
}

} // namespace hb
