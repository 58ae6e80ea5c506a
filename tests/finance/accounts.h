#pragma once
// Accounts on known dates shared by the finance tests. "Today" is 2026-01-31,
// the last day of January, so that "上月记录" covers December 2025.
#include "fixture.h"

#include <QDate>

namespace hb {

namespace accounts {

inline const QDate today(2026, 1, 31);

// A1 today, settled; A2 mid-December, unsettled; A3 the last day of
// December, overpaid (100 and 120); A4 yesterday, 0 and 0; A5 November,
// unsettled, no deadline; A6 last year, with a quote and a percent sign.
// A2 has two payments, A1 one.
inline void add(ProgramDirFixture& fx)
{
    fx.exec(QStringLiteral(
        "insert into DM_CWGL (序列号,车序列号,单号,车号,姓名,记账时间,业务项目,应收金额,已收金额,未收金额,收款期限,备注,经办人) values "
        "('A1','S1','','冀A11111','张三','2026-01-31','挂靠费',100,100,0,'2025-06-01','','小王'),"
        "('A2','S2','','冀B22222','李四','2025-12-15','保险费',100,30,70,'2099-12-31','','小王'),"
        "('A3','S3','','冀C33333','王五','2025-12-31','服务费',100,120,-20,'2099-12-31','','小王'),"
        "('A4','S1','','冀A11111','张三','2026-01-30','罚款',0,0,0,'2099-12-31','','小王'),"
        "('A5','S4','','鲁D44444','赵六','2025-11-30','管理费',50,10,40,NULL,'','小王'),"
        "('A6','S5','','鲁E55555','O''Neil','2025-01-01','100%定金',10,0,10,'2099-12-31','','小王')"));
    fx.exec(QStringLiteral("insert into DM_CWMX (序列号,上级序列号,收款时间,本次收款金额,备注) values "
                           "('M1','A2','2025-12-16',20,'第一笔'),('M2','A2','2025-12-20',10,'第二笔'),"
                           "('M3','A1','2026-01-31',100,'')"));
}

} // namespace accounts

} // namespace hb
