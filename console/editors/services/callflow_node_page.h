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
    bool fixed = false;    // always in use (no-input and failure entries)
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
    enum class Where { kName, kOperations, kPeriods };
    std::string message;  // the translated text
    Where where = Where::kName;
    int row = 0;
    int column = 0;
};

struct NodePageContext {
    std::array<bool, kRecords> used{};  // service n + 1 is another node's
    int outsideElsewhere = 0;           // outside-number transfers of the other nodes
    int mailboxDigits = 4;
    // Checks a mailbox or mailbox-group number; the message when it is not one.
    std::function<std::optional<std::string>(const std::string&)> mailboxCheck;
};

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

    // Checks every ticked row and the periods in use; on success writes the
    // page into the node and returns nothing, else the first failure (the
    // node unchanged).
    std::optional<NodePageFailure> Apply();

    // The key of the sheet's page title ("CAPTION" of the page's dialog section).
    static const char* DialogSection(int kind);

    CFunction& Node() { return m_node; }
    int Kind() const { return m_node.m_kind; }
    bool HasPeriods() const { return m_node.m_kind == kNodeDate || m_node.m_kind == kNodeTime; }

    std::string name;
    std::vector<NodeOperationRow> operations;
    std::vector<NodePeriodRow> periods;

private:
    std::optional<std::string> CheckValue(const std::string& operation, std::string& value, int& outsideCount,
                                          int& target) const;

    CFunction& m_node;
    NodePageContext m_context;
};

}  // namespace customservice
