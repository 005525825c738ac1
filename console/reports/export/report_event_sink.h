// The report's event sink: when the renderer is about to format the report
// for the first time, it writes the report kind's queued parameter values
// into the report's parameter fields, in list order, and tells the user so.
//
// CReportEventSink is what the report kind connects to the renderer's
// report (reng::Report::Advise); the work is done by a CReportDispatchSink
// made for the one event. Its name lookup and call rules are those of the
// automation form of the renderer's report events.
#pragma once

#include "console/reports/report_kinds.h"
#include "outside/reportengine/report_engine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace radurad {
class MessageBoxService;
}

namespace reports {

// Results of the event operations, as the renderer's event interfaces give them.
namespace sink_result {
constexpr int32_t kOk = 0;
constexpr int32_t kFalse = 1;
constexpr int32_t kUnknownName = static_cast<int32_t>(0x80020006);
constexpr int32_t kMemberNotFound = static_cast<int32_t>(0x80020003);
}  // namespace sink_result

// The key of the message shown after the parameters were set.
inline constexpr const char* kParametersAppliedKey = "IDMsgcom_support_cpp1";

class CReportDispatchSink {
public:
    // parameters: the kind's list (not owned); boxes: where the message goes
    // (null: nowhere).
    CReportDispatchSink(const std::vector<QueuedParameter>* parameters, reng::Report* report,
                        radurad::MessageBoxService* boxes);

    // Every entry's value into the parameter field of its name (looked up in
    // the main report, whatever the entry's subreport), then the message:
    // 0. A name the report lacks or a value it refuses stops the walk: 1,
    // no message; the entries before keep their new values.
    int32_t ApplyParameters();

    // The name lookup: exactly one name, "Format" in any case, with the null
    // interface id gives id 1; anything else gives -1 for every name.
    static int32_t GetIDsOfNames(bool nullInterfaceId, const std::vector<std::string>& names,
                                 std::vector<int32_t>& ids);
    // A call: only as a method (flags 1); member 2 applies the parameters,
    // members 1, 3 and 4 do nothing.
    int32_t Invoke(int32_t member, uint16_t flags);

private:
    const std::vector<QueuedParameter>* m_parameters;
    reng::Report* m_report;
    radurad::MessageBoxService* m_boxes;
};

class CReportEventSink : public reng::IReportEvents {
public:
    CReportEventSink(const std::vector<QueuedParameter>* parameters, std::weak_ptr<reng::Report> report,
                     radurad::MessageBoxService* boxes);

    // The renderer's first event: argument 0 applies the parameters and
    // gives their result; any other argument gives 1 and does nothing.
    int32_t FirstEvent(int32_t argument, reng::Report* eventReport = nullptr);
    // The other events of the interface do nothing.
    int32_t SecondEvent() { return sink_result::kOk; }
    int32_t ThirdEvent() { return sink_result::kOk; }
    int32_t FourthEvent() { return sink_result::kOk; }

    void OnBeforeFormatting(reng::Report& report) override;

    // What the last first event gave (tests, and the kind's trace).
    int32_t LastResult() const { return m_lastResult; }

private:
    const std::vector<QueuedParameter>* m_parameters;
    std::weak_ptr<reng::Report> m_report;
    radurad::MessageBoxService* m_boxes;
    int32_t m_lastResult = sink_result::kOk;
};

// Creates the sink for a kind's parameter list and connects it to the
// report; returns the connection's cookie.
int ConnectReportEventSink(const std::shared_ptr<reng::Report>& report, const std::vector<QueuedParameter>* parameters,
                           radurad::MessageBoxService* boxes);

}  // namespace reports
