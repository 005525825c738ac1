#include "core/foundation/ostrell.h"
#include "core/foundation/ostrellconfig.h"
#include "core/foundation/vmlog.h"
#include "core/protocol/packet.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <dirent.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> packet(uint16_t type, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8),
                                  static_cast<uint8_t>(payload.size()), static_cast<uint8_t>(payload.size() >> 8)};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

std::vector<uint8_t> words(std::initializer_list<uint32_t> ws) {
    std::vector<uint8_t> out;
    for (uint32_t w : ws)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return out;
}

std::vector<uint8_t> countingBytes(int n, int first = 0) {
    std::vector<uint8_t> out;
    for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(first + i));
    return out;
}

// Replaces the time stamp's number, which depends on the clock.
std::string withoutTimes(std::string text) {
    const std::string label = "Timestamp:\t";
    for (size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1)) {
        size_t start = at + label.size();
        size_t end = text.find(' ', start);
        text.replace(start, end - start, "T");
    }
    return text;
}

class CoreFoundationLog : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = cftest::makeTempDir("log");
        ASSERT_EQ(1, m_log.OpenIn(m_dir));
        m_headerSize = cftest::readAll(m_log.GetFilePath()).size();
    }
    // What was written after the header.
    std::string blocks() { return withoutTimes(cftest::readAll(m_log.GetFilePath()).substr(m_headerSize)); }
    void logBytes(const std::vector<uint8_t>& bytes, int direction) {
        m_log.LogPacket(bytes.data(), bytes.size(), direction);
    }

    std::string m_dir;
    CVMLog m_log;
    size_t m_headerSize = 0;
};

TEST_F(CoreFoundationLog, HeaderFileNameAndMode) {
    std::string path = m_log.GetFilePath();
    std::string name = path.substr(path.rfind('/') + 1);
    EXPECT_EQ(m_dir, path.substr(0, path.rfind('/')));
    // commlog (YYYY.MM.DD - HH.MM).txt
    ASSERT_EQ(std::strlen("commlog (2024.01.31 - 23.59).txt"), name.size()) << name;
    EXPECT_EQ(0u, name.find("commlog ("));
    EXPECT_EQ('.', name[13]);
    EXPECT_EQ(" - ", name.substr(19, 3));

    struct stat st {};
    ASSERT_EQ(0, ::stat(path.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);

    std::string text = cftest::readAll(path);
    EXPECT_EQ(0u, text.find("*** QUORVELLA VPS Communication Log\n*** Built on: "));
    // The library's build date (the compiler's date form; a cached object
    // can be older than this test).
    EXPECT_TRUE(std::regex_search(
        text,
        std::regex("\n\\*\\*\\* Tarnwick Built on: [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4}\n\nSystem Information:\n\n")))
        << text;
    EXPECT_NE(std::string::npos, text.find("\nComputer Name: "));
}

TEST_F(CoreFoundationLog, CommandBlockShowsCodeNameAndParameters) {
    CDataPacket p;
    auto payload = words({3, 1, 0xFFFFFFFF});
    ASSERT_TRUE(p.AllocatePacket(static_cast<short>(payload.size())));
    p.SetPacketType(VM_PACKET_COMMAND);
    p.SetPayload(payload.data(), static_cast<short>(payload.size()));
    m_log.LogPacket(&p, 1);
    EXPECT_EQ(
        "--- PACKET (PC->ESQ) ---\n\n"
        "Timestamp:\tT milliseconds from VMLog startup\n"
        "Packet type:\t0x0000 (Command)\n"
        "Payload size:\t12 bytes\n"
        "Payload data:\t03 00 00 00 01 00 00 00 FF FF FF FF \n"
        "\nCommand:\t0x00000003 (PA_READ)\n"
        "Parameter[0]:\t0x00000001 (1)\n"
        "Parameter[1]:\t0xFFFFFFFF (-1)\n"
        "\n",
        blocks());
}

TEST_F(CoreFoundationLog, PayloadLayouts) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int direction;
        const char* expected;
    } cases[] = {
        {"data of 21 bytes", packet(1, countingBytes(21)), 0,
         "--- PACKET (ESQ->PC) ---\n\nTimestamp:\tT milliseconds from VMLog startup\n"
         "Packet type:\t0x0001 (Binary Data)\nPayload size:\t21 bytes\n"
         "Payload data:\tSee below\n\n00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 \n14 \n\n\n\n"},
        {"empty command", packet(0, {}), 1,
         "--- PACKET (PC->ESQ) ---\n\nTimestamp:\tT milliseconds from VMLog startup\n"
         "Packet type:\t0x0000 (Command)\nPayload size:\t0 bytes\nPayload data:\tNone\n\n\n\n"},
        {"unknown type", packet(7, words({5, 9})), 0,
         "--- PACKET (ESQ->PC) ---\n\nTimestamp:\tT milliseconds from VMLog startup\n"
         "Packet type:\t0x0007 (Unknown)\nPayload size:\t8 bytes\nPayload data:\t05 00 00 00 09 00 00 00 \n\n"},
        {"trace command with a partial word", packet(3, {0x80, 0, 0, 0x80, 1, 2}), 0,
         "--- PACKET (ESQ->PC) ---\n\nTimestamp:\tT milliseconds from VMLog startup\n"
         "Packet type:\t0x0003 (Realtime Trace Command)\nPayload size:\t6 bytes\nPayload data:\t80 00 00 80 01 02 \n"
         "\nCommand:\t0x80000080 ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t before = cftest::readAll(m_log.GetFilePath()).size();
        logBytes(c.bytes, c.direction);
        std::string block = withoutTimes(cftest::readAll(m_log.GetFilePath()).substr(before));
        if (std::string(c.name).find("partial") != std::string::npos) {
            EXPECT_EQ(0u, block.find(c.expected)) << block;
            EXPECT_EQ(std::string::npos, block.find("Parameter[")) << block;
        } else {
            EXPECT_EQ(c.expected, block);
        }
    }
}

TEST_F(CoreFoundationLog, ConnectRecordIsMasked) {
    // Login code "12345678", password "secret" then 0xFF filler.
    std::vector<uint8_t> record = {'1', '2', '3', '4', '5', '6', '7', '8', 's', 'e', 'c', 'r', 'e', 't'};
    record.resize(24, 0xFF);
    logBytes(packet(0, words({0x05, 24})), 1);    // connect, 24 bytes follow
    logBytes(packet(0, words({0x80000002})), 0);  // the unit is ready
    logBytes(packet(1, record), 1);               // the connect record
    logBytes(packet(0, words({0x80000000})), 0);  // OK
    logBytes(packet(1, {0x31, 0x32}), 1);         // later data is shown

    std::string text = blocks();
    EXPECT_EQ(std::string::npos, text.find("31 32 33 34")) << text;
    EXPECT_EQ(std::string::npos, text.find("73 65 63")) << text;
    std::string masked;
    for (int i = 0; i < 20; ++i) masked += "** ";
    EXPECT_NE(std::string::npos, text.find("See below\n\n" + masked + "\n** ** ** ** \n")) << text;
    EXPECT_NE(std::string::npos, text.find("Payload data:\t31 32 \n")) << text;
}

TEST_F(CoreFoundationLog, DataWithoutConnectCommandIsShown) {
    logBytes(packet(0, words({0x04, 1})), 1);
    logBytes(packet(1, {0xAB}), 1);
    EXPECT_NE(std::string::npos, blocks().find("Payload data:\tAB \n"));
}

TEST_F(CoreFoundationLog, LengthBeyondTheBytesGivenIsCut) {
    std::vector<uint8_t> bytes = packet(1, {1, 2, 3});
    bytes[2] = 200;  // claims 200 payload bytes
    logBytes(bytes, 0);
    EXPECT_NE(std::string::npos, blocks().find("Payload size:\t3 bytes\nPayload data:\t01 02 03 \n"));
}

TEST_F(CoreFoundationLog, ClosedLogWritesNothing) {
    std::string path = m_log.GetFilePath();
    m_log.Close();
    size_t size = cftest::readAll(path).size();
    m_log.Log("line %d\n", 1);
    logBytes(packet(0, words({3})), 1);
    m_log.DirectLog("text");
    EXPECT_EQ(size, cftest::readAll(path).size());
    EXPECT_FALSE(m_log.IsOpen());
}

TEST(CoreFoundationLogFile, FolderThatCannotBeMadeFailsToOpen) {
    std::string file = cftest::makeTempDir("notdir") + "/file";
    { std::ofstream(file) << "x"; }
    CVMLog log;
    EXPECT_EQ(0, log.OpenIn(file + "/sub"));
    EXPECT_FALSE(log.IsOpen());
    log.Log("nothing %d\n", 1);
}

// With EnableLog 1 the core object writes the log into the per-user data folder.
TEST(CoreFoundationLogFile, CoreOpensLogInUserDataFolderWhenEnabled) {
    cftest::ScopedEnv reg("VP_REGISTRY_DIR", cftest::makeTempDir("reg"));
    std::string data = cftest::makeTempDir("data");
    cftest::ScopedEnv xdg("XDG_DATA_HOME", data);
    COstrellConfig::WriteProfileInt("Settings", "EnableLog", 1);

    ZAZEZIZUDIZuro core;
    _OstrellInitParams params;
    params.notificationKind = OSTRELL_NOTIFY_NONE;
    core.Initialize(&params);  // fails without engines, but the log is open
    ASSERT_TRUE(g_log.IsOpen());
    std::string path = g_log.GetFilePath();
    EXPECT_EQ(0u, path.find(data + "/")) << path;
    core.Shutdown();
    EXPECT_FALSE(g_log.IsOpen());
    struct stat st {};
    ASSERT_EQ(0, ::stat(path.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
}

}  // namespace

namespace {

// A unit that floods the link must not fill the disk: the file moves aside
// at its cap and a new one goes on, so two caps at most are kept.
TEST_F(CoreFoundationLog, FloodIsCappedByMovingTheFullFileAside) {
    constexpr size_t kCap = 4096;
    m_log.SetMaxSize(kCap);
    const std::vector<uint8_t> notice = packet(2, words({0x5151}));
    for (int i = 0; i < 2000; ++i) logBytes(notice, 0);

    const std::string path = m_log.GetFilePath();
    ASSERT_EQ(path.empty(), false) << "the log closed itself";
    const std::string current = cftest::readAll(path);
    const std::string old = cftest::readAll(path + ".old");
    EXPECT_LE(current.size(), kCap);
    EXPECT_LE(old.size(), kCap);
    EXPECT_GT(old.size(), kCap / 2) << "the full file was kept beside the new one";
    EXPECT_NE(current.find("earlier part"), std::string::npos);
    for (const std::string& file : {path, path + ".old"}) {
        struct stat st {};
        ASSERT_EQ(0, ::stat(file.c_str(), &st)) << file;
        EXPECT_EQ(0600u, st.st_mode & 0777) << file;
    }
    // Nothing else piles up in the folder.
    size_t files = 0;
    if (DIR* d = ::opendir(m_dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') ++files;
        ::closedir(d);
    }
    EXPECT_EQ(files, 2u);
}

}  // namespace

namespace {

// The communication log of a model console started through its link lies
// in that model's folder; the program's own file names no model.
TEST(VMLogFolder, FollowsTheModelOfThePathTheProgramWasStartedAs) {
    namespace fs = std::filesystem;
    const fs::path exe = fs::canonical("/proc/self/exe");
    const fs::path links = fs::path(platform::cacheDir()) / "vmlog-links";
    fs::remove_all(links);
    const std::string data = platform::userDataDir();
    EXPECT_EQ(CVMLog::LogFolder(), data);
    for (const char* model : {"QMORV200", "QMORV50"}) {
        fs::create_directories(links / model);
        fs::create_symlink(exe, links / model / "console");
        platform::setInvocationPath((links / model / "console").c_str());
        EXPECT_EQ(CVMLog::LogFolder(), platform::joinPath(data, model));
    }
    platform::setInvocationPath(nullptr);
    EXPECT_EQ(CVMLog::LogFolder(), data);
}

}  // namespace
