// The quick-setup wizard in the real console against the simulated unit, run
// from its menu command and driven with QTest events through every page: the
// console's own security, mailbox and port and trunk pages inside the wizard,
// the automatic configuration with the unit's transfer progress, the unit's
// clock on the finish page. The unit read back holds what the wizard set; a
// wizard cancelled midway writes nothing. With the mailbox numbers
// lengthened, the finish also sends the data of a system initialisation;
// each of its refusals keeps the finish page. Screenshots of each page are
// kept.
#include "tests/support/qt_menus.h"
#include "tests/console/program/inprocess_console.h"
#include "tests/console/program/tree_keys.h"
#include "tests/console/program/grid_keys.h"
#include "tests/console/program/quicksetup_classes.h"

#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/check_list_ctrl.h"
#include "console/controls/qt/gradient_static.h"
#include "console/controls/qt/grid_view.h"
#include "console/controls/qt/hyperlink.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/controls/qt/status_indicator.h"
#include "console/document/progress_dialogs.h"
#include "console/document/table_groups.h"
#include "console/tables/mailbox_list.h"
#include "console/editors/mailboxes/qt/mbx_editor_widget.h"
#include "console/editors/mailboxes/qt/mailbox_password_dialog.h"
#include "console/editors/mailboxes/qt/mailbox_sheet.h"
#include "console/shell/qt/vm_property_sheet.h"
#include "console/editors/pbx/pbx_defaults.h"
#include "console/editors/ports/qt/port_trunk_page_widget.h"
#include "console/editors/ports/trunk_port_params.h"
#include "console/editors/services/custom_service_codec.h"
#include "console/editors/services/qt/callflow_node_sheet.h"
#include "console/editors/services/qt/callflow_tab.h"
#include "console/shell/qt/tab_page_container.h"
#include "console/editors/system/qt/security_page_widget.h"
#include "console/schema/security_trees.h"
#include "console/schema/system_parameters.h"
#include "console/shell/commands.h"
#include "console/document/paths.h"
#include "console/shell/qt/wizard_dialog.h"
#include "console/shell/quick_setup.h"
#include "console/shell/quick_setup_wizard.h"
#include "console/common/shell_text.h"
#include "core/codec/admin.h"
#include "core/codec/encoderdecoder.h"
#include "core/foundation/bcd.h"
#include "core/codec/orvtables.h"
#include "tools/unitsim/data/realistic_unit.h"
#include "tools/unitsim/handlers_maintenance.h"
#include "tools/unitsim/command_log.h"
#include "tools/unitsim/handlers_quicksetup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace {

using unitsim::Bytes;

class console_programQuickSetup : public programtest::InProcessConsole {
protected:
    void PrepareUnit(unitsim::Simulator& unit) override {
        // The extension selection needs the unit's two manager mailboxes.
        ASSERT_TRUE(unitsim::GiveManagerMailboxes(unit, 10));
        m_maintenance = unitsim::installMaintenanceHandlers(unit);
        m_quickSetup = unitsim::installQuickSetupHandlers(unit);
        m_quickSetup->with([](unitsim::QuickSetupState& st) {
            st.extensions = unitsim::autoConfigRecord("201", "Smith");
            std::vector<std::string> ports;
            for (int p = 0; p < 24; ++p) ports.push_back(std::to_string(301 + p));
            st.vpsPorts = unitsim::vpsPortBlock(ports);
        });
    }

    Bytes UnitTable(uint32_t table) { return Unit().table(table).value_or(Bytes{}); }

    // The wrapping title of the page shown holds its whole text at the
    // wizard's size: the lines the text needs in the place it is drawn fit
    // the title's height.
    static void ExpectTitleWhole(radurad::WizardDialog& d, int page) {
        QApplication::processEvents();
        int titles = 0;
        for (auto* title : d.PageWidget(page)->findChildren<radurad::controls::CGradientStatic*>()) {
            if (!title->isVisible() || !title->wordWrap()) continue;
            ++titles;
            const QRect drawn = title->TextRect();
            const QRect needed =
                title->fontMetrics().boundingRect(drawn, Qt::TextWordWrap | Qt::AlignLeft, title->text());
            EXPECT_LE(needed.height(), drawn.height()) << "page " << page << ": " << title->text().toStdString();
            EXPECT_LE(needed.width(), drawn.width()) << "page " << page << ": " << title->text().toStdString();
        }
        EXPECT_GT(titles, 0) << "page " << page << " shows no wrapping title";
    }

    std::unique_ptr<_ADMIEX> AdmiOf(const Bytes& table) {
        auto admi = std::make_unique<_ADMIEX>();
        std::memset(admi.get(), 0, sizeof(_ADMIEX));
        std::memcpy(admi->image, table.data(), std::min(table.size(), sizeof admi->image));
        admi->version = 10;
        return admi;
    }

    // The unit's mailboxes by number: extension, first and last name.
    std::map<std::string, std::map<int, std::string>> UnitMailboxes() {
        // The list decodes with the document's mailbox template, read with the group.
        EXPECT_TRUE(Document()->EnsureGroupRead(0));
        return UnitMailboxNames();
    }

    template <class W>
    static W* Embedded(radurad::WizardDialog& d, int index) {
        QWidget* page = d.PageWidget(index);
        return page ? page->findChild<W*>() : nullptr;
    }

    bool TypeValue(controls::CParametersTreeCtrl* tree, const char* path, const QString& value) {
        auto* model = tree->TreeModel();
        const QModelIndex item = model->FindItemByPath(path);
        if (!item.isValid()) return false;
        tree->scrollTo(item);
        tree->setCurrentIndex(item);
        QApplication::processEvents();
        tree->ShowEditor(item);
        auto* editor = qobject_cast<QLineEdit*>(tree->OpenEditor());
        if (!editor) return false;
        editor->selectAll();
        QTest::keyClicks(editor, value);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        return model->GetItemNode(item)->GetParameterDescriptor()->GetValueAsString().str() == value.toStdString();
    }

    // Types a first name into the mailbox editor's grid as a user does.
    void TypeFirstName(mailboxes::CMailboxEditorPageWidget* page, const std::string& number, const QString& text) {
        controls::CGridModel& g = page->logic().Grid();
        int row = -1;
        for (int r = 0; r < g.GetItemCount() && row < 0; ++r)
            if (g.GetCellText(r, g.ModelColumnOfDisplay(0)) == number) row = r;
        ASSERT_GE(row, 0) << number;
        TypeIntoGrid(page->GridView(), row, 1, text);  // the first name
        page->logic().ReleaseBound();
    }

    // A PBX type of the unit's model with defaults (first integration mode)
    // other than the document's; empty when there is none.
    std::string OtherPbx() {
        CSTR::CString current;
        Document()->Sets().System()->GetMainTree().GetValueAsStringByID("IDPBXParams|IDPBXEnv|IDPBXType", current);
        std::vector<radurad::pbx::DefaultRowsRecord> rows;
        std::string error;
        if (!radurad::pbx::ReadDefaultRows(radurad::GetDataFilePath(radurad::pbx::kDefaultRowsFile), rows, error))
            return {};
        for (const auto& row : rows) {
            if (row.unitModel != Document()->GetSystemType() || row.integrationMode != 0) continue;
            for (const _PBX_TYPE_CELL& cell : g_PBXTypeTable)
                if (static_cast<int>(cell.id) == row.pbxType && current.str() != cell.name) return cell.name;
        }
        return {};
    }
    // Types a value into the environment page's list as a user does.
    static bool SetEnvironmentValue(radurad::WizardDialog& d, const char* id, const std::string& value) {
        auto* tree = d.PageWidget(1)->findChild<controls::CParametersTreeCtrl*>("environment");
        if (!tree) return false;
        controls::CParametersTreeModel* model = tree->TreeModel();
        const QModelIndex item = model->FindChildByTextId(model->index(0, 0), id);
        if (!item.isValid()) return false;
        const bool taken = model->setData(item.siblingAtColumn(1), QString::fromStdString(value), Qt::EditRole);
        QApplication::processEvents();
        return taken;
    }
    // Types a value into the item's editor and presses Enter, as a user
    // does: a value the page refuses is answered by a box from the editor.
    static void TypeEnvironmentValue(radurad::WizardDialog& d, const char* id, const std::string& value,
                                     bool enter = true) {
        auto* tree = d.PageWidget(1)->findChild<controls::CParametersTreeCtrl*>("environment");
        ASSERT_NE(tree, nullptr);
        controls::CParametersTreeModel* model = tree->TreeModel();
        const QModelIndex item = model->FindChildByTextId(model->index(0, 0), id);
        ASSERT_TRUE(item.isValid()) << id;
        tree->scrollTo(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(item.siblingAtColumn(1)).center());
        QWidget* editor = tree->OpenEditor();
        if (!editor) {
            QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(item.siblingAtColumn(1)).center());
            editor = tree->OpenEditor();
        }
        ASSERT_NE(editor, nullptr) << id;
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QString::fromStdString(value));
        if (enter) QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }
    std::string DocumentPbx() {
        CSTR::CString pbx;
        Document()->Sets().System()->GetMainTree().GetValueAsStringByID("IDPBXParams|IDPBXEnv|IDPBXType", pbx);
        return pbx.str();
    }

    std::shared_ptr<unitsim::Maintenance> m_maintenance;
    std::shared_ptr<unitsim::QuickSetup> m_quickSetup;
};

// The environment page is the console's PBX parameters page without its
// window: a new PBX brings its defaults into the document at once, the
// finish sends them, and a cancel puts the document back.
TEST_F(console_programQuickSetup, ANewPbxOnTheEnvironmentPageBringsItsDefaultsAndACancelTakesThemBack) {
    const std::string pbx = OtherPbx();
    ASSERT_FALSE(pbx.empty()) << "the shipped defaults know another PBX of this model";
    Bytes adminBefore;
    std::string pbxBefore;
    RunQuickSetup([&](radurad::WizardDialog& d) {
        adminBefore.assign(Document()->AdminTable().begin(), Document()->AdminTable().end());
        pbxBefore = DocumentPbx();
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(d.PageWidget(1)->isVisible());
        ASSERT_TRUE(SetEnvironmentValue(d, "IDPBXType", pbx));
        EXPECT_NE(Bytes(Document()->AdminTable().begin(), Document()->AdminTable().end()), adminBefore)
            << "the defaults went into the administration table";
        Grab(&d, "2_pbx_environment_changed");
        QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(WaitIdle(60000));
    EXPECT_EQ(DocumentPbx(), pbxBefore);
    EXPECT_EQ(Bytes(Document()->AdminTable().begin(), Document()->AdminTable().end()), adminBefore)
        << "the document as before the wizard";

    const Bytes unitBefore = UnitTable(unitsim::table::kAdmin);
    RunQuickSetup([&](radurad::WizardDialog& d) {
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(SetEnvironmentValue(d, "IDPBXType", pbx));
        AnswerBox(radurad::T("IDMsgWizPBXEnvironement_cpp1"), "IDCANCEL");
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(3)->isVisible(); }, 10000));
        EXPECT_EQ(DocumentPbx(), pbx) << "Next applied the page's values to the document";
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(4)->isVisible(); }, 10000));
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(5)->isVisible(); }, 10000));
        AnswerBox(radurad::T("IDMsgWizFinishPage_cpp1"), "IDYES");
        AnswerBox(radurad::TS("INCODE.OR.CONSOLE", "IDNewMessageRaduradView04"), "IDOK");
        QTest::mouseClick(d.FinishButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(WaitIdle(60000));
    // The unit read back has the new PBX.
    const Bytes adminAfter = UnitTable(unitsim::table::kAdmin);
    ASSERT_EQ(adminAfter.size(), unitBefore.size());
    EXPECT_NE(adminAfter, unitBefore);
    CSystemParameters reread;
    CEncoderDecoder codec;
    ASSERT_EQ(reread.DecodeTrees(codec, AdmiOf(adminAfter).get(), Document()->GetSystemType()), 1);
    CSTR::CString unitPbx;
    ASSERT_TRUE(reread.GetMainTree().GetValueAsStringByID("IDPBXParams|IDPBXEnv|IDPBXType", unitPbx));
    EXPECT_EQ(unitPbx.str(), pbx);
}

// The environment page's values pass their nodes' limits and the validator:
// a maximum extension length out of its range is refused with a message,
// and the wizard's finish sends the value the page kept.
TEST_F(console_programQuickSetup, AnEnvironmentValueOutOfItsRangeIsRefusedOnThePage) {
    std::string lengthBefore;
    size_t boxes = 0;
    bool refused = false;
    bool typedBeforeNext = false;
    RunQuickSetup([&](radurad::WizardDialog& d) {
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(d.PageWidget(1)->isVisible());
        CSTR::CString value;
        Document()->Sets().System()->GetMainTree().GetValueAsStringByID("IDPBXParams|IDPBXEnv|IDPbxMaxExtNoLen", value);
        lengthBefore = value.str();
        boxes = Boxes().size();
        OnNextModalThat([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                        [](QWidget* w) {
                            EXPECT_TRUE(testsupport::ClickDialogButton(w, QDialogButtonBox::AcceptRole));
                        });
        TypeEnvironmentValue(d, "IDPbxMaxExtNoLen", "9");
        CSTR::CString shown;
        Document()->Sets().System()->GetMainTree().GetValueAsStringByID("IDPBXParams|IDPBXEnv|IDPbxMaxExtNoLen", shown);
        refused = shown.str() != "9";

        // A value left in the open editor is taken by Next's keyboard
        // shortcut as by a click on Next.
        const std::string wanted = lengthBefore == "4" ? "5" : "4";
        // Keyboard shortcuts reach the active window only.
        d.activateWindow();
        ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &d; }, 10000));
        TypeEnvironmentValue(d, "IDPbxMaxExtNoLen", wanted, false);
        auto* tree = d.PageWidget(1)->findChild<controls::CParametersTreeCtrl*>("environment");
        ASSERT_NE(tree->OpenEditor(), nullptr);
        AnswerBox(radurad::T("IDMsgWizPBXEnvironement_cpp1"), "IDCANCEL");
        QTest::keyClick(tree->OpenEditor(), Qt::Key_N, Qt::AltModifier);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(3)->isVisible(); }, 10000)) << "Next went on";
        Document()->Sets().System()->GetMainTree().GetValueAsStringByID("IDPBXParams|IDPBXEnv|IDPbxMaxExtNoLen", shown);
        typedBeforeNext = shown.str() == wanted;
        QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(WaitIdle(60000));
    EXPECT_TRUE(refused);
    EXPECT_TRUE(typedBeforeNext) << "the value in the open editor reached the document";
    EXPECT_GT(Boxes().size(), boxes) << "the refusal is shown";
    CSTR::CString value;
    Document()->Sets().System()->GetMainTree().GetValueAsStringByID("IDPBXParams|IDPBXEnv|IDPbxMaxExtNoLen", value);
    EXPECT_EQ(value.str(), lengthBefore);
}

TEST_F(console_programQuickSetup, EveryPageReachesTheUnitAndReadsBackExactly) {
    const Bytes adminBefore = UnitTable(unitsim::table::kAdmin);
    const auto mailboxesBefore = UnitMailboxes();
    ASSERT_FALSE(mailboxesBefore.empty());
    bool autoProgress = false;

    RunQuickSetup([&](radurad::WizardDialog& d) {
        // ---- page 1: the console's security page
        auto* security = Embedded<syspages::SecurityPageWidget>(d, 0);
        ASSERT_NE(security, nullptr);
        EXPECT_FALSE(d.BackButton()->isEnabled()) << "the first page offers Next only";
        ASSERT_TRUE(TypeValue(security->tree(), "IDAdmin|IDAdministratorLoginFailure", "7"));
        Grab(&d, "1_security");
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);

        // ---- page 2: the PBX environment; the automatic configuration accepted
        ASSERT_TRUE(d.PageWidget(1)->isVisible());
        Grab(&d, "2_pbx_environment");
        ExpectTitleWhole(d, 1);
        AnswerBox(radurad::T("IDMsgWizPBXEnvironement_cpp1"), "IDOK");
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);

        // ---- page 3: the automatic configuration runs to its end
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(2)->isVisible() && d.NextButton()->isEnabled(); }, 30000));
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(d.PageWidget(2)->findChild<::controls::StatusIndicator*>(QString("light%1").arg(i))->GetState(),
                      radurad::qsetup::kLightDone)
                << i;
        autoProgress = !d.PageWidget(2)->findChild<QLabel*>("progressText")->text().isEmpty();
        Grab(&d, "3_automatic_configuration");
        ExpectTitleWhole(d, 2);
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);

        // ---- the extension selection, as the automatic configuration left it
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(6)->isVisible(); }, 10000));
        ExpectTitleWhole(d, 6);
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);

        // ---- page 4: the console's mailbox editor in wizard mode
        auto* mailboxes = Embedded<mailboxes::CMailboxEditorPageWidget>(d, 3);
        ASSERT_NE(mailboxes, nullptr);
        ASSERT_TRUE(d.PageWidget(3)->isVisible());
        EXPECT_TRUE(mailboxes->logic().WizardMode());
        TypeFirstName(mailboxes, "102", "Mira");
        Grab(&d, "4_mailboxes");
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);

        // ---- page 5: the console's port and trunk page: port 5 to the second group
        auto* ports = Embedded<ports::PortTrunkPageWidget>(d, 4);
        ASSERT_NE(ports, nullptr);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(4)->isVisible(); }, 10000));
        QTest::mouseClick(ports->portButton(), Qt::LeftButton);
        QTest::mouseClick(ports->singleButton(), Qt::LeftButton);
        ports->singleNumber()->setValue(5);
        ports->groupChoice()->setCurrentIndex(1);
        QTest::mouseClick(ports->assignButton(), Qt::LeftButton);
        Grab(&d, "5_ports_and_trunks");
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);

        // ---- page 6: the unit's clock, changed; Finish confirmed
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(5)->isVisible(); }, 10000));
        auto* date = d.PageWidget(5)->findChild<QDateEdit*>("date");
        ASSERT_NE(date, nullptr);
        date->setDate(QDate(2031, 7, 1));
        Grab(&d, "6_finish");
        ExpectTitleWhole(d, 5);
        AnswerBox(radurad::T("IDMsgWizFinishPage_cpp1"), "IDYES");
        AnswerBox(radurad::TS("INCODE.OR.CONSOLE", "IDNewMessageRaduradView04"), "IDOK");
        QTest::mouseClick(d.FinishButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(WaitIdle(60000));
    EXPECT_TRUE(autoProgress) << "the automatic configuration showed the unit's transfer progress";
    EXPECT_EQ(Document()->GetOperationState(), radurad::opstate::kIdle);

    // ---- the unit read back
    const Bytes adminAfter = UnitTable(unitsim::table::kAdmin);
    ASSERT_EQ(adminAfter.size(), adminBefore.size());
    CEncoderDecoder codec;
    CSystemSecurity security;
    ASSERT_EQ(security.Decode(codec, AdmiOf(adminAfter).get()), 1);
    EXPECT_EQ(
        security.GetTree().GetParameterDescriptorByID("IDAdmin|IDAdministratorLoginFailure")->GetValueAsString().str(),
        "7");
    CTrunkPortParams portsAfter, portsBefore;
    ASSERT_EQ(portsAfter.Decode(&codec, AdmiOf(adminAfter).get()), 1);
    ASSERT_EQ(portsBefore.Decode(&codec, AdmiOf(adminBefore).get()), 1);
    for (int p = 0; p < ports::kPorts; ++p)
        EXPECT_EQ(portsAfter.GetPortGroup(p), p == 4 ? 1 : portsBefore.GetPortGroup(p)) << "port " << p + 1;
    EXPECT_EQ(m_maintenance->with([](unitsim::MaintenanceState& st) { return st.dateTime; })[0], 31);

    const auto mailboxesAfter = UnitMailboxes();
    ASSERT_EQ(mailboxesAfter.size(), mailboxesBefore.size());
    for (const auto& [number, fields] : mailboxesBefore) {
        auto expected = fields;
        if (number == "102") expected[CMailboxList::kFirstName] = "Mira";
        // The manager mailboxes keep no names on the unit; the extension
        // selection gives the system manager the operator's day extension.
        if (number == "119" || number == "120") {
            expected[CMailboxList::kFirstName] = "";
            expected[CMailboxList::kLastName] = "";
        }
        if (number == "119") expected[CMailboxList::kExtension] = "200";
        EXPECT_EQ(mailboxesAfter.at(number), expected) << number;
    }
    // The marks of the written mailboxes are cleared once the unit took them.
    CMailboxList& list = Document()->Groups().Mailboxes();
    for (int i = 0; i < list.GetCount(); ++i) {
        EXPECT_EQ(list.GetParamsAt(i)->isNew, 0) << i;
        EXPECT_EQ(list.GetParamsAt(i)->changed, 0) << i;
    }
    EXPECT_TRUE(m_maintenance->with([](unitsim::MaintenanceState& st) {
        for (bool off : st.offline)
            if (off) return false;
        return true;
    })) << "every line on line";
}

// Inside the quick setup the port and trunk page's links stay in the
// wizard: the interview mailbox's link shows the wizard's own mailbox step
// as it was left, and the custom-service link opens the custom-service
// editor in a dialog of its own, whose edit the finish sends to the unit.
TEST_F(console_programQuickSetup, ThePortPagesLinksGoToTheWizardsOwnSteps) {
    // The unit's custom services, decoded.
    auto unitFlow = [this](customservice::CCustomServiceEditor& flow) {
        const Bytes table = UnitTable(unitsim::table::kCustomServices);
        const Bytes outside = UnitTable(unitsim::table::kOutsideNumbers);
        std::vector<unsigned char> t5(table.begin(), table.end()), t15(outside.begin(), outside.end());
        return flow.DecodeCustomServices(t5, t15);
    };
    customservice::CCustomServiceEditor before;
    ASSERT_TRUE(unitFlow(before));
    ASSERT_FALSE(before.Nodes().empty());
    int edited = 0;
    RunQuickSetup([&](radurad::WizardDialog& d) {
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        AnswerBox(radurad::T("IDMsgWizPBXEnvironement_cpp1"), "IDCANCEL");
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        auto* mailboxes = Embedded<mailboxes::CMailboxEditorPageWidget>(d, 3);
        ASSERT_NE(mailboxes, nullptr);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(3)->isVisible(); }, 10000));
        TypeFirstName(mailboxes, "102", "Mira");
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(4)->isVisible(); }, 10000));
        auto* ports = Embedded<ports::PortTrunkPageWidget>(d, 4);
        ASSERT_NE(ports, nullptr);
        auto selectIncoming = [ports] {
            controls::CParametersTreeCtrl* tree = ports->groupTree();
            const QModelIndex incoming =
                tree->TreeModel()->FindItemByPath("IDServGroup|IDCallServ|IDCallServForDay|IDIncomingCallService");
            ASSERT_TRUE(incoming.isValid());
            tree->setCurrentIndex(incoming);
            QApplication::processEvents();
        };
        auto clickLink = [](QWidget* link) {
            ASSERT_TRUE(link->isEnabled());
            QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(6, link->height() / 2));
        };

        // The interview mailbox's link: the mailbox step, not rebuilt.
        const int32_t viewPage = View()->logic().GetCurrentPageId();
        ASSERT_NO_FATAL_FAILURE(selectIncoming());
        ASSERT_NO_FATAL_FAILURE(clickLink(ports->interviewLink()));
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(3)->isVisible(); }, 10000));
        EXPECT_EQ(d.Sheet().ActiveIndex(), d.Sheet().IndexOfDialog(radurad::qswiz::kMailboxPage));
        CMailboxList& working = mailboxes->logic().WorkingCopy();
        std::string firstName;
        for (int i = 0; i < working.GetCount(); ++i)
            if (working.GetFieldText(i, CMailboxList::kNumber) == "102")
                firstName = working.GetFieldText(i, CMailboxList::kFirstName);
        EXPECT_EQ(firstName, "Mira") << "the mailbox step keeps its edits";
        QApplication::processEvents();
        EXPECT_EQ(View()->logic().GetCurrentPageId(), viewPage) << "the console's view stays as it was";
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(4)->isVisible(); }, 10000));

        // The custom-service link: the editor in a dialog over the wizard;
        // the first service renamed on its page from the Edit button.
        ASSERT_NO_FATAL_FAILURE(selectIncoming());
        OnNextModal([&](QWidget* w) {
            EXPECT_EQ(w->windowTitle().toStdString(), radurad::T("IDNewMessageTabPORTTRUNKPage01"));
            auto* container = qobject_cast<radurad::CTabPageContainerDlg*>(w);
            ASSERT_NE(container, nullptr);
            auto* tab = w->findChild<services::CTabCustomServicePage*>();
            ASSERT_NE(tab, nullptr);
            ASSERT_TRUE(tab->Loaded());
            customservice::CEditorWnd& canvas = tab->canvas()->Canvas();
            ASSERT_FALSE(canvas.Nodes().empty());
            const int first = canvas.Nodes().front()->m_number;
            canvas.DeselectAll();
            canvas.SelectNode(first, false);
            OnNextModal([&](QWidget* sheet) {
                auto* page = sheet->findChild<customservice::CallFlowNodePage*>();
                ASSERT_NE(page, nullptr);
                page->nameEdit()->setText("Wizard");
                static_cast<QDialog*>(sheet)->accept();
            });
            QTest::mouseClick(tab->editButton(), Qt::LeftButton);
            EXPECT_TRUE(WaitFor([&] { return canvas.FindNode(first)->m_name == "Wizard"; }, 10000));
            edited = first;
            Grab(w, "5_custom_services_from_the_port_page");
            QTest::mouseClick(container->okButton(), Qt::LeftButton);
        });
        ASSERT_NO_FATAL_FAILURE(clickLink(ports->customServiceLink()));
        ASSERT_TRUE(WaitFor([&] { return edited != 0 && QApplication::activeModalWidget() == &d; }, 10000));
        EXPECT_TRUE(d.PageWidget(4)->isVisible()) << "the wizard stays on the port and trunk step";
        EXPECT_NE(Document()->GroupDirty(radurad::group::kServiceSettings) & radurad::dirty3::kCustomServices, 0u);

        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(5)->isVisible(); }, 10000));
        AnswerBox(radurad::T("IDMsgWizFinishPage_cpp1"), "IDYES");
        AnswerBox(radurad::TS("INCODE.OR.CONSOLE", "IDNewMessageRaduradView04"), "IDOK");
        QTest::mouseClick(d.FinishButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(WaitIdle(60000));
    ASSERT_NE(edited, 0);
    // The unit read back holds the renamed service.
    customservice::CCustomServiceEditor flow;
    ASSERT_TRUE(unitFlow(flow));
    ASSERT_NE(flow.FindNode(edited), nullptr);
    EXPECT_EQ(flow.FindNode(edited)->m_name, "Wizard");
    ASSERT_NE(before.FindNode(edited), nullptr);
    EXPECT_NE(before.FindNode(edited)->m_name, "Wizard");
}

// A unit whose first operator by day is at extension 201, one of the PBX's.
class console_programQuickSetupOperator : public console_programQuickSetup {
protected:
    void PrepareUnit(unitsim::Simulator& unit) override {
        console_programQuickSetup::PrepareUnit(unit);
        Bytes admin = UnitTableOf(unit);
        // The day block of the operator service: its switch, then operator 1's extension (4 BCD bytes).
        const size_t at = vpcodec::AdmiLayoutFor(10).automatedAttendant + 4 + 1;
        ASSERT_GT(admin.size(), at + 4);
        StringToBCD(admin.data() + at, "201", 4);
        unit.setTable(unitsim::table::kAdmin, admin);
    }
    static Bytes UnitTableOf(unitsim::Simulator& unit) { return unit.table(unitsim::table::kAdmin).value_or(Bytes{}); }
};

// The extension selection gives the system manager's row the unit's first
// day operator extension, and the PBX's extension 201 no mailbox of its
// own, whether or not the service settings were read before (their page
// opened and closed first).
TEST_F(console_programQuickSetupOperator, TheSystemManagerRowHasTheUnitsDayOperatorWhicheverPageCameFirst) {
    for (bool servicesFirst : {false, true}) {
        SCOPED_TRACE(servicesFirst ? "the service settings opened first" : "no page opened first");
        if (servicesFirst) {
            RestartConsole();
            ASSERT_TRUE(ShowPage(radurad::page::kServiceSettings));
            ASSERT_TRUE(WaitIdle());
            ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
            ASSERT_TRUE(WaitIdle());
        }
        ASSERT_EQ(Document()->GroupRead(radurad::group::kServiceSettings), servicesFirst);
        // Extension, mailbox number and first name of each row.
        std::vector<std::vector<std::string>> rows;
        RunQuickSetup([&](radurad::WizardDialog& d) {
            QTest::mouseClick(d.NextButton(), Qt::LeftButton);
            AnswerBox(radurad::T("IDMsgWizPBXEnvironement_cpp1"), "IDOK");
            QTest::mouseClick(d.NextButton(), Qt::LeftButton);
            ASSERT_TRUE(WaitFor([&] { return d.PageWidget(2)->isVisible() && d.NextButton()->isEnabled(); }, 30000));
            QTest::mouseClick(d.NextButton(), Qt::LeftButton);
            ASSERT_TRUE(WaitFor([&] { return d.PageWidget(6)->isVisible(); }, 10000));
            auto* list = d.PageWidget(6)->findChild<::controls::CCheckListCtrl*>("extensionList");
            ASSERT_NE(list, nullptr);
            for (int r = 0; r < list->RowCount(); ++r) {
                std::vector<std::string> row;
                for (int c = 1; c <= 3; ++c) row.push_back(list->model()->index(r, c).data().toString().toStdString());
                rows.push_back(row);
            }
            QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
        });
        ASSERT_TRUE(WaitIdle(60000));
        const std::string systemManager = radurad::T("IDMessagemailboxparametersCpp01");
        std::vector<std::string> managerExtensions, numbersOf201;
        for (const auto& row : rows) {
            if (row[2] == systemManager) managerExtensions.push_back(row[0]);
            if (row[0] == "201" && row[2] != systemManager) numbersOf201.push_back(row[1]);
        }
        EXPECT_EQ(managerExtensions, std::vector<std::string>{"201"});
        EXPECT_EQ(numbersOf201, std::vector<std::string>{""}) << "the PBX's 201 belongs to the system manager";
    }
}

TEST_F(console_programQuickSetup, CancellingMidwayWritesNothing) {
    const Bytes adminBefore = UnitTable(unitsim::table::kAdmin);
    const Bytes mailboxesBefore = UnitTable(unitsim::table::kMailboxes);
    auto loginFailures = [this] {
        return Document()
            ->Sets()
            .Security()
            ->GetTree()
            .GetParameterDescriptorByID("IDAdmin|IDAdministratorLoginFailure")
            ->GetValueAsString()
            .str();
    };
    const std::string loginBefore = loginFailures();
    ASSERT_NE(loginBefore, "7");
    RunQuickSetup([&](radurad::WizardDialog& d) {
        auto* security = Embedded<syspages::SecurityPageWidget>(d, 0);
        ASSERT_NE(security, nullptr);
        ASSERT_TRUE(TypeValue(security->tree(), "IDAdmin|IDAdministratorLoginFailure", "7"));
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        // The automatic configuration declined: straight to the mailboxes.
        AnswerBox(radurad::T("IDMsgWizPBXEnvironement_cpp1"), "IDCANCEL");
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        auto* mailboxes = Embedded<mailboxes::CMailboxEditorPageWidget>(d, 3);
        ASSERT_NE(mailboxes, nullptr);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(3)->isVisible(); }, 10000));
        TypeFirstName(mailboxes, "102", "Mira");
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(4)->isVisible(); }, 10000));
        Grab(&d, "cancelled_on_ports_and_trunks");
        QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(WaitIdle(60000));
    EXPECT_EQ(UnitTable(unitsim::table::kAdmin), adminBefore);
    EXPECT_EQ(UnitTable(unitsim::table::kMailboxes), mailboxesBefore);
    EXPECT_EQ(loginFailures(), loginBefore) << "the document's security is as it was";
    // The lines go back on line after the abandon's window has closed.
    EXPECT_TRUE(WaitFor(
        [this] {
            return m_maintenance->with([](unitsim::MaintenanceState& st) {
                for (bool off : st.offline)
                    if (off) return false;
                return true;
            });
        },
        10000))
        << "every line back on line";
}

// The automatic configuration accepted on a unit whose extension and port
// lists are empty: each empty answer is taken, so the link stays in step.
// The empty port list is no port information (the page says so), and the
// wizard's Cancel puts the unit back: the lines go on line, the status bar's
// "On line" is true, and the unit answers the next exchange.
TEST_F(console_programQuickSetup, TheAutomaticConfigurationOnAUnitWithEmptyListsEndsWithTheLinesOnLine) {
    m_quickSetup->with([](unitsim::QuickSetupState& st) {
        st.extensions.clear();
        st.vpsPorts.clear();
    });
    const Bytes adminBefore = UnitTable(unitsim::table::kAdmin);
    bool failed = false;
    RunQuickSetup([&](radurad::WizardDialog& d) {
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        AnswerBox(radurad::T("IDMsgWizPBXEnvironement_cpp1"), "IDOK");  // the automatic configuration
        AnswerBox(radurad::T("IDMsgWizAutoConfigurationPage_cpp9"), "IDOK");
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(2)->isVisible() && d.CancelButton()->isEnabled(); }, 30000));
        failed = !d.NextButton()->isEnabled();
        Grab(&d, "empty_lists_automatic_configuration");
        // Both lists were taken whole, each with its acknowledgement.
        EXPECT_EQ(m_quickSetup->with([](unitsim::QuickSetupState& st) { return st.extensionRequests; }), 1);
        EXPECT_EQ(m_quickSetup->with([](unitsim::QuickSetupState& st) { return st.vpsPortRequests; }), 1);
        QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(WaitIdle(60000));
    EXPECT_TRUE(failed) << "no port information: the page cannot go on";
    const std::vector<std::string> boxes = Boxes();
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), radurad::T("IDMsgWizAutoConfigurationPage_cpp9")), boxes.end());
    EXPECT_EQ(std::find(boxes.begin(), boxes.end(), radurad::T("IDMsgMainFrm_cpp1")), boxes.end()) << "no lost link";
    EXPECT_TRUE(WaitFor(
        [this] {
            return m_maintenance->with([](unitsim::MaintenanceState& st) {
                for (bool off : st.offline)
                    if (off) return false;
                return true;
            });
        },
        10000))
        << "every line back on line";
    EXPECT_EQ(Window().frame().GetConnectionState(), 0);
    EXPECT_EQ(Window().pane(0)->text().toStdString(), radurad::T("IDMessageMainFrmCpp10"));
    EXPECT_EQ(UnitTable(unitsim::table::kAdmin), adminBefore) << "the PBX environment put back";
    // The unit answers the next exchange.
    EXPECT_TRUE(Document()->EnsureGroupRead(0));
}

// The finish step reads the unit's clock as six bytes whatever size the
// unit's answer announces, shows it, and a day changed with the arrow key
// reaches the unit with the sixth byte as it was read.
TEST_F(console_programQuickSetup, TheUnitsClockIsReadWhateverSizeItAnnouncesAndTheChangedDayReachesIt) {
    m_maintenance->with([](unitsim::MaintenanceState& st) {
        st.dateTime = {8, 3, 15, 10, 30, 0x42};
        st.announcedSize = 100;
    });
    QDate shown;
    RunQuickSetup([&](radurad::WizardDialog& d) {
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        AnswerBox(radurad::T("IDMsgWizPBXEnvironement_cpp1"), "IDCANCEL");
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(3)->isVisible(); }, 10000));
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(4)->isVisible(); }, 10000));
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(5)->isVisible(); }, 10000));
        auto* date = d.PageWidget(5)->findChild<QDateEdit*>("date");
        ASSERT_NE(date, nullptr);
        shown = date->date();
        ASSERT_TRUE(date->isEnabled()) << "the unit's clock was not read";
        // The day is the first section: a click on it, then Up.
        d.activateWindow();
        ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &d; }, 10000));
        QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(6, date->height() / 2));
        ASSERT_EQ(QApplication::focusWidget(), date);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        EXPECT_EQ(date->date(), QDate(2008, 3, 16));
        AnswerBox(radurad::T("IDMsgWizFinishPage_cpp1"), "IDYES");
        AnswerBox(radurad::TS("INCODE.OR.CONSOLE", "IDNewMessageRaduradView04"), "IDOK");
        QTest::mouseClick(d.FinishButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(WaitIdle(60000));
    EXPECT_EQ(shown, QDate(2008, 3, 15));
    const std::vector<std::string> boxes = Boxes();
    EXPECT_EQ(std::find(boxes.begin(), boxes.end(), radurad::T("IDMsgWizFinishPage_cpp2")), boxes.end())
        << "the finish page said the clock could not be read";
    EXPECT_EQ(m_maintenance->with([](unitsim::MaintenanceState& st) { return st.dateTime; }),
              (Bytes{8, 3, 16, 10, 30, 0x42}));
    // The clock was read with one request and written with one of six bytes.
    int reads = 0, writes = 0;
    for (const auto& e : Unit().transcript()) {
        if (e.type != unitsim::kCommand || e.code() != unitsim::pa::QuickSetup) continue;
        if (e.word(1) == 2u) ++reads;
        if (e.word(1) == 3u && e.word(2) == 6u) ++writes;
    }
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(writes, 1);
}

// While the automatic configuration runs, its page plays its animation from
// frame to frame; the job's end stops it.
TEST_F(console_programQuickSetup, TheAutomaticConfigurationPlaysItsAnimationUntilTheJobEnds) {
    // The unit takes a while to collect the PBX's extensions.
    m_quickSetup->with([](unitsim::QuickSetupState& st) { st.extensionListDelayMs = 1500; });
    RunQuickSetup([&](radurad::WizardDialog& d) {
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        AnswerBox(radurad::T("IDMsgWizPBXEnvironement_cpp1"), "IDOK");
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        QWidget* animation = d.PageWidget(2)->findChild<QWidget*>("animation");
        ASSERT_NE(animation, nullptr);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(2)->isVisible() && animation->isVisible(); }, 10000));
        std::set<int> frames;
        ASSERT_TRUE(WaitFor(
            [&] {
                if (animation->property("playing").toBool()) frames.insert(animation->property("frame").toInt());
                return frames.size() >= 3;
            },
            10000))
            << "the animation moves while the job runs";
        EXPECT_FALSE(d.NextButton()->isEnabled()) << "still running";
        Grab(&d, "automatic_configuration_animation");
        ASSERT_TRUE(WaitFor([&] { return d.NextButton()->isEnabled(); }, 30000));
        EXPECT_FALSE(animation->property("playing").toBool()) << "stopped at the job's end";
        const int stoppedAt = animation->property("frame").toInt();
        QTest::qWait(300);
        EXPECT_EQ(animation->property("frame").toInt(), stoppedAt);
        QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(WaitIdle(60000));
}

// The extension rows and then the mailbox step's list are made under the
// shared progress window (one step per old mailbox and per extension row);
// a mailbox made for a PBX extension keeps the number and extension the
// selection gave it: the grid opens no editor on them, while a mailbox the
// unit had still takes a new extension.
TEST_F(console_programQuickSetup, TheMailboxStepMakesItsMailboxesUnderTheProgressWindowWithTheirExtensionFixed) {
    m_quickSetup->with([](unitsim::QuickSetupState& st) {
        st.extensions = unitsim::autoConfigRecord("121", "Keller");
        const Bytes baker = unitsim::autoConfigRecord("102", "Baker");
        st.extensions.insert(st.extensions.end(), baker.begin(), baker.end());
    });
    RunQuickSetup([&](radurad::WizardDialog& d) {
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        AnswerBox(radurad::T("IDMsgWizPBXEnvironement_cpp1"), "IDOK");
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(2)->isVisible() && d.NextButton()->isEnabled(); }, 30000));
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(6)->isVisible(); }, 10000));
        const int rows = d.PageWidget(6)->findChild<::controls::CCheckListCtrl*>("extensionList")->RowCount();
        ASSERT_GT(rows, 2);
        // The rows were built under the progress window: a step per PBX
        // extension and per mailbox of the document.
        EXPECT_EQ(radurad::g_FullProgressDlg.Text(), radurad::T("IDNewMessageWizSelectExtensionsPage00"));
        EXPECT_EQ(radurad::g_FullProgressDlg.GetTotal(),
                  static_cast<uint32_t>(2 + Document()->Groups().Mailboxes().GetCount()));
        EXPECT_EQ(radurad::g_FullProgressDlg.GetPercent(), 100u);
        auto* mailboxes = Embedded<mailboxes::CMailboxEditorPageWidget>(d, 3);
        ASSERT_NE(mailboxes, nullptr);
        const int before = mailboxes->logic().WorkingCopy().GetCount();
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(3)->isVisible(); }, 10000));
        EXPECT_EQ(radurad::g_FullProgressDlg.Text(), radurad::T("IDNewMessageWizMailboxEditor00"));
        EXPECT_EQ(radurad::g_FullProgressDlg.GetTotal(), static_cast<uint32_t>(before + rows));
        EXPECT_EQ(radurad::g_FullProgressDlg.GetPercent(), 100u);
        EXPECT_EQ(radurad::g_FullProgressDlg.Mode(), 1u);

        controls::CGridModel& g = mailboxes->logic().Grid();
        auto rowOf = [&](const std::string& number) {
            for (int r = 0; r < g.GetItemCount(); ++r)
                if (g.GetCellText(r, g.ModelColumnOfDisplay(0)) == number) return r;
            return -1;
        };
        constexpr int kExtension = 3;
        const int made = rowOf("121"), kept = rowOf("102");
        ASSERT_GE(made, 0);
        ASSERT_GE(kept, 0);
        for (int column : {0, kExtension})
            EXPECT_EQ(gridkeys::Open(mailboxes->GridView(), made, column), nullptr)
                << "column " << column << " of the new mailbox is fixed";
        EXPECT_EQ(g.GetCellText(made, g.ModelColumnOfDisplay(kExtension)), "121");
        QWidget* editor = gridkeys::Open(mailboxes->GridView(), kept, kExtension);
        EXPECT_NE(editor, nullptr) << "the unit's mailbox takes another extension";
        if (editor) QTest::keyClick(editor, Qt::Key_Escape);

        // Its password takes the security rule and opens no editor either:
        // Enter on the password row of its properties shows no password dialog.
        bool sheetSeen = false, passwordDialog = false;
        const QModelIndex cell = g.index(made, 0);
        mailboxes->GridView()->scrollTo(cell);
        QTest::mouseClick(mailboxes->GridView()->viewport(), Qt::LeftButton, {},
                          mailboxes->GridView()->visualRect(cell).center());
        OnNextModal([&](QWidget* w) {
            auto* sheet = qobject_cast<radurad::CVMPropertySheet*>(w);
            ASSERT_NE(sheet, nullptr) << "the properties sheet";
            sheetSeen = true;
            auto* params = sheet->findChild<mailboxes::MailboxParametersPage*>();
            ASSERT_NE(params, nullptr);
            ASSERT_TRUE(WaitFor([&] { return params->model()->ItemCount() > 0; }, 5000));
            controls::CParametersTreeCtrl& tree = *params->treeCtrl();
            const QModelIndex row = params->model()->FindItemByPath("IDMailboxParam|IDMbxPassword");
            ASSERT_TRUE(row.isValid());
            tree.scrollTo(row);
            QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(row.siblingAtColumn(1)).center());
            OnModal<mailboxes::CMailboxPasswordDlg>([&](mailboxes::CMailboxPasswordDlg* dialog) {
                passwordDialog = true;
                testsupport::ClickDialogButton(dialog, QDialogButtonBox::RejectRole);
            });
            QTest::keyClick(tree.OpenEditor() ? tree.OpenEditor() : &tree, Qt::Key_Return);
            QTest::qWait(500);
            DropModalHandlers();
            QTest::mouseClick(sheet->button(radurad::sheet_button::kCancel), Qt::LeftButton);
        });
        QTest::mouseClick(mailboxes->EditButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return sheetSeen && QApplication::activeModalWidget() == &d; }, 10000));
        EXPECT_FALSE(passwordDialog) << "the new mailbox's password opened its dialog";
        Grab(&d, "mailboxes_from_the_extensions");
        QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(WaitIdle(60000));
}

// The ports and trunks step shows the group's names and values whole, and both of its
// links say that there is nothing to edit; the finish step's date and time
// are as wide as what they show.
TEST_F(console_programQuickSetup, TheStepsShowWholeNamesAndFieldsAsWideAsTheirContent) {
    RunQuickSetup([&](radurad::WizardDialog& d) {
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        AnswerBox(radurad::T("IDMsgWizPBXEnvironement_cpp1"), "IDCANCEL");
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(3)->isVisible(); }, 10000));
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(4)->isVisible(); }, 10000));
        auto* ports = Embedded<ports::PortTrunkPageWidget>(d, 4);
        ASSERT_NE(ports, nullptr);
        // The layouts settle, level by level.
        QTest::qWait(300);
        controls::CParametersTreeCtrl* tree = ports->groupTree();
        ASSERT_GT(tree->model()->rowCount(), 0);
        EXPECT_GE(tree->columnWidth(0), static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(0)) << "a name is cut";
        // The values too ("System default"), and the tree lies inside the wizard.
        EXPECT_GE(tree->columnWidth(1), static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(1)) << "a value is cut";
        EXPECT_TRUE(d.rect().contains(QRect(tree->mapTo(&d, QPoint(0, 0)), tree->size())))
            << "the tree runs out of the wizard";
        EXPECT_EQ(tree->visibleRegion().boundingRect(), tree->rect()) << "a pane covers the tree's values";
        int saidNothing = 0;
        for (controls::CHyperLink* link : ports->findChildren<controls::CHyperLink*>())
            if (link->isVisible() && link->text().toStdString() == radurad::T("IDNothingToEdit")) ++saidNothing;
        EXPECT_EQ(saidNothing, 2);  // both links say it
        // The global view's tabs show whole inside the wizard: none runs past
        // the strip's end or hides under scroll arrows.
        QTabBar* tabs = ports->viewTabs();
        const QRect strip(tabs->mapTo(&d, QPoint(0, 0)), tabs->size());
        EXPECT_TRUE(d.rect().contains(strip)) << "the strip runs out of the wizard";
        for (int i = 0; i < tabs->count(); ++i) {
            EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(i))) << tabs->tabText(i).toStdString() << " is cut";
            EXPECT_GT(tabs->tabRect(i).width(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)))
                << tabs->tabText(i).toStdString();
        }
        for (QWidget* arrow : tabs->findChildren<QAbstractButton*>())
            EXPECT_FALSE(arrow->isVisible()) << "scroll arrows show";
        Grab(&d, "ports_and_trunks_whole_names");

        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(5)->isVisible(); }, 10000));
        QApplication::processEvents();
        for (const char* name : {"date", "time"}) {
            auto* field = d.PageWidget(5)->findChild<QAbstractSpinBox*>(name);
            ASSERT_NE(field, nullptr) << name;
            EXPECT_LE(field->width(), field->sizeHint().width()) << name;
            EXPECT_LT(field->width(), d.PageWidget(5)->width() / 3) << name;
        }
        Grab(&d, "finish_fields");
        QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(WaitIdle(60000));
}

// The link lost while the finish sends: the lost link's close of the open
// windows does not ask about dropping the wizard's edits over the finish
// dialog (some went out already); once its Close is pressed the wizard ends
// without a question and the console is off line.
TEST_F(console_programQuickSetup, ALinkLostWhileTheFinishSendsEndsTheWizardWithoutAskingAboutItsEdits) {
    std::vector<std::string> texts;
    std::vector<QPointer<QMessageBox>> answered;
    // Every box is answered as it comes: OK or Yes, and No to keeping the
    // unsent edits.
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || std::find(answered.begin(), answered.end(), box) != answered.end()) return;
        answered.emplace_back(box);
        texts.push_back(box->text().toStdString());
        const bool unsent = texts.back().rfind(radurad::T("IDMsgMainFrm_cppUnsent"), 0) == 0;
        for (QAbstractButton* b : box->buttons()) {
            const QMessageBox::ButtonRole role = box->buttonRole(b);
            if (unsent ? role == QMessageBox::NoRole : role == QMessageBox::AcceptRole || role == QMessageBox::YesRole) {
                QTimer::singleShot(0, b, [b] { QTest::mouseClick(b, Qt::LeftButton); });
                return;
            }
        }
    });
    bool finishClosed = false;
    QPointer<radurad::WizardDialog> wizard;
    RunQuickSetup([&](radurad::WizardDialog& d) {
        wizard = &d;
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        AnswerBox(radurad::T("IDMsgWizPBXEnvironement_cpp1"), "IDOK");
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(2)->isVisible() && d.NextButton()->isEnabled(); }, 30000));
        for (int page : {6, 3, 4, 5}) {
            QTest::mouseClick(d.NextButton(), Qt::LeftButton);
            ASSERT_TRUE(WaitFor([&] { return d.PageWidget(page)->isVisible(); }, 10000)) << page;
        }
        // The unit goes at the second table the finish writes.
        unitsim::Faults lost;
        lost.dropAtTableWrite = 2;
        Unit().setFaults(lost);
        OnNextModalThat([](QWidget* w) { return w->objectName() == "quicksetup_finish"; }, [&](QWidget* w) {
            auto* close = w->findChild<QPushButton*>("close");
            ASSERT_NE(close, nullptr);
            ASSERT_TRUE(WaitFor([&] { return close->isVisible(); }, 60000));
            // The lost link is said while the finish dialog is up.
            ASSERT_TRUE(WaitFor([&] {
                return std::count(texts.begin(), texts.end(), radurad::T("IDMsgMainFrm_cpp1")) == 1 &&
                       !qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            }, 30000)) << ::testing::PrintToString(texts);
            EXPECT_TRUE(w->isVisible()) << "the finish dialog stays until Close";
            QTest::mouseClick(close, Qt::LeftButton);
            finishClosed = true;
        });
        answer.start();
        QTest::mouseClick(d.FinishButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(WaitFor([&] { return finishClosed && !wizard; }, 30000)) << ::testing::PrintToString(texts);
    answer.stop();
    Unit().setFaults({});
    EXPECT_EQ(std::count(texts.begin(), texts.end(), radurad::T("IDMsgQuickSetupCancelEdits")), 0)
        << ::testing::PrintToString(texts);
    // Nor does it say that what it cannot reach could not be put back.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), radurad::T(radurad::CQuickSetupAutoConfig::RestoreFailureKey())), 0)
        << ::testing::PrintToString(texts);
    EXPECT_EQ(Window().frame().GetConnectionState(), 1) << "off line";
}

TEST_F(console_programQuickSetup, TheInitialisationDataAndTheEncodedClassesReachTheUnitAndRefusalsKeepTheFinishPage) {
    struct Refusal {
        const char* what;
        uint32_t table;
        uint32_t key;
        std::string text;
    };
    const uint32_t whole = unitsim::kNoKey;
    const Refusal refusals[] = {
        {"classes of service", 2, whole, radurad::T("IDExceptQuickSetupFinishDlg_cpp12")},
        {"custom services", 5, whole, "Cannot send Custom Service Parameters (CSI)."},
        {"caller ID routing", 6, whole, "Cannot write Caller ID Settings."},
        {"DID routing", 7, whole, "Cannot write DID Settings."},
        {"PIN routing", 8, whole, "Cannot write PIN Settings."},
        {"mailbox groups", 3, whole, "Cannot write Mailbox Group Parameters."},
        {"operator service", 0, 6, "Cannot write Service Settings Parameters"},
        {"rotary telephone service", 0, 7, "Cannot write Service Settings Parameters"},
        {"fax management", 0, 19, "Cannot send System Parameters Settings (FAX Management)"},
        {"holidays", 0, 9, "Cannot write Holliday Settings"},
        {"system initialisation", 0, 26, "Cannot Initialize System"},
    };
    constexpr size_t kInitRecord = 6770;
    uint8_t lastByte = 0;
    size_t from = 0;
    // A four-digit PBX extension: the extension selection lengthens the
    // unit's three-digit mailbox numbers, so the finish sends the
    // initialisation record.
    m_quickSetup->with([](unitsim::QuickSetupState& st) {
        const Bytes r = unitsim::autoConfigRecord("1010", "Mira Lang");
        st.extensions.insert(st.extensions.end(), r.begin(), r.end());
    });
    RunQuickSetup([&](radurad::WizardDialog& d) {
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        AnswerBox(radurad::T("IDMsgWizPBXEnvironement_cpp1"), "IDOK");
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(2)->isVisible() && d.NextButton()->isEnabled(); }, 30000));
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(6)->isVisible(); }, 10000));
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(3)->isVisible(); }, 10000));
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(4)->isVisible(); }, 10000));
        QTest::mouseClick(d.NextButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(5)->isVisible(); }, 10000));
        ASSERT_EQ(Document()->AdminTable()[kInitRecord], 4) << "the numbers were lengthened";

        // The initialisation record's last byte is the unit's own: changed
        // in the document, it must reach the unit as it is. A class renamed
        // in the document's set.
        Document()->AdminTable()[kInitRecord + 7] ^= 0x5A;
        lastByte = Document()->AdminTable()[kInitRecord + 7];
        ASSERT_TRUE(programtest::RenameClassOfService(*Document(), 9, "Sales"));

        for (const Refusal& r : refusals) {
            SCOPED_TRACE(r.what);
            m_quickSetup->with([&](unitsim::QuickSetupState& st) { st.refusedWrites = {{r.table, r.key}}; });
            bool closed = false;
            AnswerBox(radurad::T("IDMsgWizFinishPage_cpp1"), "IDYES");
            OnNextModalThat([](QWidget* w) { return w->objectName() == "quicksetup_finish"; },
                            [&](QWidget* w) {
                                auto* close = w->findChild<QPushButton*>("close");
                                ASSERT_NE(close, nullptr);
                                ASSERT_TRUE(WaitFor([&] { return close->isVisible(); }, 30000));
                                // The dialog's animation has stopped with the sequence.
                                QWidget* animation = w->findChild<QWidget*>("animation");
                                ASSERT_NE(animation, nullptr);
                                EXPECT_FALSE(animation->property("playing").toBool());
                                // Each step line is a status indicator; the refused
                                // step and those after it stay not done.
                                const auto steps = w->findChildren<::controls::StatusIndicator*>();
                                EXPECT_EQ(steps.size(), 11);
                                EXPECT_TRUE(std::any_of(steps.begin(), steps.end(), [](auto* s) {
                                    return s->GetState() == ::controls::StatusState::kNotDone;
                                }));
                                // The window has grown for the Close button: it and
                                // every step line have the room they need.
                                QApplication::processEvents();
                                EXPECT_GE(close->height(), close->sizeHint().height());
                                EXPECT_GE(close->width(), close->sizeHint().width());
                                for (auto* s : steps) EXPECT_GE(s->height(), s->sizeHint().height()) << s->text().toStdString();
                                if (!closed && r.table == 6) Grab(w, "finish_refused_caller_id_routing");
                                if (r.table == 2) {
                                    // No key does anything, also on the Close button that
                                    // has the focus once it shows: not Enter, Escape,
                                    // Space, Tab or the button's letter.
                                    EXPECT_EQ(w->focusWidget(), close);
                                    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
                                        {Qt::Key_Return, {}}, {Qt::Key_Enter, {}}, {Qt::Key_Escape, {}},
                                        {Qt::Key_Space, {}},  {Qt::Key_Tab, {}},   {Qt::Key_C, Qt::AltModifier}};
                                    for (const auto& [key, modifiers] : keys) {
                                        QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, key, modifiers);
                                        QApplication::processEvents();
                                        EXPECT_TRUE(w->isVisible()) << "key " << key << " closed the finish dialog";
                                        EXPECT_EQ(w->focusWidget(), close) << "key " << key << " moved the focus";
                                    }
                                }
                                QTest::mouseClick(close, Qt::LeftButton);
                                closed = true;
                            });
            AnswerBox(r.text, "IDOK");
            QTest::mouseClick(d.FinishButton(), Qt::LeftButton);
            ASSERT_TRUE(WaitFor([&] { return closed; }, 30000));
            // The user is back on the finish page with the unit's refusal.
            EXPECT_TRUE(d.PageWidget(5)->isVisible());
            EXPECT_TRUE(d.FinishButton()->isEnabled());
            EXPECT_TRUE(d.BackButton()->isEnabled());
            EXPECT_EQ(Boxes().back(), r.text);
            EXPECT_EQ(Document()->GetOperationState(), radurad::opstate::kIdle);
            if (::testing::Test::HasFatalFailure()) return;
        }

        m_quickSetup->with([](unitsim::QuickSetupState& st) { st.refusedWrites.clear(); });
        from = Unit().transcriptSize();
        AnswerBox(radurad::T("IDMsgWizFinishPage_cpp1"), "IDYES");
        AnswerBox(radurad::TS("INCODE.OR.CONSOLE", "IDNewMessageRaduradView04"), "IDOK");
        QTest::mouseClick(d.FinishButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(WaitIdle(60000));
    EXPECT_EQ(Document()->GetOperationState(), radurad::opstate::kIdle);

    // The custom services, then the nine parts in their order.
    using Write = std::pair<uint32_t, uint32_t>;
    std::vector<Write> writes;
    const auto entries = Unit().transcript();
    for (size_t i = from; i < entries.size(); ++i)
        if (entries[i].code() == unitsim::pa::Write)
            writes.emplace_back(entries[i].word(1).value_or(0), entries[i].word(2).value_or(0));
    const std::vector<Write> expected = {{5, whole}, {15, whole}, {6, whole}, {7, whole}, {8, whole}, {3, whole},
                                         {0, 6},     {0, 7},      {0, 19},    {0, 9},     {0, 26}};
    EXPECT_NE(std::search(writes.begin(), writes.end(), expected.begin(), expected.end()), writes.end())
        << ::testing::PrintToString(writes);

    // Reading the unit back.
    const Bytes admin = UnitTable(unitsim::table::kAdmin);
    ASSERT_GE(admin.size(), kInitRecord + 8);
    EXPECT_EQ(admin[kInitRecord + 7], lastByte);
    EXPECT_EQ(programtest::ClassOfServiceName(*Document(), UnitTable(unitsim::table::kClassesOfService), admin, 9),
              "Sales");
    EXPECT_TRUE(m_maintenance->with([](unitsim::MaintenanceState& st) {
        for (bool off : st.offline)
            if (off) return false;
        return true;
    })) << "every line on line";
}

// The wizard driven by the keyboard alone, as an administrator walks it:
// the arrow keys move through the rows of every page and change nothing,
// Escape with edits asks first (Enter keeps the wizard), Alt+N presses Next
// on every page, the mailbox page's too, the last page has the keyboard on
// Finish and Enter finishes. Nothing is written before the finish, and the
// unit read back holds exactly the tables it had.
class QuickSetupKeys : public console_programQuickSetup {
protected:
    using Tables = std::map<std::pair<uint32_t, uint32_t>, Bytes>;
    // The tables (id, key) the unit was told to write since the last call.
    std::set<std::pair<uint32_t, uint32_t>> TakeWrites() { return m_writes.Take(); }
    Tables UnitTables() {
        Tables out;
        for (uint32_t id = 0; id < 64; ++id) {
            if (auto bytes = Unit().table(id)) out[{id, unitsim::kNoKey}] = *bytes;
            for (uint32_t key = 0; key < 32; ++key)
                if (auto bytes = Unit().table(id, key)) out[{id, key}] = *bytes;
        }
        return out;
    }
    // A key to the widget that has the keyboard, as the user presses it.
    static void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QWidget* at = QApplication::focusWidget();
        ASSERT_NE(at, nullptr) << "no widget has the keyboard";
        QTest::keyClick(at, key, mods);
        QApplication::processEvents();
    }
    // Answers the next box that holds `text` with a key (its Alt-less mnemonic, Enter or Escape).
    void AnswerByKey(const std::string& text, Qt::Key key) {
        OnNextModalThat(
            [text](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                return box && box->text().toStdString().find(text) != std::string::npos;
            },
            [key](QWidget* w) {
                QWidget* at = QApplication::focusWidget();
                QTest::keyClick(at && w->isAncestorOf(at) ? at : w, key);
            });
    }
    // The environment page's rows: each one's name and value.
    static std::vector<std::string> Shown(controls::CParametersTreeCtrl* tree) {
        std::vector<std::string> out;
        tree->TreeModel()->ForEachItem({}, [&](const QModelIndex& i, CParametersNode*) {
            out.push_back(i.data().toString().toStdString() + " = " +
                          i.siblingAtColumn(1).data().toString().toStdString());
            return true;
        });
        return out;
    }
    // Down then Up, `times` each, wherever the keyboard is.
    static void Walk(int times) {
        for (int i = 0; i < times; ++i) Key(Qt::Key_Down);
        for (int i = 0; i < times; ++i) Key(Qt::Key_Up);
    }
    treekeys::WriteLog m_writes;
};

TEST_F(QuickSetupKeys, TheKeyboardWalksEveryPageAndTheUnitGetsTheValuesItHad) {
    ASSERT_TRUE(WaitIdle(60000));
    const Tables before = UnitTables();
    const std::string pbxBefore = DocumentPbx();
    TakeWrites();
    std::set<std::pair<uint32_t, uint32_t>> writtenBeforeFinish;
    bool finished = false;
    RunQuickSetup([&](radurad::WizardDialog& d) {
        // Keyboard shortcuts reach the active window only.
        d.activateWindow();
        ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &d; }, 10000));
        // ---- the security page: the keyboard is on the page
        ASSERT_TRUE(d.PageWidget(0)->isVisible());
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_TRUE(d.PageWidget(0)->isAncestorOf(QApplication::focusWidget()))
            << "the keyboard starts on the page's first control";
        Walk(15);
        Key(Qt::Key_N, Qt::AltModifier);

        // ---- the PBX environment: every row reached, none changed
        // A mnemonic presses its button after the button's short animation.
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(1)->isVisible(); }, 10000)) << "Alt+N went on";
        auto* tree = d.PageWidget(1)->findChild<controls::CParametersTreeCtrl*>("environment");
        ASSERT_NE(tree, nullptr);
        const std::vector<std::string> shown = Shown(tree);
        ASSERT_GT(shown.size(), 3u);
        if (!tree->isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != tree) Key(Qt::Key_Tab);
        ASSERT_TRUE(QApplication::focusWidget() == tree || tree->isAncestorOf(QApplication::focusWidget()));
        std::set<QPersistentModelIndex> reached;
        for (size_t i = 0; i < shown.size() + 2; ++i) {
            Key(Qt::Key_Down);
            reached.insert(tree->currentIndex().siblingAtColumn(0));
        }
        Walk(static_cast<int>(shown.size()) + 2);
        EXPECT_EQ(reached.size(), shown.size() - 1) << "Down reaches every row below the first";
        EXPECT_EQ(Shown(tree), shown) << "the arrow keys changed a value";
        EXPECT_EQ(DocumentPbx(), pbxBefore);

        // ---- Escape: an open editor closes first; then, with the security
        // page gone through, the wizard asks; Enter answers No and keeps it.
        const size_t boxes = Boxes().size();
        AnswerByKey(radurad::T("IDMsgQuickSetupCancelEdits"), Qt::Key_Return);
        for (int i = 0; i < 3 && Boxes().size() == boxes && d.isVisible(); ++i) {
            Key(Qt::Key_Escape);
            WaitFor([] { return !QApplication::activeModalWidget() ||
                                qobject_cast<radurad::WizardDialog*>(QApplication::activeModalWidget()); },
                    5000);
        }
        ASSERT_EQ(Boxes().size(), boxes + 1) << "Escape with edits asks";
        ASSERT_TRUE(d.isVisible()) << "No keeps the wizard";
        ASSERT_TRUE(d.PageWidget(1)->isVisible());
        d.activateWindow();
        ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &d; }, 10000));

        // ---- no automatic configuration (Escape on its question): the mailboxes
        AnswerByKey(radurad::T("IDMsgWizPBXEnvironement_cpp1"), Qt::Key_Escape);
        Key(Qt::Key_N, Qt::AltModifier);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(3)->isVisible(); }, 10000)) << "Alt+N went on";
        d.activateWindow();
        ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &d; }, 10000));
        Walk(5);
        Key(Qt::Key_N, Qt::AltModifier);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(4)->isVisible(); }, 10000))
            << "Alt+N pressed Next on the mailbox page";

        // ---- ports and trunks
        Walk(5);
        Key(Qt::Key_N, Qt::AltModifier);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(5)->isVisible(); }, 10000)) << "Alt+N went on";

        // ---- the finish page: the keyboard on Finish, Enter finishes
        EXPECT_EQ(QApplication::focusWidget(), d.FinishButton()) << "the last page has the keyboard on Finish";
        writtenBeforeFinish = TakeWrites();
        AnswerByKey(radurad::T("IDMsgWizFinishPage_cpp1"), Qt::Key_Y);
        AnswerByKey(radurad::TS("INCODE.OR.CONSOLE", "IDNewMessageRaduradView04"), Qt::Key_Return);
        Key(Qt::Key_Return);
        finished = WaitFor([&] { return !d.isVisible(); }, 60000);
    });
    ASSERT_TRUE(WaitIdle(60000));
    EXPECT_TRUE(finished) << "Enter on the finish page finished";
    for (const auto& table : writtenBeforeFinish)
        ADD_FAILURE() << "before the finish the wizard wrote table " << table.first << " key " << table.second;
    EXPECT_FALSE(TakeWrites().empty()) << "the finish sent the quick setup";
    EXPECT_EQ(DocumentPbx(), pbxBefore);
    const Tables after = UnitTables();
    for (const auto& [id, bytes] : before) {
        auto it = after.find(id);
        EXPECT_TRUE(it != after.end() && it->second == bytes)
            << "the unit's table " << id.first << " key " << id.second << " changed";
    }
}

// Escape on a wizard without edits cancels at once, as Cancel does; with
// edits it asks, and Yes cancels: nothing reaches the unit.
TEST_F(QuickSetupKeys, EscapeWithoutEditsCancelsAndWithEditsAsksFirst) {
    ASSERT_TRUE(WaitIdle(60000));
    const Tables before = UnitTables();
    TakeWrites();
    // The times the wizard asked before it cancelled.
    auto asked = [this] {
        const std::vector<std::string> shown = Boxes();
        return std::count(shown.begin(), shown.end(), radurad::T("IDMsgQuickSetupCancelEdits"));
    };
    bool closed = false;
    RunQuickSetup([&](radurad::WizardDialog& d) {
        d.activateWindow();
        ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &d; }, 10000));
        Walk(5);
        // An editor the walk left open takes the first Escape.
        for (int i = 0; i < 3 && d.isVisible(); ++i) Key(Qt::Key_Escape);
        closed = !d.isVisible();
    });
    EXPECT_TRUE(closed) << "Escape cancelled the wizard";
    EXPECT_EQ(asked(), 0) << "nothing to lose, nothing asked";

    closed = false;
    RunQuickSetup([&](radurad::WizardDialog& d) {
        d.activateWindow();
        ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &d; }, 10000));
        Key(Qt::Key_N, Qt::AltModifier);
        ASSERT_TRUE(WaitFor([&] { return d.PageWidget(1)->isVisible(); }, 10000)) << "Alt+N went on";
        AnswerByKey(radurad::T("IDMsgQuickSetupCancelEdits"), Qt::Key_Y);
        for (int i = 0; i < 3 && d.isVisible(); ++i) {
            Key(Qt::Key_Escape);
            WaitFor([&] { return !d.isVisible() || asked() > 0; }, 2000);
            WaitFor([] { return !qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }, 5000);
        }
        closed = !d.isVisible();
    });
    ASSERT_TRUE(WaitIdle(60000));
    EXPECT_EQ(asked(), 1) << "Escape with edits asks";
    EXPECT_TRUE(closed) << "Yes cancels";
    for (const auto& table : TakeWrites())
        ADD_FAILURE() << "the cancelled wizard wrote table " << table.first << " key " << table.second;
    EXPECT_TRUE(UnitTables() == before);
}

}  // namespace
