// The parameter-file prompt: its filter and the header check of an open.
#include "console/document/docmanager.h"
#include "console/document/imagefile.h"
#include "tests/console/document/support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

namespace doctest {
namespace {

using namespace radurad;

// Runs the check behind the file prompt on its own, with no dialog: a file is put at one fixed
// path, the check is asked about it for opening or saving, and the box recorder shows which text,
// if any, was given. A foreign header counts only when opening. A missing file is passed without a
// message here, since the check is about headers.
TEST(console_document_DocManager, OpenPromptRefusesForeignHeadersOnly) {
    ASSERT_TRUE(StartTextEngine());
    const std::string folder = TestFolder();
    Bytes backupItem(24);
    imagefile::MakeHeader(backupItem.data());
    backupItem[8] = 1;  // kind 1: a backup item, not a parameter file
    struct Case {
        const char* name;
        std::optional<Bytes> content;  // none: no such file
        bool open;
        const char* refusal;  // null: accepted
    } cases[] = {
        {"parameter file", MakeImage(1), true, nullptr},
        {"backup item", backupItem, true, "IDExceptRadurad_cpp7"},
        {"version 103", MakeImage(1, 103), true, "IDExceptRadurad_cpp4"},
        {"missing file", std::nullopt, true, nullptr},
        {"save over anything", Bytes(10, 'x'), false, nullptr},
    };
    for (const Case& c : cases) {
        const std::string path = folder + "/choice.bkp";
        // The cases share one path, so the file of the case before has to go first; otherwise
        // "missing file" would find the version 103 file.
        std::remove(path.c_str());
        if (c.content) WriteFile(path, *c.content);
        RecordingBoxes boxes;
        // The check returns true for a refusal, not for an acceptance.
        EXPECT_EQ(RefuseParameterFileChoice(path, c.open, boxes), c.refusal != nullptr) << c.name;
        if (c.refusal) {
            ASSERT_EQ(boxes.shown.size(), 1u) << c.name;
            EXPECT_EQ(boxes.shown[0], T(c.refusal)) << c.name;
        } else {
            EXPECT_TRUE(boxes.shown.empty()) << c.name;
        }
    }
    const auto filter = ParameterFileFilter();
    ASSERT_EQ(filter.size(), 2u);
    EXPECT_EQ(filter[0].second, "*.bkp");
    EXPECT_EQ(filter[1].second, "*.*");
}

}  // namespace
}  // namespace doctest
