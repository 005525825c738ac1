// The windows of backup, restore and the backup history. Each shows state
// that lives elsewhere: the monitor a BackupRunState (and carries Cancel),
// the manual backup dialog a CBackupSelection it fills, the restore dialog
// the restore item tree, the history dialog the history store.
#pragma once

#include "console/backup/backup_operations.h"
#include "console/backup/history_list_model.h"
#include "console/backup/monitor_backup.h"
#include "console/backup/qt/backup_item_tree_widget.h"
#include "console/backup/restore_item_tree.h"
#include "console/controls/models/params_notify.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QComboBox;
class CMailboxList;

namespace controls {
class CAltListCtrl;
class CAltTableCtrl;
class CParametersTreeCtrl;
class CParametersTreeModel;
}  // namespace controls

namespace radurad {

// The window of the backup and restore monitor: it shows what its
// CMonitorBackup takes from the run (texts, progress, elapsed time and
// Cancel in its detail layout; the notice, in a smaller window, in its wait
// layout, with the item the unit prepares, the time waited and Cancel while
// there is one) and closes by itself when the run has finished.
class BackupMonitorDialog : public QDialog {
    Q_OBJECT
public:
    BackupMonitorDialog(std::shared_ptr<BackupRun> run, QWidget* parent = nullptr);
    CMonitorBackup& Monitor() { return m_monitor; }
    // One second of the run (the window's timer ticks it every second,
    // unless SetSecondTick gave it another road).
    void OnElapsedSecond();
    // A notification of the run (CMonitorBackup::OnPCNotification), shown at once.
    void OnPCNotification(int32_t code, uint32_t data);
    // What the window's timer does each second instead of OnElapsedSecond:
    // the console sends the second through the document, which passes it
    // back as notification 6 while the run lasts.
    void SetSecondTick(std::function<void()> tick) { m_tick = std::move(tick); }
    // The progress text above the bar.
    QString TitleText() const;

public Q_SLOTS:
    void reject() override;

private:
    void Refresh();
    void ShowCurrent();
    void ShowElapsed();
    void Cancel();
    void ShowPreparing();
    void ApplyLayout(bool detail);

    CMonitorBackup m_monitor;
    std::function<void()> m_tick;
    int m_layout = -1;  // -1 none yet, 0 wait, 1 detail
    QSize m_fullSize;
    QLabel* m_texts[BackupRunState::kTextCount] = {};
    QLabel* m_elapsed = nullptr;
    QLabel* m_icon = nullptr;
    QWidget* m_notice = nullptr;  // the four-line notice of the wait layout
    QLabel* m_noticeFirst = nullptr;
    QLabel* m_preparing = nullptr;  // the item the unit prepares and the time waited
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The manual backup dialog: the folder, the items in the backup item tree
// and, through the select-mailboxes dialog, the mailboxes whose prompts and
// messages are saved (every mailbox until the user chooses).
class ManualBackupDialog : public QDialog {
    Q_OBJECT
public:
    ManualBackupDialog(CMailboxList& mailboxes, QWidget* parent = nullptr);
    // The choice; valid after accept().
    const CBackupSelection& Selection() const { return m_result; }
    // The selection as the dialog holds it (its mailbox lists as last chosen).
    const CBackupSelection& WorkingSelection() const { return m_selection; }
    QLineEdit* Folder() const { return m_folder; }
    BackupItemTreeWidget* Tree() const { return m_tree; }
    // The item of a choice position (0 to 29).
    QTreeWidgetItem* Choice(size_t position) const;

public Q_SLOTS:
    void accept() override;

private:
    void ChooseMailboxes(int node);

    CMailboxList& m_mailboxes;
    BackupItemTreeState m_state;
    CBackupSelection m_selection;
    CBackupSelection m_result;
    QLineEdit* m_folder = nullptr;
    BackupItemTreeWidget* m_tree = nullptr;
};

// The restore dialog: the item to restore, chosen as the one checked option
// of the restore item tree, and its backup file, chosen through a file
// dialog that lists that item's files. OK hands both to the runner and the
// dialog stays open, so that one item after another can be restored; Cancel
// closes it.
class CRestoreBackupDlg : public QDialog {
    Q_OBJECT
public:
    using Runner = std::function<void(const RestoreRequest&)>;
    explicit CRestoreBackupDlg(Runner runner, QWidget* parent = nullptr);
    ~CRestoreBackupDlg() override;
    controls::CParametersTreeCtrl* Tree() const { return m_tree; }
    controls::CParametersTreeModel* TreeModel() const { return m_model; }
    QLineEdit* File() const { return m_file; }
    QPushButton* Browse() const { return m_browse; }
    QPushButton* OkButton() const { return m_ok; }
    // The node id of the checked option (2828 "System Program" at start).
    int32_t CheckedOption() const;
    // The file filter the browse button offers now.
    std::string FileFilter() const;

public Q_SLOTS:
    void accept() override;

private:
    controls::NotifyAnswer OnTreeNotify(controls::CParametersCtrlNotify& n);
    void OnBrowse();
    void UpdateOk();

    Runner m_runner;
    CRestoreItemTree m_items;
    controls::CParametersTreeModel* m_model = nullptr;
    controls::CParametersTreeCtrl* m_tree = nullptr;
    QLineEdit* m_file = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_ok = nullptr;
};

// The backup history: a list that reads the rows it shows, the export
// file's path with its browse button, Export and Clear (which asks first).
class BackupHistoryDialog : public QDialog {
    Q_OBJECT
public:
    explicit BackupHistoryDialog(CHistoryDatabase& store, QWidget* parent = nullptr);
    ::controls::CAltListCtrl* Table() const { return m_table; }
    CHistoryListModel* Model() const { return m_model; }
    QLineEdit* PathField() const { return m_path; }
    QPushButton* ExportButton() const { return m_export; }
    QPushButton* ClearButton() const { return m_clear; }
    // Takes the history again; what the user is told when it cannot be shown.
    CHistoryListModel::State Reload();
    // The message for a history that cannot be shown; empty when it can.
    std::string StateMessage() const;
    // Export to the path in the field (the Export button): an empty path is
    // refused with a message; the path is kept for the next time.
    bool Export();
    // Export to path as the field would; false when it failed.
    bool ExportTo(const std::string& path);
    // Clear after the user's confirmation; false when not cleared.
    bool ClearAsked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnBrowse();
    void UpdateButtons();

    CHistoryDatabase& m_store;
    CHistoryListModel* m_model = nullptr;
    ::controls::CAltListCtrl* m_table = nullptr;
    QLineEdit* m_path = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_clear = nullptr;
};

// The restore password dialog: digits only, masked.
class CRestorePasswordDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kRestorePasswordDigits = 16;
    explicit CRestorePasswordDlg(QWidget* parent = nullptr);
    ~CRestorePasswordDlg() override;
    QLineEdit* Password() const { return m_password; }
    void accept() override;

private:
    QLineEdit* m_password = nullptr;
};

}  // namespace radurad
