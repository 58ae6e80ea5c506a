/*
 * Shows the notices NoticeStore lists for a range of send dates in a grid, with print and export
 * of the same query. The constructor builds the date boxes, buttons and grid, binds the grid to
 * ADOQuery1 and loads the last 30 days. 查询 refills the query from the boxes, and printing and
 * exporting use whatever the query holds at that moment.
 */
#include "reminders/txjl_fr.h"

#include "app/appstate.h"
#include "app/dmp.h"
#include "data/display.h"
#include "data/query.h"
#include "reminders/noticestore.h"
#include "reports/reports.h"
#include "widgets/datagrid.h"
#include "widgets/datebox.h"
#include "widgets/guard.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace hb {

Ttxjl_form::Ttxjl_form(AppContext& ctx, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx), ADOQuery1(new data::Query(ctx.dm.DataBase, this))
{
    setObjectName(QStringLiteral("Ttxjl_form"));
    setWindowTitle(QStringLiteral("提醒记录"));
    resize(960, 560);

    fromBox_ = new DateBox(this);
    fromBox_->setObjectName(QStringLiteral("fromBox"));
    toBox_ = new DateBox(this);
    toBox_->setObjectName(QStringLiteral("toBox"));
    const QDate today = QDate::currentDate();
    // The default range runs from 30 days before today to today.
    fromBox_->setDate(today.addDays(-30));
    toBox_->setDate(today);
    searchButton_ = new QPushButton(QStringLiteral("查询"), this);
    searchButton_->setObjectName(QStringLiteral("searchButton"));
    printButton_ = new QPushButton(QStringLiteral("打印"), this);
    printButton_->setObjectName(QStringLiteral("printButton"));
    exportButton_ = new QPushButton(QStringLiteral("导出"), this);
    exportButton_->setObjectName(QStringLiteral("exportButton"));
    closeButton_ = new QPushButton(QStringLiteral("退出"), this);
    closeButton_->setObjectName(QStringLiteral("closeButton"));

    cxGrid1_ = new DataGrid(this);
    cxGrid1_->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1_->setQuery(ADOQuery1);
    // 到期日期 uses the shared display date format; the other columns show their values as they come.
    cxGrid1_->setColumns({{QStringLiteral("时间"), QStringLiteral("发送时间"), {}, false, 0},
                          {QStringLiteral("类别"), {}, {}, false, 0},
                          {QStringLiteral("车号"), {}, {}, false, 0},
                          {QStringLiteral("姓名"), {}, {}, false, 0},
                          {QStringLiteral("手机号"), {}, {}, false, 0},
                          {QStringLiteral("到期日期"), {}, data::display::DateFormat, false, 0},
                          {QStringLiteral("状态"), QStringLiteral("网关应答"), {}, false, 0},
                          {QStringLiteral("信息"), QStringLiteral("短信内容"), {}, false, 0}});

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("发送日期从"), this));
    bar->addWidget(fromBox_);
    bar->addWidget(new QLabel(QStringLiteral("到"), this));
    bar->addWidget(toBox_);
    bar->addWidget(searchButton_);
    bar->addStretch();
    bar->addWidget(printButton_);
    bar->addWidget(exportButton_);
    bar->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(cxGrid1_);

    onSignal(searchButton_, &QPushButton::clicked, this, &Ttxjl_form::loaddb);
    onSignal(printButton_, &QPushButton::clicked, this, &Ttxjl_form::printClick);
    onSignal(exportButton_, &QPushButton::clicked, this, &Ttxjl_form::exportClick);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    // The first load runs at construction, so the window opens with the default range already
    // filled.
    guard(this, [this] { loaddb(); });
}

void Ttxjl_form::loaddb()
{
    // A NoticeStore is made for each search; list refills ADOQuery1, which the grid shows.
    NoticeStore(ctx_.dm.DataBase).list(*ADOQuery1, fromBox_->date(), toBox_->date());
}

void Ttxjl_form::printClick()
{
    // Prints the rows the query holds now, through the txjl.fr3 template, so the printout matches
    // the last search.
    reports::PrintThroughTemplate(this, ctx_, QStringLiteral("txjl.fr3"), *ADOQuery1);
}

void Ttxjl_form::exportClick()
{
    // Exports the same rows the grid shows, under the title 提醒记录.
    reports::ExportListToExcel(this, *ADOQuery1, QStringLiteral("提醒记录"));
}

} // namespace hb
