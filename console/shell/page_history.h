// The Back/Forward history of the page ids a document window has shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace radurad {

class PageHistory {
public:
    explicit PageHistory(size_t limit = 10) : limit_(limit) {}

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

    const std::vector<int32_t>& entries() const { return list_; }
    // Index of the current entry, -1 while the list is empty.
    int current() const { return cur_; }

private:
    std::vector<int32_t> list_;
    int cur_ = -1;
    size_t limit_;
};

}  // namespace radurad
