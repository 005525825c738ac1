/*
 * Writes queued parameter values into a report's parameter fields just before the renderer formats
 * it. ConnectReportEventSink registers a CReportEventSink with the report; its OnBeforeFormatting
 * goes through FirstEvent, which builds a short-lived CReportDispatchSink to do the writing. The
 * parameter list and the message service are borrowed raw pointers and must outlive the
 * connection, while the report is held weakly.
 */
#include "console/reports/export/report_event_sink.h"

#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/common/shell_text.h"

#include <cctype>
#include <exception>

namespace reports {

namespace {

// Every alternative of the variant must be convertible to reng::Value, or this does not compile.
reng::Value EngineValue(const ParameterValue& value) {
    return std::visit([](const auto& v) { return reng::Value(v); }, value);
}

bool EqualsNoCase(const std::string& a, const char* b) {
    const std::string other(b);
    if (a.size() != other.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // tolower is defined only for unsigned char values and EOF, so a negative char has to be
        // cast first.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(other[i])))
            return false;
    }
    return true;
}

}  // namespace

CReportDispatchSink::CReportDispatchSink(const std::vector<QueuedParameter>* parameters, reng::Report* report,
                                         radurad::MessageBoxService* boxes)
    : m_parameters(parameters), m_report(report), m_boxes(boxes) {}

int32_t CReportDispatchSink::ApplyParameters() {
    try {
        if (!m_report) return sink_result::kFalse;
        reng::ParameterFields& fields = m_report->GetParameterFields();
        // A null list counts as an empty one: nothing is written, but the message still appears
        // and the result is 0.
        if (m_parameters) {
            for (const QueuedParameter& entry : *m_parameters) {
                reng::ParameterField* field = fields.Find(entry.name);
                if (!field) return sink_result::kFalse;
                field->SetCurrentValue(EngineValue(entry.value));
            }
        }
    } catch (const std::exception&) {
        return sink_result::kFalse;
    }
    // This stands outside the try block, so an exception from the message service reaches the
    // caller instead of becoming result 1.
    if (m_boxes) m_boxes->Show(radurad::T(kParametersAppliedKey), radurad::mb::kOk | radurad::mb::kIconInformation);
    return sink_result::kOk;
}

int32_t CReportDispatchSink::GetIDsOfNames(bool nullInterfaceId, const std::vector<std::string>& names,
                                           std::vector<int32_t>& ids) {
    if (nullInterfaceId && names.size() == 1 && EqualsNoCase(names.front(), "Format")) {
        ids.assign(1, 1);
        return sink_result::kOk;
    }
    ids.assign(names.size(), -1);
    return sink_result::kUnknownName;
}

int32_t CReportDispatchSink::Invoke(int32_t member, uint16_t flags) {
    // The flags are compared as a whole, so a method call combined with another bit, such as 3, is
    // refused.
    if (flags != 1) return sink_result::kMemberNotFound;
    switch (member) {
        case 2:
            return ApplyParameters();
        case 1:
        case 3:
        case 4:
            return sink_result::kOk;
        default:
            return sink_result::kMemberNotFound;
    }
}

CReportEventSink::CReportEventSink(const std::vector<QueuedParameter>* parameters, std::weak_ptr<reng::Report> report,
                                   radurad::MessageBoxService* boxes)
    : m_parameters(parameters), m_report(std::move(report)), m_boxes(boxes) {}

int32_t CReportEventSink::FirstEvent(int32_t argument, reng::Report* eventReport) {
    if (argument != 0) return sink_result::kFalse;
    // The sink does not keep its report alive (the report holds the sink);
    // the event's own report stands in once the sink's is gone.
    const std::shared_ptr<reng::Report> held = m_report.lock();
    // The raw pointer is good only while held lives, so held must stay in scope until
    // ApplyParameters returns.
    reng::Report* report = held ? held.get() : eventReport;
    CReportDispatchSink dispatch(m_parameters, report, m_boxes);
    return dispatch.ApplyParameters();
}

// The event returns nothing, so a failed parameter shows only in LastResult and does not stop the
// formatting from here.
void CReportEventSink::OnBeforeFormatting(reng::Report& report) {
    m_lastResult = FirstEvent(0, &report);
}

int ConnectReportEventSink(const std::shared_ptr<reng::Report>& report, const std::vector<QueuedParameter>* parameters,
                           radurad::MessageBoxService* boxes) {
    // The report is dereferenced without a test, so the caller must pass a live one.
    return report->Advise(std::make_shared<CReportEventSink>(parameters, report, boxes));
}

}  // namespace reports
