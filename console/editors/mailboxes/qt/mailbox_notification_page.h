// The notification schedule: one page per notification device of a mailbox
// (how the owner is notified, the number, the device, when it is used and its
// weekly schedule of two daily time frames, the retry timings), three pages in
// one sheet. Each page edits its own copy of the device subtree; the mailbox's
// tree 1 changes only when the sheet is confirmed.
#pragma once

#include <memory>

#include "console/editors/mailboxes/notification_schedule.h"
#include "console/editors/timeframes/time_diagram.h"
#include "console/shell/qt/vm_property_sheet.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct _MailboxParams;

namespace radurad {
class MessageBoxService;
}
namespace timeframes {
class TimeDiagramWidget;
}
namespace controls {
class TimeEntryEdit;
}

namespace mailboxes {

class NotificationDevicePage : public radurad::CVMPropertyPage {
    Q_OBJECT
public:
    // Whether the console's SFCC switch widens the no-answer delay (0 to 120).
    bool Sfcc() const { return m_sfcc; }
    NotificationDevicePage(int device, int systemType, bool sfcc, radurad::MessageBoxService* boxes,
                           QWidget* parent = nullptr);
    ~NotificationDevicePage() override;

    CNotificationDevice& Device() { return m_device; }
    timeframes::CTimeDiagramCtrl& Diagram() { return m_diagram; }
    timeframes::TimeDiagramWidget* diagramWidget() const { return m_diagramWidget; }
    QCheckBox* frame1Box() const { return m_frame1; }
    QCheckBox* frame2Box() const { return m_frame2; }
    QLineEdit* dialNumberEdit() const { return m_dial; }
    QLineEdit* retriesEdit() const { return m_retries; }
    QAbstractButton* useModeButton(int mode) const;
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* pasteButton() const { return m_paste; }
    controls::TimeEntryEdit* startPicker() const { return m_start; }
    controls::TimeEntryEdit* endPicker() const { return m_end; }

    bool OnSetActive() override;
    bool OnApply() override;

    void copyDay();
    void pasteDay();
    void refreshStates();

private:
    void relayoutDay();
    void loadFromDevice();
    void updateFrameChecks();
    void onFrame1(bool checked);
    void onFrame2(bool checked);
    void onDiagram(int code);
    void showSelectedSegmentTimes();
    void onStartPicked(int hour, int minute);
    void onEndPicked(int hour, int minute);
    void setPickersEnabled(bool on);

    int m_deviceNumber;
    int m_systemType;
    bool m_sfcc;
    radurad::MessageBoxService* m_boxes;
    CNotificationDevice m_device;
    bool m_loaded = false;
    CTimeModeLegend m_legend;
    timeframes::CTimeDiagramCtrl m_diagram;
    timeframes::TimeDiagramWidget* m_diagramWidget = nullptr;
    QComboBox* m_type = nullptr;
    QComboBox* m_deviceType = nullptr;
    QLineEdit* m_dial = nullptr;
    QButtonGroup* m_useMode = nullptr;
    QLineEdit* m_retries = nullptr;
    QLineEdit* m_busy = nullptr;
    QLineEdit* m_noAnswer = nullptr;
    QLabel* m_ranges[3] = {};
    controls::TimeEntryEdit* m_start = nullptr;
    controls::TimeEntryEdit* m_end = nullptr;
    QCheckBox* m_frame1 = nullptr;
    QCheckBox* m_frame2 = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_paste = nullptr;
};

// Edits the three notification devices of the mailbox in one sheet; on OK
// tree 1 of the mailbox takes the three edited devices (true). Cancel or a
// tree 1 without its devices changes nothing (false).
bool EditNotificationSchedule(QWidget* parent, _MailboxParams& mailbox, int systemType, bool sfcc = false,
                              radurad::MessageBoxService* boxes = nullptr);

// The console's SFCC switch, set at start-up from its command line: the
// notification schedule sheets the mailbox pages open then accept a
// no-answer delay of 0 to 120 whatever the system type.
void SetSfccSwitch(bool on);
bool SfccSwitch();

}  // namespace mailboxes
