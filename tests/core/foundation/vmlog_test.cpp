/*
 * Feeds packets to the communication log and compares the text file it writes. Small helpers build
 * raw packets, the fixture opens a log in a new folder, and blocks() returns what follows the
 * header with the clock values replaced. Since the log follows the conversation to decide which
 * bytes to mask, the order and direction of packets matter: a command and its answer must come
 * before the data they announce. Further tests cover the file's name, mode, size cap and folder,
 * and the log opened by the core object.
 */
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

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The four header bytes are type and payload length, both low byte first. Type 1 with 21 payload
// bytes starts 01 00 15 00.
std::vector<uint8_t> packet(uint16_t type, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8),
                                  static_cast<uint8_t>(payload.size()), static_cast<uint8_t>(payload.size() >> 8)};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

// Each word goes out low byte first, so 0x80000002 becomes 02 00 00 80.
std::vector<uint8_t> words(std::initializer_list<uint32_t> ws) {
    std::vector<uint8_t> out;
    for (uint32_t w : ws)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return out;
}

// The cast keeps the low eight bits, so long runs wrap: with first 7, index 249 holds 256, which
// is stored as 0.
std::vector<uint8_t> countingBytes(int n, int first = 0) {
    std::vector<uint8_t> out;
    for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(first + i));
    return out;
}

// Replaces the time stamp's number, which depends on the clock.
std::string withoutTimes(std::string text) {
    const std::string label = "Timestamp:\t";
    // Only the number up to the next space is replaced, which leaves the rest of the line open to
    // an exact comparison.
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
        // The header holds build and machine details that differ between runs. Its length is
        // measured once, before any packet, so that blocks() can cut it off.
        m_headerSize = cftest::readAll(m_log.GetFilePath()).size();
    }
    // What was written after the header.
    std::string blocks() { return withoutTimes(cftest::readAll(m_log.GetFilePath()).substr(m_headerSize)); }
    // Direction 1 is logged as PC->ESQ and 0 as ESQ->PC.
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
    // "commlog (" takes indexes 0 to 8 and the year 9 to 12, so the first dot is at 13. The ten
    // characters of the date end at 18, which puts the separator at 19.
    EXPECT_EQ('.', name[13]);
    EXPECT_EQ(" - ", name.substr(19, 3));

    struct stat st {};
    ASSERT_EQ(0, ::stat(path.c_str(), &st));
    // The log can hold private traffic, so group and others must get no access at all.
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
    // The first word is shown as the command code and the rest as parameters, in hex and as signed
    // decimal, which is why 0xFFFFFFFF also reads -1. This test goes through the CDataPacket
    // overload instead of raw bytes.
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

// A short payload stays on its label line, while 21 bytes move below it in rows of 20, leaving the
// last byte, 14 in hex, alone on a second row. Trace commands of type 3 are split into code and
// parameters like type 0.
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
        // The cases share one log file, so the size before each packet marks where its block
        // begins.
        size_t before = cftest::readAll(m_log.GetFilePath()).size();
        logBytes(c.bytes, c.direction);
        std::string block = withoutTimes(cftest::readAll(m_log.GetFilePath()).substr(before));
        // The choice hangs on the word "partial" in the case name. That case gives only the start
        // of its block, up to the command's name. Its six bytes make one whole word, and the two
        // left over must not appear as a parameter.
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
    // The 14 characters are filled up to 24 bytes, the length that the connect command below
    // announces.
    record.resize(24, 0xFF);
    logBytes(packet(0, words({0x05, 24})), 1);    // connect, 24 bytes follow
    logBytes(packet(0, words({0x80000002})), 0);  // the unit is ready
    logBytes(packet(1, record), 1);               // the connect record
    logBytes(packet(0, words({0x80000000})), 0);  // OK
    logBytes(packet(1, {0x31, 0x32}), 1);         // later data is shown

    std::string text = blocks();
    // The login code would show as 31 32 33 34 and the start of the password as 73 65 63.
    EXPECT_EQ(std::string::npos, text.find("31 32 33 34")) << text;
    EXPECT_EQ(std::string::npos, text.find("73 65 63")) << text;
    std::string masked;
    // The filler is masked too: 24 bytes give one row of 20 marks and one of 4. The two bytes sent
    // after the unit's OK must be readable again.
    for (int i = 0; i < 20; ++i) masked += "** ";
    EXPECT_NE(std::string::npos, text.find("See below\n\n" + masked + "\n** ** ** ** \n")) << text;
    EXPECT_NE(std::string::npos, text.find("Payload data:\t31 32 \n")) << text;
}

// The hex tokens ("XX" or "**") of every data packet logged in a direction.
std::vector<std::string> dataTokens(const std::string& log, bool sent) {
    std::vector<std::string> out;
    const std::string head = sent ? "--- PACKET (PC->ESQ) ---" : "--- PACKET (ESQ->PC) ---";
    for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) {
        // A block runs to the next packet heading. For the last one, find returns npos and min
        // turns that into the end of the log.
        const size_t end = std::min(log.find("--- PACKET (", at + 1), log.size());
        const std::string block = log.substr(at, end - at);
        if (block.find("Packet type:\t0x0001") == std::string::npos) continue;
        // 14 is the length of the label with its tab. A long dump has "See below" and two newlines
        // in between, 11 characters, which must be skipped or the blank line would end the search
        // before the first byte.
        size_t data = block.find("Payload data:\t") + 14;
        if (block.compare(data, 9, "See below") == 0) data += 11;
        std::istringstream in(block.substr(data, block.find("\n\n", data) - data));
        for (std::string token; in >> token;) out.push_back(token);
    }
    return out;
}

// The administration table, or a keyed record of it, read or written in
// 508-byte packets with their acknowledgements: the log masks the password
// fields and shows every other byte. The fields: the administrator's
// password (16 bytes at 2), the managers' digits (8 at 20 and 29), the
// default mailbox password (8 at 43), and the e-mail integration's POP and
// SMTP passwords (64 bytes each at 295 and 424 of the 1.0 record, at 391
// and 520 of the 1.1 and 2.0 records, which lie at 5634, 6146 and 4124).
TEST_F(CoreFoundationLog, PasswordFieldsOfTheAdministrationAndMailboxTablesAreMasked) {
    using Ranges = std::vector<std::pair<size_t, size_t>>;
    // Ranges are pairs of offset and length, counted from the start of the transferred bytes.
    const Ranges security = {{2, 16}, {20, 8}, {29, 8}, {43, 8}};
    // For the 1.0 table, base 5634 puts the POP password at 5929 and the SMTP password at 6058.
    auto email = [](size_t base, size_t pop, size_t smtp) { return Ranges{{base + pop, 64}, {base + smtp, 64}}; };
    auto join = [](std::initializer_list<Ranges> parts) {
        Ranges all;
        for (const Ranges& r : parts) all.insert(all.end(), r.begin(), r.end());
        return all;
    };
    // The password of each of `count` mailbox records.
    auto everyRecord = [](size_t record, size_t offset, size_t count) {
        // Three records of 1536 bytes with the password at 47 give ranges at 47, 1583 and 3119.
        Ranges all;
        for (size_t i = 0; i < count; ++i) all.push_back({i * record + offset, 8});
        return all;
    };
    // ReadAnsweredFirst logs the unit's size answer ahead of the read command it belongs to, and
    // masking must still work. WriteChanged differs from Write in its command code, 0x39 instead
    // of 0x04.
    enum class Kind { Read, ReadAnsweredFirst, Write, WriteChanged };
    struct Case {
        const char* name;
        Kind kind;
        uint32_t table, key;
        size_t size;
        Ranges masked;  // in the bytes transferred
    };
    // A written record has offsets of its own: the administrator's fields at 2, 20 and 29 of the
    // table become 0, 18 and 27. Where the size does not settle the layout, the places of both are
    // masked. So 16784 bytes hide two e-mail records, and 1200 mailbox bytes hide 47 to 55, which
    // covers 8 bytes at 47 as well as 8 at 48.
    const Case cases[] = {
        {"1.0 table read", Kind::Read, 0, 0, 8192, join({security, email(5634, 295, 424)})},
        {"1.0 table read, its size logged before the read", Kind::ReadAnsweredFirst, 0, 0, 8192,
         join({security, email(5634, 295, 424)})},
        {"1.1 or 2.0 table read", Kind::Read, 0, 0, 16784,
         join({security, email(6146, 391, 520), email(4124, 391, 520)})},
        {"whole 1.0 table written", Kind::Write, 0, 0xFFFFFFFF, 8192, join({security, email(5634, 295, 424)})},
        {"administrator record written", Kind::Write, 0, 1, 36, {{0, 16}, {18, 8}, {27, 8}}},
        {"subscriber record written", Kind::Write, 0, 2, 14, {{5, 8}}},
        {"1.0 e-mail record written", Kind::Write, 0, 23, 490, email(0, 295, 424)},
        {"1.1 e-mail record written", Kind::Write, 0, 23, 586, email(0, 391, 520)},
        {"2.0 e-mail record written", Kind::Write, 0, 23, 714, email(0, 391, 520)},
        {"PBX environment record written", Kind::Write, 0, 12, 296, {}},
        {"1.x mailbox table read", Kind::Read, 1, 0, 3 * 1536, everyRecord(1536, 47, 3)},
        {"2.0 mailbox table read, its size logged before the read", Kind::ReadAnsweredFirst, 1, 0, 2 * 1704,
         everyRecord(1704, 48, 2)},
        {"2.0 mailbox written", Kind::Write, 1, 0xFFFFFFFF, 1704, everyRecord(1704, 48, 1)},
        {"1.x mailbox written under a new number", Kind::WriteChanged, 1, 0x0000FF12, 1536, everyRecord(1536, 47, 1)},
        {"mailbox data of neither layout's size", Kind::Write, 1, 0xFFFFFFFF, 1200, {{47, 9}}},
        {"mailboxes deleted", Kind::Write, 1, 0x0000FFFE, 12, {}},
        {"mailbox group table read", Kind::Read, 3, 0, 8192, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = cftest::makeTempDir("logcase");
        CVMLog log;
        ASSERT_EQ(1, log.OpenIn(dir));
        const size_t header = cftest::readAll(log.GetFilePath()).size();
        const std::vector<uint8_t> bytes = countingBytes(static_cast<int>(c.size), 7);
        const bool write = c.kind == Kind::Write || c.kind == Kind::WriteChanged;
        auto send = [&](const std::vector<uint8_t>& p, int direction) { log.LogPacket(p.data(), p.size(), direction); };
        if (write) {
            const uint32_t code = c.kind == Kind::WriteChanged ? 0x39 : 0x04;
            // A write announces table, key and size, and the unit's ready answer comes before the
            // data.
            send(packet(0, words({code, c.table, c.key, static_cast<uint32_t>(c.size)})), 1);
            send(packet(0, words({0x80000002})), 0);
        } else {
            const std::vector<uint8_t> read = packet(0, words({0x03, c.table}));
            const std::vector<uint8_t> size = packet(0, words({0x80000000, static_cast<uint32_t>(c.size)}));
            send(c.kind == Kind::ReadAnsweredFirst ? size : read, c.kind == Kind::ReadAnsweredFirst ? 0 : 1);
            send(c.kind == Kind::ReadAnsweredFirst ? read : size, c.kind == Kind::ReadAnsweredFirst ? 1 : 0);
            send(packet(0, words({0x02})), 1);
        }
        // Fields can cross packets, so the log has to count its position over the whole transfer.
        // The SMTP password of the 1.0 table, bytes 6058 to 6121, is cut by the packet boundary at
        // 6096.
        for (size_t at = 0; at < c.size; at += 508) {
            const size_t n = std::min<size_t>(508, c.size - at);
            send(packet(1, std::vector<uint8_t>(bytes.begin() + static_cast<long>(at),
                                                bytes.begin() + static_cast<long>(at + n))),
                 write ? 1 : 0);
            // Acknowledgements run against the data: the unit answers a write with 0x80000000, the
            // PC answers a read with 0.
            send(packet(0, words({write ? 0x80000000u : 0x00u})), write ? 0 : 1);
        }
        // What follows the transfer is shown again.
        send(packet(0, words({0x03, 53})), 1);
        // These two bytes go in the same direction as the transfer, so they would come out masked
        // if the log did not notice that it had ended.
        send(packet(1, {0x31, 0x32}), write ? 1 : 0);

        const std::string text = withoutTimes(cftest::readAll(log.GetFilePath()).substr(header));
        const std::vector<std::string> tokens = dataTokens(text, write);
        // An exact count shows that no byte was dropped or printed twice, and it keeps the indexes
        // below within range.
        ASSERT_EQ(tokens.size(), c.size + 2);
        size_t wrong = 0;
        // Stops after five wrong bytes, since one misplaced range could otherwise report a failure
        // for byte after byte.
        for (size_t i = 0; i < c.size && wrong < 5; ++i) {
            bool secret = false;
            for (const auto& [offset, size] : c.masked) secret = secret || (i >= offset && i < offset + size);
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
            const std::string expected = secret ? "**" : hex;
            if (tokens[i] != expected) {
                ++wrong;
                ADD_FAILURE() << "byte " << i << " logged as " << tokens[i] << ", not " << expected;
            }
        }
        EXPECT_EQ(tokens[c.size], "31");
        EXPECT_EQ(tokens[c.size + 1], "32");
    }
}

TEST_F(CoreFoundationLog, DataWithoutConnectCommandIsShown) {
    // This is code 0x04 with a table but no key or size, not the connect code 0x05, so the data
    // byte after it stays readable.
    logBytes(packet(0, words({0x04, 1})), 1);
    logBytes(packet(1, {0xAB}), 1);
    EXPECT_NE(std::string::npos, blocks().find("Payload data:\tAB \n"));
}

TEST_F(CoreFoundationLog, LengthBeyondTheBytesGivenIsCut) {
    std::vector<uint8_t> bytes = packet(1, {1, 2, 3});
    // Byte 2 is the low half of the length field. The log must go by the three bytes it was
    // handed, both in the printed size and in the dump, and not read past them.
    bytes[2] = 200;  // claims 200 payload bytes
    logBytes(bytes, 0);
    EXPECT_NE(std::string::npos, blocks().find("Payload size:\t3 bytes\nPayload data:\t01 02 03 \n"));
}

TEST_F(CoreFoundationLog, ClosedLogWritesNothing) {
    // Fetched while the log is open, because the file is read again after Close to see that its
    // size has not changed.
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
    // A regular file stands where a parent folder is needed, so making "/sub" below it fails
    // whatever rights the user has.
    std::string file = cftest::makeTempDir("notdir") + "/file";
    { std::ofstream(file) << "x"; }
    CVMLog log;
    EXPECT_EQ(0, log.OpenIn(file + "/sub"));
    EXPECT_FALSE(log.IsOpen());
    log.Log("nothing %d\n", 1);
}

// With EnableLog 1 the core object writes the log into the per-user data folder.
TEST(CoreFoundationLogFile, CoreOpensLogInUserDataFolderWhenEnabled) {
    // Both variables must be set before the profile write and Initialize, or the test would change
    // the user's own registry and data folder.
    cftest::ScopedEnv reg("VP_REGISTRY_DIR", cftest::makeTempDir("reg"));
    std::string data = cftest::makeTempDir("data");
    cftest::ScopedEnv xdg("XDG_DATA_HOME", data);
    COstrellConfig::WriteProfileInt("Settings", "EnableLog", 1);

    ZAZEZIZUDIZuro core;
    _OstrellInitParams params;
    params.notificationKind = OSTRELL_NOTIFY_NONE;
    // The result is ignored on purpose. Shutdown must still close the log after this incomplete
    // start.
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
    // Each block is well over 100 characters, so 2000 of them make more than 200,000 against a cap
    // of 4096, and the file has to be moved aside many times.
    for (int i = 0; i < 2000; ++i) logBytes(notice, 0);

    const std::string path = m_log.GetFilePath();
    ASSERT_EQ(path.empty(), false) << "the log closed itself";
    const std::string current = cftest::readAll(path);
    const std::string old = cftest::readAll(path + ".old");
    EXPECT_LE(current.size(), kCap);
    EXPECT_LE(old.size(), kCap);
    // More than half a cap shows that the file was moved when it was filling up, not after a few
    // blocks.
    EXPECT_GT(old.size(), kCap / 2) << "the full file was kept beside the new one";
    EXPECT_NE(current.find("earlier part"), std::string::npos);
    for (const std::string& file : {path, path + ".old"}) {
        struct stat st {};
        ASSERT_EQ(0, ::stat(file.c_str(), &st)) << file;
        EXPECT_EQ(0600u, st.st_mode & 0777) << file;
    }
    // Nothing else piles up in the folder.
    size_t files = 0;
    // Names starting with a dot are skipped, which leaves out the "." and ".." entries. Two files
    // remain because each move replaces the previous ".old".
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
    // Links left by an earlier run would make create_symlink throw.
    fs::remove_all(links);
    const std::string data = platform::userDataDir();
    EXPECT_EQ(CVMLog::LogFolder(), data);
    for (const char* model : {"QMORV200", "QMORV50"}) {
        fs::create_directories(links / model);
        fs::create_symlink(exe, links / model / "console");
        // The path is passed as the link, not resolved. The link points to this test program, so
        // resolving it would lose the folder that names the model.
        platform::setInvocationPath((links / model / "console").c_str());
        EXPECT_EQ(CVMLog::LogFolder(), platform::joinPath(data, model));
    }
    // The invocation path is kept for the whole process, so it is reset here, and the folder must
    // then be the plain data folder again.
    platform::setInvocationPath(nullptr);
    EXPECT_EQ(CVMLog::LogFolder(), data);
}

}  // namespace
