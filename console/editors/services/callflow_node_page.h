// The property page of one call-flow node, without a window: its operation
// rows (and, for date and time nodes, its period rows) are filled from the
// node, edited as texts, checked row by row when the page is applied and
// written into the node only when every check passed.
//
// Rows belong to the node's entries: time and date nodes have the five
// periods and the rest of the day (entries 0-5), day nodes the seven days
// and the holiday (0-7), password nodes the five passwords and Cancel (0-5)
// plus the no-input and failure entries (6, 7), menu nodes the twelve keys
// (0-11) and the no-input entry (12). A ticked row puts its entry in use.
// The reactions (menu: no input; password: no input and input error) are
// chosen from lists of their own beside the grid: such a row is "ticked"
// while one of the operations its list offers is chosen.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/editors/services/custom_service_nodes.h"

namespace customservice {

struct NodeOperationRow {
    int entry = 0;
    std::string label;     // the entry's name
    bool ticked = false;   // the entry is in use
    bool fixed = false;    // a reaction beside the grid (no-input and failure entries)
    std::string password;  // password nodes, rows 0-4
    std::string operation;
    std::string value;
};

struct NodePeriodRow {
    int entry = 0;
    std::string label;
    std::string name;
    std::string from;  // "HH:MM" (time) or "D Mon" (date), or the not-set text
    std::string to;
    bool timesEditable = true;  // false for the rest of the day
};

struct NodePageFailure {
    // kField: a control outside the grids, named by its dialog id (1238 and
    // 1239 the waits, 1246 the invalid-input maximum, 1008 and 1009 the
    // parameters of the reactions).
    enum class Where { kName, kOperations, kPeriods, kField };
    std::string message;  // the translated text
    Where where = Where::kName;
    int row = 0;
    int column = 0;
    int field = 0;
};

struct NodePageContext {
    std::array<bool, kRecords> used{};  // service n + 1 is another node's
    int outsideElsewhere = 0;           // outside-number transfers of the other nodes
    int mailboxDigits = 4;
    // Checks a mailbox or mailbox-group number; the message when it is not one.
    std::function<std::optional<std::string>(const std::string&)> mailboxCheck;
    // The prompt languages a menu can speak (the unit's guidance list, with
    // "none" and the prompt mode first); empty when it cannot be read.
    std::vector<std::string> promptLanguages;
    // The voice-label button: whether the unit is on line, and whether the
    // real-time trace runs (the button is then disabled). Unset: off line, no trace.
    std::function<bool()> isConnected;
    std::function<bool()> traceRunning;
};

// The context of a node's page in a flow: the numbers of the other nodes and
// the outside-number transfers they use.
class CCustomServiceEditor;
NodePageContext MakeNodePageContext(const CCustomServiceEditor& flow, const CFunction& node);

class CNodePageLogic {
public:
    CNodePageLogic(CFunction& node, NodePageContext context);

    // The sixteen operation texts in the order the lists offer them.
    static std::vector<std::string> OperationTexts();
    // The longest parameter the operation takes; 0 when it takes none (the
    // value cell is read-only).
    static int ParameterLength(const std::string& operation, int mailboxDigits);
    int ParameterLength(const std::string& operation) const {
        return ParameterLength(operation, m_context.mailboxDigits);
    }

    // An operation picked in a row: its value is emptied.
    void PickOperation(int row, const std::string& operation);

    // The operations a reaction row's list offers (menu and password no
    // input: the first seven; password input error: the first fifteen).
    std::vector<std::string> ReactionOperations(int row) const;
    // The transfer modes a menu offers, in list order.
    static std::vector<std::string> TransferModes();
    const std::vector<std::string>& PromptLanguages() const { return m_context.promptLanguages; }
    const NodePageContext& Context() const { return m_context; }
    // The voice label of menu and password nodes (prompt kind 4, prompt
    // number = service number - 1): the button is enabled while no real-time
    // trace runs; VoiceLabelRefusal gives the message when the unit is off line.
    bool HasVoiceLabel() const { return Kind() == kNodeMenu || Kind() == kNodePassword; }
    bool VoiceLabelEnabled() const { return HasVoiceLabel() && !(m_context.traceRunning && m_context.traceRunning()); }
    std::optional<std::string> VoiceLabelRefusal() const;
    std::string VoiceLabelTitle() const;
    std::string VoiceLabelHelpTopic() const;
    static constexpr int kVoiceLabelPromptKind = 4;
    int VoiceLabelNumber() const { return m_node.m_number - 1; }

    // Checks every ticked row and the periods in use; on success writes the
    // page into the node and returns nothing, else the first failure (the
    // node unchanged).
    std::optional<NodePageFailure> Apply();

    CFunction& Node() { return m_node; }
    int Kind() const { return m_node.m_kind; }
    bool HasPeriods() const { return m_node.m_kind == kNodeDate || m_node.m_kind == kNodeTime; }

    std::string name;
    std::vector<NodeOperationRow> operations;
    std::vector<NodePeriodRow> periods;
    // Menu and password settings. repetitions 0: none chosen (the default is
    // kept); promptLanguage: the index in PromptLanguages(), -1 none chosen.
    int promptLanguage = -1;
    int repetitions = 0;
    std::string transferMode;  // empty: none chosen
    int firstDigitWait = 6;
    int secondDigitWait = 1;
    int maxInvalid = 3;

private:
    std::optional<NodePageFailure> ApplySettings(CFunction& work);
    std::string ReactionLabel(int entry, const std::string& operation, const std::string& value) const;
    std::optional<std::string> CheckValue(const std::string& operation, std::string& value, int& outsideCount,
                                          int& target) const;

    CFunction& m_node;
    NodePageContext m_context;
};

}  // namespace customservice
