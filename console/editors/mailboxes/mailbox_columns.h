// Which node of a mailbox each column of the mailbox grid shows, and the cell
// flags its cells get. Templates are kept per (column, row); a whole column's
// template uses row -1. A lookup finds exactly the key asked for: a cell has
// no fall-back to its column.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

class CParametersTree;
class CParametersNode;

namespace mailboxes {
// Grid cell flags (the grid's own).
inline constexpr uint16_t kCellReadOnly = 0x1000;
inline constexpr uint16_t kCellNoPaste = 0x4000;
}  // namespace mailboxes

class CCellTemplateMap {
public:
    struct Entry {
        std::string path;
        uint16_t flags = 0;
    };

    virtual ~CCellTemplateMap() = default;
    void SetCellTemplate(int column, int row, const std::string& path, uint16_t flags);
    void SetColumnTemplate(int column, const std::string& path, uint16_t flags) {
        SetCellTemplate(column, -1, path, flags);
    }
    const Entry* Lookup(int row, int column) const;
    const Entry* LookupColumn(int column) const { return Lookup(-1, column); }

private:
    static uint32_t Key(int column, int row) {
        return (static_cast<uint32_t>(column) & 0xFFFFu) << 16 | (static_cast<uint32_t>(row) & 0xFFFFu);
    }
    std::unordered_map<uint32_t, Entry> m_entries;
};

class CMailboxColumnTable : public CCellTemplateMap {
public:
    CMailboxColumnTable();
    // The node a column shows in a mailbox's tree 0; null when the column has
    // no entry or the tree lacks the node.
    CParametersNode* NodeForColumn(int column, const CParametersTree& tree0) const;
};

// The one table of the program.
const CMailboxColumnTable& MailboxColumnTable();
