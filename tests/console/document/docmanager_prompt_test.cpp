// The document manager's prompt through the translated file dialog (a test
// runner plays the user), and the question before a document closes.
#include "console/document/docmanager.h"
#include "console/document/raduraddoc.h"
#include "console/document/imagefile.h"
#include "console/common/messages.h"
#include "console/text/text_format.h"
#include "tests/console/document/support.h"
#include "tests/core/transport/fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace doctest {
namespace {

using namespace radurad;

// The prompts are run without a user: a callback receives the dialog, tries paths on it and
// returns the button pressed, while this box service records the questions and gives a preset
// answer. What a test checks is thus the path that comes back, the tries the dialog accepted and
// the questions asked on the way. The closing tests use the same boxes with a save callback that
// records whether it was called.
class PromptAnsweringBoxes : public MessageBoxService {
public:
    int Show(const std::string& text, uint32_t type) override {
        shown.push_back(text);
        types.push_back(type);
        return answer;
    }
    // Yes unless a test changes it, so a question about replacing a file is agreed to by default.
    int answer = mb::kIdYes;
    std::vector<std::string> shown;
    std::vector<uint32_t> types;
};

class console_document_Prompt : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartTextEngine());
        folder = TestFolder();
        good = folder + "/good.bkp";
        WriteFile(good, MakeImage(1));
        backupItem = folder + "/item.bkp";
        Bytes item(24);
        imagefile::MakeHeader(item.data());
        // Set after MakeHeader, so that filling in the header cannot overwrite the kind.
        item[8] = 1;  // kind 1: a backup item
        WriteFile(backupItem, item);
    }
    std::string folder, good, backupItem;
    PromptAnsweringBoxes boxes;
};

TEST_F(console_document_Prompt, OpenRefusesForeignHeadersInsideTheDialog) {
    std::vector<bool> tries;
    std::string path;
    const bool chosen = DoPromptFileName(path, text::ofn::kFileMustExist, true, &boxes, [&](text::CMLFileDialog& d) {
        EXPECT_EQ(d.ShownTitle(), T("IDFileDialog8")) << "the open title";
        EXPECT_TRUE(d.FileMustExist());
        EXPECT_FALSE(d.ShowsReadOnly());
        EXPECT_EQ(d.Flags() & text::ofn::kOverwritePrompt, 0u);
        EXPECT_EQ(d.Filters().size(), 2u);
        EXPECT_EQ(d.Filters()[0].patterns, std::vector<std::string>{"*.bkp"});
        EXPECT_EQ(d.Filters()[1].patterns, std::vector<std::string>{"*.*"});
        // The three tries go to the same dialog: a refused path returns false and leaves it open
        // for the next. The wrong header and the missing file show one box apiece, the good file
        // none, hence two boxes below.
        tries.push_back(d.TryAccept(backupItem));
        tries.push_back(d.TryAccept(folder + "/missing.bkp"));
        tries.push_back(d.TryAccept(good));
        return mb::kIdOk;
    });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(path, good);
    EXPECT_EQ(tries, (std::vector<bool>{false, false, true}));
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0], T("IDExceptRadurad_cpp7"));
    EXPECT_EQ(boxes.shown[1], text::FormatTranslatedText("IDFileDialog10", {folder + "/missing.bkp"}));
}

TEST_F(console_document_Prompt, SaveNeverChecksHeadersAndAsksBeforeReplacing) {
    // The string goes in as the proposed name and comes back as the chosen path; after a cancel it
    // is unchanged.
    std::string path = "SystemParameters200_20080303140509";
    const bool chosen = DoPromptFileName(path, 0, false, &boxes, [&](text::CMLFileDialog& d) {
        EXPECT_EQ(d.ShownTitle(), T("IDFileDialog7")) << "the save title";
        EXPECT_EQ(d.GetPathName(), "SystemParameters200_20080303140509") << "the proposed name";
        // The path typed is "item" and the dialog adds the extension, so it meets the existing
        // item.bkp. The open prompt refuses that file for its header; here the one question is
        // whether to replace it.
        return d.TryAccept(folder + "/item") ? mb::kIdOk : mb::kIdCancel;  // ".bkp" added: the backup item
    });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(path, backupItem);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], text::FormatTranslatedText("IDFileDialog9", {backupItem}));

    std::string kept = "name";
    EXPECT_FALSE(DoPromptFileName(kept, 0, false, &boxes, [](text::CMLFileDialog&) { return mb::kIdCancel; }));
    EXPECT_EQ(kept, "name") << "a cancelled prompt leaves the name";
}

// A save onto a link replaces the file the link ends at: the question names
// that file, and No keeps the dialog open.
TEST_F(console_document_Prompt, SaveOntoALinkAsksAboutTheFileItReplaces) {
    const std::string link = folder + "/linked.bkp";
    // A link left from an earlier run would make create_symlink throw.
    std::filesystem::remove(link);
    std::filesystem::create_symlink(good, link);
    // The same link is tried with both answers, and TryAccept must follow the answer.
    for (const int answer : {mb::kIdNo, mb::kIdYes}) {
        boxes.shown.clear();
        boxes.answer = answer;
        std::string path = "name";
        bool accepted = false;
        DoPromptFileName(path, 0, false, &boxes, [&](text::CMLFileDialog& d) {
            accepted = d.TryAccept(link);
            return accepted ? mb::kIdOk : mb::kIdCancel;
        });
        EXPECT_EQ(accepted, answer == mb::kIdYes);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0], text::FormatTranslatedText("IDFileDialogReplaceLinked", {link, good}));
        // The comparison above builds its expected text with the same formatter, so it would hold
        // even if the wording had no place for the target. This makes sure the file's path really
        // is in the question.
        EXPECT_NE(boxes.shown[0].find(good), std::string::npos);
    }
}

TEST_F(console_document_Prompt, ModifiedDocumentAsksWhetherToSave) {
    DocumentServices none;
    CRaduradDoc doc(none, "unit.bkp");
    int saves = 0;
    // Counts the call and, through the comma, returns true as a save that worked.
    auto save = [&] { return ++saves, true; };
    EXPECT_TRUE(SaveModified(doc, boxes, save)) << "nothing changed: no question";
    EXPECT_TRUE(boxes.shown.empty());

    doc.SetModifiedFlag(true);
    struct Case {
        int answer;
        bool closes;
        int saves;
    } cases[] = {{mb::kIdYes, true, 1}, {mb::kIdNo, true, 0}, {mb::kIdCancel, false, 0}};
    // The document is not marked again between rounds. The callback leaves its modified flag
    // alone, so each round asks anew.
    for (const Case& c : cases) {
        boxes.answer = c.answer;
        boxes.shown.clear();
        saves = 0;
        // Yes saves and closes, No closes without saving, and Cancel keeps the document open
        // without saving.
        EXPECT_EQ(SaveModified(doc, boxes, save), c.closes) << c.answer;
        EXPECT_EQ(saves, c.saves) << c.answer;
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0], text::FormatSectionText("STRINGTABLE", "AFX_IDP_ASK_TO_SAVE", {"unit.bkp"}));
    }
    EXPECT_FALSE(doc.ClosingWhileConnected());
}

class console_document_CloseConnected : public transport_test::TransportTest {};

TEST_F(console_document_CloseConnected, ConnectedDocumentAsksToCloseAndDisconnect) {
    ASSERT_TRUE(StartTextEngine());
    connect();
    DocumentServices s;
    s.transport = [this] { return engine; };
    CRaduradDoc doc(s);
    // Marked as modified so that the missing save means something: an unchanged document would
    // have nothing to save anyway.
    doc.SetModifiedFlag(true);
    PromptAnsweringBoxes boxes;
    bool saved = false;
    auto save = [&] { return saved = true; };
    // No is tried first because it leaves the document open and its closing mark unset, so the
    // same document can then be asked again with Yes.
    boxes.answer = mb::kIdNo;
    EXPECT_FALSE(SaveModified(doc, boxes, save)) << "No keeps the document open";
    EXPECT_FALSE(doc.ClosingWhileConnected());
    boxes.answer = mb::kIdYes;
    EXPECT_TRUE(SaveModified(doc, boxes, save));
    EXPECT_TRUE(doc.ClosingWhileConnected());
    EXPECT_FALSE(saved) << "closing while connected saves nothing";
    ASSERT_EQ(boxes.shown.size(), 2u);
    // While connected the question is about closing the connection and replaces the one about
    // saving; it offers Yes and No, without Cancel.
    EXPECT_EQ(boxes.shown[0], T("IDMsgRaduradDoc_cpp65"));
    EXPECT_EQ(boxes.types[0], mb::kYesNo | mb::kIconQuestion);
}

}  // namespace
}  // namespace doctest
