// The date and time dialog's window over CDateTimeDlg: one date of the current
// year ("d MMM") or one time of day (24:00 allowed), the other field hidden.
#pragma once

#include <QDialog>

#include "console/editors/timeframes/date_time.h"

class QDateEdit;
class QLabel;

namespace controls {
class TimeEntryEdit;
}

namespace timeframes {

class DateTimeDialog : public QDialog {
    Q_OBJECT
public:
    // The logic is the caller's and must outlive the dialog; it is read back on OK.
    explicit DateTimeDialog(CDateTimeDlg* logic, QWidget* parent = nullptr);

    QDateEdit* dateField() const { return m_date; }
    controls::TimeEntryEdit* timeField() const { return m_time; }
    QLabel* label() const { return m_label; }

    void accept() override;

Q_SIGNALS:
    void helpRequested();

private:
    CDateTimeDlg* m_logic;
    QLabel* m_label;
    QDateEdit* m_date;
    controls::TimeEntryEdit* m_time;
};

}  // namespace timeframes
