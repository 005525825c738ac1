// The dialogs the pages open from their trees' links and their buttons, in
// the real console against the simulated unit: the alternate extensions of
// the service settings' parameters tab, the operator mailbox link, the time
// frames of a port and trunk service group, and the default mailbox of the
// add-range dialog. What they edit is applied and read back from the unit.
#include "console/controls/qt/page_tab_ctrl.h"
#include "console/shell/qt/sec_tab_ctrl.h"
#include "console/schema/schema_text.h"
#include "tests/console/program/inprocess_console.h"
#include "tests/console/program/tree_keys.h"
#include "tests/support/qt_menus.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenuBar>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QToolButton>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QWheelEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/hyperlink.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/controls/qt/time_entry_edit.h"
#include "console/document/table_groups.h"
#include "console/editors/groups/group_pages.h"
#include "console/editors/groups/qt/group_tabs.h"
#include "console/editors/prompts/qt/play_dialog.h"
#include "console/editors/system/qt/system_parameter_page_widget.h"
#include "console/tables/default_mailbox.h"
#include "console/tables/mailbox_list.h"
#include "console/editors/mailboxes/qt/mailbox_sheet.h"
#include "console/editors/mailboxes/qt/mbx_dialogs_qt.h"
#include "console/editors/mailboxes/qt/mbx_editor_widget.h"
#include "console/editors/ports/qt/port_trunk_page_widget.h"
#include "console/editors/ports/trunk_port_params.h"
#include "console/tables/holidays.h"
#include "console/controls/models/grid_model.h"
#include "console/controls/qt/grid_view.h"
#include "console/editors/settingspages/qt/service_settings_widget.h"
#include "console/editors/timeframes/qt/time_diagram_widget.h"
#include "console/editors/timeframes/qt/time_frame_dialog.h"
#include "console/controls/qt/folder_chooser.h"
#include "console/shell/commands.h"
#include "console/shell/qt/vm_property_sheet.h"
#include "console/trace/qt/command_dialog.h"
#include "tests/console/program/context_menu_choice.h"
#include "tests/console/program/help_recorder.h"
#include "console/common/sheet_placement.h"
#include "console/common/shell_text.h"
#include "console/text/text_lookup.h"
#include "core/codec/diagram.h"
#include "core/codec/encoderdecoder.h"
#include "core/codec/servicegroup.h"
#include "core/codec/timeframe.h"
#include "outside/templates/memstream.h"
#include "tools/unitsim/data/realistic_unit.h"
#include "tools/unitsim/handlers_maintenance.h"

namespace {

using unitsim::Bytes;

// Fixture shared by the tests below. Its helpers sit at two ends: DoubleClick, ClickLink, PressOk
// and TypeValue drive the widgets as a user would, while UnitAdmin reads the table the simulator
// holds, past the console's own document. A typical test decodes the table, edits through a
// dialog, presses Apply, waits for the exchange to end and decodes the table again.
class console_programPageLinks : public programtest::InProcessConsole {
protected:
    // The closed-day fixture overrides this and calls it first, so an override that leaves the
    // call out runs without the maintenance handlers.
    void PrepareUnit(unitsim::Simulator& unit) override { m_maintenance = unitsim::installMaintenanceHandlers(unit); }
    // Holds whatever the installer returned until the fixture goes. A shared_ptr<void> keeps the
    // deleter of the real type, so the owner needs no knowledge of it; as a member of the derived
    // class it is released before the console base is destroyed.
    std::shared_ptr<void> m_maintenance;

    // Takes a new copy of the table at every call, so a test has to call it again after an Apply
    // to see what was written. A unit without the table yields an image of zeros, not a null
    // pointer.
    std::unique_ptr<_ADMIEX> UnitAdmin() {
        const Bytes table = Unit().table(radurad::unit_table::kAdministration).value_or(Bytes{});
        auto admi = std::make_unique<_ADMIEX>();
        // Cleared first because the copy below may not fill the image: a table of 100 bytes sets
        // the first 100 and the rest must read as 0. A table longer than the image is cut to the
        // image's size.
        std::memset(admi.get(), 0, sizeof(_ADMIEX));
        std::memcpy(admi->image, table.data(), std::min(table.size(), sizeof admi->image));
        // Set by hand, since the copy fills the image alone. It is the same number as kLayout in
        // the closed-day fixture, which works out the places of the group records from it, so the
        // two have to change together.
        admi->version = 10;
        return admi;
    }

    // Returns an invalid index when no item carries the id, which is why callers check isValid()
    // before they select it. Nodes without a parameter descriptor are passed over before their id
    // is asked for.
    static QModelIndex ItemOfId(controls::CParametersTreeModel& model, int32_t id) {
        QModelIndex found;
        model.ForEachItem(QModelIndex(), [&](const QModelIndex& item, CParametersNode* node) {
            if (node && node->GetParameterDescriptor() && (*node)->GetID() == id) {
                found = item;
                return false;
            }
            return true;
        });
        return found;
    }

    // A double click on the item, as on a link item of the tree.
    static void DoubleClick(controls::CParametersTreeCtrl& tree, const QModelIndex& item) {
        // The item has to be in view first: the click goes to a point of the viewport, and the
        // rectangle of an item scrolled out of it lies where no click can land.
        tree.scrollTo(item);
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(item).center());
    }

    // A click on a link (the text starts at its left edge).
    static void ClickLink(QWidget* link) {
        // A click at the centre could miss the text of a link that is wider than its words, so the
        // point lies six pixels from the left edge and at half the height.
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(6, link->height() / 2));
    }

    // Goes through the button and not through accept(), so the dialog's own checks run and may
    // keep it open, as the log folder dialog does for a missing folder. A dialog without a button
    // box fails the test here, but only this helper returns early.
    static void PressOk(QWidget* dialog) {
        auto* box = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }

    // Types a value into an item's editor as the user does.
    static bool TypeValue(controls::CParametersTreeCtrl& tree, const QModelIndex& item, const QString& value) {
        // Answers false when the item opens no line editor. The default mailbox test relies on
        // that to show that a field is locked, so false is not always a failure.
        tree.scrollTo(item);
        tree.setCurrentIndex(item);
        QApplication::processEvents();
        // Selecting the item may already have opened its editor; one is asked for only if none is
        // open.
        if (!tree.OpenEditor()) tree.ShowEditor(item);
        auto* editor = qobject_cast<QLineEdit*>(tree.OpenEditor());
        if (!editor) return false;
        editor->selectAll();
        // The selected text is replaced by the first key typed. An empty value types no key at
        // all, so Delete has to clear the old text.
        if (value.isEmpty()) QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, value);
        // Return commits the text, and the events are handled before returning so that the caller
        // can read the model at once.
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        return true;
    }
};

// ---------------------------------------------------------------- service settings

TEST_F(console_programPageLinks, AlternateExtensionsAreEditedFromTheParametersTabAndReachTheUnit) {
    // The dialog is opened twice from the same item, first cancelled and then accepted, so the
    // mark on the page can only come from the accepted edit.
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    auto* page = dynamic_cast<settingspages::ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    page->SubTabs()->ActivateTab(2);
    controls::CParametersTreeCtrl& tree = *page->ParameterTree();
    controls::CParametersTreeModel& model = *tree.TreeModel();
    const QModelIndex item = model.FindItemByPath("IDAutAttendant|IDAlternateExtension");
    ASSERT_TRUE(item.isValid());
    tree.expand(item.parent());
    // The unit's list before the edit is the baseline, so the test does not depend on how many
    // extensions the simulated unit starts with. The decoded settings live only in the block
    // below; the strings outlast them.
    std::vector<std::string> before;
    {
        CServiceSettings unit;
        ASSERT_EQ(unit.DecodeTree(&Document()->Groups().Codec(), UnitAdmin().get()), 1);
        ASSERT_TRUE(groups::ReadAlternateExtensions(&unit.GetTree(), before));
    }

    // Cancel first: nothing changes, the page stays unmarked.
    bool cancelled = false;
    // The answer is registered before the double click that opens the dialog, since a modal dialog
    // runs its own event loop and the test may not get control back while it is open.
    OnModal<mailboxes::CAlternateExtensionsDialog>([&](mailboxes::CAlternateExtensionsDialog* dialog) {
        cancelled = true;
        EXPECT_TRUE(testsupport::ClickDialogButton(dialog, QDialogButtonBox::RejectRole));
    });
    DoubleClick(tree, item);
    ASSERT_TRUE(WaitFor([&] { return cancelled; }, 10000));
    // Only bit 0x10 of the group's flags is looked at. It has to be clear after the Cancel and set
    // after the accepted edit further down; other bits are left out of both checks.
    EXPECT_EQ(Document()->GroupDirty(radurad::group::kServiceSettings) & 0x10, 0u);

    // Then an extension added with the tool bar's Add.
    bool added = false;
    OnModal<mailboxes::CAlternateExtensionsDialog>([&](mailboxes::CAlternateExtensionsDialog* dialog) {
        EXPECT_EQ(dialog->List()->topLevelItemCount(), static_cast<int>(before.size()));
        // Registered from inside the outer handler because this second dialog opens from the first
        // one's tool bar. By the time the tool bar click returns it has been accepted, which the
        // row count checked right after it depends on.
        OnModal<mailboxes::CEditExtensionDialog>([&](mailboxes::CEditExtensionDialog* edit) {
            QTest::keyClicks(edit->Edit(), "48765");
            EXPECT_EQ(edit->Edit()->text(), "48765");  // five characters at most
            PressOk(edit);
        });
        EXPECT_TRUE(testsupport::ClickToolBarItem(dialog, dialog->findChild<QAction*>("Add")));
        EXPECT_EQ(dialog->List()->topLevelItemCount(), static_cast<int>(before.size()) + 1);
        Grab(dialog, "alternate_extensions");
        added = true;
        PressOk(dialog);
    });
    DoubleClick(tree, item);
    ASSERT_TRUE(WaitFor([&] { return added; }, 10000));
    EXPECT_NE(Document()->GroupDirty(radurad::group::kServiceSettings) & 0x10, 0u);

    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    // The decode below reads whatever table the simulator holds at that moment, so the exchange
    // started by Apply has to be over first.
    ASSERT_TRUE(WaitIdle());
    CServiceSettings after;
    ASSERT_EQ(after.DecodeTree(&Document()->Groups().Codec(), UnitAdmin().get()), 1);
    std::vector<std::string> extensions;
    ASSERT_TRUE(groups::ReadAlternateExtensions(&after.GetTree(), extensions));
    std::vector<std::string> expected = before;
    expected.push_back("48765");
    // Both lists are sorted, so the order in which the unit keeps the extensions is not part of
    // the check, while a lost or doubled entry still is. With 201 and 105 there before, both sides
    // must become 105, 201, 48765.
    std::sort(expected.begin(), expected.end());
    std::sort(extensions.begin(), extensions.end());
    EXPECT_EQ(extensions, expected);
}

// The digit limit is read from one item and not fixed here. If the operator mailbox allows 4
// digits, the rotary mailbox must allow 4 as well and the operator item's caption must contain a
// 4; the limit itself may be anything from 2 to 8.
TEST_F(console_programPageLinks, OperatorMailboxItemsAreLimitedAndTheirLinkShowsTheMailboxEditor) {
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    auto* page = dynamic_cast<settingspages::ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    page->SubTabs()->ActivateTab(2);
    controls::CParametersTreeCtrl& tree = *page->ParameterTree();
    controls::CParametersTreeModel& model = *tree.TreeModel();
    const QModelIndex op = model.FindItemByPath(
        "IDAutAttendant|IDOperatorService|IDOperatorServNight|IDOperatorServNo2|IDOperatorMailboxNo");
    const QModelIndex rotary = model.FindItemByPath("IDRotTelService|IDRotTelCallCovLunchServ|IDRotaryTelServMbx");
    ASSERT_TRUE(op.isValid());
    ASSERT_TRUE(rotary.isValid());
    const int digits = (*model.GetItemNode(op))->GetMaxTextLen();
    EXPECT_GE(digits, 2);
    EXPECT_LE(digits, 8);
    EXPECT_EQ((*model.GetItemNode(rotary))->GetMaxTextLen(), digits);
    EXPECT_NE(op.data().toString().toStdString().find(std::to_string(digits)), std::string::npos)
        << op.data().toString().toStdString();

    // Another item: nothing to edit; the operator's mailbox: the link.
    controls::CHyperLink* link = page->ParameterLink();
    // One link serves the whole tree and follows the current item. The rotary item comes first so
    // that the link is seen switched off before the operator's item switches it on; events are
    // handled after each selection to let the link catch up.
    tree.scrollTo(rotary);
    tree.setCurrentIndex(rotary);
    QApplication::processEvents();
    EXPECT_FALSE(link->IsLinkEnabled());
    EXPECT_EQ(link->text().toStdString(), ::text::GetTranslatedText("IDNothingToEdit"));
    tree.scrollTo(op);
    tree.setCurrentIndex(op);
    QApplication::processEvents();
    ASSERT_TRUE(link->IsLinkEnabled());
    EXPECT_TRUE(link->text().contains(QString::fromStdString(::text::GetTranslatedText("IDEditMailboxSettings"))));
    Grab(page, "service_parameters_link");
    ClickLink(link);
    ASSERT_TRUE(WaitFor([&] { return View()->logic().GetCurrentPageId() == radurad::page::kMailboxes; }, 10000));
}

// ---------------------------------------------------------------- port and trunk page

// The start minutes of a day's segments in a "Time Frame" node's schedule.
std::vector<int> DaySegments(const CParametersTree& tree, int day) {
    // Searches depth first: each node is tested, then its children, then its next sibling, and the
    // first with id 610 wins. The result is empty if there is no such node, it has no stream, the
    // schedule does not load, or the day has no track, so an empty answer does not tell which.
    CParametersNode* root = tree.GetRootItem();
    std::vector<int> starts;
    // A std::function and not auto, because the lambda calls itself by name while its own type
    // would still be undeduced.
    std::function<CParametersNode*(CParametersNode*)> find = [&](CParametersNode* n) -> CParametersNode* {
        for (; n; n = tree.GetNextSiblingItem(n)) {
            if (n->GetParameterDescriptor() && (*n)->GetID() == 610) return n;
            if (CParametersNode* in = find(tree.GetChildItem(n))) return in;
        }
        return nullptr;
    };
    CParametersNode* node = find(root);
    CMemoryStream* stream = node ? (*node)->GetUserStream(false) : nullptr;
    if (!stream || stream->IsNull()) return starts;
    // An earlier reader may have left the position anywhere, and Load starts from where the stream
    // stands.
    stream->SeekToBegin();
    CTimeSchedule schedule;
    if (!schedule.Load(stream->GetStream())) return starts;
    // Counts the tracks as they pass, so day 2 is the third track. A day with night from 0:00, day
    // from 8:00 and night from 17:00 gives 0, 480, 1020.
    int d = 0;
    for (CTimeTrack& track : schedule.Tracks())
        if (d++ == day)
            for (int s = 0; s < track.GetSegmentCount(); ++s) starts.push_back(track.GetSegment(s)->GetStartMinute());
    return starts;
}

// On an item with nothing to edit, the page's links say so embossed in grey:
// the pointer over them is still the hand, but neither a click nor the keys
// open anything; the incoming call service gives them back their colour.
TEST_F(console_programPageLinks, LinksWithNothingToEditAreEmbossedAndKeepTheHand) {
    ASSERT_TRUE(ShowPage(2));
    auto* page = qobject_cast<ports::PortTrunkPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    controls::CParametersTreeCtrl& tree = *page->groupTree();
    controls::CParametersTreeModel& model = *tree.TreeModel();
    // The time frame item serves as the item with nothing to edit; the links are expected to go
    // dead when it is current.
    const QModelIndex frame = ItemOfId(model, 610);
    ASSERT_TRUE(frame.isValid());
    tree.setCurrentIndex(frame);
    QApplication::processEvents();
    controls::CHyperLink* link = page->interviewLink();
    ASSERT_EQ(link->text().toStdString(), ::text::GetTranslatedText("IDNothingToEdit"));
    // The colours the text is drawn in.
    const auto colours = [](QWidget* w) {
        // Returns the distinct colours of the widget as drawn. The mask drops the alpha byte, so
        // 0xFF102030 and 0x00102030 count as one colour. The match is exact: a colour is found
        // only if at least one pixel shows it unblended.
        const QImage image = w->grab().toImage();
        std::set<QRgb> seen;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) seen.insert(image.pixel(x, y) & 0xFFFFFF);
        return seen;
    };
    const std::set<QRgb> off = colours(link);
    // Embossed text shows as two colours at once, a light edge and dark letters, and the link's
    // own colour must not appear at all.
    EXPECT_TRUE(off.count(link->palette().color(QPalette::Light).rgb() & 0xFFFFFF)) << "no light edge";
    EXPECT_TRUE(off.count(link->palette().color(QPalette::Dark).rgb() & 0xFFFFFF)) << "no grey text";
    EXPECT_FALSE(off.count(link->LinkColour().rgb() & 0xFFFFFF));

    // The pointer stays here for the rest of the test: once the link is switched on again, it has
    // to show its hover colour without another move of the mouse.
    QTest::mouseMove(link, QPoint(6, link->height() / 2));
    QApplication::processEvents();
    // Asked of the native window, because that is where Qt sets the cursor of the widget under the
    // pointer. The handle is null until the window has been created, hence the check before it is
    // used.
    ASSERT_NE(link->window()->windowHandle(), nullptr);
    EXPECT_EQ(link->window()->windowHandle()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(link->IsOver());
    bool opened = false;
    // Takes whatever window might open and closes it at once, so a link that wrongly reacts fails
    // the check on the flag and does not leave the test stuck behind a modal window.
    OnNextModal([&](QWidget* w) {
        opened = true;
        w->close();
    });
    ClickLink(link);
    QApplication::processEvents();
    // The mouse has been tried; the focus is set so that the Space key goes to the link as well.
    link->setFocus();
    QTest::keyClick(link, Qt::Key_Space);
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(opened) << "a link with nothing to edit opened a window";
    // Nothing opened, so the handler is still waiting. It refers to a local of this test and would
    // take the next window that opens, so it is dropped here.
    DropModalHandlers();

    const QModelIndex incoming = model.FindItemByPath("IDServGroup|IDCallServ|IDCallServForDay|IDIncomingCallService");
    ASSERT_TRUE(incoming.isValid());
    tree.setCurrentIndex(incoming);
    QApplication::processEvents();
    ASSERT_TRUE(link->IsOver()) << "the pointer rests on the link";
    const std::set<QRgb> on = colours(link);
    EXPECT_TRUE(on.count(link->HoverColour().rgb() & 0xFFFFFF)) << "not drawn in the link's hover colour";
    EXPECT_FALSE(on.count(link->palette().color(QPalette::Dark).rgb() & 0xFFFFFF));
}

TEST_F(console_programPageLinks, ServiceGroupTimeFramesAreEditedFromTheirLinkAndReachTheUnit) {
    ASSERT_TRUE(ShowPage(2));
    auto* page = qobject_cast<ports::PortTrunkPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    controls::CParametersTreeCtrl& tree = *page->groupTree();
    controls::CParametersTreeModel& model = *tree.TreeModel();
    CEncoderDecoder codec;
    CTrunkPortParams old;
    ASSERT_EQ(old.Decode(&codec, UnitAdmin().get()), 1);
    // The decoded parameters from before the edit stay alive to the end, because the other six
    // days are compared with them there. Day 2 is Wednesday, counted from Monday as 0.
    const std::vector<int> wednesdayBefore = DaySegments(old.GetServiceGroup(0)->tree, 2);

    // The incoming call service offers its two links; the interview
    // mailbox is as long as a mailbox number.
    const QModelIndex incoming = model.FindItemByPath("IDServGroup|IDCallServ|IDCallServForDay|IDIncomingCallService");
    ASSERT_TRUE(incoming.isValid());
    tree.setCurrentIndex(incoming);
    QApplication::processEvents();
    EXPECT_TRUE(page->interviewLink()->IsLinkEnabled());
    EXPECT_TRUE(page->customServiceLink()->IsLinkEnabled());
    // The interview mailbox is found by its place under the incoming call service and not by a
    // path, so another item put in front of it would shift this lookup. The same holds for the
    // later tests that use GetChildN.
    CParametersNode* interview = model.GetItemNode(model.GetChildN(incoming, 2));
    ASSERT_NE(interview, nullptr);
    EXPECT_GE((*interview)->GetMaxTextLen(), 2);
    EXPECT_LE((*interview)->GetMaxTextLen(), 5);

    // The "Time Frame" item opens the dialog: a segment inserted on Wednesday.
    const QModelIndex frame = ItemOfId(model, 610);
    ASSERT_TRUE(frame.isValid());
    bool edited = false;
    OnModal<timeframes::TimeFrameDialog>([&](timeframes::TimeFrameDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle().toStdString(), ::text::GetTranslatedText("IDTabPersonalOptionsPage.cpp.773"));
        timeframes::TimeDiagramWidget* diagram = dialog->diagram();
        // The segments' rectangles used for the clicks below come from the layout, so it is
        // brought up to date first.
        diagram->updateLayout();
        timeframes::CTimeDiagramCtrl& ctrl = dialog->logic().Diagram();
        // The day-type tabs are the console's page tab control, drawing only.
        ASSERT_NE(diagram->tabCtrl(), nullptr);
        EXPECT_FALSE(diagram->tabCtrl()->ManagesPages());
        EXPECT_EQ(diagram->tabBar(), diagram->tabCtrl()->Strip());
        EXPECT_EQ(diagram->tabBar()->count(), static_cast<int>(ctrl.Tabs().size()));
        CTimeTrack* wed = ctrl.GetTrack(2);
        ASSERT_NE(wed, nullptr);
        // The first command the interval menu of a Wednesday segment offers.
        bool changed = false;
        // Takes the first enabled command of whichever Wednesday segment offers one, so the test
        // does not rely on a particular command or on the unit's schedule. The flag ends the loop
        // and skips the remaining actions: the command may change the segments that the pointer
        // and the midpoint were taken from.
        for (int seg = 0; seg < wed->GetSegmentCount() && !changed; ++seg) {
            const CTimeSegment* segment = wed->GetSegment(seg);
            const QPoint mid((segment->rect.left + segment->rect.right) / 2,
                             wed->Rect().top + wed->Rect().Height() / 2);
            // The point is computed in the diagram's own coordinates. The mouse needs it mapped by
            // toWindow(), while buildIntervalMenu takes it as it is.
            QTest::mouseClick(diagram->viewport(), Qt::LeftButton, {}, diagram->toWindow(mid));
            std::unique_ptr<QMenu> menu = diagram->buildIntervalMenu(mid);
            for (QAction* action : menu->actions())
                if (!changed && action->isEnabled() && !action->isSeparator()) {
                    ctrl.OnCommand(action->data().toInt());
                    changed = true;
                }
        }
        Grab(dialog, "service_group_time_frame");
        // If no command was available the flag stays false, the dialog is cancelled and the wait
        // after the double click runs out, so the test fails and does not pass without an edit.
        edited = changed;
        EXPECT_TRUE(testsupport::ClickDialogButton(
            dialog, changed ? QDialogButtonBox::AcceptRole : QDialogButtonBox::RejectRole));
    });
    DoubleClick(tree, frame);
    ASSERT_TRUE(WaitFor([&] { return edited; }, 10000));
    EXPECT_NE(Document()->GroupDirty(radurad::group::kPortTrunkServices), 0u);
    // Any other item: nothing to edit.
    tree.setCurrentIndex(frame);
    QApplication::processEvents();
    EXPECT_FALSE(page->interviewLink()->IsLinkEnabled());

    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    CTrunkPortParams reread;
    ASSERT_EQ(reread.Decode(&codec, UnitAdmin().get()), 1);
    EXPECT_NE(DaySegments(reread.GetServiceGroup(0)->tree, 2), wednesdayBefore);
    // Every day but 2, the one edited: an edit of Wednesday must not leak into its neighbours when
    // the whole group is encoded again.
    for (int day : {0, 1, 3, 4, 5, 6})
        EXPECT_EQ(DaySegments(reread.GetServiceGroup(0)->tree, day), DaySegments(old.GetServiceGroup(0)->tree, day))
            << "day " << day;

    // The custom-service link shows the service settings' custom-service tab.
    tree.setCurrentIndex(incoming);
    QApplication::processEvents();
    ClickLink(page->customServiceLink());
    ASSERT_TRUE(WaitFor([&] { return View()->logic().GetCurrentPageId() == radurad::page::kServiceSettings; }, 10000));
    auto* services = dynamic_cast<settingspages::ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(services, nullptr);
    // Tab 3 is the custom-service tab; showing the page alone is not enough, the link has to pick
    // the tab too.
    EXPECT_EQ(services->SubTabs()->GetActiveTab(), 3);
}

// The service group's time frame at the dialog's width: the whole day and
// every row's name show, and nothing scrolls them away; the dialog is never
// narrower than the day. The Delete of a row's only day interval and a From
// typed at the interval's end are refused with the reason; a From the row
// takes reaches the unit.
TEST_F(console_programPageLinks, TheTimeFrameDialogShowsTheWholeDayAndSaysWhyItRefuses) {
    ASSERT_TRUE(ShowPage(2));
    auto* page = qobject_cast<ports::PortTrunkPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    controls::CParametersTreeCtrl& tree = *page->groupTree();
    controls::CParametersTreeModel& model = *tree.TreeModel();
    CEncoderDecoder codec;
    CTrunkPortParams old;
    ASSERT_EQ(old.Decode(&codec, UnitAdmin().get()), 1);
    const QModelIndex frame = ItemOfId(model, 610);
    ASSERT_TRUE(frame.isValid());

    // Carry the edited row and its new start out of the dialog's handler. The handler's early
    // exits leave them at -1, and the checks after the wait then stop the test before it compares
    // anything.
    int editedDay = -1, newStart = -1;
    std::vector<int> editedBefore;
    bool done = false;
    OnModal<timeframes::TimeFrameDialog>([&](timeframes::TimeFrameDialog* dialog) {
        timeframes::TimeDiagramWidget* diagram = dialog->diagram();
        timeframes::CTimeDiagramCtrl& ctrl = dialog->logic().Diagram();
        // Every early exit goes through this: the flag lets the wait below end at once and not
        // after its 20 seconds, and the dialog is closed if it is still open.
        auto finish = [&] {
            done = true;
            if (dialog->isVisible()) dialog->reject();
        };
        // The whole day in view at the width the dialog opens with, and at
        // the narrowest the user can make it.
        auto wholeDayShows = [&](const char* when) {
            // Runs for two widths, so the trace tells which of them a failure belongs to.
            SCOPED_TRACE(when);
            QApplication::processEvents();
            diagram->updateLayout();
            const QFontMetrics fm(diagram->font());
            const TimeRect ruler = ctrl.RulerRect();
            EXPECT_GE(ruler.left, 0);
            // The last label is taken as centred on the ruler's end, so half of it sticks out.
            // With the ruler ending at 700 and a label 40 wide, the viewport has to be at least
            // 720 wide.
            EXPECT_LE(ruler.right + fm.horizontalAdvance("24:00") / 2, diagram->viewport()->width());
            // The hour labels, one every second hour, do not run into each other.
            EXPECT_GE(ruler.Width() / 12, fm.horizontalAdvance("00:00"));
            // A maximum of 0 means there is nowhere to scroll: the content fits the viewport in
            // both directions.
            EXPECT_EQ(diagram->horizontalScrollBar()->maximum(), 0);
            EXPECT_EQ(diagram->verticalScrollBar()->maximum(), 0);
            // Each row's name fits in the column before the ruler.
            for (const CTimeTrack& t : ctrl.Tracks())
                EXPECT_LE(fm.horizontalAdvance(QString::fromStdString(t.Name().str())), ruler.left) << t.Name().str();
            // A turn of the wheel over the diagram scrolls nothing away.
            const QPoint at = diagram->viewport()->rect().center();
            // Two notches of the wheel at 120 each, sent with Shift held. Both offsets are checked
            // afterwards, so it does not matter which way the diagram would take the turn.
            QWheelEvent wheel(at, diagram->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton,
                              Qt::ShiftModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(diagram->viewport(), &wheel);
            EXPECT_EQ(ctrl.GetScrollX(), 0);
            EXPECT_EQ(ctrl.GetScrollY(), 0);
        };
        wholeDayShows("as opened");
        Grab(dialog, "time_frame_whole_day");
        const int opened = dialog->width();
        // Asks for far less than the day needs; the dialog's own minimum has to hold the width at
        // dayWidth() or more.
        dialog->resize(200, dialog->height());
        EXPECT_GE(dialog->width(), diagram->dayWidth());
        wholeDayShows("at its narrowest");
        // Back to the opening width before any clicking, and the layout is refreshed because the
        // segments' rectangles follow the width.
        dialog->resize(opened, dialog->height());
        QApplication::processEvents();
        diagram->updateLayout();

        // A row of night, day, night: Delete on its day is offered and, chosen,
        // refused with the reason.
        CTimeTrack* three = nullptr;
        // Takes the first row of three intervals whose middle one is the day, so deleting it would
        // leave the row with no day at all. The pointer leads into the diagram's own tracks;
        // further down its address is compared to find the row's number.
        for (CTimeTrack& t : ctrl.Tracks())
            if (!three && t.GetSegmentCount() == 3 && t.GetSegment(1)->modeId == TimeMode::kDay) three = &t;
        if (!three) {
            ADD_FAILURE() << "no row of three intervals";
            return finish();
        }
        const CTimeSegment* day = three->GetSegment(1);
        // Worked out once and used for the right click, the left click and the Delete key. It
        // stays valid because both deletions are refused and the intervals keep their places.
        const QPoint mid((day->rect.left + day->rect.right) / 2, three->Rect().top + three->Rect().Height() / 2);
        const std::string why =
            radurad::T("IDNewMessageTimeDiagram00") + three->Name().str() + radurad::T("IDNewMessageTimeDiagram01");
        // Each call answers one box, and it has to be in place before the action that raises the
        // box. The refusal is expected twice, once from the menu and once from the key, which the
        // count below confirms.
        AnswerBox(why, "IDOK");
        // The right click is passed in as a function, since the command has to be chosen while the
        // menu that the click opens is still up.
        const programtest::TrackedMenu menu = programtest::ChooseFromContextMenu(
            [&] { QTest::mouseClick(diagram->viewport(), Qt::RightButton, {}, diagram->toWindow(mid)); },
            timeframes::kCmdDeleteInterval);
        EXPECT_TRUE(menu.tracked);
        // The command is looked for before at() reads it, because at() throws for a key that is
        // not there; a menu without Delete then fails the check and does not end the test with an
        // exception.
        EXPECT_TRUE(menu.enabled.count(timeframes::kCmdDeleteInterval) && menu.enabled.at(timeframes::kCmdDeleteInterval));
        EXPECT_EQ(three->GetSegmentCount(), 3);
        // The Delete key says the same.
        AnswerBox(why, "IDOK");
        // A key press carries no position, so the interval is selected with a click first.
        QTest::mouseClick(diagram->viewport(), Qt::LeftButton, {}, diagram->toWindow(mid));
        QTest::keyClick(diagram, Qt::Key_Delete);
        EXPECT_EQ(three->GetSegmentCount(), 3);
        const std::vector<std::string> boxes = Boxes();
        EXPECT_EQ(std::count(boxes.begin(), boxes.end(), why), 2) << testing::PrintToString(boxes);

        // The same day interval: its end typed as its From is put back, and
        // the box says why.
        const int start = day->GetStartMinute(), end = day->GetEndMinute();
        // Only hours are typed below, so both ends have to lie on a full hour. An end at 24:00,
        // minute 1440, is ruled out as well, as it would ask for 24 as an hour.
        if (start % 60 != 0 || end % 60 != 0 || end >= 24 * 60) {
            ADD_FAILURE() << "the day runs " << start << " to " << end;
            return finish();
        }
        // Counts the rows in front of the chosen one. DaySegments counts the tracks in the same
        // order, so this number also picks the row in the decoded tables.
        editedDay = 0;
        for (CTimeTrack& t : ctrl.Tracks()) {
            if (&t == three) break;
            ++editedDay;
        }
        char hours[16];
        std::snprintf(hours, sizeof hours, "%02d", end / 60);
        char endText[16], startText[16];
        std::snprintf(endText, sizeof endText, "%02d:00", end / 60);
        std::snprintf(startText, sizeof startText, "%02d:00", start / 60);
        const std::string refusal =
            schema::FormatTranslatedText("IDMsgTimeFrameStartAfterEnd", {day->label.str(), std::string(endText),
                                                                         std::string(endText)});
        AnswerBox(refusal, "IDOK");
        ASSERT_TRUE(dialog->startTime()->isEnabled());
        // A click near the left edge puts the cursor in the hours, so the two digits replace them
        // and leave the minutes. For a day from 8:00 to 17:00, typing 17 asks for 17:00, which is
        // the interval's own end.
        QTest::mouseClick(dialog->startTime()->editor(), Qt::LeftButton, {}, QPoint(3, 5));
        QTest::keyClicks(dialog->startTime(), hours);
        QApplication::processEvents();
        // A refused start must leave no trace: the field shows the old time again and the segment
        // keeps its minute.
        EXPECT_EQ(dialog->startTime()->editor()->text().toStdString(), startText);
        EXPECT_EQ(day->GetStartMinute(), start);
        // The list may be empty if no box came, and back() on an empty vector is undefined, so the
        // empty case is compared as an empty text.
        EXPECT_EQ(Boxes().empty() ? std::string() : Boxes().back(), refusal);
        // An hour later than it was: taken.
        std::snprintf(hours, sizeof hours, "%02d", start / 60 + 1);
        // With a start of 480 the typed hours are 09, and the segment must then begin at 540.
        QTest::mouseClick(dialog->startTime()->editor(), Qt::LeftButton, {}, QPoint(3, 5));
        QTest::keyClicks(dialog->startTime(), hours);
        EXPECT_EQ(day->GetStartMinute(), start + 60);
        newStart = start + 60;
        PressOk(dialog);
        done = true;
    });
    DoubleClick(tree, frame);
    ASSERT_TRUE(WaitFor([&] { return done; }, 20000));
    ASSERT_TRUE(WaitIdle());
    // Both are still -1 if the handler gave up early; going on would use -1 as a day.
    ASSERT_GE(editedDay, 0);
    ASSERT_GE(newStart, 0);
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    CTrunkPortParams reread;
    ASSERT_EQ(reread.Decode(&codec, UnitAdmin().get()), 1);
    std::vector<int> expected = DaySegments(old.GetServiceGroup(0)->tree, editedDay);
    ASSERT_EQ(expected.size(), 3u);
    // Moving the day's start changes only the middle entry: 0, 480, 1020 becomes 0, 540, 1020. The
    // first night ends later, but a segment is listed by its start, so the neighbours' entries
    // stay.
    expected[1] = newStart;
    EXPECT_EQ(DaySegments(reread.GetServiceGroup(0)->tree, editedDay), expected);
    for (int d = 0; d < 7; ++d)
        if (d != editedDay)
            EXPECT_EQ(DaySegments(reread.GetServiceGroup(0)->tree, d), DaySegments(old.GetServiceGroup(0)->tree, d))
                << "day " << d;
}

// "Edit the interview mailbox" shows the mailbox editor, whether the
// group's incoming call service names an interview mailbox or not (and the
// mailboxes have interview mailboxes to name): no editor opens in the tree.
TEST_F(console_programPageLinks, TheInterviewMailboxLinkShowsTheMailboxEditor) {
    ASSERT_TRUE(ShowPage(0));
    auto* mailboxes = qobject_cast<mailboxes::CMailboxEditorPageWidget*>(CurrentPageWidget());
    ASSERT_NE(mailboxes, nullptr);
    controls::CGridModel& grid = mailboxes->logic().Grid();
    int row = -1;
    // Looks the mailbox up by the number shown in the first displayed column and not by a fixed
    // row. The displayed column is translated to the model's, as the two orders need not agree.
    for (int r = 0; r < grid.GetItemCount(); ++r)
        if (grid.GetCellText(r, grid.ModelColumnOfDisplay(0)) == "101") row = r;
    ASSERT_GE(row, 0);
    TypeIntoGrid(mailboxes->GridView(), row, 6, "150");  // the interview mailbox column
    ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
    ASSERT_TRUE(WaitIdle());

    // Two passes, without and with an interview mailbox. Each shows the page anew, because
    // following the link has left it.
    for (const char* named : {"", "150"}) {
        SCOPED_TRACE(std::string("interview mailbox \"") + named + "\"");
        ASSERT_TRUE(ShowPage(2));
        auto* page = qobject_cast<ports::PortTrunkPageWidget*>(CurrentPageWidget());
        ASSERT_NE(page, nullptr);
        controls::CParametersTreeCtrl& tree = *page->groupTree();
        controls::CParametersTreeModel& model = *tree.TreeModel();
        const QModelIndex incoming =
            model.FindItemByPath("IDServGroup|IDCallServ|IDCallServForNight|IDIncomingCallService");
        ASSERT_TRUE(incoming.isValid());
        const QModelIndex interview = model.GetChildN(incoming, 2);
        // Holds in both passes, since the first types nothing; a value already there would turn
        // the empty case into the other one.
        ASSERT_EQ(interview.siblingAtColumn(1).data().toString(), "");
        // True for any text but the empty one, so the first pass skips the typing.
        if (*named) {
            auto* editor = qobject_cast<QLineEdit*>(treekeys::OpenEditor(&tree, interview));
            ASSERT_NE(editor, nullptr);
            QTest::keyClicks(editor, named);
            QTest::keyClick(editor, Qt::Key_Return);
            QApplication::processEvents();
            // Committing a value may leave an editor open. It is closed here so that the final
            // check for an open editor can only find one opened by the steps after this.
            if (QWidget* open = tree.OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
            ASSERT_EQ(interview.siblingAtColumn(1).data().toString(), named);
        }
        // The incoming call service clicked: the links offer their editors.
        tree.scrollTo(incoming);
        // A real click and not setCurrentIndex, so an editor that clicking the item would open is
        // caught by the check at the end.
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(incoming).center());
        QApplication::processEvents();
        ASSERT_TRUE(page->interviewLink()->IsLinkEnabled());
        ClickLink(page->interviewLink());
        EXPECT_TRUE(WaitFor([&] { return View()->logic().GetCurrentPageId() == radurad::page::kMailboxes; }, 10000));
        EXPECT_NE(qobject_cast<mailboxes::CMailboxEditorPageWidget*>(CurrentPageWidget()), nullptr);
        EXPECT_EQ(tree.OpenEditor(), nullptr) << "the link opened an editor in the tree";
    }
}

TEST_F(console_programPageLinks, AFailingServiceGroupIsSelectedWhenThePageIsApplied) {
    ASSERT_TRUE(ShowPage(2));
    auto* page = qobject_cast<ports::PortTrunkPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    controls::CParametersTreeCtrl& tree = *page->groupTree();
    controls::CParametersTreeModel& model = *tree.TreeModel();
    // Group 3: "Interview Mailbox" chosen without a number; then group 1 shown.
    page->groupList()->setCurrentRow(3);
    const QModelIndex incoming = model.FindItemByPath("IDServGroup|IDCallServ|IDCallServForNight|IDIncomingCallService");
    ASSERT_TRUE(incoming.isValid());
    const QModelIndex interview = model.GetChildN(incoming, 2);
    // Set straight in the model: the number is emptied and the item then checked, which leaves the
    // group in a state that Apply has to refuse.
    ASSERT_TRUE(model.SetItemValueString(interview, ""));
    ASSERT_TRUE(model.setData(interview, Qt::Checked, Qt::CheckStateRole));
    // Leaving the group raises no box here. With another group shown, only Apply can be what
    // brings the selection back to row 3.
    page->groupList()->setCurrentRow(1);
    ASSERT_EQ(page->groupList()->currentRow(), 1);

    AnswerBox(::text::GetTranslatedText("IDTabPersonalOptionsPage.cpp.Err1"), "IDOK");
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    // The page has to go back to the group that failed, so the user sees the item the message is
    // about.
    EXPECT_EQ(page->groupList()->currentRow(), 3);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back(), ::text::GetTranslatedText("IDTabPersonalOptionsPage.cpp.Err1"));
}

// A unit whose second service group has a day without service time (day
// pair, lunch and breaks all 0xFF), as units send a closed day.
class console_programPageLinksClosedDay : public console_programPageLinks {
protected:
    static constexpr unsigned char kLayout = 10;
    // The group and day patched in the table. The test edits group 0 and so must not use the same
    // group here.
    static constexpr int kClosedGroup = 1, kClosedDay = 4;
    // Byte offset of a group's record in the administration table. If the groups began at 1000
    // with a stride of 200, group 1 would start at 1200.
    static std::size_t GroupAt(int group) {
        return ports::ServiceGroupPlacesFor(kLayout).groups + ports::kServiceGroupStride * static_cast<std::size_t>(group);
    }
    void PrepareUnit(unitsim::Simulator& unit) override {
        // The base installs the maintenance handlers, and this override replaces it, so the call
        // has to be made explicitly.
        console_programPageLinks::PrepareUnit(unit);
        // A copy is changed and put back with setTable at the end; without that step the simulator
        // would still hold the old day.
        Bytes table = unit.table(radurad::unit_table::kAdministration).value_or(Bytes{});
        const std::size_t frame = GroupAt(kClosedGroup) + vpcodec::ServiceGroupLayoutFor(kLayout).timeFrame;
        // Makes sure the whole time frame lies inside the table before it is viewed as a struct. A
        // missing table arrives here as an empty one and fails on this line.
        ASSERT_GE(table.size(), frame + sizeof(tmfrm_inf));
        // A view onto the bytes of the copy, not a structure of its own, so the assignments below
        // change the table directly.
        auto* tf = reinterpret_cast<tmfrm_inf*>(table.data() + frame);
        tf->day[kClosedDay] = {0xFF, 0xFF, 0xFF, 0xFF};
        tf->lunch[kClosedDay] = {0xFF, 0xFF, 0xFF, 0xFF};
        for (dayline_time& brk : tf->brk[kClosedDay]) brk = {0xFF, 0xFF, 0xFF, 0xFF};
        unit.setTable(radurad::unit_table::kAdministration, table);
    }
    // The raw bytes of a whole group record, or nothing if the table ends before the record does.
    Bytes GroupRecord(int group) {
        const Bytes table = Unit().table(radurad::unit_table::kAdministration).value_or(Bytes{});
        const std::size_t at = GroupAt(group);
        if (table.size() < at + ports::kServiceGroupStride) return {};
        return Bytes(table.begin() + static_cast<std::ptrdiff_t>(at),
                     table.begin() + static_cast<std::ptrdiff_t>(at + ports::kServiceGroupStride));
    }
};

// A change on another group is applied; the closed day goes back to the
// unit byte for byte, and so does the rest of its group.
TEST_F(console_programPageLinksClosedDay, AnApplyWritesADayWithoutServiceTimeBackAsItCame) {
    // Taken as bytes and not decoded, so a change that decodes to the same values would still be
    // noticed. It must not be empty, or the comparison at the end could pass with two empty
    // records.
    const Bytes closedBefore = GroupRecord(kClosedGroup);
    ASSERT_FALSE(closedBefore.empty());
    ASSERT_TRUE(ShowPage(2));
    auto* page = qobject_cast<ports::PortTrunkPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    // The edit below goes into the group that is selected, so it has to be group 0 and not the
    // closed one.
    ASSERT_EQ(page->groupList()->currentRow(), 0);
    controls::CParametersTreeCtrl& tree = *page->groupTree();
    controls::CParametersTreeModel& model = *tree.TreeModel();
    const char* const delayPath = "IDServGroup|IDCallServ|IDCallServForNight|IDDelayedAnsTime";
    const QModelIndex delay = model.FindItemByPath(delayPath);
    ASSERT_TRUE(delay.isValid());
    CParametersNode* delayNode = model.GetItemNode(delay);
    ASSERT_NE(delayNode, nullptr);
    // Picks a value that differs from the current one: 7 becomes 8 and anything else becomes 7.
    // Retyping the same number might count as no change and leave nothing to write.
    const std::string typed = (*delayNode)->GetValueAsString().str() == "7" ? "8" : "7";
    tree.expand(delay.parent());
    ASSERT_TRUE(TypeValue(tree, delay, QString::fromStdString(typed)));
    ASSERT_EQ((*delayNode)->GetValueAsString().str(), typed);
    // The transcript already holds earlier traffic, so only entries from here on can prove a write
    // by this Apply.
    const size_t logBefore = Unit().transcriptSize();
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    // No question or refusal is expected, so any box that came up is reported with its text.
    for (const std::string& box : Boxes()) ADD_FAILURE() << "box: " << box;

    // Needed for the byte comparison to mean something: if nothing was sent, the closed group
    // would be unchanged for the wrong reason.
    bool written = false;
    const auto log = Unit().transcript();
    for (size_t i = logBefore; i < log.size(); ++i)
        if (log[i].type == unitsim::kCommand && log[i].code() &&
            (*log[i].code() == unitsim::pa::Write || *log[i].code() == unitsim::pa::WriteChanged))
            written = true;
    EXPECT_TRUE(written) << "no table went to the unit";
    EXPECT_EQ(GroupRecord(kClosedGroup), closedBefore);
    CEncoderDecoder codec;
    CTrunkPortParams reread;
    ASSERT_EQ(reread.Decode(&codec, UnitAdmin().get()), 1);
    // Confirms that the same Apply that kept the closed day also carried the edit of group 0.
    CParametersNode* typedNode = reread.GetServiceGroup(0)->tree.GetParameterNodeByID(delayPath);
    ASSERT_NE(typedNode, nullptr);
    EXPECT_EQ((*typedNode)->GetValueAsString().str(), typed);
}

// ---------------------------------------------------------------- the default mailbox

TEST_F(console_programPageLinks, TheDefaultMailboxIsEditedFromAddRangeAndGivesTheNewMailboxes) {
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    auto* page = qobject_cast<mailboxes::CMailboxEditorPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    // A default mailbox file that an older edit left with per-mailbox fields
    // filled: the sheet shows them empty and locked, the range gets none.
    const char* const uniqueFields[] = {"IDMailboxParam|IDMailboxExt", "IDMailboxParam|IDMbxInterviewMbx",
                                        "IDAutoLogin|IDAlCID1", "IDAutoLogin|IDAlDID"};
    {
        _MailboxParams* seeded = mailboxes::LoadDefaultMailbox(false);
        ASSERT_NE(seeded, nullptr);
        // Filled through the descriptors and saved, as the sheet itself would not let these fields
        // be typed into. A path the tree does not have is passed over.
        for (const char* path : uniqueFields)
            if (CParameterDescriptor* d = seeded->tree[0].GetParameterDescriptorByID(path)) d->SetValue("377");
        ASSERT_TRUE(mailboxes::SaveDefaultMailbox(seeded));
    }

    bool sheetSeen = false;
    // Two dialogs lie inside each other: the add-range dialog opens, its button opens the default
    // mailbox sheet, and only when that sheet has closed are the numbers typed and the range
    // accepted.
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        QPushButton* edit = dialog->findChild<QPushButton*>("EditDefaultMailbox");
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->isEnabled());
        OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
            EXPECT_EQ(sheet->objectName(), "DefaultMailboxSheet");
            auto* parameters = sheet->findChild<mailboxes::MailboxParametersPage*>();
            ASSERT_NE(parameters, nullptr);
            // The page's tree may still be empty when the sheet appears, so its items are waited
            // for before they are looked up.
            ASSERT_TRUE(WaitFor([&] { return parameters->model()->ItemCount() > 0; }, 5000));
            // The default mailbox is not saved as the default again: its link
            // is switched off, and under the pointer still shows the hand.
            auto* saveDefault = parameters->findChild<controls::CHyperLink*>("saveAsDefault");
            ASSERT_NE(saveDefault, nullptr);
            EXPECT_FALSE(saveDefault->IsLinkEnabled());
            // The pointer moved on the link until the link has it (on a loaded
            // machine the first move may reach the window before it is shown).
            EXPECT_TRUE(WaitFor([&] {
                // Two neighbouring points, so each round makes a real move even when the pointer
                // already rests on one of them.
                QTest::mouseMove(saveDefault, QPoint(3, saveDefault->height() / 2));
                QTest::mouseMove(saveDefault, QPoint(4, saveDefault->height() / 2));
                return saveDefault->underMouse();
            }, 10000));
            ASSERT_NE(saveDefault->window()->windowHandle(), nullptr);
            EXPECT_EQ(saveDefault->window()->windowHandle()->cursor().shape(), Qt::PointingHandCursor);
            EXPECT_FALSE(saveDefault->IsOver());
            // The page's own column titles, and the number's label with its digits.
            EXPECT_EQ(parameters->model()->headerData(0, Qt::Horizontal).toString().toStdString(),
                      ::text::GetTranslatedText("IDNewMessageParametersPage07"));
            EXPECT_EQ(parameters->model()->headerData(1, Qt::Horizontal).toString().toStdString(),
                      ::text::GetTranslatedText("IDNewMessageParametersPage08"));
            const ManagerNumberRecord* managers = Document()->Groups().GetManagerNumbers();
            ASSERT_NE(managers, nullptr);
            const QModelIndex numberItem = parameters->model()->FindItemByPath("IDMailboxParam|IDMailboxNo");
            ASSERT_TRUE(numberItem.isValid());
            // The expected caption is built with the unit's own number length, so the test follows
            // whatever length the unit has. The braces in int{...} accept only a conversion that
            // cannot lose a value.
            EXPECT_EQ(numberItem.data().toString().toStdString(),
                      schema::FormatTranslatedText("IDNewMessageParametersPage09", {int{managers->numberLength}}));
            const QModelIndex interviewItem = parameters->model()->FindItemByPath("IDMailboxParam|IDMbxInterviewMbx");
            ASSERT_TRUE(interviewItem.isValid());
            EXPECT_EQ(interviewItem.data().toString().toStdString(),
                      schema::FormatTranslatedText("IDNewMessageParametersPage10", {int{managers->numberLength}}));
            const QModelIndex last = parameters->model()->FindItemByPath("IDMailboxParam|IDMailboxLName");
            ASSERT_TRUE(last.isValid());
            // A last name that serves as a marker: it has to turn up in the saved default mailbox
            // and in both mailboxes made from it.
            EXPECT_TRUE(TypeValue(*parameters->treeCtrl(), last, "Fromdefault"));
            for (const char* path : uniqueFields) {
                const QModelIndex item = parameters->model()->FindItemByPath(path);
                // Items the sheet does not show are passed over; for those it shows, opening no
                // editor is the expected result.
                if (!item.isValid()) continue;
                EXPECT_FALSE(TypeValue(*parameters->treeCtrl(), item, "388")) << path << " is locked";
            }
            // The default mailbox transfers to a covering extension: it needs one.
            const QModelIndex covering = parameters->model()->FindItemByPath("IDMailboxParam|IDMbxCoveringExt");
            ASSERT_TRUE(covering.isValid());
            EXPECT_TRUE(TypeValue(*parameters->treeCtrl(), covering, "299"));
            // So does a transfer to a custom service that is turned on.
            for (const char* path : {"IDMailboxParam|IDCallTransferStatus|IDMbxTransferToCustServ0",
                                     "IDMailboxParam|IDIncompleteCallHandNoAns|IDMbxTransferToCustServ1",
                                     "IDMailboxParam|IDIncompleteCallHandBusy|IDMbxTransferToCustServ2"}) {
                const QModelIndex service = parameters->model()->FindItemByPath(path);
                // Only services that are turned on are given a number; the others stay as the
                // default mailbox has them.
                if (service.isValid() && parameters->model()->GetItemCheck(service) == 1)
                    parameters->model()->SetItemValueString(service, "1");
            }
            Grab(sheet, "default_mailbox_sheet");
            sheetSeen = true;
            QTest::mouseClick(sheet->button(radurad::sheet_button::kOk), Qt::LeftButton);
            // A sheet that refuses its OK stays open and would hold up the dialog below it, so it
            // is closed here and the refusal is recorded as the failure.
            if (sheet->isVisible()) {
                ADD_FAILURE() << "the sheet refused its OK";
                sheet->reject();
            }
        });
        QTest::mouseClick(edit, Qt::LeftButton);
        EXPECT_TRUE(sheetSeen);
        // First number 360 and a count of 2 give mailboxes 360 and 361, the two looked up in the
        // unit at the end.
        QTest::keyClicks(dialog->findChild<QLineEdit*>("FirstNumber"), "360");
        QTest::keyClicks(dialog->findChild<QLineEdit*>("Count"), "2");
        PressOk(dialog);
    });
    QTest::mouseClick(page->AddRangeButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(sheetSeen);

    // The default mailbox and its file hold the edit.
    _MailboxParams* defaults = mailboxes::LoadDefaultMailbox(false);
    ASSERT_NE(defaults, nullptr);
    CSTR::CString value;
    ASSERT_TRUE(defaults->tree[0].GetValueAsStringByID("IDMailboxParam|IDMailboxLName", value));
    EXPECT_EQ(value.str(), "Fromdefault");

    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    CMailboxList list;
    ASSERT_TRUE(ReadUnitMailboxes(list));
    for (const char* number : {"360", "361"}) {
        const int i = list.FindByNumber(number);
        ASSERT_GE(i, 0) << number;
        EXPECT_EQ(list.GetFieldText(i, CMailboxList::kLastName), "Fromdefault") << number;
        // Neither the 377 left in the file nor the 388 tried in the sheet may reach the new
        // mailboxes: these fields belong to one mailbox each and have to be empty.
        for (auto field : {CMailboxList::kExtension, CMailboxList::kInterviewMailbox, CMailboxList::kCallerId1,
                           CMailboxList::kDid})
            EXPECT_EQ(list.GetFieldText(i, field), "") << number << " field " << int{field};
    }
}

// ---------------------------------------------------------------- page links

// The links under the trees of the service settings, the ports and trunks and
// the system parameters are link statics: grey and dead while there is nothing
// to follow, a click shows the page the selected item names.
TEST_F(console_programPageLinks, TheTreeLinksOfThePagesAreLinkStatics) {
    struct Case {
        int32_t page;
        const char* link;
    } const cases[] = {
        {radurad::page::kServiceSettings, "serviceParametersLink"},
        {radurad::page::kPortsTrunks, "interviewLink"},
        {radurad::page::kPortsTrunks, "customServiceLink"},
        {radurad::page::kSystemParameters, "parameterHint"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ShowPage(c.page)) << c.link;
        // Matches both the object name and the type, so a plain label with the right name would
        // give null and fail here.
        auto* link = CurrentPageWidget()->findChild<controls::CHyperLink*>(c.link);
        ASSERT_NE(link, nullptr) << c.link;
        EXPECT_FALSE(link->text().isEmpty()) << c.link;
        EXPECT_FALSE(link->text().contains('<')) << c.link << ": no markup in the text";
    }

    ASSERT_TRUE(ShowPage(radurad::page::kSystemParameters));
    auto* page = qobject_cast<syspages::SystemParameterPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    // The tab is found from the widget the tree sits in and not by a number, so the order of the
    // tabs may change.
    page->subTabs()->ActivateTab(page->subTabs()->IndexOf(page->tree()->parentWidget()));
    controls::CHyperLink* hint = page->hint();
    controls::CParametersTreeModel& model = *page->treeModel();
    // An item that names no page: the plain hint, disabled and grey.
    const QModelIndex pbx = ItemOfId(model, syspages::kPbxTypeId);
    ASSERT_TRUE(pbx.isValid());
    page->tree()->scrollTo(pbx);
    page->tree()->setCurrentIndex(pbx);
    QApplication::processEvents();
    EXPECT_EQ(hint->text().toStdString(), ::text::GetTranslatedText("IDMessageTabParametersPage_03"));
    EXPECT_FALSE(hint->IsLinkEnabled());
    // Taken before the pointer touches the hint, and kept to be compared with the live link at the
    // end.
    const QImage dead = hint->grab().toImage();
    // The pointer on the switched-off hint: still the hand, no hover colour
    // and no underline.
    EXPECT_TRUE(WaitFor([&] {
        QTest::mouseMove(hint, QPoint(3, hint->height() / 2));
        QTest::mouseMove(hint, QPoint(4, hint->height() / 2));
        return hint->underMouse();
    }, 10000));
    ASSERT_NE(hint->window()->windowHandle(), nullptr);
    EXPECT_EQ(hint->window()->windowHandle()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(hint->IsOver());
    EXPECT_FALSE(hint->font().underline());
    ClickLink(hint);
    QApplication::processEvents();
    // The click must not have led anywhere: the same page is still shown.
    EXPECT_EQ(View()->logic().GetCurrentPageId(), radurad::page::kSystemParameters);
    // The outgoing call ports: a link to the ports and trunks.
    const QModelIndex ports = ItemOfId(model, syspages::kOutgoingCallPortsId);
    ASSERT_TRUE(ports.isValid());
    page->tree()->scrollTo(ports);
    page->tree()->setCurrentIndex(ports);
    QApplication::processEvents();
    EXPECT_EQ(hint->text().toStdString(), ::text::GetTranslatedText("IDMessageTabParametersPage_05"));
    ASSERT_TRUE(hint->IsLinkEnabled());
    // Moves the pointer off the hint into the tree. Otherwise the link would show its hover colour
    // and not the plain one checked next.
    QTest::mouseMove(page->tree()->viewport(), QPoint(2, 2));
    QApplication::processEvents();
    EXPECT_EQ(hint->CurrentColour(), hint->LinkColour());
    const QColor grey = hint->palette().color(QPalette::Dark);
    const QImage greyed = dead;
    const QImage live = hint->grab().toImage();
    // Looks for a colour with some tolerance, because smoothed letters blend into the background.
    // Each channel may be off by up to 29: for 0, 0, 255 a pixel of 20, 20, 240 counts, but one of
    // 40, 0, 255 does not.
    auto holds = [](const QImage& image, const QColor& colour) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const QColor p = image.pixelColor(x, y); std::abs(p.red() - colour.red()) < 30 &&
                                                             std::abs(p.green() - colour.green()) < 30 &&
                                                             std::abs(p.blue() - colour.blue()) < 30)
                    return true;
        return false;
    };
    EXPECT_TRUE(holds(live, hint->LinkColour()));
    EXPECT_FALSE(holds(greyed, hint->LinkColour())) << "a disabled link is drawn grey";
    EXPECT_TRUE(holds(greyed, grey));
    EXPECT_FALSE(holds(dead, hint->LinkColour()));
    Grab(page, "system_parameters_hint_link");
    ClickLink(hint);
    ASSERT_TRUE(WaitFor([&] { return View()->logic().GetCurrentPageId() == radurad::page::kPortsTrunks; }, 10000));
}

// ---------------------------------------------------------------- group tabs

TEST_F(console_programPageLinks, TheGroupTabsPlayTheLabelOfTheSelectedEntry) {
    ASSERT_TRUE(ShowPage(radurad::page::kSystemParameters));
    auto* page = qobject_cast<syspages::SystemParameterPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    const groups::GroupTabs& tabs = page->groupTabs();
    ASSERT_NE(tabs.mailboxGroups, nullptr);
    ASSERT_NE(tabs.callerNames, nullptr);

    // One row for each tab with a play button. The kind is the number the play dialog has to
    // report for a label of that tab.
    struct Case {
        QWidget* tab;
        QTableWidget* list;
        QPushButton* play;
        int kind;
    };
    const Case cases[] = {
        {tabs.mailboxGroups, tabs.mailboxGroups->Groups(), tabs.mailboxGroups->PlayButton(), 5},
        {tabs.extensionGroups, tabs.extensionGroups->Groups(), tabs.extensionGroups->PlayButton(), 6},
        {tabs.callerNames, tabs.callerNames->List(), tabs.callerNames->PlayButton(), 7},
    };
    for (const Case& c : cases) {
        page->subTabs()->ActivateTab(page->subTabs()->IndexOf(c.tab));
        if (c.list->rowCount() == 0) continue;  // the unit holds none of this kind
        // Without a selection there is nothing to play, so the button has to be off before a row
        // is chosen. The last row is then used, so that with more than one entry a fixed 0 would
        // be noticed.
        c.list->clearSelection();
        EXPECT_FALSE(c.play->isEnabled());
        const int row = c.list->rowCount() - 1;
        c.list->selectRow(row);
        ASSERT_TRUE(c.play->isEnabled()) << c.kind;
        // A group's label is named by its row, a caller name's by the
        // entry's place in the page's list, whatever row shows it.
        const int number = c.kind == 7 ? page->logic().Working().FindCallerNameAnnouncement(
                                             c.list->item(row, 0)->text().toStdString())
                                       : row;
        bool shown = false;
        OnModal<prompts::CPlayPromptGeneralDlg>([&](prompts::CPlayPromptGeneralDlg* dialog) {
            ASSERT_NE(dialog->Child(), nullptr);
            EXPECT_EQ(dialog->Child()->Logic().m_promptKind, c.kind);
            // For the groups this is the row itself; a caller name is looked up by its text, as
            // its list may be shown in another order than it is stored.
            EXPECT_EQ(dialog->Child()->Logic().m_promptNumber, number);
            if (c.kind == 5) Grab(dialog, "play_group_label");
            shown = true;
            EXPECT_TRUE(testsupport::ClickDialogButton(dialog, QDialogButtonBox::RejectRole));
        });
        QTest::mouseClick(c.play, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return shown; }, 10000)) << c.kind;
    }
}

// ---------------------------------------------------------------- command console

TEST_F(console_programPageLinks, TheCommandConsolesMenuKeepsTheRestOfShiftF10Away) {
    bool done = false;
    OnModal<radurad::trace::CommandDialog>([&](radurad::trace::CommandDialog* console) {
        EXPECT_FALSE(console->ShiftF10Filter().IsArmed());
        bool inMenu = false;
        // The menu runs its own event loop, so the key press further down does not return while it
        // is open. The checks therefore run from this timer, which tries every 20 ms until a menu
        // is up.
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            // Stopped first, so the checks run once even if events are handled while they are
            // under way.
            poll.stop();
            inMenu = true;
            EXPECT_TRUE(console->ShiftF10Filter().IsArmed());
            // Key events that reach the menu itself.
            int reached = 0;
            // Counts key events and lets them pass by returning false, so it does not change what
            // the menu gets. An event the console's filter swallows never comes this far.
            struct Counter : QObject {
                int* n;
                bool eventFilter(QObject*, QEvent* e) override {
                    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) ++*n;
                    return false;
                }
            } counter;
            counter.n = &reached;
            menu->installEventFilter(&counter);
            // The auto-repeated F10 and the releases of F10 and Shift stay away.
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier, QString(), true);
            QKeyEvent f10Up(QEvent::KeyRelease, Qt::Key_F10, Qt::ShiftModifier);
            QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
            // The order follows the hand: the repeat comes while the keys are held, then F10 is
            // released, then Shift. The filter has to stay armed through the first two and swallow
            // the release of Shift as well before it ends.
            QApplication::sendEvent(menu, &repeat);
            QApplication::sendEvent(menu, &f10Up);
            EXPECT_TRUE(console->ShiftF10Filter().IsArmed());
            QApplication::sendEvent(menu, &shiftUp);
            EXPECT_EQ(reached, 0);
            EXPECT_TRUE(menu->isVisible());
            // The release of Shift ended the filter: the next key reaches the menu.
            EXPECT_FALSE(console->ShiftF10Filter().IsArmed());
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(menu, &down);
            EXPECT_EQ(reached, 1);
            menu->removeEventFilter(&counter);
            // Closing the menu ends its loop, and only then does the key press that opened it
            // return.
            menu->close();
        });
        poll.start();
        // Shift+F10 pressed in the pane, which has the focus.
        console->activateWindow();
        QApplication::setActiveWindow(console);
        // Key presses need a window that is active and a pane that has the focus, and activation
        // may take a while; the click that follows gives the pane the focus.
        ASSERT_TRUE(WaitFor([&] { return console->isActiveWindow(); }, 5000));
        QTest::mouseClick(console->Pane()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_EQ(QApplication::focusWidget(), console->Pane());
        QTest::keyClick(console->Pane(), Qt::Key_F10, Qt::ShiftModifier);
        // Without this the test could pass although no menu ever opened, because the checks above
        // run only from inside it.
        EXPECT_TRUE(inMenu);
        EXPECT_FALSE(console->ShiftF10Filter().IsArmed());
        done = true;
        console->reject();
    });
    Command(radurad::cmd::kConsoleCommands);
    ASSERT_TRUE(WaitFor([&] { return done; }, 10000));
}

TEST_F(console_programPageLinks, TheCommandConsoleOffersHelpAndItsLogFolderDialog) {
    programtest::HelpRecorder help({"data/10.htm"});
    const std::string chosen = CaseFolder() + "/logs";
    // The folder has to exist, since the log folder dialog refuses one that does not.
    std::filesystem::create_directories(chosen);
    std::vector<QString> chooserTexts;
    // Stands in for running the folder chooser. It notes the texts of the dialog that was
    // prepared, then hands back the folder and answers true, as if the user had chosen it.
    reports::CBrowseForFolder::SetRunner([&](QFileDialog& dialog, QString& folder) {
        auto* newFolder = dialog.findChild<QToolButton*>(QStringLiteral("newFolderButton"));
        // A missing New Folder button gives an empty text, which fails the comparison at the end
        // and does not dereference null here.
        chooserTexts = {dialog.windowTitle(), dialog.labelText(QFileDialog::Accept),
                        dialog.labelText(QFileDialog::Reject), newFolder ? newFolder->toolTip() : QString()};
        folder = QString::fromStdString(chosen);
        return true;
    });
    bool done = false;
    OnModal<radurad::trace::CommandDialog>([&](radurad::trace::CommandDialog* console) {
        QAction* helpItem = console->findChild<QAction*>("cmd32970");
        ASSERT_NE(helpItem, nullptr);
        // Help on the console's menu bar, then its item.
        ASSERT_TRUE(testsupport::PickMenuBarItem(console->findChild<QMenuBar*>(), helpItem));
        ASSERT_FALSE(help.Opened().empty());
        // Compares the beginning only, so a page opened with something after its name still
        // matches.
        EXPECT_EQ(help.Opened().back().rfind("data/10.htm", 0), 0u) << help.Opened().back();

        OnModal<radurad::trace::CCommandLogDlg>([&](radurad::trace::CCommandLogDlg* dialog) {
            QTest::mouseClick(dialog->BrowseButton(), Qt::LeftButton);
            EXPECT_EQ(dialog->FolderEdit()->text().toStdString(), chosen);
            // A folder that does not exist keeps the dialog open.
            const std::string typed = dialog->FolderEdit()->text().toStdString();
            // The chosen path is put back after the refusal, so the second OK is the one that
            // closes the dialog.
            dialog->FolderEdit()->setText(QString::fromStdString(chosen + "/missing"));
            AnswerBox(::text::GetTranslatedText("IDMessageCommandLogDlgCpp01"), "IDOK");
            PressOk(dialog);
            EXPECT_TRUE(dialog->isVisible());
            dialog->FolderEdit()->setText(QString::fromStdString(typed));
            Grab(dialog, "command_log_folder");
            PressOk(dialog);
        });
        // File > Log Folder... on the console's menu bar.
        ASSERT_TRUE(testsupport::PickMenuBarItem(console->findChild<QMenuBar*>(), console->findChild<QAction*>("cmd32861")));
        // Read after the dialog has closed: the console itself has to have taken the folder over,
        // not just the edit field.
        EXPECT_EQ(console->LogFolder(), chosen);
        done = true;
        console->reject();
    });
    Command(radurad::cmd::kConsoleCommands);
    ASSERT_TRUE(WaitFor([&] { return done; }, 10000));
    // The runner is set for the whole class and refers to locals of this test, so it must not
    // outlive it.
    reports::CBrowseForFolder::SetRunner({});
    // The chooser carries the console's caption and button texts.
    ASSERT_EQ(chooserTexts.size(), 4u);
    // Safe to index because the size was checked first; the list stays empty if the chooser was
    // never reached.
    EXPECT_EQ(chooserTexts[0].toStdString(), ::text::GetTranslatedText("IDMessageBrowseForFolder"));
    EXPECT_EQ(chooserTexts[1].toStdString(), radurad::TS("DIALOGS.IDD_BROWSE", "IDOK"));
    EXPECT_EQ(chooserTexts[2].toStdString(), radurad::TS("DIALOGS.IDD_BROWSE", "IDCANCEL"));
    EXPECT_EQ(chooserTexts[3].toStdString(), ::text::GetTranslatedText("IDMakeNewFolder"));
}

TEST_F(console_programPageLinks, TheHolidayListShowsEveryColumnOfAHoliday) {
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    auto* page = dynamic_cast<settingspages::ServiceSettingsPageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    page->SubTabs()->ActivateTab(1);
    controls::CGridModel* grid = page->HolidayGrid()->Grid();
    ASSERT_EQ(grid->columnCount(), 10);
    EXPECT_EQ(controls::FromDisplayText(grid->headerData(9, Qt::Horizontal).toString()),
              ::text::GetTranslatedText("IDMessageTabHolidaySettingsPage_10"));
    if (grid->GetItemCount() == 0) return;  // the unit holds no holiday
    // The row is translated to its holiday first, as the grid's order need not be that of the
    // stored entries.
    CHolidayEntry* entry = page->logic().Holidays().Entry(page->HolidayOfRow(0));
    ASSERT_NE(entry, nullptr);
    // Columns 8 and 9: the ports and trunks the holiday affects, bound to
    // the holiday's nodes.
    for (int column : {8, 9}) {
        // The same number serves as the grid's column and as the place of the node below the
        // holiday's root, so the two orders have to stay in step.
        CParametersNode* node = entry->tree.GetChild(entry->tree.GetRootItem(), column);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(controls::FromDisplayText(grid->index(0, column).data().toString()),
                  (*node)->GetValueAsString().str())
            << column;
        // The cell must hold this very node and not one with an equal value, so the grid and the
        // holiday work on the same data.
        EXPECT_EQ(grid->GetCellNode(0, column), node) << column;
    }
}

}  // namespace
