// The record dialog as a child widget that a host dialog places where its
// placeholder was: extension, Connect/Disconnect, Record, Play and Stop, the
// choice between recording and importing a wave file, and the prompt's
// wording. The logic (CRecordChildLogic) decides; this shows it.
#pragma once

#include "console/editors/prompts/qt/doc_dialog_view.h"
#include "console/editors/prompts/record_logic.h"

#include <QWidget>

#include <memory>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;
namespace radurad::controls {
class CShadeButtonST;
}

namespace radurad {
class CRaduradDoc;
}

namespace prompts {

class CRecordChildDialog : public QWidget, public DocPromptDialogView {
    Q_OBJECT
public:
    // The host sets showPromptText, promptText and disabled before Start.
    CRecordChildDialog(radurad::CRaduradDoc* doc, QWidget* parent = nullptr,
                       std::unique_ptr<PlayRecordAccess> access = nullptr);
    ~CRecordChildDialog() override;

    bool m_showPromptText = false;
    std::string m_promptText;

    // Builds the controls and starts the logic.
    void Start();
    CRecordChildLogic& Logic() { return *m_logic; }

    bool ApplyOnOK();
    bool StopOnClose();

    // PromptDialogView
    void Refresh() override;
    void FocusExtension() override;

private:
    void TakeFields();
    void Browse();

    std::unique_ptr<PlayRecordAccess> m_access;
    std::unique_ptr<CRecordChildLogic> m_logic;
    QRadioButton* m_recordSource = nullptr;
    QRadioButton* m_importSource = nullptr;
    QLineEdit* m_extension = nullptr;
    QPushButton* m_connect = nullptr;
    radurad::controls::CShadeButtonST* m_record = nullptr;
    radurad::controls::CShadeButtonST* m_play = nullptr;
    radurad::controls::CShadeButtonST* m_stop = nullptr;
    QLabel* m_playStatus = nullptr;  // "Playing…" / "Played to the end."
    QLineEdit* m_waveFile = nullptr;
    QPushButton* m_browse = nullptr;
    radurad::controls::CShadeButtonST* m_showText = nullptr;
    QTextEdit* m_text = nullptr;
    bool m_refreshing = false;
};

}  // namespace prompts
