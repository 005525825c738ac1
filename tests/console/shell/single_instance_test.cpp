#include "console/shell/qt/single_instance.h"

#include "test_support.h"

#include "platform/paths.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using radurad::SingleInstance;

namespace {

QString Folder() {
    return QString::fromStdString(platform::runtimeDir()) + "/si";
}

void pumpUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Runs a client on its own thread while the GUI thread serves the socket.
template <class F>
auto onClientThread(F fn) {
    std::atomic<int> result{-1};
    std::thread t([&] { result = fn() ? 1 : 0; });
    pumpUntil([&] { return result.load() != -1; });
    t.join();
    return result.load() == 1;
}

TEST(console_shellSingleInstance, SecondConsoleIsRefusedAndTheFirstIsAskedToShowItself) {
    shelltest::App();
    SingleInstance first(Folder(), "console");
    ASSERT_TRUE(first.acquire());
    int shows = 0;
    QObject::connect(&first, &SingleInstance::showRequested, [&] { ++shows; });

    SingleInstance second(Folder(), "console");
    EXPECT_FALSE(second.acquire());
    EXPECT_TRUE(onClientThread([&] { return second.askRunningToShow(3000); }));
    pumpUntil([&] { return shows == 1; });
    EXPECT_EQ(shows, 1);
}

TEST(console_shellSingleInstance, OnlyTheShowRequestIsAccepted) {
    shelltest::App();
    SingleInstance first(Folder(), "strict");
    ASSERT_TRUE(first.acquire());
    int shows = 0;
    QObject::connect(&first, &SingleInstance::showRequested, [&] { ++shows; });
    const QString path = first.socketPath();
    for (const QByteArray& request :
         {QByteArray("quit\n"), QByteArray("show\nmore"), QByteArray("SHOW\n"), QByteArray(4000, 'x')}) {
        const bool answered = onClientThread([&] {
            QLocalSocket s;
            s.connectToServer(path);
            if (!s.waitForConnected(2000)) return true;  // counts as answered: the test fails below
            s.write(request);
            s.waitForBytesWritten(2000);
            s.waitForReadyRead(500);
            return !s.readAll().isEmpty();
        });
        EXPECT_FALSE(answered) << request.left(10).toStdString();
    }
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(shows, 0);
}

TEST(console_shellSingleInstance, ReleasedLockCanBeTakenAgain) {
    shelltest::App();
    {
        SingleInstance first(Folder(), "again");
        ASSERT_TRUE(first.acquire());
    }
    SingleInstance next(Folder(), "again");
    EXPECT_TRUE(next.acquire());
    // Nobody listens for a console that is not running.
    SingleInstance other(Folder(), "nobody");
    EXPECT_FALSE(onClientThread([&] { return other.askRunningToShow(300); }));
}

}  // namespace
