// Applying the PBX defaults with the shipped default files: the default rows
// file's records, the selection's lists and checks, and what OK writes into
// the default administration file, the values file and the saved tree; each
// failure ends the operation and leaves the old files.
#include "console/editors/pbx/pbx_defaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <fstream>
#include <vector>

#include <unistd.h>

#include "console/editors/pbx/pbx_selection.h"
#include "console/editors/pbx/values_file.h"
#include "console/schema/schema_text.h"
#include "console/document/imagefile.h"
#include "core/codec/orvtables.h"
#include "core/foundation/bcd.h"
#include "console/common/shell_text.h"
#include "tests/console/editors/pbx/pbx_test_files.h"

#include <QString>

namespace {

namespace fs = std::filesystem;
using namespace radurad;
using namespace radurad::pbx;
using pbxtest::PbxFolder;

TEST(pbx_DefaultRows, ShippedRowsFileReadsAndACutRecordIsRefused) {
    PbxFolder folder;
    std::vector<DefaultRowsRecord> records;
    std::string key;
    ASSERT_TRUE(ReadDefaultRows(folder.rows, records, key)) << key;
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[0].unitModel, 0);
    for (const DefaultRowsRecord& r : records) {
        EXPECT_GE(r.unitModel, 0);  // a block for every unit model, model 0 first
        EXPECT_LE(r.unitModel, 12);
        ASSERT_TRUE(r.tree);
        EXPECT_NE(FindPbx(static_cast<PBX_TYPE>(r.pbxType)), nullptr);
    }
    EXPECT_NE(pbxtest::RowText(*records[0].tree, 82), pbxtest::RowText(*records[1].tree, 82))
        << "the PBX templates differ";

    const std::vector<uint8_t> bytes = pbxtest::ReadAll(folder.rows);
    for (std::size_t cut : {bytes.size() - 4, bytes.size() / 2, std::size_t{10}}) {
        pbxtest::WriteAll(folder.rows, std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
        EXPECT_FALSE(ReadDefaultRows(folder.rows, records, key)) << cut;
        EXPECT_EQ(key, "IDExceptpbxdlg_cpp11");
        EXPECT_TRUE(records.empty());
    }
    EXPECT_FALSE(ReadDefaultRows(folder.dir + "/none.ini", records, key));
    EXPECT_EQ(key, "IDMsgpbxdlg_cpp7");
}

// A number outside its range (or no number) is refused with the translated
// range message of the string table, the bounds compared as unsigned numbers.
TEST(pbx_Selection, EntriesAreCheckedAsTyped) {
    pbxtest::InstallTexts();
    using F = PbxSelection::Field;
    const auto range = [](unsigned low, unsigned high) {
        return schema::FormatTranslatedText("AFX_IDP_PARSE_RANGE_UINT", {low, high});
    };
    struct Case {
        const char *length, *system, *message;
        F field;
        std::string text;  // the refusal; empty: not looked at
    } cases[] = {
        {"3", "999", "998", F::None, ""},
        {"5", "10000", "99999", F::None, ""},
        {"1", "9", "8", F::MailboxNumberLength, range(2, 5)},
        {"6", "999", "998", F::MailboxNumberLength, range(2, 5)},
        {"x", "999", "998", F::MailboxNumberLength, range(2, 5)},
        {"3", "99", "998", F::SystemManager, range(100, 999)},
        {"3", "999", "1000", F::MessageManager, range(100, 999)},
        {"3", "0999", "998", F::SystemManager, ""},
        {"3", "999", "-98", F::MessageManager, range(100, 999)},
        {"3", "999", "999", F::MessageManager, ""},
        {"3", " 999", "998", F::SystemManager, range(100, 999)},
    };
    for (const Case& c : cases) {
        const auto r = PbxSelection::CheckEntries(c.length, c.system, c.message);
        EXPECT_EQ(r.field, c.field) << c.length << " " << c.system << " " << c.message;
        EXPECT_EQ(r.text.empty(), c.field == F::None) << r.text;
        if (!c.text.empty()) EXPECT_EQ(r.text, c.text) << c.length << " " << c.system << " " << c.message;
    }
    EXPECT_EQ(range(2, 5), "Please enter a number between 2 and 5.");
}

// The record of the default rows file behind the selected PBX entry.
const DefaultRowsRecord& SelectedRecord(const PbxSelection& selection, const std::vector<DefaultRowsRecord>& records) {
    for (const DefaultRowsRecord& r : records)
        if (r.unitModel == selection.UnitModel() && r.pbxType == selection.PbxType() && r.integrationMode == 0) return r;
    ADD_FAILURE() << "no record for PBX type " << selection.PbxType();
    return records.front();
}

// Before a first choice nothing is selected and the view tree is shown, also
// with the default administration file that ships beside the program (only
// the saved tree tells a confirmed choice); a unit model brings its PBX list
// (each PBX once, in name order), its default PBX and the mailbox settings of
// its default data.
TEST(pbx_Selection, FirstChoiceStartsFromNothingAndAUnitModelBringsItsDefaults) {
    pbxtest::InstallTexts();
    PbxFolder folder;
    fs::copy_file(folder.perType, folder.admin);
    CValuesFile values;
    values.SetPath(folder.values);
    PbxSelection selection(values, folder.Paths());
    ASSERT_EQ(selection.Open(), "");
    EXPECT_EQ(selection.UnitModel(), -1);
    EXPECT_TRUE(selection.PbxNames().empty());
    EXPECT_TRUE(selection.IntegrationModeNames().empty());
    EXPECT_TRUE(selection.ShowsViewTree());
    int rows = 0;
    for (CParametersNode* n = selection.ShownTree().GetRootItem(); n; n = n->GetNextSibling()) ++rows;
    EXPECT_EQ(rows, 82);
    EXPECT_FALSE(selection.OkEnabled());
    EXPECT_FALSE(selection.CancelEnabled());

    ASSERT_EQ(selection.SelectUnitModel(0), "");
    EXPECT_FALSE(selection.ShowsViewTree());
    const std::vector<std::string> names = selection.PbxNames();
    ASSERT_GE(names.size(), 2u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "each PBX once";
    ASSERT_GE(selection.PbxEntry(), 0);
    const QString prefix = QString::fromLatin1(g_PBXTypeTable[0].name);
    EXPECT_TRUE(QString::fromStdString(names[selection.PbxEntry()]).startsWith(prefix, Qt::CaseInsensitive));
    EXPECT_TRUE(selection.OkEnabled());
    EXPECT_FALSE(selection.CancelEnabled()) << "nothing confirmed yet";
    EXPECT_EQ(selection.IntegrationModeNames().size(), 1u);

    std::vector<DefaultRowsRecord> records;
    std::string key;
    ASSERT_TRUE(ReadDefaultRows(folder.rows, records, key));
    EXPECT_EQ(pbxtest::RowText(selection.Tree(), 82), pbxtest::RowText(*SelectedRecord(selection, records).tree, 82));
    const pbxtest::AdminFile perType(folder.perType);
    ASSERT_TRUE(perType.ok());
    EXPECT_EQ(selection.MailboxNumberLengthText(), std::to_string(perType.table(6770)));
    // Manager numbers without digits read as 0.
    auto number = [](const std::string& digits) { return std::to_string(digits.empty() ? 0 : std::stoi(digits)); };
    EXPECT_EQ(selection.SystemManagerText(), number(perType.TableNumber(6774)));
    EXPECT_EQ(selection.MessageManagerText(), number(perType.TableNumber(6771)));
}

TEST(pbx_Selection, DefaultPbxOfEachUnitModelAndTheTypedLength) {
    const struct {
        int model, row;
    } defaults[] = {{0, 0}, {1, 5}, {2, 0}, {7, 0}, {8, 12}, {11, 12}, {12, 15}, {13, -1}, {-1, -1}};
    for (const auto& d : defaults) {
        const char* name = PbxSelection::DefaultPbxName(d.model);
        if (d.row < 0)
            EXPECT_EQ(name, nullptr) << d.model;
        else
            EXPECT_STREQ(name, g_PBXTypeTable[d.row].name) << d.model;
    }
    const struct {
        const char* text;
        std::optional<int> length;
    } typed[] = {{"", std::nullopt}, {"2", 2}, {"5", 5}, {"6", 0}, {"1", 0}, {"0", 0}, {"3a", 0}, {"-3", 0}};
    for (const auto& t : typed) EXPECT_EQ(PbxSelection::TypedLength(t.text), t.length) << t.text;
}

// A confirmed choice: the default administration file is the per-type file
// with the template's rows, the PBX environment and the managers; the choice
// is remembered and the per-type file stays as it was. The next opening shows
// it; another PBX shows its template, going back shows the saved tree again.
TEST(pbx_Selection, ConfirmingAnotherPbxWritesItsDefaultsAndGoingBackShowsThemAgain) {
    pbxtest::InstallTexts();
    PbxFolder folder;
    const std::vector<uint8_t> perTypeBefore = pbxtest::ReadAll(folder.perType);
    CValuesFile values;
    values.SetPath(folder.values);
    PbxSelection selection(values, folder.Paths());
    ASSERT_EQ(selection.Open(), "");
    EXPECT_EQ(selection.UnitModelNames().size(), 13u);
    ASSERT_EQ(selection.SelectUnitModel(0), "");
    const int chosen = selection.PbxEntry() == 0 ? 1 : 0;
    ASSERT_EQ(selection.SelectPbx(chosen), "");
    std::vector<DefaultRowsRecord> records;
    std::string key;
    ASSERT_TRUE(ReadDefaultRows(folder.rows, records, key));
    const DefaultRowsRecord& record = SelectedRecord(selection, records);
    EXPECT_EQ(pbxtest::RowText(selection.Tree(), 82), pbxtest::RowText(*record.tree, 82));
    // An edited row goes into the saved tree.
    CParametersNode* row75 = selection.Tree().GetRootItem();
    for (int i = 1; row75 && i < 75; ++i) row75 = row75->GetNextSibling();
    ASSERT_NE(row75, nullptr);
    row75->GetParameterDescriptor()->SetValue(CVariant("-4"));

    ASSERT_EQ(selection.Confirm("3", "999", "998").text, "");
    const pbxtest::AdminFile admin(folder.admin);
    ASSERT_TRUE(admin.ok());
    EXPECT_EQ(admin.table(4023), std::stoi(pbxtest::RowText(*record.tree, 82)));
    EXPECT_EQ(admin.table(3760), FindPbx(static_cast<PBX_TYPE>(record.pbxType))->family);
    EXPECT_EQ(admin.table(3761), record.subPbxType & 0xFF);
    EXPECT_EQ(admin.table(3762), g_IntegrationModeTable[0].code);
    EXPECT_EQ(admin.table(6770), 3);
    EXPECT_EQ(admin.TableNumber(6771), "998");
    EXPECT_EQ(admin.TableNumber(6774), "999");
    for (std::size_t at : {1693, 1724, 1755, 1786}) EXPECT_EQ(admin.TableNumber(at), "998") << at;
    EXPECT_EQ(admin.MailboxNumber(0), "998");
    EXPECT_EQ(admin.MailboxNumber(1), "999");
    EXPECT_EQ(pbxtest::ReadAll(folder.perType), perTypeBefore);

    CValuesFile remembered;
    remembered.SetPath(folder.values);
    ASSERT_TRUE(remembered.Load());
    const int32_t expected[7] = {0, 3, 998, chosen, record.subPbxType, 999, 0};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(remembered.Get(i), expected[i]) << "slot " << i;

    // The next opening restores the choice; Cancel is possible now.
    PbxSelection again(values, folder.Paths());
    ASSERT_EQ(again.Open(), "");
    EXPECT_EQ(again.UnitModel(), 0);
    EXPECT_EQ(again.PbxEntry(), chosen);
    EXPECT_TRUE(again.CancelEnabled());
    EXPECT_EQ(pbxtest::RowText(again.Tree(), 75), "-4");
    EXPECT_EQ(again.MailboxNumberLengthText(), "3");
    ASSERT_EQ(again.SelectPbx(1 - chosen), "");
    EXPECT_NE(pbxtest::RowText(again.Tree(), 75), "-4") << "another PBX shows its template";
    ASSERT_EQ(again.SelectPbx(chosen), "");
    EXPECT_EQ(pbxtest::RowText(again.Tree(), 75), "-4") << "the confirmed choice shows the saved tree";
    EXPECT_EQ(again.SystemManagerText(), "999");

    // A saved tree that cannot be read keeps the dialog from opening.
    pbxtest::WriteAll(folder.tree, {1, 2, 3});
    PbxSelection broken(values, folder.Paths());
    EXPECT_EQ(broken.Open(), T("IDExceptpbxdlg_cpp8"));
}

// Each failure ends the operation: no new default administration file, the
// old one kept, nothing remembered.
TEST(pbx_Apply, FailuresEndTheOperationAndKeepTheOldFiles) {
    PbxFolder folder;
    pbxtest::WriteAll(folder.admin, {1, 2, 3});
    CValuesFile values;
    values.SetPath(folder.values);
    PbxChoice choice;
    choice.pbxType = 0;
    CDefaultParametersTree tree;

    PbxFiles files = folder.Paths().files;
    files.perTypeFile = folder.dir + "/missing.bkp";
    EXPECT_EQ(ApplyPbxDefaults(choice, tree, values, files), "IDExceptpbxdlg_cpp1");

    files.perTypeFile = folder.dir + "/short.bkp";
    pbxtest::WriteAll(files.perTypeFile, std::vector<uint8_t>(100, 0));
    EXPECT_EQ(ApplyPbxDefaults(choice, tree, values, files), "IDExceptpbxdlg_cpp3");

    files.perTypeFile = folder.perType;
    CDefaultParametersTree shortTree;
    shortTree.DeleteItem(shortTree.GetRootItem());
    EXPECT_EQ(ApplyPbxDefaults(choice, shortTree, values, files), "IDExceptPbxDefaultsNotEncoded");

    files.defaultAdminFile = folder.dir + "/PBXDefaults";  // a folder: the new file cannot replace it
    fs::create_directories(files.defaultAdminFile + "/x");
    EXPECT_FALSE(ApplyPbxDefaults(choice, tree, values, files).empty());

    EXPECT_EQ(pbxtest::ReadAll(folder.admin), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(fs::exists(folder.values));
    EXPECT_FALSE(fs::exists(folder.tree));
    for (const auto& entry : fs::directory_iterator(folder.dir))
        EXPECT_EQ(entry.path().filename().string().find(".defaultadmi"), std::string::npos) << "temporary left";
}

// Unit model 4 dials 1 T on its trunk groups with PBX type 0, else 9 T; unit
// models 8 to 11 dial 0 T with PBX type 14, else 9 T; others keep them.
TEST(pbx_Apply, TrunkGroupDialStringsFollowTheUnitModelAndPbx) {
    PbxFolder folder;
    const std::vector<uint8_t> perType = pbxtest::ReadAll(folder.perType);
    const uint32_t at = imagefile::SectionOffset(imagefile::kTrunkGroups);
    struct Case {
        int unitModel, pbxType, digit;  // -1: unchanged
    } cases[] = {{4, 0, 1}, {4, 3, 9}, {8, 14, 0}, {11, 2, 9}, {0, 0, -1}, {12, 14, -1}};
    for (const Case& c : cases) {
        CValuesFile values;
        values.SetPath(folder.values);
        PbxChoice choice;
        choice.unitModel = c.unitModel;
        choice.pbxType = c.pbxType;
        CDefaultParametersTree tree;
        ASSERT_EQ(ApplyPbxDefaults(choice, tree, values, folder.Paths().files), "") << c.unitModel;
        const std::vector<uint8_t> admin = pbxtest::ReadAll(folder.admin);
        ASSERT_EQ(admin.size(), perType.size());
        for (int g = 0; g < 64; ++g) {
            const std::size_t record = at + g * 20;
            if (c.digit < 0) {
                EXPECT_TRUE(std::equal(admin.begin() + record, admin.begin() + record + 20, perType.begin() + record));
                continue;
            }
            EXPECT_EQ(admin[record + 2], c.digit) << c.unitModel << " group " << g;
            EXPECT_EQ(admin[record + 3], 0x82);
            EXPECT_EQ(admin[record + 4], 0xFF);
        }
    }
}

}  // namespace
