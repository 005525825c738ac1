// The call-flow editor inside the real service settings page (sub-tab 3)
// against the simulated unit: the menu and password pages' settings,
// reactions and voice-label button, the Edit menu's commands on the canvas,
// and the flow drawn again when the page's service settings are replaced.
#include "console/controls/models/list_model.h"
#include "console/shell/qt/sec_tab_ctrl.h"
#include "tests/console/program/inprocess_console.h"
#include "tests/console/program/help_recorder.h"
#include "tests/support/qt_menus.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <utility>
#include <vector>

#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"
#include "console/editors/services/callflow_node_page.h"
#include "console/editors/services/custom_service_codec.h"
#include "console/editors/services/qt/callflow_node_sheet.h"
#include "console/editors/services/qt/callflow_tab.h"
#include "console/editors/mailboxes/qt/mbx_editor_widget.h"
#include "console/editors/settingspages/qt/service_settings_widget.h"
#include "console/shell/commands.h"
#include "console/schema/schema_text.h"
#include "console/schema/validate_params.h"
#include "tests/console/program/grid_keys.h"
#include "console/shell/view_logic.h"
#include "console/shell/qt/main_window.h"
#include "console/shell/qt/vm_property_sheet.h"
#include "console/common/shell_text.h"
#include "console/text/text_format.h"

namespace {

using customservice::CallFlowNodePage;
using customservice::CFunction;

std::string Op(int position) {
    return customservice::CNodePageLogic::OperationTexts()[static_cast<std::size_t>(position)];
}

class CallFlowPagesInProcess : public programtest::InProcessConsole {
protected:
    // The service settings page with its custom-service sub-tab selected.
    void ShowCustomServices() {
        ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings, 3));
        page = dynamic_cast<settingspages::ServiceSettingsPageWidget*>(CurrentPageWidget());
        ASSERT_NE(page, nullptr);
        page->SubTabs()->ActivateTab(3);
        tab = page->findChild<services::CTabCustomServicePage*>();
        ASSERT_NE(tab, nullptr);
        ASSERT_TRUE(WaitFor([&] { return tab->Loaded() && tab->isVisible(); }));
        WaitFor([&] { return tab->canvas()->width() > 300; }, 3000);
    }
    customservice::CEditorWnd& Canvas() { return tab->canvas()->Canvas(); }
    // The first node of a kind in the flow.
    int FirstOfKind(int kind) {
        for (const auto& node : Canvas().Nodes())
            if (node->m_kind == kind) return node->m_number;
        return 0;
    }
    // Selects the node's row in the service list and opens its page with the
    // Edit button; fill runs on the shown page.
    void EditNode(int number, const std::function<void(CallFlowNodePage*, QDialog*)>& fill) {
        QTreeWidget* list = tab->serviceList();
        QTreeWidgetItem* row = nullptr;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == QString::number(number)) row = list->topLevelItem(i);
        ASSERT_NE(row, nullptr);
        list->scrollToItem(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
        ASSERT_EQ(Canvas().Selection(), std::vector<int>{number});
        bool shown = false;
        OnNextModal([&](QWidget* w) {
            shown = true;
            auto* nodePage = w->findChild<CallFlowNodePage*>();
            ASSERT_NE(nodePage, nullptr);
            // A node's sheet offers OK and Cancel, nothing to apply before OK.
            auto* sheet = qobject_cast<radurad::CVMPropertySheet*>(w);
            ASSERT_NE(sheet, nullptr);
            namespace sb = radurad::sheet_button;
            for (const auto& [id, shown] : {std::pair{sb::kOk, true}, std::pair{sb::kCancel, true},
                                            std::pair{sb::kApply, false}, std::pair{sb::kHelp, false}})
                EXPECT_EQ(sheet->button(id)->isVisible(), shown) << "button " << id;
            fill(nodePage, static_cast<QDialog*>(w));
        });
        QTest::mouseClick(tab->editButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitIdle());
        EXPECT_TRUE(shown);
    }
    // Double-clicks the node on the canvas; fill runs on the shown sheet.
    void DoubleClickNode(int number, const std::function<void(CallFlowNodePage*, QDialog*)>& fill) {
        customservice::CallFlowCanvasWidget* canvas = tab->canvas();
        Canvas().ScrollToNode(number);
        canvas->Invalidate();
        const customservice::Rect box = Canvas().FindNode(number)->m_box;
        const customservice::Point at = Canvas().ToClient({box.left + 3, box.top + 3});
        bool shown = false;
        OnNextModal([&](QWidget* w) {
            shown = true;
            auto* nodePage = w->findChild<CallFlowNodePage*>();
            ASSERT_NE(nodePage, nullptr);
            fill(nodePage, static_cast<QDialog*>(w));
        });
        QTest::mouseDClick(canvas, Qt::LeftButton, {}, QPoint(at.x, at.y));
        ASSERT_TRUE(WaitIdle());
        EXPECT_TRUE(shown);
    }
    static void Type(QLineEdit* edit, const QString& text) {
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    // Letters beyond ASCII as an input method gives them (key clicks carry
    // ASCII only): the field emptied by keys, then the input method's commit.
    static void TypeByInputMethod(QLineEdit* edit, const QString& text) {
        ASSERT_NE(edit, nullptr);
        Type(edit, QString());
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(edit, &commit);
    }
    static void Choose(QComboBox* combo, const QString& text) {
        ASSERT_NE(combo, nullptr);
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        ASSERT_TRUE(testsupport::ChooseComboItem(combo, index));
    }
    // The voice-label button opens the prompts' recording dialog, closed here.
    void RecordVoiceLabel(CallFlowNodePage* nodePage, const std::string& helpPage) {
        QPushButton* button = nodePage->voiceLabelButton();
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        std::string opened;
        std::vector<std::string> helpPages;
        OnNextModal([&](QWidget* w) {
            opened = w->metaObject()->className();
            // Help opens the page of the node's kind.
            if (auto* help = w->findChild<QPushButton*>("help")) {
                programtest::HelpRecorder recorder({"data/15.htm"});
                QTest::mouseClick(help, Qt::LeftButton);
                helpPages = recorder.Opened();
            }
            static_cast<QDialog*>(w)->reject();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        WaitFor([&] { return !opened.empty(); }, 10000);
        EXPECT_EQ(opened, "prompts::CVoiceLabelRecDlg");
        EXPECT_EQ(helpPages, std::vector<std::string>{helpPage});
    }
    void Apply() {
        ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
        ASSERT_TRUE(WaitIdle());
    }
    // The flow as the unit holds it now.
    std::unique_ptr<customservice::CCustomServiceEditor> UnitFlow() {
        const std::optional<unitsim::Bytes> table = Unit().table(5);
        const std::optional<unitsim::Bytes> outside = Unit().table(15);
        if (!table || !outside) return nullptr;
        std::vector<unsigned char> t5(table->begin(), table->end()), t15(outside->begin(), outside->end());
        auto flow = std::make_unique<customservice::CCustomServiceEditor>();
        if (!flow->DecodeCustomServices(t5, t15)) return nullptr;
        return flow;
    }

    settingspages::ServiceSettingsPageWidget* page = nullptr;
    services::CTabCustomServicePage* tab = nullptr;
};

TEST_F(CallFlowPagesInProcess, AMenuPagesSettingsReactionAndVoiceLabelReachTheUnit) {
    ASSERT_NO_FATAL_FAILURE(ShowCustomServices());
    const int menu = FirstOfKind(customservice::kNodeMenu);
    ASSERT_NE(menu, 0) << "the realistic unit has menu services";
    const std::string transfer = customservice::CNodePageLogic::TransferModes()[2];
    EditNode(menu, [&](CallFlowNodePage* p, QDialog* sheet) {
        ASSERT_NE(p->promptCombo(), nullptr);
        EXPECT_GT(p->promptCombo()->count(), 1);  // none, the prompt mode and the unit's languages
        Choose(p->repetitionsCombo(), "2");
        Choose(p->transferCombo(), QString::fromStdString(transfer));
        Type(p->firstWaitEdit(), "4");
        Type(p->secondWaitEdit(), "3");
        // A no-input reaction that takes no parameter: its edit is emptied and read-only.
        Choose(p->reactionCombo(0), QString::fromStdString(Op(4)));
        EXPECT_TRUE(p->reactionEdit(0)->isReadOnly());
        EXPECT_EQ(p->reactionCombo(1), nullptr);
        EXPECT_EQ(p->operationGrid()->Grid()->GetItemCount(), 12);
        // A wait out of range keeps the sheet open with the focus on it.
        Type(p->secondWaitEdit(), "6");
        OnNextModal([](QWidget* box) { static_cast<QDialog*>(box)->accept(); });
        sheet->accept();
        ASSERT_TRUE(sheet->isVisible());
        EXPECT_EQ(Boxes().back(), schema::GetTranslatedText("IDMsgMenuAndTransferPage_cpp6"));
        Type(p->secondWaitEdit(), "3");
        RecordVoiceLabel(p, "data/15.htm#pg50_200pg-te0215");
        Grab(sheet, "menu_page_settings");
        sheet->accept();
    });
    const CFunction* node = Canvas().FindNode(menu);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(static_cast<const customservice::CMenuTransferFunction*>(node)->m_repetitions, 2);

    ASSERT_NO_FATAL_FAILURE(Apply());
    std::unique_ptr<customservice::CCustomServiceEditor> flow = UnitFlow();
    ASSERT_NE(flow, nullptr);
    const auto* back = dynamic_cast<const customservice::CMenuTransferFunction*>(flow->FindNode(menu));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_repetitions, 2);
    EXPECT_EQ(back->m_transferMode, transfer);
    EXPECT_EQ(back->m_firstDigitWait, 4);
    EXPECT_EQ(back->m_secondDigitWait, 3);
    EXPECT_EQ(back->m_noInputOperation, Op(4));
}

// The Mailboxes page opened and closed again before a node's page checks a
// mailbox number: the check looks at the unit's mailboxes (a missing one is
// refused, one the unit has taken) and the value reaches the unit.
TEST_F(CallFlowPagesInProcess, AMailboxNumberIsCheckedAfterTheMailboxesPageWasClosed) {
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());
    ASSERT_NO_FATAL_FAILURE(ShowCustomServices());
    const int menu = FirstOfKind(customservice::kNodeMenu);
    ASSERT_NE(menu, 0);
    const std::string toMailbox = Op(0);
    EditNode(menu, [&](CallFlowNodePage* p, QDialog* sheet) {
        Choose(p->reactionCombo(0), QString::fromStdString(toMailbox));
        Type(p->reactionEdit(0), "199");
        const size_t shown = Boxes().size();
        OnNextModal([](QWidget* box) { static_cast<QDialog*>(box)->accept(); });
        sheet->accept();
        ASSERT_TRUE(sheet->isVisible()) << "a mailbox the unit lacks was taken";
        ASSERT_EQ(Boxes().size(), shown + 1);
        EXPECT_EQ(Boxes().back(), schema::GetTranslatedText("IDLastErrorValidateParamsCpp33"));
        DropModalHandlers();
        Type(p->reactionEdit(0), "102");
        sheet->accept();
        EXPECT_FALSE(sheet->isVisible()) << (Boxes().empty() ? "" : Boxes().back());
    });
    ASSERT_NO_FATAL_FAILURE(Apply());
    std::unique_ptr<customservice::CCustomServiceEditor> flow = UnitFlow();
    ASSERT_NE(flow, nullptr);
    const auto* back = dynamic_cast<const customservice::CMenuTransferFunction*>(flow->FindNode(menu));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_noInputOperation, toMailbox);
    EXPECT_EQ(back->m_noInputParameter, "102");
}

// A node names one of the document's mailboxes: a deletion the open
// Mailboxes page holds, not yet applied, does not make the unit's mailbox a
// wrong target on a node's page.
TEST_F(CallFlowPagesInProcess, ANodesMailboxIsTheDocumentsWhileTheMailboxesPageHoldsADeletion) {
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    auto* mailboxes = qobject_cast<mailboxes::CMailboxEditorPageWidget*>(CurrentPageWidget());
    ASSERT_NE(mailboxes, nullptr);
    controls::CGridModel& grid = mailboxes->logic().Grid();
    int row = -1;
    for (int r = 0; r < grid.GetItemCount(); ++r)
        if (grid.GetCellText(r, grid.ModelColumnOfDisplay(0)) == "118") row = r;
    ASSERT_GE(row, 0);
    const QModelIndex cell = grid.index(row, 0);
    mailboxes->GridView()->scrollTo(cell);
    QTest::mouseClick(mailboxes->GridView()->viewport(), Qt::LeftButton, {},
                      mailboxes->GridView()->visualRect(cell).center());
    AnswerBox(text::FormatTranslatedText("IDMsgTabMBoxEditorPage_DeleteOne", {"118"}), "IDYES");
    QTest::mouseClick(mailboxes->DeleteButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ASSERT_LT(mailboxes->logic().WorkingCopy().FindByNumber("118"), 0) << "the page holds the deletion";

    ASSERT_NO_FATAL_FAILURE(ShowCustomServices());
    const int menu = FirstOfKind(customservice::kNodeMenu);
    ASSERT_NE(menu, 0);
    const std::string toMailbox = Op(0);
    EditNode(menu, [&](CallFlowNodePage* p, QDialog* sheet) {
        Choose(p->reactionCombo(0), QString::fromStdString(toMailbox));
        Type(p->reactionEdit(0), "118");
        const size_t shown = Boxes().size();
        QTest::mouseClick(static_cast<radurad::CVMPropertySheet*>(sheet)->button(radurad::sheet_button::kOk),
                          Qt::LeftButton);
        EXPECT_FALSE(sheet->isVisible()) << (Boxes().size() > shown ? Boxes().back() : "");
        if (sheet->isVisible()) sheet->reject();
    });
}

TEST_F(CallFlowPagesInProcess, APasswordPagesSettingsAndReactionsReachTheUnit) {
    ASSERT_NO_FATAL_FAILURE(ShowCustomServices());
    const int password = FirstOfKind(customservice::kNodePassword);
    const int menu = FirstOfKind(customservice::kNodeMenu);
    ASSERT_NE(password, 0) << "the realistic unit has password services";
    ASSERT_NE(menu, 0);
    EditNode(password, [&](CallFlowNodePage* p, QDialog* sheet) {
        EXPECT_EQ(p->promptCombo(), nullptr);
        EXPECT_EQ(p->operationGrid()->Grid()->GetItemCount(), 6);
        Choose(p->repetitionsCombo(), "3");
        Type(p->firstWaitEdit(), "9");
        Type(p->maxInvalidEdit(), "5");
        // No input goes to the menu service, an input error disconnects.
        Choose(p->reactionCombo(0), QString::fromStdString(Op(6)));
        EXPECT_FALSE(p->reactionEdit(0)->isReadOnly());
        Type(p->reactionEdit(0), QString::number(menu));
        Choose(p->reactionCombo(1), QString::fromStdString(Op(7)));
        EXPECT_EQ(p->reactionCombo(1)->count(), 15);
        RecordVoiceLabel(p, "data/15.htm#pg50_200pg-te0233");
        Grab(sheet, "password_page_settings");
        sheet->accept();
    });
    const CFunction* node = Canvas().FindNode(password);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->m_entries[6].linked);
    EXPECT_EQ(node->m_entries[6].target, menu);

    ASSERT_NO_FATAL_FAILURE(Apply());
    std::unique_ptr<customservice::CCustomServiceEditor> flow = UnitFlow();
    ASSERT_NE(flow, nullptr);
    const auto* back = dynamic_cast<const customservice::CPasswordFunction*>(flow->FindNode(password));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_repetitions, 3);
    EXPECT_EQ(back->m_firstDigitWait, 9);
    EXPECT_EQ(back->m_maxInvalid, 5);
    EXPECT_EQ(back->m_noInputOperation, Op(6));
    EXPECT_EQ(back->m_noInputParameter, std::to_string(menu));
    EXPECT_EQ(back->m_failureOperation, Op(7));
    EXPECT_TRUE(back->m_entries[6].linked);
    EXPECT_EQ(back->m_entries[6].target, menu);
}

// The password page checks every ticked row's operation before any password:
// a row below with an empty outside number is reported before the letter in
// the first row's password; mended, both reach the unit.
TEST_F(CallFlowPagesInProcess, APasswordPageChecksTheOperationsBeforeThePasswords) {
    ASSERT_NO_FATAL_FAILURE(ShowCustomServices());
    const int password = FirstOfKind(customservice::kNodePassword);
    ASSERT_NE(password, 0);
    constexpr int kPasswordColumn = 1;
    std::vector<std::string> shown;
    bool closed = false;
    EditNode(password, [&](CallFlowNodePage* p, QDialog* sheet) {
        controls::CGridListCtrl* grid = p->operationGrid();
        auto* ok = static_cast<radurad::CVMPropertySheet*>(sheet)->button(radurad::sheet_button::kOk);
        gridkeys::Tick(grid, 0, true);
        gridkeys::Choose(grid, 0, p->OperationColumn(), QString::fromStdString(Op(2)));
        gridkeys::Type(grid, 0, kPasswordColumn, "12a");
        gridkeys::Tick(grid, 1, true);
        gridkeys::Choose(grid, 1, p->OperationColumn(), QString::fromStdString(Op(3)));
        const size_t before = Boxes().size();
        AnswerBox(schema::GetTranslatedText("IDNewMessagePasswordPage03"), "IDOK");
        QTest::mouseClick(ok, Qt::LeftButton);
        ASSERT_TRUE(sheet->isVisible());
        gridkeys::Type(grid, 1, p->ValueColumn(), "0123");
        AnswerBox(schema::GetTranslatedText("IDMsgPasswordPage_cpp5"), "IDOK");
        QTest::mouseClick(ok, Qt::LeftButton);
        ASSERT_TRUE(sheet->isVisible());
        const std::vector<std::string> all = Boxes();
        shown.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        gridkeys::Type(grid, 0, kPasswordColumn, "4711");
        QTest::mouseClick(ok, Qt::LeftButton);
        closed = !sheet->isVisible();
        if (!closed) sheet->reject();
    });
    EXPECT_EQ(shown, (std::vector<std::string>{schema::GetTranslatedText("IDNewMessagePasswordPage03"),
                                               schema::GetTranslatedText("IDMsgPasswordPage_cpp5")}));
    ASSERT_TRUE(closed);
    ASSERT_NO_FATAL_FAILURE(Apply());
    std::unique_ptr<customservice::CCustomServiceEditor> flow = UnitFlow();
    ASSERT_NE(flow, nullptr);
    const CFunction* back = flow->FindNode(password);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_rows[0].password, "4711");
    EXPECT_EQ(back->m_rows[0].operation, Op(2));
    EXPECT_EQ(back->m_rows[1].operation, Op(3));
    EXPECT_EQ(back->m_rows[1].parameter, "0123");
}

// A menu node edited as a user does: a key to another service, a key ticked
// without an operation (the unit keeps no such key: it is drawn out of use
// at once), the no-input reaction left as it was. After Apply the unit gives
// back exactly that: no key invented or lost, the reaction unchanged.
TEST_F(CallFlowPagesInProcess, AMenuNodeComesBackFromTheUnitAsItWasApplied) {
    ASSERT_NO_FATAL_FAILURE(ShowCustomServices());
    const int menu = FirstOfKind(customservice::kNodeMenu);
    const int day = FirstOfKind(customservice::kNodeDay);
    ASSERT_NE(menu, 0);
    ASSERT_NE(day, 0);
    constexpr int kKey0 = 0, kKeyStar = 10, kNonePos = 15;
    const auto* before = dynamic_cast<const customservice::CMenuTransferFunction*>(Canvas().FindNode(menu));
    ASSERT_NE(before, nullptr);
    const std::string reaction = before->m_noInputOperation;
    EditNode(menu, [&](CallFlowNodePage* p, QDialog* sheet) {
        controls::CGridListCtrl* grid = p->operationGrid();
        for (int row = 0; row < grid->Grid()->GetItemCount(); ++row) gridkeys::Tick(grid, row, false);
        gridkeys::Tick(grid, kKey0, true);
        gridkeys::Choose(grid, kKey0, p->OperationColumn(), QString::fromStdString(Op(6)));
        gridkeys::Type(grid, kKey0, p->ValueColumn(), QString::number(day));
        gridkeys::Tick(grid, kKeyStar, true);
        gridkeys::Choose(grid, kKeyStar, p->OperationColumn(), QString::fromStdString(Op(kNonePos)));
        Grab(sheet, "menu_page_round_trip");
        QTest::mouseClick(static_cast<radurad::CVMPropertySheet*>(sheet)->button(radurad::sheet_button::kOk),
                          Qt::LeftButton);
    });
    ASSERT_NO_FATAL_FAILURE(Apply());
    const CFunction* shown = Canvas().FindNode(menu);
    ASSERT_NE(shown, nullptr);
    std::unique_ptr<customservice::CCustomServiceEditor> flow = UnitFlow();
    ASSERT_NE(flow, nullptr);
    const auto* back = dynamic_cast<const customservice::CMenuTransferFunction*>(flow->FindNode(menu));
    ASSERT_NE(back, nullptr);
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        // Key * stays ticked in the drawing without an operation; the unit
        // keeps only the key with one.
        EXPECT_EQ(shown->m_entries[static_cast<size_t>(k)].shown != 0, k == kKey0 || k == kKeyStar);
        EXPECT_EQ(back->m_entries[static_cast<size_t>(k)].shown != 0, k == kKey0);
        // The key's label as the page wrote it is the one the unit gives back.
        EXPECT_EQ(back->m_entries[static_cast<size_t>(k)].label, shown->m_entries[static_cast<size_t>(k)].label);
    }
    EXPECT_EQ(shown->m_entries[kKey0].label, "0:" + Op(6) + ":" + std::to_string(day));
    EXPECT_TRUE(back->m_entries[kKey0].linked);
    EXPECT_EQ(back->m_entries[kKey0].target, day);
    EXPECT_EQ(back->m_noInputOperation, reaction);
    EXPECT_EQ(back->m_entries[12].label, shown->m_entries[12].label);
}

// Each kind of node has a page class of its own, which both ways of opening
// a node pick: a double click on the canvas (the canvas's caption) and the
// tab's Edit button (the tab's caption).
TEST_F(CallFlowPagesInProcess, EachKindOpensItsOwnPageFromTheCanvasAndTheEditButton) {
    ASSERT_NO_FATAL_FAILURE(ShowCustomServices());
    using namespace customservice;
    struct Case {
        int kind;
        const char* className;
        bool (*isKind)(QObject*);
        const char* canvasCaption;
        const char* editCaption;
    };
    const Case cases[] = {
        {kNodeMenu, "customservice::CMenuAndTransferPage",
         [](QObject* o) { return qobject_cast<CMenuAndTransferPage*>(o) != nullptr; }, "IDMessageEditorWndCpp00",
         "IDMessageTabCustomServicePage_08"},
        {kNodeDate, "customservice::CDatePage", [](QObject* o) { return qobject_cast<CDatePage*>(o) != nullptr; },
         "IDMessageEditorWndCpp04", "IDMessageTabCustomServicePage_09"},
        {kNodeTime, "customservice::CTimePage", [](QObject* o) { return qobject_cast<CTimePage*>(o) != nullptr; },
         "IDMessageEditorWndCpp01", "IDMessageTabCustomServicePage_10"},
        {kNodeDay, "customservice::CDayPage", [](QObject* o) { return qobject_cast<CDayPage*>(o) != nullptr; },
         "IDMessageEditorWndCpp02", "IDMessageTabCustomServicePage_11"},
        {kNodePassword, "customservice::CPasswordPage",
         [](QObject* o) { return qobject_cast<CPasswordPage*>(o) != nullptr; }, "IDMessageEditorWndCpp03",
         "IDMessageTabCustomServicePage_12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        const int number = FirstOfKind(c.kind);
        ASSERT_NE(number, 0) << "the realistic unit has services of every kind";
        auto check = [&](const char* captionKey) {
            return [&, captionKey](CallFlowNodePage* p, QDialog* sheet) {
                EXPECT_TRUE(c.isKind(p));
                EXPECT_STREQ(p->metaObject()->className(), c.className);
                EXPECT_EQ(sheet->windowTitle().toStdString(),
                          schema::FormatTranslatedText(captionKey, {number}));
                EXPECT_EQ(p->periodGrid() != nullptr, c.kind == kNodeDate || c.kind == kNodeTime);
                sheet->reject();
            };
        };
        DoubleClickNode(number, check(c.canvasCaption));
        EditNode(number, check(c.editCaption));
    }
}

// A day node edited from the Edit button: its description and one day's
// operation reach the unit.
TEST_F(CallFlowPagesInProcess, ADayPagesRowsReachTheUnit) {
    ASSERT_NO_FATAL_FAILURE(ShowCustomServices());
    const int day = FirstOfKind(customservice::kNodeDay);
    ASSERT_NE(day, 0);
    constexpr int kRow = 6;
    const std::string before = Canvas().FindNode(day)->m_rows[kRow].operation;
    // An operation without a parameter that the row does not have yet (the
    // last of the list is "none").
    std::string chosen;
    for (int position = 0; position < 15 && chosen.empty(); ++position)
        if (const std::string op = Op(position);
            op != before && customservice::CNodePageLogic::ParameterLength(op, 4) == 0)
            chosen = op;
    ASSERT_FALSE(chosen.empty());
    EditNode(day, [&](CallFlowNodePage* p, QDialog* sheet) {
        ASSERT_NE(qobject_cast<customservice::CDayPage*>(p), nullptr);
        EXPECT_EQ(p->operationGrid()->Grid()->GetItemCount(), 8);
        // A letter the unit's code page lacks is refused, naming it; the
        // sheet stays open with the focus on the name.
        TypeByInputMethod(p->nameEdit(), QString::fromUtf16(u"\u0414\u043d\u0438"));
        AnswerBox(::controls::UnitCharacterRefusal(QChar(0x0414)), "IDOK");
        QTest::mouseClick(static_cast<radurad::CVMPropertySheet*>(sheet)->button(radurad::sheet_button::kOk),
                          Qt::LeftButton);
        ASSERT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->focusWidget(), p->nameEdit());
        // One it has ("€" is 0x80 there) is kept.
        TypeByInputMethod(p->nameEdit(), QString::fromUtf16(u"Weekdays \u20AC"));
        gridkeys::Tick(p->operationGrid(), kRow, true);
        gridkeys::Choose(p->operationGrid(), kRow, p->OperationColumn(), QString::fromStdString(chosen));
        EXPECT_TRUE(p->operationGrid()->Grid()->GetCellFlags(kRow, p->ValueColumn()) & controls::GCF_READONLY)
            << "an operation without a parameter locks the value";
        Grab(sheet, "day_page");
        sheet->accept();
    });
    ASSERT_NO_FATAL_FAILURE(Apply());
    std::unique_ptr<customservice::CCustomServiceEditor> flow = UnitFlow();
    ASSERT_NE(flow, nullptr);
    const CFunction* back = flow->FindNode(day);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_kind, customservice::kNodeDay);
    EXPECT_EQ(back->m_name, "Weekdays \x80");
    EXPECT_EQ(back->m_rows[kRow].operation, chosen);
    EXPECT_TRUE(back->m_entries[kRow].shown);
}

// Day rows typed as a user gives them: an outside number with a lower-case t
// and a comma is stored upper-cased and labelled row:operation:number; a
// go-to-service number followed by letters is read up to its last digit and
// kept as typed; an operation without a parameter labels the row
// row:operation. The unit holds them so.
TEST_F(CallFlowPagesInProcess, ADayPagesValuesAreStoredAndLabelledAsTyped) {
    ASSERT_NO_FATAL_FAILURE(ShowCustomServices());
    const int day = FirstOfKind(customservice::kNodeDay);
    ASSERT_NE(day, 0);
    int other = 0;
    for (const auto& node : Canvas().Nodes())
        if (node->m_number != day && other == 0) other = node->m_number;
    ASSERT_NE(other, 0);
    std::string plain;
    for (int position = 0; position < 15 && plain.empty(); ++position)
        if (customservice::CNodePageLogic::ParameterLength(Op(position), 4) == 0) plain = Op(position);
    struct Case {
        int row;
        std::string operation;
        std::string typed;
        std::string stored;
    };
    const Case cases[] = {
        {1, Op(3), "0123t,4", "0123T,4"},
        {2, Op(6), std::to_string(other) + "x", std::to_string(other) + "x"},
        {3, plain, "", ""},
    };
    std::vector<std::string> captions;
    EditNode(day, [&](CallFlowNodePage* p, QDialog* sheet) {
        for (const Case& c : cases) {
            gridkeys::Tick(p->operationGrid(), c.row, true);
            gridkeys::Choose(p->operationGrid(), c.row, p->OperationColumn(), QString::fromStdString(c.operation));
            if (!c.typed.empty())
                gridkeys::Type(p->operationGrid(), c.row, p->ValueColumn(), QString::fromStdString(c.typed));
        }
        QTest::mouseClick(static_cast<radurad::CVMPropertySheet*>(sheet)->button(radurad::sheet_button::kOk),
                          Qt::LeftButton);
        EXPECT_FALSE(sheet->isVisible());
        if (sheet->isVisible()) sheet->reject();
    });
    const CFunction* edited = Canvas().FindNode(day);
    ASSERT_NE(edited, nullptr);
    for (const Case& c : cases) {
        const customservice::FunctionEntry& entry = edited->m_entries[static_cast<std::size_t>(c.row)];
        std::string label = entry.caption + ":" + c.operation;
        if (!c.stored.empty()) label += ":" + c.stored;
        EXPECT_EQ(entry.label, label);
    }
    EXPECT_EQ(edited->m_entries[2].linked, 1);
    EXPECT_EQ(edited->m_entries[2].target, other);
    ASSERT_NO_FATAL_FAILURE(Apply());
    std::unique_ptr<customservice::CCustomServiceEditor> flow = UnitFlow();
    ASSERT_NE(flow, nullptr);
    const CFunction* back = flow->FindNode(day);
    ASSERT_NE(back, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_TRUE(back->m_entries[static_cast<std::size_t>(c.row)].shown);
        EXPECT_EQ(back->m_rows[static_cast<std::size_t>(c.row)].operation, c.operation);
        // The unit keeps a go-to-service number as a number.
        EXPECT_EQ(back->m_rows[static_cast<std::size_t>(c.row)].parameter,
                  c.row == 2 ? std::to_string(other) : c.stored);
    }
    EXPECT_EQ(back->m_entries[2].target, other);
}

// A transfer to an extension typed into a day row is checked as the
// validator checks extensions: a single digit (shorter than its range) and a
// leading zero are refused with its texts, the sheet staying open; an
// extension it accepts reaches the unit.
TEST_F(CallFlowPagesInProcess, ADayRowsExtensionIsCheckedAsTheValidatorChecksExtensions) {
    ASSERT_NO_FATAL_FAILURE(ShowCustomServices());
    const int day = FirstOfKind(customservice::kNodeDay);
    ASSERT_NE(day, 0);
    constexpr int kRow = 4;
    const std::string extension = Op(1);
    ASSERT_EQ(customservice::CNodePageLogic::ParameterLength(extension, 4), 5);
    const auto refusal = [](const std::string& typed) {
        const auto failure = GetValidateParams().CheckNoLeadingZero(typed, nullptr);
        return failure ? failure->text : std::string();
    };
    struct Case {
        const char* typed;
        std::string box;  // empty: accepted
    };
    const Case cases[] = {
        {"7", refusal("7")},
        {"012", schema::GetTranslatedText("IDLastErrValidateParams_cpp10")},
        {"204", ""},
    };
    EditNode(day, [&](CallFlowNodePage* p, QDialog* sheet) {
        auto* buttons = static_cast<radurad::CVMPropertySheet*>(sheet);
        gridkeys::Tick(p->operationGrid(), kRow, true);
        gridkeys::Choose(p->operationGrid(), kRow, p->OperationColumn(), QString::fromStdString(extension));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            gridkeys::Type(p->operationGrid(), kRow, p->ValueColumn(), QString::fromLatin1(c.typed));
            const size_t boxes = Boxes().size();
            if (!c.box.empty()) AnswerBox(c.box, "IDOK");
            QTest::mouseClick(buttons->button(radurad::sheet_button::kOk), Qt::LeftButton);
            if (c.box.empty()) {
                EXPECT_FALSE(sheet->isVisible());
                EXPECT_EQ(Boxes().size(), boxes);
            } else {
                ASSERT_TRUE(sheet->isVisible()) << "refused";
                ASSERT_EQ(Boxes().size(), boxes + 1);
                EXPECT_EQ(Boxes().back(), c.box);
            }
        }
        if (sheet->isVisible()) sheet->reject();
    });
    ASSERT_NO_FATAL_FAILURE(Apply());
    std::unique_ptr<customservice::CCustomServiceEditor> flow = UnitFlow();
    ASSERT_NE(flow, nullptr);
    const CFunction* back = flow->FindNode(day);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->m_entries[kRow].shown);
    EXPECT_EQ(back->m_rows[kRow].operation, extension);
    EXPECT_EQ(back->m_rows[kRow].parameter, "204");
}

// A time node's periods in their grid: the rest of the day has no times to
// edit; a period in use without times is refused on OK with its end cell's
// editor open; typed into the pickers, the times reach the unit.
TEST_F(CallFlowPagesInProcess, ATimePagesPeriodsAreCheckedAndReachTheUnit) {
    ASSERT_NO_FATAL_FAILURE(ShowCustomServices());
    const int time = FirstOfKind(customservice::kNodeTime);
    ASSERT_NE(time, 0);
    constexpr int kRow = 1;
    std::string chosen;
    for (int position = 0; position < 15 && chosen.empty(); ++position)
        if (customservice::CNodePageLogic::ParameterLength(Op(position), 4) == 0) chosen = Op(position);
    ASSERT_FALSE(chosen.empty());
    const std::string refusal = schema::GetTranslatedText("IDMsgTimePage_cpp8");
    EditNode(time, [&](CallFlowNodePage* p, QDialog* sheet) {
        controls::CGridListCtrl* periods = p->periodGrid();
        ASSERT_NE(periods, nullptr);
        controls::CGridModel& grid = *periods->Grid();
        ASSERT_EQ(grid.GetItemCount(), 6);
        for (int column : {2, 3}) EXPECT_TRUE(grid.GetCellFlags(5, column) & controls::GCF_READONLY);
        EXPECT_FALSE(grid.HasRowCheckBoxes());
        EXPECT_TRUE(p->operationGrid()->Grid()->HasRowCheckBoxes());

        gridkeys::Tick(p->operationGrid(), kRow, true);
        gridkeys::Choose(p->operationGrid(), kRow, p->OperationColumn(), QString::fromStdString(chosen));
        gridkeys::Type(periods, kRow, 1, "Lunch");
        gridkeys::ClearTime(periods, kRow, 2);
        gridkeys::ClearTime(periods, kRow, 3);
        EXPECT_EQ(grid.data(grid.index(kRow, 2)).toString().toStdString(), schema::GetTranslatedText("IDNotSet"));
        auto* ok = static_cast<radurad::CVMPropertySheet*>(sheet)->button(radurad::sheet_button::kOk);
        AnswerBox(refusal, "IDOK");
        QTest::mouseClick(ok, Qt::LeftButton);
        ASSERT_TRUE(sheet->isVisible());
        int row = -1, column = -1;
        grid.GetCurrentCell(&row, &column);
        EXPECT_EQ(row, kRow);
        EXPECT_EQ(column, 3);
        EXPECT_NE(periods->OpenEditor(), nullptr);
        gridkeys::TypeTime(periods, kRow, 2, "12:00");
        gridkeys::TypeTime(periods, kRow, 3, "13:30");
        // Sorted by name, the rows keep their periods.
        QHeaderView* header = periods->horizontalHeader();
        const int nameSection = grid.DisplayColumnOfModel(1);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(nameSection) + header->sectionSize(nameSection) / 2,
                                 header->height() / 2));
        ASSERT_NE(grid.GetRowOfItemId(kRow), kRow) << "the sort moved the rows";
        Grab(sheet, "time_page_periods");
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_FALSE(sheet->isVisible());
    });
    std::vector<std::string> boxes = Boxes();
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), refusal), 1);
    ASSERT_NO_FATAL_FAILURE(Apply());
    std::unique_ptr<customservice::CCustomServiceEditor> flow = UnitFlow();
    ASSERT_NE(flow, nullptr);
    const CFunction* back = flow->FindNode(time);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_rows[kRow].name, "Lunch");
    EXPECT_EQ(back->m_rows[kRow].from, "12:00");
    EXPECT_EQ(back->m_rows[kRow].to, "13:30");
    EXPECT_EQ(back->m_rows[kRow].operation, chosen);
}

// A time node's periods by the keyboard alone: Return on the service list
// opens the node's page (the Service Settings page stays); in the periods
// grid Return opens a time cell, Space gives a time that has none its value,
// the digits typed are the time and Return takes it. Clicking about the grid
// leaves its columns as they were, "To" whole in view; the times reach the
// unit.
TEST_F(CallFlowPagesInProcess, ATimePagesPeriodsAreTypedByTheKeyboard) {
    ASSERT_NO_FATAL_FAILURE(ShowCustomServices());
    const int time = FirstOfKind(customservice::kNodeTime);
    ASSERT_NE(time, 0);
    constexpr int kRow = 1;
    std::string chosen;
    for (int position = 0; position < 15 && chosen.empty(); ++position)
        if (customservice::CNodePageLogic::ParameterLength(Op(position), 4) == 0) chosen = Op(position);
    ASSERT_FALSE(chosen.empty());
    QTreeWidget* list = tab->serviceList();
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == QString::number(time)) row = list->topLevelItem(i);
    ASSERT_NE(row, nullptr);
    // The console's window has the keyboard, as on the user's desktop.
    list->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(list->window()));
    list->scrollToItem(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
    ASSERT_EQ(QApplication::focusWidget(), list);
    bool shown = false;
    OnNextModal([&](QWidget* w) {
        shown = true;
        auto* p = w->findChild<CallFlowNodePage*>();
        ASSERT_NE(p, nullptr);
        auto* sheet = static_cast<QDialog*>(w);
        sheet->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        controls::CGridListCtrl* periods = p->periodGrid();
        ASSERT_NE(periods, nullptr);
        controls::CGridModel& grid = *periods->Grid();
        QHeaderView* header = periods->horizontalHeader();
        auto widths = [&] {
            std::vector<int> out;
            for (int c = 0; c < header->count(); ++c) out.push_back(header->sectionSize(c));
            return out;
        };
        QApplication::processEvents();
        const std::vector<int> before = widths();
        const int sheetWidth = sheet->width();
        auto open = [&](int r, int column) -> QWidget* {
            if (QWidget* editor = periods->OpenEditor()) QTest::keyClick(editor, Qt::Key_Escape);
            const QModelIndex cell = grid.index(r, grid.DisplayColumnOfModel(column));
            QTest::mouseClick(periods->viewport(), Qt::LeftButton, {}, periods->visualRect(cell).center());
            QApplication::processEvents();
            QTest::keyClick(periods, Qt::Key_Return);
            return periods->OpenEditor();
        };
        // A time typed from the keyboard: the editor has the keys, Space
        // ticks a time without a value, the digits are the time.
        auto type = [&](int r, int column, const char* digits) {
            QWidget* editor = open(r, column);
            ASSERT_NE(editor, nullptr) << "no editor at " << r << "," << column;
            QWidget* focus = QApplication::focusWidget();
            ASSERT_TRUE(focus && (focus == editor || editor->isAncestorOf(focus)))
                << (focus ? focus->metaObject()->className() : "no focus");
            if (auto* box = qobject_cast<QCheckBox*>(focus); box && !box->isChecked()) {
                QTest::keyClick(box, Qt::Key_Space);
                focus = QApplication::focusWidget();
            }
            QTest::keyClicks(focus, QString::fromLatin1(digits));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            if (QWidget* next = periods->OpenEditor()) QTest::keyClick(next, Qt::Key_Escape);
        };
        gridkeys::Tick(p->operationGrid(), kRow, true);
        gridkeys::Choose(p->operationGrid(), kRow, p->OperationColumn(), QString::fromStdString(chosen));
        gridkeys::ClearTime(periods, kRow, 2);
        gridkeys::ClearTime(periods, kRow, 3);
        // The sheet has the keyboard again after the operation's list.
        sheet->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        type(kRow, 2, "0915");
        EXPECT_EQ(grid.GetCellText(kRow, 2), "09:15");
        type(kRow, 3, "1030");
        EXPECT_EQ(grid.GetCellText(kRow, 3), "10:30");
        // A time that has a value is typed over.
        type(kRow, 3, "1045");
        EXPECT_EQ(grid.GetCellText(kRow, 3), "10:45");
        // Clicks about the grid leave its columns and its sheet as they were.
        for (int round = 0; round < 4; ++round)
            for (int column : {1, 2, 3}) {
                open(0, column);
                QApplication::processEvents();
            }
        if (QWidget* editor = periods->OpenEditor()) QTest::keyClick(editor, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(widths(), before);
        EXPECT_EQ(sheet->width(), sheetWidth);
        const int to = grid.DisplayColumnOfModel(3);
        EXPECT_LE(header->sectionViewportPosition(to) + header->sectionSize(to), periods->viewport()->width())
            << "To is cut off";
        Grab(sheet, "time_page_typed_periods");
        QTest::mouseClick(static_cast<radurad::CVMPropertySheet*>(sheet)->button(radurad::sheet_button::kOk),
                          Qt::LeftButton);
        EXPECT_FALSE(sheet->isVisible());
        if (sheet->isVisible()) sheet->reject();
    });
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(shown) << "Return on the list opened no page";
    EXPECT_EQ(dynamic_cast<settingspages::ServiceSettingsPageWidget*>(CurrentPageWidget()), page)
        << "Return closed the Service Settings page";
    ASSERT_TRUE(page->isVisible());
    ASSERT_NO_FATAL_FAILURE(Apply());
    std::unique_ptr<customservice::CCustomServiceEditor> flow = UnitFlow();
    ASSERT_NE(flow, nullptr);
    const CFunction* back = flow->FindNode(time);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_rows[kRow].from, "09:15");
    EXPECT_EQ(back->m_rows[kRow].to, "10:45");
}

// A Time of Day page shows every cell's text whole ("Afternoon" in the
// periods' names, "Go to Custom Service" among the operations): each column
// is as wide as its texts, and the grids need no sideways scrolling.
TEST_F(CallFlowPagesInProcess, ATimePageShowsEveryCellsTextWhole) {
    ASSERT_NO_FATAL_FAILURE(ShowCustomServices());
    const int time = FirstOfKind(customservice::kNodeTime);
    ASSERT_NE(time, 0);
    EditNode(time, [&](CallFlowNodePage* p, QDialog* sheet) {
        QApplication::processEvents();
        std::vector<QString> texts;
        for (controls::CGridListCtrl* view : {p->periodGrid(), p->operationGrid()}) {
            ASSERT_NE(view, nullptr);
            const QAbstractItemModel* model = view->model();
            const QFontMetrics fm(view->font());
            for (int r = 0; r < model->rowCount(); ++r)
                for (int c = 0; c < model->columnCount(); ++c) {
                    const QModelIndex i = model->index(r, c);
                    const QString text = i.data(Qt::DisplayRole).toString();
                    if (text.isEmpty()) continue;
                    texts.push_back(text);
                    QStyleOptionViewItem option;
                    option.initFrom(view);
                    option.widget = view;
                    option.rect = view->visualRect(i);
                    option.font = view->font();
                    option.fontMetrics = fm;
                    const int need = view->itemDelegateForIndex(i)->sizeHint(option, i).width();
                    EXPECT_GE(view->columnWidth(c), std::max(need, fm.horizontalAdvance(text)))
                        << text.toStdString() << " in row " << r << " column " << c;
                }
            EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0) << view->objectName().toStdString();
        }
        for (const char* seen : {"Afternoon", "Go to Custom Service"})
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return t.contains(seen); }))
                << seen;
        Grab(sheet, "time_page_whole_texts");
        sheet->reject();
    });
}

// A name of 33 characters is refused first on every page, kept as typed. A
// name with "~" and a ticked row whose outside number is empty: the time,
// date and day pages refuse the name before any row is examined, the menu
// page its key rows first. Each refusal keeps the sheet open; after Cancel
// the unit holds the node as it was.
TEST_F(CallFlowPagesInProcess, TheNodePagesRefuseABadNameInTheirOrder) {
    ASSERT_NO_FATAL_FAILURE(ShowCustomServices());
    struct Case {
        int kind;
        const char* nameKey;
        const char* outsideLengthKey;
        bool nameFirst;
    };
    const Case cases[] = {
        {customservice::kNodeTime, "IDMsgTimePage_cpp1", "IDTimePage.cpp.355", true},
        {customservice::kNodeDate, "IDMsgDatePage_cpp1", "IDMessageDatePageCpp07", true},
        {customservice::kNodeDay, "IDMsgDayPage_cpp1", "IDMessageDayPageCpp03", true},
        {customservice::kNodeMenu, "IDMsgMenuAndTransferPage_cpp4", "IDMessageDatePageCpp07", false},
    };
    const std::unique_ptr<customservice::CCustomServiceEditor> before = UnitFlow();
    ASSERT_NE(before, nullptr);
    const std::string longName =
        ::text::FormatText("AFX_IDP_PARSE_STRING_SIZE", radurad::TS("STRINGTABLE", "AFX_IDP_PARSE_STRING_SIZE"), {32});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nameKey);
        const int number = FirstOfKind(c.kind);
        ASSERT_NE(number, 0);
        const std::string nameRefusal = schema::GetTranslatedText(c.nameKey);
        const std::string rowRefusal = schema::GetTranslatedText(c.outsideLengthKey);
        std::vector<std::string> shown;
        EditNode(number, [&](CallFlowNodePage* p, QDialog* sheet) {
            auto* sheetButtons = static_cast<radurad::CVMPropertySheet*>(sheet);
            gridkeys::Tick(p->operationGrid(), 0, true);
            gridkeys::Choose(p->operationGrid(), 0, p->OperationColumn(), QString::fromStdString(Op(3)));
            const size_t boxes = Boxes().size();
            // A name longer than the unit's 32 is kept as typed and refused
            // with the limit before anything else.
            Type(p->nameEdit(), QString(33, 'n'));
            EXPECT_EQ(p->nameEdit()->text().size(), 33) << "the name was cut";
            AnswerBox(longName, "IDOK");
            QTest::mouseClick(sheetButtons->button(radurad::sheet_button::kOk), Qt::LeftButton);
            ASSERT_TRUE(sheet->isVisible());
            EXPECT_EQ(sheet->focusWidget(), p->nameEdit());
            // The first refusal, then the other one once the first is mended.
            Type(p->nameEdit(), "A~B");
            AnswerBox(c.nameFirst ? nameRefusal : rowRefusal, "IDOK");
            QTest::mouseClick(sheetButtons->button(radurad::sheet_button::kOk), Qt::LeftButton);
            ASSERT_TRUE(sheet->isVisible());
            if (c.nameFirst) {
                EXPECT_EQ(sheet->focusWidget(), p->nameEdit()) << "the focus on the name";
                Type(p->nameEdit(), "Front desk");
            } else {
                gridkeys::Type(p->operationGrid(), 0, p->ValueColumn(), "0123");
            }
            AnswerBox(c.nameFirst ? rowRefusal : nameRefusal, "IDOK");
            QTest::mouseClick(sheetButtons->button(radurad::sheet_button::kOk), Qt::LeftButton);
            ASSERT_TRUE(sheet->isVisible());
            const std::vector<std::string> all = Boxes();
            shown.assign(all.begin() + static_cast<std::ptrdiff_t>(boxes), all.end());
            QTest::mouseClick(sheetButtons->button(radurad::sheet_button::kCancel), Qt::LeftButton);
            EXPECT_FALSE(sheet->isVisible());
        });
        const std::vector<std::string> expected = c.nameFirst
                                                      ? std::vector<std::string>{longName, nameRefusal, rowRefusal}
                                                      : std::vector<std::string>{longName, rowRefusal, nameRefusal};
        EXPECT_EQ(shown, expected);
    }
    ASSERT_NO_FATAL_FAILURE(Apply());
    const std::unique_ptr<customservice::CCustomServiceEditor> after = UnitFlow();
    ASSERT_NE(after, nullptr);
    for (const Case& c : cases) {
        const int number = FirstOfKind(c.kind);
        const CFunction* was = before->FindNode(number);
        const CFunction* is = after->FindNode(number);
        ASSERT_TRUE(was && is);
        EXPECT_EQ(is->m_name, was->m_name);
        EXPECT_EQ(is->m_entries[0].shown, was->m_entries[0].shown);
        EXPECT_EQ(is->m_entries[0].label, was->m_entries[0].label);
    }
}

// A date node's period picked in the date pickers reaches the unit as day
// and month.
TEST_F(CallFlowPagesInProcess, ADatePagesPeriodReachesTheUnit) {
    ASSERT_NO_FATAL_FAILURE(ShowCustomServices());
    const int date = FirstOfKind(customservice::kNodeDate);
    ASSERT_NE(date, 0);
    EditNode(date, [&](CallFlowNodePage* p, QDialog* sheet) {
        controls::CGridListCtrl* periods = p->periodGrid();
        ASSERT_NE(periods, nullptr);
        gridkeys::Tick(p->operationGrid(), 0, true);
        gridkeys::Type(periods, 0, 1, "Summer");
        gridkeys::PickDate(periods, 0, 2, 5, 7);
        gridkeys::PickDate(periods, 0, 3, 31, 8);
        auto* ok = static_cast<radurad::CVMPropertySheet*>(sheet)->button(radurad::sheet_button::kOk);
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_FALSE(sheet->isVisible());
        if (sheet->isVisible()) sheet->reject();
    });
    ASSERT_NO_FATAL_FAILURE(Apply());
    std::unique_ptr<customservice::CCustomServiceEditor> flow = UnitFlow();
    ASSERT_NE(flow, nullptr);
    const CFunction* back = flow->FindNode(date);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_rows[0].name, "Summer");
    int day = 0, month = 0;
    ASSERT_TRUE(customservice::ParseDayMonth(back->m_rows[0].from, day, month)) << back->m_rows[0].from;
    EXPECT_EQ(std::make_pair(day, month), std::make_pair(5, 7));
    ASSERT_TRUE(customservice::ParseDayMonth(back->m_rows[0].to, day, month)) << back->m_rows[0].to;
    EXPECT_EQ(std::make_pair(day, month), std::make_pair(31, 8));
}

TEST_F(CallFlowPagesInProcess, TheEditMenuCopiesPastesSelectsAndDeletesNodes) {
    ASSERT_NO_FATAL_FAILURE(ShowCustomServices());
    const std::size_t before = Canvas().Nodes().size();
    const int day = FirstOfKind(customservice::kNodeDay);
    ASSERT_NE(day, 0);
    int smallestFree = 1;
    while (Canvas().FindNode(smallestFree)) ++smallestFree;

    // Click the day node on the canvas.
    customservice::CallFlowCanvasWidget* canvas = tab->canvas();
    Canvas().ScrollToNode(day);
    canvas->Invalidate();
    const customservice::Rect box = Canvas().FindNode(day)->m_box;
    const customservice::Point at = Canvas().ToClient({box.left + 3, box.top + 3});
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(at.x, at.y));
    ASSERT_EQ(Canvas().Selection(), std::vector<int>{day});

    Window().UpdateCommandStates();
    EXPECT_TRUE(Window().action(radurad::cmd::kEditCopy)->isEnabled());
    EXPECT_FALSE(Window().action(radurad::cmd::kEditPaste)->isEnabled());
    Command(radurad::cmd::kEditCopy);
    Window().UpdateCommandStates();
    EXPECT_TRUE(Window().action(radurad::cmd::kEditPaste)->isEnabled());
    Command(radurad::cmd::kEditPaste);
    ASSERT_EQ(Canvas().Nodes().size(), before + 1);
    // The paste took the copies: Paste waits for the next Copy or Cut.
    Window().UpdateCommandStates();
    EXPECT_FALSE(Window().action(radurad::cmd::kEditPaste)->isEnabled());
    const CFunction* copy = Canvas().FindNode(smallestFree);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_kind, customservice::kNodeDay);
    EXPECT_EQ(copy->m_rows[0].operation, Canvas().FindNode(day)->m_rows[0].operation);
    EXPECT_EQ(Canvas().Selection(), std::vector<int>{smallestFree});
    Grab(tab, "edit_menu_paste");

    // The Edit menu neither undoes, selects all nor deletes on this tab: the
    // canvas's keys select all (Ctrl+A) and delete the selection (Delete).
    Window().UpdateCommandStates();
    for (uint32_t id : {radurad::cmd::kEditUndo, radurad::cmd::kEditSelectAll, radurad::cmd::kEditDelete})
        EXPECT_FALSE(Window().action(id)->isEnabled()) << id;
    EXPECT_TRUE(Window().action(radurad::cmd::kEditCut)->isEnabled());
    QTest::keyClick(canvas, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Canvas().Selection().size(), before + 1);
    Canvas().DeselectAll();
    Canvas().SelectNode(smallestFree, false);
    QTest::keyClick(canvas, Qt::Key_Delete);
    EXPECT_EQ(Canvas().FindNode(smallestFree), nullptr);
    Command(radurad::cmd::kEditCopy);  // nothing selected: nothing to do
    Command(radurad::cmd::kEditPaste);
    EXPECT_EQ(Canvas().Nodes().size(), before);  // the first paste took the copies
    // A second Copy by the keys on the canvas, and the day node is pasted once more.
    Canvas().ScrollToNode(day);
    canvas->Invalidate();
    const customservice::Point again = Canvas().ToClient({Canvas().FindNode(day)->m_box.left + 3,
                                                          Canvas().FindNode(day)->m_box.top + 3});
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(again.x, again.y));
    ASSERT_EQ(Canvas().Selection(), std::vector<int>{day});
    QTest::keyClick(canvas, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(canvas, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Canvas().Nodes().size(), before + 1);
    QTest::keyClick(canvas, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Canvas().Nodes().size(), before + 1);  // one paste per copy
    ASSERT_NO_FATAL_FAILURE(Apply());
    std::unique_ptr<customservice::CCustomServiceEditor> flow = UnitFlow();
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->Nodes().size(), before + 1);
    ASSERT_NE(flow->FindNode(smallestFree), nullptr);
    EXPECT_EQ(flow->FindNode(smallestFree)->m_kind, customservice::kNodeDay);

    // On every other sub-tab of the page the whole Edit menu is off, with a
    // node still selected on the canvas.
    Canvas().SelectNode(day, false);
    for (int other : {0, 1, 2}) {
        page->SubTabs()->ActivateTab(other);
        Window().UpdateCommandStates();
        for (uint32_t id : {radurad::cmd::kEditUndo, radurad::cmd::kEditCut, radurad::cmd::kEditCopy,
                            radurad::cmd::kEditPaste, radurad::cmd::kEditSelectAll, radurad::cmd::kEditDelete})
            EXPECT_FALSE(Window().action(id)->isEnabled()) << "sub-tab " << other << ": " << id;
    }
}

TEST_F(CallFlowPagesInProcess, TheFlowFollowsReplacedSettingsAndDeletedMailboxes) {
    ASSERT_NO_FATAL_FAILURE(ShowCustomServices());
    const std::size_t before = Canvas().Nodes().size();
    const int first = Canvas().Nodes().front()->m_number;
    Canvas().DeselectAll();
    Canvas().SelectNode(first, false);
    tab->Delete();
    ASSERT_EQ(Canvas().Nodes().size(), before - 1);
    // The page's settings replaced (a roll-back): the flow is drawn from them again.
    page->OnPageNotify(nullptr, 103, 0);
    EXPECT_EQ(Canvas().Nodes().size(), before);
    EXPECT_NE(Canvas().FindNode(first), nullptr);
    EXPECT_EQ(tab->serviceList()->topLevelItemCount(), static_cast<int>(before));

    // Deleted mailboxes reach the sub-tab through the page: no transfer names them any more.
    const std::string toMailbox = Op(0);
    std::string gone;
    for (const auto& node : Canvas().Nodes())
        for (const auto& e : node->m_entries) {
            const std::size_t at = e.label.find(":" + toMailbox + ":");
            if (e.shown && at != std::string::npos && gone.empty()) gone = e.label.substr(at + toMailbox.size() + 2);
        }
    ASSERT_FALSE(gone.empty()) << "the realistic flow sends callers to a mailbox";
    Document()->Groups().DeletedMailboxes() = {static_cast<uint32_t>(std::stoul(gone))};
    page->OnPageNotify(nullptr, 101, 0);
    for (const auto& node : Canvas().Nodes())
        for (const auto& e : node->m_entries)
            EXPECT_EQ(e.label.find(":" + toMailbox + ":" + gone), std::string::npos) << e.label;
    Document()->Groups().DeletedMailboxes().clear();
}

// A flow edited with the mouse and keys (two services placed, one linked to
// the other, the menu given a key on its page) and applied: the unit's
// records of every service the user did not touch, and its outside-number
// table, are byte for byte what the unit held before.
TEST_F(CallFlowPagesInProcess, AnEditedFlowLeavesTheUntouchedServicesByteForByte) {
    const std::optional<unitsim::Bytes> before5 = Unit().table(5);
    const std::optional<unitsim::Bytes> before15 = Unit().table(15);
    ASSERT_TRUE(before5 && before15);
    ASSERT_NO_FATAL_FAILURE(ShowCustomServices());
    std::vector<int> untouched;
    for (const auto& node : Canvas().Nodes()) untouched.push_back(node->m_number);
    ASSERT_FALSE(untouched.empty());

    customservice::CallFlowCanvasWidget* canvas = tab->canvas();
    Canvas().HScroll(customservice::CEditorWnd::Scroll::ThumbTrack, 2000);
    Canvas().VScroll(customservice::CEditorWnd::Scroll::ThumbTrack, 2000);
    canvas->Invalidate();
    auto place = [&](int kind, QPoint at) {
        QListWidget* kinds = tab->kindList();
        QTest::mouseClick(kinds->viewport(), Qt::LeftButton, {}, kinds->visualItemRect(kinds->item(kind)).center());
        QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
        return Canvas().Selection().empty() ? 0 : Canvas().Selection().back();
    };
    const int menu = place(customservice::kNodeMenu, {40, 40});
    const int day = place(customservice::kNodeDay, {320, 140});
    ASSERT_NE(menu, 0);
    ASSERT_NE(day, 0);
    ASSERT_NE(menu, day);

    // The menu's no-input entry linked to the day service by a drag.
    const CFunction* m = Canvas().FindNode(menu);
    const CFunction* d = Canvas().FindNode(day);
    ASSERT_TRUE(m->m_entries[12].shown);
    const customservice::Point a = Canvas().ToClient({m->m_entries[12].anchor.x - 2, m->m_entries[12].anchor.y});
    const customservice::Point b =
        Canvas().ToClient({(d->m_box.left + d->m_box.right) / 2, (d->m_box.top + d->m_box.bottom) / 2});
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(a.x, a.y));
    QTest::mouseMove(canvas, QPoint((a.x + b.x) / 2, (a.y + b.y) / 2));
    QTest::mouseMove(canvas, QPoint(b.x, b.y));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(b.x, b.y));
    ASSERT_EQ(Canvas().FindNode(menu)->m_entries[12].target, day);

    EditNode(menu, [&](CallFlowNodePage* p, QDialog* sheet) {
        controls::CGridListCtrl* grid = p->operationGrid();
        gridkeys::Tick(grid, 1, true);
        gridkeys::Choose(grid, 1, p->OperationColumn(), QString::fromStdString(Op(0)));
        gridkeys::Type(grid, 1, p->ValueColumn(), QStringLiteral("101"));
        QTest::mouseClick(static_cast<radurad::CVMPropertySheet*>(sheet)->button(radurad::sheet_button::kOk),
                          Qt::LeftButton);
    });
    ASSERT_NO_FATAL_FAILURE(Apply());

    const std::optional<unitsim::Bytes> after5 = Unit().table(5);
    const std::optional<unitsim::Bytes> after15 = Unit().table(15);
    ASSERT_TRUE(after5 && after15);
    ASSERT_EQ(after5->size(), before5->size());
    constexpr std::size_t kRecord = 188;  // one custom-service record
    for (int number : untouched) {
        const std::size_t at = kRecord * static_cast<std::size_t>(number - 1);
        for (std::size_t i = 0; i < kRecord; ++i)
            EXPECT_EQ((*after5)[at + i], (*before5)[at + i]) << "service " << number << " byte " << i;
    }
    EXPECT_TRUE(*after15 == *before15) << "the outside-number table changed";
    // The edit itself reached the unit.
    std::unique_ptr<customservice::CCustomServiceEditor> flow = UnitFlow();
    ASSERT_NE(flow, nullptr);
    ASSERT_NE(flow->FindNode(menu), nullptr);
    EXPECT_EQ(flow->FindNode(menu)->m_entries[12].target, day);
    EXPECT_EQ(flow->FindNode(menu)->m_entries[1].label, "1:" + Op(0) + ":101");
}

// The service list shows every service's number whole beside its kind's
// icon, two-digit numbers included (service 10 of the unit).
TEST_F(CallFlowPagesInProcess, TheServiceListShowsEveryNumberWhole) {
    ASSERT_NO_FATAL_FAILURE(ShowCustomServices());
    QTreeWidget* list = tab->serviceList();
    QApplication::processEvents();
    bool twoDigits = false;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QTreeWidgetItem* row = list->topLevelItem(r);
        const QModelIndex i = list->indexFromItem(row, 0);
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.widget = list;
        option.rect = list->visualRect(i);
        option.font = list->font();
        option.fontMetrics = QFontMetrics(list->font());
        option.decorationSize = list->iconSize().isValid() ? list->iconSize() : QSize(16, 16);
        option.features |= QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay;
        const int need = list->itemDelegateForIndex(i)->sizeHint(option, i).width();
        EXPECT_GE(list->columnWidth(0), need) << "service " << row->text(0).toStdString();
        twoDigits = twoDigits || row->text(0).size() >= 2;
    }
    EXPECT_TRUE(twoDigits) << "the unit has a service numbered 10 or more";
}

}  // namespace
