/*
 * Answers the unit's maintenance commands and fills its report tables. installMaintenanceHandlers
 * creates one Maintenance state, shares it with the handlers that need it and returns it, so that
 * a caller can steer answers and read counters while sessions run. Handlers check the command
 * words they use, take what they need under the lock, and reply or offer a block after leaving it.
 * seedReportData stands apart: it sizes the data of reports 20 to 33 with reportDataSize, builds
 * it with reportData and stores it in the unit, where ReportClear finds it.
 */
#include "tools/unitsim/handlers_maintenance.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <string>

namespace unitsim {

namespace {

constexpr uint32_t kAllPorts = 0xFFFFFFFF;
constexpr uint8_t kOffLineStatus = 6;  // the line report's code of a line off line

// Port range words {first, last}; both 0xFFFFFFFF mean every port.
bool portRange(const Packet& p, size_t firstWord, uint32_t& first, uint32_t& last) {
    // The outputs may be written even when the result is false, so callers use them on true alone.
    auto s = p.word(firstWord), e = p.word(firstWord + 1);
    if (!s || !e) return false;
    first = *s;
    last = *e;
    // The marker counts only in both words. In one of them it fails the check below, which also
    // keeps the port numbers used as indexes within 0 to 23.
    if (first == kAllPorts && last == kAllPorts) {
        first = 0;
        last = 23;
    }
    return first <= last && last < 24;
}

// The command code changes place: it is the first word of an acceptance and the second of a
// refusal.
void promptAnswer(Session& s, bool ok, uint32_t code) {
    if (ok)
        s.reply(ap::PromptOk, {code, 0});
    else
        s.reply(ap::PromptNg, {1, code});
}

}  // namespace

// No layout may go below 14 bytes, because installMaintenanceHandlers copies a 14-byte head into a
// block of this size.
size_t lanSettingsSize(int layout) {
    switch (layout) {
        case 10:
            return 14;
        case 11:
            return 24;
        default:
            return 28;
    }
}

Bytes versionBlock(const std::array<std::pair<std::string, std::string>, 3>& items, const std::string& productId) {
    // Three items of 12 bytes, a version of 4 and a date of 8, then 12 bytes of product id at 36.
    // Longer texts are cut and shorter ones keep the 0xFF fill, with no terminator: "3.1" is
    // stored as its three characters and one 0xFF.
    Bytes b(48, 0xFF);
    for (size_t i = 0; i < 3; ++i) {
        const auto& [version, date] = items[i];
        std::copy_n(version.begin(), std::min<size_t>(version.size(), 4), b.begin() + static_cast<long>(12 * i));
        std::copy_n(date.begin(), std::min<size_t>(date.size(), 8), b.begin() + static_cast<long>(12 * i + 4));
    }
    std::copy_n(productId.begin(), std::min<size_t>(productId.size(), 12), b.begin() + 36);
    return b;
}

uint32_t mailboxWord(const std::string& digits) {
    // Two digits a byte, the first in the high nibble: "123" gives 12 3F FF FF, which reads as the
    // little-endian word 0xFFFF3F12. A character that is no digit becomes the end nibble 0xF, and
    // digits past the eighth are dropped.
    uint8_t bytes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    size_t i = 0, n = 0;
    auto nibble = [](char c) { return static_cast<uint8_t>((c >= '0' && c <= '9') ? c - '0' : 0x0F); };
    for (; i + 1 < digits.size() && n < 4; i += 2)
        bytes[n++] = static_cast<uint8_t>(nibble(digits[i]) << 4 | nibble(digits[i + 1]));
    if (i < digits.size() && n < 4) bytes[n++] = static_cast<uint8_t>(nibble(digits[i]) << 4 | 0x0F);
    return getU32(bytes);
}

namespace {

// Reports with one counted record per mailbox: (count offset of the records, record size).
struct PerMailbox {
    // Sizing, filling and seeding all look reports up by this number, so one new entry in the
    // table serves the three. The records must start at 2 or later, since the count takes the
    // first two bytes. Report 20 for 3 mailboxes takes 4 + 3 * 60 = 184 bytes.
    uint32_t report;
    size_t recordsAt;
    size_t recordSize;
};
constexpr PerMailbox kPerMailbox[] = {{20, 4, 60}, {21, 4, 1562}, {25, 4, 212}, {29, 4, 48}, {30, 2, 60}, {31, 2, 22}};
constexpr size_t kCallsPerMailbox = 2;  // call account (22): 32-byte records after a 12-byte header
constexpr size_t kHourlyRecords = 60;   // hourly statistics (32): 60 records of 392 bytes
constexpr size_t kEmailRecords = 3;     // e-mail (33): 140-byte records
constexpr size_t kFaxEntries = 2;       // fax calls (26): 8-byte entries after a 32-byte header

// A repeatable pattern that differs by report and seed, so that mixed-up data shows: report 20
// with seed 1 starts 141, 154.
Bytes filled(size_t size, uint32_t report, uint32_t seed) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 13 + report * 7 + seed);
    return b;
}

// Low byte first; the caller makes sure that offset + 1 lies inside the block.
void putU16At(Bytes& b, size_t offset, uint16_t v) {
    b[offset] = static_cast<uint8_t>(v);
    b[offset + 1] = static_cast<uint8_t>(v >> 8);
}

// A report's data for `mailboxes` mailboxes, its counts set.
Bytes reportData(uint32_t report, size_t mailboxes, uint32_t seed) {
    // The pattern goes in first and the counts over it. Left alone, pattern bytes would stand
    // where a reader expects counts and claim records that the block does not hold.
    Bytes b = filled(reportDataSize(report, mailboxes), report, seed);
    for (const PerMailbox& r : kPerMailbox) {
        if (r.report != report) continue;
        std::fill(b.begin(), b.begin() + static_cast<long>(r.recordsAt), 0);
        putU16At(b, 0, static_cast<uint16_t>(mailboxes));
        if (report == 29)  // no message entries after the 48-byte records
            for (size_t m = 0; m < mailboxes; ++m) {
                // Both 16-bit words at 44 and 46 of each record are cleared, as the size allows
                // for nothing after the records.
                putU16At(b, r.recordsAt + m * 48 + 44, 0);
                putU16At(b, r.recordsAt + m * 48 + 46, 0);
            }
        return b;
    }
    switch (report) {
        case 22:
            // Must agree with reportDataSize: 3 mailboxes give a count of 6 and 12 + 6 * 32 = 204
            // bytes.
            putU16At(b, 6, static_cast<uint16_t>(mailboxes * kCallsPerMailbox));
            break;
        case 32:
            putU16At(b, 6, 24);
            break;
        case 33:
            putU16At(b, 6, kEmailRecords);
            break;
        case 26:
            // This count fills four bytes, low byte first, so the other three are cleared of the
            // pattern.
            b[24] = kFaxEntries;
            b[25] = b[26] = b[27] = 0;
            break;
        default:
            break;
    }
    return b;
}

}  // namespace

// Gives 0 for a report it does not know, which seedReportData takes as a sign to skip it.
size_t reportDataSize(uint32_t report, size_t mailboxes) {
    for (const PerMailbox& r : kPerMailbox)
        if (r.report == report) return r.recordsAt + mailboxes * r.recordSize;
    switch (report) {
        case 22:
            return 12 + mailboxes * kCallsPerMailbox * 32;
        case 23:
        case 24:
            return 396;
        case 26:
            return 32 + kFaxEntries * 8;
        case 27:
            return 112;
        case 28:
            return 24000;
        case 32:
            return 12 + kHourlyRecords * 392;
        case 33:
            return 12 + kEmailRecords * 140;
        default:
            return 0;
    }
}

void seedReportData(Unit& unit, const std::vector<std::string>& mailboxes) {
    for (uint32_t report = 20; report <= 33; ++report) {
        if (!reportDataSize(report, 1)) continue;
        // Report 22 is named separately because its size and count are worked out outside
        // kPerMailbox, though it grows with the mailboxes too.
        const bool perMailbox = report == 22 || std::any_of(std::begin(kPerMailbox), std::end(kPerMailbox),
                                                            [&](const PerMailbox& r) { return r.report == report; });
        if (!perMailbox) {
            unit.setTable(report, kNoKey, reportData(report, 0, 0));
            continue;
        }
        // The whole report goes under kNoKey, and each mailbox gets a table of its own with a
        // count of one. Two mailboxes give report 20 a block of 124 bytes and two of 64. With no
        // mailboxes just the whole report is stored, its count 0.
        unit.setTable(report, kNoKey, reportData(report, mailboxes.size(), 0));
        // Seeds start at 1 because the whole report uses 0, so a mailbox's bytes differ from those
        // and from its neighbour's.
        for (size_t i = 0; i < mailboxes.size(); ++i)
            unit.setTable(report, mailboxWord(mailboxes[i]), reportData(report, 1, static_cast<uint32_t>(i + 1)));
    }
}

std::shared_ptr<Maintenance> installMaintenanceHandlers(Unit& unit) {
    auto m = std::make_shared<Maintenance>();
    m->with([](MaintenanceState& st) {
        for (size_t i = 0; i < st.lineStatus.size(); ++i) st.lineStatus[i] = 1;
        st.versions = versionBlock({{{"1.02", "20080115"}, {"2.00", "20080301"}, {"3.1", "20071224"}}}, "VPU200");
    });
    // LAN settings: address, mask, gateway, port 10000, then the layout's own bytes.
    Bytes lan(lanSettingsSize(unit.config().layout), 0);
    // The last two bytes are the port, low byte first: 0x2710 is 10000.
    const uint8_t head[14] = {192, 168, 1, 10, 255, 255, 255, 0, 192, 168, 1, 1, 0x10, 0x27};
    std::copy_n(head, 14, lan.begin());
    unit.setTable(51, lan);

    unit.setHandler(pa::LineMonitor, [m](Session& s, const Packet& p) {
        uint32_t first = 0, last = 0;
        if (!portRange(p, 1, first, last)) {
            s.reply(ap::ReturnNg, {err::BadRequest});
            return;
        }
        // The delay is fetched under the lock but slept outside it, so the state stays open to
        // other threads. The lines are read afterwards, and a change made during the delay shows
        // in the answer.
        if (const uint32_t delay = m->with([](MaintenanceState& st) { return st.lineStatusDelayMs; }))
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        Bytes block = m->with([&](MaintenanceState& st) {
            Bytes b;
            // A line taken off line reports so until it is put back on line.
            for (uint32_t port = first; port <= last; ++port) {
                // Two bytes a port, its number and its status: the full range gives 48 bytes.
                b.push_back(static_cast<uint8_t>(port));
                b.push_back(st.offline[port] ? kOffLineStatus : st.lineStatus[port]);
            }
            // An override other than 0 cuts the block or pads it with zeros, whatever ports were
            // asked for.
            if (st.lineStatusSizeOverride) b.resize(st.lineStatusSizeOverride, 0);
            return b;
        });
        s.offerBlock(std::move(block), false, {}, m->with([](MaintenanceState& st) { return st.announcedSize; }));
    });

    // Builds the handler for the three line commands. The first port word is at 1, or at 2 for
    // OffLine, where word 1 holds the mode; the other two get mode 1 and so skip the check for
    // ports in use.
    auto lineSwitch = [m](size_t firstWord, bool offline) {
        return [m, firstWord, offline](Session& s, const Packet& p) {
            uint32_t first = 0, last = 0;
            if (!portRange(p, firstWord, first, last)) {
                s.reply(ap::ReturnNg, {err::BadRequest});
                return;
            }
            // An off-line carries its mode ahead of the ports.
            const uint32_t mode = offline && firstWord > 1 ? p.word(1).value_or(0) : 1;
            // Check and change share one lock, and the whole range is checked before a port is
            // marked. With mode 0, ports 4 to 6 and port 5 in use, the answer is PortsInUse and
            // port 4 keeps its state.
            auto refusal = m->with([&](MaintenanceState& st) -> std::optional<uint32_t> {
                if (st.lineRefusal) return st.lineRefusal;
                if (mode == 0)
                    for (uint32_t port = first; port <= last; ++port)
                        if (st.inUse[port]) return err::PortsInUse;
                for (uint32_t port = first; port <= last; ++port) st.offline[port] = offline;
                return std::nullopt;
            });
            if (refusal)
                s.reply(ap::ReturnNg, {*refusal});
            else
                s.reply(ap::ReturnOk);
        };
    };
    unit.setHandler(pa::OnLine, lineSwitch(1, false));
    unit.setHandler(pa::OffLine, lineSwitch(2, true));
    // Cancelling an off-line does the same as OnLine: the ports named are marked on line again.
    unit.setHandler(pa::OffLineCancel, lineSwitch(1, false));

    // Counted and acknowledged, no more: lines, versions and the date and time keep their values.
    unit.setHandler(pa::Reset, [m](Session& s, const Packet&) {
        m->with([](MaintenanceState& st) { ++st.resets; });
        s.reply(ap::ReturnOk);
    });
    unit.setHandler(pa::Reboot, [m](Session& s, const Packet&) {
        m->with([](MaintenanceState& st) { ++st.reboots; });
        s.reply(ap::ReturnOk);
    });
    unit.setHandler(pa::RebootCancel, [m](Session& s, const Packet&) {
        m->with([](MaintenanceState& st) { ++st.rebootCancels; });
        s.reply(ap::ReturnOk);
    });

    unit.setHandler(pa::Versions, [m](Session& s, const Packet&) {
        s.offerBlock(m->with([](MaintenanceState& st) { return st.versions; }), false);
    });

    // Quick setup: kind 2 reads the date and time, kind 3 {3, size} writes it,
    // the other kinds are acknowledged with a data word of 0.
    unit.setHandler(pa::QuickSetup, [m](Session& s, const Packet& p) {
        auto kind = p.word(1);
        if (!kind) {
            s.reply(ap::ReturnNg, {err::BadRequest});
            return;
        }
        if (*kind == 2) {
            // Both values are copied under one lock, so the block and its announced size belong to
            // the same moment.
            auto [block, announced] =
                m->with([](MaintenanceState& st) { return std::make_pair(st.dateTime, st.announcedSize); });
            s.offerBlock(std::move(block), false, {}, announced);
        } else if (*kind == 3) {
            auto size = p.word(2);
            // A size other than 6 is refused before data is accepted, so dateTime is replaced by a
            // complete block or not at all.
            if (!size || *size != 6) {
                s.reply(ap::ReturnNg, {err::BadSize});
                return;
            }
            s.acceptBlock(*size, false, [m](Session&, const Bytes& b) -> std::optional<uint32_t> {
                m->with([&](MaintenanceState& st) { st.dateTime = b; });
                return std::nullopt;
            });
        } else {
            s.reply(ap::ReturnOk, {0});
        }
    });

    unit.setHandler(pa::List, [m](Session& s, const Packet&) {
        const auto [block, announced] =
            m->with([](MaintenanceState& st) { return std::make_pair(st.promptCustomization, st.announcedSize); });
        s.offerBlock(block, true, {}, announced);
    });
    // One switch, promptOk, decides both this command and PromptDelete; each puts its own code in
    // the answer.
    unit.setHandler(pa::Turn, [m](Session& s, const Packet&) {
        promptAnswer(s, m->with([](MaintenanceState& st) { return st.promptOk; }), pa::Turn);
    });
    unit.setHandler(pa::PromptDelete, [m](Session& s, const Packet&) {
        promptAnswer(s, m->with([](MaintenanceState& st) { return st.promptOk; }), pa::PromptDelete);
    });

    // Console: the text follows the code; the answer text goes as a block.
    unit.setHandler(pa::ConsoleCommand, [m](Session& s, const Packet& p) {
        // Skips the 4 bytes of the command code. The rest is looked up as it stands, with nothing
        // trimmed.
        std::string text(p.payload.begin() + 4, p.payload.end());
        auto answer = m->with([&](MaintenanceState& st) -> std::optional<std::string> {
            auto it = st.consoleAnswers.find(text);
            if (it == st.consoleAnswers.end()) return std::nullopt;
            return it->second;
        });
        if (!answer) {
            s.reply(ap::ReturnNg, {m->with([](MaintenanceState& st) { return st.consoleRefusal; })});
            return;
        }
        s.offerBlock(Bytes(answer->begin(), answer->end()), false);
    });

    // Backup item {kind[, item[, mailbox word]]}.
    unit.setHandler(pa::MakeBackup, [m](Session& s, const Packet& p) {
        auto kind = p.word(1);
        if (!kind) {
            s.reply(ap::ReturnNg, {err::BadRequest});
            return;
        }
        // The key takes the words by position, the mailbox as the raw word and not as a decoded
        // number: {1, 2} looks up (1, 2, kNoKey).
        auto key = std::make_tuple(*kind, p.word(2).value_or(0), p.word(3).value_or(kNoKey));
        auto item = m->with([&](MaintenanceState& st) -> std::optional<Bytes> {
            auto it = st.backupItems.find(key);
            if (it == st.backupItems.end()) return std::nullopt;
            return it->second;
        });
        if (!item) {
            s.reply(ap::ReturnNg, {err::NoSuchTable});
            return;
        }
        s.offerBlock(std::move(*item), true);
    });
    // Acknowledged without a count; installBackupHandlers sets handlers for both cancels that do
    // count.
    unit.setHandler(pa::BackupCancel, [](Session& s, const Packet&) { s.reply(ap::ReturnOk); });
    unit.setHandler(pa::RestoreCancel, [](Session& s, const Packet&) { s.reply(ap::ReturnOk); });

    // Report clear {report[, key]}: the data goes out as a read would send it,
    // and the report is emptied once the last packet was acknowledged.
    unit.setHandler(pa::ReportClear, [](Session& s, const Packet& p) {
        auto id = p.word(1);
        if (!id) {
            s.reply(ap::ReturnNg, {err::BadRequest});
            return;
        }
        // A missing key means the report as a whole. The tables of single mailboxes are separate
        // and are not emptied with it.
        uint32_t report = *id, key = p.word(2).value_or(kNoKey);
        auto data = s.unit().table(report, key);
        if (!data) {
            s.reply(ap::ReturnNg, {err::NoSuchTable});
            return;
        }
        // The callback runs after this handler has returned, so it holds the report and key by
        // value and uses the session passed to it.
        s.offerBlock(std::move(*data), true, [report, key](Session& s) { s.unit().setTable(report, key, Bytes{}); });
    });

    return m;
}

}  // namespace unitsim
