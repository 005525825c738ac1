// A play/record engine and a dialog window that record what the prompt
// dialogs' logic does with them, for tests without the core or a window.
#pragma once

#include "console/editors/prompts/dialog_view.h"
#include "console/editors/prompts/play_record_access.h"

#include <functional>
#include <string>
#include <vector>

namespace promptstest {

class FakeEngine : public prompts::PlayRecordAccess {
public:
    bool HasEngine() override { return true; }
    long Connect(const std::string& extension) override { return Call("connect " + extension, connectResult); }
    long Disconnect() override { return Call("disconnect", disconnectResult); }
    long Record(uint32_t kind, uint32_t number) override {
        return Call("record " + std::to_string(kind) + " " + std::to_string(number), recordResult);
    }
    long Play(uint32_t kind, uint32_t number) override {
        return Call("play " + std::to_string(kind) + " " + std::to_string(number), playResult);
    }
    long Stop() override { return Call("stop", stopResult); }
    long Done() override { return Call("done", doneResult); }
    uint32_t LastRecordedSize() override { return recordedSize; }
    uint32_t LastRefusal() override { return refusal; }
    void LendWindowEvent(bool lend) override { calls.push_back(lend ? "lend" : "withdraw"); }
    void SuspendReceiver() override { calls.push_back("suspend"); }
    void ResumeReceiver() override { calls.push_back("resume"); }
    void DialogOpened() override { ++opened; }
    void DialogClosed() override { --opened; }
    bool LinkUp() override { return link; }
    void KeepAliveAlways(bool on) override { keepAlive = on; }
    bool TraceRunning() override { return trace; }

    // The requests only (without the event lending and the receiver).
    std::vector<std::string> Requests() const {
        std::vector<std::string> out;
        // The order of the remaining calls is kept, so a test can compare the whole sequence.
        for (const std::string& c : calls)
            if (c != "lend" && c != "withdraw" && c != "suspend" && c != "resume") out.push_back(c);
        return out;
    }

    // Requests return 0 unless the test sets another result.
    long connectResult = 0, disconnectResult = 0, recordResult = 0, playResult = 0, stopResult = 0, doneResult = 0;
    uint32_t recordedSize = 4096;
    uint32_t refusal = 0;
    bool link = true;
    bool trace = false;
    bool keepAlive = false;
    // Goes up on opening and down on closing, so it returns to 0 when the two calls are paired.
    int opened = 0;
    std::vector<std::string> calls;

private:
    long Call(std::string what, long result) {
        // Logged before the result is returned, so requests that fail are listed too.
        calls.push_back(std::move(what));
        return result;
    }
};

// The window: message boxes answered from a script; the information window
// runs `duringInfo` (the codes the engine would send) and reports how it was
// closed.
class FakeView : public prompts::PromptDialogView {
public:
    int Box(const std::string& text, uint32_t) override {
        boxes.push_back(text);
        // Once the script is used up, or without one, every box is answered with 1.
        if (answers.empty()) return 1;
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    int RunInfoWindow(const std::string& text) override {
        infoTexts.push_back(text);
        // Cleared on each run so that the way an earlier window was closed does not count for this
        // one.
        closed = 0;
        if (duringInfo) duringInfo();
        // A window that the hook never closed gives 2, the same as a cancelled one.
        return closed == 1 ? 1 : 2;
    }
    void CloseInfoWindow(bool cancel) override { closed = cancel ? 2 : 1; }
    void Refresh() override { ++refreshes; }
    void FocusExtension() override { ++focus; }
    bool PumpOnce() override {
        // The result is always true, so a waiting loop needs this hook to bring about what it
        // waits for.
        if (duringPump) duringPump();
        return true;
    }

    std::vector<std::string> boxes;
    std::vector<int> answers;
    std::vector<std::string> infoTexts;
    std::function<void()> duringInfo;
    std::function<void()> duringPump;
    int closed = 0;
    int refreshes = 0;
    int focus = 0;
};

}  // namespace promptstest
