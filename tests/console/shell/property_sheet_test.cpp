/*
 * Drives property sheets the way users and owners do, by clicking their buttons and switching
 * pages, and checks what they show, which page they end on, how they close and what placement they
 * store. The shared fixture supplies the application, makes texts come out as their keys and
 * clears a registry key before each test, so results don't depend on language or on earlier runs.
 * Scripted pages answer the sheet's calls: a test sets a page's answer first and then acts on the
 * sheet. Modeless sheets delete themselves through posted events, which the tests have to deliver
 * by hand since no event loop is running there.
 */
#include "console/shell/qt/vm_property_sheet.h"

#include "console/common/sheet_placement.h"
#include "console/text/qt/qt_translate.h"
#include "test_support.h"

#include "platform/registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace radurad;

namespace {

// A page whose answers the test sets through public fields. The sheet reads them through the
// overrides at the moment it asks, so changing a field between two clicks changes the outcome of
// the second one.
class CountingPage : public CVMPropertyPage {
public:
    explicit CountingPage(const QString& title) : CVMPropertyPage(title) {}
    bool OnKillActive() override { return leave; }
    int OnWizardNext() override { return next; }
    bool OnApply() override {
        // Counted before the answer is given, so a refused apply counts as well. A count of 0
        // therefore means the sheet never asked this page.
        ++applied;
        return apply;
    }
    bool leave = true;
    bool apply = true;
    // The answer to Next: kDefaultMove leaves the choice to the sheet, an index such as 2 jumps to
    // that page, and -1 stays on the current one.
    int next = kDefaultMove;
    int applied = 0;
};

class console_shellPropertySheet : public testing::Test {
protected:
    static void SetUpTestSuite() { shelltest::App(); }
    void SetUp() override {
        // Texts become "[section]key", for example "[DIALOGS.WizardButtons]IDOK", so a test can
        // check which text was asked for without depending on a translation.
        shelltest::UseKeyEchoTexts();
        platform::RegKey::deleteKey(platform::RegRoot::CurrentUser, "Software\\Quorvella");
    }
    // Undoes the switch made in SetUp, so tests that run later in the same process get the
    // engine's texts again.
    void TearDown() override { shelltest::UseEngineTexts(); }
};

TEST_F(console_shellPropertySheet, SavedPlacementNeedsBothValuesWithTheirLengths) {
    const SheetRect current{1, 2, 3, 4};
    // Sixteen bytes, four 32-bit numbers with the low byte first: left 10, top 20, right 110,
    // bottom 220. The last two are edges, not a width and height.
    const std::vector<uint8_t> rect = {10, 0, 0, 0, 20, 0, 0, 0, 110, 0, 0, 0, 220, 0, 0, 0};
    const std::vector<uint8_t> on = {1, 0, 0, 0};
    struct Case {
        // nullopt stands for a value that isn't stored. One missing or wrongly sized value (15
        // bytes for the rectangle, 2 for the flag) discards the other too: the result is the
        // current rectangle, not maximised.
        std::optional<std::vector<uint8_t>> rect, maximized;
        SheetRect want;
        bool maximizedWant;
    } cases[] = {
        {rect, on, {10, 20, 110, 220}, true},
        {rect, std::vector<uint8_t>{0, 0, 0, 0}, {10, 20, 110, 220}, false},
        {std::nullopt, on, current, false},
        {rect, std::nullopt, current, false},
        {std::vector<uint8_t>(15, 1), on, current, false},
        {rect, std::vector<uint8_t>{1, 0}, current, false},
    };
    for (const Case& c : cases) {
        const SheetPlacement p = ParseSheetPlacement(c.rect, c.maximized, current);
        EXPECT_EQ(p.rect, c.want);
        EXPECT_EQ(p.maximized, c.maximizedWant);
    }

    // Saved under one caption, read under it; a minimised sheet keeps the
    // old rectangle but stores "not maximised".
    SaveSheetPlacement("Trace", SheetRect{5, 6, 305, 206}, true, false);
    EXPECT_EQ(LoadSheetPlacement("Trace", current).rect, (SheetRect{5, 6, 305, 206}));
    EXPECT_TRUE(LoadSheetPlacement("Trace", current).maximized);
    // The 1 by 1 rectangle must not replace the stored one, and the maximised flag passed as true
    // must still be stored as false, because the last argument says the sheet is minimised.
    SaveSheetPlacement("Trace", SheetRect{0, 0, 1, 1}, true, true);
    EXPECT_EQ(LoadSheetPlacement("Trace", current).rect, (SheetRect{5, 6, 305, 206}));
    EXPECT_FALSE(LoadSheetPlacement("Trace", current).maximized);
    // Nothing was saved under this caption, so the caller's rectangle comes back unchanged.
    EXPECT_EQ(LoadSheetPlacement("Other", current).rect, current);
}

TEST_F(console_shellPropertySheet, ModelessButtonsAndOffsets) {
    using namespace sheet_button;
    // The vectors are compared in order, so the sequence of the buttons is checked as well as
    // their presence.
    EXPECT_EQ(ModelessSheetButtons(0), (std::vector<int>{kOk, kCancel, kApply}));
    EXPECT_EQ(ModelessSheetButtons(kSheetHasHelp), (std::vector<int>{kOk, kCancel, kApply, kHelp}));
    EXPECT_EQ(ModelessSheetButtons(kSheetNoApplyNow), (std::vector<int>{kOk, kCancel}));
    // Three draws make one offset. The results fit a first draw that picks the sign and two more
    // taken modulo 101: 1, 250, 7 gives 48 and 7, since 250 - 202 = 48; 0, 100, 202 gives -100 and
    // 0. The six values are used up by the two calls below, so drawing more per call would run
    // past the end.
    std::vector<int> draws = {1, 250, 7, 0, 100, 202};
    size_t i = 0;
    auto rnd = [&] { return draws[i++]; };
    EXPECT_EQ(ModelessSheetOffset(rnd), (std::array<int, 2>{48, 7}));
    EXPECT_EQ(ModelessSheetOffset(rnd), (std::array<int, 2>{-100, -0}));
}

TEST_F(console_shellPropertySheet, AModalSheetShowsApplyOnlyWhenItsHeaderAllowsIt) {
    struct Case {
        uint32_t flags;
        bool apply;
    };
    // The help flag is included to show that it has no effect on Apply.
    for (const Case& c : {Case{0, true}, Case{kSheetNoApplyNow, false}, Case{kSheetHasHelp, true}}) {
        SCOPED_TRACE(c.flags);
        CVMPropertySheet sheet("Node");
        sheet.m_headerFlags = c.flags;
        sheet.AddPage(new CountingPage("P"));
        sheet.show();
        EXPECT_EQ(sheet.button(sheet_button::kApply)->isVisible(), c.apply);
        EXPECT_TRUE(sheet.button(sheet_button::kOk)->isVisible());
        EXPECT_TRUE(sheet.button(sheet_button::kCancel)->isVisible());
        sheet.reject();
    }
}

TEST_F(console_shellPropertySheet, PagesRefuseToBeLeftAndApplyStopsAtTheFirstRefusal) {
    CVMPropertySheet sheet("Settings");
    auto* a = new CountingPage("A");
    auto* b = new CountingPage("B");
    auto* c = new CountingPage("C");
    for (CountingPage* p : {a, b, c}) sheet.AddPage(p);
    sheet.show();
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(sheet.button(sheet_button::kOk)->text(), "[DIALOGS.WizardButtons]IDOK");
    // The active page is asked before it is left. Its refusal makes SetActivePage return false and
    // keeps index 0.
    a->leave = false;
    EXPECT_FALSE(sheet.SetActivePage(2));
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    a->leave = true;
    EXPECT_TRUE(sheet.SetActivePage(2));
    // The tab bar is looked up as a child widget to check that a page change made by code also
    // moves the visible tab, not just the sheet's own index.
    auto* tabs = sheet.findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->currentIndex(), 2);

    // OK applies the pages in the order they were added, although C is the active one here. A
    // accepts, B refuses, and C isn't asked, so its count stays 0 and the sheet stays open.
    b->apply = false;
    sheet.button(sheet_button::kOk)->click();
    EXPECT_TRUE(sheet.isVisible()) << "a page refused";
    EXPECT_EQ(a->applied, 1);
    EXPECT_EQ(c->applied, 0);
    b->apply = true;
    sheet.button(sheet_button::kOk)->click();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

TEST_F(console_shellPropertySheet, WizardPagesChooseTheirNextPage) {
    CVMPropertySheet wizard("Setup", nullptr, 0, CVMPropertySheet::Mode::Wizard);
    auto* a = new CountingPage("A");
    auto* b = new CountingPage("B");
    auto* c = new CountingPage("C");
    for (CountingPage* p : {a, b, c}) wizard.AddPage(p);
    wizard.show();
    // Answers are page indexes counted from 0, so 2 means C.
    a->next = 2;  // skips B
    wizard.button(sheet_button::kNext)->click();
    EXPECT_EQ(wizard.GetActiveIndex(), 2);
    // The wizard came from A straight to C, yet Back leads to B: it steps to the previous index
    // and doesn't retrace the pages visited.
    wizard.button(sheet_button::kBack)->click();
    EXPECT_EQ(wizard.GetActiveIndex(), 1) << "back goes to the page before in order";
    b->next = -1;
    wizard.button(sheet_button::kNext)->click();
    EXPECT_EQ(wizard.GetActiveIndex(), 1) << "the page stays";
    // With these bits Finish is shown and Next is hidden. WatchingPage passes 4 alone and also
    // expects Finish to be visible.
    wizard.SetWizardButtons(1 | 4);
    EXPECT_FALSE(wizard.button(sheet_button::kNext)->isVisible());
    EXPECT_TRUE(wizard.button(sheet_button::kFinish)->isVisible());
    EXPECT_EQ(wizard.button(sheet_button::kFinish)->text(), "[DIALOGS.WizardButtons]ID_FINISH");
}

TEST_F(console_shellPropertySheet, AModelessSheetTellsItsOwnerAndRemembersItsPlace) {
    std::vector<int> codes;
    // QPointer turns null when the sheet is destroyed, which lets the test observe the
    // self-deletion without touching a dangling pointer.
    QPointer<CVMPropertySheet> sheet = new CVMPropertySheet("Trace window");
    sheet->m_rememberPlacement = true;
    sheet->m_restorePosition = true;
    sheet->m_headerFlags = kSheetNoApplyNow;
    auto* page = new CountingPage("P");
    sheet->AddPage(page);
    sheet->ShowModeless([&codes](int code) { codes.push_back(code); }, [] { return 0; });
    EXPECT_FALSE(sheet->button(sheet_button::kApply)->isVisible());
    EXPECT_FALSE(sheet->button(sheet_button::kHelp)->isVisible());
    EXPECT_TRUE(sheet->button(sheet_button::kOk)->isVisible());
    // Set after showing, so the place to be saved is known whatever position the sheet opened at.
    sheet->setGeometry(40, 50, 700, 400);
    // The caption changed after construction: saved under the new text.
    sheet->setWindowTitle("Translated");
    sheet->button(sheet_button::kOk)->click();
    // The owner's callback runs twice for one click on OK, with 1 first and 0 after it; the order
    // is part of the check.
    EXPECT_EQ(codes, (std::vector<int>{1, 0}));
    // Deferred deletes wait for an event loop, and none runs here, so they are delivered
    // explicitly. The loop ends once the pointer is null, and after ten rounds at the latest, so a
    // sheet that stays alive fails the test instead of hanging it.
    for (int i = 0; i < 10 && sheet; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(sheet) << "a modeless sheet deletes itself";
    // The placement is stored as edges: 40 + 700 = 740 and 50 + 400 = 450.
    EXPECT_EQ(LoadSheetPlacement("Translated", SheetRect{}).rect, (SheetRect{40, 50, 740, 450}));
    EXPECT_EQ(LoadSheetPlacement("Trace window", SheetRect{}).rect, SheetRect{}) << "read under the old caption";
}

// The standard buttons are held still while the sheet puts its first page in
// place (the page may switch Back, Next and Finish then) and are given back
// as they were once that page is active, on a tabbed sheet and a wizard.
TEST_F(console_shellPropertySheet, StandardButtonsAreHeldWhileTheFirstPageIsPutInPlace) {
    // Records whether the buttons may repaint at the moment the sheet activates the page, a state
    // that is gone again by the time show() returns to the test.
    class WatchingPage : public CVMPropertyPage {
    public:
        explicit WatchingPage(CVMPropertySheet& sheet) : CVMPropertyPage("W"), m_sheet(sheet) {}
        bool OnSetActive() override {
            for (int id : {sheet_button::kOk, sheet_button::kCancel, sheet_button::kNext, sheet_button::kFinish})
                if (QAbstractButton* b = m_sheet.button(id)) painting.push_back(b->updatesEnabled());
            // Switches the buttons while they are held, so the test can tell whether releasing
            // them keeps this change or puts back the state from before it.
            if (m_sheet.button(sheet_button::kFinish)) m_sheet.SetWizardButtons(4);
            return true;
        }
        std::vector<bool> painting;

    private:
        // A plain reference, so the sheet has to exist before the page and stay alive for as long
        // as the page may be activated.
        CVMPropertySheet& m_sheet;
    };
    for (CVMPropertySheet::Mode mode : {CVMPropertySheet::Mode::Tabs, CVMPropertySheet::Mode::Wizard}) {
        CVMPropertySheet sheet("Held", nullptr, 0, mode);
        auto* page = new WatchingPage(sheet);
        sheet.AddPage(page);
        sheet.AddPage(new CountingPage("Second"));
        // Taken before the sheet is shown, to compare with afterwards: holding and releasing a
        // button must leave its font as it was.
        const QFont plain = sheet.button(sheet_button::kCancel)->font();
        sheet.show();
        // Without this check the loop below would pass on an empty list, that is, if the page had
        // never been activated or had found no buttons.
        ASSERT_FALSE(page->painting.empty());
        for (bool painting : page->painting) EXPECT_FALSE(painting) << "held while the first page is put in place";
        for (int id : {sheet_button::kOk, sheet_button::kCancel, sheet_button::kHelp, sheet_button::kBack,
                       sheet_button::kNext, sheet_button::kFinish}) {
            QAbstractButton* b = sheet.button(id);
            // Which buttons exist depends on the mode, so an absent one is skipped.
            if (!b) continue;
            EXPECT_TRUE(b->updatesEnabled()) << id;
            EXPECT_EQ(text::ControlIdOf(b), id);
        }
        EXPECT_EQ(sheet.button(sheet_button::kCancel)->font(), plain);
        if (mode == CVMPropertySheet::Mode::Wizard)
            EXPECT_TRUE(sheet.button(sheet_button::kFinish)->isVisible()) << "the page's switch is kept";
        // A later page change finds nothing held.
        EXPECT_TRUE(sheet.SetActivePage(1));
        EXPECT_TRUE(sheet.button(sheet_button::kCancel)->updatesEnabled());
    }
}

}  // namespace

namespace {

// A modal sheet gains the maximise button unless its styles say otherwise; a
// fixed-size sheet has no sizing, minimise or maximise; a modeless one keeps
// the styles it was made with.
TEST_F(console_shellPropertySheet, AModalSheetGainsTheMaximiseButtonItsStylesAsk) {
    constexpr uint32_t kBorderAndBoxes = CVMPropertySheet::kStyleThickFrame | CVMPropertySheet::kStyleMinimizeBox |
                                         CVMPropertySheet::kStyleMaximizeBox;
    // The first fields set up the sheet and the last three are what its window must offer. Two
    // rows ask for the maximise box and must not get it: the fixed-size sheet, because its size
    // can't change, and the modeless one, because the style changes aren't applied to it.
    struct Case {
        const char* name;
        bool modeless, fixed;
        uint32_t remove, add;
        bool maximize, minimize, sizable;
    } cases[] = {
        {"modal default", false, false, 0, CVMPropertySheet::kStyleMaximizeBox, true, false, true},
        {"modal without border and boxes", false, false, kBorderAndBoxes, 0, false, false, false},
        {"modal fixed size", false, true, 0, CVMPropertySheet::kStyleMaximizeBox, false, false, false},
        {"modal gaining the minimise box", false, false, 0, CVMPropertySheet::kStyleMinimizeBox, false, true, true},
        {"modeless", true, false, 0, CVMPropertySheet::kStyleMaximizeBox, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created on the heap because the two kinds end differently: the modeless sheet deletes
        // itself, the modal one is deleted below.
        QPointer<CVMPropertySheet> sheet = new CVMPropertySheet("Styles");
        sheet->m_fixedSize = c.fixed;
        sheet->m_stylesToRemove = c.remove;
        sheet->m_stylesToAdd = c.add;
        sheet->AddPage(new CountingPage("P"));
        // The modal check runs from a timer. If it didn't run, its expectations would be skipped
        // silently, so the flag is tested at the end.
        bool checked = false;
        const auto check = [&] {
            checked = true;
            EXPECT_TRUE(sheet->isVisible());
            EXPECT_EQ(sheet->windowFlags().testFlag(Qt::WindowMaximizeButtonHint), c.maximize);
            EXPECT_EQ(sheet->windowFlags().testFlag(Qt::WindowMinimizeButtonHint), c.minimize);
            EXPECT_EQ(sheet->isSizeGripEnabled(), c.sizable);
            // A window that can't be resized has equal minimum and maximum sizes.
            EXPECT_EQ(sheet->minimumSize() != sheet->maximumSize(), c.sizable);
            // Has to come last in the check: the click closes the sheet, which ends exec() or
            // starts the modeless sheet's deletion.
            QTest::mouseClick(sheet->button(sheet_button::kCancel), Qt::LeftButton);
        };
        if (c.modeless) {
            sheet->ShowModeless([](int) {}, [] { return 0; });
            check();
            for (int i = 0; i < 10 && sheet; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(sheet);
        } else {
            // Run as its users run it: modal, closed by the user's Cancel.
            QTimer::singleShot(0, sheet, check);
            // exec() blocks until the sheet closes, so the check must be queued beforehand. It
            // fires inside the dialog's own event loop, when the sheet is already visible.
            EXPECT_EQ(sheet->exec(), QDialog::Rejected);
            // exec() can put the modal attribute back to its earlier value on return, so a hidden
            // sheet is accepted too.
            EXPECT_TRUE(sheet->testAttribute(Qt::WA_ShowModal) || !sheet->isVisible());
            delete sheet;
        }
        EXPECT_TRUE(checked);
    }
}

}  // namespace
