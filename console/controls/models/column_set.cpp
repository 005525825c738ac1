/*
 * Keeps an ordered set of column descriptions, hidden ones included, in step with a list control
 * reached through ColumnListAccess. ApplyTo rebuilds the list from the entries, ReadFrom takes the
 * list's state back, and ShowColumn changes a single column in both. Lookups by title go through
 * FindColumn, which also refreshes the entry's column index. The set can be stored in a stream,
 * and through that in the application profile.
 */
#include "console/controls/models/column_set.h"

#include <QStandardItemModel>

#include <strings.h>

#include "console/common/registry_profile.h"

namespace controls {

namespace {

bool SameTitle(const std::string& a, const std::string& b, bool ignoreCase) {
    return ignoreCase ? strcasecmp(a.c_str(), b.c_str()) == 0 : a == b;
}

class ModelColumns : public ColumnListAccess {
public:
    explicit ModelColumns(QStandardItemModel* model) : m_model(model) {}
    int ColumnCount() const override { return m_model->columnCount(); }
    void InsertColumn(int index, const std::string& title, int format, int width) override {
        m_model->insertColumn(index);
        m_model->setHeaderData(index, Qt::Horizontal, QString::fromStdString(title));
        // The model has no column width or format of its own, so both travel in header roles;
        // GetColumn must read these same roles.
        m_model->setHeaderData(index, Qt::Horizontal, QSize(width, 0), Qt::SizeHintRole);
        m_model->setHeaderData(index, Qt::Horizontal, format, Qt::UserRole);
    }
    void DeleteColumn(int index) override { m_model->removeColumn(index); }
    bool GetColumn(int index, std::string& title, int& format, int& width) const override {
        if (index < 0 || index >= m_model->columnCount()) return false;
        title = m_model->headerData(index, Qt::Horizontal).toString().left(255).toStdString();
        format = m_model->headerData(index, Qt::Horizontal, Qt::UserRole).toInt();
        width = m_model->headerData(index, Qt::Horizontal, Qt::SizeHintRole).toSize().width();
        return true;
    }
    void SetCellText(int item, int column, const std::string& text) override {
        if (item < 0 || column < 0 || column >= m_model->columnCount()) return;
        // Cells outside the model are ignored, so the text never adds rows.
        if (item >= m_model->rowCount()) return;
        m_model->setData(m_model->index(item, column), QString::fromStdString(text));
    }

private:
    QStandardItemModel* m_model;
};

}  // namespace

std::unique_ptr<ColumnListAccess> ColumnsOfModel(QStandardItemModel* model) {
    // The adapter does not own the model, which must outlive it.
    return std::make_unique<ModelColumns>(model);
}

void CColumnSet::AddColumn(const std::string& title, int width, int format, bool visible, int data) {
    // The index stays -1 until the column is applied, read back or looked up by title.
    m_entries.push_back(ColumnEntry{title, visible, width, format, data, -1});
}

void CColumnSet::ApplyTo(ColumnListAccess& list) {
    list.SetRedraw(false);
    while (list.ColumnCount() > 0) list.DeleteColumn(0);
    int i = 0;
    for (ColumnEntry& e : m_entries) {
        if (!e.visible) continue;
        list.InsertColumn(i, e.title, e.format, e.width);
        // Only visible entries use up a position: with the middle one of three hidden, the others
        // get 0 and 1, and the hidden one keeps its old index.
        e.index = i++;
    }
    list.SetRedraw(true);
}

void CColumnSet::ReadFrom(ColumnListAccess& list) {
    // Everything is hidden first, so entries without a matching column in the list end up hidden.
    // Columns whose title is unknown to the set are skipped.
    for (ColumnEntry& e : m_entries) e.visible = false;
    for (int n = 0; n < list.ColumnCount(); ++n) {
        std::string title;
        int format = 0;
        int width = 0;
        if (!list.GetColumn(n, title, format, width)) continue;
        if (ColumnEntry* e = GetColumn(title, true)) {
            e->visible = true;
            // Replaces the index that GetColumn has just worked out, since that counts only the
            // entries marked visible so far in this loop.
            e->index = n;
            e->width = width;
            e->format = format;
        }
    }
}

bool CColumnSet::ShowColumn(ColumnListAccess& list, const std::string& title, bool show) {
    // The lookup also sets the index to the number of visible entries before this one, the right
    // place for both inserting and deleting. With A and C shown and B hidden, B goes in at 1. This
    // holds only while the list shows its columns in entry order.
    ColumnEntry* e = GetColumn(title, true);
    if (!e || e->visible == show) return false;
    if (show) {
        list.InsertColumn(e->index, e->title, e->format, e->width);
        e->visible = true;
    } else {
        list.DeleteColumn(e->index);
        e->visible = false;
    }
    // An owner-data list keeps no cell texts of its own, so its rows must be drawn again.
    if (list.IsOwnerData()) list.InvalidateAll();
    return true;
}

bool CColumnSet::SetCellText(ColumnListAccess& list, int item, const std::string& title, const std::string& text) {
    ColumnEntry* e = GetColumn(title, true);
    if (!e) return false;
    list.SetCellText(item, e->index, text);
    return true;
}

int CColumnSet::FindColumn(const std::string& title, bool ignoreCase) {
    int visibleBefore = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        ColumnEntry& e = m_entries[i];
        if (SameTitle(e.title, title, ignoreCase)) {
            // Written even for a hidden entry, where it is the position the column would take.
            // With duplicate titles the first entry wins.
            e.index = visibleBefore;
            return static_cast<int>(i);
        }
        if (e.visible) ++visibleBefore;
    }
    return -1;
}

ColumnEntry* CColumnSet::GetColumn(const std::string& title, bool ignoreCase) {
    const int i = FindColumn(title, ignoreCase);
    // Points into the vector, so adding columns or loading the set makes it invalid.
    return i < 0 ? nullptr : &m_entries[size_t(i)];
}

ColumnEntry* CColumnSet::GetVisibleColumn(int n) {
    for (ColumnEntry& e : m_entries)
        if (e.visible && n-- == 0) return &e;
    return nullptr;
}

std::string CColumnSet::GetVisibleTitle(int n) {
    const ColumnEntry* e = GetVisibleColumn(n);
    return e ? e->title : std::string();
}

void CColumnSet::SetAllVisible(bool visible) {
    // Changes the flags only; the list follows at the next ApplyTo.
    for (ColumnEntry& e : m_entries) e.visible = visible;
}

bool CColumnSet::ToggleSort(const std::string& title) {
    if (title == m_sortColumn) {
        m_sortAscending = !m_sortAscending;
    } else {
        // A newly chosen column starts ascending; only a repeated call with the same title
        // reverses it.
        m_sortColumn = title;
        m_sortAscending = true;
    }
    return m_sortAscending;
}

bool CColumnSet::Serialize(IStream* stream, bool store) {
    if (!stream) return false;
    try {
        if (!CSerializableObject::Serialize(stream, store)) return false;
        CMemoryStream s(stream);
        if (store) {
            // This field order is the stored format, and the reading branch below must mirror it.
            // The column index is not stored, as it can be derived from the visible flags.
            s.WriteInt(static_cast<int32_t>(m_entries.size())).WriteString(m_sortColumn).WriteInt(m_sortAscending);
            for (const ColumnEntry& e : m_entries)
                s.WriteInt(e.visible).WriteInt(e.format).WriteInt(e.width).WriteString(e.title).WriteInt(e.data);
            return true;
        }
        // Loading replaces the entries in place, so after a later failure the set holds only what
        // was read up to then.
        m_entries.clear();
        int32_t count = 0;
        int32_t ascending = 1;
        s.ReadInt(count).ReadString(m_sortColumn).ReadInt(ascending);
        m_sortAscending = ascending != 0;
        // Each entry takes at least 20 bytes: a count beyond what is left is refused.
        const uint32_t left = s.GetSize() > s.GetPosition() ? s.GetSize() - s.GetPosition() : 0;
        // Dividing the remaining size avoids the overflow that count * 20 could cause: with 100
        // bytes left, at most 5 entries are accepted.
        if (count < 0 || static_cast<uint32_t>(count) > left / 20) return false;
        for (int32_t i = 0; i < count; ++i) {
            ColumnEntry e;
            int32_t visible = 0;
            s.ReadInt(visible).ReadInt(e.format).ReadInt(e.width).ReadString(e.title).ReadInt(e.data);
            e.visible = visible != 0;
            m_entries.push_back(std::move(e));
        }
        return true;
    } catch (int) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void CColumnSet::SaveToProfile(const std::string& section, const std::string& entry) {
    CMemoryStream s(true);
    // When saving to the stream fails, the value already in the profile stays as it is.
    if (s.IsNull() || !Save(s.GetStream())) return;
    radurad::AppProfile().WriteProfileBinary(section, entry, s.GetContent());
}

bool CColumnSet::LoadFromProfile(const std::string& section, const std::string& entry) {
    std::vector<uint8_t> bytes;
    if (!radurad::AppProfile().GetProfileBinary(section, entry, bytes) || bytes.empty()) return false;
    CMemoryStream s(true);
    if (s.IsNull() || s.Write(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size()) return false;
    // Writing leaves the position behind the last byte, so without this step the load would find
    // nothing to read.
    s.SeekToBegin();
    return Load(s.GetStream());
}

}  // namespace controls
