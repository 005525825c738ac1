// What the prompt dialogs use of the core: the play/record engine, the
// transport's link and keep-alive, the real-time trace. The program's comes
// from the document's core object; tests may give their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace radurad {
class CRaduradDoc;
}

namespace prompts {

class PlayRecordAccess {
public:
    virtual ~PlayRecordAccess() = default;
    virtual bool HasEngine() = 0;
    // Engine requests: 0 accepted, else refused.
    virtual long Connect(const std::string& extension) = 0;
    virtual long Disconnect() = 0;
    virtual long Record(uint32_t kind, uint32_t number) = 0;
    virtual long Play(uint32_t kind, uint32_t number) = 0;
    virtual long Stop() = 0;
    virtual long Done() = 0;
    virtual uint32_t LastRecordedSize() = 0;
    // The unit's refusal code of the last refused request, 0 when none.
    virtual uint32_t LastRefusal() = 0;
    // Lends the engine the initialised event of the information-only window
    // (cleared first, so that only the coming window's start counts), or
    // takes it back.
    virtual void LendWindowEvent(bool lend) = 0;
    virtual void SuspendReceiver() = 0;
    virtual void ResumeReceiver() = 0;
    virtual void DialogOpened() = 0;
    virtual void DialogClosed() = 0;
    virtual bool LinkUp() = 0;
    virtual void KeepAliveAlways(bool on) = 0;
    virtual bool TraceRunning() = 0;
};

// The engines of the document's core object.
std::unique_ptr<PlayRecordAccess> MakeCoreAccess(radurad::CRaduradDoc& doc);

}  // namespace prompts
