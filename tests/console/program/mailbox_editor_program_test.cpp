// The mailbox editor page in the real console on line with the simulated unit
// (mailboxes 101 to 120), driven with QTest events: a range added, a name and
// an extension edited in the grid (a taken extension refused in place), a
// cell copied to another mailbox and the paste undone, the page applied; a
// deletion cancelled, another applied. The unit's mailbox table read back
// holds exactly those changes.
#include "tests/console/program/inprocess_console.h"
#include "tests/console/program/context_menu_choice.h"
#include "tests/console/program/grid_keys.h"
#include "tests/support/qt_menus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <QContextMenuEvent>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "console/controls/models/column_settings.h"
#include "console/controls/models/list_model.h"
#include "console/controls/models/param_tree_model.h"
#include "console/common/registry_profile.h"
#include "console/controls/qt/grid_view.h"
#include "console/controls/qt/hyperlink.h"
#include "console/text/qt/qt_translate.h"
#include "console/editors/timeframes/qt/time_frame_dialog.h"
#include "console/controls/qt/out_bar_ctrl.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/editors/mailboxes/qt/mailbox_sheet.h"
#include "console/editors/mailboxes/qt/mailbox_edit_parameters_dialog.h"
#include "console/editors/mailboxes/qt/mailbox_pers_cust_serv_dialog.h"
#include "console/editors/mailboxes/mailbox_columns.h"
#include "console/editors/mailboxes/mailbox_sheet_logic.h"
#include "console/editors/mailboxes/mbx_editor_page.h"
#include <QComboBox>
#include "console/shell/qt/vm_property_sheet.h"
#include "console/common/sheet_placement.h"
#include "console/document/admin_sets.h"
#include "console/document/table_groups.h"
#include "console/schema/system_parameters.h"
#include "console/tables/default_mailbox.h"
#include "console/tables/mailbox_list.h"
#include "console/editors/mailboxes/qt/mbx_editor_widget.h"
#include "console/shell/commands.h"
#include "console/shell/qt/view_widget.h"
#include "console/common/shell_text.h"
#include "console/text/multilanguage.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "console/schema/schema_text.h"
#include "core/codec/grouplist.h"
#include "core/codec/mailbox.h"
#include "core/foundation/bcd.h"
#include "tools/unitsim/data/realistic_unit.h"
#include "tools/unitsim/command_log.h"
#include "tools/unitsim/handlers_maintenance.h"

namespace {

using mailboxes::CMailboxEditorPageWidget;

class console_programMailboxEditor : public programtest::InProcessConsole {
protected:
    void PrepareUnit(unitsim::Simulator& unit) override {
        // The lines go off line for a mailbox write.
        m_maintenance = unitsim::installMaintenanceHandlers(unit);
        // Mailbox 105 as an older console may have left it: a busy call is
        // transferred to a covering extension, but it names none.
        const auto& at = vpcodec::MailboxLayoutFor(10);
        EditUnitMailboxes(unit, {{"105", [&](unsigned char* r) {
                                      r[at.handlingBusy] |= 0x02;
                                      std::fill_n(r + at.covering, 4, 0xFF);
                                  }}});
    }
    // Changes the unit's records of these mailboxes: each mailbox's own, its
    // place in the whole table, and the unit's store of mailboxes, which
    // publishes the whole table again at every mailbox written.
    using RecordEdit = std::pair<const char*, std::function<void(unsigned char*)>>;
    static void EditUnitMailboxes(unitsim::Simulator& unit, const std::vector<RecordEdit>& edits) {
        const auto& at = vpcodec::MailboxLayoutFor(10);
        unitsim::Bytes all = unit.table(unitsim::table::kMailboxes).value_or(unitsim::Bytes{});
        for (const auto& [number, change] : edits) {
            const uint32_t key = unitsim::MailboxKey(number);
            unitsim::Bytes one = unit.table(unitsim::table::kMailboxes, key).value_or(unitsim::Bytes{});
            ASSERT_EQ(one.size(), unitsim::MailboxRecordSize(10)) << number;
            change(one.data());
            unit.setTable(unitsim::table::kMailboxes, key, one);
            for (size_t off = 0; off + one.size() <= all.size(); off += one.size())
                if (std::equal(one.begin() + at.number, one.begin() + at.number + at.numberWidth,
                               all.begin() + static_cast<long>(off) + at.number))
                    std::copy(one.begin(), one.end(), all.begin() + static_cast<long>(off));
        }
        unit.setTable(unitsim::table::kMailboxes, unitsim::kNoKey, all);
        unit.replaceTables(unit.tablesOf(unitsim::table::kMailboxes),
                           [](uint32_t id) { return id == unitsim::table::kMailboxes; });
    }
    std::shared_ptr<void> m_maintenance;

    CMailboxEditorPageWidget* Page() { return qobject_cast<CMailboxEditorPageWidget*>(CurrentPageWidget()); }

    int RowOf(const std::string& number) {
        controls::CGridModel& g = Page()->logic().Grid();
        for (int r = 0; r < g.GetItemCount(); ++r)
            if (g.GetCellText(r, g.ModelColumnOfDisplay(0)) == number) return r;
        return -1;
    }
    std::string Field(const std::string& number, int field) {
        CMailboxList& work = Page()->logic().WorkingCopy();
        const int i = work.FindByNumber(number);
        return i < 0 ? std::string() : work.GetFieldText(i, field);
    }
    QPoint CellCenter(int row, int column) {
        controls::CGridListCtrl* view = Page()->GridView();
        controls::CGridModel& g = Page()->logic().Grid();
        const QModelIndex i = g.index(row, g.DisplayColumnOfModel(column));
        view->scrollTo(i);
        return view->visualRect(i).center();
    }
    void Click(int row, int column) {
        QTest::mouseClick(Page()->GridView()->viewport(), Qt::LeftButton, {}, CellCenter(row, column));
    }
    void TypeInto(int row, int column, const QString& text) {
        TypeIntoGrid(Page()->GridView(), row, column, text);
        Page()->logic().ReleaseBound();
    }
    // Types a value into an item of a mailbox sheet's parameter tree as a
    // user does: a folded section opened (its row clicked, then Right), the
    // value cell clicked, the text typed over the old one, Enter.
    static void TypeSheetValue(mailboxes::MailboxParametersPage* page, const char* path, const QString& text) {
        controls::CParametersTreeCtrl& tree = *page->treeCtrl();
        const QModelIndex item = page->model()->FindItemByPath(path);
        ASSERT_TRUE(item.isValid()) << path;
        if (!tree.isExpanded(item.parent())) {
            tree.scrollTo(item.parent());
            QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(item.parent()).center());
            if (QWidget* open = tree.OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
            QTest::keyClick(tree.viewport(), Qt::Key_Right);
            ASSERT_TRUE(tree.isExpanded(item.parent())) << path;
        }
        tree.scrollTo(item);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(item.siblingAtColumn(1)).center());
        ASSERT_NE(tree.OpenEditor(), nullptr) << path;
        QTest::keyClick(tree.OpenEditor(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(tree.OpenEditor(), text);
        QTest::keyClick(tree.OpenEditor(), Qt::Key_Return);
    }
    // A last name on a mailbox sheet, with the values the simulated unit's
    // template leaves outside their ranges (the device timers and the
    // forwarding delay, all bits set) given, so that the sheet takes them.
    static void TypeSheetLastName(mailboxes::MailboxParametersPage* page, const QString& name) {
        TypeSheetValue(page, "IDMailboxParam|IDMailboxLName", name);
        for (const char* timer : {"IDNpDeviceStartDelayTime", "IDNpDevInervT12", "IDNpDevInervT23", "IDNpDevInervT31"})
            TypeSheetValue(page, (std::string("IDNotifParams|IDDeviceNotifTimer|") + timer).c_str(), "5");
        TypeSheetValue(page, "IDAutoFwd|IDAfDelayTime", "00:30");
    }
    // An option of a parameter tree turned on as a user does (a click on its
    // button), then a value typed in its value cell and taken with Enter.
    static void TurnOnAndType(controls::CParametersTreeCtrl& tree, const char* path, const QString& typed) {
        controls::CParametersTreeModel& model = *tree.TreeModel();
        const QModelIndex item = model.FindItemByPath(path);
        ASSERT_TRUE(item.isValid()) << path;
        if (QWidget* open = tree.OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
        for (QModelIndex p = item.parent(); p.isValid(); p = p.parent()) tree.expand(p);
        tree.scrollTo(item);
        QApplication::processEvents();
        ASSERT_EQ(model.GetItemCheck(item), 0) << path;
        QStyleOptionViewItem opt;
        opt.initFrom(&tree);
        opt.rect = tree.visualRect(item);
        opt.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QPoint button = tree.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, &tree).center();
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, button);
        ASSERT_EQ(model.GetItemCheck(item), 1) << "the click did not turn the option on";
        if (QWidget* open = tree.OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(item.siblingAtColumn(1)).center());
        auto* editor = qobject_cast<QLineEdit*>(tree.OpenEditor());
        ASSERT_NE(editor, nullptr) << "the option's value cannot be typed";
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(mailboxes::ValueAt(*model.GetParametersTree(), path), typed.toStdString()) << "the typed value is lost";
    }
    // Answers the next message box with its button of that text key
    // ("IDYES", "IDNO", "IDOK" of "DIALOGS.MessageBox").
    void Answer(const char* key) {
        const QString text = QString::fromStdString(radurad::TS("DIALOGS.MessageBox", key));
        OnNextModal([text](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) {
                w->close();
                return;
            }
            for (QAbstractButton* b : box->buttons())
                if (b->text() == text) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    return;
                }
            ADD_FAILURE() << "no button " << text.toStdString() << " on " << box->text().toStdString();
            box->reject();
        });
    }
};

// A class of service changed in a mailbox's properties: accepted for a
// mailbox of the unit as it comes; for one whose stored settings fail the
// sheet's checks (105: busy calls to a covering extension it does not name),
// the refusal says so, the covering extension opens for its number,
// and once given both reach the unit.
TEST_F(console_programMailboxEditor, StoredSettingsTheSheetRefusesAreMendedThere) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    // Edit… on a mailbox: its class of service set to 2; `then` runs after OK.
    auto edit = [&](const std::string& number, bool refused,
                    const std::function<void(radurad::CVMPropertySheet*, mailboxes::MailboxParametersPage*)>& then) {
        Click(RowOf(number), 0);
        OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
            auto* page = sheet->findChild<mailboxes::MailboxParametersPage*>();
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(WaitFor([&] { return page->model()->ItemCount() > 0; }, 5000));
            const QModelIndex cos = page->model()->FindItemByPath("IDMailboxParam|IDMailboxCOS");
            page->treeCtrl()->setCurrentIndex(cos);
            page->treeCtrl()->ShowEditor(cos);
            auto* combo = qobject_cast<QComboBox*>(page->treeCtrl()->OpenEditor());
            ASSERT_NE(combo, nullptr);
            const int two = combo->findText("2", Qt::MatchStartsWith);
            ASSERT_TRUE(testsupport::ChooseComboItem(combo, two));
            if (refused)
                OnModal<QMessageBox>([](QMessageBox* box) {
                    if (testsupport::ClickDialogButton(box, QDialogButtonBox::AcceptRole)) return;
                    ADD_FAILURE() << "no OK on " << box->text().toStdString();
                    box->reject();
                });
            QTest::mouseClick(sheet->button(radurad::sheet_button::kOk), Qt::LeftButton);
            then(sheet, page);
            if (sheet->isVisible()) sheet->reject();
        });
        QTest::mouseClick(Page()->EditButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitIdle());
    };
    edit("106", false, [](radurad::CVMPropertySheet* sheet, mailboxes::MailboxParametersPage*) {
        EXPECT_FALSE(sheet->isVisible()) << "a mailbox of the unit as it comes was refused";
    });
    edit("105", true, [&](radurad::CVMPropertySheet* sheet, mailboxes::MailboxParametersPage* page) {
        ASSERT_TRUE(sheet->isVisible());
        controls::CParametersTreeCtrl* tree = page->treeCtrl();
        EXPECT_EQ(tree->currentIndex().siblingAtColumn(0),
                  page->model()->FindItemByPath("IDMailboxParam|IDMbxCoveringExt"));
        auto* editor = qobject_cast<QLineEdit*>(tree->OpenEditor());
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, "250");
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::mouseClick(sheet->button(radurad::sheet_button::kOk), Qt::LeftButton);
        EXPECT_FALSE(sheet->isVisible()) << "the mended mailbox was refused";
    });
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back(), text::GetTranslatedText("IDNewMessageParametersPage18"));
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    CMailboxList unit;
    ASSERT_TRUE(ReadUnitMailboxes(unit));
    for (const char* number : {"105", "106"})
        EXPECT_EQ(unit.GetFieldText(unit.FindByNumber(number), CMailboxList::kClassOfService), "2") << number;
    EXPECT_EQ(unit.GetFieldText(unit.FindByNumber("105"), CMailboxList::kCoveringExtension), "250");
}

// Three mailboxes edited at once: on the Class of Service list of their
// sheet a typed digit picks the first class that starts with it, and after
// OK and Apply the unit holds it for all three.
TEST_F(console_programMailboxEditor, ADigitTypedOnTheClassOfServiceListOfABulkEditPicksIt) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    const std::vector<std::string> numbers{"107", "108", "109"};
    Click(RowOf(numbers.front()), 0);
    QTest::mouseClick(Page()->GridView()->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      CellCenter(RowOf(numbers.back()), 0));
    QString picked;
    OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
        auto* page = sheet->findChild<mailboxes::MailboxParametersPage*>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(WaitFor([&] { return page->model()->ItemCount() > 0; }, 5000));
        controls::CParametersTreeCtrl* tree = page->treeCtrl();
        const QModelIndex cos = page->model()->FindItemByPath("IDMailboxParam|IDMailboxCOS");
        ASSERT_TRUE(cos.isValid());
        // The row clicked: its list editor opens and takes the keys.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(cos).center());
        auto* combo = qobject_cast<QComboBox*>(tree->OpenEditor());
        ASSERT_NE(combo, nullptr);
        ASSERT_EQ(QApplication::focusWidget(), combo);
        ASSERT_FALSE(combo->currentText().startsWith(QStringLiteral("3")));
        QTest::keyClick(combo, Qt::Key_3);
        EXPECT_EQ(combo->currentText(), QStringLiteral("3"));
        EXPECT_FALSE(combo->view()->isVisible());
        picked = cos.siblingAtColumn(1).data().toString();
        Grab(sheet, "bulk_edit_class_of_service_typed");
        QTest::mouseClick(sheet->button(radurad::sheet_button::kOk), Qt::LeftButton);
        if (sheet->isVisible()) {
            ADD_FAILURE() << "the sheet stayed open";
            sheet->reject();
        }
    });
    QTest::mouseClick(Page()->EditButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(picked.toStdString(), "3");
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    CMailboxList unit;
    ASSERT_TRUE(ReadUnitMailboxes(unit));
    for (const std::string& number : numbers)
        EXPECT_EQ(unit.GetFieldText(unit.FindByNumber(number), CMailboxList::kClassOfService), "3") << number;
}

// Add range with the mailbox numbers as extensions: an extension of an
// extension group (201, Reception) is refused when the range is made, the
// refusal naming the mailbox; nothing is added and the unit gets nothing.
TEST_F(console_programMailboxEditor, RangeRefusesExtensionsOfExtensionGroups) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    bool kept = false;
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->findChild<QLineEdit*>("FirstNumber"), "201");
        QTest::keyClicks(dialog->findChild<QLineEdit*>("Count"), "3");
        dialog->findChild<QCheckBox*>("SameNumber")->setChecked(true);
        OnNextModal([](QWidget* box) {
            if (auto* b = qobject_cast<QMessageBox*>(box);
                b && !testsupport::ClickDialogButton(b, QDialogButtonBox::AcceptRole)) {
                ADD_FAILURE() << "no OK on " << b->text().toStdString();
                b->reject();
            }
        });
        ASSERT_TRUE(testsupport::ClickDialogButton(dialog, QDialogButtonBox::AcceptRole));
        kept = dialog->isVisible();
        if (kept) EXPECT_TRUE(testsupport::ClickDialogButton(dialog, QDialogButtonBox::RejectRole));
    });
    QTest::mouseClick(Page()->AddRangeButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(kept) << "the range was made";
    ASSERT_FALSE(Boxes().empty());
    EXPECT_NE(Boxes().back().find("201"), std::string::npos) << Boxes().back();
    EXPECT_NE(Boxes().back().find(text::FormatTranslatedText("IDMessageAddMailboxRangeDlgCpp10", {"201"})),
              std::string::npos)
        << Boxes().back();
    EXPECT_EQ(RowOf("201"), -1);
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(UnitMailboxNames().count("201"));
}

// Add range's linked fields follow what is typed (first and count give the
// last, the last gives the count, a last below the first empties it), and OK
// refuses a range holding a mailbox, at its lowest such number, or a mailbox
// group's number; nothing is added and the unit gets nothing.
TEST_F(console_programMailboxEditor, RangeFieldsFollowEachOtherAndTakenNumbersAreRefused) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    const auto before = UnitMailboxNames();
    const int rows = Page()->logic().Grid().GetItemCount();
    ASSERT_NE(Document()->Sets().System(), nullptr);
    ASSERT_GT(Document()->Sets().System()->GetMailboxGroupCount(), 0);
    const std::string group = Document()->Sets().System()->GetMailboxGroup(0)->number;
    // The lowest mailbox at or above 100 and a free three-digit group number.
    std::string lowest;
    for (int n = 100; n < 1000 && lowest.empty(); ++n)
        if (RowOf(std::to_string(n)) >= 0) lowest = std::to_string(n);
    ASSERT_FALSE(lowest.empty());
    ASSERT_EQ(group.size(), 3u);
    ASSERT_LT(RowOf(group), 0);
    struct Case {
        std::string first;
        std::string count;
        std::string refusal;
    };
    const Case cases[] = {
        {std::to_string(std::stoi(lowest) - 1), "3",
         text::FormatTranslatedText("IDMessageAddMailboxRangeDlgCpp03", {lowest.c_str()})},
        {group, "1", text::FormatTranslatedText("IDMessageAddMailboxRangeDlgCpp04", {group.c_str()})},
    };
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        auto* first = dialog->findChild<QLineEdit*>("FirstNumber");
        auto* last = dialog->findChild<QLineEdit*>("LastNumber");
        auto* count = dialog->findChild<QLineEdit*>("Count");
        ASSERT_TRUE(first && last && count);
        auto retype = [](QLineEdit* e, const std::string& text) {
            e->setFocus();
            QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(e, Qt::Key_Delete);
            QTest::keyClicks(e, QString::fromStdString(text));
        };
        retype(first, "200");
        retype(count, "5");
        EXPECT_EQ(last->text(), "204");
        retype(last, "210");
        EXPECT_EQ(count->text(), "11");
        retype(last, "190");
        EXPECT_EQ(count->text(), "");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.first);
            retype(first, c.first);
            retype(count, c.count);
            AnswerBox(c.refusal, "IDOK");
            const size_t shown = Boxes().size();
            QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            EXPECT_TRUE(dialog->isVisible());
            ASSERT_EQ(Boxes().size(), shown + 1);
            EXPECT_EQ(Boxes().back(), c.refusal);
            EXPECT_EQ(first->text().toStdString(), c.first) << "kept as typed";
        }
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    QTest::mouseClick(Page()->AddRangeButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Page()->logic().Grid().GetItemCount(), rows);
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(UnitMailboxNames(), before);
}

TEST_F(console_programMailboxEditor, RangeEditsPasteUndoDeleteAndApplyReachTheUnit) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    const auto before = UnitMailboxNames();
    ASSERT_EQ(before.size(), static_cast<size_t>(unitsim::kRealisticMailboxCount));
    controls::CGridModel& grid = Page()->logic().Grid();
    ASSERT_EQ(grid.GetItemCount(), unitsim::kRealisticMailboxCount);

    // ---- a range of three mailboxes, numbered 300 to 302, extensions alike
    OnNextModal([](QWidget* w) {
        auto* dialog = qobject_cast<QDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->findChild<QLineEdit*>("FirstNumber"), "300");
        QTest::keyClicks(dialog->findChild<QLineEdit*>("Count"), "3");
        EXPECT_EQ(dialog->findChild<QLineEdit*>("LastNumber")->text(), "302");
        dialog->findChild<QCheckBox*>("SameNumber")->setChecked(true);
        ASSERT_TRUE(testsupport::ClickDialogButton(dialog, QDialogButtonBox::AcceptRole));
    });
    QTest::mouseClick(Page()->AddRangeButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(grid.GetItemCount(), unitsim::kRealisticMailboxCount + 3);
    for (const char* n : {"300", "301", "302"}) EXPECT_GE(RowOf(n), 0) << n;

    // ---- a name and an extension edited in place; an extension in use refused:
    // another mailbox's, and operator 1's day extension (200)
    TypeInto(RowOf("102"), 1, "Mira");
    EXPECT_EQ(Field("102", CMailboxList::kFirstName), "Mira");
    const std::string taken = Field("104", CMailboxList::kExtension);
    ASSERT_FALSE(taken.empty());
    const std::string own = Field("103", CMailboxList::kExtension);
    for (const std::string& inUse : {taken, std::string("200")}) {
        SCOPED_TRACE(inUse);
        Answer("IDOK");
        const size_t shown = Boxes().size();
        TypeInto(RowOf("103"), 3, QString::fromStdString(inUse));
        ASSERT_EQ(Boxes().size(), shown + 1);
        // The cell is named, and the extension said to be in use.
        EXPECT_EQ(Boxes().back(),
                  text::FormatTranslatedText("IDMsgGridCellRefused",
                                             {grid.GetColumn(3).title, "103",
                                              text::GetTranslatedText("IDSAllStrTabMBoxEditorPage_cpp1")}));
        EXPECT_EQ(Field("103", CMailboxList::kExtension), own);
    }
    TypeInto(RowOf("103"), 3, "4711");
    EXPECT_EQ(Field("103", CMailboxList::kExtension), "4711");
    Grab(Page(), "mailbox_editor");

    // ---- copy a first name to another mailbox, then undo the paste
    const std::string name105 = Field("105", CMailboxList::kFirstName);
    const std::string name106 = Field("106", CMailboxList::kFirstName);
    ASSERT_NE(name105, name106);
    Click(RowOf("105"), 1);
    QTest::keyClick(Page()->GridView(), Qt::Key_C, Qt::ControlModifier);
    Click(RowOf("106"), 1);
    Page()->GridView()->viewport()->repaint();
    QTest::keyClick(Page()->GridView(), Qt::Key_V, Qt::ControlModifier);
    Page()->logic().ReleaseBound();
    EXPECT_EQ(Field("106", CMailboxList::kFirstName), name105);
    QTest::keyClick(Page()->GridView(), Qt::Key_Z, Qt::ControlModifier);
    Page()->logic().ReleaseBound();
    EXPECT_EQ(Field("106", CMailboxList::kFirstName), name106);

    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());

    // ---- a deletion answered No, one cancelled with the page, one applied
    Click(RowOf("110"), 0);
    Answer("IDNO");
    QTest::mouseClick(Page()->DeleteButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_GE(RowOf("110"), 0);
    Answer("IDYES");
    QTest::mouseClick(Page()->DeleteButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_LT(RowOf("110"), 0);
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());

    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    EXPECT_GE(RowOf("110"), 0);
    Click(RowOf("111"), 0);
    Answer("IDYES");
    QTest::mouseClick(Page()->DeleteButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_LT(RowOf("111"), 0);
    // Mailboxes that named 111 in their lists, forwarding or keys lose it, and the box says which.
    AnswerBox(radurad::T("IDMsgDeletedMailboxRefsCleared"), "IDOK");
    ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
    ASSERT_TRUE(WaitIdle());

    // ---- the unit holds exactly those changes
    auto expected = before;
    expected.erase("111");
    expected["102"][CMailboxList::kFirstName] = "Mira";
    expected["103"][CMailboxList::kExtension] = "4711";
    const auto after = UnitMailboxNames();
    for (const char* n : {"300", "301", "302"}) {
        ASSERT_TRUE(after.count(n)) << n;
        EXPECT_EQ(after.at(n).at(CMailboxList::kExtension), n);
        expected[n] = after.at(n);
    }
    EXPECT_EQ(after, expected);
}

// A name is stored in the unit's code page, one byte a letter, in the unit's
// record and in the parameter file alike; a letter outside the code page is
// refused with a message that names it, and the name stays as it was.
TEST_F(console_programMailboxEditor, NamesAreStoredInTheUnitsCodePageAndOtherLettersRefused) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    controls::CGridModel& grid = Page()->logic().Grid();
    // The last name's column: the one showing mailbox 102's last name.
    const std::string before = Field("102", CMailboxList::kLastName);
    ASSERT_FALSE(before.empty());
    int lastNameColumn = -1;
    for (int m = 1; m < grid.GetColumnCount() && lastNameColumn < 0; ++m)
        if (grid.GetCellText(RowOf("102"), m) == before) lastNameColumn = m;
    ASSERT_GE(lastNameColumn, 0);

    // Letters beyond ASCII come as an input method gives them (key clicks
    // carry ASCII only): into the cell's open editor, then Enter.
    auto enter = [&](int column, const char16_t* text) {
        QWidget* editor = gridkeys::Open(Page()->GridView(), RowOf("102"), column);
        ASSERT_NE(editor, nullptr);
        if (auto* inner = editor->findChild<QLineEdit*>()) editor = inner;
        auto* line = qobject_cast<QLineEdit*>(editor);
        ASSERT_NE(line, nullptr);
        line->selectAll();
        line->insert(QString::fromUtf16(text));
        QTest::keyClick(line, Qt::Key_Return);
        WaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 5000);
        if (QWidget* open = Page()->GridView()->OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
        Page()->logic().ReleaseBound();
    };
    Answer("IDOK");
    enter(lastNameColumn, u"Gro\u00df-\u0418\u0432\u0430\u043d\u043e\u0432");
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back(), text::FormatTranslatedText("IDMsgGridCellRefused",
                                                         {grid.GetColumn(lastNameColumn).title, "102",
                                                          controls::UnitCharacterRefusal(QChar(0x0418))}));
    EXPECT_NE(Boxes().back().find("\"\xD0\x98\" (U+0418)"), std::string::npos) << "the letter is named";
    EXPECT_NE(Boxes().back().find("Windows-1252"), std::string::npos) << Boxes().back();
    EXPECT_EQ(Field("102", CMailboxList::kLastName), before);

    enter(1, u"Ren\u00e9e");
    enter(lastNameColumn, u"Gro\u00df-Ivanov");
    EXPECT_EQ(Field("102", CMailboxList::kFirstName), "Ren\xE9" "e");
    EXPECT_EQ(Field("102", CMailboxList::kLastName), "Gro\xDF-Ivanov");
    ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
    ASSERT_TRUE(WaitIdle());

    // The unit's record: one byte a letter.
    const auto unit = UnitMailboxNames();
    ASSERT_TRUE(unit.count("102"));
    EXPECT_EQ(unit.at("102").at(CMailboxList::kFirstName), "Ren\xE9" "e");
    EXPECT_EQ(unit.at("102").at(CMailboxList::kLastName), "Gro\xDF-Ivanov");
    // The parameter file holds the same bytes, and no UTF-8 of them.
    const std::string path = CaseFolder() + "/code_page.par";
    ASSERT_TRUE(Document()->OnSaveDocument(path));
    ASSERT_TRUE(WaitIdle());
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("Gro\xDF-Ivanov"));
    EXPECT_FALSE(bytes.contains("Gro\xC3\x9F"));
    EXPECT_FALSE(bytes.contains("Ren\xC3\xA9"));
}

// The grid's context menu and the view's tab menu are tracked popups with the
// texts of their menu sections: a mailbox deleted from the one, the page
// applied from the other, and the unit no longer holds the mailbox.
TEST_F(console_programMailboxEditor, TheContextMenusOfTheGridAndTheTabDeleteAndApply) {
    ASSERT_TRUE(ShowPage(radurad::page::kClassesOfService));
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    ASSERT_TRUE(UnitMailboxNames().count("112"));
    Click(RowOf("112"), 0);
    const QPoint at = CellCenter(RowOf("112"), 0);
    QWidget* viewport = Page()->GridView()->viewport();
    auto rightClick = [&](QWidget* w, QPoint p) {
        return [w, p] {
            QContextMenuEvent e(QContextMenuEvent::Mouse, p, w->mapToGlobal(p));
            QApplication::sendEvent(w, &e);
        };
    };
    Answer("IDYES");
    const programtest::TrackedMenu grid =
        programtest::ChooseFromContextMenu(rightClick(viewport, at), CMailboxEditorPageWidget::kCmdDeleteMailbox);
    ASSERT_TRUE(grid.tracked) << "the grid's menu is not tracked";
    EXPECT_EQ(grid.name, "MailboxContextMenu");
    namespace cmd = radurad::cmd;
    const std::vector<int> order = {cmd::kEditUndo,
                                    cmd::kEditCut,
                                    cmd::kEditCopy,
                                    cmd::kEditPaste,
                                    cmd::kEditSelectAll,
                                    CMailboxEditorPageWidget::kCmdAddMailbox,
                                    CMailboxEditorPageWidget::kCmdAddRange,
                                    CMailboxEditorPageWidget::kCmdEditMailbox,
                                    CMailboxEditorPageWidget::kCmdDeleteMailbox};
    ASSERT_EQ(grid.commands, order);
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(grid.texts.at(order[i]).toStdString(), radurad::TS("MENU.IDR_CONTEXT", std::to_string(i))) << i;
    EXPECT_FALSE(grid.enabled.at(cmd::kEditCut));
    EXPECT_TRUE(grid.enabled.at(CMailboxEditorPageWidget::kCmdEditMailbox));
    ASSERT_TRUE(WaitIdle());
    EXPECT_LT(RowOf("112"), 0);

    QTabBar* tabs = View()->tabBar();
    ASSERT_TRUE(tabs->isVisible());
    const QPoint onTab = tabs->tabRect(tabs->currentIndex()).center();
    AnswerBox(radurad::T("IDMsgDeletedMailboxRefsCleared"), "IDOK");
    const programtest::TrackedMenu tab = programtest::ChooseFromContextMenu(rightClick(tabs, onTab), cmd::kTabApply);
    ASSERT_TRUE(tab.tracked) << "the tab menu is not tracked";
    ASSERT_EQ(tab.commands, (std::vector<int>{cmd::kTabApply, cmd::kTabApplyAndClose, cmd::kTabClose}));
    for (size_t i = 0; i < tab.commands.size(); ++i)
        EXPECT_EQ(tab.texts.at(tab.commands[i]).toStdString(), radurad::TS("MENU.IDR_TAB_MENU", std::to_string(i)));
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(UnitMailboxNames().count("112"));
    EXPECT_TRUE(UnitMailboxNames().count("113"));
}

// Shift+F10 in the grid opens the grid's context menu at the current row, as
// the right button does; the mailbox deleted from it leaves the grid.
TEST_F(console_programMailboxEditor, ShiftF10OpensTheGridsContextMenuAtTheCurrentRow) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    // Keys go to the active window, as after the user's click on it.
    Window().activateWindow();
    QApplication::setActiveWindow(&Window());
    ASSERT_TRUE(WaitFor([&] { return Window().isActiveWindow(); }, 5000));
    Click(RowOf("113"), 0);
    QWidget* grid = Page()->GridView();
    ASSERT_EQ(QApplication::focusWidget(), grid) << "the click gives the grid the focus";
    Answer("IDYES");
    const programtest::TrackedMenu menu = programtest::ChooseFromContextMenu(
        [grid] { QTest::keyClick(grid, Qt::Key_F10, Qt::ShiftModifier); }, CMailboxEditorPageWidget::kCmdDeleteMailbox);
    ASSERT_TRUE(menu.tracked) << "Shift+F10 opened no menu";
    EXPECT_EQ(menu.name, "MailboxContextMenu");
    EXPECT_EQ(menu.commands.size(), 9u);
    ASSERT_TRUE(WaitIdle());
    EXPECT_LT(RowOf("113"), 0);
    EXPECT_GE(RowOf("112"), 0);
}

// Mailboxes › Add with the values a new mailbox gets: a number, an extension
// and a first name typed with Shift are enough for OK. A refused OK selects
// the item the refusal is about with its editor open.
TEST_F(console_programMailboxEditor, NewMailboxWithItsDefaultValuesIsAdded) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    auto* add = Page()->findChild<QPushButton*>("AddMailbox");
    ASSERT_NE(add, nullptr);
    const std::string covering = text::GetTranslatedText("IDNewMessageParametersPage18");
    bool sheetSeen = false;
    OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
        sheetSeen = true;
        // A failed step closes the sheet, so the test ends rather than hangs.
        struct Closer {
            radurad::CVMPropertySheet* sheet;
            ~Closer() {
                if (sheet->isVisible()) sheet->reject();
            }
        } closer{sheet};
        auto* page = sheet->findChild<mailboxes::MailboxParametersPage*>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(WaitFor([&] { return page->model()->ItemCount() > 0; }, 5000));
        controls::CParametersTreeModel& model = *page->model();
        controls::CParametersTreeCtrl& tree = *page->treeCtrl();
        // The labels are the properties sheet's, not the text keys'.
        const std::pair<const char*, const char*> labels[] = {
            {"IDMailboxParam", "Mailbox Parameters"},
            {"IDMailboxParam|IDIncompleteCallHandNoAns", "Incomplete Call Handling for No Answer"},
            {"IDMailboxParam|IDIncompleteCallHandNoAns|IDTransfetToOperator", "Transfer to operator"},
            {"IDMailboxParam|IDIncompleteCallHandBusy|IDLeaveAMessage1", "Leave a message"},
            {"IDMailboxParam|IDCallTransferStatus|IDMbxTransferToSpecNo4", "Transfer to specified telephone number"},
        };
        for (const auto& [path, label] : labels)
            EXPECT_EQ(model.FindItemByPath(path).data().toString().toStdString(), label) << path;
        auto type = [&](const char* path, const std::function<void(QWidget*)>& keys) {
            const QModelIndex item = model.FindItemByPath(path);
            ASSERT_TRUE(item.isValid()) << path;
            tree.scrollTo(item);
            // Enter moved on to this row and opened its editor already, or a click does.
            if (tree.currentIndex().siblingAtColumn(0) != item || !tree.OpenEditor())
                QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                                  tree.visualRect(item.siblingAtColumn(1)).center());
            QWidget* editor = tree.OpenEditor();
            ASSERT_NE(editor, nullptr) << path;
            keys(editor);
            QTest::keyClick(editor, Qt::Key_Return);
        };
        type("IDMailboxParam|IDMailboxNo", [](QWidget* e) { QTest::keyClicks(e, "401"); });
        type("IDMailboxParam|IDMailboxExt", [](QWidget* e) { QTest::keyClicks(e, "401"); });
        type("IDMailboxParam|IDMailboxFName", [&](QWidget* e) {
            QTest::keyClick(e, 'Z', Qt::ShiftModifier);
            ASSERT_EQ(tree.OpenEditor(), e) << "Shift closed the editor";
            QTest::keyClicks(e, "oe");
        });
        EXPECT_EQ(model.GetItemNode(model.FindItemByPath("IDMailboxParam|IDMailboxFName"))
                      ->GetParameterDescriptor()
                      ->GetValueAsString()
                      .str(),
                  "Zoe");
        // A transfer to a covering extension without one: refused, the
        // covering extension is selected and its editor open.
        const QModelIndex transfer = model.FindItemByPath("IDMailboxParam|IDIncompleteCallHandNoAns|IDTransferCovExt");
        ASSERT_TRUE(transfer.isValid());
        tree.scrollTo(transfer);
        if (QWidget* open = tree.OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(transfer).center());
        ASSERT_EQ(model.GetItemCheck(transfer), 0) << "a new mailbox transfers to a covering extension";
        model.setData(transfer, Qt::Checked, Qt::CheckStateRole);
        ASSERT_EQ(model.GetItemCheck(transfer), 1);
        AnswerBox(covering, "IDOK");
        QTest::mouseClick(sheet->button(radurad::sheet_button::kOk), Qt::LeftButton);
        ASSERT_TRUE(sheet->isVisible());
        EXPECT_EQ(tree.currentIndex().siblingAtColumn(0), model.FindItemByPath("IDMailboxParam|IDMbxCoveringExt"));
        EXPECT_NE(tree.OpenEditor(), nullptr);
        Grab(sheet, "new_mailbox_refused");
        // The option off again: the defaults are accepted.
        tree.scrollTo(transfer);
        if (QWidget* open = tree.OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
        model.setData(transfer, Qt::Unchecked, Qt::CheckStateRole);
        ASSERT_EQ(model.GetItemCheck(transfer), 0);
        QTest::mouseClick(sheet->button(radurad::sheet_button::kOk), Qt::LeftButton);
    });
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(sheetSeen);
    ASSERT_GE(RowOf("401"), 0) << "the new mailbox was not added";
    EXPECT_EQ(Field("401", CMailboxList::kFirstName), "Zoe");
    EXPECT_EQ(Field("401", CMailboxList::kExtension), "401");
    std::vector<std::string> boxes = Boxes();
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), covering), 1);
    EXPECT_EQ(boxes.size(), 1u) << boxes.back();
}

// The grid's rules between mailboxes, entered as a user does in 103 and 104:
// each refusal names its cell and says its rule, the cell keeps its value;
// what was taken reaches the unit with Apply and nothing refused does.
TEST_F(console_programMailboxEditor, GridRulesBetweenMailboxesRefuseACommitSayingTheirRule) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    controls::CGridModel& grid = Page()->logic().Grid();
    const std::string ext104 = Field("104", CMailboxList::kExtension);
    ASSERT_FALSE(ext104.empty());
    auto with = [](const char* key, const std::string& arg) { return text::FormatTranslatedText(key, {arg.c_str()}); };
    auto plain = [](const char* key) { return text::GetTranslatedText(key); };
    const std::string ext106 = Field("106", CMailboxList::kExtension);
    ASSERT_FALSE(ext106.empty());
    const std::string yes = plain("IDMessageTabMBoxEditorPage_51"), no = plain("IDMessageTabMBoxEditorPage_63");
    struct Step {
        const char* number;
        int column;
        int field;
        std::string entered;
        std::string refusal;  // empty: taken
        bool choose = false;  // picked from the cell's list
    };
    const Step steps[] = {
        {"104", 39, CMailboxList::kCallerId1, "5551001", ""},
        {"103", 39, CMailboxList::kCallerId1, "5551001", with("IDMessageTabMBoxEditorPage_53", "5551001")},
        {"103", 40, CMailboxList::kCallerId2, "5551002", ""},
        {"103", 39, CMailboxList::kCallerId1, "5551002", plain("IDMessageTabMBoxEditorPage_54")},
        {"104", 40, CMailboxList::kCallerId2, "5551002", with("IDMessageTabMBoxEditorPage_56", "5551002")},
        {"104", 40, CMailboxList::kCallerId2, "5551001", plain("IDMessageTabMBoxEditorPage_57")},
        {"103", 39, CMailboxList::kCallerId1, "5551003", ""},
        {"104", 40, CMailboxList::kCallerId2, "5551003", with("IDMessageTabMBoxEditorPage_58", "5551003")},
        {"104", 41, CMailboxList::kDid, "7001", ""},
        {"103", 41, CMailboxList::kDid, "7001", with("IDMessageTabMBoxEditorPage_59", "7001")},
        // 106 transfers all calls: its extension covers no mailbox, and it
        // takes no extension that covers one.
        {"106", 7, CMailboxList::kAllCallsTransfer, yes, "", true},
        {"103", 5, CMailboxList::kCoveringExtension, ext106, with("IDMessageTabMBoxEditorPage_62", "106")},
        {"103", 5, CMailboxList::kCoveringExtension, "4999", ""},
        {"106", 3, CMailboxList::kExtension, "4999", with("IDMessageTabMBoxEditorPage_61", "103")},
        {"106", 7, CMailboxList::kAllCallsTransfer, no, "", true},
        // 103 covers with 104's extension: 104 may then not transfer all calls.
        {"103", 5, CMailboxList::kCoveringExtension, ext104, ""},
        {"104", 7, CMailboxList::kAllCallsTransfer, yes, with("IDMessageTabMBoxEditorPage_64", "103"), true},
        // 105's busy calls go to its covering extension: it is not emptied.
        {"105", 5, CMailboxList::kCoveringExtension, "250", ""},
        {"105", 5, CMailboxList::kCoveringExtension, "", plain("IDMessageTabMBoxEditorPage_65")},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.number) + " column " + std::to_string(step.column) + ": " + step.entered);
        const std::string before = Field(step.number, step.field);
        if (!step.refusal.empty()) Answer("IDOK");
        const size_t shown = Boxes().size();
        // The cell's column group shown, as its tab would.
        ASSERT_TRUE(Page()->GridView()->MakeCellVisible(RowOf(step.number), step.column));
        if (step.choose) {
            // The entry picked with the list's keys: Down opens it, Home, Down to the entry, Enter.
            auto* combo = qobject_cast<QComboBox*>(gridkeys::Open(Page()->GridView(), RowOf(step.number), step.column));
            ASSERT_NE(combo, nullptr);
            const int index = combo->findText(QString::fromStdString(step.entered));
            ASSERT_GE(index, 0);
            QTest::keyClick(combo, Qt::Key_Down);
            ASSERT_TRUE(combo->view()->isVisible());
            QTest::keyClick(combo->view(), Qt::Key_Home);
            for (int i = 0; i < index; ++i) QTest::keyClick(combo->view(), Qt::Key_Down);
            QTest::keyClick(combo->view(), Qt::Key_Return);
            if (QWidget* open = Page()->GridView()->OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
            Page()->logic().ReleaseBound();
        } else if (step.entered.empty()) {
            // The old text deleted, then Enter.
            gridkeys::Type(Page()->GridView(), RowOf(step.number), step.column, QString());
            Page()->logic().ReleaseBound();
        } else {
            TypeInto(RowOf(step.number), step.column, QString::fromStdString(step.entered));
        }
        if (step.refusal.empty()) {
            EXPECT_EQ(Boxes().size(), shown) << Boxes().back();
            EXPECT_EQ(Field(step.number, step.field), step.entered);
        } else {
            ASSERT_EQ(Boxes().size(), shown + 1);
            EXPECT_EQ(Boxes().back(), text::FormatTranslatedText("IDMsgGridCellRefused",
                                                                 {grid.GetColumn(step.column).title, step.number,
                                                                  step.refusal}));
            EXPECT_EQ(Field(step.number, step.field), before);
        }
    }
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    CMailboxList unit;
    ASSERT_TRUE(ReadUnitMailboxes(unit));
    auto at = [&unit](const char* number, int field) { return unit.GetFieldText(unit.FindByNumber(number), field); };
    EXPECT_EQ(at("104", CMailboxList::kCallerId1), "5551001");
    EXPECT_EQ(at("103", CMailboxList::kCallerId1), "5551003");
    EXPECT_EQ(at("103", CMailboxList::kCallerId2), "5551002");
    EXPECT_EQ(at("104", CMailboxList::kCallerId2), "");
    EXPECT_EQ(at("104", CMailboxList::kDid), "7001");
    EXPECT_EQ(at("103", CMailboxList::kDid), "");
    EXPECT_EQ(at("103", CMailboxList::kCoveringExtension), ext104);
    EXPECT_NE(at("104", CMailboxList::kAllCallsTransfer), yes);
    EXPECT_EQ(at("106", CMailboxList::kAllCallsTransfer), no);
    EXPECT_EQ(at("106", CMailboxList::kExtension), ext106);
    EXPECT_EQ(at("105", CMailboxList::kCoveringExtension), "250");
}

// A mailbox's sheet opened and closed leaves the grid's checks looking at
// the page's mailboxes: a forwarding to a mailbox the unit lacks is still
// refused in the grid, one to a mailbox it has taken and written.
TEST_F(console_programMailboxEditor, AfterASheetTheGridStillChecksAgainstThePagesMailboxes) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    controls::CGridModel& grid = Page()->logic().Grid();
    auto* edit = Page()->findChild<QPushButton*>("EditMailbox");
    ASSERT_NE(edit, nullptr);
    Click(RowOf("106"), 0);
    ASSERT_TRUE(WaitFor([&] { return edit->isEnabled(); }, 5000));
    bool shown = false;
    OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
        shown = true;
        QTest::mouseClick(sheet->button(radurad::sheet_button::kCancel), Qt::LeftButton);
        if (sheet->isVisible()) sheet->reject();
    });
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(shown);
    constexpr int kForwardColumn = 24;
    const std::string before = Field("107", CMailboxList::kAutoForwardNumber);
    ASSERT_NE(before, "103");
    Answer("IDOK");
    const size_t boxes = Boxes().size();
    ASSERT_TRUE(Page()->GridView()->MakeCellVisible(RowOf("107"), kForwardColumn));
    TypeInto(RowOf("107"), kForwardColumn, "199");
    ASSERT_EQ(Boxes().size(), boxes + 1) << "a forwarding to no mailbox was taken";
    EXPECT_EQ(Boxes().back(), text::FormatTranslatedText("IDMsgGridCellRefused",
                                                         {grid.GetColumn(kForwardColumn).title, "107",
                                                          text::GetTranslatedText("IDLastErrValidateParams_cpp7")}));
    EXPECT_EQ(Field("107", CMailboxList::kAutoForwardNumber), before);
    DropModalHandlers();
    TypeInto(RowOf("107"), kForwardColumn, "103");
    EXPECT_EQ(Boxes().size(), boxes + 1) << Boxes().back();
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    CMailboxList unit;
    ASSERT_TRUE(ReadUnitMailboxes(unit));
    EXPECT_EQ(unit.GetFieldText(unit.FindByNumber("107"), CMailboxList::kAutoForwardNumber), "103");
}

// The properties sheet of 103 opened from the Mailboxes page checks its
// values against the page's other mailboxes: an interview mailbox another
// mailbox has and a caller ID 2 equal to its own caller ID 1 are refused
// where they are typed; a caller ID 1 that 104 has is refused by OK, which
// keeps the sheet. Put right, OK and Apply take the values to the unit.
TEST_F(console_programMailboxEditor, TheSheetChecksItsValuesAgainstTheOtherMailboxes) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    // 104 as the grid makes it.
    for (const auto& [column, value] : {std::pair{6, "399"}, std::pair{39, "5551001"}}) {
        ASSERT_TRUE(Page()->GridView()->MakeCellVisible(RowOf("104"), column));
        TypeInto(RowOf("104"), column, value);
    }
    ASSERT_EQ(Field("104", CMailboxList::kInterviewMailbox), "399");
    ASSERT_EQ(Field("104", CMailboxList::kCallerId1), "5551001");
    const size_t boxesBefore = Boxes().size();
    bool seen = false;
    Click(RowOf("103"), 0);
    OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
        seen = true;
        struct Closer {
            radurad::CVMPropertySheet* sheet;
            ~Closer() {
                if (sheet->isVisible()) sheet->reject();
            }
        } closer{sheet};
        auto* page = sheet->findChild<mailboxes::MailboxParametersPage*>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(WaitFor([&] { return page->model()->ItemCount() > 0; }, 5000));
        controls::CParametersTreeModel& model = *page->model();
        controls::CParametersTreeCtrl& tree = *page->treeCtrl();
        auto value = [&](const char* path) { return mailboxes::ValueAt(*model.GetParametersTree(), path); };
        struct Step {
            const char* path;
            const char* typed;
            std::string refusal;  // empty: taken
        };
        const Step steps[] = {
            // The global check of the value says it first.
            {"IDMailboxParam|IDMbxInterviewMbx", "399",
             text::FormatTranslatedText("IDLastErrorValidateParamsCpp35", {"399"})},
            {"IDAutoLogin|IDAlCID1", "5552000", ""},
            {"IDAutoLogin|IDAlCID2", "5552000", text::GetTranslatedText("IDSAllStrparameterspage_cpp4")},
            {"IDAutoLogin|IDAlCID1", "5551001", ""},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(step.path) + " " + step.typed);
            const std::string before = value(step.path);
            const QModelIndex item = model.FindItemByPath(step.path);
            ASSERT_TRUE(item.isValid());
            if (QWidget* open = tree.OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
            tree.scrollTo(item);
            QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(item.siblingAtColumn(1)).center());
            auto* editor = qobject_cast<QLineEdit*>(tree.OpenEditor());
            ASSERT_NE(editor, nullptr);
            editor->selectAll();
            if (!step.refusal.empty()) AnswerBox(step.refusal, "IDOK");
            const size_t shown = Boxes().size();
            QTest::keyClicks(editor, step.typed);
            QTest::keyClick(editor, Qt::Key_Return);
            QApplication::processEvents();
            if (step.refusal.empty()) {
                EXPECT_EQ(Boxes().size(), shown);
                EXPECT_EQ(value(step.path), step.typed);
            } else {
                ASSERT_EQ(Boxes().size(), shown + 1);
                EXPECT_NE(Boxes().back().find(step.refusal), std::string::npos) << Boxes().back();
                if (QWidget* open = tree.OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
                EXPECT_EQ(value(step.path), before);
            }
        }
        // OK: 104 has that caller ID 1.
        const std::string refusal = text::FormatTranslatedText("IDNewMessageParametersPage14", {"5551001"});
        AnswerBox(refusal, "IDOK");
        QTest::mouseClick(sheet->button(radurad::sheet_button::kOk), Qt::LeftButton);
        ASSERT_TRUE(sheet->isVisible()) << "OK took a caller ID another mailbox has";
        ASSERT_FALSE(Boxes().empty());
        EXPECT_EQ(Boxes().back(), refusal);
        // The refused value's editor is open: another caller ID, and OK takes the sheet.
        if (QWidget* open = tree.OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
        const QModelIndex cid1 = model.FindItemByPath("IDAutoLogin|IDAlCID1");
        tree.scrollTo(cid1);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(cid1.siblingAtColumn(1)).center());
        auto* editor = qobject_cast<QLineEdit*>(tree.OpenEditor());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, "5551009");
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::mouseClick(sheet->button(radurad::sheet_button::kOk), Qt::LeftButton);
        EXPECT_FALSE(sheet->isVisible()) << "the mended sheet was refused";
    });
    QTest::mouseClick(Page()->EditButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(seen);
    EXPECT_EQ(Boxes().size(), boxesBefore + 3);
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    CMailboxList unit;
    ASSERT_TRUE(ReadUnitMailboxes(unit));
    const int at = unit.FindByNumber("103");
    ASSERT_GE(at, 0);
    EXPECT_EQ(unit.GetFieldText(at, CMailboxList::kCallerId1), "5551009");
    EXPECT_EQ(unit.GetFieldText(at, CMailboxList::kCallerId2), "");
    EXPECT_NE(unit.GetFieldText(at, CMailboxList::kInterviewMailbox), "399");
}

// A mailbox that takes all calls of its extension covers no other mailbox:
// 104 set to take all its calls and 103 covered by 4998 in the grid, the
// sheet of 107 refuses each extension, covering extension and All Calls
// Transfer that would break it, naming the mailbox concerned; what it
// refuses keeps the value it had.
TEST_F(console_programMailboxEditor, TheSheetRefusesCoveringWhereAllCallsGoToAMailbox) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    const std::string ext104 = Field("104", CMailboxList::kExtension);
    const std::string ext107 = Field("107", CMailboxList::kExtension);
    ASSERT_FALSE(ext104.empty());
    ASSERT_FALSE(ext107.empty());
    // 104 takes all its calls (picked from the cell's list with its keys);
    // 103 gets the covering extension 4998.
    {
        ASSERT_TRUE(Page()->GridView()->MakeCellVisible(RowOf("104"), 7));
        auto* combo = qobject_cast<QComboBox*>(gridkeys::Open(Page()->GridView(), RowOf("104"), 7));
        ASSERT_NE(combo, nullptr);
        const int index = combo->findText(QString::fromStdString(text::GetTranslatedText("IDMessageTabMBoxEditorPage_51")));
        ASSERT_GE(index, 0);
        QTest::keyClick(combo, Qt::Key_Down);
        ASSERT_TRUE(combo->view()->isVisible());
        QTest::keyClick(combo->view(), Qt::Key_Home);
        for (int i = 0; i < index; ++i) QTest::keyClick(combo->view(), Qt::Key_Down);
        QTest::keyClick(combo->view(), Qt::Key_Return);
        if (QWidget* open = Page()->GridView()->OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
        Page()->logic().ReleaseBound();
        ASSERT_TRUE(Page()->GridView()->MakeCellVisible(RowOf("103"), 5));
        TypeInto(RowOf("103"), 5, "4998");
    }
    const std::string yes = CParametersTree::GetEnumTextByID(107).str();
    const std::string no = CParametersTree::GetEnumTextByID(108).str();
    ASSERT_EQ(Field("104", CMailboxList::kAllCallsTransfer), yes);
    ASSERT_EQ(Field("103", CMailboxList::kCoveringExtension), "4998");
    const size_t boxesBefore = Boxes().size();
    auto plain = [](const char* key) { return text::GetTranslatedText(key); };
    auto with = [](const char* key, const std::string& arg) { return text::FormatTranslatedText(key, {arg.c_str()}); };
    constexpr const char* kExt = "IDMailboxParam|IDMailboxExt";
    constexpr const char* kCovering = "IDMailboxParam|IDMbxCoveringExt";
    constexpr const char* kAllCalls = "IDMailboxParam|IDAllCallsTransfer";
    struct Step {
        const char* path;
        std::string entered;  // typed, or picked from the item's list
        std::string refusal;  // empty: taken
        const char* names = nullptr;  // the mailbox the refusal names
    };
    const Step steps[] = {
        {kAllCalls, no, ""},
        // 104 takes all the calls of its extension: it covers no mailbox.
        {kCovering, ext104, plain("IDNewMessageParametersPage27") + with("IDNewMessageParametersPage28", "104"), "104"},
        {kCovering, "4997", ""},
        {kAllCalls, yes, ""},
        // All calls go to 107: its extension is not its covering extension,
        // nor the one that covers 103.
        {kExt, "4997", plain("IDNewMessageParametersPage24") + plain("IDNewMessageParametersPage25")},
        {kExt, "4998", plain("IDNewMessageParametersPage24") + with("IDNewMessageParametersPage26", "103"), "103"},
        {kCovering, ext107, plain("IDNewMessageParametersPage27") + with("IDNewMessageParametersPage28", "107"), "107"},
        // Without all calls the same values are taken, and then all calls are
        // refused.
        {kAllCalls, no, ""},
        {kCovering, ext107, ""},
        {kAllCalls, yes, plain("IDNewMessageParametersPage29")},
        {kCovering, "4997", ""},
        {kExt, "4998", ""},
        {kAllCalls, yes, with("IDNewMessageParametersPage30", "103"), "103"},
    };
    bool seen = false;
    Click(RowOf("107"), 0);
    OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
        seen = true;
        struct Closer {
            radurad::CVMPropertySheet* sheet;
            ~Closer() {
                if (sheet->isVisible()) sheet->reject();
            }
        } closer{sheet};
        auto* page = sheet->findChild<mailboxes::MailboxParametersPage*>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(WaitFor([&] { return page->model()->ItemCount() > 0; }, 5000));
        controls::CParametersTreeModel& model = *page->model();
        controls::CParametersTreeCtrl& tree = *page->treeCtrl();
        auto value = [&](const char* path) { return mailboxes::ValueAt(*model.GetParametersTree(), path); };
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(step.path) + " " + step.entered);
            const std::string before = value(step.path);
            const QModelIndex item = model.FindItemByPath(step.path);
            ASSERT_TRUE(item.isValid());
            if (QWidget* open = tree.OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
            tree.scrollTo(item);
            QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(item.siblingAtColumn(1)).center());
            QWidget* editor = tree.OpenEditor();
            ASSERT_NE(editor, nullptr);
            if (!step.refusal.empty()) AnswerBox(step.refusal, "IDOK");
            const size_t shown = Boxes().size();
            if (auto* combo = qobject_cast<QComboBox*>(editor)) {
                ASSERT_TRUE(testsupport::ChooseComboItem(combo, combo->findText(QString::fromStdString(step.entered))));
            } else {
                auto* line = qobject_cast<QLineEdit*>(editor);
                ASSERT_NE(line, nullptr);
                line->selectAll();
                QTest::keyClicks(line, QString::fromStdString(step.entered));
                QTest::keyClick(line, Qt::Key_Return);
            }
            QApplication::processEvents();
            if (step.refusal.empty()) {
                EXPECT_EQ(Boxes().size(), shown) << Boxes().back();
                EXPECT_EQ(value(step.path), step.entered);
            } else {
                ASSERT_EQ(Boxes().size(), shown + 1);
                EXPECT_NE(Boxes().back().find(step.refusal), std::string::npos) << Boxes().back();
                if (step.names) EXPECT_NE(Boxes().back().find(step.names), std::string::npos) << Boxes().back();
                if (QWidget* open = tree.OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
                EXPECT_EQ(value(step.path), before);
            }
        }
        QTest::mouseClick(sheet->button(radurad::sheet_button::kCancel), Qt::LeftButton);
    });
    QTest::mouseClick(Page()->EditButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(seen);
    EXPECT_EQ(Boxes().size(), boxesBefore + 6);
    EXPECT_EQ(Field("107", CMailboxList::kExtension), ext107) << "Cancel kept a change";
}

// Mailboxes › Add, the sheet's "Save as default mailbox" link clicked: when
// the default mailbox file cannot be written only the failure is said and the
// place of the file is left as it was; when it can, the file takes the
// sheet's values and the saving is said.
TEST_F(console_programMailboxEditor, SaveAsDefaultSaysSavedOnlyWhenTheFileWasWritten) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    ASSERT_NE(mailboxes::GetMailboxHost(), nullptr);
    const std::filesystem::path file = mailboxes::GetMailboxHost()->GetDataFilePath(mailboxes::kDefaultMailboxFile);
    ASSERT_FALSE(file.empty());
    auto bytes = [&file] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = bytes();
    const std::string saved = radurad::T("IDSave"), failed = radurad::T("IDMsgparameterspage_cpp8");
    struct Case {
        bool writable;
        std::vector<std::string> said;
    };
    const Case cases[] = {{false, {failed}}, {true, {saved}}};
    bool sheetSeen = false;
    OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
        sheetSeen = true;
        struct Closer {
            radurad::CVMPropertySheet* sheet;
            ~Closer() {
                if (sheet->isVisible()) sheet->reject();
            }
        } closer{sheet};
        auto* page = sheet->findChild<mailboxes::MailboxParametersPage*>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(WaitFor([&] { return page->model()->ItemCount() > 0; }, 5000));
        ASSERT_NO_FATAL_FAILURE(TypeSheetLastName(page, "Fromsheet"));
        auto* link = page->saveAsDefaultLink();
        ASSERT_NE(link, nullptr);
        ASSERT_TRUE(link->IsLinkEnabled());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.writable ? "writable" : "not writable");
            std::error_code ec;
            if (!c.writable) {
                // A folder where the file goes: it cannot be replaced.
                std::filesystem::remove(file, ec);
                ASSERT_TRUE(std::filesystem::create_directories(file));
            } else {
                std::filesystem::remove(file, ec);
            }
            const size_t shown = Boxes().size();
            for (const std::string& text : c.said) AnswerBox(text, "IDOK");
            QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(4, link->height() / 2));
            QApplication::processEvents();
            const std::vector<std::string> boxes = Boxes();
            EXPECT_EQ(std::vector<std::string>(boxes.begin() + static_cast<long>(shown), boxes.end()), c.said);
            if (!c.writable) {
                EXPECT_TRUE(std::filesystem::is_directory(file));
                EXPECT_TRUE(std::filesystem::is_empty(file));
            } else {
                ASSERT_TRUE(std::filesystem::is_regular_file(file));
                EXPECT_NE(bytes(), before);
                EXPECT_NE(bytes().find("Fromsheet"), std::string::npos) << "the sheet's values were not saved";
            }
            DropModalHandlers();
        }
        QTest::mouseClick(sheet->button(radurad::sheet_button::kCancel), Qt::LeftButton);
    });
    QTest::mouseClick(Page()->AddButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(sheetSeen);
}

// A default mailbox save that cannot be written changes nothing: the
// mailboxes Add range makes next carry the values they had before, on both
// roads to the save (the mailbox sheet's link, and OK on Add range's own
// default mailbox sheet); once the file is written they carry the saved
// ones. Judged by the unit's table after Apply.
TEST_F(console_programMailboxEditor, AFailedDefaultSaveLeavesWhatNewMailboxesGet) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    ASSERT_NE(mailboxes::GetMailboxHost(), nullptr);
    const std::filesystem::path file = mailboxes::GetMailboxHost()->GetDataFilePath(mailboxes::kDefaultMailboxFile);
    ASSERT_FALSE(file.empty());
    // Add range of one mailbox; `before` drives the dialog first. Then Apply.
    auto addRange = [&](const char* number, const std::function<void(QDialog*)>& before) {
        OnNextModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            if (before) before(dialog);
            QTest::keyClicks(dialog->findChild<QLineEdit*>("FirstNumber"), number);
            QTest::keyClicks(dialog->findChild<QLineEdit*>("Count"), "1");
            ASSERT_TRUE(testsupport::ClickDialogButton(dialog, QDialogButtonBox::AcceptRole));
        });
        QTest::mouseClick(Page()->AddRangeButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitIdle());
        ASSERT_GE(RowOf(number), 0) << number;
        ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
        ASSERT_TRUE(WaitIdle());
    };
    auto unitLastName = [&](const char* number) {
        const auto unit = UnitMailboxNames();
        const auto it = unit.find(number);
        return it == unit.end() ? std::string("(missing)") : it->second.at(CMailboxList::kLastName);
    };
    ASSERT_NO_FATAL_FAILURE(addRange("121", {}));
    const std::string old = unitLastName("121");
    ASSERT_NE(old, "(missing)");

    const std::string failedOnSheet = radurad::T("IDMsgparameterspage_cpp8");
    const std::string failedOnRange = radurad::T("IDMessageAddMailboxRangeDlgCpp08");
    // The mailbox sheet of Add: the name typed, the link clicked, Cancel.
    auto saveFromMailboxSheet = [&](const QString& name, const std::string& said) {
        OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
            auto* page = sheet->findChild<mailboxes::MailboxParametersPage*>();
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(WaitFor([&] { return page->model()->ItemCount() > 0; }, 5000));
            ASSERT_NO_FATAL_FAILURE(TypeSheetLastName(page, name));
            AnswerBox(said, "IDOK");
            QTest::mouseClick(page->saveAsDefaultLink(), Qt::LeftButton, {},
                              QPoint(4, page->saveAsDefaultLink()->height() / 2));
            QApplication::processEvents();
            QTest::mouseClick(sheet->button(radurad::sheet_button::kCancel), Qt::LeftButton);
        });
        QTest::mouseClick(Page()->AddButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitIdle());
    };
    // Add range's default mailbox button: the name typed, OK.
    auto saveFromRangeSheet = [&](const QString& name, const std::string& said) {
        return [&, name, said](QDialog* dialog) {
            OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
                auto* page = sheet->findChild<mailboxes::MailboxParametersPage*>();
                ASSERT_NE(page, nullptr);
                ASSERT_TRUE(WaitFor([&] { return page->model()->ItemCount() > 0; }, 5000));
                ASSERT_NO_FATAL_FAILURE(TypeSheetLastName(page, name));
                AnswerBox(said, "IDOK");
                QTest::mouseClick(sheet->button(radurad::sheet_button::kOk), Qt::LeftButton);
                QApplication::processEvents();
                if (sheet->isVisible()) {
                    ADD_FAILURE() << "the default mailbox sheet stayed open";
                    sheet->reject();
                }
            });
            QTest::mouseClick(dialog->findChild<QPushButton*>("EditDefaultMailbox"), Qt::LeftButton);
        };
    };
    struct Road {
        const char* name;
        bool writable;
        const char* number;  // the mailbox Add range makes after the save
        std::function<void()> save;
        std::function<void(QDialog*)> inRange;
        std::string said;
        std::string expected;
    };
    const Road roads[] = {
        {"the sheet's link, the file not writable", false, "122",
         [&] { saveFromMailboxSheet("Fromsheet", failedOnSheet); }, {}, failedOnSheet, old},
        {"Add range's default sheet, the file not writable", false, "123", {},
         saveFromRangeSheet("Fromrange", failedOnRange), failedOnRange, old},
        {"the sheet's link, the file writable", true, "124",
         [&] { saveFromMailboxSheet("Fromsheet", radurad::T("IDSave")); }, {}, radurad::T("IDSave"), "Fromsheet"},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        std::error_code ec;
        std::filesystem::remove(file, ec);
        // A folder where the file goes: it cannot be replaced.
        if (!road.writable) ASSERT_TRUE(std::filesystem::create_directories(file));
        const size_t shown = Boxes().size();
        if (road.save) ASSERT_NO_FATAL_FAILURE(road.save());
        ASSERT_NO_FATAL_FAILURE(addRange(road.number, road.inRange));
        DropModalHandlers();
        const std::vector<std::string> boxes = Boxes();
        EXPECT_EQ(std::vector<std::string>(boxes.begin() + static_cast<long>(shown), boxes.end()),
                  std::vector<std::string>{road.said});
        EXPECT_EQ(unitLastName(road.number), road.expected);
        if (!road.writable) {
            EXPECT_TRUE(std::filesystem::is_directory(file));
            std::filesystem::remove(file, ec);
        }
    }
}

// The grid's keyboard: Tab goes along the row and keeps the focus in the
// grid (an open editor moves with it); Ctrl+Tab and Shift+Tab show the next
// and the previous column group; Shift+Tab from the first group and Ctrl+Tab
// from the last leave the groups as they are.
TEST_F(console_programMailboxEditor, TabMovesAlongTheRowAndCtrlTabShiftTabSwitchColumnGroups) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    controls::CGridListCtrl* view = Page()->GridView();
    controls::CGridModel& grid = Page()->logic().Grid();
    auto* tabs = Page()->findChild<QTabBar*>("ColumnGroupTabs");
    ASSERT_NE(tabs, nullptr);
    ASSERT_GE(grid.GetColumnGroupCount(), 2);
    ASSERT_EQ(grid.GetCurrentColumnGroup(), 0);
    auto current = [&grid] {
        int row, display;
        grid.GetCurrentCell(&row, &display);
        return std::make_pair(row, grid.ModelColumnOfDisplay(display));
    };

    const int row = RowOf("105");
    ASSERT_GE(row, 0);
    Click(row, 1);
    ASSERT_EQ(current(), std::make_pair(row, 1));
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(current(), std::make_pair(row, 2));
    EXPECT_EQ(view->window()->focusWidget(), view) << "Tab left the grid";
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(current(), std::make_pair(row, 3));

    // With an editor open, Tab takes its value and opens the next column's.
    Click(row, 1);
    QTest::keyClick(view, Qt::Key_Return);
    QWidget* editor = view->OpenEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor->focusWidget() ? editor->focusWidget() : editor, Qt::Key_Tab);
    EXPECT_EQ(current(), std::make_pair(row, 2));
    ASSERT_NE(view->OpenEditor(), nullptr) << "the editor did not follow Tab";
    QTest::keyClick(view->OpenEditor(), Qt::Key_Escape);
    Page()->logic().ReleaseBound();

    view->setFocus();
    // The frame's window area cycles its windows on Ctrl+Tab: in the grid the
    // key switches column groups.
    const auto ctrlTab = [view] { QTest::keyClick(view, Qt::Key_Tab, Qt::ControlModifier); };
    ctrlTab();
    EXPECT_EQ(grid.GetCurrentColumnGroup(), 1);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(view->window()->focusWidget(), view);
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(grid.GetCurrentColumnGroup(), 0);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(view->window()->focusWidget(), view);
    for (int g = 1; g < grid.GetColumnGroupCount(); ++g) ctrlTab();
    const int last = grid.GetColumnGroupCount() - 1;
    EXPECT_EQ(grid.GetCurrentColumnGroup(), last);
    ctrlTab();
    EXPECT_EQ(grid.GetCurrentColumnGroup(), last);
    Grab(Page(), "mailbox_editor_last_group");
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());
}

}  // namespace

namespace {

// The properties sheet of Add and Edit can be resized, and opens again in
// the size its user gave it: the size is kept in the registry under the
// sheet's caption, so a console started later opens it so too.
TEST_F(console_programMailboxEditor, ThePropertiesSheetOpensInTheSizeItsUserLastGaveIt) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    QSize given;
    QString caption;
    OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
        EXPECT_NE(sheet->minimumSize(), sheet->maximumSize()) << "the sheet cannot be resized";
        caption = sheet->windowTitle();
        // The sheet's own title and its page's, from the sheet's section
        // (the editor's section defines the page's key with another text).
        EXPECT_EQ(caption.toStdString(), radurad::T("IDMessageTabMBoxEditorPage_47"));
        ASSERT_GT(sheet->GetPageCount(), 0);
        EXPECT_EQ(sheet->GetPage(0)->windowTitle().toStdString(),
                  radurad::TS("INCODE.OR.MAILBOXSHEET", "IDMessageTabMBoxEditorPage_01"));
        given = sheet->size() + QSize(260, 190);
        sheet->resize(given);
        QApplication::processEvents();
        given = sheet->size();
        QTest::mouseClick(sheet->button(radurad::sheet_button::kCancel), Qt::LeftButton);
    });
    QTest::mouseClick(Page()->findChild<QPushButton*>("AddMailbox"), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(given.isValid());
    const radurad::SheetPlacement kept = radurad::LoadSheetPlacement(caption.toStdString(), radurad::SheetRect{});
    EXPECT_EQ(kept.rect.right - kept.rect.left, given.width());
    EXPECT_EQ(kept.rect.bottom - kept.rect.top, given.height());

    // Edit opens the same sheet for a mailbox: in that size.
    const int row = RowOf("101");
    ASSERT_GE(row, 0);
    Click(row, 0);
    auto* edit = Page()->findChild<QPushButton*>("EditMailbox");
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(WaitFor([&] { return edit->isEnabled(); }, 5000));
    QSize reopened;
    OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
        reopened = sheet->size();
        QTest::mouseClick(sheet->button(radurad::sheet_button::kCancel), Qt::LeftButton);
    });
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(reopened, given);
}

// OK on a mailbox's sheet where nothing was changed: Apply writes no mailbox
// record (the unit's command log). Beside a mailbox that was changed, only
// that one's record goes out.
TEST_F(console_programMailboxEditor, OkOnAnUnchangedSheetWritesNothing) {
    std::mutex lock;
    std::vector<std::string> log;
    unitsim::SetCommandLog([&](const std::string& line) {
        std::lock_guard hold(lock);
        log.push_back(line);
    });
    // The mailbox records written since the last call.
    auto mailboxWrites = [&] {
        std::lock_guard hold(lock);
        int writes = 0;
        for (const std::string& line : log) {
            unsigned code = 0, table = 0;
            if (std::sscanf(line.c_str(), "command 0x%x table %u", &code, &table) == 2 &&
                (code == 0x4 || code == 0x39) && table == unitsim::table::kMailboxes)
                ++writes;
        }
        log.clear();
        return writes;
    };
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    auto* edit = Page()->findChild<QPushButton*>("EditMailbox");
    ASSERT_NE(edit, nullptr);
    // Edit… on a mailbox, then OK; `change` runs on the sheet first.
    auto okOn = [&](const std::string& number, const std::function<void(radurad::CVMPropertySheet*)>& change) {
        Click(RowOf(number), 0);
        ASSERT_TRUE(WaitFor([&] { return edit->isEnabled(); }, 5000));
        bool shown = false;
        OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
            shown = true;
            auto* page = sheet->findChild<mailboxes::MailboxParametersPage*>();
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(WaitFor([&] { return page->model()->ItemCount() > 0; }, 5000));
            if (change) change(sheet);
            QTest::mouseClick(sheet->button(radurad::sheet_button::kOk), Qt::LeftButton);
            if (sheet->isVisible()) {
                ADD_FAILURE() << "the sheet was refused";
                sheet->reject();
            }
        });
        QTest::mouseClick(edit, Qt::LeftButton);
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(shown);
    };
    auto marked = [&](const std::string& number) {
        CMailboxList& work = Page()->logic().WorkingCopy();
        const _MailboxParams* p = work.GetParamsAt(work.FindByNumber(number));
        return p && p->changed != 0;
    };
    mailboxWrites();
    okOn("106", nullptr);
    EXPECT_FALSE(marked("106")) << "OK on an unchanged sheet marked the mailbox";
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(mailboxWrites(), 0) << "a mailbox nothing changed in was written";

    // 106 unchanged again, 107's last name typed in its sheet: one record.
    okOn("106", nullptr);
    okOn("107", [&](radurad::CVMPropertySheet* sheet) {
        auto* page = sheet->findChild<mailboxes::MailboxParametersPage*>();
        controls::CParametersTreeCtrl* tree = page->treeCtrl();
        const QModelIndex name = page->model()->FindItemByPath("IDMailboxParam|IDMailboxLName");
        ASSERT_TRUE(name.isValid());
        tree->setFocus();
        tree->setCurrentIndex(name);
        QApplication::processEvents();
        if (!tree->OpenEditor()) QTest::keyClick(tree, Qt::Key_Return);
        auto* editor = qobject_cast<QLineEdit*>(tree->OpenEditor());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, "Quill");
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        if (QWidget* open = tree->OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
    });
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(mailboxWrites(), 1);
    unitsim::SetCommandLog({});
    EXPECT_EQ(UnitMailboxNames()["107"][CMailboxList::kLastName], "Quill");
}

// A double click on a cell that neither edits in place nor links (the
// mailbox number) opens that mailbox's sheet; on a name it edits the name.
TEST_F(console_programMailboxEditor, DoubleClickOnAMailboxNumberOpensItsSheet) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    auto doubleClick = [&](int row, int column) {
        const QPoint at = CellCenter(row, column);
        QTest::mouseClick(Page()->GridView()->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
        QTest::mouseDClick(Page()->GridView()->viewport(), Qt::LeftButton, {}, at);
    };
    for (const char* number : {"106", "118"}) {
        SCOPED_TRACE(number);
        std::string shownNumber;
        bool closed = false;
        OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
            auto* page = sheet->findChild<mailboxes::MailboxParametersPage*>();
            if (page && WaitFor([&] { return page->model()->ItemCount() > 0; }, 5000))
                shownNumber = page->model()
                                  ->GetItemNode(page->model()->FindItemByPath("IDMailboxParam|IDMailboxNo"))
                                  ->GetParameterDescriptor()
                                  ->GetValueAsString()
                                  .str();
            QTest::mouseClick(sheet->button(radurad::sheet_button::kCancel), Qt::LeftButton);
            if (sheet->isVisible()) sheet->reject();
            closed = true;
        });
        doubleClick(RowOf(number), 0);
        // The sheet opens once the grid has taken the click.
        EXPECT_TRUE(WaitFor([&] { return closed; }, 10000)) << "the double click opened no sheet";
        DropModalHandlers();
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(shownNumber, number);
    }

    // The first name edits in place: no sheet.
    doubleClick(RowOf("106"), 1);
    QApplication::processEvents();
    EXPECT_NE(qobject_cast<QLineEdit*>(Page()->GridView()->OpenEditor()), nullptr);
    QTest::keyClick(Page()->GridView()->OpenEditor(), Qt::Key_Escape);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Each Apply writes what changed since the last one: a range added by its
// dialog goes once, then only the mailboxes edited by keys after it (new ones
// of the range and the unit's own), then nothing when nothing changed; a
// record the unit refused stays to be written by the next Apply.
TEST_F(console_programMailboxEditor, EachApplyWritesOnlyTheMailboxesChangedSinceTheLast) {
    std::mutex lock;
    std::vector<std::string> log;
    unitsim::SetCommandLog([&](const std::string& line) {
        std::lock_guard hold(lock);
        log.push_back(line);
    });
    // The mailbox records written since the last call.
    auto mailboxWrites = [&] {
        std::lock_guard hold(lock);
        int writes = 0;
        for (const std::string& line : log) {
            unsigned code = 0, table = 0;
            if (std::sscanf(line.c_str(), "command 0x%x table %u", &code, &table) == 2 &&
                (code == 0x4 || code == 0x39) && table == unitsim::table::kMailboxes)
                ++writes;
        }
        log.clear();
        return writes;
    };
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    controls::CGridModel& grid = Page()->logic().Grid();
    OnNextModal([](QWidget* w) {
        auto* dialog = qobject_cast<QDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->findChild<QLineEdit*>("FirstNumber"), "121");
        QTest::keyClicks(dialog->findChild<QLineEdit*>("Count"), "40");
        EXPECT_EQ(dialog->findChild<QLineEdit*>("LastNumber")->text(), "160");
        dialog->findChild<QCheckBox*>("SameNumber")->setChecked(true);
        ASSERT_TRUE(testsupport::ClickDialogButton(dialog, QDialogButtonBox::AcceptRole));
    });
    QTest::mouseClick(Page()->AddRangeButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(grid.GetItemCount(), unitsim::kRealisticMailboxCount + 40);
    mailboxWrites();
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(mailboxWrites(), 40);

    // Three of the range and one of the unit's: names and an extension typed.
    const std::map<std::string, std::pair<int, const char*>> edits = {
        {"125", {CMailboxList::kFirstName, "Ada"}},
        {"140", {CMailboxList::kFirstName, "Nell"}},
        {"160", {CMailboxList::kExtension, "4160"}},
        {"108", {CMailboxList::kLastName, "Quill"}},
    };
    const std::map<int, int> columnOf = {
        {CMailboxList::kFirstName, 1}, {CMailboxList::kLastName, 2}, {CMailboxList::kExtension, 3}};
    for (const auto& [number, edit] : edits) {
        gridkeys::Type(Page()->GridView(), RowOf(number), columnOf.at(edit.first), edit.second);
        EXPECT_EQ(Field(number, edit.first), edit.second) << number;
    }
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(mailboxWrites(), static_cast<int>(edits.size())) << "mailboxes written again that were not changed";
    const auto unit = UnitMailboxNames();
    for (const auto& [number, edit] : edits) {
        ASSERT_TRUE(unit.count(number)) << number;
        EXPECT_EQ(unit.at(number).at(edit.first), edit.second) << number;
    }

    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(mailboxWrites(), 0) << "an Apply with nothing changed wrote mailboxes";

    // Three more edits; the unit refuses the second record written. What it
    // took is not written again; the refused one and the one after it are.
    const std::map<std::string, const char*> more = {{"121", "Ike"}, {"122", "Jo"}, {"123", "Kit"}};
    for (const auto& [number, name] : more)
        gridkeys::Type(Page()->GridView(), RowOf(number), columnOf.at(CMailboxList::kFirstName), name);
    unitsim::Faults refuse = Unit().faults();
    refuse.ngAtTableWrite = 2;
    Unit().setFaults(refuse);
    std::string said;
    OnModal<QMessageBox>([&](QMessageBox* box) {
        said = box->text().toStdString();
        box->accept();
    });
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_NE(said.find(radurad::T("IDMessageraduraddoc2Cpp06")), std::string::npos) << "the refusal was not said: " << said;
    EXPECT_EQ(mailboxWrites(), 2);
    refuse.ngAtTableWrite = 0;
    Unit().setFaults(refuse);
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(mailboxWrites(), 2) << "the record the unit took was written again, or a refused one not";
    const auto after = UnitMailboxNames();
    for (const auto& [number, name] : more) {
        ASSERT_TRUE(after.count(number)) << number;
        EXPECT_EQ(after.at(number).at(CMailboxList::kFirstName), name) << number;
    }
    unitsim::SetCommandLog({});
}

// One field typed into the mailbox grid after another, each applied: every
// Apply writes the one mailbox edited since the last (the unit's command
// log), and the unit holds the new value.
TEST_F(console_programMailboxEditor, OneFieldEditedOnTheGridWritesThatMailboxAlone) {
    std::mutex lock;
    std::vector<std::string> written;
    unitsim::SetCommandLog([&](const std::string& line) {
        unsigned code = 0, table = 0;
        if (std::sscanf(line.c_str(), "command 0x%x table %u", &code, &table) == 2 && (code == 0x4 || code == 0x39) &&
            table == unitsim::table::kMailboxes) {
            std::lock_guard hold(lock);
            written.push_back(line);
        }
    });
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    struct Case {
        const char* number;
        int column;
        const char* typed;
        int field;
    };
    const Case cases[] = {{"104", 1, "Nessa", CMailboxList::kFirstName},
                          {"108", 3, "4712", CMailboxList::kExtension},
                          {"110", 2, "Orrin", CMailboxList::kLastName}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        auto before = UnitMailboxNames();
        TypeInto(RowOf(c.number), c.column, c.typed);
        EXPECT_EQ(Field(c.number, c.field), c.typed);
        {
            std::lock_guard hold(lock);
            written.clear();
        }
        ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
        ASSERT_TRUE(WaitIdle());
        {
            std::lock_guard hold(lock);
            EXPECT_EQ(written.size(), 1u) << ::testing::PrintToString(written);
        }
        auto after = UnitMailboxNames();
        EXPECT_EQ(after[c.number][c.field], c.typed);
        after[c.number][c.field] = before[c.number][c.field];
        EXPECT_EQ(after, before) << "another mailbox changed";
    }
    unitsim::SetCommandLog({});
}

// A whole row copied over other rows gives them its settings, but not what
// belongs to one mailbox alone: the number, the extension, the interview
// mailbox and the automatic login's caller IDs, DID and trunk stay theirs.
// The system's transfer sequence goes with the row (and is picked from its
// cell's list) though its text is longer than a typed sequence may be; a
// no-answer time typed with leading zeros is stored without them.
TEST_F(console_programMailboxEditor, ARowPastedOverOthersKeepsWhatIsTheirsAlone) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    controls::CGridListCtrl* view = Page()->GridView();
    controls::CGridModel& grid = Page()->logic().Grid();
    auto* tabs = Page()->findChild<QTabBar*>("ColumnGroupTabs");
    ASSERT_NE(tabs, nullptr);
    auto showGroupOf = [&](int column) {
        const int group = mailboxes::EditorColumnGroup(column);
        ASSERT_GE(group, 0);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(group).center());
        ASSERT_EQ(grid.GetCurrentColumnGroup(), group);
    };
    constexpr int kInterview = 6, kSequence = 8, kNoAnswer = 9, kRemote1 = 36;
    constexpr int kCallerId1 = 39, kCallerId2 = 40, kDid = 41, kTrunk = 42;
    const std::string system = CParametersTree::GetEnumTextByID(37).str();

    // 101 gets fields of its own; 104 a typed sequence, then the system's
    // picked back from the list.
    TypeInto(RowOf("101"), kInterview, "301");
    TypeInto(RowOf("101"), kNoAnswer, "0030");
    EXPECT_EQ(grid.GetCellText(RowOf("101"), kNoAnswer), "30");
    TypeInto(RowOf("104"), kSequence, "123");
    ASSERT_EQ(grid.GetCellText(RowOf("104"), kSequence), "123");
    gridkeys::Choose(view, RowOf("104"), kSequence, QString::fromStdString(system));
    Page()->logic().ReleaseBound();
    EXPECT_EQ(grid.GetCellText(RowOf("104"), kSequence), system) << (Boxes().empty() ? "" : Boxes().back());
    TypeInto(RowOf("104"), kSequence, "456");
    showGroupOf(kCallerId1);
    for (const auto& [column, text] : std::vector<std::pair<int, const char*>>{
             {kRemote1, "5551234"}, {kCallerId1, "5550101"}, {kCallerId2, "5550102"}, {kDid, "7001"}, {kTrunk, "3"}})
        TypeInto(RowOf("101"), column, text);
    showGroupOf(kInterview);
    const size_t boxesBefore = Boxes().size();

    // ---- 101's row copied over 102 to 104
    Click(RowOf("101"), 0);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    Click(RowOf("102"), 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, CellCenter(RowOf("104"), 0));
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Boxes().size(), boxesBefore) << Boxes().back();
    Page()->logic().ReleaseBound();
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());

    // ---- the unit's records
    CMailboxList unit;
    ASSERT_TRUE(ReadUnitMailboxes(unit));
    const auto& at = vpcodec::MailboxLayoutFor(10);
    auto record = [&](const char* number) {
        return Unit().table(unitsim::table::kMailboxes, unitsim::MailboxKey(number)).value_or(unitsim::Bytes{});
    };
    auto field = [&](const char* number, int f) {
        const int i = unit.FindByNumber(number);
        return i < 0 ? std::string("(no mailbox)") : unit.GetFieldText(i, f);
    };
    auto remote = [&](const char* number) {
        CMailboxRef box = unit.GetAt(unit.FindByNumber(number));
        return box.IsNull() ? std::string("(no mailbox)")
                            : mailboxes::ValueAt(box.GetParams()->tree[0], "IDRemCallFWD|IDRcTelNumber1");
    };
    ASSERT_EQ(field("101", CMailboxList::kInterviewMailbox), "301");
    ASSERT_EQ(field("101", CMailboxList::kDid), "7001");
    ASSERT_EQ(record("101").size(), unitsim::MailboxRecordSize(10));
    EXPECT_EQ(record("101")[static_cast<size_t>(at.noAnswerTime)], 30);
    for (const char* n : {"102", "103", "104"}) {
        SCOPED_TRACE(n);
        // What the row gave.
        EXPECT_EQ(field(n, CMailboxList::kFirstName), field("101", CMailboxList::kFirstName));
        EXPECT_EQ(field(n, CMailboxList::kLastName), field("101", CMailboxList::kLastName));
        EXPECT_EQ(remote(n), "5551234");
        const unitsim::Bytes r = record(n);
        ASSERT_EQ(r.size(), unitsim::MailboxRecordSize(10));
        EXPECT_EQ(r[static_cast<size_t>(at.transferSequence)], 0xFE) << "the system's transfer sequence";
        EXPECT_EQ(r[static_cast<size_t>(at.noAnswerTime)], 30);
        // What stays the mailbox's own.
        EXPECT_EQ(field(n, CMailboxList::kExtension), n);
        for (int f : {CMailboxList::kInterviewMailbox, CMailboxList::kCallerId1, CMailboxList::kCallerId2,
                      CMailboxList::kDid, CMailboxList::kTrunk})
            EXPECT_EQ(field(n, f), "") << f;
    }
}

// Mailboxes 101 to 103 have the interview mailboxes 301 to 303, and key 3 of
// the personal custom services of 105 to 107 transfers to them.
class console_programMailboxEditorInterviews : public console_programMailboxEditor {
protected:
    void PrepareUnit(unitsim::Simulator& unit) override {
        console_programMailboxEditor::PrepareUnit(unit);
        const auto& at = vpcodec::MailboxLayoutFor(10);
        std::vector<RecordEdit> edits;
        for (const auto& [owner, interview, caller] :
             {std::array<const char*, 3>{"101", "301", "105"}, std::array<const char*, 3>{"102", "302", "106"},
              std::array<const char*, 3>{"103", "303", "107"}}) {
            edits.push_back({owner, [&at, number = interview](unsigned char* r) {
                                 StringToBCD(r + at.interview, number, at.numberWidth);
                             }});
            edits.push_back({caller, [&at, number = interview](unsigned char* r) {
                                 r[at.customService] = 1;  // key 3: transfer to a mailbox
                                 StringToBCD(r + at.customService + 8, number, 4);
                             }});
        }
        EditUnitMailboxes(unit, edits);
    }
};

// An interview mailbox given up, by a new number typed over it or with the
// mailbox it belongs to deleted, is no longer a transfer target: the keys
// that named it transfer nowhere once the page is confirmed. A key naming an
// interview mailbox that stays keeps it.
TEST_F(console_programMailboxEditorInterviews, KeysNamingAnInterviewMailboxGivenUpTransferNowhere) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    ASSERT_EQ(Field("102", CMailboxList::kInterviewMailbox), "302");
    TypeInto(RowOf("101"), 6, "311");
    EXPECT_EQ(Field("101", CMailboxList::kInterviewMailbox), "311");
    Click(RowOf("102"), 0);
    AnswerBox(text::FormatTranslatedText("IDMsgTabMBoxEditorPage_DeleteOne", {"102"}), "IDYES");
    QTest::mouseClick(Page()->DeleteButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ASSERT_LT(RowOf("102"), 0);
    AnswerBox(radurad::T("IDMsgDeletedMailboxRefsCleared"), "IDOK");
    ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
    ASSERT_TRUE(WaitIdle());

    CMailboxList unit;
    ASSERT_TRUE(ReadUnitMailboxes(unit));
    EXPECT_LT(unit.FindByNumber("102"), 0);
    EXPECT_EQ(unit.GetFieldText(unit.FindByNumber("101"), CMailboxList::kInterviewMailbox), "311");
    const std::string none = radurad::T("IDMessagemailboxparametersCpp04");
    struct Case {
        const char* mailbox;
        std::string key3;
        std::string target;
    };
    const Case cases[] = {
        {"105", none, ""}, {"106", none, ""}, {"107", CParametersTree::GetEnumTextByID(140).str(), "303"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mailbox);
        CMailboxRef box = unit.GetAt(unit.FindByNumber(c.mailbox));
        ASSERT_FALSE(box.IsNull());
        const CParametersTree& t2 = box.GetParams()->tree[2];
        const CParametersNode* key3 = t2.GetChild(t2.GetRootItem(), 0);
        ASSERT_NE(key3, nullptr);
        EXPECT_EQ(key3->GetParameterDescriptor()->GetValueAsString().str(), c.key3);
        EXPECT_EQ(t2.GetChildItem(key3)->GetParameterDescriptor()->GetValueAsString().str(), c.target);
    }
}

// A mailbox whose sheet changes something else keeps its interview
// mailbox, and the keys naming that interview mailbox keep transferring to
// it; one whose sheet gives the interview mailbox up frees the keys naming it.
TEST_F(console_programMailboxEditorInterviews, AnInterviewMailboxKeptThroughTheSheetKeepsTheKeysNamingIt) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    auto* edit = Page()->findChild<QPushButton*>("EditMailbox");
    ASSERT_NE(edit, nullptr);
    // Edit… on a mailbox, a value typed in its sheet, then OK.
    auto typeInSheet = [&](const char* number, const char* path, const QString& value) {
        Click(RowOf(number), 0);
        ASSERT_TRUE(WaitFor([&] { return edit->isEnabled(); }, 5000));
        bool shown = false;
        OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
            shown = true;
            auto* page = sheet->findChild<mailboxes::MailboxParametersPage*>();
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(WaitFor([&] { return page->model()->ItemCount() > 0; }, 5000));
            controls::CParametersTreeCtrl* tree = page->treeCtrl();
            const QModelIndex item = page->model()->FindItemByPath(path);
            ASSERT_TRUE(item.isValid()) << path;
            tree->setFocus();
            tree->setCurrentIndex(item);
            QApplication::processEvents();
            if (!tree->OpenEditor()) QTest::keyClick(tree, Qt::Key_Return);
            auto* editor = qobject_cast<QLineEdit*>(tree->OpenEditor());
            ASSERT_NE(editor, nullptr) << path;
            editor->selectAll();
            QTest::keyClicks(editor, value);
            QTest::keyClick(editor, Qt::Key_Return);
            QApplication::processEvents();
            if (QWidget* open = tree->OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
            QTest::mouseClick(sheet->button(radurad::sheet_button::kOk), Qt::LeftButton);
            if (sheet->isVisible()) {
                ADD_FAILURE() << "the sheet was refused: " << (Boxes().empty() ? "" : Boxes().back());
                sheet->reject();
            }
        });
        QTest::mouseClick(edit, Qt::LeftButton);
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(shown);
    };
    typeInSheet("103", "IDMailboxParam|IDMailboxLName", "Quill");
    typeInSheet("101", "IDMailboxParam|IDMbxInterviewMbx", "311");
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());

    CMailboxList unit;
    ASSERT_TRUE(ReadUnitMailboxes(unit));
    EXPECT_EQ(unit.GetFieldText(unit.FindByNumber("103"), CMailboxList::kLastName), "Quill");
    EXPECT_EQ(unit.GetFieldText(unit.FindByNumber("103"), CMailboxList::kInterviewMailbox), "303");
    EXPECT_EQ(unit.GetFieldText(unit.FindByNumber("101"), CMailboxList::kInterviewMailbox), "311");
    struct Case {
        const char* mailbox;
        const char* target;
    };
    for (const Case& c : {Case{"105", ""}, Case{"106", "302"}, Case{"107", "303"}}) {
        SCOPED_TRACE(c.mailbox);
        CMailboxRef box = unit.GetAt(unit.FindByNumber(c.mailbox));
        ASSERT_FALSE(box.IsNull());
        const CParametersTree& t2 = box.GetParams()->tree[2];
        const CParametersNode* key3 = t2.GetChild(t2.GetRootItem(), 0);
        ASSERT_NE(key3, nullptr);
        EXPECT_EQ(t2.GetChildItem(key3)->GetParameterDescriptor()->GetValueAsString().str(), c.target);
    }
}

// The system manager's mailbox has one name: the grid shows the name its
// sheet shows, and neither changes the name the unit stores.
// Mailboxes 119 and 120 are the unit's message and system managers.
class console_programMailboxEditorManagers : public console_programMailboxEditor {
protected:
    void PrepareUnit(unitsim::Simulator& unit) override {
        console_programMailboxEditor::PrepareUnit(unit);
        ASSERT_TRUE(unitsim::GiveManagerMailboxes(unit, 10, "119", "120"));
    }
};

TEST_F(console_programMailboxEditorManagers, TheSystemManagersMailboxShowsOneName) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    const auto before = UnitMailboxNames();
    ASSERT_EQ(before.count("120"), 1u);
    controls::CGridModel& grid = Page()->logic().Grid();
    const int row = RowOf("120");
    ASSERT_GE(row, 0);
    // The row shown, as the user sees it.
    CellCenter(row, 1);
    Page()->GridView()->viewport()->repaint();
    QApplication::processEvents();
    const QString inGrid =
        grid.data(grid.index(row, grid.DisplayColumnOfModel(1)), Qt::DisplayRole).toString();
    const std::string label = schema::GetTranslatedText("IDMessagemailboxparametersCpp02");
    EXPECT_EQ(inGrid.toStdString(), label);
    auto* edit = Page()->findChild<QPushButton*>("EditMailbox");
    ASSERT_NE(edit, nullptr);
    Click(row, 0);
    ASSERT_TRUE(WaitFor([&] { return edit->isEnabled(); }, 5000));
    std::string inSheet = "(no sheet)";
    OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
        auto* page = sheet->findChild<mailboxes::MailboxParametersPage*>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(WaitFor([&] { return page->model()->ItemCount() > 0; }, 5000));
        const QModelIndex name = page->model()->FindItemByPath("IDMailboxParam|IDMailboxFName");
        ASSERT_TRUE(name.isValid());
        inSheet = name.siblingAtColumn(1).data().toString().toStdString();
        QTest::mouseClick(sheet->button(radurad::sheet_button::kCancel), Qt::LeftButton);
    });
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(inSheet, label);
    EXPECT_EQ(grid.data(grid.index(RowOf("120"), grid.DisplayColumnOfModel(1)), Qt::DisplayRole).toString(), inGrid);
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(UnitMailboxNames(), before);
}

// The unit's first two mailboxes, 119 and 120, are its managers, and 120's
// extension is the operator's day extension (200), as a unit set up so may
// hold it.
class console_programMailboxEditorManagerAtTheOperator : public console_programMailboxEditorManagers {
protected:
    void PrepareUnit(unitsim::Simulator& unit) override {
        console_programMailboxEditorManagers::PrepareUnit(unit);
        const auto& at = vpcodec::MailboxLayoutFor(10);
        EditUnitMailboxes(unit, {{"120", [&](unsigned char* r) { StringToBCD(r + at.extension, "200", 4); }}});
    }
};

// The manager mailboxes' links to their call transfer and call handling
// settings are grey and a double click opens nothing, where another
// mailbox's opens its dialog; the message manager's extension shows the
// operator's day extension. Apply is not refused for the system manager's
// extension being the operator's: another mailbox's edit reaches the unit.
TEST_F(console_programMailboxEditorManagerAtTheOperator, ManagerRowsLockTheirLinksAndPassTheOperatorCheck) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    const std::string day = Page()->logic().OperatorServiceDay();
    ASSERT_EQ(day, "200");
    controls::CGridModel& g = Page()->logic().Grid();
    controls::CGridListCtrl* view = Page()->GridView();
    const QColor grey(0x80, 0x80, 0x80);
    auto cell = [&](const char* number, int column) { return g.index(RowOf(number), g.DisplayColumnOfModel(column)); };
    // What the cell shows once painted: the page fills a cell when it is
    // first shown.
    auto painted = [&](const QModelIndex& at, int role) {
        for (int i = 0; i < 2; ++i) {
            view->viewport()->repaint();
            QApplication::processEvents();
        }
        return g.data(at, role);
    };
    {
        ASSERT_TRUE(view->MakeCellVisible(RowOf("119"), 3));
        const QModelIndex ext = cell("119", 3);
        EXPECT_EQ(painted(ext, Qt::DisplayRole).toString().toStdString(), day);
        EXPECT_EQ(painted(ext, Qt::ForegroundRole).value<QColor>(), grey);
    }
    Window().activateWindow();
    QApplication::setActiveWindow(&Window());
    ASSERT_TRUE(WaitFor([&] { return Window().isActiveWindow(); }, 5000));
    struct Case {
        const char* number;
        bool opens;
    };
    for (const Case& c : {Case{"119", false}, Case{"120", false}, Case{"118", true}}) {
        for (int column = 10; column <= 12; ++column) {
            SCOPED_TRACE(std::string(c.number) + " column " + std::to_string(column));
            if (QWidget* open = view->OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
            ASSERT_TRUE(view->MakeCellVisible(RowOf(c.number), column));
            const QModelIndex at = cell(c.number, column);
            EXPECT_EQ(painted(at, Qt::ForegroundRole).value<QColor>() == grey, !c.opens);
            bool opened = false;
            OnNextModal([&](QWidget* w) {
                opened = true;
                w->close();
            });
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
            if (c.opens) EXPECT_TRUE(WaitFor([&] { return opened; }, 10000)) << "the link opens no dialog";
            ASSERT_TRUE(WaitIdle());
            DropModalHandlers();
            EXPECT_EQ(opened, c.opens);
        }
    }
    if (QWidget* open = view->OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
    ASSERT_TRUE(view->MakeCellVisible(RowOf("103"), 1));
    TypeInto(RowOf("103"), 1, "Ada");
    const size_t shown = Boxes().size();
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Boxes().size(), shown) << Boxes().back();
    CMailboxList unit;
    ASSERT_TRUE(ReadUnitMailboxes(unit));
    EXPECT_EQ(unit.GetFieldText(unit.FindByNumber("103"), CMailboxList::kFirstName), "Ada");
    EXPECT_EQ(unit.GetFieldText(unit.FindByNumber("120"), CMailboxList::kExtension), day);
}

// The message manager's sheet shows the operator's day extension as the
// mailbox's extension; a value changed there reaches the unit, and the
// extension stays the one the unit holds, not the operator's.
TEST_F(console_programMailboxEditorManagerAtTheOperator, TheFirstManagersSheetShowsTheDayExtensionAndKeepsItsOwn) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    const std::string day = Page()->logic().OperatorServiceDay();
    ASSERT_EQ(day, "200");
    CMailboxList before;
    ASSERT_TRUE(ReadUnitMailboxes(before));
    const std::string storedExtension = before.GetFieldText(before.FindByNumber("119"), CMailboxList::kExtension);
    ASSERT_NE(storedExtension, day);
    auto* edit = Page()->findChild<QPushButton*>("EditMailbox");
    ASSERT_NE(edit, nullptr);
    Click(RowOf("119"), 0);
    ASSERT_TRUE(WaitFor([&] { return edit->isEnabled(); }, 5000));
    std::string shownExtension = "(no sheet)";
    OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
        auto* page = sheet->findChild<mailboxes::MailboxParametersPage*>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(WaitFor([&] { return page->model()->ItemCount() > 0; }, 5000));
        const QModelIndex ext = page->model()->FindItemByPath("IDMailboxParam|IDMailboxExt");
        ASSERT_TRUE(ext.isValid());
        shownExtension = ext.siblingAtColumn(1).data().toString().toStdString();
        controls::CParametersTreeCtrl* tree = page->treeCtrl();
        const QModelIndex forward = page->model()->FindItemByPath("IDAutoFwd|IDAutoFwdMailboxNumber");
        ASSERT_TRUE(forward.isValid());
        tree->setFocus();
        tree->setCurrentIndex(forward);
        QApplication::processEvents();
        if (!tree->OpenEditor()) QTest::keyClick(tree, Qt::Key_Return);
        auto* editor = qobject_cast<QLineEdit*>(tree->OpenEditor());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, "103");
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        if (QWidget* open = tree->OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
        QTest::mouseClick(sheet->button(radurad::sheet_button::kOk), Qt::LeftButton);
        if (sheet->isVisible()) {
            ADD_FAILURE() << "the sheet was refused: " << (Boxes().empty() ? "" : Boxes().back());
            sheet->reject();
        }
    });
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(shownExtension, day);
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    CMailboxList unit;
    ASSERT_TRUE(ReadUnitMailboxes(unit));
    const int at = unit.FindByNumber("119");
    ASSERT_GE(at, 0);
    EXPECT_EQ(unit.GetFieldText(at, CMailboxList::kAutoForwardNumber), "103");
    EXPECT_EQ(unit.GetFieldText(at, CMailboxList::kExtension), storedExtension);
}

// The grid's column titles show whole when the page first shows (no saved
// layout): none is cut short.
TEST_F(console_programMailboxEditor, ColumnTitlesShowWholeOnTheFirstVisit) {
    // No layout saved yet (an empty value is none).
    radurad::CRegistryProfile(controls::kLayoutKeyPath)
        .WriteProfileBinary(controls::kLayoutSection, "MBoxEditorList", {});
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    controls::CGridListCtrl* view = Page()->GridView();
    QHeaderView* header = view->horizontalHeader();
    auto* groups = Page()->findChild<QTabBar*>("ColumnGroupTabs");
    ASSERT_NE(groups, nullptr);
    for (int g = 0; g < groups->count(); ++g) {
        groups->setCurrentIndex(g);
        QApplication::processEvents();
        int shown = 0;
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c) || header->sectionSize(c) == 0) continue;
            ++shown;
            const QString title = view->model()->headerData(c, Qt::Horizontal).toString();
            // The flat header's margins on both sides and room for the sort arrow.
            const int room = header->sectionSize(c) - 3 * 6 - 8 + 1;
            EXPECT_EQ(header->fontMetrics().elidedText(title, Qt::ElideRight, room), title)
                << "group " << g << " column " << c << " '" << title.toStdString() << "' is "
                << header->sectionSize(c) << " wide";
        }
        EXPECT_GT(shown, 0) << "group " << g;
    }
    Grab(Page(), "mailbox_grid_titles");
}

}  // namespace

namespace {

// The personal custom service of a mailbox, opened from its cell in the
// editor grid: the key grid's operations chosen from their drop lists and
// their values typed, a value refused on OK with its editor open again, the
// page applied; the unit's mailbox holds the keys and the outside number.
class PersonalKeys {
public:
    explicit PersonalKeys(mailboxes::PersCustServDialog* dialog) : m_view(dialog->keyGrid()) {}
    // The operation's entry by its place in the drop list.
    void Choose(int row, int option) {
        auto* combo = qobject_cast<QComboBox*>(gridkeys::Open(m_view, row, 1));
        ASSERT_NE(combo, nullptr) << "row " << row;
        // Down opens the list, Home to the first entry, Down to the next, Enter picks.
        QTest::keyClick(combo, Qt::Key_Down);
        ASSERT_TRUE(combo->view()->isVisible());
        QTest::keyClick(combo->view(), Qt::Key_Home);
        for (int i = 0; i < option; ++i) QTest::keyClick(combo->view(), Qt::Key_Down);
        QTest::keyClick(combo->view(), Qt::Key_Return);
        ASSERT_EQ(combo->currentIndex(), option);
        QTest::keyClick(combo, Qt::Key_Escape);
    }
    void Type(int row, const QString& text) { gridkeys::Type(m_view, row, 2, text); }

private:
    controls::CGridListCtrl* m_view;
};

// A dialog translated from its section keeps its own texts where the language
// file gives none: with the section of Add range taken out, or holding only a
// caption and one control's text, the dialog opened by its button shows the
// English texts of its template and those the section gives, and no marker.
class console_programDialogSections : public console_programMailboxEditor {
protected:
    static constexpr const char* kSection = "[DIALOGS.IDD_ADD_MBOX_RANGE]";

    // The English language file with the section's entries replaced by
    // entries (nullptr: the whole section taken out), then the console started
    // on it.
    void StartWithSection(const char* entries) {
        const std::filesystem::path folder = std::filesystem::path(CaseFolder()) / "lang";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::string text = English();
        const size_t at = text.find(std::string("\n") + kSection + "\n");
        ASSERT_NE(at, std::string::npos);
        const size_t body = at + 1 + std::string(kSection).size() + 1;
        const size_t end = text.find("\n\n", body);
        ASSERT_NE(end, std::string::npos);
        if (entries)
            text.replace(body, end + 1 - body, entries);
        else
            text.erase(at + 1, end + 1 - at);
        std::ofstream(folder / "English.txt", std::ios::binary) << text;
        ::setenv("VP_LANG_DIR", folder.string().c_str(), 1);
        RestartConsole();
    }

    // The shipped file, read from the language folder the case started with.
    static const std::string& English() {
        static const std::string shipped = [] {
            std::ifstream in(text::LanguageSourceDir() + "/English.txt", std::ios::binary);
            std::stringstream all;
            all << in.rdbuf();
            return all.str();
        }();
        return shipped;
    }

    // The section's texts in the shipped file, by control name.
    static std::map<std::string, std::string> ShippedTexts() {
        std::map<std::string, std::string> texts;
        std::istringstream in(English());
        bool inside = false;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line[0] == '[') inside = line == kSection;
            const size_t tab = line.find('\t');
            if (inside && tab != std::string::npos) texts[line.substr(0, tab)] = line.substr(line.find_first_not_of('\t', tab));
        }
        return texts;
    }
};

TEST_F(console_programDialogSections, AddRangeWithoutOrWithPartOfItsSectionShowsItsOwnTexts) {
    const std::map<std::string, std::string> shipped = ShippedTexts();
    for (const char* name : {"CAPTION", "IDC_STATIC_MAILBOX", "IDC_STATICGEN_1006", "IDC_STATICGEN_1005",
                             "IDC_STATICGEN_1075", "IDC_CHECK_EXTENSION", "IDC_EDIT_DEFAULT_MAILBOX"})
        ASSERT_TRUE(shipped.count(name)) << name;
    struct Case {
        const char* what;
        const char* entries;  // nullptr: the section taken out
        std::string caption;
        std::string sameNumber;
    };
    const Case cases[] = {
        {"no section", nullptr, shipped.at("CAPTION"), shipped.at("IDC_CHECK_EXTENSION")},
        {"caption and one control", "CAPTION\tNew Mailboxes\nIDC_CHECK_EXTENSION\tSame number as extension\n",
         "New Mailboxes", "Same number as extension"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartWithSection(c.entries);
        ASSERT_TRUE(ShowPage(0));
        ASSERT_NE(Page(), nullptr);
        QString title, same;
        QStringList shown;
        OnNextModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            title = dialog->windowTitle();
            same = dialog->findChild<QCheckBox*>("SameNumber")->text();
            for (QLabel* l : dialog->findChildren<QLabel*>()) shown << l->text();
            for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) shown << b->text();
            EXPECT_TRUE(testsupport::ClickDialogButton(dialog, QDialogButtonBox::RejectRole));
        });
        QTest::mouseClick(Page()->AddRangeButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(title.toStdString(), c.caption);
        EXPECT_EQ(same.toStdString(), c.sameNumber);
        // The labels and the button the section does not name: the template's texts.
        for (const char* name : {"IDC_STATIC_MAILBOX", "IDC_STATICGEN_1006", "IDC_STATICGEN_1005", "IDC_STATICGEN_1075",
                                 "IDC_EDIT_DEFAULT_MAILBOX"})
            EXPECT_TRUE(shown.contains(QString::fromStdString(shipped.at(name)))) << name << ": " << shown.join(" | ").toStdString();
        for (const QString& t : shown) EXPECT_FALSE(t.contains("***")) << t.toStdString();
    }
}

}  // namespace

// The e-mail schedule cell of a row opens the mailbox's time-frame dialog:
// Cancel there leaves the mailbox unchanged and Apply writes nothing of it;
// a day switched there and OK reach the unit with Apply.
TEST_F(console_programMailboxEditor, EmailScheduleFromTheGridReachesTheUnitOnlyWhenConfirmed) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    controls::CGridModel& grid = Page()->logic().Grid();
    int column = -1;
    for (int c = 0; c < grid.GetColumnCount() && column < 0; ++c)
        if (const auto* e = ::MailboxColumnTable().LookupColumn(c); e && e->path == "IDEmailOption|IDEmailSchedule")
            column = c;
    ASSERT_GE(column, 0);
    const int row = RowOf("106");
    ASSERT_GE(row, 0);
    ASSERT_TRUE(Page()->GridView()->MakeCellVisible(row, column));
    const uint32_t key = unitsim::MailboxKey("106");
    const unitsim::Bytes before = Unit().table(unitsim::table::kMailboxes, key).value_or(unitsim::Bytes{});
    ASSERT_FALSE(before.empty());
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "OK" : "Cancel");
        bool seen = false;
        OnModal<timeframes::TimeFrameDialog>([&](timeframes::TimeFrameDialog* dialog) {
            seen = true;
            struct Closer {
                QDialog* d;
                ~Closer() {
                    if (d->isVisible()) d->reject();
                }
            } closer{dialog};
            ASSERT_TRUE(dialog->alwaysBox()->isVisible());
            QTest::mouseClick(dialog->alwaysBox(), Qt::LeftButton);
            const int id = confirm ? 1 : 2;
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (::text::ControlIdOf(b) == id) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    break;
                }
            EXPECT_FALSE(dialog->isVisible());
        });
        Click(row, column);
        QApplication::processEvents();
        QTest::mouseDClick(Page()->GridView()->viewport(), Qt::LeftButton, {}, CellCenter(row, column));
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(seen) << "the cell opened no e-mail schedule";
        CMailboxList& work = Page()->logic().WorkingCopy();
        EXPECT_EQ(work.GetParamsAt(work.FindByNumber("106"))->changed != 0, confirm);
        ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(Unit().table(unitsim::table::kMailboxes, key).value_or(unitsim::Bytes{}) != before, confirm)
            << (confirm ? "the confirmed schedule did not reach the unit" : "a cancelled schedule was written");
    }
}

TEST_F(console_programMailboxEditor, PersonalCustomServiceKeysFromTheGridReachTheUnit) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    controls::CGridModel& grid = Page()->logic().Grid();
    int column = -1;
    for (int c = 0; c < grid.GetColumnCount() && column < 0; ++c)
        if (const auto* e = ::MailboxColumnTable().LookupColumn(c); e && e->path == "IDPersonalCustomService")
            column = c;
    ASSERT_GE(column, 0);
    const int row = RowOf("105");
    ASSERT_GE(row, 0);
    ASSERT_TRUE(Page()->GridView()->MakeCellVisible(row, column));

    const std::string refusal = text::GetTranslatedText("IDNewMessagePersCustServDlg08");
    bool seen = false;
    OnModal<mailboxes::PersCustServDialog>([&](mailboxes::PersCustServDialog* dialog) {
        seen = true;
        struct Closer {
            QDialog* d;
            ~Closer() {
                if (d->isVisible()) d->reject();
            }
        } closer{dialog};
        PersonalKeys keys(dialog);
        ASSERT_EQ(dialog->keyGrid()->Grid()->GetItemCount(), 8);
        keys.Choose(2, 1);  // key 5: transfer to an extension
        keys.Type(2, "4711");
        keys.Choose(4, 6);  // key 7: an outside number, 5 of 4
        keys.Type(4, "5");
        QTest::keyClicks(dialog->outsideNumberEdit(1), "x55#y");
        auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        // An outside number of 33 characters stays whole and is refused with
        // the limit before any key row.
        QTest::keyClicks(dialog->outsideNumberEdit(2), QString(33, '7'));
        EXPECT_EQ(dialog->outsideNumberEdit(2)->text(), QString(33, '7'));
        const std::string limit = text::FormatText(
            "AFX_IDP_PARSE_STRING_SIZE", radurad::TS("STRINGTABLE", "AFX_IDP_PARSE_STRING_SIZE"), {32});
        AnswerBox(limit, "IDOK");
        QTest::mouseClick(ok, Qt::LeftButton);
        ASSERT_TRUE(dialog->isVisible());
        ASSERT_FALSE(Boxes().empty());
        EXPECT_EQ(Boxes().back(), limit);
        EXPECT_EQ(dialog->focusWidget(), dialog->outsideNumberEdit(2));
        QTest::keyClick(dialog->outsideNumberEdit(2), Qt::Key_Backspace);
        AnswerBox(refusal, "IDOK");
        QTest::mouseClick(ok, Qt::LeftButton);
        ASSERT_TRUE(dialog->isVisible());
        int current = -1, display = -1;
        dialog->keyGrid()->Grid()->GetCurrentCell(&current, &display);
        EXPECT_EQ(current, 4);
        EXPECT_EQ(display, 2);
        EXPECT_NE(dialog->keyGrid()->OpenEditor(), nullptr);
        keys.Type(4, "2");
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
    });
    Click(row, column);
    QApplication::processEvents();
    QTest::mouseDClick(Page()->GridView()->viewport(), Qt::LeftButton, {}, CellCenter(row, column));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(seen) << "the cell opened the personal custom service";
    ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
    ASSERT_TRUE(WaitIdle());
    std::vector<std::string> boxes = Boxes();
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), refusal), 1);

    // The unit's mailbox 105.
    CMailboxList list;
    ASSERT_TRUE(ReadUnitMailboxes(list));
    const int index = list.FindByNumber("105");
    ASSERT_GE(index, 0);
    CMailboxRef mailbox = list.GetAt(index);
    ASSERT_FALSE(mailbox.IsNull());
    mailboxes::PersonalCustomService back;
    ASSERT_TRUE(mailboxes::ReadPersonalCustomService(mailbox.GetParams()->tree[2], back));
    EXPECT_EQ(back.keys[2].operation, 1);
    EXPECT_EQ(back.keys[2].value, "4711");
    EXPECT_EQ(back.keys[4].operation, 6);
    EXPECT_EQ(back.keys[4].value, "2");
    EXPECT_EQ(back.outsideNumbers[1], "55#");
    EXPECT_EQ(back.outsideNumbers[2], std::string(32, '7'));
}

namespace {

// The keyboard edits a cell without a click on it: F2 opens its editor as
// Enter does, and a character typed on a cell opens the editor with that
// character as its first, so a name typed on the grid arrives whole. The
// unit's table read back holds the names.
TEST_F(console_programMailboxEditor, F2AndCharactersTypedOnACellEditItWithNoKeyLost) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    // Keys go to the active window, as after the user's click on it.
    Window().activateWindow();
    QApplication::setActiveWindow(&Window());
    ASSERT_TRUE(WaitFor([&] { return Window().isActiveWindow(); }, 5000));
    const auto before = UnitMailboxNames();
    controls::CGridListCtrl* view = Page()->GridView();
    struct Case {
        const char* mailbox;
        int column;
        int field;
        bool f2;  // F2 first, else the characters straight on the cell
        const char* typed;
    };
    const Case cases[] = {
        {"105", 1, CMailboxList::kFirstName, true, "Zed"},
        {"106", 2, CMailboxList::kLastName, false, "Quill"},
        {"107", 1, CMailboxList::kFirstName, false, "Ann"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mailbox);
        Click(RowOf(c.mailbox), c.column);
        ASSERT_EQ(view->window()->focusWidget(), view);
        ASSERT_EQ(view->OpenEditor(), nullptr);
        if (c.f2) {
            QTest::keyClick(view, Qt::Key_F2);
            ASSERT_NE(view->OpenEditor(), nullptr) << "F2 opened no editor";
            EXPECT_EQ(view->window()->focusWidget(), view->OpenEditor());
        }
        // The keys go where the user's keys go: the focused widget, each anew.
        for (const QChar ch : QString(c.typed)) QTest::keyClicks(view->window()->focusWidget(), QString(ch));
        auto* edit = qobject_cast<QLineEdit*>(view->OpenEditor());
        ASSERT_NE(edit, nullptr) << "no editor opened by typing";
        EXPECT_EQ(edit->text().toStdString(), c.typed);
        QTest::keyClick(view->window()->focusWidget(), Qt::Key_Return);
        gridkeys::CloseNext(view);
        Page()->logic().ReleaseBound();
        EXPECT_EQ(Field(c.mailbox, c.field), c.typed);
    }
    ASSERT_TRUE(PressPageButton("ID_PAGE_OK"));
    ASSERT_TRUE(WaitIdle());
    auto expected = before;
    for (const Case& c : cases) expected[c.mailbox][c.field] = c.typed;
    EXPECT_EQ(UnitMailboxNames(), expected);
}

// A click on another page of the selection bar while a cell's edit is
// refused: the refusal's box takes the mouse's release, and once it is
// answered the click is abandoned; nothing in the bar stays pressed, the
// pointer's hover frame follows it and the arrow keys move on the bar again.
TEST_F(console_programMailboxEditor, ABarClickRefusedByTheOpenCellLeavesNothingPressed) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    Window().activateWindow();
    QApplication::setActiveWindow(&Window());
    ASSERT_TRUE(WaitFor([&] { return Window().isActiveWindow(); }, 5000));
    const int row = RowOf("101");
    ASSERT_GE(row, 0);
    const std::string own = Field("101", CMailboxList::kExtension);
    Click(row, 3);
    QApplication::processEvents();
    QTest::mouseDClick(Page()->GridView()->viewport(), Qt::LeftButton, {}, CellCenter(row, 3));
    QApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClicks(QApplication::focusWidget(), "9x");

    controls::CGfxOutBarCtrl* bar = Window().navigationBar();
    ASSERT_NE(bar, nullptr);
    controls::COutBarModel& m = bar->Model();
    m.SetClientRect(bar->rect());
    const QPoint classOfService = m.IconRect(1).center();
    const size_t boxes = Boxes().size();
    bool answered = false;
    OnNextModal([&](QWidget* w) {
        // The button goes up over the box, then its OK is clicked.
        QTest::mouseRelease(w, Qt::LeftButton);
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        ASSERT_FALSE(box->buttons().empty());
        QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
        answered = true;
    });
    QTest::mousePress(bar, Qt::LeftButton, {}, classOfService);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(answered) << "no refusal";
    ASSERT_GT(Boxes().size(), boxes);
    EXPECT_EQ(Field("101", CMailboxList::kExtension), own);
    EXPECT_EQ(bar->GetSelectedItem(), 0);
    EXPECT_NE(Page(), nullptr) << "the mailbox page was left";

    // The pointer moves on over the bar with no button held.
    const QPoint reports = m.IconRect(6).center();
    QTest::mouseMove(bar, reports);
    QApplication::processEvents();
    EXPECT_EQ(m.HotItem(), 6) << "the refused press still holds the bar";
}

// The same refusal reached from the keyboard, in a window that is not the
// active one (the editor keeps its value when the bar's header is clicked):
// the header clicked, then Down asks for the next page. The refused value
// keeps the mailbox page and its editor.
TEST_F(console_programMailboxEditor, ADownKeyOnTheBarRefusedByTheOpenCellKeepsThePage) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    const int row = RowOf("101");
    ASSERT_GE(row, 0);
    const std::string own = Field("101", CMailboxList::kExtension);
    Click(row, 3);
    QApplication::processEvents();
    QTest::mouseDClick(Page()->GridView()->viewport(), Qt::LeftButton, {}, CellCenter(row, 3));
    QApplication::processEvents();
    QWidget* editor = Page()->GridView()->OpenEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor->focusWidget() ? editor->focusWidget() : editor, "9x");

    controls::CGfxOutBarCtrl* bar = Window().navigationBar();
    ASSERT_NE(bar, nullptr);
    controls::COutBarModel& m = bar->Model();
    m.SetClientRect(bar->rect());
    std::vector<std::string> said;
    const auto answerOk = [&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        said.push_back(box->text().toStdString());
        ASSERT_FALSE(box->buttons().empty());
        QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
    };
    OnNextModal(answerOk);
    QTest::mouseClick(bar, Qt::LeftButton, {}, m.FolderRect(0).center());
    ASSERT_TRUE(WaitIdle());
    if (said.empty()) {
        OnNextModal(answerOk);
        QTest::keyClick(bar, Qt::Key_Down);
        ASSERT_TRUE(WaitIdle());
    }
    ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(said);
    EXPECT_NE(said.front().find("101"), std::string::npos) << said.front();
    ASSERT_NE(Page(), nullptr) << "the mailbox page was left";
    EXPECT_EQ(Field("101", CMailboxList::kExtension), own);
    EXPECT_NE(Page()->GridView()->OpenEditor(), nullptr) << "the refused cell's editor closed";
}

// Mailbox 108 transfers all calls and has the extension 2001, one of the
// automated attendant's alternate extensions (2001 and 2002).
class console_programMailboxEditorAlternates : public console_programMailboxEditor {
protected:
    void PrepareUnit(unitsim::Simulator& unit) override {
        console_programMailboxEditor::PrepareUnit(unit);
        const auto& at = vpcodec::MailboxLayoutFor(10);
        EditUnitMailboxes(unit, {{"108", [&at](unsigned char* r) {
                                      StringToBCD(r + at.extension, "2001", 4);
                                      r[at.allCalls] |= 0x80;  // all calls transfer: yes
                                  }}});
    }
};

// A mailbox that transfers all calls may not have an alternate extension of
// the automated attendant: its sheet's OK and the page's Apply refuse it with
// the extension named, and nothing reaches the unit. Operator 1's day
// extension typed as the extension in the sheet is refused at once. Both
// hold before the service settings were ever read.
TEST_F(console_programMailboxEditorAlternates, AllCallsTransferOnAnAlternateExtensionIsRefused) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    ASSERT_EQ(Field("108", CMailboxList::kExtension), "2001");
    const unitsim::Bytes before = Unit().table(unitsim::table::kMailboxes).value_or(unitsim::Bytes{});
    auto answerOk = [this] {
        OnModal<QMessageBox>([](QMessageBox* box) {
            if (testsupport::ClickDialogButton(box, QDialogButtonBox::AcceptRole)) return;
            ADD_FAILURE() << "no OK on " << box->text().toStdString();
            box->reject();
        });
    };

    const std::string otherExtension = Field("110", CMailboxList::kExtension);
    ASSERT_FALSE(otherExtension.empty());
    // The sheet: OK keeps it open with the refusal.
    Click(RowOf("108"), 0);
    bool refused = false;
    OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
        auto* page = sheet->findChild<mailboxes::MailboxParametersPage*>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(WaitFor([&] { return page->model()->ItemCount() > 0; }, 5000));
        // Operator 1's day extension (200) and another mailbox's extension
        // are refused as the extension when they are typed; the extension stays.
        const std::pair<std::string, std::string> refusals[] = {
            {"200", text::GetSectionText("MESSAGEBOX", "IDSAllStrTabMBoxEditorPage_cpp1")},
            {otherExtension, text::GetTranslatedText("IDSAllStrparameterspage_cpp1")}};
        for (const auto& [typed, refusal] : refusals) {
            SCOPED_TRACE(typed);
            answerOk();
            const size_t shown = Boxes().size();
            const QModelIndex extension = page->model()->FindItemByPath("IDMailboxParam|IDMailboxExt");
            ASSERT_TRUE(extension.isValid());
            page->treeCtrl()->setCurrentIndex(extension);
            page->treeCtrl()->ShowEditor(extension);
            auto* editor = qobject_cast<QLineEdit*>(page->treeCtrl()->OpenEditor());
            ASSERT_NE(editor, nullptr);
            editor->selectAll();
            QTest::keyClicks(editor, QString::fromStdString(typed));
            QTest::keyClick(editor, Qt::Key_Return);
            QApplication::processEvents();
            ASSERT_EQ(Boxes().size(), shown + 1);
            EXPECT_NE(Boxes().back().find(refusal), std::string::npos) << Boxes().back();
            if (QWidget* open = page->treeCtrl()->OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
            EXPECT_EQ(mailboxes::ValueAt(*page->model()->GetParametersTree(), "IDMailboxParam|IDMailboxExt"), "2001");
        }
        answerOk();
        QTest::mouseClick(sheet->button(radurad::sheet_button::kOk), Qt::LeftButton);
        refused = sheet->isVisible();
        if (sheet->isVisible()) sheet->reject();
    });
    QTest::mouseClick(Page()->EditButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(refused) << "the sheet closed";
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back(), text::GetTranslatedText("IDNewMessageParametersPage20") +
                                  text::FormatTranslatedText("IDNewMessageParametersPage21", {"2001"}));

    // The page: another mailbox's name edited, Apply refused.
    const size_t boxes = Boxes().size();
    TypeInto(RowOf("110"), 1, "Nessa");
    answerOk();
    PressPageButton("ID_PAGE_APPLY");
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(Boxes().size(), boxes + 1);
    EXPECT_EQ(Boxes().back(), text::FormatTranslatedText("IDMessageTabMBoxEditorPage_52", {"2001"}));
    EXPECT_EQ(Unit().table(unitsim::table::kMailboxes).value_or(unitsim::Bytes{}), before) << "a mailbox reached the unit";
}

// Each "Transfer to specified custom service menu" option of 103's sheet
// takes the menu number typed for it: the option turned on by a click on its
// button, the number typed in its value cell, OK takes the sheet without a
// refusal and Apply takes the numbers to the unit's record of 103.
TEST_F(console_programMailboxEditor, ACustomServiceTypedForEachTransferOptionReachesTheUnit) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    struct Option {
        const char* path;
        const char* typed;
    };
    const Option options[] = {
        {"IDMailboxParam|IDCallTransferStatus|IDMbxTransferToCustServ0", "17"},
        {"IDMailboxParam|IDIncompleteCallHandNoAns|IDMbxTransferToCustServ1", "42"},
        {"IDMailboxParam|IDIncompleteCallHandBusy|IDMbxTransferToCustServ2", "3"},
    };
    const size_t boxesBefore = Boxes().size();
    bool seen = false;
    Click(RowOf("103"), 0);
    OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
        seen = true;
        struct Closer {
            radurad::CVMPropertySheet* sheet;
            ~Closer() {
                if (sheet->isVisible()) sheet->reject();
            }
        } closer{sheet};
        auto* page = sheet->findChild<mailboxes::MailboxParametersPage*>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(WaitFor([&] { return page->model()->ItemCount() > 0; }, 5000));
        for (const Option& o : options) {
            SCOPED_TRACE(o.path);
            TurnOnAndType(*page->treeCtrl(), o.path, o.typed);
        }
        QTest::mouseClick(sheet->button(radurad::sheet_button::kOk), Qt::LeftButton);
        EXPECT_FALSE(sheet->isVisible()) << "the sheet refused its OK";
    });
    QTest::mouseClick(Page()->EditButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(seen);
    EXPECT_EQ(Boxes().size(), boxesBefore) << Boxes().back();
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    CMailboxList unit;
    ASSERT_TRUE(ReadUnitMailboxes(unit));
    CMailboxRef box = unit.GetAt(unit.FindByNumber("103"));
    ASSERT_FALSE(box.IsNull());
    for (const Option& o : options) EXPECT_EQ(mailboxes::ValueAt(box.GetParams()->tree[0], o.path), o.typed) << o.path;
}

// The same options reached from the grid: the call transfer status and call
// handling cells of 104 open their dialog (a double click), where the option
// turned on takes the number typed for it; OK, then Apply take each to the
// unit.
TEST_F(console_programMailboxEditor, ACustomServiceTypedInTheGridsCallHandlingDialogsReachesTheUnit) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    controls::CGridModel& g = Page()->logic().Grid();
    controls::CGridListCtrl* view = Page()->GridView();
    Window().activateWindow();
    QApplication::setActiveWindow(&Window());
    ASSERT_TRUE(WaitFor([&] { return Window().isActiveWindow(); }, 5000));
    struct Cell {
        int column;
        const char* option;  // in the dialog
        const char* path;    // in the mailbox
        const char* typed;
    };
    const Cell cells[] = {
        {10, "IDMbxTransferToCustServ0", "IDMailboxParam|IDCallTransferStatus|IDMbxTransferToCustServ0", "17"},
        {11, "IDMbxTransferToCustServ1", "IDMailboxParam|IDIncompleteCallHandNoAns|IDMbxTransferToCustServ1", "42"},
        {12, "IDMbxTransferToCustServ2", "IDMailboxParam|IDIncompleteCallHandBusy|IDMbxTransferToCustServ2", "3"},
    };
    const size_t boxesBefore = Boxes().size();
    for (const Cell& c : cells) {
        SCOPED_TRACE(c.option);
        if (QWidget* open = view->OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
        ASSERT_TRUE(view->MakeCellVisible(RowOf("104"), c.column));
        bool accepted = false;
        OnNextModal([&](QWidget* w) {
            auto* dialog = qobject_cast<mailboxes::EditParametersDialog*>(w);
            ASSERT_NE(dialog, nullptr) << "the edit parameters dialog";
            struct Closer {
                QDialog* dialog;
                ~Closer() {
                    if (dialog->isVisible()) dialog->reject();
                }
            } closer{dialog};
            TurnOnAndType(*dialog->treeCtrl(), c.option, c.typed);
            QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            accepted = !dialog->isVisible();
        });
        const QModelIndex cell = g.index(RowOf("104"), g.DisplayColumnOfModel(c.column));
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        ASSERT_TRUE(WaitIdle());
        DropModalHandlers();
        EXPECT_TRUE(accepted) << "the dialog refused its OK";
    }
    EXPECT_EQ(Boxes().size(), boxesBefore) << Boxes().back();
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    CMailboxList unit;
    ASSERT_TRUE(ReadUnitMailboxes(unit));
    CMailboxRef box = unit.GetAt(unit.FindByNumber("104"));
    ASSERT_FALSE(box.IsNull());
    for (const Cell& c : cells) EXPECT_EQ(mailboxes::ValueAt(box.GetParams()->tree[0], c.path), c.typed) << c.path;
}

// 103 has operator 1's day extension, as the unit may hold it; 108 (later in
// the list) still transfers all calls on an alternate extension.
class console_programMailboxEditorAlternatesAndOperator : public console_programMailboxEditorAlternates {
protected:
    void PrepareUnit(unitsim::Simulator& unit) override {
        console_programMailboxEditorAlternates::PrepareUnit(unit);
        const auto& at = vpcodec::MailboxLayoutFor(10);
        EditUnitMailboxes(unit, {{"103", [&at](unsigned char* r) { StringToBCD(r + at.extension, "200", 4); }}});
    }
};

// Apply says every mailbox that transfers all calls on an alternate
// extension before any mailbox that has operator 1's day extension, wherever
// they stand in the list; each refusal leaves the unit as it was, and once
// both are mended the edits reach it.
TEST_F(console_programMailboxEditorAlternatesAndOperator, ApplySaysAlternateExtensionsBeforeTheOperatorsExtension) {
    ASSERT_TRUE(ShowPage(0));
    ASSERT_NE(Page(), nullptr);
    CMailboxList& work = Page()->logic().WorkingCopy();
    ASSERT_LT(work.FindByNumber("103"), work.FindByNumber("108"));
    ASSERT_EQ(Page()->logic().OperatorServiceDay(), "200");
    ASSERT_EQ(Field("103", CMailboxList::kExtension), "200");
    const unitsim::Bytes before = Unit().table(unitsim::table::kMailboxes).value_or(unitsim::Bytes{});
    struct Attempt {
        const char* number;
        int column;
        const char* typed;
        std::string refusal;  // empty: applied
    };
    const Attempt attempts[] = {
        {"110", 1, "Nessa", text::FormatTranslatedText("IDMessageTabMBoxEditorPage_52", {"2001"})},
        {"108", 3, "4997", text::GetSectionText("MESSAGEBOX", "IDSAllStrTabMBoxEditorPage_cpp1")},
        {"103", 3, "4998", ""},
    };
    for (const Attempt& a : attempts) {
        SCOPED_TRACE(std::string(a.number) + " column " + std::to_string(a.column) + ": " + a.typed);
        ASSERT_TRUE(Page()->GridView()->MakeCellVisible(RowOf(a.number), a.column));
        TypeInto(RowOf(a.number), a.column, a.typed);
        if (!a.refusal.empty()) Answer("IDOK");
        const size_t shown = Boxes().size();
        PressPageButton("ID_PAGE_APPLY");
        ASSERT_TRUE(WaitIdle());
        DropModalHandlers();
        if (a.refusal.empty()) {
            EXPECT_EQ(Boxes().size(), shown) << Boxes().back();
        } else {
            ASSERT_EQ(Boxes().size(), shown + 1);
            EXPECT_EQ(Boxes().back(), a.refusal);
            EXPECT_EQ(Unit().table(unitsim::table::kMailboxes).value_or(unitsim::Bytes{}), before)
                << "a mailbox reached the unit";
        }
    }
    CMailboxList unit;
    ASSERT_TRUE(ReadUnitMailboxes(unit));
    auto at = [&unit](const char* number, int field) { return unit.GetFieldText(unit.FindByNumber(number), field); };
    EXPECT_EQ(at("110", CMailboxList::kFirstName), "Nessa");
    EXPECT_EQ(at("108", CMailboxList::kExtension), "4997");
    EXPECT_EQ(at("103", CMailboxList::kExtension), "4998");
}

}  // namespace
