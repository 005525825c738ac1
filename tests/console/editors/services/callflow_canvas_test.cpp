// The call-flow canvas without a window: drawing into the off-screen image,
// insertion and placement, links, selection, clipboard, deletion, scrolling.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <cmath>
#include <cstdlib>

#include "console/editors/services/callflow_canvas.h"
#include "console/schema/schema_text.h"
#include "tests/console/editors/support/editors_env.h"

namespace customservice {
namespace {

// Builds the single QGuiApplication on first use and never deletes it, so each later test in the
// process gets the same object. argc and argv are static because Qt keeps referring to them for as
// long as the application lives.
QGuiApplication& App() {
    static int argc = 1;
    static char arg0[] = "callflow_canvas_tests";
    static char* argv[] = {arg0, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

// Fixed text extents: 6 pixels per character, 14 pixels tall.
class FixedMetrics : public INodeTextMetrics {
public:
    // Counts bytes, not glyphs, and ignores the second argument, so node sizes do not depend on
    // installed fonts: "abc" measures 18 by 14.
    TextSize Measure(const std::string& text, bool) const override { return {6 * static_cast<int>(text.size()), 14}; }
};

// Records what the canvas reports, in call order, so tests can compare whole event lists such as
// "add 2 1", "sel 1".
struct Host : IEditorHost {
    std::vector<std::string> events;
    std::vector<std::string> messages;
    // Plays the part of the user in the node sheet: it may edit the node, and its result is the
    // sheet's. While it is empty, RunNodeSheet returns false, as for a cancelled sheet.
    std::function<bool(CFunction&)> sheet;
    void NodeAdded(int kind, int number) override {
        events.push_back("add " + std::to_string(kind) + " " + std::to_string(number));
    }
    void NodeDeleted(int number) override { events.push_back("del " + std::to_string(number)); }
    void NodeSelectionChanged(int number, bool selected) override {
        events.push_back((selected ? "sel " : "unsel ") + std::to_string(number));
    }
    void NodeSheetClosed(int number) override { events.push_back("closed " + std::to_string(number)); }
    void ShowMessage(const std::string& key) override { messages.push_back(key); }
    bool RunNodeSheet(CFunction& node, const std::string&, const std::array<bool, kRecords>&, int) override {
        return sheet ? sheet(node) : false;
    }
};

// The colour as the 16-bit canvas holds it.
QColor Stored(uint32_t rgb) {
    // Passing the colour through a one-pixel RGB555 image applies the same loss of precision as
    // the canvas, since each channel keeps only 5 bits. Comparing against the raw value would fail
    // for most colours; full or zero channels survive, so pure red and blue can be compared
    // directly.
    QImage one(1, 1, QImage::Format_RGB555);
    one.setPixel(0, 0, 0xFF000000u | rgb);
    return one.pixelColor(0, 0);
}

// Gives each test a fresh canvas with fixed metrics and a recording host. The helpers act through
// mouse calls in client coordinates, so the points they use should lie in the current view.
class CallFlowCanvas : public ::testing::Test {
protected:
    void SetUp() override {
        // The canvas member is already constructed at this point; the application has to exist
        // before the bitmap is created and drawn.
        App();
        editorstest::InstallTexts();
        ASSERT_TRUE(canvas.CreateCanvasBitmap());
        // An 800 by 600 view of the 3000 by 3000 canvas starts at scroll position 1100, 1200,
        // which is why most tests place nodes from there to about 1900, 1800.
        canvas.Resize(800, 600);
    }
    // Inserts a node of the kind with its top left corner near the canvas point.
    int Insert(int kind, Point at) {
        canvas.SetInsertKind(kind);
        canvas.BeginInsert();
        canvas.LeftPress(canvas.ToClient(at), false);
        // The number is read from the selection, relying on an insertion selecting its new node.
        // It identifies a new node only if the press really inserted one; 0 means nothing is
        // selected.
        return canvas.Selection().empty() ? 0 : canvas.Selection().back();
    }
    Point ClientOf(Point canvasPoint) const { return canvas.ToClient(canvasPoint); }
    // Draws a link from the connector of the entry to the middle of the target.
    // Puts an entry in use, as the node's page does for one given an
    // operation (a new node draws none of its keys and periods).
    void UseEntry(int number, int entry) {
        // The entry is captured by value, and the lambda runs inside the DoubleClick below.
        // Returning true commits the edit.
        host.sheet = [entry](CFunction& node) {
            node.m_entries[static_cast<std::size_t>(entry)].shown = 1;
            return true;
        };
        // The box is copied, and the click goes 2 pixels inside its corner so that it hits the
        // node itself.
        const Rect box = canvas.FindNode(number)->m_box;
        canvas.DoubleClick(ClientOf({box.left + 2, box.top + 2}));
        // Cleared so that a later double click in the same test does not quietly apply this edit
        // again.
        host.sheet = nullptr;
    }
    // Both nodes must exist, as the pointers are used unchecked, and the entry must have a
    // connector: call UseEntry first for a key or period. The anchor is read at call time, so it
    // follows any earlier move or new layout of the node.
    void Link(int source, int entry, int target) {
        const CFunction* s = canvas.FindNode(source);
        const CFunction* t = canvas.FindNode(target);
        const Point from = s->m_entries[static_cast<std::size_t>(entry)].anchor;
        const Point to{(t->m_box.left + t->m_box.right) / 2, (t->m_box.top + t->m_box.bottom) / 2};
        // The anchor lies on the box's right edge, so 2 pixels to its left is still inside the
        // node, on the connector.
        canvas.LeftPress(ClientOf({from.x - 2, from.y}), false);
        // The move is needed: a press and release at one point leaves the links as they were.
        canvas.MouseMove(ClientOf(to));
        canvas.LeftRelease(ClientOf(to), false);
    }

    FixedMetrics metrics;
    Host host;
    // Declared after metrics and host because it is given both; members are built in this order
    // and destroyed in reverse, so they outlive the canvas.
    CEditorWnd canvas{metrics, &host};
};

TEST_F(CallFlowCanvas, BackgroundHasBandsAndADottedGrid) {
    const QImage& image = canvas.Canvas();
    EXPECT_EQ(image.size(), QSize(3000, 3000));
    EXPECT_EQ(image.depth(), 16);
    // Rows 5, 21 and 37 fall in three successive bands of 16 rows, so the first and third match.
    // Column 5 keeps clear of the grid line at column 16.
    EXPECT_EQ(image.pixelColor(5, 5), Stored(canvascolour::kBandFirst));
    EXPECT_EQ(image.pixelColor(5, 16 + 5), Stored(canvascolour::kBandOther));
    EXPECT_EQ(image.pixelColor(5, 32 + 5), Stored(canvascolour::kBandFirst));
    EXPECT_EQ(image.pixelColor(16, 4), Stored(canvascolour::kGrid));       // vertical grid line
    EXPECT_EQ(image.pixelColor(16, 5), Stored(canvascolour::kBandFirst));  // dotted
    EXPECT_EQ(image.pixelColor(4, 16), Stored(canvascolour::kGrid));       // horizontal grid line
}

TEST_F(CallFlowCanvas, InsertPlacesSelectsAndLeavesInsertMode) {
    const int n = Insert(kNodeTime, {1400, 1300});
    ASSERT_EQ(n, 1);
    const CFunction* node = canvas.FindNode(1);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->m_kind, kNodeTime);
    // One pixel beyond the requested 1400, 1300, which is why Insert promises only a corner near
    // the point.
    EXPECT_EQ(node->m_box.left, 1401);  // press point plus the scroll position
    EXPECT_EQ(node->m_box.top, 1301);
    EXPECT_FALSE(canvas.InsertMode());
    // The whole list is compared, so the order counts too: the host hears of the node before it
    // hears of its selection.
    EXPECT_EQ(host.events, (std::vector<std::string>{"add 2 1", "sel 1"}));
    // Drawn with the focused selection colours.
    EXPECT_EQ(canvas.Canvas().pixelColor(node->m_box.right - 2, node->m_box.top + 1),
              Stored(canvascolour::kSelectedFocused[0]));
    // The next node takes the smallest free number and keeps 20 pixels away.
    const int m = Insert(kNodeMenu, {1405, 1305});
    // The second press lies inside node 1, so the placement has to move the new box to a free
    // spot.
    ASSERT_EQ(m, 2);
    const Rect a = canvas.FindNode(1)->m_box, b = canvas.FindNode(2)->m_box;
    // A gap of 20 pixels on one axis, on either side, is enough; the boxes may overlap on the
    // other axis.
    const bool apart =
        b.left >= a.right + 20 || a.left >= b.right + 20 || b.top >= a.bottom + 20 || a.top >= b.bottom + 20;
    EXPECT_TRUE(apart);
    // An insertion replaces the selection, so node 1 is no longer in it.
    EXPECT_EQ(canvas.Selection(), std::vector<int>{2});
}

TEST_F(CallFlowCanvas, NodeAtTheEdgeIsPushedInside) {
    // Position 1 is the lowest scroll position. A press at 0, 0 would then put the corner at 1, 1,
    // and the placement raises it to 14, 14.
    canvas.HScroll(CEditorWnd::Scroll::ThumbTrack, 1);
    canvas.VScroll(CEditorWnd::Scroll::ThumbTrack, 1);
    canvas.SetInsertKind(kNodeDay);
    canvas.BeginInsert();
    canvas.LeftPress({0, 0}, false);
    const CFunction* node = canvas.FindNode(1);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->m_box.left, 14);
    EXPECT_EQ(node->m_box.top, 14);
}

TEST_F(CallFlowCanvas, TheHundredAndFirstNodeIsRefused) {
    for (int i = 0; i < kRecords; ++i) {
        auto node = MakeFunctionForRecordKind(kRecordDay, i + 1);
        // Ten columns and ten rows, 200 pixels apart: i = 57 gives column 7, row 5, so left 1420
        // and top 1020. The nodes go straight into the model, past the insertion and its limit.
        node->m_box = {20 + (i % 10) * 200, 20 + (i / 10) * 200, 20 + (i % 10) * 200 + 100, 20 + (i / 10) * 200 + 100};
        canvas.Model().Nodes().push_back(std::move(node));
    }
    canvas.SetInsertKind(kNodeMenu);
    canvas.BeginInsert();
    // This is canvas point 1200, 1300 or so, between the columns that end at 1120 and start at
    // 1220, so the press hits no existing node.
    canvas.LeftPress({100, 100}, false);
    EXPECT_EQ(host.messages, std::vector<std::string>{"IDMsgEditorWnd_cpp1"});
    // A refused insertion still ends insert mode, so the next press is an ordinary one.
    EXPECT_FALSE(canvas.InsertMode());
    EXPECT_EQ(canvas.Nodes().size(), 100u);
}

TEST_F(CallFlowCanvas, LinkFromAKeyToAnotherNodeIsDrawnAndEncoded) {
    Insert(kNodeMenu, {1200, 1300});
    Insert(kNodeTime, {1400, 1400});
    // Key 0 of a new menu node has no connector until it is in use, so the link could not be
    // started without this.
    UseEntry(1, 0);
    Link(1, 0, 2);
    ASSERT_EQ(canvas.Links().size(), 1u);
    const CFunctionLink link = canvas.Links()[0];
    EXPECT_EQ(link.source, 1);
    EXPECT_EQ(link.target, 2);
    EXPECT_EQ(link.entry, 0);
    const FunctionEntry& e = canvas.FindNode(1)->m_entries[0];
    EXPECT_TRUE(e.linked);
    EXPECT_EQ(e.target, 2);
    EXPECT_EQ(e.label, schema::GetTranslatedText("IDMessageFunctionCpp00") + ":Go to Custom Service:2");
    // The route is drawn in blue: the middle of its first horizontal run.
    const Point mid{(link.path[0].x + link.path[2].x) / 2 + 1, link.path[0].y};
    EXPECT_EQ(canvas.Canvas().pixelColor(mid.x, mid.y), QColor(0, 0, 255));
    // Encoded: key 0 goes to service 2 (parameter byte: index 1).
    std::vector<unsigned char> table(kTableSize, 0xFF), outside(kOutsideTableSize, 0xFF);
    ASSERT_TRUE(canvas.EncodeCustomServices(table, outside).ok());
    EXPECT_EQ(table[rec::kKind], kRecordMenu);
    EXPECT_EQ(table[rec::kKeyCodes + 0], opcode::kGoToService);
    EXPECT_EQ(table[rec::kKeyParameters + 0], 1);
    // Records follow each other in number order, so service 2 starts one kRecordSize into the
    // table.
    EXPECT_EQ(table[kRecordSize + rec::kKind], kRecordTime);
}

TEST_F(CallFlowCanvas, ReleasingALinkOnEmptyCanvasRemovesTheEntrysLink) {
    Insert(kNodeMenu, {1200, 1300});
    Insert(kNodeTime, {1400, 1400});
    Insert(kNodeDay, {1400, 1200});
    UseEntry(1, 0);
    Link(1, 0, 2);
    // Dragging again from the same entry to another node replaces the link.
    Link(1, 0, 3);
    // An entry holds one link at most: the second drag replaces the target 2 with 3 instead of
    // adding a link.
    ASSERT_EQ(canvas.Links().size(), 1u);
    EXPECT_EQ(canvas.Links()[0].target, 3);
    // Pressing and releasing without moving changes nothing.
    const Point a = canvas.FindNode(1)->m_entries[0].anchor;
    canvas.LeftPress(ClientOf({a.x - 2, a.y}), false);
    canvas.LeftRelease(ClientOf({a.x - 2, a.y}), false);
    ASSERT_EQ(canvas.Links().size(), 1u);
    // Released on empty canvas: the link goes.
    canvas.LeftPress(ClientOf({a.x - 2, a.y}), false);
    // This point is inside the view but below all three nodes, so the release finds no target.
    canvas.MouseMove(ClientOf({1300, 1700}));
    canvas.LeftRelease(ClientOf({1300, 1700}), false);
    EXPECT_TRUE(canvas.Links().empty());
    const FunctionEntry& e = canvas.FindNode(1)->m_entries[0];
    EXPECT_FALSE(e.linked);
    // Without a link the label falls back to the plain caption, losing the "Go to" text.
    EXPECT_EQ(e.label, e.caption);
}

TEST_F(CallFlowCanvas, DeletingATargetResetsTheEntriesThatWentThere) {
    Insert(kNodeMenu, {1200, 1300});
    Insert(kNodeTime, {1400, 1400});
    Link(1, 12, 2);  // the no-input entry
    ASSERT_EQ(canvas.Links().size(), 1u);
    // The link drag pressed on node 1, so the selection is set explicitly; node 1 has to survive
    // the deletion for the checks below.
    canvas.DeselectAll();
    canvas.SelectNode(2, true);
    canvas.SelectionToMenuSelection();
    host.events.clear();
    canvas.DeleteNodes();
    EXPECT_EQ(canvas.FindNode(2), nullptr);
    EXPECT_TRUE(canvas.Links().empty());
    // The cast is valid only because node 1 was inserted as kNodeMenu.
    const auto* menu = static_cast<const CMenuTransferFunction*>(canvas.FindNode(1));
    EXPECT_FALSE(menu->m_entries[12].linked);
    EXPECT_EQ(menu->m_entries[12].target, -1);
    // The menu keeps the no-input operation in its own fields besides the entry, and both must be
    // reset, or the node would still name a deleted service.
    EXPECT_EQ(menu->m_noInputOperation, schema::GetTranslatedText("IDMessage1EditorWnd_03"));
    EXPECT_TRUE(menu->m_noInputParameter.empty());
    // Searched for rather than compared at a fixed place, because the deletion may report other
    // events as well.
    EXPECT_NE(std::find(host.events.begin(), host.events.end(), "del 2"), host.events.end());
}

TEST_F(CallFlowCanvas, PastedCopiesTakeTheSmallestFreeNumber) {
    // Three nodes in the first row and two in the second: i = 2 puts node 3 near 1410, 1250 and i
    // = 3 starts again at 1110, 1400.
    for (int i = 0; i < 5; ++i) Insert(kNodeDay, {1110 + 150 * (i % 3), 1250 + 150 * (i / 3)});
    ASSERT_EQ(canvas.Nodes().size(), 5u);
    // Right press on node 3 takes the clipboard copy; Copy; Paste.
    const Rect three = canvas.FindNode(3)->m_box;
    ASSERT_TRUE(canvas.RightPress(ClientOf({three.left + 2, three.top + 2}), false));
    EXPECT_TRUE(canvas.HasContextNode());
    canvas.Copy();
    ASSERT_TRUE(canvas.CanPaste());
    canvas.RightPress(ClientOf({1200, 1700}), false);  // empty canvas: the paste point
    canvas.PasteNodes();
    // Numbers 1 to 5 are taken, so the copy gets 6.
    ASSERT_NE(canvas.FindNode(6), nullptr);
    EXPECT_EQ(canvas.FindNode(6)->m_kind, kNodeDay);
    EXPECT_EQ(canvas.Selection(), std::vector<int>{6});
    // A paste uses the clipboard up; pasting again needs another copy or cut.
    EXPECT_FALSE(canvas.CanPaste());
    // Cut node 3, then paste: the copy takes 3 again.
    canvas.RightPress(ClientOf({three.left + 2, three.top + 2}), false);
    canvas.Cut();
    EXPECT_EQ(canvas.FindNode(3), nullptr);
    canvas.PasteNodes();
    // After the cut 1, 2, 4, 5 and 6 remain, so 3 is the smallest free number.
    EXPECT_NE(canvas.FindNode(3), nullptr);
    EXPECT_EQ(canvas.Nodes().size(), 6u);
}

TEST_F(CallFlowCanvas, ClipboardBytesRoundTripAndBadBytesAreRefused) {
    Insert(kNodeMenu, {1200, 1300});
    Insert(kNodeTime, {1400, 1400});
    UseEntry(1, 0);
    Link(1, 0, 2);
    canvas.FindNode(1)->m_name = "Reception";
    canvas.DeselectAll();
    // Only the menu is selected, so its link leads to a node that is not copied.
    canvas.SelectNode(1, true);
    canvas.TakeClipboard();
    const std::string bytes = canvas.ClipboardBytes();
    ASSERT_FALSE(bytes.empty());

    FixedMetrics m2;
    Host h2;
    CEditorWnd other(m2, &h2);
    ASSERT_TRUE(other.CreateCanvasBitmap());
    other.Resize(800, 600);
    // Four ways to be malformed: nothing at all, four leading bytes with no body, one byte too
    // few, and the right length with other leading bytes. Each must also leave the clipboard
    // empty.
    for (const std::string& bad :
         {std::string(), std::string("RCS1"), bytes.substr(0, bytes.size() - 1), "XXXX" + bytes.substr(4)}) {
        EXPECT_FALSE(other.LoadClipboard(bad));
        EXPECT_FALSE(other.CanPaste());
    }
    std::string empty = bytes;
    // The length and the first four bytes stay correct, so the refusal has to come from the
    // contents.
    std::fill(empty.begin() + 4, empty.end(), '\xFF');
    EXPECT_FALSE(other.LoadClipboard(empty));  // no service in it
    ASSERT_TRUE(other.LoadClipboard(bytes));
    // This canvas has had no right press to supply a paste point, so the copy keeps its own
    // position.
    other.SetKeepPosition(true);
    other.PasteNodes();
    ASSERT_EQ(other.Nodes().size(), 1u);
    EXPECT_EQ(other.Nodes()[0]->m_name, "Reception");
    EXPECT_EQ(other.Nodes()[0]->m_kind, kNodeMenu);
    EXPECT_TRUE(other.Links().empty());  // copies carry no links
}

TEST_F(CallFlowCanvas, RubberBandSelectsNodesWhollyInside) {
    Insert(kNodeDay, {1200, 1300});
    Insert(kNodeDay, {1500, 1300});
    canvas.DeselectAll();
    const Rect a = canvas.FindNode(1)->m_box, b = canvas.FindNode(2)->m_box;
    // The press starts 5 pixels outside node 1; on the node it would begin a drag of the node
    // instead of a band.
    canvas.LeftPress(ClientOf({a.left - 5, a.top - 5}), false);
    // The band encloses node 1 but reaches only 5 pixels into node 2 from the left, so node 2 is
    // touched without being contained.
    canvas.MouseMove(ClientOf({b.left + 5, b.bottom + 5}));  // over half of node 2
    EXPECT_TRUE(canvas.BandActive());
    canvas.LeftRelease(ClientOf({b.left + 5, b.bottom + 5}), false);
    EXPECT_EQ(canvas.Selection(), std::vector<int>{1});
}

TEST_F(CallFlowCanvas, ClicksAndDragsOnSelectedNodes) {
    Insert(kNodeDay, {1200, 1200});
    Insert(kNodeDay, {1500, 1200});
    // Adds to the selection: node 2 is still selected from its insertion, which makes two.
    canvas.SelectNode(1, true);
    ASSERT_EQ(canvas.Selection().size(), 2u);
    const Rect a = canvas.FindNode(1)->m_box;
    const Point in = ClientOf({a.left + 3, a.top + 3});
    // Ctrl-click on a selected node keeps the selection.
    canvas.LeftPress(in, true);
    canvas.LeftRelease(in, true);
    EXPECT_EQ(canvas.Selection().size(), 2u);
    // Makes sure both nodes are selected again, so the plain click has something to reduce.
    canvas.SelectNode(2, true);
    // A plain click leaves that node alone selected.
    canvas.LeftPress(in, false);
    canvas.LeftRelease(in, false);
    EXPECT_EQ(canvas.Selection(), std::vector<int>{1});
    // A drag of 4 pixels does not start; 40 does and moves the node.
    canvas.LeftPress(in, false);
    canvas.MouseMove({in.x + 4, in.y});
    EXPECT_FALSE(canvas.Dragging());
    canvas.MouseMove({in.x + 40, in.y + 100});
    EXPECT_TRUE(canvas.Dragging());
    canvas.LeftRelease({in.x + 40, in.y + 100}, false);
    // The shift is measured from the press point: the full 40 pixels, including the 4 that did not
    // yet start the drag.
    EXPECT_EQ(canvas.FindNode(1)->m_box.left, a.left + 40);
    EXPECT_EQ(canvas.FindNode(1)->m_box.top, a.top + 100);
    // Dropped onto node 2: it moves to the nearest free place, 20 pixels away.
    const Rect b = canvas.FindNode(2)->m_box;
    const Rect moved = canvas.FindNode(1)->m_box;
    const Point grab = ClientOf({moved.left + 3, moved.top + 3});
    canvas.LeftPress(grab, false);
    // The offset between the two corners would put node 1 exactly on top of node 2, so the drop
    // cannot stay where it was released.
    canvas.MouseMove({grab.x + (b.left - moved.left), grab.y + (b.top - moved.top)});
    canvas.LeftRelease({grab.x + (b.left - moved.left), grab.y + (b.top - moved.top)}, false);
    const Rect c = canvas.FindNode(1)->m_box;
    const bool apart =
        c.left >= b.right + 20 || b.left >= c.right + 20 || c.top >= b.bottom + 20 || b.top >= c.bottom + 20;
    EXPECT_TRUE(apart);
}

TEST_F(CallFlowCanvas, HoverHighlightsALinkInRed) {
    Insert(kNodeMenu, {1200, 1300});
    Insert(kNodeTime, {1400, 1400});
    UseEntry(1, 0);
    Link(1, 0, 2);
    canvas.DeselectAll();
    const CFunctionLink link = canvas.Links()[0];
    const Point mid{(link.path[0].x + link.path[2].x) / 2 + 1, link.path[0].y};
    // One pixel below the line, so the hit test must allow some distance from the route.
    canvas.MouseMove(ClientOf({mid.x, mid.y + 1}));
    EXPECT_TRUE(canvas.HotActive());
    EXPECT_FALSE(canvas.ToolTipsActive());
    EXPECT_EQ(canvas.Canvas().pixelColor(mid.x, mid.y), QColor(255, 0, 0));
    // The connector dot turns red with it.
    EXPECT_EQ(canvas.Canvas().pixelColor(link.start.x - 1, link.start.y), QColor(255, 0, 0));
    // Far enough from the route to end the highlight, after which the link must be drawn blue
    // again.
    canvas.MouseMove(ClientOf({mid.x, mid.y + 60}));
    EXPECT_FALSE(canvas.HotActive());
    EXPECT_EQ(canvas.Canvas().pixelColor(mid.x, mid.y), QColor(0, 0, 255));
}

TEST_F(CallFlowCanvas, WheelAccumulatesToOneLine) {
    // One wheel event and what it should cause. The remainder is the part of the movement carried
    // over to the next event.
    struct Step {
        int delta;
        int lines;  // lines scrolled down (negative: up)
        int16_t remainder;
    };
    // One line takes 120: 60 only accumulates, and the second 60 completes a line up. 240 in one
    // event still moves a single line and leaves 0, and -130 moves one line down and leaves 10.
    const std::vector<std::vector<Step>> cases = {
        {{60, 0, 60}, {60, -1, 0}},
        {{240, -1, 0}},
        {{-130, 1, 10}},
    };
    for (const auto& steps : cases) {
        // A new canvas for each case, so no remainder carries over. Scrolling needs neither a host
        // nor a bitmap.
        CEditorWnd c(metrics);
        c.Resize(800, 600);
        // A line is a tenth of a page, rounded down by the integer division.
        const int line = c.VerticalPage() / 10;
        for (const Step& s : steps) {
            const int before = c.VerticalPos();
            c.MouseWheel(s.delta, false);
            EXPECT_EQ(c.VerticalPos() - before, s.lines * line) << s.delta;
            EXPECT_EQ(c.WheelRemainder(), s.remainder) << s.delta;
        }
    }
    // With the middle button the horizontal bar moves.
    CEditorWnd c(metrics);
    c.Resize(800, 600);
    const int h = c.HorizontalPos();
    c.MouseWheel(120, true);
    // A positive delta moves left, as it moves up on the vertical bar.
    EXPECT_EQ(c.HorizontalPos(), h - c.HorizontalPage() / 10);
}

TEST_F(CallFlowCanvas, ScrollingAndResizing) {
    EXPECT_EQ(canvas.HorizontalPos(), 1100);
    EXPECT_EQ(canvas.VerticalPos(), 1200);
    canvas.VScroll(CEditorWnd::Scroll::PageDown);
    // A page is one pixel less than the view height, so one row stays visible across the step.
    EXPECT_EQ(canvas.VerticalPos(), 1200 + 599);
    canvas.VScroll(CEditorWnd::Scroll::ThumbPosition, 5);  // changes nothing
    EXPECT_EQ(canvas.VerticalPos(), 1799);
    canvas.VScroll(CEditorWnd::Scroll::ThumbTrack, -50);
    // Positions below 1 are raised to 1.
    EXPECT_EQ(canvas.VerticalPos(), 1);
    canvas.HScroll(CEditorWnd::Scroll::LineDown);
    // A line is 799 / 10 = 79 for a view 800 wide.
    EXPECT_EQ(canvas.HorizontalPos(), 1100 + 79);
    // Paging on and on stops where the view's last row is the canvas's last.
    for (int i = 0; i < 10; ++i) canvas.VScroll(CEditorWnd::Scroll::PageDown);
    // 3000 - 600 + 1 = 2401; positions count from 1, hence the added 1. Ten pages of 599 from
    // position 1 would otherwise go well past it.
    EXPECT_EQ(canvas.VerticalPos(), CEditorWnd::kHeight - 600 + 1);
    canvas.HScroll(CEditorWnd::Scroll::ThumbTrack, CEditorWnd::kWidth);
    EXPECT_EQ(canvas.HorizontalPos(), CEditorWnd::kWidth - 800 + 1);
    // A later resize puts the view back at the centre of the canvas.
    canvas.Resize(400, 300);
    // (3000 - 400) / 2 = 1300 and (3000 - 300) / 2 = 1350, whatever the position was before.
    EXPECT_EQ(canvas.HorizontalPos(), 1300);
    EXPECT_EQ(canvas.VerticalPos(), 1350);
}

// The view shows the centre of the canvas at every size, wherever the nodes
// lie and wherever it was scrolled; centring on a node brings it into view,
// the view kept inside the canvas.
TEST_F(CallFlowCanvas, EveryResizeCentresTheViewWhereverTheNodesLie) {
    struct Case {
        const char* name;
        Rect box;
        bool inViewAtCentre;
    };
    // Centred, the view covers about 1100 to 1900 across and 1200 to 1800 down, so only the third
    // box is in it.
    const std::vector<Case> cases = {
        {"near the origin", {20, 20, 150, 90}, false},
        {"far corner", {2700, 2800, 2850, 2900}, false},
        {"at the centre", {1450, 1480, 1550, 1520}, true},
    };
    for (const Case& c : cases) {
        CEditorWnd view(metrics);
        auto node = MakeFunctionForRecordKind(kRecordDay, 1);
        node->m_box = c.box;
        view.Model().Nodes().push_back(std::move(node));
        view.Resize(800, 600);
        EXPECT_EQ(view.HorizontalPos(), 1100) << c.name;
        EXPECT_EQ(view.VerticalPos(), 1200) << c.name;
        EXPECT_EQ(view.IsNodeInView(1), c.inViewAtCentre) << c.name;
        ASSERT_TRUE(view.ScrollToNode(1)) << c.name;
        EXPECT_TRUE(view.IsNodeInView(1)) << c.name;
        // The far corner tests this limit: its middle is 2775, 2850, and centring there would need
        // 2375, 2550, beyond the last positions 2201 and 2401.
        EXPECT_LE(view.VerticalPos(), view.VerticalMaximum()) << c.name;
        EXPECT_LE(view.HorizontalPos(), view.HorizontalMaximum()) << c.name;
        view.Resize(700, 500);
        EXPECT_EQ(view.GetZoom(), 1.0) << c.name << ": scrolling or a resize changed the zoom";
        EXPECT_EQ(view.HorizontalPos(), 1150) << c.name;
        EXPECT_EQ(view.VerticalPos(), 1250) << c.name;
    }
}

TEST_F(CallFlowCanvas, ToolsAndFocusColours) {
    Insert(kNodeTime, {1200, 1300});                      // visible
    auto far = MakeFunctionForRecordKind(kRecordDay, 2);  // far outside the view
    // Ends at 200, 150, well before the centred view begins at 1100, 1200, so it must not get a
    // tool.
    far->m_box = {100, 100, 200, 150};
    canvas.Model().Nodes().push_back(std::move(far));
    canvas.Resize(800, 600);
    const auto tools = canvas.VisibleTools();
    ASSERT_EQ(tools.size(), 1u);
    EXPECT_EQ(tools[0].first, 1);
    EXPECT_EQ(canvas.ToolTitle(1), "Time of Day 1");
    EXPECT_EQ(canvas.ToolText(1).find('\t'), std::string::npos);
    canvas.SelectNode(1, true);
    canvas.SetFocus(false);
    // The node stays selected without focus; only its colours change, and they change back when
    // focus returns.
    EXPECT_EQ(canvas.FindNode(1)->m_fillColour, canvascolour::kSelectedUnfocused[0]);
    canvas.SetFocus(true);
    EXPECT_EQ(canvas.FindNode(1)->m_fillColour, canvascolour::kSelectedFocused[0]);
}

TEST_F(CallFlowCanvas, PropertiesCommitOnlyOnOk) {
    Insert(kNodeTime, {1200, 1300});
    host.sheet = [](CFunction& node) {
        node.m_rows[0].name = "Morning";
        node.m_entries[0].shown = 1;
        node.m_entries[0].label = "Morning";
        return true;
    };
    const Rect box = canvas.FindNode(1)->m_box;
    canvas.DoubleClick(ClientOf({box.left + 2, box.top + 2}));
    // The new line got its connector.
    EXPECT_EQ(canvas.FindNode(1)->m_entries[0].anchor.x, canvas.FindNode(1)->m_box.right);
    EXPECT_EQ(host.events.back(), "closed 1");
    // From the menu: the clipboard goes.
    canvas.RightPress(ClientOf({box.left + 2, box.top + 2}), false);
    EXPECT_EQ(canvas.ClipboardCount(), 1);
    // The sheet now counts as cancelled, yet opening it from the menu still empties the clipboard
    // and drops the context node.
    host.sheet = nullptr;
    canvas.Properties();
    EXPECT_EQ(canvas.ClipboardCount(), 0);
    EXPECT_FALSE(canvas.HasContextNode());
}

TEST_F(CallFlowCanvas, DecodedServicesKeepTheirPlaces) {
    Insert(kNodeMenu, {1200, 1300});
    Insert(kNodeTime, {1400, 1400});
    UseEntry(1, 0);
    Link(1, 0, 2);
    std::vector<unsigned char> table(kTableSize, 0xFF), outside(kOutsideTableSize, 0xFF);
    ASSERT_TRUE(canvas.EncodeCustomServices(table, outside).ok());
    Host h2;
    CEditorWnd other(metrics, &h2);
    ASSERT_TRUE(other.CreateCanvasBitmap());
    ASSERT_TRUE(other.DecodeCustomServices(table, outside));
    ASSERT_EQ(other.Nodes().size(), 2u);
    // The encoded tables are all the second canvas receives, so equal corners show that positions
    // survive the round trip.
    for (int n : {1, 2}) {
        EXPECT_EQ(other.FindNode(n)->m_box.left, canvas.FindNode(n)->m_box.left);
        EXPECT_EQ(other.FindNode(n)->m_box.top, canvas.FindNode(n)->m_box.top);
    }
    ASSERT_EQ(other.Links().size(), 1u);
    EXPECT_EQ(other.Links()[0].source, 1);
    EXPECT_EQ(other.Links()[0].target, 2);
    // The route is not compared in full; this point matches only if the decoded canvas routes the
    // link to the same place.
    EXPECT_EQ(other.Links()[0].path[7], canvas.Links()[0].path[7]);
    // Decoding reports the nodes in number order with their kinds, 0 for the menu and 2 for the
    // time node, and selects none of them.
    EXPECT_EQ(h2.events, (std::vector<std::string>{"add 0 1", "add 2 2"}));
}

}  // namespace
}  // namespace customservice
