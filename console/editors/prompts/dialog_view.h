// What the prompt dialogs' logic asks of their window: message boxes, the
// modal information-only window, a refresh of the controls, and one pass of
// the event loop while it waits for the engine.
#pragma once

#include <cstdint>
#include <string>

namespace prompts {

class PromptDialogView {
public:
    virtual ~PromptDialogView() = default;
    virtual int Box(const std::string& text, uint32_t type) = 0;
    // Runs the information-only window modally; 1 when it ended as finished.
    virtual int RunInfoWindow(const std::string& text) = 0;
    virtual void CloseInfoWindow(bool cancel) = 0;
    // The state changed: show it (enabled controls, checks, caption).
    virtual void Refresh() = 0;
    virtual void FocusExtension() {}
    // One pass of the event loop; false when the application is ending.
    virtual bool PumpOnce() = 0;
};

// The states of the record and play dialogs (the play dialog has no
// recording and numbers its waiting state 3).
enum class CallState { NoCall = 0, CallUp = 1, Recording = 2, Playing = 3, Waiting = 4 };

// While a request to the unit is out (state Waiting), runs the event loop
// until its answer changes the state, for at most the unit's reply time;
// then the state falls back to `before`. Ends early when the application ends.
void WaitOutRequest(PromptDialogView& view, CallState& state, CallState before);

}  // namespace prompts
