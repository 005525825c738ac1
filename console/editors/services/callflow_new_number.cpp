/*
 * Lists the service numbers that are still free for a node and writes a chosen one into it. Both
 * the list and Accept consult the same used table, so a typed number meets the same limits as an
 * offered one.
 */
#include "console/editors/services/callflow_new_number.h"

#include <cctype>

namespace customservice {

std::vector<std::string> CNewNumberLogic::OfferedNumbers() const {
    std::vector<std::string> numbers;
    for (int n = 1; n <= kRecords; ++n)
        if (!m_used[static_cast<std::size_t>(n - 1)]) numbers.push_back(std::to_string(n));
    return numbers;
}

int CNewNumberLogic::PreselectedIndex() const {
    const std::string own = std::to_string(m_node.m_number);
    const std::vector<std::string> numbers = OfferedNumbers();
    // The list ascends, so an exact match comes before longer numbers with the same start: "1" is
    // found before "10".
    for (std::size_t i = 0; i < numbers.size(); ++i)
        if (numbers[i].rfind(own, 0) == 0) return static_cast<int>(i);
    return -1;
}

bool CNewNumberLogic::Accept(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    long value = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // Stopping once the value passes kRecords keeps a long digit string from overflowing.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value <= kRecords; ++i)
        value = value * 10 + (text[i] - '0');
    if (negative) value = -value;
    if (value < 1 || value > kRecords || m_used[static_cast<std::size_t>(value - 1)]) return false;
    m_node.m_number = static_cast<int>(value);
    return true;
}

}  // namespace customservice
