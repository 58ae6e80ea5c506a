#pragma once
// Small fixtures shared by the report tests: vehicles with known values and
// the command-line tools that read PDF and xlsx files back.
#include "fixture.h"

#include <QDate>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace hb {

namespace samples {

inline QString plate(int i)
{
    return QStringLiteral("冀A%1").arg(10000 + i);
}

// n vehicles numbered 1..n; every third has a photo, money and dates set.
inline void addVehicles(ProgramDirFixture& fx, int n)
{
    fx.exec(QStringLiteral("BEGIN"));
    for (int i = 1; i <= n; ++i)
        fx.exec(QStringLiteral("insert into carinfo (序列号,编号,选择,姓名,手机号,车号,车型,吨位,挂车号,"
                               "行车证年审日期,到期时间,还款总金额,挂靠费,备注,照片1) values "
                               "('S%1',%1,0,'车主%1','1380000%2','%3','解放J6',%4,'冀B%5挂',"
                               "'2026-%6-15',NULL,%7,%8,'第%1辆',%9)")
                    .arg(i)
                    .arg(i % 10000, 4, 10, QLatin1Char('0'))
                    .arg(plate(i))
                    .arg(20 + i % 10)
                    .arg(i)
                    .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                    .arg(i * 100.5, 0, 'f', 2)
                    .arg(i % 2 ? QStringLiteral("300.25") : QStringLiteral("NULL"))
                    .arg(i % 3 == 0 ? QStringLiteral("x'FFD8FFE0'") : QStringLiteral("NULL")));
    fx.exec(QStringLiteral("COMMIT"));
}

inline bool haveTool(const QString& name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

// Standard output of a tool, as UTF-8 text; empty when it failed.
inline QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline int pdfPages(const QString& pdf)
{
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    for (const QString& line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// Text of one page in drawing order, exactly as a PDF reader gives it back.
inline QString pdfText(const QString& pdf, int page)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                             QString::number(page), QStringLiteral("-raw"), pdf, QStringLiteral("-")});
}

inline QString zipEntry(const QString& zip, const QString& entry)
{
    return run(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, entry});
}

} // namespace samples

} // namespace hb
