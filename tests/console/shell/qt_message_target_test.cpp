#include "console/shell/qt/qt_message_target.h"

#include "test_support.h"
#include "tests/support/qt_wait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using radurad::QtMessageTarget;

namespace {

void pumpUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) testsupport::PumpEvents();
}

TEST(console_shellQtMessageTarget, PostsAreHandledOnTheGuiThreadInOrder) {
    shelltest::App();
    std::vector<uint32_t> seen;
    std::vector<bool> onGui;
    QtMessageTarget target([&](uint32_t m, uintptr_t, intptr_t) {
        seen.push_back(m);
        onGui.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
        return intptr_t(0);
    });
    std::thread worker([&] {
        for (uint32_t m = 1; m <= 5; ++m) EXPECT_TRUE(target.post(1024 + m, m, 0));
    });
    worker.join();
    EXPECT_TRUE(seen.empty());  // nothing runs on the poster's thread
    pumpUntil([&] { return seen.size() == 5; });
    EXPECT_EQ(seen, (std::vector<uint32_t>{1025, 1026, 1027, 1028, 1029}));
    for (bool b : onGui) EXPECT_TRUE(b);
}

TEST(console_shellQtMessageTarget, SendFromAnotherThreadWaitsForTheAnswer) {
    shelltest::App();
    QtMessageTarget target([](uint32_t m, uintptr_t w, intptr_t) { return static_cast<intptr_t>(w * 2); });
    std::atomic<intptr_t> answer{-1};
    std::thread worker([&] { answer = target.send(1030, 21, 0); });
    pumpUntil([&] { return answer.load() != -1; });
    worker.join();
    EXPECT_EQ(answer.load(), 42);
}

TEST(console_shellQtMessageTarget, SendOnTheOwnThreadIsADirectCall) {
    shelltest::App();
    int calls = 0;
    QtMessageTarget target([&](uint32_t, uintptr_t, intptr_t) {
        ++calls;
        return intptr_t(7);
    });
    EXPECT_EQ(target.send(1031, 0, 0), 7);
    EXPECT_EQ(calls, 1);
}

TEST(console_shellQtMessageTarget, ClosingAnswersWaitingSendersAndRefusesPosts) {
    shelltest::App();
    auto target = std::make_unique<QtMessageTarget>([](uint32_t, uintptr_t, intptr_t) { return intptr_t(5); });
    std::atomic<intptr_t> answer{-1};
    std::thread worker([&] { answer = target->send(1030, 0, 0); });
    // The GUI thread never runs the event: the target goes away instead.
    while (answer.load() == -1) {
        target->close();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    EXPECT_EQ(answer.load(), 0);
    EXPECT_FALSE(target->post(1025, 0, 0));
    target.reset();
    QCoreApplication::processEvents();
}

// Sends of gated threads are answered 0 while the gate is shut: those
// waiting when it shuts at once, later ones without waiting; the handler
// never runs for them. Other threads still wait for their answer.
TEST(console_shellQtMessageTarget, AShutGateAnswersTheGatedThreadsSends) {
    shelltest::App();
    std::atomic<int> handled{0};
    QtMessageTarget target([&](uint32_t, uintptr_t, intptr_t) {
        ++handled;
        return intptr_t(5);
    });
    std::atomic<bool> shut{false};
    thread_local bool gatedThread = false;
    target.SetSendGate([] { return gatedThread; }, [&] { return shut.load(); });

    std::atomic<intptr_t> waiting{-1}, later{-1}, other{-1};
    std::thread gated([&] {
        gatedThread = true;
        waiting = target.send(1030, 0, 0);
        later = target.send(1030, 0, 0);
    });
    // The first send waits for the gui thread, which does not serve it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(waiting.load(), -1);
    shut = true;
    target.AnswerGatedSends();
    gated.join();
    EXPECT_EQ(waiting.load(), 0);
    EXPECT_EQ(later.load(), 0);

    std::thread ungated([&] { other = target.send(1030, 0, 0); });
    pumpUntil([&] { return other.load() != -1; });
    ungated.join();
    EXPECT_EQ(other.load(), 5);
    EXPECT_EQ(handled.load(), 1) << "only the ungated send reached the handler";
}

}  // namespace

namespace {

// The gui thread joins a thread whose send waits for it (a closing document
// joins its worker while the worker's item unwinds): the send is answered 0,
// its handler never runs, and the join ends.
TEST(console_shellQtMessageTarget, ASendOfAThreadTheGuiThreadJoinsIsAnswered) {
    shelltest::App();
    std::atomic<int> handled{0};
    QtMessageTarget target([&](uint32_t, uintptr_t, intptr_t) {
        ++handled;
        return intptr_t(5);
    });
    std::atomic<intptr_t> waiting{-1}, later{-1};
    std::atomic<bool> sending{false};
    std::thread worker([&] {
        sending = true;
        waiting = target.send(1030, 0, 0);
        later = target.send(1030, 0, 0);
    });
    while (!sending.load()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    {
        platform::JoinScope joining(worker.get_id());
        worker.join();
    }
    EXPECT_EQ(waiting.load(), 0);
    EXPECT_EQ(later.load(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(handled.load(), 0);
}

}  // namespace
