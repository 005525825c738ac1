#include "console/shell/page_history.h"

#include <algorithm>

namespace radurad {

bool PageHistory::Push(int32_t id) {
    if (!m_list.empty() && m_list[static_cast<size_t>(m_cur)] == id) return false;
    if (!m_list.empty() && m_cur + 1 < static_cast<int>(m_list.size()) && m_list.size() > 1)
        m_list.erase(m_list.begin() + m_cur + 1, m_list.end());
    m_list.push_back(id);
    if (m_list.size() > m_limit) m_list.erase(m_list.begin());
    m_cur = static_cast<int>(m_list.size()) - 1;
    return true;
}

bool PageHistory::CanGoBack() const {
    return m_list.size() > 1 && m_cur > 0;
}

bool PageHistory::CanGoForward() const {
    return m_list.size() > 1 && m_cur + 1 < static_cast<int>(m_list.size());
}

int32_t PageHistory::GoBack() {
    if (m_cur > 0) --m_cur;
    return m_list.empty() ? -1 : m_list[static_cast<size_t>(m_cur)];
}

int32_t PageHistory::GoForward() {
    if (m_cur + 1 < static_cast<int>(m_list.size())) ++m_cur;
    return m_list.empty() ? -1 : m_list[static_cast<size_t>(m_cur)];
}

int32_t PageHistory::Remove(int32_t id) {
    if (m_list.empty()) return -1;
    if (id == -1) id = m_list[static_cast<size_t>(m_cur)];

    int32_t next = -1;
    if (CanGoForward())
        next = GoForward();
    else if (CanGoBack())
        next = GoBack();

    // Remove every entry of id, keeping the current position on the same
    // surviving entry (or on the entry that slid into its place).
    std::vector<int32_t> kept;
    int newCur = -1;
    for (size_t i = 0; i < m_list.size(); ++i) {
        if (static_cast<int>(i) == m_cur) newCur = static_cast<int>(kept.size());
        if (m_list[i] != id) kept.push_back(m_list[i]);
    }
    m_list.swap(kept);
    if (m_list.empty()) {
        m_cur = -1;
        return -1;
    }
    m_cur = std::min(newCur, static_cast<int>(m_list.size()) - 1);

    if (next != -1) {
        while (m_cur > 0 && m_list[static_cast<size_t>(m_cur - 1)] == m_list[static_cast<size_t>(m_cur)]) --m_cur;
    }
    // Reduce each run of equal neighbours to its first entry; the current
    // entry stays on the first of its run.
    std::vector<int32_t> merged;
    int mergedCur = 0;
    for (size_t i = 0; i < m_list.size(); ++i) {
        const bool dup = !merged.empty() && merged.back() == m_list[i];
        if (!dup) merged.push_back(m_list[i]);
        if (static_cast<int>(i) == m_cur) mergedCur = static_cast<int>(merged.size()) - 1;
    }
    m_list.swap(merged);
    m_cur = mergedCur;
    return next;
}

}  // namespace radurad
