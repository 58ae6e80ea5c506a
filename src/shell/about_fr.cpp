/*
 * Builds the about dialog: a large bold title from applicationTitle(), a fixed notice, the data
 * folder taken from ctx.dm.programDir(), and a close button that accepts the dialog.
 */
#include "shell/about_fr.h"

#include "app/appstate.h"
#include "app/dmp.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace hb {

Tabout_form::Tabout_form(AppContext& ctx, QWidget* parent) : ModalDialog(parent)
{
    setObjectName(QStringLiteral("Tabout_form"));
    setWindowTitle(QStringLiteral("关于"));
    auto* title = new QLabel(applicationTitle(), this);
    QFont big = title->font();
    // The title is 10 points larger than the label's default font.
    big.setPointSize(big.pointSize() + 10);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);
    auto* notice = new QLabel(QStringLiteral(
        "Haulbook 货运车辆管理系统 1.0\n\n"
        "本软件受著作权法保护。未经许可，不得复制、修改或传播本软件的任何部分。\n"
        "软件按现状提供，使用者应自行备份数据库文件 DB.mdb。\n\n"
        "网址：www.haulbook.cn\n"
        "电话：0311-8888 6688"), this);
    notice->setAlignment(Qt::AlignCenter);
    // Where config.ini, DB.mdb, Report/, Style/ and 备份/ are kept.
    auto* folder = new QLabel(QStringLiteral("数据文件夹：") + QDir::toNativeSeparators(ctx.dm.programDir()), this);
    folder->setObjectName(QStringLiteral("dataFolder"));
    folder->setAlignment(Qt::AlignCenter);
    // Mouse selection lets the user copy the folder path.
    folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("suiButton1"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(notice);
    layout->addWidget(folder);
    layout->addWidget(close, 0, Qt::AlignCenter);
    // The size is fixed at the layout's size hint, but never smaller than 420×260.
    setFixedSize(sizeHint().expandedTo(QSize(420, 260)));
}

} // namespace hb
