// The mailbox information report in the real console against the simulated
// unit: chosen in the Reports tab's kind list, shown with Show Report, and
// its figures read off the preview's pages and compared with the records the
// unit holds.
#include "tests/console/program/inprocess_console.h"
#include "tests/support/qt_menus.h"
#include "tests/support/read_file.h"

#include "console/controls/qt/ml_file_dialog_qt.h"
#include "console/reports/export/export_types.h"
#include "console/reports/qt/export_dialogs.h"
#include "console/reports/viewer/viewer_commands.h"

#include "console/tables/mailbox_list.h"
#include "console/reports/qt/criteria_dialog_widget.h"
#include "console/reports/qt/page_reports_widgets.h"
#include "console/reports/qt/preview_dialog.h"
#include "console/reports/viewer/report_viewer.h"
#include "console/shell/view_logic.h"
#include "console/text/text_lookup.h"
#include "tools/unitsim/data/realistic_unit.h"
#include "tools/unitsim/handlers_maintenance.h"
#include "tools/unitsim/handlers_reports.h"
#include "tools/unitsim/handlers_unitops.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr size_t kRecordSize = 1536;  // a mailbox record of the unit's layout 1.0
constexpr uint32_t kChanged = 101;    // the mailbox whose settings the case sets

// The number a record starts with (packed digits, 0xF after the last).
uint32_t RecordNumber(const unitsim::Bytes& table, size_t at) {
    uint32_t n = 0;
    for (size_t i = 0; i < 3; ++i)
        for (int shift : {4, 0}) {
            const uint8_t d = (table[at + i] >> shift) & 0x0F;
            if (d > 9) return n;
            n = n * 10 + d;
        }
    return n;
}

// The shown report's text items for each mailbox, in the order they stand
// on the pages.
using Shown = std::map<std::string, std::vector<reng::RenderedItem>>;

class MbxInfoReportProgram : public programtest::InProcessConsole {
protected:
    void PrepareUnit(unitsim::Simulator& unit) override {
        // Mailbox 101: class of service 5; its second notification device
        // used on a schedule (Monday 08:30-17:15, Saturday 07:00-09:00 and
        // 18:00-20:30, the other days not at all); e-mail sent on Monday
        // 09:00-18:00 (the message deleted after sending) and all Tuesday.
        unitsim::Bytes table = unit.table(1).value_or(unitsim::Bytes());
        for (size_t at = 0; at + kRecordSize <= table.size(); at += kRecordSize) {
            // Mailbox 102 waits 25 seconds for an answer, its lamp off; it
            // screens its calls (the custom service number stays unused);
            // no device notification, no callback number entry, no external
            // delivery, no auto forward (copying), no automatic login; its
            // e-mails carry the voice file but are not sent.
            if (RecordNumber(table, at) == kChanged + 1) {
                uint8_t* r = table.data() + at;
                r[90] = 25;
                r[129] &= 0xFA;
                r[91] = 0x02;
                r[92] = 9;
                r[93] &= 0xBF;
                r[130] = 0;
                r[417] = 0;
                r[420] = 0;
                r[426] = 0;
                r[558] = 0;
                r[784] = 0x02;
            }
            if (RecordNumber(table, at) != kChanged) continue;
            uint8_t* r = table.data() + at;
            r[55] = 4;
            // The unit's own no answer time, the lamp on; the first device
            // a beeper, told of urgent messages only, all the time.
            r[90] = 0;
            r[129] |= 0x01;
            // Calls blocked, transferred to custom service 7 and, when
            // unanswered, to a specified number; device notification of
            // unreceived messages; the callback number entered before the
            // message is recorded; external delivery and auto forward
            // (moving) active; automatic login; e-mail sent, no voice file.
            r[91] = 0x41;
            r[92] = 6;  // numbered from 0 in the record
            r[93] |= 0x40;
            r[129] |= 0x04;
            r[130] = 3;
            r[417] = 1;
            r[420] = 1;
            r[426] = 1;
            r[558] = 1;
            r[784] = 0x01;
            r[131] = 1;
            r[131 + 33] = 1;
            r[131 + 34] = 1;
            uint8_t* entry = r + 131 + 94;
            entry[34] = 2;
            for (int d = 0; d < 7; ++d) entry[38 + 4 * d] = entry[66 + 4 * d] = 255;
            const uint8_t monday[] = {8, 30, 17, 15};
            std::copy(std::begin(monday), std::end(monday), entry + 38 + 4);
            const uint8_t saturday1[] = {7, 0, 9, 0}, saturday2[] = {18, 0, 20, 30};
            std::copy(std::begin(saturday1), std::end(saturday1), entry + 38 + 4 * 6);
            std::copy(std::begin(saturday2), std::end(saturday2), entry + 66 + 4 * 6);
            for (int d = 0; d < 7; ++d) r[785 + 4 * d] = 255;
            const uint8_t mail[] = {9, 0, 18, 0};
            std::copy(std::begin(mail), std::end(mail), r + 785 + 4);
            r[813 + 1] = 1;
            r[785 + 8] = 240;
            found = true;
        }
        unit.setTable(1, table);
        unitsim::installMaintenanceHandlers(unit);
        unitsim::installUnitOpsHandlers(unit);
        std::vector<uint32_t> mailboxes;
        for (int n = 0; n < unitsim::kRealisticMailboxCount; ++n)
            mailboxes.push_back(static_cast<uint32_t>(unitsim::kFirstRealisticMailbox + n));
        unitsim::installReportHandlers(unit, mailboxes);
    }
    bool found = false;

    // The mailbox information kind chosen in the Reports tab's kind list as
    // a user does (a click opens the list, Home and Down walk it, Return
    // takes it); null when it is not there.
    reports::ReportPageWidget* ChooseMailboxInformation() {
        auto* parent = dynamic_cast<reports::CTabReportsParentPage*>(CurrentPageWidget());
        if (!parent) return nullptr;
        reports::ReportPageWidget* page = parent->reportPage();
        QComboBox* kinds = page->kindCombo();
        const int index = kinds->findText(QString::fromStdString(text::GetSectionText("PARAMETERS", "IDRepMbxInfo1")));
        if (index < 0) return nullptr;
        QTest::mouseClick(kinds, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return kinds->view()->isVisible(); }, 10000)) return nullptr;
        QTest::keyClick(kinds->view(), Qt::Key_Home);
        for (int i = 0; i < index; ++i) QTest::keyClick(kinds->view(), Qt::Key_Down);
        QTest::keyClick(kinds->view(), Qt::Key_Return);
        return kinds->currentIndex() == index && page->shownCriteria() ? page : nullptr;
    }

    // Show Report clicked; the texts of the preview's pages by mailbox, and
    // the mailboxes in the order the report lists them.
    Shown ShowReport(reports::ReportPageWidget* page, std::vector<std::string>& order) {
        Shown shown;
        bool seen = false;
        OnModal<reports::CReportPreviewDlg>([&](reports::CReportPreviewDlg* preview) {
            seen = true;
            reports::CReportViewControl& view = preview->Viewer().View();
            ASSERT_TRUE(WaitFor([&] { return !view.IsBusy(); }, 60000));
            reng::View* made = view.PaintableView();
            ASSERT_NE(made, nullptr);
            std::string mailbox;
            for (int n = 1; n <= made->PageCount(); ++n)
                for (const reng::RenderedItem& item : made->Page(n).items) {
                    if (item.kind != reng::ItemKind::Text) continue;
                    if (item.objectName == "MailboxHead") {
                        mailbox = item.text;
                        order.push_back(mailbox);
                    }
                    if (!mailbox.empty()) shown[mailbox].push_back(item);
                }
            Grab(preview, "mailbox_information_figures");
            preview->reject();
        });
        QTest::mouseClick(page->showButton(), Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] { return seen; }, 60000)) << "the preview is shown";
        EXPECT_TRUE(WaitIdle());
        return shown;
    }
};

// The texts of one object in a mailbox's part of the report.
std::vector<std::string> Texts(const Shown& shown, const std::string& mailbox, const std::string& object) {
    std::vector<std::string> out;
    const auto at = shown.find(mailbox);
    if (at == shown.end()) return {"no mailbox " + mailbox};
    for (const reng::RenderedItem& item : at->second)
        if (item.objectName == object) out.push_back(item.text);
    return out;
}

// The first item of an object in a mailbox's part; null when it has none.
const reng::RenderedItem* Item(const Shown& shown, const std::string& mailbox, const std::string& object) {
    const auto at = shown.find(mailbox);
    if (at == shown.end()) return nullptr;
    for (const reng::RenderedItem& item : at->second)
        if (item.objectName == object) return &item;
    return nullptr;
}

}  // namespace

// Show Report for all mailboxes: every mailbox of the unit has its part,
// with its extension, owner and class of service; its distribution list
// names its members with their names; its custom service keys say where
// they transfer; the days of a scheduled notification device and of the
// e-mail schedule are named, Monday first, with their times.
TEST_F(MbxInfoReportProgram, TheShownReportHoldsEachMailboxAsTheUnitHasIt) {
    ASSERT_TRUE(found) << "mailbox " << kChanged << " is in the unit";
    ASSERT_TRUE(ShowPage(radurad::page::kReports));
    reports::ReportPageWidget* page = ChooseMailboxInformation();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->shownCriteria()->allMailboxes()->isChecked());
    std::vector<std::string> order;  // the mailboxes as the report lists them
    const Shown shown = ShowReport(page, order);
    ASSERT_FALSE(HasFatalFailure());

    // Every mailbox of the unit, in its order, with its own figures.
    const auto unitMailboxes = UnitMailboxNames();
    std::vector<std::string> numbers;
    for (const auto& [number, fields] : unitMailboxes) numbers.push_back(number);
    std::sort(numbers.begin(), numbers.end(),
              [](const std::string& a, const std::string& b) { return std::stoul(a) < std::stoul(b); });
    ASSERT_EQ(order, numbers);
    for (const auto& [number, fields] : unitMailboxes) {
        SCOPED_TRACE(number);
        // Extension, first name, last name: the first three values.
        const std::vector<std::string> values = {Texts(shown, number, "V_a_0").at(0),
                                                 Texts(shown, number, "V_a_1").at(0),
                                                 Texts(shown, number, "V_a_2").at(0)};
        EXPECT_EQ(values,
                  (std::vector<std::string>{fields.at(CMailboxList::kExtension), fields.at(CMailboxList::kFirstName),
                                            fields.at(CMailboxList::kLastName)}));
        EXPECT_EQ(Texts(shown, number, "V_a_4").at(0), std::stoul(number) == kChanged ? "5" : "1")
            << "class of service";
    }

    // Mailbox 101's list "Team" holds the two mailboxes after it, shown with
    // the names the unit gives them.
    const std::string changed = std::to_string(kChanged);
    std::vector<std::string> members;
    for (size_t i = 0; i < Texts(shown, changed, "Member").size(); ++i)
        if (!Texts(shown, changed, "Member")[i].empty())
            members.push_back(Texts(shown, changed, "Name")[i] + " " + Texts(shown, changed, "Member")[i] + " " +
                              Texts(shown, changed, "First")[i] + " " + Texts(shown, changed, "Last")[i]);
    const auto& m102 = unitMailboxes.at("102");
    const auto& m103 = unitMailboxes.at("103");
    EXPECT_EQ(members, (std::vector<std::string>{
                           "Team 102 " + m102.at(CMailboxList::kFirstName) + " " + m102.at(CMailboxList::kLastName),
                           "Team 103 " + m103.at(CMailboxList::kFirstName) + " " + m103.at(CMailboxList::kLastName)}));

    // The unit's other lists are empty (no name, no members): they have no
    // line, each line is one of the list's members.
    EXPECT_EQ(Texts(shown, changed, "Name"), (std::vector<std::string>{"Team", "Team"}));
    EXPECT_EQ(Texts(shown, changed, "Member"), (std::vector<std::string>{"102", "103"}));

    // The list's headings stand on one line, each over its column.
    struct Heading {
        const char* label;
        const char* column;
    };
    const Heading headings[] = {{"L_a_1", "Name"}, {"L_a_0", "Recorded"}, {"L_a_2", "Member"}};
    const reng::RenderedItem* firstHeading = nullptr;
    for (const Heading& h : headings) {
        SCOPED_TRACE(h.label);
        // The list's headings follow the mailbox's own L_a_ labels: the last
        // item of the name before the list's first row.
        const reng::RenderedItem* column = Item(shown, changed, h.column);
        ASSERT_NE(column, nullptr);
        const reng::RenderedItem* heading = nullptr;
        for (const reng::RenderedItem& item : shown.at(changed))
            if (item.objectName == h.label && item.rect.top() < column->rect.top() &&
                item.rect.top() > column->rect.top() - 40)
                heading = &item;
        ASSERT_NE(heading, nullptr) << "a heading just above the list's rows";
        EXPECT_NEAR(heading->rect.left(), column->rect.left(), 1.0);
        if (!firstHeading) firstHeading = heading;
        EXPECT_EQ(heading->rect.top(), firstHeading->rect.top());
    }

    // The record's codes shown as the words the mailbox page uses.
    constexpr char kEnum[] = "PARAMETERS.ENUM";
    constexpr char kLogin[] = "REPORTS.MailboxInformationReport.AutomaticLogin";
    constexpr char kInfo[] = "REPORTS.MailboxInformationReport";
    constexpr char kNotif[] = "REPORTS.MailboxInformationReport.NotificationParameters";
    constexpr char kForward[] = "REPORTS.MailboxInformationReport.AutoForwarding";
    constexpr char kRecordings[] = "REPORTS.CustomServiceReport";
    constexpr char kLists[] = "REPORTS.MailboxInformationReport.DistributionList";
    struct Coded {
        std::string mailbox;
        const char* object;
        std::string shown;
    };
    const Coded coded[] = {
        {changed, "V_a_9", text::GetSectionText(kEnum, "IDMbxNoAnswerTime_Enum1")},
        {"102", "V_a_9", "25"},
        {changed, "V_c_1", text::GetSectionListItem(kLogin, "IDEnableDisable", 0)},
        {"102", "V_c_1", text::GetSectionListItem(kLogin, "IDEnableDisable", 1)},
        {changed, "Type", text::GetSectionText(kEnum, "IDNotifType_Enum2")},
        {changed, "Device", text::GetSectionText(kEnum, "IDDeviceType_Enum2")},
        {changed, "Mode", text::GetSectionText(kNotif, "IDCont")},
        // The call transfer status: a line for each service the mailbox
        // has, the custom service with its number.
        {changed, "V_a_10_0", text::GetSectionText(kInfo, "IDCallBlocking")},
        {changed, "V_a_10_1", ""},
        {"102", "V_a_10_0", ""},
        {"102", "V_a_10_1", text::GetSectionText(kInfo, "IDCallScreening")},
        {changed, "V_a_10_6", text::GetSectionTextWithoutLastWord(kInfo, "IDTransfCS")},
        {changed, "V_a_10_6n", "7"},
        {"102", "V_a_10_6", ""},
        {"102", "V_a_10_6n", ""},
        {changed, "V_a_10_7", text::GetSectionTextWithoutLastWord(kInfo, "IDTransfNo")},
        {"102", "V_a_10_7", ""},
        {changed, "V_c_2", text::GetSectionText(kNotif, "IDBefore")},
        {"102", "V_c_2", text::GetSectionText(kNotif, "IDDisable")},
        {changed, "V_c_3", text::GetSectionWordItem(kNotif, "IDYesNo", 0)},
        {"102", "V_c_3", text::GetSectionWordItem(kNotif, "IDYesNo", 1)},
        {changed, "V_f_1", text::GetSectionWordItem(kNotif, "IDYesNo", 0)},
        {"102", "V_f_1", text::GetSectionWordItem(kNotif, "IDYesNo", 1)},
        {changed, "V_g_1", text::GetSectionWordItem(kNotif, "IDYesNo", 0)},
        {"102", "V_g_1", text::GetSectionWordItem(kNotif, "IDYesNo", 1)},
        {changed, "V_g_4", text::GetSectionText(kForward, "IDMove")},
        {"102", "V_g_4", text::GetSectionText(kForward, "IDCopy")},
        {changed, "V_l_1", text::GetSectionListItem(kLogin, "IDEnableDisable", 0)},
        {"102", "V_l_1", text::GetSectionListItem(kLogin, "IDEnableDisable", 1)},
        {changed, "V_o_0", text::GetSectionListItem(kLogin, "IDEnableDisable", 0)},
        {"102", "V_o_0", text::GetSectionListItem(kLogin, "IDEnableDisable", 1)},
        {changed, "V_o_1", text::GetSectionListItem(kLogin, "IDEnableDisable", 1)},
        {"102", "V_o_1", text::GetSectionListItem(kLogin, "IDEnableDisable", 0)},
        // The recordings the unit reports: mailbox 101 has its name, its
        // second interview question and its busy greeting recorded.
        {changed, "V_p_1", text::GetSectionText(kRecordings, "IDRec")},
        {"102", "V_p_1", text::GetSectionText(kRecordings, "IDNorec")},
        {changed, "V_q_1", text::GetSectionText(kRecordings, "IDNorec")},
        {changed, "V_q_2", text::GetSectionText(kRecordings, "IDRec")},
        {changed, "V_r_1", text::GetSectionText(kRecordings, "IDNorec")},
        {changed, "V_r_2", text::GetSectionText(kRecordings, "IDRec")},
        // Each list is named with its number.
        {changed, "ListWord", text::GetSectionTextWithoutLastWord(kLists, "IDListNo")},
    };
    for (const Coded& c : coded) {
        SCOPED_TRACE(c.mailbox + " " + c.object);
        const std::vector<std::string> texts = Texts(shown, c.mailbox, c.object);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts[0], c.shown);
    }

    // Keys 3 and 4 transfer to the mailbox before and the extension after.
    constexpr char kKeys[] = "REPORTS.MailboxInformationReport.PersonalCustomService";
    const std::vector<std::string> operations = Texts(shown, changed, "Operation");
    ASSERT_EQ(operations.size(), 8u);
    EXPECT_EQ(operations[0], text::GetSectionTextWithoutLastWord(kKeys, "IDTransfMbx") + " (120)");
    EXPECT_EQ(operations[1], text::GetSectionTextWithoutLastWord(kKeys, "IDTransfExt") + " (102)");
    EXPECT_EQ(operations[2], text::GetSectionText(kKeys, "IDNone"));

    std::vector<std::string> days;  // Monday first
    for (int i = 0; i < 7; ++i) days.push_back(text::GetSectionWordItem("REPORTS", "IDShortWeekDays", i));

    // The scheduled device's days: each named, Monday first, with the times
    // of its frames; a frame not used shows no time.
    std::vector<std::string> scheduleDays = days;
    scheduleDays.insert(scheduleDays.begin(), "");
    scheduleDays.push_back("");
    EXPECT_EQ(Texts(shown, changed, "ScheduleDay"), scheduleDays) << "the second device alone is scheduled";
    const std::vector<std::string> frame1Start = Texts(shown, changed, "Frame1Start");
    const std::vector<std::string> frame1End = Texts(shown, changed, "Frame1End");
    const std::vector<std::string> frame2Start = Texts(shown, changed, "Frame2Start");
    const std::vector<std::string> frame2End = Texts(shown, changed, "Frame2End");
    const std::vector<std::string> noTime(7, "");
    std::vector<std::string> start1 = noTime, end1 = noTime, start2 = noTime, end2 = noTime;
    start1[0] = "8:30 AM";
    end1[0] = "5:15 PM";
    start1[5] = "7:00 AM";
    end1[5] = "9:00 AM";
    start2[5] = "6:00 PM";
    end2[5] = "8:30 PM";
    // The devices before and after it are not scheduled: a line without a
    // day each.
    auto withUnscheduled = [](std::vector<std::string> v) {
        v.insert(v.begin(), "");
        v.push_back("");
        return v;
    };
    start1 = withUnscheduled(start1);
    end1 = withUnscheduled(end1);
    start2 = withUnscheduled(start2);
    end2 = withUnscheduled(end2);
    EXPECT_EQ(frame1Start, start1);
    EXPECT_EQ(frame1End, end1);
    EXPECT_EQ(frame2Start, start2);
    EXPECT_EQ(frame2End, end2);
    for (const auto& [number, fields] : unitMailboxes)
        if (std::stoul(number) != kChanged)
            EXPECT_EQ(Texts(shown, number, "ScheduleDay"), std::vector<std::string>(3, ""))
                << number << ": three devices, none scheduled";

    // The e-mail schedule: the week's days by name, Monday first.
    constexpr char kEmail[] = "REPORTS.MailboxInformationReport.EmailOption";
    EXPECT_EQ(Texts(shown, changed, "Day"), days);
    std::vector<std::string> text(7, text::GetSectionText(kEmail, "IDNotUse"));
    text[0] = "";
    text[1] = text::GetSectionText(kEmail, "IDAllDay");
    EXPECT_EQ(Texts(shown, changed, "Text"), text);
    std::vector<std::string> start = noTime, end = noTime, deleted = noTime;
    start[0] = "9:00 AM";
    end[0] = "6:00 PM";
    deleted[0] = text::GetSectionText(kEmail, "IDDelAfter");
    EXPECT_EQ(Texts(shown, changed, "Start"), start);
    EXPECT_EQ(Texts(shown, changed, "End"), end);
    EXPECT_EQ(Texts(shown, changed, "Delete"), deleted);
}

// A range typed into the criteria: the report holds the mailboxes of the
// range alone, in order, each with its own owner.
TEST_F(MbxInfoReportProgram, TheShownReportHoldsTheRangeTypedIntoTheCriteria) {
    ASSERT_TRUE(ShowPage(radurad::page::kReports));
    reports::ReportPageWidget* page = ChooseMailboxInformation();
    ASSERT_NE(page, nullptr);
    reports::CriteriaDialogWidget* criteria = page->shownCriteria();
    QTest::mouseClick(criteria->range(), Qt::LeftButton, {}, QPoint(6, criteria->range()->height() / 2));
    ASSERT_TRUE(criteria->range()->isChecked());
    QTest::keyClicks(criteria->firstMailbox(), "103");
    QTest::keyClicks(criteria->lastMailbox(), "105");
    std::vector<std::string> order;
    const Shown shown = ShowReport(page, order);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(order, (std::vector<std::string>{"103", "104", "105"}));
    const auto unitMailboxes = UnitMailboxNames();
    for (const std::string& number : order)
        EXPECT_EQ(Texts(shown, number, "V_a_2").at(0), unitMailboxes.at(number).at(CMailboxList::kLastName)) << number;
}

// The report exported from its preview as text into a file named in the
// file dialog: the file holds the scheduled device's days and the e-mail
// schedule's, named and with their times, as the preview shows them.
TEST_F(MbxInfoReportProgram, TheReportExportedAsTextHoldsTheNamedDays) {
    ASSERT_TRUE(ShowPage(radurad::page::kReports));
    reports::ReportPageWidget* page = ChooseMailboxInformation();
    ASSERT_NE(page, nullptr);
    const std::string file = OutputFolder() + "/mailboxes.txt";
    std::filesystem::remove(file);
    bool shown = false, exported = false;
    OnModal<reports::CReportPreviewDlg>([&](reports::CReportPreviewDlg* preview) {
        shown = true;
        ASSERT_TRUE(WaitFor([&] { return !preview->Viewer().View().IsBusy(); }, 60000));
        preview->RefreshCommands();
        OnModal<reports::exporting::CReportExportDlg>([&](reports::exporting::CReportExportDlg* dialog) {
            const int text = dialog->FormatList()->findData(reports::exporting::fmt::kText);
            ASSERT_GE(text, 0);
            ASSERT_TRUE(testsupport::ChooseComboItem(dialog->FormatList(), text));
            const int disk = dialog->DestinationList()->findData(reports::exporting::dest::kDiskFile);
            ASSERT_GE(disk, 0);
            ASSERT_TRUE(testsupport::ChooseComboItem(dialog->DestinationList(), disk));
            OnModal<text::QtMLFileDialog>([&](text::QtMLFileDialog* files) {
                auto* name = files->findChild<QLineEdit*>("fileNameEdit");
                ASSERT_NE(name, nullptr);
                name->clear();
                QTest::keyClicks(name, QString::fromStdString(file));
                EXPECT_TRUE(testsupport::ClickDialogButton(files, QDialogButtonBox::AcceptRole));
            });
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        EXPECT_TRUE(testsupport::ClickToolBarItem(preview, preview->Action(reports::viewer_cmd::kExport)));
        exported = std::filesystem::exists(file);
        preview->reject();
    });
    QTest::mouseClick(page->showButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return shown; }, 60000));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(exported) << file;

    // Mailbox 101's part of the file: up to the next mailbox's heading.
    const QString whole = QString::fromStdString(testsupport::ReadFileText(file));
    const qsizetype from = whole.indexOf(QRegularExpression("Mailbox\\s+101\\b"));
    ASSERT_GE(from, 0) << whole.left(2000).toStdString();
    const qsizetype to = whole.indexOf(QRegularExpression("Mailbox\\s+102\\b"), from);
    const QString part = whole.mid(from, to < 0 ? -1 : to - from);
    const auto lines = [&](const std::string& pattern) {
        return part.count(QRegularExpression(QString::fromStdString(pattern), QRegularExpression::MultilineOption));
    };
    std::vector<std::string> days;
    for (int i = 0; i < 7; ++i) days.push_back(text::GetSectionWordItem("REPORTS", "IDShortWeekDays", i));
    EXPECT_EQ(lines("^\\s*" + days[0] + "\\s+8:30 AM\\s+5:15 PM\\s*$"), 1) << part.toStdString();
    EXPECT_EQ(lines("^\\s*" + days[5] + "\\s+7:00 AM\\s+9:00 AM\\s+6:00 PM\\s+8:30 PM\\s*$"), 1);
    constexpr char kEmail[] = "REPORTS.MailboxInformationReport.EmailOption";
    EXPECT_EQ(
        lines("^\\s*" + days[0] + "\\s+9:00 AM\\s+6:00 PM\\s+" + text::GetSectionText(kEmail, "IDDelAfter") + "\\s*$"),
        1);
    EXPECT_EQ(lines("^\\s*" + days[1] + "\\s+" + text::GetSectionText(kEmail, "IDAllDay") + "\\s*$"), 1);
    // The codes of the record as the words the preview shows.
    constexpr char kEnum[] = "PARAMETERS.ENUM";
    EXPECT_EQ(lines(text::GetSectionText("REPORTS", "IDNoAnsTime") + "\\s+" +
                    text::GetSectionText(kEnum, "IDMbxNoAnswerTime_Enum1") + "\\s*$"),
              1);
    // (A row: blanks before its order, which begins no other match.)
    EXPECT_EQ(
        lines("^ *1 +" + text::GetSectionText(kEnum, "IDNotifType_Enum2") + "\\s+.*" +
              text::GetSectionText(kEnum, "IDDeviceType_Enum2") + "\\s+.*" +
              text::GetSectionText("REPORTS.MailboxInformationReport.NotificationParameters", "IDCont") + "\\s*$"),
        1);
}

namespace {

// The same unit with its clock set to the 24-hour form.
class MbxInfoReport24HourProgram : public MbxInfoReportProgram {
protected:
    void PrepareUnit(unitsim::Simulator& unit) override {
        MbxInfoReportProgram::PrepareUnit(unit);
        unitsim::Bytes admin = unit.table(0).value_or(unitsim::Bytes());
        ASSERT_GT(admin.size(), kClockFormatAt);
        admin[kClockFormatAt] = 1;
        unit.setTable(0, admin);
    }
    static constexpr size_t kClockFormatAt = 3324;
};

}  // namespace

// A unit on the 24-hour clock: the schedules' times are in that form, as
// the rest of the report gives its times.
TEST_F(MbxInfoReport24HourProgram, TheSchedulesTimesFollowTheUnitsClock) {
    ASSERT_TRUE(found);
    ASSERT_TRUE(ShowPage(radurad::page::kReports));
    reports::ReportPageWidget* page = ChooseMailboxInformation();
    ASSERT_NE(page, nullptr);
    std::vector<std::string> order;
    const Shown shown = ShowReport(page, order);
    ASSERT_FALSE(HasFatalFailure());
    const std::string changed = std::to_string(kChanged);
    struct Case {
        const char* object;
        size_t row;  // the row's place among the object's texts
        const char* time;
    };
    // The device's rows follow the unscheduled first device's empty line.
    const Case cases[] = {{"Frame1Start", 1, "08:30"}, {"Frame1End", 1, "17:15"}, {"Frame2Start", 6, "18:00"},
                          {"Frame2End", 6, "20:30"},   {"Start", 0, "09:00"},     {"End", 0, "18:00"}};
    for (const Case& c : cases) {
        const std::vector<std::string> texts = Texts(shown, changed, c.object);
        ASSERT_GT(texts.size(), c.row) << c.object;
        EXPECT_EQ(texts[c.row], c.time) << c.object;
    }
}
