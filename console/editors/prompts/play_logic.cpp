#include "console/editors/prompts/play_logic.h"

#include "console/document/raduraddoc.h"
#include "console/schema/validate_params.h"
#include "console/shell/messages.h"
#include "console/shell/shell_text.h"
#include "console/text/text_format.h"

namespace prompts {

using radurad::T;
namespace mb = radurad::mb;

namespace {
constexpr const char* kConnectCaption = "IDNewMessagePlayChildDialog01";
constexpr const char* kDisconnectCaption = "IDNewMessagePlayChildDialog00";
}  // namespace

CPlayChildLogic::CPlayChildLogic(radurad::CRaduradDoc* doc, PlayRecordAccess& engine, PromptDialogView& view)
    : m_doc(doc), m_engine(engine), m_view(view) {}

CPlayChildLogic::~CPlayChildLogic() {
    Destroy();
}

void CPlayChildLogic::Start() {
    m_state = CallState::NoCall;
    if (m_doc) {
        radurad::CUnitOperationData& data = m_doc->UnitData();
        data.recordDialog = nullptr;
        data.playDialog = this;
        if (!data.calledExtension.empty()) {
            m_extension = data.calledExtension;
            m_state = CallState::CallUp;
            m_connectCaption = kDisconnectCaption;
        }
    }
    if (m_engine.LinkUp()) {
        m_engine.DialogOpened();
        m_opened = true;
    } else {
        m_allDisabled = true;
    }
    m_view.Refresh();
}

void CPlayChildLogic::Destroy() {
    if (m_opened) m_engine.DialogClosed();
    m_opened = false;
    if (m_doc) {
        radurad::CUnitOperationData& data = m_doc->UnitData();
        data.recordDialog = nullptr;
        if (data.playDialog == this) data.playDialog = nullptr;
    }
    m_doc = nullptr;
}

PlayControls CPlayChildLogic::Controls() const {
    PlayControls c;
    if (m_allDisabled) return c;
    c.extension = m_state == CallState::NoCall;
    c.connect = m_state != CallState::Waiting;
    c.play = m_state == CallState::CallUp || m_state == CallState::Playing;
    c.stop = m_state == CallState::Playing;
    return c;
}

void CPlayChildLogic::Message(const char* key) {
    m_view.Box(T(key), mb::kOk);
}

void CPlayChildLogic::ClickConnect() {
    if (m_allDisabled) return;
    if (m_extension.empty()) {
        Message("IDMsgPlayChildDialog_cpp1");
        m_view.FocusExtension();
        return;
    }
    if (auto error = ::GetValidateParams().CheckNoLeadingZero(m_extension, nullptr)) {
        m_view.Box(error->text, mb::kOk);
        m_view.FocusExtension();
        return;
    }
    m_engine.LendWindowEvent(true);
    if (m_state != CallState::NoCall) {
        if (m_engine.Disconnect() != 0) {
            Message("IDMsgPlayChildDialog_cpp3");
            m_engine.LendWindowEvent(false);
        } else {
            m_beforeWaiting = m_state;
            m_state = CallState::Waiting;
            m_view.Refresh();
            m_view.RunInfoWindow(T("IDNewMessagePlayChildDialog03"));
            if (m_state == CallState::Waiting) m_state = m_beforeWaiting;
        }
        if (m_state == CallState::NoCall) m_connectCaption = kConnectCaption;
    } else {
        if (m_engine.Connect(m_extension) != 0) {
            Message("IDMsgPlayChildDialog_cpp2");
            m_engine.LendWindowEvent(false);
        } else {
            m_beforeWaiting = m_state;
            m_state = CallState::Waiting;
            m_view.Refresh();
            m_view.RunInfoWindow(text::FormatTranslatedText("IDNewMessagePlayChildDialog02", {m_extension}));
            if (m_state == CallState::Waiting) m_state = m_beforeWaiting;
        }
        if (m_state == CallState::CallUp) m_connectCaption = kDisconnectCaption;
    }
    m_view.Refresh();
}

void CPlayChildLogic::ClickPlay() {
    if (m_allDisabled) return;
    if (!m_playChecked) {
        m_playChecked = true;
        m_stopChecked = false;
    }
    if (m_state == CallState::CallUp) {
        m_state = CallState::Playing;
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
        m_state = CallState::CallUp;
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
    if (!m_allDisabled && m_engine.LinkUp() && m_state == CallState::Playing) {
        m_playChecked = m_stopChecked = false;
        if (m_engine.Stop() != 0)
            Message("IDMsgPlayChildDialog_cpp11");
        else
            m_state = CallState::Waiting;
    }
    return true;
}

void CPlayChildLogic::OnPlayRecordNotification(int32_t code) {
    switch (code) {
        case 4:
            m_state = CallState::Playing;
            break;
        case 10:
            m_state = CallState::CallUp;
            if (m_doc) m_doc->UnitData().calledExtension = m_extension;
            m_view.CloseInfoWindow(false);
            break;
        case 11:
            m_view.CloseInfoWindow(true);
            if (m_state == CallState::Waiting) m_state = m_beforeWaiting;
            Message("IDMsgPlayChildDialog_cpp5");
            break;
        case 12:
            m_playChecked = false;
            m_state = CallState::NoCall;
            m_connectCaption = kConnectCaption;
            m_view.CloseInfoWindow(true);
            break;
        case 13:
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
            return;
    }
    m_view.Refresh();
}

}  // namespace prompts
