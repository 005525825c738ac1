// The prompt dialogs and the prompt customisation sheet in the real console,
// on line with the simulated unit, driven with QTest events: a system
// guidance prompt recorded, played back and kept, its new length on the
// page; a company greeting imported from a wave file (a stereo 44.1 kHz
// file refused first); a voice label recorded through the voice-label
// dialog as the group pages open it; the caller hanging up mid-recording;
// wave files that cannot be right refused before they go out, a very long
// one sent only when the user confirms its length.
#include "console/editors/prompts/prompt_block.h"
#include "console/editors/prompts/qt/play_dialog.h"
#include "console/editors/prompts/qt/prompt_pages.h"
#include "console/editors/prompts/qt/voice_label_dialog.h"
#include "console/shell/commands.h"
#include "console/common/shell_text.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "tests/console/program/inprocess_console.h"
#include "tests/console/program/help_recorder.h"
#include "tests/support/qt_menus.h"
#include "console/common/sheet_placement.h"
#include "console/shell/qt/vm_property_sheet.h"
#include "console/editors/prompts/wave_check.h"

#include "console/controls/models/check_cells.h"
#include "console/controls/qt/button_st.h"
#include "console/controls/qt/check_column_tree.h"
#include "console/shell/qt/wizard_dialog.h"
#include "tools/unitsim/handlers_maintenance.h"
#include "tools/unitsim/handlers_prompts.h"
#include "tools/unitsim/handlers_quicksetup.h"
#include "tools/unitsim/handlers_reports_port.h"
#include "console/shell/qt/progress_dialog.h"
#include "core/engines/wave.h"
#include "tools/unitsim/handlers_unitops.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

using prompts::CallState;
using radurad::T;

// Windows here are modal, so a test first queues what to do in a window and only then triggers
// what opens it: the handler runs inside the window's own event loop, and the triggering call
// comes back after the window has closed. A handler that opens a second window queues the next
// handler in the same way. Checks on the unit and the document follow once the console is idle
// again.
class PromptsProgram : public programtest::InProcessConsole {
protected:
    // keepImportedPrompts ties the two handler sets together, so both must exist before it is
    // called. With it, a wave file the unit receives also changes the prompt block that the prompt
    // handlers hold.
    void PrepareUnit(unitsim::Simulator& unit) override {
        ops = unitsim::installUnitOpsHandlers(unit);
        prompts = unitsim::installPromptHandlers(unit, 8);
        unitsim::keepImportedPrompts(*ops, prompts);
    }

    // Runs fn on the next modal window with this object name; the windows
    // before it (progress windows) are passed over.
    void OnModalNamed(const QString& name, std::function<void(QWidget*)> fn) {
        // The name is captured by value because the filter runs later, when this call has long
        // returned.
        OnNextModalThat([name](QWidget* w) { return w->objectName() == name; }, std::move(fn));
    }

    // The same for the next message box.
    void OnNextBox(std::function<void(QMessageBox*)> fn) {
        OnModal<QMessageBox>(std::move(fn));
    }
    // Clicks the first button with an accept or yes role, as a user would, and stops there, since
    // the click ends the box. A box with neither role is ended through accept().
    static void Accept(QMessageBox* box) {
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::AcceptRole || box->buttonRole(b) == QMessageBox::YesRole) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        box->accept();
    }

    // Whether the widget shows a strongly coloured pixel: an icon in colour
    // (the shaded faces and a greyed icon have none).
    static bool ShowsColour(QWidget* w) {
        // A grey pixel has saturation 0 whatever its brightness. On Qt's scale of 0 to 255, the
        // colour (200, 100, 100) has saturation 127 and counts, while the paler (200, 120, 120)
        // has 102 and does not. The limit on the value leaves out nearly black pixels, whose
        // saturation can be high without looking coloured.
        const QImage shown = w->grab().toImage();
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                if (c.hsvSaturation() > 120 && c.value() > 80) return true;
            }
        return false;
    }

    template <class T>
    T* Child(QWidget* w, const char* name) {
        // The search goes through nested children too, so controls of an embedded child dialog are
        // found from the outer one. gtest's ASSERT macros need a function returning void, so a
        // wrong name is recorded as a failure and null is returned.
        T* c = w->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    bool UnitActivity(int activity) {
        // Reads the unit's own state, so a match shows that the command arrived there and not just
        // that a button changed. In these tests 2 follows a click on record and 1 a click on play.
        return WaitFor([&] { return prompts->with([](auto& st) { return st.activity; }) == activity; }, 10000);
    }

    // In the voice-label dialog: the unit calls extension 201.
    void Connect(prompts::CVoiceLabelRecDlg* dialog) {
        QLineEdit* extension = Child<QLineEdit>(dialog, "extension");
        // Key clicks add to what the field already holds, so an extension left from an earlier
        // call would be dialled together with the new one.
        extension->clear();
        QTest::keyClicks(extension, "201");
        QTest::mouseClick(Child<QPushButton>(dialog, "connect"), Qt::LeftButton);
        // The recording controls depend on the call, so the helper comes back once the dialog
        // itself reports it as up, or after ten seconds with a failure recorded.
        EXPECT_TRUE(WaitFor([&] { return dialog->Child()->Logic().State() == CallState::CallUp; }, 10000));
    }

    // Writes one second of silence in the given format and returns its path. The buffer counts
    // single samples and the write counts frames: 44100 Hz in stereo needs 88200 samples but is
    // written as 44100 frames.
    std::string WaveFile(const std::string& name, int format, int rate, int channels) {
        const std::string path = CaseFolder() + "/" + name;
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = format;
        // For writing, libsndfile takes the rate, channels and format from info and returns null
        // when it cannot write that combination.
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(f, nullptr);
        std::vector<short> samples(static_cast<size_t>(rate * channels), 0);
        if (f) {
            sf_writef_short(f, samples.data(), rate);
            sf_close(f);
        }
        return path;
    }

    // An importable wave file (IMA ADPCM, 8000 Hz, mono) of `seconds` of silence.
    std::string ImaWave(const std::string& name, double seconds) {
        const std::string path = CaseFolder() + "/" + name;
        SF_INFO info{};
        info.samplerate = 8000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(f, nullptr);
        if (f) {
            // Frames are seconds times the rate, so 90 seconds gives 720000. The codec stores
            // whole blocks, so the sound in the file need not match the seconds to the byte; the
            // tests therefore measure the written file when they need an exact length.
            const auto frames = static_cast<sf_count_t>(seconds * 8000);
            std::vector<short> samples(static_cast<size_t>(frames), 0);
            sf_writef_short(f, samples.data(), frames);
            sf_close(f);
        }
        return path;
    }
    static std::string ReadAll(const std::string& path) {
        // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty
        // string.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void WriteAll(const std::string& path, const std::string& bytes) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and can be read straight afterwards.
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    }
    // Adds to a 32-bit little-endian number inside a file image, as RIFF headers store their
    // sizes. The bytes 10 27 00 00 (10000) plus 20000 become 30 75 00 00 (30000). Four bytes must
    // exist from `at` on, and the sum wraps at 32 bits.
    static void AddToWord(std::string& bytes, size_t at, uint32_t add) {
        uint32_t v = 0;
        // Without the cast to unsigned char, a byte of 0x80 or more could be sign-extended and
        // overwrite the higher bytes already gathered.
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + size_t(i)]);
        v += add;
        for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
    }
    // The unit's disk usage report with `minutes` of recording time free on drive 1.
    void SetUnitRoom(uint32_t minutes) {
        // Starts from the sample report and replaces just the free time, so the rest stays
        // plausible. The table remains set until it is replaced, also for the cases that follow in
        // the same test.
        unitsim::DiskUsage usage = unitsim::sampleDiskUsage();
        usage.available = {minutes, unitsim::kNoDriveValue};
        Unit().setTable(unitsim::kDiskUsageReport, unitsim::diskUsageData(usage));
    }
    // Counts over the whole transcript, so a caller interested in one step takes the difference
    // before and after it. Data packets are left out because they carry file contents, not a
    // command.
    size_t ImportsReceived() {
        return Unit().countTranscript(
            [](const unitsim::TranscriptEntry& e) { return e.type != unitsim::kData && e.code() == unitsim::pa::Import; });
    }

    // Holds the imports the unit received, with their kind, number, announced size and data. It is
    // set in PrepareUnit.
    std::shared_ptr<unitsim::UnitOps> ops;
    // The unit's side of prompts and calls: the block of prompt sizes, whether a call is up, the
    // current activity, and what was kept, deleted or switched. Some tests also set its failure
    // and playback options before they start.
    std::shared_ptr<unitsim::Prompts> prompts;
};

TEST_F(PromptsProgram, AGuidancePromptIsRecordedPlayedKeptAndShownWithItsNewLength) {
    std::string lengthShown;
    // Set inside the handler. An ASSERT there leaves just the lambda, and a sheet that did not
    // open would run none of the checks, so the test looks at this flag at the end.
    bool sheetSeen = false;
    OnModalNamed("promptCustomizationSheet", [&](QWidget* w) {
        sheetSeen = true;
        auto* sheet = qobject_cast<radurad::CVMPropertySheet*>(w);
        ASSERT_NE(sheet, nullptr);
        auto* page = qobject_cast<prompts::CSystemGuidancePage*>(sheet->GetPage(0));
        ASSERT_NE(page, nullptr);
        // Rows are counted from 0, so {1, 3} is the fourth prompt of the second guidance. The
        // dialog title shows it as 2 and 4, and the unit knows it as kind 17, number 3. On this
        // page column 1 is the switch, column 2 the wording and column 3 the length.
        const QModelIndex prompt = page->IndexOf({1, 3});
        ASSERT_TRUE(prompt.isValid());
        EXPECT_EQ(prompt.siblingAtColumn(3).data().toString().toStdString(), "00min 00sec 000msec");
        // Without a recording the prompt shows no wording.
        EXPECT_EQ(prompt.siblingAtColumn(2).data().toString().toStdString(), "");
        page->Tree()->expand(prompt.parent());
        // The buttons follow the current row, so it is chosen before their state is checked: an
        // unrecorded prompt can be recorded but not deleted.
        page->Tree()->setCurrentIndex(prompt);
        EXPECT_TRUE(page->RecordButton()->isEnabled());
        EXPECT_FALSE(page->DeleteButton()->isEnabled());
        Grab(sheet, "prompt_sheet_before");

        // Queued before the click on Record further down, because that click does not return until
        // the dialog has ended.
        OnModalNamed("IDD_REC_VOICE_LABEL", [&](QWidget* d) {
            auto* dialog = qobject_cast<prompts::CVoiceLabelRecDlg*>(d);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle().toStdString(),
                      text::FormatTranslatedText("IDNewMessageSystemGuidancePage01", {2, 4}));
            {
                // Help: the page names no topic, so the dialog's own opens.
                programtest::HelpRecorder help({"data/10.htm"});
                QTest::mouseClick(Child<QPushButton>(dialog, "help"), Qt::LeftButton);
                EXPECT_EQ(help.Opened(), std::vector<std::string>{"data/10.htm#pg50_200pg-te0078"});
            }
            // Nothing recorded yet: nothing to play.
            EXPECT_FALSE(Child<radurad::controls::CShadeButtonST>(dialog, "play")->isEnabled());
            Connect(dialog);
            QTest::mouseClick(Child<radurad::controls::CShadeButtonST>(dialog, "record"), Qt::LeftButton);
            // Waits for the unit to be recording before stop is pressed; otherwise the stop could
            // come before there is anything to stop.
            EXPECT_TRUE(UnitActivity(2));
            EXPECT_TRUE(WaitFor([&] { return Child<radurad::controls::CShadeButtonST>(dialog, "stop")->isEnabled(); }));
            Grab(dialog, "voice_label_recording");
            QTest::mouseClick(Child<radurad::controls::CShadeButtonST>(dialog, "stop"), Qt::LeftButton);
            // Play is pressed once the dialog is back to a plain call, the state it returns to
            // after a recording or a playback has stopped.
            EXPECT_TRUE(WaitFor([&] { return dialog->Child()->Logic().State() == CallState::CallUp; }));
            // Played back on the call before it is kept.
            QTest::mouseClick(Child<radurad::controls::CShadeButtonST>(dialog, "play"), Qt::LeftButton);
            EXPECT_TRUE(UnitActivity(1));
            QTest::mouseClick(Child<radurad::controls::CShadeButtonST>(dialog, "stop"), Qt::LeftButton);
            EXPECT_TRUE(WaitFor([&] { return dialog->Child()->Logic().State() == CallState::CallUp; }));
            QTest::mouseClick(Child<QPushButton>(dialog, "ok"), Qt::LeftButton);
        });
        QTest::mouseClick(page->RecordButton(), Qt::LeftButton);
        // The index taken before the recording is used again here, which relies on the page
        // updating the row in place. If the page rebuilt its model, the index would have to be
        // fetched anew.
        lengthShown = prompt.siblingAtColumn(3).data().toString().toStdString();
        // Recorded, it shows its wording from the guidance's prompt language
        // file (the console's English one here).
        const std::string wording = text::GetSectionText("PARAMETERS", "IDPromptNo4");
        // The row showed an empty wording before the recording, so an empty expected text would
        // let the next check pass without the wording having appeared.
        EXPECT_FALSE(wording.empty());
        EXPECT_EQ(prompt.siblingAtColumn(2).data().toString().toStdString(), wording);
        EXPECT_TRUE(page->DeleteButton()->isEnabled());
        Grab(sheet, "prompt_sheet_after");
        QTest::mouseClick(sheet->button(radurad::sheet_button::kOk), Qt::LeftButton);
    });
    Command(radurad::cmd::kPromptCustomization);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(sheetSeen);
    EXPECT_EQ(lengthShown, prompts::FormatPromptLength(unitsim::kRecordedPromptSize));
    // The whole list is compared, so this also shows that the prompt was kept once and that
    // nothing else was.
    EXPECT_EQ(prompts->with([](auto& st) { return st.kept; }), (std::vector<std::pair<uint32_t, uint32_t>>{{17, 3}}));
    // The document keeps its own copy of the prompt sizes, which has to follow the unit without a
    // new download.
    EXPECT_EQ(prompts::PromptBlock(Document()->UnitData().prompts.get()).Size(17, 3), unitsim::kRecordedPromptSize);
    // The call stays up after the dialog; the document keeps its extension.
    EXPECT_EQ(Document()->UnitData().calledExtension, "201");
}

// On the other prompts page a single prompt is recorded with the Record
// button and a caller-name announcement with a double-click on its row: the
// unit keeps each under its kind and 0-based number, the row shows the
// new length and the document's block holds it.
TEST_F(PromptsProgram, TheOtherPromptsPageRecordsASingleAndAMemberPrompt) {
    // One prompt to record: its row on the page, the kind and number the unit should receive, the
    // way its dialog is opened and the title expected there. A second row value of -1 names a top
    // row.
    struct Case {
        prompts::RowRef row;
        uint32_t kind, number;
        bool byDoubleClick;
        std::string title;
    };
    // Top row 1 is a single prompt and reaches the unit as kind 1, number 0. Row 11 under top row
    // 5 reaches it as kind 7, number 11, while its title counts from 1 and says 12.
    const Case cases[] = {
        {{1, -1}, 1, 0, false,
         text::FormatTranslatedText("IDMessageSystemOtherPromtsCpp00", {T("IDMessageSystemOtherPromtsCpp08")})},
        {{5, 11}, 7, 11, true,
         text::FormatTranslatedText("IDMessageSystemOtherPromtsCpp01", {T("IDMessageSystemOtherPromtsCpp04"), 12})},
    };
    std::vector<std::string> titles, lengths;
    OnModalNamed("promptCustomizationSheet", [&](QWidget* w) {
        auto* sheet = qobject_cast<radurad::CVMPropertySheet*>(w);
        ASSERT_NE(sheet, nullptr);
        QTabBar* bar = sheet->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
        auto* page = qobject_cast<prompts::CSystemOtherPromtsPage*>(sheet->GetPage(3));
        ASSERT_NE(page, nullptr);
        ::controls::CCheckColumnTreeCtrl* tree = page->Tree();
        // A row scrolled out of sight has no usable place in the viewport, so it is brought into
        // view first. The rectangle is worked out anew for each click because scrolling moves the
        // rows.
        auto rectOf = [&](const QModelIndex& index) {
            tree->scrollTo(index);
            return tree->visualRect(index);
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.kind);
            const QModelIndex index = page->IndexOf(c.row);
            ASSERT_TRUE(index.isValid());
            // A member row has no rectangle while its parent is closed. A top row has no parent to
            // open.
            if (!c.row.IsTop()) tree->expand(index.parent());
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rectOf(index).center());
            ASSERT_TRUE(page->RecordButton()->isEnabled());
            EXPECT_FALSE(page->DeleteButton()->isEnabled()) << "nothing recorded yet";
            OnModalNamed("IDD_REC_VOICE_LABEL", [&](QWidget* d) {
                auto* dialog = qobject_cast<prompts::CVoiceLabelRecDlg*>(d);
                ASSERT_NE(dialog, nullptr);
                titles.push_back(dialog->windowTitle().toStdString());
                // The call of the first recording stays up for the second.
                if (dialog->Child()->Logic().State() != CallState::CallUp) Connect(dialog);
                QTest::mouseClick(Child<radurad::controls::CShadeButtonST>(dialog, "record"), Qt::LeftButton);
                EXPECT_TRUE(UnitActivity(2));
                // OK is pressed while the recording still runs. The kept list and the sizes
                // checked at the end show that this stops the recording and keeps it.
                QTest::mouseClick(Child<QPushButton>(dialog, "ok"), Qt::LeftButton);
            });
            if (c.byDoubleClick) {
                // The row is already current from the click before, so the double-click takes the
                // same prompt that the Record button would.
                QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, rectOf(index).center());
            } else {
                QTest::mouseClick(page->RecordButton(), Qt::LeftButton);
            }
            // This page has two columns, so the length is in column 1 and not in column 3 as on
            // the guidance page.
            lengths.push_back(index.siblingAtColumn(1).data().toString().toStdString());
            EXPECT_TRUE(page->DeleteButton()->isEnabled());
        }
        // Cancel does not take the recordings back: each was stored on the unit and in the
        // document when its dialog ended, as the checks below show.
        QTest::mouseClick(sheet->button(radurad::sheet_button::kCancel), Qt::LeftButton);
    });
    Command(radurad::cmd::kPromptCustomization);
    ASSERT_TRUE(WaitIdle());
    std::vector<std::string> expectedTitles;
    std::vector<std::pair<uint32_t, uint32_t>> kept;
    for (const Case& c : cases) {
        expectedTitles.push_back(c.title);
        kept.emplace_back(c.kind, c.number);
        EXPECT_EQ(prompts::PromptBlock(Document()->UnitData().prompts.get()).Size(c.kind, c.number),
                  unitsim::kRecordedPromptSize);
    }
    EXPECT_EQ(titles, expectedTitles);
    // One length for each of the two cases; a case added to the table needs this count raised as
    // well.
    EXPECT_EQ(lengths, std::vector<std::string>(2, prompts::FormatPromptLength(unitsim::kRecordedPromptSize)));
    EXPECT_EQ(prompts->with([](auto& st) { return st.kept; }), kept);
}

// Both files go to the same greeting, the refused one first. That shows both that the refusal
// leaves the greeting empty and that it does not stand in the way of the next import.
TEST_F(PromptsProgram, ACompanyGreetingIsImportedAfterAStereoFileIsRefused) {
    const std::string stereo = WaveFile("stereo44k.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2);
    const std::string good = WaveFile("greeting.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 8000, 1);
    std::vector<std::string> lengths;
    bool refusedSeen = false;
    // Runs one import from the click on Record to the end of the dialog and then notes the length
    // shown. The click blocks until the dialog has closed, so the length read after it is the
    // final one.
    auto import = [&](prompts::CSystemGuidancePage* page, const std::string& file, bool refused) {
        OnModalNamed("IDD_REC_VOICE_LABEL", [&, file, refused](QWidget* d) {
            Child<QRadioButton>(d, "importFile")->click();
            QLineEdit* edit = Child<QLineEdit>(d, "waveFile");
            EXPECT_TRUE(edit->isEnabled());
            QTest::keyClicks(edit, QString::fromStdString(file));
            if (refused) {
                Grab(d, "voice_label_import");
                // Takes whatever window opens next and notes whether it was a message box. It is
                // queued before OK because the refusal comes up during that click. Nothing here
                // closes the dialog after a refusal, so the test counts on it ending by itself.
                OnNextModal([&](QWidget* box) {
                    refusedSeen = qobject_cast<QMessageBox*>(box) != nullptr;
                    box->close();
                });
            }
            QTest::mouseClick(Child<QPushButton>(d, "ok"), Qt::LeftButton);
        });
        QTest::mouseClick(page->RecordButton(), Qt::LeftButton);
        lengths.push_back(page->IndexOf({4, -1}, 1).data().toString().toStdString());
    };
    OnModalNamed("promptCustomizationSheet", [&](QWidget* w) {
        auto* sheet = qobject_cast<radurad::CVMPropertySheet*>(w);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->SetActivePage(2));
        auto* page = qobject_cast<prompts::CSystemGuidancePage*>(sheet->GetPage(2));
        ASSERT_NE(page, nullptr);
        page->Tree()->setCurrentIndex(page->IndexOf({4, -1}));
        import(page, stereo, true);
        import(page, good, false);
        Grab(sheet, "company_greetings");
        QTest::mouseClick(sheet->button(radurad::sheet_button::kCancel), Qt::LeftButton);
    });
    Command(radurad::cmd::kPromptCustomization);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(refusedSeen);
    const std::vector<std::string> boxes = Boxes();
    // The refusal names the file's format and the one the unit needs.
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), prompts::WaveRefusalText(stereo)), boxes.end());
    // The records are copied out, so the checks below work on a fixed list.
    const auto imports = ops->with([](auto& st) { return st.imports; });
    ASSERT_EQ(imports.size(), 1u);  // the stereo file never went out
    // Company greetings are kind 3 on the unit, and the number is the row's index on the page: row
    // 4 is number 4.
    EXPECT_EQ(imports[0].kind, 3u);
    EXPECT_EQ(imports[0].number, 4u);
    const auto wave = static_cast<uint32_t>(std::filesystem::file_size(good));
    // The size announced is that of the whole file, header included, and not just of its sound.
    EXPECT_EQ(imports[0].size, wave);
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_EQ(lengths[0], "00min 00sec 000msec");
    EXPECT_NE(lengths[1], "00min 00sec 000msec");
    EXPECT_GT(prompts::PromptBlock(Document()->UnitData().prompts.get()).Size(3, 4), 0u);
    // The unit keeps the imported file as the prompt: its list says so.
    const unitsim::Bytes block = prompts->with([](auto& st) { return st.block; });
    // The unit's block holds a 32-bit size for each prompt, lowest byte first, so the four bytes
    // are put together by hand for the comparison.
    const size_t at = *unitsim::promptSizeOffset(3, 4);
    EXPECT_EQ(uint32_t(block[at]) | uint32_t(block[at + 1]) << 8 | uint32_t(block[at + 2]) << 16 |
                  uint32_t(block[at + 3]) << 24,
              wave);
}

// Each case imports one file into a greeting of its own. What happened is noted while the sheet is
// open and judged after it has closed, against what the unit received.
TEST_F(PromptsProgram, WaveFilesThatCannotBeRightAreRefusedAndAVeryLongOneGoesOnlyWhenConfirmed) {
    const std::string whole = ImaWave("whole.wav", 1);
    // Cut off after 700 bytes; its header still announces three seconds.
    const std::string cut = ImaWave("cut.wav", 3);
    // Three seconds at 8000 samples of 4 bits are about 12000 bytes. 700 bytes keep the header and
    // a small part of the sound, so the size in the header no longer fits the file.
    std::filesystem::resize_file(cut, 700);
    // Whole, but its header announces three times the sound it holds.
    const std::string overclaim = ImaWave("overclaim.wav", 1);
    {
        std::string bytes = ReadAll(overclaim);
        const size_t data = bytes.find("data");
        ASSERT_NE(data, std::string::npos);
        // The sound starts 8 bytes after the chunk's name, behind the name and its size. Twice the
        // sound is added to the stated size: with 4096 bytes present, 8192 are added and the
        // header claims 12288, three times what is there.
        const uint32_t more = 2 * static_cast<uint32_t>(bytes.size() - data - 8);
        AddToWord(bytes, data + 4, more);
        // The size of the whole RIFF form is raised by the same amount, so the two sizes agree
        // with each other and are wrong only against the bytes in the file.
        AddToWord(bytes, 4, more);
        WriteAll(overclaim, bytes);
    }
    // Ninety seconds against a unit that reports one free minute.
    const std::string ninetySeconds = ImaWave("ninety_seconds.wav", 90);
    const std::string veryLong = ImaWave("very_long.wav", 10 * 60 + 30);
    // Measures the sound a file really holds with the wave reader of the core, so expected lengths
    // come from the file and not from the seconds asked for.
    auto soundBytes = [](const std::string& path) {
        vmwave::WaveData d;
        EXPECT_EQ(vmwave::ReadWaveData(path, d), vmwave::ChunkResult::Found) << path;
        return d.present;
    };
    const std::string zero = "00min 00sec 000msec";
    // A null answer means that no question is expected, which is not the same as No.
    auto IsNo = [](const char* answer) { return answer && std::string(answer) == "IDNO"; };
    // The question is recognised by its full text, so the file's path and formatted length must be
    // just what the console shows.
    const std::string question = text::FormatTranslatedText(
        "IDWaveLongPrompt", {veryLong, prompts::FormatPromptLength(static_cast<uint32_t>(soundBytes(veryLong)))});

    // The place in the list matters: case i goes to greeting i + 1, and the refusals of the second
    // and third case are checked by position below.
    struct Case {
        const char* name;
        std::string file;
        std::optional<uint32_t> roomMinutes;  // the unit's free recording time; none: its report is missing
        const char* answer;                   // to the length question; null: no question
        std::string refusal;                  // the box that refuses the file; empty: it is sent
    };
    // The cases without a room value must come first. The report is set as soon as a case gives a
    // value and is not removed again, so a later case without one would run against the room of an
    // earlier case.
    const std::vector<Case> cases = {
        {"well-formed, the unit says nothing of its room", whole, std::nullopt, nullptr, ""},
        {"cut off", cut, std::nullopt, nullptr, prompts::WaveRefusalText(cut)},
        {"header announces more than the data", overclaim, std::nullopt, nullptr,
         prompts::WaveRefusalText(overclaim)},
        {"more than the unit has room for", ninetySeconds, 1, nullptr,
         text::FormatTranslatedText("IDPromptNoRoom",
                                    {ninetySeconds, prompts::FormatPromptLength(uint32_t(soundBytes(ninetySeconds))),
                                     "01min 00sec 000msec"})},
        {"very long, No", veryLong, 60, "IDNO", ""},
        {"very long, Yes", veryLong, 60, "IDYES", ""},
    };
    // Wave files the checks refuse name their fault.
    EXPECT_NE(cases[1].refusal.find("cut.wav"), std::string::npos) << cases[1].refusal;
    EXPECT_NE(cases[2].refusal.find("overclaim.wav"), std::string::npos) << cases[2].refusal;

    struct Seen {
        size_t imports = 0;   // IMPT commands the unit received for the case
        std::string length;   // the greeting's length on the page afterwards
        bool questionDefaultIsNo = false;
    };
    // Sized before the sheet opens, because the handlers write into it by index.
    std::vector<Seen> seen(cases.size());
    bool progressWhole = false;
    OnModalNamed("promptCustomizationSheet", [&](QWidget* w) {
        auto* sheet = qobject_cast<radurad::CVMPropertySheet*>(w);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->SetActivePage(2));
        auto* page = qobject_cast<prompts::CSystemGuidancePage*>(sheet->GetPage(2));
        ASSERT_NE(page, nullptr);
        for (size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(c.name);
            // Each case has its own greeting, so a length left by one file cannot be taken for the
            // result of another: the first case uses row 1 and the sixth row 6.
            const int greeting = static_cast<int>(i) + 1;
            if (c.roomMinutes) SetUnitRoom(*c.roomMinutes);
            // Imports of earlier cases are in the transcript as well, so only the increase belongs
            // to this one.
            const size_t importsBefore = ImportsReceived();
            page->Tree()->setCurrentIndex(page->IndexOf({greeting, -1}));
            OnModalNamed("IDD_REC_VOICE_LABEL", [&, i](QWidget* d) {
                Child<QRadioButton>(d, "importFile")->click();
                QTest::keyClicks(Child<QLineEdit>(d, "waveFile"), QString::fromStdString(c.file));
                // The handler matches the exact refusal text and has to wait in place before OK is
                // clicked, since the box opens during that click.
                if (!c.refusal.empty()) AnswerBox(c.refusal, "IDOK");
                if (IsNo(c.answer)) {
                    // Enter takes the default button: No.
                    OnModal<QMessageBox>([&](QMessageBox* box) {
                        EXPECT_EQ(box->text().toStdString(), question);
                        // Compared with the translated text of No, as the console shows it. The
                        // flag is kept for the check after the sheet has closed.
                        seen[i].questionDefaultIsNo =
                            box->defaultButton() &&
                            box->defaultButton()->text().toStdString() == radurad::TS("DIALOGS.MessageBox", "IDNO");
                        // Enter goes to the widget with the focus, as from a keyboard. If none has
                        // it, the box gets the key itself and passes it to its default button.
                        QWidget* focus = QApplication::focusWidget();
                        QTest::keyClick(focus ? focus : box, Qt::Key_Return);
                    });
                } else if (c.answer) {
                    AnswerBox(question, c.answer);
                    // The transfer's window: its text shows whole, clear of the bar.
                    OnNextModalThat([](QWidget* m) { return qobject_cast<radurad::ProgressDialogWidget*>(m); },
                                    [&](QWidget* m) {
                                        // The transfer may finish and the window go away while the
                                        // waits below run the event loop. The QPointer turns null
                                        // then, and it is tested again after each wait before it
                                        // is used.
                                        QPointer<radurad::ProgressDialogWidget> p(
                                            qobject_cast<radurad::ProgressDialogWidget*>(m));
                                        // Looks at the window in mid-transfer, with the bar
                                        // between 1 and 89. It also stops waiting when the window
                                        // has gone, which leaves nothing to check.
                                        EXPECT_TRUE(WaitFor(
                                            [&] { return !p || (p->bar()->value() > 0 && p->bar()->value() < 90); },
                                            20000));
                                        if (!p) return;
                                        QLabel* label = p->message();
                                        // As laid out once the text shown last has been placed.
                                        const auto whole = [&] {
                                            // Three conditions: the label is as high as its
                                            // wrapped text needs, it ends above the bar, and it
                                            // stays inside the window's right edge. The test of p
                                            // comes first because the label goes with its window.
                                            return p && label->heightForWidth(label->width()) <= label->height() &&
                                                   label->geometry().bottom() < p->bar()->geometry().top() &&
                                                   label->geometry().right() <= p->rect().right();
                                        };
                                        progressWhole = WaitFor(whole, 3000);
                                        if (!p) return;
                                        EXPECT_TRUE(progressWhole)
                                            << label->text().toStdString() << " needs "
                                            << label->heightForWidth(label->width()) << " has " << label->height();
                                        Grab(p, "prompt_transfer_progress");
                                    });
                }
                QTest::mouseClick(Child<QPushButton>(d, "ok"), Qt::LeftButton);
            });
            QTest::mouseClick(page->RecordButton(), Qt::LeftButton);
            // Waits until the sheet is the top window again, so the counts and the length below
            // are not read while a transfer is still running.
            ASSERT_TRUE(WaitFor([&] { return !QApplication::activeModalWidget() || QApplication::activeModalWidget() == sheet; }));
            seen[i].imports = ImportsReceived() - importsBefore;
            seen[i].length = page->IndexOf({greeting, -1}, 1).data().toString().toStdString();
            // A handler whose window did not come would otherwise stay queued and act on a window
            // of the next case, with references to this one.
            DropModalHandlers();
        }
        Grab(sheet, "company_greetings_checked");
        QTest::mouseClick(sheet->button(radurad::sheet_button::kCancel), Qt::LeftButton);
    });
    Command(radurad::cmd::kPromptCustomization);
    ASSERT_TRUE(WaitIdle());

    const std::vector<std::string> boxes = Boxes();
    const auto received = ops->with([](auto& st) { return st.imports; });
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const uint32_t greeting = static_cast<uint32_t>(i) + 1;
        // A file goes out if it is not refused and the question, where there is one, is not
        // answered No. The case answered No has no refusal text and still must not be sent.
        const bool sent = c.refusal.empty() && !IsNo(c.answer);
        EXPECT_EQ(seen[i].imports, sent ? 1u : 0u);
        if (!c.refusal.empty()) EXPECT_NE(std::find(boxes.begin(), boxes.end(), c.refusal), boxes.end());
        // The default button was looked at just in the case answered No; in the case answered Yes
        // the second half lets the check pass.
        if (c.answer) EXPECT_TRUE(seen[i].questionDefaultIsNo || !IsNo(c.answer));
        const auto it = std::find_if(received.begin(), received.end(),
                                     [&](const unitsim::ImportRecord& r) { return r.kind == 3 && r.number == greeting; });
        // For a file held back, the unit must have no record of that greeting and the page must
        // still show a length of zero.
        if (!sent) {
            EXPECT_EQ(it, received.end());
            EXPECT_EQ(seen[i].length, zero);
            continue;
        }
        ASSERT_NE(it, received.end());
        // The unit received the file as it is; the length shown is that of
        // the sound it received.
        EXPECT_FALSE(it->cancelled);
        const std::string file = ReadAll(c.file);
        const std::string got(it->data.begin(), it->data.end());
        // Compared as a plain truth value, so a difference reports the two byte counts instead of
        // printing the contents of both files.
        EXPECT_TRUE(got == file) << got.size() << " bytes received of " << file.size();
        // The received bytes are written to a file of their own so that the same wave reader can
        // measure them.
        const std::string back = CaseFolder() + "/received.wav";
        WriteAll(back, got);
        const auto sound = static_cast<uint32_t>(soundBytes(back));
        EXPECT_EQ(seen[i].length, prompts::FormatPromptLength(sound));
        EXPECT_EQ(prompts::PromptBlock(Document()->UnitData().prompts.get()).Size(3, greeting), sound);
    }
    // The unit was asked for its room before the prompt that does not fit.
    EXPECT_GE(Unit().countTranscript([](const unitsim::TranscriptEntry& e) {
        return e.type != unitsim::kData && e.code() == unitsim::pa::Read && e.word(1) == unitsim::kDiskUsageReport;
    }), 1u);
    // This stays false as well if the window was gone before it could be looked at, so the last
    // file must be long enough for its transfer to be caught under way.
    EXPECT_TRUE(progressWhole);
}

// The dialog is opened directly through RunVoiceLabelDialog, without the customisation sheet. The
// call blocks until the dialog has ended, so the handler is queued ahead of it.
TEST_F(PromptsProgram, AVoiceLabelIsRecordedThroughTheVoiceLabelDialog) {
    OnModalNamed("IDD_REC_VOICE_LABEL", [&](QWidget* d) {
        auto* dialog = qobject_cast<prompts::CVoiceLabelRecDlg*>(d);
        ASSERT_NE(dialog, nullptr);
        Connect(dialog);
        auto* record = Child<radurad::controls::CShadeButtonST>(dialog, "record");
        auto* stop = Child<radurad::controls::CShadeButtonST>(dialog, "stop");
        // The button can already be used at this point, so the grey icon stands for rest and not
        // for a disabled button.
        EXPECT_FALSE(ShowsColour(record)) << "at rest the icon is grey";
        QTest::mouseClick(record, Qt::LeftButton);
        EXPECT_TRUE(UnitActivity(2));
        // The running action stays pressed with its icon in colour; the others are grey.
        EXPECT_TRUE(record->isChecked());
        EXPECT_TRUE(ShowsColour(record));
        EXPECT_TRUE(stop->isEnabled());
        EXPECT_FALSE(ShowsColour(stop));
        // The face image is as large as the button, so it covers the button without being
        // stretched or cut.
        EXPECT_EQ(QSize(record->Faces().normal.Width(), record->Faces().normal.Height()), record->size());
        Grab(dialog, "voice_label");
        // OK stops the recording and keeps it.
        QTest::mouseClick(Child<QPushButton>(dialog, "ok"), Qt::LeftButton);
    });
    prompts::RecordRequest request;
    // Kind and number are passed on unchanged, and the unit later lists the kept prompt as {5, 2}.
    request.kind = 5;
    request.number = 2;
    request.size = 0;
    request.mode = 1;
    uint32_t size = 0;
    // The result is true when a recording was kept, and the size is then that of the new
    // recording. The hang-up test below shows the other outcome.
    EXPECT_TRUE(prompts::RunVoiceLabelDialog(&Window(), *Document(), request, &size));
    EXPECT_EQ(size, unitsim::kRecordedPromptSize);
    EXPECT_EQ(prompts->with([](auto& st) { return st.kept; }), (std::vector<std::pair<uint32_t, uint32_t>>{{5, 2}}));
}

TEST_F(PromptsProgram, TheCallerHangingUpMidRecordingEndsTheDialogsCall) {
    bool callEnded = false;
    OnModalNamed("IDD_REC_VOICE_LABEL", [&](QWidget* d) {
        auto* dialog = qobject_cast<prompts::CVoiceLabelRecDlg*>(d);
        ASSERT_NE(dialog, nullptr);
        Connect(dialog);
        QTest::mouseClick(Child<radurad::controls::CShadeButtonST>(dialog, "record"), Qt::LeftButton);
        EXPECT_TRUE(UnitActivity(2));
        // The console reports the hang-up in a box, which has to be closed before the dialog can
        // be used again. The handler is therefore queued before the packet goes out.
        OnNextModal([&](QWidget* box) { box->close(); });
        // While the dialog is open the unit tells of the hang-up with a command packet; without a
        // dialog, a later test sends it as a notification.
        ASSERT_EQ(Unit().sendPacket(unitsim::kCommand, unitsim::callerHangUpPayload()), 1u);
        callEnded = WaitFor([&] { return dialog->Child()->Logic().State() == CallState::NoCall; }, 10000);
        // The dialog is back where it was before the call: an extension can be typed, recording is
        // not possible and the button offers to connect again.
        EXPECT_TRUE(Child<QLineEdit>(dialog, "extension")->isEnabled());
        EXPECT_FALSE(Child<radurad::controls::CShadeButtonST>(dialog, "record")->isEnabled());
        EXPECT_EQ(Child<QPushButton>(dialog, "connect")->text().toStdString(), T("IDS_CRecordChildDialog_cpp_Connect"));
        Grab(dialog, "call_ended_by_caller");
        QTest::mouseClick(Child<QPushButton>(dialog, "cancel"), Qt::LeftButton);
    });
    prompts::RecordRequest request;
    request.kind = 3;
    request.number = 0;
    // A size that neither a recording nor the starting value of 0 gives. Finding 77 afterwards
    // shows that a dialog without a result hands back the size from the request.
    request.size = 77;
    uint32_t size = 0;
    EXPECT_FALSE(prompts::RunVoiceLabelDialog(&Window(), *Document(), request, &size));
    EXPECT_TRUE(callEnded);
    EXPECT_EQ(size, 77u);
    const std::vector<std::string> boxes = Boxes();
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), text::FormatTranslatedText("IDS_RaduradDoc_cpp_Call1", {"201"})),
              boxes.end());
    // The extension is remembered only for a call that is still up, so it must be empty here,
    // unlike after a dialog that closed with its call standing.
    EXPECT_TRUE(Document()->UnitData().calledExtension.empty());
}

// The hang-ups the unit received (CALL_DISCON), counted in its transcript.
size_t HangUpsReceived(unitsim::Simulator& unit) {
    // This is a running total since the unit started, so a test with two hang-ups expects 1 after
    // the first and 2 after the second.
    return unit.countTranscript([](const unitsim::TranscriptEntry& e) {
        return e.type == unitsim::kCommand && e.code() == unitsim::pa::CallDisconnect;
    });
}

// The status bar's pane that names the call.
std::string CallPaneShown(QWidget& window) {
    // The pane is found by its text: the one for no call, or one that begins with "Call on" in the
    // English console. The fallback cannot be taken for either, so a failed comparison shows that
    // no pane was found.
    for (QLabel* label : window.findChildren<QLabel*>()) {
        const std::string text = label->text().toStdString();
        if (text == T("IDMessageMainFrmCpp13") || text.rfind("Call on", 0) == 0) return text;
    }
    return "(no call pane)";
}

// The dialog's Disconnect hangs up, and so does the console's disconnect when
// a call outlived its dialog; the dialog says what the call does in a place
// that keeps its controls where they are.
TEST_F(PromptsProgram, TheDialogsDisconnectAndTheConsolesDisconnectHangUpTheCall) {
    // Asks the unit and not the console, so it tells whether the call really stands.
    const auto callUp = [&] { return prompts->with([](auto& st) { return st.callUp; }); };
    OnModalNamed("IDD_REC_VOICE_LABEL", [&](QWidget* d) {
        auto* dialog = qobject_cast<prompts::CVoiceLabelRecDlg*>(d);
        ASSERT_NE(dialog, nullptr);
        Connect(dialog);
        EXPECT_TRUE(callUp());
        auto* status = Child<QLabel>(dialog, "playStatus");
        // Taken before a status text is shown, to compare after the recording and playing texts
        // have come.
        const QSize size = dialog->size();
        const QPoint stopAt = Child<QWidget>(dialog, "stop")->pos();
        QTest::mouseClick(Child<radurad::controls::CShadeButtonST>(dialog, "record"), Qt::LeftButton);
        EXPECT_TRUE(UnitActivity(2));
        EXPECT_TRUE(WaitFor([&] { return status->text().toStdString() == T("IDPromptRecording"); }))
            << status->text().toStdString();
        QTest::mouseClick(Child<radurad::controls::CShadeButtonST>(dialog, "stop"), Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] { return dialog->Child()->Logic().State() == CallState::CallUp; }));
        QTest::mouseClick(Child<radurad::controls::CShadeButtonST>(dialog, "play"), Qt::LeftButton);
        EXPECT_TRUE(UnitActivity(1));
        EXPECT_TRUE(WaitFor([&] { return status->text().toStdString() == T("IDPromptPlaying"); }));
        // Lets a pending layout change take effect first; without it the size and position could
        // still be the old ones although the new text would move the controls.
        QApplication::processEvents();
        EXPECT_EQ(dialog->size(), size) << "the dialog keeps its size";
        EXPECT_EQ(Child<QWidget>(dialog, "stop")->pos(), stopAt) << "the controls stay where they were";
        Grab(dialog, "voice_label_playing");
        QTest::mouseClick(Child<radurad::controls::CShadeButtonST>(dialog, "stop"), Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] { return dialog->Child()->Logic().State() == CallState::CallUp; }));
        // Disconnect: the recording not kept is not kept, and the unit hangs up.
        OnModal<QMessageBox>([](QMessageBox* box) {
            // The box asks about the recording not yet kept; the button with the no role gives it
            // up.
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QMessageBox::NoRole) QTest::mouseClick(b, Qt::LeftButton);
        });
        // The same button connects and disconnects: while a call is up, a click on it hangs up.
        QTest::mouseClick(Child<QPushButton>(dialog, "connect"), Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] { return dialog->Child()->Logic().State() == CallState::NoCall; }, 10000));
        EXPECT_EQ(HangUpsReceived(Unit()), 1u);
        EXPECT_FALSE(callUp());
        // A new call that outlives the dialog.
        Connect(dialog);
        // Cancel ends the dialog and leaves the call standing, which the checks after the dialog
        // rely on.
        QTest::mouseClick(Child<QPushButton>(dialog, "cancel"), Qt::LeftButton);
    });
    prompts::RecordRequest request;
    request.kind = 5;
    request.number = 2;
    uint32_t size = 0;
    prompts::RunVoiceLabelDialog(&Window(), *Document(), request, &size);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(callUp()) << "the call outlives the dialog";
    EXPECT_EQ(CallPaneShown(Window()), text::FormatTranslatedText("IDMessageMainFrmCpp14", {"201"}));

    // The console leaves the unit: the call is hung up first.
    AnswerBox(T("IDMsgRaduradView_cpp14"), "IDYES");
    // While on line, this command leaves the unit; the question queued above is answered with Yes
    // first.
    Command(radurad::cmd::kConnect);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Window().frame().GetConnectionState(), 1);
    // One hang-up came from the dialog and the second from leaving the unit.
    EXPECT_EQ(HangUpsReceived(Unit()), 2u);
    EXPECT_FALSE(callUp());
    EXPECT_TRUE(Document()->UnitData().calledExtension.empty());
    EXPECT_EQ(CallPaneShown(Window()), T("IDMessageMainFrmCpp13"));
}

// The unit goes away under a call that outlived its dialog: the status bar
// stops naming the call while the lost link's box is shown.
TEST_F(PromptsProgram, ACallEndsWithTheLinkInTheStatusBar) {
    OnModalNamed("IDD_REC_VOICE_LABEL", [&](QWidget* d) {
        auto* dialog = qobject_cast<prompts::CVoiceLabelRecDlg*>(d);
        ASSERT_NE(dialog, nullptr);
        Connect(dialog);
        QTest::mouseClick(Child<QPushButton>(dialog, "cancel"), Qt::LeftButton);
    });
    prompts::RecordRequest request;
    request.kind = 5;
    request.number = 2;
    uint32_t size = 0;
    prompts::RunVoiceLabelDialog(&Window(), *Document(), request, &size);
    ASSERT_TRUE(WaitIdle());
    // The pane must name the call first, or its later text would prove nothing.
    ASSERT_EQ(CallPaneShown(Window()), text::FormatTranslatedText("IDMessageMainFrmCpp14", {"201"}));
    // An empty text also means that the box has not come yet. This works because CallPaneShown
    // gives a fallback text when it finds no pane.
    std::string paneDuringBox;
    OnModal<QMessageBox>([&](QMessageBox* box) {
        // Read while the box is still open, because the pane has to change before the user answers
        // and not just afterwards.
        paneDuringBox = CallPaneShown(Window());
        EXPECT_TRUE(testsupport::ClickDialogButton(box, QDialogButtonBox::AcceptRole));
    });
    Unit().dropConnections();
    // The wait is long because the console first has to notice that the link is gone.
    ASSERT_TRUE(WaitFor([&] { return !paneDuringBox.empty(); }, 30000));
    WaitIdle();
    EXPECT_EQ(paneDuringBox, T("IDMessageMainFrmCpp13"));
    EXPECT_EQ(CallPaneShown(Window()), T("IDMessageMainFrmCpp13"));
}

// The unit hangs up a call that outlived its dialog: the console says so
// once, and the status bar stops naming the call.
TEST_F(PromptsProgram, TheUnitHangingUpACallWithoutItsDialogEndsItInTheStatusBar) {
    OnModalNamed("IDD_REC_VOICE_LABEL", [&](QWidget* d) {
        auto* dialog = qobject_cast<prompts::CVoiceLabelRecDlg*>(d);
        ASSERT_NE(dialog, nullptr);
        Connect(dialog);
        QTest::mouseClick(Child<QPushButton>(dialog, "cancel"), Qt::LeftButton);
    });
    prompts::RecordRequest request;
    request.kind = 5;
    request.number = 2;
    uint32_t size = 0;
    prompts::RunVoiceLabelDialog(&Window(), *Document(), request, &size);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(CallPaneShown(Window()), text::FormatTranslatedText("IDMessageMainFrmCpp14", {"201"}));
    const std::string said = text::FormatTranslatedText("IDS_RaduradDoc_cpp_Call1", {"201"});
    int shown = 0;
    OnModal<QMessageBox>([&](QMessageBox* box) {
        // Adds 1 for the hang-up message and 0 for another box, which is still closed so that it
        // cannot block the test.
        shown += box->text().toStdString() == said;
        EXPECT_TRUE(testsupport::ClickDialogButton(box, QDialogButtonBox::AcceptRole));
    });
    // With no dialog open the unit tells of the hang-up as a notification.
    ASSERT_EQ(Unit().sendPacket(unitsim::kNotification, unitsim::callerHangUpPayload()), 1u);
    ASSERT_TRUE(WaitFor([&] { return shown > 0; }, 10000));
    // The condition cannot come true, so this just runs the event loop for half a second; its
    // result is of no interest.
    WaitFor([] { return false; }, 500);  // a second box would come now
    WaitIdle();
    const std::vector<std::string> boxes = Boxes();
    // Counted in the record of boxes shown, so a repeat that came during the extra wait would be
    // found.
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), said), 1);
    EXPECT_EQ(CallPaneShown(Window()), T("IDMessageMainFrmCpp13"));
    EXPECT_TRUE(Document()->UnitData().calledExtension.empty());
}

// A unit that also runs the quick setup (its lines go off line first).
class PromptsQuickSetupProgram : public PromptsProgram {
protected:
    // The base version has to be called too, as it sets ops and prompts; without it the tests of
    // this fixture would read through null pointers.
    void PrepareUnit(unitsim::Simulator& unit) override {
        m_maintenance = unitsim::installMaintenanceHandlers(unit);
        unitsim::installQuickSetupHandlers(unit);
        PromptsProgram::PrepareUnit(unit);
    }
    // Keeps the maintenance handlers' state alive as long as the fixture. The tests do not look
    // into it, so its type is left open.
    std::shared_ptr<void> m_maintenance;
};

// The quick setup warns that calls are cut off: once the user goes on, the
// console's own call is hung up, and the status bar stops naming it.
TEST_F(PromptsQuickSetupProgram, TheQuickSetupHangsUpTheCallItCutsOff) {
    OnModalNamed("IDD_REC_VOICE_LABEL", [&](QWidget* d) {
        auto* dialog = qobject_cast<prompts::CVoiceLabelRecDlg*>(d);
        ASSERT_NE(dialog, nullptr);
        Connect(dialog);
        QTest::mouseClick(Child<QPushButton>(dialog, "cancel"), Qt::LeftButton);
    });
    prompts::RecordRequest request;
    request.kind = 5;
    request.number = 2;
    uint32_t size = 0;
    prompts::RunVoiceLabelDialog(&Window(), *Document(), request, &size);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(prompts->with([](auto& st) { return st.callUp; }));
    // No hang-up so far: cancelling the dialog did not end the call, so the one counted in the
    // wizard comes from the quick setup.
    EXPECT_EQ(HangUpsReceived(Unit()), 0u);

    size_t hangUpsInWizard = 0;
    std::string paneInWizard;
    RunQuickSetup([&](radurad::WizardDialog& d) {
        // Both values are taken as the wizard shows, so they tell the state on entry and not after
        // it has closed.
        hangUpsInWizard = HangUpsReceived(Unit());
        paneInWizard = CallPaneShown(Window());
        QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
    });
    EXPECT_EQ(hangUpsInWizard, 1u) << "hung up before the lines went off line";
    EXPECT_EQ(paneInWizard, T("IDMessageMainFrmCpp13"));
    EXPECT_FALSE(prompts->with([](auto& st) { return st.callUp; }));
    EXPECT_TRUE(Document()->UnitData().calledExtension.empty());
}

TEST_F(PromptsProgram, GroupLabelsAreDeletedUntilTheUnitFailsAndSwitchesGoOnOk) {
    // Five extension group labels recorded; the unit fails on the third deletion.
    prompts->with([](unitsim::PromptsState& st) {
        // These labels are kind 6 on the unit and lie under top row 4 of the page. Setting the
        // lowest byte of a size to 0x10 makes it 16 bytes, enough for the label to count as
        // recorded.
        for (uint32_t n : {2u, 5u, 9u, 11u, 17u}) {
            const size_t at = *unitsim::promptSizeOffset(6, n);
            st.block[at] = 0x10;
        }
        // The first two deletions succeed and the third is refused, which here is label 9.
        st.refuseDeleteFrom = 3;
    });
    std::vector<std::string> lengths;
    OnModalNamed("promptCustomizationSheet", [&](QWidget* w) {
        auto* sheet = qobject_cast<radurad::CVMPropertySheet*>(w);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->SetActivePage(3));
        auto* other = qobject_cast<prompts::CSystemOtherPromtsPage*>(sheet->GetPage(3));
        ASSERT_NE(other, nullptr);
        // The top row stands for the whole group: there is no single label to record, but the
        // recorded ones can be deleted together.
        other->Tree()->setCurrentIndex(other->IndexOf({4, -1}));
        EXPECT_FALSE(other->RecordButton()->isEnabled());
        EXPECT_TRUE(other->DeleteButton()->isEnabled());
        OnNextBox([&](QMessageBox* box) {  // the confirmation
            // The result box opens as a consequence of the confirmation, so its handler has to be
            // in place before the confirmation is accepted.
            OnNextBox([](QMessageBox* result) { result->close(); });
            Accept(box);
        });
        QTest::mouseClick(other->DeleteButton(), Qt::LeftButton);
        for (int n : {2, 5, 9, 11, 17}) lengths.push_back(other->IndexOf({4, n}, 1).data().toString().toStdString());
        Grab(sheet, "other_prompts_after_delete");

        // Switch prompt 1 of guidance 1 off, then OK sends it.
        ASSERT_TRUE(sheet->SetActivePage(0));
        auto* guidance = qobject_cast<prompts::CSystemGuidancePage*>(sheet->GetPage(0));
        ASSERT_NE(guidance, nullptr);
        // The switch is the check box of the prompt's check cell: a click in
        // its box turns it off.
        ::controls::CCheckColumnTreeCtrl* tree = guidance->Tree();
        const QModelIndex check = guidance->IndexOf({0, 0}, 1);
        tree->expand(check.parent());
        tree->scrollTo(check);
        // The cell's text carries the state of the switch: %%3 while it is on and %%2 once it is
        // off.
        ASSERT_EQ(check.data().toString(), QStringLiteral("%%3"));
        // The click is aimed at the box drawn within the cell, not at the middle of the cell.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, ::controls::CheckCellBox(tree->visualRect(check)).center());
        EXPECT_EQ(check.data().toString(), QStringLiteral("%%2"));
        Grab(sheet, "guidance_switch_off");
        QTest::mouseClick(sheet->button(radurad::sheet_button::kOk), Qt::LeftButton);
    });
    Command(radurad::cmd::kPromptCustomization);
    ASSERT_TRUE(WaitIdle());
    const std::string zero = "00min 00sec 000msec";
    const std::string kept = prompts::FormatPromptLength(0x10);
    // Labels 2 and 5 are gone; 9 was refused, and 11 and 17 were not tried after that, so these
    // three keep their length.
    EXPECT_EQ(lengths, (std::vector<std::string>{zero, zero, kept, kept, kept}));
    // A refused deletion is not entered in this list, so it ends with label 5.
    EXPECT_EQ(prompts->with([](auto& st) { return st.deletions; }),
              (std::vector<std::pair<uint32_t, uint32_t>>{{6, 2}, {6, 5}}));
    const std::vector<std::string> boxes = Boxes();
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), T("IDMsgRaduradDoc_cpp63")), boxes.end());
    // The switch goes to the unit with the sheet's OK: guidance 0 is kind 16, its prompt 0 is
    // meant, and the last 0 turns it off.
    EXPECT_EQ(prompts->with([](auto& st) { return st.turns; }),
              (std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>{{16, 0, 0}}));
}

// Each page's columns share its tree's width: the guidance page's four a
// quarter each of the width less 10 pixels, the two of the menu, greeting and
// other prompts pages half each less 7, as each tab is first shown; only the
// guidance page's switch column is centred.
TEST_F(PromptsProgram, ThePagesColumnsShareTheTreesWidth) {
    OnModalNamed("promptCustomizationSheet", [&](QWidget* w) {
        auto* sheet = qobject_cast<radurad::CVMPropertySheet*>(w);
        ASSERT_NE(sheet, nullptr);
        QTabBar* bar = sheet->tabBar();
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(bar->count(), 4);
        for (int tab = 0; tab < 4; ++tab) {
            SCOPED_TRACE(tab);
            // The widths are set when a page is first shown, so each tab is clicked before its
            // columns are measured.
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
            auto* page = qobject_cast<prompts::CPromptPageBase*>(sheet->GetPage(tab));
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(page->isVisible());
            ::controls::CCheckColumnTreeCtrl* tree = page->Tree();
            const int width = tree->viewport()->width();
            const int columns = tab == 0 ? 4 : 2;
            ASSERT_EQ(tree->model()->columnCount(), columns);
            // With a viewport of 610 pixels, the four guidance columns get (610 - 10) / 4 = 150
            // each and the two columns of another page 610 / 2 - 7 = 298.
            const int each = tab == 0 ? (width - 10) / 4 : width / 2 - 7;
            // Guards against a tree that has not been laid out yet, whose tiny width would make
            // the comparison worthless.
            ASSERT_GT(each, 50);
            for (int c = 0; c < columns; ++c) {
                EXPECT_EQ(tree->columnWidth(c), each) << c;
                // The guidance page's switch column heading is centred.
                const int align = tree->model()->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
                // Compares two truth values, so it fails both when the switch column is not
                // centred and when another column is.
                EXPECT_EQ((align & Qt::AlignHorizontal_Mask) == Qt::AlignHCenter, tab == 0 && c == 1) << c;
            }
        }
        QTest::mouseClick(sheet->button(radurad::sheet_button::kCancel), Qt::LeftButton);
    });
    Command(radurad::cmd::kPromptCustomization);
    ASSERT_TRUE(WaitIdle());
}

TEST_F(PromptsProgram, AGroupLabelIsPlayedThroughThePlayDialog) {
    // The unit ends the playback by itself, so the play button must come up again without a click
    // on stop.
    prompts->with([](auto& st) { st.playEndsAtOnce = true; });
    OnModalNamed("IDD_PLAY_PROMPT_GENERAL", [&](QWidget* d) {
        auto* dialog = qobject_cast<prompts::CPlayPromptGeneralDlg*>(d);
        ASSERT_NE(dialog, nullptr);
        {
            // Help: the topic of playing and recording prompts.
            programtest::HelpRecorder help({"data/10.htm"});
            QTest::mouseClick(Child<QPushButton>(dialog, "help"), Qt::LeftButton);
            EXPECT_EQ(help.Opened(), std::vector<std::string>{"data/10.htm#pg50_200pg-te0078"});
        }
        QTest::keyClicks(Child<QLineEdit>(dialog, "extension"), "202");
        QTest::mouseClick(Child<QPushButton>(dialog, "connect"), Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] { return dialog->Child()->Logic().State() == CallState::CallUp; }, 10000));
        QTest::mouseClick(Child<radurad::controls::CShadeButtonST>(dialog, "play"), Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] { return !dialog->Child()->Logic().PlayChecked(); }, 10000));
        Grab(dialog, "play_dialog");
        QTest::mouseClick(Child<QPushButton>(dialog, "ok"), Qt::LeftButton);
    });
    // The two numbers are the prompt's kind and number, and they must reach the unit unchanged as
    // the first two words of a single play command.
    prompts::RunPlayPromptDialog(&Window(), *Document(), 7, 12);
    const std::vector<unitsim::TranscriptEntry> all = Unit().transcript();
    std::vector<std::pair<uint32_t, uint32_t>> plays;
    for (const auto& e : all)
        if (e.type != unitsim::kData && e.code() == unitsim::pa::Play) plays.push_back({*e.word(1), *e.word(2)});
    EXPECT_EQ(plays, (std::vector<std::pair<uint32_t, uint32_t>>{{7, 12}}));
    EXPECT_EQ(Document()->UnitData().calledExtension, "202");
}

}  // namespace
