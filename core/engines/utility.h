#pragma once
// The utility engine: the unit's maintenance commands. Each operation is one
// short exchange over the transport engine (build a command, send it, wait
// for the answer it expects and, where data follows, move the data); the
// engine keeps no state between operations and runs on the caller's thread.

#include "core/foundation/ostrell.h"
#include "core/foundation/vmstring.h"
#include "core/foundation/vmsync.h"
#include "core/protocol/commands.h"
#include "core/protocol/packet.h"

#include <cstdint>
#include <cstdio>

namespace platform {
class MessageTarget;
}
class CTransportEngine;
struct _ADMIEX;
// The administration table of layout 1.0 (8,192 bytes), as the console holds it.
struct admi_inf;

inline constexpr unsigned int VM_PORT_COUNT = 24;

// The status of one port as the unit sends it.
struct LINE_STATUS {
    unsigned char port;
    unsigned char status;  // the client shows 0 to 10 as texts; 6 is left alone on restore
};
static_assert(sizeof(LINE_STATUS) == 2);

// The saved status of all 24 ports behind an opaque _VMHandle.
struct VMSavedLineStatus : _VMHandle {
    LINE_STATUS lines[VM_PORT_COUNT] = {};
};

// One item of a manual backup.
struct BACKUP_ITEM {
    uint32_t kindOfData = 0;
    uint32_t kindOfItem = 0;
    uint32_t mailbox = 0;
    CDataBuffer data;  // copying copies the bytes (VMMemoryException without memory)
};

// The system reset record in its layouts: 8 bytes in 1.0 and 1.1, 12 in 2.0.
struct sysrstclr {
    unsigned char data[8];
};
struct sysrstclr_v1_1 {
    unsigned char data[12];
};
// What InitializeSystem takes: the record in its layout in the first 12
// bytes, the layout code (10, 11 or 20) at offset 12.
struct VMSystemResetRecord {
    union {
        sysrstclr v10;
        sysrstclr_v1_1 v11;
        sysrstclr_v1_1 v20;
        unsigned char bytes[12];
    };
    unsigned char version;
    // The bytes the unit takes for the layout: 8 (10, 11), 12 (20), else 0.
    unsigned int RecordLength() const;
};
static_assert(sizeof(VMSystemResetRecord) == 13);

// LAN settings (unit table 51) per layout, moved as plain bytes.
struct LAN_SETTINGS_10 {
    unsigned char address[4];  // first octet first
    unsigned char mask[4];
    unsigned char gateway[4];
    unsigned char port[2];  // u16 little-endian
    uint16_t GetPort() const { return static_cast<uint16_t>(port[0] | (port[1] << 8)); }
    void SetPort(uint16_t value) {
        port[0] = static_cast<unsigned char>(value);
        port[1] = static_cast<unsigned char>(value >> 8);
    }
};
struct LAN_SETTINGS_11 {
    unsigned char data[24];
};
struct LAN_SETTINGS {
    unsigned char data[28];
};
static_assert(sizeof(LAN_SETTINGS_10) == 14 && sizeof(LAN_SETTINGS_11) == 24 && sizeof(LAN_SETTINGS) == 28);

// The unit's date and time as quick setup moves it.
struct date_time {
    unsigned char year;  // minus 2000
    unsigned char month;
    unsigned char day;
    unsigned char hour;
    unsigned char minute;
    unsigned char extra;  // not interpreted; sent back as read
};
static_assert(sizeof(date_time) == 6);

struct VERSION_ITEM {
    unsigned char version[4];  // text, 0xFF filled
    unsigned char date[8];     // YYYYMMDD, 0xFF filled
};
struct VERSION_DATA {
    VERSION_ITEM ipl;
    VERSION_ITEM main;
    VERSION_ITEM dsp;
    unsigned char productId[12];
};
static_assert(sizeof(VERSION_DATA) == 48);

// Records of the library's interface that no operation uses.
struct PROMPTS_DATA {
    unsigned char data[85988];
};
struct PROMPTS_DATA_10 {
    unsigned char data[85988];
};
struct TURN_ON_OFF {
    unsigned char data[12];
};
struct LinesStatus {
    unsigned char data[52];
};
struct OPEN_CLOSE_LINE {
    unsigned char data[200];
};
struct _HLineStatus {
    unsigned char data[48];
};
struct CNTY_AND_VERSION {
    unsigned char data[8];
};

class CSoftwareVersion {
public:
    void SetVersion(_VM::CString version) { m_version = std::move(version); }
    _VM::CString GetVersion() const { return m_version; }
    void SetDateTime(const _VM::CString& date) { m_date = date; }
    // The date text with "/" at positions 4 and 7 (YYYYMMDD gives YYYY/MM/DD);
    // a shorter text gets the separator at its end.
    _VM::CString GetDateTime() const;

private:
    _VM::CString m_version;
    _VM::CString m_date;
};

namespace vmutility {
// Setting (Ostrell "Settings") of the pause before a console command leaves, in
// ms; without it the command leaves 3 s after it was handed over.
inline constexpr const char* kConsolePauseSetting = "ConsoleCommandPause";
inline constexpr int kConsolePauseDefaultMs = 3000;
// The command line that may run without a time limit.
bool IsUnlimitedConsoleCommand(const _VM::CString& commandLine);
// The largest block the engine takes from the unit ("MaxTableSize").
uint32_t MaxBlockSize();
}  // namespace vmutility

class CUtilityEngine : public COstrellModule {
public:
    CUtilityEngine() = default;
    ~CUtilityEngine() override = default;

    // ---- lines
    // 2 x (last - first + 1) bytes into out.
    long GetLineStatus(LINE_STATUS* out, unsigned char first, unsigned char last);
    long SetLine_OnLine(unsigned char first, unsigned char last);
    long SetLine_OffLine(CVMCmdOfLn::Type code, unsigned char mode, unsigned char first, unsigned char last,
                         unsigned long ms);
    // *out gets a block the caller owns (also when the read fails).
    long SaveLineStatus(_VMHandle** out);
    // Frees the handle on success only.
    long RestoreLineStatus(_VMHandle* handle);
    void DeleteSavedLineStatus(_VMHandle* handle);
    static const LINE_STATUS* GetSavedLines(const _VMHandle* handle);

    // ---- system
    long InitializeSystem(const VMSystemResetRecord* record, _ADMIEX* admi);
    // The console's form: the 1.0 record and the 1.0 administration table.
    long InitializeSystem(const sysrstclr* record, admi_inf* admi);
    long RebootSystem(unsigned int kind, VMEvent& event);
    long CancelRebootSystem();

    // ---- backup
    // Takes the lines off-line, asks the unit for one item and writes it to
    // the file (kind of data, kind of item, mailbox, size: four u32
    // little-endian words, then the item's bytes), then brings the lines
    // back on-line. 0xFFFFFFFF leaves out the item or the mailbox.
    long SystemManuallyBackupRequest(const _VM::CString& path, unsigned int kindOfData, unsigned int kindOfItem,
                                     unsigned int mailbox);
    long SystemManuallyBackupRequestCancel();
    long SystemRestoreBackupRequestCancel();

    // ---- LAN settings (table 51)
    long GetLANSettings_10(LAN_SETTINGS_10* settings, unsigned int* unused = nullptr);
    long GetLANSettings_11(LAN_SETTINGS_11* settings, unsigned int* error);
    long GetLANSettings(LAN_SETTINGS* settings, unsigned int* error);
    long GetLANSettings(LAN_SETTINGS* settings) { return GetLANSettings(settings, nullptr); }
    long SetLANSettings_10(LAN_SETTINGS_10* settings, unsigned int* unused = nullptr);
    // error must not be null (5).
    long SetLANSettings_11(LAN_SETTINGS_11* settings, unsigned int* error);
    long SetLANSettings(LAN_SETTINGS* settings, unsigned int* error);
    long SetLANSettings(LAN_SETTINGS* settings);

    // ---- quick setup
    long QS_SendQSet(CVMCmdQSet* command, unsigned int* dataWord);
    long QS_GetDateTime(date_time* out);
    long QS_SetDateTime(const date_time* in);

    // ---- prompts
    long SystemPromptsCustomization(FILE* file, VMEvent& cancel);
    long TurnOnOff(unsigned int kindOfGuidance, unsigned int guidanceNumber, unsigned int onOff);
    long DeletePrompt(long kindOfPrompt, long promptNumber);

    // ---- console command and versions
    // Posts (message, 0, 1) to the window when done, whatever the result.
    long ConsoleCommand(_VM::CString& answer, platform::MessageTarget* window, unsigned int message,
                        _VM::CString commandLine);
    long GetSoftwareVersion(CSoftwareVersion* versions, _VM::CString& productId);

private:
    SPtr<CTransportEngine> Transport() const;
    long LineStatusExchange(CTransportEngine& transport, LINE_STATUS* out, unsigned char first, unsigned char last);
    long OnLine(CTransportEngine& transport, unsigned char first, unsigned char last);
    long OffLine(CTransportEngine& transport, CVMCmdOfLn::Type code, unsigned char mode, unsigned char first,
                 unsigned char last, unsigned long ms);
    long InitializeSystemOn(CTransportEngine& transport, const VMSystemResetRecord* record, _ADMIEX* admi);
    long BackupRequestOn(CTransportEngine& transport, const _VM::CString& path, unsigned int kindOfData,
                         unsigned int kindOfItem, unsigned int mailbox);
    long CancelExchange(CVMCmd& command);
    long GetLAN(void* record, unsigned int size, unsigned int* error);
    long SetLAN(const void* record, unsigned int size, unsigned int* error);
    long ConsoleExchange(CTransportEngine& transport, const _VM::CString& commandLine, unsigned long limit,
                         _VM::CString& answer, unsigned int& unitError);
};

// Older forms of the code's own model helpers live with the protocol
// classes: SetQuenbrookESQModel / GetQuenbrookESQModel (commands.h).
