// Feeds arbitrary bytes to the language-source parser and to the compiled-file reader.
// The first byte chooses: 0 source (and a round trip of what parses), 1 compiled file
// as given, 2 compiled file with its checksum made right (reaches the layout checks).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "outside/mlengine/langfile.h"

using namespace mlengine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0] % 3;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    LangData parsed, read;
    std::string error;
    if (mode == 0) {
        if (!ParseLanguageSource(bytes, parsed, error)) return 0;
        const std::string compiled = SerializeLanguageData(parsed);
        if (!ParseCompiledLanguage(compiled, read, error)) std::abort();
        if (read.sections.size() != parsed.sections.size() || read.IdCount() != parsed.IdCount() ||
            read.primaryLanguage != parsed.primaryLanguage || read.subLanguage != parsed.subLanguage)
            std::abort();
        for (size_t s = 0; s < parsed.sections.size(); ++s) {
            const auto& a = parsed.sections[s];
            const auto& b = read.sections[s];
            if (a.name != b.name || a.entries.size() != b.entries.size()) std::abort();
            for (size_t e = 0; e < a.entries.size(); ++e)
                if (a.entries[e].key != b.entries[e].key || a.entries[e].text != b.entries[e].text) std::abort();
        }
        return 0;
    }
    if (mode == 2 && bytes.size() >= 36) {
        const uint32_t crc = CompiledLanguageChecksum(bytes);
        for (int i = 0; i < 4; ++i) bytes[32 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    }
    if (ParseCompiledLanguage(bytes, read, error)) {
        // Whatever is accepted must be usable: every index points into the data.
        for (const LangSection& section : read.sections) {
            for (const LangEntry& entry : section.entries) {
                const LangEntry* first = read.FindId(entry.key);
                if (!first || first->key != entry.key || read.Find(section.name, entry.key) != &entry) std::abort();
            }
        }
    }
    return 0;
}
