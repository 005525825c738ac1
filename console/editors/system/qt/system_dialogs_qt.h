// The system dialogs: maintenance settings, initialising the unit and the
// unit's date and time; and the start-up registration of the commands and
// page items that open them.
#pragma once

#include "console/editors/system/system_dialogs.h"

#include <QDialog>

#include <functional>
#include <string>

class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QLineEdit;
class QTimeEdit;

namespace radurad {
class CRaduradDoc;
}

namespace syspages {

// Maintenance: on OK the record is sent; a send that fails keeps the dialog
// open with the user's values (the failure is shown by the document), and
// only a record the unit took is kept in the document's table. A start time
// the unit holds that a clock cannot show shows as not set, a delay as it
// is; each keeps its bytes unless the user changes it, and only a changed
// delay is checked.
class MaintenanceDialog : public QDialog {
    Q_OBJECT
public:
    using Sender = std::function<bool(const MaintenanceBytes&)>;
    MaintenanceDialog(const MaintenanceBytes& record, Sender send, std::function<void(const std::string&)> message,
                      QWidget* parent = nullptr);

    const MaintenanceBytes& Record() const { return m_record; }
    QComboBox* maintenanceMode() const { return m_maintenance; }
    QComboBox* standbyMode() const { return m_standby; }
    QTimeEdit* startTime() const { return m_start; }
    QLineEdit* standbyDelay() const { return m_delay; }

    void accept() override;

private:
    MaintenanceBytes m_record;
    Sender m_send;
    std::function<void(const std::string&)> m_message;
    QComboBox* m_maintenance;
    QComboBox* m_standby;
    QTimeEdit* m_start;
    QLineEdit* m_delay;
    bool m_timeGiven = true;  // the record's time could be shown, or one was set
    QString m_shownDelay;
};

// Initialise: the number length and the two manager mailboxes, as text.
class InitialiseDialog : public QDialog {
    Q_OBJECT
public:
    InitialiseDialog(const InitialiseBytes& record, std::function<void(const std::string&)> message,
                     QWidget* parent = nullptr);
    const InitialiseBytes& Record() const { return m_record; }
    QLineEdit* lengthEdit() const { return m_length; }
    QLineEdit* systemManagerEdit() const { return m_system; }
    QLineEdit* messageManagerEdit() const { return m_message; }
    void accept() override;

private:
    InitialiseBytes m_record;
    std::function<void(const std::string&)> m_show;
    QLineEdit* m_length;
    QLineEdit* m_system;
    QLineEdit* m_message;
};

// The unit's date and time.
class DateTimeDialog : public QDialog {
    Q_OBJECT
public:
    DateTimeDialog(const ClockBytes& record, bool twelveHour, std::function<void(const std::string&)> message = {},
                   QWidget* parent = nullptr);
    const ClockBytes& Record() const { return m_record; }
    QDateEdit* dateEdit() const { return m_date; }
    QTimeEdit* timeEdit() const { return m_time; }
    // Refused, the dialog open, while a control shows a part-typed value.
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // What the user typed into a control that is no whole value (empty: its
    // text is its value). Losing the focus or taking Enter, the control
    // either completes the text (a minute "3" becomes "03") or puts its last
    // whole value back; OK must not take the value put back.
    struct Typed {
        QDateTimeEdit* control;
        QString partial;
        QString completed;  // the partial text as the control completes it; empty: none
    };
    void WatchTyping(Typed& typed);

    ClockBytes m_record;
    std::function<void(const std::string&)> m_show;
    QDateEdit* m_date;
    QTimeEdit* m_time;
    Typed m_typedDate{};
    Typed m_typedTime{};
};

// Runs the dialogs on a document (user-interface thread).
// Limits a date or time control to the dates the unit keeps, 2000-01-01 to
// 2036-12-31 (both included); false, the control unchanged, when a limit
// cannot be built.
bool SetDateTimeCtrlRange(QDateTimeEdit* control);

bool RunMaintenanceCommand(radurad::CRaduradDoc& doc, QWidget* parent);
bool RunInitialiseCommand(radurad::CRaduradDoc& doc, QWidget* parent);
// Reads the unit's clock, runs the dialog and writes the clock back.
bool RunDateTimeCommand(radurad::CRaduradDoc& doc, bool twelveHour, QWidget* parent);

class SystemParameterPageWidget;
// The 64 trunk groups of the page's working copy; true when changed.
bool RunTrunkGroupDialog(SystemParameterPageWidget& page);

// The maintenance and initialise commands and the system parameter page's
// clock item.
void RegisterSystemDialogs();

}  // namespace syspages
