/*
 * Builds the main window: a white 69-pixel toolbar panel above a stretched background picture,
 * plus a menu bar and toolbar generated from the menu and toolbar tables. Every item and button
 * runs its command by item name through commands::run. FormShow runs the login, whose
 * rightsApplied signal drives loadright to hide what the rights do not allow.
 */
#include "shell/main.h"

#include "app/appstate.h"
#include "app/dmp.h"
#include "app/menutable.h"
#include "shell/commands.h"
#include "shell/login_fr.h"
#include "widgets/guard.h"
#include "widgets/modaldialog.h"

#include <QEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMenuBar>
#include <QMetaEnum>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace hb {

void BackgroundImage::setPicture(const QPixmap& picture)
{
    picture_ = picture;
    update();
}

void BackgroundImage::paintEvent(QPaintEvent*)
{
    // With no picture nothing is drawn. FormCreate sets a null picture before each load, so a
    // failed load leaves no old picture behind.
    if (picture_.isNull())
        return;
    QPainter p(this);
    p.drawPixmap(rect(), picture_);
}

TMain_form::TMain_form(AppContext& ctx, QWidget* parent) : QMainWindow(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("TMain_form"));
    setWindowTitle(applicationTitle());
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* panel = new QWidget(central);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedHeight(69);
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);
    Image1 = new BackgroundImage(central);
    Image1->setObjectName(QStringLiteral("Image1"));
    layout->addWidget(panel);
    layout->addWidget(Image1, 1);
    setCentralWidget(central);

    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("sb1"));
    sb1Panel = new QLabel(applicationTitle(), bar);
    sb1Panel->setFixedWidth(200);
    bar->addWidget(sb1Panel);
    setStatusBar(bar);

    buildMenu();
    buildToolbar(panel);
    FormCreate();
}

void TMain_form::buildMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("suiMainMenu1"));
    QMenu* current = nullptr;
    for (const MenuEntry& e : menuTable()) {
        // A top-level entry opens a new menu, and the entries after it go into that menu until the
        // next top-level one. The table must therefore start with a top-level entry, because
        // current is null before it.
        if (e.topLevel) {
            current = bar->addMenu(e.caption);
            current->setObjectName(e.item + QStringLiteral("Menu"));
            current->menuAction()->setObjectName(e.item);
            continue;
        }
        QAction* a = e.caption == QLatin1String("-") ? current->addSeparator() : current->addAction(e.caption);
        a->setObjectName(e.item);
        if (!a->isSeparator()) {
            const QString item = e.item;
            connect(a, &QAction::triggered, this, [this, item] { commands::run(item, this, ctx_); });
        }
    }
}

void TMain_form::buildToolbar(QWidget* panel)
{
    const QMetaEnum pictures = QMetaEnum::fromType<QStyle::StandardPixmap>();
    int x = 6;
    for (const ToolbarEntry& t : toolbarTable()) {
        auto* b = new QToolButton(panel);
        b->setObjectName(t.button);
        b->setText(t.caption);
        // keyToValue gives -1 for a name that is not a QStyle::StandardPixmap key, and the button
        // then shows text only.
        const int picture = pictures.keyToValue(t.icon);
        if (picture >= 0)
            b->setIcon(style()->standardIcon(QStyle::StandardPixmap(picture)));
        b->setIconSize(QSize(28, 28));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        // Buttons are placed by hand, 80 wide with a 4-pixel gap: the first at x 6, the second at
        // 90, the third at 174.
        b->setGeometry(x, 3, 80, 62);
        x += 84;
        // An entry without an item is the exit button. It closes the main window instead of
        // running a command.
        if (t.item.isEmpty()) {
            connect(b, &QToolButton::clicked, this, &QWidget::close);
        } else {
            const QString item = t.item;
            connect(b, &QToolButton::clicked, this, [this, item] { commands::run(item, this, ctx_); });
        }
    }
}

// Reads the background picture named in config.ini.
void TMain_form::FormCreate()
{
    guard(this, [this] {
        // The bj value of section UserInfo goes into the state first. The picture is then reset,
        // so a missing or unreadable file shows no picture.
        ctx_.state.background = ctx_.dm.settings().read(QStringLiteral("UserInfo"), QStringLiteral("bj"));
        Image1->setPicture(QPixmap());
        const QString file = ctx_.dm.backgroundFile(); // "" for a name that is not a plain file name
        if (file.isEmpty())
            return;
        QImageReader reader(file);
        const QImage image = reader.read();
        if (image.isNull())
            throw hb::Error(QStringLiteral("无法加载背景图片 %1：%2").arg(file, reader.errorString()));
        Image1->setPicture(QPixmap::fromImage(image));
    });
}

bool TMain_form::FormShow()
{
    Tlogin_Form login(ctx_, this);
    // This must be connected before the dialog runs, because loadright is emitted inside
    // suiButton1Click. The built-in administrator never emits it, so every item stays visible.
    connect(&login, &Tlogin_Form::rightsApplied, this, &TMain_form::loadright);
    return execModal(&login) == QDialog::Accepted;
}

void TMain_form::loadright(const QString& rights)
{
    // visible holds one flag per menu table entry, matched by index. An entry whose action is not
    // found is skipped.
    const std::vector<bool> visible = menuVisibility(rights);
    const auto& menu = menuTable();
    for (size_t i = 0; i < menu.size(); ++i)
        if (QAction* a = menuAction(menu[i].item))
            a->setVisible(visible[i]);
    // Buttons are only ever hidden here, never shown again. Their flags are derived from the menu
    // flags.
    const std::vector<bool> buttons = toolbarVisibility(visible);
    const auto& bar = toolbarTable();
    for (size_t i = 0; i < bar.size(); ++i)
        if (QToolButton* b = toolButton(bar[i].button); b && !buttons[i])
            b->setVisible(false);
}

void TMain_form::FormActivate()
{
    // The title is recomputed on each activation, so a changed company name shows the next time
    // the window becomes active.
    setWindowTitle(ctx_.state.companyName + applicationTitle() + QStringLiteral(" 正式版"));
}

void TMain_form::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    QMainWindow::changeEvent(event);
}

QAction* TMain_form::menuAction(const QString& item) const
{
    return findChild<QAction*>(item);
}

QToolButton* TMain_form::toolButton(const QString& name) const
{
    return findChild<QToolButton*>(name);
}

} // namespace hb
