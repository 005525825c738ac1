// The mailbox properties sheet in the real console, on line with the
// simulated unit: one mailbox of the document is edited through the sheet
// with key and mouse events (its class of service, a notification schedule,
// its password), the mailbox group is applied through the document, and the
// unit read back holds exactly those changes. Cancel changes nothing.
#include "tests/console/program/inprocess_console.h"
#include "tests/support/qt_menus.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/document/group_operations.h"
#include "console/document/table_groups.h"
#include "console/tables/mailbox_list.h"
#include "console/editors/mailboxes/mailbox_password.h"
#include "console/editors/mailboxes/mailbox_sheet_logic.h"
#include "console/editors/mailboxes/notification_schedule.h"
#include "console/editors/mailboxes/qt/mailbox_notification_page.h"
#include "console/editors/mailboxes/qt/mailbox_password_dialog.h"
#include "console/editors/mailboxes/qt/mailbox_sheet.h"
#include "console/document/imagefile.h"
#include "console/common/sheet_placement.h"
#include "core/codec/mailbox.h"
#include "tools/unitsim/handlers_groups.h"
#include "tools/unitsim/handlers_maintenance.h"

namespace {

using namespace mailboxes;
using unitsim::Bytes;

// Names the class item for two lookups: FindItemByPath in the sheet's tree model and ValueAt in
// the mailbox's own tree, so both sides of a comparison address the same parameter.
constexpr const char* kCosPath = "IDMailboxParam|IDMailboxCOS";

// The test body and the code that drives the open dialogs run at different times and meet through
// the members here. The body sets m_newClass and kMailbox, then opens the sheet. EditInSheet runs
// as the handler of that modal window, opens the two nested dialogs through handlers of their own,
// and ends by pressing OK or Cancel, which lets the call in the test body return.
class mailboxSheetProgram : public programtest::InProcessConsole {
protected:
    // The unit takes its lines off line and on line, and takes record writes.
    void PrepareUnit(unitsim::Simulator& sim) override {
        m_maintenance = unitsim::installMaintenanceHandlers(sim);
        m_writes = unitsim::installGroupHandlers(sim);
    }
    std::shared_ptr<unitsim::Maintenance> m_maintenance;
    std::shared_ptr<unitsim::GroupWrites> m_writes;
    radurad::CRaduradDoc& Doc() { return *Document(); }

    // The raw bytes of table 1 as the simulated unit holds them. A missing table gives an empty
    // result, so the test checks for that before it compares two pictures.
    Bytes MailboxTable() { return Unit().table(1).value_or(Bytes{}); }

    // The item of the node id in a page's tree control.
    static QModelIndex ItemOfId(controls::CParametersTreeModel& model, int id) {
        // Stays invalid when no node has the id, so callers check isValid() before they click.
        QModelIndex found;
        model.ForEachItem(QModelIndex(), [&](const QModelIndex& item, CParametersNode* node) {
            // A node without a descriptor is passed over before its id is read.
            if (node && node->GetParameterDescriptor() && (*node)->GetID() == id) {
                found = item;
                return false;
            }
            return true;
        });
        return found;
    }

    // Double click on an item's value: activation items open their editor.
    static void Activate(controls::CParametersTreeCtrl& tree, const QModelIndex& item) {
        tree.scrollTo(item);
        // Column 1 holds the value. The rectangle is in viewport coordinates and usable for a
        // click once the item is scrolled into view, so scrollTo comes first.
        const QRect r = tree.visualRect(item.siblingAtColumn(1));
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, r.center());
    }

    // Picks another class of service in the class item's editor, with keys.
    static void ChooseClass(controls::CParametersTreeCtrl& tree, const QModelIndex& item, const QString& value) {
        tree.scrollTo(item);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(item.siblingAtColumn(1)).center());
        QApplication::processEvents();
        // The click may have opened the editor already. ShowEditor is the fallback, after pending
        // events have run, so that an open editor is not started a second time.
        if (!tree.OpenEditor()) tree.ShowEditor(item);
        QWidget* editor = tree.OpenEditor();
        // A failed ASSERT leaves this helper but not its caller. EditInSheet goes on and reports
        // the unchanged class in its own comparison.
        ASSERT_NE(editor, nullptr);
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            const int index = combo->findText(value);
            // findText gives -1 for a text that is not in the list.
            ASSERT_GE(index, 0);
            ASSERT_TRUE(testsupport::ChooseComboItem(combo, index));
        } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->selectAll();
            QTest::keyClicks(line, value);
        } else {
            FAIL() << "unexpected editor";
        }
        // Return ends the editing, unless the choice already closed the editor.
        if (tree.OpenEditor() == editor) QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }

    static QAbstractButton* SheetButton(QWidget* sheet, int id) {
        auto* s = qobject_cast<radurad::CVMPropertySheet*>(sheet);
        return s ? s->button(id) : nullptr;
    }

    // The sheet's steps: another class, a password, device 1 scheduled
    // without frame 2, then OK or Cancel.
    void EditInSheet(QWidget* w, bool ok) {
        // Runs while RunMailboxPropertySheet is still waiting for the sheet to close, so
        // everything here acts on a live modal window. m_newClass must be set before the sheet is
        // opened.
        auto* sheet = qobject_cast<radurad::CVMPropertySheet*>(w);
        ASSERT_NE(sheet, nullptr) << "the properties sheet";
        auto* page = sheet->findChild<MailboxParametersPage*>();
        ASSERT_NE(page, nullptr);
        // The path lookup below would find nothing in an empty model, so the page gets up to 5
        // seconds to fill its tree.
        ASSERT_TRUE(WaitFor([&] { return page->model()->ItemCount() > 0; }, 5000));
        controls::CParametersTreeModel& model = *page->model();
        controls::CParametersTreeCtrl& tree = *page->treeCtrl();

        const QModelIndex cos = model.FindItemByPath(kCosPath);
        ASSERT_TRUE(cos.isValid());
        ChooseClass(tree, cos, m_newClass);
        // Reads the node behind the item, not the text on screen: the choice must have reached the
        // sheet's model before OK or Cancel is pressed.
        EXPECT_EQ(model.GetItemNode(cos)->GetParameterDescriptor()->GetValueAsString().str(), m_newClass.toStdString());
        auto* tabs = sheet->findChild<QTabBar*>("SheetTabs");
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->tabText(1).toStdString(), ClassOfServiceTabText(m_newClass.toStdString()))
            << "the second tab follows the class at once";

        // The password: typed twice, masked.
        OnNextModal([](QWidget* d) {
            auto* dialog = qobject_cast<CMailboxPasswordDlg*>(d);
            ASSERT_NE(dialog, nullptr) << "the password dialog";
            EXPECT_EQ(dialog->passwordEdit()->echoMode(), QLineEdit::Password);
            QTest::keyClicks(dialog->passwordEdit(), "2468");
            QTest::keyClicks(dialog->confirmationEdit(), "2468");
            // Return in the confirmation field accepts the dialog. Both texts must be equal, as
            // different ones are refused with a message and the dialog stays open.
            QTest::keyClick(dialog->confirmationEdit(), Qt::Key_Return);
        });
        const QModelIndex password = ItemOfId(model, node_id::kPassword);
        ASSERT_TRUE(password.isValid());
        // The handler above is registered before this double click, so it is in place when the
        // dialog appears.
        Activate(tree, password);
        ASSERT_TRUE(WaitIdleModalGone());

        // Device 1: scheduled, frame 2 dropped on the day shown.
        OnNextModal([this](QWidget* d) {
            auto* schedule = qobject_cast<radurad::CVMPropertySheet*>(d);
            ASSERT_NE(schedule, nullptr) << "the notification schedule";
            auto* device = qobject_cast<NotificationDevicePage*>(schedule->GetPage(0));
            ASSERT_NE(device, nullptr);
            ASSERT_TRUE(WaitFor([&] { return device->isVisible(); }, 5000));
            // The mode comes first because the schedule's controls are off while a device is
            // notified continuously. The number 2 is also the use mode expected when the unit is
            // read back.
            QTest::mouseClick(device->useModeButton(2), Qt::LeftButton);
            ASSERT_TRUE(device->frame2Box()->isEnabled());
            // Takes frame 2 from the one day on display. The count of days at the end of the test
            // rests on the others keeping theirs.
            QTest::mouseClick(device->frame2Box(), Qt::LeftButton);
            EXPECT_FALSE(device->frame2Box()->isChecked());
            Grab(schedule, "notification_schedule");
            QTest::mouseClick(SheetButton(schedule, radurad::sheet_button::kOk), Qt::LeftButton);
        });
        const QModelIndex notification = ItemOfId(model, node_id::kNotificationSchedule);
        ASSERT_TRUE(notification.isValid());
        Activate(tree, notification);
        ASSERT_TRUE(WaitIdleModalGone());

        // The class-of-service page shows the new class.
        sheet->SetActivePage(1);
        auto* cosPage = sheet->findChild<CosParametersPage*>();
        ASSERT_NE(cosPage, nullptr);
        EXPECT_GT(cosPage->model()->ItemCount(), 0);
        // Back to the first page, so that the picture shows the edited mailbox parameters.
        sheet->SetActivePage(0);
        // The steps run twice in one test; separate names keep the two pictures apart.
        Grab(sheet, ok ? "mailbox_sheet" : "mailbox_sheet_cancelled");
        QTest::mouseClick(SheetButton(sheet, ok ? radurad::sheet_button::kOk : radurad::sheet_button::kCancel),
                          Qt::LeftButton);
    }

    // Waits until the dialog opened by the last step has closed again.
    bool WaitIdleModalGone() {
        return WaitFor(
            [] {
                // The properties sheet is itself modal and stays open under the nested dialogs, so
                // waiting for no modal window at all would time out. Seeing the sheet on top again
                // counts as done. A message box left open by a refused input makes this return
                // false after 10 seconds.
                QWidget* modal = QApplication::activeModalWidget();
                return !modal || modal->objectName() == "MailboxPropertySheet";
            },
            10000);
    }

    QString m_newClass;
    // Counts from 0, so 3 is mailbox 4. It serves both as the index in the list and as the record
    // number in the raw table.
    int kMailbox = -1;
};

std::string Value(const CParametersTree& tree, const char* path) {
    return ValueAt(tree, path);
}

TEST_F(mailboxSheetProgram, SheetEditsReachTheUnitAndCancelChangesNothing) {
    ASSERT_NE(Document(), nullptr);
    ASSERT_TRUE(Doc().EnsureGroupRead(radurad::group::kMailboxes));
    // Reads and writes are each followed by this wait, so the next step works on their finished
    // result.
    ASSERT_TRUE(WaitIdle());
    CMailboxList& list = Doc().Groups().Mailboxes();
    // The simulated unit's mailboxes hold every incomplete-call option on,
    // also the transfer to a covering extension they do not have, which the
    // sheet refuses: mailbox 4 first keeps only "leave a message", written
    // to the unit before the test takes its picture of the table.
    kMailbox = 3;
    {
        CMailboxRef box = list.GetAt(kMailbox);
        ASSERT_FALSE(box.IsNull());
        CParametersTree& tree = box.GetParams()->tree[0];
        for (const char* group :
             {"IDMailboxParam|IDIncompleteCallHandNoAns", "IDMailboxParam|IDIncompleteCallHandBusy"}) {
            CParametersNode* node = tree.GetParameterNodeByID(group);
            ASSERT_NE(node, nullptr);
            int k = 0;
            // The first argument clears the on state, the second sets it again for the first child
            // alone: k = 0 ends on, k = 1 and above end off.
            for (CParametersNode* c = tree.GetChildItem(node); c; c = tree.GetNextSiblingItem(c), ++k)
                (*c)->ModifyState(ParamState::kOn, k == 0 ? ParamState::kOn : 0);
        }
        CMailboxParametersLogic logic;
        logic.context = DocumentSheetContext(Doc());
        // Asks the sheet's own rules, with the document's context, whether this tree would be
        // accepted. An objection here would later keep the sheet open on OK.
        ASSERT_EQ(logic.CheckApply(tree), std::nullopt);
        box.GetParams()->changed = 1;
    }
    Doc().MarkGroupDirty(radurad::group::kMailboxes);
    ASSERT_EQ(Doc().WriteChangedGroup(radurad::group::kMailboxes), 1);
    ASSERT_TRUE(WaitIdle());
    // Taken after the preparing write, so those changes do not count as differences later.
    const Bytes before = MailboxTable();
    ASSERT_FALSE(before.empty());

    std::string oldClass, oldPassword;
    NotificationDeviceValues oldDevice;
    {
        CMailboxRef box = list.GetAt(kMailbox);
        ASSERT_FALSE(box.IsNull());
        oldClass = Value(box.GetParams()->tree[0], kCosPath);
        // The password sits in a stream of its parameter, so it needs its own reader instead of
        // Value().
        ASSERT_TRUE(ReadMailboxPasswordStream(
            *box.GetParams()->tree[0].GetParameterDescriptorByID("IDMailboxParam|IDMbxPassword"), oldPassword));
        CNotificationDevice device;
        ASSERT_TRUE(ExtractNotificationDevice(box.GetParams()->tree[1], 1, device.Tree()));
        ASSERT_TRUE(device.ReadValues(oldDevice));
    }
    // Gives a class that differs from the present one: "12" becomes "13", anything else, such as
    // "5", becomes "12".
    m_newClass = oldClass == "12" ? "13" : "12";
    // With the same password beforehand, neither the cancelled nor the accepted edit could be told
    // from no edit.
    ASSERT_NE(oldPassword, "2468");

    // Cancel: the same edits, then nothing of them stays.
    {
        CMailboxRef box = list.GetAt(kMailbox);
        _MailboxParams& mailbox = *box.GetParams();
        OnNextModal([this](QWidget* w) { EditInSheet(w, false); });
        EXPECT_FALSE(RunMailboxPropertySheet(&Window(), Doc(), mailbox));
        EXPECT_EQ(Value(mailbox.tree[0], kCosPath), oldClass);
        std::string password;
        ASSERT_TRUE(ReadMailboxPasswordStream(
            *mailbox.tree[0].GetParameterDescriptorByID("IDMailboxParam|IDMbxPassword"), password));
        EXPECT_EQ(password, oldPassword);
        CNotificationDevice device;
        ASSERT_TRUE(ExtractNotificationDevice(mailbox.tree[1], 1, device.Tree()));
        NotificationDeviceValues v;
        ASSERT_TRUE(device.ReadValues(v));
        EXPECT_EQ(v.useMode, oldDevice.useMode);
        // The preparing step had set this flag to 1. A 0 shows that the write cleared it and that
        // the cancelled sheet did not set it again.
        EXPECT_EQ(mailbox.changed, 0);
    }

    // OK: the edits go into the mailbox; the group is applied.
    {
        CMailboxRef box = list.GetAt(kMailbox);
        OnNextModal([this](QWidget* w) { EditInSheet(w, true); });
        ASSERT_TRUE(RunMailboxPropertySheet(&Window(), Doc(), *box.GetParams()));
        // The accepted sheet flags the mailbox itself; the group is still marked by the caller,
        // below.
        EXPECT_EQ(box.GetParams()->changed, 1);
    }
    Doc().MarkGroupDirty(radurad::group::kMailboxes);
    ASSERT_EQ(Doc().WriteChangedGroup(radurad::group::kMailboxes), 1);
    ASSERT_TRUE(WaitIdle());

    // The unit: only this mailbox's class, password and notification bytes.
    const Bytes after = MailboxTable();
    // The loop below indexes both pictures with the same i, so they must be equally long.
    ASSERT_EQ(after.size(), before.size());
    const size_t record = radurad::imagefile::kMailboxRecordSize;
    const vpcodec::MailboxLayout& layout = vpcodec::MailboxLayoutFor(RecordLayoutCode());
    // Offsets within one record, first included and second excluded. They come from the layout in
    // force, since the places of the fields depend on the record layout code.
    const std::pair<size_t, size_t> allowed[] = {
        {size_t(layout.password), size_t(layout.cos)},
        {size_t(layout.cos), size_t(layout.cos) + 1},
        {size_t(layout.mwn), size_t(layout.emd)},
    };
    bool any = false;
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i]) continue;
        any = true;
        // For bytes ahead of this mailbox the unsigned subtraction wraps to a huge number. That
        // does no harm, because the record number is compared first. With records of 100 bytes,
        // for example, byte 305 is record 3, offset 5.
        const size_t in = i - kMailbox * record;
        const bool mine = i / record == size_t(kMailbox) &&
                          std::any_of(std::begin(allowed), std::end(allowed),
                                      [&](const auto& r) { return in >= r.first && in < r.second; });
        EXPECT_TRUE(mine) << "byte " << i << " (mailbox " << i / record << ", offset " << i % record << ")";
        // One stray byte is enough; going on could report a shifted table byte by byte.
        if (!mine) break;
    }
    // Without this, a write that never arrived would leave both pictures equal and pass the loop.
    EXPECT_TRUE(any);

    // Read back: the class, the password and device 1's schedule.
    Doc().SetGroupRead(radurad::group::kMailboxes, false);
    // With the read mark cleared, the group is fetched from the unit again. Otherwise the checks
    // below would see the document's own edited copy.
    ASSERT_TRUE(Doc().EnsureGroupRead(radurad::group::kMailboxes));
    ASSERT_TRUE(WaitIdle());
    CMailboxRef again = Doc().Groups().Mailboxes().GetAt(kMailbox);
    ASSERT_FALSE(again.IsNull());
    EXPECT_EQ(Value(again.GetParams()->tree[0], kCosPath), m_newClass.toStdString());
    std::string password;
    ASSERT_TRUE(ReadMailboxPasswordStream(
        *again.GetParams()->tree[0].GetParameterDescriptorByID("IDMailboxParam|IDMbxPassword"), password));
    EXPECT_EQ(password, "2468");
    CNotificationDevice device;
    ASSERT_TRUE(ExtractNotificationDevice(again.GetParams()->tree[1], 1, device.Tree()));
    NotificationDeviceValues v;
    ASSERT_TRUE(device.ReadValues(v));
    EXPECT_EQ(v.useMode, 2);
    CTimeModeLegend legend;
    // The legend is filled before LoadSchedule, which takes it to interpret the stored schedule.
    BuildNotificationLegend(legend);
    CTimeSchedule schedule;
    ASSERT_TRUE(device.LoadSchedule(schedule, legend));
    int withFrame2 = 0;
    for (int d = 0; d < schedule.GetDayTypeCount(); ++d) {
        const CTimeSchedule::TrackList* tracks = schedule.FindDayTypeTracks(schedule.GetDayTypeName(d));
        ASSERT_TRUE(tracks && !tracks->empty());
        // The first track of each day type is the one examined.
        CTimeTrack day = tracks->front();
        withFrame2 += HasFrame2(day) ? 1 : 0;
    }
    // Each day that still has frame 2 adds 1, so seven days less the edited one give 6. A 7 would
    // mean the click was lost, a 5 that it reached a second day.
    EXPECT_EQ(withFrame2, 6) << "one day lost its second frame";
}

}  // namespace
