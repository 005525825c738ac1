/*
 * Checks the voice prompt part of the codec: the list of installed languages, the prompt setting
 * record and the ten guidance slots. A small language file is compiled and installed first,
 * because list entries are built from its texts. Decoding turns stored language numbers into
 * entries of that list, and encoding turns the selected entries back into numbers. The tests
 * therefore install languages in the record first and then compare node texts, selections and the
 * bytes written back.
 */
#include "core/codec/encoderdecoder.h"
#include "core/foundation/coretext.h"
#include "outside/mlengine/mlengine.h"
#include "tree_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace codec_test;

namespace {

using Bytes = std::vector<unsigned char>;

// A language file with the texts the language list uses, installed for the
// core texts and the parameter trees.
class LanguageEnvironment {
public:
    LanguageEnvironment() {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char dirTemplate[] = "/tmp/codec-lang-XXXXXX";
        m_dir = mkdtemp(dirTemplate);
        const std::string source = m_dir + "/Test.txt";
        // The stream is a temporary that is closed at the end of this statement, so the text is on
        // disk before the compile step reads it.
        std::ofstream(source) << "[OSTRELL]\nIDNewMessageEncoderDecoder10\t%d: %s\n"
                                 "[LANGUAGES]\nIDORVLANG_GERMAN\tGerman\nIDORVLANG_US_ENGLISH\tEnglish (US)\n"
                                 "[PARAMETERS.ENUM]\nIDEnumTransferTo10\tNone\nIDPromptMode_Enum1\tMode 1\n"
                                 "IDPromptMode_Enum2\tMode 2\n";
        m_engine = CreateMultilanguageEngine();
        // Both calls return 0 on success, and the compiled file is opened only if compiling
        // worked.
        m_ok = m_engine->CompileLanguageFile(source, m_dir + "/Test.lng") == 0 &&
               m_engine->OpenLanguageFile(m_dir + "/Test.lng") == 0;
        m_engine->RegisterEnumId(149, "IDEnumTransferTo10");
        m_engine->RegisterEnumId(63, "IDPromptMode_Enum1");
        m_engine->RegisterEnumId(64, "IDPromptMode_Enum2");
        VMSetCoreMultilanguage(m_engine);
        CParametersTree::SetMultilanguageEngine(m_engine);
    }
    ~LanguageEnvironment() {
        // Both global users let go of the engine before it is released, so neither keeps a pointer
        // to it afterwards.
        CParametersTree::ReleaseMultilanguageEngine();
        VMSetCoreMultilanguage(nullptr);
        m_engine->Release();
        std::remove((m_dir + "/Test.txt").c_str());
        std::remove((m_dir + "/Test.lng").c_str());
        rmdir(m_dir.c_str());
    }
    // Lets SetUp report a failed installation, since a fatal gtest assertion cannot be used in a
    // constructor.
    bool ok() const { return m_ok; }

private:
    std::string m_dir;
    IQMORVMultilanguageEngine* m_engine = nullptr;
    bool m_ok = false;
};

class codecPrompts : public ::testing::Test {
protected:
    // Declared first so that it is built before the codec and the trees and destroyed after them.
    LanguageEnvironment lang;
    CEncoderDecoder codec;
    prmptset rec;
    CParametersTree guidance[10];
    CParametersTree tree;
    CParametersNode* prompt = nullptr;

    void SetUp() override {
        ASSERT_TRUE(lang.ok());
        std::memset(&rec, 0xFF, sizeof rec);
        for (auto& g : guidance) {
            // One tree per guidance slot. Its four choice nodes match, in order, the four bytes
            // that follow the slot's language code.
            CParametersNode* root = Add(g, nullptr);
            AddChoiceN(g, root, 3, 0);
            AddChoiceN(g, root, 3, 0);
            AddChoiceN(g, root, 2, 0);
            AddChoiceN(g, root, 2, 0);
        }
        prompt = Add(tree, nullptr);
        Add(tree, prompt);  // primary language
        // Five children, each with a language node and a key node of ten choices. With the primary
        // language at index 0 they take indexes 1 to 5, the four numbers 6 to 9, and system
        // guidance comes last.
        for (int k = 0; k < 5; ++k) {
            CParametersNode* l = Add(tree, prompt);
            Add(tree, l);
            AddChoiceN(tree, l, 10, 0);
        }
        for (int i = 0; i < 4; ++i) Add(tree, prompt, "0", kInt);
        Add(tree, prompt);  // system guidance
    }

    // Slots are 40 bytes apart after the first 32 bytes, so slot 3 starts at 32 + 120 = 152. The
    // first byte is the language code and the next four are the prompt fields; the copy reads four
    // bytes, so fields must hold at least that many.
    void Install(int slot, unsigned char code, Bytes fields = {0, 0, 1, 1}) {
        unsigned char* s = rec.guidance.data + 32 + 40 * slot;
        s[0] = code;
        std::memcpy(s + 1, fields.data(), 4);
    }
};

TEST_F(codecPrompts, LanguageListEntries) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, unsigned char>> slots;
        int m1, m2, none;
        std::vector<std::string> entries;
    };
    // Optional entries come first, in the order None, Mode 1, Mode 2, followed by the installed
    // slots. The number in an entry is the slot plus one, so slot 3 shows as 4, and empty slots
    // are skipped without renumbering.
    const Case cases[] = {
        {"slot 3 with none", {{3, 3}}, 0, 0, 1, {"None", "4: German"}},
        {"nothing", {}, 0, 0, 0, {}},
        {"all extras in order",
         {{0, 1}, {9, 3}},
         1,
         1,
         1,
         {"None", "Mode 1", "Mode 2", "1: English (US)", "10: German"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(&rec, 0xFF, sizeof rec);
        for (auto [slot, code] : c.slots) Install(slot, code);
        // Deliberately wrong start values show that the call sets both outputs, including a null
        // list when there are no entries.
        _VM::CString* list = reinterpret_cast<_VM::CString*>(1);
        int count = -1;
        ASSERT_EQ(codec.GetLanguageList(&list, &count, &rec.guidance, c.m1, c.m2, c.none), 1);
        ASSERT_EQ(count, static_cast<int>(c.entries.size()));
        if (count == 0) {
            EXPECT_EQ(list, nullptr);
        }
        for (int i = 0; i < count; ++i) EXPECT_EQ(list[i].str(), c.entries[static_cast<std::size_t>(i)]);
        // The list belongs to the caller and goes back through this function, also when it is
        // null.
        CEncoderDecoder::DeleteLanguageList(list);
    }
}

TEST_F(codecPrompts, LanguageNames) {
    _VM::CString name("kept");
    // An unknown code still returns 1 and leaves the caller's text as it was.
    EXPECT_EQ(codec.GetLanguageName(75, name), 1);
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(codec.GetLanguageName(3, name), 1);
    EXPECT_EQ(name, "German");
}

TEST_F(codecPrompts, SetupLanguageNodeSelection) {
    Install(0, 1);
    Install(4, 3);
    CParametersNode* n = Add(tree, nullptr);
    // The list has three entries here: None, slot 0 and slot 4. Index 7 is past the end and falls
    // back to the first entry, while index 2 below selects slot 4, shown as 5.
    EXPECT_EQ(codec.SetupLanguageNode(n, &rec.guidance, 7, 0, 0, 1), 1);
    EXPECT_EQ(n->GetParameterDescriptor()->GetEnumCount(), 3);
    EXPECT_EQ(SelectedOf(n), 0);
    EXPECT_EQ(codec.SetupLanguageNode(n, &rec.guidance, 2, 0, 0, 1), 1);
    EXPECT_EQ(TextOf(n), "5: German");
    CParametersNode bare;
    EXPECT_EQ(codec.SetupLanguageNode(&bare, &rec.guidance, 0, 0, 0, 0), 0);
}

TEST_F(codecPrompts, DecodeThenEncodeGivesTheSameBytes) {
    for (int s = 0; s < 10; ++s) Install(s, 0xFF, {0, 0, 1, 1});  // empty slots still hold valid prompt fields
    Install(0, 1, {2, 1, 2, 0});
    Install(3, 3, {1, 2, 1, 1});
    // Stored numbers count installed languages, not slots: 1 is the second installed one, which
    // sits in slot 3 and is shown as 4.
    rec.data[0] = 1;                                                 // primary: the second installed language
    rec.data[1] = 0x5A;                                              // not the codec's
    const Bytes langs = {0xFF, 9, 0, 1, 1, 0xFF, 0xFF, 5, 0xFF, 3};  // language, key pairs
    std::memcpy(rec.data + 2, langs.data(), langs.size());
    const Bytes timings = {20, 3, 10, 0};
    std::memcpy(rec.data + 12, timings.data(), 4);

    ASSERT_EQ(codec.DecodePromptSetting(&rec, &tree, prompt, guidance), 1);
    EXPECT_EQ(TextOf(Child(prompt, 0)), "4: German");
    // Entry 0 of these lists is None, so a stored language 0 is entry 1 and 0xFF has to be
    // translated to entry 0.
    EXPECT_EQ(SelectedOf(Child(Child(prompt, 1), 0)), 0);  // 0xFF: the "None" entry
    EXPECT_EQ(SelectedOf(Child(Child(prompt, 3), 1)), 9);  // key 0xFF: the tenth choice
    EXPECT_EQ(TextOf(Child(Child(prompt, 2), 0)), "1: English (US)");
    EXPECT_EQ(TextOf(Child(Child(prompt, 3), 0)), "4: German");

    prmptset again = rec;
    std::memset(again.data, 0xAA, sizeof again.data);
    // The encoder does not write this byte, so it has to be put back by hand for the comparison of
    // the first 16 bytes.
    again.data[1] = 0x5A;
    // The AM/PM and o'clock bytes are written from the tree; the month/day and
    // announcement bytes keep a stored value that means the chosen choice.
    for (int s = 0; s < 10; ++s) std::memset(again.guidance.data + 33 + 40 * s, 0xAA, 2);
    ASSERT_EQ(codec.EncodePromptSetting(&again, &tree, prompt, guidance), 1);
    // Slots without a language encode what their trees hold; compare the installed ones.
    EXPECT_EQ(Bytes(again.data, again.data + 16), Bytes(rec.data, rec.data + 16));
    for (int s : {0, 3})
        EXPECT_EQ(Bytes(again.guidance.data + 32 + 40 * s, again.guidance.data + 37 + 40 * s),
                  Bytes(rec.guidance.data + 32 + 40 * s, rec.guidance.data + 37 + 40 * s));
}

// The month/day and # announcement bytes: 1 is the first choice, any other
// value the second; a stored second value comes back as the unit holds it and
// a changed choice is written as the Part's values (2 and 0).
TEST_F(codecPrompts, GuidanceChoiceBytesComeBackAsTheUnitHoldsThem) {
    const struct {
        int field;  // 3 month/day, 4 # announcement
        unsigned char stored;
        unsigned char second;
    } cases[] = {{3, 0, 2}, {3, 7, 2}, {3, 2, 2}, {4, 0, 0}, {4, 2, 0}, {4, 0xFF, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " = " + std::to_string(c.stored));
        std::memset(&rec, 0xFF, sizeof rec);
        for (int s = 0; s < 10; ++s) Install(s, 0xFF, {0, 0, 1, 1});
        rec.guidance.data[32 + 40 * 6 + c.field] = c.stored;
        const Bytes before(rec.guidance.data, rec.guidance.data + sizeof rec.guidance.data);
        ASSERT_EQ(codec.DecodeSystemGuidance(&rec.guidance, guidance), 1);
        // The language code takes byte 0 of the slot, so field 3 belongs to child 2 and field 4 to
        // child 3.
        CParametersNode* node = Child(guidance[6].GetRootItem(), c.field - 1);
        EXPECT_EQ(SelectedOf(node), 1);
        ASSERT_EQ(codec.EncodeSystemGuidance(&rec.guidance, guidance), 1);
        EXPECT_EQ(Bytes(rec.guidance.data, rec.guidance.data + sizeof rec.guidance.data), before);
        // Going through the first choice matters: it makes the byte 1, so selecting the second
        // choice afterwards forces a new value instead of keeping the stored one.
        node->GetParameterDescriptor()->SetSelectedEnum(0, true);
        ASSERT_EQ(codec.EncodeSystemGuidance(&rec.guidance, guidance), 1);
        EXPECT_EQ(rec.guidance.data[32 + 40 * 6 + c.field], 1);
        node->GetParameterDescriptor()->SetSelectedEnum(1, true);
        ASSERT_EQ(codec.EncodeSystemGuidance(&rec.guidance, guidance), 1);
        EXPECT_EQ(rec.guidance.data[32 + 40 * 6 + c.field], c.second);
    }
}

TEST_F(codecPrompts, GuidanceClockPromptOutOfRange) {
    // The second field has three choices, 0 to 2, so a stored 3 has no matching entry and decoding
    // fails.
    Install(2, 3, {0, 3, 1, 1});
    EXPECT_EQ(codec.DecodeSystemGuidance(&rec.guidance, guidance), 0);
    EXPECT_EQ(codec.EncodeSystemGuidance(&rec.guidance, nullptr), 0);
    CParametersTree broken[10];
    // A root without the four choice nodes makes encoding fail, just as a null tree array does.
    Add(broken[0], nullptr);
    EXPECT_EQ(codec.EncodeSystemGuidance(&rec.guidance, broken), 0);
    // A prompt setting tree without the system guidance node fails.
    CParametersNode* last = prompt->GetFirstChild();
    while (last->GetNextSibling()) last = last->GetNextSibling();
    tree.DeleteItem(last);
    EXPECT_EQ(codec.EncodePromptSetting(&rec, &tree, prompt, guidance), 0);
    EXPECT_EQ(codec.EncodePromptSetting(&rec, &tree, prompt, nullptr), 0);
}

}  // namespace
