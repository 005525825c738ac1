// The counter behind a progress bar and the texts it shows: sizes in bytes,
// KB or MB and the percentage, always with a decimal point.
#pragma once

#include <cstdint>
#include <string>

namespace radurad {

class PercentHelper {
public:
    void SetTotal(uint32_t total) { total_ = total; }
    uint32_t GetTotal() const { return total_; }
    void SetDone(uint32_t done) { done_ = done; }
    uint32_t GetDone() const { return done_; }
    // done * 100 / total, truncated; 0 when total is 0.
    uint32_t GetPercent() const;

    // "n bytes", "x.x KB" or "x.x MB" by size.
    static std::string FormatSize(uint32_t count);
    // Description, done and total sizes, percentage.
    std::string FormatStatus(const std::string& description) const;
    // full: description, done, total (plain numbers), percentage; else
    // "description (p%)...".
    std::string FormatPercent(bool full, const std::string& description) const;

private:
    uint32_t total_ = 0;
    uint32_t done_ = 0;
};

}  // namespace radurad
