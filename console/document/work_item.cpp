/*
 * Gives the unit operations their common ways to fail, to be cancelled and to reach the core's
 * engines. Failures leave as exceptions carrying a translated text, no text, or the Cancelled
 * type. UserCancel ties the waits to the cancel event of one of two global progress windows, and
 * must be created after that window exists.
 */
#include "console/document/work_item.h"

#include "console/document/raduraddoc.h"
#include "console/document/core_raise.h"
#include "console/document/progress_dialogs.h"
#include "console/text/text_lookup.h"

#include "core/engines/playrecord.h"
#include "core/engines/trace.h"
#include "core/engines/utility.h"
#include "core/engines/wave.h"
#include "core/foundation/ostrell.h"

namespace radurad::workitem {

std::string T(const char* key) {
    return text::GetTranslatedText(key);
}

void Throw(const char* key) {
    ThrowVMUserException(T(key).c_str());
}

void ThrowSilently() {
    ThrowVMUserException(nullptr);
}

namespace {
ProgressDialogBase& WindowOf(bool full) {
    // The casts give both branches one reference type; the two windows are separate classes.
    return full ? static_cast<ProgressDialogBase&>(g_FullProgressDlg) : static_cast<ProgressDialogBase&>(g_InfoProgressDlg);
}
void ShowCancel(bool full, bool show) {
    if (full)
        g_FullProgressDlg.EnableCancel(show);
    else
        g_InfoProgressDlg.EnableCancel(show);
}
}  // namespace

// Whether the window exists is asked once and kept in m_window. A window opened later is therefore
// not picked up by this object.
UserCancel::UserCancel(bool fullWindow) : m_full(fullWindow), m_window(WindowOf(fullWindow).Exists()) {
    if (!m_window) return;
    m_scope.emplace(&WindowOf(m_full).CancelEvent());
    ShowCancel(m_full, true);
}

UserCancel::~UserCancel() {
    // The button is hidden first; m_scope is destroyed after this body and ends the link to the
    // cancel event.
    if (m_window) ShowCancel(m_full, false);
}

bool UserCancel::Requested() const {
    return m_window && WindowOf(m_full).CancelEvent().IsSet();
}

void UserCancel::Fail(const char* key) const {
    // A cancelled wait also looks like a failure to the calling code, so the cancel is tested
    // before the error text is chosen.
    if (Requested()) throw Cancelled{};
    Throw(key);
}

namespace {
SPtr<ZAZEZIZUDIZuro> CoreOf(CRaduradDoc& doc) {
    return doc.Services().core ? doc.Services().core() : SPtr<ZAZEZIZUDIZuro>();
}
}  // namespace

SPtr<CUtilityEngine> Utility(CRaduradDoc& doc) {
    SPtr<ZAZEZIZUDIZuro> core = CoreOf(doc);
    return core ? core->GetUtilityEngine() : SPtr<CUtilityEngine>();
}

SPtr<CSystemTraceEngine> TraceEngine(CRaduradDoc& doc) {
    SPtr<ZAZEZIZUDIZuro> core = CoreOf(doc);
    return core ? core->GetSystemTraceEngine() : SPtr<CSystemTraceEngine>();
}

SPtr<CMultimediaEncoderDecoder> Multimedia(CRaduradDoc& doc) {
    SPtr<ZAZEZIZUDIZuro> core = CoreOf(doc);
    return core ? core->GetMultimediaEncoderDecoder() : SPtr<CMultimediaEncoderDecoder>();
}

SPtr<CUtilityEngine> RequireUtility(CRaduradDoc& doc) {
    SPtr<CUtilityEngine> utility = Utility(doc);
    if (!utility) ThrowSilently();
    return utility;
}

bool ConfirmLinesOffline(CRaduradDoc& doc) {
    MessageBoxService* boxes = doc.Services().messageBox;
    // Without a way to ask, the answer counts as a refusal, so the lines stay up.
    if (!boxes) return false;
    if (boxes->Show(T("IDNewMessageLineOFLNAndRestore00"), mb::kOkCancel | mb::kIconWarning | mb::kDefButton2) !=
        mb::kIdOk)
        return false;
    // The console's own prompt call is cut off with the others: it is hung
    // up first, so that neither the unit nor the status bar keeps it.
    if (!doc.UnitData().calledExtension.empty()) {
        SPtr<ZAZEZIZUDIZuro> core = CoreOf(doc);
        // A missing core or player only skips the hang-up; the user's consent still stands and
        // true is returned.
        if (SPtr<CPlayRecordEngine> player = core ? core->GetPlayRecordEngine() : SPtr<CPlayRecordEngine>())
            player->SyncDisconnect();
    }
    return true;
}

}  // namespace radurad::workitem
