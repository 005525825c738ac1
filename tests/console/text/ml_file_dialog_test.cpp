// The translated file dialog: filter parsing, flags, titles, the check of a
// chosen file (window-free), and the Qt dialog showing the translated texts
// (offscreen).
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <fstream>
#include <optional>

#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/controls/models/ml_file_dialog.h"
#include "console/text/multilanguage.h"
#include "console/controls/qt/ml_file_dialog_qt.h"
#include "text_fixture.h"

namespace {

using text::CMLFileDialog;
using text::FileFilter;
namespace mb = radurad::mb;
namespace ofn = text::ofn;

// Texts that differ from the dialog's own, so a shown text is known to come
// from the language file.
const char* const kDialogSource =
    "LANGUAGE_CODE\t9\n"
    "[INCODE.OR.CONSOLE]\n"
    "IDFileDialog1\tNur lesen\nIDFileDialog2\tDateityp:\nIDFileDialog3\tSuchen in:\nIDFileDialog4\tDateiname:\n"
    "IDFileDialog5\tAbbrechen\nIDFileDialog6\tHilfe\nIDFileDialog7\tSpeichern\nIDFileDialog8\tOeffnen\n"
    "IDFileDialog9\t%s ersetzen?\nIDFileDialog10\t%s fehlt.\n"
    "[MESSAGEBOX]\nIDGoToLastFolderVisited\tZurueck\nIDUpOneLevel\tAufwaerts\nIDCreateNewFolder\tNeuer Ordner\n"
    "IDViewMenu\tAnsicht\n"
    "[OSTRELL]\nIDMultimediaFileDialog.40\tFalsches Format\n";

// Built on the first call and handed back by later ones. QApplication keeps a reference to argc
// and needs argv for as long as it lives, hence the statics. The object is never deleted, so it
// takes no part in static destruction.
QApplication& dialogApp() {
    static int argc = 1;
    static char name[] = "console_text_tests";
    static char* argv[] = {name, nullptr};
    // Qt picks its platform plugin while the application is constructed, so the variable has to be
    // set before that. A platform already named in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// Answers in place of a real message box, so a test neither blocks nor needs a user. Each call
// adds one entry to both lists, so one index gives a box's text and its type.
class Boxes : public radurad::MessageBoxService {
public:
    int Show(const std::string& text, uint32_t type) override {
        shown.push_back(text);
        types.push_back(type);
        return answer;
    }
    int answer = mb::kIdYes;
    std::vector<std::string> shown;
    std::vector<uint32_t> types;
};

// Each test starts with the texts above loaded and one real file, there.bkp, in its private
// folder.
class console_textFileDialog : public text_test::LanguageFolders {
protected:
    void SetUp() override {
        LanguageFolders::SetUp();
        // The base SetUp comes first because it creates the folder and releases the engine of an
        // earlier test. The source must then be written before InitMultilanguage, which makes the
        // engine ready from it.
        WriteSource("English.txt", kDialogSource);
        text::InitMultilanguage(false);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on without
        // its texts.
        ASSERT_TRUE(text::IsMultilanguageReady());
        m_existing = m_root + "/there.bkp";
        // The temporary stream closes at the end of the statement, so the file is on disk before a
        // test looks for it.
        std::ofstream(m_existing) << "x";
    }
    std::string m_existing;
    Boxes m_boxes;
};

TEST(console_textFileFilter, ParsesThePipeAndZeroForms) {
    struct Case {
        const char* name;
        std::string filter;
        std::vector<FileFilter> expected;
    };
    // A filter alternates labels and pattern lists, and a list is split at ";" with the blank
    // after it dropped. An empty list ends the parsing: in "A|*.a|B||C|*.c||" the label B has
    // none, so B is dropped and C is never reached. The zero form needs its explicit length, 5 + 1
    // + 5 + 2 = 13, because a plain literal would end at the first zero.
    const std::vector<Case> cases = {
        {"two entries",
         "Parameter files (*.bkp)|*.bkp|All files (*.*)|*.*||",
         {{"Parameter files (*.bkp)", {"*.bkp"}}, {"All files (*.*)", {"*.*"}}}},
        {"zero separators", std::string("Waves\0*.wav\0\0", 13), {{"Waves", {"*.wav"}}}},
        {"several patterns", "Sound|*.wav; *.vox|", {{"Sound", {"*.wav", "*.vox"}}}},
        {"no closing bars", "Text|*.txt", {{"Text", {"*.txt"}}}},
        {"entry without patterns ends the list", "A|*.a|B||C|*.c||", {{"A", {"*.a"}}}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(text::ParseFileFilter(c.filter), c.expected) << c.name;
}

// The patterns are joined with blanks inside one pair of brackets, the form Qt expects. A label
// that already ends in its pattern list has that list replaced, not doubled: "Sound (*.wav;*.vox)"
// gives the same result as plain "Sound".
TEST(console_textFileFilter, NameFiltersNameTheirPatternsOnce) {
    EXPECT_EQ(text::ToNameFilter({"Parameter files (*.bkp)", {"*.bkp"}}), "Parameter files (*.bkp)");
    EXPECT_EQ(text::ToNameFilter({"Sound (*.wav;*.vox)", {"*.wav", "*.vox"}}), "Sound (*.wav *.vox)");
    EXPECT_EQ(text::ToNameFilter({"Sound", {"*.wav", "*.vox"}}), "Sound (*.wav *.vox)");
}

TEST_F(console_textFileDialog, TextsFlagsAndTitlesComeFromTheLanguageFile) {
    CMLFileDialog save(false, "", "", ofn::kOverwritePrompt | ofn::kHideReadOnly);
    EXPECT_EQ(save.Flags() & ofn::kOverwritePrompt, 0u) << "the dialog asks the question itself";
    EXPECT_NE(save.Flags() & ofn::kExplorer, 0u);
    // Flags added later go through the same filter as those of the constructor: the overwrite flag
    // is dropped again while the other one sticks. The hide flag from the constructor survives the
    // call.
    save.AddFlags(ofn::kOverwritePrompt | ofn::kFileMustExist);
    EXPECT_EQ(save.Flags() & ofn::kOverwritePrompt, 0u);
    EXPECT_TRUE(save.FileMustExist());
    EXPECT_FALSE(save.ShowsReadOnly());

    // The index of a text is not its number in the language file. Index 4 is "Speichern" from
    // IDFileDialog7, and index 6 is "Abbrechen" from IDFileDialog5.
    const std::vector<std::string> expected = {"Nur lesen", "Dateityp:", "Suchen in:", "Dateiname:",   "Speichern",
                                               "Oeffnen",   "Abbrechen", "Hilfe",      "%s ersetzen?", "%s fehlt."};
    for (int i = 0; i < CMLFileDialog::kTextCount; ++i) EXPECT_EQ(save.Text(i), expected[i]) << i;

    // The first argument selects opening or saving, and with it the default title and the text of
    // the OK button. A title set by the caller replaces that default.
    CMLFileDialog open(true);
    EXPECT_EQ(open.ShownTitle(), "Oeffnen");
    EXPECT_EQ(open.OkText(), "Oeffnen");
    EXPECT_EQ(save.ShownTitle(), "Speichern");
    save.SetTitle("Export");
    EXPECT_EQ(save.ShownTitle(), "Export");
    // These four come from the MESSAGEBOX section, not from the one that holds the dialog's texts,
    // and need no dialog object.
    EXPECT_EQ(CMLFileDialog::LoadToolTipTexts(),
              (std::array<std::string, 4>{"Zurueck", "Aufwaerts", "Neuer Ordner", "Ansicht"}));
}

TEST_F(console_textFileDialog, ChosenFileIsCheckedBeforeTheDialogCloses) {
    const std::string missing = m_root + "/missing.bkp";
    struct Case {
        const char* name;
        bool open;
        uint32_t flags;
        std::string path;
        int answer;
        bool accepted;
        std::string box;  // empty: none shown
    };
    // An open dialog refuses only a missing file that must exist. A save dialog asks before
    // replacing a file even when the caller passed no overwrite flag, as the case with flags 0 and
    // the answer Yes shows. A folder of that name is not a file to replace, so no question appears
    // there; the refusing answer No would expose one.
    const std::vector<Case> cases = {
        {"open a missing file that must exist", true, ofn::kFileMustExist, missing, mb::kIdOk, false,
         missing + " fehlt."},
        {"open an existing file", true, ofn::kFileMustExist, m_existing, mb::kIdOk, true, ""},
        {"open a missing file that need not exist", true, 0, missing, mb::kIdOk, true, ""},
        {"save over a file, No", false, ofn::kOverwritePrompt, m_existing, mb::kIdNo, false, m_existing + " ersetzen?"},
        {"save over a file, Yes", false, 0, m_existing, mb::kIdYes, true, m_existing + " ersetzen?"},
        {"save a new file", false, ofn::kOverwritePrompt, missing, mb::kIdNo, true, ""},
        {"save over a folder's name", false, 0, m_root, mb::kIdNo, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each case keeps the count of boxes from running over into the next.
        // It is declared before the dialog that holds its address, so it also outlives that
        // dialog.
        Boxes boxes;
        boxes.answer = c.answer;
        CMLFileDialog dialog(c.open, "", "", c.flags);
        dialog.SetMessageBoxService(&boxes);
        EXPECT_EQ(dialog.TryAccept(c.path), c.accepted);
        if (c.box.empty()) {
            EXPECT_TRUE(boxes.shown.empty());
        } else {
            // Fatal on purpose: the next lines index the first entry, which does not exist if no
            // box was shown.
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0], c.box);
            // Only the low four bits are compared, so other bits of the type can change without
            // failing the test. Opening offers just OK, while saving offers Yes and No.
            EXPECT_EQ(boxes.types[0] & 0xF, c.open ? mb::kOk : mb::kYesNo);
        }
        if (c.accepted) {
            EXPECT_EQ(dialog.GetPathName(), c.path);
        }
    }
}

TEST_F(console_textFileDialog, DefaultExtensionAndRunner) {
    // The default extension is given without a dot. TryAccept adds it to "there", which makes
    // there.bkp, finds that file and asks; "new.txt" is left as it is and names no existing file,
    // so it passes without a box.
    CMLFileDialog dialog(false, "bkp", "proposed", ofn::kHideReadOnly);
    dialog.SetMessageBoxService(&m_boxes);
    m_boxes.answer = mb::kIdNo;
    std::vector<bool> tries;
    const std::string base = m_root + "/there";  // "there.bkp" exists
    // DoModal calls the given function in place of a window and returns its result, so the whole
    // exchange runs without Qt.
    const int result = dialog.DoModal([&](CMLFileDialog& d) {
        EXPECT_EQ(d.Title(), "Speichern") << "an empty title becomes the save text";
        // The proposed name is still without the extension here; only the check of a chosen file
        // adds it.
        EXPECT_EQ(d.GetPathName(), "proposed");
        tries.push_back(d.TryAccept(base));                 // existing after the extension: No
        tries.push_back(d.TryAccept(m_root + "/new.txt"));  // has an extension of its own
        return mb::kIdOk;
    });
    EXPECT_EQ(result, mb::kIdOk);
    EXPECT_EQ(tries, (std::vector<bool>{false, true}));
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0], m_existing + " ersetzen?");
    // The path belongs to the accepted second try, not to the refused first one.
    EXPECT_EQ(dialog.GetPathName(), m_root + "/new.txt");

    // The runner is shared by all dialogs, so the old one is kept and put back for later tests.
    const auto previous = CMLFileDialog::SetRunner({});
    CMLFileDialog none(true);
    EXPECT_EQ(none.DoModal(), mb::kIdCancel) << "no window system: nothing chosen";
    CMLFileDialog::SetRunner(previous);
}

TEST_F(console_textFileDialog, AudioFilesOfAnotherFormatAreRefused) {
    struct Case {
        const char* name;
        std::string path;
        // Three answers are possible: true accepts, false refuses with a box, and an empty value
        // means that no verdict could be reached, which accepts the file too.
        std::optional<bool> compatible;
        bool accepted;
        // Whether the format check is expected to run at all. For the missing file it must not,
        // since the general check has already refused.
        bool checked;
        // Whether the dialog has a check of its own; without one it asks the
        // default check (the core object's in the program).
        bool own = true;
    };
    const std::vector<Case> cases = {
        {"unit's format", m_existing, true, true, true},
        {"other format", m_existing, false, false, true},
        {"no multimedia codec", m_existing, std::nullopt, true, true},
        {"missing file: the open check refuses first", m_root + "/none.wav", true, false, false},
        {"default check: other format", m_existing, false, false, true, false},
        {"default check: unit's format", m_existing, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boxes boxes;
        text::CMLMultimediaFileDialog dialog(true, "wav", "", ofn::kFileMustExist | ofn::kHideReadOnly);
        dialog.SetMessageBoxService(&boxes);
        bool checked = false;
        bool wrongCheck = false;
        auto check = [&](const std::string&) {
            checked = true;
            return c.compatible;
        };
        // Takes the default's place when the dialog has its own check. It refuses and leaves a
        // mark, so a wrong order of the two checks shows up twice. The return type is spelled out
        // because a bare false would be deduced as bool.
        auto other = [&](const std::string&) -> std::optional<bool> {
            wrongCheck = true;
            return false;
        };
        if (c.own) dialog.SetFormatCheck(check);
        // The default is static, so it outlasts the dialog, and both lambdas refer to locals of
        // this pass. It is put back right after TryAccept, before the fatal assertion below could
        // leave the test with a dangling check installed.
        const auto previous = text::CMLMultimediaFileDialog::SetDefaultFormatCheck(
            c.own ? text::CMLMultimediaFileDialog::FormatCheck(other) : text::CMLMultimediaFileDialog::FormatCheck(check));
        EXPECT_EQ(dialog.TryAccept(c.path), c.accepted);
        text::CMLMultimediaFileDialog::SetDefaultFormatCheck(previous);
        EXPECT_EQ(checked, c.checked);
        EXPECT_FALSE(wrongCheck) << "a dialog's own check comes before the default";
        // True only when the optional holds false; an empty one compares unequal, so the case
        // without a codec is left out.
        if (c.compatible == false) {
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0], "Falsches Format");
        }
    }
}

TEST_F(console_textFileDialog, QtDialogShowsTheTranslatedTextsAndAsksBeforeReplacing) {
    dialogApp();
    CMLFileDialog logic(false, "", m_existing, ofn::kOverwritePrompt | ofn::kHideReadOnly,
                        "Parameter files (*.bkp)|*.bkp|All files|*.*||");
    logic.SetMessageBoxService(&m_boxes);
    text::QtMLFileDialog dialog(logic);
    // The native dialog would have no Qt child widgets to look up or relabel. With Qt's own
    // overwrite question switched off, the user is asked once, by the logic object.
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.windowTitle(), "Speichern");
    EXPECT_EQ(dialog.labelText(QFileDialog::LookIn), "Suchen in:");
    EXPECT_EQ(dialog.labelText(QFileDialog::FileName), "Dateiname:");
    EXPECT_EQ(dialog.labelText(QFileDialog::FileType), "Dateityp:");
    EXPECT_EQ(dialog.labelText(QFileDialog::Accept), "Speichern");
    EXPECT_EQ(dialog.labelText(QFileDialog::Reject), "Abbrechen");
    // The second filter came in as plain "All files", so its patterns were added in brackets.
    EXPECT_EQ(dialog.nameFilters(), (QStringList{"Parameter files (*.bkp)", "All files (*.*)"}));
    // The button is found by an object name internal to Qt, so the tool tip is checked only if
    // that name exists.
    if (auto* up = dialog.findChild<QToolButton*>("toParentButton")) {
        EXPECT_EQ(up->toolTip(), "Aufwaerts");
    }
    EXPECT_EQ(dialog.readOnlyBox(), nullptr) << "hidden read-only box";

    dialog.show();
    dialog.selectFile(QString::fromStdString(m_existing));
    m_boxes.answer = mb::kIdNo;
    // Accepting passes the selected file to the logic object's TryAccept. With the answer No the
    // dialog must stay visible and not be accepted, so that another name can be chosen.
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted) << "No keeps the dialog open";
    EXPECT_TRUE(dialog.isVisible());
    m_boxes.answer = mb::kIdYes;
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(logic.GetPathName(), m_existing);
    // Two accepts give two boxes with the same text, which also proves that the question is not
    // asked twice per accept.
    EXPECT_EQ(m_boxes.shown, (std::vector<std::string>(2, m_existing + " ersetzen?")));

    // Flags 0 leave out the hide flag, so this dialog does create the read-only box.
    CMLFileDialog readOnly(true, "", "", 0);
    text::QtMLFileDialog shown(readOnly);
    ASSERT_NE(shown.readOnlyBox(), nullptr);
    EXPECT_EQ(shown.readOnlyBox()->text(), "Nur lesen");
    EXPECT_EQ(shown.labelText(QFileDialog::Accept), "Oeffnen");
}

// The "&" of a label marks its access key, as on every other dialog: the
// three labels reach their fields with Alt and the key (the "&" is not shown).
TEST_F(console_textFileDialog, QtDialogLabelsTakeTheirAccessKeys) {
    dialogApp();
    CMLFileDialog logic(true, "", "", ofn::kHideReadOnly, "Parameter files (*.bkp)|*.bkp|All files|*.*||");
    text::QtMLFileDialog dialog(logic);
    // The labels are replaced after construction, so the link from label to field must hold for
    // texts set later as well.
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Look &in:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("File &name:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Files of &type:"));
    dialog.show();
    dialog.activateWindow();
    // Shortcuts and focus work only in the active window, so the keys must not be sent before it
    // is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    const struct {
        const char* label;
        const char* field;
        Qt::Key key;
    } cases[] = {
        {"lookInLabel", "lookInCombo", Qt::Key_I},
        {"fileTypeLabel", "fileTypeCombo", Qt::Key_T},
        {"fileNameLabel", "fileNameEdit", Qt::Key_N},
    };
    for (const auto& c : cases) {
        auto* label = dialog.findChild<QLabel*>(c.label);
        auto* field = dialog.findChild<QWidget*>(c.field);
        ASSERT_TRUE(label && field) << c.label;
        // A QLabel turns "&" into a shortcut only when it has a buddy, and then moves the focus to
        // that buddy.
        EXPECT_EQ(label->buddy(), field) << c.label << " shows its \"&\"";
        QTest::keyClick(&dialog, c.key, Qt::AltModifier);
        // A compound field may hand the focus to a child widget, so a focused descendant counts
        // too.
        EXPECT_TRUE(field->hasFocus() || field->isAncestorOf(QApplication::focusWidget())) << c.label;
    }
}

}  // namespace
