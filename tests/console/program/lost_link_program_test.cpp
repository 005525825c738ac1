// The unit lost while the console reads it, in the real console on line with
// a simulated unit: killed during each table read of every page. Every time
// the console says the link is lost (once, after any failure of the read),
// goes off line and replaces the document.
#include "tests/support/qt_menus.h"
#include "tests/console/program/inprocess_console.h"
#include "console/common/shell_text.h"
#include "console/shell/view_logic.h"
#include "console/editors/mailboxes/qt/mbx_editor_widget.h"
#include "tools/unitsim/handlers_maintenance.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

namespace {

using radurad::T;

class LostLinkProgram : public programtest::InProcessConsole {
protected:
    // The lines go off line for a mailbox write.
    void PrepareUnit(unitsim::Simulator& unit) override { unitsim::installMaintenanceHandlers(unit); }

    // The READ commands in the unit's log.
    size_t TableReads() {
        size_t n = 0;
        for (const unitsim::TranscriptEntry& e : Unit().transcript())
            if (e.type == unitsim::kCommand && e.code() == unitsim::pa::Read) ++n;
        return n;
    }

    // Every box in front as it comes, whatever its order: its text is kept
    // and its Yes or OK is pressed (No to the offer to save the unsent
    // edits). A timer of its own answers them, so the windows the step
    // opens otherwise stay with the console's handlers.
    static void AnswerBoxInFront(std::vector<std::string>& texts, std::vector<QPointer<QMessageBox>>& answered) {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        for (const QPointer<QMessageBox>& b : answered)
            if (b == box) return;
        answered.emplace_back(box);
        texts.push_back(box->text().toStdString());
        const bool unsent = texts.back().rfind(T("IDMsgMainFrm_cppUnsent"), 0) == 0;
        for (QAbstractButton* b : box->buttons()) {
            const QMessageBox::ButtonRole role = box->buttonRole(b);
            if (unsent ? role == QMessageBox::NoRole : role == QMessageBox::AcceptRole || role == QMessageBox::YesRole) {
                QTimer::singleShot(0, b, [b] { QTest::mouseClick(b, Qt::LeftButton); });
                return;
            }
        }
        QTimer::singleShot(0, box, [box] { box->accept(); });
    }

    // The unit goes as the step runs: the console goes off line and says the
    // link is lost, once; a failure of the work item, if any, comes first.
    void ExpectLostLinkSaid(const std::function<void()>& step, bool offersUnsent) {
        std::vector<std::string> texts;
        std::vector<QPointer<QMessageBox>> answered;
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] { AnswerBoxInFront(texts, answered); });
        answer.start();
        // The view of the document as it was: a new document comes with a
        // view of its own, while its address may be the old one's again.
        const QPointer<radurad::ViewWidget> before = View();
        step();
        ASSERT_TRUE(WaitFor([&] { return Window().frame().GetConnectionState() != 0; }, 60000)) << [&] {
            std::string all;
            for (const std::string& t : texts) all += t + " | ";
            for (const unitsim::TranscriptEntry& e : Unit().transcript())
                if (e.type == unitsim::kCommand) all += std::to_string(e.code().value_or(99)) + " ";
            return all;
        }();
        const std::string lost = T("IDMsgMainFrm_cpp1");
        // Said, and the document replaced by a new one off line.
        ASSERT_TRUE(WaitFor([&] {
            return !QApplication::activeModalWidget() && std::count(texts.begin(), texts.end(), lost) >= 1 &&
                   Document() && !before;
        }, 30000)) << (texts.empty() ? std::string("no box") : "boxes: " + texts.front() + " ... " + texts.back());
        ASSERT_TRUE(WaitIdle());
        answer.stop();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), lost), 1);
        const auto at = std::find(texts.begin(), texts.end(), lost);
        size_t unsent = 0;
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            if (it->rfind(T("IDMsgMainFrm_cppUnsent"), 0) == 0) {
                ++unsent;
                EXPECT_GT(it, at) << "the unsent edits were offered before the lost link was said";
            } else if (it != at) {
                EXPECT_LT(it, at) << "a box after the lost link: " << *it;
            }
        }
        EXPECT_EQ(unsent, offersUnsent ? 1u : 0u) << [&] {
            std::string all;
            for (const std::string& t : texts) all += t + " | ";
            return all;
        }();
        EXPECT_EQ(Window().frame().GetConnectionState(), 1);
        Unit().setFaults({});
    }
};

// Each page's reads, the unit lost at each of them in turn.
TEST_F(LostLinkProgram, UnitLostDuringEveryTableReadOfEveryPageSaysSo) {
    const int32_t pages[] = {radurad::page::kMailboxes, radurad::page::kClassesOfService,
                             radurad::page::kPortsTrunks, radurad::page::kServiceSettings,
                             radurad::page::kSystemParameters, radurad::page::kHardware,
                             radurad::page::kSecurity};
    for (int32_t page : pages) {
        // How many tables the page reads on a fresh connection.
        Unit().clearTranscript();
        ASSERT_TRUE(ShowPage(page));
        ASSERT_TRUE(WaitIdle());
        const size_t reads = TableReads();
        for (size_t k = 1; k <= reads; ++k) {
            SCOPED_TRACE("page " + std::to_string(page) + ", read " + std::to_string(k) + " of " +
                         std::to_string(reads));
            RestartConsole();
            unitsim::Faults f;
            f.dropAtTableRead = static_cast<unsigned>(k);
            Unit().setFaults(f);
            ExpectLostLinkSaid([&] { Window().NavigateToPage(page); }, false);
            if (HasFatalFailure()) return;
        }
        RestartConsole();
    }
}

// Mailboxes added and applied, the unit lost at the first, a middle and the
// last mailbox's write.
TEST_F(LostLinkProgram, UnitLostDuringAnApplySaysSoAndOffersTheUnsentEdits) {
    constexpr int kAdded = 20;
    int first = 701;  // each round adds numbers of its own: the unit keeps those written before
    for (unsigned at : {1u, kAdded / 2u, unsigned(kAdded)}) {
        SCOPED_TRACE("lost at write " + std::to_string(at));
        const QString firstNumber = QString::number(first);
        first += 2 * kAdded;
        ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
        ASSERT_TRUE(WaitIdle());
        auto* page = qobject_cast<mailboxes::CMailboxEditorPageWidget*>(CurrentPageWidget());
        ASSERT_NE(page, nullptr);
        OnNextModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            QTest::keyClicks(dialog->findChild<QLineEdit*>("FirstNumber"), firstNumber);
            QTest::keyClicks(dialog->findChild<QLineEdit*>("Count"), QString::number(kAdded));
            dialog->findChild<QCheckBox*>("SameNumber")->setChecked(true);
            EXPECT_TRUE(testsupport::ClickDialogButton(dialog, QDialogButtonBox::AcceptRole));
        });
        QTest::mouseClick(page->AddRangeButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitIdle());
        unitsim::Faults f;
        f.dropAtTableWrite = at;
        Unit().setFaults(f);
        ExpectLostLinkSaid([&] { PressPageButton("ID_PAGE_APPLY"); }, true);
        if (HasFatalFailure()) return;
        RestartConsole();
    }
}

}  // namespace
