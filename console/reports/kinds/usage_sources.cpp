/*
 * Opens seven report kinds in the report engine and supplies their rows to the opened templates.
 * Each OpenInEngine override goes through OpenAndBind, which opens the template, picks the data
 * and calls the kind's Bind function. That function has the report build its row sets, pairs each
 * with a field table and a getter in a data source, and binds the sources to the template. A value
 * read through a source comes from the getter and is turned into an engine value by ToEngineValue.
 * The row sets belong to the report and are shared with the sources, so they must be built before
 * the sources are made.
 */
#include "console/reports/kinds/usage_sources.h"

#include "outside/reportengine/report_engine.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>

namespace reports {

namespace {

// These types only declare the fields. ToEngineValue goes by what the getter returned and never
// looks at them, so changing a type in a table below does not convert the value; the getter has to
// change with it.
constexpr uint16_t I4 = kFieldInt;
constexpr uint16_t DT = kFieldDate;
constexpr uint16_t TX = kFieldText;

// The getter is a template argument, so each instantiation is a plain function whose address a
// source can take, with nothing captured. It also keeps apart two getters over one row set type:
// GetHourlyLogValue and GetPortHourlyValue both read a HourlyRowSet.
template <class RowSet, RowValue (*Fn)(const RowSet&, int32_t, int32_t)>
ReportValue Engine(const RowSet& rows, int32_t row, int32_t field) {
    return ToEngineValue(Fn(rows, row, field));
}

// A message row's value at the nested cursor: message `subRow` of mailbox
// entry `entry`. The message rows' index is always the kind's own.
ReportValue GetNestedMessageValue(const CMessageStatusIndex& index, const MessageCursor& cursor, int32_t field) {
    // The cast is not checked at run time. It holds because MakeMessageStatusSources, the one
    // place that uses this function, pairs it with the report's MessageIndex(), which is of this
    // type. Binding it to another CMessageStatusIndex would make Decoded() undefined behaviour.
    const auto& rows = static_cast<const MessageStatusMessageIndex&>(index);
    // The sign is tested first because a negative row cast to unsigned would become a huge number.
    // A row outside 0 to count - 1 gives an empty value instead of an error; with a count of 3,
    // rows 0, 1 and 2 pass.
    if (cursor.row < 0 || static_cast<uint32_t>(cursor.row) >= index.count) return {};
    // The cursor carries both numberings: row counts through all messages, while entry and subRow
    // find the message within its mailbox. A ReportTimeRangeError for a bad message date is not
    // caught here and goes on to whoever asked for the value.
    return ToEngineValue(MessageRowValue(rows.Decoded(), cursor.row, cursor.entry, cursor.subRow, field));
}

}  // namespace

// Tries the kinds of value a getter can return one after another; a value that is none of the
// three becomes an empty ReportValue.
ReportValue ToEngineValue(const RowValue& value) {
    // int64_t is long on some platforms and long long on others; the cast gives the ReportValue
    // constructor the same argument type on each of them.
    if (const auto* n = std::get_if<int64_t>(&value)) return ReportValue(static_cast<long long>(*n));
    if (const auto* t = std::get_if<std::string>(&value)) return ReportValue(*t);
    if (const auto* d = std::get_if<DateValue>(&value)) {
        // Floor, not truncation, keeps the day fraction at zero or above for dates before the base
        // date as well: -0.25 splits into day -1 and 0.75, not day 0 and -0.25.
        const double days = std::floor(d->days);
        // Rounding to whole seconds absorbs the error of a fraction held in a double; cutting off
        // could show a time one second early. A fraction just below 1 can round to 86400, a full
        // day.
        const auto seconds = static_cast<int>(std::lround((d->days - days) * 86400.0));
        const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(days));
        // Adding the seconds to midnight lets a rounded 86400 carry into the next day, where a
        // QTime built from it would be invalid. For example, 2.5 days is 1 January 1900 plus 43200
        // seconds, which is 12:00.
        return ReportValue(QDateTime(date, QTime(0, 0)).addSecs(seconds));
    }
    return {};
}

// Each entry holds a number, a type and a name, and the entry with the null name closes the table,
// so new fields go before it. The numbers have to agree with the cases of the kind's getter.
// ClearDate is declared as a date and ClrDate as text, so the two cannot stand in for each other
// in a template.
const ReportFieldDesc kMbxUsageSourceFields[] = {
    {0, I4, "MailboxNo"},       {1, TX, "OwnerFirstName"},  {2, TX, "OwnerLastName"},   {3, DT, "ClearDate"},
    {4, I4, "MbxUseSec"},       {5, I4, "MbxCapacity"},     {6, I4, "FeatCntEM"},       {7, I4, "FeatCntMN"},
    {8, I4, "FeatCntIV"},       {9, I4, "FeatCntGM"},       {10, I4, "FeatCntAF"},      {11, I4, "OutCallCountLD"},
    {12, I4, "OutCallCountLC"}, {13, I4, "OutCallCountBP"}, {14, I4, "OutCallCountEX"}, {15, I4, "OutCallTimeLD"},
    {16, I4, "OutCallTimeLC"},  {17, I4, "OutCallTimeBP"},  {18, I4, "OutCallTimeEX"},  {19, I4, "NewMsgCount"},
    {20, I4, "RcvMsgCount"},    {21, I4, "EMDMsgCount"},    {22, I4, "RecvMsgCounts"},  {23, I4, "DelMsgCounts"},
    {24, I4, "ExpMsgCount"},    {25, I4, "SubsAcsTotal"},   {26, TX, "ClrDate"},        {0, 0, nullptr}};

const ReportFieldDesc kSubscriberAccessSourceFields[] = {
    {0, I4, "IDSubsAccess"}, {1, I4, "MailboxNo"}, {2, TX, "SubsDate"},   {3, DT, "SubsDateTime"},
    {4, I4, "OutCallTime"},  {5, I4, "PortNo"},    {6, I4, "ExitStatus"}, {0, 0, nullptr}};

// MsgSaved has to stay in this table: the new and the saved messages subreports are bound to the
// same rows and tell theirs apart by it. MsgMbxRecord_ID is also a field of the mailbox table
// below, which lets a message be matched to its mailbox.
const ReportFieldDesc kMessageRowSourceFields[] = {{0, I4, "MsgStatusInfo_ID"}, {1, I4, "MsgMbxRecord_ID"},
                                                   {2, I4, "MessageID"},        {3, TX, "MsgDate"},
                                                   {4, DT, "MsgDateTime"},      {5, TX, "CallerId_MbxNo"},
                                                   {6, TX, "CallerIdName"},     {7, I4, "MsgLength"},
                                                   {8, I4, "MsgSaved"},         {0, 0, nullptr}};

const ReportFieldDesc kMessageMailboxSourceFields[] = {{0, I4, "MsgMbxRecord_ID"},
                                                       {1, I4, "MailboxNo"},
                                                       {2, TX, "OwnerFirstName"},
                                                       {3, TX, "OwnerLastName"},
                                                       {4, I4, "NewMsgTotal"},
                                                       {5, I4, "SavedMsgTotal"},
                                                       {0, 0, nullptr}};

const ReportFieldDesc kHourlyLogSourceFields[] = {
    {0, I4, "HourlyLog_ID"}, {1, TX, "LogDateStr"}, {2, DT, "LogDate"}, {0, 0, nullptr}};

// The numbers here do not follow the position: TimePeriod is third with 20 and PortNo fourth with
// 2. When entries are moved, each number must stay with its name. HourlyLog_ID also appears in the
// log table and ties a port row to its log row.
const ReportFieldDesc kPortHourlySourceFields[] = {
    {0, I4, "PortHourly_ID"}, {1, I4, "HourlyLog_ID"},    {20, DT, "TimePeriod"},
    {2, I4, "PortNo"},        {21, I4, "ExtMsgDelCount"}, {22, I4, "MsgDevNotifCount"},
    {23, I4, "RecCount"},     {24, I4, "ConnectTime"},    {0, 0, nullptr}};

const ReportFieldDesc kFaxCallSourceFields[] = {{0, I4, "FaxCall_ID"}, {1, TX, "FaxDate"},    {2, DT, "FaxTime"},
                                                {3, I4, "PortNo"},     {4, I4, "RecvStatus"}, {5, I4, "NotifStatus"},
                                                {0, 0, nullptr}};

const ReportFieldDesc kCallHandlingSourceFields[] = {{0, I4, "CallHandling_ID"},    {1, I4, "CallerDialedGreet"},
                                                     {2, I4, "CallerHangUpGreet"},  {3, I4, "GreetComplete"},
                                                     {4, I4, "TransfByTimeout"},    {5, I4, "NullKeyOperator"},
                                                     {6, I4, "SingleKeyRequest"},   {7, I4, "FullExtnRequest"},
                                                     {8, I4, "LeftMsgSubs"},        {9, I4, "LogonSession"},
                                                     {10, I4, "FaxCallAnswer"},     {11, I4, "LineBusy"},
                                                     {12, I4, "RingNoAnsw"},        {13, I4, "CallBlock"},
                                                     {14, I4, "Rejected"},          {15, I4, "IllegalNo"},
                                                     {16, I4, "CallConnectTransf"}, {17, I4, "CallConnectHold"},
                                                     {18, I4, "MsgTakenHold"},      {19, I4, "HoldAbandon"},
                                                     {20, I4, "MsgTakenDiv"},       {21, I4, "ExitTransfer"},
                                                     {22, I4, "IntercomPage"},      {23, I4, "CallBeeper"},
                                                     {24, I4, "TransferToCm"},      {25, I4, "Discn"},
                                                     {26, I4, "UseTime"},           {0, 0, nullptr}};

const ReportFieldDesc kSubscriberStatusSourceFields[] = {{0, I4, "SubscriberStatus_ID"},
                                                         {1, I4, "MailboxNo"},
                                                         {2, TX, "OwnerFirstName"},
                                                         {3, TX, "OwnerLastName"},
                                                         {4, I4, "PersNoAnswerGreeting"},
                                                         {5, I4, "PersBusyGreeting"},
                                                         {6, I4, "PersAfterHourGreeting"},
                                                         {7, I4, "PersCallerID1Greeting"},
                                                         {8, I4, "PersCallerID2Greeting"},
                                                         {9, I4, "PersCallerID3Greeting"},
                                                         {10, I4, "PersCallerID4Greeting"},
                                                         {11, I4, "PersTemporaryGreeting"},
                                                         {12, I4, "OwnNameRecFlag"},
                                                         {13, I4, "PasswdChangeFlag"},
                                                         {14, TX, "LastSubscriberAccessDate"},
                                                         {15, DT, "LastSubscriberAccessTime"},
                                                         {0, 0, nullptr}};

// Fields 2 and 3, and 4 and 5, are pairs of a text and a date field, so a template can print the
// one and sort or format by the other.
const ReportFieldDesc kSecurityInfoSourceFields[] = {{0, I4, "SecurityInfo_ID"},       {1, I4, "MailboxNo"},
                                                     {2, TX, "PassChangeLastDate"},    {3, DT, "DateMbxPassChgLast"},
                                                     {4, TX, "AccessLastDate"},        {5, DT, "DateMbxAccessLast"},
                                                     {6, I4, "SubscriberAccessTotal"}, {7, I4, "NoLogin"},
                                                     {8, I4, "NoPassFailNum"},         {0, 0, nullptr}};

// ---------------------------------------------------------------- sources

MailboxUsageSources MakeMailboxUsageSources(const CMailboxUsageReport& report) {
    MailboxUsageSources out;
    if (report.UsageRows())
        out.usage = std::make_shared<CReportDataSource>(report.UsageRows(), kMbxUsageSourceFields,
                                                        &Engine<MbxUsageRowSet, GetMbxUsageRowValue>);
    if (report.AccessRows())
        out.access = std::make_shared<CReportDataSource>(report.AccessRows(), kSubscriberAccessSourceFields,
                                                         &Engine<SubscriberAccessRowSet, GetSubscriberAccessValue>);
    return out;
}

MessageStatusSources MakeMessageStatusSources(const CMessageStatusReport& report) {
    MessageStatusSources out;
    // Messages need the nested source because they are found through their mailbox entry; the
    // index supplies the cursor that GetNestedMessageValue reads. The mailboxes are a flat list
    // and use the ordinary source.
    if (report.MessageIndex())
        out.messages = std::make_shared<CNestedReportDataSource>(report.MessageIndex(), kMessageRowSourceFields,
                                                                 &GetNestedMessageValue);
    if (report.MailboxRows())
        out.mailboxes = std::make_shared<CReportDataSource>(report.MailboxRows(), kMessageMailboxSourceFields,
                                                            &Engine<MessageStatusRowSet, GetMessageMailboxRowValue>);
    return out;
}

// Both sources come from the same records but differ in length: the log has one row per record and
// the ports 24, so two records give 2 log rows and 48 port rows.
HourlySources MakeHourlySources(const CHourlyStatisticsReport& report) {
    HourlySources out;
    if (report.LogRows())
        out.log = std::make_shared<CReportDataSource>(report.LogRows(), kHourlyLogSourceFields,
                                                      &Engine<HourlyRowSet, GetHourlyLogValue>);
    if (report.PortRows())
        out.ports = std::make_shared<CReportDataSource>(report.PortRows(), kPortHourlySourceFields,
                                                        &Engine<HourlyRowSet, GetPortHourlyValue>);
    return out;
}

// Returns null until BuildRowSets has run. The other single-source functions below follow the same
// rule.
std::shared_ptr<CReportDataSource> MakeFaxCallSource(const CFaxCallReport& report) {
    if (!report.Rows()) return nullptr;
    return std::make_shared<CReportDataSource>(report.Rows(), kFaxCallSourceFields,
                                               &Engine<FaxCallRowSet, GetFaxCallValue>);
}

std::shared_ptr<CFixedReportDataSource> MakeCallHandlingSource(const CCallHandlingReport& report) {
    if (!report.Rows()) return nullptr;
    return std::make_shared<CFixedReportDataSource>(1, report.Rows(), kCallHandlingSourceFields,
                                                    &Engine<CallHandlingRows, GetCallHandlingValue>);
}

std::shared_ptr<CReportDataSource> MakeSubscriberStatusSource(const CSubscriberSetupReport& report) {
    if (!report.Rows()) return nullptr;
    return std::make_shared<CReportDataSource>(report.Rows(), kSubscriberStatusSourceFields,
                                               &Engine<SubscriberStatusRowSet, GetSubscriberStatusRowValue>);
}

std::shared_ptr<CReportDataSource> MakeSecurityInfoSource(const CSecurityInfoReport& report) {
    if (!report.Rows()) return nullptr;
    return std::make_shared<CReportDataSource>(report.Rows(), kSecurityInfoSourceFields,
                                               &Engine<SecurityInfoRowSet, GetSecurityInfoRowValue>);
}

// ---------------------------------------------------------------- binding

void BindMailboxUsage(CMailboxUsageReport& report, reng::Report& opened, std::span<const uint8_t> data) {
    // This has to come first: the sources are made from the row sets the report holds at that
    // moment, so made earlier they would be null or still refer to the rows of a previous build.
    report.BuildRowSets(data);
    const MailboxUsageSources s = MakeMailboxUsageSources(report);
    BindDatabaseSource(opened, s.usage, 1);
    BindDatabaseSource(opened, s.access, 2);
    // In this subreport the numbers are the other way round from the main report: the access rows
    // take 1 and the usage rows 2. Putting them in the main report's order would give each table
    // the other's fields.
    BindTableSource(opened, 1, s.access, "SubscriberAccessTime");
    BindTableSource(opened, 2, s.usage, "SubscriberAccessTime");
    BindTableSource(opened, 1, s.usage, "Graphs");
    // The template spells this subreport so.
    BindTableSource(opened, 1, s.usage, "Ougoing Calls Graphs");
}

void BindMessageStatus(CMessageStatusReport& report, reng::Report& opened, std::span<const uint8_t> data) {
    // Throws when the data is shorter than its counts say. Nothing here catches it, so it leaves
    // OpenInEngine with the template already opened but no source bound.
    report.BuildRowSets(data);
    const MessageStatusSources s = MakeMessageStatusSources(report);
    BindDatabaseSource(opened, s.mailboxes);
    // Both subreports get every message; each shows the ones it is for.
    BindDatabaseSource(opened, s.messages, 1, "NewMessages");
    // The same source object is bound under both names, so the messages are indexed and decoded
    // once.
    BindDatabaseSource(opened, s.messages, 1, "SavedMessages");
}

void BindHourlyStatistics(CHourlyStatisticsReport& report, reng::Report& opened, std::span<const uint8_t> data) {
    // Unlike the message status kind, data shorter than its count does not throw here; it gives
    // empty row sets, and the report opens without rows.
    report.BuildRowSets(data);
    const HourlySources s = MakeHourlySources(report);
    BindDatabaseSource(opened, s.log, 1);
    BindDatabaseSource(opened, s.ports, 2);
}

void BindFaxCalls(CFaxCallReport& report, reng::Report& opened, std::span<const uint8_t> data) {
    report.BuildRowSets(data);
    BindDatabaseSource(opened, MakeFaxCallSource(report));
}

void BindCallHandling(CCallHandlingReport& report, reng::Report& opened, std::span<const uint8_t> data) {
    report.BuildRowSets(data);
    BindDatabaseSource(opened, MakeCallHandlingSource(report));
}

void BindSubscriberSetup(CSubscriberSetupReport& report, reng::Report& opened, std::span<const uint8_t> data) {
    report.BuildRowSets(data);
    BindTableSource(opened, 1, MakeSubscriberStatusSource(report));
}

void BindSecurityInfo(CSecurityInfoReport& report, reng::Report& opened, std::span<const uint8_t> data) {
    report.BuildRowSets(data);
    BindTableSource(opened, 1, MakeSecurityInfoSource(report));
}

// ---------------------------------------------------------------- opening

namespace {

// Kind is deduced from the report and from the binder alike, so pairing a report with another
// kind's binder does not compile. The result is false when the template cannot be opened or there
// is no engine report, and then nothing is bound. True means the binder returned, not that there
// are rows.
template <class Kind>
bool OpenAndBind(Kind& kind, const std::string& templateFile,
                 void (*bind)(Kind&, reng::Report&, std::span<const uint8_t>)) {
    // The qualified name turns off virtual dispatch. A plain kind.OpenInEngine would call the
    // kind's override, which calls this function again, without end.
    if (!kind.CReport::OpenInEngine(templateFile)) return false;
    // Asked for only after the base part has succeeded, since that is the step that opens the
    // template.
    reng::Report* opened = kind.EngineReport();
    if (!opened) return false;
    const CDataBuffer* buffer = kind.LoadedBuffer();
    // A loaded buffer takes precedence; the prepared data is used only when there is none. The
    // span is a view and copies nothing, so the bytes must stay in place until the binder has
    // built the row sets.
    const std::span<const uint8_t> data =
        buffer ? std::span<const uint8_t>(buffer->GetBytes(), buffer->GetSize()) : kind.PreparedData();
    bind(kind, *opened, data);
    return true;
}

}  // namespace

bool CMailboxUsageReport::OpenInEngine(const std::string& templateFile) {
    return OpenAndBind(*this, templateFile, &BindMailboxUsage);
}

bool CMessageStatusReport::OpenInEngine(const std::string& templateFile) {
    return OpenAndBind(*this, templateFile, &BindMessageStatus);
}

bool CHourlyStatisticsReport::OpenInEngine(const std::string& templateFile) {
    return OpenAndBind(*this, templateFile, &BindHourlyStatistics);
}

bool CFaxCallReport::OpenInEngine(const std::string& templateFile) {
    return OpenAndBind(*this, templateFile, &BindFaxCalls);
}

bool CCallHandlingReport::OpenInEngine(const std::string& templateFile) {
    return OpenAndBind(*this, templateFile, &BindCallHandling);
}

bool CSubscriberSetupReport::OpenInEngine(const std::string& templateFile) {
    return OpenAndBind(*this, templateFile, &BindSubscriberSetup);
}

bool CSecurityInfoReport::OpenInEngine(const std::string& templateFile) {
    return OpenAndBind(*this, templateFile, &BindSecurityInfo);
}

}  // namespace reports
