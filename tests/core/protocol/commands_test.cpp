// Payloads the command classes write and the answers they parse.

#include "core/protocol/commands.h"
#include "support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

using namespace cptest;

namespace {

// Spells out raw bytes in the tables, beside the 32-bit words that Words produces. Join puts both
// kinds together into one expected payload.
Bytes B(std::initializer_list<uint8_t> bytes) {
    return Bytes(bytes);
}

struct DecodeCase {
    // Becomes part of the generated test name, so it must be unique in the table and contain only
    // letters, digits and underscores, or GoogleTest rejects it.
    std::string name;
    // A factory instead of a finished command, so the shared static table holds no command objects
    // and each test run builds its own.
    std::function<SPtr<CVMCmd>()> make;
    // The code Decode must return. Zero means the packet was written, and any other value means it
    // was refused and the packet must stay untouched.
    long result;
    Bytes payload;  // expected payload when result is 0
    // Rows that leave this out expect an ordinary command packet. Only the rows that end in
    // VM_PACKET_TRACE_COMMAND override it.
    short type = VM_PACKET_COMMAND;
};

// Returns a factory that default-constructs a T, lets configure set its fields and hands it out as
// the base type. The lambda keeps its own copy of configure, since it runs long after this call
// has returned. Commands that need a constructor argument, such as the Cancel variants, cannot use
// it and write their factory in the row.
template <class T, class F>
std::function<SPtr<CVMCmd>()> Make(F configure) {
    return [configure] {
        auto command = MakeSPtr<T>();
        configure(*command);
        return SPtr<CVMCmd>(command);
    };
}

// For commands that are sent just as constructed, which also pins down their default field values.
template <class T>
std::function<SPtr<CVMCmd>()> Plain() {
    return Make<T>([](T&) {});
}

// The table is built on the first call and then kept, so it is ready whenever test registration
// asks for it, independent of the order in which static objects are initialised.
const std::vector<DecodeCase>& DecodeCases() {
    // Mailbox texts take four bytes filled with F, so "123" is 12 3F FF FF and "1234567890" is cut
    // to 12 34 56 78. WriteChanged sends the same four bytes in reverse: "5" is FF FF FF 5F. The
    // import command takes a number and swaps the nibbles instead, so 1234 is 00 00 21 43. Ports 0
    // to 23 turn into two 0xFFFFFFFF words for the on-line and off-line commands, but 0 to 22 are
    // sent as given, and the monitor command sends even the full range as numbers.
    static const std::vector<DecodeCase> cases = {
        // Table read and report clearing.
        {"ReadMailboxText", Make<CVMCmdRead>([](auto& c) { c.SetTableID(1); c.SetMailboxNumber("123"); }), 0,
         Join({Words({0x03, 1}), B({0x12, 0x3F, 0xFF, 0xFF})})},
        {"ReadAllMailboxes", Make<CVMCmdRead>([](auto& c) { c.SetTableID(1); c.SetAllMailboxes(1); }), 0, Words({0x03, 1, 0xFFFFFFFF})},
        {"ReadTableOnly", Make<CVMCmdRead>([](auto& c) { c.SetTableID(1); }), 0, Words({0x03, 1})},
        {"ReadMailboxWinsOverAll", Make<CVMCmdRead>([](auto& c) { c.SetTableID(2); c.SetMailboxNumber("7"); c.SetAllMailboxes(1); }), 0,
         Join({Words({0x03, 2}), B({0x7F, 0xFF, 0xFF, 0xFF})})},
        {"ReadLongMailboxStaysInFourBytes", Make<CVMCmdRead>([](auto& c) { c.SetTableID(1); c.SetMailboxNumber("1234567890"); }), 0,
         Join({Words({0x03, 1}), B({0x12, 0x34, 0x56, 0x78})})},
        {"ClearReportMailbox", Make<CVMCmdClearReport>([](auto& c) { c.SetTableID(5); c.SetMailboxNumber("42"); }), 0,
         Join({Words({0x21, 5}), B({0x42, 0xFF, 0xFF, 0xFF})})},
        {"ClearReportAll", Make<CVMCmdClearReport>([](auto& c) { c.SetTableID(5); c.SetAllMailboxes(1); }), 0, Words({0x21, 5, 0xFFFFFFFF})},
        // Table write.
        {"WriteAdminKey", Make<CVMCmdWrite>([](auto& c) { c.SetTableID(0); c.SetKeyParameter(6); c.SetSizeOfData(16784); }), 0,
         Words({0x04, 0, 6, 16784})},
        {"WriteMailboxDelete", Make<CVMCmdWrite>([](auto& c) { c.SetTableID(1); c.SetDeleteMailboxMode(1); c.SetSizeOfData(12); }), 0,
         Words({0x04, 1, 0x0000FFFE, 12})},
        {"WriteMailbox", Make<CVMCmdWrite>([](auto& c) { c.SetTableID(1); c.SetSizeOfData(1704); }), 0, Words({0x04, 1, 0xFFFFFFFF, 1704})},
        {"WriteOtherTableIgnoresKey", Make<CVMCmdWrite>([](auto& c) { c.SetTableID(52); c.SetKeyParameter(6); c.SetSizeOfData(8); }), 0,
         Words({0x04, 52, 0xFFFFFFFF, 8})},
        {"WriteTraceMode", Make<CVMCmdWrite>([](auto& c) { c.SetTableID(14); c.SetRealtimeTraceMode(1); c.SetSizeOfData(4); }), 0,
         Words({0x04, 14, 0xFFFFFFFF, 4}), VM_PACKET_TRACE_COMMAND},
        {"WriteDefaultTableRefused", Plain<CVMCmdWrite>(), 18, {}},
        {"WriteTable10Refused", Make<CVMCmdWrite>([](auto& c) { c.SetTableID(10); }), 18, {}},
        {"WriteTable53Refused", Make<CVMCmdWrite>([](auto& c) { c.SetTableID(53); }), 18, {}},
        {"WriteChanged", Make<CVMCmdWriteChanged>([](auto& c) { c.SetOldMailboxNumber("1234"); c.SetSizeOfData(1536); }), 0,
         Join({Words({0x39, 1}), B({0xFF, 0xFF, 0x34, 0x12}), Words({1536})})},
        {"WriteChangedIgnoresTraceMode", Make<CVMCmdWriteChanged>([](auto& c) { c.SetOldMailboxNumber("5"); c.SetRealtimeTraceMode(1); }), 0,
         Join({Words({0x39, 1}), B({0xFF, 0xFF, 0xFF, 0x5F}), Words({0})})},
        {"WriteCancel", Plain<CVMCmdWriteCancel>(), 0, Words({0x20})},
        {"Connect", Make<CVMCmdCnct>([](auto& c) { c.SetSizeOfData(24); }), 0, Words({0x05, 24})},
        // Backup.
        {"BackupKind1Item2", Make<CVMCmdMkBkup>([](auto& c) { c.SetKindOfData(1); c.SetKindOfItem(2); }), 0, Words({0x06, 1, 2})},
        {"BackupKind1Item3Refused", Make<CVMCmdMkBkup>([](auto& c) { c.SetKindOfData(1); c.SetKindOfItem(3); }), 5, {}},
        {"BackupKind2", Make<CVMCmdMkBkup>([](auto& c) { c.SetKindOfData(2); c.SetKindOfItem(99); }), 0, Words({0x06, 2})},
        {"BackupKind3Item17", Make<CVMCmdMkBkup>([](auto& c) { c.SetKindOfData(3); c.SetKindOfItem(17); }), 0, Words({0x06, 3, 17})},
        {"BackupKind3Item8Refused", Make<CVMCmdMkBkup>([](auto& c) { c.SetKindOfData(3); c.SetKindOfItem(8); }), 5, {}},
        {"BackupKind4Mailboxes", Make<CVMCmdMkBkup>([](auto& c) { c.SetKindOfData(4); c.SetKindOfItem(131); c.SetMailboxes("100"); }), 0,
         Join({Words({0x06, 4, 131}), B({0x10, 0x0F, 0xFF, 0xFF})})},
        {"BackupKind4Item129Refused", Make<CVMCmdMkBkup>([](auto& c) { c.SetKindOfData(4); c.SetKindOfItem(129); }), 5, {}},
        {"BackupKind5", Make<CVMCmdMkBkup>([](auto& c) { c.SetKindOfData(5); c.SetMailboxes("100"); }), 0,
         Join({Words({0x06, 5}), B({0x10, 0x0F, 0xFF, 0xFF})})},
        {"BackupKind6Refused", Make<CVMCmdMkBkup>([](auto& c) { c.SetKindOfData(6); }), 5, {}},
        {"BackupCancel", [] { return SPtr<CVMCmd>(MakeSPtr<CVMCmdMkBkup>(CVMCmdMkBkup::Cancel)); }, 0, Words({0x1D, 0})},
        // Restore.
        {"RestoreKind1Item7", Make<CVMCmdRStr>([](auto& c) { c.SetKindOfData(1); c.SetKindOfItem(7); c.SetSizeOfData(300); }), 0,
         Words({0x08, 1, 7, 300})},
        {"RestoreKind1Item8Refused", Make<CVMCmdRStr>([](auto& c) { c.SetKindOfData(1); c.SetKindOfItem(8); }), 5, {}},
        {"RestoreKind2", Make<CVMCmdRStr>([](auto& c) { c.SetKindOfData(2); c.SetSizeOfData(77); }), 0, Words({0x08, 2, 77})},
        {"RestoreKind3", Make<CVMCmdRStr>([](auto& c) { c.SetKindOfData(3); c.SetKindOfItem(25); c.SetSizeOfData(5); }), 0,
         Words({0x08, 3, 25, 5})},
        {"RestoreKind4", Make<CVMCmdRStr>([](auto& c) { c.SetKindOfData(4); c.SetKindOfItem(135); c.SetMailboxes("12"); c.SetSizeOfData(9); }), 0,
         Join({Words({0x08, 4, 135}), B({0x12, 0xFF, 0xFF, 0xFF}), Words({9})})},
        {"RestoreKind5", Make<CVMCmdRStr>([](auto& c) { c.SetKindOfData(5); c.SetMailboxes("*1"); c.SetSizeOfData(3); }), 0,
         Join({Words({0x08, 5}), B({0xA1, 0xFF, 0xFF, 0xFF}), Words({3})})},
        {"RestoreCancel", [] { return SPtr<CVMCmd>(MakeSPtr<CVMCmdRStr>(CVMCmdRStr::Cancel)); }, 0, Words({0x1E, 0})},
        {"RestorePassword", Plain<CVMCmdRstrPassword>(), 0, Words({0x28})},
        // Quick setup.
        {"QuickSetupKind3", Make<CVMCmdQSet>([](auto& c) { c.SetKindOfOperation(3); c.SetSizeOfData(6); }), 0, Words({0x07, 3, 6})},
        {"QuickSetupKind2", Make<CVMCmdQSet>([](auto& c) { c.SetKindOfOperation(2); c.SetSizeOfData(6); }), 0, Words({0x07, 2})},
        {"QuickSetupKind6Refused", Make<CVMCmdQSet>([](auto& c) { c.SetKindOfOperation(6); }), 5, {}},
        // Prompts.
        {"ListSendsCodeOnly", Make<CVMCmdList>([](auto& c) { c.SetKindOfPrompt(5); }), 0, Words({0x09})},
        {"ListCancel", Plain<CVMCmdListCancel>(), 0, Words({0x26})},
        {"CallExtension", Make<CVMCmdCall>([](auto& c) { c.SetExtension("205"); }), 0, Join({Words({0x0A}), B({0x20, 0x5F, 0xFF, 0xFF})})},
        {"CallEmptyExtension", Plain<CVMCmdCall>(), 0, Words({0x0A, 0xFFFFFFFF})},
        {"PlayNumbered", [] { auto c = MakeSPtr<CVMCmdPlayRecord>(PA_PLAY); c->SetKindOfPrompt(3); c->SetPromptNumber(7); return SPtr<CVMCmd>(c); },
         0, Words({0x0B, 3, 7})},
        {"RecordUnnumberedSendsZero", [] { auto c = MakeSPtr<CVMCmdPlayRecord>(PA_REC); c->SetKindOfPrompt(1); c->SetPromptNumber(7); return SPtr<CVMCmd>(c); },
         0, Words({0x0C, 1, 0})},
        {"StopMailboxPrompt", [] { auto c = MakeSPtr<CVMCmdPlayRecord>(PA_STOP); c->SetKindOfPrompt(130); c->SetPromptNumber(4); return SPtr<CVMCmd>(c); },
         0, Words({0x0D, 130, 0})},
        {"PlayKind8Refused", [] { auto c = MakeSPtr<CVMCmdPlayRecord>(PA_PLAY); c->SetKindOfPrompt(8); return SPtr<CVMCmd>(c); }, 5, {}},
        {"PlayKind26Refused", [] { auto c = MakeSPtr<CVMCmdPlayRecord>(PA_PLAY); c->SetKindOfPrompt(26); return SPtr<CVMCmd>(c); }, 5, {}},
        {"PlayKind136Refused", [] { auto c = MakeSPtr<CVMCmdPlayRecord>(PA_PLAY); c->SetKindOfPrompt(136); return SPtr<CVMCmd>(c); }, 5, {}},
        {"DeletePrompt", Make<CVMCmdPDel>([](auto& c) { c.SetKindOfPrompt(131); c.SetPromptNumber(2); }), 0, Words({0x23, 131, 2})},
        {"DeletePromptKind129Refused", Make<CVMCmdPDel>([](auto& c) { c.SetKindOfPrompt(129); }), 5, {}},
        {"Done", Plain<CVMCmdDone>(), 0, Words({0x0E})},
        {"CallDisconnect", Plain<CVMCmdCallDiscon>(), 0, Words({0x0F})},
        {"ImportSystemPrompt", Make<CVMCmdImpt>([](auto& c) { c.SetKindOfPrompt(2); c.SetPromptNumber(9); c.SetMailboxNumber(55); c.SetSizeOfData(1000); }),
         0, Words({0x10, 2, 0, 0xFFFFFFFF, 1000})},
        {"ImportMailboxPrompt", Make<CVMCmdImpt>([](auto& c) { c.SetKindOfPrompt(131); c.SetPromptNumber(2); c.SetMailboxNumber(1234); c.SetSizeOfData(50); }),
         0, Join({Words({0x10, 131, 2}), B({0x00, 0x00, 0x21, 0x43}), Words({50})})},
        {"ImportKind9Refused", Make<CVMCmdImpt>([](auto& c) { c.SetKindOfPrompt(9); }), 5, {}},
        {"ImportNineDigitMailboxRefused", Make<CVMCmdImpt>([](auto& c) { c.SetKindOfPrompt(130); c.SetMailboxNumber(123456789); }), 5, {}},
        {"ImportCancel", Plain<CVMCmdImptCancel>(), 0, Words({0x27})},
        {"TurnPrompt", Make<CVMCmdTurn>([](auto& c) { c.SetKindOfGuidance(16); c.SetGuidanceNumber(3); c.SetTurnOnOff(1); }), 0,
         Words({0x11, 16, 3, 1})},
        {"TurnKind15Refused", Make<CVMCmdTurn>([](auto& c) { c.SetKindOfGuidance(15); }), 5, {}},
        {"TurnKind26Refused", Make<CVMCmdTurn>([](auto& c) { c.SetKindOfGuidance(26); }), 5, {}},
        // Lines.
        {"MonitorAllPortsSentAsNumbers", Make<CVMCmdLMon>([](auto& c) { c.SetStartPortNumber(0); c.SetEndPortNumber(23); }), 0, Words({0x12, 0, 23})},
        {"MonitorReversedRefused", Make<CVMCmdLMon>([](auto& c) { c.SetStartPortNumber(5); c.SetEndPortNumber(4); }), 5, {}},
        {"OnLineAllPorts", Make<CVMCmdOnLn>([](auto& c) { c.SetStartPortNumber(0); c.SetEndPortNumber(23); c.SetMode(1); }), 0,
         Words({0x13, 0xFFFFFFFF, 0xFFFFFFFF})},
        {"OnLinePart", Make<CVMCmdOnLn>([](auto& c) { c.SetStartPortNumber(0); c.SetEndPortNumber(22); }), 0, Words({0x13, 0, 22})},
        {"OnLineReversedRefused", Make<CVMCmdOnLn>([](auto& c) { c.SetStartPortNumber(5); c.SetEndPortNumber(4); }), 5, {}},
        {"OffLineAllPorts", Make<CVMCmdOfLn>([](auto& c) { c.SetMode(1); c.SetStartPortNumber(0); c.SetEndPortNumber(23); }), 0,
         Words({0x14, 1, 0xFFFFFFFF, 0xFFFFFFFF})},
        {"OffLineCancel", [] { auto c = MakeSPtr<CVMCmdOfLn>(CVMCmdOfLn::Cancel); c->SetStartPortNumber(3); c->SetEndPortNumber(3); return SPtr<CVMCmd>(c); },
         0, Words({0x15, 3, 3})},
        {"OffLineReversedRefused", Make<CVMCmdOfLn>([](auto& c) { c.SetStartPortNumber(9); c.SetEndPortNumber(2); }), 5, {}},
        // System.
        {"Trace3", Make<CVMCmdTrac>([](auto& c) { c.SetKindOfMotion(3); }), 0, Words({0x16, 3})},
        {"Trace4Refused", Make<CVMCmdTrac>([](auto& c) { c.SetKindOfMotion(4); }), 5, {}},
        {"TraceAcknowledge", Plain<CVMCmdTraceReturnOK>(), 0, Words({0x24}), VM_PACKET_TRACE_COMMAND},
        {"Reset", Plain<CVMCmdReset>(), 0, Words({0x17})},
        {"Reboot", Make<CVMCmdRebt>([](auto& c) { c.SetKindOfReboot(2); }), 0, Words({0x18, 2})},
        {"RebootCancel", Make<CVMCmdRebt>([](auto& c) { c.SetMode(CVMCmdRebt::Cancel); }), 0, Words({0x19, 0})},
        {"Diagnostic", Make<CVMCmdDiag>([](auto& c) { c.SetKindOfDiagnostic(4); }), 0, Words({0x1A, 4})},
        {"Versions", Plain<CVMCmdVers>(), 0, Words({0x1B})},
        {"ReportClear", Make<CVMCmdRepClr>([](auto& c) { c.SetReportNo(3); }), 0, Words({0x21, 3, 0xFFFFFFFF, 0xFFFFFFFF})},
        {"ReportClearDefault", Plain<CVMCmdRepClr>(), 0, Words({0x21, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF})},
        {"CountryCode", Plain<CVMCmdCountryCode>(), 0, Words({0x36})},
        {"CardCheck", Plain<CVMCmdCDCK>(), 0, Words({0x38})},
        {"UserLevelDefault", Plain<CVMCmdLvSet>(), 0, Words({0x3A, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF})},
        {"UserLevel", Make<CVMCmdLvSet>([](auto& c) { c.SetUserLevel(2); c.SetFirstLevelParameter(5); c.SetSecondLevelParameter(6); }), 0,
         Words({0x3A, 2, 5, 6})},
        // The common answers sent by the PC.
        {"ReadyFromPC", Plain<CVMCmdReady>(), 0, Words({0x02})},
        {"ReturnOKWithoutData", Plain<CVMCmdReturnOK>(), 0, Words({0x00})},
        {"ReturnOKWithData", Make<CVMCmdReturnOK>([](auto& c) { c.SetSizeOfData(508); }), 0, Words({0x00, 0x1FC})},
        {"ReturnNGWithoutPort", Make<CVMCmdReturnNG>([](auto& c) { c.SetErrorCode(3); }), 0, Words({0x01, 3})},
        {"ReturnNGWithPort", Make<CVMCmdReturnNG>([](auto& c) { c.SetErrorCode(3); c.SetPortNo(7); }), 0, Words({0x01, 3, 7})},
        {"ReadyFromUnitDirection", Make<CVMCmdReady>([](auto& c) { c.SetDirection(0); }), 0, Words({0x80000002})},
        {"OtherDirectionWritesNoCode", Make<CVMCmdVers>([](auto& c) { c.SetDirection(7); }), 0, Words({0xFFFFFFFF})},
    };
    // The last rows change the direction. Zero selects the unit's code with the top bit set,
    // 0x80000002 for ready, and a value without a code, such as 7, puts 0xFFFFFFFF where the code
    // belongs while Decode still returns 0. Several rows set fields the chosen kind does not use,
    // to prove they stay out of the payload: the prompt number 7 of an unnumbered recording is
    // sent as 0, and mailbox 55 of a system prompt import as 0xFFFFFFFF.
    return cases;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DecodeCase. Without it a failing case would be printed as a dump of the object's bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class CoreProtocolCommandDecode : public ::testing::TestWithParam<DecodeCase> {};

// Runs one table row. The packet is filled with known content first, so the same setup proves both
// that a refusal changes nothing and that a success replaces the old type, size and bytes.
TEST_P(CoreProtocolCommandDecode, WritesExactPacket) {
    const DecodeCase& c = GetParam();
    SPtr<CVMCmd> command = c.make();
    CDataPacket packet;
    // A refused command leaves the packet as it was.
    ASSERT_TRUE(packet.AllocatePacket(2));
    // Type 9 and the bytes AB CD are markers that differ from what a successful row expects. If a
    // command wrote its type or code before checking its fields, the comparison with the snapshot
    // would fail.
    packet.SetPacketType(9);
    packet.GetPayload()[0] = 0xAB;
    packet.GetPayload()[1] = 0xCD;
    // Must be taken after the markers are set and before Decode runs, because it is the reference
    // for refused commands.
    const Bytes before = PacketBytes(packet);

    ASSERT_EQ(command->Decode(packet), c.result);
    // The expected payload has no meaning for a refusal, so the checks below must not run for it.
    if (c.result != 0) {
        EXPECT_EQ(PacketBytes(packet), before);
        return;
    }
    EXPECT_EQ(packet.GetPacketType(), c.type);
    // The packet reports its payload size as a short, so the expected size is brought to the same
    // type.
    EXPECT_EQ(packet.GetPayloadSize(), static_cast<short>(c.payload.size()));
    // Compared as hex text so that a mismatch shows readable bytes.
    EXPECT_EQ(Hex(PayloadBytes(packet)), Hex(c.payload));
    // The whole packet is four bytes longer than its payload. A bare code word makes 8 bytes, and
    // a code with one parameter makes 12.
    EXPECT_EQ(packet.GetEntireSize(), c.payload.size() + 4);
}

// Uses the row name in place of GoogleTest's running index, so a single command can be picked with
// a test filter and keeps its name when rows are added.
INSTANTIATE_TEST_SUITE_P(AllClasses, CoreProtocolCommandDecode, ::testing::ValuesIn(DecodeCases()),
                         [](const auto& info) { return info.param.name; });

TEST(CoreProtocolCommand, ProductCheckTagFollowsUnitModel) {
    // The model is state outside this test, so it is read before the loop and put back at the end
    // for the tests that follow.
    const int saved = GetQuenbrookESQModel();
    struct Row {
        int model;
        uint32_t tag;
    };
    // Only model 1 has a tag of its own. Model 2 and the value -1 both get the default tag.
    for (const Row& row :
         {Row{-1, CVMCmdProductCheck::kProductTagDefault}, Row{2, CVMCmdProductCheck::kProductTagDefault},
          Row{1, CVMCmdProductCheck::kProductTagModel1}}) {
        SCOPED_TRACE(row.model);
        // Set before the command is built, so the result does not depend on whether the tag is
        // fetched at construction or in Decode.
        SetQuenbrookESQModel(row.model);
        CVMCmdProductCheck check;
        CDataPacket packet;
        ASSERT_EQ(check.Decode(packet), 0);
        EXPECT_EQ(PayloadBytes(packet), Words({0x37, row.tag}));
    }
    // If the two tags were equal, the loop above would pass even when the model was ignored.
    EXPECT_NE(CVMCmdProductCheck::kProductTagDefault, CVMCmdProductCheck::kProductTagModel1);
    SetQuenbrookESQModel(saved);
}

TEST(CoreProtocolCommand, ConsoleCommandSendsTextBytesAfterItsPause) {
    // A fresh command leaves 3 s after it was handed over; a set pause replaces that.
    CVMCmdCmnd command;
    command.SetCommand("dir");
    CDataPacket packet;
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(command.Decode(packet), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
    EXPECT_EQ(packet.GetPacketType(), VM_PACKET_COMMAND);
    EXPECT_EQ(PayloadBytes(packet), Join({Words({0x1C}), B({'d', 'i', 'r'})}));

    command.SetPauseMs(60);
    start = std::chrono::steady_clock::now();
    ASSERT_EQ(command.Decode(packet), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));

    // A text that would not fit the 16-bit length field is refused.
    CVMCmdCmnd tooLong;
    tooLong.SetPauseMs(0);
    tooLong.SetCommand(std::string(0x7FFC, 'x').c_str());
    EXPECT_EQ(tooLong.Decode(packet), 5);
    tooLong.SetCommand(std::string(0x7FFB, 'x').c_str());
    EXPECT_EQ(tooLong.Decode(packet), 0);
    EXPECT_EQ(packet.GetPayloadSize(), 0x7FFF);
}

TEST(CoreProtocolCommand, CodesFollowDirection) {
    // A new command has the PC's direction and reports the plain code. Direction 0 switches to the
    // unit's code, 0x80000002, and 2 has no code, which shows as 0xFFFFFFFF.
    CVMCmdReady ready;
    EXPECT_EQ(ready.GetCommandID(), 0x02u);
    ready.SetDirection(0);
    EXPECT_EQ(ready.GetCommandID(), 0x80000002u);
    ready.SetDirection(2);
    EXPECT_EQ(ready.GetCommandID(), 0xFFFFFFFFu);

    CVMCmdCallDiscon discon;
    discon.SetDirection(0);
    EXPECT_EQ(discon.GetCommandID(), 0x8000000Fu);
    CVMCmdRead read;
    // A table read has no code in the unit's direction, so even the valid direction 0 gives
    // 0xFFFFFFFF.
    read.SetDirection(0);
    EXPECT_EQ(read.GetCommandID(), 0xFFFFFFFFu);
    // The default, 53, is a table number that the write command refuses with 18, so a write needs
    // its table set explicitly.
    EXPECT_EQ(CVMCmdRead().GetTableID(), 53u);
    // Two different classes share one class ID, so the ID alone does not identify the concrete
    // type.
    EXPECT_EQ(CVMCmdProductCheck().GetClassID(), CVMCmdPlayRecord(PA_PLAY).GetClassID());
}

TEST(CoreProtocolCommand, PackedFieldAccessors) {
    // The four packed bytes are returned as one integer with the first byte lowest: "123" packs to
    // 12 3F FF FF and reads as 0xFFFF3F12. Writing that integer with its low byte first restores
    // the packed order.
    EXPECT_EQ(static_cast<uint32_t>(CVMCmdRead::DecodeBCD("123")), 0xFFFF3F12u);
    EXPECT_EQ(static_cast<uint32_t>(CVMCmdRead::DecodeBCD("")), 0xFFFFFFFFu);
    CVMCmdMkBkup backup;
    backup.SetMailboxes("100");
    EXPECT_EQ(backup.GetMailboxes(), 0xFFFF0F10u);
}

TEST(CoreProtocolCommand, Names) {
    struct Row {
        uint32_t code;
        const char* name;
    };
    // Having a command class does not mean having a name: 0x39, sent by the write-changed command,
    // is "Unknown". Code 0x21 is sent by two classes and has one name, PA_REP_CLR. The value
    // 0xFFFFFFFF that stands for a missing code is also "Unknown".
    const Row rows[] = {
        {0x80000000u, "AP_RETURN_OK"},
        {0x8000000Fu, "AP_CALL_DISCON"},
        {0x39, "Unknown"},
        {0x29, "Unknown"},
        {0x27, "PA_IMPT_CANCEL"},
        {0x00, "PA_RETURN_OK"},
        {0x3A, "PA_LVSET"},
        {0x80001001u, "AP_PRS_RETURN_NG"},
        {0x8000002Fu, "AP_LVSET_RETURN_NG"},
        {0x21, "PA_REP_CLR"},
        {0xFFFFFFFFu, "Unknown"},
    };
    for (const Row& row : rows) EXPECT_EQ(GetCommandName(row.code).str(), row.name) << std::hex << row.code;
}

// ---------------------------------------------------------------- answers

struct EncodeCase {
    std::string name;
    // The complete answer, including the code word at its start, which selects the class to
    // create.
    Bytes payload;
    long result;
    int classId;  // when result is 0
    // May be left empty when the class ID and code say enough. The test then skips it.
    std::function<void(CVMCmd&)> check;
};

// Turns a check on a concrete class into one on the base class, so that all rows fit one table. T
// has to be named by the caller, because it cannot be deduced from a lambda that takes auto.
template <class T>
std::function<void(CVMCmd&)> Check(std::function<void(T&)> check) {
    return [check](CVMCmd& command) {
        auto* typed = dynamic_cast<T*>(&command);
        // Leaves only this lambda when it fails, which is enough to keep the null pointer from
        // being used. The assertion also requires that the lambda returns void.
        ASSERT_NE(typed, nullptr);
        check(*typed);
    };
}

const std::vector<EncodeCase>& EncodeCases() {
    // Length rules differ by answer. ReturnOK takes one optional data word and refuses anything
    // longer or a partial word with 5. ReturnNG needs its error word and may add a port. The
    // prompt OK answer is lenient: missing or partial words leave its fields at 0. Country and
    // level answers must have their exact length.
    static const std::vector<EncodeCase> cases = {
        {"ReturnOKCodeOnly", Words({0x80000000}), 0, 3,
         Check<CVMCmdReturnOK>([](auto& c) { EXPECT_EQ(c.GetSizeOfData(), 0u); })},
        {"ReturnOKDataWord", Words({0x80000000, 1536}), 0, 3,
         Check<CVMCmdReturnOK>([](auto& c) { EXPECT_EQ(c.GetSizeOfData(), 1536u); })},
        {"ReturnOKTooLong", Words({0x80000000, 1, 2}), 5, 0, {}},
        {"ReturnOKPartWord", Join({Words({0x80000000}), B({1, 2})}), 5, 0, {}},
        {"ReturnNGError", Words({0x80000001, 9}), 0, 4, Check<CVMCmdReturnNG>([](auto& c) {
             EXPECT_EQ(c.GetErrorCode(), 9u);
             // A port that was not sent reads as 0xFFFFFFFF, which keeps it distinct from port 0.
             EXPECT_EQ(c.GetPortNo(), 0xFFFFFFFFu);
         })},
        {"ReturnNGPort", Words({0x80000001, 9, 4}), 0, 4, Check<CVMCmdReturnNG>([](auto& c) {
             EXPECT_EQ(c.GetErrorCode(), 9u);
             EXPECT_EQ(c.GetPortNo(), 4u);
         })},
        {"ReturnNGCodeOnly", Words({0x80000001}), 5, 0, {}},
        {"ReturnNGPartPort", Join({Words({0x80000001, 9}), B({4, 0})}), 5, 0, {}},
        {"Ready", Words({0x80000002, 1, 2, 3}), 0, 2, {}},
        {"UnitCallDisconnect", Words({0x8000000F, 5}), 0, 22, {}},
        {"PromptOKReplyOnly", Words({0x80001000, 0x23}), 0, 24, Check<CVMCmdPRSReturnOK>([](auto& c) {
             EXPECT_EQ(c.GetInReplyTo(), 0x23);
             EXPECT_EQ(c.GetPromptSize(), 0);
         })},
        {"PromptOKWithSize", Words({0x80001000, 0x0B, 8000}), 0, 24, Check<CVMCmdPRSReturnOK>([](auto& c) {
             EXPECT_EQ(c.GetInReplyTo(), 0x0B);
             EXPECT_EQ(c.GetPromptSize(), 8000);
         })},
        {"PromptOKCodeOnly", Words({0x80001000}), 0, 24,
         Check<CVMCmdPRSReturnOK>([](auto& c) { EXPECT_EQ(c.GetInReplyTo(), 0); })},
        {"PromptOKPartWordIgnored", Join({Words({0x80001000}), B({7, 7})}), 0, 24,
         Check<CVMCmdPRSReturnOK>([](auto& c) { EXPECT_EQ(c.GetInReplyTo(), 0); })},
        {"PromptNGErrorThenReply", Words({0x80001001, 9, 0x0B}), 0, 25, Check<CVMCmdPRSReturnNG>([](auto& c) {
             // The error code comes first and the answered command second, whereas the prompt OK
             // answer starts with the answered command.
             EXPECT_EQ(c.GetErrorCode(), 9u);
             EXPECT_EQ(c.GetInReplyTo(), 0x0B);
         })},
        {"PromptNGShort", Words({0x80001001, 9}), 5, 0, {}},
        {"CountryOK", Join({Words({0x8000002B}), B({0x30, 0x31, 0x2E, 0x32, 0x04, 0x03, 0x02, 0x01})}), 0, 35,
         Check<CVMCmdCountryReturnOK>([](auto& c) {
             // The version text arrives back to front: the bytes 30 31 2E 32 are the characters 0
             // 1 . 2 and must read as "2.10". The following bytes 04 03 02 01 are also taken from
             // the end, giving country code 1 and then the values 2, 3 and 4.
             EXPECT_EQ(c.GetMainProgramVersion().str(), "2.10");
             EXPECT_EQ(c.GetCountryCode(), 1u);
             EXPECT_EQ(c.GetValue(0), 2u);
             EXPECT_EQ(c.GetValue(1), 3u);
             EXPECT_EQ(c.GetValue(2), 4u);
         })},
        {"CountryOKShort", Join({Words({0x8000002B}), B({1, 2, 3, 4, 5, 6, 7})}), 5, 0, {}},
        {"CountryOKLong", Words({0x8000002B, 1, 2, 3}), 5, 0, {}},
        {"CountryNG", Words({0x8000002C, 6}), 0, 36,
         Check<CVMCmdCountryReturnNG>([](auto& c) { EXPECT_EQ(c.GetErrorWord(), 6u); })},
        {"CountryNGLong", Words({0x8000002C, 6, 7}), 5, 0, {}},
        {"CardCheck", Join({Words({0x8000002D}), Bytes(24, 0x5A)}), 0, 40, Check<CVMCmdCDCK_RETURN_OK>([](auto& c) {
             EXPECT_EQ(Bytes(c.GetCardData(), c.GetCardData() + 24), Bytes(24, 0x5A));
         })},
        {"CardCheckShort", Join({Words({0x8000002D}), Bytes(23, 0x5A)}), 5, 0, {}},
        {"LevelOK", Words({0x8000002E}), 0, 43, {}},
        {"LevelOKLong", Words({0x8000002E, 0}), 5, 0, {}},
        {"LevelNG", Words({0x8000002F}), 0, 42, {}},
        {"LevelNGLong", Words({0x8000002F, 1}), 5, 0, {}},
        {"UnknownUnitCode", Words({0x80000003}), 13, 0, {}},
        {"PCCodeIsNoReply", Words({0x00000003, 1}), 13, 0, {}},
        {"NoWholeCodeWord", B({0x00, 0x00, 0x80}), 5, 0, {}},
        {"Empty", Bytes{}, 5, 0, {}},
    };
    // The closing rows separate two kinds of refusal. A whole code word that belongs to no known
    // answer gives 13, and that includes codes without the top bit, such as 0x00000003. Fewer than
    // four bytes hold no code at all and give 5.
    return cases;
}

void PrintTo(const EncodeCase& c, std::ostream* os) {
    *os << c.name;
}

class CoreProtocolAnswerEncode : public ::testing::TestWithParam<EncodeCase> {};

// Parses one row and checks either the refusal or the created command. Ownership passes to the
// caller on success, so the raw pointer is wrapped before anything else is checked.
TEST_P(CoreProtocolAnswerEncode, ParsesOrRefuses) {
    const EncodeCase& c = GetParam();
    // A heap copy of exactly the payload, so a read past it is caught by the sanitizer.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[c.payload.size() + 1]);
    std::copy(c.payload.begin(), c.payload.end(), exact.get());
    // Starts as a non-null value that must not be dereferenced, so the null check after a refusal
    // proves that the parser cleared the pointer itself.
    CVMCmd* raw = reinterpret_cast<CVMCmd*>(0x1);
    // An empty answer is passed as a null pointer with length 0, so the parser has to look at the
    // length before it reads.
    const long rc =
        VMEncodeUnitCommand(&raw, c.payload.empty() ? nullptr : exact.get(), static_cast<unsigned>(c.payload.size()));
    ASSERT_EQ(rc, c.result);
    if (rc != 0) {
        EXPECT_EQ(raw, nullptr);
        return;
    }
    // Takes over the reference the parser created without adding another. Wrapping it in a way
    // that counts again would leave the command at 2, and it would never be freed.
    SPtr<CVMCmd> command = SPtr<CVMCmd>::Adopt(raw);
    EXPECT_EQ(command->GetRefCount(), 1);
    EXPECT_EQ(command->GetClassID(), c.classId);
    // Parsed answers carry the unit's direction, and this is why GetCommandID below returns the
    // code with its top bit set.
    EXPECT_EQ(command->GetDirection(), 0);
    // Rebuilds the code from the payload, lowest byte first. Indexing four bytes is fine here
    // because shorter payloads were refused above.
    EXPECT_EQ(command->GetCommandID(),
              static_cast<uint32_t>(c.payload[0] | c.payload[1] << 8 | c.payload[2] << 16 | c.payload[3] << 24));
    if (c.check) c.check(*command);
}

INSTANTIATE_TEST_SUITE_P(AllAnswers, CoreProtocolAnswerEncode, ::testing::ValuesIn(EncodeCases()),
                         [](const auto& info) { return info.param.name; });

TEST(CoreProtocolCommand, AnswersSentByTheUnitOnlyWriteNothing) {
    CVMCmdPRSReturnOK ok;
    CDataPacket packet;
    // Success without output: Decode returns 0 but allocates no packet, so a caller cannot take 0
    // as a sign that there is something to send.
    EXPECT_EQ(ok.Decode(packet), 0);
    EXPECT_EQ(packet.GetPacket(), nullptr);
    // Commands of the PC accept any payload and keep their fields.
    CVMCmdRead read(4);
    // The temporary from Words lives until the end of the full expression, so its data stays valid
    // during the call. Its second word is 2, so a table ID still at 4 shows that the payload was
    // not stored.
    EXPECT_EQ(read.Encode(Words({1, 2}).data(), 8), 0);
    EXPECT_EQ(read.GetTableID(), 4u);
}

}  // namespace
