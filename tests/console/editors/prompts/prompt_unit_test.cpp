// The record and play dialogs' logic with the core's play/record engine and
// the document against the unit simulator over loopback: a call to an
// extension, recording, stopping and keeping a prompt, a recording the unit
// refuses, the caller hanging up, importing a wave file, and the document's
// stop, extension list and group prompt deletion.
#include "console/editors/prompts/play_logic.h"
#include "console/editors/prompts/prompt_block.h"
#include "console/editors/prompts/record_logic.h"
#include "console/document/table_groups.h"
#include "console/document/progress_dialogs.h"
#include "console/common/shell_text.h"
#include "core/engines/wave.h"
#include "console/text/text_format.h"
#include "tests/console/document/unitops_fixture.h"
#include "tools/unitsim/handlers_prompts.h"

#include <sndfile.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using namespace std::chrono_literals;
using prompts::CallState;
using radurad::T;

// The dialog's window on the test's user-interface thread: the information
// window is a loop that hands the core's play and record codes to the
// document (as the main frame does) until a code closes it.
class UnitView : public prompts::PromptDialogView {
public:
    // The document comes in as a reference to the fixture's raw pointer, so the view sees it
    // become null when the fixture clears it; Pump tests it before each delivery.
    UnitView(SPtr<ZAZEZIZUDIZuro>& core, radurad::CRaduradDoc*& doc, radurad::UiQueue& ui,
             doctest::AnsweringBoxes& boxes)
        : m_core(core), m_doc(doc), m_ui(ui), m_boxes(boxes) {}

    int Box(const std::string& text, uint32_t type) override { return m_boxes.Show(text, type); }
    // Returns 1 when the window was closed normally, and 2 when it was cancelled or when no code
    // closed it within five seconds. It runs on the calling thread, so the closing call has to
    // come from inside Pump.
    int RunInfoWindow(const std::string& text) override {
        infoTexts.push_back(text);
        m_closed = 0;
        // The closed flag is cleared before this signal and before pumping starts. Clearing it
        // later could wipe out a close that a pumped code had already made, and the loop would
        // then run into its timeout.
        radurad::g_InfoProgressDlg.InitialisedEvent().SetEvent();  // the window is up
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (m_closed == 0 && std::chrono::steady_clock::now() < end) Pump();
        // A timeout leaves the flag at 0, which falls into the cancel result here. A code that
        // never arrives therefore ends in a failed expectation and not in a hang.
        return m_closed == 1 ? 1 : 2;
    }
    void CloseInfoWindow(bool cancel) override { m_closed = cancel ? 2 : 1; }
    void Refresh() override {}
    bool PumpOnce() override {
        Pump();
        return true;
    }
    // Takes the core's codes to the document; true when one came.
    bool Pump() {
        bool any = false;
        // Empties the core's queue in one go; -1 means nothing is waiting. Several codes can reach
        // the document in a single pass, in the order the core gives them.
        for (int code; (code = m_core->GetNextNotification()) != -1;) {
            any = true;
            // Code 4 and the codes 8 to 21 go to the document. Other codes are taken off the queue
            // and dropped, yet still count towards the return value.
            if ((code == 4 || (code >= 8 && code <= 21)) && m_doc) m_doc->OnPlayRecordNotification(code);
        }
        // One turn of the user-interface queue follows the codes even when none came, so work
        // queued for this thread also moves on while a test waits.
        m_ui.PumpOne(5);
        return any;
    }
    // Pumps until the condition holds.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        // The condition is tested before the clock. One that already holds returns without
        // pumping, and one that became true during a late last pump still counts as success.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Pump();
        }
        return true;
    }

    std::vector<std::string> infoTexts;

private:
    // References to the fixture's own members, so the fixture has to outlive the view; TearDown
    // destroys the view first.
    SPtr<ZAZEZIZUDIZuro>& m_core;
    radurad::CRaduradDoc*& m_doc;
    radurad::UiQueue& m_ui;
    doctest::AnsweringBoxes& m_boxes;
    // 0 while the window is open, 1 after a normal close, 2 after a cancel.
    int m_closed = 0;
};

// Takes the data packets of an import, answering only the first two.
void HoldAfterTwoPackets(unitsim::Session& session, std::shared_ptr<int> packets) {
    // The handler serves one packet and then sets itself up again with the same counter. A packet
    // that is not data is declined before that step, so the chain is not renewed for it.
    session.expectNext([packets](unitsim::Session& s, const unitsim::Packet& p) {
        if (p.type != unitsim::kData) return false;  // the cancel's own handler answers it
        // The count goes up before the test, so packets 1 and 2 are answered and packet 3 is
        // counted without an answer. The sender then waits, which gives the test a fixed point at
        // which to cancel.
        if (++*packets <= 2) s.reply(unitsim::ap::PromptOk, {unitsim::pa::Import, 0});
        HoldAfterTwoPackets(s, packets);
        return true;
    });
}

// Joins the simulated unit's prompt handlers, a document and the view for the dialog logic. The
// tests click on the logic object, pump the view until the unit or the dialog reaches a state, and
// then compare what the unit received.
class PromptUnit : public doctest::UnitOpsTest {
protected:
    void SetUp() override {
        UnitOpsTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the code below would go on with a half-built fixture.
        if (HasFatalFailure()) return;
        prompts = unitsim::installPromptHandlers(sim, 8);
        radurad::DocumentServices services = Services();
        // The base factory is copied out first because the replacement calls it; calling through
        // the services member would make the function call itself.
        auto base = services.makeProgressView;
        services.makeProgressView = [this, base](bool full) {
            auto view = base(full);
            // The hook is read when a window is made and not when the factory is installed, so a
            // test can set it after SetUp. The cast relies on the base factory returning headless
            // views.
            if (full && onFullShown) static_cast<radurad::HeadlessProgressView*>(view.get())->onShown = onFullShown;
            return view;
        };
        // Built after the factory has been replaced, since the document receives the services
        // here. Access and view come later because they refer to the document.
        doc = std::make_unique<radurad::CRaduradDoc>(services);
        docPtr = doc.get();
        doc->SetOperationState(radurad::opstate::kIdle);
        access = prompts::MakeCoreAccess(*doc);
        view = std::make_unique<UnitView>(core, docPtr, ui, boxes);
        // The last extension is static and would otherwise carry over from one test into the next.
        prompts::CRecordChildLogic::LastExtension().clear();
    }
    // Takes things down in the reverse order of SetUp: the view and the access object go before
    // the document they use, and the base fixture with the core goes last.
    void TearDown() override {
        view.reset();
        access.reset();
        docPtr = nullptr;
        doc.reset();
        UnitOpsTest::TearDown();
    }

    // A record dialog for (kind, number) on a call to extension 201.
    std::unique_ptr<prompts::CRecordChildLogic> RecordDialogOnCall(uint32_t kind, uint32_t number) {
        // The dialog holds references to the access object and the view, so a test has to drop it
        // before TearDown; a local unique_ptr does that.
        auto logic = std::make_unique<prompts::CRecordChildLogic>(doc.get(), *access, *view);
        logic->Start();
        logic->m_promptKind = static_cast<int32_t>(kind);
        logic->m_promptNumber = static_cast<int32_t>(number);
        logic->m_extension = "201";
        logic->ClickConnect();
        // EXPECT and not ASSERT, because an ASSERT can be used only in a function returning void.
        // A failed call is reported here and the test carries on.
        EXPECT_EQ(logic->State(), CallState::CallUp);
        return logic;
    }

    // Writes half a second of silence in the given format into the test's folder and returns the
    // path.
    std::string WaveFile(const std::string& name, int format, int rate, int channels) {
        const std::string path = folder + "/" + name;
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = format;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(f, nullptr);
        // The buffer counts single samples while the write below counts frames. At 44100 Hz stereo
        // that is 44100 shorts for 22050 frames, and at 8000 Hz mono 4000 shorts for 4000 frames.
        std::vector<short> samples(static_cast<size_t>(rate * channels / 2), 0);
        if (f) {
            sf_writef_short(f, samples.data(), rate / 2);
            // Closing completes the header and flushes the data, so it has to happen before the
            // path is handed to an import.
            sf_close(f);
        }
        return path;
    }

    // Shares its name with the namespace. Before :: C++ looks up only namespaces, types and
    // templates, so prompts::CallState in a test still means the namespace while prompts->with
    // means this member.
    std::shared_ptr<unitsim::Prompts> prompts;
    // Runs when a full progress window has come up (user-interface thread).
    std::function<void()> onFullShown;
    std::unique_ptr<radurad::CRaduradDoc> doc;
    // Does not own the document; it exists so that the view can hold a reference to a plain
    // pointer.
    radurad::CRaduradDoc* docPtr = nullptr;
    std::unique_ptr<prompts::PlayRecordAccess> access;
    std::unique_ptr<UnitView> view;
};

TEST_F(PromptUnit, AGuidancePromptIsRecordedStoppedKeptAndReadBack) {
    auto logic = RecordDialogOnCall(16 + 1, 3);
    EXPECT_EQ(doc->UnitData().calledExtension, "201");
    logic->ClickRecord();
    // Waits until the unit itself is recording (activity 2; playing is 1). A stop sent earlier
    // could arrive before there was anything to stop.
    ASSERT_TRUE(view->PumpUntil([&] { return prompts->with([](auto& st) { return st.activity == 2; }); }));
    logic->ClickStop();
    ASSERT_TRUE(view->PumpUntil([&] { return logic->State() == CallState::CallUp; }));
    EXPECT_TRUE(logic->Unsaved());
    // OK is what keeps the recording. Until then it counts as unsaved, and afterwards the dialog
    // has the size the unit reports and the unit lists the pair 17 and 3 as kept.
    ASSERT_TRUE(logic->ApplyOnOK());
    EXPECT_FALSE(logic->Unsaved());
    EXPECT_EQ(logic->m_promptSize, unitsim::kRecordedPromptSize);
    EXPECT_EQ(prompts->with([](auto& st) { return st.kept; }), (std::vector<std::pair<uint32_t, uint32_t>>{{17, 3}}));
    logic.reset();
    // The call outlives the dialog; the next one starts on it and plays.
    auto next = std::make_unique<prompts::CRecordChildLogic>(doc.get(), *access, *view);
    next->Start();
    EXPECT_EQ(next->State(), CallState::CallUp);
    next->m_promptKind = 17;
    next->m_promptNumber = 3;
    next->ClickPlay();
    ASSERT_TRUE(view->PumpUntil([&] { return prompts->with([](auto& st) { return st.activity == 1; }); }));
    next->ClickStop();
    ASSERT_TRUE(view->PumpUntil([&] { return next->State() == CallState::CallUp; }));
    // The same button connects and hangs up, depending on the call state.
    next->ClickConnect();  // hang up
    EXPECT_EQ(next->State(), CallState::NoCall);
    EXPECT_TRUE(doc->UnitData().calledExtension.empty());
    next.reset();

    // The unit's prompt block now holds the new length.
    ASSERT_TRUE(doc->OpenPromptCustomization());
    // Read through the document's freshly opened prompt block and not from the dialog, so this
    // shows that the length was stored in the unit.
    EXPECT_EQ(prompts::PromptBlock(doc->UnitData().prompts.get()).Size(17, 3), unitsim::kRecordedPromptSize);
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(PromptUnit, ARecordingTheUnitRefusesEndsWithTheUnitsReason) {
    // The refusal is set before the dialog starts and covers the record action alone, so the call
    // itself still comes up.
    prompts->with([](auto& st) {
        st.refused.insert(unitsim::pa::Record);
        st.refusal = 42;
    });
    auto logic = RecordDialogOnCall(3, 5);
    logic->ClickRecord();
    // The refusal reaches the dialog as a code from the core, so the message box appears only
    // after pumping.
    ASSERT_TRUE(view->PumpUntil([&] { return !boxes.Texts().empty(); }));
    EXPECT_EQ(logic->State(), CallState::CallUp);
    EXPECT_FALSE(logic->RecordChecked());
    EXPECT_EQ(boxes.Texts().back(), T("IDMsgRecordChildDialog_cpp2") + "\n" +
                                        text::FormatTranslatedText("IDMsgRecordChildDialog_UnitReason", {42u}));
    // Nothing to keep: OK sends no DONE.
    ASSERT_TRUE(logic->ApplyOnOK());
    EXPECT_TRUE(Received(unitsim::pa::Done).empty());
}

TEST_F(PromptUnit, TheCallerHangingUpMidRecordingEndsTheCall) {
    auto logic = RecordDialogOnCall(3, 1);
    logic->ClickRecord();
    ASSERT_TRUE(view->PumpUntil([&] { return prompts->with([](auto& st) { return st.activity == 2; }); }));
    ASSERT_EQ(sim.sendPacket(unitsim::kCommand, unitsim::callerHangUpPayload()), 1u);
    // The hang-up starts at the unit, so no click leads to this state; the document has to pass
    // the news on to the open dialog.
    ASSERT_TRUE(view->PumpUntil([&] { return logic->State() == CallState::NoCall; }));
    EXPECT_FALSE(logic->RecordChecked());
    EXPECT_STREQ(logic->ConnectCaptionKey(), "IDS_CRecordChildDialog_cpp_Connect");
    EXPECT_TRUE(doc->UnitData().calledExtension.empty());
    // The message still names extension 201 although the document has already cleared its called
    // extension, so the number is taken before it is cleared.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{text::FormatTranslatedText("IDS_RaduradDoc_cpp_Call1", {"201"})});
    EXPECT_TRUE(logic->Controls().extension);
}

TEST_F(PromptUnit, SettingUpTheCallCanFail) {
    prompts->with([](auto& st) { st.refused.insert(unitsim::pa::Call); });
    // Built by hand because RecordDialogOnCall expects the call to come up.
    auto logic = std::make_unique<prompts::CRecordChildLogic>(doc.get(), *access, *view);
    logic->Start();
    logic->m_extension = "201";
    logic->ClickConnect();
    EXPECT_EQ(logic->State(), CallState::NoCall);
    ASSERT_FALSE(boxes.Texts().empty());
    // rfind from position 0 is a test for a prefix: the message has to begin with this text, and
    // whatever follows it is left open.
    EXPECT_EQ(boxes.Texts().back().rfind(T("IDMsgRecordChildDialog_cpp7"), 0), 0u);
}

TEST_F(PromptUnit, AWaveFileInTheUnitsFormatIsImportedAndAStereoFileIsRefused) {
    auto logic = std::make_unique<prompts::CRecordChildLogic>(doc.get(), *access, *view);
    logic->Start();
    logic->m_promptKind = 3;
    logic->m_promptNumber = 2;
    // A marker value. It has to survive the refused file and then be replaced by the real size
    // after the good one.
    logic->m_promptSize = 11;
    logic->m_source = 1;
    logic->m_waveFile = WaveFile("stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2);
    EXPECT_FALSE(logic->ApplyOnOK());
    // The refusal names the file's format and the one the unit takes.
    EXPECT_NE(boxes.Texts().back().find("16-bit PCM, 44100 Hz, stereo"), std::string::npos) << boxes.Texts().back();
    EXPECT_NE(boxes.Texts().back().find("IMA ADPCM, 8000 Hz, mono"), std::string::npos) << boxes.Texts().back();
    // The format is checked before anything is sent, so the unit saw no import at all.
    EXPECT_TRUE(Received(unitsim::pa::Import).empty());
    EXPECT_EQ(logic->m_promptSize, 11u);

    logic->m_waveFile = WaveFile("greeting.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 8000, 1);
    ASSERT_TRUE(logic->ApplyOnOK());
    const auto imports = Received(unitsim::pa::Import);
    ASSERT_EQ(imports.size(), 1u);
    // Word 1 of the import carries the prompt kind and word 2 its number.
    EXPECT_EQ(imports[0].word(1), 3u);
    EXPECT_EQ(imports[0].word(2), 2u);
    SPtr<CMultimediaEncoderDecoder> wave = core->GetMultimediaEncoderDecoder();
    ASSERT_TRUE(wave);
    EXPECT_EQ(logic->m_promptSize, wave->GetWaveDataSize(logic->m_waveFile.c_str()));
    EXPECT_GT(logic->m_promptSize, 0u);
}

TEST_F(PromptUnit, AnImportCanBeCancelled) {
    // The unit takes two packets and then holds back its answer.
    auto packets = std::make_shared<int>(0);
    // Replaces the import handler that SetUp installed: it still says it is ready, but stops
    // answering after two data packets.
    sim.setHandler(unitsim::pa::Import, [packets](unitsim::Session& s, const unitsim::Packet&) {
        s.reply(unitsim::ap::Ready);
        HoldAfterTwoPackets(s, packets);
    });
    std::thread canceller;
    onFullShown = [&] {
        // The cancel needs a thread of its own because ApplyOnOK below keeps the test's thread
        // busy until the import ends. The command itself is handed back through the queue, so that
        // it runs on the user-interface thread.
        canceller = std::thread([&] {
            // The third packet is the first without an answer, so from a count of 3 on the import
            // is under way and waiting.
            coretest::eventually([&] { return *packets >= 3; }, 30s);
            ui.Call([] { radurad::g_FullProgressDlg.OnCancelCommand(); });
        });
    };
    auto logic = std::make_unique<prompts::CRecordChildLogic>(doc.get(), *access, *view);
    logic->Start();
    logic->m_promptKind = 3;
    logic->m_promptNumber = 6;
    logic->m_promptSize = 99;
    logic->m_source = 1;
    logic->m_waveFile = WaveFile("long.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 8000, 1);
    EXPECT_FALSE(logic->ApplyOnOK());
    // Has to come before the thread object goes out of scope, as destroying a joinable std::thread
    // ends the program.
    canceller.join();
    EXPECT_EQ(Received(unitsim::pa::ImportCancel).size(), 1u);
    EXPECT_EQ(logic->m_promptSize, 99u);
}

TEST_F(PromptUnit, ThePlayDialogPlaysAGroupLabel) {
    // The unit reports the end of the prompt by itself, so no stop is clicked and the dialog has
    // to release its play button on that report.
    prompts->with([](auto& st) { st.playEndsAtOnce = true; });
    prompts::CPlayChildLogic logic(doc.get(), *access, *view);
    logic.m_promptKind = 5;
    logic.m_promptNumber = 4;
    logic.Start();
    logic.m_extension = "202";
    logic.ClickConnect();
    ASSERT_EQ(logic.State(), CallState::CallUp);
    logic.ClickPlay();
    ASSERT_TRUE(view->PumpUntil([&] { return logic.State() == CallState::CallUp && !logic.PlayChecked(); }));
    const auto plays = Received(unitsim::pa::Play);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].word(1), 5u);
    EXPECT_EQ(plays[0].word(2), 4u);
    logic.ClickConnect();
    EXPECT_EQ(logic.State(), CallState::NoCall);
}

TEST_F(PromptUnit, TheDocumentStopsAPromptAndReportsARefusal) {
    auto logic = RecordDialogOnCall(3, 1);
    logic->ClickPlay();
    ASSERT_TRUE(view->PumpUntil([&] { return prompts->with([](auto& st) { return st.activity == 1; }); }));
    // Stops through the document and not through the dialog's button. The second attempt is
    // refused by the unit and returns false, with the text going to the main frame instead of a
    // message box.
    EXPECT_TRUE(doc->StopPlayRecord());
    EXPECT_EQ(Received(unitsim::pa::Stop).size(), 1u);
    prompts->with([](auto& st) { st.refused.insert(unitsim::pa::Stop); });
    EXPECT_FALSE(doc->StopPlayRecord());
    EXPECT_EQ(FrameTexts(1).back(), T("IDExceptRaduradDoc2_cpp49"));
}

TEST_F(PromptUnit, GroupPromptsLeftByAGroupWriteAreDeletedUntilTheUnitRefuses) {
    // The third deletion is refused: 4 and 7 are deleted, 9 fails, and 12 is not tried.
    prompts->with([](auto& st) { st.refuseDeleteFrom = 3; });
    std::vector<int32_t> numbers{4, 7, 9, 12};
    // deletePrompts is a callable held in the group services, so it is checked for being set
    // before it is called.
    ASSERT_TRUE(doc->Groups().deletePrompts);
    EXPECT_FALSE(doc->Groups().deletePrompts(6, numbers));
    // Those deleted left the list: a retry deletes only the rest.
    EXPECT_EQ(numbers, (std::vector<int32_t>{9, 12}));
    prompts->with([](auto& st) { st.refuseDeleteFrom = 0; });
    EXPECT_TRUE(doc->Groups().deletePrompts(6, numbers));
    EXPECT_TRUE(numbers.empty());
    // Prompt 9 appears once, from the retry; the refused attempt left no entry, and 4 and 7 were
    // not deleted a second time.
    EXPECT_EQ(prompts->with([](auto& st) { return st.deletions; }),
              (std::vector<std::pair<uint32_t, uint32_t>>{{6, 4}, {6, 7}, {6, 9}, {6, 12}}));
}

TEST_F(PromptUnit, ExtensionsListEndsWithTheOperatorDayService) {
    std::vector<radurad::CallableExtension> list;
    doc->ListExtensions(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].description, radurad::TS("INCODE.OR.PROMPTS", "IDMessageraduraddoc2Cpp11"));
}

}  // namespace
