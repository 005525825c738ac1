// Language files: the UTF-8 source form and the engine's compiled binary form.
//
// Source (lang/*.txt), one item per line (LF or CR LF; a UTF-8 byte-order mark is
// skipped):
//   ; comment                     lines starting with ";" (after blanks) are comments
//                                 blank lines are ignored
//   [Section.Name]                starts (or continues) a section
//   key<TAB>text                  an entry; a run of tabs separates key and text;
//                                 the text may use the escapes \n \t \\ (nothing else)
// Keys hold no blanks or control characters. Entries before the first section line
// belong to the section "". Its LANGUAGE_CODE and SUBLANGUAGE_CODE entries are the
// Windows language ids of the file (decimal). A section may be continued by a later
// line naming it again; its entries keep file order. A key given twice in one section
// is an error.
//
// Compiled form (little-endian):
//   0   8 bytes  magic "VPMLLNG\x1a"
//   8   u32      format version (1)
//   12  u32      primary language id
//   16  u32      sublanguage id
//   20  u32      section count
//   24  u32      entry count
//   28  u32      string-area size
//   32  u32      CRC-32 of the whole file, this field taken as zero
//   36  sections: count x {u32 name offset, u32 name length, u32 first entry, u32 entry count}
//       entries:  count x {u32 key offset, u32 key length, u32 text offset, u32 text length}
//       string area (offsets are relative to its start)
// Sections cover the entries in order without gaps. The file size must match exactly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mlengine {

// Largest source or compiled file the engine reads.
constexpr size_t kMaxLanguageFileSize = 64u * 1024u * 1024u;

// Keys, texts and names are views into the LangData that holds them (its bytes).
struct LangEntry {
    std::string_view key;
    std::string_view text;
};

struct LangSection {
    std::string_view name;
    std::span<const LangEntry> entries;  // file order
    uint32_t firstEntry = 0;             // index of entries[0] in LangData::entries
};

// A parsed language file. It holds its strings itself, so it moves but does not copy.
struct LangData {
    LangData() = default;
    LangData(LangData&&) noexcept = default;
    LangData& operator=(LangData&&) noexcept = default;
    LangData(const LangData&) = delete;
    LangData& operator=(const LangData&) = delete;

    int32_t primaryLanguage = 0;
    int32_t subLanguage = 0;
    std::vector<LangSection> sections;  // order of first appearance
    std::vector<LangEntry> entries;     // every entry, section after section
    std::unordered_map<std::string_view, uint32_t> sectionIndex;

    const LangSection* FindSection(std::string_view name) const;
    // The entry of key in the section at sectionNo.
    const LangEntry* FindInSection(uint32_t sectionNo, std::string_view key) const;
    const LangEntry* Find(std::string_view section, std::string_view key) const;
    // The first entry of an id name: sections in order of first appearance, entries
    // in file order.
    const LangEntry* FindId(std::string_view idName) const;
    // How many distinct id names there are.
    size_t IdCount() const { return idCount; }

    // The bytes the views point into; owned here, never moved once filled.
    std::unique_ptr<char[]> bytes;

    // Open-addressing indexes of entries: by (section, key) and by key alone (its
    // first entry). A slot holds the entry's index + 1 (0: free).
    std::vector<uint32_t> keySlots;
    std::vector<uint32_t> idSlots;
    size_t idCount = 0;
};

// Parses a source. On failure returns false and sets error to "line N: reason".
bool ParseLanguageSource(std::string_view bytes, LangData& out, std::string& error);

std::string SerializeLanguageData(const LangData& data);

// Parses the compiled form, keeping a copy of the bytes in out. On failure returns
// false with a reason; never reads outside the buffer and never allocates more than
// the buffer's size implies.
bool ParseCompiledLanguage(std::string_view bytes, LangData& out, std::string& error);

// The checksum of a compiled file: CRC-32 (IEEE) of the whole file with its checksum
// field taken as zero. The file must hold at least the header.
uint32_t CompiledLanguageChecksum(std::string_view file);

// True when the bytes are valid UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);

// Reads a whole file of at most maxSize bytes. Returns a Status (0, kErrorCannotRead,
// kErrorTooLarge).
int32_t ReadWholeFile(const std::string& path, size_t maxSize, std::string& out, std::string& error);

// Writes bytes to a temporary file beside path and renames it into place.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error);

// The path itself when it exists; else the entry of its folder whose name matches the
// last component ignoring ASCII case (language files are found case-insensitively);
// else the path unchanged.
std::string ResolvePathIgnoringCase(const std::string& path);

// Compiles a source file into a compiled file: the whole job of CompileLanguageFile.
int32_t CompileLanguageSourceFile(const std::string& sourcePath, const std::string& compiledPath, std::string& error);

// Loads a compiled file.
int32_t LoadCompiledLanguageFile(const std::string& path, LangData& out, std::string& error);

}  // namespace mlengine
