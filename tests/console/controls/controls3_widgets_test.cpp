// The small controls offscreen, driven with QTest events.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QLineEdit>
#include <QSpinBox>
#include <QHeaderView>
#include <QListWidget>
#include <QScrollBar>
#include <QContextMenuEvent>
#include <QMenu>
#include <QAbstractButton>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <thread>

#include "console/controls/models/list_model.h"
#include "console/controls/qt/alt_list_view.h"
#include "console/controls/qt/check_list_ctrl.h"
#include "console/controls/qt/column_chooser_dialog.h"
#include "console/controls/qt/custom_file_dialog.h"
#include "console/controls/qt/ml_file_dialog_qt.h"
#include "console/controls/qt/html_view.h"
#include "console/controls/qt/popup_menu.h"
#include "console/controls/qt/quick_search_edit.h"
#include "console/controls/qt/status_indicator.h"
#include "console/controls/qt/text_controls.h"
#include "console/controls/models/text_ops.h"
#include "console/controls/qt/time_entry_edit.h"
#include "console/controls/qt/vm_date_time_ctrl.h"
#include "console/common/shell_text.h"
#include "console/text/qt/qt_translate.h"
#include "console/text/multilanguage.h"
#include "console/text/text_lookup.h"

namespace controls {
namespace {

QApplication& App() {
    static int argc = 1;
    static char arg0[] = "console_controls3_tests";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class ControlsWindows : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        radurad::SetTextLookup([](const std::string&, const std::string& key) { return key; });
    }
};

// The check-box list on the list control: boxes from the state images, fixed
// rows grey and unchangeable, selected rows following a click, a row colour
// painted over the alternating background, and the column model's layout.
TEST_F(ControlsWindows, CheckListTogglesByBoxAndLabel) {
    CCheckListCtrl list;
    list.AddColumn("Number", 80);
    list.AddColumn("Name", 120);
    for (const char* name : {"100", "101", "102", "103"}) list.InsertRow({name, "sub"});
    list.resize(300, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_NE(list.CheckModel(), nullptr);
    EXPECT_EQ(list.CheckModel()->GetColumnCount(), 2);  // the columns live in the column model
    EXPECT_EQ(list.GetCheck(0), kUnchecked);             // a new row shows an empty box
    EXPECT_EQ(list.GetCheck(9), kCheckNone);
    std::vector<int> told;
    QObject::connect(&list, &CCheckListCtrl::checkChanged, [&](int row) { told.push_back(row); });

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.StateIconRect(0).center());
    EXPECT_EQ(list.GetCheck(0), kChecked);
    EXPECT_EQ(told, std::vector<int>{0});

    list.SetCheck(1, kFixedUnchecked);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.StateIconRect(1).center());
    EXPECT_EQ(list.GetCheck(1), kFixedUnchecked);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(list.model()->index(1, c).data(Qt::ForegroundRole).value<QColor>(), QColor(128, 128, 128));
    EXPECT_FALSE(list.model()->index(0, 1).data(Qt::ForegroundRole).isValid());

    // Several selected rows follow the clicked one; a fixed row stays.
    list.SetCurSel(-1, true);
    for (int row : {0, 1, 2}) list.SelectItem(row, false);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, list.StateIconRect(2).center());
    EXPECT_EQ(list.GetCheck(2), kChecked);
    EXPECT_EQ(list.GetCheck(0), kChecked);
    EXPECT_EQ(list.GetCheck(1), kFixedUnchecked);
    EXPECT_EQ(list.GetCheck(3), kUnchecked);

    // A double click on the label toggles; one on the sub-item does not.
    const QRect label = list.GetCellRect(2, 0);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {},
                       QPoint(list.StateIconRect(2).right() + 20, label.center().y()));
    EXPECT_EQ(list.GetCheck(2), kUnchecked);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, list.GetCellRect(2, 1).center());
    EXPECT_EQ(list.GetCheck(2), kUnchecked);

    // Space works as a click on the current row's box.
    list.SetCurSel(3, true);
    QTest::keyClick(list.viewport(), Qt::Key_Space);
    EXPECT_EQ(list.GetCheck(3), kChecked);

    // A colour marks a row over the alternating background; 0 clears it; a
    // fixed row keeps the alternating background even with a colour.
    list.SetCurSel(-1, true);
    list.setFocus();
    EXPECT_TRUE(list.SetRowColor(3, 0x000000FF, true));
    EXPECT_EQ(list.GetRowColor(3), 0x000000FFu);
    EXPECT_TRUE(list.SetRowColor(1, 0x000000FF, true));
    EXPECT_FALSE(list.SetRowColor(9, 1, true));
    auto background = [&](int row) {
        const QImage shot = list.viewport()->grab().toImage();
        return shot.pixelColor(list.GetCellRect(row, 1).right() - 3, list.GetCellRect(row, 1).center().y());
    };
    EXPECT_EQ(background(3), QColor(255, 0, 0));
    EXPECT_EQ(background(1), QColor(236, 247, 255));
    EXPECT_TRUE(list.SetRowColor(3, 0, true));
    EXPECT_EQ(background(3), QColor(236, 247, 255));
    EXPECT_EQ(list.model()->index(3, 0).data(Qt::DecorationRole).value<QPixmap>().toImage(),
              CCheckListCtrl::StateImage(kChecked).toImage());
}

TEST_F(ControlsWindows, QuickSearchTellsEveryKeyRelease) {
    QuickSearchEdit edit;
    edit.show();
    std::vector<QString> seen;
    QObject::connect(&edit, &QuickSearchEdit::keyReleased, [&] { seen.push_back(edit.text()); });
    QTest::keyClicks(&edit, "12");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "1");  // the text already holds the new character
    EXPECT_EQ(seen[1], "12");
    QTest::keyClick(&edit, Qt::Key_Left);
    EXPECT_EQ(seen.size(), 3u);
    QTest::keyPress(&edit, Qt::Key_3);
    QTest::keyPress(&edit, Qt::Key_3, {}, -1);
    EXPECT_EQ(seen.size(), 3u);  // held down: nothing until the release
    QTest::keyRelease(&edit, Qt::Key_3);
    EXPECT_EQ(seen.size(), 4u);
    edit.setText("999");  // by program: nothing
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(ControlsWindows, StatusIndicatorTakesStatesFromWorkers) {
    StatusIndicator indicator("Sending the data & more");
    indicator.resize(200, 16);
    indicator.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&indicator));
    std::thread worker([&] { indicator.SetState(StatusState::kDone, true); });
    worker.join();
    QApplication::processEvents();
    EXPECT_EQ(indicator.GetState(), StatusState::kDone);
    const QImage done = indicator.grab().toImage();
    const QImage tick = StatusIndicator::Icon(StatusState::kDone).toImage();
    const int y = (16 - 10) / 2;
    EXPECT_EQ(done.pixelColor(4, y + 8), tick.pixelColor(4, 8));

    indicator.SetState(StatusState::kRunning, false);
    const QImage on = indicator.grab().toImage();   // arrow shown, then the off phase
    const QImage off = indicator.grab().toImage();  // face only
    EXPECT_EQ(on.pixelColor(3, y + 5), QColor(0, 0, 192));
    EXPECT_EQ(off.pixelColor(3, y + 5), indicator.palette().color(QPalette::Button));
    EXPECT_EQ(indicator.GetState(), StatusState::kRunning);
}

TEST_F(ControlsWindows, PopupMenusReturnOrSendTheCommand) {
    QMenu menu;
    FillMenu(&menu, {{32907, "Break"}, {0, ""}, {32948, "Delete"}});
    ASSERT_EQ(menu.actions().size(), 3);
    EXPECT_EQ(MenuCommand(menu.actions()[2]), 32948);
    EXPECT_EQ(text::CommandIdOf(menu.actions()[0]), 32907);
    QAction* pick = menu.actions()[2];
    SetMenuExecHook([&](QMenu*, const QPoint&) { return pick; });
    int sent = 0;
    EXPECT_EQ(TrackPopupMenuEx(
                  &menu, QPoint(10, 10), [&](int c) { sent = c; }, true, false),
              32948);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(TrackPopupMenuEx(
                  &menu, QPoint(10, 10), [&](int c) { sent = c; }, false, false),
              1);
    EXPECT_EQ(sent, 32948);
    pick = nullptr;  // nothing chosen: still 1 without returnCommand
    EXPECT_EQ(TrackTranslatedMenu(&menu, QPoint(), CommandOwner{}, "MENU.IDR_CONTEXT", false, false), 1);
    EXPECT_EQ(TrackPopupMenuEx(nullptr, QPoint(), CommandOwner{}, false, false), 0);
    SetMenuExecHook({});
}

// A menu resource's sub-menu shown at the point: the user picks its second
// command with the keys; the loaded menu is translated from its section first
// and gone afterwards.
TEST_F(ControlsWindows, ResourceMenusAreLoadedTranslatedAndTracked) {
    RegisterMenuResource(4711, {{{32771, "First"}, {0, ""}, {32772, "Second"}}, {{32773, "Other"}}});
    ASSERT_TRUE(HasMenuResource(4711));
    QStringList shown;
    // Down twice (the separator is passed over) and Enter in the open menu.
    const auto pickSecond = [&shown] {
        QTimer::singleShot(50, [&shown] {
            QWidget* popup = QApplication::activePopupWidget();
            ASSERT_NE(popup, nullptr) << "no menu open";
            for (QAction* a : static_cast<QMenu*>(popup)->actions())
                if (!a->isSeparator()) shown << a->text();
            QTest::keyClick(popup, Qt::Key_Down);
            QTest::keyClick(popup, Qt::Key_Down);
            QTest::keyClick(popup, Qt::Key_Return);
        });
    };
    pickSecond();
    EXPECT_EQ(TrackResourceMenu(4711, 0, QPoint(20, 20), CommandOwner{}, true, false), 32772);
    EXPECT_EQ(shown, (QStringList{"First", "Second"}));
    shown.clear();
    text::InitMultilanguage(false);
    int sent = 0;
    pickSecond();
    EXPECT_EQ(TrackResourcePopupMenu(
                  4711, 0, QPoint(20, 20), [&](int c) { sent = c; }, "MENU.IDR_CONTEXT", false, false),
              1);
    EXPECT_EQ(sent, 32772) << "the command goes to the owner";
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown, (QStringList{"&Undo", "Cu&t"})) << "items 0 and 1 of the section";
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // A missing resource or sub-menu shows nothing.
    EXPECT_EQ(TrackResourceMenu(4712, 0, QPoint(), CommandOwner{}, true, false), 0);
    EXPECT_EQ(TrackResourcePopupMenu(4711, 2, QPoint(), CommandOwner{}, "MENU.IDR_CONTEXT", false, false), 0);
}

TEST_F(ControlsWindows, ShiftF10FilterSwallowsTheRestOfTheStroke) {
    QWidget target;
    target.show();
    int keys = 0;
    struct Counter : QObject {
        int* count;
        explicit Counter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) ++*count;
            return false;
        }
    } counter(&keys);
    target.installEventFilter(&counter);
    ShiftF10KeyFilter filter;
    filter.Arm();
    auto send = [&](QEvent::Type type, int key, Qt::KeyboardModifiers mods, bool repeat) {
        QKeyEvent e(type, key, mods, QString(), repeat);
        QApplication::sendEvent(&target, &e);
    };
    send(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier, true);     // repeat: swallowed
    send(QEvent::KeyRelease, Qt::Key_F10, Qt::ShiftModifier, false);  // release: swallowed
    EXPECT_EQ(keys, 0);
    EXPECT_TRUE(filter.IsArmed());
    send(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, false);  // swallowed, filter ends
    EXPECT_EQ(keys, 0);
    EXPECT_FALSE(filter.IsArmed());
    send(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, false);
    EXPECT_EQ(keys, 1);

    filter.Arm();  // a menu opened with the mouse: the first key ends the filter
    send(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, false);
    EXPECT_EQ(keys, 2);
    EXPECT_FALSE(filter.IsArmed());
}

TEST_F(ControlsWindows, TextHelpersAndControlsWithoutContextMenu) {
    QWidget dialog;
    auto* combo = new QComboBox(&dialog);
    text::SetControlId(combo, 1050);
    combo->addItem("old");
    EXPECT_TRUE(FillComboWithNumberedTexts(&dialog, 1050, {5, 999999}));
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(1), "*** 999999 not found ***");
    EXPECT_FALSE(FillComboWithNumberedTexts(&dialog, 1051, {5}));

    QTabWidget sheet;
    sheet.addTab(new QWidget, "a");
    sheet.addTab(new QWidget, "b");
    EXPECT_TRUE(SetPropertySheetTabTexts(&sheet, {"General", "Advanced"}));
    EXPECT_EQ(sheet.tabText(1), "Advanced");
    EXPECT_TRUE(SetPropertySheetTabTexts(&sheet, {}));
    EXPECT_FALSE(SetPropertySheetTabTexts(&sheet, {"1", "2", "3"}));
    EXPECT_FALSE(SetPropertySheetTabText(&sheet, -1, "x"));
    // A console sheet: a window whose tab bar is its child "SheetTabs".
    QWidget consoleSheet;
    auto* sheetTabs = new QTabBar(&consoleSheet);
    sheetTabs->setObjectName("SheetTabs");
    sheetTabs->addTab("Mailbox");
    sheetTabs->addTab("Class");
    EXPECT_TRUE(SetPropertySheetTabText(&consoleSheet, 1, "Class of service 3"));
    EXPECT_EQ(sheetTabs->tabText(1), "Class of service 3");
    EXPECT_FALSE(SetPropertySheetTabText(&consoleSheet, 2, "x"));
    QWidget noTabs;
    EXPECT_FALSE(SetPropertySheetTabText(&noTabs, 0, "x"));

    // The translated file dialog: a right click on its labels and buttons
    // (Qt's own) opens no menu.
    text::CMLFileDialog fileLogic(false, "txt");
    text::QtMLFileDialog fileDialog(fileLogic);
    int prevented = 0;
    for (QWidget* w : fileDialog.findChildren<QWidget*>())
        if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)) {
            EXPECT_EQ(w->contextMenuPolicy(), Qt::PreventContextMenu) << w->objectName().toStdString();
            ++prevented;
        }
    EXPECT_GT(prevented, 4);

    struct Parent : QWidget {
        int menus = 0;
        void contextMenuEvent(QContextMenuEvent*) override { ++menus; }
    } parent;
    auto* button = new NoContextMenuButton("OK", &parent);
    auto* label = new NoContextMenuStatic("text", &parent);
    auto* bar = new NoContextMenuScrollBar(Qt::Vertical, &parent);
    auto* box = new NoContextMenuComboBox(&parent);
    auto* plain = new QPushButton("plain", &parent);
    for (QWidget* w : std::initializer_list<QWidget*>{button, label, bar, box, plain}) {
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(1, 1), w->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(w, &e);
    }
    EXPECT_EQ(parent.menus, 1);  // only the plain button let it through

    // A scroll area's bars swapped for ones without menu keep where they stood;
    // a second call keeps the swapped ones.
    QListWidget list;
    for (int i = 0; i < 200; ++i) list.addItem(QString::number(i));
    list.resize(120, 120);
    list.show();
    QApplication::processEvents();
    ASSERT_GT(list.verticalScrollBar()->maximum(), 0);
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum() / 2);
    const int maximum = list.verticalScrollBar()->maximum(), value = list.verticalScrollBar()->value();
    AttachNoContextMenuScrollBars(&list);
    QScrollBar* swapped = list.verticalScrollBar();
    EXPECT_NE(dynamic_cast<NoContextMenuScrollBar*>(swapped), nullptr);
    EXPECT_NE(dynamic_cast<NoContextMenuScrollBar*>(list.horizontalScrollBar()), nullptr);
    EXPECT_EQ(swapped->maximum(), maximum);
    EXPECT_EQ(swapped->value(), value);
    AttachNoContextMenuScrollBars(&list);
    EXPECT_EQ(list.verticalScrollBar(), swapped);
}

// The limit a passing max-chars check gives its edit: typing stops at the
// maximum; a text longer than that the edit holds already is kept, grows no
// more, and holds to the limit once it fits.
TEST_F(ControlsWindows, AnEditTakesTheLimitOfItsMaxCharsCheck) {
    QWidget dialog;
    auto* exact = new QLineEdit(QStringLiteral("abcd"), &dialog);
    auto* longer = new QLineEdit(QStringLiteral("abcdefg"), &dialog);
    auto* free = new QLineEdit(&dialog);
    const int unlimited = free->maxLength();
    LimitEditToMaxChars(exact, 4);
    LimitEditToMaxChars(longer, 4);
    DataExchange failed;  // a failing save check limits nothing
    DDV_TranslatedMaxChars(failed, "abcdefg", 4);
    ASSERT_TRUE(failed.failed);
    ApplyEditLimit(free, failed);
    dialog.show();

    EXPECT_EQ(exact->maxLength(), 4);
    exact->setFocus();
    exact->end(false);
    QTest::keyClick(exact, Qt::Key_E);
    EXPECT_EQ(exact->text(), "abcd");

    EXPECT_EQ(longer->text(), "abcdefg") << "the text held is not cut";
    longer->setFocus();
    longer->end(false);
    QTest::keyClick(longer, Qt::Key_H);
    EXPECT_EQ(longer->text(), "abcdefg");
    for (int i = 0; i < 3; ++i) QTest::keyClick(longer, Qt::Key_Backspace);
    EXPECT_EQ(longer->text(), "abcd");
    QTest::keyClick(longer, Qt::Key_H);
    EXPECT_EQ(longer->text(), "abcd");
    EXPECT_EQ(longer->maxLength(), 4);

    EXPECT_EQ(free->maxLength(), unlimited);
}

TEST_F(ControlsWindows, HtmlViewCustomFileDialogAndColumnChooser) {
    QTextBrowser browser;
    EXPECT_FALSE(ShowHtmlResource(&browser, 987654));
    CHtmlResourceLoader loader;
    loader.SetDocument("<html><body><p id=\"ID_DESCRIPTION\">x</p></body></html>");
    loader.SetElementHtml("Port 1: group 2", "id_description");
    ShowHtmlDocument(&browser, loader);
    EXPECT_TRUE(browser.toPlainText().contains("Port 1: group 2"));

    text::InitMultilanguage(false);  // the language the console opens at its start
    CustomFileDialog open(true, "html", "report.html", "HTML files (*.html)");
    EXPECT_EQ(open.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_NE(open.optionsArea(), nullptr);
    open.selectFile("/tmp/reports/report.html");
    EXPECT_EQ(open.GetPathParts().fileName, "report.html");
    // Its own labels and buttons speak the user's language, not Qt's.
    const auto shown = [](const char* key) { return QString::fromStdString(text::GetTranslatedText(key)); };
    for (const auto& [label, key] : {std::pair{"lookInLabel", "IDFileDialog3"}, std::pair{"fileNameLabel", "IDFileDialog4"},
                                     std::pair{"fileTypeLabel", "IDFileDialog2"}}) {
        auto* widget = open.findChild<QLabel*>(QLatin1String(label));
        ASSERT_NE(widget, nullptr) << label;
        EXPECT_EQ(widget->text(), shown(key)) << label;
    }
    EXPECT_EQ(open.labelText(QFileDialog::Accept), shown("IDFileDialog7"));
    EXPECT_EQ(open.labelText(QFileDialog::Reject), shown("IDFileDialog5"));

    CCustomizeColumnsDlgEx chooser;
    chooser.SetColumns({{"Mailbox", -1, true}, {"First", 0, true}, {"Last", 0, false}}, {"Names"}, true);
    ASSERT_EQ(chooser.tree()->topLevelItemCount(), 2);
    QTreeWidgetItem* group = chooser.tree()->topLevelItem(1);
    ASSERT_EQ(group->childCount(), 2);
    EXPECT_TRUE(group->font(0).bold());
    EXPECT_TRUE(chooser.fitBox()->isChecked());
    group->child(1)->setCheckState(0, Qt::Checked);
    chooser.tree()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    chooser.fitBox()->setChecked(false);
    chooser.accept();
    EXPECT_FALSE(chooser.Columns()[0].shown);
    EXPECT_TRUE(chooser.Columns()[2].shown);
    EXPECT_FALSE(chooser.FitToWindow());
}

// The list's chooser: grouped columns keep their shown state for their group,
// the current group's columns and the ungrouped ones show or hide at once, and
// the flat variant writes its checks back.
TEST_F(ControlsWindows, ChooseColumnsShowsTheChosenColumnsOfTheList) {
    CAltExtListCtrl list;
    auto* model = new CAltExtListModel(&list);
    model->AddColumn("Mailbox", 60);
    model->AddColumnGroup();
    model->AddColumn("First", 60);
    model->AddColumn("Last", 60);
    model->CloseColumnGroups();
    model->AddColumnGroup();
    model->AddColumn("Fax", 60);
    model->CloseColumnGroups();
    model->SetColumnGroupName(0, "Names");
    model->SetColumnGroupName(1, "Fax");
    list.setModel(model);
    model->SelectColumnGroup(1, false);
    model->SelectColumnGroup(0, true);
    list.resize(400, 200);
    list.show();
    ASSERT_EQ(model->columnCount(), 3);  // Mailbox, First, Last

    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto* chooser = qobject_cast<CCustomizeColumnsDlgEx*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        ran = true;
        // Mailbox, then the group items "Names" (First, Last) and "Fax" (Fax).
        ASSERT_EQ(chooser->tree()->topLevelItemCount(), 3);
        EXPECT_EQ(chooser->tree()->topLevelItem(1)->text(0), "Names");
        chooser->tree()->topLevelItem(1)->child(1)->setCheckState(0, Qt::Unchecked);  // Last
        chooser->tree()->topLevelItem(2)->child(0)->setCheckState(0, Qt::Unchecked);  // Fax
        chooser->fitBox()->setChecked(true);
        chooser->accept();
    });
    EXPECT_TRUE(list.ChooseColumns());
    EXPECT_TRUE(ran);
    EXPECT_EQ(model->columnCount(), 2);
    EXPECT_EQ(model->GetVisibleColumnTitle(1), "First");
    EXPECT_TRUE(model->IsFitToWindow());
    // Fax was unticked while its group was not shown: showing the group leaves it out.
    model->SelectColumnGroup(0, false);
    model->SelectColumnGroup(1, true);
    EXPECT_EQ(model->columnCount(), 1);

    CCustomizeColumnsDlg flat;
    flat.SetColumns(model->ChooserColumns());
    ASSERT_EQ(flat.list()->model()->rowCount(), 4);
    EXPECT_EQ(flat.list()->currentIndex().row(), 0);
    EXPECT_EQ(flat.list()->model()->headerData(0, Qt::Horizontal).toString(),
              QString::fromStdString(text::GetTranslatedText("IDMessageCustomizeColumnsDlgCpp00")));
    const QModelIndex last = flat.list()->model()->index(2, 0);
    EXPECT_EQ(last.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    flat.list()->model()->setData(last, Qt::Checked, Qt::CheckStateRole);
    flat.accept();
    EXPECT_TRUE(flat.Columns()[2].shown);
    EXPECT_FALSE(flat.Columns()[3].shown);
}

// Both choosers hold OK, Cancel and Help (57670) with the texts of their
// section; a click on Help asks for the dialog's help as F1 in it does, and
// leaves the dialog open.
TEST_F(ControlsWindows, ColumnChoosersHaveAHelpButtonThatAsksForTheirHelp) {
    struct HelpKeys : QObject {
        std::vector<QWidget*> windows;
        bool eventFilter(QObject* watched, QEvent* e) override {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1 &&
                watched->isWidgetType())
                windows.push_back(static_cast<QWidget*>(watched)->window());
            return false;
        }
    } keys;
    qApp->installEventFilter(&keys);
    CCustomizeColumnsDlgEx grouped;
    grouped.SetColumns({{"Mailbox", -1, true}}, {}, false);
    CCustomizeColumnsDlg flat;
    flat.SetColumns({{"Mailbox", -1, true}});
    for (QDialog* dialog : {static_cast<QDialog*>(&grouped), static_cast<QDialog*>(&flat)}) {
        SCOPED_TRACE(dialog->metaObject()->className());
        keys.windows.clear();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        auto* box = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->buttons().size(), 3);
        QPushButton* help = box->button(QDialogButtonBox::Help);
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(text::ControlIdOf(help), 57670);
        const auto shown = [](const char* key) {
            return QString::fromStdString(text::GetSectionText("DIALOGS.IDD_CUSTOMIZE_COLUMNS", key)).remove('&');
        };
        EXPECT_EQ(help->text().remove('&'), shown("ID_HELP"));
        EXPECT_EQ(box->button(QDialogButtonBox::Ok)->text().remove('&'), shown("IDOK"));
        EXPECT_EQ(box->button(QDialogButtonBox::Cancel)->text().remove('&'), shown("IDCANCEL"));
        QTest::mouseClick(help, Qt::LeftButton);
        EXPECT_EQ(keys.windows, std::vector<QWidget*>{dialog});
        EXPECT_TRUE(dialog->isVisible()) << "Help closed the dialog";
        dialog->hide();
    }
    qApp->removeEventFilter(&keys);
}

TEST_F(ControlsWindows, TimeFieldSignalsOnlyTheUsersChanges) {
    TimeEntryEdit start;
    start.show();
    int edits = 0;
    QObject::connect(&start, &TimeEntryEdit::timeEdited, [&](int, int) { ++edits; });
    start.setTime(8, 0);
    EXPECT_EQ(edits, 0);
    start.setFocus();
    QTest::keyClicks(&start, "24");  // a start field has no 24:00
    EXPECT_EQ(start.editor()->text(), "08:00");
    EXPECT_EQ(edits, 0);
    QTest::keyClicks(&start, "09");
    EXPECT_EQ(start.editor()->text(), "09:00");
    EXPECT_EQ(edits, 1);
    QTest::keyClick(&start, Qt::Key_Up);  // now in the minutes
    EXPECT_EQ(start.editor()->text(), "09:01");
    EXPECT_EQ(edits, 2);
}

// An end field (24:00 allowed) typed into: 24 is taken as the end of the day
// only while the minute is 00; a minute typed at 24:00 is refused; a letter in
// the middle of a number puts the field back; 24:00 steps like any hour.
TEST_F(ControlsWindows, EndTimeFieldTakesTwentyFourOnlyOnTheFullHour) {
    QWidget window;
    auto* end = new TimeEntryEdit(&window);
    end->setAllow24(true);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    std::vector<std::pair<int, int>> edits;
    QObject::connect(end, &TimeEntryEdit::timeEdited, [&](int h, int m) { edits.emplace_back(h, m); });
    end->setTime(0, 0);
    end->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return end->hasFocus(); }, 5000));
    QWidget* field = QApplication::focusWidget();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(end->editor()->text(), "24:00");  // midnight as an end is 24:00

    // A minute typed at 24:00 is refused at its first digit.
    QTest::keyClick(field, Qt::Key_Right);
    QTest::keyClicks(field, "3");
    EXPECT_EQ(end->editor()->text(), "24:00");
    EXPECT_TRUE(edits.empty());

    // 17 into the hour, 30 into the minute; then 24 is refused (minute 30).
    QTest::keyClick(field, Qt::Key_Left);
    QTest::keyClicks(field, "1730");
    EXPECT_EQ(end->editor()->text(), "17:30");
    QTest::keyClick(field, Qt::Key_Left);
    QTest::keyClicks(field, "24");
    EXPECT_EQ(end->editor()->text(), "17:30");
    EXPECT_EQ(end->minuteOfDay(), 17 * 60 + 30);

    // A letter after one digit beeps and shows the field's value again.
    QTest::keyClicks(field, "0x");
    EXPECT_EQ(end->editor()->text(), "17:30");

    // Minute back to 00, then 24 into the hour: the end of the day, stored as hour 0.
    QTest::keyClick(field, Qt::Key_Right);
    QTest::keyClicks(field, "00");
    QTest::keyClick(field, Qt::Key_Left);
    edits.clear();
    QTest::keyClicks(field, "24");
    EXPECT_EQ(end->editor()->text(), "24:00");
    EXPECT_EQ(end->hour(), 0);
    EXPECT_EQ(end->minuteOfDay(), 24 * 60);
    EXPECT_EQ(edits, (std::vector<std::pair<int, int>>{{0, 0}}));

    // The arrows go round the hours: on the full hour 23, 24, 01 (00:00 is
    // 24:00), otherwise 23, 00, 01; the minute of 24:00 does not step.
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(end->editor()->text().toStdString(), "24:00");
    QTest::keyClick(field, Qt::Key_Left);
    struct Step {
        Qt::Key key;
        const char* shown;
    } steps[] = {{Qt::Key_Down, "23:00"}, {Qt::Key_Up, "24:00"}, {Qt::Key_Up, "01:00"},
                 {Qt::Key_Down, "24:00"}, {Qt::Key_Down, "23:00"}};
    for (const Step& step : steps) {
        QTest::keyClick(field, step.key);
        EXPECT_EQ(end->editor()->text().toStdString(), step.shown);
    }
    QTest::keyClick(field, Qt::Key_Right);
    QTest::keyClicks(field, "30");
    EXPECT_EQ(end->editor()->text().toStdString(), "23:30");
    QTest::keyClick(field, Qt::Key_Left);
    const Step half[] = {{Qt::Key_Up, "00:30"}, {Qt::Key_Up, "01:30"}, {Qt::Key_Down, "00:30"},
                         {Qt::Key_Down, "23:30"}};
    for (const Step& step : half) {
        QTest::keyClick(field, step.key);
        EXPECT_EQ(end->editor()->text().toStdString(), step.shown);
    }
}

// A window that notes the context menu requests that reach it.
class ContextMenuWitness : public QWidget {
public:
    int requests = 0;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        ++requests;
        event->accept();
    }
};

// The composite date and time window: two fields and a spin button laid out
// across its width, no context menu in the fields (a right click there shows
// none, and the window holding the control gets no request either), the
// focus passed to the first field, and a value kept apart from what the
// fields show.
TEST_F(ControlsWindows, CompositeDateTimeWindowLaysOutItsFieldsAndKeepsItsValue) {
    ContextMenuWitness parent;
    parent.resize(300, 100);
    struct Case {
        int width;
        int firstWidth;
    } cases[] = {{115, 50}, {116, 50}, {200, 92}};
    for (const Case& c : cases) {
        CVMDateTimeCtrl control;
        ASSERT_TRUE(control.Create(1, QRect(10, 20, c.width, 22), &parent, 1500));
        ASSERT_NE(control.FirstEdit(), nullptr);
        EXPECT_EQ(control.FirstEdit()->objectName(), "edit114");
        EXPECT_EQ(control.SecondEdit()->objectName(), "edit115");
        EXPECT_EQ(control.Spin()->objectName(), "spin116");
        EXPECT_EQ(control.Spin()->geometry(), QRect(c.width - 15, 0, 15, 22)) << c.width;
        EXPECT_EQ(control.FirstEdit()->geometry(), QRect(0, 0, c.firstWidth, 22)) << c.width;
        EXPECT_EQ(control.SecondEdit()->geometry(), QRect(c.firstWidth, 0, c.width - 15 - c.firstWidth, 22))
            << c.width;
    }

    // Mode 0: a window without fields.
    CVMDateTimeCtrl bare;
    ASSERT_TRUE(bare.Create(0, QRect(0, 0, 100, 20), &parent, 1501));
    EXPECT_EQ(bare.FirstEdit(), nullptr);
    EXPECT_TRUE(bare.findChildren<QWidget*>().isEmpty());

    CVMDateTimeCtrl control;
    ASSERT_TRUE(control.Create(1, QRect(0, 40, 150, 22), &parent, 1502));
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    parent.activateWindow();
    control.setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(control.FirstEdit()->hasFocus());

    for (QLineEdit* field : {control.FirstEdit(), control.SecondEdit()}) {
        SCOPED_TRACE(field->objectName().toStdString());
        // A menu that opens is noted and closed, so the click returns.
        bool menuShown = false;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                menuShown = true;
                popup->close();
            }
        });
        closer.start(20);
        const QPoint at = field->mapTo(&parent, field->rect().center());
        QTest::mouseClick(parent.windowHandle(), Qt::RightButton, {}, at);
        QTest::qWait(100);
        EXPECT_FALSE(menuShown);
        EXPECT_EQ(parent.requests, 0) << "the request went on to the window holding the control";
    }
    // The window itself still takes a right click beside the control.
    QTest::mouseClick(parent.windowHandle(), Qt::RightButton, {}, QPoint(250, 80));
    EXPECT_EQ(parent.requests, 1);

    QDateTime start;
    control.GetDateTime(start);
    EXPECT_EQ(start, QDateTime(QDate(1899, 12, 30), QTime(0, 0))) << "day 0, midnight";
    control.FirstEdit()->setText("12");
    const QDateTime when(QDate(2026, 12, 17), QTime(9, 30));
    control.SetDateTime(when);
    QDateTime read;
    control.GetDateTime(read);
    EXPECT_EQ(read, when);
    EXPECT_EQ(control.FirstEdit()->text(), "12") << "setting the value leaves the fields alone";
}

}  // namespace
}  // namespace controls
