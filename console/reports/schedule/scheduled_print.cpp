#include "console/reports/schedule/scheduled_print.h"

#include "console/document/main_loop.h"
#include "console/reports/report_kinds.h"
#include "console/reports/report_parameters.h"
#include "console/reports/schedule/scheduled_run.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/text/text_lookup.h"
#include "core/protocol/packet.h"

#include <cstdio>
#include <filesystem>
#include <mutex>

namespace reports {

namespace {

using DB = CADODatabaseWrapper;

const ScheduledFillRow kRows[] = {
    {0,
     true,
     1599492,
     DB::kMailboxInformation,
     // The last four take rows of the writer too: emptied with the others, so
     // a run's report holds no rows of the runs before.
     {"TMbxInfoReport", "TNotificationSettings", "TMessageWaitingNotification", "TCallTransferStatus",
      "TPersonalDistributionList", "TPersonalListMembers", "TPersonalCustomService", "TEmailScheduleTFrame",
      "TIncompleteHandlingFlag", "TIncompleteCallHandlingBusy", "TNotificationTimeSchedule", "TPersonalGreeting"},
     "IDMessageraduraddoc2Cpp43",
     "TMbxInfoReport"},
    {1, true, 64012, DB::kCallAccount, {"TCallAccountReport"}, "IDMessageraduraddoc2Cpp44", "TCallAccountReport"},
    {2, false, 396, DB::kPortUsage, {"TPortUsageReport"}, "IDMessageraduraddoc2Cpp44", "TPortUsageReport"},
    {3, false, 40, DB::kDiskUsage, {"THddUsageReport"}, "IDMessageraduraddoc2Cpp44", "THddUsageReport"},
    {4,
     true,
     217092,
     DB::kMailboxUsage,
     {"TMbxUsageReport", "TSubsAccessInfo"},
     "IDMessageraduraddoc2Cpp44",
     "TMbxUsageReport"},
    {5, true, 832, DB::kFaxCalls, {"TFaxCallReport"}, "IDMessageraduraddoc2Cpp44", "TFaxCallReport"},
    {6,
     true,
     112,
     DB::kCallHandling,
     {"TCallHandlingStatisticsReport"},
     "IDMessageraduraddoc2Cpp44",
     "TCallHandlingStatisticsReport"},
    {7,
     true,
     24000,
     DB::kCustomServices,
     {"TCustom_PasswordControl", "TCustom_DateControl", "TCustom_TimeControl", "TCustom_DayControl", "TKeypadOperation",
      "TCustomServiceReport"},
     "IDMessageraduraddoc2Cpp44",
     "TCustomServiceReport"},
    // The message status reply can be very large: it is taken whole, as
    // long as the unit sends it, instead of into a worst-case buffer.
    {8,
     true,
     0,
     DB::kMessageStatus,
     {"TMessageStatusReport", "TMsgStatusInfo"},
     "IDMessageraduraddoc2Cpp44",
     "TMessageStatusReport"},
    {9,
     true,
     61442,
     DB::kSubscriberStatus,
     {"TSubscriberStatusReport"},
     "IDMessageraduraddoc2Cpp44",
     "TSubscriberStatusReport"},
    {10,
     true,
     22530,
     DB::kSecurityInformation,
     {"TSecurityInfoReport"},
     "IDMessageraduraddoc2Cpp44",
     "TSecurityInfoReport"},
    {11,
     true,
     23532,
     DB::kHourlyStatistics,
     {"THourlyStatisticsReport", "TPortHourlyStatistics"},
     "IDMessageraduraddoc2Cpp44",
     "THourlyStatisticsReport"},
    {12, true, 140012, DB::kEmailInformation, {"TEmailInfoReport"}, "IDMessageraduraddoc2Cpp44", "TEmailInfoReport"},
    {13, true, 61444, DB::kMailboxAssignment, {"TMbxAssignReport"}, "IDMessageraduraddoc2Cpp39", "TMbxAssignReport"},
    {14, true, 4096, DB::kClassesOfService, {"TCOSAssignReport"}, "IDMessageraduraddoc2Cpp44", "TCOSAssignReport"},
};

std::mutex g_writerLock;
std::array<ScheduledTableWriter, 15>& Writers() {
    static std::array<ScheduledTableWriter, 15> writers;
    return writers;
}

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void Show(radurad::MessageBoxService* boxes, const std::string& text) {
    // Posted from the shared work's thread: widgets live on the user-interface thread.
    radurad::ShowOrPostBox(boxes, text, radurad::mb::kOk);
}

std::string Joined(const std::string& a, const std::string& b, const std::string& c) {
    std::string s = a;
    for (const std::string* part : {&b, &c}) {
        if (part->empty()) continue;
        if (!s.empty() && s.back() != ' ') s += ' ';
        s += *part;
    }
    return s;
}

}  // namespace

const ScheduledFillRow* FillRowOfType(int type) {
    return type >= 0 && type <= 14 ? &kRows[type] : nullptr;
}

std::vector<int> ScheduledDocumentGroups(int type) {
    // The mailbox information's list members are named from the mailboxes;
    // a usage record's capacity comes from its mailbox's class of service.
    if (type == 0) return {0};
    if (type == 4) return {0, 1};
    return {};
}

void SetScheduledTableWriter(int type, ScheduledTableWriter writer) {
    if (type < 0 || type > 14) return;
    std::lock_guard lock(g_writerLock);
    Writers()[static_cast<size_t>(type)] = std::move(writer);
}

ScheduledTableWriter GetScheduledTableWriter(int type) {
    if (type < 0 || type > 14) return {};
    std::lock_guard lock(g_writerLock);
    return Writers()[static_cast<size_t>(type)];
}

std::string ReportStampText(const std::vector<uint8_t>& data) {
    if (data.size() < 5 || data[1] < 1 || data[1] > 12) return std::string();
    char text[64];
    std::snprintf(text, sizeof text, "%02u-%s-%04u %02u:%02u", data[2], kMonths[data[1] - 1], 2000u + data[0], data[3],
                  data[4]);
    return text;
}

std::vector<std::pair<std::string, std::string>> ScheduledParameters(int type, const std::vector<uint8_t>& data,
                                                                     int32_t firstMailbox, int32_t lastMailbox) {
    using Parameters = std::vector<std::pair<std::string, std::string>>;
    auto withRange = [&](Parameters p, bool rangeLabel, const char* firstName = param::kFirstMailbox,
                         const char* lastName = param::kLastMailbox) {
        for (auto& item : MailboxRangeParameters(firstMailbox, lastMailbox, firstName, lastName))
            p.push_back(std::move(item));
        if (rangeLabel) p.emplace_back(param::kMailboxRangeLabel, text::GetSectionText("REPORTS", "IDForMbxRange"));
        return p;
    };
    // The start date of the data under the template's name, with the word before it.
    auto from = [&](const char* name, const std::string& date) -> Parameters {
        return {{name, date}, {param::kFromLabel, text::GetSectionText("REPORTS", "IDFrom")}};
    };
    // The kinds without dates of their own in the data: both dates empty.
    const Parameters undated = {{param::kStartDate, ""}, {param::kEndDate, ""}};
    switch (type) {
        case 0:
            return withRange({}, true);
        case 1: {
            // The words of the Type column, as the shown report has them.
            Parameters p = withRange(from(param::kStartDate, ReportStampText(data)), false);
            p.emplace_back("StrLocal", text::GetSectionText("REPORTS.CallAccountReport", "IDCallTypeLocal"));
            p.emplace_back("StrLong", text::GetSectionText("REPORTS.CallAccountReport", "IDCallTypeLong"));
            return p;
        }
        case 2: {
            uint32_t seconds = 0;
            if (data.size() >= 12)
                seconds =
                    uint32_t(data[8]) | uint32_t(data[9]) << 8 | uint32_t(data[10]) << 16 | uint32_t(data[11]) << 24;
            char text[48];
            std::snprintf(text, sizeof text, "%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
            Parameters p = from(param::kStartDate, ReportStampText(data));
            p.emplace_back(param::kFullLineTime, text);
            return p;
        }
        case 3:
            return {{param::kStartDate, ReportStampText(data)}};
        case 4:
        case 5:
        case 6:
        case 7:
            return withRange(undated, false);
        case 8: {
            Parameters p = withRange(undated, true);
            p.emplace_back(param::kMailboxLabel, text::GetSectionText("REPORTS.MessageStatusReport", "IDMbxNo1"));
            return p;
        }
        case 9:
            return withRange(undated, true);
        case 10:
            return withRange({{param::kSecurityDate, ""}}, true, param::kRangeStart, param::kRangeStop);
        case 11:
            return from(param::kRecordsFrom, ReportStampText(data));
        case 12: {
            // The date of the stamp as the C locale's %x gives it.
            std::string date;
            if (data.size() >= 3) {
                char text[32];
                std::snprintf(text, sizeof text, "%02u/%02u/%02u", data[1], data[2], data[0] % 100u);
                date = text;
            }
            return from(param::kFromDate, date);
        }
        default:
            return {};
    }
}

std::string ResolveScheduledTemplate(const std::string& templateFile,
                                     const std::function<std::string(const std::string&)>& templatePath) {
    auto full = [&](const std::string& name) { return templatePath ? templatePath(name) : name; };
    const std::string path = full(templateFile);
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) return path;
    // The kinds' template files carry the layout's number 3 after the name
    // the Reports tab stores ("port_usage.rpt" is "port_usage3.rpt").
    const std::filesystem::path name(templateFile);
    const std::string stem = name.stem().string();
    if (stem.empty() || stem.back() == '3' || name.has_parent_path()) return path;
    const std::string numbered = full(stem + "3" + name.extension().string());
    return std::filesystem::exists(numbered, ec) ? numbered : path;
}

int FillReportDatabase(ScheduledReportViewer& viewer, const CReportSchedule& job,
                       const ScheduledPrintServices& services) {
    const ScheduleCriteria& c = job.criteria;
    viewer.DiscardSavedData();
    // The dates in the forms a shown report of the kind has.
    const auto dateForms = [&] {
        for (const auto& [name, dayFirst] : ReportDateFormatValues())
            viewer.SetParameter(name, dayFirst ? "true" : "false");
    };
    const ScheduledFillRow* row = FillRowOfType(c.ReportType());
    if (!row) {  // the system service report has no data
        dateForms();
        return 1;
    }

    // The fetch.
    const int32_t all = row->jobMailboxes ? static_cast<int32_t>(c.AllMailboxes()) : 0;
    const int32_t first = row->jobMailboxes ? c.FirstMailbox() : -1;
    const int32_t last = row->jobMailboxes ? c.LastMailbox() : -1;
    std::vector<uint8_t> data;
    CDataBuffer whole;
    radurad::ReportOutput output;
    if (row->bufferSize) {
        data.assign(row->bufferSize, 0);
        output.fixed = std::span<uint8_t>(data);
    } else {
        output.whole = &whole;
    }
    if (!services.fetch || services.fetch(row->type, output, all, first, last) != 1) return 0;
    if (!row->bufferSize) data.assign(whole.GetBytes(), whole.GetBytes() + whole.GetSize());

    std::unique_ptr<CADODatabaseWrapper> db =
        services.openDatabase ? services.openDatabase() : std::make_unique<CADODatabaseWrapper>(services.boxes);
    if (row->slot == DB::kMessageStatus)
        db->SetMessageStatusData(std::span<const uint8_t>(data));
    else
        db->SetSlotData(row->slot, std::span<const uint8_t>(data));
    // A database the services opened stays as it came: a failed open is not
    // replaced by the report folder's file, which the viewer would not read.
    if (!services.openDatabase) db->Open();

    // The emptying and the rows are stored in one transaction, for speed; a
    // run that fails keeps what it did up to the failure (the tables emptied
    // stay empty, the rows written stay), as a run without one would.
    db->BeginTransaction();
    const auto keepWhatWasDone = [&db] {
        if (db->InTransaction()) db->CommitTransaction();
    };
    const std::string tail = text::GetTranslatedText("IDMessageraduraddoc2Cpp40");
    for (const std::string& table : row->tables) {
        if (db->EmptyTable(table)) continue;
        keepWhatWasDone();
        if (table == "TMsgStatusInfo")
            Show(services.boxes, text::GetTranslatedText("IDMessageraduraddoc2Cpp42"));
        else
            Show(services.boxes,
                 Joined(text::GetTranslatedText(row->emptyKey), row->type == 7 ? table : row->tables.front(), tail));
        return 0;
    }
    uint32_t failed = 0;
    const ScheduledTableWriter writer = GetScheduledTableWriter(row->type);
    const bool written = writer && writer(*db, failed) != 0;
    if (!written) keepWhatWasDone();
    if (!written || (db->InTransaction() && !db->CommitTransaction())) {
        Show(services.boxes, Joined(text::GetTranslatedText("IDMessageraduraddoc2Cpp41"), row->tables.front(), tail));
        return 0;
    }
    if (row->type == 0 && failed > 0)
        Show(services.boxes, Joined("Errors occurred during records inserting in ", row->tables.front(), tail));
    db->Close();

    // A report whose table is not bound would print without the unit's data
    // (empty, or the rows the template was saved with) and count as printed:
    // the run fails here. The sort choice, the parameters and the labels only
    // shape it: their results are not looked at.
    if (!viewer.BindTable(row->boundTable)) return 0;
    if (row->type == 13 && (c.OptionWord() == 1 || c.OptionWord() == 2))
        viewer.ApplySortChoice(static_cast<int32_t>(c.OptionWord()));
    for (const auto& [name, value] : ScheduledParameters(row->type, data, c.FirstMailbox(), c.LastMailbox()))
        viewer.SetParameter(name, value);
    dateForms();
    // A refused label or word is shown by the viewer; the report still holds
    // the unit's data and is printed.
    viewer.TakeShownTexts(row->type, OutputOptionsFromCriteria(c));
    return 1;
}

int PrintScheduledReport(const CReportSchedule& job, const ScheduledPrintServices& services) {
    std::unique_ptr<ScheduledReportViewer> viewer = services.makeViewer ? services.makeViewer() : nullptr;
    if (!viewer) return 0;
    viewer->SetMessageBoxes(services.boxes);
    if (!viewer->OpenTemplate(ResolveScheduledTemplate(job.TemplateFile(), services.templatePath))) return 0;
    if (!FillReportDatabase(*viewer, job, services)) return 0;
    return viewer->PrintOnPrinter(job.Printer()) ? 1 : 0;
}

}  // namespace reports
