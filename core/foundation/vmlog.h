#pragma once
// The communication log: a text file of every packet that crosses the wire,
// opened by the core object when the setting "EnableLog" is 1.
//
// The file lies in the per-user data folder, is created with mode 0600 and
// never shows the login code and password: the data packet that carries the
// connect record (the first data packet the PC sends after the connect
// command) is written with its bytes masked. Nor does it show the passwords
// of the administration table (table 0): in the data of a read of the table,
// and of a write of the table or of its keyed records that hold passwords,
// the bytes of the password fields are written masked; every other byte is
// written as it went. What goes on the wire is never changed.
//
// The file never grows past its cap (the setting "MaxLogSize" in bytes,
// 64 MB when it says nothing): when a write would pass it, the file is
// renamed to the same name with ".old" added (replacing an older one) and a
// new file goes on, so a unit that floods the link costs two caps of disk.

#include "core/foundation/vmobject.h"
#include "core/foundation/vmstring.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

class CDataPacket;

class CVMLog : public VMObject {
public:
    CVMLog() = default;
    ~CVMLog() override;
    CVMLog(const CVMLog&) = delete;
    CVMLog& operator=(const CVMLog&) = delete;

    // Creates "commlog (YYYY.MM.DD - HH.MM).txt" in the log folder and
    // writes the header; 1, or 0 when the file cannot be created.
    int Open();
    // The same in the given folder (tests, tools).
    int OpenIn(const std::string& folder);
    int Close();  // always 1
    bool IsOpen() const;
    // The path of the open file ("" when closed).
    std::string GetFilePath() const;
    static constexpr size_t kDefaultMaxSize = 64u << 20;
    // The cap of the open file (tests make it small); 0 takes the setting.
    void SetMaxSize(size_t bytes);

    // printf-style line for the library's own fixed formats; nothing when closed.
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Writes the text unchanged and flushes; nothing when closed.
    void DirectLog(const char* text);

    // direction 0: received from the unit; non-zero: sent to the unit.
    void LogPacket(const CDataPacket* packet, int direction);
    // A whole packet as received: 4-byte header then the payload. `size`
    // bounds what is read (the header's length beyond it is cut).
    void LogPacket(const unsigned char* bytes, size_t size, int direction);

    // The folder Open uses: the per-user data folder, with the program's
    // subfolder ("QMORV200", "QMORV50", "tressavel") when the path it was
    // started as names one (platform::invokedProgramPath).
    static std::string LogFolder();

    // The parts of a packet block, for a packet given as type, length field and payload.
    static _VM::CString FormatPacketType(int type);
    static _VM::CString FormatPayload(int type, int length, const unsigned char* payload, bool masked);
    // The same with the bytes whose flag is set masked (flags shorter than
    // the payload leave the rest shown).
    static _VM::CString FormatPayload(int type, int length, const unsigned char* payload,
                                      const std::vector<bool>& maskedBytes);
    static _VM::CString FormatCommand(int type, int length, const unsigned char* payload);
    static _VM::CString SystemInformation();

private:
    // A field that recurs in every record of a table of equal records.
    struct RecordField {
        size_t record, offset, size;
    };
    // A transfer of the administration table's or the mailbox table's data:
    // where its bytes lie in the table image and which of them are password
    // fields.
    struct TableTransfer {
        bool active = false;
        bool sized = false;  // a read takes its size from the unit's answer at its first data packet
        uint32_t table = 0;
        size_t base = 0;  // offset in the table image of the transfer's first byte
        size_t size = 0;
        size_t done = 0;  // bytes logged so far
        std::vector<std::pair<size_t, size_t>> fields;  // offset and size in the table image
        std::vector<RecordField> recordFields;          // the same in each record
    };
    // The password fields of a mailbox table of `size` bytes.
    static std::vector<RecordField> MailboxFields(size_t size);
    // Follows the commands and data of the table's transfers; the flags of
    // the data packet's bytes that are masked (empty: none).
    std::vector<bool> TableMask(int type, int length, const unsigned char* payload, int direction);
    static void MarkFields(TableTransfer& transfer, int length, std::vector<bool>& flags);
    void WritePacket(int type, int length, const unsigned char* payload, int direction);
    void WriteLocked(const char* text, size_t size);

    mutable std::mutex m_lock;  // guards the stream pointer, not the order of blocks
    FILE* m_file = nullptr;
    // Whether m_file is set, for the look every packet takes without the lock.
    std::atomic<bool> m_open{false};
    std::string m_path;
    std::chrono::steady_clock::time_point m_start{};
    size_t m_written = 0;  // bytes in the current file
    size_t m_maxSize = kDefaultMaxSize;
    // Set when a connect command was sent: the next sent data packet carries
    // the login code and password.
    std::atomic<bool> m_maskNextSentData{false};
    // Sent packets are logged on the thread that sends, received ones on the
    // receiver's: the transfers' state has a lock of its own.
    std::mutex m_tableLock;
    TableTransfer m_tableRead, m_tableWrite;
    // The size word of the unit's last RETURN_OK: the size of a table read.
    // The answer may be logged before the read command itself (the command
    // is logged once sent), never after the read's first data packet.
    uint32_t m_lastAnnouncedSize = 0;
};

// The process's log. Its symbol has a name of its own: a variable at the
// global scope is exported by its bare name, and "g_log" is also GLib's
// logging function, which a program that loads GLib (the desktop's secret
// store does) would otherwise find in the library's place of the log.
extern CVMLog g_log __asm__("ostrell_process_log");
