/*
 * Defines the mailbox information report, from its start-up registration to the point where its
 * data is attached to the opened template. RegisterMailboxInfoReport stores the title and a
 * creator function, which makes a CMailboxInfoReport for a mailbox range. Prepare validates the
 * fetched bytes and sets the parameters, and OpenInEngine opens the template and binds the tables
 * over the loaded buffer. Wording travels along two paths: kLabels for the template's labels and
 * MailboxInfoTextParameters for words passed as parameters. Registration has to come first,
 * because the constructor takes the title from the shared Kind() object.
 */
#include "console/reports/kinds/mbxinfo_report.h"

#include "console/text/text_lookup.h"

#include <array>
#include <memory>
#include <mutex>
#include <new>

namespace reports {

namespace {

constexpr char kMbxSection[] = "REPORTS.MailboxInformationReport";
constexpr char kNotif[] = "REPORTS.MailboxInformationReport.NotificationParameters";
constexpr char kPersonal[] = "REPORTS.MailboxInformationReport.PersonalCustomService";
constexpr char kEmd[] = "REPORTS.MailboxInformationReport.ExternalMessageDelivery";
constexpr char kList[] = "REPORTS.MailboxInformationReport.DistributionList";
constexpr char kOutside[] = "REPORTS.MailboxInformationReport.Outside";
constexpr char kEmail[] = "REPORTS.MailboxInformationReport.EmailOption";
constexpr char kGreeting[] = "REPORTS.MailboxInformationReport.PersonalGreeting";

// Passed to the base constructor; the trailing nullptr marks the end, so a new name goes before
// it.
const char* const kTables[] = {"TMbxInfoReport",
                               "TPersonalCustomService",
                               "TCallTransferStatus",
                               "TMessageWaitingNotification",
                               "TIncompleteHandlingFlag",
                               "TIncompleteCallHandlingBusy",
                               "TPersonalDistributionList",
                               "TPersonalListMembers",
                               "TEmailScheduleTFrame",
                               "TNotificationSettings",
                               "TNotificationTimeSchedule",
                               "TPersonalGreeting",
                               nullptr};

// The marker prefix is joined to area and section as adjacent literals, so both arguments must be
// string literals. MARK("GH1", "a", nullptr) gives the prefix followed by GH1, then the prefix
// followed by a. The third field holds a subreport name, or null for rows of the main report.
#define MARK(area, section, sub) \
    { VP_LABEL_MARKER_TEXT area, VP_LABEL_MARKER_TEXT section, sub, 0, nullptr }
#define LABEL(text, section, key) \
    { text, section, key, 0, nullptr }
// Differs from LABEL in the fourth field alone, which is 1 here and 0 there.
#define HOOKED(text, section, key) \
    { text, section, key, 1, nullptr }

// Rows belong to the marker above them, so order matters: a label moved across a MARK row changes
// its section. The same wording can occur under several markers, as "Leave a message" does under D
// a and D b, so the text alone does not identify a row. The all-null row must stay last, since
// MailboxInfoLabels hands out a bare pointer with no count.
const ReportLabelEntry kLabels[] = {
    MARK("RH", "RH", nullptr),
    LABEL("Mailbox Information Report", "PARAMETERS", "IDRepMbxInfo1"),
    MARK("GH1", "a", nullptr),
    HOOKED("Extension :", "REPORTS", "IDExtension1"),
    HOOKED("First name :", "REPORTS", "IDFirstName"),
    HOOKED("Last name :", "REPORTS", "IDLastName"),
    HOOKED("Password :", "REPORTS", "IDPassword"),
    HOOKED("Class of  Service :", kMbxSection, "IDCOS"),
    HOOKED("Covering extension :", "REPORTS", "IDCovExt1"),
    HOOKED("Interview mailbox :", "REPORTS", "IDInterviewMbx"),
    HOOKED("All calls to mailbox :", kMbxSection, "IDAllCallsTransfer"),
    HOOKED("Call transfer sequence :", "REPORTS", "IDCallTransSeq"),
    HOOKED("No answer time :", "REPORTS", "IDNoAnsTime"),
    HOOKED("Call transfer status :", "REPORTS", "IDCallTransStat"),
    MARK("GH1", "b", nullptr),
    LABEL("No Mailboxes", kMbxSection, "IDNoMbx"),
    MARK("D", "a", nullptr),
    HOOKED("Incomplete call handling (no answer)", kMbxSection, "IDIncNoAnsw"),
    LABEL("Leave a message", kMbxSection, "IDLeaveMsg"),
    LABEL("Transfer to covering extension", kMbxSection, "IDTransfExt"),
    LABEL("Intercom paging", kMbxSection, "IDPage"),
    LABEL("Beeper notification", kMbxSection, "IDNotify"),
    LABEL("Transfer to operator", kMbxSection, "IDTransfOp"),
    LABEL("Return to top menu", kMbxSection, "IDTopMenu"),
    LABEL("Transfer to custom service", kMbxSection, "IDTransfCstm"),
    MARK("D", "b", nullptr),
    LABEL("Incomplete call handling (busy)", kMbxSection, "IDIncBusy"),
    LABEL("Leave a message", kMbxSection, "IDLeaveMsg"),
    LABEL("Transfer to covering extension", kMbxSection, "IDTransfExt"),
    LABEL("Intercom paging", kMbxSection, "IDPage"),
    LABEL("Beeper notification", kMbxSection, "IDNotify"),
    LABEL("Transfer to operator", kMbxSection, "IDTransfOp"),
    LABEL("Return to top menu", kMbxSection, "IDTopMenu"),
    LABEL("Transfer to custom service", kMbxSection, "IDTransfCstm"),
    MARK("D", "c", nullptr),
    LABEL("Notification parameters", "PARAMETERS", "IDNotifParams"),
    HOOKED("Message waiting lamp :", "REPORTS", "IDMsgWaitLamp"),
    HOOKED("Beeper callback number entry mode :", "REPORTS", "IDBeeperCallbackNoEntryMode"),
    HOOKED("Device notification for unreceived messages :", "REPORTS", "IDDevNotifUnrcvMsg"),
    MARK("D", "d", nullptr),
    LABEL("Notification schedule", "PARAMETERS", "IDNotifSchedule"),
    // The schedule's column headings, two lines where the column is narrow.
    MARK("GH1", "1", "NotificationSchedule"),
    HOOKED("Notification\rtype", kNotif, "IDNotifType"),
    HOOKED("Dial number", "REPORTS", "IDDialNumber"),
    HOOKED("Device\rtype", "REPORTS", "IDDeviceType"),
    LABEL("Retries", kNotif, "IDNoRetries2"),
    LABEL("Busy delay\rtime", kNotif, "IDBusyDelayTime2"),
    LABEL("No answer\rdelay time", kNotif, "IDNoAnswDelayTime2"),
    HOOKED("Use mode", "REPORTS", "IDUseMode"),
    MARK("D", "e", nullptr),
    LABEL("Device notification timer", "PARAMETERS", "IDDeviceNotifTimer"),
    HOOKED("Start delay :", kNotif, "IDStartDelay"),
    LABEL("Interval 1 :", kNotif, "IDDevInterval1"),
    LABEL("Interval 2 :", kNotif, "IDDevInterval2"),
    LABEL("Interval 3 :", kNotif, "IDDevInterval3"),
    MARK("D", "f", nullptr),
    LABEL("External message delivery", "PARAMETERS", "IDExtMsgDelivery"),
    HOOKED("Active :", kEmd, "IDActive"),
    HOOKED("Prompt mode :", "REPORTS", "IDPromptMode"),
    MARK("D", "g", nullptr),
    LABEL("Auto forward", "PARAMETERS", "IDAutoFwd"),
    HOOKED("Active :", kEmd, "IDActive"),
    HOOKED("Mailbox number :", "REPORTS", "IDMbxNumber"),
    HOOKED("Delay time :", "REPORTS", "IDDelTime"),
    HOOKED("Forward mode :", "REPORTS", "IDFwdMode"),
    MARK("D", "h", nullptr),
    LABEL("Personal distribution lists", "PARAMETERS", "IDPDL"),
    MARK("GH1", "a", "DistributionList"),
    HOOKED("Description", kList, "IDDesc"),
    HOOKED("List name", kList, "IDListName"),
    LABEL("Members", kList, "IDMemb"),
    MARK("GH1", "b", "DistributionList"),
    LABEL("No personal distribution lists", kList, "IDNoList"),
    MARK("D", "i", nullptr),
    LABEL("Personal custom service", "REPORTS", "IDPersCustServ"),
    MARK("D", "j", nullptr),
    LABEL("Outside dialling", kOutside, "IDOutsideDial"),
    HOOKED("No DTMF input :", kOutside, "IDNoDTMF"),
    MARK("D", "k", nullptr),
    LABEL("Remote call forward to CO", "REPORTS", "IDRemCallFwdToCO"),
    HOOKED("Telephone number 1 :", "REPORTS", "IDTelNo1"),
    HOOKED("Telephone number 2 :", "REPORTS", "IDTelNo2"),
    MARK("D", "l", nullptr),
    LABEL("Automatic login", "REPORTS", "IDAutLogin"),
    HOOKED("Extension :", "REPORTS", "IDExtension4"),
    HOOKED("Caller ID 1 :", "REPORTS", "IDCallerID1"),
    HOOKED("Caller ID 2 :", "REPORTS", "IDCallerID2"),
    HOOKED("DID :", "REPORTS", "IDDID"),
    HOOKED("Trunk :", "REPORTS", "IDTrunk"),
    HOOKED("Toll saver :", "REPORTS", "IDTollSaver"),
    MARK("D", "m", nullptr),
    LABEL("E-mail option", "PARAMETERS", "IDEmailOption"),
    LABEL("User name :", kEmail, "IDUsername"),
    MARK("D", "n", nullptr),
    HOOKED("E-mail address :", "REPORTS", "IDEmailAddr"),
    MARK("D", "o", nullptr),
    LABEL("Send e-mail on new message", kEmail, "IDSendEmailNewMsg"),
    LABEL("Attach voice file", kEmail, "IDAttach"),
    LABEL("E-mail schedule", "REPORTS", "IDEmailSchedule"),
    MARK("D", "p", nullptr),
    LABEL("Owner's name", "REPORTS.MailboxInformationReport.OwnerName", "IDOwnerName"),
    HOOKED("Owner's name :", "REPORTS", "IDOwnerName"),
    MARK("D", "q", nullptr),
    LABEL("[Interview]", "REPORTS", "IDInterview"),
    LABEL("Question1", "REPORTS", "IDQuestion1"),
    LABEL("Question2", "REPORTS", "IDQuestion2"),
    LABEL("Question3", "REPORTS", "IDQuestion3"),
    LABEL("Question4", "REPORTS", "IDQuestion4"),
    LABEL("Question5", "REPORTS", "IDQuestion5"),
    LABEL("Question6", "REPORTS", "IDQuestion6"),
    LABEL("Question7", "REPORTS", "IDQuestion7"),
    LABEL("Question8", "REPORTS", "IDQuestion8"),
    LABEL("Question9", "REPORTS", "IDQuestion9"),
    LABEL("Question10", "REPORTS", "IDQuestion10"),
    MARK("D", "r", nullptr),
    LABEL("Personal greetings", kGreeting, "IDPersGreet"),
    HOOKED("No answer :", "REPORTS", "IDNoAnswer"),
    HOOKED("Busy :", kEmail, "IDBusyGreeting"),
    HOOKED("After hours :", kEmail, "IDAfterHourGreeting"),
    HOOKED("Caller ID 1 :", kGreeting, "IDCallerID"),
    HOOKED("Caller ID 2 :", kGreeting, "IDCallerID2"),
    HOOKED("Caller ID 3 :", kGreeting, "IDCallerID3"),
    HOOKED("Caller ID 4 :", kGreeting, "IDCallerID4"),
    HOOKED("Temporary :", kGreeting, "IDTempGreet"),
    {nullptr, nullptr, nullptr, 0, nullptr},
};

#undef MARK
#undef LABEL
#undef HOOKED

// The kind's texts, kept from registration.
struct MbxInfoKind {
    // Its c_str() pointer goes to the CReportKind and to the base of each report, so the string
    // sits in storage that lasts as long as the kind.
    std::string displayName;
    // Declared after displayName, so it is destroyed first and the title is still there while the
    // kind goes away.
    std::unique_ptr<CReportKind> kind;
};
MbxInfoKind& Kind() {
    static MbxInfoKind kind;
    return kind;
}

// One document read of table group 0 follows the fetch.
CTwoValueEnumerator& GroupZero() {
    // One instance is passed to the base of each mailbox information report, so reports of this
    // kind share it rather than making their own.
    static CTwoValueEnumerator values(0, -1);
    return values;
}


}  // namespace

const ReportLabelEntry* MailboxInfoLabels() {
    return kLabels;
}

// Collects the parameters without touching a report; Prepare applies them through SetParameter.
// The texts are looked up anew on each call. Of the values from ReportDateFormatValues, the loop
// at the end copies just FullTimeBase, once for each of the two schedule subreports.
std::vector<QueuedParameter> MailboxInfoTextParameters() {
    std::vector<QueuedParameter> out;
    // An empty subreport name addresses the main report; sub fills that first field instead.
    const auto top = [&](const char* name, const std::string& value) { out.push_back({{}, name, value}); };
    const auto sub = [&](const char* subReport, const char* name, const std::string& value) {
        out.push_back({subReport, name, value});
    };
    using text::GetSectionText;
    using text::GetSectionTextWithoutLastWord;
    top("StrMbxRange", GetSectionText("REPORTS", "IDForMbxRange"));
    top("MailboxName", GetSectionText("REPORTS", "IDMailbox"));
    top("None", GetSectionText(kPersonal, "IDNone"));
    top("CallBlocking", GetSectionText(kMbxSection, "IDCallBlocking"));
    top("CallScreening", GetSectionText(kMbxSection, "IDCallScreening"));
    top("IntercomPaging", GetSectionText(kMbxSection, "IDIntercomPaging"));
    top("CallBeeper", GetSectionText(kMbxSection, "IDCallBeeper"));
    top("TransferMailbox", GetSectionText(kMbxSection, "IDTransfMbx"));
    top("PostTransfer", GetSectionText(kMbxSection, "IDPostTransf"));
    top("TransfCS", GetSectionTextWithoutLastWord(kMbxSection, "IDTransfCS"));
    top("TransfNo", GetSectionTextWithoutLastWord(kMbxSection, "IDTransfNo"));
    constexpr char kLogin[] = "REPORTS.MailboxInformationReport.AutomaticLogin";
    // Items 0 and 1 of this list also fill the enable and disable texts of MbxInfoTexts, which the
    // incomplete handling tables return as cell values, so parameter and cell carry the same
    // words.
    top("Enable", text::GetSectionListItem(kLogin, "IDEnableDisable", 0));
    top("Disable", text::GetSectionListItem(kLogin, "IDEnableDisable", 1));
    top("CallerSelect", GetSectionText(kNotif, "IDCallerSelect"));
    top("WithoutMessage", GetSectionText(kNotif, "IDWithouMessage"));
    top("BeforeRecording", GetSectionText(kNotif, "IDBefore"));
    top("AfterRecording", GetSectionText(kNotif, "IDAfter"));
    top("EntryModeDisable", GetSectionText(kNotif, "IDDisable"));
    top("Yes", text::GetSectionWordItem(kNotif, "IDYesNo", 0));
    top("No", text::GetSectionWordItem(kNotif, "IDYesNo", 1));
    sub("NotificationSchedule", "Device", GetSectionText("REPORTS", "IDDevice"));
    sub("NotificationSchedule", "AllMessages", GetSectionText(kNotif, "IDAllmsg"));
    sub("NotificationSchedule", "OnlyUrgent", GetSectionText(kNotif, "IDOnlyUrgent"));
    sub("NotificationSchedule", "NotUse", GetSectionText(kNotif, "IDNotUse"));
    sub("NotificationSchedule", "Continuously", GetSectionText(kNotif, "IDCont"));
    sub("NotificationSchedule", "Scheduled", GetSectionText(kNotif, "IDSched"));
    sub("NotificationSchedule", "Telephone", GetSectionText(kNotif, "IDTel"));
    sub("NotificationSchedule", "Beeper", GetSectionText(kNotif, "IDBeeper"));
    // The words the mailbox page shows for the notification type and the
    // device type, which the schedule shows for their codes.
    sub("NotificationSchedule", "NotifEveryMessage", GetSectionText("PARAMETERS.ENUM", "IDNotifType_Enum1"));
    sub("NotificationSchedule", "NotifUrgentOnly", GetSectionText("PARAMETERS.ENUM", "IDNotifType_Enum2"));
    sub("NotificationSchedule", "DeviceTelephone", GetSectionText("PARAMETERS.ENUM", "IDDeviceType_Enum1"));
    sub("NotificationSchedule", "DeviceBeeper", GetSectionText("PARAMETERS.ENUM", "IDDeviceType_Enum2"));
    constexpr char kForwarding[] = "REPORTS.MailboxInformationReport.AutoForwarding";
    top("StrCopy", GetSectionText(kForwarding, "IDCopy"));
    top("StrMove", GetSectionText(kForwarding, "IDMove"));
    top("StrRecorded", GetSectionText("REPORTS.CustomServiceReport", "IDRec"));
    top("StrNotRecorded", GetSectionText("REPORTS.CustomServiceReport", "IDNorec"));
    sub("DistributionList", "List", GetSectionTextWithoutLastWord(kList, "IDListNo"));
    // The week day texts run from Sunday (1) to Saturday (7); the
    // parameters are named Monday first.
    static const char* const kDays[] = {"StrMon", "StrTue", "StrWed", "StrThu", "StrFri", "StrSat", "StrSun"};
    // i runs Monday first while the text keys start at 1 for Sunday, so the key number is (i + 1)
    // % 7 + 1: Monday, i = 0, gives 2, Saturday, i = 5, gives 7, and Sunday, i = 6, wraps to 1.
    for (int i = 0; i < 7; ++i)
        top(kDays[i],
            text::GetSectionTextCapitalized("PARAMETERS.ENUM", "IDEnumWeekDays" + std::to_string((i + 1) % 7 + 1)));
    top("StrSystem", GetSectionText("ExtensionSequence", "IDSystem"));
    // A no answer time of 0: the unit's own time, named as the mailbox page
    // names it.
    top("SystemDefault", GetSectionText("PARAMETERS.ENUM", "IDMbxNoAnswerTime_Enum1"));
    // The two schedules give their times in the unit's clock form, as the
    // main report does.
    for (const auto& [name, value] : ReportDateFormatValues())
        if (name == "FullTimeBase")
            for (const char* schedule : {"NotificationSchedule", "EmailSchedule"})
                out.push_back({schedule, name, value});
    return out;
}

// Bit 0 of option alone is passed on, as the all-mailboxes flag. The title comes from Kind(), so
// RegisterMailboxInfoReport must have run before, or the report is given an empty title.
CMailboxInfoReport::CMailboxInfoReport(int32_t firstMailbox, int32_t lastMailbox, int32_t option)
    : CMailboxRangeReport(Kind().displayName.c_str(), kMbxInfoTemplate, kMbxInfoReportCode, kTables, firstMailbox,
                          lastMailbox, (option & 1) != 0, GroupZero()) {
    SetTemplateTexts(kLabels);
}

CMailboxInfoReport::~CMailboxInfoReport() = default;

void CMailboxInfoReport::ReadData(std::span<const uint8_t> data) {
    // Guards the two count bytes read next and also the unsigned data.size() - 2 below, which
    // would wrap to a huge number for a shorter buffer.
    if (data.size() < 2) throw ReportError("IDErrorDeviceDatasize");
    // Low byte first: bytes 0x05 0x01 announce 261 records.
    const size_t count = static_cast<size_t>(data[0] | data[1] << 8);
    // Checked before the expected size is computed, so an excessive count is reported as a device
    // error rather than as a size mismatch.
    if (count > kMaxMbxInfoRecords) throw ReportError("IDErrorDevice");
    // The records after the count word and its two unused bytes; a reply of
    // the largest size is taken as it stands.
    const size_t wanted = count * kMbxInfoRecordSize + 2;
    // Capping at wanted + 1 lets a single comparison catch both short and overlong data. For a
    // count of 0, wanted is 2: a 4-byte buffer delivers 2 and passes, a 3-byte one delivers 1 and
    // a 10-byte one delivers 3, and both are refused unless the buffer has the maximum size.
    const size_t delivered = std::min(data.size() - 2, wanted + 1);
    if (delivered != wanted && data.size() != kMaxMbxInfoDataSize) throw ReportError("IDErrorDeviceDatasize");
}

// ReadData comes first so that bad data throws before a parameter is set. The date and range
// parameters need their own calls because MailboxInfoTextParameters leaves them out.
void CMailboxInfoReport::Prepare(std::span<const uint8_t> data) {
    ReadData(data);
    SetDateFormatParameters();
    SetRangeParameters();
    for (const QueuedParameter& p : MailboxInfoTextParameters()) SetParameter(p.name, p.value, p.subReport);
}

// The base call has to succeed first, because it opens the template whose tables are bound here. A
// missing report or buffer gives false, whereas an exception thrown while binding passes through
// to the caller.
bool CMailboxInfoReport::OpenInEngine(const std::string& templateFile) {
    if (!CMailboxRangeReport::OpenInEngine(templateFile)) return false;
    reng::Report* report = EngineReport();
    if (!report || !LoadedBuffer()) return false;
    const CDataBuffer& buffer = *LoadedBuffer();
    // No bytes are copied here: cells are decoded from this buffer when the engine asks for them,
    // so replacing it during rendering would change or break the output.
    BindMailboxInfoSources(*report, std::span<const uint8_t>(buffer.GetBytes(), buffer.GetSize()));
    return true;
}

void RegisterMailboxInfoReport() {
    MbxInfoKind& k = Kind();
    k.displayName = text::GetSectionText("PARAMETERS", "IDRepMbxInfo1");
    // The week day names (Monday first) and the key operation names of the
    // personal custom service keys.
    std::array<std::string, 7> days;
    for (int i = 0; i < 7; ++i)
        days[static_cast<size_t>(i)] = text::GetSectionWordItem("REPORTS", "IDShortWeekDays", i);
    // Load runs before SetMbxInfoStartupTexts because the key operation names it gathers are the
    // ones stored. They are kept together with the week day names read above, and later Load calls
    // use both stored sets.
    const MbxInfoTexts texts = MbxInfoTexts::Load();
    SetMbxInfoStartupTexts(days, texts.keyOperations);
    // Destroys an earlier kind before the new one is constructed; the assignment alone would build
    // the new one while the old still exists.
    k.kind.reset();
    k.kind = std::make_unique<CReportKind>(
        k.displayName.c_str(),
        [](const CReportOutputOptions& c) -> std::unique_ptr<CReport> {
            try {
                const int32_t all = (c.flags & CReportOutputOptions::kAllMailboxes) ? 1 : 0;
                return std::make_unique<CMailboxInfoReport>(c.firstMailbox, c.lastMailbox, all);
            } catch (const std::bad_alloc&) {
                // Translates running out of memory into a report error with its own text key;
                // other exceptions from the constructor, such as a range error, pass through
                // unchanged.
                throw ReportError("IDErrorNoMem");
            }
        },
        // No factory: the Reports tab makes the criteria dialog of the key.
        DialogFactory{}, "1");
}

}  // namespace reports
