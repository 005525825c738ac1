/*
 * Turns call account replies and mailbox lists into plain structures, checking lengths before any
 * record is decoded so that the inner reads can rely on them.
 */
#include "console/reports/report_records.h"

namespace reports {

std::optional<CallAccountRecord> DecodeCallAccountRecord(std::span<const uint8_t> bytes) {
    const ReportRecordView r(bytes);
    // The unchecked dereferences below depend on this test; the furthest read, four bytes at 28,
    // ends exactly at 32.
    if (r.size() < kCallAccountRecordSize) return std::nullopt;
    CallAccountRecord out;
    out.mailbox = BcdNumber(*r.At(0, 3));
    out.time = *ReadDeviceStamp(*r.At(3, kDeviceTimeSize));
    out.kind = *r.Byte(8);
    // Codes that do not convert leave only this field empty; the record is still accepted.
    out.dialled = DialSequenceText(*r.At(9, 16));
    out.port = *r.Byte(25);
    out.exitStatus = *r.Byte(26);
    out.connectTime = static_cast<int32_t>(*r.U32(28));
    return out;
}

std::optional<CallAccountData> DecodeCallAccountData(std::span<const uint8_t> reply) {
    const ReportRecordView r(reply);
    const auto stamp = r.At(0, kDeviceTimeSize);
    const auto count = r.U16(6);
    if (!stamp || !count || r.size() < kReportHeaderSize || *count > kMaxCallAccountRecords) return std::nullopt;
    // The header size was tested above, so the subtraction cannot wrap. Two records need 64 bytes
    // after the header, 76 in all; extra bytes are ignored.
    if (r.size() - kReportHeaderSize < size_t{*count} * kCallAccountRecordSize) return std::nullopt;
    CallAccountData out;
    out.stamp = *ReadDeviceStamp(*stamp);
    out.records.reserve(*count);
    for (size_t i = 0; i < *count; ++i) {
        const auto record = r.At(kReportHeaderSize + i * kCallAccountRecordSize, kCallAccountRecordSize);
        out.records.push_back(*DecodeCallAccountRecord(*record));
    }
    return out;
}

std::vector<uint32_t> DecodeMailboxList(std::span<const uint8_t> list) {
    std::vector<uint32_t> out;
    // Seven bytes give entries at 0 and 3.
    for (size_t at = 0; at + kMailboxListEntrySize <= list.size(); at += kMailboxListEntrySize)
        out.push_back(BcdNumber(list.subspan(at, kMailboxListEntrySize)));
    return out;
}

}  // namespace reports
