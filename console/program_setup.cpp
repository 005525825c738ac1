#include "console/program_setup.h"

#include "console/controls/models/params_notify.h"
#include "console/controls/qt/dialog_skin.h"
#include "console/document/raduraddoc.h"
#include "console/document/validation_host.h"
#include "console/editors/hardware/qt/hardware_page_widget.h"
#include "console/editors/mailboxes/default_mailbox.h"
#include "console/editors/mailboxes/mailbox_list.h"
#include "console/editors/pbx/qt/pbx_dialog.h"
#include "console/editors/pbx/values_file.h"
#include "console/editors/ports/port_trees.h"
#include "console/schema/validate_params.h"
#include "console/shell/command_line.h"
#include "console/shell/command_table.h"
#include "console/shell/qt/qt_message_box.h"
#include "console/shell/retranslate.h"

namespace radurad {

namespace {

// Tab pages of the editor areas (page ids without a maker show the
// placeholder page). One line per area.
void RegisterEditorPages() {
    hardware::RegisterHardwarePages();
}

void InstallOnce() {
    // Every dialog gets the console's look when it is first shown.
    controls::CDialogSkin::Install();
    // After a language change the default and template mailboxes take their texts again.
    AddRetranslationStep([] {
        mailboxes::RetranslateMailboxTemplate(1);
        mailboxes::RetranslateMailboxTemplate(0);
    });
    // Every mailbox decoded after a connection takes the unit's remote
    // call-forwarding number length.
    SetDefaultAdministrationRead(
        [](CRaduradDoc& doc) { mailboxes::SetRemoteCallFwdNumberLength(doc.GetRemoteCallFwdNumberLength()); });
    // The routing entries' template trees carry translated texts: built once
    // the language is known and again after a language change.
    AddRetranslationStep([] { ports::BuildRouteTemplates(); });
    // The Utility menu's PBX selection opens its dialog without a parent.
    SetPbxSelectionRunner([](CommandHost&, uint32_t) { pbx::RunPbxSelectionDialog(nullptr); });
    RegisterEditorPages();
    // A value a control refuses is shown in a message box over the active window.
    static QtMessageBoxService controlBoxes;
    ::controls::SetControlsMessageBoxes(&controlBoxes);
}

CDocumentValidationHost& ValidationHost() {
    static CDocumentValidationHost host;
    return host;
}

}  // namespace

void InstallProgramServices(const std::vector<std::string>& args) {
    static bool installed = false;
    if (!installed) {
        InstallOnce();
        installed = true;
    }
    // The value checks read the active document.
    GetValidateParams().SetHost(&ValidationHost());
    // FMBX: mailbox writes leave the lines on line, for every document.
    CRaduradCommandLineInfo info;
    ParseCommandLine(info, args);
    SetDefaultKeepLinesOnline(info.fmbx != 0);
    // The remembered selection values (none is fine).
    g_ValuesFile.Load();
}

void StartProgramServices() {
    ports::BuildRouteTemplates();
}

void RemoveProgramServices() {
    GetValidateParams().SetHost(nullptr);
}

}  // namespace radurad
