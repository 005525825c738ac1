// The time-frame dialog's window over CTimeFrameDlg: the time diagram, the start
// and end time fields of the selected segment, copy and paste of a row through the
// clipboard, and the e-mail schedule's check boxes.
#pragma once

#include <QDialog>

#include "console/editors/timeframes/time_frame.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace controls {
class TimeEntryEdit;
}

namespace timeframes {

class TimeDiagramWidget;

class TimeFrameDialog : public QDialog {
    Q_OBJECT
public:
    // The logic is the caller's (configured before the dialog is built); it must
    // outlive the dialog.
    explicit TimeFrameDialog(CTimeFrameDlg* logic, QWidget* parent = nullptr);
    ~TimeFrameDialog() override;

    CTimeFrameDlg& logic() { return *m_logic; }
    TimeDiagramWidget* diagram() const { return m_diagram; }
    controls::TimeEntryEdit* startTime() const { return m_start; }
    controls::TimeEntryEdit* endTime() const { return m_end; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* pasteButton() const { return m_paste; }
    QCheckBox* notUsedBox() const { return m_notUsed; }
    QCheckBox* alwaysBox() const { return m_always; }
    QCheckBox* deleteAfterSendingBox() const { return m_deleteAfterSending; }

    void copyRow();
    void pasteRow();

    void accept() override;
    void reject() override;
    // Remembers the window's width under its title.
    void done(int result) override;

private:
    // Help: the layout's page; a missing help folder is told.
    void openHelp();
    void refreshFields();
    void refreshCommands();

    CTimeFrameDlg* m_logic;
    TimeDiagramWidget* m_diagram = nullptr;
    controls::TimeEntryEdit* m_start = nullptr;
    controls::TimeEntryEdit* m_end = nullptr;
    QLabel* m_startLabel = nullptr;
    QLabel* m_endLabel = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_paste = nullptr;
    QCheckBox* m_notUsed = nullptr;
    QCheckBox* m_always = nullptr;
    QCheckBox* m_deleteAfterSending = nullptr;
};

}  // namespace timeframes
