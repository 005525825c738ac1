/*
 * Plays one prompt over a call to an extension, as a small state machine driven from two sides.
 * The buttons send requests to the engine and set the state they expect, and
 * OnPlayRecordNotification confirms or corrects it when the unit answers. The host sets the
 * prompt's kind and number before playing. Start registers the object with the document and the
 * engine, StopOnClose ends a running playback while answers can still be received, and Destroy
 * undoes the registration.
 */
#include "console/editors/prompts/play_logic.h"

#include "console/document/raduraddoc.h"
#include "console/common/messages.h"
#include "console/common/shell_text.h"
#include "console/text/text_format.h"

namespace prompts {

using radurad::T;
namespace mb = radurad::mb;

CPlayChildLogic::CPlayChildLogic(radurad::CRaduradDoc* doc, PlayRecordAccess& engine, PromptDialogView& view)
    : CCallDialogLogic(doc, engine, view, "IDNewMessagePlayChildDialog01", "IDNewMessagePlayChildDialog00") {}

// Covers a host that did not call Destroy; after an earlier call m_doc is null and the document is
// left alone.
CPlayChildLogic::~CPlayChildLogic() {
    Destroy();
}

void CPlayChildLogic::Start() {
    // Set before TakeOverCall, which may find a call the document still holds and go on with it
    // and its extension.
    m_state = CallState::NoCall;
    if (m_doc) {
        radurad::CUnitOperationData& data = m_doc->UnitData();
        data.recordDialog = nullptr;
        // Registered before the engine is told that the dialog is open.
        data.playDialog = this;
        TakeOverCall(m_extension);
    }
    OpenWithEngine(true);
    m_view.Refresh();
}

void CPlayChildLogic::Destroy() {
    CloseWithEngine();
    m_opened = false;
    if (m_doc) {
        radurad::CUnitOperationData& data = m_doc->UnitData();
        data.recordDialog = nullptr;
        // Cleared only if it still points here, so a play dialog that registered later keeps its
        // place.
        if (data.playDialog == this) data.playDialog = nullptr;
    }
    m_doc = nullptr;
}

PlayControls CPlayChildLogic::Controls() const {
    PlayControls c;
    // The defaults are all false, so everything is disabled. The same comes out while Waiting,
    // because none of the tests below holds in that state; no second request can be started then.
    if (m_allDisabled) return c;
    c.extension = m_state == CallState::NoCall;
    c.connect = m_state != CallState::Waiting;
    c.play = m_state == CallState::CallUp || m_state == CallState::Playing;
    c.stop = m_state == CallState::Playing;
    return c;
}

void CPlayChildLogic::ClickConnect() {
    if (m_allDisabled || !CheckExtension(m_extension, "IDMsgPlayChildDialog_cpp1")) return;
    // Every state other than NoCall has a call to end, so the button disconnects during playback
    // as well.
    if (m_state != CallState::NoCall) {
        Request([this] { return m_engine.Disconnect(); }, "IDMsgPlayChildDialog_cpp3",
                T("IDNewMessagePlayChildDialog03"));
        // Request has waited for the answer by now, and the notification has set m_state. The
        // caption follows the state reached, not the request sent: if the call is still up, the
        // button goes on offering Disconnect.
        if (m_state == CallState::NoCall) ShowConnect();
    } else {
        Request([this] { return m_engine.Connect(m_extension); }, "IDMsgPlayChildDialog_cpp2",
                text::FormatTranslatedText("IDNewMessagePlayChildDialog02", {m_extension}));
        if (m_state == CallState::CallUp) ShowDisconnect();
    }
    m_view.Refresh();
}

void CPlayChildLogic::ClickPlay() {
    if (m_allDisabled) return;
    if (!m_playChecked) {
        m_playChecked = true;
        m_stopChecked = false;
    }
    // Only a call that is up and idle starts a playback; a click while Playing sends nothing.
    if (m_state == CallState::CallUp) {
        // Set before the request goes out, so that a notification handled during Play finds
        // Playing; code 13 counts a playback as ended only from that state.
        m_state = CallState::Playing;
        m_playEnded = false;
        if (m_engine.Play(static_cast<uint32_t>(m_promptKind), static_cast<uint32_t>(m_promptNumber)) != 0) {
            // Nothing plays: the dialog stays on the call.
            m_state = CallState::CallUp;
            m_playChecked = false;
            Message("IDMsgPlayChildDialog_cpp6");
        }
    }
    m_view.Refresh();
}

void CPlayChildLogic::ClickStop() {
    if (m_allDisabled) return;
    m_playChecked = m_stopChecked = false;
    if (m_state == CallState::Playing) {
        // This state remains if the stop is refused. An accepted stop moves on to Waiting, which
        // keeps the buttons disabled until a notification changes the state; no information window
        // is opened for it.
        m_state = CallState::CallUp;
        m_playEnded = false;
        if (m_engine.Stop() != 0) {
            Message("IDMsgPlayChildDialog_cpp11");
        } else {
            m_beforeWaiting = CallState::CallUp;
            m_state = CallState::Waiting;
        }
    }
    m_view.Refresh();
}

bool CPlayChildLogic::StopOnClose() {
    // With the link down no answer can arrive, so there is nothing to wait for.
    if (m_allDisabled || !m_engine.LinkUp()) return true;
    if (m_state == CallState::Playing) {
        m_playChecked = m_stopChecked = false;
        if (m_engine.Stop() != 0) {
            Message("IDMsgPlayChildDialog_cpp11");
            return true;
        }
        // Waiting makes WaitOutRequest below run the event loop, and CallUp is what it falls back
        // to if no answer comes in time.
        m_beforeWaiting = CallState::CallUp;
        m_state = CallState::Waiting;
    }
    // The unit's answer to a stop still out is taken before the dialog
    // closes: once it is closed the engine no longer listens, and the answer
    // would be taken for the answer to the console's next read. The wait is
    // bounded by the unit's reply time.
    WaitOutRequest(m_view, m_state, m_beforeWaiting);
    return true;
}

// The state is set by code alone, mostly whatever it was before. Codes 16 and 17 close the
// information window as finished, the other closing codes as cancelled. Where a message follows,
// the modal window is closed first.
void CPlayChildLogic::OnPlayRecordNotification(int32_t code) {
    switch (code) {
        case 4:
            m_state = CallState::Playing;
            break;
        case 10:
            CallAnswered(m_extension);
            break;
        case 11:
            m_view.CloseInfoWindow(true);
            // Only a request still waited for is taken back; any other state is kept.
            if (m_state == CallState::Waiting) m_state = m_beforeWaiting;
            Message("IDMsgPlayChildDialog_cpp5");
            break;
        case 12:
            m_playChecked = false;
            m_playEnded = false;
            m_state = CallState::NoCall;
            // The caption is set here because this code can arrive with no ClickConnect running to
            // do it afterwards, whereas after code 17 ClickConnect sets it.
            ShowConnect();
            m_view.CloseInfoWindow(true);
            break;
        case 13:
            // The prompt has played to its end.
            m_playEnded = m_state == CallState::Playing;
            // Must come after m_playEnded is worked out from the old state. A 13 that arrives
            // after a stop finds Waiting, so the flag stays false and the playback does not count
            // as played to its end.
            m_state = CallState::CallUp;
            m_playChecked = false;
            break;
        case 14:
            m_state = CallState::CallUp;
            Message("IDMsgPlayChildDialog_cpp6");
            break;
        case 15:
            m_state = CallState::CallUp;
            break;
        case 16:
            m_state = CallState::CallUp;
            m_view.CloseInfoWindow(false);
            break;
        case 17:
            m_state = CallState::NoCall;
            m_playChecked = false;
            m_view.CloseInfoWindow(false);
            break;
        case 18:
            m_view.CloseInfoWindow(true);
            m_state = CallState::Playing;
            Message("IDMsgPlayChildDialog_cpp7");
            break;
        case 19:
            m_state = CallState::CallUp;
            m_view.CloseInfoWindow(true);
            Message("IDMsgPlayChildDialog_cpp8");
            break;
        case 20:
            m_state = CallState::CallUp;
            m_view.CloseInfoWindow(true);
            Message("IDMsgPlayChildDialog_cpp9");
            break;
        case 21:
            m_state = CallState::NoCall;
            m_view.CloseInfoWindow(true);
            Message("IDMsgPlayChildDialog_cpp4");
            break;
        default:
            // Other codes change nothing, so the controls need no refresh.
            return;
    }
    m_view.Refresh();
}

}  // namespace prompts
