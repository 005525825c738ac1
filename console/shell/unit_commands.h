// The view's commands that run the document's unit operations: the two
// self-diagnostics, the software version, the LAN settings and the quick
// set-up. Each runs on the user-interface thread; the unit work runs on the
// document's worker under a progress window.
#pragma once

#include <cstdint>

namespace radurad {

class CommandHost;
class CRaduradDoc;

// 32919 (kind 0) and 32920 (kind 1).
void RunDiagnosticCommand(CommandHost& host, CRaduradDoc& doc, int kind);
// 32805: reads the versions, then shows them.
void RunSoftwareVersionCommand(CommandHost& host, CRaduradDoc& doc);
// 32912: warns over a LAN connection, reads the settings, lets the dialog
// edit them and writes them back; the port is kept for the new address.
void RunLanSettingsCommand(CommandHost& host, CRaduradDoc& doc);
// 32793: starts the quick set-up, runs the wizard, and finishes or abandons.
void RunQuickSetupCommand(CommandHost& host, CRaduradDoc& doc);
// 32824: refused while a page is shown; a unit that reboots drops the link,
// so its document closes and a new one starts.
void RunRebootCommand(CommandHost& host, CRaduradDoc& doc);

// The second finishing text of a quick set-up is shown for PBX types whose
// low four bits are 8 (the first byte of the PBX environment record).
bool QuickSetupNeedsPbxNote(uint8_t pbxType);

}  // namespace radurad
