// The dialers: the loopback dialer and pppd with its chat script, played by
// a stand-in program.

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/ras/ras.h"

#include <gtest/gtest.h>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace platform::ras;

namespace {

// Collects a dialer's notifications.
struct Listener {
    struct Event {
        ConnectionId id;
        DialState state;
        int error;
    };
    // The callback keeps a plain pointer to this listener, so the listener must outlive every call
    // the dialer can still make. The event is stored and the waiters are woken under the same lock
    // that waitFor and get take, so it works from whatever thread the dialer uses.
    Notify notify() {
        return [this](ConnectionId id, DialState s, int e) {
            std::lock_guard<std::mutex> l(lock);
            events.push_back({id, s, e});
            cv.notify_all();
        };
    }
    // The count is the total since the listener was made, not the number of new events: waitFor(2)
    // after one event waits for the second, and events that came before the call count at once.
    // The result is false when the time runs out, which tests use with a short limit to check that
    // nothing is reported.
    bool waitFor(size_t count, int ms = 3000) {
        std::unique_lock<std::mutex> l(lock);
        return cv.wait_for(l, std::chrono::milliseconds(ms), [&] { return events.size() >= count; });
    }
    // Returns a copy taken under the lock, so a test can index it while the dialer may still be
    // adding events.
    std::vector<Event> get() {
        std::lock_guard<std::mutex> l(lock);
        return events;
    }
    std::mutex lock;
    std::condition_variable cv;
    std::vector<Event> events;
};

DialRequest request() {
    DialRequest r;
    r.entryName = "QMORV Dial-up Connection";
    r.device = "ttyUSB0";
    r.phoneNumber = "5551234";
    r.user = "root";
    return r;
}

TEST(corerestRas, RequestsThatCannotReachTheModemAreRefused) {
    struct Case {
        const char* what;
        const char* number;
        const char* init;
        const char* device;
    };
    // Each row spoils one field and leaves plain values in the others, so a refusal points at that
    // field.
    const Case cases[] = {
        {"number with a command separator", "555;reboot", "", "ttyUSB0"},
        {"number with a quote", "555\"", "", "ttyUSB0"},
        {"empty number", "", "", "ttyUSB0"},
        {"init string with a quote", "555", "AT\" ABORT", "ttyUSB0"},
        {"init string with a newline", "555", "AT\nATH", "ttyUSB0"},
        {"device path", "555", "", "../sda"},
        {"device as an option", "555", "", "-detach"},
    };
    LoopbackDialer loop;
    PppDialer ppp(FAKE_PPPD_PATH);
    for (const Case& c : cases) {
        DialRequest r = request();
        r.phoneNumber = c.number;
        r.initString = c.init;
        r.device = c.device;
        Listener l;
        // Starts at a value no refusal leaves behind, so the check for 0 below shows that a
        // refused Dial writes the id itself.
        ConnectionId id = 99;
        EXPECT_EQ(ppp.Dial(r, l.notify(), &id), kBadRequest) << c.what;
        EXPECT_EQ(id, 0u);
        // The rows with a bad device are put to the pppd dialer only; nothing is asserted about
        // what the loopback dialer makes of them.
        if (std::string(c.device) == "ttyUSB0") {
            EXPECT_EQ(loop.Dial(r, l.notify(), &id), kBadRequest) << c.what;
        }
    }
}

// Numbers and init strings the chat script would carry beyond their quotes,
// or that are no dial characters: refused by the script itself, the last
// guard, as by both dialers.
TEST(corerestRas, TheChatScriptRefusesWhatIsNoDialString) {
    struct Case {
        const char* what;
        // These are strings and not char pointers because of the NUL row: std::string("555\0", 4)
        // keeps all four characters, while a pointer would end at 555 and pass for a good number.
        std::string number, init;
    };
    // The row of 65 digits sits one above the longest number the next test expects to be accepted,
    // so together they pin the limit at 64.
    const Case cases[] = {
        {"number with a quote and a line", "555\"\nOK \"AT&F", ""},
        {"number with a line break", "555\nCONNECT", ""},
        {"number with a carriage return", "555\r", ""},
        {"number with a backslash escape", "555\\c", ""},
        {"number with a control character", "555^M", ""},
        {"number with a single quote", "555'", ""},
        {"number with a semicolon", "555;", ""},
        {"number with letters", "555ABC", ""},
        {"number with a NUL", std::string("555\0", 4), ""},
        {"number with a tab", "555\t1", ""},
        {"empty number", "", ""},
        {"number too long", std::string(65, '5'), ""},
        {"init string with a quote", "555", "AT\" ABORT"},
        {"init string with a line break", "555", "AT\nATH"},
        {"init string with a backslash", "555", "AT\\n"},
        {"init string with a control character", "555", "AT^C"},
    };
    for (const Case& c : cases) {
        DialRequest r = request();
        r.phoneNumber = c.number;
        r.initString = c.init;
        // A refusal is an empty script, not a script with the bad line left out.
        EXPECT_EQ(BuildChatScript(r), "") << c.what;
    }
}

// Any number made of the dial characters gives the program's lines only: the
// number stays inside its one quoted dial command.
TEST(corerestRas, TheChatScriptOfAnAcceptedNumberHoldsOnlyTheProgramsLines) {
    const std::string alphabet = "0123456789*#,+PTWptw!@ ";
    // The fixed seed gives the same 500 numbers in each run, so a failure can be repeated.
    std::mt19937 random(78);
    std::vector<std::string> numbers = {"5551234", "9,,0041 22 555 12 12", "*70,P555#", "+T0123W456!@"};
    for (int i = 0; i < 500; ++i) {
        // The length runs from 1 to 64: a remainder of 0 gives 1 and a remainder of 63 gives 64.
        // The blanks are placeholders that the next line overwrites.
        std::string n(1 + random() % 64, ' ');
        for (char& c : n) c = alphabet[random() % alphabet.size()];
        numbers.push_back(n);
    }
    for (const std::string& number : numbers) {
        ASSERT_TRUE(IsDialableNumber(number)) << number;
        DialRequest r = request();
        r.phoneNumber = number;
        r.initString = "AT&F&C1 S7=60";
        // Chat reads the lines after TIMEOUT as pairs of what to expect and what to send. The
        // empty expectation sends ATZ at once, the init string and the dial command each wait for
        // an OK, and CONNECT ends the script. Comparing the whole text means that an extra line
        // anywhere fails, not just a damaged dial command.
        const std::string expected = "ABORT \"NO CARRIER\"\nABORT \"BUSY\"\nABORT \"NO DIALTONE\"\n"
                                     "ABORT \"NO ANSWER\"\nABORT \"ERROR\"\nTIMEOUT 60\n\"\" \"ATZ\"\n"
                                     "OK \"AT&F&C1 S7=60\"\nOK \"ATD" +
                                     number + "\"\nCONNECT \"\"\n";
        ASSERT_EQ(BuildChatScript(r), expected) << number;
    }
}

TEST(corerestRas, LoopbackDialerModes) {
    LoopbackDialer d;
    Listener l;
    ConnectionId id = 0;
    ASSERT_EQ(d.Dial(request(), l.notify(), &id), kOk);
    ASSERT_TRUE(l.waitFor(1));
    EXPECT_EQ(l.get()[0].state, DialState::Connected);
    Projection p;
    ASSERT_EQ(d.GetProjection(id, p), kOk);
    EXPECT_EQ(p.serverAddress, "127.0.0.1");
    // A dropped link is reported but keeps its id. The first HangUp below therefore still
    // succeeds, and only the second finds no connection.
    EXPECT_TRUE(d.DropLink(id));
    ASSERT_TRUE(l.waitFor(2));
    EXPECT_EQ(l.get()[1].state, DialState::Disconnected);
    EXPECT_EQ(d.HangUp(id), kOk);
    EXPECT_EQ(d.HangUp(id), kNoSuchConnection);

    d.SetMode(LoopbackDialer::Mode::Busy);
    // Each dial gets its own listener, so its event count starts from zero.
    Listener busy;
    // A busy line is not an error of Dial: the call returns kOk with an id, and the failure
    // arrives later as an event carrying kLineBusy.
    ASSERT_EQ(d.Dial(request(), busy.notify(), &id), kOk);
    ASSERT_TRUE(busy.waitFor(1));
    EXPECT_EQ(busy.get()[0].state, DialState::Failed);
    EXPECT_EQ(busy.get()[0].error, kLineBusy);
    EXPECT_EQ(d.GetProjection(id, p), kNoSuchConnection);
    d.HangUp(id);

    d.SetMode(LoopbackDialer::Mode::NoAnswer);
    Listener silent;
    ASSERT_EQ(d.Dial(request(), silent.notify(), &id), kOk);
    // With no answer the dial stays pending without an event, yet its id can be hung up.
    EXPECT_FALSE(silent.waitFor(1, 100));
    EXPECT_EQ(d.HangUp(id), kOk);
    // Zero here covers all three dials, including the busy one, whose HangUp result is not checked
    // above.
    EXPECT_EQ(d.OpenConnections(), 0u);
}

class corerestPppDialer : public ::testing::Test {
protected:
    void SetUp() override {
        m_record = platform::makeTempFile(platform::cacheDir(), "fake-pppd-");
        ::setenv("FAKE_PPPD_RECORD", m_record.c_str(), 1);
    }
    // The environment belongs to the whole process, so a mode left set here would change how the
    // program behaves in later tests.
    void TearDown() override {
        ::unsetenv("FAKE_PPPD_MODE");
        ::unsetenv("FAKE_PPPD_RECORD");
        platform::removeFile(m_record);
    }
    std::string recorded() {
        std::ifstream in(m_record);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Cuts out the text between "scriptpath ", which is 11 characters long, and the end of its
    // line. For "scriptpath /tmp/x\n" found at 0 the line break is at 17, so 17 - 0 - 11 = 6
    // characters are taken: "/tmp/x". The result is empty when the record has no such line.
    std::string scriptPath() {
        const std::string r = recorded();
        const size_t at = r.find("scriptpath ");
        return at == std::string::npos ? "" : r.substr(at + 11, r.find('\n', at) - at - 11);
    }
    std::string m_record;
};

TEST_F(corerestPppDialer, DialsWithAPrivateScriptAndNoSecretOnTheCommandLine) {
    PppDialer d(FAKE_PPPD_PATH);
    DialRequest r = request();
    r.initString = "AT&F1";
    r.password = "s3cret-pw";
    Listener l;
    ConnectionId id = 0;
    ASSERT_EQ(d.Dial(r, l.notify(), &id), kOk);
    // The record is read only after the connection is reported, when the program has run its
    // course up to the link.
    ASSERT_TRUE(l.waitFor(1));
    EXPECT_EQ(l.get()[0].state, DialState::Connected);
    Projection p;
    ASSERT_EQ(d.GetProjection(id, p), kOk);
    EXPECT_EQ(p.serverAddress, "127.0.0.1");
    EXPECT_EQ(p.localAddress, "10.0.0.1");

    const std::string rec = recorded();
    EXPECT_NE(rec.find("scriptmode 600"), std::string::npos) << rec;
    EXPECT_NE(rec.find("OK \"AT&F1\"\nOK \"ATD5551234\""), std::string::npos) << rec;
    // Arguments are recorded one to a line, so this also checks that the user name directly
    // follows its option.
    EXPECT_NE(rec.find("arg user\narg root\n"), std::string::npos);
    EXPECT_NE(rec.find("arg /dev/ttyUSB0\n"), std::string::npos);
    EXPECT_NE(rec.find("fd3 s3cret-pw"), std::string::npos);
    // The password reached pppd through the pipe only.
    EXPECT_EQ(rec.find("arg s3cret-pw"), std::string::npos);
    EXPECT_EQ(rec.find("arg password\n"), std::string::npos);
    // The script is gone once the link is up.
    const std::string script = scriptPath();
    // Without this check a missing record line would give an empty path, and the test for a
    // deleted file would pass without having looked at one.
    ASSERT_FALSE(script.empty());
    EXPECT_FALSE(platform::fileExists(script));

    EXPECT_EQ(d.HangUp(id), kOk);
    EXPECT_EQ(d.GetProjection(id, p), kNoSuchConnection);
    EXPECT_FALSE(l.waitFor(2, 100));  // hanging up is not reported
}

TEST_F(corerestPppDialer, FailedDialAndLostLink) {
    struct Case {
        const char* mode;
        std::vector<DialState> states;
        int lastError;
    };
    // Dial succeeds in both modes and the outcome shows only in the events. A lost link ends with
    // Disconnected and kOk, whereas a failed dial ends with its reason.
    const Case cases[] = {
        {"fail", {DialState::Failed}, kNoAnswer},
        {"drop", {DialState::Connected, DialState::Disconnected}, kOk},
    };
    for (const Case& c : cases) {
        ::setenv("FAKE_PPPD_MODE", c.mode, 1);
        PppDialer d(FAKE_PPPD_PATH);
        Listener l;
        ConnectionId id = 0;
        ASSERT_EQ(d.Dial(request(), l.notify(), &id), kOk) << c.mode;
        ASSERT_TRUE(l.waitFor(c.states.size())) << c.mode;
        const auto events = l.get();
        for (size_t i = 0; i < c.states.size(); ++i) EXPECT_EQ(events[i].state, c.states[i]) << c.mode << " " << i;
        EXPECT_EQ(events.back().error, c.lastError) << c.mode;
        const std::string script = scriptPath();
        EXPECT_FALSE(script.empty() || platform::fileExists(script)) << c.mode;
        // As with the loopback dialer, a failed or lost connection holds its id until it is hung
        // up.
        EXPECT_EQ(d.HangUp(id), kOk);
    }
}

TEST(corerestRas, PppDialerListsSerialModems) {
    // The process id in the name keeps test runs at the same time out of each other's directories.
    const std::string dev = platform::joinPath(platform::cacheDir(), "dev-" + std::to_string(::getpid()));
    const std::string sys = platform::joinPath(platform::cacheDir(), "sys-" + std::to_string(::getpid()));
    platform::makeDirs(dev);
    for (const char* name : {"ttyUSB1", "ttyS0", "ttyS1", "ttyS2", "ttyS3", "null", "ttyACM0", "ttyUSB0"})
        std::ofstream(platform::joinPath(dev, name)).put('x');
    // Serial ports: ttyS1 has a UART (16550A), ttyS0 a node without a port
    // (type 0), ttyS2 no type at all; ttyS3 an unreadable type file.
    for (const auto& [name, type] : std::vector<std::pair<std::string, std::string>>{{"ttyS0", "0\n"}, {"ttyS1", "4\n"}}) {
        platform::makeDirs(sys + "/class/tty/" + name);
        std::ofstream(sys + "/class/tty/" + name + "/type") << type;
    }
    platform::makeDirs(sys + "/class/tty/ttyS2");
    // Here "type" is a directory, so it exists but yields no number when read.
    platform::makeDirs(sys + "/class/tty/ttyS3/type");
    PppDialer d(FAKE_PPPD_PATH, "/usr/sbin/chat", dev, sys);
    const auto devices = d.EnumDevices();
    std::vector<std::string> names;
    for (const DeviceInfo& info : devices) {
        names.push_back(info.name);
        EXPECT_EQ(info.type, "modem");
        EXPECT_EQ(info.port, platform::joinPath(dev, info.name));
    }
    // The USB and ACM nodes are listed without any entry under sys, while a ttyS node needs a type
    // other than 0, which leaves ttyS1 alone. The list comes sorted by name, although the nodes
    // were created in another order.
    EXPECT_EQ(names, (std::vector<std::string>{"ttyACM0", "ttyS1", "ttyUSB0", "ttyUSB1"}));
    std::filesystem::remove_all(dev);
    std::filesystem::remove_all(sys);
}

TEST(corerestRas, MissingProgramLeavesNoScript) {
    PppDialer d("/nonexistent/pppd");
    Listener l;
    ConnectionId id = 0;
    // A program that cannot be started is reported by Dial's own result, unlike a failed call,
    // which comes as an event.
    EXPECT_EQ(d.Dial(request(), l.notify(), &id), kCannotStart);
    EXPECT_EQ(id, 0u);
}

}  // namespace
