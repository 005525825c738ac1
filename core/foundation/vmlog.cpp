/*
 * Writes packets as text blocks into a log file and masks the bytes that carry passwords. Both
 * LogPacket overloads feed WritePacket, which works out the masked bytes, builds the block with
 * the Format helpers and hands it to WriteLocked, where the file is written and, at its cap,
 * replaced. Masking depends on earlier packets: commands leave state behind that decides how later
 * data packets are shown, so the order in which packets are logged matters. m_lock guards the file
 * with its path, size and start time, m_tableLock guards the table transfers, and no method holds
 * both at once.
 */
#include "core/foundation/vmlog.h"

#include "core/codec/mailbox.h"
#include "core/codec/records.h"
#include "core/codec/secret_fields.h"
#include "core/foundation/ostrellconfig.h"
#include "core/protocol/packet.h"
#include "core/protocol/vmcmd.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <vector>

extern "C" const char* OstrellVersion();

CVMLog g_log;

namespace {

constexpr uint32_t kConnectCommand = 0x05;  // PA_CNCT: the connect record follows as data

// The administration table and the keys of its records, as a write names them.
constexpr uint32_t kAdminTable = 0;
constexpr uint32_t kMailboxTable = 1;
constexpr uint32_t kWholeTableKey = 0xFFFFFFFFu;
constexpr uint32_t kDeleteMailboxesKey = 0x0000FFFEu;  // a write of table 1 that sends mailbox numbers only
constexpr uint32_t kAdministratorSecurityKey = 1, kSubscriberSecurityKey = 2, kEmailKey = 23;
// Where the two security records begin in the table image. keyedRecord hands them on as the base
// of a transfer, so the password offsets can stay relative to the whole table.
constexpr size_t kAdministratorSecurityOffset = 2, kSubscriberSecurityOffset = 38;

using FieldList = std::vector<std::pair<size_t, size_t>>;

// Appends rather than replaces, so the fields of several layouts can pile up in one list;
// tableFields relies on this for the size that two layouts share.
void addFields(FieldList& out, unsigned char version) {
    for (const vpcodec::ByteRange& f : vpcodec::AdmiPasswordFields(version)) out.emplace_back(f.offset, f.size);
}

// The password fields of a table image of `size` bytes: the 1.0 layout's
// for its size; a table of the 1.1 and 2.0 size does not say which of the
// two it follows, so the e-mail passwords of both are masked.
FieldList tableFields(size_t size) {
    FieldList fields;
    if (size == kAdmiImageSize10) {
        addFields(fields, 10);
    } else if (size == kAdmiImageSize) {
        addFields(fields, 11);
        addFields(fields, 20);
    } else {
        // A size that matches no known layout, 0 included, still gets the security password fields
        // masked.
        for (const vpcodec::ByteRange& f : vpcodec::SecurityPasswordFields()) fields.emplace_back(f.offset, f.size);
    }
    return fields;
}

// Where the keyed record a write of table 0 sends lies in the table image,
// and its password fields; false for a record that holds none.
bool keyedRecord(uint32_t key, size_t size, size_t& base, FieldList& fields) {
    switch (key) {
        case kWholeTableKey:
            base = 0;
            fields = tableFields(size);
            return true;
        case kAdministratorSecurityKey:
        case kSubscriberSecurityKey:
            // Only the base differs between the two keys. The field offsets count from the start
            // of the table, and MarkFields marks just those that fall inside the bytes sent.
            base = key == kAdministratorSecurityKey ? kAdministratorSecurityOffset : kSubscriberSecurityOffset;
            for (const vpcodec::ByteRange& f : vpcodec::SecurityPasswordFields())
                fields.emplace_back(f.offset, f.size);
            return true;
        case kEmailKey:
            // The record's size names its layout.
            for (unsigned char version : {10, 11, 20}) {
                // The first layout whose record size matches wins. Its whole field list is added,
                // and fields outside the e-mail record do no harm because the transfer's bytes
                // never reach them.
                if (vpcodec::EmailRecordSize(version) != size) continue;
                base = vpcodec::EmailRecordOffset(version);
                addFields(fields, version);
                return true;
            }
            return false;
        default:
            return false;
    }
}

// Reads a little-endian word byte by byte, so p needs no alignment but must have 4 readable bytes:
// 34 12 00 00 gives 0x1234. The casts come before the shifts because a byte promotes to signed
// int, where a high bit shifted by 24 would not fit.
uint32_t readWord(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

std::string lower(std::string s) {
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char above 0x7F can be.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string executablePath() {
    std::vector<char> buf(4096);
    // readlink adds no terminating zero, so the string is built from the returned count. A failure
    // gives an empty string, which SystemInformation handles.
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    return n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : std::string();
}

// The local date and time as the US-English locale shows it: 3/5/2024 2:07:09 PM.
std::string usDateTime(const std::tm& t) {
    // Hours 0 and 12 both give remainder 0 and are shown as 12: 0 becomes 12 AM, 12 becomes 12 PM,
    // and 14 becomes 2 PM.
    int hour = t.tm_hour % 12;
    if (hour == 0) hour = 12;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d/%d/%d %d:%02d:%02d %s", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900, hour,
                  t.tm_min, t.tm_sec, t.tm_hour < 12 ? "AM" : "PM");
    return buf;
}

// Creates or empties the log file for writing: a link in its place is not
// followed and a named pipe or a folder is refused without waiting for a
// reader; owner only, as the log shows what the unit sends (its tables
// included). Null when it cannot be had.
FILE* openLogFile(const std::string& path) {
    const int fd = platform::openReplaceable(path, O_WRONLY | O_CREAT | O_NOFOLLOW, 0600);
    if (fd < 0) return nullptr;
    // The mode given at opening counts only for a file that is created, so fchmod sets it on one
    // that already existed. Emptying happens here because the open flags do not include O_TRUNC.
    if (::ftruncate(fd, 0) != 0 || ::fchmod(fd, 0600) != 0) {
        ::close(fd);
        return nullptr;
    }
    FILE* file = ::fdopen(fd, "w");
    // fdopen takes over the descriptor only when it succeeds; after a failure it still has to be
    // closed here.
    if (!file) ::close(fd);
    return file;
}

}  // namespace

CVMLog::~CVMLog() {
    Close();
}

std::string CVMLog::LogFolder() {
    std::string folder = platform::userDataDir();
    // The model console started through its link logs below that model.
    std::string program = lower(platform::invokedProgramPath());
    // Both sides are compared in lower case, but the folder keeps the spelling listed here. The
    // name may stand anywhere in the path, and the first match in list order wins.
    for (const char* sub : {"QMORV200", "QMORV50", "tressavel"}) {
        if (program.find(lower(sub)) != std::string::npos) return platform::joinPath(folder, sub);
    }
    return folder;
}

int CVMLog::Open() {
    return OpenIn(LogFolder());
}

int CVMLog::OpenIn(const std::string& folder) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[64];
    std::snprintf(name, sizeof name, "commlog (%04d.%02d.%02d - %02d.%02d).txt", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min);
    platform::makeDirs(folder, 0700);
    std::string path = platform::joinPath(folder, name);

    // Opened before anything is changed, so a failure returns 0 and leaves a log that is already
    // open running as before.
    FILE* file = openLogFile(path);
    if (!file) return 0;
    FILE* old;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The new stream and its bookkeeping are switched in one locked step. Writers use m_file
        // only under this lock, so after the block none can still hold the old stream and it can
        // be closed without the lock.
        old = m_file;
        m_file = file;
        m_open = true;
        m_path = path;
        m_start = std::chrono::steady_clock::now();
        m_written = 0;
    }
    if (old) std::fclose(old);
    // SetMaxSize takes m_lock itself, and std::mutex is not recursive, so this call must stay
    // outside the block above.
    SetMaxSize(0);
    m_maskNextSentData = false;
    {
        std::lock_guard<std::mutex> lock(m_tableLock);
        // Forgets transfers followed for an earlier log, whose offsets would put the mask on the
        // wrong bytes of the new one.
        m_tableRead = m_tableWrite = TableTransfer{};
        m_lastAnnouncedSize = 0;
    }

    // The header goes through the normal write path, so it has to come after m_open and m_file are
    // set; before that Log would drop it.
    Log("*** QUORVELLA VPS Communication Log\n*** Built on: %s\n*** Tarnwick Built on: %s\n\n",
        usDateTime(local).c_str(), __DATE__);
    DirectLog(SystemInformation().c_str());
    return 1;
}

// Detaches the stream under the lock and closes it afterwards. Calling it again, or without an
// open log, does nothing, which lets the destructor call it unconditionally.
int CVMLog::Close() {
    FILE* file;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        file = m_file;
        m_file = nullptr;
        m_open = false;
        m_path.clear();
    }
    if (file) std::fclose(file);
    return 1;
}

bool CVMLog::IsOpen() const {
    // A quick look only: the log may close right after it, so WriteLocked tests m_file again under
    // the lock.
    return m_open.load(std::memory_order_acquire);
}

std::string CVMLog::GetFilePath() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_path;
}

void CVMLog::SetMaxSize(size_t bytes) {
    if (bytes == 0) {
        const int setting =
            COstrellConfig::GetProfileIntA(kOstrellSettingsSection, "MaxLogSize", static_cast<int>(kDefaultMaxSize));
        // A zero or negative setting falls back to the default, as the cast to size_t would turn a
        // negative one into a huge cap.
        bytes = setting > 0 ? static_cast<size_t>(setting) : kDefaultMaxSize;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_maxSize = bytes;
}

// Takes m_lock itself, so a caller must not already hold it. Every write to the file after it is
// opened passes through here, which keeps m_written in step.
void CVMLog::WriteLocked(const char* text, size_t size) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_file) return;
    // Rotates before the write that would pass the cap: with a cap of 100 and 90 bytes written, 20
    // more make 110, so the file moves aside first. An empty file is not rotated, as it has
    // nothing to set aside.
    if (m_written > 0 && m_written + size > m_maxSize) {
        // The full file moves aside and a new one of the same name goes on.
        std::fclose(m_file);
        m_file = nullptr;
        const std::string old = m_path + ".old";
        std::rename(m_path.c_str(), old.c_str());
        m_file = openLogFile(m_path);
        // Without a new file the log switches itself off. Clearing m_open makes later Log and
        // LogPacket calls return before they format anything.
        if (!m_file) {
            m_open = false;
            m_path.clear();
            return;
        }
        static const char kContinued[] =
            "*** The log goes on here; its earlier part is in the file ending in \".old\".\n\n";
        std::fwrite(kContinued, 1, sizeof kContinued - 1, m_file);
        // Counts the notice without its terminating zero, so the new file's size is right from the
        // start.
        m_written = sizeof kContinued - 1;
    }
    std::fwrite(text, 1, size, m_file);
    // Flushed after each text, so what was logged has left the process's buffer if the program
    // then dies.
    std::fflush(m_file);
    m_written += size;
}

void CVMLog::Log(const char* format, ...) {
    if (!format || !IsOpen()) return;
    va_list args;
    va_start(args, format);
    // The text is formatted before WriteLocked takes the lock, so threads wait for each other only
    // during the write.
    _VM::CString text;
    text.FormatV(format, args);
    va_end(args);
    WriteLocked(text.c_str(), static_cast<size_t>(text.GetLength()));
}

void CVMLog::DirectLog(const char* text) {
    if (text) WriteLocked(text, std::strlen(text));
}

void CVMLog::LogPacket(const CDataPacket* packet, int direction) {
    if (!packet || !packet->GetPacket() || !IsOpen()) return;
    const unsigned char* payload = packet->GetPayload();
    WritePacket(packet->GetPacketType(), packet->GetPayloadSize(), payload, direction);
}

void CVMLog::LogPacket(const unsigned char* bytes, size_t size, int direction) {
    if (!bytes || size < VM_PACKET_HEADER_SIZE || !IsOpen()) return;
    // The header is two little-endian signed 16-bit values: 01 00 14 00 is type 1 with length 20.
    // A length of FF FF becomes -1, which WritePacket treats as no payload.
    auto type = static_cast<int16_t>(bytes[0] | bytes[1] << 8);
    auto length = static_cast<int16_t>(bytes[2] | bytes[3] << 8);
    // Never read past what the caller holds.
    int16_t available = static_cast<int16_t>(std::min<size_t>(size - VM_PACKET_HEADER_SIZE, INT16_MAX));
    if (length > available) length = available;
    WritePacket(type, length, bytes + VM_PACKET_HEADER_SIZE, direction);
}

std::vector<CVMLog::RecordField> CVMLog::MailboxFields(size_t size) {
    // Mailbox records are 1,536 bytes in layouts 1.0 and 1.1 and 1,704 in
    // 2.0. A table whose size is a whole number of records of one layout
    // only follows that layout; any other size could be either, so the
    // password places of both are masked.
    const size_t record1x = mbx_tbl_inf_v1_1::kSize, record20 = mbx_tbl_inf::kSize;
    const bool is1x = size % record1x == 0, is20 = size % record20 == 0;
    std::vector<RecordField> fields;
    constexpr size_t kPasswordSize = 8;
    // Each layout is left out only when the other alone fits. 3,072 is two 1,536-byte records and
    // no multiple of 1,704, so only the 1.x place is used; 109,056 is a multiple of both, and 0
    // divides evenly too, so both places are masked.
    if (is1x || !is20)
        fields.push_back({record1x, static_cast<size_t>(vpcodec::MailboxLayoutFor(11).password), kPasswordSize});
    if (is20 || !is1x)
        fields.push_back({record20, static_cast<size_t>(vpcodec::MailboxLayoutFor(20).password), kPasswordSize});
    return fields;
}

void CVMLog::MarkFields(TableTransfer& transfer, int length, std::vector<bool>& flags) {
    // The table position of this packet's first byte. With base 2 and 20 bytes done, a 20-byte
    // packet covers 22 to 41; a field at 40 of size 8 marks flags 18 and 19 here and flags 0 to 5
    // of the next packet.
    const size_t from = transfer.base + transfer.done;
    const size_t n = static_cast<size_t>(length);
    for (const auto& [offset, size] : transfer.fields) {
        // The field's part inside this packet's bytes [from, from + n).
        const size_t begin = std::max(offset, from), end = std::min(offset + size, from + n);
        for (size_t at = begin; at < end; ++at) {
            // The flags get their size only at the first hit, so an empty vector means that
            // nothing is masked.
            if (flags.empty()) flags.assign(n, false);
            flags[at - from] = true;
        }
    }
    for (const RecordField& f : transfer.recordFields) {
        for (size_t at = from; at < from + n; ++at) {
            // The remainder gives the place within the record, so one entry covers every record,
            // also where a packet starts or ends in the middle of one.
            const size_t inRecord = at % f.record;
            if (inRecord < f.offset || inRecord >= f.offset + f.size) continue;
            if (flags.empty()) flags.assign(n, false);
            flags[at - from] = true;
        }
    }
    // Advances even when nothing was marked; otherwise every later packet of the transfer would be
    // matched at the wrong offsets.
    transfer.done += n;
    // A read whose size was not seen goes on until the next exchange.
    if (transfer.size && transfer.done >= transfer.size) transfer = TableTransfer{};
}

// Works as a small state machine: a sent command arms a read or write transfer, and data packets
// then use it up. Callers must pass every packet, not just those they expect to mask, or the
// offsets drift.
std::vector<bool> CVMLog::TableMask(int type, int length, const unsigned char* payload, int direction) {
    std::vector<bool> flags;
    const bool command = type == VM_PACKET_COMMAND || type == VM_PACKET_TRACE_COMMAND;
    if (!(command && length >= 4) && type != VM_PACKET_DATA) return flags;
    // Words beyond the payload read as 0, so a short command never causes a read past its end.
    auto word = [&](int i) { return 4 * (i + 1) <= length ? readWord(payload + 4 * i) : 0u; };
    std::lock_guard<std::mutex> lock(m_tableLock);
    if (direction != 0 && command) {
        const uint32_t code = word(0);
        // These replies belong to a running transfer, so returning here keeps its state; the reset
        // below would lose the position between two data packets.
        if (code == PA_READY || code == PA_RETURN_OK || code == PA_RETURN_NG) return flags;  // within an exchange
        // Any other command begins a new exchange.
        m_tableRead = m_tableWrite = TableTransfer{};
        if (code == PA_READ && length >= 8 && (word(1) == kAdminTable || word(1) == kMailboxTable)) {
            m_tableRead.active = true;
            m_tableRead.table = word(1);
        } else if (code == PA_WRITE && length >= 16 && word(1) == kAdminTable && word(3) > 0) {
            TableTransfer t;
            t.size = word(3);
            if (keyedRecord(word(2), t.size, t.base, t.fields)) {
                t.active = true;
                t.sized = true;
                m_tableWrite = std::move(t);
            }
        } else if ((code == PA_WRITE || code == PA_WRITE_CHANGED) && length >= 16 && word(1) == kMailboxTable &&
                   word(3) > 0 && !(code == PA_WRITE && word(2) == kDeleteMailboxesKey)) {
            TableTransfer t;
            t.active = true;
            t.sized = true;
            t.table = kMailboxTable;
            t.size = word(3);
            t.recordFields = MailboxFields(t.size);
            m_tableWrite = std::move(t);
        }
        return flags;
    }
    if (direction == 0 && command) {
        // Remembered for any answer with a second word, whether or not a read is active yet; the
        // first data packet of a read picks it up.
        if (word(0) == AP_RETURN_OK && length >= 8) m_lastAnnouncedSize = word(1);
        return flags;
    }
    if (length <= 0) return flags;
    // Sent data can only belong to a write and received data to a read, so the direction alone
    // selects the transfer.
    TableTransfer& transfer = direction != 0 ? m_tableWrite : m_tableRead;
    if (!transfer.active) return flags;
    // The first data packet fixes the size and the fields of a read. If no size was announced it
    // is 0: the fallback fields apply and the transfer stays active until the next command resets
    // it.
    if (!transfer.sized) {
        transfer.sized = true;
        transfer.size = m_lastAnnouncedSize;
        if (transfer.table == kMailboxTable)
            transfer.recordFields = MailboxFields(transfer.size);
        else
            transfer.fields = tableFields(transfer.size);
    }
    MarkFields(transfer, length, flags);
    return flags;
}

void CVMLog::WritePacket(int type, int length, const unsigned char* payload, int direction) {
    // A negative length or a missing payload becomes an empty packet, so the mask and formatting
    // code below can rely on length bytes being there.
    if (length < 0 || !payload) length = 0;
    bool masked = false;
    if (direction != 0) {
        if (type == VM_PACKET_COMMAND && length >= 4)
            m_maskNextSentData = readWord(payload) == kConnectCommand;
        else if (type == VM_PACKET_DATA)
            masked = m_maskNextSentData.exchange(false);
    }
    // Called even when the whole packet is masked anyway, because it also moves the transfer state
    // forward.
    std::vector<bool> maskedBytes = TableMask(type, length, payload, direction);
    if (masked) maskedBytes.assign(static_cast<size_t>(length), true);

    long long elapsed;
    {
        // OpenIn sets m_start under this lock. It is released again before the block is built, as
        // WriteLocked needs it at the end.
        std::lock_guard<std::mutex> lock(m_lock);
        elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count();
    }
    _VM::CString block;
    block.Format(
        "--- PACKET (%s) ---\n\n"
        "Timestamp:\t%u milliseconds from VMLog startup\nPacket type:\t0x%04X (%s)\nPayload size:\t%d bytes\n",
        direction ? "PC->ESQ" : "ESQ->PC", static_cast<unsigned>(elapsed), static_cast<unsigned>(type & 0xFFFF),
        FormatPacketType(type).c_str(), length);
    block += "Payload data:\t";
    block += FormatPayload(type, length, payload, maskedBytes);
    block += FormatCommand(type, length, payload);
    block += "\n";
    // One write per block, so blocks from two threads never interleave.
    WriteLocked(block.c_str(), static_cast<size_t>(block.GetLength()));
}

_VM::CString CVMLog::FormatPacketType(int type) {
    switch (type) {
        case 0:
            return "Command";
        case 1:
            return "Binary Data";
        case 2:
            return "Notification";
        case 3:
            return "Realtime Trace Command";
        case 4:
            return "Realtime Trace Data";
        default:
            return "Unknown";
    }
}

_VM::CString CVMLog::FormatPayload(int type, int length, const unsigned char* payload, bool masked) {
    std::vector<bool> flags;
    if (masked && length > 0) flags.assign(static_cast<size_t>(length), true);
    return FormatPayload(type, length, payload, flags);
}

// Up to 20 bytes stay on the line of the label; longer payloads go below it in rows of 20. A
// masked byte prints as wide as a shown one, so the columns stay aligned.
_VM::CString CVMLog::FormatPayload(int type, int length, const unsigned char* payload,
                                   const std::vector<bool>& maskedBytes) {
    _VM::CString text;
    if (length <= 0 || !payload) {
        text = "None\n\n";
    } else {
        auto byteText = [&](int i) {
            char hex[8];
            if (static_cast<size_t>(i) < maskedBytes.size() && maskedBytes[static_cast<size_t>(i)])
                std::snprintf(hex, sizeof hex, "** ");
            else
                std::snprintf(hex, sizeof hex, "%02X ", payload[i]);
            text += hex;
        };
        if (length <= 20) {
            for (int i = 0; i < length; ++i) byteText(i);
        } else {
            text = "See below\n\n";
            for (int i = 0; i < length; ++i) {
                byteText(i);
                if ((i + 1) % 20 == 0) text += "\n";
            }
            // Ends an unfinished last row: 45 bytes give rows of 20, 20 and 5 and need this break,
            // while 40 bytes already ended with one.
            if (length % 20 != 0) text += "\n";
        }
    }
    text += "\n";
    if (type == 1 || type == 4) text += "\n";
    return text;
}

_VM::CString CVMLog::FormatCommand(int type, int length, const unsigned char* payload) {
    _VM::CString text;
    // A command without a payload has no code to show.
    if ((type != 0 && type != 3) || length < 4 || !payload) return text;
    uint32_t code = readWord(payload);
    text.Format("\nCommand:\t0x%08X (%s)\n", code, GetCommandName(code).c_str());
    // Word 0 is the command code, so parameter i is word i + 1 and needs 4 * (i + 2) bytes: a
    // length of 12 gives two parameters. One to three bytes left over are not listed.
    for (int i = 0; 4 * (i + 2) <= length; ++i) {
        uint32_t word = readWord(payload + 4 * (i + 1));
        _VM::CString line;
        line.Format("Parameter[%d]:\t0x%08X (%d)\n", i, word, static_cast<int32_t>(word));
        text += line;
    }
    return text;
}

_VM::CString CVMLog::SystemInformation() {
    _VM::CString text = "System Information:\n\n";
    _VM::CString line;

    char host[256] = {};
    // The buffer is zeroed and one byte is held back, so a name cut to fit still ends in a zero.
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = 0;
    line.Format("Computer Name: %s\n", host);
    text += line;
    text += "Keyboard Type: Unknown\n";
    // Zeroed first because uts.machine is printed further down even if uname fails; it is then
    // empty.
    struct utsname uts {};
    if (::uname(&uts) == 0)
        line.Format("Operating System: %s %s %s\n", uts.sysname, uts.release, uts.version);
    else
        line = "Operating System: Unknown\n";
    text += line;
    line.Format("Core Library Version: %s\n", OstrellVersion());
    text += line;

    text += "\nHardware information:\n\n";
    line.Format("  Number of processors: %ld\n", ::sysconf(_SC_NPROCESSORS_ONLN));
    text += line;
    line.Format("  Page size: %ld\n", ::sysconf(_SC_PAGESIZE));
    text += line;
    line.Format("  Processor architecture: %s\n", uts.machine);
    text += line;

    struct sysinfo info {};
    if (::sysinfo(&info) == 0) {
        // The kernel counts memory in units of mem_unit bytes, so each figure is multiplied by it;
        // a unit of 0 is taken as 1.
        const unsigned long long unit = info.mem_unit ? info.mem_unit : 1;
        const unsigned long long total = info.totalram * unit, freeRam = info.freeram * unit;
        const unsigned long long swapTotal = info.totalswap * unit, swapFree = info.freeswap * unit;
        text += "\nMemory Status:\n\n";
        // A total of 0 would divide by zero, so it shows 0 percent. With 8 units in total and 2
        // free, the result is 75.
        line.Format("  %llu percent of memory is in use.\n", total ? (total - freeRam) * 100 / total : 0ULL);
        text += line;
        line.Format("  There are %*llu total %sbytes of physical memory.\n", 7, total / 1024, "K");
        text += line;
        line.Format("  There are %*llu free %sbytes of physical memory.\n", 7, freeRam / 1024, "K");
        text += line;
        line.Format("  There are %*llu total %sbytes of paging file.\n", 7, swapTotal / 1024, "K");
        text += line;
        line.Format("  There are %*llu free %sbytes of paging file.\n", 7, swapFree / 1024, "K");
        text += line;
        text += "\n";
    }

    text += "\nDisk Information:\n\n";
    std::string exe = executablePath();
    line.Format("  Main Module File: %s\n", exe.c_str());
    text += line;
    struct statvfs fs {};
    // Keeps the last slash: /usr/bin/x gives /usr/bin/. For an empty path find_last_of returns
    // npos, which wraps to 0 when 1 is added, so dir is empty and statvfs is skipped.
    std::string dir = exe.substr(0, exe.find_last_of('/') + 1);
    if (!dir.empty() && ::statvfs(dir.c_str(), &fs) == 0) {
        // f_bavail counts blocks of f_frsize bytes. It is widened before multiplying: 262,144
        // blocks of 4,096 bytes give 1,024 Mbytes.
        line.Format("  Total free: %llu Mbytes\n",
                    static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize / 1048576ULL);
        text += line;
    } else {
        text += "\n";
    }
    text += "\n";
    return text;
}
