/*
 * Lays out the port usage, disk usage and e-mail reports as bytes and supplies sample values for
 * them. A sample function fills a plain structure, the matching data function turns it into the
 * reply, and installPortReportHandlers stores the replies in the unit under kNoKey, with no table
 * per mailbox. Multi-byte numbers are written low byte first, and places that no field claims stay
 * zero.
 */
#include "tools/unitsim/handlers_reports_port.h"

#include "tools/unitsim/handlers_reports.h"

#include <algorithm>

namespace unitsim {

namespace {

void putPortStamp(Bytes& b, size_t at, const ReportStamp& s) {
    b[at] = s.year;
    b[at + 1] = s.month;
    b[at + 2] = s.day;
    b[at + 3] = s.hour;
    b[at + 4] = s.minute;
}

void putPortU32(Bytes& b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

Bytes portUsageData(const PortUsage& usage) {
    Bytes b(12 + 24 * 16, 0);
    putPortStamp(b, 0, usage.cleared);
    putPortU32(b, 8, usage.fullLineTime);
    // Sixteen bytes a port after the 12-byte header: port index 23 starts at 380 and ends the
    // block at 396.
    for (size_t p = 0; p < 24; ++p) {
        const size_t at = 12 + 16 * p;
        putPortU32(b, at, usage.ports[p].deliveries);
        putPortU32(b, at + 4, usage.ports[p].notifications);
        putPortU32(b, at + 8, usage.ports[p].recordings);
        putPortU32(b, at + 12, usage.ports[p].connectTime);
    }
    return b;
}

PortUsage samplePortUsage() {
    PortUsage u;
    u.cleared = {8, 2, 15, 10, 30};
    u.fullLineTime = 3725;
    // Busy first ports, quiet last ones (the unit hunts from port 1).
    for (uint32_t p = 0; p < 24; ++p) {
        const uint32_t load = p < 8 ? 8 - p : 0;
        // Index 0 has load 8 and gets 24, 16, 41 and 4800. Index 9 has load 0 and gets 0, 0, 1 and
        // 240, and index 15 gets zeros throughout, so a test meets busy, nearly idle and unused
        // ports.
        u.ports[p] = {3 * load, 2 * load, 5 * load + (p < 12 ? 1 : 0), 600 * load + 60 * (p % 5)};
    }
    return u;
}

Bytes diskUsageData(const DiskUsage& usage) {
    Bytes b(40, 0);
    putPortStamp(b, 0, usage.cleared);
    putPortU32(b, 8, usage.totalNew);
    putPortU32(b, 12, usage.totalCopied);
    putPortU32(b, 16, usage.totalDeleted);
    putPortU32(b, 20, usage.totalExpired);
    putPortU32(b, 24, usage.available[0]);
    putPortU32(b, 28, usage.available[1]);
    putPortU32(b, 32, usage.used[0]);
    putPortU32(b, 36, usage.used[1]);
    return b;
}

DiskUsage sampleDiskUsage() {
    DiskUsage d;
    d.cleared = {8, 1, 2, 8, 0};
    d.totalNew = 412;
    d.totalCopied = 37;
    d.totalDeleted = 298;
    d.totalExpired = 21;
    // The second drive is absent in the sample: its two values are kNoDriveValue and go out as
    // four 0xFF bytes each.
    d.available = {1460, kNoDriveValue};
    d.used = {340, kNoDriveValue};
    return d;
}

Bytes emailData(const ReportStamp& stamp, const std::vector<EmailSent>& sent) {
    Bytes b(12, 0);
    putPortStamp(b, 0, stamp);
    b[6] = static_cast<uint8_t>(sent.size());
    b[7] = static_cast<uint8_t>(sent.size() >> 8);
    for (const EmailSent& e : sent) {
        Bytes r(140, 0);
        const Bytes mailbox = packedMailbox(e.mailbox);
        std::copy(mailbox.begin(), mailbox.end(), r.begin());
        r[3] = e.status;
        putPortStamp(r, 4, e.sent);
        std::fill(r.begin() + 12, r.end(), 0xFF);
        // An address is cut at 128 bytes. The 0xFF filling marks its end, so one of exactly 128
        // bytes has no end mark.
        std::copy_n(e.address.begin(), std::min<size_t>(e.address.size(), 128), r.begin() + 12);
        b.insert(b.end(), r.begin(), r.end());
    }
    return b;
}

std::vector<EmailSent> sampleEmails(const std::vector<uint32_t>& mailboxes) {
    std::vector<EmailSent> out;
    // Six entries at most, with the status running through 0, 1, 2. The third has status 2 and is
    // stamped 5 March, 10:10; a longer list of mailboxes adds nothing.
    for (size_t i = 0; i < mailboxes.size() && i < 6; ++i) {
        EmailSent e;
        e.mailbox = mailboxes[i];
        e.status = static_cast<uint8_t>(i % 3);
        e.sent = {8, 3, static_cast<uint8_t>(3 + i), static_cast<uint8_t>(8 + i), static_cast<uint8_t>(5 * i)};
        e.address = "mbx" + std::to_string(mailboxes[i]) + "@example.com";
        out.push_back(e);
    }
    return out;
}

void installPortReportHandlers(Unit& unit, const std::vector<uint32_t>& mailboxes) {
    unit.setTable(kPortUsageReport, kNoKey, portUsageData(samplePortUsage()));
    unit.setTable(kDiskUsageReport, kNoKey, diskUsageData(sampleDiskUsage()));
    unit.setTable(kEmailReport, kNoKey, emailData({8, 3, 1, 0, 0}, sampleEmails(mailboxes)));
}

}  // namespace unitsim
