// Feeds arbitrary bytes to the report record decoding: every conversion and
// layout must stay inside the bytes it is given and never crash.
#include "console/reports/report_fields.h"
#include "console/reports/report_records.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    reports::BcdDigitText(bytes);
    reports::BcdNumber(bytes);
    reports::NameText(bytes);
    reports::DialSequenceText(bytes);
    reports::DialCodeText(bytes);
    reports::TransferCodeText(bytes);
    if (auto stamp = reports::ReadDeviceStamp(bytes)) {
        reports::ToDeviceTime(*stamp);
        reports::ToDateValue(*stamp);
    }
    reports::DecodeMailboxList(bytes);
    reports::DecodeCallAccountRecord(bytes);
    if (auto calls = reports::DecodeCallAccountData(bytes)) {
        // Every decoded record lay inside the reply.
        if (12 + calls->records.size() * 32 > size) std::abort();
    }
    return 0;
}
