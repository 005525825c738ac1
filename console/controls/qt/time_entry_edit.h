// The console's time field: hour and minute with spin buttons and arrow keys, the
// end-time option 24:00, and a change signal for the user's edits only (setting
// the time from code never signals).
#pragma once

#include <QAbstractSpinBox>

#include "console/controls/models/time_entry.h"

namespace controls {

class TimeEntryEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit TimeEntryEdit(QWidget* parent = nullptr);

    void setAllow24(bool allow);
    bool allow24() const { return m_model.Allow24(); }
    // From code: no timeEdited. Hour 24 with minute 0 is the end of the day.
    void setTime(int hour, int minute);
    void setMinuteOfDay(int minute) { setTime(minute / 60, minute % 60); }
    int hour() const { return m_model.Hour(); }
    int minute() const { return m_model.Minute(); }
    int minuteOfDay() const { return m_model.MinuteOfDay(); }
    const TimeEntryModel& model() const { return m_model; }
    // The text field (tests and owners that place the cursor).
    QLineEdit* editor() const { return lineEdit(); }

    void stepBy(int steps) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The user changed the value (hour 0..23; an end of day is 0:00).
    void timeEdited(int hour, int minute);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
    void focusInEvent(QFocusEvent* event) override;

private:
    void refresh();
    void selectField(TimeEntryModel::Field field);

    TimeEntryModel m_model;
};

}  // namespace controls
