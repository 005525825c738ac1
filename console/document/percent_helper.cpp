/*
 * Turns a done and a total count into progress texts, with sizes cut to one decimal. The wording
 * comes from translated texts, except the short percentage form, which is put together here.
 */
#include "console/document/percent_helper.h"

#include "console/text/text_format.h"

namespace radurad {

namespace {
// One decimal, always with a point whatever the process locale says.
std::string OneDecimal(double value) {
    // Cut, not rounded: 1048575 bytes are 1023.999 KB, give 10239 tenths and show as "1023.9",
    // never as "1024.0" KB.
    const auto tenths = static_cast<unsigned long long>(value * 10.0);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}
}  // namespace

uint32_t PercentHelper::GetPercent() const {
    if (m_total == 0) return 0;
    // Multiplied as double because done * 100 overflows 32 bits above 42949672. A done count
    // beyond the total gives more than 100.
    return static_cast<uint32_t>(static_cast<double>(m_done) * 100.0 / static_cast<double>(m_total));
}

std::string PercentHelper::FormatSize(uint32_t count) {
    if (count < 1024) return text::FormatTranslatedText("IDMessage1PercentHelper_h_01", {count});
    if (count < 1048576)
        return text::FormatTranslatedText("IDMessage1PercentHelper_h_02", {OneDecimal(count / 1024.0)});
    return text::FormatTranslatedText("IDMessage1PercentHelper_h_03", {OneDecimal(count / 1048576.0)});
}

std::string PercentHelper::FormatStatus(const std::string& description) const {
    return text::FormatTranslatedText("IDMessage1PercentHelper_h_04",
                                      {description, FormatSize(m_done), FormatSize(m_total), GetPercent()});
}

std::string PercentHelper::FormatPercent(bool full, const std::string& description) const {
    if (full)
        return text::FormatTranslatedText("IDMessage1PercentHelper_h_05", {description, m_done, m_total, GetPercent()});
    return description + " (" + std::to_string(GetPercent()) + "%)...";
}

}  // namespace radurad
