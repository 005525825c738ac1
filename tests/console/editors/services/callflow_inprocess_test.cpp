// The custom-service call-flow editor in the real console against the
// simulated unit: nodes inserted, linked, edited on their pages, copied,
// pasted and deleted with the mouse and keys, applied, and read back from the
// unit's tables; the diagram exported.
#include "tests/console/program/inprocess_console.h"
#include "tests/console/program/context_menu_choice.h"
#include "tests/support/read_file.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QRadioButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>

#include "console/document/raduraddoc.h"
#include "console/editors/services/callflow_node_page.h"
#include "console/editors/services/custom_service_codec.h"
#include "console/tables/custom_service_refs.h"
#include "console/editors/services/qt/callflow_node_sheet.h"
#include "console/editors/services/qt/callflow_tab.h"
#include "console/schema/schema_text.h"
#include "tests/console/program/grid_keys.h"
#include "console/shell/qt/page_registry.h"
#include "console/shell/qt/view_widget.h"
#include "console/shell/qt/vm_property_sheet.h"
#include "console/common/registry_profile.h"
#include "platform/registry.h"
#include "console/common/shell_text.h"

namespace {

using customservice::CEditorWnd;
using customservice::CFunction;
using customservice::Point;

// Runs the editor inside a live console window and checks it from two sides: through the canvas
// model behind the widget, and by decoding the unit's tables into a second, independent editor.
// ShowCustomServiceTab has to run first, because it fills tab and canvasWidget, which the other
// helpers dereference without a check. Tests keep node numbers and look the node up again after a
// change, since a pointer or box read earlier may no longer describe it. Mouse input is in widget
// pixels while node boxes are in canvas coordinates, so Client stands between the two. A dialog is
// answered by a handler queued with OnNextModal before the action that opens it.
class CallFlowInProcess : public programtest::InProcessConsole {
protected:
    // The tab hosted as page 3 for this test (the service settings page that
    // holds it among its sub-tabs comes from another area).
    void ShowCustomServiceTab() {
        // Has to come before ShowPage(3), which asks for the page that this factory builds.
        radurad::RegisterTabPage(3,
                                 [](radurad::ViewWidget& view, int32_t, const QString&,
                                    QWidget* parent) -> std::unique_ptr<radurad::ITabPage> {
                                     // The tab works on the concrete document type. For another
                                     // type the cast gives null and the factory returns no page
                                     // rather than dereferencing it below.
                                     auto* doc = dynamic_cast<radurad::CRaduradDoc*>(view.documentPtr().get());
                                     if (!doc) return nullptr;
                                     return services::MakeCustomServiceTab(parent, *doc);
                                 });
        ASSERT_TRUE(ShowPage(3));
        tab = dynamic_cast<services::CTabCustomServicePage*>(CurrentPageWidget());
        ASSERT_NE(tab, nullptr);
        // Loading finishes after the page is shown, and the tests read nodes and list rows at
        // once, so they may start only when it is done.
        ASSERT_TRUE(WaitFor([&] { return tab->Loaded(); }));
        canvasWidget = tab->canvas();
        // Waits for the layout to give the canvas its width, because tests click at client points
        // 300 pixels and more from the left. The result is not asserted, so a timeout here does
        // not end the test.
        WaitFor([&] { return canvasWidget->width() > 300; }, 3000);
    }
    CEditorWnd& Canvas() { return canvasWidget->Canvas(); }
    // Takes the scroll position into account, so a result holds only until the next scroll.
    // Compute it after HScroll or VScroll, not before.
    QPoint Client(Point canvasPoint) {
        const Point c = Canvas().ToClient(canvasPoint);
        return {c.x, c.y};
    }
    // A free client point for a new box: left of the view's centre, below the
    // nodes already in view.
    void PlaceNode(int kind, QPoint at) {
        QListWidget* kinds = tab->kindList();
        // The node kind doubles as the row in the kind list, so the list's order must match the
        // kNode constants. Item views take mouse events on their viewport, hence the click goes
        // there and not to the list itself.
        QTest::mouseClick(kinds->viewport(), Qt::LeftButton, {}, kinds->visualItemRect(kinds->item(kind)).center());
        ASSERT_TRUE(Canvas().InsertMode());
        QTest::mouseClick(canvasWidget, Qt::LeftButton, {}, at);
        // One click uses up insert mode, so a second node needs a new choice in the list. A failed
        // ASSERT returns only from this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_FALSE(Canvas().InsertMode());
    }
    // Relies on a freshly placed node being selected. Call it straight after PlaceNode: with an
    // empty selection back() would be undefined.
    int Newest() const { return tab->canvas()->Canvas().Selection().back(); }

    // Null until ShowCustomServiceTab has run. The debug switch test uses this to open the page
    // just once across its two passes.
    services::CTabCustomServicePage* tab = nullptr;
    customservice::CallFlowCanvasWidget* canvasWidget = nullptr;
};

TEST_F(CallFlowInProcess, DrawsAFlowAppliesItAndExportsTheDiagram) {
    ASSERT_NO_FATAL_FAILURE(ShowCustomServiceTab());
    // Later counts are relative to this one, so the test does not depend on how many services the
    // simulated unit starts with.
    const std::size_t before = Canvas().Nodes().size();
    EXPECT_GT(before, 0u);  // the realistic unit has custom services
    EXPECT_EQ(tab->serviceList()->topLevelItemCount(), static_cast<int>(before));

    // Make room: scroll to an empty part of the canvas.
    Canvas().HScroll(CEditorWnd::Scroll::ThumbTrack, 2000);
    Canvas().VScroll(CEditorWnd::Scroll::ThumbTrack, 2000);
    // The scrolling was done on the canvas model directly, not through the widget's scroll bars,
    // so the widget has to be told to paint again.
    canvasWidget->Invalidate();
    ASSERT_NO_FATAL_FAILURE(PlaceNode(customservice::kNodeMenu, {40, 40}));
    const int menu = Newest();
    ASSERT_NO_FATAL_FAILURE(PlaceNode(customservice::kNodeTime, {300, 120}));
    const int time = Newest();
    EXPECT_EQ(Canvas().Nodes().size(), before + 2);
    EXPECT_EQ(tab->serviceList()->topLevelItemCount(), static_cast<int>(before + 2));

    // A new menu shows key 0 without an operation: it gets one on the
    // menu's page, then is linked to the time node with the mouse.
    EXPECT_TRUE(Canvas().FindNode(menu)->m_entries[0].shown);
    // Taken from the translated operation list by index, so the choice in the grid matches
    // whatever language the console runs in.
    const std::string toOperatorKey = customservice::CNodePageLogic::OperationTexts()[2];
    // Queued before the double-click below, because the dialog opens from that event and needs its
    // answer waiting.
    OnNextModal([&](QWidget* w) {
        auto* page = w->findChild<customservice::CallFlowNodePage*>();
        ASSERT_NE(page, nullptr);
        controls::CGridListCtrl* ops = page->operationGrid();
        // Row 0 of the operation grid stands for entry 0 of the node; the checks after the dialog
        // closes read m_entries[0].
        gridkeys::Tick(ops, 0, true);
        gridkeys::Choose(ops, 0, page->OperationColumn(), QString::fromStdString(toOperatorKey));
        static_cast<QDialog*>(w)->accept();
    });
    const CFunction* mn = Canvas().FindNode(menu);
    // A point 3 pixels inside the top left corner hits the node's own box. The same offset serves
    // wherever a test has to press on a node.
    QTest::mouseDClick(canvasWidget, Qt::LeftButton, {}, Client({mn->m_box.left + 3, mn->m_box.top + 3}));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Canvas().FindNode(menu)->m_entries[0].shown);
    // Looked up again after the page was accepted, so that the box and the anchor used for the
    // drag are those of the edited node.
    const CFunction* m = Canvas().FindNode(menu);
    const CFunction* t = Canvas().FindNode(time);
    const Point anchor = m->m_entries[0].anchor;
    // A link starts from the entry's anchor, so the press goes 2 pixels to its left on the same
    // height. Elsewhere on the box the press would not start a link, and LinkActive is asserted to
    // catch that.
    const QPoint from = Client({anchor.x - 2, anchor.y});
    const QPoint to = Client({(t->m_box.left + t->m_box.right) / 2, (t->m_box.top + t->m_box.bottom) / 2});
    QTest::mousePress(canvasWidget, Qt::LeftButton, {}, from);
    ASSERT_TRUE(Canvas().LinkActive());
    // The drag passes through the halfway point before it reaches the target, as a hand would move
    // it, so the link is followed over more than one move event before the drop.
    QTest::mouseMove(canvasWidget, (from + to) / 2);
    QTest::mouseMove(canvasWidget, to);
    QTest::mouseRelease(canvasWidget, Qt::LeftButton, {}, to);
    ASSERT_TRUE(Canvas().FindNode(menu)->m_entries[0].linked);
    // The target is the other node's number, not its index among the nodes, so it stays valid when
    // nodes are added or deleted.
    EXPECT_EQ(Canvas().FindNode(menu)->m_entries[0].target, time);

    // The time node's page: period 1 from 08:00 to 12:00, to the operator.
    const std::string toOperator = customservice::CNodePageLogic::OperationTexts()[2];
    OnNextModal([&](QWidget* w) {
        auto* page = w->findChild<customservice::CallFlowNodePage*>();
        ASSERT_NE(page, nullptr);
        controls::CGridListCtrl* ops = page->operationGrid();
        gridkeys::Tick(ops, 0, true);
        gridkeys::Choose(ops, 0, page->OperationColumn(), QString::fromStdString(toOperator));
        // Columns of the period grid count from 0: the period itself, then name, start and end.
        // Writing to columns 1, 2 and 3 therefore leaves the period column alone.
        gridkeys::Type(page->periodGrid(), 0, 1, "Morning");
        gridkeys::TypeTime(page->periodGrid(), 0, 2, "08:00");
        gridkeys::TypeTime(page->periodGrid(), 0, 3, "12:00");
        Grab(w, "time_page");
        static_cast<QDialog*>(w)->accept();
    });
    const CFunction* tn = Canvas().FindNode(time);
    QTest::mouseDClick(canvasWidget, Qt::LeftButton, {}, Client({tn->m_box.left + 3, tn->m_box.top + 3}));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Canvas().FindNode(time)->m_rows[0].from, "08:00");
    // A label is built as name, colon, operation text. An operation that takes a number adds a
    // second colon and the number, the form MailboxParameters looks for.
    EXPECT_EQ(Canvas().FindNode(time)->m_entries[0].label, "Morning:" + toOperator);

    // Copy the time node and paste it: the copy takes the smallest free number.
    int smallestFree = 1;
    while (Canvas().FindNode(smallestFree)) ++smallestFree;
    tn = Canvas().FindNode(time);
    // Ctrl+C works on the selection, so a single click first narrows it to this one node.
    QTest::mouseClick(canvasWidget, Qt::LeftButton, {}, Client({tn->m_box.left + 3, tn->m_box.top + 3}));
    ASSERT_EQ(Canvas().Selection(), std::vector<int>{time});
    QTest::keyClick(canvasWidget, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(canvasWidget, Qt::Key_V, Qt::ControlModifier);
    // With numbers 1, 2, 3 and 5 in use the loop above stops at 4, and the paste must fill exactly
    // that gap.
    ASSERT_NE(Canvas().FindNode(smallestFree), nullptr);
    EXPECT_EQ(Canvas().FindNode(smallestFree)->m_rows[0].from, "08:00");
    // The paste moves the selection from the original to the copy. The Delete key below depends on
    // this; otherwise it would remove the time node.
    EXPECT_EQ(Canvas().Selection(), std::vector<int>{smallestFree});
    // Delete the pasted copy with the Delete key.
    QTest::keyClick(canvasWidget, Qt::Key_Delete);
    EXPECT_EQ(Canvas().FindNode(smallestFree), nullptr);
    EXPECT_EQ(Canvas().Nodes().size(), before + 2);
    Grab(canvasWidget, "canvas");
    Grab(tab, "custom_service_tab");

    // Apply: the document writes the custom-service tables to the unit.
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    // The flow is spread over two tables: 5 holds the services, 15 the outside numbers they
    // transfer to. The decoder needs both.
    const std::optional<unitsim::Bytes> table = Unit().table(5);
    const std::optional<unitsim::Bytes> outside = Unit().table(15);
    ASSERT_TRUE(table && outside);
    ASSERT_EQ(table->size(), static_cast<std::size_t>(customservice::kTableSize));
    std::vector<unsigned char> t5(table->begin(), table->end()), t15(outside->begin(), outside->end());
    // A separate editor shares no state with the canvas, so anything it shows must have gone
    // through the unit's bytes.
    customservice::CCustomServiceEditor back;
    ASSERT_TRUE(back.DecodeCustomServices(t5, t15));
    EXPECT_EQ(back.Nodes().size(), before + 2);
    ASSERT_NE(back.FindNode(menu), nullptr);
    ASSERT_NE(back.FindNode(time), nullptr);
    // The copy that was pasted and deleted again must leave no record behind in the table.
    EXPECT_EQ(back.FindNode(smallestFree == time ? -1 : smallestFree), nullptr);
    EXPECT_TRUE(back.FindNode(menu)->m_entries[0].linked);
    EXPECT_EQ(back.FindNode(menu)->m_entries[0].target, time);
    EXPECT_EQ(back.FindNode(time)->m_rows[0].from, "08:00");
    EXPECT_EQ(back.FindNode(time)->m_rows[0].to, "12:00");
    EXPECT_EQ(back.FindNode(time)->m_rows[0].name, "Morning");
    // The position goes to the unit together with the logic, so a flow opens again with its
    // drawing as it was left.
    EXPECT_EQ(back.FindNode(time)->m_box.left, Canvas().FindNode(time)->m_box.left);

    // Export the area of the nodes: the file dialog and the choice of area
    // are answered as a user would.
    const std::string path = CaseFolder() + "/diagram.bmp";
    // A file left by an earlier run could bring up a question about overwriting, or satisfy the
    // checks below with old contents. Removing a file that does not exist is no error.
    std::filesystem::remove(path);
    // Compared again after the export, so that a message box raised on the way fails the test.
    const std::size_t boxesBefore = Boxes().size();
    std::string choice;
    OnNextModal([&](QWidget* w) {
        auto* files = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(files, nullptr) << w->metaObject()->className();
        Grab(files, "export_file_dialog");
        // The choice of area opens after the file dialog is accepted, so its handler is queued
        // from inside this one, before Enter is pressed.
        OnNextModal([&](QWidget* options) {
            choice = options->objectName().toStdString();
            auto* area = options->findChild<QRadioButton*>(QStringLiteral("1406"));
            ASSERT_NE(area, nullptr);
            // The area of the nodes is expected to be preselected, so accepting the dialog
            // unchanged exports that area and not another.
            EXPECT_TRUE(area->isChecked());
            static_cast<QDialog*>(options)->accept();
        });
        // Type the path into the file name field and press Enter.
        auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // This object name belongs to the file dialog that Qt draws itself. A native dialog of the
        // platform has no such child, so the lookup would give null.
        ASSERT_NE(name, nullptr);
        name->setFocus();
        // Selects any name already proposed, so that the typed path replaces it instead of being
        // added to it.
        name->selectAll();
        QTest::keyClicks(name, QString::fromStdString(path));
        QTest::keyClick(name, Qt::Key_Return);
    });
    // Export from the canvas's menu, opened by a right press on empty canvas.
    const QPoint empty(20, canvasWidget->height() - 40);
    // The press must miss the boxes to open the menu for empty canvas. The loop tests this in
    // canvas coordinates with right and bottom exclusive: for a box from 10 to 60, x = 10 lies
    // inside and x = 60 does not.
    const Point at = Canvas().ToCanvas({empty.x(), empty.y()});
    for (const auto& n : Canvas().Nodes())
        ASSERT_FALSE(at.x >= n->m_box.left && at.x < n->m_box.right && at.y >= n->m_box.top && at.y < n->m_box.bottom)
            << n->m_number;
    const programtest::TrackedMenu exportMenu = programtest::ChooseFromContextMenu(
        [&] { QTest::mousePress(canvasWidget, Qt::RightButton, {}, empty); }, 32950);
    // The press was spent inside the menu's tracking, so the matching release is sent afterwards
    // to leave the mouse buttons up for what follows.
    QTest::mouseRelease(canvasWidget, Qt::RightButton, {}, empty);
    ASSERT_TRUE(exportMenu.tracked);
    EXPECT_FALSE(exportMenu.enabled.at(32880));  // no node under the press
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(choice, "IDD_EXPORT_CS");
    EXPECT_EQ(Boxes().size(), boxesBefore);
    const std::vector<unsigned char> bmp = testsupport::ReadFileBytes(path);
    // A bitmap begins with a 14-byte file header and a 40-byte info header, 54 bytes together.
    // More than that must be there before the fixed offsets below may be read.
    ASSERT_GT(bmp.size(), 54u);
    // Reads a little-endian number: bytes 36 01 00 00 in hex give 0x136, or 310. The top byte is
    // widened to unsigned first, because shifting a value of 0x80 or more by 24 would not fit a
    // signed int.
    auto u32 = [&](std::size_t at) {
        return bmp[at] | (bmp[at + 1] << 8) | (bmp[at + 2] << 16) | (static_cast<uint32_t>(bmp[at + 3]) << 24);
    };
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    // Offset 2 of the file header holds the size of the whole file, so a file cut short or written
    // with a wrong header shows up here.
    EXPECT_EQ(u32(2), bmp.size());
    EXPECT_EQ(bmp[28], 16);  // bits per pixel
    customservice::Rect area;
    ASSERT_TRUE(Canvas().GetNodesBoundingRect(area));
    // Offsets 18 and 22 hold width and height. The height is expected as a positive number, which
    // in this format means that the bottom row is stored first.
    EXPECT_EQ(static_cast<int>(u32(18)), area.Width());
    EXPECT_EQ(static_cast<int>(u32(22)), area.Height());
    // A few pixels: the file holds the canvas as it stands.
    const std::size_t stride = (static_cast<std::size_t>(area.Width()) * 2 + 3) & ~std::size_t{3};
    const QImage& canvas = Canvas().Canvas();
    for (const Point p :
         {Point{area.left + 1, area.top + 1}, Point{anchor.x - 2, anchor.y}, Point{area.right - 2, area.bottom - 2}}) {
        // Counts rows from the bottom up. The last sample point has y = bottom - 2, so bottom - 1
        // - y is 1 and its row starts one stride after the 54 header bytes; each pixel to the
        // right of the area's left edge adds 2 bytes.
        const std::size_t at = 54 + static_cast<std::size_t>(area.bottom - 1 - p.y) * stride +
                               static_cast<std::size_t>(p.x - area.left) * 2;
        const uint16_t stored = static_cast<uint16_t>(bmp[at] | (bmp[at + 1] << 8));
        // Colours fill the low 15 bits, five for each of red, green and blue. The top bit is
        // cleared on the canvas side, so the file must hold it as zero.
        const uint16_t expected = reinterpret_cast<const uint16_t*>(canvas.constScanLine(p.y))[p.x] & 0x7FFF;
        EXPECT_EQ(stored, expected) << p.x << "," << p.y;
    }
}

// With the service developers' switch on in the profile, Apply shows how
// many outside-number entries the encoded flow uses; without it, no box.
// The canvas opens on its centre; one click on a service in the list brings
// it into view. A node of every kind placed with a click on the canvas shows
// the entries its kind starts with, named by their captions; read back from
// the unit's tables after Apply, it keeps those that hold an operation.
TEST_F(CallFlowInProcess, NewNodesShowTheirKindsEntriesAndTheUnitKeepsThoseWithAnOperation) {
    ASSERT_NO_FATAL_FAILURE(ShowCustomServiceTab());
    ASSERT_FALSE(Canvas().Nodes().empty());
    // Half the canvas less half the view puts the middle of one on the middle of the other. For a
    // canvas 4000 wide and a view 800 wide that is 2000 - 400 = 1600. Both halves are rounded down
    // on their own, so a view 801 wide gives the same.
    EXPECT_EQ(Canvas().HorizontalPos(), CEditorWnd::kWidth / 2 - Canvas().ClientWidth() / 2);
    EXPECT_EQ(Canvas().VerticalPos(), CEditorWnd::kHeight / 2 - Canvas().ClientHeight() / 2);
    const int far = Canvas().Nodes().back()->m_number;

    // Scrolled away, one click on a row brings its service back into view.
    Canvas().HScroll(CEditorWnd::Scroll::ThumbTrack, 2600);
    Canvas().VScroll(CEditorWnd::Scroll::ThumbTrack, 2600);
    canvasWidget->Invalidate();
    // Makes sure the node really is out of sight; otherwise the later check that the click brings
    // it into view would prove nothing.
    ASSERT_FALSE(Canvas().IsNodeInView(far));
    QTreeWidget* list = tab->serviceList();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0).toInt() == far) {
            // The row is scrolled into sight first, because visualItemRect describes the list as
            // it stands now and a row outside the viewport cannot be hit by a click.
            list->scrollToItem(list->topLevelItem(i));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(i)).center());
        }
    EXPECT_TRUE(Canvas().IsNodeInView(far));
    EXPECT_EQ(Canvas().Selection(), std::vector<int>{far});

    // One node of each kind in an empty part of the canvas.
    Canvas().HScroll(CEditorWnd::Scroll::ThumbTrack, 2000);
    Canvas().VScroll(CEditorWnd::Scroll::ThumbTrack, 2000);
    canvasWidget->Invalidate();
    std::vector<int> added;
    for (int kind = 0; kind < 5; ++kind) {
        // Lays the nodes out three to a row, far enough apart not to place one on another. Kind 4
        // gets x = 30 + 1 * 180 = 210 and y = 30 + 1 * 220 = 250.
        ASSERT_NO_FATAL_FAILURE(PlaceNode(kind, {30 + (kind % 3) * 180, 30 + (kind / 3) * 220}));
        added.push_back(Newest());
    }
    Grab(canvasWidget, "new_nodes_before_apply");
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    const std::optional<unitsim::Bytes> table = Unit().table(5);
    const std::optional<unitsim::Bytes> outside = Unit().table(15);
    ASSERT_TRUE(table && outside);
    std::vector<unsigned char> t5(table->begin(), table->end()), t15(outside->begin(), outside->end());
    customservice::CCustomServiceEditor back;
    ASSERT_TRUE(back.DecodeCustomServices(t5, t15));
    for (int number : added) {
        // Here before is the node as drawn on the canvas and after is the one decoded from the
        // unit, both found by the same number.
        const CFunction* before = Canvas().FindNode(number);
        const CFunction* after = back.FindNode(number);
        ASSERT_NE(before, nullptr);
        ASSERT_NE(after, nullptr) << "node " << number << " did not reach the unit";
        EXPECT_EQ(after->m_kind, before->m_kind);
        // Both tables are indexed by m_kind and list entry numbers. A menu starts with 0, 10 and
        // 12 shown and comes back with 12 alone; a password node starts with 5, 6 and 7 and comes
        // back with 6 and 7.
        static const std::vector<int> kStarts[] = {{0, 10, 12}, {5}, {5}, {7}, {5, 6, 7}};
        static const std::vector<int> kKept[] = {{12}, {}, {}, {}, {6, 7}};  // the reactions hold an operation
        std::vector<int> shownBefore, shownAfter;
        for (int e = 0; e < customservice::kEntries; ++e) {
            const customservice::FunctionEntry& entry = before->m_entries[static_cast<std::size_t>(e)];
            if (entry.shown) {
                shownBefore.push_back(e);
                // An entry without an addition shows its bare caption; assigning an operation is
                // what makes label and caption differ.
                EXPECT_EQ(entry.label, entry.caption) << "node " << number << " entry " << e;
            }
            if (after->m_entries[static_cast<std::size_t>(e)].shown) shownAfter.push_back(e);
        }
        EXPECT_EQ(shownBefore, kStarts[before->m_kind]) << "node " << number << " (kind " << before->m_kind << ")";
        EXPECT_EQ(shownAfter, kKept[before->m_kind]) << "node " << number << " (kind " << before->m_kind << ")";
    }
}

// Insert mode takes every press of the console: a press outside the canvas
// (on the service list, on the canvas's scroll bar) ends it and does nothing
// else; the next press on the canvas places no node.
TEST_F(CallFlowInProcess, APressOutsideTheCanvasEndsInsertModeAndPlacesNothing) {
    ASSERT_NO_FATAL_FAILURE(ShowCustomServiceTab());
    QWidget* top = canvasWidget->window();
    // pressAt sends its events to the native window, which exists only once the widget has been
    // shown.
    ASSERT_NE(top->windowHandle(), nullptr);
    QTreeWidget* list = tab->serviceList();
    ASSERT_GT(list->topLevelItemCount(), 1);
    QScrollBar* bar = canvasWidget->findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);
    // Presses as the window system delivers them, to whichever widget has the mouse.
    auto pressAt = [&](QWidget* w, QPoint at) {
        // Sending the click to the window instead of the widget lets Qt choose the receiver,
        // including a widget that has grabbed the mouse. Insert mode depends on that; a click sent
        // straight to the list would go around it.
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, at));
        QApplication::processEvents();
    };
    QListWidget* kinds = tab->kindList();
    struct Case {
        const char* where;
        QWidget* widget;
        QPoint at;
    };
    QTreeWidgetItem* row = list->topLevelItem(1);
    // Comes before the cases are built, because they store the row's rectangle and a later scroll
    // would make it point at another row.
    list->scrollToItem(row);
    const Case cases[] = {
        {"the service list", list->viewport(), list->visualItemRect(row).center()},
        {"the scroll bar", bar, bar->rect().center()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // Starts from an empty selection, so that a selected row after the press can come only
        // from the press itself.
        list->clearSelection();
        const std::size_t nodes = Canvas().Nodes().size();
        const int barValue = bar->value();
        pressAt(kinds->viewport(), kinds->visualItemRect(kinds->item(customservice::kNodeDay)).center());
        ASSERT_TRUE(Canvas().InsertMode());
        pressAt(c.widget, c.at);
        EXPECT_FALSE(Canvas().InsertMode());
        EXPECT_TRUE(list->selectedItems().isEmpty()) << "the press reached the list";
        EXPECT_EQ(bar->value(), barValue) << "the press reached the scroll bar";
        // A grab left behind would keep drawing later presses to its holder, and the rest of the
        // console would stop answering the mouse.
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        // Checks that insert mode ended for good: this press on the canvas must count as an
        // ordinary one and add no node.
        pressAt(canvasWidget, {20, 20});
        EXPECT_EQ(Canvas().Nodes().size(), nodes);
        // Out of insert mode the list takes its presses again.
        pressAt(c.widget, c.at);
        // The counterpart to the check above: the same press now selects the row, so its earlier
        // lack of effect came from insert mode and not from a point that misses.
        if (c.widget == list->viewport()) EXPECT_EQ(list->selectedItems().size(), 1);
    }
    // A right press ends insert mode too; its menu opens and takes the mouse.
    pressAt(kinds->viewport(), kinds->visualItemRect(kinds->item(customservice::kNodeDay)).center());
    ASSERT_TRUE(Canvas().InsertMode());
    // Command 0 stands for none of the menu's entries, so the menu is opened and looked at without
    // anything being chosen.
    const programtest::TrackedMenu shown = programtest::ChooseFromContextMenu(
        [&] { QTest::mousePress(canvasWidget, Qt::RightButton, {}, {20, 20}); }, 0);
    QTest::mouseRelease(canvasWidget, Qt::RightButton, {}, {20, 20});
    EXPECT_TRUE(shown.tracked);
    EXPECT_FALSE(Canvas().InsertMode());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(CallFlowInProcess, TheDebugSwitchShowsTheOutsideTransferCountOnApply) {
    const std::string settings =
        std::string("Software\\") + radurad::kAppRegistryRoot + "\\" + radurad::kAppName + "\\Settings";
    // Runs with the switch off first, then on, in the same open page. The second pass must show
    // the box although the page was built while the switch was off, so the setting has to be read
    // at Apply.
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        platform::RegKey key;
        ASSERT_EQ(platform::RegKey::open(platform::RegRoot::CurrentUser, settings, key, true), platform::RegResult::Ok);
        ASSERT_EQ(key.setDword("EnableCustomServiceDebug", on ? 1 : 0), platform::RegResult::Ok);
        if (!tab) ASSERT_NO_FATAL_FAILURE(ShowCustomServiceTab());
        const std::size_t before = Boxes().size();
        // Queued only for the pass that expects the box. In the other pass the handler would stay
        // waiting and answer some later dialog.
        if (on) OnNextModal([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
        ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
        ASSERT_TRUE(WaitIdle());
        const std::optional<unitsim::Bytes> outside = Unit().table(15);
        ASSERT_TRUE(outside);
        constexpr std::size_t kEntry = customservice::kOutsideEntrySize;
        int used = 0;
        // An entry of nothing but 0xFF bytes counts as free, and one different byte makes it used.
        // Of three entries with the middle one blank, two are counted. A remainder shorter than
        // one entry is not looked at.
        for (std::size_t at = 0; at + kEntry <= outside->size(); at += kEntry)
            if (std::any_of(outside->begin() + static_cast<std::ptrdiff_t>(at),
                            outside->begin() + static_cast<std::ptrdiff_t>(at + kEntry),
                            [](uint8_t b) { return b != 0xFF; }))
                ++used;
        const std::vector<std::string> boxes = Boxes();
        if (!on) {
            EXPECT_EQ(boxes.size(), before);
            continue;
        }
        ASSERT_GT(boxes.size(), before);
        // The list of boxes only grows, so the index taken before Apply is the first box that
        // Apply showed. With two boxes before, it is boxes[2].
        EXPECT_EQ(boxes[before], "Number of Transfer to Outside = " + std::to_string(used));
        EXPECT_GT(used, 0) << "the realistic unit transfers to outside numbers";
        ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
        ASSERT_TRUE(WaitIdle());
    }
    // Takes the value out again, so that the switch does not stay on for what runs after this
    // test. If the key cannot be opened there is nothing to delete.
    platform::RegKey key;
    if (platform::RegKey::open(platform::RegRoot::CurrentUser, settings, key, false) == platform::RegResult::Ok)
        key.deleteValue("EnableCustomServiceDebug");
}

// A right press on a node opens its menu through the popup tracking, with the
// texts of its menu section; Delete there removes the node.
TEST_F(CallFlowInProcess, TheNodeMenuIsTrackedAndDeletesTheNode) {
    ASSERT_NO_FATAL_FAILURE(ShowCustomServiceTab());
    Canvas().HScroll(CEditorWnd::Scroll::ThumbTrack, 2000);
    Canvas().VScroll(CEditorWnd::Scroll::ThumbTrack, 2000);
    canvasWidget->Invalidate();
    const std::size_t before = Canvas().Nodes().size();
    ASSERT_NO_FATAL_FAILURE(PlaceNode(customservice::kNodeMenu, {40, 40}));
    const int node = Newest();
    // Used only to work out where to press. The menu's command deletes this node, so afterwards it
    // is looked up by number and the pointer is left alone.
    const CFunction* f = Canvas().FindNode(node);
    ASSERT_NE(f, nullptr);
    const QPoint on = Client({f->m_box.left + 3, f->m_box.top + 3});
    const programtest::TrackedMenu shown = programtest::ChooseFromContextMenu(
        [&] { QTest::mousePress(canvasWidget, Qt::RightButton, {}, on); }, 32880);
    QTest::mouseRelease(canvasWidget, Qt::RightButton, {}, on);
    ASSERT_TRUE(shown.tracked) << "the node menu is not tracked";
    // The position in this list is also the number of the text in the menu's section: 32877 is
    // compared with text 0 and 32950 with text 5. A new command in the middle therefore moves the
    // texts of those behind it.
    const std::vector<int> order = {32877, 32878, 32879, 32880, 32881, 32950};
    ASSERT_EQ(shown.commands, order);
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(shown.texts.at(order[i]).toStdString(), radurad::TS("MENU.IDR_MENU_FUNCTION", std::to_string(i)))
            << i;
    EXPECT_TRUE(shown.enabled.at(32880));
    EXPECT_TRUE(shown.enabled.at(32950));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Canvas().FindNode(node), nullptr);
    EXPECT_EQ(Canvas().Nodes().size(), before);
    // Once the command is done the widget must let go of its menu, or it would still point to one
    // that has closed.
    EXPECT_EQ(canvasWidget->ContextMenu(), nullptr);
}

// The node menu's Copy takes the node; Paste on empty canvas places an
// unlinked copy with the smallest free number at the press. Properties
// chosen from the menu discards the copies (Paste stays offered and adds
// nothing); a double-click on the node keeps them.
TEST_F(CallFlowInProcess, PropertiesFromTheMenuDiscardTheCopiesADoubleClickKeepsThem) {
    ASSERT_NO_FATAL_FAILURE(ShowCustomServiceTab());
    Canvas().HScroll(CEditorWnd::Scroll::ThumbTrack, 2000);
    Canvas().VScroll(CEditorWnd::Scroll::ThumbTrack, 2000);
    canvasWidget->Invalidate();
    ASSERT_NO_FATAL_FAILURE(PlaceNode(customservice::kNodeDay, {40, 40}));
    const int node = Newest();
    const CFunction* f = Canvas().FindNode(node);
    ASSERT_NE(f, nullptr);
    const QPoint on = Client({f->m_box.left + 3, f->m_box.top + 3});
    // Lies clear of the node placed at 40, 40, so a right press here opens the menu for empty
    // canvas and gives the paste its position.
    const QPoint blank{300, 300};
    // Opens the menu at a point, runs one command and releases the button. The returned flags
    // describe the menu as it opened, before the command took effect, so a paste reports Paste as
    // still enabled.
    auto choose = [&](QPoint at, int command) {
        const programtest::TrackedMenu shown = programtest::ChooseFromContextMenu(
            [&] { QTest::mousePress(canvasWidget, Qt::RightButton, {}, at); }, command);
        QTest::mouseRelease(canvasWidget, Qt::RightButton, {}, at);
        EXPECT_TRUE(shown.tracked);
        return shown;
    };
    constexpr int kCopy = 32878, kPaste = 32879, kProperties = 32881;
    struct Case {
        const char* how;
        bool fromMenu;
        // How many nodes the paste must add after the page was opened in this way.
        std::size_t pasted;
    };
    const Case cases[] = {{"a double-click", false, 1}, {"the menu's Properties", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // A fresh copy at the start of each case, so the second does not depend on whether the
        // first has used its copy up.
        EXPECT_TRUE(choose(on, kCopy).enabled.at(kCopy));
        bool sheet = false;
        OnNextModal([&](QWidget* w) {
            // Records that the dialog really was the node's page. Rejecting it leaves the node
            // unedited, so the two cases differ only in how the page was opened.
            sheet = w->findChild<customservice::CallFlowNodePage*>() != nullptr;
            static_cast<QDialog*>(w)->reject();
        });
        if (c.fromMenu)
            choose(on, kProperties);
        else
            QTest::mouseDClick(canvasWidget, Qt::LeftButton, {}, on);
        ASSERT_TRUE(WaitIdle());
        EXPECT_TRUE(sheet);
        const std::size_t before = Canvas().Nodes().size();
        int smallestFree = 1;
        while (Canvas().FindNode(smallestFree)) ++smallestFree;
        const programtest::TrackedMenu menu = choose(blank, kPaste);
        ASSERT_TRUE(WaitIdle());
        EXPECT_TRUE(menu.enabled.at(kPaste)) << "Paste is offered until a paste";
        ASSERT_EQ(Canvas().Nodes().size(), before + c.pasted);
        if (c.pasted == 0) continue;
        const CFunction* copy = Canvas().FindNode(smallestFree);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->m_kind, customservice::kNodeDay);
        const Point at = Canvas().ToClient({copy->m_box.left, copy->m_box.top});
        // The horizontal and vertical distances are added. A copy whose corner lands at 302, 299
        // is 2 + 1 = 3 away from the press and passes; one at 303, 302 is 5 away and fails.
        EXPECT_LE(std::abs(at.x - blank.x()) + std::abs(at.y - blank.y()), 4) << "placed at the press";
        EXPECT_EQ(Canvas().Selection(), std::vector<int>{smallestFree});
        // Pasted once per Copy.
        EXPECT_FALSE(choose(blank, 0).enabled.at(kPaste));
    }
}

// The column titles a grid shows, in order.
std::vector<std::string> ColumnTitles(controls::CGridListCtrl* view) {
    // A missing grid gives an empty list instead of a crash. Kinds without a period grid can
    // therefore be compared with the empty entries of periodTitles like the others.
    std::vector<std::string> titles;
    if (!view || !view->model()) return titles;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        titles.push_back(view->model()->headerData(c, Qt::Horizontal).toString().toStdString());
    return titles;
}

// Looks the texts up when called, so the expected titles follow the language in use rather than
// fixed words.
std::vector<std::string> Texts(std::initializer_list<const char*> keys) {
    std::vector<std::string> texts;
    for (const char* key : keys) texts.push_back(schema::GetTranslatedText(key));
    return texts;
}

TEST_F(CallFlowInProcess, EveryNodePageShowsItsRows) {
    ASSERT_NO_FATAL_FAILURE(ShowCustomServiceTab());
    // This array and the two title tables below are indexed by node kind. A change in the order of
    // the kinds has to be made in all three.
    const char* names[] = {"menu_page", "date_page", "time_page", "day_page", "password_page"};
    // Each kind's column titles: the operation grid, then the period grid.
    const std::vector<std::string> operationTitles[] = {
        Texts({"IDMessageMenuAndTransferPageCpp00", "IDMessageMenuAndTransferPageCpp01",
               "IDMessageMenuAndTransferPageCpp02"}),
        Texts({"IDMessageDatePageCpp00", "IDMessageDatePageCpp01", "IDMessageDatePageCpp02"}),
        Texts({"IDTimePage.cpp.Period", "IDTimePage.cpp.AssignedOperation", "IDTimePage.cpp.Value"}),
        Texts({"IDMessageDayPageCpp00", "IDMessageDayPageCpp01", "IDMessageDayPageCpp02"}),
        Texts({"IDNewMessagePasswordPage00", "IDCallFlowColumnPassword", "IDNewMessagePasswordPage01",
               "IDNewMessagePasswordPage02"})};
    const std::vector<std::string> periodTitles[] = {
        {},
        Texts({"IDMessageDatePageCpp00", "IDMessageDatePageCpp03", "IDMessageDatePageCpp04", "IDMessageDatePageCpp05"}),
        Texts({"IDTimePage.cpp.Period", "IDTimePage.cpp.Name", "IDTimePage.cpp.From", "IDTimePage.cpp.To"}),
        {},
        {}};
    for (int kind = 0; kind < 5; ++kind) {
        // The node stands alone and never joins the canvas. The factory expects the kind used in
        // the unit's records, so the editor's kind is translated first.
        auto node = customservice::MakeFunctionForRecordKind(CFunction::RecordKindOf(kind), 50);
        const std::string nameBefore = node->m_name;
        OnNextModal([&, kind](QWidget* w) {
            auto* page = w->findChild<customservice::CallFlowNodePage*>();
            ASSERT_NE(page, nullptr);
            EXPECT_GT(page->operationGrid()->Grid()->GetItemCount(), 0);
            EXPECT_EQ(page->periodGrid() != nullptr,
                      kind == customservice::kNodeDate || kind == customservice::kNodeTime);
            EXPECT_EQ(ColumnTitles(page->operationGrid()), operationTitles[kind]) << names[kind];
            EXPECT_EQ(ColumnTitles(page->periodGrid()), periodTitles[kind]) << names[kind];
            // Changes a field before cancelling. The name compared after the dialog closes shows
            // that edits stay in the page until it is accepted.
            page->nameEdit()->setText("changed");
            Grab(w, names[kind]);
            static_cast<QDialog*>(w)->reject();
        });
        customservice::RunCallFlowNodeSheet(canvasWidget, *node, "sheet", {}, nullptr);
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(node->m_name, nameBefore) << "cancel keeps the node";
    }
}

}  // namespace

namespace {

// The mailbox numbers that the flow's transfers to a mailbox name, by label.
std::vector<std::string> MailboxParameters(const customservice::CEditorWnd& canvas) {
    // Works on the label text: for "1:Mailbox:204" the search finds position 1, and 1 + 7 + 2 = 10
    // is where "204" begins. The colons on both sides keep a caption that merely contains the word
    // from matching. A mailbox used twice is returned twice, which the counts in the test below
    // rely on.
    const std::string toMailbox = customservice::CNodePageLogic::OperationTexts()[0];
    std::vector<std::string> found;
    for (const auto& node : canvas.Nodes())
        for (const auto& e : node->m_entries) {
            // An entry that is not shown may still carry a label, and that one is no part of the
            // flow.
            if (!e.shown) continue;
            const std::size_t op = e.label.find(":" + toMailbox + ":");
            if (op != std::string::npos) found.push_back(e.label.substr(op + toMailbox.size() + 2));
        }
    return found;
}

TEST_F(CallFlowInProcess, FollowsDeletedAndLengthenedMailboxes) {
    ASSERT_NO_FATAL_FAILURE(ShowCustomServiceTab());
    const std::vector<std::string> before = MailboxParameters(Canvas());
    ASSERT_FALSE(before.empty()) << "the realistic unit's flow sends callers to mailboxes";
    const std::string gone = before.front();
    // Where the flow sends callers to that mailbox: node, entry and the label's head.
    struct Reset {
        int node, entry;
        std::string head;
    };
    std::vector<Reset> resets;
    const std::string toMailbox = customservice::CNodePageLogic::OperationTexts()[0];
    // Collected before the reset, because the reset rewrites the labels from which node, entry and
    // head are read.
    for (const auto& node : Canvas().Nodes())
        for (int i = 0; i < customservice::kEntries; ++i) {
            const std::string& label = node->m_entries[static_cast<std::size_t>(i)].label;
            const std::size_t op = label.find(":" + toMailbox + ":" + gone);
            // The match must reach the end of the label, so a shorter number does not match a
            // longer one. Looking for 20 in "1:Mailbox:204" gives 1 + 7 + 2 + 2 = 12, but the
            // label has 13 characters.
            if (op != std::string::npos && op + toMailbox.size() + 2 + gone.size() == label.size())
                resets.push_back({node->m_number, i, label.substr(0, label.find(':'))});
        }
    ASSERT_FALSE(resets.empty());
    // The drawing's own reset (the page's way when the drawing cannot be
    // encoded): a freed key shows its key alone and is no key any more, a
    // freed reaction beside the grid its name, a freed row its caption; a
    // kept operation is reset.
    ASSERT_TRUE(Canvas().ResetMailboxOperations({static_cast<uint32_t>(std::stoul(gone))}));
    for (const Reset& r : resets) {
        CFunction* node = Canvas().FindNode(r.node);
        ASSERT_NE(node, nullptr);
        const auto& e = node->m_entries[static_cast<std::size_t>(r.entry)];
        const bool menu = node->m_kind == customservice::kNodeMenu;
        // Reactions have no row in the grid: entry 12 of a menu, entries 6 and 7 of a password
        // node. Their operations sit in fields of their own, so the checks below must not look for
        // them in m_rows.
        const bool aside = (menu && r.entry == 12) || (node->m_kind == customservice::kNodePassword && r.entry >= 6);
        // The text depends on the place. A menu's entry 0, entry 10 and remaining keys have three
        // different texts, filled with the part of the old label before its first colon; other
        // nodes use the caption, and reactions a fixed text.
        std::string expected;
        if (aside)
            expected = schema::GetTranslatedText("IDMessageTabCustomServicePage_15");
        else if (menu)
            expected = schema::FormatTranslatedText(r.entry == 0    ? "IDMessageTabCustomServicePage_16"
                                                    : r.entry == 10 ? "IDMessageTabCustomServicePage_17"
                                                                    : "IDMessageTabCustomServicePage_18",
                                                    {r.head});
        else
            expected = schema::FormatTranslatedText("IDMessageTabCustomServicePage_16", {e.caption});
        EXPECT_EQ(e.label, expected) << "node " << r.node << " entry " << r.entry;
        EXPECT_EQ(e.linked, 0);
        if (menu && !aside) EXPECT_EQ(e.shown, 0) << "node " << r.node << " key " << r.entry;
        if (!menu || aside) {
            // The casts to the concrete node types rest on m_kind, which was tested when aside was
            // set. Another kind never reaches them and reads its operation from its grid row.
            const auto& op = aside ? (menu ? static_cast<customservice::CMenuTransferFunction*>(node)->m_noInputOperation
                                    : r.entry == 6
                                        ? static_cast<customservice::CPasswordFunction*>(node)->m_noInputOperation
                                        : static_cast<customservice::CPasswordFunction*>(node)->m_failureOperation)
                                   : node->m_rows[static_cast<std::size_t>(r.entry)].operation;
            EXPECT_EQ(op, schema::GetTranslatedText("IDMessageTabCustomServicePage_14"));
        }
    }
    // What the page hands on no longer names the mailbox.
    std::vector<unsigned char> table(customservice::kTableSize, 0xFF), outside(customservice::kOutsideTableSize, 0xFF);
    // Encoding has to succeed after the reset as well: a flow with freed entries is still one that
    // can go to the unit.
    ASSERT_TRUE(Canvas().EncodeCustomServices(table, outside).ok());
    customservice::CCustomServiceEditor check;
    ASSERT_TRUE(check.DecodeCustomServices(table, outside));
    EXPECT_EQ(std::count_if(check.Nodes().begin(), check.Nodes().end(),
                            [&](const auto& node) {
                                return std::any_of(node->m_entries.begin(), node->m_entries.end(), [&](const auto& e) {
                                    return e.label.find(":" + toMailbox + ":" + gone) != std::string::npos;
                                });
                            }),
              0);
    const std::vector<std::string> after = MailboxParameters(Canvas());
    EXPECT_EQ(std::count(after.begin(), after.end(), gone), 0);
    // Freed transfers are taken off one by one, not per mailbox. With 204, 204 and 310 before and
    // 204 gone, 3 - 2 = 1 must be left.
    EXPECT_EQ(after.size(), before.size() - static_cast<std::size_t>(std::count(before.begin(), before.end(), gone)));
    // Freeing operations removes no service, so list and canvas must still agree in number.
    EXPECT_EQ(tab->serviceList()->topLevelItemCount(), static_cast<int>(Canvas().Nodes().size()));
    // The second half needs another mailbox to delete. If the flow used just the one, the test
    // ends here without failing.
    if (after.empty()) return;

    // The page's way: the flow goes through the unit's record form and is
    // drawn again from it, so every node shows what its encoding (the
    // unit's table) holds.
    const std::string second = after.front();
    tab->RemoveMailboxes({static_cast<uint32_t>(std::stoul(second))});
    // Both buffers still hold the first encoding. They are blanked so that nothing of it can pass
    // for output of the second.
    std::fill(table.begin(), table.end(), 0xFF);
    std::fill(outside.begin(), outside.end(), 0xFF);
    ASSERT_TRUE(Canvas().EncodeCustomServices(table, outside).ok());
    customservice::CCustomServiceEditor held;
    ASSERT_TRUE(held.DecodeCustomServices(table, outside));
    // Equal counts are needed first: the loop looks up only the canvas's nodes and would not
    // notice an extra one in the tables.
    ASSERT_EQ(held.Nodes().size(), Canvas().Nodes().size());
    for (const auto& node : Canvas().Nodes()) {
        const CFunction* unit = held.FindNode(node->m_number);
        ASSERT_NE(unit, nullptr);
        for (std::size_t e = 0; e < node->m_entries.size(); ++e) {
            EXPECT_EQ(node->m_entries[e].shown, unit->m_entries[e].shown) << node->m_number << "/" << e;
            EXPECT_EQ(node->m_entries[e].label, unit->m_entries[e].label) << node->m_number << "/" << e;
        }
    }
    const std::vector<std::string> left = MailboxParameters(Canvas());
    EXPECT_EQ(std::count(left.begin(), left.end(), second), 0);
    EXPECT_EQ(tab->serviceList()->topLevelItemCount(), static_cast<int>(Canvas().Nodes().size()));
    const std::size_t length = after.front().size();
    // The argument is the new length, not the number of digits to add: with mailboxes of 3 digits
    // it is 4, and the numbers named in the flow must then have 4 digits.
    tab->ExtendMailboxNumbers(static_cast<int>(length) + 1);
    for (const std::string& number : MailboxParameters(Canvas())) EXPECT_EQ(number.size(), length + 1) << number;
}

}  // namespace

namespace {

TEST_F(CallFlowInProcess, TheListsShowTheirKindsAndHeadings) {
    ASSERT_NO_FATAL_FAILURE(ShowCustomServiceTab());
    const char* const kinds[] = {"IDMessageTabCustomServicePage_02", "IDMessageTabCustomServicePage_03",
                                 "IDMessageTabCustomServicePage_04", "IDMessageTabCustomServicePage_05",
                                 "IDMessageTabCustomServicePage_06"};
    // Row k must be kind k, since PlaceNode picks a kind by its row in this list.
    ASSERT_EQ(tab->kindList()->count(), 5);
    for (int k = 0; k < 5; ++k) {
        // Asked first, because two empty texts would compare equal and hide a missing translation.
        EXPECT_FALSE(schema::GetTranslatedText(kinds[k]).empty()) << kinds[k];
        EXPECT_EQ(tab->kindList()->item(k)->text().toStdString(), schema::GetTranslatedText(kinds[k])) << k;
    }
    EXPECT_EQ(tab->serviceList()->headerItem()->text(1).toStdString(),
              schema::GetTranslatedText("IDMessageTabCustomServicePage_01"));
}

TEST_F(CallFlowInProcess, SearchListAndEditButtonFollowTheCanvas) {
    ASSERT_NO_FATAL_FAILURE(ShowCustomServiceTab());
    ASSERT_GE(Canvas().Nodes().size(), 2u);
    const int first = Canvas().Nodes()[0]->m_number;
    const int second = Canvas().Nodes()[1]->m_number;
    // Text set without the keyboard selects nothing; the page follows the
    // field at the next key release, whatever the key.
    const std::vector<int> before = Canvas().Selection();
    tab->searchEdit()->setText(QString::number(first));
    EXPECT_EQ(Canvas().Selection(), before);
    // Shift enters no character, so the selection can come only from the key release making the
    // page read the field again.
    QTest::keyRelease(tab->searchEdit(), Qt::Key_Shift);
    EXPECT_EQ(Canvas().Selection(), std::vector<int>{first});
    // Without this the typed digits would join the old ones: 7 after 12 would be looked up as 127.
    tab->searchEdit()->clear();
    // Typing a number selects its row and node; Enter centres the node.
    QTest::keyClicks(tab->searchEdit(), QString::number(second));
    EXPECT_EQ(Canvas().Selection(), std::vector<int>{second});
    QTest::keyClick(tab->searchEdit(), Qt::Key_Return);
    const customservice::Rect box = Canvas().FindNode(second)->m_box;
    const QPoint centre = Client({(box.left + box.right) / 2, (box.top + box.bottom) / 2});
    // Asks only that the middle of the node lies within the view, not that it is exactly centred.
    // That also holds for a node near the canvas edge, where scrolling stops early.
    EXPECT_TRUE(QRect(0, 0, Canvas().ClientWidth(), Canvas().ClientHeight()).contains(centre));
    ASSERT_EQ(tab->serviceList()->selectedItems().size(), 1);
    EXPECT_EQ(tab->serviceList()->selectedItems().front()->text(0), QString::number(second));
    // A click in the list selects the nodes of the selected rows.
    tab->serviceList()->clearSelection();
    for (int i = 0; i < tab->serviceList()->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tab->serviceList()->topLevelItem(i);
        if (item->text(0).toInt() == first) {
            const QRect r = tab->serviceList()->visualItemRect(item);
            QTest::mouseClick(tab->serviceList()->viewport(), Qt::LeftButton, {}, r.center());
        }
    }
    EXPECT_EQ(Canvas().Selection(), std::vector<int>{first});
    // The click gave the keyboard focus to the list, so the node is drawn in the colour for a
    // selection whose canvas is without focus.
    EXPECT_EQ(Canvas().FindNode(first)->m_fillColour, customservice::canvascolour::kSelectedUnfocused[0]);
    // Edit opens the selected node's page; with two selected it says why not.
    OnNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    QTest::mouseClick(tab->editButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    // The second argument false keeps the present selection, so this adds a second node beside the
    // first.
    Canvas().SelectNode(second, false);
    // This time the handler answers the message box, which opens in place of the page because one
    // page cannot show two nodes.
    OnNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    QTest::mouseClick(tab->editButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    // Must hold before back() is called, which has no meaning for an empty list.
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back(), schema::GetTranslatedText("IDMsgTabCustomServicePage_cpp1"));
}

}  // namespace
