// Feeds arbitrary bytes to the trace-buffer and error-log readers, with
// every record kind, port and the sort switch on: a damaged buffer must give
// a failure or some lines, never a read outside the bytes received.
#include "console/trace/trace_utility.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

using namespace radurad::trace;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    // Keys stand for their texts; the formats that take arguments get theirs.
    CTraceUtility utility([](const std::string& key) -> std::string {
        if (key == "IDMessage1CTraceUtility_01") return "%c";
        if (key.starts_with("IDMessageCTraceUtilityCpp0") && key != "IDMessageCTraceUtilityCpp01") return "%s %s";
        return key;
    });
    const std::vector<std::string> mailboxes = {"100", "101"};
    utility.SetMailboxAddressList(&mailboxes);
    radurad::trace::SystemTraceSettings filter;
    for (int& kind : filter.kinds) kind = 1;
    filter.m_ports.assign(24, 1);
    filter.m_bNoPort = 1;
    CTraceUtility::SetSortByPort(size % 2 == 0);
    std::vector<TraceLogEntry> log;
    utility.ParseAndFilterTraceLog(bytes, log, filter);
    for (const TraceLogEntry& e : log)
        if (e.type < kRecordDtmf || e.type > kRecordPin) std::abort();
    std::vector<TraceLogEntry> errors;
    utility.ParseErrorLog(bytes, errors);
    if (size >= 4 && errors.size() > (size < 96 ? 0 : (size - 96) / 18)) std::abort();
    for (const TraceLogEntry& e : errors) {
        utility.FormatRecordHeader(e);
        if (e.type != kRecordErrorLog) std::abort();
    }
    return 0;
}
