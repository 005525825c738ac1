// What the PBX defaults tests share: a folder of their own with copies of the
// shipped per-type default data file and default rows file, file helpers, and
// the checks of a written default administration file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "console/editors/pbx/pbx_selection.h"
#include "console/document/imagefile.h"
#include "console/schema/schema_text.h"
#include "console/common/shell_text.h"
#include "core/foundation/bcd.h"
#include "tests/console/editors/support/editors_env.h"
#include "tests/support/read_file.h"

namespace pbxtest {

namespace fs = std::filesystem;

inline void InstallTexts() {
    editorstest::InstallTexts();
    // The validation texts come through the console's lookup, from the same file.
    radurad::SetTextLookup(
        [](const std::string&, const std::string& key) { return schema::GetTranslatedText(key.c_str()); });
}

inline std::vector<uint8_t> ReadAll(const std::string& path) {
    return testsupport::ReadFileBytes(path);
}

inline void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The value text of row n (1-based) of a default parameters tree.
inline std::string RowText(const CParametersTree& tree, int n) {
    CParametersNode* row = tree.GetRootItem();
    for (int i = 1; row && i < n; ++i) row = row->GetNextSibling();
    return row ? std::string(row->GetParameterDescriptor()->GetValueAsString().str()) : std::string("(none)");
}

struct PbxFolder {
    std::string dir, perType, rows, admin, tree, values;

    PbxFolder() {
        static int serial = 0;
        dir = (fs::path(::testing::TempDir()) / ("pbx_" + std::to_string(::getpid()) + "_" + std::to_string(++serial)))
                  .string();
        fs::remove_all(dir);
        fs::create_directories(dir + "/PBXDefaults");
        perType = dir + "/ORV200UK Default Parameters Data.bkp";
        rows = dir + "/PBXDefaults/DefaultsParameters200.ini";
        admin = dir + "/PBXDefaults/defaultadmi200.adm";
        tree = dir + "/PBXDefaults/TreeDefaultsParameters200.tre";
        values = dir + "/PBXDefaults/ORVValues.esq";
        const std::string shipped = VP_PROGRAM_DIR;
        fs::copy_file(shipped + "/AdmiDB200/ORV200UK Default Parameters Data.bkp", perType);
        fs::copy_file(shipped + "/PBXDefaults/DefaultsParameters200.ini", rows);
    }
    ~PbxFolder() { fs::remove_all(dir); }

    radurad::pbx::PbxSelection::Paths Paths() const { return {rows, {perType, admin, tree}, {}, {}}; }
};

// The administration table and the first two mailbox records of a written
// default administration file.
class AdminFile {
public:
    explicit AdminFile(const std::string& path) : m_bytes(ReadAll(path)) {}
    bool ok() const { return m_bytes.size() == radurad::imagefile::kFileSize; }
    int table(std::size_t offset) const {
        return m_bytes[radurad::imagefile::SectionOffset(radurad::imagefile::kAdministration) + offset];
    }
    std::string TableNumber(std::size_t offset) const {
        return Number(radurad::imagefile::SectionOffset(radurad::imagefile::kAdministration) + offset);
    }
    std::string MailboxNumber(int record) const {
        return Number(radurad::imagefile::SectionOffset(radurad::imagefile::kMailboxes) +
                      record * radurad::imagefile::kMailboxRecordSize);
    }

private:
    std::string Number(std::size_t at) const {
        char digits[8] = {};
        BCDToString(digits, m_bytes.data() + at, 3);
        return digits;
    }
    std::vector<uint8_t> m_bytes;
};

// The rows that tell the PBX templates apart, as the table holds them: the
// dial-tone wait (row 68, tenths of a second) and the caller-ID wait (row 82).
inline void ExpectTemplateRows(const AdminFile& admin, const CParametersTree& tree) {
    EXPECT_EQ(admin.table(6128), std::stoi(RowText(tree, 68)) / 100);
    EXPECT_EQ(admin.table(4023), std::stoi(RowText(tree, 82)));
}

}  // namespace pbxtest
