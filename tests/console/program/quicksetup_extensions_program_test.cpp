// The quick setup's extension selection in the real console against the
// simulated unit: the PBX's four-digit extensions lengthen the unit's
// three-digit mailbox numbers, Back reads the document of before back, the
// rows the user keeps become the mailboxes the finish writes (renamed,
// added, deleted), and the unit read back holds them.
#include "tests/console/program/inprocess_console.h"

#include "console/document/progress_dialogs.h"

#include "console/controls/qt/check_list_ctrl.h"
#include "console/document/group_operations.h"
#include "console/document/table_groups.h"
#include "console/tables/mailbox_list.h"
#include "console/editors/mailboxes/qt/mbx_editor_widget.h"
#include "console/editors/services/qt/callflow_canvas_widget.h"
#include "console/editors/services/qt/callflow_tab.h"
#include "console/tables/service_settings.h"
#include "console/shell/view_logic.h"
#include "console/schema/system_parameters.h"
#include "console/shell/commands.h"
#include "console/document/imagefile.h"
#include "console/editors/ports/port_trunk_document.h"
#include "console/editors/ports/trunk_port_params.h"
#include "core/codec/servicegroup.h"
#include "console/document/paths.h"
#include "console/shell/qt/wizard_dialog.h"
#include "console/shell/quick_setup_wizard.h"
#include "console/common/shell_text.h"
#include "core/codec/grouplist.h"
#include "core/codec/mailbox.h"
#include "core/foundation/bcd.h"
#include "tools/unitsim/data/realistic_unit.h"
#include "tools/unitsim/handlers_maintenance.h"
#include "tools/unitsim/handlers_quicksetup.h"
#include "tools/unitsim/wire.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

using unitsim::Bytes;
constexpr int kLayout = 10;

class console_programQuickSetupExtensions : public programtest::InProcessConsole {
protected:
    void PrepareUnit(unitsim::Simulator& unit) override {
        // Mailboxes 119 and 120 are the unit's two manager mailboxes
        // (classes of service 63 and 64), as its system record names them.
        ASSERT_TRUE(unitsim::GiveManagerMailboxes(unit, kLayout));
        // By night the first service group interviews the message manager,
        // the second the system manager.
        Bytes admin = unit.table(unitsim::table::kAdmin).value_or(Bytes{});
        const vpcodec::ServiceGroupLayout& at = vpcodec::ServiceGroupLayoutFor(kLayout);
        for (int g = 0; g < 2; ++g) {
            unsigned char* r = admin.data() + unitsim::kServiceGroupOffset1x + unitsim::kServiceGroupStride * g;
            r[at.option + 1] = 2;
            StringToBCD(r + at.parameter + at.parameterWidth, g == 0 ? "119" : "120", at.parameterWidth);
        }
        unit.setTable(unitsim::table::kAdmin, unitsim::kNoKey, admin);

        m_maintenance = unitsim::installMaintenanceHandlers(unit);
        m_quickSetup = unitsim::installQuickSetupHandlers(unit);
        m_quickSetup->with([](unitsim::QuickSetupState& st) {
            for (const auto& [ext, name] : std::vector<std::pair<std::string, std::string>>{
                     {"1010", "Mira Lang"}, {"2301", "Nora Kuhn"}, {"102", "Olaf Ebert"}, {"4567", "Paul Weber"}}) {
                const Bytes r = unitsim::autoConfigRecord(ext, name);
                st.extensions.insert(st.extensions.end(), r.begin(), r.end());
            }
            std::vector<std::string> ports;
            for (int p = 0; p < 24; ++p) ports.push_back(std::to_string(301 + p));
            st.vpsPorts = unitsim::vpsPortBlock(ports);
        });
    }

    // The unit's mailboxes by number: extension, first and last name.
    std::map<std::string, std::map<int, std::string>> UnitMailboxes() {
        // The list decodes with the document's mailbox template, read with the group.
        EXPECT_TRUE(Document()->EnsureGroupRead(0));
        return UnitMailboxNames(kLayout);
    }

    std::set<std::string> DocumentNumbers() {
        std::set<std::string> out;
        CMailboxList& list = Document()->Groups().Mailboxes();
        for (int i = 0; i < list.GetCount(); ++i) out.insert(list.GetFieldText(i, CMailboxList::kNumber));
        return out;
    }

    // From the PBX environment page through the automatic configuration to
    // the extension selection.
    void ToExtensions(radurad::WizardDialog& d) {
        AnswerBox(radurad::T("IDMsgWizPBXEnvironement_cpp1"), "IDOK");
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(2)->isVisible() && d.NextButton()->isEnabled(); }, 30000));
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(kExtensionsIndex)->isVisible(); }, 10000));
    }

    // The list's row found by its extension and mailbox number; -1 for none.
    static int Row(::controls::CCheckListCtrl* list, const QString& extension, const QString& number) {
        for (int i = 0; i < list->RowCount(); ++i)
            if (Text(list, i, 1) == extension && Text(list, i, 2) == number) return i;
        return -1;
    }
    static QString Text(::controls::CCheckListCtrl* list, int row, int column) {
        return list->model()->index(row, column).data().toString();
    }
    static bool Checked(::controls::CCheckListCtrl* list, int row) {
        return list->GetCheck(row) == ::controls::kChecked || list->GetCheck(row) == ::controls::kFixedChecked;
    }

    // Toggles a row's check box with a click on it, as a user does.
    static void Toggle(::controls::CCheckListCtrl* list, int row) {
        ASSERT_GE(row, 0);
        list->scrollTo(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->StateIconRect(row).center());
        QApplication::processEvents();
    }

    // Every place of the document that holds a mailbox number, as text.
    std::map<std::string, std::string> NumberPlaces() {
        radurad::CRaduradDoc& doc = *Document();
        std::map<std::string, std::string> out;
        CSystemGroup* group = doc.Sets().System()->GetMailboxGroup(0);
        out["mailbox group member"] =
            group && group->members.GetCount() > 0 ? group->members.GetAt(0)->mailboxNumber : std::string();
        out["maximum extension length"] = doc.Sets()
                                              .System()
                                              ->GetMainTree()
                                              .GetParameterDescriptorByID("IDPBXParams|IDPBXEnv|IDPbxMaxExtNoLen")
                                              ->GetValueAsString()
                                              .c_str();
        char text[16] = {};
        out["length"] = std::to_string(doc.AdminTable()[6770]);
        out["message manager"] = BCDToString(text, doc.AdminTable().data() + 6771, 3);
        out["system manager"] = BCDToString(text, doc.AdminTable().data() + 6774, 3);
        // The unit keeps its two manager mailboxes first.
        CMailboxList& list = doc.Groups().Mailboxes();
        out["message manager mailbox"] = list.GetFieldText(0, CMailboxList::kNumber);
        out["system manager mailbox"] = list.GetFieldText(1, CMailboxList::kNumber);
        out["first mailbox"] = list.GetFieldText(2, CMailboxList::kNumber);
        if (CTrunkPortParams* ports = ports::DocumentPortTrunkServices(doc))
            for (int g = 0; g < 2; ++g) {
                CParametersTree& t = ports->GetServiceGroup(g)->tree;
                const CParameterDescriptor* d = t.GetParameterDescriptorByID(
                    "IDServGroup|IDCallServ|IDCallServForNight|IDIncomingCallService|IDIncomingCallServiceInterview");
                out["port interview " + std::to_string(g)] = d ? d->GetValueAsString().c_str() : "?";
            }
        return out;
    }

    static constexpr int kExtensionsIndex = 6;
    std::shared_ptr<unitsim::Maintenance> m_maintenance;
    std::shared_ptr<unitsim::QuickSetup> m_quickSetup;
};

TEST_F(console_programQuickSetupExtensions, LongerExtensionsRenumberTheMailboxesTheFinishWrites) {
    const auto before = UnitMailboxes();
    ASSERT_EQ(before.size(), 20u);
    ASSERT_EQ(radurad::DocumentMailboxNumberLength(*Document()), 3);
    const std::string lengthSnapshot = radurad::GetDataFilePath(radurad::qswiz::kLengthSnapshot);
    const auto placesBefore = NumberPlaces();
    ASSERT_EQ(placesBefore.at("first mailbox"), "101");
    ASSERT_EQ(placesBefore.at("mailbox group member"), "101");
    ASSERT_EQ(placesBefore.at("port interview 0"), "119");
    ASSERT_EQ(placesBefore.at("port interview 1"), "120");

    size_t finishFrom = 0;
    std::map<uint32_t, int> snapshotMap;
    RunQuickSetup([&](radurad::WizardDialog& d) {
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);  // the security page
        ToExtensions(d);
        auto* list = d.PageWidget(kExtensionsIndex)->findChild<::controls::CCheckListCtrl*>("extensionList");
        ASSERT_NE(list, nullptr);

        // ---- the numbers grew to four digits, the document of before is kept aside
        EXPECT_EQ(radurad::DocumentMailboxNumberLength(*Document()), 4);
        const std::map<std::string, std::string> grown = {
            {"mailbox group member", "1010"},    {"maximum extension length", "4"},  {"length", "4"},
            {"message manager", "9998"},         {"system manager", "9999"},         {"first mailbox", "1010"},
            {"message manager mailbox", "9998"}, {"system manager mailbox", "9999"},
            // The service groups' interviews of the managers follow them.
            {"port interview 0", "9998"},        {"port interview 1", "9999"},
        };
        EXPECT_EQ(NumberPlaces(), grown);
        // The unit gets the custom services the lengthened settings hold.
        unsigned char* custom = GetCustomServiceTableBuffers(Document()->Groups().ServiceSettings(), nullptr);
        EXPECT_TRUE(
            std::equal(custom, custom + 18800, Document()->Section(radurad::imagefile::kCustomServices).begin()));
        std::set<std::string> lengthened;
        for (int n = 101; n <= 118; ++n) lengthened.insert(std::to_string(n) + "0");
        lengthened.insert({"9998", "9999"});  // the managers take their special numbers
        EXPECT_EQ(DocumentNumbers(), lengthened);
        EXPECT_EQ(Document()->Groups().RenumberedMailboxes().at(1010), 101u);
        EXPECT_EQ(Document()->Groups().RenumberedMailboxes().at(9998), 119u);
        EXPECT_EQ(Document()->Groups().RenumberedMailboxes().size(), 20u);
        // Built under the progress window: a step per PBX extension, per
        // mailbox and per mailbox renumbered.
        EXPECT_EQ(radurad::g_FullProgressDlg.Text(), radurad::T("IDNewMessageWizSelectExtensionsPage00"));
        EXPECT_EQ(radurad::g_FullProgressDlg.GetTotal(), 4u + 20u + 20u);
        EXPECT_EQ(radurad::g_FullProgressDlg.GetPercent(), 100u);
        struct stat st {};
        ASSERT_EQ(::stat(lengthSnapshot.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);

        // ---- Back reads the document of before back
        QTest::mouseClick(d.BackButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(1)->isVisible(); }, 10000)) << "on the PBX environment page";
        EXPECT_EQ(radurad::DocumentMailboxNumberLength(*Document()), 3);
        EXPECT_EQ(NumberPlaces(), placesBefore) << "every place as before";
        EXPECT_EQ(DocumentNumbers().count("101"), 1u);
        EXPECT_EQ(DocumentNumbers().count("1010"), 0u);
        EXPECT_TRUE(Document()->Groups().RenumberedMailboxes().empty());
        EXPECT_FALSE(std::filesystem::exists(lengthSnapshot));

        // ---- again, and this time on
        ToExtensions(d);
        EXPECT_EQ(radurad::DocumentMailboxNumberLength(*Document()), 4);
        // The managers first, locked; then one or two rows per PBX extension.
        int bareExtension = Row(list, "1010", "1010");
        const int mailbox101 = Row(list, "101", "1010");
        const int newNora = Row(list, "2301", "2301");
        const int ext102 = Row(list, "102", "1020");
        const int newPaul = Row(list, "4567", "4567");
        const int mailbox103 = Row(list, "103", "1030");
        const int manager = Row(list, "120", "9999");
        for (int row : {bareExtension, mailbox101, newNora, ext102, newPaul, mailbox103, manager}) ASSERT_GE(row, 0);
        EXPECT_EQ(list->GetCheck(bareExtension), ::controls::kUnchecked) << "its number is mailbox 101's";
        for (int row : {mailbox101, newNora, ext102, newPaul, mailbox103, manager})
            EXPECT_TRUE(Checked(list, row)) << Text(list, row, 1).toStdString();
        EXPECT_EQ(Text(list, ext102, 3), "Olaf");
        EXPECT_EQ(list->GetCheck(manager), ::controls::kFixedChecked) << "a manager row is locked";
        EXPECT_EQ(list->model()->index(manager, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(128, 128, 128));
        for (int row = 0; row < list->RowCount(); ++row) EXPECT_EQ(list->GetRowColor(row), 0u) << "none marked yet";
        Toggle(list, manager);
        EXPECT_EQ(list->GetCheck(manager), ::controls::kFixedChecked);

        // Select all takes the bare extension too: its number is then twice.
        QTest::mouseClick(d.PageWidget(kExtensionsIndex)->findChild<QPushButton*>("selectAll"), Qt::LeftButton);
        bareExtension = Row(list, "1010", "1010");
        EXPECT_EQ(list->GetCheck(bareExtension), ::controls::kChecked);
        AnswerBox(radurad::T("IDWizSelectExtensionsPage.254"), "IDOK");
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(kExtensionsIndex)->isVisible(); }, 5000)) << "the page stays";
        bareExtension = Row(list, "1010", "1010");
        EXPECT_EQ(list->GetRowColor(bareExtension), 0x000000FFu) << "the conflicting rows are marked red";
        EXPECT_EQ(list->model()->index(bareExtension, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
        EXPECT_EQ(list->GetRowColor(Row(list, "2301", "2301")), 0u) << "a row not in conflict is not";
        Grab(&d, "extension_selection");

        Toggle(list, Row(list, "1010", "1010"));
        Toggle(list, Row(list, "4567", "4567"));
        Toggle(list, Row(list, "103", "1030"));
        EXPECT_EQ(list->GetCheck(Row(list, "103", "1030")), ::controls::kUnchecked);
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);

        // ---- the mailbox page shows the rows kept
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(3)->isVisible(); }, 10000));
        auto* mailboxes = d.PageWidget(3)->findChild<mailboxes::CMailboxEditorPageWidget*>();
        ASSERT_NE(mailboxes, nullptr);
        CMailboxList& working = mailboxes->logic().WorkingCopy();
        std::set<std::string> shown;
        for (int i = 0; i < working.GetCount(); ++i) shown.insert(working.GetFieldText(i, CMailboxList::kNumber));
        EXPECT_EQ(shown.count("2301"), 1u);
        EXPECT_EQ(shown.count("4567"), 0u);
        EXPECT_EQ(shown.count("1030"), 0u);
        EXPECT_EQ(mailboxes->logic().Grid().GetItemCount(), working.GetCount());
        Grab(&d, "extension_selection_mailboxes");
        // The deselected mailbox 1030 was named in a custom service and elsewhere:
        // the page says which references its deletion cleared.
        AnswerBox(radurad::T("IDMsgDeletedMailboxRefsCleared"), "IDOK");
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(4)->isVisible(); }, 10000));
        // The mailbox page's snapshot: the lengthened mailboxes of before
        // its list, each at its record's place in the snapshot file.
        snapshotMap = Document()->Groups().MailboxSnapshot();
        EXPECT_EQ(snapshotMap.count(1030), 1u) << "the deselected mailbox is in the snapshot";
        EXPECT_EQ(snapshotMap.count(1010), 1u);
        EXPECT_EQ(snapshotMap.count(2301), 0u) << "a mailbox new to the list is not";
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(5)->isVisible(); }, 10000));
        AnswerBox(radurad::T("IDMsgWizFinishPage_cpp1"), "IDYES");
        AnswerBox(radurad::TS("INCODE.OR.CONSOLE", "IDNewMessageRaduradView04"), "IDOK");
        finishFrom = Unit().transcriptSize();
        QTest::mouseClick(d.FinishButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(WaitIdle(60000));

    // ---- the finish: the kept mailboxes renamed from the list, and the
    // deselected one renamed from its snapshot record before it is deleted
    // under its new number, so the unit never keeps it under the old one.
    {
        size_t changedWrites = 0;
        const auto entries = Unit().transcript();
        for (size_t i = finishFrom; i < entries.size(); ++i)
            if (entries[i].type != unitsim::kData && entries[i].code() == unitsim::pa::WriteChanged) ++changedWrites;
        EXPECT_EQ(changedWrites, 20u) << "19 mailboxes of the list and 1030 of the snapshot";
        EXPECT_TRUE(Document()->Groups().MailboxSnapshot().empty());
    }

    // ---- the unit read back: every mailbox renamed, 2301 added, 103 deleted
    const auto after = UnitMailboxes();
    std::set<std::string> numbers;
    for (const auto& [number, fields] : after) numbers.insert(number);
    std::set<std::string> expected = {"2301", "9998", "9999"};
    for (int n = 101; n <= 118; ++n)
        if (n != 103) expected.insert(std::to_string(n) + "0");
    EXPECT_EQ(numbers, expected);
    if (after.count("2301")) {
        EXPECT_EQ(after.at("2301").at(CMailboxList::kExtension), "2301");
        EXPECT_EQ(after.at("2301").at(CMailboxList::kFirstName), "Nora");
        EXPECT_EQ(after.at("2301").at(CMailboxList::kLastName), "Kuhn");
    }
    if (after.count("1020")) {
        EXPECT_EQ(after.at("1020").at(CMailboxList::kExtension), "102");
        EXPECT_EQ(after.at("1020").at(CMailboxList::kFirstName), "Olaf");
    }
    if (after.count("1050")) EXPECT_EQ(after.at("1050"), before.at("105")) << "untouched but renamed";
    // What a mailbox names of the others is lengthened with them: 105's list
    // holds 106 and 107, it forwards to 106 and its key 3 transfers to 104.
    {
        CMailboxList list;
        ASSERT_TRUE(ReadUnitMailboxes(list, kLayout));
        CMailboxRef box = list.GetAt(list.FindByNumber("1050"));
        ASSERT_FALSE(box.IsNull());
        const CParametersTree& t0 = box.GetParams()->tree[0];
        CMemberRecordList members;
        CMemoryStream* s =
            t0.GetParameterDescriptorByID("IDPDL|IDPDLNo1|IDPersonalDistributionListMembers")->GetUserStream(false);
        ASSERT_TRUE(s && members.Load(s->GetStream()));
        std::vector<std::string> numbers;
        for (int i = 0; i < members.GetCount(); ++i) numbers.push_back(members.GetAt(i)->mailboxNumber);
        EXPECT_EQ(numbers, (std::vector<std::string>{"1060", "1070"}));
        EXPECT_EQ(t0.GetParameterDescriptorByID("IDAutoFwd|IDAutoFwdMailboxNumber")->GetValueAsString().str(), "1060");
        const CParametersTree& t2 = box.GetParams()->tree[2];
        EXPECT_EQ(t2.GetChildItem(t2.GetChild(t2.GetRootItem(), 0))->GetParameterDescriptor()->GetValueAsString().str(),
                  "1040");
    }
    // The unit's service groups interview the managers under their new numbers.
    {
        const Bytes admin = Unit().table(unitsim::table::kAdmin).value_or(Bytes{});
        const vpcodec::ServiceGroupLayout& at = vpcodec::ServiceGroupLayoutFor(kLayout);
        for (int g = 0; g < 2; ++g) {
            const size_t r = unitsim::kServiceGroupOffset1x + unitsim::kServiceGroupStride * g;
            ASSERT_GT(admin.size(), r + at.parameter + 2 * at.parameterWidth);
            char digits[16] = {};
            BCDToString(digits, admin.data() + r + at.parameter + at.parameterWidth, at.parameterWidth);
            EXPECT_STREQ(digits, g == 0 ? "9998" : "9999") << "service group " << g + 1;
        }
    }
    // The custom services name the longer numbers too.
    EXPECT_EQ(Unit().table(unitsim::table::kCustomServices).value_or(Bytes{}),
              Document()->Section(radurad::imagefile::kCustomServices));
    EXPECT_TRUE(Document()->Groups().RenumberedMailboxes().empty());
    EXPECT_FALSE(std::filesystem::exists(lengthSnapshot));

    // The call-flow editor opened afterwards draws the flow the unit got:
    // encoded over the lengthened tables, its nodes change nothing.
    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    auto* flow = CurrentPageWidget()->findChild<services::CTabCustomServicePage*>();
    ASSERT_NE(flow, nullptr);
    ASSERT_TRUE(WaitFor([&] { return flow->Loaded(); }));
    unsigned char* outsideModel = nullptr;
    unsigned char* customModel = GetCustomServiceTableBuffers(Document()->Groups().ServiceSettings(), &outsideModel);
    ASSERT_NE(customModel, nullptr);
    std::vector<unsigned char> table(customModel, customModel + 18800), outside(outsideModel, outsideModel + 2048);
    const auto encoded = flow->canvas()->Canvas().EncodeCustomServices(table, outside);
    ASSERT_TRUE(encoded.ok());
    EXPECT_FALSE(encoded.changed) << "the flow names the lengthened numbers";
    Grab(CurrentPageWidget(), "custom_services_after_lengthening");
}

TEST_F(console_programQuickSetupExtensions, CancelAfterTheLengthChangeKeepsTheUnitsNumbers) {
    std::map<std::string, std::string> placesBefore;
    const Bytes mailboxesBefore = Unit().table(unitsim::table::kMailboxes).value_or(Bytes{});
    RunQuickSetup([&](radurad::WizardDialog& d) {
        // The quick setup has read the groups it works on.
        placesBefore = NumberPlaces();
        ASSERT_EQ(placesBefore.at("first mailbox"), "101");
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ToExtensions(d);
        EXPECT_EQ(radurad::DocumentMailboxNumberLength(*Document()), 4);
        QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(WaitIdle(60000));
    EXPECT_EQ(NumberPlaces(), placesBefore) << "the document keeps the unit's numbers";
    EXPECT_TRUE(Document()->Groups().RenumberedMailboxes().empty());
    EXPECT_EQ(Unit().table(unitsim::table::kMailboxes).value_or(Bytes{}), mailboxesBefore);
    EXPECT_FALSE(std::filesystem::exists(radurad::GetDataFilePath(radurad::qswiz::kLengthSnapshot)));
}

}  // namespace
