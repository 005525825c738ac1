// The line status dialog: the 24 ports with their status, refreshed every
// two seconds, and the commands that take the selected or every port off
// line and back on line.
#pragma once

#include "console/editors/ports/line_status.h"

#include <QDialog>

#include "console/controls/qt/alt_table_ctrl.h"

#include <memory>

class QAction;
class QTimer;

namespace radurad {
class CRaduradDoc;
class QtMessageTarget;
}  // namespace radurad

namespace ports {

class CLineStatusDlg : public QDialog {
    Q_OBJECT
public:
    // The role of a status cell that holds its picture's number (0 to 4; -1
    // while the port's status is not known).
    static constexpr int kImageRole = Qt::UserRole + 2;
    CLineStatusDlg(radurad::CRaduradDoc& doc, QWidget* parent = nullptr);
    ~CLineStatusDlg() override;

    CLineStatusLogic& logic() { return *m_logic; }
    controls::CAltTableCtrl* portList() const { return m_list; }
    QAction* openSelectedAction() const { return m_openSelected; }
    QAction* openAllAction() const { return m_openAll; }
    QAction* closeSelectedAction() const { return m_closeSelected; }
    QAction* closeAllAction() const { return m_closeAll; }
    // The refresh timer (a status read on each tick while nothing runs).
    QTimer* refreshTimer() const { return m_timer; }
    // The port of the selected row, -1 when none.
    int SelectedPort() const;

    void reject() override;

private:
    intptr_t OnMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam);
    void ShowStatuses();
    void UpdateActions();
    void EndWhenAllowed();

    radurad::CRaduradDoc& m_doc;
    std::unique_ptr<radurad::QtMessageTarget> m_target;
    std::unique_ptr<CLineStatusLogic> m_logic;
    std::shared_ptr<radurad::LineStatusRequest> m_read;
    controls::CAltTableCtrl* m_list;
    QTimer* m_timer;
    QAction *m_openSelected, *m_openAll, *m_closeSelected, *m_closeAll;
};

// Opens the dialog for the line status command: only while the document is
// connected and idle.
void RunLineStatusCommand(radurad::CRaduradDoc& doc, QWidget* parent);

}  // namespace ports
