/*
 * Holds the entries through unique pointers, so a pointer returned by Add stays valid while the
 * set grows, until Clear.
 */
#include "console/schema/date_list_set.h"

void CDateListSet::Clear() {
    for (auto& entry : m_entries) {
        entry->dates.clear();
        entry->tree.DeleteAllItems();
    }
    m_entries.clear();
}

CDateListEntry* CDateListSet::Add(std::unique_ptr<CDateListEntry> entry) {
    if (!entry) return nullptr;
    m_entries.push_back(std::move(entry));
    return m_entries.back().get();
}
