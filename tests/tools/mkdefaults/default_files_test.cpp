// The default files the console ships: the generator makes the same bytes on
// every run, the program folder holds exactly those bytes, a new document is
// made from the default administration file (and saves back to the same
// bytes), and the saved default tree loads into the console's tree.
#include "tools/mkdefaults/default_files.h"

#include "console/document/raduraddoc.h"
#include "console/schema/default_parameters.h"
#include "console/schema/schema_text.h"
#include "console/document/imagefile.h"
#include "console/document/group_operations.h"
#include "console/document/table_groups.h"
#include "console/schema/system_parameters.h"
#include "console/tables/cos_parameters.h"
#include "console/tables/default_mailbox.h"
#include "console/tables/mailbox_list.h"
#include "core/codec/mailbox.h"
#include "console/document/admin_sets.h"
#include "core/foundation/bcd.h"
#include "outside/mlengine/mlengine.h"
#include "tests/console/document/doc_fixture.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

namespace doctest {
namespace {

using namespace radurad;
namespace fs = std::filesystem;

std::string Shipped(const std::string& relative) {
    return std::string(VP_PROGRAM_DIR) + "/" + relative;
}

std::string NumberOf(const uint8_t* bcd) {
    char digits[8] = {};
    BCDToString(digits, bcd, 3);
    return digits;
}

class mkdefaults_DefaultFiles : public DocTest {
protected:
    void SetUp() override {
        DocTest::SetUp();
        // The enumeration texts of the default tree, as the generator reads them.
        m_engine = CreateMultilanguageEngine();
        m_engine->Initialize(0, 0);
        ASSERT_EQ(m_engine->OpenLanguageFile(VP_ENGLISH_LNG), mlengine::kOk);
        schema::RegisterSchemaIds(m_engine);
        schema::SetMultilanguageEngine(m_engine);
    }
    void TearDown() override {
        schema::SetMultilanguageEngine(nullptr);
        if (m_engine) {
            m_engine->Uninitialize();
            m_engine->Release();
        }
        DocTest::TearDown();
    }

    DocumentServices DefaultFileServices() {
        DocumentServices s = Services();
        s.defaultImagePath = Shipped("PBXDefaults/defaultadmi200.adm");
        s.decodeAdministration = DecodeWithSystemSchema;
        return s;
    }

    IQMORVMultilanguageEngine* m_engine = nullptr;
};

TEST_F(mkdefaults_DefaultFiles, EveryRunMakesTheShippedBytes) {
    std::string error;
    const auto first = mkdefaults::BuildDefaultFiles(error);
    ASSERT_FALSE(first.empty()) << error;
    const auto second = mkdefaults::BuildDefaultFiles(error);
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].path, second[i].path);
        EXPECT_TRUE(first[i].bytes == second[i].bytes) << first[i].path;
        EXPECT_TRUE(ReadFile(Shipped(first[i].path)) == first[i].bytes) << "the program folder's " << first[i].path;
    }
}

TEST_F(mkdefaults_DefaultFiles, FilesHaveTheSizesOfTheirFormats) {
    struct {
        const char* path;
        uintmax_t size;
    } files[] = {
        {"PBXDefaults/defaultadmi200.adm", imagefile::kFileSize},
        {"AdmiDB200/ORV200UK Default Parameters Data.bkp", imagefile::kFileSize},
        {"PBXDefaults/ORVValues.esq", 28},
        {"PBXDefaults/Version.bin", 4},
    };
    for (const auto& f : files) EXPECT_EQ(fs::file_size(Shipped(f.path)), f.size) << f.path;

    // The remembered choice: integration mode 0, 3 digits, manager mailboxes
    // 998 and 999, the first PBX, no sub-PBX code, unit model 0.
    const Bytes values = ReadFile(Shipped("PBXDefaults/ORVValues.esq"));
    ASSERT_EQ(values.size(), 28u);
    const int32_t expected[7] = {0, 3, 998, 0, 0, 999, 0};
    for (int slot = 0; slot < 7; ++slot) {
        int32_t v = 0;
        std::memcpy(&v, values.data() + 4 * slot, 4);
        EXPECT_EQ(v, expected[slot]) << "slot " << slot;
    }
}

// File > New: the document takes the default administration file whole, its
// two manager mailboxes and the template record; saved unchanged it is the
// same file again.
TEST_F(mkdefaults_DefaultFiles, NewDocumentComesFromTheDefaultFileAndSavesItBack) {
    CRaduradDoc doc(DefaultFileServices());
    ASSERT_TRUE(doc.OnNewDocument()) << (boxes.shown.empty() ? "" : boxes.shown[0]);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(doc.Sets().Decoded());

    ASSERT_EQ(doc.MailboxRecords().size(), 2u);
    EXPECT_EQ(NumberOf(doc.MailboxRecords()[0].data()), "998");
    EXPECT_EQ(NumberOf(doc.MailboxRecords()[1].data()), "999");
    ASSERT_EQ(doc.TemplateRecord().size(), imagefile::kMailboxRecordSize);
    EXPECT_EQ(doc.TemplateRecord()[0], 0xFF) << "the template has no number";
    EXPECT_EQ(doc.GetSystemType(), mkdefaults::kUnitType);

    const std::string saved = folder + "/new.bkp";
    ASSERT_TRUE(doc.OnSaveDocument(saved));
    const Bytes original = ReadFile(Shipped("PBXDefaults/defaultadmi200.adm"));
    const Bytes again = ReadFile(saved);
    ASSERT_EQ(again.size(), original.size());
    size_t first = 0;
    while (first < again.size() && again[first] == original[first]) ++first;
    EXPECT_EQ(first, again.size()) << "first changed byte at " << first;
}

// The saved default tree loads whole into the console's tree, with the values
// of the default administration file and its limits.
TEST_F(mkdefaults_DefaultFiles, SavedTreeLoadsIntoTheDefaultParametersTree) {
    CMemoryStream stream(true);
    ASSERT_TRUE(stream.LoadFromFile(Shipped("PBXDefaults/TreeDefaultsParameters200.tre")));
    stream.SeekToBegin();
    CDefaultParametersTree tree;
    ASSERT_TRUE(tree.Load(stream.GetStream()));

    int rows = 0;
    for (CParametersNode* row = tree.GetRootItem(); row; row = row->GetNextSibling()) ++rows;
    EXPECT_EQ(rows, schema::kDefaultParameterRows);

    struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"IDOperatorServDay1", "100"},
        {"IDPbxMaxExtNoLen1", "3"},
        {"IDPbx1ExtNoOfVPSPort_1", "201"},
        {"IDPbx1ExtNoOfVPSPort_24", "224"},
        {"IDFlashTime2", "300"},
        {"IDGlbParamMaxTimeForDialTone", "2000"},
        {"IDDiallStartMode", "Dial tone detection"},
        {"IDAGCNCoeffGainDown_PBX", "1"},
        {"IDPbxWaitTimeRecCallID", "5"},
    };
    for (const auto& c : cases) {
        CParametersNode* node = tree.GetParameterNodeByID(c.key);
        ASSERT_NE(node, nullptr) << c.key;
        EXPECT_EQ(node->GetParameterDescriptor()->GetValueAsString().str(), c.value) << c.key;
    }
    CParametersNode* flash = tree.GetParameterNodeByID("IDFlashTime2");
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->GetParameterDescriptor()->GetSelectedEnum(), 1);

    // The file's first-start repair reads the operator rows by key; the
    // default administration file holds the same operator extension.
    const Bytes image = ReadFile(Shipped("PBXDefaults/defaultadmi200.adm"));
    const uint8_t* admin = image.data() + imagefile::SectionOffset(imagefile::kAdministration);
    char digits[16] = {};
    BCDToString(digits, admin + 1681, 4);
    EXPECT_STREQ(digits, "100");
}

// Every unit model has its per-type default data file: the new unit's tables
// under the model's own product code (the models 8 to 11 share one file), so
// a document made from it is of that unit model.
TEST_F(mkdefaults_DefaultFiles, PerTypeFilesCarryTheirUnitModel) {
    const Bytes uk = ReadFile(Shipped("AdmiDB200/ORV200UK Default Parameters Data.bkp"));
    ASSERT_EQ(uk.size(), imagefile::kFileSize);
    const uint32_t table = imagefile::SectionOffset(imagefile::kAdministration);
    for (int model = 0; model < mkdefaults::kUnitModels; ++model) {
        SCOPED_TRACE(model);
        const std::string path = CRaduradDoc::GetDefaultParametersFileName(model);
        const std::string name = path.substr(path.rfind('/') + 1);
        const Bytes image = ReadFile(Shipped("AdmiDB200/" + name));
        ASSERT_EQ(image.size(), imagefile::kFileSize) << name;
        const uint8_t* admin = image.data() + table;
        EXPECT_EQ(admin[0] | admin[1] << 8, mkdefaults::ModelCodeOf(model));
        const int type = CRaduradDoc::GetSystemTypeFromAdmin(admin);
        if (model >= 8 && model <= 11) {
            EXPECT_GE(type, 8);
            EXPECT_LE(type, 11);
        } else {
            EXPECT_EQ(type, model);
        }
        // Beyond the product code and the PBX environment the values are the new unit's.
        size_t differing = 0;
        for (size_t i = 0; i < image.size(); ++i)
            if (image[i] != uk[i] && (i < table || i >= table + 2) && (i < table + 3760 || i >= table + 3762))
                ++differing;
        EXPECT_EQ(differing, 0u) << name;
    }
}

// The default rows file reads record by record up to its terminator, every
// tree whole, one record per PBX model of the unit model; its version file
// records the templates file's version with the mark of current defaults.
TEST_F(mkdefaults_DefaultFiles, DefaultRowsFileReadsToItsTerminatorAndMatchesTheTemplatesVersion) {
    CMemoryStream stream(true);
    ASSERT_TRUE(stream.LoadFromFile(Shipped("PBXDefaults/DefaultsParameters200.ini")));
    stream.SeekToBegin();
    CDefaultParametersHolder holder;
    std::vector<int32_t> pbxTypes, unitTypes;
    for (;;) {
        int32_t unitType = 0;
        ASSERT_NO_THROW(stream.ReadInt(unitType));
        if (unitType == 0xFFFF) break;
        ASSERT_NO_THROW(stream.ReadInt(holder.pbxType).ReadInt(holder.subPbxType).ReadInt(holder.integrationMode));
        // Block by block: the unit models in ascending order, the shipped one first.
        EXPECT_GE(unitType, unitTypes.empty() ? mkdefaults::kUnitType : unitTypes.back());
        unitTypes.push_back(unitType);
        EXPECT_EQ(holder.integrationMode, 0);
        EXPECT_GE(holder.subPbxType, 0);
        EXPECT_LE(holder.subPbxType, 255);
        ASSERT_TRUE(holder.tree.Load(stream.GetStream())) << "record " << pbxTypes.size();
        CParametersNode* node = holder.tree.GetParameterNodeByID("IDPbx1ExtNoOfVPSPort_1");
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetParameterDescriptor()->GetValueAsString().str(), "201");
        pbxTypes.push_back(holder.pbxType);
    }
    EXPECT_FALSE(pbxTypes.empty());
    ASSERT_FALSE(unitTypes.empty());
    EXPECT_EQ(unitTypes.front(), mkdefaults::kUnitType);
    EXPECT_EQ(unitTypes.back(), mkdefaults::kUnitModels - 1);
    EXPECT_EQ(stream.GetPosition(), stream.GetSize()) << "nothing after the terminator";

    const Bytes templates = ReadFile(Shipped("AdmiDB200/Defaults.bin"));
    const std::string text(templates.begin(), templates.end());
    const std::string first = text.substr(0, text.find("\r\n"));
    ASSERT_EQ(first.find("Version\t"), 0u) << first;
    const int version = std::stoi(first.substr(8));
    EXPECT_NE(version, 0);
    const Bytes mark = ReadFile(Shipped("PBXDefaults/Version.bin"));
    ASSERT_EQ(mark.size(), 4u);
    EXPECT_EQ(mark[0] * 256 + mark[1], version);
    EXPECT_EQ(mark[2] * 256 + mark[3], 108);
    // A block per unit model: 82 row lines between its three head lines and the end line.
    size_t lines = 0, blocks = 0;
    for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) {
        ++lines;
        if (text.compare(at + 2, 3, "=\r\n") == 0) ++blocks;
    }
    std::vector<int32_t> distinct(unitTypes.begin(), unitTypes.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(blocks, distinct.size());
    EXPECT_EQ(lines, 1u + blocks * (3u + static_cast<size_t>(schema::kDefaultParameterRows) + 1u));
    EXPECT_EQ(text.substr(text.size() - 3), "=\r\n");
}

// Where two files differ: "section+offset:length" for every run of
// differing bytes.
std::string FileChanges(const Bytes& before, const Bytes& after) {
    std::string out;
    const size_t n = std::min(before.size(), after.size());
    for (size_t i = 0; i < n; ++i) {
        if (before[i] == after[i]) continue;
        size_t j = i;
        while (j + 1 < n && before[j + 1] != after[j + 1]) ++j;
        int section = -1;
        for (int id = 0; id < imagefile::kSectionCount; ++id)
            if (imagefile::SectionOffset(id) <= i && (section < 0 || imagefile::SectionOffset(id) > imagefile::SectionOffset(section)))
                section = id;
        out += (out.empty() ? "" : " ") + std::to_string(section) + "+" +
               std::to_string(i - imagefile::SectionOffset(section)) + ":" + std::to_string(j - i + 1);
        i = j;
    }
    if (before.size() != after.size()) out += " size";
    return out;
}

// A parameter file opened, every group decoded and every mailbox handed out
// as the pages do, one edit, saved: the file changes in that field's bytes
// alone. On the default image and on a file made and edited off line.
TEST_F(mkdefaults_DefaultFiles, SavedFilesChangeOnlyTheEditedField) {
    const std::string made = folder + "/made.bkp";
    auto open = [&](CRaduradDoc& doc, const std::string& path) {
        if (path.empty()) {
            ASSERT_TRUE(doc.OnNewDocument());
        } else {
            ASSERT_TRUE(doc.OnOpenDocument(path));
        }
        for (int g : {group::kMailboxes, group::kClassesOfService, group::kSystemParameters})
            ASSERT_TRUE(doc.EnsureGroupRead(g)) << g;
        CMailboxList& list = doc.Groups().Mailboxes();
        for (int i = 0; i < list.GetCount(); ++i) {
            CMailboxRef ref = list.GetAt(i);
            ASSERT_FALSE(ref.IsNull());
            CMailboxRef again = list.GetAt(i);
        }
    };
    auto mailbox = [](CRaduradDoc& doc, const char* number, const std::function<void(CParametersTree&)>& edit) {
        CMailboxList& list = doc.Groups().Mailboxes();
        CMailboxRef ref = list.GetAt(list.FindByNumber(number));
        ASSERT_FALSE(ref.IsNull());
        edit(ref.GetParams()->tree[0]);
        ref.GetParams()->changed = 1;
        doc.MarkGroupDirty(group::kMailboxes);
    };
    auto set = [](const char* path, const char* value) {
        return [=](CParametersTree& t) { ASSERT_TRUE(t.GetParameterDescriptorByID(path)->SetValue(value)); };
    };
    const vpcodec::MailboxLayout& at = vpcodec::MailboxLayoutFor(10);
    auto field = [&](int record, int offset, int length) {
        return std::to_string(imagefile::kMailboxes) + "+" +
               std::to_string(record * imagefile::kMailboxRecordSize + offset) + ":" + std::to_string(length);
    };

    // The file made and edited off line: the system manager renamed.
    {
        CRaduradDoc doc(DefaultFileServices());
        open(doc, "");
        ASSERT_FALSE(HasFatalFailure());
        mailbox(doc, "999", set("IDMailboxParam|IDMailboxFName", "Sys"));
        ASSERT_TRUE(doc.OnSaveDocument(made));
    }

    // The bytes each edit changes (the default image, the file made off line).
    struct Case {
        const char* name;
        std::function<void(CRaduradDoc&)> edit;
        std::string expected[2];
    };
    auto section = [](int id, int offset, int length) {
        return std::to_string(id) + "+" + std::to_string(offset) + ":" + std::to_string(length);
    };
    const Case cases[] = {
        {"no edit", [](CRaduradDoc&) {}, {"", ""}},
        // "System" (made: "Sys") becomes "Ann", with its key-pad name.
        {"a first name",
         [&](CRaduradDoc& d) { mailbox(d, "999", set("IDMailboxParam|IDMailboxFName", "Ann")); },
         {field(1, at.firstName, 6) + " " + field(1, at.dtmfFirst, 2),
          field(1, at.firstName, 3) + " " + field(1, at.dtmfFirst, 2)}},
        {"an extension", [&](CRaduradDoc& d) { mailbox(d, "999", set("IDMailboxParam|IDMailboxExt", "777")); },
         {field(1, at.extension, 2), field(1, at.extension, 2)}},
        {"a class of service",
         [&](CRaduradDoc& d) { mailbox(d, "998", set("IDMailboxParam|IDMailboxCOS", "5")); },
         {field(0, at.cos, 1), field(0, at.cos, 1)}},
        {"a password",
         [&](CRaduradDoc& d) {
             mailbox(d, "998", [](CParametersTree& t) { ASSERT_TRUE(mailboxes::SetMailboxPassword(t, "4321")); });
         },
         {field(0, at.password, 2), field(0, at.password, 2)}},
        {"a system parameter",
         [&](CRaduradDoc& d) {
             CParametersTree& t = d.Sets().System()->GetMainTree();
             CParametersNode* node = nullptr;
             std::function<CParametersNode*(CParametersNode*)> find = [&](CParametersNode* n) -> CParametersNode* {
                 for (; n; n = t.GetNextSiblingItem(n)) {
                     if (n->GetParameterDescriptor() && n->GetParameterDescriptor()->GetID() == 373) return n;
                     if (CParametersNode* below = find(t.GetChildItem(n))) return below;
                 }
                 return nullptr;
             };
             node = find(t.GetRootItem());
             ASSERT_NE(node, nullptr);
             const std::string old = node->GetParameterDescriptor()->GetValueAsString().str();
             ASSERT_TRUE(node->GetParameterDescriptor()->SetValue(old == "4" ? "5" : "4"));
             d.MarkGroupDirty(group::kSystemParameters, dirty4::kSystemKeys);
         },
         // Its one byte in the administration table.
         {section(imagefile::kAdministration, 3763, 1), section(imagefile::kAdministration, 3763, 1)}},
        {"a class-of-service cell",
         [&](CRaduradDoc& d) {
             ASSERT_TRUE(
                 d.Groups().ClassesOfService().GetTree(9)->GetParameterDescriptorByID("IDCOS|IDCOSName")->SetValue("Sales"));
             d.MarkGroupDirty(group::kClassesOfService);
         },
         // Within the name of class 10 (its first 20 bytes; the fifth,
         // "s", stays).
         {section(imagefile::kClassesOfService, 576, 4) + " " + section(imagefile::kClassesOfService, 581, 14),
          section(imagefile::kClassesOfService, 576, 4) + " " + section(imagefile::kClassesOfService, 581, 14)}},
    };
    for (const std::string& source : {std::string(), made}) {
        const Bytes original = ReadFile(source.empty() ? Shipped("PBXDefaults/defaultadmi200.adm") : source);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(source.empty() ? "default image: " : "made off line: ") + c.name);
            CRaduradDoc doc(DefaultFileServices());
            open(doc, source);
            ASSERT_FALSE(HasFatalFailure());
            c.edit(doc);
            ASSERT_FALSE(HasFatalFailure());
            const std::string saved = folder + "/saved.bkp";
            ASSERT_TRUE(doc.OnSaveDocument(saved));
            EXPECT_EQ(FileChanges(original, ReadFile(saved)), c.expected[source.empty() ? 0 : 1]);
        }
    }
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0];
}

}  // namespace
}  // namespace doctest
