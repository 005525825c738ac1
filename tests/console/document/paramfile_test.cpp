// Parameter files coded through the document's sets: a realistic unit's file
// opened and saved again keeps every byte, edits land in their sections and
// come back, damaged files leave the document as it was, failed saves leave
// the old file.
#include "tests/console/document/doc_fixture.h"

#include "console/document/paramfile.h"
#include "console/schema/hardware_trees.h"
#include "console/schema/security_trees.h"
#include "console/schema/system_parameters.h"
#include "console/text/id_registration.h"
#include "console/text/multilanguage.h"
#include "console/text/text_format.h"
#include "core/codec/encoderdecoder.h"
#include "core/codec/records.h"
#include "core/foundation/vmexception.h"
#include "platform/files.h"
#include "tools/unitsim/data/realistic_unit.h"

#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

namespace doctest {
namespace {

using namespace radurad;
using imagefile::SectionOffset;
using imagefile::SectionSize;

// The first node (depth first) whose descriptor has this id.
CParametersNode* NodeOfId(CParametersTree& tree, CParametersNode* node, int32_t id) {
    // Walks the siblings of one level and searches below each node before moving to the next. A
    // null node skips the loop, so a node without children needs no test of its own. Nodes without
    // a descriptor are passed over, but their children are still searched.
    for (; node; node = tree.GetNextSiblingItem(node)) {
        const CParameterDescriptor* d = node->GetParameterDescriptor();
        if (d && d->GetID() == id) return node;
        if (CParametersNode* below = NodeOfId(tree, tree.GetChildItem(node), id)) return below;
    }
    return nullptr;
}
// Starts at the root; an empty tree gives null, which callers assert against before using the
// node.
CParametersNode* NodeOfId(CParametersTree& tree, int32_t id) {
    return NodeOfId(tree, tree.GetRootItem(), id);
}

constexpr int32_t kMaxExtensionLength = 373;  // PBX maximum extension number length

// [first, last) byte offsets where two files differ; {0, 0} when equal.
std::pair<size_t, size_t> DifferingRange(const Bytes& a, const Bytes& b) {
    // Only the common length is compared, so a caller that cares about length checks the sizes
    // itself. For {1, 2, 3, 4} and {1, 9, 3, 8} the result is {1, 4}: equal bytes between two
    // differences count as inside the range. Since last is one past a difference, first equals
    // last only when none was found.
    size_t first = 0, last = 0;
    bool any = false;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) {
            if (!any) first = i;
            any = true;
            last = i + 1;
        }
    return {first, last};
}

// A progress window that remembers its last bar position after it is gone.
class BarRecordingView : public HeadlessProgressView {
public:
    // Keeps a reference to the caller's atomic, which must outlive the view; here it is a member
    // of the fixture.
    BarRecordingView(UiQueue& ui, std::atomic<int>& bar) : HeadlessProgressView(ui), m_bar(bar) {}
    // The base view is updated as usual and the value is then copied out, because the window is
    // gone by the time a test looks at it.
    void SetBar(int percent) override {
        HeadlessProgressView::SetBar(percent);
        m_bar.store(percent);
    }

private:
    std::atomic<int>& m_bar;
};

// Each test starts from the same unit file at path and keeps its bytes in original, so most checks
// come down to saving a document and finding where the result differs from original.
class console_document_ParamFileSets : public DocTest {
protected:
    void SetUp() override {
        DocTest::SetUp();
        path = folder + "/unit.bkp";
        original = RealisticImage();
        WriteFile(path, original);
    }

    // Adds schema decoding to the plain services; without it a document keeps its sections as
    // images, as the last test of this fixture shows. Every progress window reports to lastBar,
    // whichever kind is asked for.
    DocumentServices SetServices() {
        DocumentServices s = Services();
        s.decodeAdministration = DecodeWithSystemSchema;
        s.makeProgressView = [this](bool) { return std::make_unique<BarRecordingView>(ui, lastBar); };
        return s;
    }

    // A unit's whole configuration as a parameter file: the realistic unit's
    // tables (layout 1.0) in their sections, the blocks carried along filled
    // with a pattern, free mailbox slots holding the default image's template.
    Bytes RealisticImage() {
        // The same 10 is stored as the administration record's version below, so the tables and
        // the record agree on the layout.
        const unitsim::RealisticUnit unit = unitsim::BuildRealisticUnit(10);
        Bytes image(imagefile::kFileSize);
        // The i * 7 part alone repeats every 256 bytes; adding i / 251 breaks that up. Offset 0
        // holds 0 while offset 256 holds 1792 + 1, which is 1 as a byte, so a block saved 256
        // bytes out of place would show.
        for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + i / 251);
        // Must follow the fill, which has written its pattern over the header's bytes as well.
        imagefile::MakeHeader(image.data());
        // A fatal assertion needs a function returning void, which this lambda is and
        // RealisticImage is not. When one fails it leaves the lambda only: the test is marked as
        // failed and the section keeps its pattern.
        auto put = [&](int section, uint32_t table) {
            const unitsim::Bytes* t = unit.find(table);
            ASSERT_NE(t, nullptr) << table;
            ASSERT_LE(t->size(), SectionSize(section)) << table;
            std::copy(t->begin(), t->end(), image.begin() + SectionOffset(section));
        };
        // The unit's own hardware and security records, as a unit that has
        // written them holds them (the simulated unit leaves them blank).
        {
            const unitsim::Bytes* admin = unit.find(unitsim::table::kAdmin);
            auto admi = std::make_unique<_ADMIEX>();
            // Zeroed first, so whatever the copied table does not cover has a fixed value and the
            // image comes out the same on each run.
            std::memset(admi.get(), 0, sizeof *admi);
            std::memcpy(admi->image, admin->data(), admin->size());
            admi->version = 10;
            CEncoderDecoder codec;
            CHardwareSettingsTree hardware;
            CSystemSecurity security;
            // Decoding and encoding once puts these records in the form the encoder itself writes.
            // Otherwise the first save by a document could change them, and the byte comparisons
            // would report differences that no edit caused.
            EXPECT_EQ(codec.DecodeHardwareSettings(admi.get(), &hardware), 1);
            EXPECT_EQ(codec.EncodeHardwareSettings(admi.get(), &hardware), 1);
            EXPECT_EQ(security.Decode(codec, admi.get()), 1);
            EXPECT_EQ(security.Encode(codec, admi.get()), 1);
            std::copy_n(admi->image, imagefile::kAdminTableSize,
                        image.begin() + SectionOffset(imagefile::kAdministration));
        }
        put(imagefile::kClassesOfService, unitsim::table::kClassesOfService);
        put(imagefile::kMailboxGroups, unitsim::table::kMailboxGroups);
        put(imagefile::kExtensionGroups, unitsim::table::kExtensionGroups);
        put(imagefile::kCustomServices, unitsim::table::kCustomServices);
        put(imagefile::kCallerIdRouting, unitsim::table::kCallerIdRouting);
        put(imagefile::kDidRouting, unitsim::table::kDidRouting);
        put(imagefile::kPinRouting, unitsim::table::kPinRouting);
        put(imagefile::kCallerNames, unitsim::table::kCallerNames);
        put(imagefile::kTrunkGroups, unitsim::table::kTrunkGroups);
        put(imagefile::kOutsideNumbers, unitsim::table::kOutsideNumbers);
        const unitsim::Bytes* mailboxes = unit.find(unitsim::table::kMailboxes);
        const Bytes defaults = ReadFile(defaultImage);
        const size_t records = SectionOffset(imagefile::kMailboxes);
        // Number of whole records the unit supplies; the slots from this index on are the free
        // ones.
        const size_t count = mailboxes->size() / imagefile::kMailboxRecordSize;
        std::copy(mailboxes->begin(), mailboxes->end(), image.begin() + records);
        // Each free slot gets a copy of the default image's record at index 2. The last slot is
        // filled here too, and two tests below rely on that when they take it as their template.
        for (size_t i = count; i < imagefile::kMailboxRecords; ++i)
            std::copy_n(defaults.begin() + records + 2 * imagefile::kMailboxRecordSize, imagefile::kMailboxRecordSize,
                        image.begin() + records + i * imagefile::kMailboxRecordSize);
        return image;
    }

    std::string path;
    Bytes original;
    // Starts at -1, a value no finished bar reports, so a window that was never driven cannot be
    // mistaken for progress.
    std::atomic<int> lastBar{-1};
};

TEST_F(console_document_ParamFileSets, OpenAndSaveKeepEveryByteAndShowTheWholeProgress) {
    CRaduradDoc doc(SetServices());
    ASSERT_TRUE(doc.OnOpenDocument(path))
        << (Frame(frame_msg::kShowMessage).empty() ? "" : Frame(frame_msg::kShowMessage)[0].text);
    EXPECT_EQ(lastBar.load(), 100) << "every load step counted";
    ASSERT_TRUE(doc.Sets().Decoded());
    ASSERT_TRUE(doc.SystemGroupsDecoded());
    EXPECT_EQ(doc.Sets().System()->GetMailboxGroupCount(), 2);
    EXPECT_EQ(doc.Sets().System()->GetExtensionGroupCount(), 2);
    // The list holds the unit's own mailboxes; the free slots filled with the template are not
    // counted.
    EXPECT_EQ(doc.MailboxRecords().size(), size_t(unitsim::kRealisticMailboxCount));

    const std::string again = folder + "/again.bkp";
    // Reset after the load, so the 100 checked below has to come from the save.
    lastBar.store(-1);
    ASSERT_TRUE(doc.OnSaveDocument(again));
    EXPECT_EQ(lastBar.load(), 100) << "every save step counted";
    const Bytes saved = ReadFile(again);
    // Sizes are checked first because DifferingRange does not look beyond the shorter file.
    ASSERT_EQ(saved.size(), original.size());
    const auto [first, last] = DifferingRange(saved, original);
    EXPECT_EQ(first, last) << "bytes changed in [" << first << ", " << last << ")";
    EXPECT_TRUE(Frame(frame_msg::kShowMessage).empty());
}

// As in the program, the trees find their nodes by name: a new document from
// a default configuration saves back exactly that configuration.
TEST_F(console_document_ParamFileSets, NewDocumentFromTheDefaultImageSavesItUnchanged) {
    // Names and engine are set before the document is made, so that they are there when its trees
    // look up their nodes.
    text::RegisterTextIds();
    CParametersTree::SetMultilanguageEngine(text::MultilanguageEngine());
    // A default configuration: every mailbox slot holds the template record.
    const size_t records = SectionOffset(imagefile::kMailboxes);
    // Offset of the last mailbox slot, which RealisticImage has left holding the template. The
    // loop copies it over all the slots before it, so the unit's own mailboxes disappear from the
    // image.
    const size_t free = records + (imagefile::kMailboxRecords - 1) * size_t(imagefile::kMailboxRecordSize);
    for (int i = 0; i < imagefile::kMailboxRecords - 1; ++i)
        std::copy_n(original.begin() + free, imagefile::kMailboxRecordSize,
                    original.begin() + records + i * size_t(imagefile::kMailboxRecordSize));
    WriteFile(path, original);
    DocumentServices s = SetServices();
    // The new document reads this file as its default image, so original is both the input and the
    // expected output.
    s.defaultImagePath = path;
    CRaduradDoc doc(s);
    ASSERT_TRUE(doc.OnNewDocument());
    const std::string saved = folder + "/saved.bkp";
    ASSERT_TRUE(doc.OnSaveDocument(saved))
        << (Frame(frame_msg::kShowMessage).empty() ? "" : Frame(frame_msg::kShowMessage)[0].text);
    const auto [first, last] = DifferingRange(ReadFile(saved), original);
    EXPECT_EQ(first, last) << "bytes changed in [" << first << ", " << last << ")";
}

// The blocks carried along unread are mostly zeros in a default image; a
// document holds such a block as no buffer. Whatever the blocks hold, a new
// document and one that held other blocks before both save them as read.
TEST_F(console_document_ParamFileSets, CarriedBlocksSaveAsReadWhetherZerosOrNot) {
    text::RegisterTextIds();
    CParametersTree::SetMultilanguageEngine(text::MultilanguageEngine());
    struct Case {
        const char* name;
        std::vector<std::pair<int, uint32_t>> marks;  // section, offset inside it
    };
    // The marks are the bytes set after zeroing. SectionSize - 1 is the last offset inside a
    // block, so a check for zeros that stops one byte short would lose it; offset 0 tests the
    // other end, and 70000 lies well inside.
    const std::vector<Case> cases = {
        {"all zeros", {}},
        {"one byte at the end of the largest block", {{imagefile::kOpaque12, SectionSize(imagefile::kOpaque12) - 1}}},
        {"first and middle bytes",
         {{imagefile::kOpaque13, 0}, {imagefile::kOpaque14, 70000}, {imagefile::kOpaque18, 511}}},
    };
    // Free mailbox slots hold the template record, as in a default image.
    const size_t records = SectionOffset(imagefile::kMailboxes);
    const size_t free = records + (imagefile::kMailboxRecords - 1) * size_t(imagefile::kMailboxRecordSize);
    for (int i = 0; i < imagefile::kMailboxRecords - 1; ++i)
        std::copy_n(original.begin() + free, imagefile::kMailboxRecordSize,
                    original.begin() + records + i * size_t(imagefile::kMailboxRecordSize));
    // The loop above changed original in memory only. This file is still the one SetUp wrote, with
    // patterned blocks and the unit's own mailboxes, so it differs clearly from the image opened
    // after it.
    const std::string patterned = path;
    const std::string zeroed = folder + "/zeroed.bkp";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes image = original;
        for (int id : {imagefile::kOpaque12, imagefile::kOpaque13, imagefile::kOpaque14, imagefile::kOpaque17,
                       imagefile::kOpaque18})
            std::fill_n(image.begin() + SectionOffset(id), SectionSize(id), 0);
        // Written after the zeroing, which would otherwise wipe the marks out.
        for (const auto& [id, at] : c.marks) image[SectionOffset(id) + at] = 0x5A;
        WriteFile(zeroed, image);
        DocumentServices s = SetServices();
        s.defaultImagePath = zeroed;
        // Takes the image through OnNewDocument, with no earlier content that could cover for a
        // block that was not read.
        CRaduradDoc made(s);
        ASSERT_TRUE(made.OnNewDocument());
        CRaduradDoc reused(SetServices());
        ASSERT_TRUE(reused.OnOpenDocument(patterned));
        // Opened over the patterned file: a block of zeros has to replace the buffer held before.
        // If the old buffer stayed, its pattern would turn up in the save.
        ASSERT_TRUE(reused.OnOpenDocument(zeroed));
        // Both documents save to the same name, so each result is read back before the next one
        // replaces it.
        for (CRaduradDoc* doc : {&made, &reused}) {
            const std::string saved = folder + "/saved.bkp";
            ASSERT_TRUE(doc->OnSaveDocument(saved));
            const auto [first, last] = DifferingRange(ReadFile(saved), image);
            EXPECT_EQ(first, last) << "bytes changed in [" << first << ", " << last << ")";
        }
        // Asked for, a block of zeros has its full size.
        EXPECT_EQ(made.Section(imagefile::kOpaque17), Bytes(SectionSize(imagefile::kOpaque17), 0));
    }
}

TEST_F(console_document_ParamFileSets, EditedSystemParameterLandsInTheTableAndReopens) {
    CRaduradDoc doc(SetServices());
    ASSERT_TRUE(doc.OnOpenDocument(path));
    CParametersNode* node = NodeOfId(doc.Sets().System()->GetMainTree(), kMaxExtensionLength);
    ASSERT_NE(node, nullptr);
    // Fixes the starting value: the edit below must be a real change, from 3 to 4, or there would
    // be no difference to find in the file.
    EXPECT_EQ(node->GetParameterDescriptor()->GetValueAsString().str(), "3");
    ASSERT_TRUE(node->GetParameterDescriptor()->SetValue("4"));
    // Saves over the file it was opened from; original still holds the bytes from before.
    ASSERT_TRUE(doc.OnSaveDocument(path));

    const Bytes saved = ReadFile(path);
    const auto [first, last] = DifferingRange(saved, original);
    const size_t table = SectionOffset(imagefile::kAdministration);
    // Without a difference the range is {0, 0}, and the upper bound below would hold for a save
    // that wrote nothing new.
    ASSERT_LT(first, last) << "the edit was not written";
    EXPECT_GE(first, table);
    // The end of the range is exclusive, so it may equal the end of the table but not pass it.
    EXPECT_LE(last, table + imagefile::kAdminTableSize) << "only the administration table changes";
    EXPECT_EQ(Bytes(doc.AdminTable().begin(), doc.AdminTable().end()),
              Bytes(saved.begin() + table, saved.begin() + table + imagefile::kAdminTableSize))
        << "the document's table is the one saved";

    // A second document has nothing of the edit in memory, so the 4 it shows must come from the
    // file.
    CRaduradDoc reopened(SetServices());
    ASSERT_TRUE(reopened.OnOpenDocument(path));
    node = NodeOfId(reopened.Sets().System()->GetMainTree(), kMaxExtensionLength);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetParameterDescriptor()->GetValueAsString().str(), "4");
}

TEST_F(console_document_ParamFileSets, DeletedGroupLeavesItsSectionOnly) {
    CRaduradDoc doc(SetServices());
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // One of the unit's two extension groups goes; the mailbox groups are counted after reopening
    // to show that they were not touched.
    ASSERT_TRUE(doc.Sets().System()->DeleteExtensionGroup(1));
    ASSERT_TRUE(doc.OnSaveDocument(path));
    const auto [first, last] = DifferingRange(ReadFile(path), original);
    const size_t section = SectionOffset(imagefile::kExtensionGroups);
    ASSERT_LT(first, last);
    // Both ends of the changed range must lie in the extension group section, so neither a
    // neighbouring section nor the administration table may change.
    EXPECT_GE(first, section);
    EXPECT_LE(last, section + SectionSize(imagefile::kExtensionGroups));

    CRaduradDoc reopened(SetServices());
    ASSERT_TRUE(reopened.OnOpenDocument(path));
    EXPECT_EQ(reopened.Sets().System()->GetExtensionGroupCount(), 1);
    EXPECT_EQ(reopened.Sets().System()->GetMailboxGroupCount(), 2);
}

TEST_F(console_document_ParamFileSets, RefusedFileLeavesTheDocumentAsItWas) {
    struct Case {
        const char* name;
        // Changes a fresh copy of the original image, so the damage of one case does not carry
        // over into the next.
        std::function<void(Bytes&)> damage;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"ends in section 17", [](Bytes& b) { b.resize(SectionOffset(imagefile::kOpaque17) + 100); },
         T("IDMessageraduraddoc3Cpp12")},
        {"mailbox groups count more than they hold", [](Bytes& b) { b[SectionOffset(imagefile::kMailboxGroups)] = 7; },
         text::FormatTranslatedText("IDMessageraduraddoc3Cpp11", {T("IDMessageraduraddoc3Cpp04")})},
        {"caller names count past the table",
         [](Bytes& b) {
             // Taken low byte first, the two bytes make 32767.
             b[SectionOffset(imagefile::kCallerNames)] = 0xFF;
             b[SectionOffset(imagefile::kCallerNames) + 1] = 0x7F;
         },
         text::FormatTranslatedText("IDMessageraduraddoc3Cpp11", {T("IDMessageraduraddoc3Cpp04")})},
        {"kind 1", [](Bytes& b) { b[8] = 1; }, T("IDExceptRadurad_cpp7")},
    };
    // One document goes through all the cases. Anything a refused file left behind would show in a
    // later case or in the save at the end.
    CRaduradDoc doc(SetServices());
    ASSERT_TRUE(doc.OnOpenDocument(path));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes damaged = original;
        c.damage(damaged);
        const std::string bad = folder + "/bad.bkp";
        WriteFile(bad, damaged);
        {
            // The frame's messages are shared with other threads, hence the lock. They are cleared
            // so that the first message found below belongs to this case.
            std::lock_guard lk(lock);
            frame.clear();
        }
        EXPECT_FALSE(doc.OnOpenDocument(bad));
        ASSERT_FALSE(Frame(frame_msg::kShowMessage).empty());
        EXPECT_EQ(Frame(frame_msg::kShowMessage)[0].text, c.text);
        // The path must stay with the file that was opened, or a later save would go to the
        // damaged one.
        EXPECT_EQ(doc.PathName(), path);
        EXPECT_TRUE(doc.Sets().Decoded());
        EXPECT_EQ(doc.Sets().System()->GetMailboxGroupCount(), 2);
    }
    // Everything the document held is still there: it saves the original.
    const std::string again = folder + "/again.bkp";
    // The counts above would miss a changed byte in a section; saving and comparing covers
    // everything the document holds.
    ASSERT_TRUE(doc.OnSaveDocument(again));
    const Bytes saved = ReadFile(again);
    const auto [first, last] = DifferingRange(saved, original);
    EXPECT_EQ(first, last) << "bytes changed in [" << first << ", " << last << ")";
}

// A new document's first read keeps no copy of its empty sections: a file
// refused half-way leaves it as made, and the next file opens whole.
TEST_F(console_document_ParamFileSets, NewDocumentThatRefusesItsFirstFileStaysAsMade) {
    Bytes damaged = original;
    damaged[SectionOffset(imagefile::kMailboxGroups)] = 7;  // read after the table and the mailboxes
    const std::string bad = folder + "/bad.bkp";
    WriteFile(bad, damaged);
    CRaduradDoc doc(SetServices());
    // An emptied section is expected to read as zeros of its full size, not as an empty buffer.
    const Bytes empty(SectionSize(imagefile::kMailboxGroups), 0);
    EXPECT_FALSE(doc.OnOpenDocument(bad));
    EXPECT_FALSE(doc.Sets().Decoded());
    // The mailboxes were read before the damaged section, so they too have to be dropped again.
    EXPECT_TRUE(doc.MailboxRecords().empty());
    EXPECT_EQ(doc.Section(imagefile::kMailboxGroups), empty) << "the section read before the failure is emptied";
    // Uses the same document on purpose: what is left of the refused read must not get into the
    // next one.
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(doc.Sets().System()->GetMailboxGroupCount(), 2);
    const std::string again = folder + "/again.bkp";
    ASSERT_TRUE(doc.OnSaveDocument(again));
    const auto [first, last] = DifferingRange(ReadFile(again), original);
    EXPECT_EQ(first, last) << "bytes changed in [" << first << ", " << last << ")";
}

TEST_F(console_document_ParamFileSets, SetThatCannotEncodeFailsTheSaveAndKeepsTheOldFile) {
    CRaduradDoc doc(SetServices());
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // A group without a slot cannot be placed in the table.
    auto group = std::make_unique<CSystemGroup>();
    SetGroupNumber(*group, "899");
    // Ownership moves to the set, so the test has no further use of the pointer.
    doc.Sets().System()->AddMailboxGroup(std::move(group));
    // Saves to the very file that was opened, so a writer that emptied its target before encoding
    // would destroy it.
    EXPECT_FALSE(doc.OnSaveDocument(path));
    ASSERT_FALSE(Frame(frame_msg::kShowMessage).empty());
    EXPECT_EQ(Frame(frame_msg::kShowMessage)[0].text,
              text::FormatTranslatedText("IDMessageraduraddoc3Cpp09", {T("IDMessageraduraddoc3Cpp04")}));
    EXPECT_FALSE(Frame(frame_msg::kShowMessage)[0].windowOpen) << "shown after the window closed";
    EXPECT_EQ(ReadFile(path), original);
    // Counts the names that begin with unit.bkp: rfind with position 0 can match at the start
    // only. The file itself makes the count 1.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(folder))
        files += e.path().filename().string().rfind("unit.bkp", 0) == 0;
    EXPECT_EQ(files, 1) << "the temporary file was left behind";
}

TEST_F(console_document_ParamFileSets, AKilledSavesTemporaryFileGoesAtTheNextSave) {
    // What saves killed half-way left in the folder (the writers' own form,
    // this file's and another's), a newer one that may be another console's
    // save under way, and the user's files of other names: only the old
    // temporaries go.
    const auto make = [](const std::string& p, time_t age) {
        WriteFile(p, Bytes(100, 0x11));
        // A save's temporary file is private, as mkstemp makes it.
        ::chmod(p.c_str(), 0600);
        // Sets access and modification time alike. An age of 3600 dates the file an hour back; an
        // age of 0 makes it look just written.
        const timespec times[2] = {{::time(nullptr) - age, 0}, {::time(nullptr) - age, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    };
    const auto temporary = [](const std::string& p, const char* random) {
        // Takes the name form from the platform's own template and replaces its last six
        // characters, the part mkstemp fills in, with a fixed text.
        std::string name = platform::temporaryTemplateOf(p);
        return name.replace(name.size() - 6, 6, random);
    };
    const std::string stale = temporary(path, "Ab12Cd"), staleOther = temporary(folder + "/new10.bkp", "tmp2J6"),
                      fresh = temporary(path, "Zz98Yy");
    // Each of these resembles a temporary name in some way, and they are made as old as the stale
    // ones. Their age does not protect them, so the clean-up has to tell them apart by name.
    const std::vector<std::string> users = {path + ".Ab12Cd", path + ".tmpQw12Er", path + ".keep", path + ".Copy01",
                                            folder + "/x.Ab12Cd"};
    make(stale, 3600);
    make(staleOther, 3600);
    // Has a proper temporary name, so its age alone keeps it.
    make(fresh, 0);
    for (const std::string& p : users) make(p, 3600);
    CRaduradDoc doc(SetServices());
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // The clean-up is checked after this save, which has to succeed with the other files lying in
    // the same folder.
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_FALSE(std::filesystem::exists(staleOther));
    EXPECT_EQ(ReadFile(fresh), Bytes(100, 0x11));
    for (const std::string& kept : users) EXPECT_EQ(ReadFile(kept), Bytes(100, 0x11)) << kept;
}

TEST_F(console_document_ParamFileSets, AFullDiskIsNamedInTheFailure) {
    CRaduradDoc doc(SetServices());
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // Every write to this device fails as on a full disk.
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    CSystemDataFile file;
    // From here the descriptor is closed through the file object, not by the test itself.
    ASSERT_TRUE(file.Attach(fd));
    try {
        // Called directly and not through OnSaveDocument, so the failure reaches the test as an
        // exception instead of a message in the frame.
        doc.WriteParameterFile(file, false);
        ADD_FAILURE() << "the write did not fail";
    } catch (const VMException& e) {
        const std::string text = e.TranslateException().c_str();
        // The text has to begin with the general save failure; the disk-full reason may stand
        // anywhere in it.
        EXPECT_EQ(text.rfind(T("IDMessageraduraddoc3Cpp10"), 0), 0u) << text;
        EXPECT_NE(text.find(T("IDMsgSaveDiskFull")), std::string::npos) << text;
    }
    file.Close();
    EXPECT_EQ(ReadFile(path), original) << "the file saved before is unchanged";
}

// A file opened through a symbolic link and saved: the file the links end at
// gets the new content (replaced beside it) and keeps its mode; the links
// stay links and the document keeps the path it was opened by.
TEST_F(console_document_ParamFileSets, ASaveThroughALinkWritesItsTargetAndKeepsTheMode) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        // The first pair is the link the document saves through; any others are hops on the way to
        // the target. A relative name is resolved from the folder the link lies in.
        std::vector<std::pair<std::string, std::string>> links;  // link, what it names
        std::string target;
        mode_t mode;
    };
    const std::string real = folder + "/real";
    const Case cases[] = {
        {"relative link", {{"office.bkp", "real/office.bkp"}}, real + "/office.bkp", 0644},
        {"absolute link", {{"office.bkp", real + "/office.bkp"}}, real + "/office.bkp", 0640},
        {"chain of links", {{"office.bkp", "hop.bkp"}, {"hop.bkp", "real/office.bkp"}}, real + "/office.bkp", 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(real);
        // Each case uses office.bkp again, and create_symlink fails on a name that exists.
        // Removing a link that is not there is no error, so the first round passes through.
        for (const auto& [link, to] : c.links) fs::remove(folder + "/" + link);
        fs::create_directories(real);
        // The target starts with other content, so finding original in it later proves that the
        // save got there.
        const Bytes older = ReadFile(defaultImage);
        WriteFile(c.target, older);
        ASSERT_EQ(::chmod(c.target.c_str(), c.mode), 0);
        for (const auto& [link, to] : c.links) fs::create_symlink(to, folder + "/" + link);
        const std::string opened = folder + "/" + c.links.front().first;
        CRaduradDoc doc(SetServices());
        ASSERT_TRUE(doc.OnOpenDocument(path));
        // The save goes to a path other than the one opened, as a "save as" would, and the
        // document takes over the link's path rather than the target's.
        ASSERT_TRUE(doc.OnSaveDocument(opened));
        EXPECT_EQ(doc.PathName(), opened);
        for (const auto& [link, to] : c.links) {
            EXPECT_TRUE(fs::is_symlink(folder + "/" + link)) << link;
            // Compares the text stored in the link, so a relative link rewritten as an absolute
            // one would fail even if it led to the same file.
            EXPECT_EQ(fs::read_symlink(folder + "/" + link).string(), to);
        }
        const Bytes saved = ReadFile(c.target);
        const auto [first, last] = DifferingRange(saved, original);
        EXPECT_EQ(first, last) << "the target does not hold the save";
        struct stat st {};
        ASSERT_EQ(::stat(c.target.c_str(), &st), 0);
        // The mask drops the file type bits: a regular file of mode 0644 has st_mode 0100644, and
        // 0644 is left.
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        // The target must be the only entry in its folder, which rules out a temporary file
        // forgotten there.
        for (const auto& e : fs::directory_iterator(real))
            EXPECT_EQ(e.path(), fs::path(c.target)) << "left beside the target";
    }
    // A new file saved through a dangling link is made where the link points, private.
    fs::remove(folder + "/office.bkp");
    // The folder exists but new.bkp does not, so there is no older file whose mode could be kept.
    fs::create_symlink("real/new.bkp", folder + "/office.bkp");
    CRaduradDoc doc(SetServices());
    ASSERT_TRUE(doc.OnOpenDocument(path));
    ASSERT_TRUE(doc.OnSaveDocument(folder + "/office.bkp"));
    EXPECT_TRUE(fs::is_symlink(folder + "/office.bkp"));
    struct stat st {};
    ASSERT_EQ(::stat((real + "/new.bkp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A file that cannot be opened or saved is named with the system's reason,
// and nothing the user had changes. (Root opens a file of mode 000: what
// refuses root stands in for it.)
TEST_F(console_document_ParamFileSets, RefusalsNameTheFileAndTheReasonAndChangeNothing) {
    namespace fs = std::filesystem;
    // The document is opened from this file, and every case checks that its bytes and the
    // document's path are still the same.
    const std::string kept = folder + "/kept.bkp";
    WriteFile(kept, original);
    // The inner folder gives the later check something to find: it would be missing if the folder
    // had been replaced or emptied.
    fs::create_directories(folder + "/a folder.bkp/inside");
    // Opening a pipe for reading normally blocks until a writer comes, and none does here, so the
    // refusal must not wait for one.
    ASSERT_EQ(::mkfifo((folder + "/pipe.bkp").c_str(), 0600), 0);
    // The two links name each other, so following them never reaches a file and the system gives
    // ELOOP.
    fs::create_symlink("loop-b.bkp", folder + "/loop-a.bkp");
    fs::create_symlink("loop-a.bkp", folder + "/loop-b.bkp");
    struct Case {
        const char* name;
        bool saving;
        std::string path, named;
        // Either an errno value or the platform's own code for something that is not a regular
        // file.
        int error;
    };
    const Case cases[] = {
        {"open, missing", false, folder + "/missing.bkp", folder + "/missing.bkp", ENOENT},
        {"open, a folder", false, folder + "/a folder.bkp", folder + "/a folder.bkp", EISDIR},
        {"open, a named pipe", false, folder + "/pipe.bkp", folder + "/pipe.bkp", platform::kNotRegularFile},
        {"open, a link loop", false, folder + "/loop-a.bkp", folder + "/loop-a.bkp", ELOOP},
        {"save, a link loop", true, folder + "/loop-a.bkp", folder + "/loop-a.bkp", ELOOP},
        {"save, a missing folder", true, folder + "/none/x.bkp", folder + "/none/x.bkp", ENOENT},
        {"save over a folder", true, folder + "/a folder.bkp", folder + "/a folder.bkp", EISDIR},
    };
    CRaduradDoc doc(SetServices());
    ASSERT_TRUE(doc.OnOpenDocument(kept));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lk(lock);
            frame.clear();
        }
        boxes.shown.clear();
        EXPECT_FALSE(c.saving ? doc.OnSaveDocument(c.path) : doc.OnOpenDocument(c.path));
        // Shown at once, or from the save's thread through the frame.
        std::vector<std::string> shown = boxes.shown;
        for (const auto& m : Frame(frame_msg::kShowMessage)) shown.push_back(m.text);
        // Exactly one message from both places together: the same failure must not be reported
        // twice, nor passed over in silence.
        ASSERT_EQ(shown.size(), 1u);
        // Saving and opening differ in more than the sentence: the reason for a failed open comes
        // from readFailureText, that for a failed save from errorText.
        const std::string expected =
            c.saving ? text::FormatTranslatedText("IDMsgParamFileSaveRefusedWhy", {c.named, platform::errorText(c.error)})
                     : text::FormatTranslatedText("IDMsgRaduradDoc_cpp_OpenFailedWhy",
                                                  {c.named, platform::readFailureText(c.error)});
        EXPECT_EQ(shown.back(), expected);
        // A refused save must not move the document to the path it could not write.
        EXPECT_EQ(doc.PathName(), kept);
        EXPECT_EQ(ReadFile(kept), original);
        EXPECT_TRUE(fs::is_directory(folder + "/a folder.bkp/inside"));
        EXPECT_TRUE(fs::is_fifo(folder + "/pipe.bkp"));
        EXPECT_TRUE(fs::is_symlink(folder + "/loop-a.bkp"));
        // The whole folder is searched, so a temporary file from any earlier case would be found
        // as well.
        for (const auto& e : fs::directory_iterator(folder))
            EXPECT_FALSE(platform::isTemporaryName(e.path().filename().string())) << e.path();
    }
}

TEST_F(console_document_ParamFileSets, DocumentWithoutDecodedSetsSavesItsImages) {
    // No schema decoding asked: the table and every section go out as read.
    CRaduradDoc doc(Services());
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // The open succeeds without decoding; the sets simply stay undecoded, and the save has to work
    // from the images alone.
    EXPECT_FALSE(doc.Sets().Decoded());
    EXPECT_FALSE(doc.SystemGroupsDecoded());
    const std::string again = folder + "/again.bkp";
    ASSERT_TRUE(doc.OnSaveDocument(again));
    // Compares the whole files, length included, so DifferingRange is not needed.
    EXPECT_EQ(ReadFile(again), original);
}

// Uses no fixture, so it has to start the text engine itself before any text is looked up.
TEST(console_document_ParamFileText, FailureTextsNameTheirPart) {
    ASSERT_TRUE(StartTextEngine());
    // Two choices cross here: saving or loading picks the pair of texts, and an empty detail picks
    // the plain sentence over the one with a place for the part's name.
    struct Case {
        std::string detail;
        bool saving;
        std::string expected;
    } cases[] = {
        {T("IDMessageraduraddoc3Cpp02"), true,
         text::FormatTranslatedText("IDMessageraduraddoc3Cpp09", {T("IDMessageraduraddoc3Cpp02")})},
        {"", true, T("IDMessageraduraddoc3Cpp10")},
        {T("IDMessageraduraddoc3Cpp08"), false,
         text::FormatTranslatedText("IDMessageraduraddoc3Cpp11", {T("IDMessageraduraddoc3Cpp08")})},
        {"", false, T("IDMessageraduraddoc3Cpp12")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatParameterFileError(c.detail, c.saving), c.expected) << c.detail;
        // Confirms that the expected text really carries the part's name. An empty detail is found
        // in any string, so this adds nothing for those two cases.
        EXPECT_NE(c.expected.find(c.detail), std::string::npos);
    }
}

}  // namespace
}  // namespace doctest
