#include "console/backup/qt/backup_commands.h"

#include "console/backup/qt/backup_dialogs.h"
#include "console/backup/qt/backup_schedule_wizard.h"
#include "console/document/group_operations.h"
#include "console/document/raduraddoc.h"
#include "console/document/shared_work.h"
#include "console/document/table_groups.h"
#include "console/shell/command_table.h"
#include "console/shell/commands.h"
#include "console/common/frame_messages.h"
#include "console/common/messages.h"
#include "console/shell/qt/qt_message_box.h"
#include "console/shell/view_logic.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "platform/files.h"

#include <QApplication>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <QDir>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

namespace radurad {

namespace {

int Box(QWidget* parent, const std::string& text, uint32_t type) {
    return QtMessageBoxService(parent).Show(text, type);
}

std::string T(const char* key) {
    return text::GetTranslatedText(key);
}

bool ConfirmLinesOffline(QWidget* parent) {
    // The second button, Cancel, is the default, so pressing Enter without reading leaves the
    // lines as they are.
    return Box(parent, T("IDNewMessageLineOFLNAndRestore00"), mb::kOkCancel | mb::kIconWarning | mb::kDefButton2) ==
           mb::kIdOk;
}

// Runs fn on the user-interface thread and waits for it (any thread).
void OnUiThread(const std::function<void()>& fn) {
    // A blocking queued call from a thread to itself would deadlock, so the user-interface thread
    // calls fn directly. Because other threads wait, fn may refer to their local variables.
    if (QThread::currentThread() == qApp->thread())
        fn();
    else
        QMetaObject::invokeMethod(qApp, fn, Qt::BlockingQueuedConnection);
}

QWidget* ParentOf(CommandHost& host) {
    // Null for a host that is no widget; boxes and dialogs then open without a parent.
    return dynamic_cast<QWidget*>(&host);
}

CRaduradDoc* DocumentOf(CommandHost& host) {
    // Null when no document is active or it is of another class; the commands that need one then
    // do nothing.
    return dynamic_cast<CRaduradDoc*>(host.ActiveDocument());
}

// Runs the monitor of a backup or restore. While it is shown the document
// passes it the notifications of the run: the unit's transfer progress, and
// each second of the run, which its timer gives the main window as the
// backup-monitor timer's tick and the main window the document as code 6.
int RunMonitor(CRaduradDoc& doc, BackupMonitorDialog& monitor) {
    doc.SetBackupMonitor([&monitor](int32_t code, uint32_t data) { monitor.OnPCNotification(code, data); });
    monitor.SetSecondTick([&doc] {
        if (platform::MessageTarget* main = GetApplicationMainWindow())
            main->post(frame_msg::kTimer, frame_msg::kBackupMonitorTimerId, 0);
        else
            doc.OnPCNotification(ProgressNotice{6, 0});
    });
    const int shown = monitor.exec();
    doc.SetBackupMonitor(nullptr);
    return shown;
}

}  // namespace

BackupRunResult RunBackupWithMonitor(QWidget* parent, CRaduradDoc& doc, BackupRunRequest request, bool manual) {
    BackupRunResult none;
    if (!QDir(QString::fromStdString(request.selection.folder)).exists()) {
        Box(parent, T("IDMsgRaduradDoc_cpp7"), mb::kOk);
        return none;
    }
    // A folder that takes no file is found before the unit's lines go off
    // line for nothing: the message names it and the system's reason.
    if (const int error = BackupFolderWriteError(request.selection.folder)) {
        Box(parent,
            text::FormatTranslatedText("IDMsgBackupFolderNotWritable",
                                       {request.selection.folder, platform::errorText(error)}),
            mb::kOk | mb::kIconWarning);
        return none;
    }
    if (!ConfirmLinesOffline(parent)) return none;
    // A user who started the run may keep an item file of the same name; a
    // scheduled run has nobody to ask and overwrites it.
    if (manual) {
        QPointer<QWidget> owner(parent);
        request.confirmOverwrite = [owner](const std::string&) {
            bool yes = false;
            OnUiThread(
                [&] { yes = Box(owner, T("IDMsgBackupOverwrite"), mb::kYesNo | mb::kIconQuestion) == mb::kIdYes; });
            return yes;
        };
    } else {
        request.confirmOverwrite = nullptr;
    }
    std::shared_ptr<BackupRun> run = StartBackupRun(doc, std::move(request));
    BackupMonitorDialog monitor(run, parent);
    const int shown = RunMonitor(doc, monitor);
    BackupRunResult r = run->backup;
    r.monitorShown = true;
    r.elapsedHours = monitor.Monitor().ElapsedHours();
    r.elapsedMinutes = monitor.Monitor().ElapsedMinutes();
    r.elapsedSeconds = monitor.Monitor().ElapsedSeconds();
    if (shown == QDialog::Accepted && manual)
        Box(parent, T(r.completed ? "IDMsgRaduradDoc_cpp8" : "IDMsgRaduradDoc_cpp9"), mb::kOk | mb::kIconInformation);
    else if (shown != QDialog::Accepted)
        Box(parent, r.endMessage.empty() ? T("IDS_RaduradDoc_cpp_Bckp9") : r.endMessage,
            mb::kOk | mb::kIconInformation);
    return r;
}

void RunManualBackupCommand(QWidget* parent, CRaduradDoc& doc) {
    // The dialog offers the unit's mailboxes: their group is read first.
    if (!doc.EnsureGroupRead(group::kMailboxes)) return;
    ManualBackupDialog dialog(doc.Groups().Mailboxes(), parent);
    if (dialog.exec() != QDialog::Accepted) return;
    // Tested after the dialog, as the connection may have been lost while it was open.
    if (!doc.IsConnected()) {
        Box(parent, T("IDMsgRaduradView_cpp6"), mb::kOk);
        return;
    }
    BackupRunRequest request;
    request.selection = dialog.Selection();
    request.description = ManualRunDescription(std::time(nullptr));
    request.lastStatus = T("IDS_RaduradDoc_cpp_Bckp5");
    RunBackupWithMonitor(parent, doc, std::move(request), true);
}

void RunRestore(QWidget* parent, CRaduradDoc& doc, const RestoreRequest& request) {
    // The file must hold the item chosen before the lines go off-line.
    switch (CheckBackupFile(request.path, request.kind, request.item)) {
        case BackupFileCheck::kCannotOpen:
            Box(parent, T("IDMsgRaduradDoc_cpp49"), mb::kOk);
            return;
        case BackupFileCheck::kMismatch:
            Box(parent, T("IDMsgRaduradDoc_cpp50"), mb::kOk);
            return;
        case BackupFileCheck::kShort:
            Box(parent, T("IDMsgBackupFileShort"), mb::kOk);
            return;
        case BackupFileCheck::kOk:
            break;
    }
    if (!ConfirmLinesOffline(parent)) return;
    QPointer<QWidget> owner(parent);
    auto password = [owner](std::string& digits) {
        bool ok = false;
        OnUiThread([&] {
            CRestorePasswordDlg ask(owner);
            ok = ask.exec() == QDialog::Accepted;
            if (ok) digits = ask.Password()->text().toStdString();
            ask.Password()->clear();
        });
        return ok;
    };
    std::shared_ptr<BackupRun> run = StartRestoreRun(doc, request.path, request.targetNode, password);
    BackupMonitorDialog monitor(run, parent);
    const int shown = RunMonitor(doc, monitor);
    const RestoreOutcome& o = run->restore;
    if (shown != QDialog::Accepted) {
        if (o.status == RestoreOutcome::kFailed)
            Box(parent, o.message.empty() ? T("IDExceptRaduradDoc_cpp53") : o.message, mb::kOk | mb::kIconError);
        return;
    }
    if (o.restoredAdminData) {
        doc.PostWorkUnderWindow(false, [](CRaduradDoc& d) { d.ReloadAdministrationWorker(); });
        if (doc.RunInfoProgressWindow(T("IDS_RaduradDoc_cpp_Bckp12")) != 1) return;
    }
    std::string done = T("IDS_RaduradDoc_cpp_Bckp13");
    if (o.restoredProgram) done += T("IDS_RaduradDoc_cpp_Bckp14");
    Box(parent, done, mb::kOk | mb::kIconInformation);
}

void RunRestoreCommand(QWidget* parent, CRaduradDoc& doc) {
    // The callback needs the dialog as parent for its boxes, yet the dialog is constructed from
    // the callback. The pointer is therefore captured by reference and filled in before exec, the
    // earliest moment a restore can be asked for.
    CRestoreBackupDlg* shown = nullptr;
    CRestoreBackupDlg dialog([&](const RestoreRequest& request) { RunRestore(shown, doc, request); }, parent);
    shown = &dialog;
    dialog.exec();
}

namespace {

// The words for the result code an entry keeps from its last run. Codes above 3 share the last
// text, as would a negative result once stored unsigned.
std::string EntryResultText(uint32_t code) {
    switch (code) {
        case 0:
            return T("IDS_Quenbrook_h_Completed_SC");
        case 1:
            return T("IDS_Quenbrook_h_Completed_ER");
        case 2:
            return T("IDS_Quenbrook_h_Completed_AB");
        case 3:
            return T("IDS_Quenbrook_h_Completed_NDB");
        default:
            return T("IDS_BackupScheduleNotOffline");
    }
}

}  // namespace

// Runs a due entry and then whatever else has fallen due. The call may come again while a box or
// monitor of an earlier call is open; it then only queues its entry. With entry 4 on screen, a
// call for entry 7 returns at once and the loop takes 7 after 4. The static variables have no
// lock, so calls belong on the user-interface thread.
void RunScheduledBackup(CRaduradDoc& doc, uint64_t serial) {
    static bool running = false;
    static std::deque<std::pair<CRaduradDoc*, uint64_t>> pending;
    pending.emplace_back(&doc, serial);
    if (running) return;  // the run under way takes it next
    running = true;
    // One question until the user says Yes: after it every entry that is
    // pending then or falls due during the runs goes without asking. The
    // runner's messages for entries taken here come later and find them
    // handled.
    bool agreed = false;
    CRaduradDoc* current = &doc;
    // Serials this loop has handled, so that the runner's list cannot bring one back for a second
    // run.
    std::set<uint64_t> taken;
    for (;;) {
        // The loop ends only when the queue is empty and the schedules of the document served last
        // name no new entry.
        if (pending.empty()) {
            // Entries the runner started while a question or a run was up:
            // their messages wait for the modal windows to close.
            for (uint64_t s : current->Schedules().PendingBackups())
                if (!taken.count(s)) pending.emplace_back(current, s);
            if (pending.empty()) break;
        }
        // Copied out, since pop_front destroys the element.
        auto [d, s] = pending.front();
        pending.pop_front();
        current = d;
        std::optional<CBackupScheduleEntry> entry;
        // Works on a copy, because the question and the run can last long and the schedules may
        // change meanwhile. An entry that is no longer there leaves the copy empty and is only
        // signed off.
        d->Schedules().WithBackupEntry(s, [&](CBackupScheduleEntry& e) { entry = e; });
        if (!entry) {
            d->Schedules().EndScheduledBackup(s);
            continue;
        }
        if (!entry->pending) continue;  // taken by an earlier loop
        taken.insert(s);
        // Looked up for each entry, as the active window may have changed since the last one; null
        // when the program has none.
        QWidget* parent = QApplication::activeWindow();
        std::optional<int32_t> result;
        // The time the monitor counted, whatever the run's end: neither the
        // question nor the off-line warning counts.
        std::optional<BackupRunResult> ran;
        // Without a connection the entry fails without a question. A No cancels this entry alone:
        // agreed stays false, so the next one is asked about again.
        if (!d->IsConnected()) {
            result = backup_entry_result::kFailed;
        } else if (!agreed && Box(parent, T("IDS_RaduradDoc_cpp_Bckp46") + entry->Description(),
                                  mb::kYesNo | mb::kIconQuestion) != mb::kIdYes) {
            result = backup_entry_result::kCancelled;
        } else {
            agreed = true;
            BackupRunRequest request;
            request.selection = entry->Selection();
            request.description = entry->Description();
            request.scheduled = true;
            // This is the result of the run before, since the new code is stored only after this
            // run has ended.
            request.lastStatus = T("IDS_RaduradDoc_cpp_Bckp4") + " " + EntryResultText(entry->ResultCode());
            const BackupRunResult r = RunBackupWithMonitor(parent, *d, std::move(request), false);
            // An unchanged result leaves the optional empty, and the entry then keeps its former
            // code.
            if (r.entryResult != backup_entry_result::kUnchanged) result = r.entryResult;
            if (r.monitorShown) ran = r;
        }
        // Finds the entry again by its serial and stores what the run gave. The next run is set
        // after every outcome, a No or a missing connection included; otherwise the entry's time
        // would stay in the past.
        d->Schedules().WithBackupEntry(s, [&](CBackupScheduleEntry& e) {
            if (result) e.SetResultCode(static_cast<uint32_t>(*result));
            if (ran) e.SetElapsedTime(ran->elapsedHours, ran->elapsedMinutes, ran->elapsedSeconds);
            // The next run lies ahead, monthly and yearly ones included.
            e.SetNextRun(ComputeNextBackupRun(e, LocalScheduleTime(std::time(nullptr))));
        });
        d->Schedules().EndScheduledBackup(s);
        // Saved after each entry instead of after the loop, so a program that ends during the next
        // run has already stored this one.
        d->SaveBackupSchedules();
    }
    // A later call starts a new loop with agreed false, so the user is asked again.
    running = false;
}

CBackupSelection& WizardSelection(CRaduradDoc& doc) {
    return doc.Schedules().WizardSelection();
}

bool RunBackupScheduleCommand(QWidget* parent, CRaduradDoc& doc) {
    if (!doc.EnsureGroupRead(group::kMailboxes)) return false;
    BackupScheduleWizardDialog wizard(WizardSelection(doc), doc.Groups().Mailboxes(), doc.Schedules(), parent);
    if (wizard.exec() != QDialog::Accepted) return false;
    // The schedules are kept at once, and the runner watches them.
    doc.SaveBackupSchedules();
    // The last schedule may just have been deleted, and a runner already at work must not be
    // started twice.
    if (doc.Schedules().BackupScheduleCount() > 0 && !doc.SchedulerRunning()) doc.StartScheduler();
    return true;
}

void RunBackupHistoryCommand(QWidget* parent) {
    BackupHistoryDialog dialog(BackupHistoryStore(), parent);
    // A history that cannot be shown is said before the empty list opens.
    const std::string message = dialog.StateMessage();
    if (!message.empty()) Box(parent, message, mb::kOk | mb::kIconWarning);
    dialog.exec();
}

// To be called before the commands are used. The result texts are looked up first because the
// history list shows its results through them.
void RegisterBackupCommands() {
    InitBackupResultTexts();
    CRaduradDoc::SetBackupScheduleRunner(RunScheduledBackup);
    SetAreaCommandRunner(cmd::kMakeBackup, [](CommandHost& host, uint32_t) {
        if (CRaduradDoc* doc = DocumentOf(host)) RunManualBackupCommand(ParentOf(host), *doc);
    });
    SetAreaCommandRunner(cmd::kRestoreBackup, [](CommandHost& host, uint32_t) {
        CRaduradView* view = host.ActiveViewLogic();
        // A restore is refused while the active view has a tab page open; without a view the test
        // is passed over.
        if (view && view->GetCurrentTabPage()) {
            host.MessageBox(T("IDMsgRaduradView_cpp15"), mb::kOk);
            return;
        }
        if (CRaduradDoc* doc = DocumentOf(host)) RunRestoreCommand(ParentOf(host), *doc);
    });
    SetAreaCommandRunner(kBackupScheduleCommand, [](CommandHost& host, uint32_t) {
        if (CRaduradDoc* doc = DocumentOf(host)) RunBackupScheduleCommand(ParentOf(host), *doc);
    });
    SetAreaCommandRunner(cmd::kBackupHistory,
                         [](CommandHost& host, uint32_t) { RunBackupHistoryCommand(ParentOf(host)); });
}

}  // namespace radurad
