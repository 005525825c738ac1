// The default rows file rebuilt from the PBX templates file, its integrity
// check, and the defaults version check with its forced-reset rule.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <map>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <set>
#include <functional>
#include <string>
#include <vector>

#include "console/editors/pbx/default_view_tree.h"
#include "console/editors/pbx/defaults_rows.h"
#include "console/editors/pbx/pbx_defaults.h"
#include "console/editors/pbx/values_file.h"
#include "console/schema/default_parameters.h"
#include "console/common/shell_text.h"
#include "console/text/multilanguage.h"
#include "console/text/text_format.h"
#include "core/foundation/vmexception.h"
#include "platform/files.h"
#include "tests/console/editors/pbx/pbx_test_files.h"

namespace {

namespace fs = std::filesystem;
using namespace radurad::pbx;
using pbxtest::ReadAll;
using pbxtest::WriteAll;

std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

class DefaultRows : public ::testing::Test {
protected:
    void SetUp() override {
        text::InitMultilanguage(false);
        pbxtest::InstallTexts();
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp writes the real name over the six X characters, so it needs the string's own
        // writable buffer. Each test gets a folder of its own.
        m_dir = std::string(tmp ? tmp : "/tmp") + "/rows-XXXXXX";
        ASSERT_NE(mkdtemp(m_dir.data()), nullptr);
        m_templates = m_dir + "/Defaults.bin";
        // The PBXDefaults folder is only named here, not created. The rebuild has to make it when
        // it is not there.
        m_rows = m_dir + "/PBXDefaults/DefaultsParameters200.ini";
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // A block of the templates file: the unit model, PBX names, codes, and
    // the 82 rows with cells made by cell(row, column).
    static std::string Block(const std::string& model, const std::vector<std::string>& pbxs,
                             const std::vector<std::string>& codes, const std::function<std::string(int, int)>& cell,
                             int rows = 82) {
        // Lines end in CR LF and fields are separated by tabs, with no tab in front of the first
        // field.
        std::string out = model + "\r\n";
        for (size_t i = 0; i < pbxs.size(); ++i) out += (i ? "\t" : "") + pbxs[i];
        out += "\r\n";
        for (size_t i = 0; i < codes.size(); ++i) out += (i ? "\t" : "") + codes[i];
        out += "\r\n";
        // The first field of a row is only a label; one cell for each PBX follows. The row count
        // is a parameter so that the refusal cases can pass 81 and 83.
        for (int r = 0; r < rows; ++r) {
            out += "Row " + std::to_string(r);
            for (size_t c = 0; c < pbxs.size(); ++c) out += "\t" + cell(r, static_cast<int>(c));
            out += "\r\n";
        }
        // A line holding only "=" closes the block. A cell of "=" cannot be taken for it, because
        // a row line begins with its label.
        return out + "=\r\n";
    }
    // Gives every cell "=", for tests that need a valid block but no values of its own.
    static std::string Keep(int, int) { return "="; }

    // The error text of a rebuild, empty when it succeeded.
    std::string Rebuild(const std::string& templates) {
        // Turning the exception into its text lets a test compare success and each refusal in the
        // same way. An exception of another type still ends the test.
        WriteAll(m_templates, Bytes(templates));
        try {
            CreateDefaultsParametersFile(m_templates, m_rows);
        } catch (const VMException& e) {
            return e.what();
        }
        return {};
    }
    std::vector<DefaultRowsRecord> Records() {
        std::vector<DefaultRowsRecord> out;
        std::string key;
        // On failure the key names the error, so it is printed with the assertion.
        EXPECT_TRUE(ReadDefaultRows(m_rows, out, key)) << key;
        return out;
    }

    std::string m_dir, m_templates, m_rows;
};

TEST_F(DefaultRows, ShippedTemplatesRebuildTheShippedRowsFile) {
    const std::string program = VP_PROGRAM_DIR;
    CreateDefaultsParametersFile(program + "/AdmiDB200/Defaults.bin", m_rows);
    // Compared byte for byte, so the shipped templates and the shipped rows file have to change
    // together.
    EXPECT_EQ(ReadAll(m_rows), ReadAll(program + "/PBXDefaults/DefaultsParameters200.ini"));
    EXPECT_TRUE(CheckDefaultsParametersFile(m_rows));
}

TEST_F(DefaultRows, BlocksColumnsCodesAndCells) {
    // The first plain integer row and the first text row of the tree.
    CDefaultParametersTree shape;
    // The rows are looked up by value type instead of by fixed numbers, so the test does not
    // depend on their position. The asserts below stop it if either is missing, since -1 would
    // match no row and the special cells would never be written.
    int intRow = -1, textRow = -1, r = 0;
    for (const CParametersNode* n = shape.GetRootItem(); n; n = shape.GetNextSiblingItem(n), ++r) {
        const CParameterDescriptor* d = n->GetParameterDescriptor();
        if (intRow < 0 && d->GetValueType() == 3 && d->GetEnumCount() == 0) intRow = r;
        if (textRow < 0 && d->GetValueType() == 8) textRow = r;
    }
    ASSERT_GE(intRow, 0);
    ASSERT_GE(textRow, 0);
    // Tabs before, between and after the fields only separate.
    std::string t = "Version\t3\r\n";
    // Three PBXs take the first three codes, and the fourth field is ignored. The codes are
    // hexadecimal in either case: 0A and 0a both give 10, ff gives 255. The integer cells become
    // 100, 101 and 102, the text cells "120", "121" and "122".
    t += Block("  ORV200 R2\t", {"HMX", "\tHN500", "HN308\t\t"}, {"0A", "0a", "ff", "extra"}, [&](int row, int c) {
        if (row == intRow) return std::to_string(100 + c);
        if (row == textRow) return std::string("12") + std::to_string(c);
        return std::string("=");
    });
    // In the second block, column 0 carries new values and column 1 only "=", which shows what is
    // carried over from the block before.
    t += Block("ORV200 R4", {"HMX", "HN500"}, {"01", "02"}, [&](int row, int c) {
        if (row == intRow) return c == 1 ? std::string("=") : std::string("7x");
        if (row == textRow) return c == 1 ? std::string("=") : std::string("x");
        return std::string("=");
    });
    ASSERT_EQ(Rebuild(t), "");
    const auto records = Records();
    // One record for each PBX column: three from the first block and two from the second.
    ASSERT_EQ(records.size(), 5u);
    // Each entry is the unit model, the PBX type and the sub type, where the sub type is the code
    // from the third line of the block.
    const int expected[][3] = {{1, 0, 10}, {1, 3, 10}, {1, 4, 255}, {3, 0, 1}, {3, 3, 2}};
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].unitModel, expected[i][0]);
        EXPECT_EQ(records[i].pbxType, expected[i][1]);
        EXPECT_EQ(records[i].subPbxType, expected[i][2]);
        EXPECT_EQ(records[i].integrationMode, 0);
    }
    // "7x" gives 7; "=" keeps what the first block set in that column on an
    // integer row, and empties a text row.
    EXPECT_EQ(pbxtest::RowText(*records[0].tree, intRow + 1), "100");
    // The row was counted from 0 above, while RowText counts from 1, hence the added 1.
    EXPECT_EQ(pbxtest::RowText(*records[3].tree, intRow + 1), "7");
    // Record 4 is column 1 of the second block. Its "=" keeps the 101 that column 1 had in the
    // first block.
    EXPECT_EQ(pbxtest::RowText(*records[4].tree, intRow + 1), "101");
    EXPECT_EQ(pbxtest::RowText(*records[1].tree, textRow + 1), "121");
    EXPECT_EQ(pbxtest::RowText(*records[3].tree, textRow + 1), "x");
    // The same column held "121" in the first block. On a text row that is dropped, not kept.
    EXPECT_EQ(pbxtest::RowText(*records[4].tree, textRow + 1), "");
}

TEST_F(DefaultRows, BrokenTemplatesAreRefusedAndKeepTheOldFile) {
    auto rows = [](int, int) { return std::string("1"); };
    const std::string good = Block("ORV200 R1", {"HMX"}, {"00"}, rows);
    struct Case {
        const char* name;
        std::string text;
        const char* key;
        // The part of the file that was refused, which the message carries at its end; empty when
        // the message stands alone.
        std::string appended;
    };
    // The cases follow the reading order of the file: version line, model, PBX names, codes, rows.
    // With 81 rows the closing line comes where row 82 is due, and with 83 a row stands where the
    // closing line is due. Only tabs separate fields, so "HMX " with its space is an unknown name,
    // and the message shows it with "QM-" in front.
    const Case cases[] = {
        {"empty file", "", "IDTemplPBXDetails14", ""},
        {"version line only", "Version\t1\r\n", "IDTemplPBXDetails13", ""},
        {"unknown model", "V\t1\r\nORV300\r\n", "IDTemplPBXDetails16", "ORV300"},
        {"empty line between blocks", "V\t1\r\n" + good + "\r\n", "IDTemplPBXDetails16", ""},
        {"ends after model", "V\t1\r\nORV200 R1\r\n", "IDTemplPBXDetails17", ""},
        {"empty PBX line", "V\t1\r\nORV200 R1\r\n\t\r\n", "IDTemplPBXDetails18", ""},
        {"Other PBX", "V\t1\r\n" + Block("ORV200 R1", {"Other PBX"}, {"00"}, rows), "IDTemplPBXDetails1", "Other PBX"},
        {"trailing space in PBX", "V\t1\r\n" + Block("ORV200 R1", {"HMX "}, {"00"}, rows), "IDTemplPBXDetails1",
         "QM-HMX "},
        {"ends after PBX line", "V\t1\r\nORV200 R1\r\nHMX\r\n", "IDTemplPBXDetails2", ""},
        {"too few codes", "V\t1\r\n" + Block("ORV200 R1", {"HMX", "HN500"}, {"00"}, rows), "IDTemplPBXDetails19", ""},
        {"one-character code", "V\t1\r\n" + Block("ORV200 R1", {"HMX"}, {"0"}, rows), "IDTemplPBXDetails3", ""},
        {"not hexadecimal", "V\t1\r\n" + Block("ORV200 R1", {"HMX"}, {"G1"}, rows), "IDTemplPBXDetails4", "G1"},
        {"ends inside a block", "V\t1\r\nORV200 R1\r\nHMX\r\n00\r\nRow\t1\r\n", "IDTemplPBXDetails8", ""},
        {"end line too early", "V\t1\r\n" + Block("ORV200 R1", {"HMX"}, {"00"}, rows, 81), "IDTemplPBXDetails9", ""},
        {"too many rows", "V\t1\r\n" + Block("ORV200 R1", {"HMX"}, {"00"}, rows, 83), "IDTemplPBXDetails10", ""},
        {"too few values", "V\t1\r\nORV200 R1\r\nHMX\tHN500\r\n00\t01\r\nRow\t1\r\n", "IDTemplPBXDetails12", ""},
    };
    // The cases compare against texts fetched by key, which could agree even if no texts were
    // loaded. One text is therefore checked word for word first.
    ASSERT_EQ(radurad::T("IDTemplPBXDetails13"), "The PBX templates file holds no PBX.");
    // Three bytes that no rebuild would produce, so any write to the file shows.
    const std::vector<uint8_t> old = {1, 2, 3};
    // The old file is put in place before the first rebuild, so its folder has to exist already.
    fs::create_directories(m_dir + "/PBXDefaults");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, so that one case cannot hide or cause the failure of the
        // next.
        WriteAll(m_rows, old);
        EXPECT_EQ(Rebuild(c.text), radurad::T(c.key) + c.appended);
        EXPECT_EQ(ReadAll(m_rows), old);
    }
}

// A rows file that cannot be written names itself and the system's reason,
// and what stands at its name stays. (Root writes into a folder of mode 555:
// a file-size limit and a folder at the name refuse it.)
TEST_F(DefaultRows, ARowsFileThatCannotBeWrittenIsNamedWithTheReason) {
    const std::string program = VP_PROGRAM_DIR;
    fs::create_directories(fs::path(m_rows).parent_path());
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the size limit fails with EFBIG instead of ending the
    // process. The present limit is kept so that it can be put back.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct Case {
        const char* name;
        // The first sets up the obstacle, the second takes it away again; both work on the test's
        // own paths and limits.
        std::function<void()> make, undo;
        int error;
    };
    const Case cases[] = {
        {"a folder at its name", [&] { fs::create_directories(m_rows + "/inside"); }, [&] { fs::remove_all(m_rows); },
         EISDIR},
        {"a file-size limit",
         [&] {
             // The old content has to be written before the limit is lowered, so that its own
             // write is not affected.
             WriteAll(m_rows, Bytes("the rows before"));
             rlimit limited = saved;
             // Only the soft limit is lowered. The hard limit stays, so the process may raise the
             // soft one again without special rights.
             limited.rlim_cur = 64;
             ::setrlimit(RLIMIT_FSIZE, &limited);
         },
         [&] { ::setrlimit(RLIMIT_FSIZE, &saved); }, EFBIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        std::string failure;
        try {
            CreateDefaultsParametersFile(program + "/AdmiDB200/Defaults.bin", m_rows);
        } catch (const VMException& e) {
            failure = e.what();
        }
        // Undone before the assertions, because a failure message that goes to a log file would
        // run into the 64-byte limit as well.
        c.undo();
        EXPECT_EQ(failure, text::FormatTranslatedText("IDExceptTemplPBXDetailesWriteWhy",
                                                      {m_rows + ": " + platform::errorText(c.error)}));
        // Only this case can check the content: the other one had a folder at that name, and its
        // undo has removed it.
        if (c.error == EFBIG) EXPECT_EQ(ReadAll(m_rows), Bytes("the rows before"));
        // A failed write must not leave its temporary file next to the rows file either.
        for (const auto& e : fs::directory_iterator(fs::path(m_rows).parent_path()))
            EXPECT_FALSE(platform::isTemporaryName(e.path().filename().string())) << e.path();
    }
}

TEST_F(DefaultRows, IntegrityCheck) {
    ASSERT_EQ(Rebuild("V\t1\r\n" + Block("ORV200 R1", {"HMX", "HN500"}, {"00", "01"}, Keep)), "");
    const std::vector<uint8_t> whole = ReadAll(m_rows);
    EXPECT_TRUE(CheckDefaultsParametersFile(m_rows));
    // The file is two records followed by a terminator of four bytes. Both records hold the same
    // kind of content, so half of the rest is the length of one.
    const size_t recordSize = (whole.size() - 4) / 2;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool intact;
    };
    // A file without records is intact as long as the terminator is there. One that stops right
    // after a whole record is not, because only the terminator proves that nothing is missing.
    // Adding 6 bytes ends in the second record's head, and half a record ends in the first one's
    // tree.
    const Case cases[] = {
        {"terminator only", {0xFF, 0xFF, 0, 0}, true},
        {"cut after a record", {whole.begin(), whole.begin() + recordSize}, false},
        {"cut inside a head", {whole.begin(), whole.begin() + recordSize + 6}, false},
        {"cut inside a tree", {whole.begin(), whole.begin() + recordSize / 2}, false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(m_rows, c.bytes);
        EXPECT_EQ(CheckDefaultsParametersFile(m_rows), c.intact);
    }
    // A missing file counts as not intact and must not raise an exception.
    EXPECT_FALSE(CheckDefaultsParametersFile(m_dir + "/missing.ini"));
}

class DefaultsVersion : public DefaultRows {
protected:
    void SetUp() override {
        // Comes first, because the paths below are built from the folder that the base class
        // creates.
        DefaultRows::SetUp();
        m_env.templatesFile = m_templates;
        m_env.defaultsFolder = m_dir + "/PBXDefaults";
        m_env.deleteProfileValues = false;
        m_values = std::make_unique<radurad::CValuesFile>();
    }
    // Besides setting the version, this writes a fresh rows file. Tests call it again after a
    // reset, since the reset has deleted that file and its absence alone would cause the next one.
    void Templates(int version) {
        ASSERT_EQ(Rebuild("V\t" + std::to_string(version) + "\r\n" + Block("ORV200 R1", {"HMX"}, {"00"}, Keep)), "");
    }
    void Derived() {
        // One byte is enough, as these files are only checked for being there. The rows file is
        // left out because Templates makes a real one.
        for (const char* name :
             {"TreeDefaultsParameters200.tre", "defaultadmi200.adm", "TempDefaultsParameters200.tmp"})
            WriteAll(m_env.defaultsFolder + "/" + name, {1});
    }
    bool AnyDerived() {
        // The result is true as soon as one of the four files exists. A false result therefore
        // proves that all are gone, while a true one proves only that something was kept.
        for (const char* name : {"TreeDefaultsParameters200.tre", "defaultadmi200.adm", "DefaultsParameters200.ini",
                                 "TempDefaultsParameters200.tmp"})
            if (fs::exists(m_env.defaultsFolder + "/" + name)) return true;
        return false;
    }
    std::vector<uint8_t> VersionFile() { return ReadAll(m_env.defaultsFolder + "/Version.bin"); }
    // A true result means that the default files were reset, a false one that they were left
    // alone.
    bool Check() { return CheckDefaultsVersion(m_env, *m_values); }

    DefaultsVersionEnv m_env;
    std::unique_ptr<radurad::CValuesFile> m_values;
};

TEST_F(DefaultsVersion, ResetsUntilTheRecordedVersionMatches) {
    Templates(266);
    // No Version.bin: reset, and the file records the version in text mode.
    Derived();
    EXPECT_TRUE(Check());
    EXPECT_FALSE(AnyDerived());
    // 266 is 0x010A, stored high byte first. Its low byte 0x0A is a line feed, so text mode puts
    // 0x0D in front of it and the file has five bytes instead of four. 0x00 and 0x6C are the mark
    // behind the version.
    EXPECT_EQ(VersionFile(), (std::vector<uint8_t>{0x01, 0x0D, 0x0A, 0x00, 0x6C}));
    // Rebuilt rows file and equal versions: current, nothing deleted.
    Templates(266);
    Derived();
    EXPECT_FALSE(Check());
    EXPECT_TRUE(AnyDerived());
    // The file that passed keeps its stamp; a damaged stamp only costs a new check.
    const std::string stamp = m_env.defaultsFolder + "/DefaultsParameters200.chk";
    EXPECT_TRUE(fs::exists(stamp));
    WriteAll(stamp, {'x'});
    // An unreadable stamp must lead to a full check of the rows file, which still passes here, and
    // not to a reset.
    EXPECT_FALSE(Check());
    EXPECT_TRUE(AnyDerived());
    // A rows file cut short after its stamp was kept: reset.
    std::vector<uint8_t> rows = ReadAll(m_rows);
    // Half the length cuts into the only record. The stamp is still there and must not vouch for
    // the changed file.
    rows.resize(rows.size() / 2);
    WriteAll(m_rows, rows);
    EXPECT_TRUE(Check());
    EXPECT_FALSE(AnyDerived());
    // Another mark: reset.
    Templates(266);
    // The version is still 266 and the rows file is whole; only the last byte differs, 0x6B in
    // place of 0x6C.
    WriteAll(m_env.defaultsFolder + "/Version.bin", {0x01, 0x0D, 0x0A, 0x00, 0x6B});
    EXPECT_TRUE(Check());
}

// A whole version file of another version resets the default files, and
// says so with both versions; an equal one says nothing.
TEST_F(DefaultsVersion, AnotherVersionResetsTheDefaultsAndSaysSo) {
    const std::string versionFile = m_env.defaultsFolder + "/Version.bin";
    Templates(266);
    ASSERT_TRUE(Check());
    // The first check had no version file and reset everything, so the rows file is needed again
    // before the versions can be compared.
    Templates(266);
    Derived();
    std::string notice;
    EXPECT_FALSE(CheckDefaultsVersion(m_env, *m_values, &notice));
    EXPECT_EQ(notice, "");
    // 265 is 0x0109 and contains no line feed, so text mode adds nothing here. The file is whole
    // and readable, which sets this case apart from a damaged one.
    WriteAll(versionFile, ToTextMode(VersionFileBytes(265)));
    EXPECT_TRUE(CheckDefaultsVersion(m_env, *m_values, &notice));
    // Only the parts that matter to the user are looked for, so the wording around them may
    // change.
    EXPECT_NE(notice.find("265"), std::string::npos) << notice;
    EXPECT_NE(notice.find("266"), std::string::npos) << notice;
    EXPECT_NE(notice.find(m_env.defaultsFolder), std::string::npos) << notice;
    EXPECT_FALSE(AnyDerived());
}

TEST_F(DefaultsVersion, ADamagedVersionFileKeepsTheUsersDefaultFiles) {
    const std::string versionFile = m_env.defaultsFolder + "/Version.bin";
    struct Case {
        const char* name;
        std::function<void()> damage;
        bool rewritten;  // the version file is written again in place
    };
    // The cut case keeps the first two of the five bytes for 266, so it ends in the middle of the
    // version. The last case writes a valid file and then takes away the right to read it.
    const Case cases[] = {
        {"empty", [&] { WriteAll(versionFile, {}); }, true},
        {"cut", [&] { WriteAll(versionFile, {0x01, 0x0D}); }, true},
        {"a folder",
         [&] {
             // The file has to go first, because a folder cannot be created at a name that a file
             // holds.
             fs::remove(versionFile);
             fs::create_directories(versionFile);
         },
         true},
        {"no permission",
         [&] {
             WriteAll(versionFile, ToTextMode(VersionFileBytes(266)));
             ::chmod(versionFile.c_str(), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder. The first check resets and records the version,
        // then the files are made again, so that the damage is the only thing wrong.
        fs::remove_all(m_env.defaultsFolder);
        Templates(266);
        ASSERT_TRUE(Check());  // no version file yet: the first reset
        Templates(266);
        Derived();
        // This check passes and leaves its stamp, so the snapshot taken next already holds it and
        // the later comparison does not see it as a new file.
        ASSERT_FALSE(Check());
        std::map<std::string, std::vector<uint8_t>> before;
        for (const auto& e : fs::directory_iterator(m_env.defaultsFolder))
            if (e.path().filename() != "Version.bin") before[e.path().filename().string()] = ReadAll(e.path().string());
        c.damage();
        // Root can read a file of mode 0, so nothing would be damaged and the case is skipped. The
        // mode is put back before going on.
        if (std::string(c.name) == "no permission" && ::access(versionFile.c_str(), R_OK) == 0) {
            ::chmod(versionFile.c_str(), 0600);
            continue;  // root reads it
        }
        std::string notice;
        // An unreadable version is not the same as another version: the files cannot be shown to
        // be out of date, so they stay.
        EXPECT_FALSE(CheckDefaultsVersion(m_env, *m_values, &notice)) << "nothing is rebuilt";
        EXPECT_FALSE(notice.empty()) << "the user is told";
        std::map<std::string, std::vector<uint8_t>> after;
        for (const auto& e : fs::directory_iterator(m_env.defaultsFolder)) {
            const std::string name = e.path().filename().string();
            // This tests the beginning of the name, so a longer name that starts with Version.bin
            // is left out too. The comparison covers the default files only.
            if (name.rfind("Version.bin", 0) != 0) after[name] = ReadAll(e.path().string());
        }
        EXPECT_EQ(after, before) << "every default file is kept as it was";
        ::chmod(versionFile.c_str(), 0600);
        // The mode was set back just above so that the test can read the file. It must hold
        // version 266 in full again.
        EXPECT_EQ(VersionFile(), ToTextMode(VersionFileBytes(266)));
        EXPECT_FALSE(Check()) << "the next check finds everything current";
    }
}

TEST_F(DefaultsVersion, VersionsThatCannotBeRecordedAlwaysReset) {
    // 26 is 0x1A, the Ctrl-Z that ends a file in text mode; it is the low byte in the first value
    // and the high byte in the second. 70000 and -3 do not fit into two unsigned bytes.
    for (int version : {26, 26 * 256 + 1, 70000, -3}) {
        SCOPED_TRACE(version);
        Templates(version);
        EXPECT_TRUE(Check());
        Templates(version);
        // The rows file was made again just before, so its absence is not the cause. The second
        // reset comes from the version that could not be read back.
        EXPECT_TRUE(Check());
    }
}

TEST_F(DefaultsVersion, TemplatesFileFailures) {
    struct Case {
        const char* name;
        const char* text;  // null: no file
        std::string expected;
    };
    // Each failure has its own message. "abc" is no number and reads as 0, which is refused as a
    // version, and the message ends with the field as written.
    const Case cases[] = {
        {"missing", nullptr, radurad::T("IDExceptTemplPBXDetailes_cpp6")},
        {"empty", "", radurad::T("IDTemplPBXDetails14")},
        {"one field", "Version\r\n", radurad::T("IDTemplPBXDetails15")},
        {"version 0", "Version\tabc\r\n", radurad::T("IDTemplPBXDetails15") + "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file of the case before is still there, and the missing case needs it gone.
        fs::remove(m_templates);
        if (c.text) WriteAll(m_templates, Bytes(c.text));
        try {
            Check();
            // Reached only when the check returns normally, which would otherwise let the case
            // pass unnoticed.
            ADD_FAILURE() << "no failure";
        } catch (const VMException& e) {
            EXPECT_EQ(std::string(e.what()), c.expected);
        }
    }
}

TEST(pbx_DefaultsVersion, ForcedResetByDataVersionAndUnitModel) {
    struct Case {
        int32_t dataVersion;
        std::vector<int> models;
    };
    // Each entry lists the unit models that are reset for that data version. From 109 on the list
    // is empty, so no model is forced any more.
    const Case cases[] = {
        {-1, {4, 5, 6, 7, 8, 9}}, {100, {6, 7, 8}}, {101, {8}}, {102, {8}}, {103, {6, 7, 8}}, {104, {4, 6, 7, 8}},
        {105, {6, 7, 8}},         {106, {8}},       {108, {8}}, {109, {}},  {110, {}}};
    for (const Case& c : cases) {
        // All models from 0 to 12 are tried, so a model that is not listed is checked for not
        // being reset.
        for (int model = 0; model < 13; ++model) {
            const bool expected = std::find(c.models.begin(), c.models.end(), model) != c.models.end();
            EXPECT_EQ(ForcesDefaultsReset(c.dataVersion, true, model), expected)
                << "data version " << c.dataVersion << ", model " << model;
            // With the second argument false nothing is forced, whatever the data version and
            // model.
            EXPECT_FALSE(ForcesDefaultsReset(c.dataVersion, false, model));
        }
    }
}

}  // namespace

namespace {

TEST(pbx_DefaultViewTree, MirrorsTheDefaultRowsByNameUnderItsOwnIds) {
    pbxtest::InstallTexts();
    radurad::pbx::CDefaultParametersViewTree view;
    CDefaultParametersTree defaults;
    std::set<int32_t> ids;
    int n = 0;
    // The second tree is walked in step with the first, one sibling for each row, so names are
    // compared by position.
    const CParametersNode* d = defaults.GetRootItem();
    for (const CParametersNode* row = view.GetRootItem(); row; row = view.GetNextSiblingItem(row), ++n) {
        // Stops the test if the view has more rows than the defaults, because the next lines read
        // through this pointer.
        ASSERT_NE(d, nullptr) << n;
        const CParameterDescriptor* desc = row->GetParameterDescriptor();
        EXPECT_FALSE(view.ItemHasChildren(row));
        EXPECT_EQ(row->GetName().str(), d->GetName().str()) << n;
        EXPECT_EQ(desc->GetParameterType(), 0);
        EXPECT_TRUE(desc->GetValue().IsEmpty()) << n;
        // Index 81 is the last of the 82 rows. It alone has the attribute 0x40, and it alone
        // shares its id with the default row.
        EXPECT_EQ(desc->GetGenericAttributes(), n == 81 ? 0x40u : 0u) << n;
        EXPECT_EQ(desc->GetID() == d->GetParameterDescriptor()->GetID(), n == 81) << n;
        ids.insert(desc->GetID());
        d = defaults.GetNextSiblingItem(d);
    }
    EXPECT_EQ(n, 82);
    // As many different ids as rows, so no two rows of the view share one.
    EXPECT_EQ(ids.size(), 82u);
    EXPECT_EQ(ids.count(2962), 0u);
    // The function counts rows from 1, so 82 is the last row, the one whose id is the same in both
    // trees.
    EXPECT_EQ(radurad::pbx::DefaultViewRowId(2), 3053);
    EXPECT_EQ(radurad::pbx::DefaultViewRowId(82), 389);
}

}  // namespace
