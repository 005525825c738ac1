// The play dialog's logic: the record dialog's smaller twin, which only
// calls an extension and plays one prompt on the call (a group label from
// the group pages).
#pragma once

#include "console/document/unit_state.h"
#include "console/editors/prompts/dialog_view.h"
#include "console/editors/prompts/play_record_access.h"

#include <cstdint>
#include <string>

namespace radurad {
class CRaduradDoc;
}

namespace prompts {

struct PlayControls {
    bool extension = false;
    bool connect = false;
    bool play = false;
    bool stop = false;
};

class CPlayChildLogic : public radurad::IPlayRecordDialog {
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
    // The host's OK and Cancel: a running playback is stopped. Always true.
    bool StopOnClose();

    void OnPlayRecordNotification(int32_t code) override;

    CallState State() const { return m_state; }
    bool PlayChecked() const { return m_playChecked; }
    const char* ConnectCaptionKey() const { return m_connectCaption; }
    PlayControls Controls() const;
    bool AllDisabled() const { return m_allDisabled; }
    bool Registered() const { return m_opened; }

private:
    void Message(const char* key);

    radurad::CRaduradDoc* m_doc;
    PlayRecordAccess& m_engine;
    PromptDialogView& m_view;
    CallState m_state = CallState::NoCall;
    CallState m_beforeWaiting = CallState::NoCall;
    bool m_playChecked = false;
    bool m_stopChecked = false;
    bool m_opened = false;
    bool m_allDisabled = false;
    const char* m_connectCaption = "IDNewMessagePlayChildDialog01";
};

}  // namespace prompts
