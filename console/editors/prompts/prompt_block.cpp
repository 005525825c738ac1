/*
 * Maps prompt kinds and numbers to places in one flat byte block, and reads and writes sizes and
 * switch bits there. SizeOffset holds the layout for sizes, and Size and SetSize go through it to
 * Word and SetWord. A missing block, or a place outside it, reads as 0 or false and ignores
 * writes.
 */
#include "console/editors/prompts/prompt_block.h"

#include <cstdio>

namespace prompts {

namespace {
// One guidance takes 2048 size words and then 2048 switch bits, 8448 bytes in all. Ten of them
// after the leading count word end at 4 + 84480 = 84484, where the single prompts start.
constexpr size_t kGuidanceBlock = 2048 * 4 + 256;
}

// A size of 500000 gives 123291 ms, shown as "02min 03sec 291msec". In 32-bit integers, size * 505
// would overflow from about 8.5 million bytes on.
std::string FormatPromptLength(uint32_t size) {
    // 505 / 2048 is exact in binary: the product is the truncated quotient.
    const auto ms = static_cast<uint32_t>(static_cast<double>(size) * 0.24658203125);
    char text[48];
    std::snprintf(text, sizeof text, "%02umin %02usec %03umsec", ms / 60000, (ms / 1000) % 60, ms % 1000);
    return text;
}

// Kind 17, number 3 lies at 4 + 8448 + 12 = 8464. Kinds 0 to 2 have one word each and ignore the
// number.
std::optional<size_t> PromptBlock::SizeOffset(uint32_t k, uint32_t number) {
    if (k >= kind::kGuidanceBase && k < kind::kGuidanceBase + 10 && number < 2048)
        return 4 + (k - kind::kGuidanceBase) * kGuidanceBlock + number * 4;
    switch (k) {
        case 0:
        case 1:
        case 2:
            return 84484 + k * 4;
        case kind::kCompanyGreeting:
            if (number < 32) return 84496 + number * 4;
            break;
        case kind::kCustomServiceMenu:
            // 100 is included: 101 words from 84624 end at 85028, where the next table starts.
            if (number <= 100) return 84624 + number * 4;
            break;
        case kind::kMailboxGroup:
            if (number < 20) return 85028 + number * 4;
            break;
        case kind::kExtensionGroup:
            if (number < 20) return 85108 + number * 4;
            break;
        case kind::kCallerName:
            if (number < 200) return 85188 + number * 4;
            break;
        default:
            break;
    }
    return std::nullopt;
}

// The word is stored low byte first and put together byte by byte, so neither alignment nor the
// machine's byte order matters.
uint32_t PromptBlock::Word(size_t offset) const {
    if (!m_data || offset + 4 > sizeof m_data->data) return 0;
    const unsigned char* p = m_data->data + offset;
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void PromptBlock::SetWord(size_t offset, uint32_t value) {
    if (!m_data || offset + 4 > sizeof m_data->data) return;
    unsigned char* p = m_data->data + offset;
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}

// A prompt without a size word reads as 0, just like one without a recording.
uint32_t PromptBlock::Size(uint32_t kind, uint32_t number) const {
    const auto at = SizeOffset(kind, number);
    return at ? Word(*at) : 0;
}

void PromptBlock::SetSize(uint32_t kind, uint32_t number, uint32_t size) {
    if (const auto at = SizeOffset(kind, number)) SetWord(*at, size);
}

// The bits start at 8196, after the count word and the first guidance's 2048 sizes. Guidance 1,
// prompt 10 is bit 2 of byte 8196 + 8448 + 1 = 16645.
bool PromptBlock::Switch(uint32_t guidance, uint32_t prompt) const {
    if (!m_data || guidance >= 10 || prompt >= 2048) return false;
    return (m_data->data[8196 + guidance * kGuidanceBlock + prompt / 8] >> (prompt % 8)) & 1;
}

void PromptBlock::SetSwitch(uint32_t guidance, uint32_t prompt, bool on) {
    if (!m_data || guidance >= 10 || prompt >= 2048) return;
    unsigned char& byte = m_data->data[8196 + guidance * kGuidanceBlock + prompt / 8];
    const auto bit = static_cast<unsigned char>(1u << (prompt % 8));
    byte = on ? static_cast<unsigned char>(byte | bit) : static_cast<unsigned char>(byte & ~bit);
}

}  // namespace prompts
