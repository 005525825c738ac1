/*
 * Runs the record dialog: a call to an extension over which one prompt is recorded, played and
 * saved, or a wave file import in its place. Clicks check m_state, pass a command to the engine
 * and move the state on; the unit's answers come back as codes in OnPlayRecordNotification, which
 * settle the state and close the waiting window. m_unsaved marks a recording not yet saved, and
 * both hanging up and OK look at it. Start enters the object in the document's unit data and
 * Destroy takes it out again, so every Start needs a Destroy while the document still exists.
 */
#include "console/editors/prompts/record_logic.h"

#include "console/document/raduraddoc.h"
#include "console/editors/prompts/prompt_block.h"
#include "console/editors/prompts/wave_check.h"
#include "console/common/messages.h"
#include "console/common/shell_text.h"
#include "console/text/text_format.h"

#include "core/engines/wave.h"

namespace prompts {

using radurad::T;
namespace mb = radurad::mb;

namespace {
// Longer than this, an import asks first: the longest personal greeting a
// unit takes is six minutes.
constexpr uint64_t kLongPromptMs = 10 * 60 * 1000;
}  // namespace

// One string shared by all record dialogs for the life of the program. It is returned by reference
// because ClickConnect writes the new extension through it.
std::string& CRecordChildLogic::LastExtension() {
    static std::string last;
    return last;
}

CRecordChildLogic::CRecordChildLogic(radurad::CRaduradDoc* doc, PlayRecordAccess& engine, PromptDialogView& view)
    : CCallDialogLogic(doc, engine, view, "IDS_CRecordChildDialog_cpp_Connect",
                       "IDS_CRecordChildDialog_cpp_Disconnect"),
      m_extension(LastExtension()) {}

CRecordChildLogic::~CRecordChildLogic() {
    // Destroy may already have run. It clears m_doc and m_opened, so the parts that depend on them
    // are not repeated.
    Destroy();
}

void CRecordChildLogic::Start() {
    m_state = CallState::NoCall;
    m_unsaved = false;
    if (m_doc) {
        radurad::CUnitOperationData& data = m_doc->UnitData();
        // The unit data names either a record dialog or a play dialog, so entering this one clears
        // the other.
        data.recordDialog = this;
        data.playDialog = nullptr;
        // When a call that is already up is taken over, keep-alive is forced here, as ClickConnect
        // does for a new call. The flag records that this dialog has to release it.
        if (TakeOverCall(m_extension)) {
            m_engine.KeepAliveAlways(true);
            m_keepAliveForced = true;
        }
    }
    // A running trace disables the dialog too. If the host has already disabled it, that setting
    // stands and the engine is not asked.
    if (!m_disabled && m_engine.HasEngine()) m_disabled = m_engine.TraceRunning();
    OpenWithEngine(!m_disabled);
    m_view.Refresh();
}

void CRecordChildLogic::Destroy() {
    CloseWithEngine();
    if (m_doc) {
        radurad::CUnitOperationData& data = m_doc->UnitData();
        // Another record dialog may have entered itself since Start; its entry must stay.
        if (data.recordDialog == this) data.recordDialog = nullptr;
        data.playDialog = nullptr;
    }
    if (m_opened) {
        // Keep-alive is released only if this dialog forced it and has not yet let it go, for
        // example in Import.
        if (m_keepAliveForced) m_engine.KeepAliveAlways(false);
        m_keepAliveForced = false;
        m_opened = false;
    }
    m_doc = nullptr;
}

RecordControls CRecordChildLogic::Controls() const {
    RecordControls c;
    if (m_allDisabled) return c;
    // Source 0 records over the call and source 1 imports a file. With source 0 and an idle call,
    // connect, record, source and (unless disabled) play are on, while extension, stop and
    // waveFile are off.
    const bool recordSource = m_source == 0;
    const CallState s = m_state;
    c.extension = s == CallState::NoCall && recordSource;
    c.connect = s != CallState::Waiting && recordSource;
    c.record = (s == CallState::CallUp || s == CallState::Recording) && recordSource;
    c.stop = s == CallState::Recording || (s == CallState::Playing && recordSource);
    c.play = !m_playDisabled && (s == CallState::CallUp || s == CallState::Playing) && recordSource;
    c.waveFile = m_source == 1;
    // The source can change only with no call or an idle one, not while the unit is recording,
    // playing or still owes an answer.
    c.source = s == CallState::NoCall || s == CallState::CallUp;
    return c;
}

void CRecordChildLogic::RefusalMessage(const char* key) {
    const uint32_t reason = m_engine.LastRefusal();
    std::string text = T(key);
    // A reason of 0 adds no second line.
    if (reason) text += "\n" + text::FormatTranslatedText("IDMsgRecordChildDialog_UnitReason", {reason});
    m_view.Box(text, mb::kOk);
}

// ---------------------------------------------------------------- buttons

void CRecordChildLogic::ClickConnect() {
    if (m_allDisabled || !CheckExtension(m_extension, "IDMsgRecordChildDialog_cpp1")) return;
    if (m_state != CallState::NoCall) {
        HangUp();
        // HangUp can leave the call up, for instance when the user wants to save and the save
        // fails. The button changes back only once the call is gone.
        if (m_state == CallState::NoCall) ShowConnect();
    } else {
        // The flag keeps repeated connects from forcing keep-alive twice, so one release undoes
        // it.
        if (!m_keepAliveForced) {
            m_engine.KeepAliveAlways(true);
            m_keepAliveForced = true;
        }
        Connect();
        if (m_state == CallState::CallUp) {
            ShowDisconnect();
            // Only an extension whose call came up is offered by the next dialog.
            LastExtension() = m_extension;
        }
    }
    m_view.Refresh();
}

bool CRecordChildLogic::Connect() {
    Request([this] { return m_engine.Connect(m_extension); }, "IDMsgRecordChildDialog_cpp4",
            text::FormatTranslatedText("IDS_CRecordChildDialog_cpp_Connecting", {m_extension}));
    // Success is read from m_state, which the notifications set, and not from the result of
    // Request.
    return m_state == CallState::CallUp;
}

void CRecordChildLogic::HangUp() {
    if (m_unsaved) {
        const int answer = m_view.Box(T("IDMsgRecordChildDialog_cpp5"), mb::kYesNo | mb::kIconQuestion);
        // If the user chose to save and that failed, the call stays up so that the recording can
        // be saved again.
        if (answer == mb::kIdYes && !Save()) return;
    }
    Request([this] { return m_engine.Disconnect(); }, "IDMsgRecordChildDialog_cpp6",
            T("IDS_CRecordChildDialog_cpp_Disconnecting"));
}

bool CRecordChildLogic::Save() {
    if (!m_unsaved) return true;
    const int result = Request([this] { return m_engine.Done(); }, "IDMsgRecordChildDialog_cpp14",
                               T("IDS_CRecordChildDialog_cpp_SavingPrompt"));
    // Any result but OK leaves m_unsaved set, so a later hang-up or OK tries the save again.
    if (result != mb::kIdOk) return false;
    m_unsaved = false;
    return true;
}

void CRecordChildLogic::ClickRecord() {
    if (m_allDisabled) return;
    // A pressed Record button stays pressed.
    if (!m_recordChecked) {
        m_recordChecked = true;
        m_stopChecked = false;
        m_playChecked = false;
    }
    // Only an idle call starts a recording. A click while one is running just leaves the button
    // pressed.
    if (m_state == CallState::CallUp) {
        m_state = CallState::Recording;
        // Remembers which action ran last, so that code 18 can go back to it after a refused stop.
        // ClickPlay sets it to true.
        m_playedLast = false;
        m_unsaved = true;
        if (m_engine.Record(static_cast<uint32_t>(m_promptKind), static_cast<uint32_t>(m_promptNumber)) != 0) {
            // Nothing records: the dialog stays on the call.
            m_state = CallState::CallUp;
            m_recordChecked = false;
            Message("IDMsgRecordChildDialog_cpp2");
        }
    }
    m_view.Refresh();
}

void CRecordChildLogic::ClickPlay() {
    if (m_allDisabled) return;
    if (!m_playChecked) {
        m_playChecked = true;
        m_stopChecked = false;
        m_recordChecked = false;
    }
    // The state moves to Playing before the engine is called and returns to CallUp if Play reports
    // an error, which also releases the button.
    if (m_state == CallState::CallUp) {
        m_state = CallState::Playing;
        m_playedLast = true;
        m_playEnded = false;
        if (m_engine.Play(static_cast<uint32_t>(m_promptKind), static_cast<uint32_t>(m_promptNumber)) != 0) {
            m_state = CallState::CallUp;
            m_playChecked = false;
            Message("IDMsgRecordChildDialog_cpp11");
        }
    }
    m_view.Refresh();
}

void CRecordChildLogic::ClickStop() {
    if (m_allDisabled) return;
    m_recordChecked = m_playChecked = m_stopChecked = false;
    if (m_state == CallState::Recording || m_state == CallState::Playing) {
        // Noted before m_state is overwritten, because the error message depends on what was
        // running.
        const bool recording = m_state == CallState::Recording;
        m_state = CallState::CallUp;
        if (m_engine.Stop() != 0) {
            Message(recording ? "IDMsgRecordChildDialog_cpp3" : "IDMsgRecordChildDialog_cpp18");
        } else {
            // The stop is now out. Code 15 sets CallUp, code 18 returns to the action that was
            // running, and code 11 falls back to the state stored here.
            m_beforeWaiting = CallState::CallUp;
            m_state = CallState::Waiting;
        }
    }
    m_view.Refresh();
}

void CRecordChildLogic::SetPlayDisabled(bool disabled) {
    m_playDisabled = disabled;
    if (!m_allDisabled && LinkUp()) m_view.Refresh();
}

// ---------------------------------------------------------------- OK and Cancel

bool CRecordChildLogic::Import() {
    if (m_waveFile.empty()) {
        Message("IDMsgRecordChildDialog_cpp17");
        return false;
    }
    // Checked here so that a file the unit cannot take never goes out.
    WaveFileInfo info;
    if (const std::string refusal = WaveRefusalText(m_waveFile, &info); !refusal.empty()) {
        m_view.Box(refusal, mb::kOk);
        return false;
    }
    // A prompt far longer than any greeting is most likely the wrong file;
    // it ties up the link for minutes. It goes only when the user says so.
    if (vmwave::PromptMilliseconds(info.dataPresent) > kLongPromptMs) {
        const std::string question = text::FormatTranslatedText(
            "IDWaveLongPrompt", {m_waveFile, FormatPromptLength(static_cast<uint32_t>(info.dataPresent))});
        // The second button, No, is the default, so pressing Enter does not send the file.
        if (m_view.Box(question, mb::kYesNo | mb::kIconQuestion | mb::kDefButton2) != mb::kIdYes) return false;
    }
    radurad::PromptImportRequest request;
    request.filePath = m_waveFile;
    request.kind = static_cast<uint32_t>(m_promptKind);
    request.number = static_cast<uint32_t>(m_promptNumber);
    // The receiver is suspended only after the checks that can return early. From here on there is
    // one way out, so it is resumed whether the import worked or not.
    m_engine.SuspendReceiver();
    if (m_keepAliveForced) {
        m_engine.KeepAliveAlways(false);
        // Cleared so that Destroy does not release keep-alive a second time; the next connect
        // forces it again.
        m_keepAliveForced = false;
    }
    const bool done = m_doc && m_doc->ImportPrompt(request);
    // The size changes only after a completed import, so a failed one leaves the caller's size as
    // it was.
    if (done) m_promptSize = request.waveDataSize;
    m_engine.ResumeReceiver();
    return done;
}

bool CRecordChildLogic::ApplyOnOK() {
    // True lets the host close. A disabled dialog or a lost link leaves nothing to send.
    if (m_allDisabled || !LinkUp()) return true;
    if (m_source == 1) return Import();
    // A request is out: its answer still arrives while the loop runs. The
    // wait is bounded by the unit's reply time.
    WaitOutRequest(m_view, m_state, m_beforeWaiting);
    // Save is reached only from CallUp, so a running recording or playback is stopped first. After
    // plain playback Save finds nothing unsaved and returns true at once.
    if (m_state == CallState::Recording || m_state == CallState::Playing) {
        if (m_doc && m_doc->StopPlayRecord()) m_state = CallState::CallUp;
    }
    if (m_state == CallState::CallUp) return Save();
    return true;
}

// Stops what is running without saving it, and never holds up the close.
bool CRecordChildLogic::StopOnClose() {
    if (!m_allDisabled && LinkUp() && (m_state == CallState::Recording || m_state == CallState::Playing)) {
        if (m_doc) m_doc->StopPlayRecord();
    }
    return true;
}

// ---------------------------------------------------------------- notifications

void CRecordChildLogic::OnPlayRecordNotification(int32_t code) {
    switch (code) {
        case 4:
            // The code does not say which action started; the pressed button does.
            m_state = m_recordChecked ? CallState::Recording : CallState::Playing;
            SetPlayDisabled(false);
            break;
        case 10:
            CallAnswered(m_extension);
            break;
        case 11:
            m_view.CloseInfoWindow(true);
            // A request that failed leaves nothing out.
            if (m_state == CallState::Waiting) m_state = m_beforeWaiting;
            Message("IDMsgRecordChildDialog_cpp8");
            break;
        case 12:
            m_playChecked = m_recordChecked = false;
            m_playEnded = false;
            m_state = CallState::NoCall;
            ShowConnect();
            m_view.CloseInfoWindow(true);
            break;
        case 13: {
            const bool recording = m_state == CallState::Recording;
            // Must be read before m_state is reset. Only a playback that ends in this way counts
            // as played to the end; a finished recording leaves the flag false.
            m_playEnded = m_state == CallState::Playing;
            m_state = CallState::CallUp;
            m_playChecked = m_recordChecked = false;
            // Redrawn before the message so that the buttons are already right while the box is
            // open.
            m_view.Refresh();
            if (recording) Message("IDMsgRecordChildDialog_cpp9");
            break;
        }
        case 14: {
            const bool recording = m_state == CallState::Recording;
            // Taken before StopPlayRecord, so that further traffic with the unit cannot change the
            // reason shown.
            const uint32_t reason = m_engine.LastRefusal();
            m_state = CallState::CallUp;
            m_playChecked = m_recordChecked = false;
            // A recording the unit refused has nothing to keep.
            if (recording) m_unsaved = false;
            m_view.Refresh();
            if (m_doc) m_doc->StopPlayRecord();
            std::string text = T(recording ? "IDMsgRecordChildDialog_cpp2" : "IDMsgRecordChildDialog_cpp11");
            if (reason) text += "\n" + text::FormatTranslatedText("IDMsgRecordChildDialog_UnitReason", {reason});
            m_view.Box(text, mb::kOk);
            break;
        }
        case 15:
            m_state = CallState::CallUp;
            break;
        case 16:
            m_state = CallState::CallUp;
            // Takes the size of the recording just saved, which replaces the size the dialog was
            // given.
            m_promptSize = m_engine.LastRecordedSize();
            m_view.CloseInfoWindow(false);
            break;
        case 17:
            m_state = CallState::NoCall;
            m_playChecked = m_recordChecked = false;
            m_view.CloseInfoWindow(false);
            break;
        case 18:
            m_view.CloseInfoWindow(true);
            // The stop was refused, so the unit is still busy. After Play and then Stop,
            // m_playedLast is true: the state returns to Playing and the Play button, which
            // ClickStop had released, is pressed again.
            m_state = m_playedLast ? CallState::Playing : CallState::Recording;
            if (m_playedLast)
                m_playChecked = true;
            else
                m_recordChecked = true;
            RefusalMessage(m_playedLast ? "IDMsgRecordChildDialog_cpp12" : "IDMsgRecordChildDialog_cpp13");
            break;
        case 19:
            m_state = CallState::CallUp;
            m_view.CloseInfoWindow(true);
            RefusalMessage("IDMsgRecordChildDialog_cpp14");
            break;
        case 20:
            m_state = CallState::CallUp;
            m_view.CloseInfoWindow(true);
            RefusalMessage("IDMsgRecordChildDialog_cpp15");
            break;
        case 21:
            m_state = CallState::NoCall;
            m_view.CloseInfoWindow(true);
            RefusalMessage("IDMsgRecordChildDialog_cpp7");
            break;
        default:
            // Returns without a redraw, since nothing changed.
            return;  // 5 to 9: nothing for this dialog
    }
    m_view.Refresh();
}

void CRecordChildLogic::OnCallEndedByUnit() {
    // Like code 12, but the waiting window and m_playEnded are left as they are.
    m_state = CallState::NoCall;
    ShowConnect();
    m_playChecked = m_recordChecked = false;
    m_view.Refresh();
}

}  // namespace prompts
