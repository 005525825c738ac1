// The counter behind a progress bar and the texts it shows: sizes in bytes,
// KB or MB and the percentage, always with a decimal point.
#pragma once

#include <cstdint>
#include <string>

namespace radurad {

class PercentHelper {
public:
    void SetTotal(uint32_t total) { m_total = total; }
    uint32_t GetTotal() const { return m_total; }
    void SetDone(uint32_t done) { m_done = done; }
    uint32_t GetDone() const { return m_done; }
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
    uint32_t m_total = 0;
    uint32_t m_done = 0;
};

}  // namespace radurad
