#pragma once
// The command classes: what the PC sends (Decode writes the payload words
// after the code) and the answers the unit sends (Encode parses them).

#include "core/protocol/vmcmd.h"

#include <cstdint>

// ---------------------------------------------------------------- tables

class CVMCmdRead : public CVMCmd {
public:
    explicit CVMCmdRead(uint32_t tableId = 53) : CVMCmd(0, PA_READ, VM_NO_CODE), m_tableId(tableId) {}
    long Decode(CDataPacket& packet) override;
    void SetTableID(uint32_t id) { m_tableId = id; }
    uint32_t GetTableID() const { return m_tableId; }
    void SetMailboxNumber(const char* mailbox) { m_mailbox = mailbox; }
    const _VM::CString& GetMailboxNumber() const { return m_mailbox; }
    void SetAllMailboxes(int all) { m_allMailboxes = all; }
    int GetAllMailboxes() const { return m_allMailboxes; }
    // The packed BCD text form (4 bytes) of the text as a little-endian word.
    static int32_t DecodeBCD(const char* text);

protected:
    CVMCmdRead(int classId, uint32_t code, uint32_t tableId) : CVMCmd(classId, code, VM_NO_CODE), m_tableId(tableId) {}

    uint32_t m_tableId;
    _VM::CString m_mailbox;
    int m_allMailboxes = 0;
};

// Clears report data: words as a table read.
class CVMCmdClearReport : public CVMCmdRead {
public:
    CVMCmdClearReport() : CVMCmdRead(28, PA_REP_CLR, 0) {}
};

class CVMCmdWrite : public CVMCmd {
public:
    CVMCmdWrite() : CVMCmd(1, PA_WRITE, VM_NO_CODE) {}
    long Decode(CDataPacket& packet) override;
    void SetSizeOfData(uint32_t size) { m_size = size; }
    uint32_t GetSizeOfData() const { return m_size; }
    void SetTableID(uint32_t id) { m_tableId = id; }
    uint32_t GetTableID() const { return m_tableId; }
    void SetKeyParameter(uint32_t key) { m_key = key; }
    uint32_t GetKeyParameter() const { return m_key; }
    void SetDeleteMailboxMode(int mode) { m_deleteMode = mode; }
    int GetDeleteMailboxMode() const { return m_deleteMode; }
    void SetRealtimeTraceMode(int mode) { m_traceMode = mode; }
    int GetRealtimeTraceMode() const { return m_traceMode; }
    // Tables the unit lets the PC write: 0 to 9, 14, 15, 50, 51, 52.
    static bool IsWritableTable(uint32_t id);

protected:
    CVMCmdWrite(int classId, uint32_t code, uint32_t tableId) : CVMCmd(classId, code, VM_NO_CODE), m_tableId(tableId) {}

    uint32_t m_size = 0;
    uint32_t m_tableId = 53;
    uint32_t m_key = 255;
    int m_deleteMode = 0;
    int m_traceMode = 0;
};

// Writes a mailbox record whose number changed.
class CVMCmdWriteChanged : public CVMCmdWrite {
public:
    CVMCmdWriteChanged() : CVMCmdWrite(41, PA_WRITE_CHANGED, 1) {}
    long Decode(CDataPacket& packet) override;
    void SetOldMailboxNumber(const char* mailbox) { m_oldMailbox = mailbox; }
    // The console's form: the number as its decimal text (0xFFFFFFFF: none).
    void SetOldMailboxNumber(unsigned int mailbox);
    _VM::CString GetOldMailboxNumber() const { return m_oldMailbox; }

private:
    _VM::CString m_oldMailbox;
};

// A command whose payload is its code alone.
class CVMCmdCodeOnly : public CVMCmd {
public:
    long Decode(CDataPacket& packet) override;

protected:
    CVMCmdCodeOnly(int classId, uint32_t pcCode, uint32_t unitCode = VM_NO_CODE) : CVMCmd(classId, pcCode, unitCode) {}
};

class CVMCmdWriteCancel : public CVMCmdCodeOnly {
public:
    CVMCmdWriteCancel() : CVMCmdCodeOnly(33, PA_WRITE_CANCEL) {}
};

class CVMCmdCnct : public CVMCmd {
public:
    CVMCmdCnct() : CVMCmd(20, PA_CNCT, VM_NO_CODE) {}
    long Decode(CDataPacket& packet) override;
    void SetSizeOfData(uint32_t size) { m_size = size; }
    uint32_t GetSizeOfData() const { return m_size; }

private:
    uint32_t m_size = 0;
};

// ---------------------------------------------------------------- backup and restore

class CVMCmdMkBkup : public CVMCmd {
public:
    enum Type : uint32_t { Request = PA_MBKUP, Cancel = PA_MBKUP_CANCEL };
    explicit CVMCmdMkBkup(Type type = Request) : CVMCmd(6, type, VM_NO_CODE) {}
    long Decode(CDataPacket& packet) override;
    void SetKindOfData(uint32_t kind) { m_kindOfData = kind; }
    uint32_t GetKindOfData() const { return m_kindOfData; }
    void SetKindOfItem(uint32_t kind) { m_kindOfItem = kind; }
    uint32_t GetKindOfItem() const { return m_kindOfItem; }
    void SetGuidanceNo(uint32_t number) { m_guidance = number; }
    uint32_t GetGuidanceNo() const { return m_guidance; }
    // Stores the packed BCD text form (4 bytes) of the mailbox text.
    void SetMailboxes(const char* mailboxes);
    // The console's form: the number as its decimal text (0xFFFFFFFF: none).
    void SetMailboxes(unsigned int mailbox);
    // The four stored bytes as a little-endian word.
    uint32_t GetMailboxes() const;

protected:
    CVMCmdMkBkup(int classId, uint32_t code) : CVMCmd(classId, code, VM_NO_CODE) {}
    // Checks kind and item (the highest item of kind 1 differs) and gives the words after the code.
    long BuildRequestWords(uint32_t highestKind1Item, uint32_t* words, unsigned int& count) const;

    uint32_t m_kindOfData = 0;
    uint32_t m_kindOfItem = 0;
    uint32_t m_guidance = 0;
    unsigned char m_mailboxes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
};

class CVMCmdRStr : public CVMCmdMkBkup {
public:
    enum Type : uint32_t { Request = PA_RSTR, Cancel = PA_RSTR_CANCEL };
    explicit CVMCmdRStr(Type type = Request) : CVMCmdMkBkup(7, type) {}
    long Decode(CDataPacket& packet) override;
    void SetSizeOfData(int32_t size) { m_size = size; }
    int32_t GetSizeOfData() const { return m_size; }

private:
    int32_t m_size = 0;
};

class CVMCmdRstrPassword : public CVMCmdCodeOnly {
public:
    CVMCmdRstrPassword() : CVMCmdCodeOnly(32, PA_RSTR_PASSWORD) {}
};

// ---------------------------------------------------------------- quick setup

class CVMCmdQSet : public CVMCmd {
public:
    CVMCmdQSet() : CVMCmd(5, PA_QSET, VM_NO_CODE) {}
    long Decode(CDataPacket& packet) override;
    void SetKindOfOperation(uint32_t kind) { m_kind = kind; }
    uint32_t GetKindOfOperation() const { return m_kind; }
    void SetSizeOfData(uint32_t size) { m_size = size; }
    uint32_t GetSizeOfData() const { return m_size; }

private:
    uint32_t m_kind = 0;
    uint32_t m_size = 0;
};

// ---------------------------------------------------------------- prompts

// Prompt kinds: 0-2 without a number, 3-7 and 16-25 with one, 130 a
// mailbox's without a number, 131-135 a mailbox's with one.
bool VMIsValidPromptKind(uint32_t kind);
bool VMPromptKindHasNumber(uint32_t kind);
bool VMPromptKindIsMailbox(uint32_t kind);

class CVMCmdList : public CVMCmdCodeOnly {
public:
    CVMCmdList() : CVMCmdCodeOnly(8, PA_LIST) {}
    void SetKindOfPrompt(uint32_t kind) { m_kind = kind; }
    uint32_t GetKindOfPrompt() const { return m_kind; }

private:
    uint32_t m_kind = 0;
};

class CVMCmdListCancel : public CVMCmdCodeOnly {
public:
    CVMCmdListCancel() : CVMCmdCodeOnly(27, PA_LIST_CANCEL) {}
};

class CVMCmdCall : public CVMCmd {
public:
    CVMCmdCall() : CVMCmd(9, PA_CALL, VM_NO_CODE) {}
    long Decode(CDataPacket& packet) override;
    void SetExtension(_VM::CString extension) { m_extension = std::move(extension); }
    _VM::CString GetExtension() const { return m_extension; }

protected:
    static int32_t DecodeBCD(const _VM::CString& text);

private:
    _VM::CString m_extension;
};

class CVMCmdPlayRecord : public CVMCmd {
public:
    // code: PA_PLAY, PA_REC or PA_STOP.
    explicit CVMCmdPlayRecord(uint32_t code) : CVMCmd(21, code, VM_NO_CODE) {}
    long Decode(CDataPacket& packet) override;
    void SetKindOfPrompt(uint32_t kind) { m_kind = kind; }
    uint32_t GetKindOfPrompt() const { return m_kind; }
    void SetPromptNumber(uint32_t number) { m_number = number; }
    uint32_t GetPromptNumber() const { return m_number; }

protected:
    CVMCmdPlayRecord(int classId, uint32_t code) : CVMCmd(classId, code, VM_NO_CODE) {}

    uint32_t m_kind = 0;
    uint32_t m_number = 0;
};

class CVMCmdPDel : public CVMCmdPlayRecord {
public:
    CVMCmdPDel() : CVMCmdPlayRecord(31, PA_PDEL) {}
};

class CVMCmdDone : public CVMCmdCodeOnly {
public:
    CVMCmdDone() : CVMCmdCodeOnly(23, PA_DONE) {}
};

// Sent by the PC to end the call, and by the unit when it ended it.
class CVMCmdCallDiscon : public CVMCmdCodeOnly {
public:
    CVMCmdCallDiscon() : CVMCmdCodeOnly(22, PA_CALL_DISCON, AP_CALL_DISCON) {}
};

class CVMCmdImpt : public CVMCmd {
public:
    CVMCmdImpt() : CVMCmd(10, PA_IMPT, VM_NO_CODE) {}
    // 5 also for a mailbox number of more than 8 digits (it has no 32-bit BCD form).
    long Decode(CDataPacket& packet) override;
    void SetKindOfPrompt(uint32_t kind) { m_kind = kind; }
    uint32_t GetKindOfPrompt() const { return m_kind; }
    void SetPromptNumber(uint32_t number) { m_number = number; }
    uint32_t GetPromptNumber() const { return m_number; }
    void SetMailboxNumber(uint32_t mailbox) { m_mailbox = mailbox; }
    uint32_t GetMailboxNumber() const { return m_mailbox; }
    void SetSizeOfData(uint32_t size) { m_size = size; }
    uint32_t GetSizeOfData() const { return m_size; }

protected:
    // The 32-bit BCD form of the number as a word.
    static int32_t DecodeBCD(uint32_t number);

private:
    uint32_t m_kind = 0;
    uint32_t m_number = 0;
    uint32_t m_mailbox = 0;
    uint32_t m_size = 0;
};

class CVMCmdImptCancel : public CVMCmdCodeOnly {
public:
    CVMCmdImptCancel() : CVMCmdCodeOnly(26, PA_IMPT_CANCEL) {}
};

class CVMCmdTurn : public CVMCmd {
public:
    CVMCmdTurn() : CVMCmd(11, PA_TURN, VM_NO_CODE) {}
    long Decode(CDataPacket& packet) override;
    void SetKindOfGuidance(uint32_t kind) { m_kind = kind; }
    uint32_t GetKindOfGuidance() const { return m_kind; }
    void SetGuidanceNumber(uint32_t number) { m_number = number; }
    uint32_t GetGuidanceNumber() const { return m_number; }
    void SetTurnOnOff(uint32_t onOff) { m_onOff = onOff; }
    uint32_t GetTurnOnOff(uint32_t = 0) const { return m_onOff; }

private:
    uint32_t m_kind = 0;
    uint32_t m_number = 0;
    uint32_t m_onOff = 0;
};

// ---------------------------------------------------------------- lines

class CVMCmdLMon : public CVMCmd {
public:
    CVMCmdLMon() : CVMCmd(12, PA_LMON, VM_NO_CODE) {}
    long Decode(CDataPacket& packet) override;
    void SetStartPortNumber(uint32_t port) { m_start = port; }
    uint32_t GetStartPortNumber() const { return m_start; }
    void SetEndPortNumber(uint32_t port) { m_end = port; }
    uint32_t GetEndPortNumber() const { return m_end; }

protected:
    CVMCmdLMon(int classId, uint32_t code) : CVMCmd(classId, code, VM_NO_CODE) {}
    // The port words: the whole range 0 to 23 goes as 0xFFFFFFFF, 0xFFFFFFFF.
    void PortWords(uint32_t& start, uint32_t& end) const;

    uint32_t m_start = 0;
    uint32_t m_end = 0;
};

class CVMCmdOnLn : public CVMCmdLMon {
public:
    CVMCmdOnLn() : CVMCmdLMon(13, PA_ONLN) {}
    long Decode(CDataPacket& packet) override;
    void SetMode(uint32_t mode) { m_mode = mode; }
    uint32_t GetMode() const { return m_mode; }

protected:
    CVMCmdOnLn(int classId, uint32_t code) : CVMCmdLMon(classId, code) {}
    uint32_t m_mode = 0;
};

class CVMCmdOfLn : public CVMCmdOnLn {
public:
    enum Type : uint32_t { OffLine = PA_OFLN, Cancel = PA_OFLN_CANCEL };
    explicit CVMCmdOfLn(Type type = OffLine) : CVMCmdOnLn(14, type) {}
    long Decode(CDataPacket& packet) override;
    void SetType(Type type) { m_pcCode = type; }
    Type GetType() const { return static_cast<Type>(m_pcCode); }
};

// ---------------------------------------------------------------- system

class CVMCmdTrac : public CVMCmd {
public:
    CVMCmdTrac() : CVMCmd(15, PA_TRAC, VM_NO_CODE) {}
    long Decode(CDataPacket& packet) override;
    void SetKindOfMotion(uint32_t kind) { m_kind = kind; }
    uint32_t GetKindOfMotion() const { return m_kind; }

private:
    uint32_t m_kind = 0;
};

// The acknowledgement in real-time-trace mode (packet type 3).
class CVMCmdTraceReturnOK : public CVMCmd {
public:
    CVMCmdTraceReturnOK() : CVMCmd(29, PA_TRACE_RETURN_OK, VM_NO_CODE) {}
    long Decode(CDataPacket& packet) override;
};

class CVMCmdReset : public CVMCmdCodeOnly {
public:
    CVMCmdReset() : CVMCmdCodeOnly(16, PA_RESET) {}
};

class CVMCmdRebt : public CVMCmd {
public:
    enum Mode : uint32_t { Reboot = PA_REBT, Cancel = PA_REBT_CANCEL };
    explicit CVMCmdRebt(Mode mode = Reboot) : CVMCmd(17, mode, VM_NO_CODE) {}
    long Decode(CDataPacket& packet) override;
    void SetMode(Mode mode) { m_pcCode = mode; }
    Mode GetMode() const { return static_cast<Mode>(m_pcCode); }
    void SetKindOfReboot(uint32_t kind) { m_kind = kind; }
    uint32_t GetKindOfReboot() const { return m_kind; }

private:
    uint32_t m_kind = 0;
};

class CVMCmdDiag : public CVMCmd {
public:
    CVMCmdDiag() : CVMCmd(18, PA_DIAG, VM_NO_CODE) {}
    long Decode(CDataPacket& packet) override;
    void SetKindOfDiagnostic(uint32_t kind) { m_kind = kind; }
    uint32_t GetKindOfDiagnostic() const { return m_kind; }

private:
    uint32_t m_kind = 0;
};

class CVMCmdVers : public CVMCmdCodeOnly {
public:
    CVMCmdVers() : CVMCmdCodeOnly(19, PA_VERS) {}
};

// A console command line: the text's bytes follow the code without a
// terminator. Decode pauses for the pause set (3 s by default) before it
// returns, so that the command leaves that long after it was handed over.
class CVMCmdCmnd : public CVMCmd {
public:
    CVMCmdCmnd() : CVMCmd(30, PA_CMND, VM_NO_CODE), m_pauseMs(DefaultPauseMs()) {}
    // 5 when the text does not fit the 16-bit length field.
    long Decode(CDataPacket& packet) override;
    void SetCommand(const char* command) { m_command = command; }
    const _VM::CString& GetCommand() const { return m_command; }
    void SetPauseMs(uint32_t ms) { m_pauseMs = ms; }
    uint32_t GetPauseMs() const { return m_pauseMs; }
    static uint32_t DefaultPauseMs() { return 3000; }

private:
    _VM::CString m_command;
    uint32_t m_pauseMs;
};

class CVMCmdRepClr : public CVMCmd {
public:
    CVMCmdRepClr() : CVMCmd(37, PA_REP_CLR, VM_NO_CODE) {}
    long Decode(CDataPacket& packet) override;
    void SetReportNo(int32_t report) { m_report = report; }
    int32_t GetReportNo() const { return m_report; }

private:
    int32_t m_report = -1;
};

class CVMCmdCountryCode : public CVMCmdCodeOnly {
public:
    CVMCmdCountryCode() : CVMCmdCodeOnly(34, PA_COUNTRY_CODE) {}
};

// The process-wide unit model value (-1 until set).
void SetQuenbrookESQModel(int model);
int GetQuenbrookESQModel();

// The product check at connection start carries the tag of the unit model:
// models -1 (not set) and 2 (and any other value) send kProductTagDefault,
// model 1 sends kProductTagModel1.
class CVMCmdProductCheck : public CVMCmd {
public:
    static constexpr uint32_t kProductTagDefault = 0x32555056u;  // bytes 'V' 'P' 'U' '2'
    static constexpr uint32_t kProductTagModel1 = 0x31555056u;   // bytes 'V' 'P' 'U' '1'
    static uint32_t TagForModel(int model);

    CVMCmdProductCheck() : CVMCmd(21, PA_PRODUCT_CHECK, VM_NO_CODE) {}
    long Decode(CDataPacket& packet) override;
};

class CVMCmdCDCK : public CVMCmdCodeOnly {
public:
    CVMCmdCDCK() : CVMCmdCodeOnly(39, PA_CDCK) {}
};

class CVMCmdLvSet : public CVMCmd {
public:
    CVMCmdLvSet() : CVMCmd(44, PA_LVSET, VM_NO_CODE) {}
    long Decode(CDataPacket& packet) override;
    void SetUserLevel(int32_t level) { m_level = level; }
    int32_t GetUserLevel() const { return m_level; }
    void SetFirstLevelParameter(int32_t value) { m_first = value; }
    int32_t GetFirstLevelParameter() const { return m_first; }
    void SetSecondLevelParameter(int32_t value) { m_second = value; }
    int32_t GetSecondLevelParameter() const { return m_second; }

private:
    int32_t m_level = -1;
    int32_t m_first = -1;
    int32_t m_second = -1;
};

// ---------------------------------------------------------------- answers from the unit

// Base of the answers only the unit sends: Decode writes nothing and returns 0.
class CVMCmdUnitAnswer : public CVMCmd {
public:
    long Decode(CDataPacket& packet) override { return vmproto::kResultOk; }

protected:
    CVMCmdUnitAnswer(int classId, uint32_t unitCode) : CVMCmd(classId, VM_NO_CODE, unitCode) {}
};

class CVMCmdPRSReturnOK : public CVMCmdUnitAnswer {
public:
    CVMCmdPRSReturnOK() : CVMCmdUnitAnswer(24, AP_PRS_RETURN_OK) {}
    long Encode(const void* bytes, unsigned int length) override;
    int32_t GetInReplyTo() const { return m_inReplyTo; }
    int32_t GetPromptSize() const { return m_promptSize; }

private:
    int32_t m_inReplyTo = 0;
    int32_t m_promptSize = 0;
};

// Payload {0x80001001, error code, in reply to}.
class CVMCmdPRSReturnNG : public CVMCmdUnitAnswer {
public:
    CVMCmdPRSReturnNG() : CVMCmdUnitAnswer(25, AP_PRS_RETURN_NG) {}
    long Encode(const void* bytes, unsigned int length) override;
    int32_t GetInReplyTo() const { return m_inReplyTo; }
    uint32_t GetErrorCode() const { return m_error; }

private:
    uint32_t m_error = 0;
    int32_t m_inReplyTo = 0;
};

class CVMCmdCountryReturnOK : public CVMCmdUnitAnswer {
public:
    CVMCmdCountryReturnOK() : CVMCmdUnitAnswer(35, AP_COUNTRY_RETURN_OK) {}
    long Encode(const void* bytes, unsigned int length) override;
    const _VM::CString& GetMainProgramVersion() const { return m_version; }
    uint32_t GetCountryCode() const { return m_country; }
    // The three further values, payload bytes 10, 9 and 8.
    uint32_t GetValue(int index) const { return index >= 0 && index < 3 ? m_values[index] : 0; }

private:
    _VM::CString m_version;
    uint32_t m_country = 0;
    uint32_t m_values[3] = {0, 0, 0};
};

class CVMCmdCountryReturnNG : public CVMCmdUnitAnswer {
public:
    CVMCmdCountryReturnNG() : CVMCmdUnitAnswer(36, AP_COUNTRY_RETURN_NG) {}
    long Encode(const void* bytes, unsigned int length) override;
    uint32_t GetErrorWord() const { return m_error; }

private:
    uint32_t m_error = 0;
};

class CVMCmdCDCK_RETURN_OK : public CVMCmdUnitAnswer {
public:
    static constexpr unsigned int kCardDataSize = 24;
    CVMCmdCDCK_RETURN_OK();
    long Encode(const void* bytes, unsigned int length) override;
    const unsigned char* GetCardData() const { return m_cardData; }

private:
    unsigned char m_cardData[kCardDataSize];
};

class CVMCmdLvSetReturnOK : public CVMCmdUnitAnswer {
public:
    CVMCmdLvSetReturnOK() : CVMCmdUnitAnswer(43, AP_LVSET_RETURN_OK) {}
    long Encode(const void* bytes, unsigned int length) override;
};

class CVMCmdLvSetReturnNG : public CVMCmdUnitAnswer {
public:
    CVMCmdLvSetReturnNG() : CVMCmdUnitAnswer(42, AP_LVSET_RETURN_NG) {}
    long Encode(const void* bytes, unsigned int length) override;
};
