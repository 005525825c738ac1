/*
 * Packs mailbox numbers and calls into the bytes of the mailbox list and the call account report,
 * and puts a handler in front of the unit's READ handling. The builders nest: packedMailbox fills
 * the head of a record, callAccountData strings records behind a header, and setReportCalls stores
 * the result in the unit. The READ handler shares one state object with the caller of
 * installReportHandlers. It answers refusals first, then refreshes the configuration reports, and
 * last passes the packet to the handler that was there before.
 */
#include "tools/unitsim/handlers_reports.h"

#include "tools/unitsim/handlers_maintenance.h"
#include "tools/unitsim/handlers_reports_mbxinfo.h"

#include <algorithm>

namespace unitsim {

namespace {

// A character that cannot be dialled gives 0xF, the nibble that also ends a number, so in a record
// it looks like the end.
uint8_t dialNibble(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c == '*') return 0x0A;
    if (c == '#') return 0x0B;
    return 0x0F;
}

}  // namespace

// Takes the decimal digits in pairs: 123 becomes 0x12, 0x3F, 0xFF. Three bytes hold six digits,
// and any beyond the sixth are dropped.
Bytes packedMailbox(uint32_t mailbox) {
    const std::string digits = std::to_string(mailbox);
    Bytes b(3, 0xFF);
    size_t n = 0;
    for (size_t i = 0; i < digits.size() && n < 3; i += 2) {
        const uint8_t hi = static_cast<uint8_t>(digits[i] - '0');
        const uint8_t lo = i + 1 < digits.size() ? static_cast<uint8_t>(digits[i + 1] - '0') : 0x0F;
        b[n++] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return b;
}

Bytes mailboxList(const std::vector<uint32_t>& mailboxes) {
    Bytes b;
    for (uint32_t m : mailboxes) {
        const Bytes entry = packedMailbox(m);
        b.insert(b.end(), entry.begin(), entry.end());
    }
    return b;
}

Bytes callAccountRecord(const ReportCall& call) {
    Bytes r(32, 0);
    const Bytes mailbox = packedMailbox(call.mailbox);
    std::copy(mailbox.begin(), mailbox.end(), r.begin());
    r[3] = call.year;
    r[4] = call.month;
    r[5] = call.day;
    r[6] = call.hour;
    r[7] = call.minute;
    r[8] = call.kind;
    // The dialled number: packed dial codes, 0xF after the last, 0xFF filled.
    std::fill(r.begin() + 9, r.begin() + 25, 0xFF);
    // An even position writes its whole byte with 0xF as the low nibble, and the odd one after it
    // replaces that nibble: 555 gives 0x55, 0x5F. The sixteen bytes hold 32 digits; later ones are
    // left out.
    for (size_t i = 0; i < call.dialled.size() && i < 32; ++i) {
        uint8_t& byte = r[9 + i / 2];
        if (i % 2 == 0)
            byte = static_cast<uint8_t>(dialNibble(call.dialled[i]) << 4 | 0x0F);
        else
            byte = static_cast<uint8_t>((byte & 0xF0) | dialNibble(call.dialled[i]));
    }
    r[25] = call.port;
    r[26] = call.exitStatus;
    const auto t = static_cast<uint32_t>(call.connectTime);
    for (int i = 0; i < 4; ++i) r[28 + static_cast<size_t>(i)] = static_cast<uint8_t>(t >> (8 * i));
    return r;
}

Bytes callAccountData(const std::vector<ReportCall>& calls) {
    Bytes b(12, 0);
    // With no calls the stamp stays zero and the reply is the header alone. Otherwise the stamp is
    // that of the first call in the given order, which need not be the earliest.
    if (!calls.empty()) {
        b[0] = calls.front().year;
        b[1] = calls.front().month;
        b[2] = calls.front().day;
        b[3] = calls.front().hour;
        b[4] = calls.front().minute;
    }
    b[6] = static_cast<uint8_t>(calls.size());
    b[7] = static_cast<uint8_t>(calls.size() >> 8);
    for (const ReportCall& c : calls) {
        const Bytes r = callAccountRecord(c);
        b.insert(b.end(), r.begin(), r.end());
    }
    return b;
}

// Mailbox 123 gives n = 23: a call on day 24 at 09:23 to 5550123 on port 23, and one at 17:23 to
// 0049301234523 on port 0. The remainders keep days within 1 to 28 and ports within 0 to 23.
std::vector<ReportCall> sampleCalls(uint32_t mailbox) {
    const auto n = static_cast<uint8_t>(mailbox % 100);
    ReportCall local;
    local.mailbox = mailbox;
    local.year = 8;
    local.month = 3;
    local.day = static_cast<uint8_t>(1 + n % 28);
    local.hour = 9;
    local.minute = static_cast<uint8_t>(n % 60);
    local.kind = 1;
    local.dialled = "5550" + std::to_string(100 + n);
    local.port = static_cast<uint8_t>(n % 24);
    local.exitStatus = 0;
    local.connectTime = 30 + n;
    ReportCall distant = local;
    distant.hour = 17;
    distant.kind = 2;
    distant.dialled = "0049301234" + std::to_string(500 + n);
    distant.port = static_cast<uint8_t>((n + 1) % 24);
    distant.exitStatus = 1;
    distant.connectTime = 600 + 7 * n;
    return {local, distant};
}

void setReportCalls(Unit& unit, const std::vector<uint32_t>& mailboxes, const std::vector<ReportCall>& calls) {
    for (uint32_t m : mailboxes) {
        std::vector<ReportCall> own;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(own),
                     [m](const ReportCall& c) { return c.mailbox == m; });
        unit.setTable(kCallAccountReport, mailboxWord(std::to_string(m)), callAccountData(own));
    }
    // Takes the calls unfiltered, so a call of a mailbox outside the list appears in this table
    // alone.
    unit.setTable(kCallAccountReport, kNoKey, callAccountData(calls));
}

// Leading zeros are lost (0123 gives 123), and std::stoul throws on text that does not begin with
// a number.
std::vector<uint32_t> mailboxNumbers(const std::vector<std::string>& digits) {
    std::vector<uint32_t> out;
    for (const std::string& d : digits) out.push_back(static_cast<uint32_t>(std::stoul(d)));
    return out;
}

namespace {
// The configuration reports' tables, every key of them.
Unit::TableMap configurationReports(const Unit& unit) {
    Unit::TableMap out;
    for (uint32_t id : {kMailboxAssignReport, kMailboxInfoReport, kCustomServiceReport}) out.merge(unit.tablesOf(id));
    return out;
}
}  // namespace

std::shared_ptr<Reports> installReportHandlers(Unit& unit, const std::vector<uint32_t>& mailboxes) {
    auto reports = std::make_shared<Reports>();
    unit.setTable(kMailboxListTable, kNoKey, mailboxList(mailboxes));
    std::vector<ReportCall> calls;
    for (uint32_t m : mailboxes) {
        const auto own = sampleCalls(m);
        calls.insert(calls.end(), own.begin(), own.end());
    }
    setReportCalls(unit, mailboxes, calls);
    // The reports of the configuration, made from the tables as they are.
    const auto makeFromTables = [reports, mailboxes](Unit& u) {
        installMailboxInfoReportData(u, mailboxes);
        reports->with([&](ReportsState& st) { st.madeFromTables = configurationReports(u); });
    };
    makeFromTables(unit);

    // Must be fetched before setHandler below, or the new handler would call itself without end.
    Handler inner = unit.handler(pa::Read);
    Unit* const owner = &unit;  // the handler lives in the unit
    unit.setHandler(pa::Read, [reports, inner, owner, makeFromTables](Session& s, const Packet& p) {
        if (auto id = p.word(1)) {
            // The error is copied out of the state, so the reply is sent outside the with call.
            const auto refusal = reports->with([&](ReportsState& st) -> std::optional<uint32_t> {
                if (st.refused.count(*id)) return st.refusalError;
                return std::nullopt;
            });
            if (refusal) {
                s.reply(ap::ReturnNg, {*refusal});
                return;
            }
            if (*id == kMailboxAssignReport || *id == kMailboxInfoReport || *id == kCustomServiceReport) {
                // Made again unless a test put bytes of its own there (for
                // one mailbox or for all).
                const bool ours = reports->with([](ReportsState& st) { return st.madeFromTables; }) ==
                                  configurationReports(*owner);
                // One replaced table under any key makes the two maps differ and leaves all three
                // reports alone. Otherwise a change to table 1 or 5 since the last READ shows in
                // this one.
                if (ours) makeFromTables(*owner);
            }
        }
        if (inner) inner(s, p);
    });
    return reports;
}

}  // namespace unitsim
