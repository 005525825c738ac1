// The document's prompt customisation block as the prompt pages read and
// change it: recorded sizes, guidance switches, and a prompt's length text.
#pragma once

#include "core/engines/utility.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace prompts {

// Prompt kinds the unit knows.
namespace kind {
constexpr uint32_t kCompanyGreeting = 3;
constexpr uint32_t kCustomServiceMenu = 4;
constexpr uint32_t kMailboxGroup = 5;
constexpr uint32_t kExtensionGroup = 6;
constexpr uint32_t kCallerName = 7;
constexpr uint32_t kGuidanceBase = 16;  // 16 + guidance index 0 to 9
}  // namespace kind

// "%02dmin %02dsec %03dmsec" of a recording's size in bytes: the unit
// stores 505 milliseconds in 2048 bytes (truncated to whole milliseconds).
std::string FormatPromptLength(uint32_t size);

class PromptBlock {
public:
    explicit PromptBlock(PROMPTS_DATA* data) : m_data(data) {}
    bool Valid() const { return m_data != nullptr; }

    // Prompts in each system guidance; shown only when 1 to 2048.
    uint32_t PromptCount() const { return Word(0); }
    bool PromptCountShown() const { return PromptCount() >= 1 && PromptCount() <= 2048; }

    // The size word of a prompt; empty for a kind or number without one.
    static std::optional<size_t> SizeOffset(uint32_t kind, uint32_t number);
    uint32_t Size(uint32_t kind, uint32_t number) const;
    void SetSize(uint32_t kind, uint32_t number, uint32_t size);

    // Switch bit of guidance prompt (g, p).
    bool Switch(uint32_t guidance, uint32_t prompt) const;
    void SetSwitch(uint32_t guidance, uint32_t prompt, bool on);

    uint32_t Word(size_t offset) const;
    void SetWord(size_t offset, uint32_t value);

private:
    PROMPTS_DATA* m_data;
};

}  // namespace prompts
