#pragma once
#include <QMainWindow>
#include <QPixmap>

class QToolButton;
class QLabel;

namespace hb {

struct AppContext;

// The picture that fills the window below the toolbar, stretched.
class BackgroundImage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
};

// The main window: menu and toolbar built from the menu table, background
// picture, status bar. Each command opens its window modally.
class TMain_form : public QMainWindow {
    Q_OBJECT
public:
    explicit TMain_form(AppContext& ctx, QWidget* parent = nullptr);

    // Runs the login; false when it was cancelled (the program then ends).
    bool FormShow();
    // Shows and hides menu items and toolbar buttons by a rights string.
    void loadright(const QString& rights);
    void FormActivate();

    QAction* menuAction(const QString& item) const;
    QToolButton* toolButton(const QString& name) const;
    BackgroundImage* background() const { return Image1; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void FormCreate();
    void buildMenu();
    void buildToolbar(QWidget* panel);

    AppContext& ctx_;
    BackgroundImage* Image1;
    QLabel* sb1Panel;
};

} // namespace hb
