// The record dialog's logic: the unit calls an extension, and on that call
// one prompt (a kind and a number) is recorded, played, stopped and kept;
// or the prompt is imported from a wave file. Every engine event arrives as
// a notification code on the user-interface thread (through the document);
// the engine never calls the dialog.
//
// The call outlives the dialog: the document keeps the extension the unit
// has called, and the next dialog starts on that call.
#pragma once

#include "console/editors/prompts/call_dialog_logic.h"

#include <cstdint>
#include <string>

namespace prompts {

// The enabled state of the dialog's controls.
struct RecordControls {
    bool extension = false;
    bool connect = false;
    bool record = false;
    bool stop = false;
    bool play = false;
    bool waveFile = false;  // the file edit and its browse button
    bool source = false;    // the two radio buttons
};

class CRecordChildLogic : public CCallDialogLogic {
public:
    CRecordChildLogic(radurad::CRaduradDoc* doc, PlayRecordAccess& engine, PromptDialogView& view);
    ~CRecordChildLogic() override;

    // Members the host sets before Start.
    bool m_disabled = false;
    // Set by the host after Start, before the user acts.
    int32_t m_promptKind = -1;
    int32_t m_promptNumber = 0;
    uint32_t m_promptSize = 0;

    // The dialog's fields (the window exchanges them).
    std::string m_extension;
    std::string m_waveFile;
    int m_source = 0;  // 0 record from an extension, 1 import a file

    // The process-wide last extension a call went to.
    static std::string& LastExtension();

    void Start();
    // The window is going: the engine hears it, the document forgets it.
    void Destroy();

    void ClickConnect();
    void ClickRecord();
    void ClickPlay();
    void ClickStop();
    // The host's OK and Cancel steps; true when the host may close.
    bool ApplyOnOK();
    bool StopOnClose();
    void SetPlayDisabled(bool disabled);

    void OnPlayRecordNotification(int32_t code) override;
    void OnCallEndedByUnit() override;

    bool Unsaved() const { return m_unsaved; }
    bool RecordChecked() const { return m_recordChecked; }
    bool StopChecked() const { return m_stopChecked; }
    bool KeepAliveForced() const { return m_keepAliveForced; }
    // The rules for the current state; everything disabled in a dialog that
    // is disabled or started with the link down.
    RecordControls Controls() const;

private:
    bool Connect();
    void HangUp();
    bool Save();
    bool Import();
    // A refusal text followed by the unit's reason, when it gave one.
    void RefusalMessage(const char* key);
    bool LinkUp() const { return m_engine.LinkUp(); }

    bool m_unsaved = false;
    bool m_playedLast = false;
    bool m_keepAliveForced = false;
    bool m_playDisabled = false;
    bool m_recordChecked = false;
};

}  // namespace prompts
