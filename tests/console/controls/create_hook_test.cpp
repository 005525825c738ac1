#include "console/controls/qt/create_hook.h"

#include "console/controls/qt/dialog_skin.h"
#include "console/text/text_lookup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <thread>

namespace radurad::controls {
namespace {

// Runs `act` on the first message box that shows (within 5 s).
void OnNextBox(std::function<void(QMessageBox*)> act) {
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                timer->stop();
                timer->deleteLater();
                delete clock;
                act(box);
                return;
            }
        if (clock->elapsed() > 5000) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            ADD_FAILURE() << "no box showed";
        }
    });
    timer->start(10);
}

TEST(CreateHookTest, OneHookPerThreadAndOnlyTheFirstWindowIsAttached) {
    EXPECT_FALSE(InstallCreateHook(nullptr, nullptr)) << "no module";
    EXPECT_FALSE(HasCreateHook());

    CHookWindow first, second;
    ASSERT_TRUE(InstallCreateHook(&first, qApp));
    EXPECT_FALSE(InstallCreateHook(&second, qApp)) << "the thread has its hook";
    EXPECT_EQ(PendingHookWindow(), &first) << "the first object still waits";

    QDialog a, b;
    a.show();
    EXPECT_EQ(first.Window(), &a);
    EXPECT_EQ(PendingHookWindow(), nullptr);
    b.show();  // the hook is still in place: the next window passes untouched
    EXPECT_EQ(first.Window(), &a);
    EXPECT_FALSE(second.IsAttached());
    RemoveCreateHook();
    EXPECT_FALSE(HasCreateHook());

    // Another thread that never hooked: removing leaves it a null hook.
    bool hooked = true;
    std::thread other([&hooked] {
        RemoveCreateHook();
        hooked = HasCreateHook();
    });
    other.join();
    EXPECT_FALSE(hooked);
    // The main thread may hook again.
    CHookWindow third;
    EXPECT_TRUE(InstallCreateHook(&third, qApp));
    RemoveCreateHook();
}

TEST(CreateHookTest, AWindowItsObjectCannotTakeIsRefused) {
    CHookWindow taken;
    QDialog earlier;
    ASSERT_TRUE(taken.SubclassWindow(&earlier));
    ASSERT_TRUE(InstallCreateHook(&taken, qApp));
    QDialog refused;
    // Bounded even when the refusal fails.
    QTimer::singleShot(5000, &refused, [&refused] { refused.done(99); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(refused.exec(), 0) << "the window closes at once";
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(refused.testAttribute(Qt::WA_DontShowOnScreen)) << "it never reached the screen";
    EXPECT_EQ(taken.Window(), &earlier);
    RemoveCreateHook();
}

TEST(CreateHookTest, TranslatedMessageBoxShowsTheLanguagesTextsAndAnswersTheButtonChosen) {
    radurad::SetTextLookup([](const std::string& section, const std::string& key) { return section + "/" + key; });
    CDialogSkin::Install();  // as in the console: the translator, not the skin, translates

    // Yes and No: the user clicks No.
    QString caption, yes, no;
    OnNextBox([&](QMessageBox* box) {
        caption = box->windowTitle();
        yes = box->button(QMessageBox::Yes)->text();
        no = box->button(QMessageBox::No)->text();
        QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
    });
    EXPECT_EQ(TranslatedMessageBox(nullptr, "Go on?", "Other caption", 0x24), 7);
    EXPECT_EQ(caption, "GENERIC/APPNAME");
    EXPECT_EQ(yes, "DIALOGS.MessageBox/IDYES");
    EXPECT_EQ(no, "DIALOGS.MessageBox/IDNO");
    EXPECT_FALSE(HasCreateHook()) << "removed after the box";
    EXPECT_EQ(PendingHookWindow(), nullptr);

    // An OK-only box: Escape answers OK.
    QString ok;
    OnNextBox([&](QMessageBox* box) {
        ok = box->button(QMessageBox::Ok)->text();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key_Escape);
    });
    EXPECT_EQ(TranslatedMessageBox(nullptr, "Done.", "", 0x40), 1);
    EXPECT_EQ(ok, "DIALOGS.MessageBox/IDOK");

    // OK and Cancel with the second button the default: Enter answers Cancel.
    OnNextBox([&](QMessageBox* box) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key_Return);
    });
    EXPECT_EQ(TranslatedMessageBox(nullptr, "Leave?", "", 0x101), 2);
    radurad::SetTextLookup({});
}

}  // namespace
}  // namespace radurad::controls
