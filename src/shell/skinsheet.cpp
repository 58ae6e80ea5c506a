/*
 * Rewrites a style sheet piece by piece. Each url(...) match is checked, then either copied as it
 * stands or replaced by none. The text between matches is copied unchanged.
 */
#include "shell/skinsheet.h"

#include "platform/fileops.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace hb {

QString checkedStyleSheet(const QString& sheet, const QString& folder, qint64 maxSize, QStringList* problems)
{
    // url( name ), url("name") or url('name'), as Qt's style sheet parser reads them.
    static const QRegularExpression url(QStringLiteral("url\\(\\s*(?:\"([^\"]*)\"|'([^']*)'|([^)\"']*?))\\s*\\)"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype done = 0;
    for (auto it = url.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Only one of the three groups matches, so joining them gives the name without its quotes.
        // An empty url() gives an empty name, which is not checked.
        QString name = m.captured(1) + m.captured(2) + m.captured(3);
        QString problem;
        if (!name.isEmpty() && !name.startsWith(QLatin1Char(':')) && !name.startsWith(QLatin1String("qrc:"), Qt::CaseInsensitive)) {
            const QString path = QDir(folder).absoluteFilePath(name);
            const std::string local = QFile::encodeName(path).toStdString();
            switch (platform::fileKind(local)) {
            case platform::FileKind::Missing:
            case platform::FileKind::Regular:
                // A negative maxSize turns the size limit off.
                if (maxSize >= 0 && platform::fileSize(local) > maxSize)
                    problem = QStringLiteral("文件过大（%1 字节）").arg(platform::fileSize(local));
                break;
            case platform::FileKind::Directory:
            case platform::FileKind::Other:
                problem = QStringLiteral("不是普通文件");
                break;
            }
        }
        // This appends the text from the end of the previous match up to this one. For example,
        // with done 0 and a match starting at 10, characters 0 to 9 are appended.
        out += sheet.mid(done, m.capturedStart() - done);
        if (problem.isEmpty()) {
            out += m.captured(0);
        } else {
            out += QStringLiteral("none");
            *problems << QStringLiteral("“%1”：%2").arg(name, problem);
        }
        done = m.capturedEnd();
    }
    out += sheet.mid(done);
    return out;
}

} // namespace hb
