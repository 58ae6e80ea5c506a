#include "vehicles/carinfo_add.h"

#include "ui_carinfo_add.h"

#include "app/appstate.h"
#include "app/dmp.h"
#include "data/query.h"
#include "util/error.h"
#include "util/pub.h"
#include "vehicles/carfields.h"
#include "vehicles/image_fr.h"
#include "widgets/datebox.h"
#include "widgets/guard.h"
#include "widgets/msg.h"
#include "widgets/photobox.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>

#include <utility>
#include <vector>

using carfields::Entry;
using carfields::Field;
using carfields::List;

namespace {
const QString WrongData = QStringLiteral("添加的数据有误，请检查！");
}

Tcarinfo_add::Tcarinfo_add(AppContext& ctx, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx), ui(std::make_unique<Ui::Tcarinfo_add>())
{
    ui->setupUi(this);
    ADOQuery1 = new data::Query(ctx_.dm.DataBase, this);

    for (const Field& f : carfields::fields()) {
        QWidget* b = box(f.entryBox);
        if (f.maxLength > 0) {
            if (auto* e = qobject_cast<QLineEdit*>(b))
                e->setMaxLength(f.maxLength);
            else if (auto* c = qobject_cast<QComboBox*>(b))
                c->lineEdit()->setMaxLength(f.maxLength);
        }
        if (f.list == List::Colours) {
            auto* c = qobject_cast<QComboBox*>(b);
            c->addItems(carfields::colours());
        }
        if (f.entry == Entry::Text || f.entry == Entry::Number)
            carfields::setBoxText(b, QString::fromUtf8(f.start));
    }

    onSignal(ui->suiButton1, &QPushButton::clicked, this, &Tcarinfo_add::suiButton1Click);
    onSignal(ui->suiButton2, &QPushButton::clicked, this, &Tcarinfo_add::suiButton2Click);
    onSignal(ui->cxImage1, &PhotoBox::doubleClicked, this, &Tcarinfo_add::cxImage1DblClick);
    onSignal(ui->cxImage2, &PhotoBox::doubleClicked, this, &Tcarinfo_add::cxImage2DblClick);
    onSignal(ui->cxImage3, &PhotoBox::doubleClicked, this, &Tcarinfo_add::cxImage3DblClick);
    guard(this, [this] { FormCreate(); });
}

Tcarinfo_add::~Tcarinfo_add() = default;

QWidget* Tcarinfo_add::box(const char* name) const
{
    auto* b = findChild<QWidget*>(QString::fromUtf8(name));
    if (!b)
        throw hb::Error(QStringLiteral("录入窗口缺少输入框 %1").arg(QString::fromUtf8(name)));
    return b;
}

void Tcarinfo_add::FormCreate()
{
    for (QComboBox* c : {ui->suiComboBox1, ui->suiComboBox3, ui->suiComboBox2, ui->suiComboBox4}) {
        c->clear();
        c->setEditText(QString());
    }
    fillPickLists();
    for (const Field& f : carfields::fields())
        if (f.entry == Entry::Date || f.entry == Entry::BoxText)
            qobject_cast<DateBox*>(box(f.entryBox))->setDate(carfields::emptyDate());
    ui->suiEdit0->setText(ctx_.state.archiveNumber);
}

void Tcarinfo_add::fillPickLists()
{
    for (List list : {List::Plates, List::Brands, List::Insurers}) {
        ADOQuery1->close();
        ADOQuery1->clear();
        ADOQuery1->add(QStringLiteral("select * from DM_ZD where 类别=:lb"));
        ADOQuery1->setParam(QStringLiteral("lb"), carfields::category(list));
        ADOQuery1->open();
        QStringList names;
        for (ADOQuery1->first(); !ADOQuery1->eof(); ADOQuery1->next())
            names << ADOQuery1->text(QStringLiteral("名称")).trimmed();
        for (const Field& f : carfields::fields())
            if (f.list == list) {
                auto* c = qobject_cast<QComboBox*>(box(f.entryBox));
                const QString typed = c->currentText();
                c->addItems(names);
                carfields::setBoxText(c, typed);
            }
    }
    ADOQuery1->close();
}

void Tcarinfo_add::suiButton1Click()
{
    if (ui->suiEdit1->text().isEmpty() || ui->suiEdit3->text().isEmpty()) {
        msg::warning(this, QStringLiteral("信息没有填写完整，不能进行添加！"));
        return;
    }

    // Every box is converted before anything is written: a box that does not
    // convert stores nothing.
    std::vector<std::pair<QString, QVariant>> values;
    qlonglong number = 0;
    for (const Field& f : carfields::fields()) {
        QWidget* b = box(f.entryBox);
        QVariant v;
        try {
            v = carfields::entryValue(f, b);
        } catch (const hb::Error& e) {
            msg::error(this, WrongData + QStringLiteral("\n") + e.text());
            b->setFocus();
            return;
        }
        if (f.entry == Entry::ArchiveNumber)
            number = v.toLongLong();
        values.emplace_back(QString::fromUtf8(f.column), v);
        if (f.alsoColumn)
            values.emplace_back(QString::fromUtf8(f.alsoColumn), v);
    }

    const QString logText = QStringLiteral("新增车辆信息，车号：") + ui->suiComboBox1->currentText()
        + QStringLiteral(" 挂车号：") + ui->suiComboBox3->currentText();

    try {
        // The row and its log entry are stored together or not at all.
        data::Transaction transaction(ctx_.dm.DataBase);
        const QString serial = newSerial();
        ADOQuery1->close();
        ADOQuery1->clear();
        ADOQuery1->add(QStringLiteral("select top 1 * from carinfo"));
        ADOQuery1->open();
        ADOQuery1->append();
        ADOQuery1->setField(QStringLiteral("序列号"), serial);
        for (const auto& [column, value] : values)
            ADOQuery1->setField(column, value);
        ADOQuery1->post();
        ctx_.state.pendingLog = logText;
        ctx_.dm.insertlog();
        transaction.commit();
    } catch (const hb::Error& e) {
        if (ADOQuery1->isActive() && ADOQuery1->state() != data::Query::State::Browse)
            ADOQuery1->cancel();
        ADOQuery1->close();
        msg::error(this, WrongData + QStringLiteral("\n") + e.text() + QStringLiteral("\n车辆信息没有保存。"));
        return;
    }
    ADOQuery1->close();

    // The vehicle is stored: from here on the window moves on to the next
    // vehicle whatever happens, so that pressing "添加" again cannot store it twice.
    QStringList problems;
    IniFile& settings = ctx_.dm.settings();
    const QString counter = settings.read(QStringLiteral("UserInfo"), QStringLiteral("bh"));
    qlonglong fileNumber = 0;
    if (!carfields::parseWholeNumber(counter, &fileNumber)) {
        problems << QStringLiteral("配置文件 config.ini 中的档案号计数器 bh（“%1”）不是整数，没有更新。").arg(counter);
    } else {
        try {
            settings.write(QStringLiteral("UserInfo"), QStringLiteral("bh"), QString::number(fileNumber + 1));
        } catch (const hb::Error& e) {
            problems << QStringLiteral("配置文件 config.ini 中的档案号计数器 bh 没有更新：") + e.text();
        }
    }
    ui->suiEdit0->setText(QString::number(number + 1));
    ctx_.state.archiveNumber = ui->suiEdit0->text();

    if (problems.isEmpty())
        msg::info(this, QStringLiteral("车辆信息添加完毕！"));
    else
        msg::warning(this, QStringLiteral("车辆信息已添加（档案号 %1）。\n").arg(number) + problems.join(QStringLiteral("\n")));
    resetBoxes();
    ui->suiEdit1->setFocus();
}

QString Tcarinfo_add::newSerial()
{
    // Today's date as yyMMdd and four random letters; a serial that another
    // vehicle already has is drawn again, so that the serial stays a key.
    const QString day = QDate::currentDate().toString(QStringLiteral("yyMMdd"));
    data::Query taken(ctx_.dm.DataBase);
    taken.add(QStringLiteral("select count(*) as 数量 from carinfo where 序列号=:xh"));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString serial = day + pub::RandomLetters(4);
        taken.close();
        taken.setParam(QStringLiteral("xh"), serial);
        taken.open();
        if (taken.field(QStringLiteral("数量")).toLongLong() == 0)
            return serial;
    }
    throw hb::Error(QStringLiteral("无法生成新的序列号"));
}

void Tcarinfo_add::resetBoxes()
{
    for (const Field& f : carfields::fields()) {
        if (f.after != carfields::After::Reset)
            continue;
        QWidget* b = box(f.entryBox);
        if (auto* p = qobject_cast<PhotoBox*>(b))
            p->setPicture(QByteArray());
        else
            carfields::setBoxText(b, QString::fromUtf8(f.start));
    }
}

void Tcarinfo_add::suiButton2Click()
{
    close();
}

void Tcarinfo_add::cxImage1DblClick()
{
    openModal<Timage_form>(this, ui->cxImage1);
}

void Tcarinfo_add::cxImage2DblClick()
{
    openModal<Timage_form>(this, ui->cxImage2);
}

void Tcarinfo_add::cxImage3DblClick()
{
    openModal<Timage_form>(this, ui->cxImage3);
}
