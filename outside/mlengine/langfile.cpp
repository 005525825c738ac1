#include "outside/mlengine/langfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "outside/mlengine/mlengine.h"

namespace mlengine {

namespace {

constexpr char kMagic[8] = {'V', 'P', 'M', 'L', 'L', 'N', 'G', '\x1a'};
constexpr uint32_t kFormatVersion = 1;
constexpr size_t kHeaderSize = 36;
constexpr size_t kRecordSize = 16;
constexpr int32_t kMaxLanguageId = 0xFFFF;

uint32_t Crc32Update(uint32_t crc, std::string_view bytes) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc;
}

}  // namespace

uint32_t CompiledLanguageChecksum(std::string_view file) {
    if (file.size() < kHeaderSize) return 0;
    uint32_t crc = Crc32Update(0xFFFFFFFFu, file.substr(0, 32));
    crc = Crc32Update(crc, std::string_view("\0\0\0\0", 4));
    crc = Crc32Update(crc, file.substr(36));
    return crc ^ 0xFFFFFFFFu;
}

namespace {

void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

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

// Adds an entry; the caller has checked for a duplicate key.
void AddEntry(LangSection& section, std::string key, std::string text) {
    section.keys.emplace(key, static_cast<uint32_t>(section.entries.size()));
    section.entries.push_back({std::move(key), std::move(text)});
}

LangSection& SectionFor(LangData& data, const std::string& name) {
    auto it = data.sectionIndex.find(name);
    if (it != data.sectionIndex.end()) return data.sections[it->second];
    data.sectionIndex.emplace(name, static_cast<uint32_t>(data.sections.size()));
    data.sections.push_back({name, {}, {}});
    return data.sections.back();
}

// Fills the id index: the first entry of each key, sections taken in order of their
// first appearance in the source, entries in file order.
void BuildIdIndex(LangData& data) {
    data.ids.clear();
    size_t entries = 0;
    for (const LangSection& section : data.sections) entries += section.entries.size();
    data.ids.reserve(entries);
    for (uint32_t s = 0; s < data.sections.size(); ++s)
        for (uint32_t e = 0; e < data.sections[s].entries.size(); ++e)
            data.ids.emplace(data.sections[s].entries[e].key, std::make_pair(s, e));
}

}  // namespace

const LangSection* LangData::FindSection(std::string_view name) const {
    auto it = sectionIndex.find(name);
    return it == sectionIndex.end() ? nullptr : &sections[it->second];
}

const LangEntry* LangData::Find(std::string_view section, std::string_view key) const {
    const LangSection* s = FindSection(section);
    if (!s) return nullptr;
    auto it = s->keys.find(key);
    return it == s->keys.end() ? nullptr : &s->entries[it->second];
}

const LangEntry* LangData::FindId(std::string_view idName) const {
    auto it = ids.find(idName);
    if (it == ids.end()) return nullptr;
    return &sections[it->second.first].entries[it->second.second];
}

bool IsValidUtf8(std::string_view bytes) {
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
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
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

bool ParseLanguageSource(std::string_view bytes, LangData& out, std::string& error) {
    out = LangData{};
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);

    std::vector<std::vector<size_t>> lineOrder;  // per section, per entry: its line (for messages)
    std::string current;                         // the open section ("" before any)
    bool haveSection = false;
    size_t lineNo = 0;
    size_t pos = 0;
    std::string text, reason;
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        std::string_view line = bytes.substr(pos, end == std::string_view::npos ? end : end - pos);
        pos = end == std::string_view::npos ? bytes.size() : end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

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
        if (body.empty() || body[0] == ';') continue;

        if (body[0] == '[') {
            while (!body.empty() && IsBlank(body.back())) body.remove_suffix(1);
            if (body.size() < 2 || body.back() != ']') {
                error = LineError(lineNo, "section line without closing ']'");
                return false;
            }
            std::string_view name = body.substr(1, body.size() - 2);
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
            current = std::string(name);
            haveSection = true;
            continue;
        }

        size_t tab = body.find('\t');
        if (tab == std::string_view::npos) {
            error = LineError(lineNo, "missing tab between key and text");
            return false;
        }
        std::string key(body.substr(0, tab));
        for (unsigned char c : key) {
            if (c <= 0x20 || c == 0x7F) {
                error = LineError(lineNo, "blank or control character in key '" + key + "'");
                return false;
            }
        }
        size_t textStart = tab;
        while (textStart < body.size() && body[textStart] == '\t') ++textStart;
        if (!Unescape(body.substr(textStart), text, reason)) {
            error = LineError(lineNo, reason);
            return false;
        }

        const std::string sectionName = haveSection ? current : std::string();
        LangSection& section = SectionFor(out, sectionName);
        size_t sectionNo = out.sectionIndex[sectionName];
        if (lineOrder.size() <= sectionNo) lineOrder.resize(sectionNo + 1);
        auto dup = section.keys.find(key);
        if (dup != section.keys.end()) {
            error = LineError(lineNo, "key '" + key + "' given twice in section [" + sectionName + "] (first on line " +
                                          std::to_string(lineOrder[sectionNo][dup->second]) + ")");
            return false;
        }
        if (!haveSection && (key == "LANGUAGE_CODE" || key == "SUBLANGUAGE_CODE")) {
            int32_t id = 0;
            if (!ParseLanguageId(text, id)) {
                error = LineError(lineNo, key + " must be a decimal number from 0 to 65535");
                return false;
            }
            (key == "LANGUAGE_CODE" ? out.primaryLanguage : out.subLanguage) = id;
        }
        AddEntry(section, std::move(key), text);
        lineOrder[sectionNo].push_back(lineNo);
    }
    BuildIdIndex(out);
    return true;
}

std::string SerializeLanguageData(const LangData& data) {
    std::string strings;
    std::string sections;
    std::string entries;
    uint32_t entryCount = 0;
    auto addString = [&strings](const std::string& s, std::string& table) {
        PutU32(table, static_cast<uint32_t>(strings.size()));
        PutU32(table, static_cast<uint32_t>(s.size()));
        strings += s;
    };
    for (const LangSection& s : data.sections) {
        addString(s.name, sections);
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
    PutU32(out, 0);
    out += body;
    const uint32_t crc = CompiledLanguageChecksum(out);
    for (int i = 0; i < 4; ++i) out[32 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    return out;
}

bool ParseCompiledLanguage(std::string_view bytes, LangData& out, std::string& error) {
    out = LangData{};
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
    const uint64_t sectionCount = GetU32(bytes, 20);
    const uint64_t entryCount = GetU32(bytes, 24);
    const uint64_t stringSize = GetU32(bytes, 28);
    const uint32_t crc = GetU32(bytes, 32);
    const uint64_t expected = kHeaderSize + kRecordSize * (sectionCount + entryCount) + stringSize;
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

    const size_t sectionTable = kHeaderSize;
    const size_t entryTable = sectionTable + kRecordSize * sectionCount;
    const std::string_view strings = bytes.substr(entryTable + kRecordSize * entryCount);
    auto readString = [&strings](std::string_view rec, size_t at, std::string& s) {
        const uint64_t off = GetU32(rec, at);
        const uint64_t len = GetU32(rec, at + 4);
        if (off + len > strings.size()) return false;
        s.assign(strings.substr(off, len));
        return IsValidUtf8(s);
    };

    out.sections.reserve(sectionCount);
    uint64_t nextEntry = 0;
    for (uint64_t i = 0; i < sectionCount; ++i) {
        const size_t rec = sectionTable + kRecordSize * i;
        LangSection section;
        if (!readString(bytes, rec, section.name)) {
            error = "bad section name record";
            return false;
        }
        const uint64_t first = GetU32(bytes, rec + 8);
        const uint64_t count = GetU32(bytes, rec + 12);
        if (first != nextEntry || first + count > entryCount) {
            error = "bad section entry range";
            return false;
        }
        nextEntry = first + count;
        if (out.sectionIndex.count(section.name)) {
            error = "section [" + section.name + "] given twice";
            return false;
        }
        section.entries.reserve(count);
        section.keys.reserve(count);
        for (uint64_t e = first; e < first + count; ++e) {
            const size_t erec = entryTable + kRecordSize * e;
            std::string key, text;
            if (!readString(bytes, erec, key) || !readString(bytes, erec + 8, text) || key.empty()) {
                error = "bad entry record";
                return false;
            }
            // One look-up: a key already there is refused.
            if (!section.keys.emplace(key, static_cast<uint32_t>(section.entries.size())).second) {
                error = "key '" + key + "' given twice in section [" + section.name + "]";
                return false;
            }
            section.entries.push_back({std::move(key), std::move(text)});
        }
        out.sectionIndex.emplace(section.name, static_cast<uint32_t>(out.sections.size()));
        out.sections.push_back(std::move(section));
    }
    if (nextEntry != entryCount) {
        error = "entries outside any section";
        return false;
    }
    BuildIdIndex(out);
    return true;
}

int32_t ReadWholeFile(const std::string& path, size_t maxSize, std::string& out, std::string& error) {
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return kErrorCannotRead;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = path + ": not a regular file";
        ::close(fd);
        return kErrorCannotRead;
    }
    if (static_cast<uint64_t>(st.st_size) > maxSize) {
        error = path + ": larger than " + std::to_string(maxSize) + " bytes";
        ::close(fd);
        return kErrorTooLarge;
    }
    out.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // A file that grew meanwhile is read up to its size at open; one that shrank ends short.
    ::close(fd);
    out.resize(done);
    return kOk;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error) {
    std::string tmp = path + ".XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        error = path + ": cannot create a temporary file: " + std::strerror(errno);
        return false;
    }
    bool ok = ::fchmod(fd, 0644) == 0;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    int savedErrno = errno;
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        error = path + ": cannot write: " + std::strerror(savedErrno);
    }
    return ok;
}

std::string ResolvePathIgnoringCase(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return path;
    const size_t slash = path.rfind('/');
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
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + matches.front();
}

namespace {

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
    if (!WriteFileAtomically(compiledPath, SerializeLanguageData(data), error)) return kErrorCannotWrite;
    return kOk;
}

int32_t LoadCompiledLanguageFile(const std::string& path, LangData& out, std::string& error) {
    if (path.empty()) {
        error = "empty path";
        return kErrorInvalidArgument;
    }
    const std::string resolved = ResolvePathIgnoringCase(path);
    std::string bytes;
    int32_t rc = ReadWholeFile(resolved, kMaxLanguageFileSize, bytes, error);
    if (rc != kOk) return rc;
    std::string reason;
    if (!ParseCompiledLanguage(bytes, out, reason)) {
        error = resolved + ": " + reason;
        return kErrorBadCompiledFile;
    }
    return kOk;
}

}  // namespace mlengine
