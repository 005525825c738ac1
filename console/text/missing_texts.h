// The record of the texts a lookup could not give. A lookup that finds no
// text returns a marker ("*** <key> not found ***") that then shows in a
// window, a report or a message. When the environment variable
// VP_MISSING_TEXTS_LOG names a file, every such lookup appends a line
// "<section>\t<key>" to it (the section empty for a lookup by id name or
// number), so that a test finds every marker its windows showed without
// reading them. Without the variable nothing is written.
//
// A lookup that only probes for a text, and shows something of its own when
// there is none (the toolkit's button text, the program's name), holds a
// ProbingTexts on its thread while it asks.
//
// Header only: the schema's lookups use it too, below the text layer.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>

namespace text {

inline constexpr const char* kMissingTextsLogVariable = "VP_MISSING_TEXTS_LOG";

namespace detail {
inline thread_local int g_probingTexts = 0;
inline std::mutex& MissingTextsLock() {
    static std::mutex lock;
    return lock;
}
}  // namespace detail

class ProbingTexts {
public:
    ProbingTexts() { ++detail::g_probingTexts; }
    ~ProbingTexts() { --detail::g_probingTexts; }
    ProbingTexts(const ProbingTexts&) = delete;
    ProbingTexts& operator=(const ProbingTexts&) = delete;
};

inline void RecordMissingText(std::string_view section, std::string_view key) {
    if (detail::g_probingTexts > 0) return;
    const char* path = std::getenv(kMissingTextsLogVariable);
    if (!path || !*path) return;
    const std::string line = std::string(section) + "\t" + std::string(key) + "\n";
    const std::lock_guard<std::mutex> guard(detail::MissingTextsLock());
    if (std::FILE* f = std::fopen(path, "ae")) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
    }
}

}  // namespace text
