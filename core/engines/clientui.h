#pragma once
// What the core library asks of its client's user interface: message boxes
// and file dialogs. The core never shows a window itself; the client
// installs an implementation (the console shows real dialogs, tests answer
// them). Without one, every box gets its safe answer (Cancel / No, or OK for
// a box that has only OK) and every file dialog is cancelled.

#include "core/foundation/vmstring.h"

#include <cstdint>
#include <memory>

// Button sets and icons of a message box, combined with |.
enum : uint32_t {
    VM_MB_OK = 0x00,
    VM_MB_OKCANCEL = 0x01,
    VM_MB_YESNOCANCEL = 0x03,
    VM_MB_YESNO = 0x04,
    VM_MB_BUTTONS_MASK = 0x0F,
    VM_MB_ICONERROR = 0x10,
    VM_MB_ICONQUESTION = 0x20,
    VM_MB_ICONWARNING = 0x30,
    VM_MB_ICONINFORMATION = 0x40,
    VM_MB_ICON_MASK = 0xF0,
};

// The button the user chose.
enum : int {
    VM_IDOK = 1,
    VM_IDCANCEL = 2,
    VM_IDYES = 6,
    VM_IDNO = 7,
};

struct VMFileDialogRequest {
    bool open = true;  // an open dialog; false: a save dialog
    _VM::CString title;
    _VM::CString defaultExtension;  // without the dot
    _VM::CString fileName;          // initial file name or path
    _VM::CString filter;            // "Text (*.txt)|*.txt|All files (*)|*||"
};

class IOstrellClientUI {
public:
    virtual ~IOstrellClientUI() = default;
    // Shows the box and returns the chosen button (VM_ID*).
    virtual int MessageBox(const _VM::CString& text, const _VM::CString& caption, uint32_t type) = 0;
    // Shows the dialog; true with the chosen path, false when cancelled.
    virtual bool FileDialog(const VMFileDialogRequest& request, _VM::CString& path) = 0;
};

// The process-wide interface; null withdraws it. Safe on any thread.
void OstrellSetClientUI(std::shared_ptr<IOstrellClientUI> ui);
std::shared_ptr<IOstrellClientUI> OstrellGetClientUI();

// The answer a box gets when no interface is installed.
int OstrellDefaultMessageBoxAnswer(uint32_t type);
// Asks the installed interface, or gives the default answer.
int OstrellMessageBox(const _VM::CString& text, const _VM::CString& caption, uint32_t type);
bool OstrellFileDialog(const VMFileDialogRequest& request, _VM::CString& path);
