/*
 * Plays the unit's side of backups and restores. installBackupHandlers ties four commands to one
 * shared BackupUnit, whose state is read and changed under its lock. A backup request goes through
 * parseItem to a BackupKey and then, at once or from a timer, to answerBackup, which refuses,
 * offers stored bytes or builds an image of the unit's tables. A restore keeps its progress in a
 * RestoreRun handed from packet to packet: onRestorePacket answers one packet and calls
 * expectRestoreData to wait for the next. The maintenance handlers have to be installed first,
 * since they set MakeBackup and the two cancels as well.
 */
#include "tools/unitsim/handlers_backup.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace unitsim {

namespace {

constexpr uint32_t kNoData = 23;
// Asking for the password and refusing a wrong one share code 3, so the code alone does not tell
// the two apart.
constexpr uint32_t kPasswordAsked = 3;
constexpr uint32_t kPasswordWrong = 3;

// The mailbox number of a command's 4 BCD bytes (digits, 0xF ends).
uint32_t mailboxNumber(uint32_t word) {
    // The lowest byte holds the first two digits, high nibble first: 0xFFFF3F12 gives 1, 2, 3, and
    // the F stops it at 123. With no stop nibble 8 digits are read, at most 99999999, which fits
    // 32 bits. A word whose first nibble is F gives 0.
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) {
        const uint8_t b = static_cast<uint8_t>(word >> (8 * i));
        for (uint8_t nibble : {static_cast<uint8_t>(b >> 4), static_cast<uint8_t>(b & 0x0F)}) {
            if (nibble > 9) return n;
            n = n * 10 + nibble;
        }
    }
    return n;
}

// The 8 BCD bytes of a password (digits two a byte, 0xF after an odd last
// digit, 0xFF after).
Bytes passwordBcd(const std::string& digits) {
    // Filling with 0xFF first supplies the padding: "12345" becomes 12 34 5F and five bytes FF.
    // The string must hold digits alone, as '0' is subtracted from each character; digits past the
    // 16th are dropped.
    Bytes out(8, 0xFF);
    size_t i = 0, n = 0;
    for (; i + 1 < digits.size() && n < 8; i += 2)
        out[n++] = static_cast<uint8_t>((digits[i] - '0') << 4 | (digits[i + 1] - '0'));
    if (i < digits.size() && n < 8) out[n] = static_cast<uint8_t>((digits[i] - '0') << 4 | 0x0F);
    return out;
}

// The item a backup or restore command names: (key, size word index) by kind.
std::optional<std::pair<BackupKey, size_t>> parseItem(const Packet& p, bool restore) {
    auto kind = p.word(1);
    if (!kind) return std::nullopt;
    auto w = [&](size_t i) { return p.word(i); };
    std::optional<uint32_t> item, mailbox;
    // Moves past the words the kind uses and so ends on the size word of a restore: kind 2 leaves
    // it at 2, kind 4 with its item and mailbox at 4.
    size_t next = 2;
    switch (*kind) {
        case 1:
        case 3:
            item = w(next++);
            if (!item) return std::nullopt;
            break;
        case 2:
            break;
        case 4:
            item = w(next++);
            mailbox = w(next++);
            if (!item || !mailbox) return std::nullopt;
            break;
        case 5:
            mailbox = w(next++);
            if (!mailbox) return std::nullopt;
            break;
        default:
            return std::nullopt;
    }
    // A restore must carry its size word; this check lets the Restore handler dereference that
    // word without testing it again.
    if (restore && !w(next)) return std::nullopt;
    return std::make_pair(BackupKey{*kind, item.value_or(kNoKey), mailbox ? mailboxNumber(*mailbox) : kNoKey}, next);
}

// Progress of one restore, shared by its successive packet handlers. The size is what the command
// announced, the block what has come so far. The stage leaves kData when the password is asked,
// moves to kPasswordData once the password command came, and returns to kData on a match or to
// kPasswordCommand on a mismatch.
struct RestoreRun {
    BackupKey key;
    uint32_t size = 0;
    Bytes block;
    uint32_t packets = 0;
    bool passwordNeeded = false;
    enum Stage { kData, kPasswordCommand, kPasswordData } stage = kData;
};

// Declared ahead because this function and onRestorePacket refer to each other.
void expectRestoreData(Session& s, const std::shared_ptr<BackupUnit>& b, const std::shared_ptr<RestoreRun>& run);

// True means the packet was dealt with here. A wait covers one packet, so the branches where the
// restore goes on call expectRestoreData again; the refused and the completed restore do not.
bool onRestorePacket(Session& s, const Packet& p, const std::shared_ptr<BackupUnit>& b,
                     const std::shared_ptr<RestoreRun>& run) {
    // Unqualified, kData is the packet type; RestoreRun::kData is the stage of the same name.
    if (p.type != kData) {
        if (run->stage == RestoreRun::kPasswordCommand && p.code() == pa::RestorePassword) {
            run->stage = RestoreRun::kPasswordData;
            s.reply(ap::ReturnOk);
            expectRestoreData(s, b, run);
            return true;
        }
        return false;  // a cancel or any other command ends the restore
    }
    if (run->stage == RestoreRun::kPasswordData) {
        // Read afresh for each attempt: if the password was cleared meanwhile, wanted is empty and
        // the attempt counts as wrong.
        const auto wanted = b->with([](BackupUnitState& st) { return st.restorePassword; });
        b->with([&](BackupUnitState& st) { st.passwordPackets.push_back(p.payload); });
        const bool right = wanted && p.payload == passwordBcd(*wanted);
        if (right) {
            run->passwordNeeded = false;
            run->stage = RestoreRun::kData;
            s.reply(ap::ReturnOk);
        } else {
            run->stage = RestoreRun::kPasswordCommand;
            s.reply(ap::ReturnNg, {kPasswordWrong});
        }
        expectRestoreData(s, b, run);
        return true;
    }
    if (run->stage == RestoreRun::kPasswordCommand) {
        s.reply(ap::ReturnNg, {kPasswordAsked});
        expectRestoreData(s, b, run);
        return true;
    }
    // Counted from 1 to compare directly with restoreRefuseAtPacket, where 0 refuses none.
    ++run->packets;
    auto [refuseAt, refusal] =
        b->with([](BackupUnitState& st) { return std::make_pair(st.restoreRefuseAtPacket, st.restoreRefusal); });
    if (run->passwordNeeded) {
        // Taking the count back keeps the numbering to data that got past the password. With
        // restoreRefuseAtPacket 1, the first packet brings the password question; its repeat is
        // packet 1 again and is refused.
        --run->packets;  // sent again once the password is right
        run->stage = RestoreRun::kPasswordCommand;
        s.reply(ap::ReturnNg, {kPasswordAsked});
        expectRestoreData(s, b, run);
        return true;
    }
    if (refuseAt != 0 && run->packets == refuseAt) {
        s.reply(ap::ReturnNg, {refusal});
        return true;  // the restore ends here
    }
    run->block.insert(run->block.end(), p.payload.begin(), p.payload.end());
    // The announced size decides the end, not a short packet: for 5000 bytes, packets of 2048,
    // 2048 and 904 reach it at the third. The last packet is not trimmed to the size.
    if (run->block.size() >= run->size) {
        // The system parameters go back into the tables they came from.
        const bool tables =
            run->key == BackupKey{2, kNoKey, kNoKey} && restoreSystemParameterImage(s.unit(), run->block);
        // Stored before RETURN_OK goes out, so whoever sees the answer finds the item in restored.
        // Kind 2 bytes that are no image are still kept and acknowledged; tableRestores then stays
        // as it was.
        b->with([&](BackupUnitState& st) {
            st.restored[run->key] = run->block;
            if (tables) ++st.tableRestores;
        });
        s.reply(ap::ReturnOk);
        return true;
    }
    s.reply(ap::ReturnOk);
    expectRestoreData(s, b, run);
    return true;
}

// The lambda holds its own references to the state and the run, so both outlive the Restore
// handler that made them.
void expectRestoreData(Session& s, const std::shared_ptr<BackupUnit>& b, const std::shared_ptr<RestoreRun>& run) {
    s.expectNext([b, run](Session& s2, const Packet& p) { return onRestorePacket(s2, p, b, run); });
}

}  // namespace

namespace {

constexpr uint8_t kImageMagic[4] = {'U', 'T', 'B', 'L'};

bool isParameterTable(uint32_t id) {
    return id < kFirstNonParameterTable;
}

}  // namespace

// Works on one copy of the tables because it walks them twice: the count stands ahead of the
// entries, and both passes must see the same set. A single table of 100 bytes gives 8 + 12 + 100 =
// 120 bytes.
Bytes systemParameterImage(const Unit& unit) {
    const Unit::TableMap all = unit.tables();
    Bytes out(kImageMagic, kImageMagic + 4);
    uint32_t count = 0;
    for (const auto& entry : all) count += isParameterTable(entry.first.first) ? 1 : 0;
    putU32(out, count);
    for (const auto& [at, bytes] : all) {
        if (!isParameterTable(at.first)) continue;
        putU32(out, at.first);
        putU32(out, at.second);
        putU32(out, static_cast<uint32_t>(bytes.size()));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

// Parses the whole image into a separate map and touches the unit last, so a bad entry halfway
// changes nothing. A count of 0 with exactly 8 bytes is a valid, empty image. If an id and key
// come twice, the later entry wins.
bool restoreSystemParameterImage(Unit& unit, const Bytes& image) {
    if (image.size() < 8 || !std::equal(kImageMagic, kImageMagic + 4, image.begin())) return false;
    const uint32_t count = getU32(image.data() + 4);
    Unit::TableMap tables;
    size_t at = 8;
    for (uint32_t i = 0; i < count; ++i) {
        // The position never passes the image's end, so this subtraction cannot wrap. Comparing at
        // + size instead could overflow on a huge size where size_t has 32 bits.
        if (image.size() - at < 12) return false;
        const uint32_t id = getU32(image.data() + at), key = getU32(image.data() + at + 4),
                       size = getU32(image.data() + at + 8);
        at += 12;
        if (!isParameterTable(id) || image.size() - at < size) return false;
        tables[{id, key}] = Bytes(image.begin() + static_cast<std::ptrdiff_t>(at),
                                  image.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    }
    // Bytes left over after the counted tables make the image invalid too.
    if (at != image.size()) return false;
    unit.replaceTables(std::move(tables), isParameterTable);
    return true;
}

// An xorshift generator, of which each step gives its low byte. The added 12345 keeps seed 0 from
// starting at state 0, which xorshift never leaves; the odd multiplier gives different seeds
// different starting states.
Bytes backupPattern(size_t size, uint32_t seed) {
    Bytes out(size);
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = static_cast<uint8_t>(x);
    }
    return out;
}

// Mailboxes are plain numbers here, as mailboxNumber yields them; a BCD word would not match the
// key of a request.
void seedBackupItems(BackupUnitState& st, const std::vector<uint32_t>& mailboxes) {
    // Voice data runs at about 4 kB a second (2048 bytes are 505 ms).
    constexpr size_t kSecond = 4056;
    uint32_t seed = 1;
    // Each item takes the next seed, so its bytes depend on the order of these calls: the 14 fixed
    // items use 1 to 14, the first mailbox 15 to 18. An item added in between changes the bytes of
    // those after it.
    auto put = [&](uint32_t kind, uint32_t item, uint32_t mailbox, size_t size) {
        st.items[{kind, item, mailbox}] = backupPattern(size, seed++);
    };
    put(1, 1, kNoKey, 768 * 1024);  // system program
    put(1, 2, kNoKey, 192 * 1024);  // DSP program
    put(3, 0, kNoKey, 3 * kSecond);   // company name
    put(3, 1, kNoKey, 12 * kSecond);  // prompt selection
    put(3, 2, kNoKey, 20 * kSecond);  // hold announce menu
    put(3, 3, kNoKey, 15 * kSecond);  // company greeting
    put(3, 4, kNoKey, 25 * kSecond);  // custom service menu
    put(3, 5, kNoKey, 2 * kSecond);
    put(3, 6, kNoKey, 2 * kSecond);
    put(3, 7, kNoKey, 2 * kSecond);
    for (uint32_t i = 16; i <= 19; ++i) put(3, i, kNoKey, 8 * kSecond);  // four installed prompts
    for (uint32_t m : mailboxes) {
        put(4, 130, m, 2 * kSecond);          // owner name
        put(4, 131, m, 18 * kSecond);         // personal greetings
        put(4, 134, m, 2 * kSecond);          // caller ID name
        put(5, kNoKey, m, 3 * 25 * kSecond);  // three messages
    }
}

// Counts what the map holds now, so the system parameters add nothing unless bytes were stored for
// them.
size_t seededBackupBytes(const BackupUnitState& st) {
    size_t n = 0;
    for (const auto& [key, bytes] : st.items) n += bytes.size();
    return n;
}

namespace {

// The answer to a backup request once the item is prepared: its size, then
// on READY its bytes (the first transfer held while a test asks), or the
// refusal.
void answerBackup(Session& s, const std::shared_ptr<BackupUnit>& b, const BackupKey& key) {
    // A refusal set for the key wins over stored bytes. Neither item nor refusal is left only for
    // the system parameters without stored bytes, and that case leads to the image below.
    std::optional<uint32_t> refusal;
    auto item = b->with([&](BackupUnitState& st) -> std::optional<Bytes> {
        if (auto r = st.refusals.find(key); r != st.refusals.end()) {
            refusal = r->second;
            return std::nullopt;
        }
        auto it = st.items.find(key);
        if (it != st.items.end()) return it->second;
        if (key != BackupKey{2, kNoKey, kNoKey}) refusal = st.missingItemRefusal;
        return std::nullopt;
    });
    // The system parameters are the unit's tables as they are now.
    if (!item && !refusal) item = systemParameterImage(s.unit());
    if (!item) {
        s.reply(ap::ReturnNg, {refusal.value_or(kNoData)});
        return;
    }
    if (item->empty()) {
        // An item of 0 bytes ends with the console's ready: no data
        // packet follows, and the console reads none.
        s.reply(ap::ReturnOk, {0});
        s.expectNext([](Session&, const Packet& p) { return p.type != kData && p.code() == pa::Ready; });
        return;
    }
    s.offerBlock(std::move(*item), true, {}, std::nullopt, [b](unsigned packet) {
        if (packet != 2) return;
        // The flag is read and the transfer counted under one lock, so a nonzero count means that
        // the transfer has reached its second packet.
        const bool held = b->with([](BackupUnitState& st) {
            if (st.holdBackupData) ++st.heldBackupTransfers;
            return st.holdBackupData;
        });
        // Polls every 5 ms and takes the lock just for the look, so that another thread can clear
        // the flag in between; 60000 ms of sleeps end the wait regardless.
        for (int waited = 0; held && waited < 60000; waited += 5) {
            if (!b->with([](BackupUnitState& st) { return st.holdBackupData; })) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
}

}  // namespace

// The handlers share ownership of the state with the caller, so it stays valid even if the
// returned pointer is dropped.
std::shared_ptr<BackupUnit> installBackupHandlers(Unit& unit, const std::vector<uint32_t>& seedMailboxes) {
    auto b = std::make_shared<BackupUnit>();
    if (!seedMailboxes.empty()) b->with([&](BackupUnitState& st) { seedBackupItems(st, seedMailboxes); });
    unit.setHandler(pa::MakeBackup, [b](Session& s, const Packet& p) {
        auto parsed = parseItem(p, false);
        if (!parsed) {
            s.reply(ap::ReturnNg, {err::BadRequest});
            return;
        }
        const BackupKey key = parsed->first;
        // Marks the preparation before the timer is set, and keeps the key so that a cancel can
        // still send the size answer.
        const unsigned prepareMs = b->with([&](BackupUnitState& st) {
            ++st.backupRequests;
            st.preparing = st.prepareMs != 0;
            st.preparingKey = key;
            return st.prepareMs;
        });
        if (prepareMs == 0) {
            answerBackup(s, b, key);
            return;
        }
        // The request returns unanswered here; its answer comes from the timer. Clearing the flag
        // first makes a later cancel count as one with no preparation to end.
        s.after(std::chrono::milliseconds(prepareMs), [b, key](Session& s2) {
            b->with([](BackupUnitState& st) { st.preparing = false; });
            answerBackup(s2, b, key);
        });
    });
    unit.setHandler(pa::BackupCancel, [b](Session& s, const Packet&) {
        bool finish = false;
        BackupKey key{};
        const bool preparing = b->with([&](BackupUnitState& st) {
            ++st.backupCancels;
            const bool was = st.preparing;
            if (was) ++st.cancelledPreparations;
            st.preparing = false;
            finish = was && st.finishOnCancel;
            key = st.preparingKey;
            return was;
        });
        // The timer must go before the size answer below, or it would send a second one.
        if (preparing) s.cancelTimer();
        // The size answer that crossed the cancel; the unit then waits for
        // READY, and answers the cancel.
        if (finish) answerBackup(s, b, key);
        s.reply(ap::ReturnOk);
    });
    unit.setHandler(pa::Restore, [b](Session& s, const Packet& p) {
        auto parsed = parseItem(p, true);
        if (!parsed) {
            s.reply(ap::ReturnNg, {err::BadRequest});
            return;
        }
        auto run = std::make_shared<RestoreRun>();
        run->key = parsed->first;
        run->size = *p.word(parsed->second);
        const uint32_t kind = std::get<0>(run->key);
        // Whether a password is needed is settled now, for kinds 4 and 5; the question itself
        // waits for the first data packet.
        auto refusal = b->with([&](BackupUnitState& st) {
            ++st.restoreRequests;
            run->passwordNeeded = st.restorePassword.has_value() && (kind == 4 || kind == 5);
            return st.restoreCommandRefusal;
        });
        if (refusal) {
            s.reply(ap::ReturnNg, {*refusal});
            return;
        }
        s.reply(ap::Ready);
        // With no data to come no packet is awaited and no password asked. An empty item is
        // recorded, and for kind 2 the unit's tables stay as they are.
        if (run->size == 0) {
            b->with([&](BackupUnitState& st) { st.restored[run->key] = {}; });
            return;
        }
        expectRestoreData(s, b, run);
    });
    unit.setHandler(pa::RestoreCancel, [b](Session& s, const Packet&) {
        // A cancelled restore leaves nothing in restored, which is filled when the block is
        // complete.
        b->with([](BackupUnitState& st) { ++st.restoreCancels; });
        s.reply(ap::ReturnOk);
    });
    return b;
}

}  // namespace unitsim
