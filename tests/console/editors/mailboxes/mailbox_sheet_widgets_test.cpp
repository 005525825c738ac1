// The mailbox password dialog and the notification device pages offscreen,
// driven with key and mouse events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QLabel>
#include <QClipboard>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "console/tables/mailbox_trees.h"
#include "console/editors/mailboxes/qt/mailbox_notification_page.h"
#include "console/editors/mailboxes/qt/mailbox_edit_parameters_dialog.h"
#include "console/editors/mailboxes/qt/mailbox_password_dialog.h"
#include "console/editors/mailboxes/qt/mailbox_pers_cust_serv_dialog.h"
#include "console/tables/holidays.h"
#include <QComboBox>
#include "console/controls/models/grid_model.h"
#include "console/controls/qt/grid_view.h"
#include "console/editors/mailboxes/qt/mailbox_sheet.h"
#include "console/editors/mailboxes/qt/mbx_dialogs_qt.h"
#include "console/editors/timeframes/qt/time_diagram_widget.h"
#include "console/editors/timeframes/qt/time_frame_dialog.h"
#include "console/text/qt/qt_translate.h"
#include "core/codec/mailbox.h"
#include "console/schema/schema_text.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/common/shell_text.h"
#include "tests/console/editors/support/editors_env.h"
#include "tests/console/program/help_recorder.h"
#include "console/common/registry_profile.h"
#include "console/common/sheet_placement.h"

using namespace mailboxes;

namespace {

QApplication& App() {
    static int argc = 1;
    static char arg0[] = "mailbox_sheet_widgets_tests";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class RecordingBoxes : public radurad::MessageBoxService {
public:
    int Show(const std::string& text, uint32_t) override {
        shown.push_back(text);
        return answer;
    }
    std::vector<std::string> shown;
    int answer = radurad::mb::kIdOk;
};

class mailboxSheetWidgets : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        editorstest::InstallTexts();
        radurad::SetTextLookup([](const std::string& section, const std::string& key) {
            // The string table's keys (the range checks' texts) are unique.
            return section.empty() || section == "STRINGTABLE" ? schema::GetTranslatedText(key.c_str()) : key;
        });
    }
    RecordingBoxes boxes;
};

// The one-extension dialog of the alternate extensions: no more than 5
// characters can be typed or pasted; OK asks the validator alone, and a text
// it refuses (one digit, a letter, a leading 0) gives the edit back the text
// the dialog opened with; 2 to 5 digits are taken.
TEST_F(mailboxSheetWidgets, ExtensionIsLimitedToFiveCharactersAndTheValidatorDecides) {
    struct Case {
        QString entered;
        bool paste;
        QString shown;  // the edit after the input
        bool taken;
    };
    const Case cases[] = {{"1234567", false, "12345", true}, {"9876543", true, "98765", true},
                          {"4711", false, "4711", true},      {"47", false, "47", true},
                          {"7", false, "7", false},           {"12a", false, "12a", false},
                          {"0123", true, "0123", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entered.toStdString());
        boxes.shown.clear();
        mailboxes::CEditExtensionDialog dialog(&boxes, nullptr);
        dialog.SetTexts("300", "");
        dialog.show();
        dialog.Edit()->setFocus();
        dialog.Edit()->selectAll();
        if (c.paste) {
            QApplication::clipboard()->setText(c.entered);
            QTest::keyClick(dialog.Edit(), Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(dialog.Edit(), c.entered);
        }
        EXPECT_EQ(dialog.Edit()->text(), c.shown);
        QTest::keyClick(dialog.Edit(), Qt::Key_Return);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.taken);
        if (c.taken) {
            EXPECT_TRUE(boxes.shown.empty());
            EXPECT_EQ(dialog.First(), c.shown.toStdString());
        } else {
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].find(schema::GetTranslatedText("IDMessageAddMailboxRangeDlgCpp11")),
                      std::string::npos)
                << "the dialog's own rule: " << boxes.shown[0];
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(dialog.Edit()->text(), "300") << "the text before OK is put back";
        }
    }
}

TEST_F(mailboxSheetWidgets, PasswordDialogMasksLimitsAndChecksWhatIsTyped) {
    CMailboxPasswordLogic logic;
    CMailboxPasswordDlg dialog(logic, &boxes);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.confirmationEdit()->echoMode(), QLineEdit::Password);

    // The lengths in force are shown; a 17-digit password pasted is kept
    // whole and refused with a message, never cut to 16 and saved.
    auto* lengths = dialog.findChild<QLabel*>("lengths");
    ASSERT_NE(lengths, nullptr);
    EXPECT_EQ(lengths->text().toStdString(), schema::FormatTranslatedText("IDMsgMailboxPasswordUpTo", {16}));
    QApplication::clipboard()->setText("12345678901234567");
    for (QLineEdit* e : {dialog.passwordEdit(), dialog.confirmationEdit()}) {
        e->setFocus();
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(e->text().size(), 17);
    }
    QTest::keyClick(&dialog, Qt::Key_Return);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].find(schema::GetTranslatedText("IDMessageMailboxPasswordDlgCpp00")), std::string::npos)
        << boxes.shown[0];
    EXPECT_TRUE(dialog.isVisible());
    boxes.shown.clear();
    dialog.passwordEdit()->clear();
    dialog.confirmationEdit()->clear();

    // Two different texts: refused, focus on the confirmation, dialog open.
    QTest::keyClicks(dialog.passwordEdit(), "4321");
    QTest::keyClicks(dialog.confirmationEdit(), "4322");
    dialog.passwordEdit()->setFocus();
    QTest::keyClick(&dialog, Qt::Key_Return);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], schema::GetTranslatedText("IDMsgMailboxPasswordDlg_cpp1"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.confirmationEdit()->hasFocus());

    dialog.confirmationEdit()->clear();
    QTest::keyClicks(dialog.confirmationEdit(), "4321");
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.password(), "4321");
}

TEST_F(mailboxSheetWidgets, EmptyPasswordIsAskedAndNoKeepsTheDialogOpen) {
    CMailboxPasswordDlg dialog(CMailboxPasswordLogic{}, &boxes);
    dialog.show();
    boxes.answer = radurad::mb::kIdNo;
    dialog.accept();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], schema::GetTranslatedText("IDMsgMailboxPasswordDlg_cpp2"));
    EXPECT_TRUE(dialog.isVisible());
    boxes.answer = radurad::mb::kIdYes;
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.password(), "");
}

TEST_F(mailboxSheetWidgets, DevicePageEditsItsCopyAndWritesItOnApply) {
    CNotificationDevicesTree tree1;
    NotificationDevicePage page(1, 3, false, &boxes);
    ASSERT_TRUE(ExtractNotificationDevice(tree1, 1, page.Device().Tree()));
    page.resize(700, 420);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ASSERT_TRUE(page.OnSetActive());

    // Continuously: the schedule's controls are off.
    EXPECT_FALSE(page.frame1Box()->isEnabled());
    EXPECT_FALSE(page.copyButton()->isEnabled());
    QTest::mouseClick(page.useModeButton(2), Qt::LeftButton);
    EXPECT_TRUE(page.copyButton()->isEnabled());
    // A new device: both frames, frame 1 locked while frame 2 exists.
    EXPECT_TRUE(page.frame1Box()->isChecked());
    EXPECT_TRUE(page.frame2Box()->isChecked());
    EXPECT_FALSE(page.frame1Box()->isEnabled());
    QTest::mouseClick(page.frame2Box(), Qt::LeftButton);
    EXPECT_FALSE(page.frame2Box()->isChecked());
    EXPECT_EQ(page.Diagram().Tracks().front().GetSegmentCount(), 3);
    EXPECT_TRUE(page.frame1Box()->isEnabled());

    // Copy the day, rebuild both frames, paste it back.
    QTest::mouseClick(page.copyButton(), Qt::LeftButton);
    QTest::mouseClick(page.frame2Box(), Qt::LeftButton);
    EXPECT_EQ(page.Diagram().Tracks().front().GetSegmentCount(), 5);
    QTest::mouseClick(page.pasteButton(), Qt::LeftButton);
    EXPECT_EQ(page.Diagram().Tracks().front().GetSegmentCount(), 3);

    // A wrong retry count or dial number keeps the page, and the user goes
    // on in the field refused; then the values go into the copy.
    page.activateWindow();
    QApplication::setActiveWindow(&page);
    page.copyButton()->setFocus();
    page.retriesEdit()->setText("12");
    EXPECT_FALSE(page.OnApply());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), page.retriesEdit());
    EXPECT_EQ(page.retriesEdit()->selectedText(), "12");
    page.retriesEdit()->setText("9");
    page.copyButton()->setFocus();
    page.dialNumberEdit()->setText("555A");
    EXPECT_FALSE(page.OnApply());
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1], schema::GetTranslatedText("IDMessage1NotificationScheduleDevicePage_01"));
    EXPECT_EQ(QApplication::focusWidget(), page.dialNumberEdit());
    page.dialNumberEdit()->setText("5551234");
    ASSERT_TRUE(page.OnApply());
    NotificationDeviceValues v;
    ASSERT_TRUE(page.Device().ReadValues(v));
    EXPECT_EQ(v.useMode, 2);
    EXPECT_EQ(v.retries, 9);
    EXPECT_EQ(v.dialNumber, "5551234");
    // Tree 1 itself is untouched until the sheet's creator moves the copy in.
    NotificationDeviceValues original;
    CNotificationDevice untouched;
    ASSERT_TRUE(ExtractNotificationDevice(tree1, 1, untouched.Tree()));
    ASSERT_TRUE(untouched.ReadValues(original));
    EXPECT_EQ(original.useMode, 1);

    QImage shot = page.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    if (const char* dir = std::getenv("VP_MAILBOX_SHEET_TEST_OUTPUT")) shot.save(QString(dir) + "/device_page.png");
}

// The key grid as a user works it: a cell's editor opened with Enter, an
// operation picked from the cell's drop list, a value typed and taken with Enter.
class PersonalKeyGrid {
public:
    explicit PersonalKeyGrid(PersCustServDialog& dialog) : m_view(dialog.keyGrid()), m_grid(*m_view->Grid()) {}
    controls::CGridModel& Grid() { return m_grid; }
    QWidget* Open(int row, int column) {
        if (QWidget* open = m_view->OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
        m_view->setFocus();
        m_grid.SetCurrentCell(row, column, true);
        QTest::keyClick(m_view, Qt::Key_Return);
        return m_view->OpenEditor();
    }
    void Choose(int row, int option) {
        auto* combo = qobject_cast<QComboBox*>(Open(row, 1));
        ASSERT_NE(combo, nullptr) << "row " << row;
        // The list's keys: Down opens it, Home to the first entry, Down to
        // the next, Enter picks.
        QTest::keyClick(combo, Qt::Key_Down);
        ASSERT_TRUE(combo->view()->isVisible());
        QTest::keyClick(combo->view(), Qt::Key_Home);
        for (int i = 0; i < option; ++i) QTest::keyClick(combo->view(), Qt::Key_Down);
        QTest::keyClick(combo->view(), Qt::Key_Return);
        EXPECT_EQ(combo->currentIndex(), option);
        QTest::keyClick(combo, Qt::Key_Escape);
    }
    void Type(int row, const QString& text) {
        auto* edit = qobject_cast<QLineEdit*>(Open(row, 2));
        ASSERT_NE(edit, nullptr) << "row " << row;
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        if (QWidget* next = m_view->OpenEditor()) QTest::keyClick(next, Qt::Key_Escape);
    }
    bool Locked(int row) { return m_grid.GetCellFlags(row, 2) & controls::GCF_READONLY; }
    std::string Value(int row) { return m_grid.GetCellText(row, 2); }

private:
    controls::CGridListCtrl* m_view;
    controls::CGridModel& m_grid;
};

TEST_F(mailboxSheetWidgets, PersonalCustomServiceDialogLocksFiltersAndChecksRows) {
    CPersonalCustomServiceTree tree;
    PersCustServDialog dialog(tree, &boxes);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    {
        // Help opens the dialog's page.
        programtest::HelpRecorder help({"data/12.htm"});
        QTest::mouseClick(dialog.findChild<QPushButton*>("Help"), Qt::LeftButton);
        EXPECT_EQ(help.Opened(), (std::vector<std::string>{"data/12.htm#pg50_200pg-te0009"}));
    }
    PersonalKeyGrid keys(dialog);
    ASSERT_EQ(keys.Grid().GetItemCount(), 8);
    EXPECT_EQ(keys.Grid().GetCellText(2, 0), "5");
    // No clipboard, no undo, no shaded column.
    EXPECT_EQ(keys.Grid().GetGridStyle() & (controls::GLS_COPYPASTE | controls::GLS_UNDO), 0u);
    EXPECT_EQ(keys.Grid().GetShadedColumnCount(), 0);

    // Key 5: an operation without a value empties and locks the value cell;
    // an operation with one unlocks it again (the value stays empty).
    keys.Choose(2, 0);
    EXPECT_FALSE(keys.Locked(2));
    keys.Type(2, "101");
    EXPECT_EQ(keys.Value(2), "101");
    keys.Choose(2, 2);
    EXPECT_TRUE(keys.Locked(2));
    EXPECT_EQ(keys.Value(2), "");
    EXPECT_EQ(keys.Open(2, 2), nullptr) << "a locked value opens no editor";
    keys.Choose(2, 1);
    EXPECT_FALSE(keys.Locked(2));
    EXPECT_EQ(keys.Value(2), "");

    // Typed outside numbers keep only digits and the allowed signs.
    QTest::keyClicks(dialog.outsideNumberEdit(0), "a1b2#c");
    EXPECT_EQ(dialog.outsideNumberEdit(0)->text(), "12#");

    // Key 7 to outside number 5: refused, the row's value cell is current
    // with its editor open.
    keys.Choose(4, 6);
    keys.Type(4, "5");
    dialog.accept();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], schema::GetTranslatedText("IDNewMessagePersCustServDlg08"));
    EXPECT_TRUE(dialog.isVisible());
    int row = -1, column = -1;
    keys.Grid().GetCurrentCell(&row, &column);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(column, 2);
    EXPECT_NE(qobject_cast<QLineEdit*>(dialog.keyGrid()->OpenEditor()), nullptr);
    keys.Type(4, "4");
    // Key 9 to a menu without a number passes; with 101 it is refused.
    keys.Choose(6, 4);
    keys.Type(6, "101");
    dialog.accept();
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1], schema::FormatTranslatedText("AFX_IDP_PARSE_RANGE_INT", {1, 100}));
    keys.Grid().GetCurrentCell(&row, &column);
    EXPECT_EQ(row, 6);
    keys.Type(6, "");
    // Nothing reached the dialog's tree before OK.
    PersonalCustomService pending;
    ASSERT_TRUE(ReadPersonalCustomService(dialog.Tree(), pending));
    EXPECT_NE(pending.keys[4].operation, 6);
    dialog.accept();
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    PersonalCustomService back;
    ASSERT_TRUE(ReadPersonalCustomService(dialog.Tree(), back));
    EXPECT_EQ(back.keys[2].operation, 1);
    EXPECT_EQ(back.keys[2].value, "");
    EXPECT_EQ(back.keys[4].operation, 6);
    EXPECT_EQ(back.keys[4].value, "4");
    EXPECT_EQ(back.keys[6].operation, 4);
    EXPECT_EQ(back.keys[6].value, "");
    EXPECT_EQ(back.outsideNumbers[0], "12#");
    // The caller's tree is untouched.
    PersonalCustomService original;
    ASSERT_TRUE(ReadPersonalCustomService(tree, original));
    EXPECT_EQ(original.outsideNumbers[0], "");
}

TEST_F(mailboxSheetWidgets, EditParametersDialogRefusesOnTheOwnersWordAndTheHolidayCheck) {
    CHolidayTree holiday;
    EditParametersDialog dialog(nullptr, &boxes);
    dialog.Tree() = holiday;
    dialog.holidayCheck = true;
    bool refuse = true;
    int asked = 0;
    dialog.onOk = [&](CParametersTree&) {
        ++asked;
        return refuse;
    };
    QTimer::singleShot(0, &dialog, [&] {
        dialog.accept();  // the owner refuses
        EXPECT_TRUE(dialog.isVisible());
        refuse = false;
        dialog.accept();  // the holiday has neither pair set
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_EQ(boxes.shown.back(), schema::GetTranslatedText("IDMsgEditParametersDlg_cpp3"));
        dialog.reject();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(asked, 2);
    // Its size is remembered under one name, whatever its caption.
    std::vector<uint8_t> placement;
    EXPECT_TRUE(radurad::AppProfile().GetProfileBinary("Settings", "EditParametersWnd", placement));

    // Moved and made larger, the window comes back there and at that size.
    QRect left;
    {
        EditParametersDialog moved(nullptr, &boxes);
        moved.Tree() = holiday;
        QTimer::singleShot(0, &moved, [&] {
            moved.setGeometry(QRect(QPoint(120, 140), moved.size() + QSize(60, 40)));
            left = moved.geometry();
            moved.reject();
        });
        moved.exec();
    }
    EditParametersDialog again(nullptr, &boxes);
    again.Tree() = holiday;
    QRect shown;
    QTimer::singleShot(0, &again, [&] {
        shown = again.geometry();
        again.reject();
    });
    again.exec();
    EXPECT_EQ(shown, left);
}

// The e-mail schedule of a parameter without a stream opens with the
// default schedule; OK gives the parameter a stream holding what was saved.
TEST_F(mailboxSheetWidgets, EmailScheduleWithoutAStreamGetsOne) {
    _MailboxParams mailbox;
    CParameterDescriptor node;
    ASSERT_EQ(node.GetUserStream(false), nullptr);
    std::vector<uint8_t> saved;
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<timeframes::TimeFrameDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = true;
        // Every day is sent at any time: the always box of the first day.
        EXPECT_TRUE(dialog->alwaysBox()->isVisible());
        QTest::mouseClick(dialog->alwaysBox(), Qt::LeftButton);
        QPushButton* ok = nullptr;
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (text::ControlIdOf(b) == 1) ok = b;
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
        if (dialog->logic().m_result) saved = dialog->logic().m_result->GetContent();
    });
    EXPECT_TRUE(EditEmailSchedule(nullptr, mailbox, node));
    EXPECT_TRUE(shown);
    ASSERT_FALSE(saved.empty());
    CMemoryStream* stream = node.GetUserStream(false);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetContent(), saved);
}

TEST_F(mailboxSheetWidgets, CallWaitingSequenceDialogKeepsAWrongSequence) {
    CallWaitingSeqDialog dialog("F", &boxes);
    dialog.show();
    // Seventeen characters stay in the field and are refused, never cut to
    // a valid sixteen.
    for (const char* wrong : {"", "12d", "0123456789*#DRFTX"}) {
        dialog.edit()->setText(wrong);
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible()) << wrong;
    }
    EXPECT_EQ(boxes.shown.size(), 3u);
    dialog.edit()->setText("*#D1");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.sequence(), "*#D1");
}

}  // namespace
