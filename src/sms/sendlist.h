#pragma once
#include <QHash>
#include <QString>
#include <QVariant>

class QWidget;

namespace hb {

struct AppContext;
namespace data {
class Database;
}

// Empties the send list DM_DXB and fills it with the rows of select, in one
// transaction: either the new rows stand or the old ones stay. select gives
// 选择, 类别, 车号, 姓名 and 手机号 in this order, e.g.
//   "select 0,'保险到期',车号,姓名,手机号 from carinfo where 到期时间 between :d1 and :d2"
// with its named parameters in params. Returns the rows added; throws
// hb::Error (nothing changed) when a statement fails.
int refillSendList(data::Database& db, const QString& select, const QHash<QString, QVariant>& params = {});

// Opens the send-list window (Tsdsms2_form) modally over opener, after the
// caller has filled DM_DXB; returns when the user closes it.
void openSendList(QWidget* opener, AppContext& ctx);

} // namespace hb
