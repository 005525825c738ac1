// The port and trunk, system parameter and system security pages in the real
// console against the simulated unit: edits made with QTest events, applied
// with the page's Apply button, and the unit read back holding exactly that
// change. Screenshots of each page are kept for review.
#include "console/shell/qt/sec_tab_ctrl.h"
#include "tests/console/program/inprocess_console.h"
#include "tests/console/program/help_recorder.h"

#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/document/group_operations.h"
#include "console/editors/ports/qt/port_trunk_page_widget.h"
#include "console/editors/ports/trunk_port_params.h"
#include "console/editors/mailboxes/qt/mailbox_password_dialog.h"
#include "console/editors/system/qt/security_page_widget.h"
#include "console/editors/system/qt/system_dialogs_qt.h"
#include "console/editors/system/qt/system_parameter_page_widget.h"
#include "console/editors/ports/qt/line_status_dialog.h"
#include "console/editors/ports/qt/ports_dialog.h"
#include "console/editors/system/qt/trunk_group_dialog.h"
#include "outside/templates/memstream.h"
#include "console/editors/settingspages/qt/code_dialogs.h"
#include "console/document/admin_sets.h"
#include <QListWidget>
#include "console/shell/commands.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "console/shell/qt/progress_dialog.h"
#include "tools/unitsim/handlers_maintenance.h"
#include "tools/unitsim/handlers_unitops.h"
#include "tools/unitsim/command_log.h"
#include "tools/unitsim/wire.h"
#include "console/controls/qt/hyperlink.h"
#include <QIcon>
#include "console/common/shell_text.h"
#include "console/schema/security_trees.h"
#include "console/schema/system_parameters.h"
#include "core/codec/encoderdecoder.h"
#include "core/foundation/bcd.h"
#include "core/foundation/ostrellconfig.h"
#include "core/foundation/vmlog.h"
#include "tools/unitsim/data/realistic_unit.h"
#include "core/codec/orvtables.h"
#include "console/editors/pbx/pbx_defaults.h"
#include "console/document/paths.h"
#include "tests/support/qt_menus.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QAction>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QTimeEdit>
#include <QToolButton>
#include <QTimer>
#include <QTreeWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QPixmap>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QPointer>
#include <QTest>
#include <QScreen>
#include <QTextBrowser>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// Answers a message box by a click on its OK; one without an OK fails the
// case and is closed so that the case ends.
void SyspagesClickBoxOk(QMessageBox* box) {
    // ClickDialogButton tells by its result whether a button with that role was clicked. When it
    // was, the failure below is passed over.
    if (testsupport::ClickDialogButton(box, QDialogButtonBox::AcceptRole)) return;
    ADD_FAILURE() << "no OK on " << box->text().toStdString();
    // ADD_FAILURE records the failure without returning, so this line still runs. The box is
    // modal: left open, it would keep its own event loop running, and the test would hang instead
    // of ending as failed.
    box->reject();
}

// A dialog's OK and Cancel carry the language file's words.
void ExpectOkCancelFromTheLanguageFile(QWidget* dialog) {
    auto* box = dialog->findChild<QDialogButtonBox*>();
    // An ASSERT returns from the void function it stands in, so here it ends this helper alone.
    // The calling handler goes on with its next statement, even though the failure is recorded.
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->button(QDialogButtonBox::Ok)->text().toStdString(), radurad::TS("DIALOGS.MessageBox", "IDOK"));
    EXPECT_EQ(box->button(QDialogButtonBox::Cancel)->text().toStdString(),
              radurad::TS("DIALOGS.MessageBox", "IDCANCEL"));
}

using unitsim::Bytes;

// The number of the administration table in the unit. Record offsets that the tests compare, such
// as those of the security or port records, count from the first byte of this table.
constexpr uint32_t kAdminTable = 0;

// Byte ranges [first, last) where two tables differ.
std::vector<std::pair<size_t, size_t>> Differences(const Bytes& a, const Bytes& b) {
    // Builds the ranges in one pass with ascending, half-open bounds. For a = 1 2 3 4 and b = 1 9
    // 9 4 5, index 1 opens {1, 2}, index 2 widens it to {1, 3}, index 3 is equal, and index 4 lies
    // past the end of a and opens {4, 5}.
    std::vector<std::pair<size_t, size_t>> out;
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        // An index past the end of the shorter table never counts as equal, so a table that grew
        // or shrank shows up as a difference at its tail. The size tests come first, which keeps
        // both subscripts in bounds.
        if (i < a.size() && i < b.size() && a[i] == b[i]) continue;
        // The second bound is one past the last differing byte, so it equals i exactly when the
        // byte before also differed. In that case the run is widened instead of a new one being
        // started.
        if (!out.empty() && out.back().second == i)
            ++out.back().second;
        else
            out.push_back({i, i + 1});
    }
    return out;
}

// Both ranges are half-open, so a run may end exactly at last. With the bounds 80 and 100, the run
// {80, 100} is inside, while {99, 101} is not.
bool Within(const std::pair<size_t, size_t>& r, size_t first, size_t last) {
    return r.first >= first && r.second <= last;
}

// A click as a hand gives it: the press, held a moment (the main loop runs),
// then the release at the same place, on whatever lies there by then.
void ClickAsHeld(QWidget* widget, const QPoint& at) {
    QWidget* window = widget->window();
    // The window and the point in it are worked out before the press. The press may lead to the
    // widget being deleted, and after that neither could be asked of it.
    const QPoint inWindow = widget->mapTo(window, at);
    // A QPointer turns null when its widget is destroyed. That is how the release below can tell
    // whether the pressed widget is still there.
    const QPointer<QWidget> pressed(widget);
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    // The event loop runs between press and release, so work that the press has queued, such as
    // closing an editor on its focus loss, is done here. QTest::mouseClick leaves no such gap, and
    // a control that vanishes under the button would go unnoticed with it.
    QTest::qWait(50);
    if (pressed)
        QTest::mouseRelease(pressed, Qt::LeftButton, {}, at);
    else
        QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow);
    // A second short run of the event loop lets whatever the release has queued begin before the
    // caller looks at the result.
    QTest::qWait(20);
}

// The base of the page tests. It hooks the simulator's command log for the length of a case, so
// that a test can ask which records were written. It also holds the helpers that the tests share:
// show a page, type into its tree, apply, and decode the unit's table again.
class console_programSystemPages : public programtest::InProcessConsole {
protected:
    void SetUp() override {
        // The hook is set before the base class starts up, so the commands of the connection
        // itself are recorded too. Tests that count the writes of one action therefore drop the
        // earlier lines first, by a call of TakeWrites whose result they ignore.
        unitsim::SetCommandLog([this](const std::string& line) {
            // The callback may run on another thread than the test, so it and TakeWrites take the
            // same lock before they touch m_log.
            std::lock_guard lock(m_logLock);
            m_log.push_back(line);
        });
        InProcessConsole::SetUp();
    }
    void TearDown() override {
        InProcessConsole::TearDown();
        // The callback holds a pointer to this fixture, so it has to be removed before the fixture
        // is destroyed. It goes after the base class has shut down, and commands sent during the
        // shutdown still find it valid.
        unitsim::SetCommandLog({});
    }
    // The (table, key) pairs the unit was told to write since the last call.
    std::vector<std::pair<uint32_t, uint32_t>> TakeWrites() {
        // The lock is held from the first line read to the clearing of the list. A command logged
        // meanwhile waits and is kept for the next call, instead of being wiped unread.
        std::lock_guard lock(m_logLock);
        std::vector<std::pair<uint32_t, uint32_t>> writes;
        for (const std::string& line : m_log) {
            unsigned code = 0, table = 0, key = 0;
            // A line counts when all three numbers are read from it, and lines of another form are
            // skipped. The table is read as decimal, the code and the key as hex: "command 0x4
            // table 0, key 0x1b" gives code 4, table 0 and key 27.
            if (std::sscanf(line.c_str(), "command 0x%x table %u, key 0x%x", &code, &table, &key) != 3) continue;
            if (code == unitsim::pa::Write || code == unitsim::pa::WriteChanged) writes.push_back({table, key});
        }
        // The whole log is emptied, including the lines that were no writes, so each call reports
        // just what came after the one before it.
        m_log.clear();
        return writes;
    }
    std::mutex m_logLock;
    std::vector<std::string> m_log;

    // The main window active, as the user's click on it makes it: focus
    // changes (an editor closing on its focus loss) happen only there.
    void ActivateMainWindow() {
        Window().activateWindow();
        QApplication::setActiveWindow(&Window());
        // Activation arrives through the event loop, so it is waited for and not assumed. A
        // failure here returns to the calling test, which carries on with an inactive window and
        // fails at a later check.
        ASSERT_TRUE(WaitFor([&] { return Window().isActiveWindow(); }, 5000));
    }

    // Returns a copy of the table as it stands at the call, so a copy taken before an edit stays
    // as it was. An absent table gives an empty one, and the tests that need a given size assert
    // it.
    Bytes AdminOfUnit() { return Unit().table(kAdminTable).value_or(Bytes{}); }

    std::unique_ptr<_ADMIEX> AdmiOf(const Bytes& table) {
        auto admi = std::make_unique<_ADMIEX>();
        // Everything is zeroed first, so that a table shorter than the image leaves zeros behind
        // it rather than random memory. A longer one is cut by the min in the copy below, which
        // keeps the copy inside the image.
        std::memset(admi.get(), 0, sizeof(_ADMIEX));
        std::memcpy(admi->image, table.data(), std::min(table.size(), sizeof admi->image));
        admi->version = 10;
        return admi;
    }

    template <class W>
    W* Page(int32_t id) {
        // Null is returned both when the page cannot be shown and when the widget shown is not of
        // type W. Callers assert on the pointer before they use it.
        if (!ShowPage(id)) return nullptr;
        return qobject_cast<W*>(CurrentPageWidget());
    }

    // Types a value into an item's editor as the user does.
    bool TypeValue(controls::CParametersTreeCtrl* tree, const char* path, const QString& value) {
        // Succeeds when the item's value, read back from the model, is the text that was typed. A
        // path that is not found, an editor that is no line edit and a value that the tree refuses
        // all give false, so a test of a refusal can expect false.
        auto* model = tree->TreeModel();
        const QModelIndex item = model->FindItemByPath(path);
        if (!item.isValid()) return false;
        tree->scrollTo(item);
        tree->setCurrentIndex(item);
        // The scroll and the change of the current row are let through the event loop before the
        // editor is opened on the row.
        QApplication::processEvents();
        tree->ShowEditor(item);
        auto* editor = qobject_cast<QLineEdit*>(tree->OpenEditor());
        if (!editor) return false;
        // The old text is selected, so the first key typed replaces it instead of being added to
        // it.
        editor->selectAll();
        QTest::keyClicks(editor, value);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        // Return has committed the edit by now, or the tree has refused it. Comparing the stored
        // value and not the editor's text tells the two apart.
        return model->GetItemNode(item)->GetParameterDescriptor()->GetValueAsString().str() == value.toStdString();
    }

    bool Apply() {
        if (!PressPageButton("ID_PAGE_APPLY")) return false;
        // The press only sets the writing going, so the helper waits until the console is idle
        // again. Tests can read the unit's table straight after a true result, and a button that
        // could not be pressed gives false without any wait.
        return WaitIdle();
    }
};

// Runs the page from refused input to written assignments. The refused numbers come first and
// leave nothing behind, then two assignments are made and sent by a single Apply. The unit's table
// is decoded before and after, so that every port and trunk can be compared.
TEST_F(console_programSystemPages, PortsAndTrunksAreAssignedToServiceGroups) {
    const Bytes before = AdminOfUnit();
    auto* page = Page<ports::PortTrunkPageWidget>(2);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->groupList()->count(), 8);
    // Every group row and both links carry their picture.
    for (int row = 0; row < 8; ++row)
        EXPECT_FALSE(page->groupList()->model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>().isNull()) << row;
    for (controls::CHyperLink* link : {page->interviewLink(), page->customServiceLink()}) {
        ASSERT_GT(link->ImageList().size(), 2u);
        EXPECT_FALSE(link->ImageList()[2].isNull());
    }

    // Numbers typed as the user types them: a click in the field, Ctrl+A, the digits.
    auto typeNumber = [](QSpinBox* field, const char* digits) {
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, digits);
    };
    // Numbers outside the kind's range are kept as typed and refused with the
    // range message, the focus on the field refused; a range whose end is
    // not above its start is refused naming it. None of them assigns
    // anything (the unit's table is compared below).
    auto range = [](int last) {
        // Builds the expected range message with 1 and the kind's last number filled in. The tests
        // pass 24 for ports and 64 for trunks.
        return ::text::FormatText("AFX_IDP_PARSE_RANGE_UINT", radurad::TS("STRINGTABLE", "AFX_IDP_PARSE_RANGE_UINT"),
                                  {1, last});
    };
    struct Refused {
        bool trunk, ranged;
        const char *single, *first, *last;
        std::string text;
        int field;  // 0 single, 1 first, 2 last
    };
    // In the row 1 to 25 the start is a valid port and the end is one too many, so the focus
    // belongs on the last field. In the row 64 to 60 both are valid trunk numbers, so the range
    // check passes and the order refuses them, with the focus on the first field.
    const Refused refused[] = {
        {false, false, "25", "", "", range(24), 0},
        {false, false, "0", "", "", range(24), 0},
        {true, false, "65", "", "", range(64), 0},
        {false, true, "", "1", "25", range(24), 2},
        {false, true, "", "5", "5", ::text::GetTranslatedText("IDMsgTabPersonalOptionsPage_cpp1"), 1},
        {true, true, "", "64", "60", ::text::GetTranslatedText("IDMsgTabPersonalOptionsPage_cpp1"), 1},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.text + " " + c.single + c.first + "-" + c.last);
        QTest::mouseClick(c.trunk ? page->trunkButton() : page->portButton(), Qt::LeftButton);
        QTest::mouseClick(c.ranged ? page->rangeButton() : page->singleButton(), Qt::LeftButton);
        // The order matches the field numbers of the cases, since c.field is used as an index into
        // this array after the refusal.
        QSpinBox* fields[] = {page->singleNumber(), page->rangeFirst(), page->rangeLast()};
        if (c.ranged) {
            typeNumber(page->rangeFirst(), c.first);
            typeNumber(page->rangeLast(), c.last);
        } else {
            typeNumber(page->singleNumber(), c.single);
            EXPECT_EQ(page->singleNumber()->text().toStdString(), c.single);
        }
        // Several cases in a row give the same text, so the text of the last box alone would not
        // prove that a new one came. The count taken before the click does. The answer is set up
        // before the click as well, because the modal box opens while the click is still being
        // handled.
        const size_t boxes = Boxes().size();
        AnswerBox(c.text, "IDOK");
        QTest::mouseClick(page->assignButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return Boxes().size() > boxes; }, 5000));
        EXPECT_EQ(Boxes().back(), c.text);
        // Asks the window which of its widgets holds the focus. Unlike hasFocus, this also answers
        // while the window is not the active one.
        EXPECT_EQ(fields[c.field]->window()->focusWidget(), fields[c.field]);
    }
    // A trunk number typed, then Port chosen: the number stays and is refused
    // for ports, not cut to the last port.
    QTest::mouseClick(page->trunkButton(), Qt::LeftButton);
    QTest::mouseClick(page->singleButton(), Qt::LeftButton);
    typeNumber(page->singleNumber(), "40");
    QTest::mouseClick(page->portButton(), Qt::LeftButton);
    // 40 is a valid trunk number but lies above 24, the last port. The change of kind has to leave
    // it in the field, so that the Assign below is what refuses it.
    EXPECT_EQ(page->singleNumber()->value(), 40);
    {
        const size_t boxes = Boxes().size();
        AnswerBox(range(24), "IDOK");
        QTest::mouseClick(page->assignButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return Boxes().size() > boxes; }, 5000));
        EXPECT_EQ(Boxes().back(), range(24));
    }
    // The arrows keep to the kind's numbers.
    typeNumber(page->singleNumber(), "24");
    // Port is still the kind chosen, so 24 is its last number and Up has no step to take. Typing
    // is freer than stepping here: the cases above got 25 into the same field.
    QTest::keyClick(page->singleNumber(), Qt::Key_Up);
    EXPECT_EQ(page->singleNumber()->value(), 24);
    QTest::mouseClick(page->portButton(), Qt::LeftButton);

    // Trunks may get no group: the choice offers it as a ninth entry, which
    // goes when Port is chosen again, the first group then chosen.
    ASSERT_EQ(page->groupChoice()->count(), 8);
    QTest::mouseClick(page->trunkButton(), Qt::LeftButton);
    ASSERT_EQ(page->groupChoice()->count(), 9);
    EXPECT_EQ(page->groupChoice()->itemText(8).toStdString(),
              ::text::GetTranslatedText("IDTabPersonalOptionsPage.cpp.None"));
    // Index 8 is the ninth entry, which exists for trunks only. Choosing it before the switch back
    // to ports makes the current entry vanish, which is the case where the choice has to fall back
    // to index 0.
    ASSERT_TRUE(testsupport::ChooseComboItem(page->groupChoice(), 8));
    QTest::mouseClick(page->portButton(), Qt::LeftButton);
    EXPECT_EQ(page->groupChoice()->count(), 8);
    EXPECT_EQ(page->groupChoice()->currentIndex(), 0);

    // Trunks 1-3 to the third group, port 5 to the second. The single
    // number's caption follows the kind.
    EXPECT_EQ(page->singleNumberLabel()->text().toStdString(), ::text::GetTranslatedText("IDPort"));
    QTest::mouseClick(page->trunkButton(), Qt::LeftButton);
    EXPECT_EQ(page->singleNumberLabel()->text().toStdString(), ::text::GetTranslatedText("IDTrunk"));
    QTest::mouseClick(page->rangeButton(), Qt::LeftButton);
    typeNumber(page->rangeFirst(), "1");
    typeNumber(page->rangeLast(), "3");
    EXPECT_EQ(page->rangeLast()->value(), 3);
    // Choice index 2 is the third group. The decoded assignments are counted from 0 as well, so
    // trunks 1 to 3 are expected below as trunks 0 to 2 with group 2.
    ASSERT_TRUE(testsupport::ChooseComboItem(page->groupChoice(), 2));
    QTest::mouseClick(page->assignButton(), Qt::LeftButton);
    QTest::mouseClick(page->portButton(), Qt::LeftButton);
    EXPECT_EQ(page->singleNumberLabel()->text().toStdString(), ::text::GetTranslatedText("IDPort"));
    QTest::mouseClick(page->singleButton(), Qt::LeftButton);
    typeNumber(page->singleNumber(), "5");
    EXPECT_EQ(page->singleNumber()->value(), 5);
    // Here index 1 is the second group, and port 5 comes back as port 4 of the decoded table. The
    // trunk assignment made just before is still pending, and both go out with the one Apply.
    ASSERT_TRUE(testsupport::ChooseComboItem(page->groupChoice(), 1));
    QTest::mouseClick(page->assignButton(), Qt::LeftButton);

    const QString group1 = page->groupList()->item(1)->text();
    const QString group2 = page->groupList()->item(2)->text();
    const QString shown = page->distributionView()->toPlainText();
    EXPECT_TRUE(shown.contains("1-3")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(group2)) << shown.toStdString();
    // The view's text is read afresh after the change of tab, because the string taken above is a
    // copy of what was shown before it.
    QTest::mouseClick(page->viewTabs(), Qt::LeftButton, {}, page->viewTabs()->tabRect(1).center());
    EXPECT_EQ(page->viewTabs()->currentIndex(), 1);
    EXPECT_TRUE(page->distributionView()->toPlainText().contains("5"))
        << page->distributionView()->toPlainText().toStdString();
    Grab(&Window(), "port_trunk_page");
    // A right click (the context-menu request it makes) over the view, a
    // number field or the tree opens no menu.
    for (QWidget* target : std::initializer_list<QWidget*>{page->distributionView()->viewport(),
                                                           page->singleNumber(), page->groupList()->viewport()}) {
        bool looked = false, menuShown = false;
        // A menu that did open could hold up sendEvent in its own event loop. The timer still
        // fires inside that loop, notes the menu and closes it, so the test goes on either way.
        QTimer::singleShot(100, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                menuShown = true;
                popup->close();
            }
            looked = true;
        });
        const QPoint at = target->rect().center();
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &request);
        // The timer's function refers to variables of this loop pass, so the pass must not end
        // before it has run. Without the wait, the check below could also pass before anything had
        // been looked at.
        ASSERT_TRUE(WaitFor([&] { return looked; }, 10000));
        EXPECT_FALSE(menuShown) << target->metaObject()->className();
    }

    ASSERT_TRUE(Apply());
    EXPECT_EQ(Document()->GroupDirty(radurad::group::kPortTrunkServices), 0u);

    // The unit holds the new assignments and nothing else changed.
    const Bytes after = AdminOfUnit();
    // Both tables are decoded with the same code, and each port and trunk is held against its old
    // group except the four that were assigned. This catches a neighbour changed inside the
    // records, which the byte check further down would let through.
    CEncoderDecoder codec;
    CTrunkPortParams reread;
    ASSERT_EQ(reread.Decode(&codec, AdmiOf(after).get()), 1);
    CTrunkPortParams old;
    ASSERT_EQ(old.Decode(&codec, AdmiOf(before).get()), 1);
    for (int p = 0; p < ports::kPorts; ++p)
        EXPECT_EQ(reread.GetPortGroup(p), p == 4 ? 1 : old.GetPortGroup(p)) << "port " << p + 1;
    for (int t = 0; t < ports::kTrunks; ++t)
        EXPECT_EQ(reread.GetTrunkGroup(t), t < 3 ? 2 : old.GetTrunkGroup(t)) << "trunk " << t + 1;
    for (int g = 0; g < 8; ++g) EXPECT_EQ(reread.GetServiceGroup(g)->name, old.GetServiceGroup(g)->name);
    const auto& records = radurad::kPortTrunkRecords;
    // The permitted stretch runs from the start of the first record to the end of the third, which
    // takes the three to lie in ascending order in the table.
    for (const auto& r : Differences(before, after))
        EXPECT_TRUE(Within(r, records[0].offset, records[2].offset + records[2].size))
            << "administration table changed at " << r.first;
}

// A window smaller than the port and trunk page's controls scrolls them: a
// click on a bar's arrow moves them by a hundredth of their least size, a
// click in the bar beside its handle by a tenth; the window made large again
// shows them whole and unscrolled.
TEST_F(console_programSystemPages, APortAndTrunkPageLargerThanItsWindowScrolls) {
    auto* page = Page<ports::PortTrunkPageWidget>(2);
    ASSERT_NE(page, nullptr);
    QScrollArea* area = page->scrollArea();
    ASSERT_NE(area, nullptr);
    ASSERT_NE(area->widget(), nullptr);
    // Worked out before the window is shrunk. The result is the present size, raised to at least
    // 1400 by 1000, so that growing back gives the controls room whatever size the window started
    // with.
    const QSize large = Window().size().expandedTo(QSize(1400, 1000));
    Window().resize(360, 300);
    QTest::qWait(200);
    // The least size of the content is what the page scrolls by and is the base of every expected
    // step. The two assertions below make sure that the window really is too small in both
    // directions.
    const QSize least = area->widget()->minimumSizeHint();
    ASSERT_LT(area->viewport()->height(), least.height());
    ASSERT_LT(area->viewport()->width(), least.width());
    struct Bar {
        const char* name;
        QScrollBar* bar;
        int extent;
    };
    const Bar bars[] = {{"vertical", area->verticalScrollBar(), least.height()},
                        {"horizontal", area->horizontalScrollBar(), least.width()}};
    for (const Bar& b : bars) {
        SCOPED_TRACE(b.name);
        ASSERT_TRUE(b.bar->isVisible());
        ASSERT_EQ(b.bar->value(), 0);
        const bool vertical = b.bar->orientation() == Qt::Vertical;
        // The arrow button is taken to be as long as the bar is thick. Half of it back from the
        // far end hits the arrow's middle, and the whole of it plus 3 pixels lands in the groove
        // just before the arrow, well away from a handle that is still near the start.
        const int arrow = b.bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, b.bar);
        // The arrow at the bar's far end, then the groove before it.
        const QPoint addLine = vertical ? QPoint(b.bar->width() / 2, b.bar->height() - arrow / 2)
                                        : QPoint(b.bar->width() - arrow / 2, b.bar->height() / 2);
        const QPoint addPage = vertical ? QPoint(b.bar->width() / 2, b.bar->height() - arrow - 3)
                                        : QPoint(b.bar->width() - arrow - 3, b.bar->height() / 2);
        QTest::mouseClick(b.bar, Qt::LeftButton, {}, addLine);
        // With a least height of 850, the arrow moves by 8 and the groove click by 85, so the bar
        // stands at 8 and then at 93. An extent below 100 still moves by 1, because the integer
        // division would give 0.
        EXPECT_EQ(b.bar->value(), std::max(1, b.extent / 100));
        const int after = b.bar->value();
        QTest::mouseClick(b.bar, Qt::LeftButton, {}, addPage);
        // A page step may reach beyond the end, where the bar stops at its maximum. The expected
        // value is limited in the same way.
        EXPECT_EQ(b.bar->value(), std::min(b.bar->maximum(), after + std::max(1, b.extent / 10)));
    }
    Window().resize(large);
    QTest::qWait(200);
    ASSERT_GE(area->viewport()->height(), least.height());
    // A bar that stayed at its old value after being hidden would leave the controls shifted with
    // no way to bring them back, so the value is checked along with the visibility.
    for (const Bar& b : bars) {
        SCOPED_TRACE(b.name);
        EXPECT_FALSE(b.bar->isVisible());
        EXPECT_EQ(b.bar->value(), 0);
    }
    EXPECT_EQ(area->widget()->pos(), QPoint(0, 0));
}

// Makes one plain setting and one password change on the same page and sends them with one Apply.
// The tree decoded afterwards must show both, and the administrator's password, which was not
// touched, has to come back as it was.
TEST_F(console_programSystemPages, ASecuritySettingAndAPasswordReachTheUnit) {
    const Bytes before = AdminOfUnit();
    auto* page = Page<syspages::SecurityPageWidget>(7);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(TypeValue(page->tree(), "IDAdmin|IDAdministratorLoginFailure", "7"));

    // The system manager's password, typed twice into the masked dialog.
    bool dialogSeen = false;
    // The handler is set up before the double click, since the modal dialog may open and close
    // while the click is still being handled. An ASSERT in it ends the handler alone: dialogSeen
    // then stays false and the wait further down fails the test.
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<mailboxes::CMailboxPasswordDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        dialogSeen = true;
        EXPECT_EQ(dialog->passwordEdit()->echoMode(), QLineEdit::Password);
        QTest::keyClicks(dialog->passwordEdit(), "24680");
        QTest::keyClicks(dialog->confirmationEdit(), "24680");
        EXPECT_TRUE(testsupport::ClickDialogButton(dialog, QDialogButtonBox::AcceptRole));
    });
    const QModelIndex item = page->treeModel()->FindItemByPath("IDAdmin|IDSystemManagerPassword");
    ASSERT_TRUE(item.isValid());
    page->tree()->scrollTo(item);
    QTest::mouseDClick(page->tree()->viewport(), Qt::LeftButton, {}, page->tree()->visualRect(item).center());
    // If the double click has already brought up the dialog, the handler has run and this is
    // skipped. Otherwise the dialog is opened through the page directly, and the handler set up
    // above serves it.
    if (!dialogSeen) page->ChangePassword(item);
    ASSERT_TRUE(WaitFor([&] { return dialogSeen; }, 5000));
    Grab(&Window(), "security_page");

    ASSERT_TRUE(Apply());
    EXPECT_EQ(Document()->GroupDirty(radurad::group::kSecurity), 0u);

    const Bytes after = AdminOfUnit();
    CEncoderDecoder codec;
    CSystemSecurity reread;
    ASSERT_EQ(reread.Decode(codec, AdmiOf(after).get()), 1);
    CSystemSecurity old;
    ASSERT_EQ(old.Decode(codec, AdmiOf(before).get()), 1);
    CSTR::CString value;
    ASSERT_TRUE(reread.GetTree().GetValueAsStringByID("IDAdmin|IDAdministratorLoginFailure", value));
    EXPECT_EQ(value.str(), "7");
    EXPECT_EQ(schema::GetNodePassword(reread.GetTree().GetParameterNodeByID("IDAdmin|IDSystemManagerPassword")),
              "24680");
    // Password fields of the same records are encoded again when the page is written. This
    // comparison shows that a password nobody edited goes back with the value it came with.
    EXPECT_EQ(schema::GetNodePassword(reread.GetTree().GetParameterNodeByID("IDAdmin|IDAdministratorPassword")),
              schema::GetNodePassword(old.GetTree().GetParameterNodeByID("IDAdmin|IDAdministratorPassword")));
    for (const auto& r : Differences(before, after))
        EXPECT_TRUE(Within(r, radurad::kSecurityRecords[0].offset,
                           radurad::kSecurityRecords[0].offset + radurad::kSecurityRecords[0].size) ||
                    Within(r, radurad::kSecurityRecords[1].offset,
                           radurad::kSecurityRecords[1].offset + radurad::kSecurityRecords[1].size))
            << "administration table changed at " << r.first;
}

// The communication log (EnableLog) of a console on line with a unit whose
// administration table holds known passwords: the log's dump of the table
// read at the connection, and of the security records the security page's
// Apply writes, shows every byte as it went except the password fields,
// which are masked; no password shows in the log, in hex or as text.
class console_programCommLog : public console_programSystemPages {
protected:
    // The size is that of the whole field, not of the text in it. The first entry has 11
    // characters in a field of 16 bytes, and the log is expected to mask all 16, so the length of
    // a password does not show either.
    struct Secret {
        size_t offset, size;
        std::string text;  // as planted: text, or digits stored in BCD
        bool digits;
    };
    // The administrator's password, the two managers' digits, the default
    // password of new mailboxes, and the e-mail integration's POP and SMTP
    // passwords (the 1.0 layout's e-mail record at 5634).
    const std::vector<Secret> m_secrets = {
        {2, 16, "Qz7Adm1nPwd", false},        {20, 8, "7391548", true},
        {29, 8, "8642013579", true},          {43, 8, "5517", true},
        {5634 + 295, 64, "P0pBeforeSmtpPw", false}, {5634 + 424, 64, "SmtpAuthPw#42", false},
    };

    void PrepareUnit(unitsim::Simulator& sim) override {
        Bytes admin = sim.table(kAdminTable).value_or(Bytes{});
        // The highest field planted ends at 5634 + 424 + 64 = 6122, so a table of 8192 bytes holds
        // them all and the copies below stay in bounds.
        ASSERT_EQ(admin.size(), 8192u);
        for (const Secret& s : m_secrets) {
            // The field is filled with 0xFF before the text goes in, so nothing of an earlier
            // value is left behind a shorter one. The search at the end of the test fills its
            // buffer in the same way to build the same bytes.
            std::fill(admin.begin() + static_cast<long>(s.offset), admin.begin() + static_cast<long>(s.offset + s.size),
                      0xFF);
            if (s.digits)
                StringToBCD(admin.data() + s.offset, s.text.c_str(), static_cast<int>(s.size));
            else
                std::memcpy(admin.data() + s.offset, s.text.data(), s.text.size());
        }
        // Both the planted table and the log setting have to be in place before the console
        // connects. The dump of the table as read at the connection is the first thing the test
        // compares.
        sim.setTable(kAdminTable, admin);
        COstrellConfig::WriteProfileInt(kOstrellSettingsSection, "EnableLog", 1);
    }
    void TearDown() override {
        console_programSystemPages::TearDown();
        // The setting is stored in the configuration and not in the fixture, so it would outlast
        // this case and switch the log on for later ones.
        COstrellConfig::WriteProfileInt(kOstrellSettingsSection, "EnableLog", 0);
    }

    // Tells whether a byte of the table lies in one of the planted fields. The argument counts
    // from the start of the table, so a dump of a single record has to add that record's offset
    // first.
    bool Secret_(size_t tableOffset) const {
        for (const Secret& s : m_secrets)
            if (tableOffset >= s.offset && tableOffset < s.offset + s.size) return true;
        return false;
    }

    // One packet block of the log.
    struct Block {
        bool sent = false;
        unsigned type = 0;
        std::vector<std::string> bytes;  // "XX" or "**"
        std::vector<uint32_t> words;     // a command's code and parameters
    };
    // Cuts the log text at each packet header and reads from every piece the direction, the type,
    // the data bytes and the command words. A part that a packet does not have leaves its member
    // at the default, so the result has one block for each header in the log.
    static std::vector<Block> Blocks(const std::string& log) {
        std::vector<Block> blocks;
        size_t at = 0;
        while ((at = log.find("--- PACKET (", at)) != std::string::npos) {
            // The search for the next header finds nothing in the last block and gives npos, which
            // the min turns into the end of the log. Setting the position to this end lets the
            // loop stop after that block.
            const size_t end = std::min(log.find("--- PACKET (", at + 1), log.size());
            const std::string text = log.substr(at, end - at);
            at = end;
            Block b;
            // The header text "--- PACKET (" is 12 characters long, so the direction starts at
            // position 12. The label searched for below is 15 characters with its tab and the 0x,
            // and the four hex digits of the type follow it.
            b.sent = text.compare(12, 7, "PC->ESQ") == 0;
            const size_t type = text.find("Packet type:\t0x");
            if (type != std::string::npos) b.type = static_cast<unsigned>(std::stoul(text.substr(type + 15, 4), nullptr, 16));
            size_t data = text.find("Payload data:\t");
            if (data != std::string::npos) {
                data += 14;
                // Longer data starts on a later line, with a short note in its place. The note has
                // 9 letters, and 11 are skipped to reach the bytes themselves.
                if (text.compare(data, 9, "See below") == 0) data += 11;
                // The data ends at the first empty line. Without one, the rest of the block is
                // taken.
                const size_t stop = text.find("\n\n", data);
                std::istringstream in(text.substr(data, stop == std::string::npos ? std::string::npos : stop - data));
                // Splitting at white space makes the line breaks of the dump vanish. A token of
                // two characters is a byte in hex or its mask, and tokens of other lengths are
                // left out.
                for (std::string token; in >> token;)
                    if (token.size() == 2) b.bytes.push_back(token);
            }
            // The first match is the command code, and every later one is a parameter, found by
            // the bracket and colon before its value. The words therefore stand in log order with
            // the code at index 0, as Transfer expects. A block without a command never enters the
            // loop.
            for (size_t w = text.find("Command:\t0x"); w != std::string::npos; w = text.find("]:\t0x", w + 1)) {
                const size_t hex = text.find("0x", w);
                b.words.push_back(static_cast<uint32_t>(std::stoul(text.substr(hex + 2, 8), nullptr, 16)));
            }
            blocks.push_back(std::move(b));
        }
        return blocks;
    }

    // The data bytes of the transfer that follows the first command block
    // of `code` for table 0 (and `key` for a write) in the given direction,
    // up to `size` bytes.
    static std::vector<std::string> Transfer(const std::vector<Block>& blocks, uint32_t code,
                                             std::optional<uint32_t> key, bool sentData, size_t size) {
        // Looks for the command first and then gathers data from the blocks after it. Since inside
        // is never set back, the first matching command decides, and later transfers of the same
        // kind are not mixed in as long as the first one supplies enough bytes.
        std::vector<std::string> out;
        bool inside = false;
        for (const Block& b : blocks) {
            if (!inside) {
                // The number of words is tested before each word is read, so a command with fewer
                // parameters simply does not match. Without a key any key will do, as for the read
                // of the whole table.
                inside = b.sent && b.type == 0 && b.words.size() >= 2 && b.words[0] == code && b.words[1] == 0 &&
                         (!key || (b.words.size() >= 3 && b.words[2] == *key));
                continue;
            }
            // Blocks of another type or going the other way, which lie between the data packets,
            // add nothing. Whole blocks are appended, so an overlong transfer gives more than size
            // bytes and fails the exact count that ExpectDumpMasksTheSecrets asserts.
            if (b.type == 1 && b.sent == sentData) out.insert(out.end(), b.bytes.begin(), b.bytes.end());
            if (out.size() >= size) break;
        }
        return out;
    }

    static std::string ReadAll(const std::string& path) {
        // Opened as binary, so the text arrives without any change to its line ends, which the
        // block parser searches for. A file that cannot be opened gives an empty string.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static std::string Hex(uint8_t byte) {
        // Two digits and the closing zero fit in the buffer. The width in the format keeps a
        // leading zero, so 7 becomes 07, and the capital letters match the form in which the log
        // writes its bytes.
        char text[4];
        std::snprintf(text, sizeof text, "%02X", byte);
        return text;
    }

    // The dump of table bytes [base, base + count) masks exactly the secrets.
    void ExpectDumpMasksTheSecrets(const std::vector<std::string>& dump, const Bytes& table, size_t base,
                                   size_t count) {
        // The exact count comes first, because the loop below reads the dump at every index up to
        // count.
        ASSERT_EQ(dump.size(), count);
        size_t wrong = 0;
        // Stops after ten wrong bytes. A dump that is shifted by one would otherwise fail at
        // nearly every one of its 8192 bytes.
        for (size_t i = 0; i < count && wrong < 10; ++i) {
            // The index is moved by the start of the record before it is looked up. In the record
            // that starts at 38, index 5 is table byte 43, the first byte of a planted field, and
            // is expected as two asterisks.
            const std::string expected = Secret_(base + i) ? "**" : Hex(table[base + i]);
            if (dump[i] == expected) continue;
            ++wrong;
            ADD_FAILURE() << "table byte " << base + i << " is logged as " << dump[i] << ", not " << expected;
        }
    }
};

TEST_F(console_programCommLog, TheAdministrationTablesPasswordsAreMaskedInTheLog) {
    ASSERT_TRUE(g_log.IsOpen()) << "EnableLog opens the communication log";
    // Taken before the edit, since this is what the unit held when the console read it at the
    // connection. The Apply changes the table, so the two written records are compared with a
    // second copy.
    const Bytes unitTable = AdminOfUnit();

    // The security page's Apply writes the two security records.
    auto* page = Page<syspages::SecurityPageWidget>(7);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(TypeValue(page->tree(), "IDAdmin|IDAdministratorLoginFailure", "7"));
    ASSERT_TRUE(Apply());
    const Bytes written = AdminOfUnit();
    // The administrator's password takes the 16 bytes from offset 2, and the login failure count
    // is the byte after it, at 18. Its value of 7 proves that the record was written before the
    // log is searched for it.
    ASSERT_EQ(written[2 + 16], 7) << "the record reached the unit";

    const std::string log = ReadAll(g_log.GetFilePath());
    const std::vector<Block> blocks = Blocks(log);
    SCOPED_TRACE(g_log.GetFilePath());
    {
        SCOPED_TRACE("the table read at the connection");
        // The command goes to the unit and its data comes back, so the data blocks are looked for
        // in the receiving direction. The two checks below follow writes, whose data goes the same
        // way as the command.
        ExpectDumpMasksTheSecrets(Transfer(blocks, 0x03, std::nullopt, false, 8192), unitTable, 0, 8192);
    }
    {
        SCOPED_TRACE("the administrator record written");
        // The record with key 1 covers the table bytes 2 to 37 and holds three of the planted
        // fields. The one with key 2 covers 38 to 51 and holds the fourth, so each write shows
        // masked bytes next to plain ones.
        ExpectDumpMasksTheSecrets(Transfer(blocks, 0x04, 1u, true, 36), written, 2, 36);
    }
    {
        SCOPED_TRACE("the subscriber record written");
        ExpectDumpMasksTheSecrets(Transfer(blocks, 0x04, 2u, true, 14), written, 38, 14);
    }
    // Nowhere in the log: neither a password's bytes in hex (across the
    // dump's line breaks) nor its text.
    std::string flat;
    for (char c : log)
        if (c != '\n') flat += c;
    for (const Secret& s : m_secrets) {
        // The longest planted field has 64 bytes, which is the size of this buffer. The bytes are
        // built as PrepareUnit has planted them, so they are the bytes that an unmasked dump would
        // show.
        uint8_t bytes[64];
        std::memset(bytes, 0xFF, sizeof bytes);
        if (s.digits)
            StringToBCD(bytes, s.text.c_str(), static_cast<int>(s.size));
        else
            std::memcpy(bytes, s.text.data(), s.text.size());
        std::string hex;
        // The first four bytes of each field are searched for as one run, in capitals with a space
        // after each, which is the form the dump uses.
        for (size_t i = 0; i < 4; ++i) hex += Hex(bytes[i]) + " ";
        EXPECT_EQ(flat.find(hex), std::string::npos) << s.text << " as " << hex;
        EXPECT_EQ(log.find(s.text), std::string::npos) << s.text;
    }
}

// A click on a link's row shows its link, and one click on the link opens
// its dialog: the three passwords of the security tree, each typed into its
// own titled dialog, reach the unit.
TEST_F(console_programSystemPages, OneClickOnAPasswordLinkOpensItsDialog) {
    const Bytes before = AdminOfUnit();
    auto* page = Page<syspages::SecurityPageWidget>(7);
    ASSERT_NE(page, nullptr);
    struct Case {
        const char* path;
        const char* caption;
        const char* password;
    };
    const Case cases[] = {
        {"IDAdmin|IDAdministratorPassword", "CaptionAdministrator", "Adm-42x"},
        {"IDAdmin|IDSystemManagerPassword", "CaptionSystemManager", "246801357913"},
        {"IDAdmin|IDMessageManagerPassword", "CaptionMessageManager", "135792468024"},
    };
    // Drops the commands of the connection and of showing the page. The check before Apply then
    // sees just what the three dialogs caused.
    TakeWrites();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QModelIndex item = page->treeModel()->FindItemByPath(c.path);
        ASSERT_TRUE(item.isValid());
        controls::CParametersTreeCtrl* tree = page->tree();
        // The row's link is an editor of the tree, and closing an editor on its loss of focus
        // happens in an active window alone. Without this a link that closes under the click could
        // pass unnoticed.
        ActivateMainWindow();
        tree->scrollTo(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(item).center());
        auto* link = qobject_cast<controls::CHyperLink*>(tree->OpenEditor());
        ASSERT_NE(link, nullptr) << "the row's link";
        EXPECT_EQ(link->text().toStdString(), ::text::GetTranslatedText("IDClickTochangePass"));
        std::string title;
        // Waits for the password dialog by its type, so another window that comes up first does
        // not use up the handler. It refers to the title and to the case of this loop pass, which
        // is why the pass waits for it before it ends.
        OnModal<mailboxes::CMailboxPasswordDlg>([&](mailboxes::CMailboxPasswordDlg* dialog) {
            title = dialog->windowTitle().toStdString();
            QTest::keyClicks(dialog->passwordEdit(), c.password);
            QTest::keyClicks(dialog->confirmationEdit(), c.password);
            EXPECT_TRUE(testsupport::ClickDialogButton(dialog, QDialogButtonBox::AcceptRole));
        });
        // The click is held for a moment, which gives a focus change caused by the press time to
        // take effect. The link has to be there still when the button is released, otherwise no
        // dialog opens.
        ClickAsHeld(link, QPoint(8, link->height() / 2));
        ASSERT_TRUE(WaitFor([&] { return !title.empty(); }, 5000)) << "one click opens the dialog";
        // The title is set at the start of the handler, before the passwords are typed. Waiting
        // until the console is idle lets the dialog finish before the next row is clicked.
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(title, radurad::TS("DIALOGS.IDD_MAILBOX_PASSWORD", c.caption));
    }
    // The passwords are kept in the console until the page is applied. Nothing may have gone to
    // the unit so far, and the check after Apply shows that the log does record writes when there
    // are some.
    EXPECT_TRUE(TakeWrites().empty()) << "nothing written before Apply";
    ASSERT_TRUE(Apply());
    EXPECT_FALSE(TakeWrites().empty());
    CEncoderDecoder codec;
    CSystemSecurity reread;
    ASSERT_EQ(reread.Decode(codec, AdmiOf(AdminOfUnit()).get()), 1);
    for (const Case& c : cases)
        EXPECT_EQ(schema::GetNodePassword(reread.GetTree().GetParameterNodeByID(c.path)), c.password) << c.path;
    for (const auto& r : Differences(before, AdminOfUnit()))
        EXPECT_TRUE(Within(r, radurad::kSecurityRecords[0].offset,
                           radurad::kSecurityRecords[0].offset + radurad::kSecurityRecords[0].size) ||
                    Within(r, radurad::kSecurityRecords[1].offset,
                           radurad::kSecurityRecords[1].offset + radurad::kSecurityRecords[1].size))
            << "administration table changed at " << r.first;
}

// The service group's time frame: its row's link opens the time frame
// dialog at one click, and again once the dialog closed.
TEST_F(console_programSystemPages, OneClickOnTheTimeFrameLinkOpensItsDialog) {
    auto* page = Page<ports::PortTrunkPageWidget>(2);
    ASSERT_NE(page, nullptr);
    controls::CParametersTreeCtrl* tree = page->groupTree();
    QModelIndex item;
    // The walk goes on while the function returns true, so returning false at the first match ends
    // it with item set. If nothing matches, item stays invalid and the assertion below reports it.
    tree->TreeModel()->ForEachItem(QModelIndex(), [&](const QModelIndex& i, CParametersNode* node) {
        if (node && node->GetParameterDescriptor() && (*node)->GetID() == 610) {
            item = i;
            return false;
        }
        return true;
    });
    ASSERT_TRUE(item.isValid());
    ActivateMainWindow();
    tree->scrollTo(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(item).center());
    TakeWrites();
    // The second pass starts without a new click on the row. It shows that the link is still in
    // place, or back again, once the dialog has been closed.
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        ActivateMainWindow();
        // Asked for again in each pass, because the editor of the pass before may have been
        // replaced when its dialog closed.
        auto* link = qobject_cast<controls::CHyperLink*>(tree->OpenEditor());
        ASSERT_NE(link, nullptr) << "the row's link";
        EXPECT_EQ(link->text().toStdString(), ::text::GetTranslatedText("IDClickToEdit"));
        std::string shown;
        OnNextModal([&](QWidget* w) {
            // The class name serves as the sign that a dialog came and also as the check of which
            // one it was. Any window is accepted here, so a wrong one is reported by name instead
            // of running into the time limit.
            shown = w->metaObject()->className();
            EXPECT_TRUE(testsupport::ClickDialogButton(w, QDialogButtonBox::RejectRole));
        });
        ClickAsHeld(link, QPoint(8, link->height() / 2));
        ASSERT_TRUE(WaitFor([&] { return !shown.empty(); }, 5000)) << "one click opens the dialog";
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(shown, "timeframes::TimeFrameDialog");
    }
    // Cancel was used both times, so the group must not be marked as changed and no write may have
    // been sent since the log was emptied above.
    EXPECT_EQ(Document()->GroupDirty(radurad::group::kPortTrunkServices), 0u);
    EXPECT_TRUE(TakeWrites().empty());
}

// The system manager's password refused for letters, for a digit too many
// and for too few: each message names the field and ends with the rule the
// dialog shows, which the tree's row says too; nothing changes.
TEST_F(console_programSystemPages, ManagerPasswordRefusalsNameTheFieldAndTheRule) {
    auto* page = Page<syspages::SecurityPageWidget>(7);
    ASSERT_NE(page, nullptr);
    const QModelIndex item = page->treeModel()->FindItemByPath("IDAdmin|IDSystemManagerPassword");
    ASSERT_TRUE(item.isValid());
    EXPECT_TRUE(item.data().toString().contains("minimum password length to 16 digits")) << item.data().toString().toStdString();
    const QModelIndex minimumRow = page->treeModel()->FindItemByPath("IDSubscriber|IDSubscriberMinPassLen");
    ASSERT_TRUE(minimumRow.isValid());
    // The least length is read from the page's own row, so the test follows whatever the unit is
    // set to. It has to be above 1, as the case that is too short types one digit less and would
    // otherwise type nothing.
    const int minimum = minimumRow.siblingAtColumn(1).data().toString().toInt();
    ASSERT_GT(minimum, 1);
    const std::string field = ::text::GetTranslatedText("IDSystemManagerPassword");
    struct Case {
        const char* what;
        std::string typed;
        std::string reason;
    };
    // Each entry breaks one rule and expects that rule's message. 17 digits are one above the
    // limit of 16, and with a minimum of 4 the last case would type three sevens.
    const Case cases[] = {
        {"letters", "12ab", ::text::GetTranslatedText("IDMessageMailboxPasswordDlgCpp03")},
        {"17 digits", "12345678901234567", ::text::GetTranslatedText("IDMessageMailboxPasswordDlgCpp04")},
        {"too short", std::string(static_cast<size_t>(minimum - 1), '7'),
         ::text::FormatTranslatedText("IDMessageMailboxPasswordDlgCpp01", {minimum})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string rule, box;
        bool kept = false;
        OnNextModal([&](QWidget* w) {
            auto* dialog = qobject_cast<mailboxes::CMailboxPasswordDlg*>(w);
            ASSERT_NE(dialog, nullptr);
            rule = dialog->findChild<QLabel*>("lengths")->text().toStdString();
            QTest::keyClicks(dialog->passwordEdit(), QString::fromStdString(c.typed));
            QTest::keyClicks(dialog->confirmationEdit(), QString::fromStdString(c.typed));
            // Set up inside the first handler and before OK is clicked, because the message box
            // opens on top of the password dialog while that click is still being handled. When
            // the click returns, the box has been answered and its text is in hand.
            OnNextModal([&](QWidget* b) {
                if (auto* m = qobject_cast<QMessageBox*>(b)) {
                    box = m->text().toStdString();
                    SyspagesClickBoxOk(m);
                }
            });
            ASSERT_TRUE(testsupport::ClickDialogButton(dialog, QDialogButtonBox::AcceptRole));
            // A refusal must leave the dialog open for another try. It then has to be cancelled
            // here, since ChangePassword below does not return while its modal dialog is up.
            kept = dialog->isVisible();
            Grab(dialog, "manager_password_refused");
            if (kept) EXPECT_TRUE(testsupport::ClickDialogButton(dialog, QDialogButtonBox::RejectRole));
        });
        page->ChangePassword(item);
        ASSERT_TRUE(WaitIdle());
        EXPECT_TRUE(kept);
        EXPECT_EQ(rule, ::text::FormatTranslatedText("IDMsgMailboxPasswordLengths", {minimum, 16}));
        // The whole text is compared, piece by piece: the field's name in quotes, the reason for
        // this case, and the very rule that the dialog's own label shows.
        EXPECT_EQ(box, "The value of \"" + field + "\" is not valid. " + c.reason + " " + rule);
    }
    EXPECT_EQ(Document()->GroupDirty(radurad::group::kSecurity), 0u);
}

// The administrator's and the system manager's passwords refused as typed in
// the dialog that a double click on their row opens: each message names the
// field, what is wrong and the rule the dialog shows, which the manager's
// row says too; nothing changes.
TEST_F(console_programSystemPages, PasswordRefusalsNameTheFieldAndTheRule) {
    auto* page = Page<syspages::SecurityPageWidget>(7);
    ASSERT_NE(page, nullptr);
    const QModelIndex managerRow = page->treeModel()->FindItemByPath("IDAdmin|IDSystemManagerPassword");
    ASSERT_TRUE(managerRow.isValid());
    EXPECT_TRUE(managerRow.data().toString().contains("minimum password length to 16 digits"))
        << managerRow.data().toString().toStdString();
    const QModelIndex minimumRow = page->treeModel()->FindItemByPath("IDSubscriber|IDSubscriberMinPassLen");
    ASSERT_TRUE(minimumRow.isValid());
    const int minimum = minimumRow.siblingAtColumn(1).data().toString().toInt();
    ASSERT_GT(minimum, 1);
    const std::string managerRule = ::text::FormatTranslatedText("IDMsgMailboxPasswordLengths", {minimum, 16});
    const std::string adminRule = ::text::FormatTranslatedText("IDMsgAdministratorPasswordRule", {16});
    // The administrator's password may hold letters, so its cases share one reason: too long by
    // one character, a backslash, or a caret. The manager's password has a separate reason for
    // each of its faults.
    const std::string adminFault = ::text::GetTranslatedText("IDMessageMailboxPasswordDlgCpp02");
    struct Case {
        const char* what;
        const char* path;
        const char* fieldKey;
        std::string typed;
        std::string reason;
        std::string rule;
    };
    const Case cases[] = {
        {"manager: letters", "IDAdmin|IDSystemManagerPassword", "IDSystemManagerPassword", "12ab",
         ::text::GetTranslatedText("IDMessageMailboxPasswordDlgCpp03"), managerRule},
        {"manager: 17 digits", "IDAdmin|IDSystemManagerPassword", "IDSystemManagerPassword", "12345678901234567",
         ::text::GetTranslatedText("IDMessageMailboxPasswordDlgCpp04"), managerRule},
        {"manager: too short", "IDAdmin|IDSystemManagerPassword", "IDSystemManagerPassword",
         std::string(static_cast<size_t>(minimum - 1), '7'),
         ::text::FormatTranslatedText("IDMessageMailboxPasswordDlgCpp01", {minimum}), managerRule},
        {"administrator: 17 letters", "IDAdmin|IDAdministratorPassword", "IDAdministratorPassword",
         "abcdefghijklmnopq", adminFault, adminRule},
        {"administrator: a backslash", "IDAdmin|IDAdministratorPassword", "IDAdministratorPassword", "ab\\cd",
         adminFault, adminRule},
        {"administrator: a caret", "IDAdmin|IDAdministratorPassword", "IDAdministratorPassword", "ab^cd", adminFault,
         adminRule},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QModelIndex item = page->treeModel()->FindItemByPath(c.path);
        ASSERT_TRUE(item.isValid());
        std::string rule, box;
        bool seen = false, kept = false;
        OnNextModal([&](QWidget* w) {
            auto* dialog = qobject_cast<mailboxes::CMailboxPasswordDlg*>(w);
            ASSERT_NE(dialog, nullptr);
            seen = true;
            rule = dialog->findChild<QLabel*>("lengths")->text().toStdString();
            QTest::keyClicks(dialog->passwordEdit(), QString::fromStdString(c.typed));
            QTest::keyClicks(dialog->confirmationEdit(), QString::fromStdString(c.typed));
            // The text is checked before OK is pressed. A field that cut the input at 16
            // characters would turn the cases with 17 into valid passwords, and no message would
            // come.
            EXPECT_EQ(dialog->passwordEdit()->text().toStdString(), c.typed) << "nothing typed is cut";
            OnNextModal([&](QWidget* b) {
                if (auto* m = qobject_cast<QMessageBox*>(b)) {
                    box = m->text().toStdString();
                    SyspagesClickBoxOk(m);
                }
            });
            QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            kept = dialog->isVisible();
            Grab(dialog, "password_refused");
            QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel),
                              Qt::LeftButton);
        });
        page->tree()->scrollTo(item);
        // Opened with a double click on the row and not through ChangePassword, so the way from
        // the tree to the dialog is covered too. The row is scrolled into view first, as the click
        // goes to the place where it is drawn.
        QTest::mouseDClick(page->tree()->viewport(), Qt::LeftButton, {}, page->tree()->visualRect(item).center());
        ASSERT_TRUE(WaitFor([&] { return seen; }, 5000)) << "the double click opened no dialog";
        ASSERT_TRUE(WaitIdle());
        EXPECT_TRUE(kept);
        EXPECT_EQ(rule, c.rule);
        EXPECT_EQ(box, "The value of \"" + ::text::GetTranslatedText(c.fieldKey) + "\" is not valid. " + c.reason +
                           " " + c.rule);
    }
    EXPECT_EQ(Document()->GroupDirty(radurad::group::kSecurity), 0u);
}

TEST_F(console_programSystemPages, ASystemParameterReachesTheUnit) {
    auto* page = ShowSystemParametersPbxTab();
    ASSERT_NE(page, nullptr);
    constexpr const char* kPath = "IDPBXParams|IDPBXEnv|IDPbxMaxExtNoLen";
    const QModelIndex item = page->treeModel()->FindItemByPath(kPath);
    ASSERT_TRUE(item.isValid());
    const std::string old = item.siblingAtColumn(1).data().toString().toStdString();
    // The new value depends on the old one, so that it differs from it in every case: 4 becomes 5,
    // and anything else becomes 4. Storing the same value again could leave the group unchanged
    // and Apply with nothing to write.
    const QString next = old == "4" ? "5" : "4";
    ASSERT_TRUE(TypeValue(page->tree(), kPath, next));
    Grab(&Window(), "system_parameter_page");
    ASSERT_TRUE(Apply());
    EXPECT_EQ(Document()->GroupDirty(radurad::group::kSystemParameters), 0u);

    CEncoderDecoder codec;
    CSystemParameters reread;
    // The layout of the parameters depends on the unit's model, so the decoder is given the system
    // type of the document along with the table.
    ASSERT_EQ(reread.DecodeTrees(codec, AdmiOf(AdminOfUnit()).get(), Document()->GetSystemType()), 1);
    CSTR::CString value;
    ASSERT_TRUE(reread.GetMainTree().GetValueAsStringByID(kPath, value));
    EXPECT_EQ(value.str(), next.toStdString());
}

// The system dialogs and the line status dialog, opened from the menu.
class console_programSystemDialogs : public console_programSystemPages {
protected:
    void PrepareUnit(unitsim::Simulator& unit) override {
        maintenance = unitsim::installMaintenanceHandlers(unit);
        ops = unitsim::installUnitOpsHandlers(unit);
    }

    // The handler runs on the next modal window of type T; windows of other
    // types (progress windows) are passed over.
    template <class T>
    void On(std::function<void(T*)> fn) {
        OnModal<T>(std::move(fn));
    }
    // While the pair is in the set, the unit refuses to take that record. Switching it off again
    // within the same test lets a second try with the same dialog succeed.
    void Refuse(uint32_t table, uint32_t key, bool on) {
        ops->with([&](unitsim::UnitOpsState& st) {
            if (on)
                st.refusedTables.insert({table, key});
            else
                st.refusedTables.erase({table, key});
        });
    }
    static void Ok(QDialog* dialog) {
        if (!testsupport::ClickDialogButton(dialog, QDialogButtonBox::AcceptRole)) ADD_FAILURE() << "no OK";
    }
    // Picks an item of the line status dialog's bar as a user does: a click
    // on the tool button whose menu holds it, then on the item in the menu
    // that drops down. False when no shown button holds it or it is disabled.
    static bool PickLineStatusItem(ports::CLineStatusDlg* d, QAction* item) {
        // The button is found by the menu that holds the item, so the caller names just the
        // action. The menu is open while the click is still being handled, and so the pick of the
        // item is passed along with the click and not done after it.
        for (auto* button : d->findChildren<QToolButton*>())
            if (button->menu() && button->menu()->actions().contains(item) && button->isVisible() &&
                button->isEnabled())
                return testsupport::ClickPopupItemDuring(item, [button] { QTest::mouseClick(button, Qt::LeftButton); });
        return false;
    }

    std::shared_ptr<unitsim::Maintenance> maintenance;
    std::shared_ptr<unitsim::UnitOps> ops;
};

TEST_F(console_programSystemDialogs, TheMaintenanceStartSurvivesARefusedSendAndThenReachesTheUnit) {
    syspages::MaintenanceBytes old;
    // The four bytes are copied from the document before the dialog opens. The first of them is
    // needed afterwards to work out which bits the dialog had to leave alone.
    std::memcpy(old.data(), Document()->AdminTable().data() + syspages::kMaintenanceOffset, old.size());
    Refuse(0, 27, true);
    bool done = false;
    On<syspages::MaintenanceDialog>([&](syspages::MaintenanceDialog* d) {
        ExpectOkCancelFromTheLanguageFile(d);
        // Both choices list enable and disable, the texts of enumerations 105 and 106.
        for (QComboBox* choice : {d->maintenanceMode(), d->findChild<QComboBox*>("standbyMode")}) {
            ASSERT_NE(choice, nullptr);
            ASSERT_EQ(choice->count(), 2);
            EXPECT_EQ(choice->itemText(0).toStdString(), ::text::GetEnumTextByNumber(105));
            EXPECT_EQ(choice->itemText(1).toStdString(), ::text::GetEnumTextByNumber(106));
        }
        ASSERT_TRUE(testsupport::ChooseComboItem(d->maintenanceMode(), 0));
        d->startTime()->setFocus();
        d->startTime()->setTime(QTime(3, 45));
        d->standbyDelay()->setText("30");
        Grab(d, "maintenance_dialog");
        bool failure = false;
        // Set up from within the dialog's handler, right before OK, so that it meets the box that
        // the refused write brings up.
        On<QMessageBox>([&](QMessageBox* box) {
            failure = true;
            SyspagesClickBoxOk(box);
        });
        Ok(d);
        ASSERT_TRUE(WaitFor([&] { return failure; }, 20000));
        // The dialog stays with the user's values.
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->startTime()->time(), QTime(3, 45));
        EXPECT_EQ(d->standbyDelay()->text(), "30");
        // The unit takes the record from here on, and the same dialog is confirmed again without
        // typing anything. What arrives must therefore be the values that survived the refusal.
        Refuse(0, 27, false);
        Ok(d);
        done = true;
    });
    Command(radurad::cmd::kMaintenance);
    ASSERT_TRUE(WaitFor([&] { return done; }, 30000));
    ASSERT_TRUE(WaitIdle());
    // Choosing enable sets the lowest bit of the first byte and keeps its other bits, so an old
    // value of 0x02 would become 0x03. Hour, minute and delay follow as plain numbers of one byte
    // each.
    const Bytes expected = {static_cast<uint8_t>(old[0] | 0x01), 3, 45, 30};
    EXPECT_EQ(Unit().table(0, 27), expected);
    // The document's own copy has to follow the write as well, or the dialog would show the old
    // values when it is opened the next time.
    EXPECT_EQ(Bytes(Document()->AdminTable().begin() + syspages::kMaintenanceOffset,
                    Document()->AdminTable().begin() + syspages::kMaintenanceOffset + 4),
              expected);
}

// Records the unit sent that the dialog cannot show whole: what shows is
// what the unit holds or "Not set", and only what the administrator changed
// with the keyboard reaches the unit; the rest keeps its bytes.
TEST_F(console_programSystemDialogs, TheMaintenanceDialogWritesOnlyWhatWasChanged) {
    // A record as the unit holds it, what the dialog must show for it, one change made by
    // keyboard, and the record expected afterwards. Comparing record and written byte by byte
    // shows which bytes the change is allowed to touch.
    struct Case {
        const char* what;
        Bytes record;
        int maintenance, standby;  // combo index shown: 0 enable, 1 disable
        const char* start;         // the time field's text; null: "Not set"
        const char* delay;
        std::function<void(syspages::MaintenanceDialog*)> change;
        Bytes written;
    };
    // The start time: the hour section takes the focus first, Up sets 1:00.
    auto hourUp = [](syspages::MaintenanceDialog* d) {
        d->startTime()->setFocus();
        QTest::keyClick(d->startTime(), Qt::Key_Up);
    };
    // The choice stands at disable, index 1, in the case that uses this, and Up moves it to enable
    // at index 0.
    auto maintenanceOn = [](syspages::MaintenanceDialog* d) {
        d->maintenanceMode()->setFocus();
        QTest::keyClick(d->maintenanceMode(), Qt::Key_Up);
    };
    // In the second record 0x17, 0x3B and 0x3C are 23, 59 and 60, and only the first byte changes.
    // In the third, hour 24 is no time of day and shows as not set, yet its byte 0x18 goes back as
    // it came, while the delay becomes 21.
    const Case cases[] = {
        {"every byte set", {0xFF, 0xFF, 0xFF, 0xFF}, 0, 0, nullptr, "255", hourUp, {0xFF, 1, 0, 0xFF}},
        {"23:59, delay 60", {0x00, 0x17, 0x3B, 0x3C}, 1, 1, "23:59", "60", maintenanceOn, {0x01, 0x17, 0x3B, 0x3C}},
        {"hour 24", {0x00, 0x18, 0x00, 0x00}, 1, 1, nullptr, "0",
         [this](syspages::MaintenanceDialog* d) {
             // A delay the unit cannot take is refused once typed.
             d->standbyDelay()->setFocus();
             d->standbyDelay()->selectAll();
             QTest::keyClicks(d->standbyDelay(), "22");
             bool refused = false;
             On<QMessageBox>([&](QMessageBox* box) {
                 refused = box->text().toStdString() == ::text::GetTranslatedText("IDMsgSystemMaintenanceDlg_cpp1");
                 SyspagesClickBoxOk(box);
             });
             Ok(d);
             ASSERT_TRUE(WaitFor([&] { return refused; }, 10000));
             EXPECT_TRUE(d->isVisible());
             EXPECT_EQ(Unit().table(0, 27), std::nullopt) << "nothing written";
             d->standbyDelay()->selectAll();
             QTest::keyClicks(d->standbyDelay(), "21");
         },
         {0x00, 0x18, 0x00, 21}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The unit's table holds the record; (0, 27) is then what the console writes.
        Unit().setTable(0, 27, c.record);
        // With the single record erased, asking for it gives nothing until the console writes it.
        // The case with the refused delay depends on that to show that no write took place.
        Unit().eraseTable(0, 27);
        // The document has read the table at its connection, so a changed table calls for a new
        // start. The assertion after it makes sure that the console really holds the record of
        // this case.
        RestartConsole();
        ASSERT_EQ(Bytes(Document()->AdminTable().begin() + syspages::kMaintenanceOffset,
                        Document()->AdminTable().begin() + syspages::kMaintenanceOffset + 4),
                  c.record);
        bool done = false;
        On<syspages::MaintenanceDialog>([&](syspages::MaintenanceDialog* d) {
            EXPECT_EQ(d->maintenanceMode()->currentIndex(), c.maintenance);
            EXPECT_EQ(d->standbyMode()->currentIndex(), c.standby);
            EXPECT_EQ(d->startTime()->text().toStdString(),
                      c.start ? std::string(c.start) : ::text::GetTranslatedText("IDNotSet"));
            EXPECT_EQ(d->standbyDelay()->text().toStdString(), c.delay);
            Grab(d, std::string("maintenance_") + c.what);
            c.change(d);
            Ok(d);
            // OK should have closed the dialog. If it did not, the dialog is closed here, so that
            // one wrong case does not block the cases after it.
            if (d->isVisible()) {
                ADD_FAILURE() << "the dialog refused the record";
                d->reject();
            }
            done = true;
        });
        Command(radurad::cmd::kMaintenance);
        ASSERT_TRUE(WaitFor([&] { return done; }, 30000));
        ASSERT_TRUE(WaitIdle());
        // The record written, and the unit's table read back.
        EXPECT_EQ(Unit().table(0, 27), c.written);
        const Bytes admin = AdminOfUnit();
        ASSERT_GE(admin.size(), syspages::kMaintenanceOffset + 4);
        EXPECT_EQ(Bytes(admin.begin() + syspages::kMaintenanceOffset, admin.begin() + syspages::kMaintenanceOffset + 4),
                  c.written);
    }
}

TEST_F(console_programSystemDialogs, TheUnitIsInitialisedWithTheManagersAsTyped) {
    bool done = false;
    On<syspages::InitialiseDialog>([&](syspages::InitialiseDialog* d) {
        // The fields are emptied first, because the dialog may open with values in them and the
        // keys typed below would be added to those.
        for (QLineEdit* e : {d->lengthEdit(), d->systemManagerEdit(), d->messageManagerEdit()}) e->clear();
        // A length of two digits and a manager of six are kept as typed and
        // refused with their rule.
        struct Refused {
            const char* length;
            const char* systemManager;
            std::string text;
        };
        const Refused refusals[] = {
            {"12", "998", ::text::GetTranslatedText("IDMsgInitialiseLengthRange")},
            {"3", "123456", ::text::FormatTranslatedText("IDMessageSystemInitializeParametersPageCpp00", {3})},
        };
        // A valid number for a length of three, and it stays in place all through. The refusals
        // that follow can then come from the length or from the system manager alone.
        QTest::keyClicks(d->messageManagerEdit(), "999");
        for (const Refused& r : refusals) {
            SCOPED_TRACE(r.length);
            // Typing a digit too many must neither be blocked nor cut. The text is therefore
            // compared after each field, before OK gives its verdict.
            for (auto [edit, typed] : {std::pair{d->lengthEdit(), r.length}, std::pair{d->systemManagerEdit(), r.systemManager}}) {
                edit->clear();
                QTest::keyClicks(edit, typed);
                EXPECT_EQ(edit->text().toStdString(), typed) << "nothing typed is cut";
            }
            std::string shown;
            On<QMessageBox>([&](QMessageBox* box) {
                shown = box->text().toStdString();
                SyspagesClickBoxOk(box);
            });
            Ok(d);
            ASSERT_TRUE(WaitFor([&] { return !shown.empty(); }, 5000));
            EXPECT_EQ(shown, r.text);
            EXPECT_TRUE(d->isVisible());
        }
        d->systemManagerEdit()->clear();
        QTest::keyClicks(d->systemManagerEdit(), "98");
        // Two digits for a three-digit plan are refused.
        bool refused = false;
        On<QMessageBox>([&](QMessageBox* box) {
            refused = true;
            SyspagesClickBoxOk(box);
        });
        Ok(d);
        ASSERT_TRUE(WaitFor([&] { return refused; }, 5000));
        EXPECT_TRUE(d->isVisible());
        d->systemManagerEdit()->clear();
        // The leading zero counts as a digit, so this has the three digits that the plan asks for.
        // It also has to be kept as typed, which a conversion to the number 98 would not do.
        QTest::keyClicks(d->systemManagerEdit(), "098");
        Grab(d, "initialise_dialog");
        // The lines-off-line question, then the end of the operation.
        On<QMessageBox>([](QMessageBox* box) {
            QAbstractButton* yes = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                const QMessageBox::ButtonRole role = box->buttonRole(b);
                // The first button with a yes or accept role is taken, so the test does not depend
                // on its wording. A box without one is closed as a failure, which keeps it from
                // hanging.
                if (!yes && (role == QMessageBox::YesRole || role == QMessageBox::AcceptRole)) yes = b;
            }
            if (!yes) {
                ADD_FAILURE() << "no Yes in " << box->text().toStdString();
                box->reject();
                return;
            }
            QTest::mouseClick(yes, Qt::LeftButton);
        });
        On<QMessageBox>([&](QMessageBox* box) {
            SyspagesClickBoxOk(box);
            done = true;
        });
        Ok(d);
    });
    Command(radurad::cmd::kInitializeSystem);
    ASSERT_TRUE(WaitFor([&] { return done; }, 60000));
    ASSERT_TRUE(WaitIdle());
    // One reset in all, although OK was pressed four times: the three refused entries must not
    // have started anything in the unit.
    EXPECT_EQ(maintenance->with([](unitsim::MaintenanceState& st) { return st.resets; }), 1u);
    const std::optional<Bytes> record = Unit().table(0, 26);
    ASSERT_TRUE(record);
    ASSERT_GE(record->size(), 7u);
    // The length comes first, then three bytes for the message manager and three for the system
    // manager, two digits to a byte with F as filler. So 999 becomes 99 9F FF, and 098 becomes 09
    // 8F FF with its leading zero kept.
    EXPECT_EQ(Bytes(record->begin(), record->begin() + 7), (Bytes{3, 0x99, 0x9F, 0xFF, 0x09, 0x8F, 0xFF}));
    // The lines were taken off line for the operation, and each one has to be back in service when
    // it ends.
    EXPECT_TRUE(maintenance->with([](unitsim::MaintenanceState& st) {
        for (bool off : st.offline)
            if (off) return false;
        return true;
    }));
}

TEST_F(console_programSystemDialogs, TheUnitsClockIsReadAndSetFromTheSystemParameters) {
    auto* page = ShowSystemParametersPbxTab();
    ASSERT_NE(page, nullptr);
    const QModelIndex item = page->treeModel()->FindItemByPath("IDTimeSetting|IDSysClock|IDSystemClockDateTime");
    ASSERT_TRUE(item.isValid());
    // The record's last byte is not the dialog's: it goes back as it came.
    Unit().setTable(50, Bytes{8, 3, 15, 10, 30, 0x5A});
    bool done = false;
    On<syspages::DateTimeDialog>([&](syspages::DateTimeDialog* d) {
        // The unit's clock as read: 2008-03-15 10:30.
        EXPECT_EQ(d->dateEdit()->date(), QDate(2008, 3, 15));
        EXPECT_EQ(d->timeEdit()->time(), QTime(10, 30));
        EXPECT_EQ(d->dateEdit()->maximumDate(), QDate(2036, 12, 31));
        EXPECT_EQ(d->dateEdit()->minimumDate(), QDate(2000, 1, 1));
        // Typed into the fields, as a user does.
        d->dateEdit()->setFocus();
        // The order of year, month and day passes through valid dates only: 15 March 2024, 15
        // February 2024, 29 February 2024. The last one exists because 2024 is a leap year.
        for (const auto& [section, digits] : {std::pair{QDateTimeEdit::YearSection, "2024"},
                                              std::pair{QDateTimeEdit::MonthSection, "02"},
                                              std::pair{QDateTimeEdit::DaySection, "29"}}) {
            d->dateEdit()->setSelectedSection(section);
            QTest::keyClicks(d->dateEdit(), digits);
        }
        d->timeEdit()->setFocus();
        d->timeEdit()->setSelectedSection(QDateTimeEdit::HourSection);
        // Typing starts in the hour section and carries on into the minutes after the colon, so
        // the whole time goes in as one string.
        QTest::keyClicks(d->timeEdit(), "23:59");
        EXPECT_EQ(d->dateEdit()->date(), QDate(2024, 2, 29));
        EXPECT_EQ(d->timeEdit()->time(), QTime(23, 59));
        Grab(d, "date_time_dialog");
        QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        done = true;
    });
    page->tree()->scrollTo(item);
    QTest::mouseDClick(page->tree()->viewport(), Qt::LeftButton, {}, page->tree()->visualRect(item).center());
    ASSERT_TRUE(WaitFor([&] { return done; }, 20000));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Unit().table(50), (Bytes{24, 2, 29, 23, 59, 0x5A}));
}

// An interview mailbox the unit does not have, typed into the service
// group's tree and still in its editor: the page's checks refuse it when
// the user goes to another page (the menu's Go To) or applies, and the page
// stays with the editor open; nothing reaches the unit.
TEST_F(console_programSystemDialogs, ARefusedServiceGroupValueKeepsThePortAndTrunkPage) {
    auto* page = Page<ports::PortTrunkPageWidget>(2);
    ASSERT_NE(page, nullptr);
    controls::CParametersTreeCtrl* tree = page->groupTree();
    auto* model = tree->TreeModel();
    const QModelIndex incoming = model->FindItemByPath("IDServGroup|IDCallServ|IDCallServForDay|IDIncomingCallService");
    // Column 1 holds the value of a row, and that is the cell where the editor opens. The row is
    // picked by its place among the children, so the assertion guards against a tree of another
    // shape.
    const QModelIndex interview = model->GetChildN(incoming, 2).siblingAtColumn(1);
    ASSERT_TRUE(interview.isValid());
    uint32_t goHardware = 0;
    // The menu command is looked up by the page it leads to, which spares the test a fixed command
    // number. Finding none leaves zero, which is refused right after the loop.
    for (uint32_t id : radurad::GoToCommandIds())
        if (radurad::GoToCommandTarget(id)->page == radurad::page::kHardware) goHardware = id;
    ASSERT_NE(goHardware, 0u);
    const Bytes before = AdminOfUnit();
    struct Road {
        const char* name;
        std::function<void()> take;
    } const roads[] = {
        {"Go To", [&] { EXPECT_TRUE(PickMenuItem(goHardware)); }},
        {"Apply", [&] { EXPECT_TRUE(PressPageButton("ID_PAGE_APPLY")); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        tree->scrollTo(interview);
        tree->setCurrentIndex(interview);
        tree->setFocus();
        QApplication::processEvents();
        // In the second pass the editor is still open from the first refusal, so F2 is pressed
        // only when there is none. Either way the text is selected and typed again before the next
        // road is taken.
        if (!tree->OpenEditor()) QTest::keyClick(tree, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(tree->OpenEditor());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, "999");
        std::string said;
        On<QMessageBox>([&](QMessageBox* box) {
            said = box->text().toStdString();
            SyspagesClickBoxOk(box);
        });
        // The value is still uncommitted in its editor here. Both roads have to bring it to the
        // checks by themselves, since the test never presses Return.
        road.take();
        ASSERT_TRUE(WaitFor([&] { return !said.empty(); }, 5000));
        QApplication::processEvents();
        EXPECT_EQ(CurrentPageWidget(), page);
        EXPECT_NE(tree->OpenEditor(), nullptr);
    }
    ASSERT_TRUE(WaitIdle());
    // The whole table is compared, not just the service record, so a partial write by either road
    // would show.
    EXPECT_EQ(AdminOfUnit(), before);
}

// A minute of one digit ("10:3") is completed by the control when Tab
// leaves it ("10:03"): OK takes that value, as shown, to the unit.
TEST_F(console_programSystemDialogs, TheClockDialogTakesATimeItsControlCompletes) {
    auto* page = ShowSystemParametersPbxTab();
    ASSERT_NE(page, nullptr);
    const QModelIndex item = page->treeModel()->FindItemByPath("IDTimeSetting|IDSysClock|IDSystemClockDateTime");
    ASSERT_TRUE(item.isValid());
    Unit().setTable(50, Bytes{8, 3, 15, 10, 30, 0x5A});
    bool done = false;
    On<syspages::DateTimeDialog>([&](syspages::DateTimeDialog* d) {
        ASSERT_EQ(d->timeEdit()->text(), "10:30");
        d->timeEdit()->setFocus();
        d->timeEdit()->setSelectedSection(QDateTimeEdit::MinuteSection);
        // Backspace removes the selected minutes, and the single digit typed after it leaves the
        // text at 10:3, an entry that is not complete yet.
        QTest::keyClick(d->timeEdit(), Qt::Key_Backspace);
        QTest::keyClicks(d->timeEdit(), "3");
        ASSERT_EQ(d->timeEdit()->text(), "10:3");
        // The key goes to the widget that holds the focus within the dialog, as a real Tab would.
        // Leaving the field is what makes the control complete its text.
        QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(d->timeEdit()->text(), "10:03");
        std::string said;
        // This handler is meant to stay unused. It is there so that an unwanted box is answered
        // and its text shows up in the failure, instead of blocking the test.
        On<QMessageBox>([&](QMessageBox* box) {
            said = box->text().toStdString();
            SyspagesClickBoxOk(box);
        });
        QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(said, "");
        EXPECT_FALSE(d->isVisible());
        if (d->isVisible()) d->reject();
        done = true;
    });
    page->tree()->scrollTo(item);
    QTest::mouseDClick(page->tree()->viewport(), Qt::LeftButton, {}, page->tree()->visualRect(item).center());
    ASSERT_TRUE(WaitFor([&] { return done; }, 20000));
    ASSERT_TRUE(WaitIdle());
    // Only the minute differs from the record set above, 3 in place of 30.
    EXPECT_EQ(Unit().table(50), (Bytes{8, 3, 15, 10, 3, 0x5A}));
}

// With the 12-hour time format chosen on the page, the clock dialog shows
// the hour with its AM/PM marker; its caption and labels are its section's.
TEST_F(console_programSystemDialogs, TheClockDialogFollowsTheTwelveHourSettingAndItsSection) {
    auto* page = ShowSystemParametersPbxTab();
    ASSERT_NE(page, nullptr);
    const QModelIndex format = page->treeModel()->FindItemByPath("IDTimeSetting|IDSysClock|IDTimeFormat");
    ASSERT_TRUE(format.isValid());
    const QString twelve = QString::fromStdString(text::GetTranslatedText("IDMessageTabParametersPage_02"));
    page->tree()->scrollTo(format);
    page->tree()->setCurrentIndex(format);
    QApplication::processEvents();
    page->tree()->ShowEditor(format);
    ASSERT_TRUE(testsupport::ChooseComboText(qobject_cast<QComboBox*>(page->tree()->OpenEditor()), twelve));
    QApplication::processEvents();
    // The page's value has changed already, but nothing has been applied to the unit. The dialog
    // is therefore expected to follow the format chosen on the page and not the one stored in the
    // unit.
    ASSERT_EQ(format.siblingAtColumn(1).data().toString(), twelve);

    // 23:59 is the useful time here, since it reads 11:59 PM in the 12-hour form. An hour before
    // noon would show the marker but not the conversion.
    Unit().setTable(50, Bytes{24, 2, 29, 23, 59, 0x11});
    bool done = false;
    On<syspages::DateTimeDialog>([&](syspages::DateTimeDialog* d) {
        EXPECT_EQ(d->dateEdit()->text(), "29/02/2024");
        EXPECT_EQ(d->timeEdit()->text(), "11:59 PM");
        const auto section = [](const char* key) {
            return QString::fromStdString(text::GetSectionText("DIALOGS.IDD_SYSTEM_DATE_TIME", key));
        };
        EXPECT_EQ(d->windowTitle(), section("CAPTION"));
        QStringList labels;
        // All labels of the dialog are gathered and searched by their text, so the test does not
        // need to know their order or object names.
        for (auto* label : d->findChildren<QLabel*>()) labels << label->text();
        EXPECT_TRUE(labels.contains(section("IDC_STATICGEN_1003"))) << labels.join('|').toStdString();
        EXPECT_TRUE(labels.contains(section("IDC_STATICGEN_1005"))) << labels.join('|').toStdString();
        // Cancel: the unit's clock is not written.
        QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        done = true;
    });
    const QModelIndex clockItem = page->treeModel()->FindItemByPath("IDTimeSetting|IDSysClock|IDSystemClockDateTime");
    ASSERT_TRUE(clockItem.isValid());
    page->tree()->scrollTo(clockItem);
    QApplication::processEvents();
    // The choice ends the edit, as a click elsewhere in the tree does.
    ASSERT_TRUE(page->tree()->EndEdit(true));
    QApplication::processEvents();
    QTest::mouseDClick(page->tree()->viewport(), Qt::LeftButton, {}, page->tree()->visualRect(clockItem).center());
    ASSERT_TRUE(WaitFor([&] { return done; }, 20000));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Unit().table(50), (Bytes{24, 2, 29, 23, 59, 0x11}));
}

// A value part-typed into a clock control (the AM/PM marker begun, a year of
// three digits) is refused by OK and by Enter: the dialog stays, the control
// shows what was typed and has the focus, the box says why. Completed, the
// typed values reach the unit, not the ones the controls showed before.
TEST_F(console_programSystemDialogs, TheClockDialogRefusesAValuePartTyped) {
    auto* page = ShowSystemParametersPbxTab();
    ASSERT_NE(page, nullptr);
    const QModelIndex format = page->treeModel()->FindItemByPath("IDTimeSetting|IDSysClock|IDTimeFormat");
    ASSERT_TRUE(format.isValid());
    page->tree()->scrollTo(format);
    page->tree()->setCurrentIndex(format);
    QApplication::processEvents();
    page->tree()->ShowEditor(format);
    ASSERT_TRUE(testsupport::ChooseComboText(
        qobject_cast<QComboBox*>(page->tree()->OpenEditor()),
        QString::fromStdString(text::GetTranslatedText("IDMessageTabParametersPage_02"))));
    QApplication::processEvents();
    ASSERT_TRUE(page->tree()->EndEdit(true));
    QApplication::processEvents();

    Unit().setTable(50, Bytes{24, 2, 29, 23, 59, 0x11});
    bool done = false;
    On<syspages::DateTimeDialog>([&](syspages::DateTimeDialog* d) {
        ASSERT_EQ(d->timeEdit()->text(), "11:59 PM");
        QPushButton* ok = d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        struct Case {
            bool time;
            QDateTimeEdit::Section section;
            const char* begun;     // typed over the section: no whole value yet
            const char* shown;     // what the control shows then
            const char* rest;      // typed after the refusal: whole again
            bool enter;            // OK by Enter in the control, else a click on OK
            const char* key;
        } const cases[] = {
            {true, QDateTimeEdit::AmPmSection, "a", "11:59 A", "m", false, "IDMsgDateTimeDlgPartTime"},
            {false, QDateTimeEdit::YearSection, "202", "29/02/202", "8", false, "IDMsgDateTimeDlgPartDate"},
            {true, QDateTimeEdit::AmPmSection, "p", "11:59 P", "m", true, "IDMsgDateTimeDlgPartTime"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.key);
            // The two controls are of different classes, and the choice between them needs one
            // common type. The cast of the first to their shared base lets the second convert by
            // itself.
            QDateTimeEdit* control = c.time ? static_cast<QDateTimeEdit*>(d->timeEdit()) : d->dateEdit();
            control->setFocus();
            control->setSelectedSection(c.section);
            // Backspace empties the selected section, so the typed start stands there alone. For
            // the year, 2024 is removed and 202 is left, which is not a whole year yet.
            QTest::keyClick(control, Qt::Key_Backspace);
            QTest::keyClicks(control, c.begun);
            ASSERT_EQ(control->text(), c.shown);
            std::string said;
            On<QMessageBox>([&](QMessageBox* box) {
                said = box->text().toStdString();
                SyspagesClickBoxOk(box);
            });
            if (c.enter)
                QTest::keyClick(control, Qt::Key_Return);
            else
                QTest::mouseClick(ok, Qt::LeftButton);
            ASSERT_TRUE(WaitFor([&] { return !said.empty(); }, 5000));
            // The message quotes the text as the control shows it, unfinished part included, so
            // the comparison also proves that nothing was completed or reset before the box came
            // up.
            EXPECT_EQ(said, text::FormatTranslatedText(c.key, {c.shown}));
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(control->text(), c.shown);
            // The dialog's focus (the offscreen platform activates no window again).
            QWidget* focus = d->focusWidget();
            EXPECT_TRUE(focus == control || control->isAncestorOf(focus));
            // The rest is typed without selecting anything again, which works only if the refusal
            // has left the cursor where the typing stopped. 202 plus 8 gives 2028, a leap year, so
            // 29 February stays valid.
            QTest::keyClicks(control, c.rest);
            EXPECT_TRUE(control->hasAcceptableInput()) << control->text().toStdString();
        }
        // The first case turned the time to AM and the third brought it back to PM, so the marker
        // ends as it began. The year alone is different in the end, and the record below holds 28
        // in its first byte with the other five unchanged.
        EXPECT_EQ(d->timeEdit()->text(), "11:59 PM");
        EXPECT_EQ(d->dateEdit()->text(), "29/02/2028");
        QTest::mouseClick(ok, Qt::LeftButton);
        done = true;
    });
    const QModelIndex clockItem = page->treeModel()->FindItemByPath("IDTimeSetting|IDSysClock|IDSystemClockDateTime");
    ASSERT_TRUE(clockItem.isValid());
    page->tree()->scrollTo(clockItem);
    QApplication::processEvents();
    QTest::mouseDClick(page->tree()->viewport(), Qt::LeftButton, {}, page->tree()->visualRect(clockItem).center());
    ASSERT_TRUE(WaitFor([&] { return done; }, 20000));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Unit().table(50), (Bytes{28, 2, 29, 23, 59, 0x11}));
}

// The unit holds back its clock's data: the progress window shows
// its Cancel, and the user's Cancel, Escape or the window's close ends the
// read at once (not at the receive time-out of minutes), with no date
// dialog and no failure shown; the link stays and serves the next read.
TEST_F(console_programSystemDialogs, TheUserEndsAClockReadTheUnitNeverAnswers) {
    auto* page = ShowSystemParametersPbxTab();
    ASSERT_NE(page, nullptr);
    const QModelIndex item = page->treeModel()->FindItemByPath("IDTimeSetting|IDSysClock|IDSystemClockDateTime");
    ASSERT_TRUE(item.isValid());
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the three ways of ending capture nothing and
        // work on the window they are given.
        void (*end)(radurad::ProgressDialogWidget*);
    };
    const Case cases[] = {
        {"Cancel", [](radurad::ProgressDialogWidget* w) { QTest::mouseClick(w->cancel(), Qt::LeftButton); }},
        {"Escape", [](radurad::ProgressDialogWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }},
        {"close", [](radurad::ProgressDialogWidget* w) { w->close(); }},
    };
    // A date dialog, which a cancelled read must not open, is closed and noted.
    bool dateShown = false;
    // Looks at the active modal window every 100 ms. A date dialog that came up after all would
    // otherwise sit there unanswered and keep the console from becoming idle.
    QTimer dateWatch;
    QObject::connect(&dateWatch, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<syspages::DateTimeDialog*>(QApplication::activeModalWidget())) {
            dateShown = true;
            d->reject();
        }
    });
    dateWatch.start(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t boxes = Boxes().size();
        // The unit answers the read, then holds back its data.
        unitsim::Faults stall;
        stall.stallAtDataPacket = 1;
        Unit().setFaults(stall);
        bool ended = false, cancelShown = false;
        dateShown = false;
        On<radurad::ProgressDialogWidget>([&](radurad::ProgressDialogWidget* w) {
            // The window may be deleted while this handler is still waiting in it. The guarded
            // pointer turns null then, and each later use asks it first.
            QPointer<radurad::ProgressDialogWidget> window(w);
            // Waits until the unit has seen the read of table 50 and, after it, the console's
            // ready signal. From there on the console is waiting for data that does not come.
            // Cancelling earlier would test a read that had not really begun.
            EXPECT_TRUE(WaitFor([&] {
                bool read = false;
                for (const auto& e : Unit().transcript()) {
                    if (e.code() == unitsim::pa::Read && e.word(1) == 50u) read = true;
                    if (read && e.code() == unitsim::pa::Ready) return true;
                }
                return false;
            }, 20000));
            cancelShown = WaitFor([&] { return window && window->cancel()->isVisible(); }, 10000);
            if (window) c.end(w);
            // The window goes once the read has stopped, long before its time-out.
            ASSERT_TRUE(WaitFor([&] { return !window || !window->isVisible(); }, 20000));
            ended = true;
        });
        page->tree()->scrollTo(item);
        QTest::mouseDClick(page->tree()->viewport(), Qt::LeftButton, {}, page->tree()->visualRect(item).center());
        ASSERT_TRUE(WaitFor([&] { return ended; }, 30000));
        // The stall is taken away before the wait, so that whatever the console sends next gets
        // its answer.
        Unit().setFaults({});
        ASSERT_TRUE(WaitIdle());
        EXPECT_TRUE(cancelShown);
        EXPECT_FALSE(dateShown) << "a cancelled read opens no date dialog";
        EXPECT_EQ(Boxes().size(), boxes) << "a cancel is no failure to show";
        EXPECT_TRUE(Document()->IsConnected());
        // The search above starts at the beginning of the transcript, so entries left from this
        // round would satisfy the next one at once, before its own read had started.
        Unit().clearTranscript();
    }
    dateWatch.stop();
    // The next read is not ended by the cancels before it.
    bool shown = false;
    On<syspages::DateTimeDialog>([&](syspages::DateTimeDialog* d) {
        shown = true;
        EXPECT_TRUE(testsupport::ClickDialogButton(d, QDialogButtonBox::RejectRole));
    });
    QTest::mouseDClick(page->tree()->viewport(), Qt::LeftButton, {}, page->tree()->visualRect(item).center());
    ASSERT_TRUE(WaitFor([&] { return shown; }, 20000));
    ASSERT_TRUE(WaitIdle());
}

// The Line Status shows its 24 lines at once where the screen has the room
// (the dialog is as tall as the screen otherwise), each port named as the
// hardware page names it, whole.
TEST_F(console_programSystemDialogs, TheLineStatusShowsEveryLineNamedAsTheHardwarePageNamesItsPort) {
    programtest::HelpRecorder help({"data/10.htm"});
    // The simulated lines report status 1 (an incoming call); port 5 is idle, port 10
    // is not installed.
    maintenance->with([](unitsim::MaintenanceState& st) {
        st.lineStatus[4] = 0;
        st.lineStatus[9] = 5;
    });
    bool done = false;
    On<ports::CLineStatusDlg>([&](ports::CLineStatusDlg* d) {
        QApplication::processEvents();
        controls::CAltTableCtrl* list = d->portList();
        ASSERT_EQ(list->rowCount(), 24);
        // Counts just the rows that lie completely inside the viewport. A row cut at the lower
        // edge does not count as shown.
        int shown = 0;
        for (int r = 0; r < list->rowCount(); ++r) {
            const int y = list->rowViewportPosition(r);
            if (y >= 0 && y + list->rowHeight(r) <= list->viewport()->height()) ++shown;
        }
        const QRect room = d->screen()->availableGeometry();
        // Fewer than 24 visible rows are accepted only when the dialog already fills the screen,
        // with 60 pixels allowed. On a screen with 800 usable pixels it has to be at least 740
        // high.
        EXPECT_TRUE(shown == 24 || d->frameGeometry().height() >= room.height() - 60)
            << shown << " lines shown in a dialog " << d->frameGeometry().height() << " high of " << room.height();
        const QFontMetrics fm(list->font());
        for (int r = 0; r < list->rowCount(); ++r) {
            char name[24];
            // The number has two digits, so the names sort as text in the same order as by port.
            // The sort checks further down depend on it: without the zero, port 10 would come
            // before port 2.
            std::snprintf(name, sizeof name, "Port #%02d", r + 1);
            const QString text = list->item(r, 1)->text();
            EXPECT_EQ(text.toStdString(), name);
            EXPECT_GE(list->columnWidth(1), fm.horizontalAdvance(text)) << name;
        }
        // Each status has its picture: idle 0, an incoming call 2, not installed 4.
        ASSERT_TRUE(WaitFor([&] { return d->logic().Status(9) == 5; }, 10000));
        QApplication::processEvents();
        for (int r = 0; r < list->rowCount(); ++r) {
            const int expected = r == 4 ? 0 : r == 9 ? 4 : 2;
            EXPECT_EQ(list->item(r, 0)->data(ports::CLineStatusDlg::kImageRole).toInt(), expected) << r;
            EXPECT_FALSE(list->item(r, 0)->data(Qt::DecorationRole).value<QPixmap>().isNull()) << r;
            // The column must have room for the picture as well as the text, and 16 pixels are
            // counted for the picture.
            EXPECT_GE(list->columnWidth(0), 16 + fm.horizontalAdvance(list->item(r, 0)->text())) << "status of " << r;
        }
        Grab(d, "line_status_every_line");
        // A click on a title sorts by its column, a second click the other way.
        QHeaderView* header = list->horizontalHeader();
        auto clickTitle = [&](int column) {
            // The click goes to the middle of the title, clear of its edges, where a press would
            // start to resize the column instead of sorting.
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                     header->height() / 2));
        };
        auto portsShown = [&] {
            std::vector<std::string> names;
            for (int r = 0; r < list->rowCount(); ++r) names.push_back(list->item(r, 1)->text().toStdString());
            return names;
        };
        for (int click = 0; click < 2; ++click) {
            clickTitle(1);
            ASSERT_EQ(header->sortIndicatorSection(), 1);
            std::vector<std::string> names = portsShown();
            ASSERT_EQ(names.size(), 24u);
            // The direction is taken from the sort indicator, so the test does not settle which
            // one comes first. A descending list is checked by walking it backwards, where it has
            // to be ascending.
            if (header->sortIndicatorOrder() == Qt::AscendingOrder)
                EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
            else
                EXPECT_TRUE(std::is_sorted(names.rbegin(), names.rend()));
        }
        clickTitle(0);
        ASSERT_EQ(header->sortIndicatorSection(), 0);
        std::vector<std::string> statuses;
        for (int r = 0; r < list->rowCount(); ++r) statuses.push_back(list->item(r, 0)->text().toStdString());
        if (header->sortIndicatorOrder() == Qt::AscendingOrder)
            EXPECT_TRUE(std::is_sorted(statuses.begin(), statuses.end()));
        else
            EXPECT_TRUE(std::is_sorted(statuses.rbegin(), statuses.rend()));
        // The selected row still names its own port.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0, 1)).center());
        char selectedName[24];
        std::snprintf(selectedName, sizeof selectedName, "Port #%02d", d->SelectedPort() + 1);
        EXPECT_EQ(list->item(0, 1)->text().toStdString(), selectedName);
        // Help opens the line status's page.
        QTest::mouseClick(d->findChild<QPushButton*>("Help"), Qt::LeftButton);
        EXPECT_EQ(help.Opened(), std::vector<std::string>{"data/10.htm#pg50_200pg-te0079"});
        EXPECT_TRUE(testsupport::ClickDialogButton(d, QDialogButtonBox::RejectRole));
        done = true;
    });
    Command(radurad::cmd::kLineStatus);
    ASSERT_TRUE(WaitFor([&] { return done; }, 60000));
    ASSERT_TRUE(WaitIdle());
}

TEST_F(console_programSystemDialogs, ALineGoesOffLineAndBackAndOneTakenOffStaysOffWhenTheDialogCloses) {
    // Fetches a fresh copy of the off-line flags at each call, so the waits below see the state of
    // the simulator as it changes.
    auto offline = [this] { return maintenance->with([](unitsim::MaintenanceState& st) { return st.offline; }); };
    bool done = false;
    On<ports::CLineStatusDlg>([&](ports::CLineStatusDlg* d) {
        ASSERT_EQ(d->portList()->rowCount(), 24);
        ASSERT_TRUE(WaitFor([&] { return d->logic().Status(0) != ports::CLineStatusLogic::kUnknown; }, 10000));
        // Port 3 off line, then back.
        QTest::mouseClick(d->portList()->viewport(), Qt::LeftButton, {},
                          d->portList()->visualItemRect(d->portList()->item(2, 1)).center());
        ASSERT_EQ(d->SelectedPort(), 2);
        // The dialog reads the statuses by itself from time to time, and a command needs the line
        // to the unit. The test waits for the idle state before each pick from the bar.
        ASSERT_TRUE(WaitFor([&] { return d->logic().GetState() == ports::CLineStatusLogic::kIdle; }, 10000));
        ASSERT_TRUE(PickLineStatusItem(d, d->closeSelectedAction()));
        ASSERT_TRUE(WaitFor([&] { return offline()[2]; }, 10000));
        EXPECT_EQ(d->logic().Status(2), 6);
        // Closing one port must not touch its neighbours, which an index wrong by one would do.
        for (int p = 0; p < 24; ++p)
            if (p != 2) EXPECT_FALSE(offline()[p]) << p;
        Grab(d, "line_status_dialog");
        ASSERT_TRUE(WaitFor([&] { return d->logic().GetState() == ports::CLineStatusLogic::kIdle; }, 10000));
        ASSERT_TRUE(PickLineStatusItem(d, d->openSelectedAction()));
        ASSERT_TRUE(WaitFor([&] { return !offline()[2]; }, 10000));
        // Port 7 off line and the dialog closed: the administrator took it out
        // of service, and it stays so.
        QTest::mouseClick(d->portList()->viewport(), Qt::LeftButton, {},
                          d->portList()->visualItemRect(d->portList()->item(6, 1)).center());
        ASSERT_EQ(d->SelectedPort(), 6);
        ASSERT_TRUE(WaitFor([&] { return d->logic().GetState() == ports::CLineStatusLogic::kIdle; }, 10000));
        ASSERT_TRUE(PickLineStatusItem(d, d->closeSelectedAction()));
        ASSERT_TRUE(WaitFor([&] { return offline()[6]; }, 10000));
        // Port 11 is in a call: the unit refuses, and the question asks
        // whether to close it at once. Cancel leaves it on line; OK closes
        // it (mode 1).
        maintenance->with([](unitsim::MaintenanceState& st) { st.inUse[10] = true; });
        auto offLineModes = [this] {
            std::vector<uint32_t> modes;
            // Collects the modes of the off-line commands for port index 10, oldest first.
            // Commands for ports 3 and 7 carry another port and drop out, and the transcript is
            // not cleared in between, so the list grows over both passes below.
            for (const auto& e : Unit().transcript())
                if (e.code() == unitsim::pa::OffLine && e.word(3) && *e.word(2) == 10) modes.push_back(*e.word(1));
            return modes;
        };
        QTest::mouseClick(d->portList()->viewport(), Qt::LeftButton, {},
                          d->portList()->visualItemRect(d->portList()->item(10, 1)).center());
        ASSERT_EQ(d->SelectedPort(), 10);
        for (const bool confirm : {false, true}) {
            ASSERT_TRUE(WaitFor([&] { return d->logic().GetState() == ports::CLineStatusLogic::kIdle; }, 10000));
            bool asked = false;
            // The question is recognised by its object name, so that another window that happens
            // to open first is not taken for it.
            OnNextModalThat([](QWidget* w) { return w->objectName() == "closeLineErrorDialog"; },
                            [&](QWidget* w) {
                                asked = true;
                                auto* box = w->findChild<QDialogButtonBox*>();
                                ASSERT_NE(box, nullptr);
                                EXPECT_EQ(box->button(QDialogButtonBox::Ok)->text().toStdString(),
                                          radurad::TS("DIALOGS.MessageBox", "IDOK"));
                                EXPECT_EQ(box->button(QDialogButtonBox::Cancel)->text().toStdString(),
                                          radurad::TS("DIALOGS.MessageBox", "IDCANCEL"));
                                EXPECT_NE(w->findChild<QPushButton*>("Help"), nullptr);
                                Grab(w, "line_status_close_active");
                                QTest::mouseClick(box->button(confirm ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                                                  Qt::LeftButton);
                            });
            ASSERT_TRUE(PickLineStatusItem(d, d->closeSelectedAction()));
            // Both conditions are needed. The dialog may be idle for a moment before the question
            // appears, and after the answer the second command may still be running.
            ASSERT_TRUE(WaitFor([&] { return asked && d->logic().GetState() == ports::CLineStatusLogic::kIdle; },
                                10000));
            EXPECT_EQ(offline()[10], confirm);
            // The first pass sends mode 0, is refused and is cancelled, which leaves {0}. The
            // second sends mode 0 again, is refused again, and OK adds the command with mode 1,
            // which makes {0, 0, 1}.
            EXPECT_EQ(offLineModes(), confirm ? (std::vector<uint32_t>{0, 0, 1}) : (std::vector<uint32_t>{0}));
        }
        EXPECT_TRUE(testsupport::ClickDialogButton(d, QDialogButtonBox::RejectRole));
        done = true;
    });
    Command(radurad::cmd::kLineStatus);
    ASSERT_TRUE(WaitFor([&] { return done; }, 60000));
    ASSERT_TRUE(WaitIdle());
    // Read after the dialog has closed: port 3 was brought back and is on line, port 7 and port 11
    // stay off, and closing the dialog has changed nothing.
    for (int p = 0; p < 24; ++p) EXPECT_EQ(offline()[p], p == 6 || p == 10) << "port " << p + 1;
}

// A unit whose status reads start failing while the dialog is open (reached
// from its menu item): the failure is told in one box, and no other read
// starts while that box is open, though the refresh timer keeps ticking;
// once the box is closed and the unit answers again, the statuses come.
TEST_F(console_programSystemDialogs, StatusReadsThatKeepFailingShowOneBoxAtATime) {
    const std::string failure = text::GetTranslatedText("IDMsgRaduradDoc_cpp4");
    // Counts the status reads the unit has received so far. Taken before and after a stretch of
    // time, the difference tells whether a new one was started.
    auto reads = [this] {
        size_t n = 0;
        for (const auto& e : Unit().transcript())
            if (e.code() == unitsim::pa::LineMonitor) ++n;
        return n;
    };
    auto openBoxes = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w) && w->isVisible()) ++n;
        return n;
    };
    // Shared by the two handlers: the one for the failure box needs the dialog's timer. The
    // guarded pointer is null before the dialog has opened and after it is gone.
    QPointer<ports::CLineStatusDlg> dialog;
    bool boxHandled = false, done = false;
    On<ports::CLineStatusDlg>([&](ports::CLineStatusDlg* d) {
        dialog = d;
        ASSERT_TRUE(WaitFor([&] { return d->logic().Status(0) != ports::CLineStatusLogic::kUnknown; }, 120000));
        EXPECT_NE(d->logic().Status(4), 7);
        // From now on the unit sends more bytes than the ports: every read
        // fails as soon as it is answered.
        maintenance->with([](unitsim::MaintenanceState& st) {
            // An answer of 100 bytes does not fit the 24 ports, so every read fails at once
            // without a time-out. The new status for port 5 is set at the same moment and cannot
            // reach the dialog before a read succeeds again.
            st.lineStatusSizeOverride = 100;
            st.lineStatus[4] = 7;
        });
        // This wait keeps the event loop running, and the handler of the failure box runs inside
        // it. Status 7 is the sign of recovery, since it can only come from a good read after the
        // box was closed.
        ASSERT_TRUE(WaitFor([&] { return boxHandled && d->logic().Status(4) == 7; }, 120000));
        EXPECT_TRUE(testsupport::ClickDialogButton(d, QDialogButtonBox::RejectRole));
        done = true;
    });
    OnNextModalThat(
        [&failure](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            return box && box->text().toStdString() == failure;
        },
        [&](QWidget* w) {
            ASSERT_TRUE(dialog);
            const size_t before = reads();
            int ticks = 0;
            // Three ticks of the dialog's own refresh timer are counted while the box stays open.
            // Each of them would be an occasion to start a read, so an unchanged count has real
            // weight.
            auto counter = QObject::connect(dialog->refreshTimer(), &QTimer::timeout, [&ticks] { ++ticks; });
            ASSERT_TRUE(WaitFor([&] { return ticks >= 3; }, 120000));
            // The connected function refers to a counter local to this handler, so it is
            // disconnected before the handler ends.
            QObject::disconnect(counter);
            EXPECT_EQ(reads(), before) << "no read starts while the failure box is open";
            EXPECT_EQ(openBoxes(), 1);
            // The unit is put right before the box is closed. The other way round, the next tick
            // could start one more failing read and bring up a second box.
            maintenance->with([](unitsim::MaintenanceState& st) { st.lineStatusSizeOverride = 0; });
            boxHandled = true;
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_FALSE(box->buttons().isEmpty());
            QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
        });
    ASSERT_TRUE(PickMenuItem(radurad::cmd::kLineStatus));
    ASSERT_TRUE(WaitFor([&] { return done; }, 120000));
    ASSERT_TRUE(WaitIdle());
    const std::vector<std::string> boxes = Boxes();
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), failure), 1);
}

// The dialog is ended by code (as the tool windows are when the link is
// lost) while the unit is slow to answer its status read: the read ends
// later and its message, with the dialog gone, reaches nothing.
TEST_F(console_programSystemDialogs, AStatusReadEndingAfterTheDialogHasGoneReachesNothing) {
    // An answer held back for 1.5 seconds gives the test time to close the dialog while its first
    // read is still under way.
    maintenance->with([](unitsim::MaintenanceState& st) { st.lineStatusDelayMs = 1500; });
    bool ended = false;
    On<ports::CLineStatusDlg>([&](ports::CLineStatusDlg* d) {
        EXPECT_EQ(d->logic().Status(0), ports::CLineStatusLogic::kUnknown) << "the first read is under way";
        EXPECT_TRUE(testsupport::ClickDialogButton(d, QDialogButtonBox::RejectRole));
        ended = true;
    });
    Command(radurad::cmd::kLineStatus);
    ASSERT_TRUE(WaitFor([&] { return ended; }, 60000));
    // The read's end, after the dialog has gone.
    WaitFor([] { return false; }, 3000);
    ASSERT_TRUE(WaitIdle());
    maintenance->with([](unitsim::MaintenanceState& st) { st.lineStatusDelayMs = 0; });
}

TEST_F(console_programSystemDialogs, ATrunkGroupIsEditedInItsDialogAndReachesTheUnit) {
    const Bytes before = Unit().table(14).value_or(Bytes{});
    // The table holds 64 trunk groups of 20 bytes each, 1280 in all. The range check after the
    // write relies on this layout.
    ASSERT_EQ(before.size(), 64u * 20u);
    auto* page = ShowSystemParametersPbxTab();
    ASSERT_NE(page, nullptr);
    QModelIndex link;
    // The walk ends as soon as link is valid, because the function then returns false. The row is
    // found by its number, so the test does not depend on its place in the tree.
    page->treeModel()->ForEachItem(QModelIndex(), [&](const QModelIndex& item, CParametersNode* node) {
        if (node && node->GetParameterDescriptor() &&
            node->GetParameterDescriptor()->GetID() == syspages::kTrunkGroupId)
            link = item;
        return !link.isValid();
    });
    ASSERT_TRUE(link.isValid());
    bool done = false;
    On<syspages::TrunkGroupDialog>([&](syspages::TrunkGroupDialog* d) {
        ExpectOkCancelFromTheLanguageFile(d);
        d->groupChoice()->setCurrentIndex(4);
        ASSERT_TRUE(TypeValue(d->tree(), "IDTrunkGroup1|IDToOutLineAccSeqCID", "8T"));
        // Another group and back: the edit stays.
        d->groupChoice()->setCurrentIndex(8);
        d->groupChoice()->setCurrentIndex(4);
        EXPECT_EQ(
            d->treeModel()->FindItemByPath("IDTrunkGroup1|IDToOutLineAccSeqCID").siblingAtColumn(1).data().toString(),
            "8T");
        Grab(d, "trunk_group_dialog");
        Ok(d);
        done = true;
    });
    page->tree()->scrollTo(link);
    QTest::mouseDClick(page->tree()->viewport(), Qt::LeftButton, {}, page->tree()->visualRect(link).center());
    ASSERT_TRUE(WaitFor([&] { return done; }, 20000));
    ASSERT_TRUE(Apply());
    const Bytes after = Unit().table(14).value_or(Bytes{});
    ASSERT_EQ(after.size(), before.size());
    for (const auto& r : Differences(before, after))
        EXPECT_TRUE(Within(r, 4 * 20, 5 * 20)) << "trunk-group table changed at " << r.first;
    CEncoderDecoder codec;
    CSystemParameters reread;
    // The decoder takes a pointer that is not const, so it works on a copy, and the table read
    // from the unit stays as it came.
    Bytes table = after;
    ASSERT_EQ(reread.DecodeTrunkGroups(codec, reinterpret_cast<tgo_grp_tbl*>(table.data())), 1);
    CSTR::CString value;
    // The path starts with the same name for every group, as each group has a tree of its own. The
    // index 4 is what picks the group.
    ASSERT_TRUE(reread.GetTrunkGroupTree(4).GetValueAsStringByID("IDTrunkGroup1|IDToOutLineAccSeqCID", value));
    EXPECT_EQ(value.str(), "8T");
}

// The trunk-group dialog lists the 64 groups by number; an access sequence
// with a letter it does not take is refused with the field and its rule, and
// the value stays, an empty one is taken; Cancel hands nothing back.
TEST_F(console_programSystemDialogs, TrunkGroupAccessSequencesAreCheckedAndCancelKeepsThem) {
    auto* page = ShowSystemParametersPbxTab();
    ASSERT_NE(page, nullptr);
    QModelIndex link;
    page->treeModel()->ForEachItem(QModelIndex(), [&](const QModelIndex& item, CParametersNode* node) {
        if (node && node->GetParameterDescriptor() &&
            node->GetParameterDescriptor()->GetID() == syspages::kTrunkGroupId)
            link = item;
        return !link.isValid();
    });
    ASSERT_TRUE(link.isValid());
    CSTR::CString before;
    ASSERT_TRUE(page->logic().Working().GetTrunkGroupTree(0).GetValueAsStringByID("IDTrunkGroup1|IDToOutLineAccSeqCID",
                                                                                  before));
    constexpr const char* kSequence = "IDTrunkGroup1|IDToOutLineAccSeqCID";
    bool done = false;
    std::vector<std::string> shown;
    On<syspages::TrunkGroupDialog>([&](syspages::TrunkGroupDialog* d) {
        QComboBox* groups = d->groupChoice();
        ASSERT_EQ(groups->count(), 64);
        // The first and the last entry are checked. The entries count from 0 and the shown numbers
        // from 1, so index 63 has to read as group 64.
        for (int g : {0, 63})
            EXPECT_EQ(groups->itemText(g).toStdString(),
                      ::text::FormatTranslatedText("IDMessageEditTrunkGroupDlgCpp00", {g + 1}));
        EXPECT_EQ(groups->currentIndex(), 0);
        const size_t boxes = Boxes().size();
        On<QMessageBox>([](QMessageBox* box) { SyspagesClickBoxOk(box); });
        EXPECT_FALSE(TypeValue(d->tree(), kSequence, "9A"));
        if (Boxes().size() > boxes) shown.push_back(Boxes().back());
        // After the refusal the editor may still be open with the bad text. Escape drops it, so
        // that the value read next is the one the tree holds.
        if (QWidget* editor = d->tree()->OpenEditor()) QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_EQ(d->treeModel()->FindItemByPath(kSequence).siblingAtColumn(1).data().toString().toStdString(),
                  before.str());
        EXPECT_TRUE(TypeValue(d->tree(), kSequence, ""));
        QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        done = true;
    });
    page->tree()->scrollTo(link);
    QTest::mouseDClick(page->tree()->viewport(), Qt::LeftButton, {}, page->tree()->visualRect(link).center());
    ASSERT_TRUE(WaitFor([&] { return done; }, 20000));
    ASSERT_TRUE(WaitIdle());
    // Exactly one box is expected. None at all would mean that the letter was taken without a
    // word, and the text checks below read the first entry.
    ASSERT_EQ(shown.size(), 1u) << "the refusal";
    // The refusal names the row, whose name gives the characters it takes.
    EXPECT_NE(shown[0].find("[0-9 * # D F R T , ;])\" is not valid."), std::string::npos) << "the rule: " << shown[0];
    CSTR::CString after;
    ASSERT_TRUE(page->logic().Working().GetTrunkGroupTree(0).GetValueAsStringByID(kSequence, after));
    EXPECT_EQ(after.str(), before.str()) << "Cancel hands nothing back";
    EXPECT_EQ(Document()->GroupDirty(radurad::group::kSystemParameters) & 0x100, 0u);
}

// A call code item shown in the trunk-group dialog opens the call code
// dialog on a double click, with every entry empty, and nothing typed there
// is kept. (The trunk groups' own trees carry no such item: the test shows
// the system parameters' tree in the dialog to offer one.)
TEST_F(console_programSystemDialogs, ACallCodeItemInTheTrunkGroupDialogOpensEmptyCallCodesAndKeepsNothing) {
    auto* page = ShowSystemParametersPbxTab();
    ASSERT_NE(page, nullptr);
    QModelIndex link;
    page->treeModel()->ForEachItem(QModelIndex(), [&](const QModelIndex& item, CParametersNode* node) {
        if (node && node->GetParameterDescriptor() &&
            node->GetParameterDescriptor()->GetID() == syspages::kTrunkGroupId)
            link = item;
        return !link.isValid();
    });
    ASSERT_TRUE(link.isValid());
    // Both trees are copied before the dialog opens, one to compare with afterwards and one to be
    // shown. What happens in the dialog cannot reach the copies.
    CParametersTree trunkBefore = page->logic().Working().GetTrunkGroupTree(0);
    const CParametersTree shown = page->logic().Working().GetMainTree();
    bool done = false, opened = false;
    std::vector<std::string> entries;
    On<syspages::TrunkGroupDialog>([&](syspages::TrunkGroupDialog* d) {
        // Puts the system parameters' tree in the place of the first trunk group, inside the
        // dialog alone, and has it shown. The dialog is cancelled later, so the exchange must not
        // find its way back to the page.
        d->Tree(0) = shown;
        d->ShowFirst();
        QModelIndex code;
        d->treeModel()->ForEachItem(QModelIndex(), [&](const QModelIndex& item, CParametersNode* node) {
            if (node && node->GetParameterDescriptor() &&
                node->GetParameterDescriptor()->GetID() == syspages::kCallCodeId)
                code = item;
            return !code.isValid();
        });
        ASSERT_TRUE(code.isValid());
        On<settingspages::CallCodeDialog>([&](settingspages::CallCodeDialog* c) {
            opened = true;
            // Each entry is selected in turn and its three fields are joined into one string, so
            // that all of them can be compared after the dialogs have closed.
            for (int e = 0; e < c->Entries()->count(); ++e) {
                c->Entries()->setCurrentIndex(e);
                entries.push_back(c->Field(0)->text().toStdString() + "|" + c->Field(1)->text().toStdString() + "|" +
                                  c->Field(2)->text().toStdString());
            }
            QLineEdit* field = c->Field(0);
            field->setFocus();
            QTest::keyClicks(field, "0721");
            QTest::mouseClick(c->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        d->tree()->scrollTo(code);
        QTest::mouseDClick(d->tree()->viewport(), Qt::LeftButton, {}, d->tree()->visualRect(code).center());
        // The result is not checked on the spot, because the outer dialog has to be cancelled in
        // any case to end the test. The assertion on opened follows after it.
        WaitFor([&] { return opened; }, 10000);
        QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        done = true;
    });
    page->tree()->scrollTo(link);
    QTest::mouseDClick(page->tree()->viewport(), Qt::LeftButton, {}, page->tree()->visualRect(link).center());
    ASSERT_TRUE(WaitFor([&] { return done; }, 20000));
    ASSERT_TRUE(opened) << "no call code dialog";
    ASSERT_EQ(entries.size(), 10u);
    for (const std::string& e : entries) EXPECT_EQ(e, "|0|");
    // Saves a tree into memory and returns the bytes, so two trees can be compared whole,
    // structure and values alike, without walking them.
    auto image = [](CParametersTree& tree) {
        CMemoryStream m(true);
        tree.Save(m.GetStream());
        return m.GetContent();
    };
    EXPECT_EQ(image(page->logic().Working().GetTrunkGroupTree(0)), image(trunkBefore)) << "the trunk group changed";
    EXPECT_EQ(Document()->GroupDirty(radurad::group::kSystemParameters) & 0x100, 0u);
}

TEST_F(console_programSystemDialogs, APortsGainIsCopiedToThreePortsAndReachesTheUnit) {
    const Bytes before = AdminOfUnit();
    radurad::AdminSets old;
    // This decoder reports success with 0, while the Decode functions of the single record classes
    // used in the other tests return 1.
    ASSERT_EQ(old.Decode(before.data(), static_cast<uint32_t>(before.size()), Document()->GetSystemType()), 0);
    constexpr const char* kGainPath = "IDPortGainForInputSignal";
    // Reads one port's gain from the decoded hardware tree. Ports are counted from 0 here and from
    // 1 in the path, so port 2 is looked up under IDPortParams_3. A path that does not exist gives
    // a text of its own and shows up as such in a failed comparison.
    auto gainOf = [&](CParametersTree& hardware, int port) {
        CSTR::CString v;
        const std::string path = "IDEditAllPorts|IDPortParams_" + std::to_string(port + 1) + "|" + kGainPath;
        return hardware.GetValueAsStringByID(path.c_str(), v) ? v.str() : std::string("<missing>");
    };
    const std::string oldGain = gainOf(*old.Hardware(), 2);
    const std::string newGain = oldGain == "1" ? "2" : "1";
    bool done = false;
    On<ports::PortsDialog>([&](ports::PortsDialog* d) {
        ExpectOkCancelFromTheLanguageFile(d);
        ASSERT_EQ(d->PortCount(), 24);
        d->SetCurrentPort(2);
        const QModelIndex gain = d->treeModel()->FindItemByPath(std::string("IDPortParams|") + kGainPath);
        QModelIndex item = gain;
        // The path is tried first. If the tree has the row elsewhere, it is searched by its number
        // instead, and the first match ends the walk.
        if (!item.isValid())
            d->treeModel()->ForEachItem(QModelIndex(), [&](const QModelIndex& i, CParametersNode* n) {
                if (n && n->GetParameterDescriptor() && n->GetParameterDescriptor()->GetID() == 531) item = i;
                return !item.isValid();
            });
        ASSERT_TRUE(item.isValid());
        ASSERT_TRUE(d->treeModel()->setData(item.siblingAtColumn(1), QString::fromStdString(newGain), Qt::EditRole));
        // All ports are unchecked before the three are checked, so the result does not depend on
        // which ones the dialog ticks when it opens. Row 2 is the edited port itself, rows 7 and
        // 11 receive the copy.
        QTest::mouseClick(d->findChild<QPushButton*>("uncheckAll"), Qt::LeftButton);
        for (int row : {2, 7, 11}) d->SetPortChecked(row, true);
        Grab(d, "ports_dialog");
        Ok(d);
        done = true;
    });
    // The dialog is run directly and blocks until it is closed, so its handler above had to be set
    // up first. It changes the document only, which is why the group is written by a call of its
    // own below.
    EXPECT_TRUE(ports::RunPortsDialog(*Document(), &Window()));
    ASSERT_TRUE(done);
    ASSERT_EQ(Document()->WriteChangedGroup(radurad::group::kHardware), 1);
    ASSERT_TRUE(WaitIdle());
    const Bytes after = AdminOfUnit();
    radurad::AdminSets reread;
    ASSERT_EQ(reread.Decode(after.data(), static_cast<uint32_t>(after.size()), Document()->GetSystemType()), 0);
    for (int p = 0; p < 24; ++p) {
        const bool chosen = p == 2 || p == 7 || p == 11;
        EXPECT_EQ(gainOf(*reread.Hardware(), p), chosen ? newGain : gainOf(*old.Hardware(), p)) << "port " << p + 1;
    }
    // The port records of the three ports changed, nothing else.
    constexpr size_t kPortRecords = 6896, kPortRecordSize = 28;
    for (const auto& r : Differences(before, after)) {
        bool within = false;
        for (int p : {2, 7, 11})
            within = within || Within(r, kPortRecords + p * kPortRecordSize, kPortRecords + (p + 1) * kPortRecordSize);
        EXPECT_TRUE(within) << "administration table changed at " << r.first;
    }
}

TEST_F(console_programSystemPages, AnotherPbxTypeBringsItsDefaultsToTheUnit) {
    auto* page = ShowSystemParametersPbxTab();
    ASSERT_NE(page, nullptr);
    const QModelIndex item = page->treeModel()->FindItemByPath("IDPBXParams|IDPBXEnv|IDPBXType");
    ASSERT_TRUE(item.isValid());
    const std::string current = item.siblingAtColumn(1).data().toString().toStdString();

    // A PBX type of this unit model with defaults, other than the one set.
    std::vector<radurad::pbx::DefaultRowsRecord> rows;
    std::string error;
    ASSERT_TRUE(radurad::pbx::ReadDefaultRows(radurad::GetDataFilePath(radurad::pbx::kDefaultRowsFile), rows, error))
        << error;
    const CParameterDescriptor* pbxNode = page->treeModel()->GetItemNode(item)->GetParameterDescriptor();
    const radurad::pbx::DefaultRowsRecord* chosen = nullptr;
    std::string name;
    // Looks for a set of defaults that fits this unit model, belongs to a type other than the
    // current one, and whose name the row really offers. The last condition matters because the
    // name is set through the row's list of choices further down.
    for (const auto& row : rows) {
        if (row.unitModel != Document()->GetSystemType() || row.integrationMode != 0) continue;
        for (const _PBX_TYPE_CELL& cell : g_PBXTypeTable) {
            if (static_cast<int>(cell.id) != row.pbxType || current == cell.name) continue;
            for (int e = 0; e < pbxNode->GetEnumCount(); ++e)
                if (pbxNode->GetEnumAsStringAt(e).str() == cell.name) {
                    // Points into rows, so that vector must not change or go away while chosen is
                    // in use. The name is stored at the same time, which keeps the two in step.
                    chosen = &row;
                    name = cell.name;
                }
        }
        if (chosen) break;
    }
    ASSERT_NE(chosen, nullptr) << "no other PBX type with defaults for unit model " << Document()->GetSystemType();

    // What the defaults make of the unit's table.
    const Bytes before = AdminOfUnit();
    // The expected table is built from the unit's own bytes with the defaults encoded over them.
    // Whatever the defaults do not cover therefore keeps the value it has in the unit.
    std::unique_ptr<_ADMIEX> expected = AdmiOf(before);
    CParametersTree defaults;
    // A copy is translated and encoded, since TranslateTree works on the tree it is called for and
    // the one in rows should stay as it was read.
    defaults = *chosen->tree;
    defaults.TranslateTree();
    CEncoderDecoder codec;
    ASSERT_EQ(codec.EncodeDefaultParameters(expected.get(), &defaults), 1);

    ASSERT_TRUE(page->treeModel()->setData(item.siblingAtColumn(1), QString::fromStdString(name), Qt::EditRole));
    ASSERT_TRUE(WaitFor(
        [&] {
            // The item is looked up again at every poll. A change of type may rebuild the tree,
            // and an index taken before that would no longer be valid.
            const QModelIndex now = page->treeModel()->FindItemByPath("IDPBXParams|IDPBXEnv|IDPBXType");
            return now.isValid() && now.siblingAtColumn(1).data().toString().toStdString() == name &&
                   Document()->GroupDirty(radurad::group::kSystemParameters) != 0;
        },
        10000));
    // The value stored marks the group at once; the PBX's defaults follow
    // from the event loop.
    QApplication::processEvents();
    Grab(&Window(), "system_parameter_page_pbx");
    ASSERT_TRUE(Apply());
    // No box may have come up on the way. The text of the last one is asked for only when the
    // expectation fails, so it is not read from an empty list.
    EXPECT_TRUE(Boxes().empty()) << Boxes().back();

    const Bytes after = AdminOfUnit();
    radurad::AdminSets reread;
    ASSERT_EQ(reread.Decode(after.data(), static_cast<uint32_t>(after.size()), Document()->GetSystemType()), 0);
    CSTR::CString pbx;
    ASSERT_TRUE(reread.System()->GetMainTree().GetValueAsStringByID("IDPBXParams|IDPBXEnv|IDPBXType", pbx));
    EXPECT_EQ(pbx.str(), name);
    // The hardware settings and the service record follow the defaults.
    for (const radurad::AdminRecord& r :
         {radurad::kHardwareRecords[0], radurad::kHardwareRecords[1], radurad::kServiceRecords[0]})
        EXPECT_EQ(Bytes(after.begin() + r.offset, after.begin() + r.offset + r.size),
                  Bytes(expected->image + r.offset, expected->image + r.offset + r.size))
            << "record " << r.key;
}

}  // namespace
