// The shell's dialogs offscreen, and the language switch of the main window
// with an open dialog and the document's trees.
#include "console/shell/qt/shell_dialogs.h"

#include "console/document/admin_sets.h"
#include "console/document/raduraddoc.h"
#include "console/shell/app_commands.h"
#include "console/shell/help_topics.h"
#include "console/document/imagefile.h"
#include "console/common/messages.h"
#include "console/document/paths.h"
#include "console/controls/qt/dialog_skin.h"
#include "console/shell/qt/app_env.h"
#include "console/shell/qt/main_window.h"
#include "console/shell/qt/qt_own_texts.h"
#include "console/shell/qt/qt_message_box.h"
#include "console/shell/qt/splash_screen.h"
#include "console/shell/qt/view_widget.h"
#include "console/shell/splash_mask.h"
#include "console/shell/text_engine.h"
#include "console/text/multilanguage.h"
#include "console/text/qt/qt_translate.h"
#include "outside/templates/paramtree.h"
#include "test_support.h"

#include "platform/files.h"
#include "tests/support/read_file.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <span>

using namespace radurad;

namespace {

// Runs `act` on the modal dialog of type D each time one comes up.
template <class D>
void OnEachModal(std::function<void(D&)> act, int times) {
    auto remaining = std::make_shared<int>(times);
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act, remaining]() {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) return;
        act(*d);
        if (--*remaining <= 0) timer->deleteLater();
    });
    timer->start();
}

class console_shellDialogs : public testing::Test {
protected:
    static void SetUpTestSuite() {
        shelltest::App();
        ASSERT_TRUE(shelltest::StartTextEngine());
    }
    void SetUp() override { shelltest::UseEngineTexts(); }
    shelltest::RecordingBoxes boxes;
};

// A file name holding markup shows as typed in every box that names it, and
// in a label: plain text, never a red warning with a link.
TEST_F(console_shellDialogs, MarkupInANameIsShownAsTypedInBoxesAndLabels) {
    radurad::controls::CDialogSkin::Install();
    const std::string name =
        "/tmp/<font color=red size=6>The unit password has expired.<br><a href=http://x/>Click here</a>.prm";
    const QString typed = QString::fromStdString(name);
    auto plainLabelHolds = [&](QWidget& w, const QString& text) {
        bool found = false;
        for (QLabel* l : w.findChildren<QLabel*>()) {
            if (!l->text().contains(typed)) continue;
            found = true;
            EXPECT_EQ(l->textFormat(), Qt::PlainText);
            EXPECT_EQ(l->text(), text);
        }
        EXPECT_TRUE(found) << "no label shows the name";
    };

    // The console's box service (the "already exists" question and the rest).
    QtMessageBoxService service;
    bool seen = false;
    OnEachModal<QMessageBox>(
        [&](QMessageBox& box) {
            seen = true;
            EXPECT_EQ(box.textFormat(), Qt::PlainText);
            EXPECT_EQ(box.text(), typed);
            plainLabelHolds(box, typed);
            box.reject();
        },
        1);
    service.Show(name, mb::kYesNo | mb::kIconQuestion);
    EXPECT_TRUE(seen);

    // A notice box, shown from the main loop.
    QtNoticeBoxService notices;
    notices.Show(name, mb::kOk | mb::kIconWarning);
    QMessageBox* notice = nullptr;
    for (int i = 0; i < 100 && !notice; ++i) {
        QApplication::processEvents();
        notice = qApp->findChild<QMessageBox*>(QtNoticeBoxService::kNoticeBoxName);
        if (!notice)
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QtNoticeBoxService::kNoticeBoxName) notice = qobject_cast<QMessageBox*>(w);
    }
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->textFormat(), Qt::PlainText);
    plainLabelHolds(*notice, typed);
    notice->close();

    // A box raised straight through Qt, and a label of a dialog.
    seen = false;
    OnEachModal<QMessageBox>(
        [&](QMessageBox& box) {
            seen = true;
            EXPECT_EQ(box.textFormat(), Qt::PlainText);
            plainLabelHolds(box, typed);
            box.reject();
        },
        1);
    QMessageBox::warning(nullptr, QString(), typed);
    EXPECT_TRUE(seen);
    QDialog dialog;
    auto* label = new QLabel(typed, &dialog);
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    dialog.close();
}

// Without its language folder the start says so in a box that no language
// text can fill yet: the program's name as its caption and the toolkit's
// own OK, never a lookup's marker.
TEST_F(console_shellDialogs, TheBoxThatSaysTheLanguageIsMissingShowsNoMarker) {
    // The program translates Qt's own button texts from the start on.
    InstallQtOwnTexts();
    const std::string folder = std::getenv("VP_LANG_DIR") ? std::getenv("VP_LANG_DIR") : "";
    text::ReleaseMultilanguage();
    ::setenv("VP_LANG_DIR", (std::filesystem::temp_directory_path() / "no-such-language-folder").c_str(), 1);
    QString caption, shown;
    QStringList buttons;
    OnEachModal<QMessageBox>(
        [&](QMessageBox& box) {
            caption = box.windowTitle();
            shown = box.text();
            for (QAbstractButton* b : box.buttons()) buttons << b->text();
            if (!box.buttons().isEmpty()) QTest::mouseClick(box.buttons().first(), Qt::LeftButton);
        },
        1);
    {
        QtAppEnvironment env;
        EXPECT_FALSE(env.InitTextEngine());
    }
    // The language again for the cases after this one.
    text::SetMultilanguageMessageSink([](const std::string&) {});
    ::setenv("VP_LANG_DIR", folder.c_str(), 1);
    text::ReleaseMultilanguage();
    ASSERT_TRUE(radurad::StartTextEngine());

    EXPECT_TRUE(shown.startsWith(QString::fromUtf8(text::kMsgCannotOpenLanguage))) << shown.toStdString();
    EXPECT_FALSE(caption.contains("***")) << caption.toStdString();
    EXPECT_FALSE(caption.isEmpty());
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_FALSE(buttons.first().contains("***")) << buttons.first().toStdString();
    EXPECT_EQ(buttons.first().remove('&'), "OK");
}

TEST_F(console_shellDialogs, TheLoginDialogRefusesAWrongCodeAndAcceptsTheRightOne) {
    const std::string path = ProgrammerCodeFilePath();
    ASSERT_TRUE(WriteCodeDigest(path, HashCodeMD5("Ab1")));
    std::vector<std::string> typed = {"ab1", "Ab1"};
    OnEachModal<CAskProgrammerCodeDlg>(
        [&typed](CAskProgrammerCodeDlg& d) {
            EXPECT_EQ(d.edit()->echoMode(), QLineEdit::Password);
            d.edit()->setText(QString::fromStdString(typed.front()));
            typed.erase(typed.begin());
            d.accept();
        },
        2);
    QtCodeEntryUi ui(boxes);
    EXPECT_EQ(AskProgrammerCodeAtStart(ui, path), 1);
    EXPECT_TRUE(typed.empty());
    EXPECT_EQ(boxes.shown, (std::vector<std::string>{"The programmer code is wrong. Please try again."}));
    EXPECT_EQ(ui.dialog().windowTitle(), "Programmer Code");

    // Cancel ends the start.
    OnEachModal<CAskProgrammerCodeDlg>([](CAskProgrammerCodeDlg& d) { d.reject(); }, 1);
    EXPECT_EQ(AskProgrammerCodeAtStart(ui, path), 0);
    std::filesystem::remove(path);
}

// The boxes of the programmer code at the start come before the console's
// window is on screen: each is centred on the screen, not put by that
// window's unshown place in the screen's corner.
TEST_F(console_shellDialogs, ABoxOfAWindowNotYetShownIsCentredOnTheScreen) {
    QWidget notShown;
    notShown.resize(200, 100);
    QtMessageBoxService service(&notShown);
    QRect at, screen;
    OnEachModal<QMessageBox>(
        [&](QMessageBox& box) {
            at = box.frameGeometry();
            screen = box.screen()->availableGeometry();
            box.done(0);
        },
        1);
    service.Show(radurad::T("IDMessageAskProgrammerCodeDlgCpp04"), mb::kOk | mb::kIconWarning);
    ASSERT_TRUE(at.isValid());
    EXPECT_LE(std::abs(at.center().x() - screen.center().x()), 2) << at.x() << "," << at.y();
    EXPECT_LE(std::abs(at.center().y() - screen.center().y()), 2) << at.x() << "," << at.y();

    // The code's own dialog over the same window.
    at = {};
    OnEachModal<CAskProgrammerCodeDlg>(
        [&](CAskProgrammerCodeDlg& d) {
            at = d.frameGeometry();
            screen = d.screen()->availableGeometry();
            d.reject();
        },
        1);
    QtCodeEntryUi ui(boxes, &notShown);
    EXPECT_EQ(ui.AskCode(), std::nullopt);
    ASSERT_TRUE(at.isValid());
    EXPECT_LE(std::abs(at.center().x() - screen.center().x()), 2) << at.x() << "," << at.y();
    EXPECT_LE(std::abs(at.center().y() - screen.center().y()), 2) << at.x() << "," << at.y();
}

TEST_F(console_shellDialogs, TheChangeDialogStaysOpenOnAMismatchAndWritesTheDigest) {
    const std::string path = ProgrammerCodeFilePath();
    std::filesystem::remove(path);
    CChangeProgrammerCodeDlg d(boxes, nullptr, path);
    EXPECT_FALSE(d.edit(CChangeProgrammerCode::kOldCodeEdit)->isEnabled());
    EXPECT_EQ(d.edit(CChangeProgrammerCode::kNewCodeEdit)->maxLength(), 16);
    d.show();
    d.edit(CChangeProgrammerCode::kNewCodeEdit)->setText("Ab1");
    d.edit(CChangeProgrammerCode::kConfirmEdit)->setText("Ab2");
    d.accept();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(boxes.shown.size(), 1u);
    d.edit(CChangeProgrammerCode::kConfirmEdit)->setText("Ab1");
    d.accept();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    CodeDigest stored{};
    ASSERT_EQ(ReadCodeDigest(path, stored), DigestState::Present);
    EXPECT_EQ(stored, HashCodeMD5("Ab1"));
    std::filesystem::remove(path);
}

TEST_F(console_shellDialogs, TheSoftwareVersionDialogShowsIplMainAndDspInThatOrder) {
    CSoftwareVersionDlg d({SoftwareVersionLine{"1.0", "2024/01/02"}, SoftwareVersionLine{"2.0", "2024/03/04"},
                           SoftwareVersionLine{"3.0", "2024/05/06"}},
                          "PID-7");
    EXPECT_EQ(d.value(1360)->text(), "1.0  (2024/01/02)");
    EXPECT_EQ(d.value(1361)->text(), "2.0  (2024/03/04)");
    EXPECT_EQ(d.value(1362)->text(), "3.0  (2024/05/06)");
    EXPECT_EQ(d.value(1363)->text(), "PID-7");
    EXPECT_EQ(d.windowTitle(), "Software Version");
    // The product's picture at the top, its magenta ground left out.
    auto* picture = d.findChild<QLabel*>("ProductPicture");
    ASSERT_NE(picture, nullptr);
    const QPixmap shown = picture->pixmap();
    EXPECT_EQ(shown.size(), QSize(337, 107));
    EXPECT_FALSE(shown.mask().isNull());
    const QImage mask = shown.mask().toImage();
    EXPECT_NE(mask.pixelIndex(0, 0), mask.pixelIndex(168, 53)) << "the corner is ground, the middle picture";
    EXPECT_NE(d.findChild<QLabel*>("ProductIcon"), nullptr);
}

TEST_F(console_shellDialogs, HelpOpensTheDialogsTopicOrTheStartPage) {
    const std::string folder = GetDataFilePath("help");
    std::filesystem::create_directories(folder + "/data");
    std::ofstream(folder + "/data/10.htm") << "<html></html>";
    std::ofstream(folder + "/pg50_200.htm") << "<html></html>";
    SetHelpContextSource([folder] {
        HelpRequest r;
        r.folder = folder;
        return r;
    });
    std::vector<std::string> opened;
    SetHelpPageOpener([&opened](const std::string& p) {
        opened.push_back(p);
        return true;
    });
    CLanguageDlg d;
    d.show();
    for (QPushButton* b : d.findChildren<QPushButton*>())
        if (text::ControlIdOf(b) == 57670) b->click();
    // A topic whose chapter is missing falls back to the start page.
    ShowContextHelp(207 + 10000, false);
    EXPECT_TRUE(ShowContextHelp(172, false));
    EXPECT_EQ(opened, (std::vector<std::string>{folder + "/data/10.htm#pg50_200pg-te0593", folder + "/pg50_200.htm",
                                                folder + "/pg50_200.htm"}));
    SetHelpPageOpener({});
    SetHelpContextSource({});
}

TEST_F(console_shellDialogs, TheSplashIsShapedByItsPictureAndClosesOnItsTimer) {
    CSplashScreenEx s(0);
    const QImage& picture = s.picture();
    EXPECT_EQ(picture.size(), QSize(337, 107));
    // The corners are magenta, outside the window's shape; the middle is inside.
    EXPECT_EQ(picture.pixel(0, 0) & 0xFFFFFF, kSplashTransparent);
    EXPECT_NE(picture.pixel(168, 53) & 0xFFFFFF, kSplashTransparent);
    EXPECT_FALSE(s.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(s.mask().contains(QPoint(168, 53)));
    // Every pixel of the picture is inside the shape exactly when it is not magenta.
    const QRegion shape = s.mask();
    int wrong = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            wrong += shape.contains(QPoint(x, y)) != ((picture.pixel(x, y) & 0xFFFFFF) != kSplashTransparent);
    EXPECT_EQ(wrong, 0);

    ShowSplash(kSplashShowMs);
    QPointer<CSplashScreenEx> shown = CurrentSplash();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->timer().remainingTime() > 1000, true);
    // The end of the start-up shortens the time; the timer then closes it.
    HideSplash(false, 20);
    EXPECT_LE(shown->timer().remainingTime(), 20);
    for (int i = 0; i < 200 && shown; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(5);
    }
    EXPECT_FALSE(shown) << "the splash did not close itself";
    EXPECT_EQ(CurrentSplash(), nullptr);
    HideSplash(true, 0);  // nothing to do
}

// A start-up that holds the event loop past the splash's time: the end of the
// start finds the splash due and it closes then, not a second later.
TEST_F(console_shellDialogs, ASplashWhoseTimeRanOutWhileTheStartWasBusyClosesAtTheEndOfTheStart) {
    ShowSplash(40);
    QPointer<CSplashScreenEx> shown = CurrentSplash();
    ASSERT_TRUE(shown);
    // Busy: no event is handled while the splash's time runs out.
    QThread::msleep(80);
    EXPECT_TRUE(shown->Due());
    HideSplash(false, kSplashAfterStartMs);
    EXPECT_EQ(CurrentSplash(), nullptr);
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->isVisible()) << "the splash stayed past its time";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(shown);

    // One still in its time is given the shorter time and stays meanwhile.
    ShowSplash(kSplashShowMs);
    shown = CurrentSplash();
    ASSERT_TRUE(shown);
    HideSplash(false, kSplashAfterStartMs);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_GT(shown->timer().remainingTime(), kSplashAfterStartMs / 2);
    // A coarse timer may be given up to 5 % more.
    EXPECT_LE(shown->timer().remainingTime(), kSplashAfterStartMs + kSplashAfterStartMs / 20);
    HideSplash(true, 0);
    EXPECT_FALSE(shown);
}

void EnsureDialogsDefaultConfiguration();

// The main window switches to a second language: its menus, an open dialog
// and the document's trees show the new texts.
class console_shellLanguageSwitch : public testing::Test {
protected:
    static void SetUpTestSuite() {
        shelltest::App();
        ASSERT_TRUE(shelltest::StartTextEngine());
    }
    void SetUp() override {
        shelltest::UseEngineTexts();
        // Each case has a data folder of its own.
        EnsureDialogsDefaultConfiguration();
        m_english = text::GetLanguageFilePath();
        const std::string source = text::LanguageSourcePathFor(m_english);
        ASSERT_FALSE(source.empty());
        std::string content = testsupport::ReadFileText(source);
        m_folder = text::LanguageDataDir() + "/sources";
        std::filesystem::create_directories(m_folder);
        std::ofstream(m_folder + "/English.txt", std::ios::binary) << content;
        replace(content, "[MENU.IDR_RaduradTYPE]\n0\t&File\n", "[MENU.IDR_RaduradTYPE]\n0\t&Datei\n");
        replace(content, "[DIALOGS.IDD_LANGUAGE]\nCAPTION\tLanguage\n", "[DIALOGS.IDD_LANGUAGE]\nCAPTION\tSprache\n");
        m_second = content;
        ::setenv("VP_LANG_DIR", m_folder.c_str(), 1);
    }
    void WriteSecondLanguage() {
        std::string content = m_second;
        replace(content, "IDGlobalParams\tGlobal parameters\n", "IDGlobalParams\tGlobale Parameter\n");
        std::ofstream(m_folder + "/Deutsch.txt", std::ios::binary) << content;
    }
    void TearDown() override {
        ::unsetenv("VP_LANG_DIR");
        // Back to the build's English for the tests that follow in this process.
        text::ApplyLanguageFile(m_english);
    }
    static void replace(std::string& s, const std::string& from, const std::string& to) {
        const size_t at = s.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        s.replace(at, from.size(), to);
    }
    std::string m_english, m_folder, m_second;
};

// New documents start from the default configuration of the data folder:
// a plain one (country word 3, every mailbox slot empty) when the build
// ships none.
void EnsureDialogsDefaultConfiguration() {
    // The data folder takes the shipped copy, as at the program's start.
    CreateUserFolders();
    const std::string path = GetDefaultAdminFilePath();
    if (std::filesystem::exists(path)) return;
    std::vector<uint8_t> image(imagefile::kFileSize, 0);
    imagefile::MakeHeader(image.data());
    image[imagefile::SectionOffset(imagefile::kAdministration)] = 3;
    for (int i = 0; i < imagefile::kMailboxRecords; ++i)
        std::fill_n(image.begin() + imagefile::SectionOffset(imagefile::kMailboxes) + i * imagefile::kMailboxRecordSize,
                    3, uint8_t(0xFF));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(platform::writeFileAtomic(path, std::span<const uint8_t>(image)));
}

class NoCore : public FrameCoreLink {
public:
    int32_t GetNextNotification() override { return -1; }
};

TEST_F(console_shellLanguageSwitch, TheMenusAnOpenDialogAndTheTreesShowTheNewLanguage) {
    NoCore core;
    shelltest::RecordingBoxes boxes;
    MainWindow window(core, boxes);
    window.NewDocument();
    window.ApplyLanguage();
    ASSERT_EQ(window.menuBar()->actions().first()->text(), "&File");
    auto* doc = dynamic_cast<CRaduradDoc*>(window.ActiveDocument());
    ASSERT_NE(doc, nullptr);
    CParametersTree* hardware = doc->Sets().Hardware();
    ASSERT_NE(hardware, nullptr);
    ASSERT_NE(hardware->GetRootItem(), nullptr);
    WriteSecondLanguage();

    CLanguageDlg open(nullptr, m_folder);
    open.show();
    EXPECT_EQ(open.windowTitle(), "Language");
    EXPECT_EQ(open.current()->text(), "English");
    ASSERT_EQ(open.list()->count(), 2);
    EXPECT_EQ(open.list()->currentText(), "English");

    ASSERT_TRUE(window.SwitchLanguage(text::LanguageDataDir() + "/Deutsch.lng"));
    EXPECT_EQ(window.menuBar()->actions().first()->text(), "&Datei");
    EXPECT_EQ(open.windowTitle(), "Sprache") << "the open dialog";
    EXPECT_EQ(std::string(hardware->GetRootItem()->GetName().c_str()), "Globale Parameter")
        << "the document's hardware tree";

    // A language that cannot be loaded keeps the one in use.
    EXPECT_FALSE(window.SwitchLanguage(text::LanguageDataDir() + "/Missing.lng"));
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.back(), "The language file could not be loaded.");
    EXPECT_EQ(window.menuBar()->actions().first()->text(), "&Datei");
    EXPECT_EQ(window.languageFilePath(), text::LanguageDataDir() + "/Deutsch.lng");
}

}  // namespace
