/*
 * Generates repeatable demonstration records and writes them into the vehicle, practitioner,
 * receivable, payment and pick-list tables. Every value comes from one seeded Mersenne Twister
 * behind Random, so the same Options give the same rows as long as the order of generator calls
 * stays unchanged. fill opens a transaction and prepares one Inserter per table. For each vehicle
 * it writes the vehicle row, its drivers, and sometimes one receivable with its payments; last it
 * adds missing pick-list entries and commits. samplePhoto draws noisy JPEG pictures whose size is
 * steered by a search over the encoder quality.
 */
#include "demodata.h"

#include "data/database.h"
#include "data/display.h"
#include "data/statement.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSet>
#include <QVariant>
#include <random>

namespace hb {

namespace demodata {
namespace {

const QStringList surnames = {
    QStringLiteral("王"), QStringLiteral("李"), QStringLiteral("张"), QStringLiteral("刘"), QStringLiteral("陈"),
    QStringLiteral("杨"), QStringLiteral("赵"), QStringLiteral("黄"), QStringLiteral("周"), QStringLiteral("吴"),
    QStringLiteral("徐"), QStringLiteral("孙"), QStringLiteral("胡"), QStringLiteral("朱"), QStringLiteral("高"),
    QStringLiteral("林"), QStringLiteral("何"), QStringLiteral("郭"), QStringLiteral("马"), QStringLiteral("罗"),
    QStringLiteral("欧阳"), QStringLiteral("司马")};
const QStringList givenNames = {
    QStringLiteral("建国"), QStringLiteral("志强"), QStringLiteral("秀英"), QStringLiteral("海涛"), QStringLiteral("立新"),
    QStringLiteral("桂兰"), QStringLiteral("国庆"), QStringLiteral("春生"), QStringLiteral("红梅"), QStringLiteral("永刚"),
    QStringLiteral("卫东"), QStringLiteral("明"), QStringLiteral("伟"), QStringLiteral("磊"), QStringLiteral("静"),
    QStringLiteral("保军"), QStringLiteral("振华"), QStringLiteral("金凤"), QStringLiteral("德胜"), QStringLiteral("晓东")};
// A few owners are companies; one name carries an apostrophe, as foreign
// partner names do, so that searching for it can be tried.
const QStringList companies = {QStringLiteral("O'Neil国际物流有限公司"), QStringLiteral("顺达运输有限公司"),
                               QStringLiteral("鑫源物流有限公司"), QStringLiteral("恒通货运队")};
// These prefixes, with the brands and insurers below, are also added to the pick list at the end
// of fill.
const QStringList prefixes = {QStringLiteral("冀A"), QStringLiteral("冀B"), QStringLiteral("冀E"), QStringLiteral("鲁A")};
const QStringList brands = {QStringLiteral("解放"), QStringLiteral("东风"), QStringLiteral("中国重汽"),
                            QStringLiteral("陕汽"), QStringLiteral("福田欧曼"), QStringLiteral("红岩")};
const QStringList insurers = {QStringLiteral("中国人保"), QStringLiteral("中国平安"), QStringLiteral("太平洋保险"),
                              QStringLiteral("中华联合"), QStringLiteral("大地保险")};
// Yellow is listed twice, so about half of the picks give yellow.
const QStringList colours = {QStringLiteral("黄"), QStringLiteral("蓝"), QStringLiteral("黄"), QStringLiteral("黑")};
const QStringList banks = {QStringLiteral("中国农业银行"), QStringLiteral("中国建设银行"), QStringLiteral("河北银行"),
                           QStringLiteral("邮储银行")};
const QStringList places = {QStringLiteral("河北省石家庄市长安区"), QStringLiteral("河北省唐山市路北区"),
                            QStringLiteral("河北省邢台市桥东区"), QStringLiteral("山东省济南市历下区"),
                            QStringLiteral("河北省衡水市桃城区")};
const QStringList services = {QStringLiteral("挂靠费"), QStringLiteral("服务费"), QStringLiteral("保险代缴"),
                              QStringLiteral("年审代办")};
// A2 is listed twice, so about half of the drivers that get a permit class get A2.
const QStringList permitClasses = {QStringLiteral("A2"), QStringLiteral("A2"), QStringLiteral("A1"),
                                    QStringLiteral("B2")};
const QStringList practitionerRemarks = {QStringLiteral("已参加安全培训"), QStringLiteral("夜间驾驶经验丰富"),
                                         QStringLiteral("资格证换证中"), QStringLiteral("兼职押运")};
const QStringList qualifications = {QStringLiteral("道路货物运输"), QStringLiteral("道路危险货物运输"),
                                    QStringLiteral("押运员")};

// Wraps std::mt19937; all bounds are inclusive, so between(1, 6) gives one of six values.
class Random {
public:
    explicit Random(unsigned seed) : gen_(seed) {}
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen_); }
    // chance(0) is never true and chance(100) always is, since the draw runs from 1 to 100.
    bool chance(int percent) { return between(1, 100) <= percent; }
    // The list must hold at least one entry, because the index is drawn from 0 to size - 1.
    const QString& pick(const QStringList& list) { return list.at(between(0, int(list.size()) - 1)); }
    QString digits(int n)
    {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar(u'0' + between(0, 9));
        return s;
    }
    QString letters(int n)
    {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar(u'A' + between(0, 25));
        return s;
    }
    // Plates use no I and no O.
    QChar plateLetter()
    {
        static const QString letters = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ");
        return letters.at(between(0, int(letters.size()) - 1));
    }

private:
    std::mt19937 gen_;
};

// One prepared INSERT, bound by position.
class Inserter {
public:
    // For table DM_ZD with columns 类别 and 名称 this builds INSERT INTO "DM_ZD" ("类别","名称") VALUES
    // (?,?); names are double-quoted and one placeholder is made per column.
    Inserter(data::Database& db, const QString& table, const QStringList& columns)
        : st_(db, QStringLiteral("INSERT INTO \"%1\" (\"%2\") VALUES (%3)")
                      .arg(table, columns.join(QStringLiteral("\",\"")), QStringList(columns.size(), QStringLiteral("?")).join(u','))),
          columns_(int(columns.size()))
    {
    }

    // Values must come in column order; a count that differs throws DataError before anything is
    // bound.
    void row(const QVariantList& values)
    {
        if (values.size() != columns_)
            throw data::DataError(QStringLiteral("演示数据的列数不符：%1 / %2").arg(values.size()).arg(columns_));
        // Statement positions are 1-based, hence i + 1.
        for (int i = 0; i < values.size(); ++i)
            st_.bind(i + 1, values.at(i));
        st_.run();
        // Reset after each run so the same prepared statement can take the next row.
        st_.reset();
    }

private:
    data::Statement st_;
    int columns_;
};

// fill reads the joining date back with Qt::ISODate, which works only while this gives ISO text.
QString iso(const QDate& d)
{
    return data::display::date(d);
}

// Written into date columns that get no date, instead of an empty value.
const QString noDate = QStringLiteral("1900-01-01");

// Encodes into memory; samplePhoto varies the quality (0 to 100) to reach a size.
QByteArray encodeJpeg(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

} // namespace

QByteArray samplePhoto(int variant, int bytes)
{
    // The seed depends only on variant, so each variant gives the same picture on every call and
    // different variants give different pictures.
    Random r(unsigned(variant) * 7919u + 17u);
    QImage image(480, 360, QImage::Format_RGB32);
    // The hue steps 47 degrees per variant, e.g. variant 8 gives 376 mod 360 = 16.
    const QColor base = QColor::fromHsv((variant * 47) % 360, 90, 200);
    image.fill(base);
    {
        // The painter lives in its own block so that it has ended before the pixels are changed
        // directly below.
        QPainter p(&image);
        for (int i = 0; i < 160; ++i) {
            // Corners stay within 0..460 and 0..340, so most of each rectangle falls inside the
            // 480 by 360 image.
            p.fillRect(r.between(0, 460), r.between(0, 340), r.between(8, 60), r.between(8, 60),
                       QColor::fromHsv(r.between(0, 359), r.between(40, 255), r.between(60, 255)));
        }
        p.setPen(Qt::black);
        p.drawRect(10, 10, 459, 339);
    }
    // Fine grain so that the size can be steered with the quality.
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // One offset for all three channels of a pixel, clamped to 0..255, so the grain
            // changes brightness rather than hue.
            const int n = r.between(-18, 18);
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    // Binary search on quality, keeping the encoding whose size is closest to bytes; it assumes a
    // higher quality gives a larger file. With a 30 KiB target, if quality 50 comes out larger, hi
    // drops to 49 and the next try is 27. best starts as the quality-50 encoding, so there is
    // always a result.
    int lo = 5, hi = 95;
    QByteArray best = encodeJpeg(image, 50);
    while (lo <= hi) {
        const int q = (lo + hi) / 2;
        QByteArray b = encodeJpeg(image, q);
        if (std::abs(int(b.size()) - bytes) < std::abs(int(best.size()) - bytes))
            best = b;
        if (b.size() < bytes)
            lo = q + 1;
        else
            hi = q - 1;
    }
    return best;
}

Result fill(data::Database& db, const Options& o)
{
    // Everything below draws from this one generator; elements of a braced list are evaluated left
    // to right, so the same Options give the same rows.
    Random r(o.seed);
    Result result;
    // By default 8 percent of due dates are noDate; the others fall from 40 days before today to
    // 420 days after.
    auto dueDate = [&](int percentEmpty = 8) {
        // Spread around today so that every reminder finds something.
        return r.chance(percentEmpty) ? noDate : iso(o.today.addDays(r.between(-40, 420)));
    };
    // A date from 30 days to maxYears years before today.
    auto pastDate = [&](int maxYears) { return iso(o.today.addDays(-r.between(30, 365 * maxYears))); };
    auto person = [&] { return r.pick(surnames) + r.pick(givenNames); };
    auto mobile = [&] {
        // An eleven-digit number whose second digit is 3 to 9; a chopped one has ten digits.
        QString m = QStringLiteral("1") + QString::number(r.between(3, 9)) + r.digits(9);
        if (r.chance(2)) // a few numbers were typed wrongly
            m.chop(1);
        return m;
    };
    // Eighteen places: region, date of birth, sequence, and the check
    // character of the national standard (weights 2^(17-i) mod 11).
    auto idCard = [&] {
        // Region 13 plus four digits, birth year 1960..1998, month and day (days only up to 28, so
        // every month is valid), and three sequence digits make 17 digits. Digit 0 has weight 2^17
        // mod 11 = 7 and digit 16 has weight 2. The remainder of the weighted sum indexes the
        // table, e.g. remainder 0 gives 1 and remainder 2 gives X.
        QString id = QStringLiteral("13") + r.digits(4) + QString::number(r.between(1960, 1998))
                     + QStringLiteral("%1%2").arg(r.between(1, 12), 2, 10, QLatin1Char('0')).arg(r.between(1, 28), 2, 10, QLatin1Char('0'))
                     + r.digits(3);
        int sum = 0;
        for (int i = 0; i < 17; ++i)
            sum += id.at(i).digitValue() * ((1 << (17 - i)) % 11);
        id += QStringLiteral("10X98765432").at(sum % 11);
        return id;
    };

    // Nine pictures are made once and shared. Variants 0–2 serve the first photo column, 3–5 the
    // second and 6–8 the trailer photo, chosen by vehicle index mod 3.
    QList<QByteArray> photos;
    if (o.photoEvery > 0)
        for (int v = 0; v < 9; ++v)
            photos << samplePhoto(v, o.photoBytes);

    // The order of these names must match the order of the values in cars.row; Inserter checks
    // only the count.
    const QStringList carColumns = {
        QStringLiteral("序列号"), QStringLiteral("编号"), QStringLiteral("选择"), QStringLiteral("挂靠日期"),
        QStringLiteral("挂靠到期日期"), QStringLiteral("挂靠到期"), QStringLiteral("挂靠到期挂"), QStringLiteral("挂靠费"),
        QStringLiteral("服务费到期日期"), QStringLiteral("姓名"), QStringLiteral("电话"), QStringLiteral("手机号"),
        QStringLiteral("身份证号"), QStringLiteral("地址"), QStringLiteral("车号"), QStringLiteral("车型"),
        QStringLiteral("吨位"), QStringLiteral("颜色"), QStringLiteral("发动机号"), QStringLiteral("车架号"),
        QStringLiteral("行车证注册日期"), QStringLiteral("行车证年审日期"), QStringLiteral("营运证号"),
        QStringLiteral("营运证年审日期"), QStringLiteral("二级维护日期"), QStringLiteral("下次到期日期"),
        QStringLiteral("挂车号"), QStringLiteral("车型挂"), QStringLiteral("吨位挂"), QStringLiteral("颜色挂"),
        QStringLiteral("车架号挂"), QStringLiteral("行车证注册日期挂"), QStringLiteral("行车证年审日期挂"),
        QStringLiteral("营运证号挂"), QStringLiteral("营运证年审日期挂"), QStringLiteral("二级维护日期挂"),
        QStringLiteral("下次到期日期挂"), QStringLiteral("所属公司1"), QStringLiteral("交强单号"),
        QStringLiteral("保险金额1"), QStringLiteral("到期时间"), QStringLiteral("到期时间挂"),
        QStringLiteral("所属公司2"), QStringLiteral("商业保险单号"), QStringLiteral("保险金额2"),
        QStringLiteral("到期日期"), QStringLiteral("所属公司挂2"), QStringLiteral("商业保险单号挂"),
        QStringLiteral("保险金额挂2"), QStringLiteral("到期日期挂"), QStringLiteral("人员综合险单号"),
        QStringLiteral("人员综合险金额"), QStringLiteral("人员综合险到期"), QStringLiteral("货物险单号"),
        QStringLiteral("货物险金额"), QStringLiteral("货物险到期"), QStringLiteral("超赔险公司"),
        QStringLiteral("超赔险金额"), QStringLiteral("超赔险到期"), QStringLiteral("保费总额"),
        QStringLiteral("已交保费"), QStringLiteral("未交保费"), QStringLiteral("贷款金额"), QStringLiteral("贷款年限"),
        QStringLiteral("所属银行"), QStringLiteral("贷款余额"), QStringLiteral("消费贷款日期"), QStringLiteral("借款日期"),
        QStringLiteral("每月还款日期"), QStringLiteral("每月还款金额"), QStringLiteral("还款总金额"),
        QStringLiteral("担保姓名"),
        QStringLiteral("担保电话"), QStringLiteral("借款姓名"), QStringLiteral("借款电话"), QStringLiteral("罐体编号"),
        QStringLiteral("罐体检验日期"), QStringLiteral("罐体下次检验日期"), QStringLiteral("备注"),
        QStringLiteral("照片1"), QStringLiteral("照片2"), QStringLiteral("照片3")};
    const QStringList practitionerColumns = {
        QStringLiteral("序列号"), QStringLiteral("车序列号"), QStringLiteral("所驾车号"), QStringLiteral("档案号"),
        QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("年龄"), QStringLiteral("身份证号"),
        QStringLiteral("驾驶证类别"), QStringLiteral("驾驶证号"), QStringLiteral("从业资格"),
        QStringLiteral("从业资格证号"), QStringLiteral("电话"), QStringLiteral("地址"), QStringLiteral("备注"),
        QStringLiteral("从业资格有效期"), QStringLiteral("诚信考核日期")};
    const QStringList accountColumns = {
        QStringLiteral("序列号"), QStringLiteral("车序列号"), QStringLiteral("单号"), QStringLiteral("车号"),
        QStringLiteral("姓名"), QStringLiteral("记账时间"), QStringLiteral("业务项目"), QStringLiteral("应收金额"),
        QStringLiteral("已收金额"), QStringLiteral("未收金额"), QStringLiteral("收款期限"), QStringLiteral("备注"),
        QStringLiteral("经办人")};
    const QStringList paymentColumns = {QStringLiteral("序列号"), QStringLiteral("上级序列号"),
                                        QStringLiteral("收款时间"), QStringLiteral("本次收款金额"),
                                        QStringLiteral("备注")};

    // The Inserters and statements are declared after the transaction, so they are destroyed
    // before it. commit below is reached only when no row threw.
    data::Transaction transaction(db);
    Inserter cars(db, QStringLiteral("carinfo"), carColumns);
    Inserter practitioners(db, QStringLiteral("DM_CYRY"), practitionerColumns);
    Inserter accounts(db, QStringLiteral("DM_CWGL"), accountColumns);
    Inserter payments(db, QStringLiteral("DM_CWMX"), paymentColumns);

    // Serials and plates are unique within this run only; the loops redraw until an unused value
    // comes up.
    QSet<QString> serials;
    QSet<QString> plates;
    // Each serial is these six date digits followed by four random letters.
    const QString datePart = o.today.toString(QStringLiteral("yyMMdd"));
    for (int i = 0; i < o.vehicles; ++i) {
        QString serial;
        do
            serial = datePart + r.letters(4);
        while (serials.contains(serial));
        serials.insert(serial);
        QString plate;
        do
            plate = r.pick(prefixes) + r.digits(1) + r.plateLetter() + r.digits(3);
        while (plates.contains(plate));
        plates.insert(plate);
        // About three vehicles in four have a trailer; without one, the trailer columns get empty
        // text, 0 or noDate.
        const bool trailer = r.chance(75);
        const QString owner = r.chance(4) ? r.pick(companies) : person();
        const QString joined = pastDate(8);
        // About 40 percent of vehicles get a loan of 50,000 to 400,000, in steps of 10,000.
        const double loan = r.chance(40) ? r.between(5, 40) * 10000.0 : 0.0;
        const double premium1 = r.between(9, 15) * 100.0;
        const double premium2 = r.between(40, 120) * 100.0;
        const double total = premium1 + premium2;
        // Premiums are whole hundreds, so total / 100 is exact. A partial payment is then a
        // multiple of 100 between 0 and total, and the unpaid column is total - paid.
        const double paid = r.chance(70) ? total : r.between(0, int(total / 100)) * 100.0;
        // With photoEvery 5, vehicles 0, 5, 10 and so on get photos.
        const bool withPhotos = o.photoEvery > 0 && i % o.photoEvery == 0;
        const int variant = i % 3;
        // The archive number is firstArchiveNumber + i, and the end of the joining term is joined
        // plus five years. Without a loan, the monthly and total repayment columns get a null
        // QVariant while the other loan columns get 0, empty text or noDate.
        cars.row({serial, o.firstArchiveNumber + i, 0, joined, iso(QDate::fromString(joined, Qt::ISODate).addYears(5)),
                  dueDate(), trailer ? dueDate() : noDate, r.between(10, 30) * 100.0, dueDate(),
                  owner, QStringLiteral("0311-") + r.digits(7), mobile(), idCard(), r.pick(places) + r.digits(2) + QStringLiteral("号"),
                  plate, r.pick(brands), double(r.between(10, 40)), r.pick(colours),
                  QStringLiteral("WP") + r.digits(10), QStringLiteral("LZZ") + r.letters(2) + r.digits(12),
                  pastDate(6), dueDate(), QStringLiteral("冀交运管") + r.digits(9), dueDate(), pastDate(1), dueDate(),
                  trailer ? plate.left(2) + r.digits(4) + QStringLiteral("挂") : QString(),
                  trailer ? r.pick(brands) : QString(), trailer ? double(r.between(20, 40)) : 0.0,
                  trailer ? QStringLiteral("黄") : QString(),
                  trailer ? QStringLiteral("LA9") + r.letters(2) + r.digits(12) : QString(),
                  trailer ? pastDate(6) : noDate, trailer ? dueDate() : noDate,
                  trailer ? QStringLiteral("冀交运管") + r.digits(9) : QString(), trailer ? dueDate() : noDate,
                  trailer ? pastDate(1) : noDate, trailer ? dueDate() : noDate,
                  r.pick(insurers), QStringLiteral("PDZA") + r.digits(14), premium1, dueDate(),
                  trailer ? dueDate() : noDate,
                  r.pick(insurers), QStringLiteral("PDAA") + r.digits(14), 500000.0 + r.between(0, 10) * 100000.0,
                  dueDate(), trailer ? r.pick(insurers) : QString(),
                  trailer ? QStringLiteral("PDAA") + r.digits(14) : QString(), trailer ? 50000.0 : 0.0,
                  trailer ? dueDate() : noDate,
                  r.pick(insurers), 200000.0, dueDate(), r.pick(insurers), 100000.0, dueDate(),
                  r.chance(30) ? r.pick(insurers) : QString(), r.chance(30) ? 1000000.0 : 0.0, dueDate(30),
                  total, paid, total - paid,
                  loan, loan > 0 ? double(r.between(1, 5)) : 0.0, loan > 0 ? r.pick(banks) : QString(),
                  loan > 0 ? loan * r.between(10, 90) / 100.0 : 0.0, loan > 0 ? pastDate(3) : noDate,
                  loan > 0 ? pastDate(3) : noDate, loan > 0 ? dueDate(0) : noDate,
                  loan > 0 ? QVariant(double(r.between(30, 120) * 100)) : QVariant(),
                  loan > 0 ? QVariant(loan * 1.12) : QVariant(),
                  loan > 0 ? person() : QString(), loan > 0 ? mobile() : QString(),
                  loan > 0 ? owner : QString(), loan > 0 ? mobile() : QString(),
                  r.chance(10) ? QStringLiteral("GT") + r.digits(6) : QString(),
                  r.chance(10) ? pastDate(1) : noDate, r.chance(10) ? dueDate(0) : noDate,
                  r.chance(10) ? QStringLiteral("车辆已年审，等待换证") : QString(),
                  withPhotos ? photos.at(variant) : QByteArray(), withPhotos ? photos.at(3 + variant) : QByteArray(),
                  withPhotos && trailer ? photos.at(6 + variant) : QByteArray()});
        ++result.vehicles;

        if (o.practitioners) {
            // About 85 percent of vehicles get drivers, and 12 percent of those get two. Only the
            // second can be an escort, who gets no permit class and the escort qualification.
            const int drivers = r.chance(85) ? (r.chance(12) ? 2 : 1) : 0;
            for (int d = 0; d < drivers; ++d) {
                const bool escort = d == 1 && r.chance(50);
                // The entry window stores the identity number as the driving
                // permit number too; the age follows the year of birth in it.
                const QString id = idCard();
                // Characters 6 to 9 are the birth year that idCard wrote, so the age counts whole
                // years and ignores month and day.
                const double age = double(o.today.year() - id.mid(6, 4).toInt());
                // The file number is C, then the archive number, then the driver index, e.g.
                // archive 10007 with the second driver gives C100071. The first driver takes
                // owner.left(3) 30 percent of the time; for a company this is its first three
                // characters.
                practitioners.row({r.letters(12), serial, plate, QStringLiteral("C") + QString::number(o.firstArchiveNumber + i) + QString::number(d),
                                   d == 0 && r.chance(30) ? owner.left(3) : person(), r.chance(85) ? QStringLiteral("男") : QStringLiteral("女"),
                                   age, id, escort ? QString() : r.pick(permitClasses),
                                   id, escort ? qualifications.at(2) : r.pick(qualifications),
                                   r.digits(17) + QStringLiteral("X"), mobile(),
                                   r.pick(places) + r.digits(2) + QStringLiteral("号"),
                                   r.chance(15) ? r.pick(practitionerRemarks) : QString(),
                                   dueDate(0), dueDate(0)}); // the entry window always gives both dates
                ++result.practitioners;
            }
        }
        // About 30 percent of vehicles get one receivable of 1,000 to 6,000.
        if (o.accounts && r.chance(30)) {
            const QString accountSerial = r.letters(12);
            const double due = r.between(10, 60) * 100.0;
            const int n = r.between(0, 3);
            double received = 0;
            // Up to three payments, each capped at what is still open, stopping once the amount is
            // fully received. For example, due 1200 with a first payment of 800 leaves 400, and
            // the second payment is capped at 400, so received never exceeds due.
            for (int p = 0; p < n && received < due; ++p) {
                const double amount = std::min(due - received, r.between(5, 30) * 100.0);
                received += amount;
                // Each payment points at accountSerial through 上级序列号 and is written before its
                // account row.
                payments.row({r.letters(12), accountSerial, pastDate(1), amount, QString()});
                ++result.payments;
            }
            accounts.row({accountSerial, serial, QStringLiteral("D") + r.digits(8), plate, owner, pastDate(1),
                          r.pick(services), due, received, due - received, dueDate(0), QString(),
                          QStringLiteral("admin")});
            ++result.accounts;
        }
    }

    // More pick-list entries than the starter dictionary holds.
    QSet<QString> known;
    // Keys join category and name with |, so the check below compares both together. Only entries
    // not yet in DM_ZD are inserted, so entries from an earlier run are not repeated.
    data::Statement entries(db, QStringLiteral("SELECT 类别 || '|' || 名称 FROM DM_ZD"));
    while (entries.step())
        known.insert(entries.text(0));
    Inserter dictionary(db, QStringLiteral("DM_ZD"), {QStringLiteral("类别"), QStringLiteral("名称")});
    auto addEntries = [&](const QString& category, const QStringList& names) {
        for (const QString& n : names)
            if (!known.contains(category + u'|' + n))
                dictionary.row({category, n});
    };
    addEntries(QStringLiteral("车牌号码"), prefixes);
    addEntries(QStringLiteral("车辆厂牌"), brands);
    addEntries(QStringLiteral("保险公司"), insurers);

    // Reached only when every row above was written without a DataError.
    transaction.commit();
    // One past the last archive number used, e.g. a start of 10000 with 200 vehicles gives 10200.
    result.nextArchiveNumber = o.firstArchiveNumber + o.vehicles;
    return result;
}

} // namespace demodata

} // namespace hb
