/*
 * Runs the call side of a prompt dialog: it checks the extension, sends requests to the engine and
 * follows the call state while the view waits. Request enters Waiting, and a reply such as
 * CallAnswered moves the state on and closes the info window. The extension of an answered call is
 * kept in the document, where TakeOverCall finds it.
 */
#include "console/editors/prompts/call_dialog_logic.h"

#include "console/document/raduraddoc.h"
#include "console/schema/validate_params.h"
#include "console/common/messages.h"
#include "console/common/shell_text.h"
#include "core/foundation/ostrellconfig.h"

#include <chrono>
#include <thread>

namespace prompts {

using radurad::T;
namespace mb = radurad::mb;

// The state is a reference, so a reply handled inside PumpOnce ends the loop. When PumpOnce
// returns false, the state is left at Waiting.
void WaitOutRequest(PromptDialogView& view, CallState& state, CallState before) {
    const auto limit = std::chrono::milliseconds(COstrellConfig::GetReceiveTimeout());
    const auto start = std::chrono::steady_clock::now();
    while (state == CallState::Waiting) {
        if (!view.PumpOnce()) break;
        // Checked again before the time limit, or a reply that arrives in the last pump would be
        // overwritten with the earlier state.
        if (state != CallState::Waiting) break;
        if (std::chrono::steady_clock::now() - start > limit) {
            state = before;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string CCallDialogLogic::PlayStatusText() const {
    if (m_state == CallState::Recording) return T("IDPromptRecording");
    if (m_state == CallState::Playing) return T("IDPromptPlaying");
    // The end of playback is reported just while the call is up; a new recording or playback takes
    // precedence.
    if (m_playEnded && m_state == CallState::CallUp) return T("IDPromptPlayEnded");
    return {};
}

std::vector<std::string> CCallDialogLogic::StatusTexts() {
    return {T("IDPromptRecording"), T("IDPromptPlaying"), T("IDPromptPlayEnded")};
}

CCallDialogLogic::CCallDialogLogic(radurad::CRaduradDoc* doc, PlayRecordAccess& engine, PromptDialogView& view,
                                   const char* connectCaption, const char* disconnectCaption)
    : m_doc(doc),
      m_engine(engine),
      m_view(view),
      m_connectKey(connectCaption),
      m_disconnectKey(disconnectCaption),
      m_connectCaption(connectCaption) {}

bool CCallDialogLogic::TakeOverCall(std::string& extension) {
    if (!m_doc) return false;
    const std::string& called = m_doc->UnitData().calledExtension;
    if (called.empty()) return false;
    extension = called;
    m_state = CallState::CallUp;
    ShowDisconnect();
    return true;
}

void CCallDialogLogic::OpenWithEngine(bool allowed) {
    if (allowed && m_engine.LinkUp()) {
        m_engine.DialogOpened();
        m_opened = true;
        m_allDisabled = false;
    } else {
        m_allDisabled = true;
    }
}

void CCallDialogLogic::CloseWithEngine() {
    // Pairs with DialogOpened: a dialog that opened disabled reports no close.
    if (m_opened) m_engine.DialogClosed();
}

bool CCallDialogLogic::CheckExtension(const std::string& extension, const char* emptyKey) {
    if (extension.empty()) {
        Message(emptyKey);
        m_view.FocusExtension();
        return false;
    }
    if (auto error = ::GetValidateParams().CheckNoLeadingZero(extension, nullptr)) {
        m_view.Box(error->text, mb::kOk);
        m_view.FocusExtension();
        return false;
    }
    return true;
}

int CCallDialogLogic::Request(const std::function<int()>& send, const char* failKey, const std::string& waitText) {
    m_engine.LendWindowEvent(true);
    if (send() != 0) {
        Message(failKey);
        // A refused send takes the window event back and leaves the state as it was, since Waiting
        // hasn't been entered yet.
        m_engine.LendWindowEvent(false);
        return -1;
    }
    EnterWaiting();
    const int result = m_view.RunInfoWindow(waitText);
    // A state set by a reply is kept. Without one, a request made in CallUp goes back to CallUp.
    if (m_state == CallState::Waiting) m_state = m_beforeWaiting;
    return result;
}

void CCallDialogLogic::EnterWaiting() {
    // Saved before it is overwritten; entering again while already Waiting would lose the state to
    // return to.
    m_beforeWaiting = m_state;
    m_state = CallState::Waiting;
    m_view.Refresh();
}

void CCallDialogLogic::Message(const char* key) {
    m_view.Box(T(key), mb::kOk);
}

void CCallDialogLogic::CallAnswered(const std::string& extension) {
    // Set before the window closes, so that Request finds the state changed and doesn't restore
    // the old one.
    m_state = CallState::CallUp;
    if (m_doc) m_doc->UnitData().calledExtension = extension;
    m_view.CloseInfoWindow(false);
}

}  // namespace prompts
