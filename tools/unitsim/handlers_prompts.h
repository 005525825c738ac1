// The unit's voice prompts: the call to an extension on which prompts are
// played and recorded, stop, keeping a recording, the caller hanging up, the
// prompt customisation block (LIST), switching guidance prompts on or off
// (TURN) and deleting prompts. The block follows what happens: a kept
// recording or an import sets its prompt's size, a deletion clears it, a
// switch sets its bit. Each step can be refused.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tools/unitsim/guarded.h"
#include "tools/unitsim/handlers_unitops.h"
#include "tools/unitsim/unit.h"

namespace unitsim {

// Size of the prompt customisation block.
constexpr size_t kPromptBlockSize = 85988;

// Byte offset of the size word of a prompt in the block; empty for a kind
// or number the block has no word for.
std::optional<size_t> promptSizeOffset(uint32_t kind, uint32_t number);
// Byte offset and bit of the switch of guidance prompt (g, p).
std::pair<size_t, uint8_t> promptSwitchPlace(uint32_t guidance, uint32_t prompt);

struct PromptsState {
    Bytes block = Bytes(kPromptBlockSize, 0);

    // The call: set while the unit's call to `extension` stands.
    bool callUp = false;
    uint32_t extension = 0;  // the call command's extension word
    // What the call does now: 0 nothing, 1 playing, 2 recording.
    int activity = 0;
    uint32_t kind = 0, number = 0;
    // A recording stopped and not kept yet.
    bool pendingRecording = false;
    // Size the unit reports when a recording is kept.
    uint32_t recordedSize = kRecordedPromptSize;
    // A prompt that is played ends at once (PRS_RETURN_OK {PLAY}); false: it
    // plays until stopped.
    bool playEndsAtOnce = false;

    // Commands refused: CALL with RETURN_NG {refusal}, the others with
    // PRS_RETURN_NG {refusal, code}.
    std::set<uint32_t> refused;
    uint32_t refusal = 7;
    // Deletions refused from the k-th on (counted from 1; 0 refuses none).
    unsigned refuseDeleteFrom = 0;

    // What the PC asked for, in order.
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> turns;  // kind, number, state
    std::vector<std::pair<uint32_t, uint32_t>> deletions;         // kind, number
    std::vector<std::pair<uint32_t, uint32_t>> kept;              // recordings kept: kind, number
    unsigned deleteRequests = 0;
};

class Prompts : public Guarded<PromptsState> {};

// Installs the handlers (replacing the unit's default play and record
// handlers and the LIST, TURN and prompt delete handlers); the block starts
// with `promptCount` prompts in each guidance, every prompt switched on.
std::shared_ptr<Prompts> installPromptHandlers(Unit& unit, uint32_t promptCount = 16);

// A wave file imported whole (the prompt import of the unit operations) is
// kept as its prompt: the prompt's size in the block becomes the import's.
void keepImportedPrompts(UnitOps& ops, const std::shared_ptr<Prompts>& prompts);

// The payload of the unit's AP_CALL_DISCON command: the caller hung up.
Bytes callerHangUpPayload();

}  // namespace unitsim
