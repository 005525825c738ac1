/*
 * Answers the voice prompt commands from one shared state: whether a call stands, what it is
 * doing, and a byte block of prompt sizes and switch bits. Each handler first checks whether its
 * command is set to be refused, then changes the state, then replies. A recording needs the call,
 * record and keep commands in that order; a hang-up before the keep drops it. Keeping, importing,
 * deleting and switching edit the block in place, so a later LIST sends the result.
 */
#include "tools/unitsim/handlers_prompts.h"

namespace unitsim {

namespace {

// One guidance takes 2048 size words of 4 bytes, then 256 bytes of switch bits, one bit per
// prompt: 8448 bytes.
constexpr size_t kGuidanceBlock = 2048 * 4 + 256;

// Stores the low byte first, so 16 becomes 10 00 00 00 in hex. The caller must pass an offset with
// four bytes left in the block.
void putWord(Bytes& block, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) block[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

void refusePrompt(Session& s, uint32_t code, uint32_t refusal) {
    s.reply(ap::PromptNg, {refusal, code});
}

// True (and the refusal sent) when the command is refused.
bool refused(Session& s, const std::shared_ptr<Prompts>& m, uint32_t code) {
    const std::optional<uint32_t> why = m->with([code](PromptsState& st) -> std::optional<uint32_t> {
        if (st.refused.count(code)) return st.refusal;
        return std::nullopt;
    });
    if (!why) return false;
    if (code == pa::Call)
        s.reply(ap::ReturnNg, {*why});
    else
        refusePrompt(s, code, *why);
    return true;
}

}  // namespace

std::optional<size_t> promptSizeOffset(uint32_t kind, uint32_t number) {
    // Kinds 16 to 25 are guidances 0 to 9, and the leading 4 skips the prompt count. Kind 17,
    // number 3 gives 4 + 8448 + 12 = 8464.
    if (kind >= 16 && kind <= 25 && number < 2048) return 4 + (kind - 16) * kGuidanceBlock + number * 4;
    switch (kind) {
        case 0:
        case 1:
        case 2:
            // The ten guidances end at 4 + 10 * 8448 = 84484. From here each range starts where
            // the one before ends, up to 85188 + 200 * 4 = 85988, the block size, so widening one
            // range moves those after it.
            return 84484 + kind * 4;
        case 3:
            if (number < 32) return 84496 + number * 4;
            break;
        case 4:
            if (number <= 100) return 84624 + number * 4;
            break;
        case 5:
            if (number < 20) return 85028 + number * 4;
            break;
        case 6:
            if (number < 20) return 85108 + number * 4;
            break;
        case 7:
            if (number < 200) return 85188 + number * 4;
            break;
        default:
            break;
    }
    return std::nullopt;
}

// The bits follow the guidance's size words, at 4 + 2048 * 4 = 8196. Guidance 1, prompt 10 gives
// byte 8196 + 8448 + 1 = 16645 and bit 0x04. Callers must keep guidance below 10 and prompt below
// 2048.
std::pair<size_t, uint8_t> promptSwitchPlace(uint32_t guidance, uint32_t prompt) {
    return {8196 + guidance * kGuidanceBlock + prompt / 8, static_cast<uint8_t>(1u << (prompt % 8))};
}

void keepImportedPrompts(UnitOps& ops, const std::shared_ptr<Prompts>& prompts) {
    ops.with([&](UnitOpsState& st) {
        // The callback holds its own shared pointer, so the prompt state lives as long as the
        // callback does.
        st.imported = [prompts](const ImportRecord& r) {
            prompts->with([&](PromptsState& p) {
                if (auto at = promptSizeOffset(r.kind, r.number)) putWord(p.block, *at, r.size);
            });
        };
    });
}

Bytes callerHangUpPayload() {
    return commandPayload(ap::CallDisconnect);
}

std::shared_ptr<Prompts> installPromptHandlers(Unit& unit, uint32_t promptCount) {
    auto m = std::make_shared<Prompts>();
    m->with([promptCount](PromptsState& st) {
        putWord(st.block, 0, promptCount);
        // The cap at 2048 keeps the bits inside each guidance's 256 bytes. The size words start at
        // 0.
        for (uint32_t g = 0; g < 10; ++g)
            for (uint32_t p = 0; p < promptCount && p < 2048; ++p) {
                auto [at, bit] = promptSwitchPlace(g, p);
                st.block[at] |= bit;
            }
    });

    unit.setHandler(pa::Call, [m](Session& s, const Packet& p) {
        if (refused(s, m, pa::Call)) return;
        m->with([&](PromptsState& st) {
            st.callUp = true;
            st.extension = p.word(1).value_or(0);
            st.activity = 0;
        });
        s.reply(ap::ReturnOk);
    });

    // PLAY and REC {kind, number}: answered when the prompt ends or is stopped.
    auto start = [m](uint32_t code) {
        return [m, code](Session& s, const Packet& p) {
            if (refused(s, m, code)) return;
            const bool endsNow = m->with([&](PromptsState& st) {
                st.kind = p.word(1).value_or(0);
                st.number = p.word(2).value_or(0);
                if (!st.callUp) return false;
                st.activity = code == pa::Play ? 1 : 2;
                if (code == pa::Record) st.pendingRecording = true;
                return code == pa::Play && st.playEndsAtOnce;
            });
            if (!m->with([](PromptsState& st) { return st.callUp; })) {
                refusePrompt(s, code, err::BadRequest);
                return;
            }
            // Without an immediate end nothing is answered here, and the activity stays set until
            // a later command resets it.
            if (endsNow) {
                m->with([](PromptsState& st) { st.activity = 0; });
                s.reply(ap::PromptOk, {code, 0});
            }
        };
    };
    unit.setHandler(pa::Play, start(pa::Play));
    unit.setHandler(pa::Record, start(pa::Record));

    unit.setHandler(pa::Stop, [m](Session& s, const Packet&) {
        if (refused(s, m, pa::Stop)) return;
        // A pending recording stays pending, so it can still be kept after the stop.
        m->with([](PromptsState& st) { st.activity = 0; });
        s.reply(ap::PromptOk, {pa::Stop, 0});
    });

    // DONE keeps the last recording: its prompt's size changes in the block.
    unit.setHandler(pa::Done, [m](Session& s, const Packet&) {
        if (refused(s, m, pa::Done)) return;
        const uint32_t size = m->with([](PromptsState& st) -> uint32_t {
            st.activity = 0;
            // With nothing pending the answer is still OK, with size 0; a second DONE in a row
            // ends here.
            if (!st.pendingRecording) return 0;
            st.pendingRecording = false;
            if (auto at = promptSizeOffset(st.kind, st.number)) putWord(st.block, *at, st.recordedSize);
            st.kept.push_back({st.kind, st.number});
            return st.recordedSize;
        });
        s.reply(ap::PromptOk, {pa::Done, size});
    });

    unit.setHandler(pa::CallDisconnect, [m](Session& s, const Packet&) {
        if (refused(s, m, pa::CallDisconnect)) return;
        m->with([](PromptsState& st) {
            st.callUp = false;
            st.activity = 0;
            st.pendingRecording = false;
        });
        s.reply(ap::PromptOk, {pa::CallDisconnect, 0});
    });

    unit.setHandler(pa::List, [m](Session& s, const Packet&) {
        if (refused(s, m, pa::List)) return;
        s.offerBlock(m->with([](PromptsState& st) { return st.block; }), true);
    });

    // TURN {kind 16 + g, prompt, state}.
    unit.setHandler(pa::Turn, [m](Session& s, const Packet& p) {
        if (refused(s, m, pa::Turn)) return;
        const uint32_t kind = p.word(1).value_or(0), number = p.word(2).value_or(0), state = p.word(3).value_or(0);
        const bool ok = m->with([&](PromptsState& st) {
            // This must come before the switch place is computed, which does no range check
            // itself.
            if (kind < 16 || kind > 25 || number >= 2048) return false;
            st.turns.emplace_back(kind, number, state);
            auto [at, bit] = promptSwitchPlace(kind - 16, number);
            if (state)
                st.block[at] |= bit;
            else
                st.block[at] &= static_cast<uint8_t>(~bit);
            return true;
        });
        if (ok)
            s.reply(ap::PromptOk, {pa::Turn, 0});
        else
            refusePrompt(s, pa::Turn, err::BadRequest);
    });

    // PDEL {kind, number}.
    unit.setHandler(pa::PromptDelete, [m](Session& s, const Packet& p) {
        if (refused(s, m, pa::PromptDelete)) return;
        const uint32_t kind = p.word(1).value_or(0), number = p.word(2).value_or(0);
        const bool ok = m->with([&](PromptsState& st) {
            ++st.deleteRequests;
            // The request is counted before this test: with a threshold of 3, two deletions pass
            // and the third and later ones fail.
            if (st.refuseDeleteFrom && st.deleteRequests >= st.refuseDeleteFrom) return false;
            st.deletions.emplace_back(kind, number);
            // The size becomes 0 while the switch bit keeps its value.
            if (auto at = promptSizeOffset(kind, number)) putWord(st.block, *at, 0);
            return true;
        });
        if (ok)
            s.reply(ap::PromptOk, {pa::PromptDelete, 0});
        else
            refusePrompt(s, pa::PromptDelete, m->with([](PromptsState& st) { return st.refusal; }));
    });
    return m;
}

}  // namespace unitsim
