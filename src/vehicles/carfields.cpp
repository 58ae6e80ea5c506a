/*
 * Describes every field of the vehicle entry window in one table and reads a typed value from each
 * entry box. Each Field row ties a carinfo column to its label, entry box, conversion kind,
 * starting text, behaviour after a save, pick list, a length and the matching edit box. fields()
 * hands out the table in window order. entryValue converts a box's content according to the row's
 * Entry kind: boxText for plain Qt boxes, DateBox and PhotoBox for dates and pictures, and
 * numbers::read for numbers. When the text does not convert, it throws hb::Error naming the
 * field's label.
 */
#include "vehicles/carfields.h"

#include "data/numbers.h"
#include "data/schema.h"
#include "util/error.h"
#include "widgets/datebox.h"
#include "widgets/photobox.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

namespace hb {

namespace carfields {
namespace {

using E = Entry;
using A = After;
using L = List;

// In the order of the entry window: header and owner, tractor, trailer, other
// insurance with premiums, guarantor and borrower, loan, remarks and photos.
const Field table[] = {
    // column, label, entry box, conversion, start, after a save, pick list, length, edit box
    {"编号", "档案号", "suiEdit0", E::ArchiveNumber, "", A::Advance, L::None, 0, "suiDBEdit1"},
    {"挂靠日期", "挂靠日期", "cxDateEdit24", E::BoxText, "", A::Keep, L::None, 0, "suiDBEdit13"},
    // The affiliation reminder tests 挂靠到期: it follows the affiliation end.
    {"挂靠到期日期", "挂靠到期", "cxDateEdit5", E::BoxText, "", A::Keep, L::None, 0, "suiDBEdit26", "挂靠到期", true},
    {"姓名", "姓名", "suiEdit1", E::Text, "", A::Reset, L::None, 30, "suiDBEdit2"},
    {"电话", "电话", "suiEdit2", E::Text, "", A::Reset, L::None, 0, "suiDBEdit3"},
    {"手机号", "手机", "suiEdit3", E::Text, "", A::Reset, L::None, 11, "suiDBEdit4"},
    {"身份证号", "身份证号", "suiEdit4", E::Text, "", A::Reset, L::None, 18, "suiDBEdit5"},
    {"地址", "地址", "suiEdit5", E::Text, "", A::Reset, L::None, 0, "suiDBEdit6"},
    {"挂靠到期挂", "挂车挂靠到期", "cxDateEdit25", E::Date, "", A::Keep, L::None, 0, "cxDBDateEdit25"},
    {"服务费到期日期", "服务费到期", "cxDateEdit26", E::Date, "", A::Keep, L::None, 0, "cxDBDateEdit26"},
    {"挂靠费", "挂靠费", "suiEdit37", E::Number, "0.00", A::Keep, L::None, 0, "suiDBEdit62"},

    {"车号", "主车车号", "suiComboBox1", E::Text, "", A::Reset, L::Plates, 9, "suiDBEdit7"},
    {"车型", "车辆厂牌", "suiComboBox2", E::Text, "", A::Reset, L::Brands, 0, "suiDBEdit8"},
    {"吨位", "主车吨位", "suiEdit6", E::Number, "0", A::Reset, L::None, 0, "suiDBEdit9"},
    {"颜色", "颜色", "suiComboBox5", E::Text, "", A::Keep, L::Colours, 0, "suiDBEdit15"},
    {"发动机号", "发动机号", "suiEdit7", E::Text, "", A::Reset, L::None, 50, "suiDBEdit10"},
    {"车架号", "车架号", "suiEdit8", E::Text, "", A::Reset, L::None, 50, "suiDBEdit11"},
    {"行车证注册日期", "行车证注册日期", "cxDateEdit1", E::Date, "", A::Keep, L::None, 0, "cxDBDateEdit1"},
    {"行车证年审日期", "行车证年审日期", "cxDateEdit2", E::Date, "", A::Keep, L::None, 0, "cxDBDateEdit2"},
    {"营运证号", "营运证号", "suiEdit9", E::Text, "", A::Reset, L::None, 0, "suiDBEdit14"},
    {"营运证年审日期", "营运证年审日期", "cxDateEdit3", E::Date, "", A::Keep, L::None, 0, "cxDBDateEdit3"},
    {"所属公司1", "交强险所属公司", "suiComboBox10", E::Text, "", A::Keep, L::Insurers, 9, "suiDBEdit18"},
    {"交强单号", "交强险单号", "suiEdit10", E::Text, "", A::Keep, L::None, 0, "suiDBEdit34"},
    {"保险金额1", "交强险保险金额", "suiEdit12", E::Number, "0.00", A::Reset, L::None, 0, "suiDBEdit20"},
    {"到期时间", "交强险到期时间", "cxDateEdit6", E::Date, "", A::Keep, L::None, 0, "cxDBDateEdit7"},
    {"所属公司2", "商业险所属公司", "suiComboBox14", E::Text, "", A::Reset, L::Insurers, 9, "suiDBEdit23"},
    {"商业保险单号", "商业险单号", "suiEdit11", E::Text, "", A::Keep, L::None, 0, "suiDBEdit21"},
    {"保险金额2", "商业险保险金额", "suiEdit16", E::Number, "0.00", A::Reset, L::None, 0, "suiDBEdit25"},
    {"到期日期", "商业险到期日期", "cxDateEdit7", E::Date, "", A::Keep, L::None, 0, "cxDBDateEdit6"},

    {"挂车号", "挂车车号", "suiComboBox3", E::Text, "", A::Reset, L::Plates, 10, "suiDBEdit27"},
    {"车型挂", "挂车车辆厂牌", "suiComboBox4", E::Text, "", A::Reset, L::Brands, 0, "suiDBEdit28"},
    {"吨位挂", "挂车吨位", "suiEdit17", E::Number, "0", A::Reset, L::None, 0, "suiDBEdit29"},
    {"颜色挂", "挂车颜色", "suiComboBox6", E::Text, "", A::Keep, L::Colours, 0, "suiDBEdit16"},
    {"车架号挂", "挂车车架号", "suiEdit18", E::Text, "", A::Keep, L::None, 0, "suiDBEdit30"},
    {"行车证注册日期挂", "挂车行车证注册日期", "cxDateEdit8", E::Date, "", A::Keep, L::None, 0, "cxDBDateEdit8"},
    {"行车证年审日期挂", "挂车行车证年审日期", "cxDateEdit9", E::Date, "", A::Keep, L::None, 0, "cxDBDateEdit9"},
    {"营运证号挂", "挂车营运证号", "suiEdit19", E::Text, "", A::Reset, L::None, 0, "suiDBEdit33"},
    {"营运证年审日期挂", "挂车营运证年审日期", "cxDateEdit10", E::Date, "", A::Keep, L::None, 0, "cxDBDateEdit10"},
    {"所属公司挂2", "挂车商业险所属公司", "suiComboBox24", E::Text, "", A::Reset, L::Insurers, 9, "suiDBEdit42"},
    {"商业保险单号挂", "挂车商业险单号", "suiEdit14", E::Text, "", A::Keep, L::None, 0, "suiDBEdit35"},
    {"保险金额挂2", "挂车商业险保险金额", "suiEdit26", E::Number, "0.00", A::Reset, L::None, 0, "suiDBEdit44"},
    {"到期日期挂", "挂车商业险到期日期", "cxDateEdit14", E::Date, "", A::Keep, L::None, 0, "cxDBDateEdit14"},

    {"人员综合险单号", "人员险所属公司", "suiComboBox27", E::Text, "", A::Reset, L::Insurers, 9, "suiDBEdit46"},
    {"人员综合险金额", "人员险金额", "suiEdit28", E::Number, "0.00", A::Reset, L::None, 0, "suiDBEdit47"},
    {"人员综合险到期", "人员险到期", "cxDateEdit15", E::Date, "", A::Keep, L::None, 0, "suiDBEdit48"},
    {"超赔险公司", "超赔险所属公司", "suiComboBox11", E::Text, "", A::Reset, L::Insurers, 9, "suiDBEdit12"},
    {"超赔险金额", "超赔保险金额", "suiEdit13", E::Number, "0.00", A::Keep, L::None, 0, "suiDBEdit19"},
    {"超赔险到期", "超赔到期时间", "cxDateEdit4", E::Date, "", A::Keep, L::None, 0, "cxDBDateEdit4"},
    {"货物险单号", "货物险所属公司", "suiComboBox29", E::Text, "", A::Reset, L::Insurers, 9, "suiDBEdit49"},
    {"货物险金额", "货物险金额", "suiEdit30", E::Number, "0.00", A::Reset, L::None, 0, "suiDBEdit50"},
    {"货物险到期", "货物险到期", "cxDateEdit16", E::Date, "", A::Keep, L::None, 0, "cxDBDateEdit15"},
    {"保费总额", "保费总额", "suiEdit22", E::Number, "0.00", A::Keep, L::None, 0, "suiDBEdit24"},
    {"已交保费", "已交保费", "suiEdit23", E::Number, "0.00", A::Keep, L::None, 0, "suiDBEdit31"},
    {"未交保费", "未交保费", "suiEdit25", E::Number, "0.00", A::Keep, L::None, 0, "suiDBEdit32"},
    {"担保姓名", "担保人姓名", "suiEdit31", E::Text, "", A::Reset, L::None, 0, "suiDBEdit52"},
    {"担保电话", "担保人电话", "suiEdit32", E::Text, "", A::Reset, L::None, 0, "suiDBEdit53"},
    {"借款姓名", "借款人姓名", "suiEdit35", E::Text, "", A::Reset, L::None, 0, "suiDBEdit56"},
    {"借款电话", "借款人电话", "suiEdit36", E::Text, "", A::Reset, L::None, 0, "suiDBEdit57"},

    {"贷款金额", "贷款金额", "suiEdit15", E::Number, "0.00", A::Keep, L::None, 0, "suiDBEdit61", "贷款余额"},
    {"贷款年限", "贷款年限", "suiEdit20", E::Number, "1", A::Keep, L::None, 0, "suiDBEdit17"},
    {"所属银行", "所属银行", "suiEdit21", E::Text, "", A::Keep, L::None, 0, "suiDBEdit22"},
    // The repayment reminder shows the loan date as 借款日期.
    {"消费贷款日期", "贷款发放日期", "cxDateEdit17", E::Date, "", A::Keep, L::None, 0, "suiDBEdit59", "借款日期", true},
    {"每月还款日期", "每月还款日期", "cxDateEdit18", E::Date, "", A::Keep, L::None, 0, "suiDBEdit60"},
    {"每月还款金额", "每月还款金额", "suiEdit38", E::Number, "0.00", A::Keep, L::None, 0, "suiDBEdit63"},
    {"备注", "备注", "suiMemo1", E::Memo, "", A::Reset, L::None, 0, "suiDBMemo1"},
    {"照片1", "身份证", "cxImage1", E::Picture, "", A::Reset, L::None, 0, "cxDBImage1"},
    {"照片2", "主车照片", "cxImage2", E::Picture, "", A::Reset, L::None, 0, "cxDBImage2"},
    {"照片3", "挂车照片", "cxImage3", E::Picture, "", A::Reset, L::None, 0, "cxDBImage3"},
};

// Builds the message for a value that does not convert: the label, then the text in Chinese
// quotes, then what is wrong with it. For example: 档案号：“12a”不是整数.
QString wrongValue(const Field& field, const QString& text, const QString& what)
{
    return QStringLiteral("%1：“%2”%3").arg(QString::fromUtf8(field.label), text, what);
}

} // namespace

// Looks up the field's column in the schema's carinfo table. A column not found there counts as
// not money. The search runs over all tables and columns on every call.
bool isMoney(const Field& field)
{
    for (const data::schema::TableDef& t : data::schema::tables())
        if (qstrcmp(t.name, "carinfo") == 0)
            for (const data::schema::Col& c : t.cols)
                if (qstrcmp(c.name, field.column) == 0)
                    return c.kind == data::schema::Money;
    return false;
}

// The span covers the static table, so it stays valid for the whole run.
std::span<const Field> fields()
{
    return table;
}

// Gives the category text for a pick list. Colours use the fixed list from colours(), and None has
// no list, so both give an empty string.
QString category(List list)
{
    switch (list) {
    case List::Plates:
        return QStringLiteral("车牌号码");
    case List::Brands:
        return QStringLiteral("车辆厂牌");
    case List::Insurers:
        return QStringLiteral("保险公司");
    case List::None:
    case List::Colours:
        break;
    }
    return QString();
}

QStringList colours()
{
    return {QStringLiteral("蓝"), QStringLiteral("黄"), QStringLiteral("黑"), QStringLiteral("红")};
}

QDate emptyDate()
{
    // 1900-01-01 stands for "no date". entryValue stores it for an emptied date box.
    return QDate(1900, 1, 1);
}

// Reads the text of a line edit, the current text of a combo box or the plain text of a memo. Any
// other widget, or null, gives an empty string.
QString boxText(const QWidget* box)
{
    if (auto* e = qobject_cast<const QLineEdit*>(box))
        return e->text();
    if (auto* c = qobject_cast<const QComboBox*>(box))
        return c->currentText();
    if (auto* m = qobject_cast<const QPlainTextEdit*>(box))
        return m->toPlainText();
    return QString();
}

void setBoxText(QWidget* box, const QString& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(box)) {
        e->setText(text);
    } else if (auto* c = qobject_cast<QComboBox*>(box)) {
        // Selects the matching item, or index -1 when none matches, then sets the edit text so
        // that a value not in the list still shows in an editable box.
        c->setCurrentIndex(c->findText(text));
        c->setEditText(text);
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(box)) {
        m->setPlainText(text);
    }
}

bool parseWholeNumber(const QString& text, qlonglong* value)
{
    const QString t = text.trimmed();
    // At most 18 digits, so the value fits in a qlonglong. For example, " 123 " passes after
    // trimming, while "-1" and "1.0" fail the digit check, which accepts ASCII digits only.
    if (t.isEmpty() || t.size() > 18)
        return false;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (!ok)
        return false;
    *value = n;
    return true;
}

QVariant entryValue(const Field& field, const QWidget* box)
{
    // Each Entry kind returns from its own branch. The QVariant holds a qlonglong, a QString, the
    // numbers::read result, a QDate or date text, or a picture or null value.
    switch (field.entry) {
    // The archive number must be plain digits; for example, "0012" gives 12.
    case Entry::ArchiveNumber: {
        const QString text = boxText(box);
        qlonglong n = 0;
        if (!parseWholeNumber(text, &n))
            throw hb::Error(wrongValue(field, text, QStringLiteral("不是整数")));
        return n;
    }
    case Entry::Text:
    case Entry::Memo:
        return boxText(box);
    case Entry::Number:
        // Money columns are read with the Money kind; other numbers use numbers::read's default
        // kind.
        return isMoney(field) ? numbers::read(boxText(box), QString::fromUtf8(field.label), numbers::Kind::Money)
                              : numbers::read(boxText(box), QString::fromUtf8(field.label));
    case Entry::Date:
    case Entry::BoxText: {
        // A Date or BoxText field whose box is not a DateBox falls back to the box's plain text,
        // unconverted.
        const auto* d = qobject_cast<const DateBox*>(box);
        if (!d)
            return boxText(box);
        // An invalid date stops the save with the DateBox's own problem text for this label.
        if (!d->isValid())
            throw hb::Error(d->problem(QString::fromUtf8(field.label)));
        // An emptied box stores the empty date, like one left alone.
        const QDate date = d->isEmpty() ? emptyDate() : d->date();
        // Date stores a QDate. BoxText stores the date as text in DateBox::Format, so an emptied
        // box gives emptyDate() formatted the same way.
        return field.entry == Entry::Date ? QVariant(date) : QVariant(date.toString(DateBox::Format));
    }
    case Entry::Picture: {
        const auto* p = qobject_cast<const PhotoBox*>(box);
        // Without a PhotoBox, or with one that holds no picture, the result is a null QVariant.
        return p && p->hasPicture() ? QVariant(p->picture()) : QVariant();
    }
    }
    // Reached only for an Entry value outside the cases listed above.
    return QVariant();
}

} // namespace carfields

} // namespace hb
