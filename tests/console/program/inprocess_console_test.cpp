// The in-process console comes on line with the simulated unit, shows its
// main pages through the selection bar's path, and answers message boxes
// through the handlers a test sets.
#include "tests/console/program/inprocess_console.h"

#include <unistd.h>

#include "console/document/group_operations.h"
#include "console/document/table_groups.h"
#include "console/editors/mailboxes/mbx_editor_page.h"
#include "core/codec/grouplist.h"
#include "tools/unitsim/data/realistic_unit.h"
#include "console/tables/mailbox_list.h"
#include "console/shell/commands.h"
#include "console/document/imagefile.h"
#include "console/document/paths.h"
#include "platform/files.h"
#include "console/shell/qt/lan_settings_dialog.h"
#include "core/codec/mailbox.h"
#include "console/shell/qt/shell_dialogs.h"
#include "console/common/shell_text.h"
#include "console/text/multilanguage.h"
#include "console/text/text_format.h"
#include "tests/console/program/help_recorder.h"
#include "console/common/frame_messages.h"
#include "console/shell/qt/wizard_dialog.h"
#include "console/shell/qt/progress_dialog.h"
#include "console/shell/qt/tab_page_adapter.h"
#include "console/controls/qt/out_bar_ctrl.h"
#include "console/document/table_groups.h"
#include "console/editors/mailboxes/mbx_editor_page.h"
#include "core/codec/grouplist.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <fstream>
#include <optional>

namespace {

class console_programInProcess : public programtest::InProcessConsole {};

TEST_F(console_programInProcess, ComesOnLineShowsPagesAndAnswersBoxes) {
    ASSERT_NE(Document(), nullptr);
    EXPECT_TRUE(Document()->IsConnected());
    // On line, the Connection menu's command disconnects and says so.
    bool named = false;
    for (QAction* a : Window().findChildren<QAction*>())
        if (a->iconText() == QString::fromStdString(radurad::T("IDMessageMainFrmCpp11"))) {
            named = true;
            EXPECT_EQ(a->text().remove('&').toStdString(), radurad::T("IDMessageMainFrmCpp11"));
        }
    EXPECT_TRUE(named);
    for (int32_t page : {4, 7}) {
        ASSERT_TRUE(ShowPage(page)) << page;
        EXPECT_NE(CurrentPageWidget(), nullptr);
    }
    Grab(&Window(), "main_window");

    // A modal box is handed to the handler set before it opened.
    bool handled = false;
    OnNextModal([&](QWidget* w) {
        handled = true;
        w->close();
    });
    QMessageBox::information(&Window(), "t", "a box");
    EXPECT_TRUE(handled);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back(), "a box");
}

// A page that needs a group read from the unit shows the wait cursor for as
// long as the read runs under its progress window, and ends it after.
TEST_F(console_programInProcess, AGroupReadShowsTheWaitCursorUntilItEnds) {
    ASSERT_NE(Document(), nullptr);
    ASSERT_FALSE(Document()->GroupRead(radurad::group::kClassesOfService));
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // What the cursor is while the progress window's loop runs.
    bool waitCursorSeen = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        if (cursor && cursor->shape() == Qt::WaitCursor && QApplication::activeModalWidget()) waitCursorSeen = true;
    });
    watch.start();
    // The selection bar's item 1, clicked as a user would.
    controls::CGfxOutBarCtrl* bar = Window().navigationBar();
    bar->Model().SetClientRect(bar->rect());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->Model().IconRect(1).center());
    ASSERT_TRUE(WaitFor([&] { return Document()->GroupRead(radurad::group::kClassesOfService); }));
    ASSERT_TRUE(WaitIdle());
    watch.stop();
    EXPECT_TRUE(waitCursorSeen) << "no wait cursor while the read ran";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the wait cursor stayed";
}

// The group and member dialogs' candidates come from the document's list, or
// from the mailbox page's working list while that page is open.
TEST_F(console_programInProcess, MailboxSummaryTakesTheOpenMailboxPagesWorkingList) {
    ASSERT_NE(Document(), nullptr);
    CMemberRecordList summary;
    ASSERT_EQ(Document()->GetMailboxSummaryList(summary, false), 1);
    EXPECT_EQ(summary.GetCount(), Document()->Groups().Mailboxes().GetCount()) << "no mailbox page: the document's list";
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    auto* page = dynamic_cast<mailboxes::CTabMBoxEditorPage*>(
        radurad::CTabPageAdapter::LogicOf(View()->logic().FindTabPage(radurad::page::kMailboxes)));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(Document()->GetMailboxSummaryList(summary, false), 1);
    EXPECT_EQ(summary.GetCount(), page->WorkingCopy().GetCount());
    ASSERT_GT(summary.GetCount(), 0);
    EXPECT_EQ(summary.GetAt(0)->mailboxNumber, page->WorkingCopy().GetFieldText(0, CMailboxList::kNumber));
}

// Send Default Parameters from the menu: the simulated unit reports the
// country its own administration table holds, which is the shipped default
// file's, so the question comes, and the file's data reach the unit as table
// 52 after the image header.
TEST_F(console_programInProcess, SendDefaultParametersFromTheMenuReachesTheUnit) {
    struct Shared {
        int fd = TakeShippedDefaultsLock(false);
        ~Shared() { ::close(fd); }
    } shared;
    std::vector<uint8_t> file;
    ASSERT_TRUE(platform::readFile(radurad::GetDefaultAdminFilePath(), file, 8u << 20));
    ASSERT_GT(file.size(), radurad::imagefile::kHeaderSize);
    const unitsim::Bytes data(file.begin() + radurad::imagefile::kHeaderSize, file.end());

    const size_t before = Unit().transcriptSize();
    AnswerBox(radurad::T("IDMsgRaduradDoc_cpp60"), "IDOK");
    AnswerBox(radurad::T("IDMsgRaduradDoc_cpp61"), "IDOK");
    ASSERT_TRUE(PickMenuItem(radurad::cmd::kSendDefaults));
    ASSERT_TRUE(WaitIdle());
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], radurad::T("IDMsgRaduradDoc_cpp60"));
    EXPECT_EQ(boxes[1], radurad::T("IDMsgRaduradDoc_cpp61"));

    bool written = false;
    const auto log = Unit().transcript();
    for (size_t i = before; i < log.size(); ++i)
        if (log[i].code() == unitsim::pa::Write && log[i].word(1) == 52u) {
            written = true;
            EXPECT_EQ(log[i].word(2), unitsim::kNoKey);
            EXPECT_EQ(log[i].word(3), data.size());
        }
    EXPECT_TRUE(written) << "the unit received no default data";
    EXPECT_EQ(Unit().table(52).value_or(unitsim::Bytes{}), data);
}

// View › LAN Settings: the unit's settings in the dialog beside its icon and
// explanation; Help opens the help and leaves the dialog open; Cancel writes
// nothing to the unit.
// A unit holding its LAN record (table 51, the 14 bytes of layout 1.0):
// 192.168.1.10 / 255.255.255.0 / 192.168.1.1, port 10000.
class console_programInProcessLan : public programtest::InProcessConsole {
protected:
    void PrepareUnit(unitsim::Simulator& unit) override {
        unit.setTable(51, unitsim::Bytes{192, 168, 1, 10, 255, 255, 255, 0, 192, 168, 1, 1, 0x10, 0x27});
    }
};

TEST_F(console_programInProcessLan, LanSettingsFromTheMenuOfferHelpAndCancelWritesNothing) {
    programtest::HelpRecorder help({});
    AnswerBox(radurad::T("IDMsgRaduradView_cpp10"), "IDOK");  // the console is connected over the LAN
    bool shown = false;
    size_t beforeCancel = 0;
    OnModal<radurad::LANSettingsDialog>([&](radurad::LANSettingsDialog* d) {
        shown = true;
        auto* icon = d->findChild<QLabel*>("icon");
        ASSERT_NE(icon, nullptr);
        EXPECT_FALSE(icon->pixmap().isNull());
        auto* explanation = d->findChild<QLabel*>("explanation");
        ASSERT_NE(explanation, nullptr);
        EXPECT_EQ(explanation->text().toStdString(), radurad::TS("DIALOGS.IDD_LAN_SETTINGS", "IDC_STATIC_EXPLANATION"));
        auto* helpButton = d->findChild<QPushButton*>("Help");
        ASSERT_NE(helpButton, nullptr);
        EXPECT_EQ(helpButton->text().toStdString(), radurad::TS("DIALOGS.IDD_LAN_SETTINGS", "IDHELP"));
        QTest::mouseClick(helpButton, Qt::LeftButton);
        EXPECT_EQ(help.Opened(), std::vector<std::string>{"pg50_200.htm"});
        EXPECT_TRUE(d->isVisible());
        // The unit's settings field by field.
        const char* const expected[3][4] = {
            {"192", "168", "1", "10"}, {"255", "255", "255", "0"}, {"192", "168", "1", "1"}};
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 4; ++i) {
                auto* field = d->findChild<QLineEdit*>(QString("field%1_%2").arg(c).arg(i));
                ASSERT_NE(field, nullptr);
                EXPECT_EQ(field->text().toStdString(), expected[c][i]) << c << "." << i;
            }
        auto* port = d->findChild<QLineEdit*>("port");
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(port->text().toStdString(), "10000");
        beforeCancel = Unit().transcriptSize();
        auto* box = d->findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    ASSERT_TRUE(PickMenuItem(radurad::cmd::kLanSettings));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(shown) << "the dialog did not open";
    const auto log = Unit().transcript();
    for (size_t i = beforeCancel; i < log.size(); ++i)
        EXPECT_NE(log[i].code(), std::optional<uint32_t>(unitsim::pa::Write)) << "a write reached the unit";
}

// The LAN settings dialog keeps its own texts where the language file gives
// none: with its section taken out, or holding only a caption and one label,
// the dialog opened from the menu shows its English texts and those the
// section gives, and no marker.
TEST_F(console_programInProcessLan, LanSettingsWithoutOrWithPartOfItsSectionShowsItsOwnTexts) {
    const std::string header = "[DIALOGS.IDD_LAN_SETTINGS]\n";
    std::string shipped;
    {
        std::ifstream in(text::LanguageSourceDir() + "/English.txt", std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        shipped = all.str();
    }
    const size_t at = shipped.find("\n" + header);
    ASSERT_NE(at, std::string::npos);
    const size_t body = at + 1 + header.size();
    const size_t end = shipped.find("\n\n", body);
    ASSERT_NE(end, std::string::npos);
    struct Case {
        const char* what;
        const char* entries;  // nullptr: the section taken out
        const char* caption;
        const char* mask;
    };
    const Case cases[] = {
        {"no section", nullptr, "LAN Settings", "Subnet mask:"},
        {"caption and one label", "CAPTION\tNetwork\nIDC_STATICGEN_1204\tNetwork mask:\n", "Network", "Network mask:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = shipped;
        if (c.entries)
            text.replace(body, end + 1 - body, c.entries);
        else
            text.erase(at + 1, end + 1 - at);
        const std::filesystem::path folder = std::filesystem::path(CaseFolder()) / "lang";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "English.txt", std::ios::binary) << text;
        ::setenv("VP_LANG_DIR", folder.string().c_str(), 1);
        RestartConsole();
        AnswerBox(radurad::T("IDMsgRaduradView_cpp10"), "IDOK");  // the console is connected over the LAN
        QString title;
        QStringList shown;
        OnModal<radurad::LANSettingsDialog>([&](radurad::LANSettingsDialog* d) {
            title = d->windowTitle();
            for (QLabel* l : d->findChildren<QLabel*>()) shown << l->text();
            for (QAbstractButton* b : d->findChildren<QAbstractButton*>()) shown << b->text();
            auto* box = d->findChild<QDialogButtonBox*>();
            ASSERT_NE(box, nullptr);
            QTest::mouseClick(box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        ASSERT_TRUE(PickMenuItem(radurad::cmd::kLanSettings));
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(title.toStdString(), c.caption);
        const std::string all = shown.join(" | ").toStdString();
        for (const char* own : {c.mask, "IP address:", "Default gateway:", "Port:", "OK", "Cancel", "Help"})
            EXPECT_TRUE(shown.contains(QString::fromUtf8(own))) << own << ": " << all;
        EXPECT_EQ(all.find("***"), std::string::npos) << all;
    }
}

// The main window carries the console's own icon (the one its desktop entry
// names), not the style's generic one, and the desktop ties it to the entry.
TEST_F(console_programInProcess, TheMainWindowCarriesTheProgramsOwnIcon) {
    const QIcon icon = Window().windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.name(), "radurad");
    EXPECT_EQ(QGuiApplication::desktopFileName(), "radurad");
    // Drawn at a title bar's and a task bar's sizes; launchers take the
    // larger drawings from the theme icon the desktop entry names.
    for (const int side : {16, 32, 48, 64}) {
        EXPECT_TRUE(icon.availableSizes().contains(QSize(side, side))) << side;
        EXPECT_EQ(icon.pixmap(side, side).size(), QSize(side, side)) << side;
    }
    // The image is the program's: its blue tile, not an empty or style image.
    const QImage image = icon.pixmap(48, 48).toImage();
    const QColor middle = image.pixelColor(4, 24);
    EXPECT_GT(middle.blue(), middle.red() + 60) << middle.name().toStdString();
}

// Utilities › Language: Help opens the help's page; with no help to open the
// user is told so rather than nothing happening.
TEST_F(console_programInProcess, LanguageDialogHelpOpensThePageOrSaysWhy) {
    // Without the help beside the programs the box names the topic's file.
    const std::string noBrowser = ::text::FormatTranslatedText(
        "IDMsgHelpFileMissing", {radurad::GetHelpFolder(std::nullopt, -1) + "/data/10.htm"});
    // With a page open the command is refused, saying how pages close.
    ASSERT_TRUE(ShowPage(4));
    auto* ok = View()->findChild<QPushButton*>("ID_PAGE_OK");
    auto* cancel = View()->findChild<QPushButton*>("ID_PAGE_CANCEL");
    ASSERT_TRUE(ok && cancel);
    const std::string refusal = radurad::T("IDMsgMainFrm1");
    EXPECT_NE(refusal.find(ok->text().remove('&').toStdString()), std::string::npos) << refusal;
    EXPECT_NE(refusal.find(cancel->text().remove('&').toStdString()), std::string::npos) << refusal;
    AnswerBox(refusal, "IDOK");
    Command(radurad::cmd::kSetLanguage);
    ASSERT_TRUE(WaitIdle());
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back(), refusal);
    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());
    auto pressHelp = [](radurad::CLanguageDlg* dialog) {
        auto* box = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        QPushButton* help = nullptr;
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QDialogButtonBox::HelpRole) help = qobject_cast<QPushButton*>(b);
        ASSERT_NE(help, nullptr);
        QTest::mouseClick(help, Qt::LeftButton);
        QApplication::processEvents();
        dialog->reject();
    };
    std::vector<std::string> boxes;
    {
        // No other case puts the help beside the programs meanwhile.
        programtest::NoHelpFolder noHelp;
        OnModal<radurad::CLanguageDlg>([&](radurad::CLanguageDlg* dialog) {
            AnswerBox(noBrowser, "IDOK");
            pressHelp(dialog);
        });
        Command(radurad::cmd::kSetLanguage);
        ASSERT_TRUE(WaitIdle());
        boxes = Boxes();
        EXPECT_EQ(std::count(boxes.begin(), boxes.end(), noBrowser), 1);
    }

    programtest::HelpRecorder help({});
    OnModal<radurad::CLanguageDlg>([&](radurad::CLanguageDlg* dialog) { pressHelp(dialog); });
    Command(radurad::cmd::kSetLanguage);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(help.Opened(), std::vector<std::string>{"pg50_200.htm"});
    boxes = Boxes();
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), noBrowser), 1);
}

// A parameter file opened off line, then a connection: the user is asked,
// and taking the unit's settings shows the unit's mailboxes, not the file's.
TEST_F(console_programInProcess, ParameterFileOpenedOffLineGivesWayToTheUnitWhenConnected) {
    namespace group = radurad::group;
    auto firstName101 = [this] {
        CMailboxList& list = Document()->Groups().Mailboxes();
        const int i = list.FindByNumber("101");
        return i < 0 ? std::string() : list.GetFieldText(i, CMailboxList::kFirstName);
    };
    ASSERT_TRUE(Document()->EnsureGroupRead(group::kMailboxes));
    ASSERT_TRUE(WaitIdle());
    const std::string fileName = firstName101();
    ASSERT_FALSE(fileName.empty());
    const std::string path = CaseFolder() + "/offline_parameters.par";
    ASSERT_TRUE(Document()->OnSaveDocument(path));
    ASSERT_TRUE(WaitIdle());
    // The unit's mailbox 101 is renamed after the file was made.
    auto table = Unit().table(unitsim::table::kMailboxes, unitsim::kNoKey);
    ASSERT_TRUE(table);
    const int at = vpcodec::MailboxLayoutFor(mailboxes::RecordLayoutCode()).firstName;
    (*table)[static_cast<size_t>(at)] = 'Q';
    Unit().setTable(unitsim::table::kMailboxes, unitsim::kNoKey, *table);
    const std::string unitName = "Q" + fileName.substr(1);

    AnswerBox(radurad::T("IDMsgRaduradView_cpp14"), "IDYES");
    Command(radurad::cmd::kConnect);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(Window().frame().GetConnectionState(), 1);
    ASSERT_TRUE(Window().OpenDocumentFile(path));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Document()->EnsureGroupRead(group::kMailboxes));
    EXPECT_EQ(firstName101(), fileName) << "off line: the file's mailboxes";

    bool asked = false;
    programtest::HelpRecorder help({});
    OnModal<radurad::OfflineToConnectedDialog>([&](radurad::OfflineToConnectedDialog* d) {
        asked = true;
        EXPECT_TRUE(d->Option(0)->isChecked()) << "receiving is offered first";
        auto* icon = d->findChild<QLabel*>("icon");
        ASSERT_NE(icon, nullptr);
        EXPECT_FALSE(icon->pixmap().isNull());
        // Help opens the help (its start page: the dialog has no topic of its own).
        auto* helpButton = d->findChild<QPushButton*>("Help");
        ASSERT_NE(helpButton, nullptr);
        EXPECT_EQ(helpButton->text().toStdString(), radurad::TS("DIALOGS.IDD_OFFILE_TO_CONNECTED", "IDHELP"));
        QTest::mouseClick(helpButton, Qt::LeftButton);
        EXPECT_EQ(help.Opened(), std::vector<std::string>{"pg50_200.htm"});
        EXPECT_TRUE(d->isVisible());
        d->accept();
    });
    Document()->AutoConnect();
    ASSERT_TRUE(WaitFor([&] { return Window().frame().GetConnectionState() == 0; }));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(asked);
    ASSERT_TRUE(Document()->EnsureGroupRead(group::kMailboxes));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(firstName101(), unitName) << "on line: the unit's mailboxes";
}

// The commands follow the connection at once: at the first turn of the event
// loop that finds the console on line again, the file commands are already
// greyed and the unit's tools enabled, without waiting for the idle refresh.
TEST_F(console_programInProcess, TheCommandsFollowTheConnectionAtOnce) {
    namespace cmd = radurad::cmd;
    AnswerBox(radurad::T("IDMsgRaduradView_cpp14"), "IDYES");
    Command(cmd::kConnect);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(Window().frame().GetConnectionState(), 1);
    struct Seen {
        bool open, save, lineStatus;
    };
    std::optional<Seen> first;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (first || Window().frame().GetConnectionState() != 0) return;
        first = Seen{Window().action(cmd::kFileOpen)->isEnabled(), Window().action(cmd::kFileSave)->isEnabled(),
                     Window().action(cmd::kLineStatus)->isEnabled()};
    });
    poll.start();
    Document()->AutoConnect();
    ASSERT_TRUE(WaitFor([&] { return first.has_value(); }));
    poll.stop();
    EXPECT_FALSE(first->open) << "File Open still enabled on line";
    EXPECT_FALSE(first->save) << "File Save still enabled on line";
    EXPECT_TRUE(first->lineStatus) << "the unit's tools still greyed on line";
    ASSERT_TRUE(WaitIdle());
}

}  // namespace

namespace {

// The visible widget of that type and name in the window.
template <class W>
W* VisibleChild(QWidget* window, const char* name) {
    for (W* w : window->findChildren<W*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// A unit with a password the automatic connection (the CONNECT switch) does
// not know: the refusal says so and how to mend it. The wizard names the
// password as what to check; the connection it makes with the right one is
// then the automatic connection's too.
TEST_F(console_programInProcess, ARefusedPasswordSaysWhatToCheckAndTheWizardMendsTheAutomaticConnection) {
    const std::string refused = radurad::TS("OSTRELL", "IDTransportEngine.ConnErr1");
    AnswerBox(radurad::T("IDMsgRaduradView_cpp14"), "IDYES");
    ASSERT_TRUE(PickMenuItem(radurad::cmd::kConnect));
    ASSERT_TRUE(WaitFor([this] { return Window().frame().GetConnectionState() == 1; }));
    ASSERT_TRUE(WaitIdle());
    unitsim::Config config = Unit().config();
    config.password = "Pw-1234";
    Unit().setConfig(config);

    // The automatic connection, as the CONNECT switch starts it.
    auto automatic = [this] {
        std::string box;
        OnModal<QMessageBox>([&](QMessageBox* b) {
            box = b->text().toStdString();
            b->accept();
        });
        Window().target()->post(radurad::frame_msg::kAutoConnect, 0, 0);
        EXPECT_TRUE(WaitFor([&] { return !box.empty() || Window().frame().GetConnectionState() == 0; }));
        EXPECT_TRUE(WaitIdle());
        return box;
    };
    EXPECT_EQ(automatic(), "Error: " + refused + "\n\n" + radurad::T("IDMsgAutoConnectPassword"));
    EXPECT_NE(Window().frame().GetConnectionState(), 0);

    // The wizard: a wrong password first, then the unit's.
    std::vector<std::string> statuses;
    bool finished = false;
    OnModal<radurad::WizardDialog>([&](radurad::WizardDialog* w) {
        auto* lan = VisibleChild<QRadioButton>(w, "kind0");
        ASSERT_NE(lan, nullptr);
        QTest::mouseClick(lan, Qt::LeftButton);
        QTest::mouseClick(w->NextButton(), Qt::LeftButton);
        for (const char* typed : {"pw-1234", "Pw-1234"}) {
            QLineEdit* password = nullptr;
            ASSERT_TRUE(WaitFor([&] { return (password = VisibleChild<QLineEdit>(w, "password")) != nullptr; }, 5000));
            EXPECT_EQ(password->echoMode(), QLineEdit::Password);
            password->setFocus();
            QTest::keyClicks(password, typed);
            QTest::mouseClick(w->NextButton(), Qt::LeftButton);
            QLabel* status = nullptr;
            ASSERT_TRUE(WaitFor(
                [&] {
                    status = VisibleChild<QLabel>(w, "status");
                    return status && (w->BackButton()->isEnabled() || w->FinishButton()->isEnabled()) &&
                           status->text() != QString::fromStdString(radurad::T("IDWizConFinishPage.Connecting")) &&
                           !status->text().isEmpty();
                },
                30000));
            statuses.push_back(status->text().toStdString());
            Grab(w, std::string("wizard_password_") + typed);
            if (w->FinishButton()->isEnabled()) break;
            QTest::mouseClick(w->BackButton(), Qt::LeftButton);
        }
        ASSERT_TRUE(w->FinishButton()->isEnabled());
        QTest::mouseClick(w->FinishButton(), Qt::LeftButton);
        finished = true;
    });
    ASSERT_TRUE(PickMenuItem(radurad::cmd::kConnect));
    ASSERT_TRUE(WaitFor([&] { return finished; }, 60000));
    ASSERT_TRUE(WaitIdle());
    DropModalHandlers();
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[0], radurad::T("IDWizConFinishPage.CannotConnect2") + " " + refused);
    EXPECT_EQ(statuses[1], radurad::T("IDWizConFinishPage.Connected"));
    ASSERT_TRUE(WaitFor([this] { return Window().frame().GetConnectionState() == 0; }));

    // Off line again: the automatic connection now opens with the password.
    AnswerBox(radurad::T("IDMsgRaduradView_cpp14"), "IDYES");
    ASSERT_TRUE(PickMenuItem(radurad::cmd::kConnect));
    ASSERT_TRUE(WaitFor([this] { return Window().frame().GetConnectionState() == 1; }));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(automatic(), "");
    EXPECT_EQ(Window().frame().GetConnectionState(), 0);
    EXPECT_TRUE(Document()->IsConnected());
    // The records that hold the password are the registry's, for the user alone.
    const char* dir = std::getenv("VP_REGISTRY_DIR");
    ASSERT_NE(dir, nullptr);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".reg") continue;
        ++files;
        struct stat st {};
        ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << entry.path();
    }
    EXPECT_GT(files, 0);
}

// A connect through the wizard to the demonstration unit, whose version is
// the shipped default data's, offers nothing and writes nothing. A unit of
// another version is offered the default data; the offer's default button is
// Cancel, so Enter keeps what the unit holds.
TEST_F(console_programInProcess, OnlyAUnitOfAnotherVersionIsOfferedTheDefaultDataAndEnterKeepsIt) {
    struct Shared {
        int fd = TakeShippedDefaultsLock(false);
        ~Shared() { ::close(fd); }
    } shared;
    const std::string offer = radurad::T("IDMsgRaduradDoc_cpp60");
    // Disconnects, then connects through the wizard; `during` sets the
    // handlers of what its Finish shows.
    auto connect = [this](const std::function<void()>& during) {
        AnswerBox(radurad::T("IDMsgRaduradView_cpp14"), "IDYES");
        ASSERT_TRUE(PickMenuItem(radurad::cmd::kConnect));
        ASSERT_TRUE(WaitFor([this] { return Window().frame().GetConnectionState() == 1; }));
        ASSERT_TRUE(WaitIdle());
        bool finished = false;
        OnModal<radurad::WizardDialog>([&](radurad::WizardDialog* w) {
            auto* lan = VisibleChild<QRadioButton>(w, "kind0");
            ASSERT_NE(lan, nullptr);
            QTest::mouseClick(lan, Qt::LeftButton);
            QTest::mouseClick(w->NextButton(), Qt::LeftButton);
            QLineEdit* password = nullptr;
            ASSERT_TRUE(WaitFor([&] { return (password = VisibleChild<QLineEdit>(w, "password")) != nullptr; }, 5000));
            QTest::mouseClick(w->NextButton(), Qt::LeftButton);
            ASSERT_TRUE(WaitFor([&] { return w->FinishButton()->isEnabled(); }, 30000));
            QTest::mouseClick(w->FinishButton(), Qt::LeftButton);
            finished = true;
        });
        during();
        ASSERT_TRUE(PickMenuItem(radurad::cmd::kConnect));
        ASSERT_TRUE(WaitFor([&] { return finished; }, 60000));
        ASSERT_TRUE(WaitIdle());
        DropModalHandlers();
        ASSERT_TRUE(WaitFor([this] { return Window().frame().GetConnectionState() == 0; }));
    };
    auto writesSince = [this](size_t from) {
        const auto log = Unit().transcript();
        int writes = 0;
        for (size_t i = from; i < log.size(); ++i)
            if (log[i].code() == unitsim::pa::Write) ++writes;
        return writes;
    };
    const std::optional<unitsim::Bytes> admin = Unit().table(0);
    ASSERT_TRUE(admin && admin->size() > 3762);

    size_t from = Unit().transcriptSize();
    size_t boxes = Boxes().size();
    connect([] {});
    for (size_t i = boxes; i < Boxes().size(); ++i) EXPECT_NE(Boxes()[i], offer);
    EXPECT_EQ(writesSince(from), 0);

    unitsim::Config config = Unit().config();
    config.countryValues[3] = static_cast<uint8_t>((*admin)[3762] + 1);
    Unit().setConfig(config);
    bool offered = false;
    from = Unit().transcriptSize();
    connect([&] {
        OnNextModalThat(
            [&](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                return box && box->text().toStdString() == offer;
            },
            [&](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                offered = true;
                auto* cancel = qobject_cast<QPushButton*>(box->buttons().value(1));
                ASSERT_NE(cancel, nullptr);
                EXPECT_EQ(box->defaultButton(), cancel);
                EXPECT_EQ(cancel->text().toStdString(), radurad::TS("DIALOGS.MessageBox", "IDCANCEL"));
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key_Return);
            });
    });
    EXPECT_TRUE(offered);
    EXPECT_EQ(writesSince(from), 0) << "Enter on the offer wrote to the unit";
    EXPECT_EQ(Unit().table(0), admin);
}

}  // namespace

namespace {

// The automatic connection (the CONNECT switch) to a unit whose
// administration table has the wrong size: one box says why, the unit is
// told goodbye, and the document has nothing to save, so File › Exit asks
// nothing and ends the console.
TEST_F(console_programInProcess, ATableOfTheWrongSizeIsRefusedInOneBoxAndLeavesNothingToSave) {
    AnswerBox(radurad::T("IDMsgRaduradView_cpp14"), "IDYES");
    ASSERT_TRUE(PickMenuItem(radurad::cmd::kConnect));
    ASSERT_TRUE(WaitFor([this] { return Window().frame().GetConnectionState() == 1; }));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Document() != nullptr);
    EXPECT_FALSE(Document()->modified());
    const std::optional<unitsim::Bytes> admin = Unit().table(0);
    ASSERT_TRUE(admin.has_value());
    for (const size_t size : {admin->size() - 1, admin->size() + 1}) {
        SCOPED_TRACE(size);
        unitsim::Bytes odd = *admin;
        odd.resize(size, 0);
        Unit().setTable(0, odd);
        const size_t shown = Boxes().size();
        const size_t from = Unit().transcriptSize();
        AnswerBox(radurad::T("IDS_RaduradDoc_cpp_Err_RAdmi"), "IDOK");
        Window().target()->post(radurad::frame_msg::kAutoConnect, 0, 0);
        ASSERT_TRUE(WaitFor([&] { return Boxes().size() > shown; }));
        ASSERT_TRUE(WaitIdle());
        // Whatever else is still on its way.
        QTest::qWait(300);
        ASSERT_TRUE(WaitIdle());
        ASSERT_EQ(Boxes().size(), shown + 1) << Boxes().back();
        EXPECT_EQ(Boxes().back(), radurad::T("IDS_RaduradDoc_cpp_Err_RAdmi"));
        EXPECT_EQ(Window().frame().GetConnectionState(), 1);
        ASSERT_TRUE(Document() != nullptr);
        EXPECT_FALSE(Document()->modified()) << "a refused table left the document modified";
        // The unit's table was read; nothing was written to it.
        const auto log = Unit().transcript();
        int reads = 0, writes = 0;
        for (size_t i = from; i < log.size(); ++i) {
            reads += log[i].code() == unitsim::pa::Read;
            writes += log[i].code() == unitsim::pa::Write;
        }
        EXPECT_GE(reads, 1);
        EXPECT_EQ(writes, 0);
        EXPECT_EQ(Unit().table(0), odd) << "the unit's table changed";
    }
    const size_t shown = Boxes().size();
    ASSERT_TRUE(PickMenuItem(radurad::cmd::kAppExit));
    ASSERT_TRUE(WaitFor([this] { return !Window().isVisible(); }, 10000)) << "File Exit did not end the console";
    EXPECT_EQ(Boxes().size(), shown) << Boxes().back();
}

}  // namespace
