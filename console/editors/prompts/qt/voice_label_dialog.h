// The modal voice-label dialog: a frame around the record child through
// which a page records, plays or imports one prompt, then reads back its
// size. Group, system, prompt and custom service pages open it through
// RunVoiceLabelDialog.
#pragma once

#include "console/editors/prompts/prompt_rows.h"
#include "console/editors/prompts/qt/record_child_widget.h"

#include <QDialog>

#include <cstdint>
#include <string>

namespace radurad {
class CRaduradDoc;
}

namespace prompts {

class CVoiceLabelRecDlg : public QDialog {
    Q_OBJECT
public:
    CVoiceLabelRecDlg(radurad::CRaduradDoc* doc, const std::string& title, QWidget* parent = nullptr,
                      std::unique_ptr<PlayRecordAccess> access = nullptr);
    ~CVoiceLabelRecDlg() override;

    std::string m_title;
    bool m_showPromptText = false;
    std::string m_promptText;
    std::string m_helpTopic;

    void SetPrompt(int kind, int number) {
        m_kind = kind;
        m_number = number;
    }
    void SetMode(int mode) { m_mode = mode; }
    void SetPromptSize(uint32_t size) { m_size = size; }
    // The size the child holds: the unit's after a save, the file's wave data
    // after an import, else the size given.
    uint32_t PromptSize() const;
    CRecordChildDialog* Child() const { return m_child; }

    int exec() override;
    void accept() override;
    void reject() override;

private:
    void Build();
    // Help: the caller's page, else the dialog's topic; a missing help folder is told.
    void OpenHelp();

    radurad::CRaduradDoc* m_doc;
    std::unique_ptr<PlayRecordAccess> m_access;
    int m_kind = -1;
    int m_number = 0;
    int m_mode = 0;
    uint32_t m_size = 0;
    CRecordChildDialog* m_child = nullptr;
    bool m_built = false;
};

// Runs the dialog for one prompt: the title, kind, number, current size,
// mode (1: no playback), and the wording when it is to be shown. True when
// it ended with OK; *size then holds the prompt's size as the child holds it
// (unchanged by a failed save or import).
bool RunVoiceLabelDialog(QWidget* parent, radurad::CRaduradDoc& doc, const RecordRequest& request, uint32_t* size);

}  // namespace prompts
