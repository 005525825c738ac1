/*
 * Produces the port usage test record: a 12-byte header, then 24 blocks of 16 bytes, one for each
 * port. DumpPortUsageForDebug is the gate that checks the switch, creates the folder and turns
 * exceptions into a text for its callback. WritePortUsageTestFile fills the record with random
 * values, lets the lines of the text file overwrite them, and writes the result last, so a bad
 * line throws before the record file is touched. The helpers report errors through fail, which
 * throws.
 */
#include "console/shell/port_usage.h"

#include "console/document/error_object.h"
#include "console/document/paths.h"
#include "console/common/registry_profile.h"
#include "console/common/shell_text.h"

#include "platform/files.h"
#include "platform/registry.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>

namespace radurad {

namespace {

constexpr int kPorts = 24;
constexpr size_t kLineBytes = 201;

// Stores v low byte first whatever the byte order of the host: 0x01020304 becomes 04 03 02 01.
void put32(PortUsageRecord& r, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) r[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Ports count from 1: port 1 starts at byte 12 and port 24 at 380, whose block ends exactly at the
// record size of 396. The caller must keep port within 1 to 24.
size_t portOffset(int port) {
    return 12 + 16 * static_cast<size_t>(port - 1);
}

[[noreturn]] void fail(const char* key, int32_t kind = Exception::kPlain, uint32_t value = 0) {
    throw Exception(T(key), kind, value);
}

bool reportsGeneratorOn() {
    platform::RegKey key;
    if (platform::RegKey::open(platform::RegRoot::CurrentUser,
                               std::string("Software\\") + kAppRegistryRoot + "\\" + kAppName + "\\Settings",
                               key) != platform::RegResult::Ok)
        return false;
    // An absent value reads as 0, so the switch is off unless it was set.
    return key.getDwordOr("ReportsGenerator", 0) != 0;
}

// One value line: N, the port, then A, C, B and D.
void applyLine(PortUsageRecord& r, const char* line) {
    char* end = nullptr;
    const long n = std::strtol(line, &end, 10);
    // strtol leaves end at the start when it finds no number, which tells a missing column from a
    // real 0.
    if (end == line) fail("IDMessageDebugCpp03");
    const char* p = end;
    const long port = std::strtol(p, &end, 10);
    if (end == p) fail("IDMessageDebugCpp03");
    if (port < 1 || port > kPorts) fail("IDMessageDebugCpp02");
    // N belongs to the whole record, not to the port: a later line with another nonzero N replaces
    // it, and 0 keeps what is there.
    if (n != 0) put32(r, 8, static_cast<uint32_t>(n));
    const size_t base = portOffset(static_cast<int>(port));
    // The columns come as A, C, B, D while the block holds A, B, C, D. In "7 2 10 20 30 40" port 2
    // starts at byte 28, so 10 goes to 28, 20 to 36, 30 to 32 and 40 to 40.
    for (size_t field : {size_t{0}, size_t{8}, size_t{4}, size_t{12}}) {
        p = end;
        const unsigned long v = std::strtoul(p, &end, 10);
        if (end == p) fail("IDMessageDebugCpp03");
        put32(r, base + field, static_cast<uint32_t>(v));
    }
}

// The record goes to a temporary beside the file and is renamed into place,
// so a failure leaves the file as it was. Each step has its own message: the
// file cannot be created (or put in place), the bytes are not all written
// (a full disk), the written file cannot be closed.
void writeRecordFile(const std::string& path, const PortUsageRecord& r) {
    platform::removeStaleTemporaries(path);
    std::string temp;
    const int fd = platform::makeTemporaryBeside(path, temp);
    if (fd < 0) fail("IDMessageDebugCpp04", Exception::kRuntime, static_cast<uint32_t>(errno));
    const auto dropTemp = [&](const char* key) {
        // unlink can change errno, so the value to report is kept first.
        const int saved = errno;
        ::unlink(temp.c_str());
        fail(key, Exception::kRuntime, static_cast<uint32_t>(saved));
    };
    size_t done = 0;
    while (done < r.size()) {
        // A write may take only part of the bytes, so each round goes on from done.
        const ssize_t n = ::write(fd, r.data() + done, r.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            dropTemp("IDMessageDebugCpp05");
        }
        done += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename gives it the final name. The result is kept
    // so that the descriptor is closed in either case.
    const bool synced = ::fsync(fd) == 0;
    if (::close(fd) != 0 || !synced) dropTemp("IDMessageDebugCpp06");
    if (::rename(temp.c_str(), path.c_str()) != 0) dropTemp("IDMessageDebugCpp04");
}

}  // namespace

std::string PortUsageFolder() {
    return GetDataFilePath("PortUsage");
}

PortUsageRecord MakeRandomPortUsageRecord(const PortUsageRandom& rnd) {
    PortUsageRecord r;
    r.fill(0xFF);
    r[0] = 4;
    r[1] = 6;
    r[2] = static_cast<uint8_t>(rnd() % 28 + 1);
    r[3] = static_cast<uint8_t>(rnd() % 24);
    r[4] = static_cast<uint8_t>(rnd() % 60);
    r[5] = static_cast<uint8_t>(rnd() % 2);
    r[6] = 0xFF;
    r[7] = 0xFF;
    put32(r, 8, static_cast<uint32_t>(rnd()));
    for (int port = 1; port <= kPorts; ++port) {
        const size_t base = portOffset(port);
        // The draws run A, C, B, D, like the text file's columns, so reordering these lines
        // changes which value a given generator puts in each field.
        put32(r, base + 0, static_cast<uint32_t>(rnd() % 100));     // A
        put32(r, base + 8, static_cast<uint32_t>(rnd() % 100));     // C
        put32(r, base + 4, static_cast<uint32_t>(rnd() % 100));     // B
        put32(r, base + 12, static_cast<uint32_t>(rnd() % 65535));  // D
    }
    return r;
}

void WritePortUsageTestFile(const std::string& folder, const PortUsageRandom& rnd) {
    PortUsageRecord r = MakeRandomPortUsageRecord(rnd);
    const std::string textPath = JoinPath(folder, "port_usage.txt");
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> text(platform::openReplaceableStream(textPath, "r"), &std::fclose);
    // Only a missing text file is accepted, and the random values then stand; another failure to
    // open it ends the work.
    if (!text && errno != ENOENT) fail("IDMessageDebugCpp01", Exception::kRuntime, static_cast<uint32_t>(errno));
    if (text) {
        char line[kLineBytes];
        // The heading line.
        if (!std::fgets(line, static_cast<int>(kLineBytes - 1), text.get()) && std::ferror(text.get()))
            fail("IDMessageDebugCpp03");
        while (std::fgets(line, static_cast<int>(kLineBytes - 1), text.get())) {
            const char* p = line;
            while (*p == ' ' || *p == '\t') ++p;
            if (*p == ';' || *p == '\n' || *p == '\r' || *p == '\0') continue;
            applyLine(r, p);
        }
        if (std::ferror(text.get())) fail("IDMessageDebugCpp03");
    }
    writeRecordFile(JoinPath(folder, "port_usage.db"), r);
}

void DumpPortUsageForDebug(bool connected, const std::function<void(const std::string&)>& showError,
                           const std::string& folder) {
    if (!connected || !reportsGeneratorOn()) return;
    try {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        // A folder that exists already leaves ec clear and is no failure.
        if (ec) fail("IDMessageDebugCpp08", Exception::kRuntime, static_cast<uint32_t>(ec.value()));
        WritePortUsageTestFile(folder, [] { return std::rand(); });
    } catch (const Exception& e) {
        showError(e.GetMessage());
    } catch (...) {
        showError(T("IDMsgDebug_cpp1"));
    }
}

}  // namespace radurad
