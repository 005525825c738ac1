// The Qt progress window offscreen: Escape and the close box do not end it,
// a worker ends it by code, and its look is kept as a PNG.
#include "console/shell/qt/progress_dialog.h"
#include "tests/console/document/support.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace doctest {
namespace {

using namespace radurad;

QApplication& App() {
    static int argc = 1;
    static char arg0[] = "console_document_tests";
    static char* argv[] = {arg0, nullptr};
    // Another test of this program may have made it already.
    static QApplication* app = qApp ? qApp : new QApplication(argc, argv);
    return *app;
}

TEST(console_document_ProgressWindow, WorkerEndsTheWindowThatTheUserCannot) {
    App();
    ASSERT_TRUE(StartTextEngine());
    auto view = MakeQtProgressView(true, nullptr);
    auto* qt = static_cast<QtProgressView*>(view.get());
    std::thread worker;
    bool stayedOpen = false;
    QString grabbed;
    g_FullProgressDlg.InitialisedEvent().ResetEvent();
    g_FullProgressDlg.SetTotal(0);
    g_FullProgressDlg.SetText("Reading the mailboxes");
    qt->onShown = [&] {
        ProgressDialogWidget* w = qt->widget();
        w->reject();  // Escape
        w->close();   // the close box
        stayedOpen = w->isVisible();
        worker = std::thread([] {
            ASSERT_TRUE(g_FullProgressDlg.InitialisedEvent().WaitForObject(5000));
            g_FullProgressDlg.OnPCNotification(5, 3 * 1024 * 1024);
            g_FullProgressDlg.OnPCNotification(2, 1024 * 1024 + 512 * 1024);
            g_FullProgressDlg.EnableCancel(true);
            // The window has shown the state before it is closed.
            QMetaObject::invokeMethod(
                qApp, [] {}, Qt::BlockingQueuedConnection);
            g_FullProgressDlg.CloseByCode(false);
        });
    };
    // Grab just before the close arrives: on every repaint of the bar.
    QObject::connect(qt->widget()->bar(), &QProgressBar::valueChanged, qt->widget(), [&](int v) {
        if (v == 50) {
            const char* out = std::getenv("VP_DOCUMENT_TEST_OUTPUT");
            grabbed = QString::fromStdString(out ? std::string(out) : std::filesystem::temp_directory_path().string()) +
                      "/progress_full.png";
            qt->widget()->grab().save(grabbed);
        }
    });
    EXPECT_EQ(g_FullProgressDlg.RunModal(*view), kIdOk);
    worker.join();
    EXPECT_TRUE(stayedOpen);
    // The ended window is not there for the next work item, which must wait for its own.
    EXPECT_FALSE(g_FullProgressDlg.InitialisedEvent().WaitForObject(0));
    EXPECT_EQ(qt->widget()->bar()->value(), 50);
    EXPECT_TRUE(qt->widget()->cancel()->isEnabled());
    EXPECT_NE(qt->widget()->message()->text().toStdString().find("Reading the mailboxes"), std::string::npos);
    ASSERT_FALSE(grabbed.isEmpty());
    EXPECT_FALSE(QPixmap(grabbed).isNull());
}

// The connecting window: its Cancel button reaches the work's cancel hook
// (which ends the core's waits) at once, and the window stays until the
// work closes it.
TEST(console_document_ProgressWindow, CancelOfTheConnectingWindowRunsTheHook) {
    App();
    ASSERT_TRUE(StartTextEngine());
    auto view = MakeQtProgressView(false, nullptr);
    auto* qt = static_cast<QtProgressView*>(view.get());
    bool hooked = false, stayedOpen = false;
    g_InfoProgressDlg.SetText("Connecting to ORV. Please wait...");
    g_InfoProgressDlg.SetCancelHook([&] { hooked = true; });
    g_InfoProgressDlg.EnableCancel(true);
    qt->onShown = [&] {
        QPushButton* cancel = qt->widget()->cancel();
        ASSERT_TRUE(cancel->isVisible() && cancel->isEnabled());
        cancel->click();
        stayedOpen = qt->widget()->isVisible();
        g_InfoProgressDlg.CloseByCode(true);
    };
    EXPECT_EQ(g_InfoProgressDlg.RunModal(*view), kIdCancel);
    g_InfoProgressDlg.SetCancelHook({});
    EXPECT_TRUE(hooked);
    EXPECT_TRUE(stayedOpen);
}

}  // namespace
}  // namespace doctest
