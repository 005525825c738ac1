// The Reports tab's generation of a scheduled report into a file: the
// report a schedule names, fetched from the unit and loaded as the show
// command does, then written by the report engine's exporters instead of
// being shown. It runs on the shared work thread without a window; the
// fetch (with its progress window) and every renderer call run on the
// user-interface thread, which is the renderer's.
#include "console/reports/page/report_page.h"

#include "console/document/raduraddoc.h"
#include "console/reports/report_base_engine.h"
#include "console/common/messages.h"
#include "console/common/shell_text.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "core/foundation/vmexception.h"
#include "outside/reportengine/export/report_export.h"
#include "outside/reportengine/report_engine.h"

#include <algorithm>
#include <cctype>
#include <exception>

namespace reports {

using radurad::CRaduradDoc;
using radurad::CReportSchedule;
namespace mb = radurad::mb;

namespace {

constexpr char kScheduledSection[] = "REPORTS.ScheduledGeneration";

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A template name without its folder, its ".rpt" and the trailing version
// digit: the Reports tab stores "call_account_mbx.rpt" for the kind's
// "call_account_mbx3.rpt".
std::string TemplateStemOf(const std::string& name) {
    std::string stem = Lower(name.substr(name.find_last_of('/') + 1));
    if (stem.size() > 4 && stem.ends_with(".rpt")) stem.resize(stem.size() - 4);
    if (stem.size() > 1 && stem.back() == '3') stem.pop_back();
    return stem;
}

// Report numbers whose report is made even when the fetch failed.
bool MadeWithoutData(int32_t number) {
    return number == kTypeFaxCalls || number == kTypeEmail;
}

// The text of an error that ended the generation.
std::string FailureOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const radurad::Exception& e) {
        return e.GetMessage();
    } catch (const VMException& e) {
        return e.TranslateException().c_str();
    } catch (const std::exception& e) {
        if (*e.what()) return e.what();
    } catch (...) {}
    return radurad::T("IDMsgTabReportPage_cpp3");
}

}  // namespace

int CTabReportPage::ExportFormatOfFile(const std::string& file) {
    const size_t slash = file.rfind('/');
    const size_t dot = file.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return 0;
    const std::string ext = Lower(file.substr(dot + 1));
    if (ext == "pdf") return reng::export_format::kPdf;
    // Word processors open rich text under the document extension.
    if (ext == "rtf" || ext == "doc") return reng::export_format::kRichText;
    if (ext == "xls") return reng::export_format::kSpreadsheet8;
    if (ext == "rpt") return reng::export_format::kReportFile;
    return 0;
}

std::unique_ptr<CReport> CTabReportPage::MakeScheduledReport(const CReportSchedule& schedule,
                                                             const CReportOutputOptions& criteria) {
    const int32_t number = schedule.criteria.ReportType();
    if (number < kTypeMailboxInformation || number > kTypeEmail) return nullptr;
    EnsureCriteriaTable();
    struct Candidate {
        int32_t kind;
        bool byPortKind;
    };
    std::vector<Candidate> candidates;
    {
        std::lock_guard lock(m_tableLock);
        for (const CCriteriaDialogEntry& entry : m_table)
            if (entry.reportNumber == number)
                candidates.push_back({entry.kindIndex, entry.dialog->Layout().rule == CriteriaRule::kAccountByPort});
    }
    // Kinds of one number (call account by port and by mailbox) are told
    // apart by the by-port choice of the criteria (their dialogs set it or
    // never do), then by the template their report is made with; the first
    // one of the best fit is taken.
    const bool byPort = (criteria.flags & CReportOutputOptions::kByPort) != 0;
    const std::string wanted = TemplateStemOf(schedule.TemplateFile());
    std::unique_ptr<CReport> best;
    int bestFit = -1;
    for (const Candidate& c : candidates) {
        std::unique_ptr<CReport> report = CReportKindRef(c.kind).CreateReport(criteria);
        if (!report) continue;
        const int fit = (c.byPortKind == byPort ? 2 : 0) + (TemplateStemOf(report->TemplateFile()) == wanted ? 1 : 0);
        if (fit > bestFit) {
            best = std::move(report);
            bestFit = fit;
        }
    }
    return best;
}

bool CTabReportPage::GenerateScheduledReport(const CReportSchedule& schedule, const CReportOutputOptions& criteria,
                                             const std::string& file, bool pdfCopy) {
    if (!m_doc || file.empty()) return false;
    CRaduradDoc* doc = m_doc;
    auto fail = [&](const std::string& key, const std::string& reason) {
        doc->ShowWorkerMessage(text::FormatSectionText(kScheduledSection, key, {schedule.ReportTitle(), file, reason}),
                               mb::kOk | mb::kIconError);
        return false;
    };
    const int format = pdfCopy ? reng::export_format::kPdf : ExportFormatOfFile(file);
    if (format == 0) return fail("IDScheduledExportFormat", {});

    std::unique_ptr<CReport> report;
    // The renderer's objects go on its own thread, whatever ends the call.
    struct Release {
        std::unique_ptr<CReport>& report;
        ~Release() {
            if (!report) return;
            try {
                RunOnEngineThread([&] { report.reset(); });
            } catch (...) {
                report.reset();
            }
        }
    } release{report};

    std::exception_ptr failure;
    try {
        report = MakeScheduledReport(schedule, criteria);
        if (!report) throw ReportError("IDErrorNoreport");
        CReportRequest request;
        report->GetRequest(request);
        bool fetched = false;
        RunOnEngineThread([&] {
            fetched = doc->FetchReports(&request);
            if (!fetched) return;
            CTwoValueEnumerator& groups = report->Values();
            for (groups.Begin(); groups.IsValid(); groups.Next())
                if (!doc->EnsureGroupRead(groups.Current())) throw ReportError("IDErrorReportRead");
        });
        // The fetch showed why it failed.
        if (!fetched && !MadeWithoutData(schedule.criteria.ReportType())) return false;
        report->LoadFromBuffer(request.data);
        if (!report->EngineReport()) throw AnonymousReportError();
        RunOnEngineThread([&] {
            WithEngineErrors([&] {
                report->ApplyParameters();
                reng::Report& engine = *report->EngineReport();
                reng::ExportOptions& options = engine.GetExportOptions();
                options = reng::ExportOptions{};
                options.formatType = format;
                options.destinationType = reng::export_destination::kDiskFile;
                options.diskFileName = file;
                engine.Export();
            });
        });
        return true;
    } catch (...) {
        failure = std::current_exception();
    }
    return fail("IDScheduledExportFailed", FailureOf(failure));
}

}  // namespace reports
