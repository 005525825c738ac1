// The play dialogs: the play child (extension, Connect/Disconnect, Play and
// Stop) and its modal host, through which the group pages play a recorded
// label over an extension.
#pragma once

#include "console/editors/prompts/qt/doc_dialog_view.h"
#include "console/editors/prompts/play_logic.h"

#include <QDialog>
#include <QWidget>

#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
namespace radurad::controls {
class CShadeButtonST;
}

namespace radurad {
class CRaduradDoc;
}

namespace prompts {

class CPlayChildDialog : public QWidget, public DocPromptDialogView {
    Q_OBJECT
public:
    CPlayChildDialog(radurad::CRaduradDoc* doc, QWidget* parent = nullptr,
                     std::unique_ptr<PlayRecordAccess> access = nullptr);
    ~CPlayChildDialog() override;

    void Start();
    CPlayChildLogic& Logic() { return *m_logic; }
    bool StopOnClose() { return m_logic->StopOnClose(); }

    void Refresh() override;
    void FocusExtension() override;

private:
    std::unique_ptr<PlayRecordAccess> m_access;
    std::unique_ptr<CPlayChildLogic> m_logic;
    QLineEdit* m_extension = nullptr;
    QPushButton* m_connect = nullptr;
    radurad::controls::CShadeButtonST* m_play = nullptr;
    radurad::controls::CShadeButtonST* m_stop = nullptr;
    QLabel* m_playStatus = nullptr;  // "Playing…" / "Played to the end."
};

class CPlayPromptGeneralDlg : public QDialog {
    Q_OBJECT
public:
    CPlayPromptGeneralDlg(radurad::CRaduradDoc* doc, const std::string& title, QWidget* parent = nullptr);
    void SetPrompt(int kind, int number) {
        m_kind = kind;
        m_number = number;
    }
    CPlayChildDialog* Child() const { return m_child; }
    int exec() override;
    void accept() override;
    void reject() override;

private:
    radurad::CRaduradDoc* m_doc;
    std::string m_title;
    int m_kind = -1;
    int m_number = 0;
    CPlayChildDialog* m_child = nullptr;
};

// Plays one prompt over an extension (the group pages: kinds 5, 6 and 7
// with the entry's number). An empty title takes the dialog's own.
void RunPlayPromptDialog(QWidget* parent, radurad::CRaduradDoc& doc, int kind, int number,
                         const std::string& title = std::string());

}  // namespace prompts
