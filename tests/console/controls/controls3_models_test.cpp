// The window-free rules of the small controls: validation texts and tokens, the
// status state, check-box rows, the column set and its stored form, string lists,
// pictures and bitmap files, HTML pages, paths, the column chooser, the Shift+F10
// filter and the 24:00 time entry.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>
#include <QImage>
#include <QStandardItemModel>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "console/controls/models/check_list_state.h"
#include "console/controls/models/column_chooser.h"
#include "console/controls/models/column_set.h"
#include "console/controls/models/file_paths.h"
#include "console/controls/models/html_page.h"
#include "console/controls/models/picture.h"
#include "console/controls/models/shift_f10_filter.h"
#include "console/controls/models/status_state.h"
#include "console/controls/models/string_vectors.h"
#include "console/controls/models/text_ops.h"
#include "console/controls/models/time_entry.h"
#include "console/common/message_box.h"
#include "console/common/shell_text.h"
#include "console/text/translate.h"

namespace controls {
namespace {

// English texts of the keys these tests use; other keys come back as themselves.
void UseTestTexts() {
    // Static, so the captureless lambda below can use the map without capturing it, and the map is
    // still there when lookups arrive after this function has returned.
    static const std::map<std::string, std::string> texts = {
        {"AFX_IDP_PARSE_STRING_SIZE", "Please enter no more than %d characters."},
        {"IDMsgTextTooLongBytes", "No more than %d bytes: %d characters in %d bytes."},
        {"AFX_IDP_PARSE_RANGE_UINT", "Please enter a number between %u and %u."},
        {"AFX_IDP_PARSE_RANGE_INT", "Please enter a number between %d and %d."},
        {"ID_EDIT_COPY", "Copy the selection\n&Copy"},
    };
    // The first argument is ignored, so a text is found by its key alone. An unknown key is
    // returned unchanged, which is why tests can expect raw keys such as "ID_EDIT_UNDO" or
    // "IDMessage1Picture_02".
    radurad::SetTextLookup([](const std::string&, const std::string& key) {
        auto it = texts.find(key);
        return it == texts.end() ? key : it->second;
    });
}

// Records message boxes instead of opening them, so no test waits for a click. The two vectors run
// in parallel: entry i of both belongs to the same box.
class RecordingBoxes : public radurad::MessageBoxService {
public:
    // Pushes an empty caption along with the text to keep both vectors the same length.
    int Show(const std::string& text, uint32_t) override {
        shown.push_back(text);
        captions.emplace_back();
        return 1;
    }
    // Goes through Show, which adds the text and an empty caption, and then fills in that last
    // caption. The box is therefore counted once, not twice.
    int ShowCaptioned(const std::string& text, const std::string& caption, uint32_t type) override {
        Show(text, type);
        captions.back() = caption;
        return 1;
    }
    std::vector<std::string> shown;
    std::vector<std::string> captions;
};

// Builds a path in XDG_CACHE_HOME, or in the system's temporary directory when that is not set,
// and creates the directory. Nothing is deleted afterwards, so a test that needs an absent file
// must use a name that no test writes.
std::string TempPath(const char* name) {
    const char* base = std::getenv("XDG_CACHE_HOME");
    std::filesystem::path dir = base ? base : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

TEST(TranslatedValidation, MessagesComeFromTheLanguageFile) {
    UseTestTexts();
    DataExchange exact;
    // Four one-byte characters just fit a limit of 4. The passing check also hands the limit on in
    // editLimit, from which an edit field can take it.
    DDV_TranslatedMaxChars(exact, "abcd", 4);
    EXPECT_FALSE(exact.failed);
    EXPECT_EQ(exact.editLimit, 4);

    DataExchange longer;
    DDV_TranslatedMaxChars(longer, "abcde", 4);
    EXPECT_TRUE(longer.failed);
    EXPECT_EQ(longer.message, "Please enter no more than 4 characters.");
    EXPECT_EQ(longer.helpId, kHelpIdStringSize);

    // Characters of two bytes: the limit is the unit's bytes, and a cut
    // never splits a character.
    const std::string zhe = "\xD0\x96";
    DataExchange twoByte;
    // Three characters would fit a limit of 4, but they take 6 bytes. The check fails on the bytes
    // and picks the text that speaks of bytes, not the plain character message.
    DDV_TranslatedMaxChars(twoByte, zhe + zhe + zhe, 4);
    EXPECT_TRUE(twoByte.failed);
    EXPECT_NE(twoByte.message.find("bytes"), std::string::npos) << twoByte.message;
    EXPECT_EQ(Utf8Length(zhe + "a" + zhe), 3u);
    EXPECT_EQ(Utf8Length("\xE9t\xE9"), 3u) << "Windows-1252 bytes count one each";
    // The characters occupy bytes 0-1, 2-3 and 4-5. A limit of 5 falls inside the third, so the
    // cut goes back to 4 bytes.
    EXPECT_EQ(CutToBytes(zhe + zhe + zhe, 5), zhe + zhe);
    // Here the single byte shifts the pairs: "a" is byte 0 and the last character is bytes 3-4, so
    // a limit of 4 leaves 3 bytes.
    EXPECT_EQ(CutToBytes("a" + zhe + zhe, 4), "a" + zhe);
    EXPECT_EQ(CutToBytes("\xE9t\xE9s", 3), "\xE9t\xE9");
    EXPECT_EQ(CutToBytes("abc", 8), "abc");

    DataExchange above;
    // The value is above 2147483647, so it fits an unsigned 32-bit number but not a signed one.
    // The message names the two bounds, not the value entered.
    DDV_TranslatedMinMaxUInt(above, 4000000000u, 1, 10);
    EXPECT_EQ(above.message, "Please enter a number between 1 and 10.");
    EXPECT_EQ(above.helpId, kHelpIdRange);
    DataExchange negative;
    DDV_TranslatedMinMaxInt(negative, -5, 0, 10);
    EXPECT_EQ(negative.message, "Please enter a number between 0 and 10.");

    DataExchange loading;
    // With the flag off, data is being loaded rather than saved, and the checks must accept
    // everything: 99 is outside 0 to 10 and the text is longer than 2, yet nothing fails.
    loading.saveAndValidate = false;
    DDV_TranslatedMinMaxInt(loading, 99, 0, 10);
    DDV_TranslatedMaxChars(loading, "far too long", 2);
    EXPECT_FALSE(loading.failed);
    EXPECT_TRUE(loading.message.empty());
}

TEST(TranslatedValidation, EditCommandTexts) {
    UseTestTexts();
    // The line break divides a command text: the part before it is the prompt, the part after it
    // the menu text.
    EXPECT_EQ(SplitCommandText("Copy the selection\n&Copy").menuText, "&Copy");
    EXPECT_EQ(SplitCommandText("Copy the selection\n&Copy").prompt, "Copy the selection");
    // Without a line break the whole text is the menu text and the prompt stays empty.
    EXPECT_EQ(SplitCommandText("&Undo").menuText, "&Undo");
    EXPECT_TRUE(SplitCommandText("&Undo").prompt.empty());
    // Takes the command texts through the lookup set above, so UseTestTexts must have run before
    // this call.
    SetupEditCommandTexts("CommandDlg");
    auto& commands = text::CommandManager::instance();
    // Asserted rather than expected, because the next line dereferences the pointer.
    ASSERT_NE(commands.CmdGetPtr("CommandDlg", 57634), nullptr);
    EXPECT_EQ(commands.CmdGetPtr("CommandDlg", 57634)->menuText, "&Copy");
    // This key is not in the test texts, so the lookup returns the key itself. It has no line
    // break and so becomes the menu text, with an empty prompt.
    EXPECT_EQ(commands.CmdGetPtr("CommandDlg", 57643)->menuText, "ID_EDIT_UNDO");
    EXPECT_TRUE(commands.CmdGetPtr("CommandDlg", 57643)->statusPrompt.empty());
    EXPECT_NE(commands.CmdGetPtr("CommandDlg", 57642), nullptr);
}

TEST(TranslatedValidation, NextTokenWalksTheFields) {
    // The index is both input and output: it selects the field to read and moves on by one when a
    // field is found.
    int index = 0;
    EXPECT_EQ(GetNextToken("LANGUAGE_CODE\t9", "\t", &index), "LANGUAGE_CODE");
    EXPECT_EQ(index, 1);
    EXPECT_EQ(GetNextToken("LANGUAGE_CODE\t9", "\t", &index), "9");
    EXPECT_EQ(index, 2);
    // Past the last field the result is empty and the index stays at 2, so repeating the call
    // changes nothing.
    EXPECT_EQ(GetNextToken("LANGUAGE_CODE\t9", "\t", &index), "");
    EXPECT_EQ(index, 2);
    // Leading and trailing separators make no empty fields: ",,a,,,b," holds just "a" as field 0
    // and "b" as field 1.
    index = 1;
    EXPECT_EQ(GetNextToken(",,a,,,b,", ",", &index), "b");  // runs count as one
    index = 0;
    EXPECT_EQ(GetNextToken(",,,", ",", &index), "");
    EXPECT_EQ(index, 0);
}

TEST(StatusIndicatorState, BlinksOnlyWhileRunning) {
    StatusState s;
    // PaintStep returns the state to draw now and, while running, switches the stored state for
    // the next paint.
    EXPECT_EQ(s.PaintStep(), StatusState::kNotDone);
    s.Set(StatusState::kRunning);
    // Two paints make one full blink: the first draws kRunning and stores kRunningOff, the second
    // draws kRunningOff and stores kRunning again.
    EXPECT_EQ(s.PaintStep(), StatusState::kRunning);
    EXPECT_EQ(s.Get(), StatusState::kRunningOff);
    EXPECT_EQ(s.PaintStep(), StatusState::kRunningOff);
    EXPECT_EQ(s.Get(), StatusState::kRunning);
    EXPECT_TRUE(s.Blinking());
    s.Set(StatusState::kDone);  // a worker's word is never overwritten by the blink
    EXPECT_EQ(s.PaintStep(), StatusState::kDone);
    EXPECT_EQ(s.Get(), StatusState::kDone);
    EXPECT_FALSE(s.Blinking());
}

TEST(CheckListRules, ClicksAndDoubleClicks) {
    // Rows 0 to 2 are selected and start unchecked, checked and fixed. Row 3 keeps the defaults,
    // unselected and unchecked, to show that a click on a selected row leaves it alone.
    std::vector<CheckRow> rows(4);
    rows[0].selected = rows[1].selected = rows[2].selected = true;
    rows[1].image = kChecked;
    rows[2].image = kFixedUnchecked;
    // Row 0 toggles to checked and the other selected rows take that result instead of toggling
    // themselves, so row 1, already checked, stays checked.
    ClickStateIcon(rows, 0);  // selected: the others follow, fixed rows stay
    EXPECT_EQ(rows[0].image, kChecked);
    EXPECT_EQ(rows[1].image, kChecked);
    EXPECT_EQ(rows[2].image, kFixedUnchecked);
    EXPECT_EQ(rows[3].image, kUnchecked);
    ClickStateIcon(rows, 3);  // not selected: alone
    EXPECT_EQ(rows[3].image, kChecked);
    EXPECT_EQ(rows[0].image, kChecked);
    // Clicking the box of a fixed row leaves that row unchanged, even though it is selected.
    ClickStateIcon(rows, 2);
    EXPECT_EQ(rows[2].image, kFixedUnchecked);
    // Unlike a click on the box, a double click on the label changes one row: row 1 loses its
    // check while row 0, also selected, keeps its own.
    DoubleClickLabel(rows, 1);
    EXPECT_EQ(rows[1].image, kUnchecked);
    EXPECT_EQ(rows[0].image, kChecked);

    CheckRow coloured{kUnchecked, false, 0x000000FF};
    EXPECT_TRUE(LookOf(coloured).ownBackground);
    EXPECT_EQ(LookOf(coloured).background, 0x000000FFu);
    // The colour is the same as above, but a fixed row turns grey and does not use it.
    CheckRow fixed{kFixedChecked, false, 0x000000FF};
    EXPECT_TRUE(LookOf(fixed).greyText);
    EXPECT_FALSE(LookOf(fixed).ownBackground);  // keeps the alternate background
}

// Reads the headers in model order, so one comparison covers both which columns are shown and
// their sequence.
std::vector<std::string> Titles(QStandardItemModel& m) {
    std::vector<std::string> out;
    for (int i = 0; i < m.columnCount(); ++i) out.push_back(m.headerData(i, Qt::Horizontal).toString().toStdString());
    return out;
}

TEST(ColumnSetTest, BuildsShowsAndHidesColumns) {
    // Two rows and no columns: the columns come from ApplyTo, and the rows are there for the cell
    // text test.
    QStandardItemModel model(2, 0);
    auto list = ColumnsOfModel(&model);
    CColumnSet set;
    set.AddColumn("Mailbox", 80, 0, true, 1);
    set.AddColumn("Name", 120, 0, true, 2);
    set.AddColumn("Hidden", 50, 2, false, 3);
    set.AddColumn("Extension", 60, 2, true, 4);
    // A hidden entry stays in the set but gets no column in the model, so four entries give three
    // columns.
    set.ApplyTo(*list);
    EXPECT_EQ(Titles(model), (std::vector<std::string>{"Mailbox", "Name", "Extension"}));
    // Titles are matched without regard to case. The result tells whether something changed, hence
    // false when the same column is hidden a second time.
    EXPECT_TRUE(set.ShowColumn(*list, "name", false));
    EXPECT_FALSE(set.ShowColumn(*list, "Name", false));  // already hidden
    EXPECT_EQ(Titles(model), (std::vector<std::string>{"Mailbox", "Extension"}));
    // The column returns to its place between its neighbours rather than to the end, since the set
    // keeps the order in which columns were added.
    EXPECT_TRUE(set.ShowColumn(*list, "Name", true));
    EXPECT_EQ(Titles(model), (std::vector<std::string>{"Mailbox", "Name", "Extension"}));
    // "Extension" is the fourth entry but model column 2, because the hidden entry before it takes
    // no model column.
    EXPECT_TRUE(set.SetCellText(*list, 1, "extension", "4711"));
    EXPECT_EQ(model.item(1, 2)->text(), "4711");
    EXPECT_FALSE(set.SetCellText(*list, 1, "nope", "x"));
    // The index counts visible columns only. An index beyond them gives an empty title.
    EXPECT_EQ(set.GetVisibleTitle(1), "Name");
    EXPECT_EQ(set.GetVisibleTitle(7), "");

    // The width travels in the header's size hint. Changing it here plays the part of a user
    // dragging the column.
    model.setHeaderData(0, Qt::Horizontal, QSize(99, 0), Qt::SizeHintRole);
    // Copies the list's widths back into the set. An entry without a column in the list must
    // survive this as hidden.
    set.ReadFrom(*list);
    EXPECT_EQ(set.GetColumn("Mailbox", false)->width, 99);
    EXPECT_FALSE(set.GetColumn("Hidden", false)->visible);

    set.SetAllVisible(false);
    set.ApplyTo(*list);
    EXPECT_EQ(model.columnCount(), 0);
    // The result is the new direction: a newly chosen column starts ascending, the same column
    // again reverses, and changing to another starts ascending once more. This works although all
    // columns are hidden by now.
    EXPECT_TRUE(set.ToggleSort("Name"));
    EXPECT_FALSE(set.ToggleSort("Name"));
    EXPECT_TRUE(set.ToggleSort("Mailbox"));
}

TEST(ColumnSetTest, StoredFormRoundTripsThroughTheProfile) {
    CColumnSet set;
    set.AddColumn("A", 10, 0, true, 7);
    set.AddColumn("B", 20, 2, false, 8);
    // The first call sorts by B ascending, the second reverses it, so the stored direction is 0.
    set.ToggleSort("B");
    set.ToggleSort("B");
    CMemoryStream s(true);
    ASSERT_TRUE(set.Save(s.GetStream()));
    const auto bytes = s.GetContent();
    // version, count, "B", ascending 0, then A: visible 1, format 0, width 10, "A", data 7.
    ASSERT_GE(bytes.size(), 21u);
    // Numbers are stored with the low byte first, so looking at one byte is enough for values
    // below 256.
    EXPECT_EQ(bytes[0], 101);
    EXPECT_EQ(bytes[4], 2);
    // Version, count and the length of the title take 4 bytes each, which puts the title's first
    // byte at 12 and the direction right after it at 13.
    EXPECT_EQ(bytes[12], 'B');
    EXPECT_EQ(bytes[13], 0);

    set.SaveToProfile("Settings", "Columns");
    // A fresh set, so whatever it holds after loading came from the profile.
    CColumnSet back;
    ASSERT_TRUE(back.LoadFromProfile("Settings", "Columns"));
    ASSERT_EQ(back.Entries().size(), 2u);
    EXPECT_EQ(back.Entries()[1].title, "B");
    EXPECT_FALSE(back.Entries()[1].visible);
    EXPECT_EQ(back.Entries()[0].data, 7);
    EXPECT_EQ(back.SortColumn(), "B");
    EXPECT_FALSE(back.SortAscending());
    EXPECT_FALSE(back.LoadFromProfile("Settings", "Missing"));

    // A set without columns still stores its sort column.
    CColumnSet empty;
    empty.ToggleSort("X");
    CMemoryStream e(true);
    ASSERT_TRUE(empty.Save(e.GetStream()));
    // Writing leaves the position at the end, so the stream must be rewound before it is read.
    e.SeekToBegin();
    CColumnSet emptyBack;
    // Loading replaces the contents: this entry must be gone afterwards, not joined by the loaded
    // ones.
    emptyBack.AddColumn("old", 1, 0, true, 0);
    ASSERT_TRUE(emptyBack.Load(e.GetStream()));
    EXPECT_TRUE(emptyBack.Entries().empty());
    EXPECT_EQ(emptyBack.SortColumn(), "X");

    CMemoryStream huge(true);
    // Version, a count of 2147483647, an empty sort column and the direction, with no columns
    // behind them. Load must refuse this rather than trust the count.
    huge.WriteInt(101).WriteInt(0x7FFFFFFF).WriteString("").WriteInt(1);
    huge.SeekToBegin();
    EXPECT_FALSE(emptyBack.Load(huge.GetStream()));
}

TEST(StringVectors, WriteReadAndRefuseLargeCounts) {
    radurad::CStringPairList list;
    // Just the first text of each pair is stored, so this second text comes back empty.
    list.Add("100", "kept only in memory");
    list.Add("", "");
    list.Add("Zoë", "");
    CMemoryStream s(true);
    WriteStringVector(s, list);
    // The count takes 4 bytes, and each text a 4-byte length plus its bytes: 4+3 for "100", 4 for
    // the empty one and 4+4 for "Zoë", whose last letter takes two bytes. That makes 23.
    EXPECT_EQ(s.GetSize(), 4u + 4 + 3 + 4 + 4 + 4);
    s.SeekToBegin();
    radurad::CStringPairList back;
    // Reading must drop what the list held before.
    back.Add("old", "old");
    ReadStringVector(s, back);
    ASSERT_EQ(back.GetCount(), 3u);
    EXPECT_EQ(back.GetAt(0).first, "100");
    EXPECT_TRUE(back.GetAt(0).second.empty());
    EXPECT_EQ(back.GetAt(2).first, "Zoë");

    CMemoryStream bad(true);
    // The count promises a million texts, but one short text follows.
    bad.WriteInt(1000000).WriteString("x");
    bad.SeekToBegin();
    // The failure is thrown as a plain int, and the three pairs read earlier are gone as well,
    // leaving an empty list.
    EXPECT_THROW(ReadStringVector(bad, back), int);
    EXPECT_EQ(back.GetCount(), 0u);
}

// Encodes the image in memory. The bytes are copied into a vector because the array behind the
// buffer ends with this function.
std::vector<uint8_t> PngBytes(const QImage& image) {
    QByteArray raw;
    QBuffer buffer(&raw);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::vector<uint8_t>(raw.begin(), raw.end());
}

TEST(PictureTest, LoadsShowsAndReportsFailures) {
    UseTestTexts();
    RecordingBoxes boxes;
    // The picture code keeps using this recorder until it is told otherwise, and the recorder is
    // local, so the last line of the test takes it out again.
    SetPictureMessageBoxes(&boxes);
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(QColor(10, 20, 30));
    const std::vector<uint8_t> png = PngBytes(image);

    CPicture picture;
    ASSERT_TRUE(picture.LoadFromBuffer(png.data(), png.size()));
    EXPECT_EQ(picture.Width(), 6);
    EXPECT_EQ(picture.Height(), 4);
    // The data size is the length of the encoded bytes, not of the decoded pixels.
    EXPECT_EQ(picture.DataSize(), int(png.size()));
    const std::string saved = TempPath("picture_copy.png");
    ASSERT_TRUE(picture.SaveToFile(saved));
    CPicture copy;
    ASSERT_TRUE(copy.LoadFromFile(saved));
    // PNG loses nothing, so the colour can be compared exactly.
    EXPECT_EQ(copy.Image().pixelColor(1, 1), QColor(10, 20, 30));

    const uint8_t junk[] = {1, 2, 3, 4, 5};
    // A failed load also drops the picture held before: the size falls from 6 by 4 to nothing.
    EXPECT_FALSE(picture.LoadFromBuffer(junk, sizeof junk));  // not a picture: no message
    EXPECT_TRUE(picture.IsEmpty());
    EXPECT_EQ(picture.Width(), 0);
    EXPECT_FALSE(picture.Show(nullptr, QRect(), true));
    EXPECT_TRUE(boxes.shown.empty());

    // A resource that cannot be found does report a box, unlike data that is no picture. The
    // lookup does not know its key, so the key itself is the text.
    EXPECT_FALSE(picture.LoadFromResource(":/no/such/picture.png"));
    EXPECT_EQ(boxes.shown, (std::vector<std::string>{"IDMessage1Picture_02"}));
    // The text for a file that does not open is checked only for not being empty.
    EXPECT_FALSE(picture.LoadFromFile(TempPath("missing.png")));
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_FALSE(boxes.shown[1].empty());
    // Every picture box has the picture caption.
    EXPECT_EQ(boxes.captions, (std::vector<std::string>(2, "IDMessage1Picture_01")));
    EXPECT_EQ(picture.DataSize(), 0) << "a file that did not open";

    // A file that is not a picture: FALSE, no message, the data size is its length.
    const std::string junkPath = TempPath("not_a_picture.png");
    {
        // The inner block closes the stream, so the bytes are on disk before the file is loaded.
        std::ofstream out(junkPath, std::ios::binary);
        out.write(reinterpret_cast<const char*>(junk), sizeof junk);
    }
    EXPECT_FALSE(picture.LoadFromFile(junkPath));
    EXPECT_TRUE(picture.IsEmpty());
    EXPECT_EQ(picture.Width(), 0);
    EXPECT_EQ(picture.DataSize(), int(sizeof junk));
    EXPECT_EQ(boxes.shown.size(), 2u);

    // A bitmap drawn at a place in its full size.
    QImage canvas(10, 10, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        // The block ends the painter before the pixels of the canvas are read.
        QPainter painter(&canvas);
        // The bitmap comes from the path given, not from the picture object, which is empty at
        // this point.
        EXPECT_TRUE(picture.DrawBitmapResource(&painter, saved, 3, 2));
        EXPECT_FALSE(picture.DrawBitmapResource(&painter, junkPath, 0, 0));
        EXPECT_FALSE(picture.DrawBitmapResource(nullptr, saved, 0, 0));
    }
    // A 6 by 4 bitmap placed at (3, 2) covers x 3 to 8 and y 2 to 5. The first two points are its
    // opposite corners, the last two lie just outside to the right and below.
    EXPECT_EQ(canvas.pixelColor(3, 2), QColor(10, 20, 30));
    EXPECT_EQ(canvas.pixelColor(8, 5), QColor(10, 20, 30));
    EXPECT_EQ(canvas.pixelColor(9, 5), QColor(Qt::black));
    EXPECT_EQ(canvas.pixelColor(3, 6), QColor(Qt::black));
    SetPictureMessageBoxes(nullptr);
}

// Run-length bitmaps: 8 bits (1) and 4 bits (2) in room for 3/2 of the plain
// rows; a reader of BMP files shows the same pixels.
TEST(PictureTest, RunLengthBitmapsReadBackAndStreams) {
    // Seven pixels is an odd width, so at 4 bits the last byte of a row is half used. The image
    // has four colours, few enough for a palette of 16, which lets the pixels be compared exactly.
    QImage image(7, 3, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The three rows differ in their runs: the first changes at each pixel, the second has one
    // pixel breaking the white, and the third is a single run.
    for (int x = 0; x < 7; ++x) image.setPixelColor(x, 0, x % 2 ? QColor(255, 0, 0) : QColor(0, 0, 255));
    image.setPixelColor(3, 1, QColor(0, 128, 0));
    // Plain rows are padded to 4 bytes: 7 pixels take 8 bytes at 8 bits and 4 bytes at 4 bits,
    // times three rows.
    const struct {
        int bits;
        uint32_t compression;
        uint32_t plainRows;
    } cases[] = {{8, 1, 8 * 3}, {4, 2, 4 * 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        const auto dib = DibFromImage(image, c.bits, c.compression);
        ASSERT_TRUE(dib);
        // Reads a 32-bit number with the low byte first, as the bitmap headers store it.
        const auto u32 = [&](size_t at) {
            return uint32_t((*dib)[at]) | uint32_t((*dib)[at + 1]) << 8 | uint32_t((*dib)[at + 2]) << 16 |
                   uint32_t((*dib)[at + 3]) << 24;
        };
        // In the 40-byte bitmap header the compression stands at offset 16 and the size of the
        // pixel data at 20.
        EXPECT_EQ(u32(16), c.compression);
        // With plain rows of 24 and 12 bytes this asks for at least 36 and 18.
        EXPECT_GE(u32(20), c.plainRows * 3 / 2);
        // Header, palette of 4 bytes per colour, then the pixel data: 40 + 1024 bytes come before
        // the pixels at 8 bits, 40 + 64 at 4 bits.
        EXPECT_EQ(dib->size(), 40 + (1u << c.bits) * 4 + u32(20));
        QImage back;
        ASSERT_TRUE(LoadBmpBytes(*BmpFileFromDib(*dib), back));
        ASSERT_EQ(back.size(), image.size());
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 7; ++x)
                EXPECT_EQ(back.pixelColor(x, y).rgb(), image.pixelColor(x, y).rgb()) << x << "," << y;
    }
    EXPECT_FALSE(DibFromImage(image, 24, 1)) << "run lengths of 8 bits only";
    EXPECT_FALSE(DibFromImage(image, 8, 2)) << "run lengths of 4 bits only";
    EXPECT_FALSE(DibFromImage(image, 8, 4));

    const auto dib = DibFromImage(image, 24);
    QByteArray raw;
    QBuffer buffer(&raw);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(SaveDibStream(&buffer, *dib));
    const auto file = BmpFileFromDib(*dib);
    // The stream receives the complete file form, including the file header, not the bare bitmap.
    EXPECT_EQ(raw, QByteArray(reinterpret_cast<const char*>(file->data()), int(file->size())));
    QBuffer readOnly(&raw);
    ASSERT_TRUE(readOnly.open(QIODevice::ReadOnly));
    // A device that cannot be written, or none at all, gives false.
    EXPECT_FALSE(SaveDibStream(&readOnly, *dib));
    EXPECT_FALSE(SaveDibStream(nullptr, *dib));
}

TEST(PictureTest, BitmapFilesHaveTheirHeaderFields) {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixelColor(0, 0, QColor(255, 0, 0));
    struct Case {
        int bits;
        uint32_t offset;
        uint32_t rowBytes;
    };
    // The offset is 14 bytes of file header, 40 of bitmap header and the palette: 256 colours add
    // 1024 bytes, 2 colours add 8. Rows are padded to 4 bytes, so 3 pixels at 24 bits need 9 bytes
    // and take 12.
    for (const Case& c : {Case{24, 54, 12}, Case{32, 54, 12}, Case{8, 54 + 1024, 4}, Case{1, 54 + 8, 4}}) {
        const auto dib = DibFromImage(image, c.bits);
        ASSERT_TRUE(dib) << c.bits;
        const auto file = BmpFileFromDib(*dib);
        ASSERT_TRUE(file);
        const auto u32 = [&](size_t at) {
            return uint32_t((*file)[at]) | uint32_t((*file)[at + 1]) << 8 | uint32_t((*file)[at + 2]) << 16 |
                   uint32_t((*file)[at + 3]) << 24;
        };
        EXPECT_EQ((*file)[0], 'B');
        EXPECT_EQ((*file)[1], 'M');
        // The file header holds the whole file length at offset 2, zero in the reserved field at 6
        // and the start of the pixels at 10. The bitmap header follows at 14, with its bit count
        // at 28.
        EXPECT_EQ(u32(2), file->size()) << c.bits;
        EXPECT_EQ(u32(6), 0u);
        EXPECT_EQ(u32(10), c.offset) << c.bits;
        EXPECT_EQ(u32(14), 40u);
        EXPECT_EQ((*file)[28], c.bits);
        // Two rows follow the offset: 54 + 24 = 78 bytes at 24 bits and 62 + 8 = 70 at 1 bit.
        EXPECT_EQ(file->size(), c.offset + c.rowBytes * 2) << c.bits;
    }
    EXPECT_FALSE(DibFromImage(image, 24, 3));  // bit fields are refused

    const std::string path = TempPath("picture.bmp");
    ASSERT_TRUE(SaveDibPath(path, *DibFromImage(image, 24)));
    QImage back;
    ASSERT_TRUE(LoadBmpFile(path, back));
    // Only the top left pixel is red, so rows stored or read in the wrong order would show white
    // here.
    EXPECT_EQ(back.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(back.pixelColor(2, 1), QColor(255, 255, 255));
    std::vector<uint8_t> notBmp = *BmpFileFromDib(*DibFromImage(image, 24));
    // Everything but the first letter of the signature is still valid, so that letter alone must
    // cause the refusal.
    notBmp[0] = 'X';
    EXPECT_FALSE(LoadBmpBytes(notBmp, back));
    // The signature is right, but three bytes are shorter than the file header.
    EXPECT_FALSE(LoadBmpBytes({'B', 'M', 0}, back));
}

TEST(HtmlPages, ElementsByIdAndPercents) {
    // A doubled percent sign becomes one, and a single one stays as it is.
    EXPECT_EQ(ExpandPercents("width=100%% of 50%"), "width=100% of 50%");
    CHtmlResourceLoader loader;
    // The page has an upper-case ID attribute and a table nested in another, the two cases the
    // searches below depend on.
    loader.SetDocument(
        "<html><body><div ID=\"ID_TITLE\">old</div>"
        "<table id=\"ID_TABLE_PORT\"><tr><td>a</td></tr><table><tr><td>in</td></tr></table></table></body></html>");
    // Ids are found without regard to case.
    EXPECT_TRUE(loader.FindElementById("id_title"));
    EXPECT_FALSE(loader.FindElementById("ID_NONE"));
    ASSERT_TRUE(loader.SetElementHtml("<b>Service groups</b>", "ID_TITLE"));
    EXPECT_NE(loader.Document().find("<div ID=\"ID_TITLE\"><b>Service groups</b></div>"), std::string::npos);
    ASSERT_TRUE(loader.SetElementHtml("<tr><td>x</td></tr>", "ID_TABLE_PORT"));
    // The replaced content must reach to the outer table's own end tag. Stopping at the inner one
    // would leave a second end tag before the body's.
    EXPECT_NE(loader.Document().find("<tr><td>x</td></tr></table></body>"), std::string::npos);
    EXPECT_FALSE(loader.SetElementHtml("x", "ID_NONE"));
    EXPECT_TRUE(LoadHtmlResource(987654).empty());
    EXPECT_FALSE(loader.LoadPage(987654));
}

TEST(FilePathsTest, PartsOfAPath) {
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
    };
    // The folder carries no slash at its end, except for the root, where the slash is the folder.
    // A path ending in a slash has an empty file name.
    for (const Case& c : {Case{"/data/report.html", "report.html", "/data"}, Case{"report.html", "report.html", ""},
                          Case{"/report.html", "report.html", "/"}, Case{"/data/", "", "/data"}}) {
        const PathParts p = GetPathParts(c.path);
        EXPECT_EQ(p.fileName, c.name) << c.path;
        EXPECT_EQ(p.folder, c.folder) << c.path;
    }
}

TEST(ColumnChooserRules, GroupsComeOnceBeforeTheirFirstColumn) {
    // Each column has its title, the index of its group, or -1 for none, and whether it is shown.
    std::vector<ChooserColumn> flat = {{"A", -1, true}, {"B", -1, false}};
    auto tree = BuildChooserTree(flat, {});
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_FALSE(tree[1].checked);
    EXPECT_EQ(ChooserRowColour(tree[1], false), 0xFFF7ECu);
    EXPECT_EQ(ChooserRowColour(tree[0], false), 0xFFFFFFu);
    tree[1].checked = true;
    // Ticking a row changes only the tree. This call carries the checks back to the columns.
    ApplyChooserChecks(tree, flat);
    EXPECT_TRUE(flat[1].shown);

    std::vector<ChooserColumn> grouped = {{"A", 1, true}, {"B", -1, true}, {"C", 1, false}, {"D", 0, true}};
    // A opens group 1, so "Second" comes first. C joins it although B stands between them, B stays
    // a row of its own, and D opens "First" at the end.
    tree = BuildChooserTree(grouped, {"First", "Second"});
    ASSERT_EQ(tree.size(), 3u);
    EXPECT_EQ(tree[0].text, "Second");
    // A group row carries the complement of its group index, here -2. This is negative for group 0
    // too, where it is -1.
    EXPECT_EQ(tree[0].data, ~1);
    EXPECT_TRUE(tree[0].bold);
    ASSERT_EQ(tree[0].children.size(), 2u);
    EXPECT_EQ(tree[0].children[1].text, "C");
    EXPECT_EQ(tree[1].text, "B");
    EXPECT_EQ(tree[2].text, "First");
    EXPECT_EQ(ChooserRowColour(tree[0], true), 0xF4E2D0u);
    // The second child of the first row is C, which is the third column of the list, so the check
    // has to find its way back across the grouping.
    tree[0].children[1].checked = true;
    ApplyChooserChecks(tree, grouped);
    EXPECT_TRUE(grouped[2].shown);
}

TEST(ShiftF10, FilterTable) {
    using K = KeyStroke;
    struct Case {
        KeyStroke stroke;
        FilterDecision decision;
    };
    // A stroke is the key, whether it is released, whether it repeats, and whether Shift is down.
    // A decision is whether the key is swallowed, then whether the filter ends.
    const Case cases[] = {
        {{K::kShift, true, false, false}, {true, true}},    // Shift released
        {{K::kShift, false, true, true}, {true, false}},    // Shift repeating
        {{K::kShift, false, false, false}, {false, true}},  // Shift first press
        {{K::kF10, true, false, true}, {true, false}},      // F10 released, Shift down
        {{K::kF10, false, true, true}, {true, false}},      // F10 repeating
        {{K::kF10, false, false, true}, {false, true}},     // fresh F10 with Shift
        {{K::kOther, false, false, true}, {false, false}},  // other key, Shift down
        {{K::kOther, false, false, false}, {false, true}},  // any key, Shift up
        {{K::kF10, true, false, false}, {false, true}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(ShiftF10Decision(cases[i].stroke), cases[i].decision) << i;
}

TEST(TimeEntry, EndTimesAccept2400) {
    TimeEntryModel end;
    // Only with this setting does the entry accept 24:00.
    end.SetAllow24(true);
    end.SetTime(24, 0);
    EXPECT_EQ(end.Text(), "24:00");
    // 24:00 is stored as hour 0, the same hour as midnight, so the minute of the day is what tells
    // the end of the day from its start: 1440.
    EXPECT_EQ(end.MinuteOfDay(), 1440);
    EXPECT_EQ(end.Hour(), 0);
    // Minutes cannot change while the field holds 24:00.
    end.SetCurrentField(TimeEntryModel::kMinute);
    EXPECT_FALSE(end.Step(1));
    EXPECT_EQ(end.TypeChar('3'), TimeEntryModel::Typed::kRefused);
    EXPECT_EQ(end.Text(), "24:00");
    // Hour 24 only while the minutes are 0.
    end.SetTime(10, 30);
    end.SetCurrentField(TimeEntryModel::kHour);
    // The first digit is shown at once as 02 but is not yet taken over.
    EXPECT_EQ(end.TypeChar('2'), TimeEntryModel::Typed::kTyping);
    EXPECT_EQ(end.Text(), "02:30");
    // The second digit makes 24, which the 30 minutes rule out. The field returns to 10, the hour
    // before typing began.
    EXPECT_EQ(end.TypeChar('4'), TimeEntryModel::Typed::kRefused);
    EXPECT_EQ(end.Text(), "10:30");
    end.SetTime(10, 0);
    end.TypeChar('2');
    EXPECT_EQ(end.TypeChar('4'), TimeEntryModel::Typed::kCommitted);
    EXPECT_EQ(end.Hour(), 0);
    EXPECT_EQ(end.Text(), "24:00");
    // A letter in the middle of an entry beeps and restores the field.
    end.SetTime(8, 15);
    end.TypeChar('1');
    // A digit is pending, so the letter breaks off the entry. The same letter just after finds
    // nothing pending and is ignored.
    EXPECT_EQ(end.TypeChar('x'), TimeEntryModel::Typed::kBeep);
    EXPECT_EQ(end.Text(), "08:15");
    EXPECT_EQ(end.TypeChar('x'), TimeEntryModel::Typed::kIgnored);
    // Stepping up from 23:00 reaches 24:00.
    end.SetTime(23, 0);
    EXPECT_TRUE(end.Step(1));
    EXPECT_EQ(end.Text(), "24:00");

    TimeEntryModel start;  // a start time is an ordinary entry
    start.SetTime(10, 0);
    start.TypeChar('2');
    // Without the setting, 24 is refused even though the minutes are 0.
    EXPECT_EQ(start.TypeChar('4'), TimeEntryModel::Typed::kRefused);
    start.SetTime(0, 0);
    EXPECT_EQ(start.Text(), "00:00");
    start.SetCurrentField(TimeEntryModel::kMinute);
    // The minutes go round within their field: one step down from 00 gives 59 and the hour stays
    // 0.
    EXPECT_TRUE(start.Step(-1));
    EXPECT_EQ(start.Text(), "00:59");
}

}  // namespace
}  // namespace controls
