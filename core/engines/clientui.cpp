/*
 * Keeps one shared pointer to the client's interface behind a lock and passes message boxes and
 * file dialogs on to it. The lock is held only while the pointer is copied, not during the call,
 * so an open box does not block another thread that installs or withdraws an interface.
 */
#include "core/engines/clientui.h"

#include <mutex>

namespace {

std::mutex g_uiLock;
std::shared_ptr<IOstrellClientUI> g_ui;

}  // namespace

void OstrellSetClientUI(std::shared_ptr<IOstrellClientUI> ui) {
    std::lock_guard<std::mutex> lock(g_uiLock);
    g_ui = std::move(ui);
}

std::shared_ptr<IOstrellClientUI> OstrellGetClientUI() {
    std::lock_guard<std::mutex> lock(g_uiLock);
    return g_ui;
}

int OstrellDefaultMessageBoxAnswer(uint32_t type) {
    // The icon bits are masked off first: 0x34, yes/no with a warning icon, becomes 0x04 and
    // answers VM_IDNO.
    switch (type & VM_MB_BUTTONS_MASK) {
        case VM_MB_OK:
            return VM_IDOK;
        case VM_MB_YESNO:
            return VM_IDNO;
        default:
            return VM_IDCANCEL;
    }
}

int OstrellMessageBox(const _VM::CString& text, const _VM::CString& caption, uint32_t type) {
    // The interface is held for the call, so withdrawing it meanwhile is safe.
    if (std::shared_ptr<IOstrellClientUI> ui = OstrellGetClientUI()) return ui->MessageBox(text, caption, type);
    return OstrellDefaultMessageBoxAnswer(type);
}

bool OstrellFileDialog(const VMFileDialogRequest& request, _VM::CString& path) {
    if (std::shared_ptr<IOstrellClientUI> ui = OstrellGetClientUI()) return ui->FileDialog(request, path);
    return false;
}
