// Hostile report templates: numbers that are no lengths, ten thousand
// objects, deep nesting, missing parts, files that are no XML. Each is either
// read into a sound template or refused with a message naming the file, the
// line and the fault.
#include "reports/template.h"
#include "util/error.h"

#include <QRegularExpression>
#include <QTest>

#include <cmath>

using namespace hb;

using namespace reports;

namespace {

// A template with the page on line 2 and the detail band and its object on
// line 3; each takes the attributes given (defaults when empty).
QByteArray onLine3(QByteArray page, QByteArray band, QByteArray text)
{
    // The defaults are an A4 page, a band height of 6 and a width of 20, so each row changes only
    // the attributes it is about.
    if (page.isEmpty())
        page = "size=\"A4\"";
    if (band.isEmpty())
        band = "height=\"6\"";
    if (text.isEmpty())
        text = "width=\"20\"";
    return "<report>\n<page " + page + "/>\n<band type=\"detail\" " + band + "><text " + text
           + ">[车号]</text></band>\n</report>";
}

// Each object gets its own name "o<i>" and column "[c<i>]", so 10000 objects should list 10000
// columns. A lastName is appended as one more object, for example "O9999", which differs from the
// existing "o9999" only in case.
QByteArray manyObjects(int count, const QByteArray& lastName = QByteArray())
{
    QByteArray x = "<report><band type=\"detail\" height=\"6\">";
    for (int i = 0; i < count; ++i)
        x += "<text name=\"o" + QByteArray::number(i) + "\" x=\"0\" width=\"1\">[c" + QByteArray::number(i) + "]</text>";
    if (!lastName.isEmpty())
        x += "<text name=\"" + lastName + "\" x=\"0\" width=\"1\">x</text>";
    return x + "</band></report>";
}

// Puts depth opening tags and then depth closing tags inside one text object; depth 2 with "<b>"
// gives "<b><b></b></b>".
QByteArray nested(const QByteArray& open, const QByteArray& close, int depth)
{
    return "<report><band type=\"detail\" height=\"6\"><text width=\"5\">" + open.repeated(depth) + close.repeated(depth)
           + "</text></band></report>";
}

// A minimal template that is accepted, with one object. Rows reuse it with a mark in front, cut in
// half or with text after the end; Plain.mid(8) drops its 8-character "<report>" so a root tag
// with attributes can take its place.
const QByteArray Plain = "<report><band type=\"detail\" height=\"6\"><text name=\"memo1\" width=\"20\">[车号]</text></band></report>";

bool finite(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

} // namespace

class TestHostileTemplates : public QObject {
    Q_OBJECT

private slots:
    void hostile_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("objects"); // -1: refused
        QTest::addColumn<QString>("fault"); // words the refusal must contain

        // Numbers: finite and within their range, or the attribute and line are named.
        QTest::newRow("band height nan") << onLine3("", "height=\"nan\"", "") << -1 << "（第 3 行）：属性 height";
        QTest::newRow("band height NaN") << onLine3("", "height=\"NaN\"", "") << -1 << "（第 3 行）：属性 height";
        QTest::newRow("object width inf") << onLine3("", "", "width=\"inf\"") << -1 << "（第 3 行）：属性 width";
        QTest::newRow("object x -inf") << onLine3("", "", "width=\"5\" x=\"-inf\"") << -1 << "（第 3 行）：属性 x";
        QTest::newRow("object y nan") << onLine3("", "", "width=\"5\" y=\"nan\"") << -1 << "（第 3 行）：属性 y";
        QTest::newRow("object height nan") << onLine3("", "", "width=\"5\" height=\"nan\"") << -1 << "（第 3 行）：属性 height";
        QTest::newRow("font size nan") << onLine3("", "", "width=\"5\" size=\"nan\"") << -1 << "（第 3 行）：属性 size";
        QTest::newRow("band font size nan") << onLine3("", "height=\"6\" size=\"nan\"", "") << -1 << "（第 3 行）：属性 size";
        QTest::newRow("negative x") << onLine3("", "", "width=\"5\" x=\"-5\"") << -1 << "（第 3 行）：属性 x";
        // 1e308 is a finite double but too large for a height; 1e999 does not fit in a double at
        // all, and both must be refused by name.
        QTest::newRow("huge height") << onLine3("", "height=\"1e308\"", "") << -1 << "（第 3 行）：属性 height";
        QTest::newRow("beyond double") << onLine3("", "height=\"1e999\"", "") << -1 << "（第 3 行）：属性 height";
        QTest::newRow("page width nan") << onLine3("width=\"nan\" height=\"297\"", "", "")
                                        << -1 << "（第 2 行）：属性 width";
        QTest::newRow("page height huge") << onLine3("width=\"210\" height=\"1e9\"", "", "")
                                          << -1 << "（第 2 行）：属性 height";
        QTest::newRow("margin nan") << onLine3("size=\"A4\" left=\"nan\"", "", "") << -1 << "（第 2 行）：属性 left";
        QTest::newRow("margin inf") << onLine3("size=\"A4\" bottom=\"inf\"", "", "") << -1 << "（第 2 行）：属性 bottom";
        // This row has no line breaks, so fault only names the attribute; hostile() still requires
        // some "第 N 行" in the message.
        QTest::newRow("default font nan") << QByteArray("<report size=\"nan\">" + Plain.mid(8)) << -1 << "属性 size";
        QTest::newRow("hex number") << onLine3("", "height=\"0x10\"", "") << -1 << "（第 3 行）：属性 height";
        // Exponent notation such as "1e1" and fractions such as "0.5" count as good numbers, while
        // "0x10" in the row above does not.
        QTest::newRow("good numbers") << onLine3("size=\"A4\" left=\"5.5\"", "height=\"1e1\"", "width=\"5\" x=\"0\" y=\"0.5\"") << 1 << "";

        // Size.
        QTest::newRow("10,000 objects") << manyObjects(10000) << 10000 << "";
        // The duplicate is refused even though the two names differ only in case, so names are
        // compared without regard to case.
        QTest::newRow("10,000 objects, last name repeated in other case") << manyObjects(10000, "O9999") << -1 << "对象名“O9999”重复";

        // Nesting.
        QTest::newRow("deep nesting in a text") << nested("<b>", "</b>", 100000) << -1 << "格式错误";
        QTest::newRow("deep nesting of unknown elements")
            << QByteArray("<report>" + QByteArray("<x>").repeated(100000) + QByteArray("</x>").repeated(100000) + "</report>")
            << -1 << "不认识的元素“x”";
        QTest::newRow("band inside a band")
            << QByteArray("<report><band type=\"detail\" height=\"6\"><band type=\"title\"/></band></report>") << -1 << "band";

        // Missing parts.
        QTest::newRow("no width") << QByteArray("<report><band type=\"detail\"><text>x</text></band></report>") << -1 << "宽度";
        QTest::newRow("no band type") << QByteArray("<report><band height=\"6\"><text width=\"5\"/></band></report>") << -1
                                      << "区域类型";
        QTest::newRow("no detail band") << QByteArray("<report><page size=\"A4\"/></report>") << -1 << "没有明细区域";
        QTest::newRow("empty report") << QByteArray("<report/>") << -1 << "没有明细区域";
        // An object band without a height is accepted; hostile() still requires its height to be
        // finite and above 0.
        QTest::newRow("no band height") << QByteArray("<report><band type=\"detail\"><text width=\"5\">x</text></band></report>")
                                        << 1 << "";

        // Files that are no template.
        QTest::newRow("empty file") << QByteArray() << -1 << "格式错误";
        QTest::newRow("blanks only") << QByteArray("  \n\t ") << -1 << "格式错误";
        QTest::newRow("not xml") << QByteArray("FastReport 4\x01\x02") << -1 << "格式错误";
        QTest::newRow("binary zeros") << QByteArray(64, '\0') << -1 << "格式错误";
        QTest::newRow("other root") << QByteArray("<html><body/></html>") << -1 << "不是报表模板";
        QTest::newRow("cut off") << Plain.left(Plain.size() / 2) << -1 << "格式错误";
        QTest::newRow("text after the end") << QByteArray(Plain + "<report/>") << -1 << "格式错误";
        // Each entity repeats the one before it 16 times, so one "&e;" would stand for 16^4 =
        // 65536 copies of the text of "a", and the object holds four of them. The row only passes
        // if the file is refused with a format error.
        QTest::newRow("entity bomb")
            << QByteArray("<!DOCTYPE report [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                          "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                          "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
                          "<report><band type=\"detail\" height=\"6\"><text width=\"5\">&e;&e;&e;&e;</text></band></report>")
            << -1 << "格式错误";
        // Never read: the object prints without it.
        QTest::newRow("external entity")
            << QByteArray("<!DOCTYPE report [<!ENTITY p SYSTEM \"/etc/passwd\">]>"
                          "<report><band type=\"detail\" height=\"6\"><text width=\"5\">&p;</text></band></report>")
            << 1 << "";

        // Encodings.
        QTest::newRow("UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBF" + Plain) << 1 << "";
        QTest::newRow("UTF-8 mark and declaration")
            << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + Plain) << 1 << "";
        QString utf16 = QString::fromUtf8(Plain);
        // Builds the UTF-16 file by hand: the FF FE mark, then the 16-bit units of the QString,
        // two bytes each.
        QByteArray le("\xFF\xFE");
        le.append(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2);
        QTest::newRow("UTF-16 with mark") << le << 1 << "";
    }

    void hostile()
    {
        QFETCH(QByteArray, xml);
        QFETCH(int, objects);
        QFETCH(QString, fault);
        // Accepted rows have each band and object checked for sound numbers; refused rows have the
        // shape of the message checked. An unexpected outcome fails the row on either path.
        try {
            const Template t = parseTemplate(xml, QStringLiteral("坏.fr3"));
            QVERIFY2(objects >= 0, "accepted");
            int count = 0;
            for (const Band& b : t.bands) {
                QVERIFY(std::isfinite(b.height) && b.height > 0);
                for (const TextObject& o : b.objects) {
                    QVERIFY(finite(o.rect));
                    QVERIFY(std::isfinite(o.fontSize) && o.fontSize > 0);
                    QVERIFY(!o.text.contains(QLatin1String("root:")));
                    ++count;
                }
            }
            QCOMPARE(count, objects);
            // Even with every number valid, the printable area worked out from the page and
            // margins must also be valid.
            QVERIFY(t.printableMm().isValid());
            // Every object stays reachable by name, and the columns are each listed once.
            if (objects == 10000) {
                // The lookup uses "O5000" while the object is named "o5000", so this relies on
                // names being found without regard to case.
                QVERIFY(t.object(QStringLiteral("O5000")));
                QCOMPARE(t.columnsUsed().size(), 10000);
            }
        } catch (const hb::Error& e) {
            QVERIFY2(objects < 0, qPrintable(e.text()));
            // Every refusal starts with "报表模板" and the file name given to parseTemplate, contains
            // the row's fault words, and names a line as "第 N 行".
            QVERIFY2(e.text().startsWith(QStringLiteral("报表模板 坏.fr3 ")), qPrintable(e.text()));
            QVERIFY2(e.text().contains(fault), qPrintable(e.text()));
            QVERIFY2(e.text().contains(QRegularExpression(QStringLiteral("第 \\d+ 行"))), qPrintable(e.text()));
        }
    }
};

QTEST_MAIN(TestHostileTemplates)
#include "test_templates.moc"
