#include "console/shell/qt/single_instance.h"

#include "test_support.h"
#include "tests/support/qt_wait.h"

#include "platform/paths.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <thread>

using radurad::SingleInstance;

namespace {

QString Folder() {
    return QString::fromStdString(platform::runtimeDir()) + "/si";
}

void pumpInstanceUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) testsupport::PumpEvents();
}

// Runs a client on its own thread while the GUI thread serves the socket.
template <class F>
auto onClientThread(F fn) {
    std::atomic<int> result{-1};
    std::thread t([&] { result = fn() ? 1 : 0; });
    pumpInstanceUntil([&] { return result.load() != -1; });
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
    pumpInstanceUntil([&] { return shows == 1; });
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
    pumpInstanceUntil([] { return false; }, 100);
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

// A plain client: connects, writes its request in parts (a pause between
// them), and returns what the console answered before closing (empty when it
// closed unanswered or never accepted).
QByteArray AskInParts(const QString& path, const std::vector<QByteArray>& parts, int waitMs = 3000) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return "no socket";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    std::memcpy(addr.sun_path, p.constData(), std::min<size_t>(p.size(), sizeof addr.sun_path - 1));
    QByteArray answer;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
        for (const QByteArray& part : parts) {
            if (part.isEmpty()) continue;
            (void)::send(fd, part.constData(), static_cast<size_t>(part.size()), MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        timeval tv{waitMs / 1000, (waitMs % 1000) * 1000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char buf[64];
        ssize_t n;
        while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) answer.append(buf, n);
    }
    ::close(fd);
    return answer;
}

// How the listening console treats requests that come in pieces or not at
// all: a "show" in parts is still a show; a client that says nothing is
// dropped after a while, and the console serves the next one.
TEST(console_shellSingleInstance, RequestsInPartsAndSilentClients) {
    shelltest::App();
    SingleInstance first(Folder(), "parts");
    ASSERT_TRUE(first.acquire());
    int shows = 0;
    QObject::connect(&first, &SingleInstance::showRequested, [&] { ++shows; });
    const QString path = first.socketPath();
    struct Case {
        const char* what;
        std::vector<QByteArray> parts;
        QByteArray answer;
        int shows;
    } cases[] = {
        {"show in two parts", {"sh", "ow\n"}, "ok\n", 1},
        {"show in five parts", {"s", "h", "o", "w", "\n"}, "ok\n", 1},
        {"silent client", {}, "", 0},
        {"half a request, then nothing", {"sho"}, "", 0},
        {"show then more in parts", {"show\n", "x"}, "ok\n", 1},
    };
    for (const Case& c : cases) {
        shows = 0;
        QElapsedTimer t;
        t.start();
        QByteArray answer;
        std::atomic<bool> done{false};
        std::thread client([&] {
            answer = AskInParts(path, c.parts);
            done = true;
        });
        pumpInstanceUntil([&] { return done.load(); }, 10000);
        client.join();
        pumpInstanceUntil([&] { return shows == c.shows && shows > 0; }, 500);
        EXPECT_EQ(answer, c.answer) << c.what;
        EXPECT_EQ(shows, c.shows) << c.what;
    }
    // The console still answers after all of them.
    EXPECT_TRUE(onClientThread([&] {
        SingleInstance second(Folder(), "parts");
        return second.askRunningToShow(3000);
    }));
}

// The socket is this user's only, and a socket file a dead console left
// behind does not keep the next console from listening; a console that ends
// removes its socket.
TEST(console_shellSingleInstance, SocketIsPrivateReplacesALeftoverAndGoesAtTheEnd) {
    shelltest::App();
    const QString path = QDir(Folder()).filePath("leftover.sock");
    QDir().mkpath(Folder());
    {
        std::ofstream(path.toStdString()) << "left behind";
    }
    {
        SingleInstance first(Folder(), "leftover");
        ASSERT_TRUE(first.acquire());
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        EXPECT_EQ(st.st_mode & 0077, 0u);
        EXPECT_TRUE(onClientThread([&] {
            SingleInstance second(Folder(), "leftover");
            return second.askRunningToShow(3000);
        }));
    }
    EXPECT_FALSE(QFile::exists(path));
}

// A folder too deep for a local socket's path: the console still runs alone
// (it holds the lock), a second one is still refused and gets no answer.
TEST(console_shellSingleInstance, TooLongASocketPathStillKeepsOneConsole) {
    shelltest::App();
    const QString deep = Folder() + "/" + QString(120, 'd');
    SingleInstance first(deep, "deep");
    ASSERT_TRUE(first.acquire());
    SingleInstance second(deep, "deep");
    EXPECT_FALSE(second.acquire());
    EXPECT_FALSE(second.askRunningToShow(300));
}

// The lock belongs to a running process, not to a file: while another process
// holds it the console is refused, and once that process is gone (killed, so
// it released nothing itself) the lock file it left is taken at once, whatever
// it holds; other programs find the console by the same lock.
TEST(console_shellSingleInstance, ALockDiesWithItsHolderAndTheFileLeftDoesNotMatter) {
    shelltest::App();
    QDir().mkpath(Folder());
    const QByteArray lockPath = QFile::encodeName(QDir(Folder()).filePath("holder.lock"));
    int ready[2], hold[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(hold), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls here: the parent has threads.
        const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT, 0600);
        const char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
        (void)::write(fd, "12345\nsomewhere\n", 16);
        (void)::write(ready[1], &ok, 1);
        char c;
        (void)::read(hold[0], &c, 1);  // ends when the parent kills it
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    char ok = '0';
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');
    {
        SingleInstance refused(Folder(), "holder");
        EXPECT_FALSE(refused.acquire());
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(hold[1]);
    SingleInstance next(Folder(), "holder");
    EXPECT_TRUE(next.acquire());
    // What another program sees: the lock is held.
    const int probe = ::open(lockPath.constData(), O_RDONLY);
    ASSERT_GE(probe, 0);
    EXPECT_NE(::flock(probe, LOCK_SH | LOCK_NB), 0);
    ::close(probe);
}

}  // namespace
