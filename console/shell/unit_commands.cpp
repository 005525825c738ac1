/*
 * Runs unit operations for the view as short sequences of document calls, host dialogs and
 * messages. Each step goes on only if the one before it succeeded or the user agreed, and most
 * failures simply return, with no message from here. Quick set-up and reboot first make sure that
 * no tab page is shown.
 */
#include "console/shell/unit_commands.h"

#include "console/document/raduraddoc.h"
#include "console/shell/command_table.h"
#include "console/common/messages.h"
#include "console/common/shell_text.h"
#include "console/shell/view_logic.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"

#include "core/engines/utility.h"
#include "core/transport/tcpiplayer.h"
#include "core/transport/transportengine.h"

#include <cstdio>
#include <cstring>

namespace radurad {

namespace {

std::string UnitCommandText(const char* key) {
    return text::GetTranslatedText(key);
}

// The PBX environment record (administration table key 12) starts here.
constexpr size_t kPbxEnvironmentOffset = 3760;

}  // namespace

// Only the low four bits count: 0x18 gives 8 and needs the note, 0x80 gives 0 and does not.
bool QuickSetupNeedsPbxNote(uint8_t pbxType) {
    return (pbxType & 0x0F) == 8;
}

void RunDiagnosticCommand(CommandHost&, CRaduradDoc& doc, int kind) {
    doc.RunDiagnostic(kind);
}

void RunSoftwareVersionCommand(CommandHost& host, CRaduradDoc& doc) {
    if (doc.ReadSoftwareVersion()) host.ShowSoftwareVersion(doc);
}

// The arguments fill the translated text by position: three version and date pairs in turn, then
// the version text. Reordering them would put values under the wrong labels.
void CommandHost::ShowSoftwareVersion(CRaduradDoc& doc) {
    const CUnitOperationData& data = doc.UnitData();
    auto version = [&](int i) { return std::string(data.versions[i].GetVersion().c_str()); };
    auto date = [&](int i) { return std::string(data.versions[i].GetDateTime().c_str()); };
    MessageBox(text::FormatTranslatedText("IDS_UnitOps_Versions", {version(0), date(0), version(1), date(1), version(2),
                                                                   date(2), data.versionText}),
               mb::kOk | mb::kIconInformation);
}

// The dialog is looked up before anything else, so a host without one neither warns nor reads from
// the unit. Refusing the dialog leaves the unit's settings unwritten.
void RunLanSettingsCommand(CommandHost& host, CRaduradDoc& doc) {
    const auto dialog = host.LanSettingsDialog();
    if (!dialog) {
        ShowNotAvailable(host);
        return;
    }
    SPtr<CTransportEngine> t = doc.Transport();
    if (t && t->GetTransportProtocol() == 0) host.MessageBox(UnitCommandText("IDMsgRaduradView_cpp10"), mb::kOk);
    LAN_SETTINGS settings{};
    if (!doc.GetLanSettings(settings)) return;
    if (!dialog(settings)) return;
    doc.SetLanSettings(settings);
    // The port of the unit's (new) address is kept for the next connection.
    LAN_SETTINGS_10 head{};
    // The start of the settings block is read as a LAN_SETTINGS_10, after the dialog's edits, so
    // address and port are the new ones.
    std::memcpy(&head, settings.data, sizeof head);
    char address[32];
    std::snprintf(address, sizeof address, "%d.%d.%d.%d", head.address[0], head.address[1], head.address[2],
                  head.address[3]);
    auto pool = SPtr<VMIPPool>::Adopt(new VMIPPool());
    pool->SetPort(address, head.GetPort());
}

// Once StartQuickSetup has succeeded, the run must end in one of two ways: the finishing steps
// when the wizard returns true, or AbandonQuickSetup when it returns false. A new early return
// between them would leave the set-up open.
void RunQuickSetupCommand(CommandHost& host, CRaduradDoc& doc) {
    const auto wizard = host.QuickSetupRunner();
    if (!wizard) {
        ShowNotAvailable(host);
        return;
    }
    if (CRaduradView* view = host.ActiveViewLogic(); view && view->GetCurrentTabPage()) {
        host.MessageBox(UnitCommandText("IDMsgRaduradView_cpp4"), mb::kOk);
        return;
    }
    if (!doc.StartQuickSetup()) return;
    if (wizard(doc)) {
        // The link may be gone by now, so the transport is tested before use.
        if (SPtr<CTransportEngine> t = doc.Transport()) t->SetKeepAliveAlwaysEnabled(0);
        // The snapshot is not needed once the wizard has finished.
        CAdminOperations::DeleteQuickSetupSnapshot();
        // The console's texts: the quick setup's own section has others.
        std::string text = TS("INCODE.OR.CONSOLE", "IDNewMessageRaduradView04");
        // The record's first byte, at offset 3760 of the administration table, decides whether the
        // second text is appended to the same message.
        if (QuickSetupNeedsPbxNote(doc.AdminTable()[kPbxEnvironmentOffset]))
            text += TS("INCODE.OR.CONSOLE", "IDNewMessageRaduradView05");
        host.MessageBox(text, mb::kOk | mb::kIconInformation);
        return;
    }
    doc.AbandonQuickSetup();
}

void RunRebootCommand(CommandHost& host, CRaduradDoc& doc) {
    if (CRaduradView* view = host.ActiveViewLogic(); view && view->GetCurrentTabPage()) {
        host.MessageBox(UnitCommandText("IDMsgRaduradView_cpp8"), mb::kOk);
        return;
    }
    // Any end other than Done keeps the current document open.
    if (doc.RebootSystem(1) != UnitOperationEnd::Done) return;
    // The document is not modified any more: the new one replaces it unasked.
    if (host.SaveAllModified()) host.NewDocument();
}

}  // namespace radurad
