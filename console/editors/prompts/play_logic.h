// The play dialog's logic: the record dialog's smaller twin, which only
// calls an extension and plays one prompt on the call (a group label from
// the group pages).
#pragma once

#include "console/editors/prompts/call_dialog_logic.h"

#include <cstdint>
#include <string>

namespace prompts {

struct PlayControls {
    bool extension = false;
    bool connect = false;
    bool play = false;
    bool stop = false;
};

class CPlayChildLogic : public CCallDialogLogic {
public:
    CPlayChildLogic(radurad::CRaduradDoc* doc, PlayRecordAccess& engine, PromptDialogView& view);
    ~CPlayChildLogic() override;

    int32_t m_promptKind = -1;
    int32_t m_promptNumber = 0;
    std::string m_extension;

    void Start();
    void Destroy();
    void ClickConnect();
    void ClickPlay();
    void ClickStop();
    // The host's OK and Cancel: a running playback is stopped, and the
    // unit's answer to a stop still out is waited for. Always true.
    bool StopOnClose();

    void OnPlayRecordNotification(int32_t code) override;

    PlayControls Controls() const;
};

}  // namespace prompts
