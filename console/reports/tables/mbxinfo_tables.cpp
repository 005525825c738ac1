/*
 * Unpacks mailbox records, byte by byte, into TMbxInfoReport and its detail tables.
 * WriteMailboxInfoRecords checks the slot's count and passes the records to
 * WriteMailboxInfoRecord, which checks the mailbox number, lets WriteMaster fill the master row
 * and its details, and then flushes the master to write the greeting row under its key. A
 * CReportTableRow names its parent, its table, its own key column and the column that links it to
 * the parent; most rows have no explicit store and are written when they end, so the scopes
 * matter. Numbers that do not convert either turn empty or end the record, depending on the field.
 */
#include "console/reports/tables/mbxinfo_tables.h"

#include "console/reports/report_field_readers.h"
#include "console/reports/report_fields.h"
#include "console/reports/report_table_rows.h"
#include "console/document/error_object.h"
#include "console/text/text_lookup.h"

#include <string>

namespace reports {

namespace {

using mbxinfo::Record;

constexpr char kAutomaticLogin[] = "REPORTS.MailboxInformationReport.AutomaticLogin";
constexpr char kTablePersonalService[] = "REPORTS.MailboxInformationReport.PersonalCustomService";
constexpr char kTableEmailOption[] = "REPORTS.MailboxInformationReport.EmailOption";

// A dial sequence that does not convert ends the record.
struct UnconvertedNumber {};

// Nothing is checked here: offset plus length must lie inside the record, which the fixed offsets
// of the callers have to ensure.
Field TableAt(Record r, size_t offset, size_t length) {
    return Field(r.data() + offset, length);
}

// Bit 0 is the lowest bit; the result also serves as 0 or 1 for integer columns.
bool TableBit(uint8_t byte, int bit) {
    return (byte >> bit) & 1;
}

int32_t TableInt(uint32_t v) {
    return static_cast<int32_t>(v);
}

// For numbers the record can do without: one that does not convert becomes an empty text and the
// record goes on.
std::string DialledOrEmpty(Record r, size_t offset, size_t length) {
    return DialSequenceText(TableAt(r, offset, length)).value_or(std::string());
}

// For the numbers that end the record when they do not convert; WriteMaster catches the throw and
// returns false.
std::string DialledOrStop(Record r, size_t offset, size_t length) {
    auto text = DialSequenceText(TableAt(r, offset, length));
    if (!text) throw UnconvertedNumber{};
    return *text;
}

void WriteCallTransferStatus(CReportTableRow& master, Record r) {
    CReportTableRow row(&master, "TCallTransferStatus", "", "MailboxNo");
    static const char* const kBits[] = {"CallBlockEnbl", "CallScreenEnbl",     "IntercomPageEnbl",    "BeepAccessEnbl",
                                        "TransfMbxEnbl", "PostTransfPageEnbl", "TransfCustomServEnbl"};
    // Bits 0 to 6 of byte 91 match kBits in order, so reordering the names would move flags to the
    // wrong columns.
    for (int i = 0; i < 7; ++i) row.Column(kBits[i]).SetInt(TableBit(r[91], i));
    // The custom service is held 0-based, 255 for none.
    if (r[92] != 255) row.Column("CustomServNo").SetInt(r[92] + 1);
    row.Column("TransfServiceEnbl").SetInt(TableBit(r[93], 6));
    // Bit 6 of byte 93 decides whether the number in bytes 95 to 110 is shown.
    // WriteIncompleteHandling reads the same byte and number again for its first set.
    if (TableBit(r[93], 6)) row.Column("DialNo").SetText(DialledOrEmpty(r, 95, 16));
}

// One incomplete call handling set: its flags byte, custom service byte and
// number.
void WriteCallTransferColumns(CReportTableRow& row, uint8_t flags, uint8_t service, const std::string& number) {
    const std::string enable = text::GetSectionListItem(kAutomaticLogin, "IDEnableDisable", 0);
    const std::string disable = text::GetSectionListItem(kAutomaticLogin, "IDEnableDisable", 1);
    static const char* const kBits[] = {"LeaveMsgEnbl",   "AltExtTransEnbl", "IntercomPageEnbl",
                                        "BeepAccessEnbl", "TransfOpEnbl",    "RetTopMenuEnbl"};
    // Bits 0 to 5 are stored as translated words, unlike bits 6 and 7 below, which go out as
    // booleans and decide whether the number and the service are filled in.
    for (int i = 0; i < 6; ++i) row.Column(kBits[i]).SetText(TableBit(flags, i) ? enable : disable);
    row.Column("TransfSpecNoEnbl").SetBool(TableBit(flags, 6));
    if (TableBit(flags, 6)) row.Column("CallTrsfTelNo").SetText(number);
    row.Column("TransfSpecCsEnbl").SetBool(TableBit(flags, 7));
    // The service is held 0-based with 255 for none: a byte of 4 is stored as 5. Without bit 7, or
    // with 255, the column stays unset.
    if (TableBit(flags, 7) && service != 255) row.Column("CstmServNo").SetInt(service + 1);
}

void WriteIncompleteHandling(CReportTableRow& master, Record r) {
    {
        // First set: flags in byte 93, service in byte 127, number in bytes 95 to 110. The block
        // ends this row before the second one begins.
        CReportTableRow row(&master, "TIncompleteHandlingFlag", "IDIncHandlingFlag", "MailboxNo");
        WriteCallTransferColumns(row, r[93], r[127], DialledOrEmpty(r, 95, 16));
    }
    // Second set: flags in byte 94, service in byte 128, number in bytes 111 to 126, directly
    // behind the first number.
    CReportTableRow row(&master, "TIncompleteCallHandlingBusy", "MailboxNo", "MailboxNo");
    WriteCallTransferColumns(row, r[94], r[128], DialledOrEmpty(r, 111, 16));
}

void WriteNotificationTimeSchedule(CReportTableRow& settings, const CReportRowKey& key,
                                   std::span<const uint8_t> entry) {
    // Writes seven rows under one notification setting, linked by the key the caller flushed. The
    // entry must reach byte 93, the last byte of the second frame on day index 6 (66 + 24 + 3).
    for (int d = 0; d < 7; ++d) {
        CReportTableRow row(&settings, "TNotificationTimeSchedule", "IDNotifTimeSchedule", "IDNotifSet", &key);
        // A frame takes four bytes: start hour, start minute, end hour, end minute. The seven
        // first frames fill bytes 38 to 65, the seven second frames bytes 66 to 93.
        const size_t f1 = 38 + 4 * static_cast<size_t>(d);
        const size_t f2 = 66 + 4 * static_cast<size_t>(d);
        // Order is DayNumber plus 1: day index 0 gives Order 7 and DayNumber 6, day index 1 gives
        // 1 and 0, so the first stored day sorts last.
        row.Column("Order").SetInt(d == 0 ? 7 : d);
        row.Column("DayNumber").SetInt((d + 6) % 7);
        // A frame not in use (start hour 240 or 255) holds no time of day:
        // its start and end stay empty.
        for (const size_t at : {f1, f2}) {
            const std::string frame = at == f1 ? "Frame1" : "Frame2";
            const bool used = entry[at] != 255 && entry[at] != 240;
            row.Column(frame + "Used").SetBool(used);
            if (!used) continue;
            row.Column(frame + "Start").SetDate(TimeOfDay(entry[at], entry[at + 1]).days);
            row.Column(frame + "End").SetDate(TimeOfDay(entry[at + 2], entry[at + 3]).days);
        }
    }
}

void WriteMessageWaitingNotification(CReportTableRow& master, Record r) {
    CReportTableRow row(&master, "TMessageWaitingNotification", "MailboxNo", "MailboxNo");
    // The coded values are stored as codes: the template shows their words.
    row.Column("MsgWaitLamp").SetInt(TableBit(r[129], 0));
    row.Column("PagerCallNo").SetInt(r[130]);
    row.Column("DevNotifUnrecvMeg").SetInt(TableBit(r[129], 2));
    // The three entries share one layout: type in byte 0, number in bytes 1 to 32, phone mode in
    // 33, use mode in 34, retries in 35, the two delays in 36 and 37, then the time frames.
    for (int e = 0; e < 3; ++e) {
        const auto entry = mbxinfo::NotificationEntry(r, e);
        CReportTableRow settings(&row, "TNotificationSettings", "IDNotifSet", "MailboxNo");
        settings.Column("Order").SetInt(e + 1);
        settings.Column("NotifType").SetInt(entry[0]);
        std::string number;
        // A number the field cannot turn into text costs just its own column: the exception stops
        // here and the setting is written with an empty PhoneNo.
        try {
            number = CReportNotificationNumberField(entry.subspan(1, 32)).Text();
        } catch (const radurad::Exception&) {
            number.clear();
        }
        settings.Column("PhoneNo").SetText(number);
        settings.Column("PhoneMode").SetInt(entry[33]);
        settings.Column("NoRetries").SetInt(entry[35]);
        settings.Column("BusyDelayTime").SetInt(entry[36]);
        settings.Column("NoAnswDelayTime").SetInt(entry[37]);
        settings.Column("UseDevMode").SetInt(entry[34]);
        // Mode 2 is the one with a time schedule. The schedule rows need the setting's generated
        // key, so the setting is flushed first, and that happens after its last column is set.
        if (entry[34] == 2) WriteNotificationTimeSchedule(settings, settings.Flush(), entry);
    }
    for (int i = 0; i < 4; ++i)
        row.Column("DevNotifTimer" + std::to_string(i + 1)).SetInt(r[413 + static_cast<size_t>(i)]);
}

void WritePersonalDistributionLists(CReportTableRow& master, Record r) {
    constexpr char kSection[] = "REPORTS.MailboxInformationReport.DistributionList";
    // The lists the preview shows: up to the last one in use.
    const int lists = mbxinfo::CountUsedDistributionLists(r);
    // An unused list that lies before the last used one also gets its row, which keeps Order equal
    // to the list's position in the record.
    for (int i = 0; i < lists; ++i) {
        CReportTableRow list(&master, "TPersonalDistributionList", "IDPersDistrList", "MailboxNo");
        list.Column("Order").SetInt(i + 1);
        list.Column("PersListName").SetText(mbxinfo::ListName(r, i));
        list.Column("PersRecFlag")
            .SetText(text::GetSectionListItem(kSection, "IDRecNoRec", r[1556 + static_cast<size_t>(i)] == 1 ? 0 : 1));
        // The members hang under the list through IDPersDistrList. The names are looked up by the
        // member's digits, while the address is stored as a number.
        const int members = mbxinfo::ListMemberCount(r, i);
        for (int j = 0; j < members; ++j) {
            const auto member = mbxinfo::ListMember(r, i, j);
            const auto names = LookUpMailboxNames(BcdDigitText(member));
            CReportTableRow row(&list, "TPersonalListMembers", "", "IDPersDistrList");
            row.Column("MemberAddress").SetInt(TableInt(BcdNumber(member)));
            row.Column("MemberNameF").SetText(names.first);
            row.Column("MemberNameL").SetText(names.second);
        }
    }
}

void WritePersonalCustomService(CReportTableRow& master, Record r) {
    static const char* const kKeyNames[] = {"[3]", "[4]", "[5]", "[6]", "[7]", "[8]", "[9]", "[0]"};
    // Indexed by the key's code. The empty entries at 1, 2, 6 and 14 are the codes with an
    // operand, which the switch below handles itself.
    static const char* const kNamed[20] = {
        "IDNone",     "",           "",           "IDTransfOp", "IDExit",       "IDPrev",     "",
        "IDTransfVM", "IDTransfAA", "IDSubsServ", "IDDialName", "IDRepeatMenu", "IDMainMenu", "IDFax",
        "",           "IDRotary",   "IDImmRec",   "IDRepeat",   "IDPageParty",  "IDAllnames"};
    // Drops the last word of the translated text and puts the operand in parentheses in its place.
    auto withOperand = [](const char* key, const std::string& inside) {
        return text::GetSectionTextWithoutLastWord(kTablePersonalService, key) + " (" + inside + ")";
    };
    for (int k = 0; k < 8; ++k) {
        CReportTableRow row(&master, "TPersonalCustomService", "IDPersCstmService", "MailboxNo");
        // The eight codes are in bytes 428 to 435 and their operands, four bytes a key, in bytes
        // 436 to 467: key [5], index 2, has its code in byte 430 and its operand in bytes 444 to
        // 447.
        const uint8_t code = r[428 + static_cast<size_t>(k)];
        const Field operand = TableAt(r, 436 + 4 * static_cast<size_t>(k), 4);
        row.Column("Order").SetInt(k + 1);
        row.Column("KeyName").SetText(kKeyNames[k]);
        std::string assigned;
        // Stays -1 for codes without an operand, which leaves KeyArg unset further down.
        int32_t arg = -1;
        switch (code) {
            case 1:
                arg = TableInt(BcdNumber(operand));
                assigned = withOperand("IDTransfMbx", std::to_string(arg));  // text section: REPORTS.MailboxInformationReport.PersonalCustomService
                break;
            case 2:
                arg = TableInt(BcdNumber(operand));
                assigned = withOperand("IDTransfExt", std::to_string(arg));  // text section: REPORTS.MailboxInformationReport.PersonalCustomService
                break;
            case 6:
                // The custom service is 0-based in the record: an operand byte of 4 shows as 5, in
                // the text as well as in KeyArg.
                arg = operand[0] + 1;
                assigned = withOperand("IDTransfCstm", std::to_string(arg));  // text section: REPORTS.MailboxInformationReport.PersonalCustomService
                break;
            case 14:
                // Two choices exist: an operand byte of 0 gives "#1", another value gives "#2".
                arg = operand[0] == 0 ? 1 : 2;
                assigned = withOperand("IDTransfOut", "#" + std::to_string(arg));
                break;
            default:
                // The bound keeps the code inside kNamed; a code of 20 or more leaves the
                // assignment text empty.
                if (code < 20 && *kNamed[code]) assigned = text::GetSectionText(kTablePersonalService, kNamed[code]);
        }
        if (arg >= 0) row.Column("KeyArg").SetInt(arg);
        row.Column("KeyOpeAssign").SetText(assigned);
    }
}

void WriteEmailScheduleTimeFrames(CReportTableRow& master, Record r) {
    for (int d = 0; d < 7; ++d) {
        CReportTableRow row(&master, "TEmailScheduleTFrame", "IDTFrame", "MailboxNo");
        const size_t at = mbxinfo::kEmailFramesAt + 4 * static_cast<size_t>(d);
        // Moves day index 0 behind the other six: 0 becomes 6, 1 becomes 0, 6 becomes 5.
        row.Column("DayIndex").SetInt((d + 6) % 7);
        row.Column("DayOfWeek").SetInt((d + 6) % 7);
        const uint8_t start = r[at];
        // The start hour doubles as a marker: 240 is all day and 255 not in use. Both fill
        // TimeText and leave the times unset; with a real hour it is the other way round.
        if (start == 240 || start == 255) {
            row.Column("TimeText")
                .SetText(text::GetSectionText(kTableEmailOption, start == 240 ? "IDAllDay" : "IDNotUse"));
            row.Column("DelVMsgAfterSend").SetText("");
        } else {
            row.Column("StartTime").SetDate(TimeOfDay(start, r[at + 1]).days);
            row.Column("EndTime").SetDate(TimeOfDay(r[at + 2], r[at + 3]).days);
            row.Column("DelVMsgAfterSend")
                .SetText(r[813 + static_cast<size_t>(d)] == 1 ? text::GetSectionText(kTableEmailOption, "IDDelAfter")
                                                              : std::string());
        }
    }
}

// The eight greeting flags are bytes 1546 to 1553, in the order of kColumns. The row gets the
// master's key from outside, so the master has to be flushed before.
void WritePersonalGreeting(CReportTableRow& master, const CReportRowKey& key, Record r) {
    static const char* const kColumns[] = {"NoAnsw", "Busy", "AfterHour", "ID1", "ID2", "ID3", "ID4", "Temporary"};
    CReportTableRow row(&master, "TPersonalGreeting", "", "MailboxNo", &key);
    for (int i = 0; i < 8; ++i) row.Column(kColumns[i]).SetInt(r[1546 + static_cast<size_t>(i)]);
}

// A kind above 3 gives an empty text.
std::string TollSaverText(uint8_t kind) {
    switch (kind) {
        case 0:
            return text::GetSectionText("PARAMETERS.ENUM", "IDEnumEnableDisable2");
        case 1:
            return text::GetSectionText("REPORTS", "IDDID");
        case 2:
            return text::GetSectionTextWithoutLastWord("REPORTS", "IDCallerID1");
        case 3:
            return text::GetSectionText("REPORTS", "IDTrunk");
        default:
            return {};
    }
}

// The master's columns and its details; false when a number ends the record.
bool WriteMaster(CReportTableRow& master, Record r) {
    master.Column("MailboxNo").SetInt(TableInt(mbxinfo::MailboxNumber(r)));
    master.Column("ExtensionNo").SetInt(TableInt(BcdNumber(TableAt(r, 3, 4))));
    master.Column("OwnFirstname").SetText(NameText(TableAt(r, 7, 20)));
    master.Column("OwnLastName").SetText(NameText(TableAt(r, 27, 20)));
    const std::string password = BcdDigitText(TableAt(r, 47, 8));
    // The digits do not reach the table: a password shows as four asterisks, and an empty one or
    // "0" as no password.
    master.Column("Password").SetText(!password.empty() && password != "0" ? "****" : "");
    // Held 0-based: a byte of 0 is class 1.
    master.Column("COSNo").SetInt(r[55] + 1);
    master.Column("COVNo").SetInt(TableInt(BcdNumber(TableAt(r, 56, 4))));
    master.Column("ITWMbxNo").SetInt(TableInt(BcdNumber(TableAt(r, 60, 3))));
    master.Column("AllCallsToMbx")
        .SetText(text::GetSectionText("PARAMETERS.ENUM", TableBit(r[73], 7) ? "IDEnumYesNo1" : "IDEnumYesNo2"));
    master.Column("ExtTransfSeq").SetText(CReportTransferSequenceField(TableAt(r, 74, 16)).Text());
    master.Column("CallTransfNoAnswTime").SetInt(r[90]);
    WriteCallTransferStatus(master, r);
    WriteIncompleteHandling(master, r);
    WriteMessageWaitingNotification(master, r);
    master.Column("UseExtMsgDelivery").SetInt(r[417]);
    master.Column("ExtMsgDeliveryPrompt").SetText(GetPromptLanguageText(r[418]));
    master.Column("ActiveForwardFlag").SetInt(r[420]);
    master.Column("AFrwdMbxAdrs").SetInt(TableInt(BcdNumber(TableAt(r, 421, 3))));
    // Low byte first: bytes 44 and 1 give 44 + 256 = 300.
    master.Column("AFrwdDelayTime").SetInt(r[424] | r[425] << 8);
    master.Column("AFrwdModeFlag").SetInt(r[426]);
    WritePersonalDistributionLists(master, r);
    WritePersonalCustomService(master, r);
    // The four numbers stand 16 bytes apart at 468, 484, 500 and 516, so the last one ends at byte
    // 531, right before the byte read for NoDTMFInput.
    for (int i = 0; i < 4; ++i)
        master.Column("OutsideNo" + std::to_string(i + 1))
            .SetText(DialledOrEmpty(r, 468 + 16 * static_cast<size_t>(i), 16));
    // The list is indexed by the byte itself, so a value above 2 must not reach it and gives an
    // empty text.
    master.Column("NoDTMFInput")
        .SetText(r[532] <= 2
                     ? text::GetSectionListItem("REPORTS.MailboxInformationReport.Outside", "IDNoDTMFOp", r[532])
                     : std::string());
    // The first of these five numbers that does not convert ends the record. The columns after it
    // and the e-mail time frames are then not written, and the caller writes no greeting row.
    try {
        master.Column("RemoteCallFwdCO1").SetText(DialledOrStop(r, 534, 12));
        master.Column("RemoteCallFwdCO2").SetText(DialledOrStop(r, 546, 12));
        master.Column("AutoLoginEnbl").SetInt(r[558]);
        master.Column("CallerID1").SetText(DialledOrStop(r, 559, 10));
        master.Column("CallerID2").SetText(DialledOrStop(r, 569, 10));
        master.Column("AutlDID").SetText(DialledOrStop(r, 579, 10));
    } catch (const UnconvertedNumber&) {
        return false;
    }
    master.Column("TrunkNo").SetInt(r[589]);
    master.Column("TollSaver").SetText(TollSaverText(r[590]));
    // The user name takes bytes 592 to 655 and the address bytes 656 to 783; byte 784 holds the
    // two mail flags in bits 0 and 1.
    master.Column("EUserName").SetText(NameText(TableAt(r, 592, 64)));
    master.Column("EmailAdr").SetText(NameText(TableAt(r, 656, 128)));
    master.Column("SendEmailMsgFlag").SetInt(TableBit(r[784], 0));
    master.Column("AttachVoiceFile").SetInt(TableBit(r[784], 1));
    WriteEmailScheduleTimeFrames(master, r);
    master.Column("OwnNameRecFlag").SetInt(r[1554]);
    for (int i = 0; i < 10; ++i)
        master.Column("IwQuestion" + std::to_string(i + 1)).SetInt(r[1536 + static_cast<size_t>(i)]);
    return true;
}

}  // namespace

int WriteMailboxInfoRecord(CADODatabaseWrapper& db, Record r) {
    try {
        CReportTableRow master(nullptr, "TMbxInfoReport", "MailboxNo", "");
        const uint32_t mailbox = mbxinfo::MailboxNumber(r);
        // A mailbox number outside the configured range leaves by exception. The handler below
        // takes row errors, not this type, and WriteMailboxInfoRecords has no handler, so the
        // remaining records are not written either.
        if (mailbox < static_cast<uint32_t>(GetMinMailboxNumber()) ||
            mailbox > static_cast<uint32_t>(GetMaxMailboxNumber()))
            throw radurad::Exception(text::GetSectionText("REPORTS.Errors", "IDErrorAnonDBWrite"),
                                     radurad::Exception::kPlain);
        // A number that does not convert counts as a failed record, without a message from here.
        if (!WriteMaster(master, r)) return 0;
        // Comes after WriteMaster has set the last column. The key belongs to `master`, which must
        // stay alive until the greeting row is written.
        const CReportRowKey& key = master.Flush();
        WritePersonalGreeting(master, key, r);
        return 1;
    } catch (const ReportRowError& e) {
        // A refused row is shown and costs this record alone: the 0 is counted as a failure and
        // the loop goes on with the next.
        db.ShowError(e.what());
        return 0;
    }
}

int WriteMailboxInfoRecords(CADODatabaseWrapper& db, int& failures) {
    // A row that fails when it ends (a detail written after the record's
    // writer returned) tells it where the database tells its own failures.
    ReportRowBoxesScope boxes(db.Boxes());
    RowConnectionGuard guard;
    failures = 0;
    const auto data = db.SlotData(CADODatabaseWrapper::kMailboxInformation);
    // Too short to reach the first record, so the count is not read either.
    if (data.size() < kMbxInfoRecordsAt) return 0;
    // The count is 16 bits, low byte first: bytes 44 and 1 mean 300 records. One above the limit
    // refuses the whole slot, and nothing is written.
    const uint32_t count = static_cast<uint32_t>(data[0] | data[1] << 8);
    if (count > kMaxMbxInfoRecords) return 0;
    const MbxInfoRecords records(data);
    for (uint32_t i = 0; i < records.Count(); ++i)
        if (!WriteMailboxInfoRecord(db, records.Record(i))) ++failures;
    // The 1 says that the slot was usable, not that the records went in: it is returned with no
    // records and with failed ones alike, so `failures` has to be read too.
    return 1;
}

// The table and column names must match the strings given to CReportTableRow and Column above. A
// key column named ID... is generated by the database, which is why its row must be stored before
// a detail can link to it. MailboxNo is not declared unique, so writing a mailbox twice is not
// refused here. "Order" is quoted as an SQL keyword.
const char kMailboxInfoTablesSql[] =
    "CREATE TABLE IF NOT EXISTS TMbxInfoReport (MailboxNo INTEGER, ExtensionNo INTEGER,"
    " OwnFirstname TEXT, OwnLastName TEXT, Password TEXT, COSNo INTEGER, COVNo INTEGER, ITWMbxNo INTEGER,"
    " AllCallsToMbx TEXT, ExtTransfSeq TEXT, CallTransfNoAnswTime INTEGER, UseExtMsgDelivery INTEGER,"
    " ExtMsgDeliveryPrompt TEXT, ActiveForwardFlag INTEGER, AFrwdMbxAdrs INTEGER, AFrwdDelayTime INTEGER,"
    " AFrwdModeFlag INTEGER, OutsideNo1 TEXT, OutsideNo2 TEXT, OutsideNo3 TEXT, OutsideNo4 TEXT, NoDTMFInput TEXT,"
    " RemoteCallFwdCO1 TEXT, RemoteCallFwdCO2 TEXT, AutoLoginEnbl INTEGER, CallerID1 TEXT, CallerID2 TEXT,"
    " AutlDID TEXT, TrunkNo INTEGER, TollSaver TEXT, EUserName TEXT, EmailAdr TEXT, SendEmailMsgFlag INTEGER,"
    " AttachVoiceFile INTEGER, OwnNameRecFlag INTEGER, IwQuestion1 INTEGER, IwQuestion2 INTEGER,"
    " IwQuestion3 INTEGER, IwQuestion4 INTEGER, IwQuestion5 INTEGER, IwQuestion6 INTEGER, IwQuestion7 INTEGER,"
    " IwQuestion8 INTEGER, IwQuestion9 INTEGER, IwQuestion10 INTEGER);"
    "CREATE TABLE IF NOT EXISTS TCallTransferStatus (MailboxNo INTEGER, CallBlockEnbl INTEGER,"
    " CallScreenEnbl INTEGER, IntercomPageEnbl INTEGER, BeepAccessEnbl INTEGER, TransfMbxEnbl INTEGER,"
    " PostTransfPageEnbl INTEGER, TransfCustomServEnbl INTEGER, CustomServNo INTEGER, TransfServiceEnbl INTEGER,"
    " DialNo TEXT);"
    "CREATE TABLE IF NOT EXISTS TIncompleteHandlingFlag (IDIncHandlingFlag INTEGER PRIMARY KEY AUTOINCREMENT,"
    " MailboxNo INTEGER, LeaveMsgEnbl TEXT, AltExtTransEnbl TEXT, IntercomPageEnbl TEXT, BeepAccessEnbl TEXT,"
    " TransfOpEnbl TEXT, RetTopMenuEnbl TEXT, TransfSpecNoEnbl INTEGER, CallTrsfTelNo TEXT,"
    " TransfSpecCsEnbl INTEGER, CstmServNo INTEGER);"
    "CREATE TABLE IF NOT EXISTS TIncompleteCallHandlingBusy (MailboxNo INTEGER, LeaveMsgEnbl TEXT,"
    " AltExtTransEnbl TEXT, IntercomPageEnbl TEXT, BeepAccessEnbl TEXT, TransfOpEnbl TEXT, RetTopMenuEnbl TEXT,"
    " TransfSpecNoEnbl INTEGER, CallTrsfTelNo TEXT, TransfSpecCsEnbl INTEGER, CstmServNo INTEGER);"
    "CREATE TABLE IF NOT EXISTS TMessageWaitingNotification (MailboxNo INTEGER, MsgWaitLamp INTEGER,"
    " PagerCallNo INTEGER, DevNotifUnrecvMeg INTEGER, DevNotifTimer1 INTEGER, DevNotifTimer2 INTEGER,"
    " DevNotifTimer3 INTEGER, DevNotifTimer4 INTEGER);"
    "CREATE TABLE IF NOT EXISTS TNotificationSettings (IDNotifSet INTEGER PRIMARY KEY AUTOINCREMENT,"
    " MailboxNo INTEGER, \"Order\" INTEGER, NotifType INTEGER, PhoneNo TEXT, PhoneMode INTEGER, NoRetries INTEGER,"
    " BusyDelayTime INTEGER, NoAnswDelayTime INTEGER, UseDevMode INTEGER);"
    "CREATE TABLE IF NOT EXISTS TNotificationTimeSchedule (IDNotifTimeSchedule INTEGER PRIMARY KEY AUTOINCREMENT,"
    " IDNotifSet INTEGER, \"Order\" INTEGER, DayNumber INTEGER, Frame1Used INTEGER, Frame1Start REAL,"
    " Frame1End REAL, Frame2Used INTEGER, Frame2Start REAL, Frame2End REAL);"
    "CREATE TABLE IF NOT EXISTS TPersonalDistributionList (IDPersDistrList INTEGER PRIMARY KEY AUTOINCREMENT,"
    " MailboxNo INTEGER, \"Order\" INTEGER, PersListName TEXT, PersRecFlag TEXT);"
    "CREATE TABLE IF NOT EXISTS TPersonalListMembers (IDPersDistrList INTEGER, MemberAddress INTEGER,"
    " MemberNameF TEXT, MemberNameL TEXT);"
    "CREATE TABLE IF NOT EXISTS TPersonalCustomService (IDPersCstmService INTEGER PRIMARY KEY AUTOINCREMENT,"
    " MailboxNo INTEGER, \"Order\" INTEGER, KeyName TEXT, KeyArg INTEGER, KeyOpeAssign TEXT);"
    "CREATE TABLE IF NOT EXISTS TEmailScheduleTFrame (IDTFrame INTEGER PRIMARY KEY AUTOINCREMENT,"
    " MailboxNo INTEGER, DayIndex INTEGER, DayOfWeek INTEGER, TimeText TEXT, StartTime REAL, EndTime REAL,"
    " DelVMsgAfterSend TEXT);"
    "CREATE TABLE IF NOT EXISTS TPersonalGreeting (MailboxNo INTEGER, NoAnsw INTEGER, Busy INTEGER,"
    " AfterHour INTEGER, ID1 INTEGER, ID2 INTEGER, ID3 INTEGER, ID4 INTEGER, Temporary INTEGER);";

}  // namespace reports
