// A description of a report list's columns by their titles: which exist, which
// are shown, widths, formats and the sort column. It builds a list's columns,
// reads them back, shows or hides single columns, writes cells by column title,
// and stores itself as one binary value of the application's profile.
//
// Stored form (after the serialisable base's version 101): entry count, sort
// column title, sort ascending, then per entry visible, format, width, title,
// data (integers 32-bit little-endian, texts as a 32-bit length and the bytes).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "outside/templates/serializable.h"

class QStandardItemModel;

namespace controls {

// The list control as the set sees it.
class ColumnListAccess {
public:
    virtual ~ColumnListAccess() = default;
    virtual int ColumnCount() const = 0;
    virtual void InsertColumn(int index, const std::string& title, int format, int width) = 0;
    virtual void DeleteColumn(int index) = 0;
    virtual bool GetColumn(int index, std::string& title, int& format, int& width) const = 0;
    virtual void SetCellText(int item, int column, const std::string& text) = 0;
    virtual void SetRedraw(bool) {}
    // Lists that fetch their cells on demand are repainted after a column change.
    virtual bool IsOwnerData() const { return false; }
    virtual void InvalidateAll() {}
};

// ColumnListAccess over a QStandardItemModel: titles in the horizontal header,
// the width in Qt::SizeHintRole and the format in Qt::UserRole of the header.
std::unique_ptr<ColumnListAccess> ColumnsOfModel(QStandardItemModel* model);

struct ColumnEntry {
    std::string title;
    bool visible = true;
    int32_t width = 0;
    int32_t format = 0;
    int32_t data = 0;
    int32_t index = -1;  // position among the visible entries once placed
};

class CColumnSet : public CSerializableObject {
public:
    static constexpr int32_t kVersion = 101;
    CColumnSet() : CSerializableObject(kVersion) {}

    void AddColumn(const std::string& title, int width, int format, bool visible, int data);
    void ApplyTo(ColumnListAccess& list);
    void ReadFrom(ColumnListAccess& list);
    bool ShowColumn(ColumnListAccess& list, const std::string& title, bool show);
    bool SetCellText(ColumnListAccess& list, int item, const std::string& title, const std::string& text);
    int FindColumn(const std::string& title, bool ignoreCase);
    ColumnEntry* GetColumn(const std::string& title, bool ignoreCase);
    ColumnEntry* GetVisibleColumn(int n);
    std::string GetVisibleTitle(int n);
    void SetAllVisible(bool visible);
    bool ToggleSort(const std::string& title);

    bool Serialize(IStream* stream, bool store) override;
    void SaveToProfile(const std::string& section, const std::string& entry);
    bool LoadFromProfile(const std::string& section, const std::string& entry);

    const std::vector<ColumnEntry>& Entries() const { return m_entries; }
    const std::string& SortColumn() const { return m_sortColumn; }
    bool SortAscending() const { return m_sortAscending; }

private:
    std::vector<ColumnEntry> m_entries;
    std::string m_sortColumn;
    bool m_sortAscending = true;
};

}  // namespace controls
