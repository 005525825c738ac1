// The backup monitor: the runner and the completion guard under it (close
// with Cancel on failure, the scratch file deleted on every end), requests
// made before the window exists, the closing state, and its Qt window.
#include "tests/console/document/doc_fixture.h"

#include "console/document/monitor_backup.h"
#include "console/document/core_raise.h"
#include "console/shell/qt/progress_dialog.h"

#include <QApplication>
#include <QPushButton>

#include <filesystem>
#include <future>

namespace doctest {
namespace {

using namespace radurad;

// Shared by all the monitor tests. Several of them drive g_MonitorBackup, a global that outlives
// each test, so a run has to leave it ready for the next one.
class console_document_Monitor : public DocTest {
protected:
    // The base set-up goes first because the data folder is built from folder.
    void SetUp() override {
        DocTest::SetUp();
        // A data folder of this test's own: the scratch file's name is fixed.
        ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
        // The path is asked for after XDG_DATA_HOME is set, so that it follows this test's folder.
        // The parent directory is made here because tests write or link aux directly, before the
        // document has run.
        aux = AuxBackupFilePath();
        std::filesystem::create_directories(std::filesystem::path(aux).parent_path());
    }
    std::string aux;
};

TEST_F(console_document_Monitor, GuardClosesWithTheItemsResultAndDeletesTheScratchFile) {
    struct Case {
        bool fail;
        int code;
    };
    // The same item runs twice, once to its end and once with a throw inside the scope, so both
    // ways out of the guard are compared.
    for (const Case c : {Case{false, kIdOk}, Case{true, kIdCancel}}) {
        SCOPED_TRACE(c.fail ? "failing item" : "succeeding item");
        WriteFile(aux, Bytes(100, 1));
        CRaduradDoc doc(Services());
        // Stays -1 if the item gives up waiting for the window, which makes the state check below
        // fail instead of passing by accident.
        int32_t stateInside = -1;
        // Posted before the monitor runs: the item waits for the window that RunBackupMonitor
        // opens below, and gives up after five seconds.
        ASSERT_TRUE(doc.PostWork([&](CRaduradDoc& d) {
            if (!CRaduradDoc::WaitForMonitor(5000)) return;
            CDocOperationScope scope(d, false, true);
            stateInside = d.GetOperationState();
            if (c.fail) ThrowVMUserException("backup failed");
            // Reached only when nothing was thrown. In the failing case the scope unwinds without
            // it, and the run ends with kIdCancel.
            scope.Dismiss();
        }));
        EXPECT_EQ(doc.RunBackupMonitor("Backing up"), c.code);
        EXPECT_EQ(stateInside, opstate::kFullProgress);
        EXPECT_FALSE(std::filesystem::exists(aux));
        if (c.fail) {
            // The error text may arrive after RunBackupMonitor has returned, so the queue is
            // pumped until the frame has it.
            ASSERT_TRUE(ui.PumpUntil([&] { return !Frame(frame_msg::kShowMessage).empty(); }, 5000));
            EXPECT_EQ(Frame(frame_msg::kShowMessage)[0].text, "backup failed");
        }
        EXPECT_EQ(doc.GetOperationState(), opstate::kNotConnected);
        EXPECT_FALSE(g_MonitorBackup.Exists());
    }
}

TEST_F(console_document_Monitor, ScratchFileThatIsALinkLeavesItsTargetAlone) {
    const std::string target = folder + "/precious.bin";
    WriteFile(target, Bytes(10, 7));
    std::filesystem::remove(aux);
    // The link sits exactly where the scratch file is expected, so deleting must remove the link
    // and not follow it.
    std::filesystem::create_symlink(target, aux);
    CRaduradDoc doc(Services());
    doc.PostWork([](CRaduradDoc& d) {
        if (!CRaduradDoc::WaitForMonitor(5000)) return;
        CDocOperationScope scope(d, false, true);
        scope.Dismiss();
    });
    EXPECT_EQ(doc.RunBackupMonitor("x"), kIdOk);
    EXPECT_FALSE(std::filesystem::is_symlink(aux));
    EXPECT_EQ(ReadFile(target), Bytes(10, 7));
}

TEST_F(console_document_Monitor, RequestsBeforeTheWindowExistAreStoredOnly) {
    g_MonitorBackup.SetTotal(500);
    g_MonitorBackup.SetText("Restoring");
    ProgressRequest count{progress_cmd::kSetCount, 250};
    // The command is accepted although no window exists, yet 250 of 500 does not become 50
    // percent.
    EXPECT_TRUE(g_MonitorBackup.PostCommand(count));
    EXPECT_EQ(g_MonitorBackup.GetTotal(), 500u);
    EXPECT_EQ(g_MonitorBackup.GetPercent(), 0u) << "the count needs a window";
    EXPECT_EQ(g_MonitorBackup.Text(), "Restoring");
    EXPECT_EQ(lastView, nullptr);
    EXPECT_EQ(g_FullProgressDlg.GetTotal(), 0u) << "the full progress window is a different one";
}

TEST_F(console_document_Monitor, CancelKeepsTheWindowAndLateUpdatesAreIgnored) {
    CRaduradDoc doc(Services());
    bool sawCancel = false;
    std::string textAfterCancel;
    std::string shownAfterCancel;
    uint32_t totalAfterCancel = 0;
    doc.PostWork([&](CRaduradDoc& d) {
        if (!CRaduradDoc::WaitForMonitor(5000)) return;
        CDocOperationScope scope(d, false, true);
        g_MonitorBackup.SetTotal(1000);
        g_MonitorBackup.SetText("Backing up mailboxes");
        ui.Call([] { g_MonitorBackup.OnCancelCommand(); });  // the user's Cancel
        // Waiting for the event puts the two late updates after the Cancel; without it they could
        // be taken as ordinary ones.
        sawCancel = g_MonitorBackup.CancelEvent().WaitForObject(5000);
        g_MonitorBackup.SetText("late text");
        g_MonitorBackup.SetTotal(7);
        // The window's own thread has shown the cancelling text by now.
        std::promise<std::string> shown;
        // The get() below blocks until this call has run, so the promise captured by reference is
        // still alive then.
        ui.Call([&] { shown.set_value(lastView->ShownText()); });
        shownAfterCancel = shown.get_future().get();
        textAfterCancel = g_MonitorBackup.Text();
        totalAfterCancel = g_MonitorBackup.GetTotal();
        EXPECT_TRUE(g_MonitorBackup.Exists()) << "Cancel alone does not close the window";
    });
    EXPECT_EQ(doc.RunBackupMonitor("start"), kIdCancel);
    EXPECT_TRUE(sawCancel);
    EXPECT_EQ(textAfterCancel, "Backing up mailboxes");
    EXPECT_EQ(totalAfterCancel, 1000u);
    EXPECT_EQ(shownAfterCancel, T("IDMessageFullProgressDlgCpp00"));
    EXPECT_FALSE(g_MonitorBackup.Closing()) << "the next run starts afresh";
}

TEST_F(console_document_Monitor, NoWindowFailsAtOnce) {
    DocumentServices s = Services();
    s.makeProgressView = nullptr;
    CRaduradDoc doc(s);
    EXPECT_EQ(doc.RunBackupMonitor("x"), -1);
}

TEST_F(console_document_Monitor, QtWindowSendsItsButtonsToTheMonitor) {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char arg0[] = "console_document_tests";
        static char* argv[] = {arg0, nullptr};
        // Qt keeps references to argc and argv for the application's whole life, hence the statics
        // above.
        new QApplication(argc, argv);
    }
    auto view = MakeQtMonitorView(g_MonitorBackup, nullptr);
    auto* qt = static_cast<QtProgressView*>(view.get());
    // The events belong to global objects and may still be set from an earlier test.
    g_MonitorBackup.CancelEvent().ResetEvent();
    g_FullProgressDlg.CancelEvent().ResetEvent();
    g_MonitorBackup.InitialisedEvent().ResetEvent();
    // Set before RunModal, which does not return until the window is closed; the callback is what
    // closes it.
    qt->onShown = [&] {
        qt->ShowCancel(true);
        qt->widget()->cancel()->click();
        qt->widget()->accept();  // Enter does not close it
        g_MonitorBackup.CloseByCode(false);
    };
    // The Cancel click sets the event but does not choose the result: CloseByCode(false) ends the
    // run with kIdOk.
    EXPECT_EQ(g_MonitorBackup.RunModal(*view), kIdOk);
    EXPECT_TRUE(g_MonitorBackup.CancelEvent().IsSet());
    EXPECT_FALSE(g_FullProgressDlg.CancelEvent().IsSet());
    EXPECT_EQ(qt->widget()->windowTitle().toStdString(), "Backup monitor");
}

}  // namespace
}  // namespace doctest
