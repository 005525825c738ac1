/*
 * Builds the mailbox information, mailbox assignment and custom service reports out of the unit's
 * tables 1 and 5. Mailbox records of either layout are first brought to the 1.x places by
 * mailboxInfoRecord, and the assignment record is cut from that result, so the layout matters in
 * one conversion only. Values the tables do not hold are computed from the mailbox or service
 * number, which makes them repeatable. installMailboxInfoReportData drives it all and can be run
 * again whenever the tables have changed.
 */
#include "tools/unitsim/handlers_reports_mbxinfo.h"

#include "tools/unitsim/handlers_maintenance.h"
#include "tools/unitsim/handlers_reports.h"

#include <algorithm>
#include <map>

namespace unitsim {

namespace {

constexpr size_t kRecordSize1x = 1536;
constexpr size_t kRecordSize20 = 1704;
constexpr size_t kServiceRecordSize = 188;
constexpr size_t kServices = 100;

// A run of length bytes, copied from one offset in a 2.0 record to another in a 1.x record.
struct Move {
    size_t from, to, length;
};
// Layout 2.0 keeps four-byte mailbox numbers and a longer head; the fields
// the report reads move to their 1.x places.
constexpr Move kFrom20[] = {{0, 0, 3},   {4, 3, 4},   {8, 7, 20},    {28, 27, 20},    {48, 47, 8},    {56, 55, 1},
                            {57, 56, 4}, {61, 60, 3}, {75, 73, 519}, {594, 592, 229}, {832, 826, 618}};

void putU16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void putMbxInfoU32(Bytes& b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Undoes packedMailbox, stopping at the first nibble that is no decimal digit: 0x12, 0x3F, 0xFF
// gives 123. A record that begins with 0xFF gives 0, which the caller takes as unused.
uint32_t mailboxOf(const Bytes& infoRecord) {
    uint32_t n = 0;
    for (size_t i = 0; i < 3; ++i)
        for (int shift : {4, 0}) {
            const uint8_t d = (infoRecord[i] >> shift) & 0x0F;
            if (d > 9) return n;
            n = n * 10 + d;
        }
    return n;
}

}  // namespace

// Has the 1.x size even in a unit of layout 2.0. That works because mailboxInfoRecord tells the
// layouts apart by the size of the record, not by the unit's configuration.
Bytes numberOnlyMailboxRecord(uint32_t mailbox) {
    Bytes r(kRecordSize1x, 0xFF);
    const Bytes number = packedMailbox(mailbox);
    std::copy(number.begin(), number.end(), r.begin());
    return r;
}

Bytes mailboxInfoRecord(const Bytes& mailboxRecord) {
    Bytes r(kMailboxInfoRecordSize, 0);
    if (mailboxRecord.size() >= kRecordSize20) {
        // The moves leave gaps, such as bytes 63 to 72, which keep this 0xFF filling.
        std::fill(r.begin(), r.begin() + kRecordSize1x, 0xFF);
        for (const Move& m : kFrom20)
            std::copy_n(mailboxRecord.begin() + static_cast<long>(m.from), m.length,
                        r.begin() + static_cast<long>(m.to));
    } else {
        // A record shorter than 1536 bytes leaves zeros, not 0xFF, in the places it does not
        // reach.
        std::copy_n(mailboxRecord.begin(), std::min(mailboxRecord.size(), kRecordSize1x), r.begin());
    }
    // What the mailbox record does not hold: the interview answers, the
    // recorded greetings, the owner's name and the lists' recordings.
    const uint32_t n = mailboxOf(r);
    // For mailbox 123 this sets bytes 1536, 1539, 1542 and 1545; the next loop sets 1547 alone, as
    // greetings past the third stay 0.
    for (size_t i = 0; i < 10; ++i) r[1536 + i] = static_cast<uint8_t>((n + i) % 3 == 0);
    for (size_t i = 0; i < 8; ++i) r[1546 + i] = static_cast<uint8_t>(i < 3 && (n + i) % 2 == 0);
    r[1554] = static_cast<uint8_t>(n % 2);
    for (size_t i = 0; i < 4; ++i) r[1556 + i] = static_cast<uint8_t>(i == 0);
    return r;
}

// Works on the converted record, so the offsets below are 1.x places for both layouts. The three
// telephone modes come from bytes 164, 258 and 352, one notification entry being 94 bytes long;
// the last two bytes of the result stay zero.
Bytes mailboxAssignRecord(const Bytes& mailboxRecord) {
    const Bytes info = mailboxInfoRecord(mailboxRecord);
    Bytes r(kMailboxAssignRecordSize, 0);
    std::copy_n(info.begin(), 47, r.begin());           // number, extension, owner's names
    r[47] = info[55];                                   // class of service
    std::copy_n(info.begin() + 56, 4, r.begin() + 48);  // covering extension
    std::copy_n(info.begin() + 60, 3, r.begin() + 52);  // interview mailbox
    // The telephone modes of the three notification entries.
    for (size_t e = 0; e < 3; ++e) r[55 + e] = info[131 + 94 * e + 33];
    return r;
}

// The count is kept in sixteen bits, low byte first. An empty list gives four zero bytes.
Bytes countedReport(const std::vector<Bytes>& records) {
    Bytes b(4, 0);
    putU16(b, 0, static_cast<uint32_t>(records.size()));
    for (const Bytes& r : records) b.insert(b.end(), r.begin(), r.end());
    return b;
}

Bytes customServiceEntry(const Bytes& serviceRecord, uint32_t n) {
    Bytes e(kCustomServiceEntrySize, 0);
    std::fill_n(e.begin(), kServiceRecordSize, 0xFF);
    std::copy_n(serviceRecord.begin(), std::min(serviceRecord.size(), kServiceRecordSize), e.begin());
    // Counters cleared on 1 March 2008, 08:30.
    const uint8_t stamp[] = {8, 3, 1, 8, 30};
    std::copy(std::begin(stamp), std::end(stamp), e.begin() + 188);
    const uint8_t kind = e[0];
    e[194] = kind;
    // A first byte of 0xFF marks a blank service, whose counters stay zero. For service 10 in use,
    // the values are 3 at byte 196, 40 at 200 and 150 at 204, and the thirteen small counters
    // start at 1.
    if (kind != 0xFF) {
        putU16(e, 196, n % 7);
        putMbxInfoU32(e, 200, 10 + 3 * n);
        putMbxInfoU32(e, 204, 100 + 5 * n);
        for (uint32_t j = 0; j < 13; ++j) putU16(e, 208 + 2 * j, (n + j) % 9);
    }
    e[236] = static_cast<uint8_t>(n % 2);
    return e;
}

Bytes customServiceReport(const Bytes& services) {
    Bytes b;
    for (size_t n = 0; n < kServices; ++n) {
        Bytes record(kServiceRecordSize, 0xFF);
        // A service whose 188 bytes are not wholly there becomes a blank entry: 400 bytes of table
        // give two services and 98 blank ones. The report therefore keeps its length of 24000
        // bytes and needs no count.
        if (services.size() >= (n + 1) * kServiceRecordSize)
            std::copy_n(services.begin() + static_cast<long>(n * kServiceRecordSize), kServiceRecordSize,
                        record.begin());
        const Bytes entry = customServiceEntry(record, static_cast<uint32_t>(n));
        b.insert(b.end(), entry.begin(), entry.end());
    }
    return b;
}

void installMailboxInfoReportData(Unit& unit, const std::vector<uint32_t>& mailboxes) {
    // The unit's mailbox records by number.
    std::map<uint32_t, Bytes> records;
    if (auto table = unit.table(1)) {
        const size_t size = unit.config().layout == 20 ? kRecordSize20 : kRecordSize1x;
        // Stops before an incomplete record at the end of the table.
        for (size_t at = 0; at + size <= table->size(); at += size) {
            const Bytes record(table->begin() + static_cast<long>(at), table->begin() + static_cast<long>(at + size));
            const uint32_t number = mailboxOf(mailboxInfoRecord(record));
            // Number 0 means an unused place and is skipped. If two records carry the same number,
            // the later one is kept.
            if (number) records[number] = record;
        }
    }
    for (uint32_t m : mailboxes)
        if (!records.count(m)) records[m] = numberOnlyMailboxRecord(m);

    std::vector<Bytes> info, assign;
    // The map is ordered by number, so the reports for all mailboxes ascend whatever the order of
    // table 1 or the list.
    for (const auto& [number, record] : records) {
        const Bytes one = mailboxInfoRecord(record);
        const Bytes entry = mailboxAssignRecord(record);
        info.push_back(one);
        assign.push_back(entry);
        const uint32_t key = mailboxWord(std::to_string(number));
        unit.setTable(kMailboxInfoReport, key, countedReport({one}));
        unit.setTable(kMailboxAssignReport, key, countedReport({entry}));
    }
    unit.setTable(kMailboxInfoReport, kNoKey, countedReport(info));
    unit.setTable(kMailboxAssignReport, kNoKey, countedReport(assign));
    unit.setTable(kCustomServiceReport, kNoKey, customServiceReport(unit.table(5).value_or(Bytes())));
}

}  // namespace unitsim
