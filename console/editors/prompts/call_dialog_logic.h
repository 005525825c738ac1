// What the record and play dialogs share: the call the unit makes to an
// extension, its state, the Connect/Disconnect caption, and the pattern of
// every request to the engine (send it, then wait in the information-only
// window until its notification closes that window).
#pragma once

#include "console/document/unit_state.h"
#include "console/editors/prompts/dialog_view.h"
#include "console/editors/prompts/play_record_access.h"

#include <functional>
#include <string>
#include <vector>

namespace radurad {
class CRaduradDoc;
}

namespace prompts {

class CCallDialogLogic : public radurad::IPlayRecordDialog {
public:
    CallState State() const { return m_state; }
    bool PlayChecked() const { return m_playChecked; }
    bool AllDisabled() const { return m_allDisabled; }
    bool Registered() const { return m_opened; }
    // What the dialog says of the playback: that the prompt plays, that it
    // has played to its end, or nothing.
    std::string PlayStatusText() const;
    // Every text PlayStatusText gives (the dialogs keep room for the widest).
    static std::vector<std::string> StatusTexts();
    // Key of the Connect/Disconnect button's caption.
    const char* ConnectCaptionKey() const { return m_connectCaption; }

protected:
    CCallDialogLogic(radurad::CRaduradDoc* doc, PlayRecordAccess& engine, PromptDialogView& view,
                     const char* connectCaption, const char* disconnectCaption);

    // Takes over the call the document still holds; true when there is one.
    bool TakeOverCall(std::string& extension);
    // Registers with the engine while the link is up; otherwise everything
    // is disabled.
    void OpenWithEngine(bool allowed);
    void CloseWithEngine();

    // The extension to call: not empty (emptyKey) and without a leading zero.
    bool CheckExtension(const std::string& extension, const char* emptyKey);
    // Sends one request with the window event lent to the engine; a refused
    // send shows failKey. Otherwise waits in the information-only window;
    // a window that ended without the closing code leaves no request out.
    // The window's result, or -1 when the send was refused.
    int Request(const std::function<int()>& send, const char* failKey, const std::string& waitText);
    void EnterWaiting();
    void Message(const char* key);
    // Notification 10: the unit has called the extension.
    void CallAnswered(const std::string& extension);
    void ShowConnect() { m_connectCaption = m_connectKey; }
    void ShowDisconnect() { m_connectCaption = m_disconnectKey; }

    radurad::CRaduradDoc* m_doc;
    PlayRecordAccess& m_engine;
    PromptDialogView& m_view;
    CallState m_state = CallState::NoCall;
    CallState m_beforeWaiting = CallState::NoCall;
    bool m_playChecked = false;
    bool m_playEnded = false;  // the last playback ran to its end
    bool m_stopChecked = false;
    bool m_opened = false;  // the engine was told the dialog is open
    bool m_allDisabled = false;

private:
    const char* m_connectKey;
    const char* m_disconnectKey;
    const char* m_connectCaption;
};

}  // namespace prompts
