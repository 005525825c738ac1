/*
 * Decodes the unit's mailbox records into tables of typed cells for the mailbox information
 * report. BuildMailboxInfoSources loads the texts, computes one set of row lists and gives both to
 * every source. A cell request enters at Value, which checks the bounds and turns the column index
 * into an ordinal; RecordValue then finds the record and decodes its bytes, passing the main
 * mailbox table on to MailboxValue. Row numbers double as keys between tables, so the row lists
 * and the decoders must agree on their order. The sources read the caller's buffer in place, while
 * start-up texts and the name lookup sit in globals shared by the reports.
 */
#include "console/reports/kinds/mbxinfo_sources.h"

#include "console/reports/report_field_readers.h"
#include "console/reports/report_fields.h"
#include "console/text/text_lookup.h"

#include <mutex>
#include <optional>

namespace reports {

namespace {

constexpr char kPersonalService[] = "REPORTS.MailboxInformationReport.PersonalCustomService";
constexpr char kEmailOption[] = "REPORTS.MailboxInformationReport.EmailOption";

using mbxinfo::Record;

std::mutex g_lock;
// While this is empty, Load looks the names up in the text tables; names set at start-up take
// precedence.
std::optional<std::array<std::string, 7>> g_weekDays;
std::optional<std::array<std::string, 20>> g_keyOperations;
MailboxNameLookup g_nameLookup;

// Neither offset nor length is checked against the record, so callers must pass ranges that fit in
// one record.
Field At(Record r, size_t offset, size_t length) {
    return Field(r.data() + offset, length);
}

// A custom service byte of the mailbox record holds the service 0-based,
// 255 for none: the user reads the service's own number, or nothing.
CellValue CustomServiceNumber(uint8_t byte, const CellValue& none) {
    // 255 is tested before adding 1: stored 0 gives 1 and 254 gives 255, while 255 would otherwise
    // show as service 256.
    if (byte == 255) return none;
    return static_cast<int16_t>(byte + 1);
}

bool Bit(uint8_t byte, int bit) {
    return (byte >> bit) & 1;
}

// The dial sequence text of a field; a sequence that does not convert makes
// the value fail.
std::string Dialled(Record r, size_t offset, size_t length) {
    auto text = DialSequenceText(At(r, offset, length));
    // An exception rather than an empty text, because an empty text is a valid result that callers
    // such as the password column test for. CellTableSource::GetFieldValue turns the exception
    // into a refused cell.
    if (!text) throw IncorrectDialSequenceError();
    return *text;
}

// ---------------------------------------------------------------- field tables

// The column types and the field tables, in a namespace of their own: other
// report sources of the library name their column types alike.
namespace mbxinfo_fields {

constexpr SourceFieldType I4 = SourceFieldType::kInt;
constexpr SourceFieldType TX = SourceFieldType::kText;
constexpr SourceFieldType DT = SourceFieldType::kDate;
constexpr SourceFieldType BL = SourceFieldType::kBool;

// In these tables the first member is the ordinal that RecordValue switches on, while the position
// in the array is the column index the engine uses. The two can differ, as in kGreetingFields, so
// they must not be interchanged.
constexpr SourceField kWeekDayFields[] = {{0, I4, "DayNumbery"}, {1, TX, "WeekDay"}};
constexpr SourceField kScheduleFields[] = {
    {0, I4, "IDNotifTimeSchedule"}, {1, I4, "IDNotifSet"},  {2, I4, "Order"},     {3, I4, "DayNumber"},
    {4, BL, "Frame1Used"},          {5, DT, "Frame1Start"}, {6, DT, "Frame1End"}, {7, BL, "Frame2Used"},
    {8, DT, "Frame2Start"},         {9, DT, "Frame2End"}};
constexpr SourceField kNotificationFields[] = {
    {0, I4, "IDMsgWaiting"}, {1, I4, "IDNotifSet"},    {2, I4, "MailboxNo"},       {3, I4, "Order"},
    {4, I4, "NotifType"},    {5, TX, "PhoneNo"},       {6, I4, "PhoneMode"},       {7, I4, "UseDevMode"},
    {8, I4, "NoRetries"},    {9, I4, "BusyDelayTime"}, {10, I4, "NoAnswDelayTime"}};
constexpr SourceField kMessageWaitingFields[] = {
    {0, I4, "MailboxNo"},         {1, I4, "IDMsgWaiting"},   {2, I4, "MsgWaitLamp"},       {3, I4, "CallerSelEnbl"},
    {4, I4, "DevNotifUnrecvMeg"}, {5, I4, "PagerCallNo"},    {6, I4, "DevNotifTimer1"},    {7, I4, "DevNotifTimer2"},
    {8, I4, "DevNotifTimer3"},    {9, I4, "DevNotifTimer4"}, {10, I4, "MWLNotifUnrecvMsg"}};
constexpr SourceField kEmailFields[] = {{0, I4, "IDTFrame"},  {1, I4, "DayIndex"},        {2, I4, "DayOfWeek"},
                                        {3, I4, "MailboxNo"}, {4, TX, "TimeText"},        {5, DT, "StartTime"},
                                        {6, DT, "EndTime"},   {7, TX, "DelVMsgAfterSend"}};
constexpr SourceField kMemberFields[] = {{0, I4, "IDPersonalListMembers"},
                                         {1, I4, "IDPersDistrList"},
                                         {2, I4, "MemberAddress"},
                                         {3, TX, "MemberNameF"},
                                         {4, TX, "MemberNameL"}};
constexpr SourceField kListFields[] = {{0, I4, "IDPersDistrList"}, {1, I4, "MailboxNo"},     {2, I4, "Order"},
                                       {3, TX, "PersListName"},    {4, I4, "MemberTotalNo"}, {5, TX, "PersRecFlag"}};
constexpr SourceField kTransferFields[] = {{0, I4, "MailboxNo"},
                                           {1, I4, "CallBlockEnbl"},
                                           {2, I4, "CallScreenEnbl"},
                                           {3, I4, "IntercomPageEnbl"},
                                           {4, I4, "BeepAccessEnbl"},
                                           {5, I4, "TransfMbxEnbl"},
                                           {6, I4, "PostTransfPageEnbl"},
                                           {7, I4, "TransfCustomServEnbl"},
                                           {8, I4, "TransfServiceEnbl"},
                                           {9, I4, "CustomServNo"},
                                           {10, TX, "DialNo"}};
constexpr SourceField kKeyFields[] = {{0, I4, "IDPersCstmService"}, {1, I4, "MailboxNo"},    {2, I4, "Order"},
                                      {3, TX, "KeyName"},           {4, TX, "KeyOpeAssign"}, {5, I4, "KeyArg"}};
// Ordinals jump from 0 to 10 so that a greeting's byte is simply 1536 plus its ordinal: NoAnsw,
// 10, is at 1546 and Temporary, 17, at 1553.
constexpr SourceField kGreetingFields[] = {{0, I4, "MailboxNo"},  {10, I4, "NoAnsw"}, {11, I4, "Busy"},
                                           {12, I4, "AfterHour"}, {13, I4, "ID1"},    {14, I4, "ID2"},
                                           {15, I4, "ID3"},       {16, I4, "ID4"},    {17, I4, "Temporary"}};
// Serves both the no answer and the busy set. Source 11 takes a slice of it that leaves off
// ordinals 0 and 12, so inserting a column here also means adjusting the subspan in Fields.
constexpr SourceField kIncompleteFields[] = {
    {0, I4, "TypeFlag"},          {1, I4, "MailboxNo"},        {2, TX, "LeaveMsgEnbl"},   {3, TX, "AltExtTransEnbl"},
    {4, TX, "IntercomPageEnbl"},  {5, TX, "BeepAccessEnbl"},   {6, TX, "TransfOpEnbl"},   {7, TX, "RetTopMenuEnbl"},
    {8, BL, "TransfSpecNoEnbl"},  {9, BL, "TransfSpecCsEnbl"}, {10, TX, "CallTrsfTelNo"}, {11, I4, "CstmServNo"},
    {12, I4, "IDIncHandlingFlag"}};
// Ordinals 100 to 109 stand apart from the rest because MailboxValue computes the byte of an
// interview question from them.
constexpr SourceField kMailboxFields[] = {{0, I4, "MailboxNo"},
                                          {1, I4, "ExtensionNo"},
                                          {2, TX, "OwnFirstName"},
                                          {3, TX, "OwnLastName"},
                                          {4, TX, "Password"},
                                          {5, I4, "COSNo"},
                                          {6, I4, "COVNo"},
                                          {7, I4, "ITWMbxNo"},
                                          {8, TX, "ITWMsgRecLen"},
                                          {9, I4, "ITWRepMode"},
                                          {10, I4, "SubsTutorialCompl"},
                                          {11, TX, "AllCallsToMbx"},
                                          {12, TX, "ExtTransfSeq"},
                                          {13, I4, "CallTransfNoAnswTime"},
                                          {14, I4, "UseExtMsgDelivery"},
                                          {15, TX, "ExtMsgDeliveryPrompt"},
                                          {16, I4, "ActiveForwardFlag"},
                                          {17, TX, "AFrwdMbxAdrs"},
                                          {18, I4, "AFrwdDelayTime"},
                                          {19, I4, "AFrwdModeFlag"},
                                          {20, TX, "OutsideNo1"},
                                          {21, TX, "OutsideNo2"},
                                          {22, TX, "OutsideNo3"},
                                          {23, TX, "OutsideNo4"},
                                          {24, TX, "NoDTMFInput"},
                                          {25, TX, "RemoteCallFwdCO1"},
                                          {26, TX, "RemoteCallFwdCO2"},
                                          {27, I4, "AutoLoginEnable"},
                                          {28, TX, "CallerID1"},
                                          {29, TX, "CallerID2"},
                                          {30, TX, "AutlDID"},
                                          {31, I4, "TrunkNo"},
                                          {32, TX, "TollSaver"},
                                          {33, TX, "EUserName"},
                                          {34, TX, "EmailAdr"},
                                          {35, I4, "SendEmailMsgFlag"},
                                          {36, I4, "AttachVoiceFile"},
                                          {37, I4, "InvPasswdCounter"},
                                          {38, TX, "OwnerFirstName"},
                                          {39, TX, "OwnerLastName"},
                                          {40, TX, "IntwRecFlag"},
                                          {41, TX, "PersGreetingRecFlag"},
                                          {42, I4, "OwnNameRecFlag"},
                                          {100, I4, "IwQuestion1"},
                                          {101, I4, "IwQuestion2"},
                                          {102, I4, "IwQuestion3"},
                                          {103, I4, "IwQuestion4"},
                                          {104, I4, "IwQuestion5"},
                                          {105, I4, "IwQuestion6"},
                                          {106, I4, "IwQuestion7"},
                                          {107, I4, "IwQuestion8"},
                                          {108, I4, "IwQuestion9"},
                                          {109, I4, "IwQuestion10"}};

}  // namespace mbxinfo_fields

template <size_t N>
std::span<const SourceField> Span(const SourceField (&fields)[N]) {
    return std::span<const SourceField>(fields, N);
}

// Key operations without an operand, by code, and their keys.
constexpr std::pair<int, const char*> kKeyOperationKeys[] = {
    {7, "IDTransfVM"}, {8, "IDTransfAA"},  {3, "IDTransfOp"},    {18, "IDPageParty"},
    {17, "IDRepeat"},  {0, "IDNone"},      {4, "IDExit"},        {5, "IDPrev"},
    {9, "IDSubsServ"}, {10, "IDDialName"}, {11, "IDRepeatMenu"}, {12, "IDMainMenu"},
    {13, "IDFax"},     {15, "IDRotary"},   {16, "IDImmRec"},     {19, "IDAllnames"}};

// Codes 1, 2, 6 and 14 carry an operand and are absent from the table, as are codes of 20 and
// above. RecordValue asks here before it indexes the 20-element keyOperations array with a raw
// record byte.
bool HasKeyOperationName(int code) {
    for (const auto& [c, key] : kKeyOperationKeys)
        if (c == code) return true;
    return false;
}

}  // namespace

// Yields a fraction of a day: 18:30 is 1110 minutes, or about 0.771. Dividing by 1440.0 keeps the
// arithmetic in floating point; an integer 1440 would give 0 for every time before midnight. Hour
// 24 gives 1.0, the midnight of the following day.
DateValue TimeOfDay(int hour, int minute) {
    return DateValue{(hour * 60 + minute) / 1440.0};
}

// ---------------------------------------------------------------- records

MbxInfoRecords::MbxInfoRecords(std::span<const uint8_t> data) : m_data(data) {
    if (data.size() < 2) return;
    const uint32_t count = static_cast<uint32_t>(data[0] | data[1] << 8);
    // The size test comes first because the unsigned subtraction would wrap for a buffer that ends
    // before the records start. Integer division drops a partial record at the end.
    const size_t whole = data.size() < kMbxInfoRecordsAt ? 0 : (data.size() - kMbxInfoRecordsAt) / kMbxInfoRecordSize;
    // Takes the smaller of the announced and the delivered count, so a header announcing 5 records
    // over room for 3 yields 3, and no index below Count() reaches past the data.
    m_count = static_cast<uint32_t>(std::min<size_t>(count, whole));
}

namespace mbxinfo {

uint32_t MailboxNumber(Record r) {
    return BcdNumber(At(r, 0, 3));
}

std::span<const uint8_t> NotificationEntry(Record r, int e) {
    return At(r, kNotificationEntriesAt + kNotificationEntrySize * static_cast<size_t>(e), kNotificationEntrySize);
}

// Byte 34 is the mode that table 2 returns as UseDevMode. With the value 2 the entry gets seven
// day rows in table 1; with other values it gets none.
bool IsScheduled(Record r, int e) {
    return NotificationEntry(r, e)[34] == 2;
}

// The count byte at 32 could say up to 255, so it is capped; row building and ListMember then stay
// within kMaxListMembers even for damaged data.
int ListMemberCount(Record r, int list) {
    return std::min<int>(r[kListsAt + kListSize * static_cast<size_t>(list) + 32], kMaxListMembers);
}

// Members follow the 32 name bytes and the count byte, three bytes apiece, so member index 2
// starts at 33 + 6 = 39 within its list.
std::span<const uint8_t> ListMember(Record r, int list, int member) {
    return At(r, kListsAt + kListSize * static_cast<size_t>(list) + 33 + 3 * static_cast<size_t>(member), 3);
}

// A list with members but no name counts as used, as does a named list without members.
bool IsEmptyList(Record r, int list) {
    const size_t at = kListsAt + kListSize * static_cast<size_t>(list);
    // The name is a text field filled with 0xFF; a list never written holds
    // zeros.
    return (r[at] == 0x00 || r[at] == 0xFF) && r[at + 32] == 0;
}

std::string ListName(Record r, int list) {
    const size_t at = kListsAt + kListSize * static_cast<size_t>(list);
    if (r[at] == 0x00) return {};
    return NameText(At(r, at, 32));
}

// Gives the position of the last list in use, not the number of used ones: with the first and
// third lists filled and the others empty the result is 3. The gap keeps its row, so list numbers
// still match their positions.
int CountUsedDistributionLists(Record r) {
    int n = kLists;
    while (n > 0 && IsEmptyList(r, n - 1)) --n;
    return n;
}

}  // namespace mbxinfo

// ---------------------------------------------------------------- texts

void SetMbxInfoStartupTexts(const std::array<std::string, 7>& weekDays,
                            const std::array<std::string, 20>& keyOperations) {
    std::lock_guard lock(g_lock);
    g_weekDays = weekDays;
    g_keyOperations = keyOperations;
}

// Start-up names win over the text lookup; the other texts are looked up on each call, so a report
// takes the wording in force when its sources are built.
MbxInfoTexts MbxInfoTexts::Load() {
    MbxInfoTexts t;
    {
        std::lock_guard lock(g_lock);
        if (g_weekDays) t.weekDays = *g_weekDays;
        if (g_keyOperations) t.keyOperations = *g_keyOperations;
    }
    if (!g_weekDays)
        for (int i = 0; i < 7; ++i)
            t.weekDays[static_cast<size_t>(i)] = text::GetSectionWordItem("REPORTS", "IDShortWeekDays", i);
    if (!g_keyOperations)
        for (const auto& [code, key] : kKeyOperationKeys)
            t.keyOperations[static_cast<size_t>(code)] = text::GetSectionText(kPersonalService, key);
    t.transferMailbox = text::GetSectionTextWithoutLastWord(kPersonalService, "IDTransfMbx");
    t.transferExtension = text::GetSectionTextWithoutLastWord(kPersonalService, "IDTransfExt");
    t.transferCustomService = text::GetSectionTextWithoutLastWord(kPersonalService, "IDTransfCstm");
    t.transferOutside = text::GetSectionTextWithoutLastWord(kPersonalService, "IDTransfOut");
    t.yes = text::GetSectionText("PARAMETERS.ENUM", "IDEnumYesNo1");
    t.no = text::GetSectionText("PARAMETERS.ENUM", "IDEnumYesNo2");
    // The item number is the record byte itself: MailboxValue indexes noDtmf with byte 532.
    for (int i = 0; i < 3; ++i)
        t.noDtmf[static_cast<size_t>(i)] =
            text::GetSectionListItem("REPORTS.MailboxInformationReport.Outside", "IDNoDTMFOp", i);
    t.tollSaverDisable = text::GetSectionText("PARAMETERS.ENUM", "IDEnumEnableDisable2");
    t.tollSaverDid = text::GetSectionText("REPORTS", "IDDID");
    t.tollSaverCallerId = text::GetSectionTextWithoutLastWord("REPORTS", "IDCallerID1");
    t.tollSaverTrunk = text::GetSectionText("REPORTS", "IDTrunk");
    t.enable = text::GetSectionListItem("REPORTS.MailboxInformationReport.AutomaticLogin", "IDEnableDisable", 0);
    t.disable = text::GetSectionListItem("REPORTS.MailboxInformationReport.AutomaticLogin", "IDEnableDisable", 1);
    t.allDay = text::GetSectionText(kEmailOption, "IDAllDay");
    t.notUsed = text::GetSectionText(kEmailOption, "IDNotUse");
    t.deleteAfter = text::GetSectionText(kEmailOption, "IDDelAfter");
    t.recorded = text::GetSectionListItem("REPORTS.MailboxInformationReport.DistributionList", "IDRecNoRec", 0);
    t.notRecorded = text::GetSectionListItem("REPORTS.MailboxInformationReport.DistributionList", "IDRecNoRec", 1);
    return t;
}

void SetMailboxNameLookup(MailboxNameLookup lookup) {
    std::lock_guard lock(g_lock);
    g_nameLookup = std::move(lookup);
}

std::pair<std::string, std::string> LookUpMailboxNames(const std::string& digits) {
    MailboxNameLookup lookup;
    {
        std::lock_guard lock(g_lock);
        // The lookup is copied under the lock and called after its release. std::mutex is not
        // recursive, so a callback that itself called SetMailboxNameLookup could not proceed if
        // the lock were still held, and a slow one would stall other threads.
        lookup = g_nameLookup;
    }
    // Without a lookup installed both names are empty, so the member rows still appear, with
    // numbers alone.
    return lookup ? lookup(digits) : std::pair<std::string, std::string>{};
}

// ---------------------------------------------------------------- row sets

MbxInfoRowSets BuildMailboxInfoRowSets(const MbxInfoRecords& records) {
    MbxInfoRowSets rows;
    const uint32_t n = records.Count();
    // Tables with a fixed number of rows per record need just a total, because row / 3, row / 7 or
    // row / 8 gives the record back. The lists filled below store the record index, since their
    // rows per record vary.
    rows.notificationRows = 3 * n;
    rows.emailRows = 7 * n;
    rows.keyRows = 8 * n;
    // Runs on across records and advances in step with rows.lists, so its value is the row of the
    // list in table 6. Table 5 returns it as IDPersDistrList, which ties a member to its list. If
    // record 0 has 2 lists, the first list of record 1 has number 2.
    uint32_t listCounter = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const Record r = records.Record(i);
        for (int e = 0; e < 3; ++e)
            if (mbxinfo::IsScheduled(r, e))
                for (int d = 0; d < 7; ++d)
                    rows.scheduleDays.push_back({i, static_cast<uint8_t>(e), static_cast<uint8_t>(d)});
        const int used = mbxinfo::CountUsedDistributionLists(r);
        for (int l = 0; l < used; ++l, ++listCounter) {
            rows.lists.push_back({i, static_cast<uint8_t>(l)});
            const int members = mbxinfo::ListMemberCount(r, l);
            for (int m = 0; m < members; ++m)
                rows.members.push_back({i, static_cast<uint8_t>(l), static_cast<uint8_t>(m), listCounter});
        }
    }
    return rows;
}

// ---------------------------------------------------------------- tables

MbxInfoSource::MbxInfoSource(int id, std::span<const uint8_t> data, std::shared_ptr<const MbxInfoRowSets> rows,
                             std::shared_ptr<const MbxInfoTexts> texts)
    : m_id(id), m_records(data), m_rows(std::move(rows)), m_texts(std::move(texts)) {
    // Names are resolved for the member table alone, once per row while the source is built, so
    // m_memberNames runs parallel to m_rows->members and reading a cell does not call the lookup.
    if (m_id != 5 || !m_rows) return;
    m_memberNames.reserve(m_rows->members.size());
    for (const auto& m : m_rows->members) {
        const Record r = m_records.Record(m.record);
        m_memberNames.push_back(LookUpMailboxNames(std::to_string(BcdNumber(mbxinfo::ListMember(r, m.list, m.member)))));
    }
}

std::span<const SourceField> MbxInfoSource::Fields() const {
    switch (m_id) {
        case 0:
            return Span(mbxinfo_fields::kWeekDayFields);
        case 1:
            return Span(mbxinfo_fields::kScheduleFields);
        case 2:
            return Span(mbxinfo_fields::kNotificationFields);
        case 3:
            return Span(mbxinfo_fields::kMessageWaitingFields);
        case 4:
            return Span(mbxinfo_fields::kEmailFields);
        case 5:
            return Span(mbxinfo_fields::kMemberFields);
        case 6:
            return Span(mbxinfo_fields::kListFields);
        case 7:
            return Span(mbxinfo_fields::kTransferFields);
        case 8:
            return Span(mbxinfo_fields::kKeyFields);
        case 9:
            return Span(mbxinfo_fields::kGreetingFields);
        case 10:
            return Span(mbxinfo_fields::kIncompleteFields);
        case 11:
            // The busy set has no row key of its own.
            return Span(mbxinfo_fields::kIncompleteFields).subspan(1, 11);
        case 12:
            return Span(mbxinfo_fields::kMailboxFields);
        default:
            return {};
    }
}

// The default covers the tables with one row per record, the main mailbox table among them. The
// week day table has its 7 rows even when there are no records.
uint32_t MbxInfoSource::RowCount() const {
    switch (m_id) {
        case 0:
            return 7;
        case 1:
            return static_cast<uint32_t>(m_rows->scheduleDays.size());
        case 2:
            return m_rows->notificationRows;
        case 4:
            return m_rows->emailRows;
        case 5:
            return static_cast<uint32_t>(m_rows->members.size());
        case 6:
            return static_cast<uint32_t>(m_rows->lists.size());
        case 8:
            return m_rows->keyRows;
        default:
            return m_records.Count();
    }
}

// Tables 0 to 2 mark a missing cell as empty, the others as null. ToEngineValue maps both to the
// same empty engine value, so the difference is seen just by direct callers of Value.
CellValue MbxInfoSource::Unfilled() const {
    if (m_id <= 2) return std::monostate{};
    return NullValue{};
}

CellValue MbxInfoSource::Value(uint32_t row, size_t index) const {
    const auto fields = Fields();
    // RecordValue indexes row lists and records without bounds checks of its own, so it relies on
    // this test.
    if (index >= fields.size() || row >= RowCount()) return Unfilled();
    return RecordValue(row, fields[index].ordinal);
}

CellValue MbxInfoSource::RecordValue(uint32_t row, int32_t ordinal) const {
    const MbxInfoTexts& t = *m_texts;
    const CellValue none = Unfilled();
    switch (m_id) {
        case 0:
            if (ordinal == 0) return static_cast<int16_t>(row);
            if (ordinal == 1) return t.weekDays[row];
            return none;
        case 1: {
            const auto& s = m_rows->scheduleDays[row];
            const Record r = m_records.Record(s.record);
            const auto entry = mbxinfo::NotificationEntry(r, s.entry);
            // An entry holds seven 4-byte frames from byte 38 and seven more from byte 66, as 38 +
            // 7 * 4 = 66. Day 2 thus has its frames at 46 and 74, each with start hour, start
            // minute, end hour and end minute.
            const size_t f1 = 38 + 4 * size_t{s.day};
            const size_t f2 = 66 + 4 * size_t{s.day};
            // The start hour doubles as a flag: 255 and 240 are not hours and mean that the frame
            // has no times.
            auto used = [&](size_t at) { return entry[at] != 255 && entry[at] != 240; };
            switch (ordinal) {
                case 0:
                    return static_cast<int32_t>(row);
                case 1:
                    // Equals the row of this entry in table 2, whose IDNotifSet is its row number:
                    // record 4, entry 1 gives 13.
                    return static_cast<int32_t>(s.record * 3 + s.entry);
                case 2:
                    // Stored day 0 moves to the end of the week as 7, while days 1 to 6 keep their
                    // number.
                    return static_cast<int16_t>(s.day == 0 ? 7 : s.day);
                case 3:
                    // Turns the stored day into a row of the week day table: 0 becomes 6 and 1
                    // becomes 0. As that table starts on Monday, stored day 0 is Sunday.
                    return static_cast<int16_t>((s.day + 6) % 7);
                // A frame not in use holds no time of day: its start and end
                // are left unfilled, so that nothing shows for them.
                case 4:
                    return used(f1);
                case 5:
                    return used(f1) ? CellValue(TimeOfDay(entry[f1], entry[f1 + 1])) : none;
                case 6:
                    return used(f1) ? CellValue(TimeOfDay(entry[f1 + 2], entry[f1 + 3])) : none;
                case 7:
                    return used(f2);
                case 8:
                    return used(f2) ? CellValue(TimeOfDay(entry[f2], entry[f2 + 1])) : none;
                case 9:
                    return used(f2) ? CellValue(TimeOfDay(entry[f2 + 2], entry[f2 + 3])) : none;
                default:
                    return none;
            }
        }
        case 2: {
            // Three entries per record: row 7 is entry 1 of record 2.
            const Record r = m_records.Record(row / 3);
            const int e = static_cast<int>(row % 3);
            const auto entry = mbxinfo::NotificationEntry(r, e);
            switch (ordinal) {
                case 1:
                    return static_cast<int32_t>(row);
                case 2:
                    return mbxinfo::MailboxNumber(r);
                case 3:
                    return static_cast<uint16_t>(e + 1);
                // The coded values are given as codes: the template shows
                // their words.
                case 4:
                    return uint16_t{entry[0]};
                case 5:
                    return CReportNotificationNumberField(entry.subspan(1, 32)).Text();
                case 6:
                    return uint16_t{entry[33]};
                case 7:
                    return uint16_t{entry[34]};
                case 8:
                    return uint16_t{entry[35]};
                case 9:
                    return uint16_t{entry[36]};
                case 10:
                    return uint16_t{entry[37]};
                default:
                    return none;
            }
        }
        case 4: {
            // Seven days per record, so row 16 is day 2 of record 2. Each day has four bytes:
            // start hour, start minute, end hour and end minute.
            const Record r = m_records.Record(row / 7);
            const size_t d = row % 7;
            const size_t at = mbxinfo::kEmailFramesAt + 4 * d;
            const uint8_t s = r[at];
            // 240 stands for the whole day and 255 for not used, as case 4 shows. Both rule out a
            // start and end time, so a row has either TimeText or the two times, not both.
            const bool special = s == 240 || s == 255;
            switch (ordinal) {
                case 0:
                    return static_cast<int32_t>(row);
                case 1:
                case 2:
                    // Same turn as in table 1: stored day 0 becomes 6, so the value matches
                    // DayNumbery of the week day table.
                    return static_cast<int16_t>((d + 6) % 7);
                case 3:
                    return mbxinfo::MailboxNumber(r);
                case 4:
                    if (s == 240) return t.allDay;
                    if (s == 255) return t.notUsed;
                    return none;
                case 5:
                    return special ? none : CellValue(TimeOfDay(s, r[at + 1]));
                case 6:
                    // An end hour of 24 is taken as 0, so 24:00 becomes 0.0; without the remainder
                    // it would be 1.0 and fall on the next date.
                    return special ? none : CellValue(TimeOfDay(r[at + 2] % 24, r[at + 3]));
                case 7:
                    if (special) return std::string();
                    return r[813 + d] == 1 ? t.deleteAfter : std::string();
                default:
                    return none;
            }
        }
        case 5: {
            const auto& m = m_rows->members[row];
            const Record r = m_records.Record(m.record);
            const auto member = mbxinfo::ListMember(r, m.list, m.member);
            const uint32_t number = BcdNumber(member);
            switch (ordinal) {
                case 0:
                    return static_cast<int32_t>(row);
                case 1:
                    return static_cast<int32_t>(m.listCounter);
                case 2:
                    return number;
                case 3:
                    return row < m_memberNames.size() ? m_memberNames[row].first : std::string();
                case 4:
                    return row < m_memberNames.size() ? m_memberNames[row].second : std::string();
                default:
                    return none;
            }
        }
        case 6: {
            const auto& l = m_rows->lists[row];
            const Record r = m_records.Record(l.record);
            switch (ordinal) {
                case 0:
                    return static_cast<int32_t>(row);
                case 1:
                    return mbxinfo::MailboxNumber(r);
                case 2:
                    return static_cast<int16_t>(l.list + 1);
                case 3:
                    return mbxinfo::ListName(r, l.list);
                case 5:
                    return r[1556 + size_t{l.list}] == 1 ? t.recorded : t.notRecorded;
                default:
                    return none;
            }
        }
        case 8: {
            const Record r = m_records.Record(row / 8);
            const size_t k = row % 8;
            // Eight code bytes from 428 are followed by eight 4-byte operands from 436. Key index
            // 2, shown as [5], has its code at 430 and its operand at 444.
            const uint8_t code = r[428 + k];
            const Field operand = At(r, 436 + 4 * k, 4);
            static const char* const kKeyNames[] = {"[3]", "[4]", "[5]", "[6]", "[7]", "[8]", "[9]", "[0]"};
            switch (ordinal) {
                case 0:
                    return static_cast<int32_t>(row);
                case 1:
                    return mbxinfo::MailboxNumber(r);
                case 2:
                    return static_cast<uint16_t>(k + 1);
                case 3:
                    return std::string(kKeyNames[k]);
                case 4:
                    switch (code) {
                        case 1:
                            return t.transferMailbox + " (" + std::to_string(BcdNumber(operand)) + ")";
                        case 2:
                            return t.transferExtension + " (" + std::to_string(BcdNumber(operand)) + ")";
                        case 6:
                            // The service is stored from 0 and shown from 1, here and in KeyArg
                            // below, so the two columns give the same number.
                            return t.transferCustomService + " (" + std::to_string(operand[0] + 1) + ")";
                        case 14:
                            // Operand 0 shows as #1 and every other value as #2, whereas KeyArg
                            // returns the raw byte.
                            return t.transferOutside + " (#" + std::to_string(operand[0] ? 2 : 1) + ")";
                        default:
                            return HasKeyOperationName(code) ? t.keyOperations[code] : std::string();
                    }
                case 5:
                    switch (code) {
                        case 1:
                        case 2:
                            return static_cast<int32_t>(BcdNumber(operand));
                        case 6:
                            return static_cast<int32_t>(operand[0] + 1);
                        case 14:
                            return static_cast<int32_t>(operand[0]);
                        default:
                            return none;
                    }
                default:
                    return none;
            }
        }
        default:
            break;
    }

    // The tables of one row a record.
    const Record r = m_records.Record(row);
    // Tables 10 and 11 are left out because their mailbox number is ordinal 1, not 0.
    if (ordinal == 0 && m_id != 10 && m_id != 11) return mbxinfo::MailboxNumber(r);
    switch (m_id) {
        case 3:
            switch (ordinal) {
                case 2:
                    return Bit(r[129], 0);
                case 4:
                    return Bit(r[129], 2);
                case 5:
                    return uint16_t{r[130]};
                case 6:
                case 7:
                case 8:
                case 9:
                    return uint8_t{r[413 + static_cast<size_t>(ordinal - 6)]};
                default:
                    return none;
            }
        case 7:
            // Ordinals 1 to 7 are bits 0 to 6 of byte 91, so CallScreenEnbl, ordinal 2, is bit 1.
            // The test stands before the switch because these columns share one formula.
            if (ordinal >= 1 && ordinal <= 7) return static_cast<uint8_t>(Bit(r[91], ordinal - 1));
            switch (ordinal) {
                case 8:
                    return static_cast<uint8_t>(Bit(r[93], 6));
                case 9:
                    return CustomServiceNumber(r[92], none);
                case 10:
                    // The number is decoded just when its enable bit is set, so leftover bytes in
                    // an unused field cannot make the cell fail.
                    return Bit(r[93], 6) ? CellValue(Dialled(r, 95, 16)) : none;
                default:
                    return none;
            }
        case 9:
            // Reads bytes 1546 to 1553; the ten interview questions of MailboxValue end right
            // before, at 1545.
            if (ordinal >= 10 && ordinal <= 17) return uint16_t{r[1536 + static_cast<size_t>(ordinal)]};
            return none;
        case 10:
        case 11: {
            // 0 selects the no answer set and 1 the busy set. The flag bytes of the two sets are
            // neighbours at 93 and 94, as are the service bytes at 127 and 128, while the dial
            // fields lie 16 bytes apart at 95 and 111.
            const int set = m_id - 10;
            const uint8_t f = r[93 + static_cast<size_t>(set)];
            // Ordinals 2 to 7 are bits 0 to 5, so f = 0x05 gives the enable text for LeaveMsgEnbl
            // and IntercomPageEnbl and the disable text for the other four.
            if (ordinal >= 2 && ordinal <= 7) return Bit(f, ordinal - 2) ? t.enable : t.disable;
            switch (ordinal) {
                case 1:
                    return mbxinfo::MailboxNumber(r);
                case 8:
                    return Bit(f, 6);
                case 9:
                    return Bit(f, 7);
                case 10:
                    return Dialled(r, set ? 111 : 95, 16);
                case 11:
                    return CustomServiceNumber(r[127 + static_cast<size_t>(set)], none);
                case 12:
                    return set == 0 ? CellValue(static_cast<int32_t>(row)) : none;
                default:
                    return none;
            }
        }
        case 12:
            return MailboxValue(r, ordinal);
        default:
            return none;
    }
}

CellValue MbxInfoSource::MailboxValue(mbxinfo::Record r, int32_t ordinal) const {
    const MbxInfoTexts& t = *m_texts;
    const CellValue none = Unfilled();
    if (ordinal >= 100 && ordinal <= 109) return uint16_t{r[1436 + static_cast<size_t>(ordinal)]};
    // Four 16-byte fields from 468: ordinal 22 reads from 500. A field that does not convert
    // throws.
    if (ordinal >= 20 && ordinal <= 23) return Dialled(r, 468 + 16 * static_cast<size_t>(ordinal - 20), 16);
    switch (ordinal) {
        case 1:
            return BcdNumber(At(r, 3, 4));
        case 2:
            return NameText(At(r, 7, 20));
        case 3:
            return NameText(At(r, 27, 20));
        case 4: {
            // Only whether there is a password shows; one that does not
            // convert gives no value, as any number that does not convert.
            const std::string digits = Dialled(r, 47, 8);
            // Both an empty text and a lone 0 count as no password. The digits themselves do not
            // leave this function.
            return !digits.empty() && digits != "0" ? std::string("****") : std::string();
        }
        case 5:
            // The sum is formed as int and kept in 16 bits, so a stored 255 gives 256 instead of
            // wrapping to 0.
            return static_cast<uint16_t>(r[55] + 1);
        case 6:
            return BcdNumber(At(r, 56, 4));
        case 7:
            return BcdNumber(At(r, 60, 3));
        case 11:
            return Bit(r[73], 7) ? t.yes : t.no;
        case 12:
            return CReportTransferSequenceField(At(r, 74, 16)).Text();
        case 13:
            return uint16_t{r[90]};
        case 14:
            return uint16_t{r[417]};
        case 15:
            return GetPromptLanguageText(r[418]);
        case 16:
            return uint16_t{r[420]};
        case 17:
            return BcdNumber(At(r, 421, 3));
        case 18:
            // Two bytes, low byte first: 0x2C 0x01 gives 300.
            return static_cast<uint16_t>(r[424] | r[425] << 8);
        case 19:
            return uint16_t{r[426]};
        case 24:
            // noDtmf has three texts, so the byte is range-checked before it is used as an index.
            return r[532] <= 2 ? t.noDtmf[r[532]] : std::string();
        case 25:
            return Dialled(r, 534, 12);
        case 26:
            return Dialled(r, 546, 12);
        case 27:
            return uint16_t{r[558]};
        case 28:
            return Dialled(r, 559, 10);
        case 29:
            return Dialled(r, 569, 10);
        case 30:
            return Dialled(r, 579, 10);
        case 31:
            return uint16_t{r[589]};
        case 32:
            switch (r[590]) {
                case 0:
                    return t.tollSaverDisable;
                case 1:
                    return t.tollSaverDid;
                case 2:
                    return t.tollSaverCallerId;
                case 3:
                    return t.tollSaverTrunk;
                default:
                    return std::string();
            }
        case 33:
            return NameText(At(r, 592, 64));
        case 34:
            return NameText(At(r, 656, 128));
        case 35:
            // Bits 0 and 1 of byte 784 hold the two e-mail switches, converted from bool so that
            // the integer columns get a number.
            return static_cast<int32_t>(Bit(r[784], 0));
        case 36:
            return static_cast<int32_t>(Bit(r[784], 1));
        case 42:
            return uint16_t{r[1554]};
        default:
            return none;
    }
}

std::vector<std::unique_ptr<MbxInfoSource>> BuildMailboxInfoSources(std::span<const uint8_t> data) {
    // Texts and row lists are built once and shared, so the sources agree on the row numbering on
    // which the keys between tables rest. The shared pointers keep both alive as long as a source
    // uses them.
    auto texts = std::make_shared<const MbxInfoTexts>(MbxInfoTexts::Load());
    auto rows = std::make_shared<const MbxInfoRowSets>(BuildMailboxInfoRowSets(MbxInfoRecords(data)));
    std::vector<std::unique_ptr<MbxInfoSource>> sources;
    // The id must equal the position in the vector, since the binding code uses the ids of
    // MailboxInfoBindings as indexes.
    for (int id = 0; id < kMbxInfoSources; ++id)
        sources.push_back(std::make_unique<MbxInfoSource>(id, data, rows, texts));
    return sources;
}

const std::vector<MbxInfoBinding>& MailboxInfoBindings() {
    // The position in an inner list is the template table number less one and the value is a
    // source id: the main report's table 1 shows source 12 and its table 2 source 6. An empty name
    // stands for the main report. The order has to match the template's tables. The week day
    // source, 0, is bound in subreports alone.
    static const std::vector<MbxInfoBinding> bindings = {
        {"", {12, 6, 5, 7, 8, 10, 3, 4, 2, 1, 11, 9}},
        {"NotificationSchedule", {2, 1, 0}},
        {"DistributionList", {6, 5}},
        {"PersonalCustomService", {8}},
        {"EmailSchedule", {4, 0}},
    };
    return bindings;
}

}  // namespace reports
