// The backing store's warm-up thread reads the window's backing store while
// the start goes on. It must have ended before anything paints, resizes,
// hides or destroys that store: a thread still reading it then reads freed
// memory. Its steps are slowed down here, so that it is still at work when
// each of these comes.
#include "console/shell/qt/backing_store_warm_up.h"

#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QLabel>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

using namespace radurad;

namespace {

// Set once whatever reaches the window's backing store comes, after the
// test arms it.
std::atomic<bool> g_armed{false};
std::atomic<bool> g_touched{false};

class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { Note(); }
    void resizeEvent(QResizeEvent*) override { Note(); }
    void hideEvent(QHideEvent*) override { Note(); }

private:
    static void Note() {
        if (g_armed) g_touched = true;
    }
};

// Counts the thread's steps and notes a step taken after the window was
// touched; each step sleeps, so the thread outlasts the test's actions.
struct SlowSteps {
    SlowSteps() {
        g_armed = false;
        g_touched = false;
        BackingStoreWarmUp::SetStepHookForTests([this] {
            ++steps;
            if (g_touched) stepAfterTouch = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
    }
    ~SlowSteps() { BackingStoreWarmUp::SetStepHookForTests({}); }
    std::atomic<int> steps{0};
    std::atomic<bool> stepAfterTouch{false};
};

std::unique_ptr<Window> ShownWindow() {
    auto w = std::make_unique<Window>();
    w->resize(1280, 1024);
    w->show();
    return w;
}

TEST(console_shellBackingStoreWarmUp, EndsBeforeAnythingReachesTheStore) {
    shelltest::App();
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<Window>&)> touch;
    };
    const Case cases[] = {
        {"painted", [](std::unique_ptr<Window>& w) { w->repaint(); }},
        {"updated",
         [](std::unique_ptr<Window>& w) {
             w->update();
             QApplication::processEvents();
         }},
        {"made larger (a new store)",
         [](std::unique_ptr<Window>& w) {
             w->resize(1600, 1200);
             QApplication::processEvents();
         }},
        {"hidden", [](std::unique_ptr<Window>& w) { w->hide(); }},
        // The owner stops it first; a window destroyed under it hides first.
        {"destroyed", [](std::unique_ptr<Window>& w) { w.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlowSteps slow;
        std::unique_ptr<Window> w = ShownWindow();
        BackingStoreWarmUp warmUp(w.get());
        ASSERT_TRUE(warmUp.Started());
        EXPECT_EQ(w->backingStore()->size(), w->size());
        while (slow.steps < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(warmUp.Running());
        g_armed = true;
        c.touch(w);
        EXPECT_FALSE(warmUp.Running());
        EXPECT_FALSE(warmUp.Done());
        EXPECT_FALSE(slow.stepAfterTouch);
    }
}

TEST(console_shellBackingStoreWarmUp, WhatLeavesTheStoreAloneLetsItGoOn) {
    shelltest::App();
    SlowSteps slow;
    std::unique_ptr<Window> w = ShownWindow();
    BackingStoreWarmUp warmUp(w.get());
    ASSERT_TRUE(warmUp.Started());
    // What the start does to the main window between its showing and its first paint.
    auto* child = new QLabel("child", w.get());
    w->addAction(new QAction("action", w.get()));
    w->setWindowTitle("title");
    QCoreApplication::sendPostedEvents(w.get(), QEvent::ChildAdded);
    QCoreApplication::sendPostedEvents(w.get(), QEvent::LayoutRequest);
    delete child;
    EXPECT_TRUE(warmUp.Running());
    warmUp.Stop();
    EXPECT_FALSE(warmUp.Running());
    EXPECT_FALSE(warmUp.Done());
}

TEST(console_shellBackingStoreWarmUp, GoesThroughEveryPageOfAShownWindowOnly) {
    shelltest::App();
    {
        std::unique_ptr<Window> w = ShownWindow();
        BackingStoreWarmUp warmUp(w.get());
        ASSERT_TRUE(warmUp.Started());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!warmUp.Done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(warmUp.Done());
        // The first paint keeps the store the warm-up made.
        const QImage* before = static_cast<const QImage*>(w->backingStore()->paintDevice());
        const uchar* bits = before->constBits();
        w->repaint();
        EXPECT_EQ(static_cast<const QImage*>(w->backingStore()->paintDevice())->constBits(), bits);
    }
    Window hidden;
    hidden.resize(640, 480);
    BackingStoreWarmUp none(&hidden);
    EXPECT_FALSE(none.Started());
    EXPECT_FALSE(none.Running());
}

}  // namespace
