// What the grid and the parameters tree tell their owner, and how their owner
// answers. The block is filled by the control and valid only during the call.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class CParametersNode;
class CParametersTree;

namespace radurad {
class MessageBoxService;
}

namespace controls {

// Kinds of CParametersCtrlNotify. The grid and the tree share 1, 2 and 3.
enum NotifyKind : int {
    kNotifyCopyRequest = 0,    // tree: may a duplicated subtree be inserted
    kNotifyValueChanging = 1,  // a value or check changed under the user's hands
    kNotifyValidate = 2,       // a value is about to be stored; answer a message to refuse
    kNotifyLinkClick = 3,      // a path or link cell was activated
    kNotifySelChanged = 4,     // tree: the selection moved; grid: reserved
    kNotifyComboSelect = 5,    // grid: a combo entry was chosen
    kNotifyBeginEdit = 6,      // grid: an editor is about to open; any answer refuses
    kNotifyGetCellData = 7,    // grid: own-texts mode needs a cell's data
    kNotifyColumnGroup = 8,    // grid: show another column group
};

struct CParametersCtrlNotify {
    const void* window = nullptr;  // the sending control (its model)
    int controlId = 0;
    int reserved = 0;
    int kind = 0;
    CParametersNode* node = nullptr;
    int row = -1;                           // grid: the row; tree: unused (-1)
    int column = -1;                        // grid: the model column, -1 for a whole row
    std::string text;                       // kind 2: the proposed value text; kind 5: the editor text
    const CParametersTree* tree = nullptr;  // kind 0: the copy
    void* cell = nullptr;                   // kind 7: the cell record
    int groupIndex = -1;                    // kind 8: the column group asked for
    int* answerWord = nullptr;              // kind 8: non-zero keeps the group hidden
};

// The owner's answer: nothing for 0; a value for a non-zero answer. For kind 2
// the text is the message shown to the user.
using NotifyAnswer = std::optional<std::string>;
// The owner may rewrite the text of kind 2 (a check that upper-cases letters);
// the control stores the rewritten text.
using NotifyHandler = std::function<NotifyAnswer(CParametersCtrlNotify&)>;

// The message boxes the controls show (a refused value, a refused paste). Null
// shows nothing; the Qt side installs its QMessageBox service, tests a recorder.
void SetControlsMessageBoxes(radurad::MessageBoxService* boxes);
radurad::MessageBoxService* ControlsMessageBoxes();
// Shows one OK box through the service (nothing without one).
void ShowControlsMessage(const std::string& text);

// A service lent to the controls while its holder lives (a page showing the
// controls' messages through its frame's boxes). The service last lent and
// not yet given back is the one shown; when every lease has ended, the
// service set with SetControlsMessageBoxes is back, whatever the order in
// which the holders end.
class ControlsMessageBoxesLease {
public:
    explicit ControlsMessageBoxesLease(radurad::MessageBoxService* boxes);
    ~ControlsMessageBoxesLease();
    ControlsMessageBoxesLease(const ControlsMessageBoxesLease&) = delete;
    ControlsMessageBoxesLease& operator=(const ControlsMessageBoxesLease&) = delete;

private:
    radurad::MessageBoxService* m_boxes;
};

// The item role under which the grid and the parameters tree answer the
// message of the value they last refused for an item (Qt::UserRole + 304).
// Their setData refuses silently; the editor's delegate shows the message.
inline constexpr int kValidationMessageRoleId = 0x0100 + 304;

// Leading zeros of a typed value removed: blanks on the left, then "0"s; a text
// that held a zero and is left empty becomes "0".
std::string StripLeadingZeros(const std::string& text);

}  // namespace controls
