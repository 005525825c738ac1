// The property page of a call-flow node in a sheet of its own: the
// description, the menu's and the password's settings and reactions, the
// period grid (date and time nodes), the operation grid with a check box, an
// operation list and a value per row, and the voice-label button of menu and
// password nodes. OK checks the page (CNodePageLogic) and changes the node
// only when every check passed.
#pragma once

#include <QString>

#include <functional>
#include <string>

#include "console/editors/services/callflow_node_page.h"
#include "console/shell/qt/vm_property_sheet.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace radurad {
class MessageBoxService;
}

namespace customservice {

class CallFlowNodePage : public radurad::CVMPropertyPage {
    Q_OBJECT
public:
    CallFlowNodePage(CNodePageLogic& logic, radurad::MessageBoxService* boxes, QWidget* parent = nullptr);

    bool OnApply() override;

    QLineEdit* nameEdit() const { return m_name; }
    QTableWidget* periodGrid() const { return m_periods; }
    QTableWidget* operationGrid() const { return m_operations; }
    // Menu and password settings (null where the kind has none): 1236 prompt
    // language, 1171 repetitions, 1233 transfer mode, 1238 first-digit wait,
    // 1239 second-digit wait, 1246 invalid-input maximum.
    QComboBox* promptCombo() const { return m_prompt; }
    QComboBox* repetitionsCombo() const { return m_repetitions; }
    QComboBox* transferCombo() const { return m_transfer; }
    QLineEdit* firstWaitEdit() const { return m_firstWait; }
    QLineEdit* secondWaitEdit() const { return m_secondWait; }
    QLineEdit* maxInvalidEdit() const { return m_maxInvalid; }
    // The reactions beside the grid: 0 no input (1234 with 1008), 1 input
    // error (1237 with 1009, password nodes).
    QComboBox* reactionCombo(int which) const { return m_reactions[which].combo; }
    QLineEdit* reactionEdit(int which) const { return m_reactions[which].edit; }
    QPushButton* voiceLabelButton() const { return m_record; }
    // Picks an operation in a row as the row's list does.
    void PickOperation(int row, const QString& operation);
    // The voice-label button.
    void RecordVoiceLabel();

private:
    struct Reaction {
        int row = -1;  // the logic's row
        QComboBox* combo = nullptr;
        QLineEdit* edit = nullptr;
    };
    void Fill();
    void ApplyParameterRule(int row);
    void ApplyReactionRule(Reaction& reaction);
    void ReadBack();
    int ValueColumn() const;
    int GridRows() const;

    CNodePageLogic& m_logic;
    radurad::MessageBoxService* m_boxes;
    QLineEdit* m_name = nullptr;
    QTableWidget* m_periods = nullptr;
    QTableWidget* m_operations = nullptr;
    QComboBox* m_prompt = nullptr;
    QComboBox* m_repetitions = nullptr;
    QComboBox* m_transfer = nullptr;
    QLineEdit* m_firstWait = nullptr;
    QLineEdit* m_secondWait = nullptr;
    QLineEdit* m_maxInvalid = nullptr;
    Reaction m_reactions[2];
    QPushButton* m_record = nullptr;
};

// Records a service's voice label (title, help topic, prompt kind, prompt number); set by
// the program (the prompts area owns the recording dialog). Unset: menu and
// password pages offer no recording.
using VoiceLabelRecorder =
    std::function<void(QWidget* parent, const std::string& title, const std::string& helpTopic, int kind, int number)>;
void SetVoiceLabelRecorder(VoiceLabelRecorder recorder);

// Runs the node's sheet modally; true on OK (the node then holds the page's values).
bool RunCallFlowNodeSheet(QWidget* parent, CFunction& node, const QString& caption, NodePageContext context,
                          radurad::MessageBoxService* boxes);

}  // namespace customservice
