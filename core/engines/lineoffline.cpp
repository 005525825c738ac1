/*
 * Takes the unit's lines off-line in the constructor and back on-line in the destructor. Each step
 * borrows the utility engine afresh by sending the window a message, so the window must outlive
 * the object.
 */
#include "core/engines/lineoffline.h"

#include "core/engines/clientui.h"
#include "core/engines/utility.h"
#include "core/engines/utility_internal.h"
#include "platform/messages.h"

namespace {

// The utility engine lent by the window, with the reference it carries.
SPtr<CUtilityEngine> BorrowUtilityEngine(platform::MessageTarget* window, unsigned int message) {
    if (!window) return {};
    auto* engine = reinterpret_cast<CUtilityEngine*>(window->send(message, 1, 0));
    // Adopt takes over the reference that came with the answer, so it is released when the
    // caller's pointer goes out of scope. A 0 answer gives an empty pointer, which the callers
    // turn into a failure.
    return SPtr<CUtilityEngine>::Adopt(engine);
}

}  // namespace

CLineOFLNAndRestore::CLineOFLNAndRestore(platform::MessageTarget* window, unsigned int message, int)
    : m_window(window), m_message(message) {
    m_offlineFailed = SetOffline(1) ? 0 : 1;
}

CLineOFLNAndRestore::CLineOFLNAndRestore(unsigned char mode, platform::MessageTarget* window, unsigned int message)
    : m_window(window), m_message(message) {
    m_offlineFailed = SetOffline(mode) ? 0 : 1;
}

CLineOFLNAndRestore::~CLineOFLNAndRestore() {
    // m_offlineFailed records the constructor's attempt only; a later call of SetOffline does not
    // change what happens here.
    if (!m_keepOffline && !m_offlineFailed) Restore();
}

long CLineOFLNAndRestore::SendMessageA(int wParam, long lParam) {
    return m_window ? static_cast<long>(m_window->send(m_message, static_cast<uintptr_t>(wParam), lParam)) : 0;
}

int CLineOFLNAndRestore::SetOffline(unsigned char mode) {
    SPtr<CUtilityEngine> engine = BorrowUtilityEngine(m_window, m_message);
    if (!engine) return 0;
    // The port range is inclusive, hence the last port is the count minus one.
    return engine->SetLine_OffLine(CVMCmdOfLn::OffLine, mode, 0, VM_PORT_COUNT - 1, vmengine::ReceiveTimeout()) ==
                   vmresult::kOk
               ? 1
               : 0;
}

int CLineOFLNAndRestore::Restore() {
    SPtr<CUtilityEngine> engine = BorrowUtilityEngine(m_window, m_message);
    if (!engine) return 0;
    return engine->SetLine_OnLine(0, VM_PORT_COUNT - 1) == vmresult::kOk ? 1 : 0;
}

int CLineOFLNAndRestore::ConfirmOFLNIsOK() {
    const int answer = OstrellMessageBox(GetCoreText("IDNewMessageLineOFLNAndRestore00"), _VM::CString(),
                                         VM_MB_OKCANCEL | VM_MB_ICONWARNING);
    return answer == VM_IDOK ? 1 : 0;
}
