/*
 * Turns the tab-separated templates text into the binary default rows file, tests such a file, and
 * decides when the derived files are out of date. CheckDefaultsVersion compares versions, tests
 * the rows file and on a reset deletes the derived files and records the new version; it does not
 * build the rows file, so a caller that gets true still has to run CreateDefaultsParametersFile.
 * The writer and CheckDefaultsParametersFile share one record layout and must change together. A
 * stamp file beside the rows file spares the full test while the file stays the same.
 */
#include "console/editors/pbx/defaults_rows.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "console/editors/pbx/values_file.h"
#include "console/schema/default_parameters.h"
#include "console/document/core_raise.h"
#include "console/document/paths.h"
#include "console/common/registry_profile.h"
#include "console/common/shell_text.h"
#include "console/text/text_format.h"
#include "console/text/missing_texts.h"
#include "console/text/text_lookup.h"
#include "core/codec/orvtables.h"
#include "outside/templates/memstream.h"
#include "platform/files.h"

namespace radurad::pbx {

// CheckDefaultsVersion just returns its result; storing it here is left to its caller.
bool g_DefaultsChanged = false;

// Both marker texts count as "not defined in the section" and lead to the lookup by name.
std::string PbxKeyText(const std::string& key) {
    constexpr const char* kSection = "INCODE.OR.GLOBALS";
    std::string text;
    {
        // The braces end the probing before T(key) runs, so the second lookup is an ordinary one.
        const text::ProbingTexts probing;  // a key of another section is asked for by name below
        text = TS(kSection, key);
    }
    return text == text::NotFoundMarker(key) || text == text::kMarkerError ? T(key) : text;
}

namespace {

// Stands where the next record's unit model would be, so no unit model may have this value.
constexpr uint32_t kRowsEndOfRecords = 0x0000FFFF;
// The templates file is a few kilobytes; anything near this is not one.
constexpr size_t kMaxTemplatesBytes = 16u << 20;
// A system data image is 3.4 MB.
constexpr size_t kMaxShippedAdminBytes = 16u << 20;
constexpr size_t kMaxRowsBytes = 64u << 20;

// The appended text follows the translated one without a separator. Being noreturn, it lets
// callers use a checked value afterwards without an else branch.
[[noreturn]] void Fail(const char* key, const std::string& appended = {}) {
    ThrowVMUserException((T(key) + appended).c_str());
}

// The rows file's identity: device, inode, size and change times. A write,
// a truncation or a replacement changes the change time, which no one can
// set back.
std::string RowsFileStamp(const std::string& path) {
    struct stat st {};
    // An empty stamp means the file could not be examined; RowsFileIntact then neither trusts nor
    // writes a stamp file.
    if (::stat(path.c_str(), &st) != 0) return {};
    return std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " + std::to_string(st.st_size) + " " +
           std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec) + " " +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "\n";
}

// Whether the rows file is whole. Reading every row's tree is the longest
// step of the console's start; once a file passed, its stamp is kept beside
// it and the same file is not read again at the next starts.
bool RowsFileIntact(const std::string& rowsFile, const std::string& stampFile) {
    // Taken before the content is read and compared again afterwards, so a file replaced during
    // the test is not recorded as tested.
    const std::string stamp = RowsFileStamp(rowsFile);
    std::string kept;
    // The stamp must match to the last character, its line end included. Its seven numbers fit
    // well within the 256 bytes read.
    if (!stamp.empty() && platform::readTextFile(stampFile, kept, 256) && kept == stamp) return true;
    if (!CheckDefaultsParametersFile(rowsFile)) return false;
    // Without a stamp the next start reads the file again: nothing is lost.
    if (!stamp.empty() && RowsFileStamp(rowsFile) == stamp) platform::writeFileAtomic(stampFile, stamp, 0600);
    return true;
}

// Lines of a text file: CR LF or a lone LF ends a line; the last needs none.
class LineReader {
public:
    explicit LineReader(std::string text) : m_text(std::move(text)) {}
    bool Next(std::string& line) {
        // A text that ends in a line end gives no extra empty line: "a\r\nb\n" yields "a", then
        // "b", then false.
        if (m_pos >= m_text.size()) return false;
        size_t end = m_text.find('\n', m_pos);
        if (end == std::string::npos) end = m_text.size();
        line.assign(m_text, m_pos, end - m_pos);
        // One CR is dropped at most; further ones stay part of the line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // May go one past the end of the text when the last line has no line end; the test at the
        // top allows for that.
        m_pos = end + 1;
        return true;
    }

private:
    std::string m_text;
    size_t m_pos = 0;
};

std::string Trim(const std::string& s) {
    const char* ws = " \t\r\n\v\f";
    const size_t b = s.find_first_not_of(ws);
    // Blank text is handled here, so the search from the end below is sure to find a character.
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Creates one level only: the parent folder must exist already. EEXIST covers a folder that
// another process made between the two calls.
bool EnsureFolder(const std::string& folder) {
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool FolderExists(const std::string& folder) {
    struct stat st {};
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A number into an integer row; a row with choices also selects the entry of
// that value, as the tree's own builders do.
void SetNumber(CParameterDescriptor& d, int32_t number) {
    // The value is set even when no choice matches; the selection is then left as it was. Choices
    // are compared as decimal text, so 7 matches an entry "7" but not "07".
    d.SetValue(number);
    const std::string text = std::to_string(number);
    for (int i = 0; i < d.GetEnumCount(); ++i) {
        if (d.GetEnumAsStringAt(i).str() == text) {
            d.SetSelectedEnum(i, false);
            break;
        }
    }
}

// One value cell applied to a row of a column's tree.
void ApplyCell(CParametersNode* row, const std::string& cell) {
    CParameterDescriptor* d = row->GetParameterDescriptor();
    if (!d) return;
    // Value type 3 is handled as an integer row, any other type as text.
    const bool integer = d->GetValueType() == 3;
    // A cell starting with "=" gives no value: an integer row keeps the one it has, a text row is
    // emptied. A text value can therefore not start with "=".
    if (!cell.empty() && cell[0] == '=') {
        if (!integer) d->SetValue("");
        return;
    }
    // As atoi reads it, in the C locale.
    const int32_t number = static_cast<int32_t>(std::strtol(cell.c_str(), nullptr, 10));
    // For this row the cell holds the index of the choice, whereas SetNumber looks for the choice
    // whose text is the number. A cell without leading digits counts as 0.
    if (d->GetID() == schema::DefaultRowId::kDialStartMode)
        d->SetSelectedEnum(number, true);
    else if (integer)
        SetNumber(*d, number);
    else
        d->SetValue(cell);
}

}  // namespace

// No field is ever empty: "\tA\t\tB\t" gives "A" and "B". A cell left blank in the templates would
// shift the later cells of its line one column to the left, so a cell without a value needs a mark
// of its own.
std::vector<std::string> SplitTemplateFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t pos = 0;
    while (pos < line.size()) {
        const size_t b = line.find_first_not_of('\t', pos);
        if (b == std::string::npos) break;
        size_t e = line.find('\t', b);
        if (e == std::string::npos) e = line.size();
        fields.push_back(line.substr(b, e - b));
        pos = e;
    }
    return fields;
}

// Reads the templates block by block: model line, PBX names, sub-PBX codes, then row lines up to a
// line starting with "=". The cells go into one holder per column, and the block's holders are
// then appended to the output as records. Nothing reaches the disk until the whole text has been
// accepted.
void CreateDefaultsParametersFile(const std::string& templatesPath, const std::string& outputPath) {
    // Kept on the heap because it holds 40 complete parameter trees. The same holders serve all
    // blocks.
    auto holders = std::make_unique<std::array<CDefaultParametersHolder, kMaxTemplateColumns>>();
    const std::string folder = outputPath.substr(0, outputPath.find_last_of('/'));
    if (!folder.empty() && !EnsureFolder(folder)) Fail("IDExceptTemplPBXDetailes_cpp1");

    std::string text;
    if (!platform::readTextFile(templatesPath, text, kMaxTemplatesBytes)) Fail("IDExceptTemplPBXDetailes_cpp2");
    LineReader lines(std::move(text));
    std::string line;
    // The version line is merely skipped here; CheckDefaultsVersion evaluates it.
    if (!lines.Next(line)) Fail("IDTemplPBXDetails14");

    std::vector<uint8_t> output;
    bool noBlock = true;
    // The text may end only here, between blocks; running out of lines inside a block is an error.
    // A blank line here is looked up as a model name like any other.
    while (lines.Next(line)) {
        // Unit model.
        const std::string model = Trim(line);
        int unitModel = -1;
        for (const _ORV_TYPE_CELL& row : g_ORVTypeTable) {
            if (model == row.name) {
                unitModel = static_cast<int>(row.type);
                break;
            }
        }
        if (unitModel < 0) Fail("IDTemplPBXDetails16", model);
        noBlock = false;

        // PBX columns.
        if (!lines.Next(line)) Fail("IDTemplPBXDetails17");
        const std::vector<std::string> pbxNames = SplitTemplateFields(line);
        if (pbxNames.empty()) Fail("IDTemplPBXDetails18");
        if (pbxNames.size() > static_cast<size_t>(kMaxTemplateColumns)) Fail("IDTemplPBXDetails20");
        const size_t n = pbxNames.size();
        for (size_t i = 0; i < n; ++i) {
            // The templates leave out the prefix that the type table has: a column "ABC" is looked
            // up as "QM-ABC". "Other PBX" is looked up unchanged.
            const std::string name = pbxNames[i] == "Other PBX" ? pbxNames[i] : "QM-" + pbxNames[i];
            const _PBX_TYPE_CELL* found = nullptr;
            for (const _PBX_TYPE_CELL& row : g_PBXTypeTable) {
                if (name == row.name) {
                    found = &row;
                    break;
                }
            }
            if (!found) Fail("IDTemplPBXDetails1", name);
            (*holders)[i].unitType = unitModel;
            (*holders)[i].pbxType = static_cast<int32_t>(found->id);
        }

        // Sub-PBX codes.
        if (!lines.Next(line)) Fail("IDTemplPBXDetails2");
        const std::vector<std::string> codes = SplitTemplateFields(line);
        // Codes beyond the number of columns are ignored, a missing one is an error.
        for (size_t i = 0; i < n; ++i) {
            if (i >= codes.size()) Fail("IDTemplPBXDetails19");
            const std::string& code = codes[i];
            if (code.size() != 2) Fail("IDTemplPBXDetails3");
            // Exactly two hexadecimal digits in either case: "1F" gives 1 * 16 + 15 = 31.
            const int hi = HexDigit(code[0]), lo = HexDigit(code[1]);
            if (hi < 0 || lo < 0) Fail("IDTemplPBXDetails4", code);
            (*holders)[i].subPbxType = hi * 16 + lo;
        }

        // Rows.
        std::vector<CParametersNode*> cursors(n);
        // One cursor per column; they advance together, one root row per line of the templates.
        for (size_t i = 0; i < n; ++i) {
            (*holders)[i].integrationMode = 0;
            cursors[i] = (*holders)[i].tree.GetRootItem();
        }
        // The first column's cursor sets the pace: the closing "=" line is accepted only once that
        // tree has no rows left, and a row line is refused from then on. Too few and too many
        // lines both fail.
        for (;;) {
            if (!lines.Next(line)) Fail("IDTemplPBXDetails8");
            if (!line.empty() && line[0] == '=') {
                if (cursors[0]) Fail("IDTemplPBXDetails9");
                break;
            }
            if (!cursors[0]) Fail("IDTemplPBXDetails10");
            const std::vector<std::string> fields = SplitTemplateFields(line);
            if (fields.empty()) Fail("IDTemplPBXDetails11");
            // Field 0 is the row's label, so column l reads field l + 1, and three columns need
            // four fields. The label is not compared with the tree's row: lines and rows are
            // matched by position alone, and their order must agree.
            for (size_t l = 0; l < n; ++l) {
                if (l + 1 >= fields.size()) Fail("IDTemplPBXDetails12");
                if (cursors[l]) {
                    ApplyCell(cursors[l], fields[l + 1]);
                    cursors[l] = (*holders)[l].tree.GetNextSiblingItem(cursors[l]);
                }
            }
        }

        // The block's records.
        for (size_t i = 0; i < n; ++i) {
            CMemoryStream record(true, 10240);
            const CDefaultParametersHolder& h = (*holders)[i];
            bool ok = !record.IsNull();
            // Whatever the stream or the tree throws becomes the translated user exception below.
            try {
                // CheckDefaultsParametersFile reads these four numbers and the tree back in this
                // order.
                record.WriteInt(h.unitType).WriteInt(h.pbxType).WriteInt(h.subPbxType).WriteInt(h.integrationMode);
                ok = ok && (*holders)[i].tree.Save(record.GetStream());
            } catch (...) {
                ok = false;
            }
            if (!ok) Fail("IDExceptTemplPBXDetailes_cpp3");
            const std::vector<uint8_t> bytes = record.GetContent();
            output.insert(output.end(), bytes.begin(), bytes.end());
        }
    }
    // The terminator goes out low byte first, as FF FF 00 00.
    for (int shift = 0; shift < 32; shift += 8) output.push_back(static_cast<uint8_t>(kRowsEndOfRecords >> shift));
    if (noBlock) Fail("IDTemplPBXDetails13");
    if (!platform::writeFileAtomic(outputPath, output, 0600)) {
        // Saved at once, since building the message could change errno.
        const int error = errno;
        ThrowVMUserException(
            text::FormatTranslatedText("IDExceptTemplPBXDetailesWriteWhy", {outputPath + ": " + platform::errorText(error)})
                .c_str());
    }
}

// Reads the whole file into a memory stream and walks the records. One holder is loaded over and
// over, as the contents are not kept.
bool CheckDefaultsParametersFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!platform::readFile(path, bytes, kMaxRowsBytes)) return false;
    CMemoryStream stream(true);
    if (stream.IsNull() || stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size())
        return false;
    // Writing left the position at the end.
    stream.SeekToBegin();
    auto holder = std::make_unique<CDefaultParametersHolder>();
    try {
        for (;;) {
            // Running out of bytes before the terminator means that the file was cut off.
            if (stream.GetSize() - stream.GetPosition() < 4) return false;
            int32_t head = 0;
            stream.ReadInt(head);
            // The first number of a record is either its unit model or the terminator. Bytes
            // behind the terminator are not looked at.
            if (static_cast<uint32_t>(head) == kRowsEndOfRecords) return true;
            // Three numbers of 4 bytes each must follow the unit model.
            if (stream.GetSize() - stream.GetPosition() < 12) return false;
            stream.ReadInt(holder->pbxType).ReadInt(holder->subPbxType).ReadInt(holder->integrationMode);
            if (!holder->tree.Load(stream.GetStream())) return false;
        }
    } catch (...) {
        return false;
    }
}

// Version 300 gives 1, 44, 0, 108, since 300 = 1 * 256 + 44.
std::vector<uint8_t> VersionFileBytes(int32_t templatesVersion) {
    return {static_cast<uint8_t>(templatesVersion / 256), static_cast<uint8_t>(templatesVersion % 256), 0x00,
            static_cast<uint8_t>(kVersionMark)};
}

// Puts a CR before each LF byte, so version 10 is stored as 00 0D 0A 00 6C, five bytes instead of
// four.
std::vector<uint8_t> ToTextMode(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> out;
    for (uint8_t b : bytes) {
        if (b == 0x0A) out.push_back(0x0D);
        out.push_back(b);
    }
    return out;
}

// Undoes ToTextMode except for a byte 0x1A, which ends the data: version 26, written as 00 1A 00
// 6C, comes back as the single byte 00. A CR without an LF behind it is kept.
std::vector<uint8_t> FromTextMode(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == 0x1A) break;
        if (bytes[i] == 0x0D && i + 1 < bytes.size() && bytes[i + 1] == 0x0A) continue;
        out.push_back(bytes[i]);
    }
    return out;
}

// The old data version stays at -1, which has no effect while no upgrade is pending.
DefaultsVersionEnv ConsoleDefaultsVersionEnv() {
    DefaultsVersionEnv env;
    env.templatesFile = GetProgramFilePath(kTemplatesFile);
    env.defaultsFolder = GetDataFilePath(kDefaultsFolder);
    env.shippedAdminFile = GetProgramFilePath("PBXDefaults/defaultadmi200.adm");
    // Called after start-up (the menu command): no forced reset.
    env.upgradePending = false;
    return env;
}

// The rules build on one another, so their order matters. From data version 104, models 4, 6, 7
// and 8 are reset: 4 by its own rule, 6 and 7 by the limit 105, 8 by the limit 108.
bool ForcesDefaultsReset(int32_t old, bool upgradePending, int32_t t) {
    if (!upgradePending) return false;
    bool force = false;
    if (old == -1) force = t >= 4 && t <= 9;
    if (!force && old == 104) force = t == 4;
    if (!force && old <= 105) force = t == 6 || t == 7;
    if (!force && old <= 108) force = t == 8;
    // Replaces the earlier result instead of adding to it: for old version 101 and model 6 the
    // limit 105 has just set true, and this makes it false again.
    if (old == 101 || old == 102) force = t == 8;
    return force;
}

// Returns false when the default files are kept and true after a reset. The cheap facts are
// gathered first; the rows file is tested only where its state can still decide.
bool CheckDefaultsVersion(const DefaultsVersionEnv& env, CValuesFile& values, std::string* notice) {
    // -1 stands for "not known" and also keeps the reset notice from naming a version that was
    // never read.
    int32_t recordedVersion = -1, recordedMark = -1;
    if (!platform::fileExists(env.templatesFile)) Fail("IDExceptTemplPBXDetailes_cpp6");
    std::string text;
    if (!platform::readTextFile(env.templatesFile, text, kMaxTemplatesBytes)) Fail("IDExceptTemplPBXDetailes_cpp2");
    LineReader lines(std::move(text));
    std::string first;
    if (!lines.Next(first)) Fail("IDTemplPBXDetails14");
    const std::vector<std::string> fields = SplitTemplateFields(first);
    const std::string versionField = fields.size() > 1 ? fields[1] : std::string();
    const int32_t templatesVersion = static_cast<int32_t>(std::strtol(versionField.c_str(), nullptr, 10));
    // Zero also results from a missing or non-numeric second field, so these are refused here too.
    if (templatesVersion == 0) Fail("IDTemplPBXDetails15", versionField);

    const std::string rowsFile = env.defaultsFolder + "/DefaultsParameters200.ini";
    const std::string versionFile = env.defaultsFolder + "/Version.bin";
    const std::string stampFile = env.defaultsFolder + "/DefaultsParameters200.chk";
    // A version file that is there but cannot be read (no permission, not a
    // file, empty, cut) proves nothing about the default files.
    bool versionDamaged = false;
    // Without a rows file the version file is not even read: both recorded values stay at -1 and
    // the check ends in a reset.
    if (platform::fileExists(rowsFile)) {
        std::vector<uint8_t> raw;
        if (platform::readFile(versionFile, raw, 64)) {
            const std::vector<uint8_t> v = FromTextMode(raw);
            if (v.size() >= 2) recordedVersion = v[0] * 256 + v[1];
            if (v.size() >= 4)
                recordedMark = v[2] * 256 + v[3];
            else
                recordedVersion = -1;
            // What this check writes for a version it cannot record (a byte
            // that text mode reads as the end) reads back short too: that
            // file is not damaged, its version is.
            std::vector<uint8_t> whole;
            // Joins the line ends as FromTextMode does but does not stop at 0x1A. For version 26
            // this gives all four bytes where v has one, so the file counts as written by this
            // check.
            for (size_t i = 0; i < raw.size(); ++i)
                if (!(raw[i] == 0x0D && i + 1 < raw.size() && raw[i + 1] == 0x0A)) whole.push_back(raw[i]);
            const bool written = whole.size() == 4 && whole[2] == 0x00 && whole[3] == kVersionMark;
            versionDamaged = v.size() < 4 && !written;
        } else {
            // Something is there but does not read. A version file that is simply absent is not
            // damaged and leads to a reset.
            versionDamaged = platform::pathTaken(versionFile);
        }
    }

    bool force = false;
    // Value 6 serves as the unit model here. When the values do not load, no reset is forced.
    if (values.Load()) force = ForcesDefaultsReset(env.oldDataVersion, env.upgradePending, values.Get(6));

    // Must come before the version comparison, which a damaged file would fail and so lose the
    // user's default files. A forced reset takes precedence.
    if (versionDamaged && !force && RowsFileIntact(rowsFile, stampFile)) {
        // The user's default files are kept; only the version file is written
        // again (set aside first when it is not a file the write can replace).
        struct stat st {};
        // lstat looks at a symbolic link itself, not at its target, so a link is set aside too.
        if (::lstat(versionFile.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) platform::setAside(versionFile);
        const bool rewritten =
            platform::writeFileAtomic(versionFile, ToTextMode(VersionFileBytes(templatesVersion)), 0600);
        // The default files are kept even if the version file could not be rewritten; the notice
        // then has the other text.
        if (notice)
            *notice = T(rewritten ? "IDMsgDefaultsVersionRepaired" : "IDMsgDefaultsVersionDamaged") + "\n" +
                      versionFile;
        return false;
    }

    // All four conditions are needed to keep the files; from here on it is a reset.
    if (templatesVersion == recordedVersion && recordedMark == kVersionMark && RowsFileIntact(rowsFile, stampFile) &&
        !force)
        return false;

    if (env.deleteProfileValues) {
        CRegistryProfile profile = AppProfile();
        for (const char* name : {"ORVTYPE", "PBXTYPE", "INTEGRATIONMODE", "SUBPBXTYPE", "MAILBOXNOLEN",
                                 "SYSTEMMANAGERMAILBOX", "MESSAGEMANAGERMAILBOX"})
            profile.WriteProfileString("Settings", name, nullptr);
    }
    // The stamp goes together with the rows file it describes. A file that cannot be deleted stops
    // the reset before the version is recorded, so the old record remains.
    for (const char* name : {"TreeDefaultsParameters200.tre", "defaultadmi200.adm", "DefaultsParameters200.ini",
                             "TempDefaultsParameters200.tmp", "DefaultsParameters200.chk"}) {
        const std::string path = env.defaultsFolder + "/" + name;
        if (platform::fileExists(path) && !platform::removeFile(path)) {
            const int error = errno;
            ThrowVMUserException(
                text::FormatTranslatedText("IDExceptTemplPBXDetailesWriteWhy", {path + ": " + platform::errorText(error)})
                    .c_str());
        }
    }
    // Without a folder there is nowhere to record the version, but the result is still a reset.
    if (!FolderExists(env.defaultsFolder) && !EnsureFolder(env.defaultsFolder)) return true;
    // A failed write is not reported: the next check then finds no matching version and resets
    // again.
    platform::writeFileAtomic(versionFile, ToTextMode(VersionFileBytes(templatesVersion)), 0600);
    // New documents start from the default administration file: it starts
    // again as shipped, until a PBX selection writes its choice into it.
    if (std::vector<uint8_t> shipped; !env.shippedAdminFile.empty() &&
                                      platform::readFile(env.shippedAdminFile, shipped, kMaxShippedAdminBytes))
        platform::writeFileAtomic(env.defaultsFolder + "/defaultadmi200.adm", shipped, 0600);
    // A version file that reads whole but names another version: the reset
    // is said, with both versions and the folder.
    if (notice && recordedVersion != -1 && recordedVersion != templatesVersion)
        *notice = text::FormatTranslatedText("IDMsgDefaultsVersionReset",
                                             {std::to_string(recordedVersion), std::to_string(templatesVersion)}) +
                  "\n" + env.defaultsFolder;
    return true;
}

}  // namespace radurad::pbx
