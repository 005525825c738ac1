// The unit lost while the console reads it, in the real console on line with
// a simulated unit: killed during each table read of every page. Every time
// the console says the link is lost (once, after any failure of the read),
// goes off line and replaces the document.
#include "tests/console/program/inprocess_console.h"
#include "console/common/shell_text.h"
#include "console/shell/view_logic.h"

#include <QMessageBox>

#include <string>
#include <vector>

namespace {

using radurad::T;

class LostLinkProgram : public programtest::InProcessConsole {
protected:
    // The READ commands in the unit's log.
    size_t TableReads() {
        size_t n = 0;
        for (const unitsim::TranscriptEntry& e : Unit().transcript())
            if (e.type == unitsim::kCommand && e.code() == unitsim::pa::Read) ++n;
        return n;
    }

    // Every box as it comes, whatever its order: its text is kept and its
    // Yes or OK is pressed (No to the offer to save the unsent edits).
    void AnswerEveryBox(std::vector<std::string>& texts, bool& stop) {
        m_texts = &texts;
        m_stop = &stop;
        OnNextModalThat(IsBox, [this](QWidget* w) { AnswerBoxAndNext(w); });
    }
    static bool IsBox(QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; }
    void AnswerBoxAndNext(QWidget* w) {
        if (!*m_stop) OnNextModalThat(IsBox, [this](QWidget* next) { AnswerBoxAndNext(next); });
        auto* box = qobject_cast<QMessageBox*>(w);
        m_texts->push_back(box->text().toStdString());
        const bool unsent = m_texts->back().rfind(T("IDMsgMainFrm_cppUnsent"), 0) == 0;
        for (QAbstractButton* b : box->buttons()) {
            const QMessageBox::ButtonRole role = box->buttonRole(b);
            if (unsent ? role == QMessageBox::NoRole : role == QMessageBox::AcceptRole || role == QMessageBox::YesRole) {
                b->click();
                return;
            }
        }
        box->accept();
    }
    std::vector<std::string>* m_texts = nullptr;
    bool* m_stop = nullptr;

    // The unit goes as the step runs: the console goes off line and says the
    // link is lost, once; a failure of the work item, if any, comes first.
    void ExpectLostLinkSaid(const std::function<void()>& step, bool offersUnsent) {
        std::vector<std::string> texts;
        bool stop = false;
        AnswerEveryBox(texts, stop);
        const radurad::CRaduradDoc* before = Document();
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
                   Document() && Document() != before;
        }, 30000)) << (texts.empty() ? std::string("no box") : "boxes: " + texts.front() + " ... " + texts.back());
        ASSERT_TRUE(WaitIdle());
        stop = true;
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

}  // namespace
