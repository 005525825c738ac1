// The document's worker and progress runners, and parameter files: new,
// save, open, the atomic replacement and refused files.
#include "tests/console/document/doc_fixture.h"

#include "console/document/link_operations.h"
#include "console/document/core_raise.h"
#include "console/document/paths.h"
#include "console/text/text_format.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace doctest {
namespace {

using namespace radurad;

// Adds nothing to the shared fixture; the type of its own gives the worker tests a suite name
// apart from the parameter file tests, which derive from the same base.
class console_document_Worker : public DocTest {};

TEST_F(console_document_Worker, WorkItemsCloseTheirWindowAndFailuresShowAfterwards) {
    CRaduradDoc doc(Services());
    std::vector<int> order;
    // Makes the work item. The closure it returns copies n and fail, because the factory's
    // parameters are gone by the time the worker runs it, and refers to order, which the worker
    // then writes.
    auto item = [&order](int n, bool fail) {
        return [&order, n, fail](CRaduradDoc& d) {
            if (!CRaduradDoc::WaitForWindow(true, 5000)) return;
            CDocOperationScope scope(d, true);
            EXPECT_EQ(d.GetOperationState(), opstate::kFullProgress);
            order.push_back(n);
            if (fail) ThrowVMUserException("it failed");
            // Passed only by an item that did not throw. Item 1 dismisses its scope and the runner
            // answers kIdOk; item 2 leaves through the exception with the scope undismissed, and
            // its runner answers kIdCancel.
            scope.Dismiss();
        };
    };
    ASSERT_TRUE(doc.PostWork(item(1, false)));
    EXPECT_EQ(doc.RunFullProgress("one"), kIdOk);
    ASSERT_TRUE(doc.PostWork(item(2, true)));
    EXPECT_EQ(doc.RunFullProgress("two"), kIdCancel);
    // The failure text is shown after the window closed and before the
    // runner returns (its caller's own box comes after it), and only once.
    ASSERT_EQ(Frame(frame_msg::kShowMessage).size(), 1u);
    // The predicate is never true, so this pumps for the whole time and gives a repeated failure
    // text the chance to arrive before the messages are counted again.
    ui.PumpUntil([] { return false; }, 100);
    const auto shown = Frame(frame_msg::kShowMessage);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "it failed");
    EXPECT_FALSE(shown[0].windowOpen);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(doc.GetOperationState(), opstate::kNotConnected) << "no link: the guard sets 0";

    // The worker is held a moment between closing the window and handing
    // over its text: the runner still shows it before it returns.
    ASSERT_TRUE(doc.PostWork([](CRaduradDoc& d) {
        if (!CRaduradDoc::WaitForWindow(true, 5000)) return;
        { CDocOperationScope scope(d, true); }
        // The scope has ended at its closing brace, so the window may already be gone during this
        // sleep. A runner that returned as soon as the window closed would come back without the
        // second text.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ThrowVMUserException("it failed late");
    }));
    EXPECT_EQ(doc.RunFullProgress("three"), kIdCancel);
    // Nothing is pumped between the runner's return and this count, so the text must have been
    // delivered inside RunFullProgress.
    ASSERT_EQ(Frame(frame_msg::kShowMessage).size(), 2u);
    EXPECT_EQ(Frame(frame_msg::kShowMessage)[1].text, "it failed late");
}

// A failed item's text is posted with its document, which tells the main
// window when the text has nothing left to say: the frame has reported the
// lost link, or the document is gone. Other texts of the worker carry none.
TEST_F(console_document_Worker, PostedFailureCarriesItsDocument) {
    // Declared outside the block so that it outlives the document: the shared origin must still be
    // readable when it is asked about a document that has been destroyed.
    std::shared_ptr<const WorkFailureOrigin> origin;
    {
        CRaduradDoc doc(Services());
        ASSERT_TRUE(doc.PostWork([](CRaduradDoc&) { ThrowVMUserException("it failed"); }));
        ASSERT_TRUE(ui.PumpUntil([&] { return Frame(frame_msg::kShowMessage).size() == 1; }, 5000));
        // The text is looked up by the wparam of the recorded message, and the result is checked
        // here because the next line dereferences it.
        ASSERT_TRUE(ui.TakenText(Frame(frame_msg::kShowMessage)[0].wparam));
        const PostedText failure = *ui.TakenText(Frame(frame_msg::kShowMessage)[0].wparam);
        EXPECT_EQ(failure.text, "it failed");
        ASSERT_TRUE(failure.failureOf);
        origin = failure.failureOf;
        EXPECT_FALSE(origin->Gone());
        EXPECT_FALSE(origin->LinkLostReported());
        // The report is made on the document after the text was posted, yet the origin taken from
        // that text sees it. The two share state; the text does not hold a snapshot.
        doc.LinkLostReported();
        EXPECT_TRUE(origin->LinkLostReported());

        // A note sent by a running item uses the same frame message as a failure, so failureOf is
        // what tells the two apart.
        ASSERT_TRUE(doc.PostWork([](CRaduradDoc& d) { d.ShowWorkerMessage("a note", kMbInformation); }));
        ASSERT_TRUE(ui.PumpUntil([&] { return Frame(frame_msg::kShowMessage).size() == 2; }, 5000));
        ASSERT_TRUE(ui.TakenText(Frame(frame_msg::kShowMessage)[1].wparam));
        const PostedText note = *ui.TakenText(Frame(frame_msg::kShowMessage)[1].wparam);
        EXPECT_EQ(note.text, "a note");
        EXPECT_FALSE(note.failureOf);
    }
    EXPECT_TRUE(origin->Gone());
}

TEST_F(console_document_Worker, ItemsRunOneAfterTheOtherInPostingOrder) {
    CRaduradDoc doc(Services());
    std::vector<int> order;
    std::atomic<int> running{0};
    for (int n = 0; n < 3; ++n)
        doc.PostWork([&, n](CRaduradDoc&) {
            // fetch_add returns the value before the addition. An item that overlapped another
            // would find 1 here instead of 0.
            EXPECT_EQ(running.fetch_add(1), 0);
            // Keeps the item busy long enough for an overlap or a changed order to show.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            order.push_back(n);
            running.fetch_sub(1);
        });
    // The last item closes an information window.
    doc.PostWork([](CRaduradDoc& d) {
        if (!CRaduradDoc::WaitForWindow(false, 5000)) return;
        CDocOperationScope scope(d, false);
        scope.Dismiss();
    });
    // The runner ends when the fourth item closes the window. Since the items run in posting
    // order, the first three are done by then, and order can be read here without a lock.
    EXPECT_EQ(doc.RunInfoProgressWindow("wait"), kIdOk);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

// A stop signal ends the loops that would run the progress windows: an item
// that waits for its window, and one that comes to wait for one afterwards,
// go at once (not after the wait's time-out) and do none of their work.
TEST_F(console_document_Worker, AStopEndsTheWaitsForProgressWindows) {
    // The stop flag is static and would carry over into later tests. The destructor lifts it even
    // when an ASSERT returns early, and since lift is declared before doc, the document is
    // destroyed while the stop still holds.
    struct Lift {
        ~Lift() { CRaduradDoc::SetStopping(false); }
    } lift;
    CRaduradDoc doc(Services());
    std::atomic<int> entered{0}, ended{0}, worked{0};
    const auto item = [&](CRaduradDoc&) {
        ++entered;
        // No runner is started in this test, so no window comes up and a true answer would be
        // wrong; worked must stay at 0.
        if (CRaduradDoc::WaitForWindow(true)) ++worked;
        ++ended;
    };
    // Polls every 5 ms for at most 3 seconds and evaluates the predicate once more at the end, so
    // that a change during the last sleep still counts.
    const auto within = [](const std::function<bool()>& pred) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!pred() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return pred();
    };
    ASSERT_TRUE(doc.PostWorkUnderWindow(true, item));
    // The stop is raised after the first item has been entered; otherwise this case would turn
    // into the second one, an item that begins after the stop.
    ASSERT_TRUE(within([&] { return entered == 1; }));
    CRaduradDoc::SetStopping(true);
    EXPECT_TRUE(within([&] { return ended == 1; })) << "the waiting item did not go at the stop";
    ASSERT_TRUE(doc.PostWorkUnderWindow(true, item));
    EXPECT_TRUE(within([&] { return ended == 2; })) << "an item after the stop waited for its window";
    EXPECT_EQ(worked, 0);
}

TEST_F(console_document_Worker, RunnerWithoutAWindowFailsAtOnce) {
    DocumentServices s = Services();
    // No work is posted either, so a runner that tried to wait for a window would have nothing to
    // end it. It has to answer -1 at once.
    s.makeProgressView = nullptr;
    CRaduradDoc doc(s);
    EXPECT_EQ(doc.RunFullProgress("x"), -1);
}

class console_document_ParameterFile : public DocTest {};

TEST_F(console_document_ParameterFile, NewSaveOpenRoundTripsEveryByte) {
    CRaduradDoc doc(Services());
    ASSERT_TRUE(doc.OnNewDocument()) << (boxes.shown.empty() ? "" : boxes.shown[0]);
    EXPECT_EQ(doc.MailboxRecords().size(), 2u);
    const std::string path = folder + "/saved.bkp";
    ASSERT_TRUE(doc.OnSaveDocument(path));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type and keeps the nine permission bits; 0600 is read and write for
    // the owner and nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "parameter files hold passwords";
    const Bytes saved = ReadFile(path);
    // The new document is a copy of the default image, header included.
    EXPECT_EQ(saved, ReadFile(defaultImage));

    CRaduradDoc reopened(Services());
    ASSERT_TRUE(reopened.OnOpenDocument(path)) << (boxes.shown.empty() ? "" : boxes.shown[0]);
    EXPECT_EQ(reopened.PathName(), path);
    const std::string again = folder + "/again.bkp";
    // The second save starts from a document that was read from the first file, so equal bytes
    // show that opening loses nothing that saving writes.
    ASSERT_TRUE(reopened.OnSaveDocument(again));
    EXPECT_EQ(ReadFile(again), saved);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(console_document_ParameterFile, MailboxGapsCloseAndEmptySlotsGetTheTemplate) {
    Bytes image = MakeImage(1);
    // A second mailbox in slot 5.
    uint8_t* slot5 = image.data() + imagefile::SectionOffset(imagefile::kMailboxes) + 5 * imagefile::kMailboxRecordSize;
    // Slots 1 to 4 stay empty, so the file holds records 0 and 5. Opening closes the gap: slot 5
    // becomes index 1 of MailboxRecords, and the save puts it one record size behind the start of
    // the section.
    std::fill_n(slot5, imagefile::kMailboxRecordSize, 0x77);
    const std::string path = folder + "/gaps.bkp";
    WriteFile(path, image);
    CRaduradDoc doc(Services());
    ASSERT_TRUE(doc.OnOpenDocument(path));
    ASSERT_EQ(doc.MailboxRecords().size(), 2u);
    EXPECT_EQ(doc.MailboxRecords()[1][0], 0x77);
    ASSERT_TRUE(doc.OnSaveDocument(path));
    const Bytes saved = ReadFile(path);
    const size_t records = imagefile::SectionOffset(imagefile::kMailboxes);
    EXPECT_EQ(saved[records + imagefile::kMailboxRecordSize], 0x77) << "saved as record 1";
    // Record 1023 lies far behind the two mailboxes in use, so the save must have filled it from
    // the document's template record.
    EXPECT_TRUE(std::equal(doc.TemplateRecord().begin(), doc.TemplateRecord().end(),
                           saved.begin() + records + 1023 * imagefile::kMailboxRecordSize));
}

TEST_F(console_document_ParameterFile, DocumentWithoutHeaderWritesAVersionItCanRead) {
    CRaduradDoc doc(Services());
    ASSERT_TRUE(doc.OnNewDocument());
    doc.StoredHeader().fill(0xFF);  // as an automatic connection leaves it
    const std::string path = folder + "/fresh.bkp";
    ASSERT_TRUE(doc.OnSaveDocument(path));
    const Bytes saved = ReadFile(path);
    ASSERT_GE(saved.size(), 12u);
    EXPECT_EQ(std::string(saved.begin(), saved.begin() + 4), "VMBK");
    // The version byte follows the four letters of the signature. The filled header held 0xFF
    // here, so 101 was put in by the save itself, and opening the file again proves that it is
    // accepted.
    EXPECT_EQ(saved[4], 101);
    CRaduradDoc reopened(Services());
    EXPECT_TRUE(reopened.OnOpenDocument(path));
}

TEST_F(console_document_ParameterFile, FailedSaveLeavesTheOldFileAndNoTemporary) {
    const std::string path = folder + "/keep.bkp";
    const Bytes old = MakeImage(1);
    WriteFile(path, old);
    // No template record: the empty slots cannot be written.
    DocumentServices s = Services();
    CRaduradDoc doc(s);
    EXPECT_FALSE(doc.OnSaveDocument(path));
    ASSERT_TRUE(ui.PumpUntil([&] { return !Frame(frame_msg::kShowMessage).empty(); }, 5000));
    EXPECT_EQ(Frame(frame_msg::kShowMessage)[0].text,
              text::FormatTranslatedText("IDMessageraduraddoc3Cpp09", {T("IDMessageraduraddoc3Cpp01")}));
    // The save failed after it had begun, so the old bytes are still there only because the target
    // is replaced once the new content is complete.
    EXPECT_EQ(ReadFile(path), old);
    int files = 0;
    // rfind with position 0 tests for a prefix, so the sum counts keep.bkp itself and each name
    // that merely begins with it, as a temporary file beside the target would.
    for (auto& e : std::filesystem::directory_iterator(folder))
        files += e.path().filename().string().rfind("keep.bkp", 0) == 0;
    EXPECT_EQ(files, 1) << "the temporary file was left behind";
}

TEST_F(console_document_ParameterFile, DamagedOrForeignFilesAreRefused) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::string text;
    };
    Bytes shortened = MakeImage(1);
    // Cut 100 bytes into section 17: the header and the sections before it are whole, so the loss
    // shows up only while the sections are being read.
    shortened.resize(imagefile::SectionOffset(17) + 100);
    std::vector<Case> cases = {
        {"version 103", MakeImage(1, 103), T("IDExceptRadurad_cpp4")},
        {"foreign", Bytes(5000, 'x'), T("IDExceptRadurad_cpp2")},
        {"ends in section 17", shortened, T("IDMessageraduraddoc3Cpp12")},
    };
    for (const Case& c : cases) {
        const std::string path = folder + "/bad.bkp";
        WriteFile(path, c.bytes);
        CRaduradDoc doc(Services());
        {
            // Drops the messages of the case before under the fixture's lock. Left in place, an
            // old text would satisfy the wait below at once and be compared with this case's.
            std::lock_guard lk(lock);
            frame.clear();
        }
        EXPECT_FALSE(doc.OnOpenDocument(path)) << c.name;
        ASSERT_TRUE(ui.PumpUntil([&] { return !Frame(frame_msg::kShowMessage).empty(); }, 5000)) << c.name;
        EXPECT_EQ(Frame(frame_msg::kShowMessage)[0].text, c.text) << c.name;
        EXPECT_TRUE(doc.PathName().empty());
    }
}

TEST_F(console_document_ParameterFile, MissingDefaultImageRefusesNewAndOpen) {
    DocumentServices s = Services();
    s.defaultImagePath = folder + "/missing.adm";
    CRaduradDoc doc(s);
    EXPECT_FALSE(doc.OnNewDocument());
    // The file opened here is a good one. The refusal comes from the missing default image, which
    // opening needs as well as a new document does.
    EXPECT_FALSE(doc.OnOpenDocument(defaultImage));
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0], text::FormatTranslatedText("IDMsgraduraddoc3_cpp1", {s.defaultImagePath}));
    EXPECT_EQ(boxes.shown[1], "Cannot open default system parameters file:\n" + s.defaultImagePath);
}

// After a lost link the document's tool windows close first; only then does
// the main window hear 1037 and replace the document.
TEST_F(console_document_ParameterFile, LostLinkClosesTheToolWindowsBeforeTheFrameHearsOfIt) {
    CRaduradDoc plain(Services());
    plain.CloseToolWindows();
    ASSERT_TRUE(ui.PumpUntil([&] { return !Frame(frame_msg::kToolWindowsClosed).empty(); }, 5000));

    // Holds the completion callback, so the test plays the window layer and decides when the tool
    // windows count as closed.
    std::function<void()> pending;
    DocumentServices s = Services();
    s.closeToolWindows = [&](std::function<void()> done) { pending = std::move(done); };
    CRaduradDoc withWindows(s);
    {
        // The first document's message is still recorded; without this the check for an early
        // message would fail on it.
        std::lock_guard lk(lock);
        frame.clear();
    }
    withWindows.CloseToolWindows();
    ASSERT_TRUE(pending);
    ui.PumpUntil([] { return false; }, 50);
    EXPECT_TRUE(Frame(frame_msg::kToolWindowsClosed).empty()) << "1037 came before the windows were gone";
    pending();
    EXPECT_TRUE(ui.PumpUntil([&] { return !Frame(frame_msg::kToolWindowsClosed).empty(); }, 5000));
}

TEST(console_document_UnitModel, RememberedModelIsSlotSixOfTheValuesFile) {
    const std::string path = GetDataFilePath("PBXDefaults/ORVValues.esq");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::remove(path);
    EXPECT_EQ(RememberedUnitModel(), 0) << "no file";
    // Seven values of four bytes each. Slot 6 begins at 6 * 4 = 24 and ends at 28, so byte 24 is
    // its low byte and the file has exactly the length needed.
    Bytes values(28, 0);
    values[24] = 10;
    WriteFile(path, values);
    EXPECT_EQ(RememberedUnitModel(), 10);
    // At 27 bytes the last byte of slot 6 is missing. The answer must be 0, although the byte
    // holding the 10 is still in the file.
    WriteFile(path, Bytes(values.begin(), values.begin() + 27));
    EXPECT_EQ(RememberedUnitModel(), 0) << "a file too short for slot 6";
    std::filesystem::remove(path);
}

TEST(console_document_Names, DefaultFileNameCarriesTheLocalTime) {
    std::tm tm{};
    // tm_year counts from 1900 and tm_mon from 0, so 2 is March. With tm_isdst at -1 mktime works
    // out daylight saving itself, and the expected digits hold in whatever time zone the test
    // runs.
    tm.tm_year = 2008 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 3;
    tm.tm_hour = 14;
    tm.tm_min = 5;
    tm.tm_sec = 9;
    tm.tm_isdst = -1;
    EXPECT_EQ(CRaduradDoc::GetDefaultFileName(std::mktime(&tm)), "SystemParameters200_20080303140509");
}

}  // namespace
}  // namespace doctest
