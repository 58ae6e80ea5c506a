#pragma once
#include "reminders/remindsettings.h"
#include "widgets/modaldialog.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace hb {

struct AppContext;

// 自动提醒: the settings of the scheduled reminder command (which kinds, how
// many days ahead, the message of each), a filled-in example of the chosen
// kind's message, what the next run would send, and the scheduler lines for
// this program folder.
class Tremind_form : public ModalDialog {
    Q_OBJECT
public:
    explicit Tremind_form(AppContext& ctx, QWidget* parent = nullptr);

    // The scheduler lines for this program folder (cron, systemd, Windows).
    static QString scheduleText(const QString& programDir, const QString& command);

private:
    void loadSettings();
    // The settings as the boxes hold them; *problems gets what cannot be used.
    RemindSettings typed(QStringList* problems) const;
    void saveClick();
    void refreshNext();
    void showPreview();
    void historyClick();

    AppContext& ctx_;
    QCheckBox* enabledBox_;
    QSpinBox* hourBox_;
    QTableWidget* kindsGrid_;
    QLabel* previewLabel_;
    QTableWidget* nextGrid_;
    QLabel* nextLabel_;
    QPlainTextEdit* scheduleBox_;
    QPushButton* saveButton_;
    QPushButton* refreshButton_;
    QPushButton* historyButton_;
    QPushButton* closeButton_;
};

} // namespace hb
