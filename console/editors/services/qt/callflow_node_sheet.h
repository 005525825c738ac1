// The property pages of the call-flow nodes, each in a sheet of its own: one
// page class per node kind (menu and transfer, date, time, day, password), on
// a common frame that holds the description, the operation grid (a check
// box, an operation list and a value per row, each cell bound to a node of
// the page's own rows), the reactions beside it, and
// the voice-label button of menu and password nodes. Each kind's page adds
// its own settings and grids. OK checks the page (CNodePageLogic) and changes
// the node only when every check passed.
#pragma once

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/editors/services/callflow_node_page.h"
#include "console/shell/qt/vm_property_sheet.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class CParametersNode;

namespace radurad {
class MessageBoxService;
}
namespace controls {
class CGridListCtrl;
class CGridModel;
}  // namespace controls

namespace customservice {

// The frame the five node pages share. A page's constructor adds its own
// controls with the Add... builders, then calls FinishPage, which lays out
// the operation grid and the voice-label button and shows the node.
class CallFlowNodePage : public radurad::CVMPropertyPage {
    Q_OBJECT
public:
    bool OnApply() override;

    QLineEdit* nameEdit() const { return m_name; }
    // The period grid (date and time nodes; null for others): column 0 the
    // period, 1 its name, 2 and 3 its start and end. The operation grid:
    // column 0 the row with its check box, then (password nodes) the
    // password, the operation and its value.
    controls::CGridListCtrl* periodGrid() const { return m_periods; }
    controls::CGridListCtrl* operationGrid() const { return m_operations; }
    int OperationColumn() const { return ValueColumn() - 1; }
    int ValueColumn() const { return m_passwordColumn ? 3 : 2; }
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
    void PickOperation(int row, const std::string& operation);
    ~CallFlowNodePage() override;
    // The voice-label button.
    void RecordVoiceLabel();

protected:
    CallFlowNodePage(CNodePageLogic& logic, radurad::MessageBoxService* boxes, QWidget* parent);

    // The builders of the settings above the grid, in the order they are called.
    void AddPromptLanguage();
    void AddRepetitions();
    void AddTransferMode();
    // A two-digit number edit (a wait or a maximum) with its label (English,
    // translated from the page's section by the label's control id).
    QLineEdit* AddNumberEdit(const char* id, const char* label);
    // A reaction's list and parameter edit (which: 0 no input, 1 input error).
    void AddReaction(int which, const char* comboId, const char* editId, const char* label);
    // The label of the field with control id fieldId.
    QLabel* FieldLabel(const char* english, int fieldId);
    // The grid of the periods with their names and times (date and time nodes).
    void AddPeriodGrid();
    // The operation grid, its columns (row, operation, value) headed by the
    // texts of columnKeys; passwordColumn: a column of passwords after the
    // first. Then the voice-label button, and the node's values shown.
    void FinishPage(const std::array<const char*, 3>& columnKeys, bool passwordColumn);

    QComboBox* m_prompt = nullptr;
    QComboBox* m_repetitions = nullptr;
    QComboBox* m_transfer = nullptr;
    QLineEdit* m_firstWait = nullptr;
    QLineEdit* m_secondWait = nullptr;
    QLineEdit* m_maxInvalid = nullptr;

private:
    struct Reaction {
        int row = -1;  // the logic's row
        QComboBox* combo = nullptr;
        QLineEdit* edit = nullptr;
    };
    // The nodes the grids' cells are bound to: per row of a grid, one node
    // per column, found by the row's item id and the column's name.
    struct GridNodes {
        std::vector<std::vector<std::unique_ptr<CParametersNode>>> rows;
        CParametersNode* At(int row, int column) const;
    };
    void Fill();
    void FillPeriods();
    void ApplyParameterRule(int row);
    void ApplyReactionRule(Reaction& reaction);
    void ReadBack();
    int GridRows() const;
    // A date or time cell's text as the page keeps it: the node's value, or
    // the not-set text when it holds none.
    std::string TimeText(int row, int column);

    CNodePageLogic& m_logic;
    radurad::MessageBoxService* m_boxes;
    QVBoxLayout* m_layout = nullptr;
    QFormLayout* m_form = nullptr;
    QLineEdit* m_name = nullptr;
    controls::CGridModel* m_periodModel = nullptr;
    controls::CGridListCtrl* m_periods = nullptr;
    controls::CGridModel* m_operationModel = nullptr;
    controls::CGridListCtrl* m_operations = nullptr;
    GridNodes m_periodNodes;
    GridNodes m_operationNodes;
    bool m_passwordColumn = false;
    Reaction m_reactions[2];
    QPushButton* m_record = nullptr;
};

// A menu-and-transfer node (kind 0): prompt language, repetitions, transfer
// mode, the two digit waits, the no-input reaction and the twelve keys.
class CMenuAndTransferPage : public CallFlowNodePage {
    Q_OBJECT
public:
    CMenuAndTransferPage(CNodePageLogic& logic, radurad::MessageBoxService* boxes, QWidget* parent = nullptr);
};

// A date node (kind 1): five periods of the year from date to date, and the rest.
class CDatePage : public CallFlowNodePage {
    Q_OBJECT
public:
    CDatePage(CNodePageLogic& logic, radurad::MessageBoxService* boxes, QWidget* parent = nullptr);
};

// A time-of-day node (kind 2): five periods of the day from time to time, and the rest.
class CTimePage : public CallFlowNodePage {
    Q_OBJECT
public:
    CTimePage(CNodePageLogic& logic, radurad::MessageBoxService* boxes, QWidget* parent = nullptr);
};

// A day-of-week node (kind 3): the seven days and the holidays.
class CDayPage : public CallFlowNodePage {
    Q_OBJECT
public:
    CDayPage(CNodePageLogic& logic, radurad::MessageBoxService* boxes, QWidget* parent = nullptr);
};

// A password node (kind 4): repetitions, first-digit wait, invalid-input
// maximum, the no-input and input-error reactions, five passwords and Cancel.
class CPasswordPage : public CallFlowNodePage {
    Q_OBJECT
public:
    CPasswordPage(CNodePageLogic& logic, radurad::MessageBoxService* boxes, QWidget* parent = nullptr);
};

// The page of the logic's node by the node's kind field; null for a kind
// that has none.
std::unique_ptr<CallFlowNodePage> MakeNodePage(CNodePageLogic& logic, radurad::MessageBoxService* boxes);

// Records a service's voice label (title, help topic, prompt kind, prompt number); set by
// the program (the prompts area owns the recording dialog). Unset: menu and
// password pages offer no recording.
using VoiceLabelRecorder =
    std::function<void(QWidget* parent, const std::string& title, const std::string& helpTopic, int kind, int number)>;
void SetVoiceLabelRecorder(VoiceLabelRecorder recorder);

// Runs the page of the node's kind alone in a sheet, modally; true on OK (the node then holds the page's values).
bool RunCallFlowNodeSheet(QWidget* parent, CFunction& node, const QString& caption, NodePageContext context,
                          radurad::MessageBoxService* boxes);

}  // namespace customservice
