// Saving the call-flow diagram as a 16-bit Windows bitmap.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <filesystem>

#include "console/editors/services/callflow_canvas.h"
#include "console/editors/services/callflow_export.h"
#include "tests/console/editors/support/editors_env.h"
#include "tests/support/planted_links.h"
#include "tests/support/read_file.h"

namespace customservice {
namespace {

// Checks the 16-bit bitmap writer at two levels. One test hands EncodeBmp16 a small image and
// reads header fields and pixels back from the bytes; the fixture's tests draw on a canvas, call
// ExportDiagram and read the file it wrote. A scripted host answers the questions a user would be
// asked and records the text keys shown. The fixture creates the Qt application before it sets up
// the canvas, and gives each process its own folder.
QGuiApplication& ExportApp() {
    static int argc = 1;
    static char arg0[] = "callflow_export_tests";
    static char* argv[] = {arg0, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

class ExportMetrics : public INodeTextMetrics {
public:
    // Fixed sizes, 6 wide per byte and 14 high, keep box sizes independent of installed fonts:
    // "abc" measures 18 by 14.
    TextSize Measure(const std::string& text, bool) const override { return {6 * static_cast<int>(text.size()), 14}; }
};

uint32_t U32(const std::vector<unsigned char>& b, std::size_t at) {
    // The top byte is widened to unsigned before the shift, because shifting an int by 24 could
    // reach its sign bit. Indexing is unchecked, so callers need four bytes from the offset on.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t U16(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
// The 5-5-5 pixel at (x, y) of a bottom-up file.
uint16_t PixelOf(const std::vector<unsigned char>& b, int x, int y) {
    const int width = static_cast<int>(U32(b, 18)), height = static_cast<int>(U32(b, 22));
    // Each row is rounded up to a multiple of four bytes: 7 pixels take 14 bytes, and (14 + 3) &
    // ~3 gives 16.
    const std::size_t stride = (static_cast<std::size_t>(width) * 2 + 3) & ~std::size_t{3};
    // In a file of 3 rows with a 16-byte stride, y = 0 is stored last, at 54 + 2 * 16 = byte 86.
    return U16(b, U32(b, 10) + static_cast<std::size_t>(height - 1 - y) * stride + static_cast<std::size_t>(x) * 2);
}

TEST(CallFlowExport, HeaderAndPixelsOfAnArea) {
    QImage image(7, 3, QImage::Format_RGB555);
    image.fill(Qt::white);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(6, 2, qRgb(0, 0, 255));
    const std::vector<unsigned char> b = EncodeBmp16(image, {0, 0, 7, 3});
    ASSERT_EQ(b.size(), 54u + 16u * 3u);  // rows of 14 bytes padded to 16
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(U32(b, 2), b.size());
    EXPECT_EQ(U32(b, 10), 54u);
    EXPECT_EQ(U32(b, 14), 40u);
    EXPECT_EQ(U32(b, 18), 7u);
    EXPECT_EQ(U32(b, 22), 3u);
    EXPECT_EQ(U16(b, 26), 1u);
    EXPECT_EQ(U16(b, 28), 16u);
    EXPECT_EQ(U32(b, 30), 0u);
    EXPECT_EQ(U32(b, 34), 48u);
    EXPECT_EQ(PixelOf(b, 0, 0), 0x7C00);  // red
    EXPECT_EQ(PixelOf(b, 6, 2), 0x001F);  // blue
    EXPECT_EQ(PixelOf(b, 3, 1), 0x7FFF);  // white
    // The first stored row is the bottom one.
    EXPECT_EQ(U16(b, 54 + 12), 0x001F);
    // Outside the image: white.
    const std::vector<unsigned char> beyond = EncodeBmp16(image, {5, 1, 9, 4});
    // The area is 4 by 3 and starts at (5, 1), so its pixel (3, 2) is image point (8, 3), past the
    // 7 by 3 image.
    EXPECT_EQ(PixelOf(beyond, 3, 2), 0x7FFF);
    // Left equals right here, so the width is zero and the result holds no bytes, not even a
    // header.
    EXPECT_TRUE(EncodeBmp16(image, {2, 2, 2, 5}).empty());
}

// Answers come from the fields, which a test changes before the call. An empty path or choice
// stands for a cancelled dialog, and the keys are kept so that a test can compare exactly what was
// asked or shown.
struct ExportHost : IExportHost {
    std::optional<std::string> path;
    bool yes = true;
    std::optional<int> choice = 0;
    std::vector<std::string> asked, shown;
    int choiceAsked = 0;
    std::optional<std::string> AskSavePath() override { return path; }
    bool AskYesNo(const std::string& key) override {
        asked.push_back(key);
        return yes;
    }
    std::optional<int> AskExportChoice() override {
        ++choiceAsked;
        return choice;
    }
    void ShowMessage(const std::string& key) override { shown.push_back(key); }
};

class CallFlowExportFlow : public ::testing::Test {
protected:
    void SetUp() override {
        ExportApp();
        editorstest::InstallTexts();
        ASSERT_TRUE(canvas.CreateCanvasBitmap());
        canvas.Resize(800, 600);
        dir = std::filesystem::temp_directory_path() / ("callflow_export_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        host.path = (dir / "diagram.bmp").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::vector<unsigned char> Written() const {
        return testsupport::ReadFileBytes(*host.path);
    }
    ExportMetrics metrics;
    // Built from metrics, so it has to stay declared after it: members are constructed in
    // declaration order.
    CEditorWnd canvas{metrics};
    ExportHost host;
    std::filesystem::path dir;
};

TEST_F(CallFlowExportFlow, EmptyCanvasAsksAndWritesTheWholeCanvas) {
    EXPECT_TRUE(ExportDiagram(canvas, host));
    EXPECT_EQ(host.asked, std::vector<std::string>{"IDMsgEditorWnd_cpp19"});
    EXPECT_EQ(host.choiceAsked, 0);  // no options without a node
    const auto b = Written();
    EXPECT_EQ(U32(b, 18), 3000u);
    EXPECT_EQ(U32(b, 22), 3000u);
    EXPECT_EQ(U16(b, 28), 16u);
    // No: nothing written.
    std::filesystem::remove(*host.path);
    // The first export's file is removed beforehand, so its absence afterwards shows that the
    // refused call wrote nothing.
    host.yes = false;
    EXPECT_FALSE(ExportDiagram(canvas, host));
    EXPECT_FALSE(std::filesystem::exists(*host.path));
}

TEST_F(CallFlowExportFlow, OneNodeExportsItsAreaWithItsSelectionColours) {
    canvas.SetInsertKind(kNodeTime);
    canvas.BeginInsert();
    // The press places the box only in insert mode, and the first node on the empty canvas gets
    // number 1.
    canvas.LeftPress({300, 200}, false);
    const CFunction* node = canvas.FindNode(1);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(ExportDiagram(canvas, host));
    const auto b = Written();
    // Choice 0 exports the node's box with a margin of 3 pixels on each side, hence 6 more in both
    // directions.
    EXPECT_EQ(static_cast<int>(U32(b, 18)), node->m_box.Width() + 6);
    EXPECT_EQ(static_cast<int>(U32(b, 22)), node->m_box.Height() + 6);
    // The header band's right end holds the focused selection fill (39, 66, 173).
    const uint16_t fill = PixelOf(b, 3 + node->m_box.Width() - 2, 3 + 1);
    // Each colour keeps its top five bits: 4, 8 and 21, packed as 4096 + 256 + 21 = 0x1115.
    EXPECT_EQ(fill, ((39 >> 3) << 10) | ((66 >> 3) << 5) | (173 >> 3));
    // Cancelling the save dialog or the options writes nothing and shows nothing.
    std::filesystem::remove(*host.path);
    host.choice.reset();
    EXPECT_FALSE(ExportDiagram(canvas, host));
    host.path.reset();
    EXPECT_FALSE(ExportDiagram(canvas, host));
    EXPECT_TRUE(host.shown.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "diagram.bmp"));
}

// Links planted at the picture's name and at the temporary names a writer
// might use are never followed; the picture is written whole in its place.
TEST_F(CallFlowExportFlow, PlantedLinksAreNotFollowed) {
    std::filesystem::create_directories(dir / "victims");
    test_support::PlantedLinks links(*host.path, (dir / "victims").string());
    ASSERT_TRUE(ExportDiagram(canvas, host));
    EXPECT_FALSE(std::filesystem::is_symlink(*host.path));
    const auto b = Written();
    ASSERT_GE(b.size(), 54u);
    EXPECT_EQ(U32(b, 2), b.size()) << "the whole picture";
    EXPECT_EQ(links.Changed(), std::vector<std::string>{});
}

TEST_F(CallFlowExportFlow, AnUnwritableFileIsReported) {
    // The folder "missing" is not created, so the file cannot be opened for writing.
    host.path = (dir / "missing" / "diagram.bmp").string();
    host.choice = 1;
    canvas.SetInsertKind(kNodeTime);
    canvas.BeginInsert();
    canvas.LeftPress({300, 200}, false);
    EXPECT_FALSE(ExportDiagram(canvas, host));
    EXPECT_EQ(host.shown, std::vector<std::string>{"IDMsgEditorWnd_cpp20"});
}

}  // namespace
}  // namespace customservice
