/*
 * Reads texts grouped by section from a line-based source, writes them as a checksummed binary
 * file, and loads that file back for lookup by key. Both parsers end in the same shape: one byte
 * block owned by LangData, views into it for names, keys and texts, entries laid out section by
 * section, and two hash tables filled by BuildIndexes. The hash tables are not part of the binary
 * file; they are rebuilt on each load. Compiling goes from parsing through SerializeLanguageData
 * to an atomic write, while loading reads the file straight into the block that is kept. Views and
 * spans point into buffers that LangData holds, so those buffers must not be reallocated once the
 * views exist.
 */
#include "outside/mlengine/langfile.h"

#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "outside/mlengine/mlengine.h"

namespace mlengine {

namespace {

// Compared as eight raw bytes. The array has no terminating NUL, so sizeof gives exactly the
// length that is written and checked.
constexpr char kMagic[8] = {'V', 'P', 'M', 'L', 'L', 'N', 'G', '\x1a'};
constexpr uint32_t kFormatVersion = 1;
// Eight magic bytes and seven 32-bit numbers: version at 8, primary language at 12, sublanguage at
// 16, section count at 20, entry count at 24, string size at 28, checksum at 32. The writer and
// the parser both rely on these offsets.
constexpr size_t kHeaderSize = 36;
// Four 32-bit numbers. A section record holds name offset, name length, first entry and entry
// count; an entry record holds key offset, key length, text offset and text length.
constexpr size_t kRecordSize = 16;
constexpr int32_t kMaxLanguageId = 0xFFFF;

// CRC-32 (IEEE, reflected), eight bytes per step ("slicing by 8").
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

// Table 0 is the usual one-byte table. Table k gives the effect of the same byte followed by k
// zero bytes, which is what lets eight lookups be combined in one step.
constexpr CrcTables MakeCrcTables() {
    CrcTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
        for (size_t k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}

constexpr CrcTables kCrc = MakeCrcTables();

// Takes and returns the raw running state, so a checksum can be built over several pieces. The
// caller does the inversion at the start and at the end.
uint32_t Crc32Update(uint32_t crc, std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    while (n >= 8) {
        // The words are put together by shifts, so the result does not depend on the machine's
        // byte order or on the alignment of p. Only the first four bytes are mixed with the
        // running state.
        const uint32_t lo = crc ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        const uint32_t hi = uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 | uint32_t(p[7]) << 24;
        // The first byte of the group has seven bytes after it and so uses table 7; the last has
        // none and uses table 0.
        crc = kCrc[7][lo & 0xFF] ^ kCrc[6][(lo >> 8) & 0xFF] ^ kCrc[5][(lo >> 16) & 0xFF] ^ kCrc[4][lo >> 24] ^
              kCrc[3][hi & 0xFF] ^ kCrc[2][(hi >> 8) & 0xFF] ^ kCrc[1][(hi >> 16) & 0xFF] ^ kCrc[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    for (; n > 0; --n, ++p) crc = kCrc[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return crc;
}

}  // namespace

// The four bytes of the checksum field count as zeros, so the value is the same before and after
// it is stored in the file. Input shorter than a header gives 0, which is no proof of a match:
// callers check the size first.
uint32_t CompiledLanguageChecksum(std::string_view file) {
    if (file.size() < kHeaderSize) return 0;
    uint32_t crc = Crc32Update(0xFFFFFFFFu, file.substr(0, 32));
    // The length is given explicitly because a view made from the literal alone would end at its
    // first NUL and be empty.
    crc = Crc32Update(crc, std::string_view("\0\0\0\0", 4));
    crc = Crc32Update(crc, file.substr(36));
    return crc ^ 0xFFFFFFFFu;
}

namespace {

// Lowest byte first on every machine: 0x01020304 is appended as 04 03 02 01.
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Does no bounds check: pos + 4 must lie within bytes. The cast to unsigned char keeps a byte such
// as 0xFF from being sign-extended over the higher bits.
uint32_t GetU32(std::string_view bytes, size_t pos) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(static_cast<unsigned char>(bytes[pos + i])) << (8 * i);
    return v;
}

std::string LineError(size_t line, const std::string& reason) {
    return "line " + std::to_string(line) + ": " + reason;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Decodes the escapes of a source text.
bool Unescape(std::string_view raw, std::string& out, std::string& reason) {
    out.clear();
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (i + 1 >= raw.size()) {
            reason = "backslash at the end of the text (write \\\\ for a backslash)";
            return false;
        }
        // Stepping i here consumes the escaped character too, so two backslashes followed by n
        // give a backslash and the letter n, not a line break.
        char e = raw[++i];
        switch (e) {
            case 'n':
                out.push_back('\n');
                break;
            case 't':
                out.push_back('\t');
                break;
            case '\\':
                out.push_back('\\');
                break;
            default:
                reason = std::string("unknown escape \\") + e + " (only \\n, \\t and \\\\ are allowed)";
                return false;
        }
    }
    return true;
}

// Five digits at most keep v at 99999 or below, so the sum cannot overflow before the range check.
// Leading zeros are accepted, as in 00009 for 9. On false, out is left unchanged.
bool ParseLanguageId(const std::string& text, int32_t& out) {
    if (text.empty() || text.size() > 5) return false;
    int32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > kMaxLanguageId) return false;
    out = v;
    return true;
}

// Maps in the whole pages of a fresh block in one call: taken one fault at a time,
// as they are first written, they cost several times more. Nothing else changes;
// where the kernel cannot do it, the pages still come in one by one.
void Prefault(const void* data, size_t size) {
#ifdef MADV_POPULATE_WRITE
    constexpr size_t kWorthIt = 64 * 1024;  // smaller blocks mostly lie in pages already mapped
    if (size < kWorthIt) return;
    const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    // The start is rounded up and the end down, so only pages lying wholly inside the block are
    // touched. With 4096-byte pages, a block at 0x1010 of 0x20000 bytes gives the range 0x2000 to
    // 0x21000.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(page - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)size;
#endif
}

// Only the capacity is prepared; the vector's size stays as it was. Filling it up to count
// elements afterwards causes no reallocation.
template <typename T>
void ReservePrefaulted(std::vector<T>& v, size_t count) {
    v.reserve(count);
    Prefault(v.data(), v.capacity() * sizeof(T));
}

// Folds the upper half of the hash into the lower one, so both take part. The result of std::hash
// may differ between library builds, so these values must not go into the compiled file.
uint32_t HashOf(std::string_view key) {
    const size_t h = std::hash<std::string_view>{}(key);
    return static_cast<uint32_t>(h ^ (h >> 32));
}

// The hash of a key within a section.
uint32_t HashIn(uint32_t sectionNo, uint32_t keyHash) {
    // The section number shifts the starting slot, so a key that occurs in many sections does not
    // pile up in one probe chain. The steps below bring high bits down, since the callers' mask
    // keeps only the low ones.
    uint32_t h = keyHash ^ (sectionNo * 0x9E3779B9u);
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    return h;
}

// Room for count entries at a load of at most two thirds (a power of two).
size_t SlotCountFor(size_t count) {
    // For 10 entries the loop needs at least 15 and stops at 16; for none it stays at 8. There is
    // always at least one empty slot, without which a probe for an absent key would not end.
    size_t n = 8;
    while (n < count + count / 2) n *= 2;
    return n;
}

// Fills the two indexes. On a key given twice in a section returns false with the
// reason.
bool BuildIndexes(LangData& data, std::string& error) {
    // Both tables use linear probing. A slot holds the entry's index plus one, so that 0 can mean
    // empty and entry 0 can still be stored.
    const size_t count = data.entries.size();
    const size_t slots = SlotCountFor(count);
    ReservePrefaulted(data.keySlots, slots);
    ReservePrefaulted(data.idSlots, slots);
    data.keySlots.assign(slots, 0);
    data.idSlots.assign(slots, 0);
    data.idCount = 0;
    const size_t mask = slots - 1;
    // Sections are taken in ascending order, so no later section's entry is in the table yet. That
    // is why the duplicate test needs only a lower bound, while FindInSection must check both
    // ends.
    for (uint32_t s = 0; s < data.sections.size(); ++s) {
        const LangSection& section = data.sections[s];
        for (uint32_t e = section.firstEntry; e < section.firstEntry + section.entries.size(); ++e) {
            const std::string_view key = data.entries[e].key;
            const uint32_t hash = HashOf(key);
            for (size_t i = HashIn(s, hash) & mask;; i = (i + 1) & mask) {
                uint32_t& slot = data.keySlots[i];
                if (slot == 0) {
                    slot = e + 1;
                    break;
                }
                // Entries before this section's first belong to other sections.
                if (slot - 1 >= section.firstEntry && data.entries[slot - 1].key == key) {
                    error = "key '" + std::string(key) + "' given twice in section [" + std::string(section.name) + "]";
                    return false;
                }
            }
            // This table ignores sections. If a key occurs in sections 0 and 2, the entry of
            // section 0 keeps the slot and idCount rises by one only, so it counts distinct keys.
            for (size_t i = hash & mask;; i = (i + 1) & mask) {
                uint32_t& slot = data.idSlots[i];
                if (slot == 0) {
                    slot = e + 1;
                    ++data.idCount;
                    break;
                }
                if (data.entries[slot - 1].key == key) break;  // the first one stays
            }
        }
    }
    return true;
}

}  // namespace

// Names are matched exactly, including case. The pointer refers into this object's own sections
// and is good only until they are replaced or destroyed.
const LangSection* LangData::FindSection(std::string_view name) const {
    auto it = sectionIndex.find(name);
    return it == sectionIndex.end() ? nullptr : &sections[it->second];
}

const LangEntry* LangData::FindInSection(uint32_t sectionNo, std::string_view key) const {
    // An object whose indexes were not built has no slots; the mask below would then wrap around
    // and the probe would read outside the table.
    if (sectionNo >= sections.size() || keySlots.empty()) return nullptr;
    const LangSection& section = sections[sectionNo];
    const size_t mask = keySlots.size() - 1;
    // The hash and the step must match those in BuildIndexes. An empty slot proves the key absent,
    // because entries are not removed from the table once placed.
    for (size_t i = HashIn(sectionNo, HashOf(key)) & mask; keySlots[i] != 0; i = (i + 1) & mask) {
        const uint32_t e = keySlots[i] - 1;
        // All sections share the table, so the probe also meets entries of others. The lower bound
        // is tested first because the unsigned subtraction after it would wrap for an earlier
        // entry.
        if (e >= section.firstEntry && e - section.firstEntry < section.entries.size() && entries[e].key == key)
            return &entries[e];
    }
    return nullptr;
}

const LangEntry* LangData::Find(std::string_view section, std::string_view key) const {
    auto it = sectionIndex.find(section);
    return it == sectionIndex.end() ? nullptr : FindInSection(it->second, key);
}

// Looks the key up without a section. When several sections hold it, the entry of the earliest
// section is returned.
const LangEntry* LangData::FindId(std::string_view idName) const {
    if (idSlots.empty()) return nullptr;
    const size_t mask = idSlots.size() - 1;
    for (size_t i = HashOf(idName) & mask; idSlots[i] != 0; i = (i + 1) & mask) {
        const LangEntry& e = entries[idSlots[i] - 1];
        if (e.key == idName) return &e;
    }
    return nullptr;
}

// Refuses cut-off sequences, overlong forms, surrogates and values above U+10FFFF. Empty input is
// valid, and so is a NUL byte, which is why the source parser tests for NUL on its own.
bool IsValidUtf8(std::string_view bytes) {
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        // Plain ASCII eight bytes at a time.
        while (n - i >= 8) {
            // Copying with memcpy allows any alignment. The mask tests the top bit of each byte,
            // so the byte order of the word does not matter.
            uint64_t word;
            std::memcpy(&word, bytes.data() + i, 8);
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        // The eight-byte loop may have ended exactly at the end of the input; without this test
        // the next line would read one byte past it.
        if (i >= n) break;
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        // The lead bytes C0 and C1 could only start overlong forms of ASCII, so they are left out
        // here and two-byte sequences need no further range check.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (n - i < len) return false;
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(bytes[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // E0 80 80 decodes to 0, which fits in one byte and is refused as overlong. ED A0 80
        // decodes to 0xD800, a surrogate.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// The views in out point to its own copy, so the source bytes need to live only during the call.
// Sections and entries are filled in after the last line is accepted; on an earlier failure at
// most the language ids are set.
bool ParseLanguageSource(std::string_view bytes, LangData& out, std::string& error) {
    out = LangData{};
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);

    // Names, keys and texts are copied into one buffer reserved up front: together
    // they are never longer than the source, so the views into it stay valid.
    std::unique_ptr<char[]> storage(new char[bytes.size()]);
    size_t used = 0;
    // Appends without checking for room, so it must be given only pieces that the source pays for:
    // each key and text once, each section name once. Decoding an escape turns two bytes into one
    // and so cannot make a text longer.
    auto keep = [&storage, &used](std::string_view s) {
        char* at = storage.get() + used;
        if (!s.empty()) std::memcpy(at, s.data(), s.size());
        used += s.size();
        return std::string_view(at, s.size());
    };

    struct Building {
        std::string_view name;
        std::vector<LangEntry> entries;
        std::unordered_map<std::string_view, size_t> lineOfKey;  // for messages
    };
    std::vector<Building> sections;
    std::unordered_map<std::string_view, size_t> sectionNo;  // views into the source
    std::string_view current;                                // the open section ("" before any)
    bool haveSection = false;
    size_t lineNo = 0;
    size_t pos = 0;
    std::string text, reason;
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        std::string_view line = bytes.substr(pos, end == std::string_view::npos ? end : end - pos);
        pos = end == std::string_view::npos ? bytes.size() : end + 1;
        ++lineNo;
        // Lines ending in CR LF are read like those ending in LF; otherwise the CR would become
        // part of the text.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        // Checking line by line lets the message name the line. Cutting at the line break cannot
        // split a valid character, since that byte does not occur inside a multi-byte sequence.
        if (!IsValidUtf8(line)) {
            error = LineError(lineNo, "not valid UTF-8");
            return false;
        }
        if (line.find('\0') != std::string_view::npos) {
            error = LineError(lineNo, "NUL character");
            return false;
        }

        size_t start = 0;
        while (start < line.size() && IsBlank(line[start])) ++start;
        std::string_view body = line.substr(start);
        // A semicolon starts a comment only as the first non-blank character; inside a text it is
        // kept. Since leading blanks and tabs are gone, the key found below cannot be empty, as
        // the compiled form demands.
        if (body.empty() || body[0] == ';') continue;

        if (body[0] == '[') {
            while (!body.empty() && IsBlank(body.back())) body.remove_suffix(1);
            if (body.size() < 2 || body.back() != ']') {
                error = LineError(lineNo, "section line without closing ']'");
                return false;
            }
            std::string_view name = body.substr(1, body.size() - 2);
            // Refusing an empty name keeps it reserved for the entries that stand before the first
            // section line.
            if (name.empty() || name.find_first_of("[]") != std::string_view::npos) {
                error = LineError(lineNo, "bad section name");
                return false;
            }
            for (unsigned char c : name) {
                if (c < 0x20 || c == 0x7F) {
                    error = LineError(lineNo, "control character in section name");
                    return false;
                }
            }
            // The section is only remembered here and is created with its first entry. A section
            // without entries therefore does not appear in the result, and a name opened again
            // later continues the earlier section.
            current = name;
            haveSection = true;
            continue;
        }

        size_t tab = body.find('\t');
        if (tab == std::string_view::npos) {
            error = LineError(lineNo, "missing tab between key and text");
            return false;
        }
        const std::string_view key = body.substr(0, tab);
        // A space is refused as well, so a line that separates key and text by spaces before a
        // later tab is reported instead of being read as one long key. Bytes of non-ASCII
        // characters pass.
        for (unsigned char c : key) {
            if (c <= 0x20 || c == 0x7F) {
                error = LineError(lineNo, "blank or control character in key '" + std::string(key) + "'");
                return false;
            }
        }
        // Any number of tabs may separate key and text, for alignment. A text that begins with a
        // tab must write it as an escape; blanks at its end are kept, and it may be empty.
        size_t textStart = tab;
        while (textStart < body.size() && body[textStart] == '\t') ++textStart;
        if (!Unescape(body.substr(textStart), text, reason)) {
            error = LineError(lineNo, reason);
            return false;
        }

        const std::string_view sectionName = haveSection ? current : std::string_view();
        // The number offered is the index the section will have if it is new; for a known name
        // emplace changes nothing and yields the old index.
        auto [found, added] = sectionNo.emplace(sectionName, sections.size());
        if (added) sections.push_back({keep(sectionName), {}, {}});
        // Taken only after the push_back, which may move the elements and would leave an earlier
        // reference dangling.
        Building& section = sections[found->second];
        auto dup = section.lineOfKey.find(key);
        if (dup != section.lineOfKey.end()) {
            error = LineError(lineNo, "key '" + std::string(key) + "' given twice in section [" +
                                          std::string(sectionName) + "] (first on line " +
                                          std::to_string(dup->second) + ")");
            return false;
        }
        // These two keys set the language only before the first section line; inside a section
        // they are ordinary keys. In either case they are also stored as entries.
        if (!haveSection && (key == "LANGUAGE_CODE" || key == "SUBLANGUAGE_CODE")) {
            int32_t id = 0;
            if (!ParseLanguageId(text, id)) {
                error = LineError(lineNo, std::string(key) + " must be a decimal number from 0 to 65535");
                return false;
            }
            (key == "LANGUAGE_CODE" ? out.primaryLanguage : out.subLanguage) = id;
        }
        section.lineOfKey.emplace(key, lineNo);
        section.entries.push_back({keep(key), keep(text)});
    }

    // Entries are joined only now because a section may be spread over the source. With two
    // entries in the first section and three in the second, the sections start at entries 0 and 2,
    // whatever order the lines had.
    size_t total = 0;
    for (const Building& b : sections) total += b.entries.size();
    out.entries.reserve(total);
    for (const Building& b : sections) out.entries.insert(out.entries.end(), b.entries.begin(), b.entries.end());
    out.sections.reserve(sections.size());
    out.sectionIndex.reserve(sections.size());
    uint32_t first = 0;
    for (const Building& b : sections) {
        out.sectionIndex.emplace(b.name, static_cast<uint32_t>(out.sections.size()));
        out.sections.push_back({b.name, std::span<const LangEntry>(out.entries).subspan(first, b.entries.size()), first});
        first += static_cast<uint32_t>(b.entries.size());
    }
    // Moving the pointer leaves the bytes at their address, so the views made by keep stay valid;
    // without it the block would be freed on return.
    out.bytes = std::move(storage);
    if (!BuildIndexes(out, error)) {
        error = LineError(lineNo, error);  // not reached: duplicates are caught above
        return false;
    }
    return true;
}

// The layout is header, section records, entry records, then one block of strings. The same data
// gives the same bytes, which CompileLanguageSourceFile relies on when it compares with the file
// already present.
std::string SerializeLanguageData(const LangData& data) {
    std::string strings;
    std::string sections;
    std::string entries;
    uint32_t entryCount = 0;
    // Offsets count from the start of the string block, not of the file. The position must be
    // recorded before the string is appended.
    auto addString = [&strings](std::string_view s, std::string& table) {
        PutU32(table, static_cast<uint32_t>(strings.size()));
        PutU32(table, static_cast<uint32_t>(s.size()));
        strings += s;
    };
    for (const LangSection& s : data.sections) {
        addString(s.name, sections);
        // At this point the running count is the index of the section's first entry, as none of
        // its own have been added yet.
        PutU32(sections, entryCount);
        PutU32(sections, static_cast<uint32_t>(s.entries.size()));
        for (const LangEntry& e : s.entries) {
            addString(e.key, entries);
            addString(e.text, entries);
            ++entryCount;
        }
    }
    std::string body = sections + entries + strings;
    std::string out(kMagic, sizeof kMagic);
    PutU32(out, kFormatVersion);
    PutU32(out, static_cast<uint32_t>(data.primaryLanguage));
    PutU32(out, static_cast<uint32_t>(data.subLanguage));
    PutU32(out, static_cast<uint32_t>(data.sections.size()));
    PutU32(out, entryCount);
    PutU32(out, static_cast<uint32_t>(strings.size()));
    // Holds the place of the checksum, which is computed over the finished file and then written
    // into bytes 32 to 35.
    PutU32(out, 0);
    out += body;
    const uint32_t crc = CompiledLanguageChecksum(out);
    for (int i = 0; i < 4; ++i) out[32 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    return out;
}

namespace {

// Parses the compiled form held in data (size bytes), which out keeps.
bool ParseCompiledBuffer(std::unique_ptr<char[]> data, size_t size, LangData& out, std::string& error) {
    out = LangData{};
    const std::string_view bytes(data.get(), size);
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        error = "not a compiled language file";
        return false;
    }
    const uint32_t version = GetU32(bytes, 8);
    if (version != kFormatVersion) {
        error = "compiled language file of format version " + std::to_string(version) + " (expected " +
                std::to_string(kFormatVersion) + ")";
        return false;
    }
    const uint32_t primary = GetU32(bytes, 12);
    const uint32_t sub = GetU32(bytes, 16);
    // The counts are widened to 64 bits so the expected size cannot wrap. In 32 bits, 0x10000000
    // records of 16 bytes would come to 0 and a tiny file could seem to match.
    const uint64_t sectionCount = GetU32(bytes, 20);
    const uint64_t entryCount = GetU32(bytes, 24);
    const uint64_t stringSize = GetU32(bytes, 28);
    const uint32_t crc = GetU32(bytes, 32);
    const uint64_t expected = kHeaderSize + kRecordSize * (sectionCount + entryCount) + stringSize;
    // This exact match is what allows the reads below without bounds checks in GetU32, and it
    // limits the counts to what the file can hold before any memory is reserved for them.
    if (expected != bytes.size()) {
        error = "compiled language file is truncated or has trailing bytes";
        return false;
    }
    if (CompiledLanguageChecksum(bytes) != crc) {
        error = "compiled language file is corrupt (checksum mismatch)";
        return false;
    }
    if (primary > uint32_t(kMaxLanguageId) || sub > uint32_t(kMaxLanguageId)) {
        error = "bad language id";
        return false;
    }
    out.primaryLanguage = static_cast<int32_t>(primary);
    out.subLanguage = static_cast<int32_t>(sub);

    // The views below point into the kept bytes, which never move again.
    out.bytes = std::move(data);
    const std::string_view file = bytes;
    const size_t sectionTable = kHeaderSize;
    const size_t entryTable = sectionTable + kRecordSize * sectionCount;
    const std::string_view strings = file.substr(entryTable + kRecordSize * entryCount);
    // Offset and length are added in 64 bits, so a large pair cannot wrap around and pass the
    // range test. A string that is not valid UTF-8 is refused too.
    auto readString = [&strings, file](size_t at, std::string_view& s) {
        const uint64_t off = GetU32(file, at);
        const uint64_t len = GetU32(file, at + 4);
        if (off + len > strings.size()) return false;
        s = strings.substr(off, len);
        return IsValidUtf8(s);
    };

    out.sections.reserve(sectionCount);
    out.sectionIndex.reserve(sectionCount);
    ReservePrefaulted(out.entries, entryCount);  // never grows beyond: the spans stay valid
    uint64_t nextEntry = 0;
    for (uint64_t i = 0; i < sectionCount; ++i) {
        const size_t rec = sectionTable + kRecordSize * i;
        std::string_view name;
        if (!readString(rec, name)) {
            error = "bad section name record";
            return false;
        }
        const uint64_t first = GetU32(file, rec + 8);
        const uint64_t count = GetU32(file, rec + 12);
        // Each section must begin where the one before it ended, so two sections of two and three
        // entries carry the pairs 0, 2 and 2, 3. Overlaps and gaps are refused, and the index of
        // an entry in the file is also its index in out.entries.
        if (first != nextEntry || first + count > entryCount) {
            error = "bad section entry range";
            return false;
        }
        nextEntry = first + count;
        if (!out.sectionIndex.emplace(name, static_cast<uint32_t>(out.sections.size())).second) {
            error = "section [" + std::string(name) + "] given twice";
            return false;
        }
        // Sections follow each other without gaps, so entries come in index order.
        for (uint64_t e = first; e < first + count; ++e) {
            const size_t erec = entryTable + kRecordSize * e;
            LangEntry entry;
            // An empty key is refused because the source form cannot produce one; an empty text is
            // allowed.
            if (!readString(erec, entry.key) || !readString(erec + 8, entry.text) || entry.key.empty()) {
                error = "bad entry record";
                return false;
            }
            out.entries.push_back(entry);
        }
        out.sections.push_back(
            {name, std::span<const LangEntry>(out.entries.data() + first, count), static_cast<uint32_t>(first)});
    }
    // The sections were consecutive, so a difference here means that entries remain after the last
    // one.
    if (nextEntry != entryCount) {
        error = "entries outside any section";
        return false;
    }
    // Keys given twice within a section are found only here. On any failure out may be partly
    // filled and must not be used.
    return BuildIndexes(out, error);
}

// Reads a whole file of at most maxSize bytes into the block place(size) gives and
// sets length to what was read. Returns a Status (0, kErrorCannotRead, kErrorTooLarge).
template <typename Place>
int32_t ReadFileInto(const std::string& path, size_t maxSize, Place&& place, size_t& length, std::string& error) {
    // Set before anything can fail, so a caller that cuts its buffer to this length ends up with
    // an empty one on an error.
    length = 0;
    // A pipe or a folder in the file's place is refused without waiting.
    int fd = platform::openReplaceable(path);
    if (fd < 0) {
        error = path + ": " + platform::readFailureText(errno);
        return kErrorCannotRead;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = path + ": " + platform::readFailureText(errno);
        ::close(fd);
        return kErrorCannotRead;
    }
    // Checked before place is called, so no more than maxSize bytes are ever asked for.
    if (static_cast<uint64_t>(st.st_size) > maxSize) {
        error = path + ": larger than " + std::to_string(maxSize) + " bytes";
        ::close(fd);
        return kErrorTooLarge;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    char* block = place(size);
    size_t done = 0;
    while (done < size) {
        // A read may deliver less than was asked for, so the loop goes on from where the last one
        // stopped.
        ssize_t n = ::read(fd, block + done, size - done);
        // A read interrupted by a signal has failed without reaching the end of the file and is
        // simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // A file that grew meanwhile is read up to its size at open; one that shrank ends short.
    ::close(fd);
    length = done;
    return kOk;
}

}  // namespace

// The input is copied because the parsed data keeps views into its bytes and must own them; the
// caller may drop its own afterwards.
bool ParseCompiledLanguage(std::string_view bytes, LangData& out, std::string& error) {
    std::unique_ptr<char[]> copy(new char[bytes.size()]);
    if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
    return ParseCompiledBuffer(std::move(copy), bytes.size(), out, error);
}

int32_t ReadWholeFile(const std::string& path, size_t maxSize, std::string& out, std::string& error) {
    out.clear();
    size_t length = 0;
    const int32_t rc = ReadFileInto(
        path, maxSize,
        [&out](size_t size) {
            out.resize(size);
            return out.data();
        },
        length, error);
    // Cuts off what was sized but not filled when the file had shrunk, and leaves out empty after
    // an error.
    out.resize(length);
    return rc;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error) {
    std::string detail;
    if (platform::writeFileAtomic(path, bytes, 0644, &detail)) return true;
    error = path + ": cannot write: " + detail;
    return false;
}

// An exact match wins. Otherwise only the last part of the path is compared, for ASCII letters
// only; the folders must be spelled as they are. If nothing fits, the path comes back unchanged,
// so the caller's own open reports the error.
std::string ResolvePathIgnoringCase(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return path;
    const size_t slash = path.rfind('/');
    // The folder is "." for texts.txt, "/" for /texts.txt and /x for /x/texts.txt.
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return path;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return path;
    auto lower = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    const std::string want = lower(name);
    std::vector<std::string> matches;
    while (dirent* ent = ::readdir(d)) {
        if (lower(ent->d_name) == want) matches.emplace_back(ent->d_name);
    }
    ::closedir(d);
    if (matches.empty()) return path;
    std::sort(matches.begin(), matches.end());  // the same choice every time
    // The folder part is kept as the caller wrote it: lang/texts.txt may become lang/TEXTS.TXT,
    // and a bare name stays bare. Sorting by bytes puts capitals first, so TEXTS.TXT is taken
    // before Texts.txt.
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + matches.front();
}

namespace {

// A name must stand before the extension: dir/a.lng passes, while dir/.lng has a last part of only
// four characters and is refused.
bool EndsWithLngIgnoringCase(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const size_t slash = path.rfind('/');
    const size_t nameLen = slash == std::string::npos ? path.size() : path.size() - slash - 1;
    return ext == ".lng" && nameLen > 4;
}

}  // namespace

// Nothing is written until the whole source has been read and parsed, so a faulty source leaves an
// existing compiled file untouched. Only the source path is matched without regard to case; the
// compiled path is used as given.
int32_t CompileLanguageSourceFile(const std::string& sourcePath, const std::string& compiledPath, std::string& error) {
    if (sourcePath.empty() || compiledPath.empty()) {
        error = "empty path";
        return kErrorInvalidArgument;
    }
    if (!EndsWithLngIgnoringCase(compiledPath)) {
        error = compiledPath + ": the compiled file's name must end in \".lng\"";
        return kErrorBadCompiledPath;
    }
    const std::string source = ResolvePathIgnoringCase(sourcePath);
    struct stat src {
    }, dst{};
    // Comparing device and inode also recognises the same file behind a link or another spelling
    // of the path. If the compiled file does not exist yet, its stat fails and there is nothing to
    // protect.
    if (::stat(source.c_str(), &src) == 0 && ::stat(compiledPath.c_str(), &dst) == 0 && src.st_dev == dst.st_dev &&
        src.st_ino == dst.st_ino) {
        error = compiledPath + ": the compiled file would replace the source";
        return kErrorBadCompiledPath;
    }
    std::string bytes;
    int32_t rc = ReadWholeFile(source, kMaxLanguageFileSize, bytes, error);
    if (rc != kOk) return rc;
    LangData data;
    std::string reason;
    if (!ParseLanguageSource(bytes, data, reason)) {
        error = source + ": " + reason;
        return kErrorBadSource;
    }
    // A source without a single text (an emptied file) would give a program
    // without any: it is refused as a damaged one is.
    if (data.entries.empty()) {
        error = source + ": no texts";
        return kErrorBadSource;
    }
    // A compiled file that already holds these bytes is left as it is: the
    // source is compiled at every start, and a start on a full disk still
    // opens its texts when they have not changed.
    const std::string compiled = SerializeLanguageData(data);
    std::string present, ignored;
    // The limit is the new file's own size, so a larger old file is rejected without being read. A
    // failed read is no error here: it only means that the file is written anew.
    if (ReadWholeFile(compiledPath, compiled.size(), present, ignored) == kOk && present == compiled) return kOk;
    if (!WriteFileAtomically(compiledPath, compiled, error)) return kErrorCannotWrite;
    return kOk;
}

int32_t LoadCompiledLanguageFile(const std::string& path, LangData& out, std::string& error) {
    if (path.empty()) {
        error = "empty path";
        return kErrorInvalidArgument;
    }
    const std::string resolved = ResolvePathIgnoringCase(path);
    // The bytes are read straight into the block the language data keeps.
    std::unique_ptr<char[]> bytes;
    size_t length = 0;
    const int32_t rc = ReadFileInto(
        resolved, kMaxLanguageFileSize,
        [&bytes](size_t size) {
            // A plain new leaves the bytes uninitialised, which avoids filling a block that the
            // read overwrites; only the first length bytes are parsed afterwards.
            bytes.reset(new char[size]);
            Prefault(bytes.get(), size);
            return bytes.get();
        },
        length, error);
    if (rc != kOk) return rc;
    std::string reason;
    // The length is what was actually read, so a file that shrank during the read fails the size
    // check in the parser. Ownership of the block passes on with the call, and out keeps it.
    if (!ParseCompiledBuffer(std::move(bytes), length, out, reason)) {
        error = resolved + ": " + reason;
        return kErrorBadCompiledFile;
    }
    return kOk;
}

}  // namespace mlengine
