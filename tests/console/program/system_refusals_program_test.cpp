// Wrong values typed into the system parameters page of the real console on
// line with the simulated unit, and into the dialogs its items open: each is
// refused on Enter with the language file's message for the row's rule, the
// row keeps its value, and Apply leaves every table of the unit as it was.
// A value the rules take is stored as the rules leave it (letters upper
// case) and reads back from the unit.
#include "tests/console/program/inprocess_console.h"
#include "tests/console/program/grid_keys.h"
#include "tests/console/program/tree_keys.h"
#include "tests/support/qt_menus.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QDateTimeEdit>
#include <QTest>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/common/shell_text.h"
#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/grid_view.h"
#include "console/controls/qt/hyperlink.h"
#include "console/controls/qt/inplace_editors.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/document/table_groups.h"
#include "console/document/validation_host.h"
#include "console/editors/mailboxes/qt/mailbox_edit_parameters_dialog.h"
#include "console/editors/mailboxes/qt/mailbox_sheet.h"
#include "console/editors/settingspages/qt/code_dialogs.h"
#include "console/editors/settingspages/qt/tree_edit_dialog.h"
#include "console/editors/system/qt/system_parameter_page_widget.h"
#include "console/editors/system/system_parameter_page.h"
#include "console/editors/ports/qt/port_trunk_page_widget.h"
#include "console/editors/ports/trunk_port_params.h"
#include "console/schema/system_parameters.h"
#include "console/shell/qt/sec_tab_ctrl.h"
#include "console/shell/qt/vm_property_sheet.h"
#include "console/tables/mailbox_list.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "core/codec/encoderdecoder.h"
#include "core/codec/orvtables.h"
#include "core/codec/servicegroup.h"

namespace {

using controls::CParametersTreeCtrl;
using Tables = std::map<std::pair<uint32_t, uint32_t>, unitsim::Bytes>;

std::string T(const std::string& key) {
    return ::text::GetTranslatedText(key);
}

// The refusal as the tree shows it: a message that does not name the row
// gets the row's name before it.
std::string Named(const std::string& row, const std::string& message) {
    if (message.find(row) != std::string::npos) return message;
    return ::text::FormatTranslatedText("IDMsgTreeRowRefused", {row, message});
}
std::string Invalid(const std::string& row) {
    return ::text::FormatTranslatedText("IDLastErrorValidateParamsCpp04", {row});
}
// A refused range, length, character set or step: the invalid-value message
// naming the row, whose name states the rule (the arguments say which rule
// each case breaks).
std::string Range(const std::string& row, int /*low*/, int /*high*/) { return Invalid(row); }
std::string Length(const std::string& row, int /*low*/, int /*high*/) { return Invalid(row); }
std::string Characters(const std::string& row, const std::string& /*allowed*/) { return Invalid(row); }
std::string Steps(const std::string& row, int /*low*/, int /*high*/, const std::string& /*step*/) {
    return Invalid(row);
}

std::unique_ptr<_ADMIEX> AdmiOf(const unitsim::Bytes& table) {
    auto admi = std::make_unique<_ADMIEX>();
    std::memset(admi.get(), 0, sizeof(_ADMIEX));
    std::memcpy(admi->image, table.data(), std::min(table.size(), sizeof admi->image));
    admi->version = 10;
    return admi;
}

class SystemRefusals : public programtest::InProcessConsole {
protected:
    // Every table the unit holds (whole tables and their keyed records).
    Tables UnitTables() {
        Tables out;
        for (uint32_t id = 0; id < 64; ++id) {
            if (auto bytes = Unit().table(id)) out[{id, unitsim::kNoKey}] = *bytes;
            for (uint32_t key = 0; key < 32; ++key)
                if (auto bytes = Unit().table(id, key)) out[{id, key}] = *bytes;
        }
        return out;
    }

    // The unit holds what it held before: a page that typing marked writes
    // its group again on Apply, in records that patch their whole table, so
    // the tables held before must be unchanged and a new one can only be
    // such a record.
    bool UnitHolds(const Tables& before) {
        const Tables after = UnitTables();
        for (const auto& [id, bytes] : before) {
            const auto now = after.find(id);
            if (now == after.end() || now->second != bytes) return false;
        }
        for (const auto& [id, bytes] : after)
            if (!before.count(id) && (id.second == unitsim::kNoKey || !before.count({id.first, unitsim::kNoKey})))
                return false;
        return true;
    }

    // Runs `action`, which brings one message box; its text, the box
    // answered with OK ("" when none came).
    std::string BoxOf(const std::function<void()>& action) {
        auto text = std::make_shared<std::optional<std::string>>();
        OnModal<QMessageBox>([text](QMessageBox* box) {
            *text = box->text().toStdString();
            EXPECT_TRUE(testsupport::ClickDialogButton(box, QDialogButtonBox::AcceptRole));
        });
        action();
        WaitFor([&] { return text->has_value(); }, 5000);
        if (!text->has_value()) DropModalHandlers();
        return text->value_or("");
    }

    // The system parameters page with its parameters tab shown by a click on
    // the tab.
    syspages::SystemParameterPageWidget* ParametersTab() {
        if (!ShowPage(radurad::page::kSystemParameters)) return nullptr;
        auto* page = qobject_cast<syspages::SystemParameterPageWidget*>(CurrentPageWidget());
        if (!page) return nullptr;
        QTabBar* bar = page->subTabs()->tabBar();
        for (int t = 0; t < bar->count(); ++t) {
            if (bar->tabText(t).toStdString() != T("IDTabSystemParameterPage.cpp.Parameters")) continue;
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
            QApplication::processEvents();
        }
        return page->tree()->isVisible() ? page : nullptr;
    }

    // Opens the dialog of a path item by a double click on it.
    static void OpenLink(CParametersTreeCtrl* tree, const QModelIndex& item) {
        for (QModelIndex p = item.parent(); p.isValid(); p = p.parent()) tree->expand(p);
        tree->scrollTo(item);
        QApplication::processEvents();
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(item).center());
    }

    bool Apply() {
        // Apply is off when nothing is to be applied.
        if (!PressPageButton("ID_PAGE_APPLY")) return true;
        return WaitIdle();
    }

    std::unique_ptr<CSystemParameters> UnitSystemParameters() {
        CEncoderDecoder codec;
        auto set = std::make_unique<CSystemParameters>();
        const unitsim::Bytes admin = Unit().table(0).value_or(unitsim::Bytes{});
        EXPECT_EQ(set->DecodeTrees(codec, AdmiOf(admin).get(), Document()->GetSystemType()), 1);
        return set;
    }
};

struct Refused {
    const char* path;
    QString typed;
    // The message from the row's shown name.
    std::function<std::string(const std::string& row)> message;
};

// Every kind of rule the system group has, met where the administrator
// types: ranges, digits only, lengths, allowed characters, steps, port lists,
// extensions, an address, the fax manager's mailbox, and the two ranges that
// follow the voice-system type.
TEST_F(SystemRefusals, EveryRuleOfTheSystemTreeRefusesWithItsMessageAndNothingReachesTheUnit) {
    syspages::SystemParameterPageWidget* page = ParametersTab();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(WaitIdle());
    CParametersTreeCtrl* tree = page->tree();
    const int length = page->logic().MailboxNumberLength();
    ASSERT_GE(length, 2);
    ASSERT_LE(length, 5);
    // A number of the plan's length that no mailbox has.
    std::string absent;
    {
        CMailboxList& list = Document()->Groups().Mailboxes();
        int first = 1;
        for (int i = 1; i < length; ++i) first *= 10;
        for (int n = first; n < first * 10 && absent.empty(); ++n)
            if (list.FindByNumber(std::to_string(n)) < 0) absent = std::to_string(n);
    }
    ASSERT_FALSE(absent.empty());
    int retryLow = 0, retryHigh = 0, busyLow = 0, busyHigh = 0;
    ASSERT_TRUE(schema::RetryTimesRange(Document()->GetSystemType(), retryLow, retryHigh));
    ASSERT_TRUE(schema::BusyDelayRange(Document()->GetSystemType(), busyLow, busyHigh));

    const std::string pbx = "0123456789*#DRFTX;,";
    const std::string outside = "0123456789*#FRTND,;";
    const std::string code = "0123456789#*";
    const auto range = [](int low, int high) {
        return [=](const std::string& row) { return Range(row, low, high); };
    };
    const auto chars = [](const std::string& allowed) {
        return [=](const std::string& row) { return Characters(row, allowed); };
    };
    const auto key = [](const char* k) { return [=](const std::string& row) { return Named(row, T(k)); }; };
    const Refused cases[] = {
        {"IDPromptSetting|IDPrmtSelMenuWaitTime", "21", range(0, 20)},
        // Letters in a number row: the tree's own check of the row's type answers first.
        {"IDPromptSetting|IDPrmtSelMenuWaitTime", "abc", key("IDTemplatesValueNotNumber")},
        {"IDDialParams|IDDpNoOfDigToAccOutLine", "1a", key("IDSAllStrValidateParams_cpp1")},
        {"IDPromptSetting|IDPrmtSelMenuRepCycle", "0", range(1, 3)},
        {"IDPromptSetting|IDPrmtDelTimeAfterConRecOut", "11", range(0, 10)},
        {"IDPBXParams|IDPBXEnv|IDPbxMaxExtNoLen", "6", range(2, 5)},
        {"IDPBXParams|IDPBXEnv|IDPbxOperTransfSeq", "FXA", chars(pbx)},
        {"IDPBXParams|IDPBXEnv|IDPbxAltExtTransfSeq2", "N", chars(pbx)},
        {"IDPBXParams|IDPBXEnv|IDPbxMWLRetryTime", "6", range(0, 5)},
        {"IDPBXParams|IDPBXEnv|IDPbxMWLIntTime", "61", range(1, 60)},
        {"IDPBXParams|IDPBXEnv|IDPbxWaitTimeForRecCID", "11", range(0, 10)},
        {"IDPBXParams|IDInbandSig|IDPbxInbandBusy", "E", chars("0123456789*#ABCD")},
        {"IDPBXParams|IDDigitTransTable|IDPbxIntDigTimeOut", "5", range(1, 4)},
        {"IDDialParams|IDDpNoOfDigToAccOutLine", "9", range(0, 8)},
        {"IDDialParams|IDDpCallTranNoAnsTime", "9", range(10, 60)},
        {"IDDialParams|IDDpOutCallTransNoAnsTime", "91", range(10, 90)},
        {"IDDialParams|IDDpPauseTime1", "150",
         [](const std::string& row) { return Steps(row, 100, 9900, "100"); }},
        {"IDDialParams|IDDpPauseTime2", "10000",
         [](const std::string& row) { return Steps(row, 100, 9900, "100"); }},
        {"IDDialParams|IDDpOutCallSetSeq", "FX", chars("0123456789*#DRFT;,")},
        {"IDMsgWaitNotif|IDOutgoingCallPorts_ORV200", "1,25", key("IDLastErrValidateParams_cpp16")},
        {"IDMsgWaitNotif|IDMessageWaitingLampPorts_ORV200", "1,,2", key("IDLastErrValidateParams_cpp11")},
        {"IDMsgWaitNotif|IDMessageWaitingLampPorts_ORV200", "1--2", key("IDLastErrValidateParams_cpp12")},
        {"IDMsgWaitNotif|IDOutgoingCallPorts_ORV200", "1,", key("IDLastErrValidateParams_cpp13")},
        {"IDMsgWaitNotif|IDOutgoingCallPorts_ORV200", "5-", key("IDLastErrValidateParams_cpp15")},
        {"IDMsgWaitNotif|IDOutgoingCallPorts_ORV200", "1-2-3", key("IDLastErrValidateParams_cpp17")},
        {"IDExtMsgDelivery|IDExtMessageDeliveryOutgoingCallPorts_ORV200", "8-5", key("IDLastErrValidateParams_cpp18")},
        {"IDMsgWaitNotif|IDMwnMaxDigForCallNo", "49", range(1, 48)},
        {"IDMsgWaitNotif|IDMwnCallNoTimeOut", "0", range(1, 10)},
        {"IDMsgWaitNotif|IDMwnSysCallNo", "12*", chars("0123456789")},
        {"IDExtMsgDelivery|IDEmdRetryTimes", QString::number(retryHigh + 1), range(retryLow, retryHigh)},
        {"IDExtMsgDelivery|IDEmdBusyDelay", QString::number(busyHigh + 1), range(busyLow, busyHigh)},
        {"IDExtMsgDelivery|IDEmdNoAnswDel", "59", range(60, 120)},
        {"IDExtMsgDelivery|IDEmdMessLen", "7", range(1, 6)},
        {"IDExtMsgDelivery|IDEmdMaxMessForMbx", "101", range(1, 100)},
        {"IDExtMsgDelivery|IDEmdSysEmdDurTime", "10", range(1, 9)},
        {"IDExtMsgDelivery|IDEmdCompTelNo", "0800#", chars("0123456789")},
        {"IDIntercomPagParams|IDIppPagingSeq", "FXA", chars("0123456789.*#FRTXDN,;")},
        {"IDIntercomPagParams|IDIppNoAnsTimeForIp", "31", range(1, 30)},
        {"IDIntercomPagParams|IDIppAnnRepCycle", "4", range(1, 3)},
        {"IDIntercomPagParams|IDIppPagingRetry", "11", range(1, 10)},
        {"IDIntercomPagParams|IDPagCode|IDIppPagingCode_1", "*33A", chars(code)},
        {"IDIntercomPagParams|IDPagCode|IDIppPagingCode_All", "D", chars(code)},
        {"IDFaxMgmt|IDFaxMainExtNo", "012", key("IDLastErrValidateParams_cpp10")},
        {"IDFaxMgmt|IDFaxAltExtNo", "7", [](const std::string& row) { return Length(row, 2, 5); }},
        {"IDFaxMgmt|IDFaxNoAnsTime", "4", range(5, 60)},
        {"IDFaxMgmt|IDFaxManagerMbxNo", "0" + QString::fromStdString(absent).mid(1),
         key("IDLastErrValidateParams_cpp5")},
        {"IDFaxMgmt|IDFaxManagerMbxNo", QString::fromStdString(absent), key("IDLastErrValidateParams_cpp7")},
        {"IDDisconParams|IDDiscMaxSilTime", "61", range(0, 60)},
        {"IDDisconParams|IDDiscMaxCallDur", "61", range(0, 60)},
        {"IDTransferOutside|IDOutTransSeq|IDToEFATranSeq", "FX", chars(outside)},
        {"IDTransferOutside|IDOutTransSeq|IDToCallTransOutSeq", "FTNA", chars(outside)},
        {"IDTransferOutside|IDToNoOfDigInTelNo", "21", range(1, 20)},
        {"IDTransferOutside|IDCIDModifTblNo1|IDLongDistCall1|IDToRemoveDig", "10", range(0, 9)},
        {"IDTransferOutside|IDCIDModifTblNo4|IDLongDistCall4|IDToAdditDig", "12A", chars(code)},
        {"IDVMMenu|IDVmmNoOfPorts_ORV200", "25", range(0, 24)},
        {"IDEmailIntegration|IDSEmSMTPServerName", "256.1.1.1",
         [](const std::string& row) {
             return ::text::FormatTranslatedText("IDLastErrorValidateParamsCpp30", {row});
         }},
        {"IDEmailIntegration|IDSEmMaxMessLen", "31", range(1, 30)},
        {"IDEmailIntegration|IDAdvSettings|IDSEmSMTPServerPort", "65536", range(1, 65535)},
        {"IDEmailIntegration|IDAdvSettings|IDSEmPOPServerPort", "0", range(1, 65535)},
    };
    const Tables before = UnitTables();
    for (const Refused& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " <- " + c.typed.toStdString());
        const QModelIndex row = page->treeModel()->FindItemByPath(c.path);
        ASSERT_TRUE(row.isValid());
        const std::string name = row.data().toString().toStdString();
        const QString old = row.siblingAtColumn(1).data().toString();
        const std::string box = BoxOf([&] { treekeys::Type(tree, row, c.typed); });
        EXPECT_EQ(box, c.message(name));
        EXPECT_EQ(box.find("not found ***"), std::string::npos) << box;
        EXPECT_EQ(row.siblingAtColumn(1).data().toString(), old) << "the refused value was stored";
    }
    Grab(CurrentPageWidget(), "system_refusals");
    // Typing marked the page before each value was refused.
    EXPECT_NE(Document()->GroupDirty(radurad::group::kSystemParameters), 0u) << "typing did not mark the page";
    ASSERT_TRUE(Apply());
    EXPECT_TRUE(UnitTables() == before) << "a refused value reached the unit";

    // Taken: letters of a sequence upper case, a port list, a pause of whole
    // steps, an extension, an address; they read back from the unit so.
    struct Taken {
        const char* path;
        QString typed;
        std::string stored;
    };
    const Taken taken[] = {
        {"IDPBXParams|IDPBXEnv|IDPbxOperTransfSeq", "fx,d", "FX,D"},
        {"IDMsgWaitNotif|IDOutgoingCallPorts_ORV200", "1,3,5-8", "1,3,5-8"},
        {"IDDialParams|IDDpPauseTime1", "9900", "9900"},
        {"IDFaxMgmt|IDFaxMainExtNo", "4711", "4711"},
        {"IDEmailIntegration|IDSEmSMTPServerName", "192.168.0.1", "192.168.0.1"},
    };
    for (const Taken& t : taken) {
        SCOPED_TRACE(t.path);
        const QModelIndex row = page->treeModel()->FindItemByPath(t.path);
        ASSERT_TRUE(row.isValid());
        treekeys::Type(tree, row, t.typed);
        EXPECT_EQ(row.siblingAtColumn(1).data().toString().toStdString(), t.stored);
    }
    ASSERT_TRUE(Apply());
    std::unique_ptr<CSystemParameters> unit = UnitSystemParameters();
    for (const Taken& t : taken) {
        CSTR::CString value;
        ASSERT_TRUE(unit->GetMainTree().GetValueAsStringByID(t.path, value)) << t.path;
        EXPECT_EQ(value.str(), t.stored) << t.path;
    }
}

// The row of the current page's trees, on any of its tabs, whose node has
// this id (the tab shown by a click on it).
QModelIndex RowById(programtest::InProcessConsole& console, QWidget* page, int32_t id, CParametersTreeCtrl** tree) {
    QModelIndex found;
    auto search = [&] {
        for (CParametersTreeCtrl* t : page->findChildren<CParametersTreeCtrl*>()) {
            if (found.isValid() || !t->isVisible() || !t->TreeModel()) continue;
            t->TreeModel()->ForEachItem({}, [&](const QModelIndex& i, CParametersNode* node) {
                if (!node || !node->GetParameterDescriptor() || node->GetParameterDescriptor()->GetID() != id)
                    return true;
                found = i;
                *tree = t;
                return false;
            });
        }
    };
    search();
    for (radurad::controls::CSECTabCtrl* tabs : page->findChildren<radurad::controls::CSECTabCtrl*>()) {
        for (int t = 0; t < tabs->GetPageCount() && !found.isValid(); ++t) {
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(t).center());
            QApplication::processEvents();
            search();
        }
    }
    (void)console;
    return found;
}

struct RefusedById {
    int page;
    int32_t id;
    QString typed;
    std::function<std::string(const std::string& row)> message;
};

// The security and hardware rules, met on their pages: login-failure limits,
// the password length and the default password's digits; the global and
// port parameters' ranges, whole steps and tenths.
TEST_F(SystemRefusals, SecurityAndHardwareRowsRefuseWithTheirRulesMessages) {
    using radurad::page::kHardware;
    using radurad::page::kSecurity;
    const auto range = [](int low, int high) {
        return [=](const std::string& row) { return Range(row, low, high); };
    };
    const RefusedById cases[] = {
        {kSecurity, 601, "100", range(1, 99)},
        {kSecurity, 603, "0", range(1, 99)},
        {kSecurity, 602, "17", range(0, 16)},
        {kSecurity, 604, "1a", [](const std::string& row) { return Characters(row, "0123456789"); }},
        {kSecurity, 611, "59a", [](const std::string& row) { return Characters(row, "0123456789"); }},
        {kHardware, 517, "9", range(1, 8)},
        {kHardware, 518, "50", [](const std::string& row) { return Steps(row, 0, 20000, "100"); }},
        {kHardware, 522, "-25", range(-24, 6)},
        {kHardware, 534, "9.1", [](const std::string& row) { return Steps(row, 0, 9, "0.1"); }},
    };
    for (const RefusedById& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " <- " + c.typed.toStdString());
        ASSERT_TRUE(ShowPage(c.page));
        ASSERT_TRUE(WaitIdle());
        CParametersTreeCtrl* tree = nullptr;
        const QModelIndex row = RowById(*this, CurrentPageWidget(), c.id, &tree);
        ASSERT_TRUE(row.isValid());
        const std::string name = row.data().toString().toStdString();
        const QString old = row.siblingAtColumn(1).data().toString();
        const Tables before = UnitTables();
        const std::string box = BoxOf([&] { treekeys::Type(tree, row, c.typed); });
        EXPECT_EQ(box, c.message(name));
        EXPECT_EQ(row.siblingAtColumn(1).data().toString(), old) << "the refused value was stored";
        ASSERT_TRUE(Apply());
        EXPECT_TRUE(UnitHolds(before)) << "a refused value reached the unit";
    }
}

// The row of a model whose node has this id.
QModelIndex RowOfId(controls::CParametersTreeModel* model, int32_t id) {
    QModelIndex found;
    model->ForEachItem({}, [&](const QModelIndex& i, CParametersNode* node) {
        if (node && node->GetParameterDescriptor() && node->GetParameterDescriptor()->GetID() == id) found = i;
        return !found.isValid();
    });
    return found;
}

// The rules of the port and trunk and the service settings pages and their
// number checks against the mailboxes, met on those pages: the company
// greeting's letters, ranges, the first operator's day extension left empty
// or taken by a mailbox, an operator mailbox that does not exist.
TEST_F(SystemRefusals, PortTrunkAndServiceRowsRefuseWithTheirRulesMessages) {
    using radurad::page::kPortsTrunks;
    using radurad::page::kServiceSettings;
    // The mailboxes are read as the mailbox page reads them.
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    ASSERT_TRUE(WaitIdle());
    const int length = radurad::CDocumentValidationHost([this] { return Document(); }).GetMailboxNumberLength();
    ASSERT_GE(length, 3);
    int first = 1;
    for (int i = 1; i < length; ++i) first *= 10;
    CMailboxList& list = Document()->Groups().Mailboxes();
    std::string absent;
    for (int n = first; n < first * 10 && absent.empty(); ++n)
        if (list.FindByNumber(std::to_string(n)) < 0 && Document()->Sets().System()->FindMailboxGroup(std::to_string(n)) < 0)
            absent = std::to_string(n);
    ASSERT_FALSE(absent.empty());
    ASSERT_GT(list.GetCount(), 0);
    const std::string takenExtension = list.GetFieldText(0, CMailboxList::kExtension);
    ASSERT_FALSE(takenExtension.empty());
    const auto range = [](int low, int high) {
        return [=](const std::string& row) { return Range(row, low, high); };
    };
    const auto key = [](const char* k) { return [=](const std::string& row) { return Named(row, T(k)); }; };
    const RefusedById cases[] = {
        {kPortsTrunks, 156, "1a", key("IDLastErrValidateParams_cpp22")},
        {kPortsTrunks, 159, "61", range(0, 60)},
        {kServiceSettings, 219, "21", range(0, 20)},
        {kServiceSettings, 220, "6", range(1, 5)},
        {kServiceSettings, 222, "9", range(10, 60)},
        {kServiceSettings, 224, "", key("IDLastErrValidateParams_cpp25")},
        {kServiceSettings, 224, QString::fromStdString(takenExtension), key("IDLastErrValidateParams_cpp26")},
        {kServiceSettings, 612, QString::fromStdString(absent), key("IDSAllStrValidateParams_cpp27")},
    };
    for (const RefusedById& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " <- " + c.typed.toStdString());
        ASSERT_TRUE(ShowPage(c.page));
        ASSERT_TRUE(WaitIdle());
        CParametersTreeCtrl* tree = nullptr;
        const QModelIndex row = RowById(*this, CurrentPageWidget(), c.id, &tree);
        ASSERT_TRUE(row.isValid());
        const std::string name = row.data().toString().toStdString();
        const QString old = row.siblingAtColumn(1).data().toString();
        const Tables before = UnitTables();
        const std::string box = BoxOf([&] { treekeys::Type(tree, row, c.typed); });
        EXPECT_EQ(box, c.message(name));
        EXPECT_EQ(row.siblingAtColumn(1).data().toString(), old) << "the refused value was stored";
        ASSERT_TRUE(Apply());
        EXPECT_TRUE(UnitHolds(before)) << "a refused value reached the unit";
    }
}

// A mailbox's own rows: the no-answer time's letters, a remote call
// forwarding number with a character other than digits and star, an
// auto-forward delay below five minutes, a trunk above 64.
TEST_F(SystemRefusals, MailboxRowsRefuseWithTheirRulesMessages) {
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    auto* edit = CurrentPageWidget()->findChild<QPushButton*>("EditMailbox");
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(WaitFor([&] { return edit->isEnabled(); }, 5000));
    const RefusedById cases[] = {
        {0, 10, "1a", [](const std::string& row) { return Named(row, T("IDLastErrValidateParams_cpp21")); }},
        {0, 10, "61", [](const std::string& row) { return Range(row, 10, 60); }},
        {0, 37, "12#4", [](const std::string& row) { return Named(row, T("IDLastErrorValidateParamsCpp17")); }},
        {0, 19, "0:04", [](const std::string& row) { return Invalid(row); }},
        {0, 23, "65", [](const std::string& row) { return Range(row, 1, 64); }},
        {0, 3, "Ann^", [](const std::string& row) { return Named(row, T("IDLastErrValidateParams_cpp34")); }},
    };
    bool ran = false;
    OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
        auto* params = sheet->findChild<mailboxes::MailboxParametersPage*>();
        ASSERT_NE(params, nullptr);
        ASSERT_TRUE(WaitFor([&] { return params->model()->ItemCount() > 0; }, 5000));
        for (const RefusedById& c : cases) {
            SCOPED_TRACE(std::to_string(c.id) + " <- " + c.typed.toStdString());
            const QModelIndex row = RowOfId(params->model(), c.id);
            ASSERT_TRUE(row.isValid());
            const std::string name = row.data().toString().toStdString();
            const QString old = row.siblingAtColumn(1).data().toString();
            const std::string box = BoxOf([&] { treekeys::Type(params->treeCtrl(), row, c.typed); });
            EXPECT_EQ(box, c.message(name));
            EXPECT_EQ(row.siblingAtColumn(1).data().toString(), old) << "the refused value was stored";
        }
        ran = true;
        QTest::mouseClick(sheet->button(radurad::sheet_button::kCancel), Qt::LeftButton);
    });
    const Tables before = UnitTables();
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(ran);
    EXPECT_TRUE(UnitTables() == before);
}

// Extension Number of VPS Port opens its dialog on the port numbers: a port's
// extension that starts with 0, one of one digit and letters are refused as
// on the page and kept out of the unit; a good one reaches it.
TEST_F(SystemRefusals, VpsPortExtensionsAreCheckedInTheirDialog) {
    syspages::SystemParameterPageWidget* page = ParametersTab();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(WaitIdle());
    const QModelIndex link = page->treeModel()->FindItemByPath("IDPBXParams|IDPBXEnv|IDExtensionNoVPSPort");
    ASSERT_TRUE(link.isValid());
    constexpr const char* kPort = "IDExtNoVPSPort|IDPbxExtNoOfVPSPort_3";
    const Tables before = UnitTables();
    struct Case {
        QString typed;
        std::function<std::string(const std::string&)> message;
    };
    const Case refused[] = {
        {"012", [](const std::string& row) { return Named(row, T("IDLastErrValidateParams_cpp10")); }},
        {"7", [](const std::string& row) { return Length(row, 2, 5); }},
        {"12a", [](const std::string& row) { return Named(row, T("IDSAllStrValidateParams_cpp1")); }},
    };
    bool done = false;
    std::string kept;
    OnModal<settingspages::TreeEditDialog>([&](settingspages::TreeEditDialog* d) {
        // The dialog's own caption, not the link's text.
        EXPECT_EQ(d->windowTitle().toStdString(), radurad::TS("DIALOGS.IDD_EDIT_PARAMETERS", "CAPTION"));
        CParametersTreeCtrl* tree = d->TreeControl();
        const QModelIndex port = tree->TreeModel()->FindItemByPath(kPort);
        ASSERT_TRUE(port.isValid());
        const std::string name = port.data().toString().toStdString();
        kept = port.siblingAtColumn(1).data().toString().toStdString();
        for (const Case& c : refused) {
            SCOPED_TRACE(c.typed.toStdString());
            EXPECT_EQ(BoxOf([&] { treekeys::Type(tree, port, c.typed); }), c.message(name));
            EXPECT_EQ(port.siblingAtColumn(1).data().toString().toStdString(), kept);
        }
        Grab(d, "vps_port_refusals");
        EXPECT_TRUE(testsupport::ClickDialogButton(d, QDialogButtonBox::AcceptRole));
        done = true;
    });
    OpenLink(page->tree(), link);
    ASSERT_TRUE(WaitFor([&] { return done; }, 20000));
    ASSERT_TRUE(Apply());
    EXPECT_TRUE(UnitTables() == before) << "a refused port extension reached the unit";

    done = false;
    OnModal<settingspages::TreeEditDialog>([&](settingspages::TreeEditDialog* d) {
        CParametersTreeCtrl* tree = d->TreeControl();
        const QModelIndex port = tree->TreeModel()->FindItemByPath(kPort);
        ASSERT_TRUE(port.isValid());
        treekeys::Type(tree, port, "203");
        EXPECT_EQ(port.siblingAtColumn(1).data().toString().toStdString(), "203");
        EXPECT_TRUE(testsupport::ClickDialogButton(d, QDialogButtonBox::AcceptRole));
        done = true;
    });
    OpenLink(page->tree(), link);
    ASSERT_TRUE(WaitFor([&] { return done; }, 20000));
    ASSERT_TRUE(Apply());
    CSTR::CString value;
    ASSERT_TRUE(UnitSystemParameters()->GetVpsPortExtensionTree().GetValueAsStringByID(kPort, value));
    EXPECT_EQ(value.str(), "203");
}

// System Guidance (1-10) opens the ten prompt languages' announcement
// settings: each entry of the list names its own slot (the slot's language
// where it has one), and a choice made for the third slot reaches that slot
// of the unit alone.
TEST_F(SystemRefusals, SystemGuidanceNamesEachSlotAndItsChoiceReachesTheUnit) {
    syspages::SystemParameterPageWidget* page = ParametersTab();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(WaitIdle());
    const QModelIndex link = page->treeModel()->FindItemByPath("IDPromptSetting|IDSelectLanguage_ORV200");
    ASSERT_TRUE(link.isValid());
    constexpr const char* kAmPm = "IDSelLanguage|IDPosAMPM";
    std::vector<std::string> before;
    for (int slot = 0; slot < 10; ++slot) {
        CSTR::CString value;
        ASSERT_TRUE(UnitSystemParameters()->GetSelectLanguageTree(slot).GetValueAsStringByID(kAmPm, value));
        before.push_back(value.str());
    }
    // Another entry than slot 3's.
    const std::string other = T(before[2] == T("IDPosAMPM_Enum1") ? "IDPosAMPM_Enum2" : "IDPosAMPM_Enum1");
    bool done = false;
    std::vector<std::string> entries;
    OnModal<settingspages::LanguageSelectionDialog>([&](settingspages::LanguageSelectionDialog* d) {
        QComboBox* languages = d->Languages();
        for (int i = 0; i < languages->count(); ++i) entries.push_back(languages->itemText(i).toStdString());
        // The third entry, chosen with the list's keys.
        languages->setFocus();
        QTest::keyClick(languages, Qt::Key_Home);
        QTest::keyClick(languages, Qt::Key_Down);
        QTest::keyClick(languages, Qt::Key_Down);
        QApplication::processEvents();
        EXPECT_EQ(languages->currentIndex(), 2);
        const QModelIndex row = d->Tree()->TreeModel()->FindItemByPath(kAmPm);
        ASSERT_TRUE(row.isValid());
        treekeys::Pick(d->Tree(), row, QString::fromStdString(other));
        Grab(d, "system_guidance");
        EXPECT_TRUE(testsupport::ClickDialogButton(d, QDialogButtonBox::AcceptRole));
        done = true;
    });
    OpenLink(page->tree(), link);
    ASSERT_TRUE(WaitFor([&] { return done; }, 20000));
    ASSERT_EQ(entries.size(), 10u);
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i]);
        EXPECT_EQ(entries[i].rfind(std::to_string(i + 1), 0), 0u) << "the entry does not name its slot";
        for (size_t j = 0; j < i; ++j) EXPECT_NE(entries[i], entries[j]);
    }
    ASSERT_TRUE(Apply());
    std::unique_ptr<CSystemParameters> unit = UnitSystemParameters();
    for (int slot = 0; slot < 10; ++slot) {
        CSTR::CString value;
        ASSERT_TRUE(unit->GetSelectLanguageTree(slot).GetValueAsStringByID(kAmPm, value));
        EXPECT_EQ(value.str(), slot == 2 ? other : before[static_cast<size_t>(slot)]) << "slot " << slot + 1;
    }
}

// Daylight saving: the administrator picks Enter Time Frame with the space
// bar and types the start and the end date; the unit's time settings then
// hold the two days and months, and its other records stay as they were.
TEST_F(SystemRefusals, ADaylightSavingTimeFrameReachesTheUnitsTimeSettings) {
    syspages::SystemParameterPageWidget* page = ParametersTab();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(WaitIdle());
    CParametersTreeCtrl* tree = page->tree();
    controls::CParametersTreeModel* model = page->treeModel();
    const QModelIndex frame = model->FindItemByPath("IDTimeSetting|IDDaylightSavingTime|IDEntTimeFrame");
    ASSERT_TRUE(frame.isValid());
    for (QModelIndex p = frame.parent(); p.isValid(); p = p.parent()) tree->expand(p);
    tree->scrollTo(frame);
    QApplication::processEvents();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(frame).center());
    QTest::keyClick(tree, Qt::Key_Space);
    QApplication::processEvents();
    ASSERT_EQ(model->GetItemCheck(frame), 1) << "the space bar did not choose the time frame";
    tree->expand(frame);
    QApplication::processEvents();
    struct Typed {
        int row;
        const char* digits;
    };
    for (const Typed& t : {Typed{0, "1503"}, Typed{1, "2010"}}) {
        SCOPED_TRACE(t.digits);
        const QModelIndex date = model->index(t.row, 0, frame);
        ASSERT_TRUE(date.isValid());
        auto* editor = qobject_cast<controls::CInpDateTimeEdit*>(treekeys::OpenEditor(tree, date));
        ASSERT_NE(editor, nullptr);
        if (editor->Check() && !editor->Check()->isChecked()) QTest::mouseClick(editor->Check(), Qt::LeftButton);
        controls::CInpDateField* field = editor->DateField();
        ASSERT_NE(field, nullptr);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Home);
        QTest::keyClicks(field, t.digits);
        QTest::keyClick(field, Qt::Key_Return);
        QApplication::processEvents();
        if (QWidget* open = tree->OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
    }
    const unitsim::Bytes before = Unit().table(0).value_or(unitsim::Bytes{});
    ASSERT_TRUE(Apply());
    const unitsim::Bytes after = Unit().table(0).value_or(unitsim::Bytes{});
    ASSERT_EQ(after.size(), before.size());
    // The time settings record of the 1.0 table: start month and day, end
    // month and day at 14 to 17.
    constexpr size_t kTimeSetting = 3324;
    EXPECT_EQ(after[kTimeSetting + 14], 3);
    EXPECT_EQ(after[kTimeSetting + 15], 15);
    EXPECT_EQ(after[kTimeSetting + 16], 10);
    EXPECT_EQ(after[kTimeSetting + 17], 20);
    for (size_t i = 0; i < after.size(); ++i)
        if (i < kTimeSetting || i >= kTimeSetting + 20) EXPECT_EQ(after[i], before[i]) << "byte " << i << " changed";
}

// A mailbox's class of service opens the intercom paging parameters by the
// details link of its paging group: a paging code inside the Paging Code
// group is checked as on the system page, and one the rules take reaches the
// unit on OK.
TEST_F(SystemRefusals, APagingCodeEditedFromAMailboxsClassReachesTheUnit) {
    ASSERT_TRUE(ShowPage(radurad::page::kMailboxes));
    auto* edit = CurrentPageWidget()->findChild<QPushButton*>("EditMailbox");
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(WaitFor([&] { return edit->isEnabled(); }, 5000));
    constexpr const char* kCode = "IDIntercomPagParams|IDPagCode|IDIppPagingCode_3";
    CSTR::CString before;
    ASSERT_TRUE(UnitSystemParameters()->GetMainTree().GetValueAsStringByID(kCode, before));
    const QString typed = before.str() == "*3399" ? "*3398" : "*3399";
    bool edited = false;
    std::string refusal;
    OnModal<radurad::CVMPropertySheet>([&](radurad::CVMPropertySheet* sheet) {
        QTest::mouseClick(sheet->tabBar(), Qt::LeftButton, {}, sheet->tabBar()->tabRect(1).center());
        auto* cos = sheet->findChild<mailboxes::CosParametersPage*>();
        ASSERT_NE(cos, nullptr);
        ASSERT_TRUE(WaitFor([&] { return cos->model()->rowCount() > 0; }, 5000));
        CParametersTreeCtrl* tree = cos->treeCtrl();
        QModelIndex group;
        cos->model()->ForEachItem({}, [&](const QModelIndex& i, CParametersNode* node) {
            if (node && node->GetParameterDescriptor() && node->GetParameterDescriptor()->GetID() == 119) group = i;
            return !group.isValid();
        });
        ASSERT_TRUE(group.isValid());
        OnModal<mailboxes::EditParametersDialog>([&](mailboxes::EditParametersDialog* d) {
            const QModelIndex code = d->model()->FindItemByPath(kCode);
            ASSERT_TRUE(code.isValid());
            const std::string name = code.data().toString().toStdString();
            refusal = BoxOf([&] { treekeys::Type(d->treeCtrl(), code, "*33A"); });
            EXPECT_EQ(refusal, Characters(name, "0123456789#*"));
            treekeys::Type(d->treeCtrl(), code, typed);
            EXPECT_EQ(code.siblingAtColumn(1).data().toString(), typed);
            EXPECT_TRUE(testsupport::ClickDialogButton(d, QDialogButtonBox::AcceptRole));
            edited = true;
        });
        tree->scrollTo(group);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(group).center());
        auto* link = cos->findChild<controls::CHyperLink*>();
        ASSERT_NE(link, nullptr);
        ASSERT_TRUE(WaitFor([&] { return link->isVisible() && link->IsLinkEnabled(); }, 5000));
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(4, link->height() / 2));
        ASSERT_TRUE(WaitFor([&] { return edited && QApplication::activeModalWidget() == sheet; }, 20000));
        QTest::mouseClick(sheet->button(radurad::sheet_button::kCancel), Qt::LeftButton);
    });
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(edited);
    CSTR::CString after;
    ASSERT_TRUE(UnitSystemParameters()->GetMainTree().GetValueAsStringByID(kCode, after));
    EXPECT_EQ(after.str(), typed.toStdString()) << "the paging code did not reach the unit";
}

// The translation table's input digits may not start with keep or skip, and
// both columns take only their characters; nothing refused reaches the unit.
TEST_F(SystemRefusals, TranslationTableDigitsAreCheckedInTheirDialog) {
    syspages::SystemParameterPageWidget* page = ParametersTab();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(WaitIdle());
    const QModelIndex link = page->treeModel()->FindItemByPath("IDPBXParams|IDDigitTransTable|IDDigitTranslationTable");
    ASSERT_TRUE(link.isValid());
    const Tables before = UnitTables();
    struct Case {
        int column;
        QString typed;
        std::string part;  // the rule's own text in the message
    };
    const Case refused[] = {
        {1, "k12", T("IDLastErrorValidateParamsCpp20")},
        {1, "S9", T("IDLastErrorValidateParamsCpp20")},
        // A character the column does not take: the invalid-value message
        // naming the column's row, whose name lists the characters.
        {1, "12X", "0-9, *, #, A-D, S(Skip), K(Keep))\" is not valid."},
        {2, "12S", "0-9, *, #, A-D, K)\" is not valid."},
    };
    bool done = false;
    OnModal<settingspages::TranslationTableDialog>([&](settingspages::TranslationTableDialog* d) {
        auto* grid = d->findChild<controls::CGridListCtrl*>("TranslationGrid");
        ASSERT_NE(grid, nullptr);
        for (const Case& c : refused) {
            SCOPED_TRACE(c.typed.toStdString());
            const std::string box = BoxOf([&] { TypeIntoGrid(grid, 0, c.column, c.typed); });
            EXPECT_NE(box.find(c.part), std::string::npos) << box;
            EXPECT_EQ(box.find("not found ***"), std::string::npos) << box;
        }
        Grab(d, "translation_refusals");
        EXPECT_TRUE(testsupport::ClickDialogButton(d, QDialogButtonBox::AcceptRole));
        done = true;
    });
    OpenLink(page->tree(), link);
    ASSERT_TRUE(WaitFor([&] { return done; }, 20000));
    ASSERT_TRUE(Apply());
    EXPECT_TRUE(UnitTables() == before) << "a refused translation reached the unit";
}

// A unit whose e-mail message length lies outside 1 to 30 (another program
// wrote it): Apply refuses with the length's message, shows that row, and
// writes nothing.
TEST_F(SystemRefusals, AnEmailMessageLengthTheRulesRefuseIsShownOnApply) {
    {
        // The length's byte in the e-mail record of the 1.0 table (the
        // codec writes no length outside 1 to 30).
        constexpr size_t kLengthByte = 5634 + 225;
        unitsim::Bytes admin = Unit().table(0).value_or(unitsim::Bytes{});
        ASSERT_GT(admin.size(), kLengthByte);
        admin[kLengthByte] = 40;
        Unit().setTable(0, admin);
    }
    RestartConsole();
    syspages::SystemParameterPageWidget* page = ParametersTab();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(WaitIdle());
    const QModelIndex length = page->treeModel()->FindItemByPath("IDEmailIntegration|IDSEmMaxMessLen");
    ASSERT_TRUE(length.isValid());
    ASSERT_EQ(length.siblingAtColumn(1).data().toString().toStdString(), "40");
    const QModelIndex ports = page->treeModel()->FindItemByPath("IDVMMenu|IDVmmNoOfPorts_ORV200");
    ASSERT_TRUE(ports.isValid());
    treekeys::Type(page->tree(), ports, ports.siblingAtColumn(1).data().toString() == "5" ? "6" : "5");
    const Tables before = UnitTables();
    const std::string box = BoxOf([&] { ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY")); });
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(box, T("IDMessageTabParametersPage_01"));
    EXPECT_EQ(page->tree()->currentIndex().siblingAtColumn(0), length.siblingAtColumn(0))
        << "shown: " << page->tree()->currentIndex().siblingAtColumn(0).data().toString().toStdString();
    EXPECT_TRUE(UnitTables() == before);
}


// What Apply checks across the rows: the morning, afternoon and evening start
// times follow each other round the clock (a wrap after midnight included,
// two equal times refused), and e-mail integration switched on needs a mail
// address. A refusal names its rule, shows the row to mend and writes
// nothing; times that follow each other reach the unit.
TEST_F(SystemRefusals, DailyHoursAndTheMailAddressAreCheckedOnApply) {
    constexpr const char* kMorning = "IDTimeSetting|IDDailyHoursSetting|IDMorningHours";
    constexpr const char* kAfternoon = "IDTimeSetting|IDDailyHoursSetting|IDAfternoonHours";
    constexpr const char* kEvening = "IDTimeSetting|IDDailyHoursSetting|IDEveningHours";
    constexpr const char* kMailOn = "IDEmailIntegration|IDEmailIntegration1";
    constexpr const char* kAddress = "IDEmailIntegration|IDSEmAddress";
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> typed;
        const char* mailOn;    // the entry picked for e-mail integration, null: left
        const char* refusal;   // null: applied
        const char* shownRow;  // the row shown with the refusal
    };
    const Case cases[] = {
        {"afternoon equal to morning", {{kMorning, "03:00"}, {kAfternoon, "03:00"}, {kEvening, "18:00"}}, nullptr,
         "IDMsgTabParametersPage_cpp12", kMorning},
        {"evening before afternoon", {{kMorning, "03:00"}, {kAfternoon, "12:00"}, {kEvening, "06:00"}}, nullptr,
         "IDMsgTabParametersPage_cpp12", kMorning},
        {"mail on without an address", {{kAddress, ""}}, "IDEnumEnableDisable1", "IDMsgTabParametersPage_cpp5",
         kAddress},
        {"evening after midnight", {{kMorning, "03:00"}, {kAfternoon, "12:00"}, {kEvening, "01:00"}}, nullptr,
         nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RestartConsole();
        syspages::SystemParameterPageWidget* page = ParametersTab();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(WaitIdle());
        controls::CParametersTreeModel& model = *page->treeModel();
        for (const auto& [path, text] : c.typed) {
            const QModelIndex row = model.FindItemByPath(path);
            ASSERT_TRUE(row.isValid()) << path;
            QWidget* editor = treekeys::OpenEditor(page->tree(), row);
            ASSERT_NE(editor, nullptr) << path;
            auto* time = qobject_cast<QDateTimeEdit*>(editor);
            if (!time) time = editor->findChild<QDateTimeEdit*>();
            if (time) {
                // A time picker: the hours section, then the digits as typed.
                time->setFocus();
                time->setSelectedSection(QDateTimeEdit::HourSection);
                QString digits = QString::fromLatin1(text);
                digits.remove(':');
                QTest::keyClicks(time, digits);
                QTest::keyClick(time, Qt::Key_Return);
                QApplication::processEvents();
                if (QWidget* open = page->tree()->OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
            } else if (*text) {
                QTest::keyClick(editor, Qt::Key_Escape);
                treekeys::Type(page->tree(), row, QString::fromLatin1(text));
            } else {
                // Emptied: the old text selected and erased.
                auto* line = qobject_cast<QLineEdit*>(editor);
                if (!line) line = editor->findChild<QLineEdit*>();
                ASSERT_NE(line, nullptr) << path;
                line->selectAll();
                QTest::keyClick(line, Qt::Key_Backspace);
                QTest::keyClick(line, Qt::Key_Return);
                QApplication::processEvents();
            }
            ASSERT_EQ(model.FindItemByPath(path).siblingAtColumn(1).data().toString().toStdString(), text) << path;
        }
        if (c.mailOn) {
            const QModelIndex on = model.FindItemByPath(kMailOn);
            ASSERT_TRUE(on.isValid());
            treekeys::Pick(page->tree(), on, QString::fromStdString(T(c.mailOn)));
            ASSERT_EQ(model.FindItemByPath(kMailOn).siblingAtColumn(1).data().toString().toStdString(), T(c.mailOn));
        }
        const Tables before = UnitTables();
        if (c.refusal) {
            const std::string box = BoxOf([&] { ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY")); });
            ASSERT_TRUE(WaitIdle());
            EXPECT_EQ(box, T(c.refusal));
            EXPECT_EQ(page->tree()->currentIndex().siblingAtColumn(0), model.FindItemByPath(c.shownRow))
                << "shown: " << page->tree()->currentIndex().siblingAtColumn(0).data().toString().toStdString();
            EXPECT_TRUE(UnitTables() == before) << "a refused apply reached the unit";
            continue;
        }
        const size_t boxes = Boxes().size();
        ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
        ASSERT_TRUE(WaitIdle());
        for (size_t b = boxes; b < Boxes().size(); ++b) ADD_FAILURE() << "box: " << Boxes()[b];
        const std::unique_ptr<CSystemParameters> unit = UnitSystemParameters();
        for (const auto& [path, text] : c.typed) {
            CSTR::CString value;
            ASSERT_TRUE(unit->GetMainTree().GetValueAsStringByID(path, value)) << path;
            EXPECT_EQ(value.str(), text) << path;
        }
    }
}

// A service group whose incoming call service option is none the page knows
// (7, in group 2 by night): the port and trunk page refuses to open with its
// message instead of showing another option, and an Apply of another page
// that writes the administration table leaves the group's record as the unit
// holds it.
TEST_F(SystemRefusals, AServiceGroupWithAnUnknownOptionIsRefusedAndKeptAsTheUnitHoldsIt) {
    const ports::ServiceGroupPlaces places = ports::ServiceGroupPlacesFor(10);
    const std::size_t record = places.groups + ports::kServiceGroupStride;
    const std::size_t option = record + vpcodec::ServiceGroupLayoutFor(10).option + 1;
    {
        unitsim::Bytes admin = Unit().table(0).value_or(unitsim::Bytes{});
        ASSERT_GT(admin.size(), option);
        admin[option] = 7;
        Unit().setTable(0, admin);
    }
    RestartConsole();
    const unitsim::Bytes before = Unit().table(0).value_or(unitsim::Bytes{});
    treekeys::WriteLog writes;
    const std::string box = BoxOf([&] { ShowPage(radurad::page::kPortsTrunks); });
    EXPECT_EQ(box, T("IDMsgPortTrunkDecode"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(qobject_cast<ports::PortTrunkPageWidget*>(CurrentPageWidget()), nullptr) << "the page opened";

    ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
    ASSERT_TRUE(WaitIdle());
    CParametersTreeCtrl* tree = nullptr;
    const QModelIndex row = RowById(*this, CurrentPageWidget(), 219, &tree);
    ASSERT_TRUE(row.isValid());
    treekeys::Type(tree, row, row.siblingAtColumn(1).data().toString() == "5" ? "6" : "5");
    ASSERT_TRUE(Apply());
    const unitsim::Bytes after = Unit().table(0).value_or(unitsim::Bytes{});
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after, before) << "the typed value did not reach the unit";
    const auto groups = [&](const unitsim::Bytes& t) {
        return unitsim::Bytes(t.begin() + static_cast<std::ptrdiff_t>(places.groups),
                              t.begin() + static_cast<std::ptrdiff_t>(places.groups + ports::kServiceGroupStride *
                                                                                            ports::kServiceGroups));
    };
    EXPECT_TRUE(groups(after) == groups(before)) << "a service group record changed";
    EXPECT_EQ(after[option], 7);
    EXPECT_EQ(writes.Take().count({0, 3}), 0u) << "the service groups were written";
}

}  // namespace
