#include "console/backup/qt/backup_commands.h"

#include "console/backup/qt/backup_dialogs.h"
#include "console/document/raduraddoc.h"
#include "console/shell/command_table.h"
#include "console/shell/commands.h"
#include "console/shell/messages.h"
#include "console/shell/qt/qt_message_box.h"
#include "console/shell/view_logic.h"
#include "console/text/text_lookup.h"

#include <QApplication>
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
    return Box(parent, T("IDNewMessageLineOFLNAndRestore00"), mb::kOkCancel | mb::kIconWarning) == mb::kIdOk;
}

// Runs fn on the user-interface thread and waits for it (any thread).
void OnUiThread(const std::function<void()>& fn) {
    if (QThread::currentThread() == qApp->thread())
        fn();
    else
        QMetaObject::invokeMethod(qApp, fn, Qt::BlockingQueuedConnection);
}

QWidget* ParentOf(CommandHost& host) {
    return dynamic_cast<QWidget*>(&host);
}

CRaduradDoc* DocumentOf(CommandHost& host) {
    return dynamic_cast<CRaduradDoc*>(host.ActiveDocument());
}

}  // namespace

BackupRunResult RunBackupWithMonitor(QWidget* parent, CRaduradDoc& doc, BackupRunRequest request, bool manual) {
    BackupRunResult none;
    if (!QDir(QString::fromStdString(request.selection.folder)).exists()) {
        Box(parent, T("IDMsgRaduradDoc_cpp7"), mb::kOk);
        return none;
    }
    if (!ConfirmLinesOffline(parent)) return none;
    QPointer<QWidget> owner(parent);
    request.confirmOverwrite = [owner](const std::string&) {
        bool yes = false;
        OnUiThread([&] { yes = Box(owner, T("IDMsgBackupOverwrite"), mb::kYesNo | mb::kIconQuestion) == mb::kIdYes; });
        return yes;
    };
    std::shared_ptr<BackupRun> run = StartBackupRun(doc, std::move(request));
    BackupMonitorDialog monitor(run, parent);
    const int shown = monitor.exec();
    const BackupRunResult& r = run->backup;
    if (shown == QDialog::Accepted && manual)
        Box(parent, T(r.completed ? "IDMsgRaduradDoc_cpp8" : "IDMsgRaduradDoc_cpp9"), mb::kOk | mb::kIconInformation);
    else if (shown != QDialog::Accepted)
        Box(parent, r.endMessage.empty() ? T("IDS_RaduradDoc_cpp_Bckp9") : r.endMessage,
            mb::kOk | mb::kIconInformation);
    return r;
}

void RunManualBackupCommand(QWidget* parent, CRaduradDoc& doc) {
    ManualBackupDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted) return;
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

void RunRestoreCommand(QWidget* parent, CRaduradDoc& doc) {
    RestoreDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted) return;
    const std::string path = dialog.File()->text().toStdString();
    // The user sees what is restored, and for which mailbox, before the lines go.
    const std::string confirm = T("IDS_RestoreConfirm") + "\n" + dialog.View().itemText;
    if (Box(parent, confirm, mb::kOkCancel | mb::kIconQuestion) != mb::kIdOk) return;
    if (!ConfirmLinesOffline(parent)) return;
    QPointer<QWidget> owner(parent);
    auto password = [owner](std::string& digits) {
        bool ok = false;
        OnUiThread([&] {
            RestorePasswordDialog ask(owner);
            ok = ask.exec() == QDialog::Accepted;
            if (ok) digits = ask.Password()->text().toStdString();
            ask.Password()->clear();
        });
        return ok;
    };
    std::shared_ptr<BackupRun> run = StartRestoreRun(doc, path, dialog.TargetNode(), password);
    BackupMonitorDialog monitor(run, parent);
    const int shown = monitor.exec();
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

void RunBackupHistoryCommand(QWidget* parent) {
    BackupHistoryDialog dialog(BackupHistoryStore(), parent);
    dialog.exec();
}

void RegisterBackupCommands() {
    InitBackupResultTexts();
    SetAreaCommandRunner(cmd::kMakeBackup, [](CommandHost& host, uint32_t) {
        if (CRaduradDoc* doc = DocumentOf(host)) RunManualBackupCommand(ParentOf(host), *doc);
    });
    SetAreaCommandRunner(cmd::kRestoreBackup, [](CommandHost& host, uint32_t) {
        CRaduradView* view = host.ActiveViewLogic();
        if (view && view->GetCurrentTabPage()) {
            host.MessageBox(T("IDMsgRaduradView_cpp15"), mb::kOk);
            return;
        }
        if (CRaduradDoc* doc = DocumentOf(host)) RunRestoreCommand(ParentOf(host), *doc);
    });
    SetAreaCommandRunner(cmd::kBackupHistory,
                         [](CommandHost& host, uint32_t) { RunBackupHistoryCommand(ParentOf(host)); });
}

}  // namespace radurad
