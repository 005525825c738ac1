// Edits typed on three pages and not applied when the console leaves the unit,
// in the real console on line with a simulated unit: Disconnect from the menu
// or the tool bar, Exit, and the document window's Close ask what becomes of
// them. Yes applies every page
// (the unit's log holds the writes, a new connection reads the values back),
// No offers the parameter file (the file holds them) or drops them (nothing
// written), Cancel stays connected with the pages as they were. Without edits
// only the old question comes.
#include "tests/console/program/inprocess_console.h"
#include "tests/support/qt_menus.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QToolBar>

#include <filesystem>
#include <string>
#include <vector>

#include "console/common/shell_text.h"
#include "console/controls/models/grid_model.h"
#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/grid_view.h"
#include "console/controls/qt/ml_file_dialog_qt.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/editors/mailboxes/qt/mbx_editor_widget.h"
#include "console/shell/commands.h"
#include "console/shell/qt/sec_tab_ctrl.h"
#include "console/tables/mailbox_list.h"
#include "tools/unitsim/handlers_maintenance.h"

namespace {

namespace fs = std::filesystem;
namespace cmd = radurad::cmd;
using controls::CParametersTreeCtrl;
using radurad::T;

constexpr const char* kOffHookDelay = "IDGlobalParams|IDGlbParamOffhookDelay";
constexpr const char* kFixDigit = "IDSubscriber|IDDefPasswd|IDDefaulPasswordFixDigit";
constexpr int kFirstNameColumn = 1;
constexpr int kEditedRow = 3;

enum class Road { kMenuDisconnect, kToolBarDisconnect, kExit, kCloseDocumentWindow };
enum class Answer { kApply, kSave, kDrop, kCancel };

const char* RoadName(Road r) {
    return r == Road::kMenuDisconnect       ? "Disconnect from the menu"
           : r == Road::kToolBarDisconnect  ? "Disconnect from the tool bar"
           : r == Road::kExit               ? "Exit"
                                            : "Close of the document window";
}

// What was typed: a mailbox's first name, the hardware's off-hook delay, the
// security's fixed password digit.
struct Edits {
    std::string number;
    QString firstName, offHook, fixDigit;
};

class UnappliedEdits : public programtest::InProcessConsole {
protected:
    // The lines go off line for a mailbox write.
    void PrepareUnit(unitsim::Simulator& unit) override { m_maintenance = unitsim::installMaintenanceHandlers(unit); }
    void SetUp() override {
        InProcessConsole::SetUp();
        if (HasFatalFailure()) return;
        work = fs::path(CaseFolder()) / "files";
        fs::remove_all(work);
        fs::create_directories(work);
    }

    mailboxes::CMailboxEditorPageWidget* MailboxPage() {
        return qobject_cast<mailboxes::CMailboxEditorPageWidget*>(CurrentPageWidget());
    }

    // The tree row of the current page at `path`, its page's own tabs shown
    // in turn until one holds it.
    CParametersTreeCtrl* TreeRow(const std::string& path, QModelIndex& row) {
        auto look = [&]() -> CParametersTreeCtrl* {
            for (CParametersTreeCtrl* t : CurrentPageWidget()->findChildren<CParametersTreeCtrl*>()) {
                if (!t->isVisible() || !t->TreeModel()) continue;
                t->expandAll();
                row = t->TreeModel()->FindItemByPath(path);
                if (row.isValid()) return t;
            }
            return nullptr;
        };
        if (CParametersTreeCtrl* t = look()) return t;
        for (radurad::controls::CSECTabCtrl* tabs :
             CurrentPageWidget()->findChildren<radurad::controls::CSECTabCtrl*>())
            for (int i = 0; i < tabs->GetPageCount(); ++i) {
                tabs->ActivateTab(i);
                WaitIdle();
                if (CParametersTreeCtrl* t = look()) return t;
            }
        return nullptr;
    }
    QString TreeValue(const std::string& path) {
        QModelIndex row;
        return TreeRow(path, row) ? row.siblingAtColumn(1).data().toString() : QString("(no row)");
    }

    // Types, with the keys, the first of `values` the row does not show; Enter
    // takes it. The value typed.
    QString TypeIntoTree(const std::string& path, const QStringList& values) {
        QModelIndex at;
        CParametersTreeCtrl* tree = TreeRow(path, at);
        EXPECT_NE(tree, nullptr) << path;
        if (!tree) return {};
        const QPersistentModelIndex row(at);
        const QString value = values[0] == QModelIndex(row).siblingAtColumn(1).data().toString() ? values[1] : values[0];
        tree->setFocus();
        tree->scrollTo(row);
        tree->setCurrentIndex(row);
        QApplication::processEvents();
        if (!tree->OpenEditor()) QTest::keyClick(tree, Qt::Key_Return);
        auto* editor = qobject_cast<QLineEdit*>(tree->OpenEditor());
        EXPECT_NE(editor, nullptr) << path;
        if (!editor) return {};
        editor->selectAll();
        QTest::keyClicks(editor, value);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        if (QWidget* open = tree->OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
        EXPECT_EQ(QModelIndex(row).siblingAtColumn(1).data().toString(), value) << path;
        return value;
    }

    std::string GridText(int row, int column) {
        controls::CGridModel& g = MailboxPage()->logic().Grid();
        return g.GetCellText(row, column);
    }
    int RowOf(const std::string& number) {
        controls::CGridModel& g = MailboxPage()->logic().Grid();
        for (int r = 0; r < g.GetItemCount(); ++r)
            if (g.GetCellText(r, g.ModelColumnOfDisplay(0)) == number) return r;
        return -1;
    }

    // The three pages opened and edited with the keys; `round` makes the
    // name new on every call.
    Edits TypeEdits(int round) {
        Edits e;
        EXPECT_TRUE(ShowPage(radurad::page::kMailboxes));
        EXPECT_TRUE(WaitIdle());
        if (!MailboxPage()) {
            ADD_FAILURE() << "no mailbox page";
            return e;
        }
        controls::CGridModel& g = MailboxPage()->logic().Grid();
        e.number = g.GetCellText(kEditedRow, g.ModelColumnOfDisplay(0));
        e.firstName = QString("Ada%1").arg(round);
        TypeIntoGrid(MailboxPage()->GridView(), kEditedRow, kFirstNameColumn, e.firstName);
        EXPECT_EQ(GridText(kEditedRow, kFirstNameColumn), e.firstName.toStdString());
        EXPECT_TRUE(ShowPage(radurad::page::kHardware));
        EXPECT_TRUE(WaitIdle());
        e.offHook = TypeIntoTree(kOffHookDelay, {"3100", "3200"});
        EXPECT_TRUE(ShowPage(radurad::page::kSecurity));
        EXPECT_TRUE(WaitIdle());
        e.fixDigit = TypeIntoTree(kFixDigit, {"5938", "5939"});
        return e;
    }

    // The pages show the edits: those still open on line, or those a file opened off line fills.
    void ExpectPagesHold(const Edits& e) {
        ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
        ASSERT_TRUE(WaitIdle());
        ASSERT_NE(MailboxPage(), nullptr);
        const int row = RowOf(e.number);
        ASSERT_GE(row, 0) << e.number;
        EXPECT_EQ(GridText(row, kFirstNameColumn), e.firstName.toStdString());
        ASSERT_TRUE(ShowPage(radurad::page::kHardware));
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(TreeValue(kOffHookDelay), e.offHook);
        ASSERT_TRUE(ShowPage(radurad::page::kSecurity));
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(TreeValue(kFixDigit), e.fixDigit);
    }

    // The unit's table writes since the log was cleared.
    size_t Writes() {
        size_t n = 0;
        for (const unitsim::TranscriptEntry& e : Unit().transcript())
            if (e.type == unitsim::kCommand && e.code() == unitsim::pa::Write) ++n;
        return n;
    }

    // The road taken as a user takes it.
    void Take(Road road) {
        switch (road) {
            case Road::kMenuDisconnect:
                ASSERT_TRUE(PickMenuItem(cmd::kConnect));
                break;
            case Road::kToolBarDisconnect: {
                QWidget* button = Window().mainToolBar()->widgetForAction(Window().action(cmd::kConnect));
                ASSERT_NE(button, nullptr);
                ASSERT_TRUE(button->isVisible() && button->isEnabled());
                QTest::mouseClick(button, Qt::LeftButton);
                break;
            }
            case Road::kExit:
                ASSERT_TRUE(PickMenuItem(cmd::kAppExit));
                break;
            case Road::kCloseDocumentWindow: {
                // Close from the maximised window's system menu, whose icon
                // stands in the menu bar's corner.
                QMdiSubWindow* sub = Window().findChild<QMdiArea*>()->activeSubWindow();
                ASSERT_NE(sub, nullptr);
                QAction* close = nullptr;
                for (QAction* a : sub->systemMenu()->actions())
                    if (a->property("raduradTextKey").toString() == "AFX_IDS_SCCLOSE") close = a;
                ASSERT_NE(close, nullptr);
                QWidget* icon = Window().menuBar()->cornerWidget(Qt::TopLeftCorner);
                ASSERT_NE(icon, nullptr);
                ASSERT_TRUE(testsupport::ClickPopupItemDuring(close, [icon] { QTest::mouseClick(icon, Qt::LeftButton); }));
                break;
            }
        }
        ASSERT_TRUE(WaitIdle());
    }

    // The question the road asked before: whether to disconnect, or for
    // Exit whether to close the document and disconnect.
    static std::string OldQuestion(Road road) {
        return T(road == Road::kExit || road == Road::kCloseDocumentWindow ? "IDMsgRaduradDoc_cpp65"
                                                                           : "IDMsgRaduradView_cpp14");
    }
    size_t BoxesHolding(const std::string& text) {
        size_t n = 0;
        for (const std::string& b : Boxes()) n += b.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    // The console has left the unit: off line with a new document, without
    // one, or closed. The document as it was is known by its view: a new
    // document comes with a view of its own, while its address may be the
    // old one's again.
    bool LeftTheUnit(Road road, const QPointer<radurad::ViewWidget>& before) {
        if (road == Road::kExit) return !Window().isVisible();
        if (road == Road::kCloseDocumentWindow) {
            if (!WaitFor([&] { return Window().frame().GetConnectionState() == 1 && !Document(); }, 10000))
                return false;
            // File New, as the user goes on: the unit's mailboxes are read
            // with a document's template.
            EXPECT_TRUE(PickMenuItem(cmd::kFileNew));
            WaitIdle();
            return Document() != nullptr;
        }
        return WaitFor([&] { return Window().frame().GetConnectionState() == 1 && Document() && !before; }, 10000);
    }

    // Enter on the next box whose text holds `text`: its default button
    // answers, as one Enter of the user does.
    void PressEnterOn(const std::string& text) {
        OnNextModalThat(
            [text](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                return box && box->text().toStdString().find(text) != std::string::npos;
            },
            [](QWidget* w) {
                QWidget* focused = QApplication::focusWidget();
                QTest::keyClick(focused && w->isAncestorOf(focused) ? focused : w, Qt::Key_Return);
            });
    }

    // Off line, as Disconnect without edits leaves the console.
    void GoOffLine() {
        if (!Window().isVisible()) RestartConsole();
        if (Window().frame().GetConnectionState() != 0) return;
        AnswerBox(T("IDMsgRaduradView_cpp14"), "IDYES");
        ASSERT_TRUE(PickMenuItem(cmd::kConnect));
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(WaitFor([&] { return Window().frame().GetConnectionState() == 1 && Document(); }));
    }

    std::shared_ptr<void> m_maintenance;
    fs::path work;
};

// The table: each road with each answer, on a console whose three pages hold
// edits the unit has not taken.
TEST_F(UnappliedEdits, EachAnswerOnEachRoadKeepsOrDropsTheEditsAsChosen) {
    const Road roads[] = {Road::kMenuDisconnect, Road::kToolBarDisconnect, Road::kExit, Road::kCloseDocumentWindow};
    const Answer answers[] = {Answer::kApply, Answer::kSave, Answer::kDrop, Answer::kCancel};
    int round = 0;
    for (Road road : roads)
        for (Answer answer : answers) {
            ++round;
            SCOPED_TRACE(std::string(RoadName(road)) + ", answer " + std::to_string(static_cast<int>(answer)));
            if (round > 1) RestartConsole();
            ASSERT_EQ(Window().frame().GetConnectionState(), 0);
            const Edits e = TypeEdits(round);
            if (HasFatalFailure()) return;
            const auto namesBefore = UnitMailboxNames();
            Unit().clearTranscript();
            const size_t boxesBefore = Boxes().size();
            const fs::path file = work / ("edits" + std::to_string(round) + ".bkp");
            bool dialogShown = false;
            switch (answer) {
                case Answer::kApply:
                    // Enter applies: the default keeps the work.
                    PressEnterOn(T("IDMsgRaduradView_cppUnapplied"));
                    break;
                case Answer::kSave:
                    AnswerBox(T("IDMsgRaduradView_cppUnapplied"), "IDNO");
                    // Enter saves.
                    PressEnterOn(T("IDMsgMainFrm_cppUnsent"));
                    OnModal<text::QtMLFileDialog>([&](text::QtMLFileDialog* f) {
                        dialogShown = true;
                        f->setDirectory(QString::fromStdString(work.string()));
                        auto* name = f->findChild<QLineEdit*>("fileNameEdit");
                        ASSERT_NE(name, nullptr);
                        name->setText(QString::fromStdString(file.filename().string()));
                        EXPECT_TRUE(testsupport::ClickDialogButton(f, QDialogButtonBox::AcceptRole));
                        if (f->isVisible()) f->reject();
                    });
                    break;
                case Answer::kDrop:
                    AnswerBox(T("IDMsgRaduradView_cppUnapplied"), "IDNO");
                    AnswerBox(T("IDMsgMainFrm_cppUnsent"), "IDNO");
                    break;
                case Answer::kCancel:
                    AnswerBox(T("IDMsgRaduradView_cppUnapplied"), "IDCANCEL");
                    break;
            }
            const QPointer<radurad::ViewWidget> before = View();
            Take(road);
            if (HasFatalFailure()) return;
            // The new question came, and not the old one.
            const std::vector<std::string> boxes = Boxes();
            ASSERT_GT(boxes.size(), boxesBefore);
            EXPECT_EQ(boxes[boxesBefore], T("IDMsgRaduradView_cppUnapplied"));
            for (size_t i = boxesBefore; i < boxes.size(); ++i)
                EXPECT_EQ(boxes[i].find(OldQuestion(road)), std::string::npos) << boxes[i];

            switch (answer) {
                case Answer::kApply: {
                    ASSERT_TRUE(LeftTheUnit(road, before));
                    EXPECT_GE(Writes(), 3u) << "the three pages' tables";
                    EXPECT_EQ(UnitMailboxNames()[e.number][CMailboxList::kFirstName], e.firstName.toStdString());
                    // A new connection reads back what was applied.
                    RestartConsole();
                    ExpectPagesHold(e);
                    break;
                }
                case Answer::kSave:
                    EXPECT_TRUE(dialogShown);
                    ASSERT_TRUE(LeftTheUnit(road, before));
                    EXPECT_EQ(Writes(), 0u);
                    EXPECT_EQ(UnitMailboxNames(), namesBefore);
                    ASSERT_TRUE(fs::exists(file)) << file;
                    // The file, opened off line, holds the three edits.
                    GoOffLine();
                    ASSERT_TRUE(Window().OpenDocumentFile(file.string()));
                    ASSERT_TRUE(WaitIdle());
                    ExpectPagesHold(e);
                    break;
                case Answer::kDrop:
                    ASSERT_TRUE(LeftTheUnit(road, before));
                    EXPECT_EQ(Writes(), 0u);
                    EXPECT_EQ(UnitMailboxNames(), namesBefore);
                    break;
                case Answer::kCancel:
                    EXPECT_TRUE(Window().isVisible());
                    EXPECT_EQ(Window().frame().GetConnectionState(), 0);
                    EXPECT_TRUE(before) << "the document kept its view";
                    EXPECT_EQ(Writes(), 0u);
                    // The pages still hold what was typed.
                    ExpectPagesHold(e);
                    EXPECT_EQ(Writes(), 0u);
                    break;
            }
            if (HasFatalFailure()) return;
        }
}

// Without edits, each road asks only what it asked before (No stays
// connected); the connect commands of one kind stay disabled on line.
TEST_F(UnappliedEdits, WithoutEditsOnlyTheOldQuestionComes) {
    for (int32_t page : {radurad::page::kMailboxes, radurad::page::kHardware, radurad::page::kSecurity}) {
        ASSERT_TRUE(ShowPage(page));
        ASSERT_TRUE(WaitIdle());
    }
    for (Road road : {Road::kMenuDisconnect, Road::kToolBarDisconnect, Road::kExit, Road::kCloseDocumentWindow}) {
        SCOPED_TRACE(RoadName(road));
        const size_t before = Boxes().size();
        AnswerBox(OldQuestion(road), "IDNO");
        Take(road);
        if (HasFatalFailure()) return;
        const std::vector<std::string> boxes = Boxes();
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_EQ(boxes.back(), OldQuestion(road));
        EXPECT_TRUE(Window().isVisible());
        EXPECT_EQ(Window().frame().GetConnectionState(), 0);
    }
    EXPECT_EQ(BoxesHolding(T("IDMsgRaduradView_cppUnapplied")), 0u);
    for (uint32_t id : {cmd::kConnectLan, cmd::kConnectUsb, cmd::kConnectModem})
        EXPECT_FALSE(PickMenuItem(id)) << "a connect to another unit without leaving this one: " << id;
}

// Apply with a write the unit refuses: its failure is said, the console stays
// connected, and the pages keep what was typed.
TEST_F(UnappliedEdits, ARefusedApplyStaysConnected) {
    const Edits e = TypeEdits(1);
    if (HasFatalFailure()) return;
    const radurad::CRaduradDoc* before = Document();
    const QPointer<radurad::ViewWidget> view = View();
    const size_t boxesBefore = Boxes().size();
    AnswerBox(T("IDMsgRaduradView_cppUnapplied"), "IDYES");
    // Whatever the failure says, answered with OK.
    bool failureSaid = false;
    OnNextModalThat([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                    [&](QWidget* w) {
                        failureSaid = true;
                        qobject_cast<QMessageBox*>(w)->accept();
                    });
    Unit().clearTranscript();
    unitsim::Faults f;
    f.ngAtDataPacket = 1;
    Unit().setFaults(f);
    Take(Road::kMenuDisconnect);
    Unit().setFaults({});
    if (HasFatalFailure()) return;
    ASSERT_GT(Boxes().size(), boxesBefore);
    EXPECT_EQ(Boxes()[boxesBefore], T("IDMsgRaduradView_cppUnapplied"));
    EXPECT_TRUE(failureSaid);
    EXPECT_GE(Writes(), 1u);
    EXPECT_EQ(Window().frame().GetConnectionState(), 0);
    EXPECT_EQ(Document(), before);
    EXPECT_TRUE(view) << "the document kept its view";
    EXPECT_EQ(BoxesHolding(T("IDMsgRaduradView_cpp14")), 0u);
    ExpectPagesHold(e);
}

// The file dialog cancelled after Yes to the save: nothing is left, the
// console stays connected with the pages as they were.
TEST_F(UnappliedEdits, ASaveCancelledInTheFileDialogStaysConnected) {
    const Edits e = TypeEdits(1);
    if (HasFatalFailure()) return;
    const radurad::CRaduradDoc* before = Document();
    const QPointer<radurad::ViewWidget> view = View();
    AnswerBox(T("IDMsgRaduradView_cppUnapplied"), "IDNO");
    AnswerBox(T("IDMsgMainFrm_cppUnsent"), "IDYES");
    bool dialogShown = false;
    OnModal<text::QtMLFileDialog>([&](text::QtMLFileDialog* f) {
        dialogShown = true;
        EXPECT_TRUE(testsupport::ClickDialogButton(f, QDialogButtonBox::RejectRole));
        if (f->isVisible()) f->reject();
    });
    Unit().clearTranscript();
    Take(Road::kMenuDisconnect);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(Window().frame().GetConnectionState(), 0);
    EXPECT_EQ(Document(), before);
    EXPECT_TRUE(view) << "the document kept its view";
    EXPECT_EQ(Writes(), 0u);
    ExpectPagesHold(e);
}

}  // namespace
