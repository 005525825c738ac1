// The prompt dialogs' and pages' logic without a window or the core: the
// record and play dialogs' states, controls and messages for every engine
// code, the length texts, the prompt block, the pages' rows, deletions and
// switch changes, the prompt wording files and the wave check.
#include "console/document/raduraddoc.h"
#include "console/editors/prompts/guidance_page_logic.h"
#include "console/editors/prompts/other_prompts_logic.h"
#include "console/editors/prompts/play_logic.h"
#include "console/editors/prompts/prompt_block.h"
#include "console/editors/prompts/record_logic.h"
#include "console/editors/prompts/wave_check.h"
#include "console/common/shell_text.h"
#include "console/shell/text_engine.h"
#include "console/text/multilanguage.h"
#include "console/text/text_lookup.h"
#include "console/text/text_format.h"
#include "tests/console/editors/prompts/fakes.h"
#include "tests/console/editors/support/editors_env.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

using namespace prompts;
using promptstest::FakeEngine;
using promptstest::FakeView;
using radurad::T;

// Makes a block in which no prompt is recorded and no switch is on: lengths and switch bits are
// zero. The word at offset 0 holds the number of prompts a guidance has, which the guidance page
// uses to build its child rows.
std::unique_ptr<PROMPTS_DATA> EmptyBlock(uint32_t promptCount) {
    auto block = std::make_unique<PROMPTS_DATA>();
    std::memset(block->data, 0, sizeof block->data);
    PromptBlock(block.get()).SetWord(0, promptCount);
    return block;
}

// The process id in the name keeps test programs that run at the same time apart. Inside one
// process the same name gives the same path, so tests remove their files when done.
std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + name)).string();
}

// Writes one second of silence with libsndfile in the given format.
std::string WriteWave(const std::string& name, int format, int rate, int channels) {
    const std::string path = TempPath(name);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
    // The check above reports a failed open but lets the function go on, so this return keeps the
    // null handle away from the calls below.
    if (!f) return path;
    // The buffer counts samples and the write call counts frames, one sample for each channel. At
    // 44100 Hz stereo that is 88200 samples for 44100 frames, one second either way.
    std::vector<short> samples(static_cast<size_t>(rate * channels), 0);
    sf_writef_short(f, samples.data(), rate);
    // The file must be closed before the path is returned: libsndfile completes the header at this
    // point, and the checks open the file by its path.
    sf_close(f);
    return path;
}

class PromptLogic : public ::testing::Test {
protected:
    void SetUp() override { editorstest::InstallTexts(); }
};

// ---------------------------------------------------------------- lengths and block

TEST_F(PromptLogic, LengthTextsAreComputedFromTheSize) {
    // The cases fit 1010 msec for 4096 bytes with the fraction dropped: 4055 * 1010 / 4096 is
    // 999.89 and shows 999, while 4056 gives 1000.14 and shows one second. Minutes are not turned
    // into hours. The largest size would overflow if the product were kept in 32 bits.
    const std::vector<std::pair<uint32_t, const char*>> cases = {
        {0, "00min 00sec 000msec"},       {1, "00min 00sec 000msec"},
        {4, "00min 00sec 000msec"},       {4055, "00min 00sec 999msec"},
        {4056, "00min 01sec 000msec"},    {4096, "00min 01sec 010msec"},
        {243326, "00min 59sec 999msec"},  {243327, "01min 00sec 000msec"},
        {1000000, "04min 06sec 582msec"}, {0xFFFFFFFFu, "17651min 01sec 759msec"},
    };
    for (const auto& [size, text] : cases) EXPECT_EQ(FormatPromptLength(size), text) << size;
}

// Fixes the block's byte layout, which is shared with the unit. Kinds 16 to 25 are the ten
// guidances, 8448 bytes apart after the first word; the other kinds follow from 84484, since 4 +
// 10 * 8448 is 84484.
TEST_F(PromptLogic, BlockWordsAndSwitchesSitWhereTheUnitPutsThem) {
    auto data = EmptyBlock(16);
    PromptBlock block(data.get());
    const std::vector<std::tuple<uint32_t, uint32_t, size_t>> places = {
        {16, 0, 4},
        {25, 2047, 4 + 9 * 8448 + 2047 * 4},
        {0, 0, 84484},
        {2, 9, 84492},
        {3, 31, 84496 + 124},
        {4, 100, 85024},
        {5, 19, 85028 + 76},
        {6, 0, 85108},
        {7, 199, 85188 + 796},
    };
    for (const auto& [kind, number, offset] : places) {
        // Writes by kind and number but reads back by byte offset first. Comparing only the setter
        // with the getter would miss an offset that is wrong in both.
        block.SetSize(kind, number, 1234 + kind);
        EXPECT_EQ(block.Word(offset), 1234 + kind) << kind << "/" << number;
        EXPECT_EQ(block.Size(kind, number), 1234 + kind);
    }
    // Numbers outside a kind's range have no word.
    for (auto [kind, number] : std::vector<std::pair<uint32_t, uint32_t>>{{3, 32}, {4, 101}, {5, 20}, {7, 200}, {8, 0}})
        EXPECT_FALSE(PromptBlock::SizeOffset(kind, number)) << kind << "/" << number;
    block.SetSwitch(2, 9, true);
    // The switch bits follow the 2048 length words of their guidance: 4 + 2048 * 4 is 8196.
    // Guidance 2 adds 2 * 8448, and prompt 9 is bit 1 of byte 1, hence the value 0x02.
    EXPECT_EQ(data->data[8196 + 2 * 8448 + 1], 0x02);
    EXPECT_TRUE(block.Switch(2, 9));
    block.SetSwitch(2, 9, false);
    EXPECT_FALSE(block.Switch(2, 9));
}

// ---------------------------------------------------------------- record dialog

struct RecordFixture {
    explicit RecordFixture(radurad::CRaduradDoc* doc = nullptr) : logic(doc, engine, view) {}
    void StartOnCall() {
        logic.Start();
        logic.m_promptKind = 16;
        logic.m_promptNumber = 3;
        logic.m_extension = "201";
        // The connect click waits inside the call for the unit's answer, so the answer has to be
        // arranged beforehand. The view runs this hook while the information box is up, and code
        // 10 reports that the call stands.
        view.duringInfo = [this] { logic.OnPlayRecordNotification(10); };
        logic.ClickConnect();
        // Cleared so that the next information box, such as the one shown while saving, does not
        // deliver another code 10.
        view.duringInfo = nullptr;
    }
    FakeEngine engine;
    FakeView view;
    CRecordChildLogic logic;
};

// Follows one whole session: connect, record, stop, save. The logic moves to Waiting when a stop
// is requested and leaves it when the unit answers; the list of requests at the end shows what
// reached the engine.
TEST_F(PromptLogic, RecordDialogConnectsRecordsStopsAndSaves) {
    RecordFixture f;
    f.StartOnCall();
    EXPECT_EQ(f.logic.State(), CallState::CallUp);
    EXPECT_STREQ(f.logic.ConnectCaptionKey(), "IDS_CRecordChildDialog_cpp_Disconnect");
    EXPECT_TRUE(f.engine.keepAlive);
    // Read through the class, not the object: the extension of the last call outlives the dialog
    // that made it.
    EXPECT_EQ(CRecordChildLogic::LastExtension(), "201");
    EXPECT_EQ(f.view.infoTexts.front(), text::FormatTranslatedText("IDS_CRecordChildDialog_cpp_Connecting", {"201"}));

    f.logic.ClickRecord();
    EXPECT_EQ(f.logic.State(), CallState::Recording);
    EXPECT_TRUE(f.logic.Unsaved());
    // A second click keeps the pressed button and sends nothing.
    f.logic.ClickRecord();
    EXPECT_TRUE(f.logic.RecordChecked());
    f.logic.OnPlayRecordNotification(4);
    EXPECT_EQ(f.logic.State(), CallState::Recording);
    RecordControls c = f.logic.Controls();
    EXPECT_TRUE(c.stop && c.record && !c.play && !c.extension && !c.source);

    // Until the unit answers with code 15 the state is Waiting and even the connect button is off,
    // so the user cannot hang up between the request and its answer.
    f.logic.ClickStop();
    EXPECT_EQ(f.logic.State(), CallState::Waiting);
    EXPECT_FALSE(f.logic.Controls().connect);
    f.logic.OnPlayRecordNotification(15);
    EXPECT_EQ(f.logic.State(), CallState::CallUp);
    EXPECT_TRUE(f.logic.Unsaved());  // a stopped recording is kept only by OK

    f.engine.recordedSize = 8192;
    // OK also waits inside the call. Code 16 arrives while the information box is up; afterwards
    // the recording counts as saved and its size is taken from the engine.
    f.view.duringInfo = [&] { f.logic.OnPlayRecordNotification(16); };
    EXPECT_TRUE(f.logic.ApplyOnOK());
    EXPECT_FALSE(f.logic.Unsaved());
    EXPECT_EQ(f.logic.m_promptSize, 8192u);
    // One "record" for two clicks on the button: the second click was swallowed while the
    // recording ran.
    EXPECT_EQ(f.engine.Requests(), (std::vector<std::string>{"connect 201", "record 16 3", "stop", "done"}));
    EXPECT_TRUE(f.view.boxes.empty());
}

// One row for each code and starting state. Codes 13 and 18 need two rows, because their outcome
// depends on whether the last action was a recording or a playback: code 13 shows a message after
// a recording and none after a playback.
TEST_F(PromptLogic, RecordDialogAnswersEveryEngineCode) {
    struct Case {
        int code;
        CallState before;
        // Tells the two ways into Waiting apart, by stopping a playback or by stopping a
        // recording. Code 18 uses it to return to Playing or to Recording.
        bool playedLast;
        CallState after;
        const char* message;  // nullptr: none
        int closed;           // 0 untouched, 1 OK, 2 Cancel
    };
    const std::vector<Case> cases = {
        {4, CallState::CallUp, false, CallState::Playing, nullptr, 0},
        {10, CallState::Waiting, false, CallState::CallUp, nullptr, 1},
        {11, CallState::Waiting, false, CallState::CallUp, "IDMsgRecordChildDialog_cpp8", 2},
        {12, CallState::Recording, false, CallState::NoCall, nullptr, 2},
        {13, CallState::Recording, false, CallState::CallUp, "IDMsgRecordChildDialog_cpp9", 0},
        {13, CallState::Playing, true, CallState::CallUp, nullptr, 0},
        {14, CallState::Playing, true, CallState::CallUp, "IDMsgRecordChildDialog_cpp11", 0},
        {15, CallState::Waiting, false, CallState::CallUp, nullptr, 0},
        {16, CallState::Waiting, false, CallState::CallUp, nullptr, 1},
        {17, CallState::Waiting, false, CallState::NoCall, nullptr, 1},
        {18, CallState::Waiting, true, CallState::Playing, "IDMsgRecordChildDialog_cpp12", 2},
        {18, CallState::Waiting, false, CallState::Recording, "IDMsgRecordChildDialog_cpp13", 2},
        {19, CallState::Waiting, false, CallState::CallUp, "IDMsgRecordChildDialog_cpp14", 2},
        {20, CallState::Waiting, false, CallState::CallUp, "IDMsgRecordChildDialog_cpp15", 2},
        {21, CallState::Waiting, false, CallState::NoCall, "IDMsgRecordChildDialog_cpp7", 2},
        {8, CallState::CallUp, false, CallState::CallUp, nullptr, 0},
        {9, CallState::CallUp, false, CallState::CallUp, nullptr, 0},
    };
    for (const Case& c : cases) {
        RecordFixture f;
        f.StartOnCall();
        // Bring the dialog into the state before the code.
        if (c.before == CallState::Recording || (c.before == CallState::Waiting && !c.playedLast))
            f.logic.ClickRecord();
        // The set-up uses the same clicks as a user, in this order, since Waiting is reached by
        // stopping something. For code 18 without playback that means record, stop, then the code,
        // which ends in Recording with the dialog's box cancelled.
        if (c.before == CallState::Playing || (c.before == CallState::Waiting && c.playedLast)) f.logic.ClickPlay();
        if (c.before == CallState::Waiting) f.logic.ClickStop();
        // Stops the test if the set-up missed its state; the checks below would then report on the
        // wrong starting point.
        ASSERT_EQ(f.logic.State(), c.before) << c.code;
        // Connecting has already closed a box with OK, so both records are reset and what is
        // checked next comes from the code alone.
        f.view.boxes.clear();
        f.view.closed = 0;
        f.logic.OnPlayRecordNotification(c.code);
        EXPECT_EQ(f.logic.State(), c.after) << c.code;
        EXPECT_EQ(f.view.closed, c.closed) << c.code;
        if (c.message) {
            ASSERT_EQ(f.view.boxes.size(), 1u) << c.code;
            EXPECT_EQ(f.view.boxes[0], T(c.message)) << c.code;
        } else {
            EXPECT_TRUE(f.view.boxes.empty()) << c.code;
        }
    }
}

TEST_F(PromptLogic, ARecordingTheUnitRefusesLeavesTheRecordingStateWithItsReason) {
    RecordFixture f;
    f.StartOnCall();
    f.logic.ClickRecord();
    // Set before the code arrives, since the logic asks for the reason while it handles code 14.
    // The reason is added to the usual message on a second line.
    f.engine.refusal = 23;
    f.logic.OnPlayRecordNotification(14);
    EXPECT_EQ(f.logic.State(), CallState::CallUp);
    EXPECT_FALSE(f.logic.RecordChecked());
    EXPECT_FALSE(f.logic.Unsaved());  // nothing was recorded: OK keeps nothing
    ASSERT_EQ(f.view.boxes.size(), 1u);
    EXPECT_EQ(f.view.boxes[0], T("IDMsgRecordChildDialog_cpp2") + "\n" +
                                   text::FormatTranslatedText("IDMsgRecordChildDialog_UnitReason", {23u}));
    // With nothing unsaved OK succeeds without a request, so the list below ends with the
    // recording that was refused and has no "done".
    EXPECT_TRUE(f.logic.ApplyOnOK());
    EXPECT_EQ(f.engine.Requests(), (std::vector<std::string>{"connect 201", "record 16 3"}));
}

// Makes one engine call fail at a time and checks the message and the state. A refused stop still
// ends in CallUp, a refused hang-up keeps the call, and a refused connect leaves no call.
TEST_F(PromptLogic, RequestsTheEngineRefusesShowTheirMessages) {
    struct Case {
        const char* what;
        std::function<void(RecordFixture&)> arrange;
        std::function<void(RecordFixture&)> act;
        const char* message;
        CallState after;
    };
    const std::vector<Case> cases = {
        {"connect",
         [](RecordFixture& f) {
             f.logic.m_extension = "201";
             f.engine.connectResult = 20;
         },
         [](RecordFixture& f) { f.logic.ClickConnect(); }, "IDMsgRecordChildDialog_cpp4", CallState::NoCall},
        {"record",
         [](RecordFixture& f) {
             f.StartOnCall();
             f.engine.recordResult = 20;
         },
         [](RecordFixture& f) { f.logic.ClickRecord(); }, "IDMsgRecordChildDialog_cpp2", CallState::CallUp},
        {"play",
         [](RecordFixture& f) {
             f.StartOnCall();
             f.engine.playResult = 20;
         },
         [](RecordFixture& f) { f.logic.ClickPlay(); }, "IDMsgRecordChildDialog_cpp11", CallState::CallUp},
        {"stop recording",
         [](RecordFixture& f) {
             f.StartOnCall();
             f.logic.ClickRecord();
             f.engine.stopResult = 21;
         },
         [](RecordFixture& f) { f.logic.ClickStop(); }, "IDMsgRecordChildDialog_cpp3", CallState::CallUp},
        {"stop playing",
         [](RecordFixture& f) {
             f.StartOnCall();
             f.logic.ClickPlay();
             f.engine.stopResult = 21;
         },
         [](RecordFixture& f) { f.logic.ClickStop(); }, "IDMsgRecordChildDialog_cpp18", CallState::CallUp},
        {"hang up",
         [](RecordFixture& f) {
             f.StartOnCall();
             f.engine.disconnectResult = 20;
         },
         [](RecordFixture& f) { f.logic.ClickConnect(); }, "IDMsgRecordChildDialog_cpp6", CallState::CallUp},
        {"save",
         [](RecordFixture& f) {
             f.StartOnCall();
             f.logic.ClickRecord();
             // Code 13 ends the recording and leaves it unsaved. Without an unsaved recording OK
             // would send nothing, and the failing save could not be reached.
             f.logic.OnPlayRecordNotification(13);
             f.view.boxes.clear();
             f.engine.doneResult = 20;
         },
         [](RecordFixture& f) { EXPECT_FALSE(f.logic.ApplyOnOK()); }, "IDMsgRecordChildDialog_cpp14",
         CallState::CallUp},
        {"empty extension",
         [](RecordFixture& f) {
             f.logic.Start();
             // Emptied after the start, so an extension the start may have filled in cannot hide
             // the case.
             f.logic.m_extension.clear();
         },
         [](RecordFixture& f) { f.logic.ClickConnect(); }, "IDMsgRecordChildDialog_cpp1", CallState::NoCall},
    };
    for (const Case& c : cases) {
        RecordFixture f;
        // Some rows, such as "connect", do not start the dialog themselves, so it is started here.
        // Rows that use StartOnCall start it a second time, which the logic has to accept.
        if (!f.logic.Registered()) f.logic.Start();
        c.arrange(f);
        f.view.boxes.clear();
        c.act(f);
        ASSERT_FALSE(f.view.boxes.empty()) << c.what;
        // Looks at the last box, because an action may show others before it, such as a question.
        EXPECT_EQ(f.view.boxes.back(), T(c.message)) << c.what;
        EXPECT_EQ(f.logic.State(), c.after) << c.what;
    }
}

TEST_F(PromptLogic, ExtensionsWithALeadingZeroAreRefused) {
    for (const auto& [extension, refused] : std::vector<std::pair<std::string, bool>>{{"012", true}, {"12", false}}) {
        RecordFixture f;
        f.logic.Start();
        f.logic.m_extension = extension;
        // No answer from the unit is arranged here, so the checks look at the focus and at whether
        // a request went out, not at the state after the click.
        f.logic.ClickConnect();
        EXPECT_EQ(f.view.focus, refused ? 1 : 0) << extension;
        EXPECT_EQ(f.engine.Requests().empty(), refused) << extension;
    }
}

// Three separate reasons, a link that is down, a running trace and a disabled dialog, must have
// the same effect. They are set before the start, because the start decides whether the engine is
// opened.
TEST_F(PromptLogic, ADisabledDialogOrALinkDownDisablesEverything) {
    for (int variant = 0; variant < 3; ++variant) {
        RecordFixture f;
        if (variant == 0) f.engine.link = false;
        if (variant == 1) f.engine.trace = true;
        if (variant == 2) f.logic.m_disabled = true;
        f.logic.Start();
        const RecordControls c = f.logic.Controls();
        EXPECT_FALSE(c.extension || c.connect || c.record || c.stop || c.play || c.waveFile || c.source) << variant;
        EXPECT_EQ(f.engine.opened, 0) << variant;
        // OK must still succeed, or a dialog that can do nothing could not be closed with it; it
        // does so without sending a request.
        EXPECT_TRUE(f.logic.ApplyOnOK()) << variant;
        EXPECT_TRUE(f.engine.Requests().empty()) << variant;
    }
}

TEST_F(PromptLogic, ADialogStartsOnTheCallTheDocumentKeeps) {
    // Declared outside the inner block so that it outlives the dialog, which lets the last check
    // see what the dialog leaves behind in it.
    radurad::CRaduradDoc doc{radurad::DocumentServices{}};
    // An extension kept here stands for a call that is still up. The dialog takes it over at the
    // start: it begins in CallUp and has nothing to connect.
    doc.UnitData().calledExtension = "305";
    {
        RecordFixture f(&doc);
        f.logic.Start();
        EXPECT_EQ(doc.UnitData().recordDialog, &f.logic);
        EXPECT_EQ(f.logic.State(), CallState::CallUp);
        EXPECT_EQ(f.logic.m_extension, "305");
        EXPECT_STREQ(f.logic.ConnectCaptionKey(), "IDS_CRecordChildDialog_cpp_Disconnect");
        EXPECT_TRUE(f.logic.KeepAliveForced());
        EXPECT_EQ(f.engine.opened, 1);
        // The unit ends the call: message 1032, then code 12.
        f.logic.OnCallEndedByUnit();
        EXPECT_EQ(f.logic.State(), CallState::NoCall);
        EXPECT_STREQ(f.logic.ConnectCaptionKey(), "IDS_CRecordChildDialog_cpp_Connect");
        // Undoes the start: the engine is closed and the keep-alive is switched off, so the
        // counter is back at 0.
        f.logic.Destroy();
        EXPECT_EQ(f.engine.opened, 0);
        EXPECT_FALSE(f.engine.keepAlive);
    }
    // The document points at the running dialog's logic. If the pointer were not cleared, it would
    // refer to an object that no longer exists.
    EXPECT_EQ(doc.UnitData().recordDialog, nullptr);
}

TEST_F(PromptLogic, PlayDisabledHoldsUntilTheUnitStartsAPrompt) {
    RecordFixture f;
    f.StartOnCall();
    f.logic.SetPlayDisabled(true);
    EXPECT_FALSE(f.logic.Controls().play);
    f.logic.ClickRecord();
    // Code 4, the unit starting, is what lifts the block. Play is also off while a recording runs,
    // so code 13 has to end it before the button can show the change.
    f.logic.OnPlayRecordNotification(4);
    f.logic.OnPlayRecordNotification(13);
    EXPECT_TRUE(f.logic.Controls().play);
}

TEST_F(PromptLogic, HangingUpWithAnUnsavedRecordingAsksFirst) {
    // Yes saves and keeps the call when the save fails; No hangs up at once.
    for (int answer : {6, 7}) {
        // The answers are 6 for Yes and 7 for No. With Yes the save is made to fail, so no hang-up
        // follows and the call stays; with No the hang-up goes out and code 17 from the hook
        // confirms it.
        RecordFixture f;
        f.StartOnCall();
        f.logic.ClickRecord();
        f.logic.OnPlayRecordNotification(13);
        f.view.boxes.clear();
        f.view.answers = {answer};
        f.engine.doneResult = answer == 6 ? 20 : 0;
        f.view.duringInfo = [&] { f.logic.OnPlayRecordNotification(17); };
        f.logic.ClickConnect();
        // The question has to be the first box. After Yes another may follow for the failed save,
        // so the last box would be the wrong one to look at.
        EXPECT_EQ(f.view.boxes.front(), T("IDMsgRecordChildDialog_cpp5"));
        EXPECT_EQ(f.logic.State(), answer == 6 ? CallState::CallUp : CallState::NoCall) << answer;
    }
}

TEST_F(PromptLogic, ImportNeedsAWaveFileInTheUnitsFormat) {
    const std::string stereo = WriteWave("stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2);
    RecordFixture f;
    f.StartOnCall();
    // Switches the source from the telephone to a wave file, which turns recording off and the
    // file field on. OK then checks the file before it sends anything.
    f.logic.m_source = 1;
    EXPECT_TRUE(f.logic.Controls().waveFile);
    EXPECT_FALSE(f.logic.Controls().record);
    EXPECT_FALSE(f.logic.ApplyOnOK());
    EXPECT_EQ(f.view.boxes.back(), T("IDMsgRecordChildDialog_cpp17"));
    f.logic.m_waveFile = stereo;
    EXPECT_FALSE(f.logic.ApplyOnOK());
    EXPECT_EQ(f.view.boxes.back(), WaveRefusalText(stereo));
    f.logic.m_waveFile = TempPath("missing.wav");
    EXPECT_FALSE(f.logic.ApplyOnOK());
    EXPECT_EQ(f.view.boxes.back(), T("IDExceptRaduradDoc_cpp70"));
    // The three refused imports, with no name, a wrong format and a missing file, leave nothing
    // but the connect request.
    EXPECT_EQ(f.engine.Requests(), std::vector<std::string>{"connect 201"});
    std::filesystem::remove(stereo);
}

TEST_F(PromptLogic, WaveCheckTakesOnlyMonoImaAdpcmAt8000) {
    struct Case {
        const char* name;
        int format, rate, channels;
        WaveCheck expected;
    };
    // Three rows differ from the accepted file in one property each: pcm8k in the coding, ima16k
    // in the rate, ima_stereo in the channels. A check that forgot one of them would let its row
    // through.
    const std::vector<Case> cases = {
        {"unit.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 8000, 1, WaveCheck::Accepted},
        {"stereo44.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, WaveCheck::WrongFormat},
        {"pcm8k.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, WaveCheck::WrongFormat},
        {"ima16k.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 16000, 1, WaveCheck::WrongFormat},
        {"ima_stereo.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 8000, 2, WaveCheck::WrongFormat},
        {"au.au", SF_FORMAT_AU | SF_FORMAT_PCM_16, 8000, 1, WaveCheck::WrongFormat},
    };
    for (const Case& c : cases) {
        const std::string path = WriteWave(c.name, c.format, c.rate, c.channels);
        EXPECT_EQ(CheckImportWave(path), c.expected) << c.name;
        std::filesystem::remove(path);
    }
    EXPECT_EQ(CheckImportWave(TempPath("none.wav")), WaveCheck::CannotOpen);
    const std::string text = TempPath("text.wav");
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the check reads it. It begins like a wave file but cannot be opened as one, and gets
    // the same result as a missing file.
    std::ofstream(text) << "RIFF but not really";
    EXPECT_EQ(CheckImportWave(text), WaveCheck::CannotOpen);
    std::filesystem::remove(text);
}

// The refusal says what is wrong with the file: a valid wave file of another
// format is named with the format the unit needs; a file that is no sound
// file, or another kind of sound file, is said to be no wave file.
TEST_F(PromptLogic, RefusedWaveFilesSayWhatTheUnitNeeds) {
    // The program's text engine, as the console starts it.
    text::SetMultilanguageMessageSink([](const std::string&) {});
    // The expected texts are written out in English here, not looked up by key, so the console's
    // real texts have to be loaded first; without them no comparison below would mean anything.
    ASSERT_TRUE(radurad::StartTextEngine());
    struct Case {
        const char* name;
        int format, rate, channels;  // 0: a text file under that name
        std::string expected;
    };
    const std::string needs = "The unit takes wave files in IMA ADPCM, 8000 Hz, mono";
    const std::vector<Case> cases = {
        {"unit.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 8000, 1, ""},
        {"pcm8k.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, "a wave file of 16-bit PCM, 8000 Hz, mono."},
        {"stereo44.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, "16-bit PCM, 44100 Hz, stereo."},
        {"ulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 8000, 1, "u-law, 8000 Hz, mono."},
        {"au.wav", SF_FORMAT_AU | SF_FORMAT_PCM_16, 8000, 1, "is not a wave file."},
        {"text.wav", 0, 0, 0, "is not a wave file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path;
        if (c.format) {
            path = WriteWave(c.name, c.format, c.rate, c.channels);
        } else {
            path = TempPath(c.name);
            std::ofstream(path) << "RIFF but not really";
        }
        const std::string text = WaveRefusalText(path);
        // An empty expectation stands for a file the unit takes, where the refusal must be exactly
        // empty. The other rows look for their words inside the whole message.
        if (c.expected.empty()) {
            EXPECT_EQ(text, "");
        } else {
            EXPECT_NE(text.find(c.expected), std::string::npos) << text;
            // A wave file of another format names what the unit needs.
            EXPECT_EQ(text.find(needs) != std::string::npos, c.expected.find("Hz") != std::string::npos) << text;
        }
        std::filesystem::remove(path);
    }
    // A missing file gets the message for a file that cannot be opened, not the one saying it is
    // no wave file, although the wave check gives the same result for both.
    EXPECT_EQ(WaveRefusalText(TempPath("none.wav")), radurad::T("IDExceptRaduradDoc_cpp70"));
}

// ---------------------------------------------------------------- play dialog

TEST_F(PromptLogic, PlayDialogPlaysOnTheCallAndKeepsPlayPressedAfterAnError) {
    FakeEngine engine;
    FakeView view;
    CPlayChildLogic logic(nullptr, engine, view);
    logic.m_promptKind = 5;
    logic.m_promptNumber = 7;
    logic.Start();
    logic.m_extension = "210";
    // The connect click waits for its answer inside the call, as in the record dialog. The hook
    // stays set afterwards, so code 10 would be repeated if another information box appeared.
    view.duringInfo = [&] { logic.OnPlayRecordNotification(10); };
    logic.ClickConnect();
    EXPECT_EQ(logic.State(), CallState::CallUp);
    EXPECT_STREQ(logic.ConnectCaptionKey(), "IDNewMessagePlayChildDialog00");
    logic.ClickPlay();
    logic.OnPlayRecordNotification(4);
    EXPECT_TRUE(logic.Controls().stop);
    // Playback failed: the call is up again and the message is shown, but the button stays pressed
    // until a playback ends with code 13.
    logic.OnPlayRecordNotification(14);
    EXPECT_EQ(logic.State(), CallState::CallUp);
    EXPECT_TRUE(logic.PlayChecked());
    EXPECT_EQ(view.boxes.back(), T("IDMsgPlayChildDialog_cpp6"));
    logic.ClickPlay();  // pressed: a click plays nothing new while it stays pressed...
    logic.OnPlayRecordNotification(13);
    EXPECT_FALSE(logic.PlayChecked());
    logic.ClickPlay();
    EXPECT_EQ(logic.State(), CallState::Playing);
    // Closing while it plays stops it and takes the unit's answer before
    // the dialog goes; the call stays up.
    int pumpedWhileWaiting = 0;
    view.duringPump = [&] {
        // The counter goes up only while the logic waits, because the state is tested first. The
        // answer comes on the second round, so closing must keep handling events until then; after
        // code 15 the state has changed and the count stays at 2.
        if (logic.State() == CallState::Waiting && ++pumpedWhileWaiting == 2) logic.OnPlayRecordNotification(15);
    };
    EXPECT_TRUE(logic.StopOnClose());
    EXPECT_EQ(pumpedWhileWaiting, 2);
    EXPECT_EQ(logic.State(), CallState::CallUp);
    // Three clicks on Play gave three requests, the one after the failed playback included.
    // Closing adds the stop but no hang-up, so the call remains.
    EXPECT_EQ(engine.Requests(), (std::vector<std::string>{"connect 210", "play 5 7", "play 5 7", "play 5 7", "stop"}));
}

// Both dialogs say that the prompt plays and, when the unit reports its end,
// that it has played to its end; a recording or a new call says neither.
TEST_F(PromptLogic, DialogsSayThatThePromptPlaysAndWhenItHasEnded) {
    FakeEngine engine;
    FakeView view;
    CPlayChildLogic play(nullptr, engine, view);
    play.m_promptKind = 5;
    play.m_promptNumber = 7;
    play.Start();
    play.m_extension = "210";
    view.duringInfo = [&] { play.OnPlayRecordNotification(10); };
    play.ClickConnect();
    EXPECT_EQ(play.PlayStatusText(), "");
    play.ClickPlay();
    play.OnPlayRecordNotification(4);
    EXPECT_EQ(play.PlayStatusText(), T("IDPromptPlaying"));
    play.OnPlayRecordNotification(13);
    EXPECT_EQ(play.PlayStatusText(), T("IDPromptPlayEnded"));
    play.ClickPlay();
    // The text comes back with the click, before the unit reports the start with code 4.
    EXPECT_EQ(play.PlayStatusText(), T("IDPromptPlaying")) << "played again";
    play.OnPlayRecordNotification(13);
    // The end of the call clears the text; otherwise the dialog would go on reporting the end of a
    // playback from a call that is gone.
    play.OnPlayRecordNotification(12);  // the call ended
    EXPECT_EQ(play.PlayStatusText(), "");

    RecordFixture f;
    f.StartOnCall();
    f.logic.ClickRecord();
    f.logic.OnPlayRecordNotification(4);
    EXPECT_EQ(f.logic.PlayStatusText(), T("IDPromptRecording")) << "recording";
    // The same code 13 ends recordings and playbacks, so the dialog must remember which of the two
    // was running. Here it was a recording and the text is empty.
    f.logic.OnPlayRecordNotification(13);
    EXPECT_EQ(f.logic.PlayStatusText(), "") << "a recording ended, not a playback";
    f.logic.ClickPlay();
    f.logic.OnPlayRecordNotification(4);
    EXPECT_EQ(f.logic.PlayStatusText(), T("IDPromptPlaying"));
    f.logic.OnPlayRecordNotification(13);
    EXPECT_EQ(f.logic.PlayStatusText(), T("IDPromptPlayEnded"));
}

// ---------------------------------------------------------------- system guidance page

TEST_F(PromptLogic, CustomServiceMenusShow101RowsTheLastForPrompt100) {
    auto data = EmptyBlock(16);
    PromptBlock(data.get()).SetSize(4, 100, 4096);
    // The first argument chooses the page: 0 shows the guidances, 1 the custom service menus and 2
    // a page of 32 rows. The row counts are fixed and do not depend on the block's prompt count.
    CSystemGuidanceLogic page(1, data.get());
    const std::vector<PromptRow> rows = page.Rows();
    ASSERT_EQ(rows.size(), 101u);
    EXPECT_EQ(rows.back().text, T("IDNewMessageSystemGuidancePage12"));
    EXPECT_EQ(rows.back().cells[0], "00min 01sec 010msec");
    // In a row reference the second number is the child, and -1 means the top row itself. The
    // prompt number is the row's index, 100, while the title counts from one and shows 101.
    const RecordRequest r = page.MakeRecordRequest({100, -1});
    EXPECT_EQ(r.kind, 4u);
    EXPECT_EQ(r.number, 100u);
    EXPECT_EQ(r.mode, 0);
    EXPECT_EQ(r.title, text::FormatTranslatedText("IDNewMessageSystemGuidancePage02", {101}));
    // Deleting needs a recorded prompt, so row 99 with length 0 is refused. The last argument
    // stands apart from the recording: with false even row 100 cannot be recorded.
    EXPECT_TRUE(page.CanDelete(RowRef{100, -1}, true));
    EXPECT_FALSE(page.CanDelete(RowRef{99, -1}, true));
    EXPECT_FALSE(page.CanRecord(RowRef{100, -1}, false));
    EXPECT_EQ(CSystemGuidanceLogic(2, data.get()).Rows().size(), 32u);
}

TEST_F(PromptLogic, GuidanceRowsHoldTheirPromptsSwitchesWordingAndLengths) {
    auto data = EmptyBlock(4);
    PromptBlock block(data.get());
    block.SetSize(16 + 2, 1, 4056);
    block.SetSwitch(2, 1, true);
    PromptTextTable::Set(2, 1, "Please hold");
    // Wording is given to a prompt that has no length. Its row must leave the cell empty, since
    // the wording is shown for recorded prompts.
    PromptTextTable::Set(2, 0, "Not recorded");
    CSystemGuidanceLogic page(0, data.get());
    const std::vector<PromptRow> rows = page.Rows();
    ASSERT_EQ(rows.size(), 10u);
    // Four children, from the prompt count in the block. Changing the count given to EmptyBlock
    // changes the rows.
    ASSERT_EQ(rows[2].children.size(), 4u);
    EXPECT_TRUE(rows[2].children[1].checked);
    EXPECT_FALSE(rows[2].children[0].checked);
    EXPECT_EQ(rows[2].children[1].cells, (std::vector<std::string>{"", "Please hold", "00min 01sec 000msec"}));
    EXPECT_EQ(rows[2].children[0].cells, (std::vector<std::string>{"", "", "00min 00sec 000msec"}));
    // A guidance row records nothing; it deletes only while one prompt is recorded.
    EXPECT_FALSE(page.CanRecord(RowRef{2, -1}, true));
    EXPECT_TRUE(page.CanDelete(RowRef{2, -1}, true));
    EXPECT_FALSE(page.CanDelete(RowRef{3, -1}, true));
    // The kind is 16 plus the guidance, so guidance 2 gives 18. The request carries the zero-based
    // prompt number 1, and the title shows 3 and 2, both counted from one.
    const RecordRequest r = page.MakeRecordRequest({2, 1});
    EXPECT_EQ(r.kind, 18u);
    EXPECT_EQ(r.number, 1u);
    EXPECT_TRUE(r.showPromptText);
    EXPECT_EQ(r.promptText, "Please hold");
    EXPECT_EQ(r.title, text::FormatTranslatedText("IDNewMessageSystemGuidancePage01", {3, 2}));
    // A prompt count out of range shows guidance rows without prompts.
    for (uint32_t count : {0u, 2049u}) {
        // A guidance has 2048 length words, so 2049 is the first count that no longer fits; its
        // last prompt would be read from the switch bits that follow.
        auto other = EmptyBlock(count);
        const std::vector<PromptRow> none = CSystemGuidanceLogic(0, other.get()).Rows();
        EXPECT_TRUE(none[0].children.empty()) << count;
    }
    EXPECT_TRUE(CSystemGuidanceLogic(0, nullptr).Rows().empty());
    // The wording table is shared by the whole program, so it is emptied to keep these texts out
    // of later tests.
    PromptTextTable::Clear();
}

TEST_F(PromptLogic, DeletingAGuidanceChangesOnlyThePromptsDeletedBeforeAFailure) {
    auto data = EmptyBlock(8);
    PromptBlock block(data.get());
    for (uint32_t p : {1u, 4u, 6u}) block.SetSize(16, p, 5000);
    block.SetSwitch(0, 1, false);
    CSystemGuidanceLogic page(0, data.get());
    // A request for a top row lists the recorded prompts below it in rising order and leaves out
    // those with length 0. The order matters, because the result is reported as a position in this
    // list.
    radurad::PromptDeleteRequest request = page.MakeDeleteRequest({0, -1});
    EXPECT_EQ(request.kind, 16u);
    EXPECT_EQ(request.numbers, (std::vector<int32_t>{1, 4, 6}));
    // This is an index into the request's numbers, not a prompt number: 0 says that the first
    // entry, prompt 1, is gone, while 4 and 6 were not reached.
    request.lastDeleted = 0;  // the unit refused the second
    const std::vector<RowRef> changed = page.DeleteDone({0, -1}, request);
    EXPECT_EQ(changed, (std::vector<RowRef>{{0, 1}}));
    EXPECT_EQ(block.Size(16, 1), 0u);
    // Deleting puts the prompt's switch on, although it was off before; the prompts that were not
    // deleted keep their lengths.
    EXPECT_TRUE(block.Switch(0, 1));
    EXPECT_EQ(block.Size(16, 4), 5000u);
    EXPECT_EQ(block.Size(16, 6), 5000u);
    request.lastDeleted = -1;  // cancelled: nothing changes
    EXPECT_TRUE(page.DeleteDone({0, -1}, request).empty());
}

TEST_F(PromptLogic, SwitchChangesAreCollectedInRowOrder) {
    auto data = EmptyBlock(3);
    PromptBlock block(data.get());
    block.SetSwitch(0, 2, true);
    block.SetSwitch(4, 0, true);
    // Starts with an old entry that belongs to no change. Three entries at the end show that
    // collecting replaces the list and does not add to it.
    std::vector<radurad::PromptSwitch> switches{{9, 9, true}};
    CSystemGuidanceLogic page(0, data.get(), &switches);
    // Unchecked (0,2) and (4,0) switch off; checked (1,1) switches on.
    const bool any = page.CollectSwitches([](RowRef r) -> std::optional<bool> {
        if (r == RowRef{1, 1}) return true;
        if (r == RowRef{0, 2} || r == RowRef{4, 0}) return false;
        return r.top == 4 ? std::optional<bool>() : std::optional<bool>(false);
    });
    EXPECT_TRUE(any);
    ASSERT_EQ(switches.size(), 3u);
    EXPECT_EQ(std::make_tuple(switches[0].first, switches[0].second, switches[0].on), std::make_tuple(0u, 2u, false));
    EXPECT_EQ(std::make_tuple(switches[1].first, switches[1].second, switches[1].on), std::make_tuple(1u, 1u, true));
    EXPECT_EQ(std::make_tuple(switches[2].first, switches[2].second, switches[2].on), std::make_tuple(4u, 0u, false));
    // The block's bits are not changed by collecting.
    EXPECT_TRUE(block.Switch(0, 2));
}

TEST_F(PromptLogic, PromptWordingIsReadInKeyOrderUntilAKeyIsMissing) {
    const std::string path = TempPath("Prompts.txt");
    {
        std::ofstream out(path);
        // Keys are searched forward through the file. The reader passes the unknown line and
        // number 6 on its way to number 5; for number 6 nothing is left after that point, so
        // reading ends and index 5 keeps its earlier text. Key 1 fills index 0.
        out << "[PARAMETERS]\n\nIDPromptNo1\tx\ty\t\"Welcome\"\n"
            << "IDPromptNo2\tx\ty\t  Goodbye  \r\n"
            << "Something\telse\n"
            << "IDPromptNo3\t\tThird\n"
            << "IDPromptNo4\tx\ty\t\"\"Quoted\"\"\n"
            << "IDPromptNo6\tx\ty\tSkipped\n"
            << "IDPromptNo5\tx\ty\tFifth\n";
    }
    // Set before reading, to show that a file replaces the prompts it provides and leaves the
    // others alone.
    PromptTextTable::Set(1, 5, "kept");
    ASSERT_TRUE(ReadPromptTextFile(path, 1));
    EXPECT_EQ(PromptTextTable::Get(1, 0), "Welcome");
    EXPECT_EQ(PromptTextTable::Get(1, 1), "Goodbye");
    EXPECT_EQ(PromptTextTable::Get(1, 2), "Third");  // the key and its text, as in the language file
    EXPECT_EQ(PromptTextTable::Get(1, 3), "Quoted");
    EXPECT_EQ(PromptTextTable::Get(1, 4), "Fifth");
    EXPECT_EQ(PromptTextTable::Get(1, 5), "kept");
    EXPECT_EQ(PromptTextTable::Get(1, 1201), "");
    EXPECT_FALSE(ReadPromptTextFile(TempPath("absent.txt"), 1));
    PromptTextTable::Clear();
    std::filesystem::remove(path);
}

// The prompt language file of a guidance: in a "Language" folder it is read
// from its compiled form beside it (compiled first when missing; a source
// that cannot be compiled gives the console's own wording and is reported),
// in any other folder as it stands.
TEST_F(PromptLogic, PromptWordingInALanguageFolderIsReadFromItsCompiledForm) {
    struct Case {
        const char* folder;
        const char* source;
        bool compiled;     // a .lng file stands beside the source afterwards
        bool reported;     // the guidances are reported as not compiled
        const char* first; // prompt 1's wording (null: the console's own)
    };
    const char* good = "LANGUAGE_CODE\t9\nSUBLANGUAGE_CODE\t2\n[PARAMETERS]\nIDPromptNo1\tHello there\n"
                       "IDPromptNo2\t\t\tSecond\n";
    const Case cases[] = {
        {"Language", good, true, false, "Hello there"},
        {"Prompts", good, false, false, "Hello there"},
        {"Language", "; nothing but a comment\n", false, true, nullptr},
    };
    std::vector<uint8_t> admin(8192, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " / " + c.source);
        const std::filesystem::path dir = std::filesystem::path(TempPath("langs")) / c.folder;
        // Removes what an earlier row or run left behind. A compiled file still lying there would
        // decide the result instead of this row's source.
        std::filesystem::remove_all(dir.parent_path());
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "English.txt", std::ios::binary) << c.source;
        ::setenv("VP_LANG_DIR", dir.c_str(), 1);
        // Without this the wording read for the previous row could pass for the wording of this
        // one, since two rows expect the same text.
        PromptTextTable::Clear();
        const std::vector<int> uncompiled = LoadPromptTexts(admin.data());
        ::unsetenv("VP_LANG_DIR");
        EXPECT_EQ(std::filesystem::exists(dir / "English.lng"), c.compiled);
        // The report names guidances, not files: one source that cannot be compiled is reported
        // for ten guidances, as they all read the same file here.
        EXPECT_EQ(uncompiled.size(), c.reported ? 10u : 0u);
        // Checks the first and the last of the ten guidances, to show that the wording reached the
        // whole range.
        for (int g : {0, 9}) {
            EXPECT_EQ(PromptTextTable::Get(g, 0),
                      c.first ? std::string(c.first) : text::GetSectionText("PARAMETERS", "IDPromptNo1"));
            if (c.first) EXPECT_EQ(PromptTextTable::Get(g, 1), "Second");
        }
        std::filesystem::remove_all(dir.parent_path());
    }
    PromptTextTable::Clear();
}

// ---------------------------------------------------------------- other prompts page

TEST_F(PromptLogic, OtherPromptsShow246RowsNumberedFromOne) {
    auto data = EmptyBlock(16);
    COtherPromptsLogic page(data.get());
    const std::vector<PromptRow> rows = page.Rows();
    size_t total = 0;
    for (const PromptRow& r : rows) total += 1 + r.children.size();
    // The total fits six top rows plus groups of 20, 20 and 200 prompts: 6 + 240 is 246. Top rows
    // that stand for a single prompt have no children.
    EXPECT_EQ(total, 246u);
    EXPECT_EQ(rows[5].children[0].text, text::FormatTranslatedText("IDMessageSystemOtherPromtsCpp11", {1}));
    // Row 5 is the group of kind 7. Its first child is shown as number 1 but requested as number
    // 0; sending the shown number would record the next prompt.
    const RecordRequest r = page.MakeRecordRequest({5, 0});
    EXPECT_EQ(r.kind, 7u);
    EXPECT_EQ(r.number, 0u);
    EXPECT_EQ(r.mode, 1);
    // Row 4 heads a group and is no prompt, so it cannot be recorded. Row 1 is a prompt of its
    // own, although its reference also has -1 as the child.
    EXPECT_FALSE(page.CanRecord(RowRef{4, -1}, true));
    EXPECT_TRUE(page.CanRecord(RowRef{1, -1}, true));
    EXPECT_FALSE(page.CanRecord(std::nullopt, true));
    EXPECT_FALSE(page.CanDelete(RowRef{3, -1}, true));
    // Stores the new length and returns its text for the row. Row 1 is kind 1, whose word lies
    // right after kind 0's: 84484 + 4 is 84488.
    EXPECT_EQ(page.RecordDone({1, -1}, 243327), "01min 00sec 000msec");
    EXPECT_EQ(PromptBlock(data.get()).Word(84488), 243327u);
}

TEST_F(PromptLogic, DeletingAGroupDeletesOnlyRecordedMembersInOrder) {
    auto data = EmptyBlock(16);
    PromptBlock block(data.get());
    for (uint32_t n : {2u, 5u, 9u, 11u, 17u}) block.SetSize(6, n, 100);
    COtherPromptsLogic page(data.get());
    EXPECT_TRUE(page.CanDelete(RowRef{4, -1}, true));
    radurad::PromptDeleteRequest request = page.MakeDeleteRequest({4, -1});
    EXPECT_EQ(request.kind, 6u);
    EXPECT_EQ(request.numbers, (std::vector<int32_t>{2, 5, 9, 11, 17}));
    // An index into the five numbers again: 1 means that the first two, prompts 2 and 5, were
    // deleted before the failure on 9.
    request.lastDeleted = 1;  // the unit failed on the third
    EXPECT_EQ(page.DeleteDone({4, -1}, request), (std::vector<RowRef>{{4, 2}, {4, 5}}));
    EXPECT_EQ(block.Size(6, 2), 0u);
    EXPECT_EQ(block.Size(6, 5), 0u);
    EXPECT_EQ(block.Size(6, 9), 100u);
    // A prompt that was not reached keeps its length text as well. By the rule of the length cases
    // 100 bytes are 24.66 msec, shown as 024.
    EXPECT_EQ(page.LengthText({4, 9}), FormatPromptLength(100));
}

}  // namespace
