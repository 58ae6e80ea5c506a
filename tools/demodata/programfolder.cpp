/*
 * Puts demonstration records into an opened program folder and refuses with Error when carinfo
 * already holds any vehicle. Archive numbers start at the stored counter, or at 10000 when that is
 * not a number. After fill succeeds, the counter and, when it is empty, the company name are
 * stored in the state and in the UserInfo settings.
 */
#include "programfolder.h"

#include "app/appstate.h"
#include "app/dmp.h"
#include "data/statement.h"
#include "util/error.h"

namespace hb::demodata {

Result fillProgramFolder(TDM& dm, Options options)
{
    data::Statement count(dm.DataBase, QStringLiteral("SELECT count(*) FROM carinfo"));
    const qint64 existing = count.step() ? count.int64(0) : 0;
    if (existing > 0)
        throw Error(QStringLiteral("数据库中已有 %1 条车辆档案，未添加演示数据。").arg(existing));
    AppState& state = dm.state();
    bool ok = false;
    const int bh = state.archiveNumber.toInt(&ok);
    options.firstArchiveNumber = ok ? bh : 10000;

    const Result r = fill(dm.DataBase, options);
    IniFile& settings = dm.settings();
    state.archiveNumber = QString::number(r.nextArchiveNumber);
    settings.write(QStringLiteral("UserInfo"), QStringLiteral("bh"), state.archiveNumber);
    if (state.companyName.isEmpty()) {
        state.companyName = QStringLiteral("演示物流有限公司");
        settings.write(QStringLiteral("UserInfo"), QStringLiteral("gs"), state.companyName);
    }
    return r;
}

} // namespace hb::demodata
