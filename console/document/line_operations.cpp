/*
 * Puts the unit's lines on and off line and initialises or reboots the unit. The methods that
 * start an operation post a work item to the document and, except for the status read, run the
 * information progress window meanwhile; the item talks to the unit through the utility engine or
 * the transport. Most items open a CDocOperationScope, report a failure by throwing and dismiss
 * the scope as their last step on success. Outcomes for single lines go back through the caller's
 * request structure, which must therefore stay alive until the item has ended.
 */
#include "console/document/line_operations.h"

#include "console/document/link_operations.h"
#include "console/document/raduraddoc.h"
#include "console/document/core_raise.h"
#include "console/common/frame_messages.h"
#include "console/document/paths.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"

#include "core/engines/lineoffline.h"
#include "core/foundation/coretext.h"
#include "core/foundation/ostrellconfig.h"
#include "core/foundation/vmexception.h"
#include "core/protocol/commands.h"
#include "core/transport/transportengine.h"

#include <filesystem>
#include <memory>

namespace radurad {

namespace {
std::string LineText(const char* key) {
    return text::GetTranslatedText(key);
}
[[noreturn]] void ThrowLine(const char* key) {
    ThrowVMUserException(LineText(key).c_str());
}
// Lines count from zero and ranges include both ends: with 24 lines the whole unit is 0 to 23.
constexpr unsigned char kLastLine = VM_PORT_COUNT - 1;
}  // namespace

// The window's answer is a pointer carried in an integer, and Adopt takes over the reference that
// comes with it. The result is empty when there is no main window or it answers 0, so callers test
// it before use.
SPtr<CUtilityEngine> CLineOperations::Utility() {
    platform::MessageTarget* window = m_doc.Services().mainWindow;
    if (!window) return {};
    auto* engine = reinterpret_cast<CUtilityEngine*>(window->send(frame_msg::kGetCoreObject, 1, 0));
    return SPtr<CUtilityEngine>::Adopt(engine);
}

// Without a message box service the answer counts as no. Cancel is the default button, so a stray
// Enter starts nothing.
bool CLineOperations::Confirm() {
    MessageBoxService* box = m_doc.Services().messageBox;
    return box && box->Show(LineText("IDNewMessageLineOFLNAndRestore00"),
                            mb::kOkCancel | mb::kIconWarning | mb::kDefButton2) == mb::kIdOk;
}

// ---------------------------------------------------------------- line status

bool CLineOperations::RequestLineStatus(LineStatusRequest* request) {
    // The item keeps the bare pointer and nothing here waits for it, so the request must outlive
    // the read.
    return m_doc.PostWork([request](CRaduradDoc& doc) { CLineOperations(doc).LineStatusWork(request); });
}

void CLineOperations::LineStatusWork(LineStatusRequest* request) {
    SPtr<CUtilityEngine> utility = Utility();
    // A missing engine is turned into a result code too, so the window hears an answer in that
    // case as well.
    const long result = utility ? utility->GetLineStatus(request->status, 0, kLastLine) : vmresult::kNotInitialized;
    // A failure is the window's to tell: a box posted from here, with the
    // window refreshing meanwhile, would be followed by one more box for
    // every read while the first is still open.
    request->PostToWindow(line_msg::kStatusRead, static_cast<uintptr_t>(result), 0);
}

// ---------------------------------------------------------------- lines on line

void CLineOperations::SetLinesOnline(LinesOnlineRequest& request) {
    // The on-line commands take no cancel event, so a Cancel button could not stop them.
    g_InfoProgressDlg.EnableCancel(false);
    if (m_doc.PostWork([&request](CRaduradDoc& doc) { CLineOperations(doc).SetLinesOnlineWork(request); }))
        m_doc.RunInfoProgressWindow("");
    if (request.window) request.window->send(line_msg::kLinesOnlineDone, 0, 0);
}

void CLineOperations::SetLinesOnlineWork(LinesOnlineRequest& request) {
    // When this wait fails, the item ends before a scope exists and before anything was sent to
    // the unit.
    if (!CRaduradDoc::WaitForWindow(false)) return;
    CDocOperationScope scope(m_doc, false);
    SPtr<CUtilityEngine> utility = Utility();
    if (!utility) ThrowLine("IDExceptRaduradDoc_cpp42");
    int selected = 0;
    for (uint32_t s : request.selection) selected += s ? 1 : 0;
    if (selected == static_cast<int>(VM_PORT_COUNT)) {
        g_InfoProgressDlg.SetText(LineText("IDS_RaduradDoc_cpp_Line1"));
        if (utility->SetLine_OnLine(0, kLastLine) != 0) ThrowLine("IDExceptRaduradDoc_cpp42");
        for (uint32_t& r : request.result) r = 1;
    } else {
        for (unsigned n = 0; n < VM_PORT_COUNT; ++n) {
            if (!request.selection[n]) continue;
            const std::string line = std::to_string(n + 1);
            g_InfoProgressDlg.SetText(text::FormatTranslatedText("IDS_RaduradDoc_cpp_Line2", {line}));
            if (utility->SetLine_OnLine(static_cast<unsigned char>(n), static_cast<unsigned char>(n)) != 0)
                ThrowVMUserException(text::FormatTranslatedText("IDS_RaduradDoc_cpp_Line3", {line}).c_str());
            // Marked at once, so that lines already done keep their 1 when a later one throws:
            // with 2, 5 and 7 selected and 5 failing, only 2 is marked and 7 is not tried.
            request.result[n] = 1;
        }
    }
    scope.Dismiss();
}

// ---------------------------------------------------------------- initialise and reboot

UnitOperationEnd CLineOperations::InitializeSystem(const sysrstclr& request) {
    if (!Confirm()) return UnitOperationEnd::Cancelled;
    // The item gets its own copy of the request, so the caller's may go early.
    if (!m_doc.PostWork([request](CRaduradDoc& doc) { CLineOperations(doc).InitializeSystemWork(request); }))
        return UnitOperationEnd::Failed;
    g_InfoProgressDlg.SetInitialText(LineText("IDS_RaduradDoc_cpp_Init1"), true);
    const int end = m_doc.RunInfoProgressWindow(LineText("IDS_RaduradDoc_cpp_Init2"));
    // The progress window object is shared by all operations; without this reset the next one
    // would start with this text.
    g_InfoProgressDlg.SetInitialText({}, false);
    if (end != mb::kIdOk) return UnitOperationEnd::Failed;
    if (MessageBoxService* box = m_doc.Services().messageBox)
        box->Show(LineText("IDMsgRaduradDoc_cpp66"), mb::kOk | mb::kIconInformation);
    return UnitOperationEnd::Done;
}

void CLineOperations::InitializeSystemWork(const sysrstclr& request) {
    if (!CRaduradDoc::WaitForWindow(false)) return;
    // Declared before the line guard and so destroyed after it: the lines are restored while the
    // operation's scope still stands.
    CDocOperationScope scope(m_doc, false);
    g_InfoProgressDlg.ShowCancelButton(false);
    // The lines come back on line when the guard goes, on every way out.
    CLineOFLNAndRestore lines(m_doc.Services().mainWindow, frame_msg::kGetCoreObject, 0);
    if (lines.OfflineFailed()) ThrowLine("IDS_RaduradDoc_cpp_Err_LineInit");
    SPtr<CUtilityEngine> utility = Utility();
    // The engine is given the document's own table, not a copy. The unit's copy further down is
    // replaced only after both this call and the country code step have succeeded.
    auto* admin = reinterpret_cast<admi_inf*>(m_doc.AdminTable().data());
    if (!utility || utility->InitializeSystem(&request, admin) != 0) ThrowLine("IDExceptRaduradDoc_cpp89");
    // Has to come before the copy below, so that the document's table and the unit's copy hold the
    // same corrected bytes and do not differ at once.
    if (!m_doc.FixCountryCode(m_doc.AdminTable().data(), false)) ThrowVMUserException("Cannot Initialise System");
    m_doc.UnitAdminTable() = m_doc.AdminTable();
    // What was read from the unit earlier describes it before the initialisation, so it is
    // dropped.
    m_doc.UnitTrunkGroups().clear();
    m_doc.UnitClassesOfService().clear();
    m_doc.UnitWholeTables().clear();
    // The model is a setting of the codec as a whole, not of this document, so it is chosen anew
    // ahead of the decoding below.
    SelectCodecUnitModel();
    // Every group is read again when a page needs it.
    m_doc.ClearGroupFlags();
    if (m_doc.DecodeAdministrationTable() != 0) ThrowLine("IDExceptRaduradDoc_cpp44");
    scope.Dismiss();
}

UnitOperationEnd CLineOperations::RebootSystem(uint32_t) {
    if (!Confirm()) return UnitOperationEnd::Cancelled;
    m_doc.SetRebooting(true);
    // How the work ended: the reboot command cancelled by the user is not
    // a reboot, and is not reported as one.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    // The flag is held by shared pointer, so the item can still set it if it outlasts this call,
    // and it is atomic because the item and the caller may use it on different threads.
    const bool posted = m_doc.PostWork([cancelled](CRaduradDoc& doc) {
        if (!CRaduradDoc::WaitForWindow(false)) return;
        CDocOperationScope scope(doc, false);
        SPtr<CUtilityEngine> utility = CLineOperations(doc).Utility();
        const long result =
            utility ? utility->RebootSystem(1, g_InfoProgressDlg.CancelEvent()) : vmresult::kNotInitialized;
        // A cancel both sets the flag and throws: the throw keeps the operation from counting as
        // done, and the flag lets the caller tell Cancelled from Failed.
        if (result == vmresult::kCancelled) {
            cancelled->store(true);
            ThrowLine("IDS_RaduradDoc_cpp_Reset_Cancelled");
        }
        if (result != 0) ThrowLine("IDExceptRaduradDoc_cpp45");
        // Reached only when the unit took the reboot; after a failure or a cancel the link is
        // kept.
        doc.RequestDisconnect(0);
        scope.Dismiss();
    });
    // An item that could not be posted gives -1, which is not kIdOk; the flag is still false, so
    // the result is Failed.
    const int end = posted ? m_doc.RunInfoProgressWindow(LineText("IDS_RaduradDoc_cpp_Reset1")) : -1;
    m_doc.SetRebooting(false);
    if (end != mb::kIdOk) return cancelled->load() ? UnitOperationEnd::Cancelled : UnitOperationEnd::Failed;
    if (MessageBoxService* box = m_doc.Services().messageBox)
        box->Show(LineText("IDMsgRaduradDoc_cpp67") + std::string(18, ' '), mb::kOk | mb::kIconInformation);
    // Only a completed reboot clears the modified mark; the earlier returns leave it as it was.
    m_doc.SetModifiedFlag(false);
    return UnitOperationEnd::Done;
}

// ---------------------------------------------------------------- lines off line

void CLineOperations::SetLinesOffline(LinesOfflineRequest& request) {
    g_InfoProgressDlg.ClearClosing();
    // Cancel is allowed here because TakeOffline waits for the unit's reply with the cancel event.
    g_InfoProgressDlg.EnableCancel(true);
    if (m_doc.PostWork([&request](CRaduradDoc& doc) { CLineOperations(doc).SetLinesOfflineWork(request); }))
        m_doc.RunInfoProgressWindow("");
    if (request.window) request.window->send(line_msg::kLinesOfflineDone, 0, 0);
}

void CLineOperations::SetLinesOfflineWork(LinesOfflineRequest& request) {
    if (!CRaduradDoc::WaitForWindow(false)) return;
    CDocOperationScope scope(m_doc, false);
    // With nothing marked, highest stays -1, neither branch below runs and no command is sent.
    // With indexes 3 and 7 marked, marked is 2 and highest 7, so only results[7] can become 1.
    int marked = 0, highest = -1;
    for (int n = 0; n < static_cast<int>(VM_PORT_COUNT); ++n)
        if (request.marks[n]) {
            ++marked;
            highest = n;
        }
    // The line status window answers the mode to retry a refusal with.
    auto retryMode = [&]() -> intptr_t {
        // A missing window answers like one that wants no retry.
        return request.window ? request.window->send(line_msg::kAskRetryMode, 0, 0) : -1;
    };
    if (marked == static_cast<int>(VM_PORT_COUNT)) {
        g_InfoProgressDlg.SetText(LineText("IDMessageraduraddoc2Cpp30"));
        int end = TakeAllLinesOffline(0);
        // Only a refusal is tried again. If the second try is refused too, no message is shown and
        // the results stay untouched, which is how the window learns of it.
        if (end == offline_end::kRefused) {
            const intptr_t mode = retryMode();
            if (mode != -1) end = TakeAllLinesOffline(static_cast<uint32_t>(mode));
        }
        if (end == offline_end::kOffline)
            for (uint32_t& r : request.results) r = 1;
    } else if (highest >= 0) {
        g_InfoProgressDlg.SetText(
            text::FormatTranslatedText("IDMessageraduraddoc2Cpp29", {std::to_string(highest + 1)}));
        int end = TakeLineOffline(highest, 0);
        if (end == offline_end::kRefused) {
            const intptr_t mode = retryMode();
            if (mode != -1) end = TakeLineOffline(highest, static_cast<uint32_t>(mode));
        }
        if (end == offline_end::kOffline) request.results[highest] = 1;
    }
    // The outcome is in the results; the item itself always succeeds.
    scope.Dismiss();
}

// Sends the off-line command for the inclusive range and waits for the unit's reply or the user's
// Cancel. The kinds of failure show their message here; a refusal shows none, since the caller may
// still retry with another mode.
int CLineOperations::TakeOffline(int first, int last, uint32_t mode) {
    const bool all = first == 0 && last == static_cast<int>(VM_PORT_COUNT) - 1;
    const char* failed = all ? "IDMessageraduraddoc2Cpp26" : "IDMessageraduraddoc2Cpp19";
    auto fail = [&](const char* key, int end) {
        m_doc.ShowWorkerMessage(LineText(key), mb::kOk | mb::kIconWarning);
        return end;
    };
    SPtr<CTransportEngine> t = m_doc.Transport();
    if (!t) return fail(failed, offline_end::kFailed);
    CVMCmdOfLn command(CVMCmdOfLn::OffLine);
    command.SetStartPortNumber(static_cast<uint32_t>(first));
    command.SetEndPortNumber(static_cast<uint32_t>(last));
    command.SetMode(mode);
    // Cancel is hidden while sending: it has an effect only once the wait for the reply has begun.
    g_InfoProgressDlg.ShowCancelButton(false);
    if (t->SendCommand(&command) != 0) return fail(failed, offline_end::kFailed);
    g_InfoProgressDlg.ShowCancelButton(true);
    CVMCmd* reply = nullptr;
    const long rc =
        t->ReceiveCommandWithCancel(&reply, g_InfoProgressDlg.CancelEvent(), COstrellConfig::GetReceiveTimeout());
    // Owns the reply on every way out; it has to live past the type tests below, which use the
    // bare pointer.
    auto held = SPtr<CVMCmd>::Adopt(reply);
    if (rc == vmresult::kCancelled) {
        g_InfoProgressDlg.ShowCancelButton(false);
        // Starts as -1, so that a cancel that fails before any answer was awaited is not taken for
        // a received answer, which is 0.
        long firstAnswer = -1;
        if (CancelOffline(first, last, firstAnswer) == 0) return offline_end::kCancelled;
        // The cancel did not go through: the lines may be off line after all.
        fail(all ? "IDMessageraduraddoc2Cpp28" : "IDMessageraduraddoc2Cpp23", 0);
        return firstAnswer == 0 ? offline_end::kOffline : offline_end::kCancelled;
    }
    if (rc != 0) return fail(failed, offline_end::kFailed);
    if (dynamic_cast<CVMCmdReturnOK*>(reply)) return offline_end::kOffline;
    if (dynamic_cast<CVMCmdReturnNG*>(reply)) return offline_end::kRefused;
    return fail("IDMessageraduraddoc2Cpp20", offline_end::kUnexpected);
}

// After a cancelled wait two answers are due, one to the off-line command and one to the cancel.
// Both are read here in that order; one left behind would be taken for the reply to the next
// command.
long CLineOperations::CancelOffline(int first, int last, long& firstAnswer) {
    SPtr<CTransportEngine> t = m_doc.Transport();
    if (!t) return vmresult::kNotConnected;
    CVMCmdOfLn command(CVMCmdOfLn::Cancel);
    command.SetStartPortNumber(static_cast<uint32_t>(first));
    command.SetEndPortNumber(static_cast<uint32_t>(last));
    if (long rc = t->SendCommand(&command)) return rc;
    // Separates receiving from content: result is the receive code alone, ok is true only for an
    // OK reply. A refusal thus gives result 0, ok false and return 0, while a reply of another
    // type returns kUnexpectedReply.
    auto answer = [&](long& result, bool& ok) -> long {
        CVMCmd* reply = nullptr;
        result = t->ReceiveCommand(&reply, COstrellConfig::GetReceiveTimeout(), 0);
        auto held = SPtr<CVMCmd>::Adopt(reply);
        if (result != 0) return result;
        ok = dynamic_cast<CVMCmdReturnOK*>(reply) != nullptr;
        if (!ok && !dynamic_cast<CVMCmdReturnNG*>(reply)) return vmresult::kUnexpectedReply;
        return 0;
    };
    bool firstOk = false, secondOk = false;
    if (long rc = answer(firstAnswer, firstOk)) return rc;
    long second = 0;
    if (long rc = answer(second, secondOk)) return rc;
    const bool all = first == 0 && last == static_cast<int>(VM_PORT_COUNT) - 1;
    // For the whole unit, a refused off-line command followed by an accepted cancel has all lines
    // put on line explicitly, and that command's result becomes the result of the cancel.
    if (all && !firstOk && secondOk) {
        SPtr<CUtilityEngine> utility = Utility();
        if (!utility) return vmresult::kNotInitialized;
        return utility->SetLine_OnLine(0, kLastLine);
    }
    return 0;
}

// ---------------------------------------------------------------- operation state

OperationStateToken* CLineOperations::PushOperationState(int32_t state) {
    // When memory runs out the token is null and the state stays unchanged; PopOperationState
    // accepts that null as nothing to undo. The caller owns the token until it is popped or freed.
    auto* token = new (std::nothrow) OperationStateToken{m_doc.GetOperationState(), state};
    if (token) m_doc.SetOperationState(state);
    return token;
}

bool CLineOperations::PopOperationState(OperationStateToken* token, bool check) {
    if (!token) return true;
    // The token is used up on both ways out. After a push of 3 over 0, a checked pop restores 0 if
    // the state is still 3; if it has become 5, the 5 stays and the answer is false.
    std::unique_ptr<OperationStateToken> owned(token);
    if (check && m_doc.GetOperationState() != token->pushed) return false;
    m_doc.SetOperationState(token->previous);
    return true;
}

// ---------------------------------------------------------------- small services

std::string CLineOperations::GetDefaultFolderPath(const std::string& name) {
    // In the per-user data folder: the program's folder may be read-only.
    const std::string folder = GetDataFilePath("Default");
    // With an error code the call does not throw; a folder that could not be made shows only when
    // the caller uses the path.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return name.empty() ? folder : JoinPath(folder, name);
}

intptr_t CLineOperations::SendFrameMessage1035() {
    platform::MessageTarget* window = m_doc.Services().mainWindow;
    // An answer of 0 can also mean that there is no main window.
    return window ? window->send(frame_msg::kScheduledBackupRun, 0, 0) : 0;
}

}  // namespace radurad
