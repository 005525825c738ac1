// The Back/Forward history of the page ids a document window has shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace radurad {

class PageHistory {
public:
    explicit PageHistory(size_t limit = 10) : m_limit(limit) {}

    // Enters id after the current entry, dropping every entry after it;
    // false (nothing changes) when id is the current entry already.
    bool Push(int32_t id);
    // Removes every entry of id (-1: the current entry's id) and answers the
    // page to show next: the one after the current entry, else the one before
    // it, else -1.
    int32_t Remove(int32_t id);
    bool CanGoBack() const;
    bool CanGoForward() const;
    // Move the current entry; call only when the matching Can... is true.
    int32_t GoBack();
    int32_t GoForward();

    const std::vector<int32_t>& entries() const { return m_list; }
    // Index of the current entry, -1 while the list is empty.
    int current() const { return m_cur; }

private:
    std::vector<int32_t> m_list;
    int m_cur = -1;
    size_t m_limit;
};

}  // namespace radurad
