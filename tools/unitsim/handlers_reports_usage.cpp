/*
 * Builds the bytes of seven usage reports: mailbox usage, message status, subscriber status,
 * security information, fax calls, call handling and hourly statistics. The first four are lists
 * of mailbox records behind a count, made by one record function each and joined by counted; the
 * other three start with a date stamp and concern the unit as a whole. The sample functions derive
 * their values from the mailbox number or from fixed figures, so tests can compute what to expect.
 * installUsageReportHandlers joins samples and builders and stores the results in the unit.
 */
#include "tools/unitsim/handlers_reports_usage.h"

#include "tools/unitsim/handlers_maintenance.h"
#include "tools/unitsim/handlers_reports.h"

#include <algorithm>

namespace unitsim {

namespace {

void putUsage16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void putUsage32(Bytes& b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A name longer than its field is cut, and one that fills it has no 0xFF after it. Owner in a
// 20-byte field is five letters and fifteen 0xFF.
void putName(Bytes& b, size_t at, const std::string& name, size_t size) {
    std::fill_n(b.begin() + static_cast<ptrdiff_t>(at), size, 0xFF);
    std::copy_n(name.begin(), std::min(name.size(), size), b.begin() + static_cast<ptrdiff_t>(at));
}

void putUsageStamp(Bytes& b, size_t at, const Stamp& s) {
    std::copy(s.begin(), s.end(), b.begin() + static_cast<ptrdiff_t>(at));
}

void putMailbox(Bytes& b, size_t at, uint32_t mailbox) {
    const Bytes m = packedMailbox(mailbox);
    std::copy(m.begin(), m.end(), b.begin() + static_cast<ptrdiff_t>(at));
}

// Digits packed two a byte, high nibble first, 0xF after the last, 0xFF after.
void putDigits(Bytes& b, size_t at, const std::string& digits, size_t size) {
    std::fill_n(b.begin() + static_cast<ptrdiff_t>(at), size, 0xFF);
    // The size is in bytes, so a field of 10 takes 20 digits and drops the rest. The text must
    // consist of decimal digits, as the subtraction below does not check it.
    for (size_t i = 0; i < digits.size() && i / 2 < size; ++i) {
        const auto d = static_cast<uint8_t>(digits[i] - '0');
        uint8_t& byte = b[at + i / 2];
        byte = i % 2 == 0 ? static_cast<uint8_t>(d << 4 | 0x0F) : static_cast<uint8_t>((byte & 0xF0) | d);
    }
}

// recordsAt is also the length of the header, and must be at least 2 to hold the count. Three
// records with recordsAt 4 begin 3, 0, 0, 0; with recordsAt 2 the first record follows the count
// directly.
Bytes counted(size_t count, size_t recordsAt, const std::vector<Bytes>& records) {
    Bytes b(recordsAt, 0);
    putUsage16(b, 0, static_cast<uint16_t>(count));
    for (const Bytes& r : records) b.insert(b.end(), r.begin(), r.end());
    return b;
}

}  // namespace

// The record has a fixed length of 212 bytes. Gaps at 66, 98 and 206 stay zero, and the 32-bit
// counters all lie at multiples of four.
Bytes mbxUsageRecord(const UsageMailbox& m) {
    Bytes r(212, 0);
    putMailbox(r, 0, m.mailbox);
    putName(r, 4, m.firstName, 20);
    putName(r, 24, m.lastName, 20);
    putUsageStamp(r, 44, m.clearDate);
    putUsage32(r, 52, m.accessTotal);
    for (size_t i = 0; i < 5; ++i) putUsage16(r, 56 + 2 * i, m.features[i]);
    for (size_t i = 0; i < 4; ++i) putUsage16(r, 68 + 2 * i, m.outCounts[i]);
    for (size_t i = 0; i < 4; ++i) putUsage32(r, 76 + 4 * i, m.outTimes[i]);
    putUsage16(r, 92, m.received);
    putUsage16(r, 94, m.deleted);
    putUsage16(r, 96, m.expired);
    // Ten places of ten bytes fill 100 to 199. Accesses beyond the tenth are left out, and unused
    // places stay zero.
    for (size_t k = 0; k < m.accesses.size() && k < 10; ++k) {
        const size_t at = 100 + 10 * k;
        putUsageStamp(r, at, m.accesses[k].time);
        putUsage16(r, at + 6, m.accesses[k].outCallTime);
        r[at + 8] = m.accesses[k].port;
        r[at + 9] = m.accesses[k].exitStatus;
    }
    putUsage16(r, 200, m.newCount);
    putUsage16(r, 202, m.receivedCount);
    putUsage16(r, 204, m.externalCount);
    putUsage32(r, 208, m.useSeconds);
    return r;
}

// The length varies: 48 bytes and 40 more for each message. A reader needs the counts at 44 and 46
// both to find the next mailbox and to tell new messages from saved ones, since the new ones come
// first without a mark between them. One of each kind gives 128 bytes.
Bytes statusMailboxRecord(const StatusMailbox& m) {
    Bytes r(48, 0);
    putMailbox(r, 0, m.mailbox);
    putName(r, 4, m.firstName, 20);
    putName(r, 24, m.lastName, 20);
    putUsage16(r, 44, static_cast<uint16_t>(m.newMessages.size()));
    putUsage16(r, 46, static_cast<uint16_t>(m.savedMessages.size()));
    for (const auto* list : {&m.newMessages, &m.savedMessages})
        for (const StatusMessage& msg : *list) {
            Bytes e(40, 0);
            e[0] = msg.id;
            std::copy(msg.time.begin(), msg.time.end(), e.begin() + 1);
            putDigits(e, 8, msg.caller, 10);
            putName(e, 18, msg.callerName, 20);
            putUsage16(e, 38, msg.length);
            r.insert(r.end(), e.begin(), e.end());
        }
    return r;
}

// The greetings must number at most eight, or they would run into the flag at byte 52.
Bytes subscriberStatusRecord(const SubscriberStatus& s) {
    Bytes r(60, 0);
    putMailbox(r, 0, s.mailbox);
    putName(r, 4, s.firstName, 20);
    putName(r, 24, s.lastName, 20);
    std::copy(s.greetings.begin(), s.greetings.end(), r.begin() + 44);
    r[52] = s.ownName;
    r[53] = s.passwordChanged;
    putUsageStamp(r, 54, s.lastAccess);
    return r;
}

// Fields are packed closer than in the usage record: the three counters fill the last six bytes,
// and the 22 bytes are not rounded up.
Bytes securityInfoRecord(const SecurityInfo& s) {
    Bytes r(22, 0);
    putMailbox(r, 0, s.mailbox);
    putUsageStamp(r, 4, s.passwordChange);
    putUsageStamp(r, 10, s.lastAccess);
    putUsage16(r, 16, s.accessTotal);
    putUsage16(r, 18, s.noLogin);
    putUsage16(r, 20, s.passwordFailures);
    return r;
}

Bytes mbxUsageData(const std::vector<UsageMailbox>& mailboxes) {
    std::vector<Bytes> records;
    for (const auto& m : mailboxes) records.push_back(mbxUsageRecord(m));
    return counted(mailboxes.size(), 4, records);
}

Bytes messageStatusData(const std::vector<StatusMailbox>& mailboxes) {
    std::vector<Bytes> records;
    for (const auto& m : mailboxes) records.push_back(statusMailboxRecord(m));
    return counted(mailboxes.size(), 4, records);
}

Bytes subscriberStatusData(const std::vector<SubscriberStatus>& list) {
    std::vector<Bytes> records;
    for (const auto& s : list) records.push_back(subscriberStatusRecord(s));
    return counted(list.size(), 2, records);
}

Bytes securityInfoData(const std::vector<SecurityInfo>& list) {
    std::vector<Bytes> records;
    for (const auto& s : list) records.push_back(securityInfoRecord(s));
    return counted(list.size(), 2, records);
}

// The block has a fixed length of 832 bytes, a 32-byte head and 100 places of eight bytes. The
// count at byte 24 is that of the whole list, while the loop stores the first 100 calls.
Bytes faxCallData(const Stamp& stamp, const std::vector<FaxCall>& calls) {
    Bytes b(832, 0);
    putUsageStamp(b, 0, stamp);
    putUsage32(b, 24, static_cast<uint32_t>(calls.size()));
    for (size_t n = 0; n < calls.size() && n < 100; ++n) {
        // The stamp goes in first and the port right behind its five bytes, so call 2 of the
        // sample has its port at byte 53.
        const size_t at = 32 + 8 * n;
        putUsageStamp(b, at, calls[n].time);
        b[at + 5] = calls[n].port;
        b[at + 6] = calls[n].receiveStatus;
        b[at + 7] = calls[n].notificationStatus;
    }
    return b;
}

// The 25 counters fill bytes 8 to 107; the last four bytes stay zero.
Bytes callHandlingData(const Stamp& stamp, const std::array<uint32_t, 25>& counters) {
    Bytes b(112, 0);
    putUsageStamp(b, 0, stamp);
    for (size_t i = 0; i < counters.size(); ++i) putUsage32(b, 8 + 4 * i, counters[i]);
    return b;
}

// The head differs from the other stamps: the minute is widened to sixteen bits at byte 4, which
// moves the count to byte 6. With up to 60 records the reply is 23532 bytes long, so a reader has
// to go by the count and not by the length.
Bytes hourlyData(const Stamp& stamp, const std::vector<HourlyRecord>& records) {
    Bytes b(12, 0);
    std::copy_n(stamp.begin(), 4, b.begin());
    putUsage16(b, 4, stamp[4]);
    putUsage16(b, 6, static_cast<uint16_t>(records.size()));
    for (const HourlyRecord& r : records) {
        // Eight bytes for the date and sixteen for each hour: counter 3 of hour 23 lies at 388 and
        // ends the record.
        Bytes e(392, 0);
        putUsageStamp(e, 0, r.date);
        for (size_t h = 0; h < 24; ++h)
            for (size_t c = 0; c < 4; ++c) putUsage32(e, 8 + 16 * h + 4 * c, r.hours[h][c]);
        b.insert(b.end(), e.begin(), e.end());
    }
    // The unit's table always holds its 60 records; the count says how many are in use.
    b.resize(12 + std::max<size_t>(records.size(), 60) * 392, 0);
    return b;
}

// Mailbox 123 gives n = 23: cleared on 24 February, 33 messages received, 530 seconds of use, and
// accesses on 24 and 25 March. The remainders by 28 and 27 keep both days at 28 or below, which
// suits February too.
UsageMailbox sampleUsage(uint32_t mailbox) {
    const auto n = static_cast<uint8_t>(mailbox % 100);
    UsageMailbox m;
    m.mailbox = mailbox;
    m.firstName = "Owner";
    m.lastName = "Box" + std::to_string(mailbox);
    m.clearDate = {8, 2, static_cast<uint8_t>(1 + n % 28), 8, 30};
    m.features = {static_cast<uint16_t>(n), 2, 3, 4, 5};
    m.outCounts = {1, static_cast<uint16_t>(n + 1), 0, 2};
    m.outTimes = {60, 120u + n, 0, 30};
    m.received = static_cast<uint16_t>(10 + n);
    m.deleted = 4;
    m.expired = 1;
    // Two accesses on record; the rest of the ten places are empty.
    m.accesses = {{{8, 3, static_cast<uint8_t>(1 + n % 28), 9, 15}, 40, static_cast<uint8_t>(n % 24), 1},
                  {{8, 3, static_cast<uint8_t>(2 + n % 27), 17, 45}, 75, 0, 2}};
    // Has to agree with the number of accesses listed above.
    m.accessTotal = 2;
    m.newCount = n;
    m.receivedCount = 3;
    m.externalCount = 1;
    m.useSeconds = 300u + 10u * n;
    return m;
}

// Mailbox 123 has one new message from 555023 with length 43 and no saved one. Mailbox 124 also
// has a saved message, whose caller is the mailbox's own number.
StatusMailbox sampleStatus(uint32_t mailbox) {
    const auto n = static_cast<uint8_t>(mailbox % 100);
    StatusMailbox m;
    m.mailbox = mailbox;
    m.firstName = "Owner";
    m.lastName = "Box" + std::to_string(mailbox);
    // One new message for every mailbox, a saved one for every other.
    m.newMessages.push_back({1,
                             {8, 3, static_cast<uint8_t>(1 + n % 28), 10, 5, 0},
                             "5550" + std::to_string(n),
                             "Caller",
                             static_cast<uint16_t>(20 + n)});
    if (n % 2 == 0) m.savedMessages.push_back({2, {8, 2, 14, 16, 40, 30}, std::to_string(mailbox), "Colleague", 45});
    return m;
}

SubscriberStatus sampleSubscriber(uint32_t mailbox) {
    const auto n = static_cast<uint8_t>(mailbox % 100);
    SubscriberStatus s;
    s.mailbox = mailbox;
    s.firstName = "Owner";
    s.lastName = "Box" + std::to_string(mailbox);
    s.greetings = {1, static_cast<uint8_t>(n % 2), 0, 0, 0, 0, 0, 1};
    s.ownName = 1;
    s.passwordChanged = static_cast<uint8_t>(n % 2);
    // Every third mailbox was never accessed.
    if (n % 3) s.lastAccess = {8, 3, static_cast<uint8_t>(1 + n % 28), 11, 20};
    return s;
}

SecurityInfo sampleSecurity(uint32_t mailbox) {
    const auto n = static_cast<uint8_t>(mailbox % 100);
    SecurityInfo s;
    s.mailbox = mailbox;
    s.passwordChange = {7, 12, static_cast<uint8_t>(1 + n % 28), 9, 0};
    // The same condition and date as in sampleSubscriber, so the two reports agree on the last
    // access. Change them together.
    if (n % 3) s.lastAccess = {8, 3, static_cast<uint8_t>(1 + n % 28), 11, 20};
    s.accessTotal = static_cast<uint16_t>(10 + n);
    s.noLogin = static_cast<uint16_t>(n % 4);
    s.passwordFailures = static_cast<uint16_t>(n % 3);
    return s;
}

std::vector<FaxCall> sampleFaxCalls() {
    return {{{8, 3, 3, 9, 12}, 0, 0, 0}, {{8, 3, 3, 14, 50}, 5, 1, 0}, {{8, 3, 4, 8, 2}, 23, 2, 1}};
}

// Gives 10, 20 and so on up to 250. No two counters are alike, so a value read from a wrong offset
// shows.
std::array<uint32_t, 25> sampleCallHandling() {
    std::array<uint32_t, 25> c{};
    for (size_t i = 0; i < c.size(); ++i) c[i] = static_cast<uint32_t>(10 * (i + 1));
    return c;
}

std::vector<HourlyRecord> sampleHourly() {
    std::vector<HourlyRecord> out;
    for (uint8_t day = 1; day <= 2; ++day) {
        HourlyRecord r;
        r.date = {8, 3, day, 0, 0};
        // Hour 5 of the second day holds 5, 10, 2 and 300; the third counter tells the two days
        // apart.
        for (uint32_t h = 0; h < 24; ++h) r.hours[h] = {h, 2 * h, day, 60 * h};
        out.push_back(r);
    }
    return out;
}

// Each sample is made once and used twice, in the mailbox's own table and in the one for all
// mailboxes, so the two cannot differ. With an empty list the four mailbox reports still exist
// with a count of zero, and the last three reports do not depend on the list.
void installUsageReportHandlers(Unit& unit, const std::vector<uint32_t>& mailboxes) {
    std::vector<UsageMailbox> usage;
    std::vector<StatusMailbox> status;
    std::vector<SubscriberStatus> subscribers;
    std::vector<SecurityInfo> security;
    for (uint32_t m : mailboxes) {
        const uint32_t key = mailboxWord(std::to_string(m));
        usage.push_back(sampleUsage(m));
        status.push_back(sampleStatus(m));
        subscribers.push_back(sampleSubscriber(m));
        security.push_back(sampleSecurity(m));
        unit.setTable(kMailboxUsageReport, key, mbxUsageData({usage.back()}));
        unit.setTable(kMessageStatusReport, key, messageStatusData({status.back()}));
        unit.setTable(kSubscriberStatusReport, key, subscriberStatusData({subscribers.back()}));
        unit.setTable(kSecurityInfoReport, key, securityInfoData({security.back()}));
    }
    unit.setTable(kMailboxUsageReport, kNoKey, mbxUsageData(usage));
    unit.setTable(kMessageStatusReport, kNoKey, messageStatusData(status));
    unit.setTable(kSubscriberStatusReport, kNoKey, subscriberStatusData(subscribers));
    unit.setTable(kSecurityInfoReport, kNoKey, securityInfoData(security));
    const Stamp stamp{8, 3, 5, 7, 30};
    unit.setTable(kFaxCallReport, kNoKey, faxCallData(stamp, sampleFaxCalls()));
    unit.setTable(kCallHandlingReport, kNoKey, callHandlingData(stamp, sampleCallHandling()));
    unit.setTable(kHourlyStatisticsReport, kNoKey, hourlyData(stamp, sampleHourly()));
}

}  // namespace unitsim
