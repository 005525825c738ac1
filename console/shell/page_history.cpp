#include "console/shell/page_history.h"

#include <algorithm>

namespace radurad {

bool PageHistory::Push(int32_t id) {
    if (!list_.empty() && list_[static_cast<size_t>(cur_)] == id) return false;
    if (!list_.empty() && cur_ + 1 < static_cast<int>(list_.size()) && list_.size() > 1)
        list_.erase(list_.begin() + cur_ + 1, list_.end());
    list_.push_back(id);
    if (list_.size() > limit_) list_.erase(list_.begin());
    cur_ = static_cast<int>(list_.size()) - 1;
    return true;
}

bool PageHistory::CanGoBack() const {
    return list_.size() > 1 && cur_ > 0;
}

bool PageHistory::CanGoForward() const {
    return list_.size() > 1 && cur_ + 1 < static_cast<int>(list_.size());
}

int32_t PageHistory::GoBack() {
    if (cur_ > 0) --cur_;
    return list_.empty() ? -1 : list_[static_cast<size_t>(cur_)];
}

int32_t PageHistory::GoForward() {
    if (cur_ + 1 < static_cast<int>(list_.size())) ++cur_;
    return list_.empty() ? -1 : list_[static_cast<size_t>(cur_)];
}

int32_t PageHistory::Remove(int32_t id) {
    if (list_.empty()) return -1;
    if (id == -1) id = list_[static_cast<size_t>(cur_)];

    int32_t next = -1;
    if (CanGoForward())
        next = GoForward();
    else if (CanGoBack())
        next = GoBack();

    // Remove every entry of id, keeping the current position on the same
    // surviving entry (or on the entry that slid into its place).
    std::vector<int32_t> kept;
    int newCur = -1;
    for (size_t i = 0; i < list_.size(); ++i) {
        if (static_cast<int>(i) == cur_) newCur = static_cast<int>(kept.size());
        if (list_[i] != id) kept.push_back(list_[i]);
    }
    list_.swap(kept);
    if (list_.empty()) {
        cur_ = -1;
        return -1;
    }
    cur_ = std::min(newCur, static_cast<int>(list_.size()) - 1);

    if (next != -1) {
        while (cur_ > 0 && list_[static_cast<size_t>(cur_ - 1)] == list_[static_cast<size_t>(cur_)]) --cur_;
    }
    // Reduce each run of equal neighbours to its first entry; the current
    // entry stays on the first of its run.
    std::vector<int32_t> merged;
    int mergedCur = 0;
    for (size_t i = 0; i < list_.size(); ++i) {
        const bool dup = !merged.empty() && merged.back() == list_[i];
        if (!dup) merged.push_back(list_[i]);
        if (static_cast<int>(i) == cur_) mergedCur = static_cast<int>(merged.size()) - 1;
    }
    list_.swap(merged);
    cur_ = mergedCur;
    return next;
}

}  // namespace radurad
