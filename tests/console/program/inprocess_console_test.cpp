// The in-process console comes on line with the simulated unit, shows its
// main pages through the selection bar's path, and answers message boxes
// through the handlers a test sets.
#include "tests/console/program/inprocess_console.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

class console_programInProcess : public programtest::InProcessConsole {};

TEST_F(console_programInProcess, ComesOnLineShowsPagesAndAnswersBoxes) {
    ASSERT_NE(Document(), nullptr);
    EXPECT_TRUE(Document()->IsConnected());
    for (int32_t page : {4, 7}) {
        ASSERT_TRUE(ShowPage(page)) << page;
        EXPECT_NE(CurrentPageWidget(), nullptr);
    }
    Grab(&Window(), "main_window");

    // A modal box is handed to the handler set before it opened.
    bool handled = false;
    OnNextModal([&](QWidget* w) {
        handled = true;
        w->close();
    });
    QMessageBox::information(&Window(), "t", "a box");
    EXPECT_TRUE(handled);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back(), "a box");
}

}  // namespace
