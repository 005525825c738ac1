#include "console/program_setup.h"

#include "console/backup/backup_operations.h"
#include "console/backup/qt/backup_commands.h"
#include "console/controls/models/params_notify.h"
#include "console/controls/models/picture.h"
#include "console/controls/models/text_ops.h"
#include "console/controls/qt/dialog_skin.h"
#include "console/controls/qt/page_tab_ctrl.h"
#include "console/controls/qt/popup_menu.h"
#include "console/controls/qt/skin_button.h"
#include "console/document/raduraddoc.h"
#include "console/document/report_operations.h"
#include "console/document/shared_work.h"
#include "console/document/validation_host.h"
#include "console/editors/hardware/qt/hardware_page_widget.h"
#include "console/tables/default_mailbox.h"
#include "console/tables/mailbox_list.h"
#include "console/editors/groups/qt/group_tabs.h"
#include "console/editors/mailboxes/mailbox_properties_hook.h"
#include "console/editors/prompts/qt/voice_label_dialog.h"
#include "console/editors/services/qt/callflow_edit_commands.h"
#include "console/editors/services/qt/callflow_node_sheet.h"
#include "console/editors/services/qt/callflow_tab.h"
#include "console/editors/settingspages/qt/service_tabs.h"
#include "console/editors/mailboxes/qt/mailbox_notification_page.h"
#include "console/editors/mailboxes/qt/mailbox_pages.h"
#include "console/editors/mailboxes/qt/mailbox_sheet.h"
#include "console/editors/pbx/defaults_rows.h"
#include "console/editors/pbx/pbx_defaults.h"
#include "console/editors/pbx/qt/pbx_dialog.h"
#include "console/editors/pbx/values_file.h"
#include "console/editors/prompts/qt/prompt_commands.h"
#include "console/editors/settingspages/qt/settings_pages.h"
#include "console/editors/ports/port_trees.h"
#include "console/document/table_groups.h"
#include "console/editors/ports/trunk_port_params.h"
#include "core/codec/admin.h"
#include "console/editors/ports/qt/port_trunk_page_widget.h"
#include "console/editors/system/qt/system_parameter_page_widget.h"
#include "console/reports/report_startup.h"
#include "console/reports/export/report_event_sink.h"
#include "console/reports/kinds/port_common.h"
#include "console/reports/qt/export_ui_qt.h"
#include "console/reports/report_base_engine.h"
#include "console/reports/report_kinds.h"
#include "console/reports/viewer/report_viewer.h"

#include "console/shell/qt/app_env.h"
#include "console/shell/qt/qt_own_texts.h"
#include "console/shell/qt/vm_property_sheet.h"
#include <QApplication>
#include "console/reports/qt/page_reports_widgets.h"
#include "console/reports/qt/preview_dialog.h"
#include "console/schema/click_texts.h"
#include "console/schema/schema_text.h"
#include "console/schema/validate_params.h"
#include "console/shell/command_line.h"
#include "console/shell/command_table.h"
#include "console/shell/first_start.h"
#include "console/document/paths.h"
#include "console/shell/qt/qt_message_box.h"
#include "console/common/frame_messages.h"
#include "console/shell/qt/view_widget.h"
#include "console/shell/retranslate.h"
#include "console/trace/qt/trace_commands.h"
#include "console/reports/schedule/report_schedule_run.h"

namespace radurad {

namespace {

// Tab pages of the editor areas (page ids without a maker show the
// placeholder page). One line per area.
void RegisterEditorPages() {
    mailboxes::RegisterMailboxPages();
    // The mailbox editor opens the properties sheet on its working copy.
    mailboxes::SetMailboxPropertiesRunner([](mailboxes::MailboxSheetRequest& r) {
        if (!r.document || !r.mailbox) return false;
        mailboxes::MailboxSheetContext context = mailboxes::DocumentSheetContext(*r.document);
        context.list = r.workingCopy;
        // The sheet's checks skip the edited mailbox by its index in the list.
        context.editedRow = r.index;
        context.isNew = r.isNew;
        context.editedNumbers = r.editedNumbers;
        return mailboxes::RunMailboxPropertySheet(r.parent, *r.document, *r.mailbox, context, &r.classOfServiceChanged,
                                                  &r.mailboxChanged);
    });
    // The add-range dialog edits the default mailbox in its own sheet.
    mailboxes::SetDefaultMailboxRunner([](QWidget* parent, _MailboxParams& defaults, bool) {
        CRaduradDoc* doc = GetActiveRaduradDoc();
        return doc && mailboxes::RunDefaultMailboxSheet(parent, *doc, defaults);
    });
    // The grid's link cells open the mailbox item editors.
    mailboxes::SetMailboxItemEditorRunner(mailboxes::RunMailboxItemEditor);
    // Mailbox group members are chosen in the subscriber directory.
    groups::SetMailboxMemberEditor([](QWidget* parent, radurad::CRaduradDoc& doc, groups::MailboxMemberEdit& edit) {
        return mailboxes::EditMailboxGroupMembers(parent, doc, edit.groupName, edit.members, edit.unitMembers,
                                                  edit.removedSlots);
    });
    // The group dialogs record a group's voice label through the prompt dialog.
    groups::SetVoiceLabelRunner([](QWidget* parent, int kind, int number) {
        CRaduradDoc* doc = GetActiveRaduradDoc();
        if (!doc || kind < 0 || number < 0) return false;
        prompts::RecordRequest request;
        request.kind = static_cast<uint32_t>(kind);
        request.number = static_cast<uint32_t>(number);
        uint32_t size = 0;
        return prompts::RunVoiceLabelDialog(parent, *doc, request, &size);
    });
    // The menu and password pages of the call flow record a service's voice label.
    customservice::SetVoiceLabelRecorder(
        [](QWidget* parent, const std::string& title, const std::string& help, int kind, int number) {
            CRaduradDoc* doc = GetActiveRaduradDoc();
            if (!doc || kind < 0 || number < 0) return;
            prompts::RecordRequest request;
            request.title = title;
            request.helpTopic = help;
            request.kind = static_cast<uint32_t>(kind);
            request.number = static_cast<uint32_t>(number);
            uint32_t size = 0;
            prompts::RunVoiceLabelDialog(parent, *doc, request, &size);
        });
    services::RegisterCallFlowEditCommands();
    // The service settings page's custom-service tab: the call-flow editor on
    // the page's working copy, its tables loaded at once.
    services::SetCustomServiceTabMaker(
        [](QWidget* parent, CRaduradDoc& doc, CServiceSettings& working) -> std::unique_ptr<QWidget> {
            std::unique_ptr<services::CTabCustomServicePage> tab = services::MakeCustomServiceTab(parent, doc, working);
            if (tab) tab->ActivatePage();
            return tab;
        });
    // The quick setup's port and trunk page opens the custom-service editor in a dialog.
    ports::SetCustomServiceDialogRunner([](QWidget* parent, CRaduradDoc& doc, const QString& caption) {
        services::RunCustomServiceDialog(parent, doc, caption);
    });
    RegisterBackupCommands();
    settingspages::RegisterSettingsPages();
    ports::RegisterPortsPages();
    syspages::RegisterSystemPages();
    hardware::RegisterHardwarePages();
    trace::RegisterTraceCommands();
    reports::RegisterReportPages();
    reports::RegisterReportViewer();
}

void InstallOnce() {
    // Every dialog gets the console's look when it is first shown.
    controls::CDialogSkin::Install();
    // Shift+F10 opens the context menu where the focus is, as the
    // context-menu key does.
    ::controls::InstallShiftF10ContextMenus();
    // Qt's own texts (edit fields' context menus, standard buttons) from the language file.
    InstallQtOwnTexts();
    // The view's OK, Cancel and Apply are shaded page buttons.
    ViewWidget::SetPageButtonMaker(
        [](int controlId, QWidget* parent) -> QPushButton* { return controls::MakePageButton(controlId, parent); });
    // The view's page tabs are a page tab control that draws them; the view
    // itself switches its pages.
    ViewWidget::SetTabStripMaker([](QWidget* parent) {
        auto* tabs = new controls::CPageTabCtrl(parent);
        tabs->SetManagesPages(false);
        return ViewWidget::TabStrip{tabs, tabs->Strip()};
    });
    // So are the tabs of the console's property sheets (the mailbox
    // properties, the system trace log and the others): drawing only, the
    // sheet switches its pages.
    CVMPropertySheet::SetTabStripMaker([](QWidget* parent) {
        auto* tabs = new controls::CPageTabCtrl(parent);
        tabs->SetManagesPages(false);
        return CVMPropertySheet::TabStrip{tabs, tabs->Strip()};
    });
    // Path items show a "click" text as their value; a language switch gives
    // them the text of the new language (the trees keep the value as text).
    schema::InstallClickTextTranslation();
    AddRetranslationStep([] { schema::RememberClickTexts(); });
    // The Reports tab lists the kinds by their names in the language open.
    AddRetranslationStep([] { reports::RetranslateReportKinds(); });
    // After a language change the default and template mailboxes take their texts again.
    AddRetranslationStep([] {
        mailboxes::RetranslateMailboxTemplate(1);
        mailboxes::RetranslateMailboxTemplate(0);
    });
    // Every mailbox decoded after a connection takes the unit's remote
    // call-forwarding number length.
    SetDefaultAdministrationRead(
        [](CRaduradDoc& doc) { mailboxes::SetRemoteCallFwdNumberLength(doc.GetRemoteCallFwdNumberLength()); });
    // The routing entries' template trees carry translated texts: built once
    // the language is known and again after a language change.
    AddRetranslationStep([] { ports::BuildRouteTemplates(); });
    // The port and trunk service groups: trees, prompt lists and numbered names.
    AddDocumentRetranslationStep([](CRaduradDoc& doc) {
        CTrunkPortParams* set = doc.Groups().portTrunkServices.get();
        _ADMIEX* admi = doc.Groups().RefreshAdmin();
        if (!set || !admi) return true;
        const unsigned char* guidance = admi->image + vpcodec::AdmiLayoutFor(admi->version).promptSetting + 16;
        for (int n = 0; n < set->GetServiceGroupCount(); ++n) {
            _ServiceGroup* group = set->GetServiceGroup(n);
            group->tree.TranslateTree();
            for (const char* mode : ports::kTimeModeNames)
                if (!SetupServiceGroupPromptNodes(*group, mode, guidance, true)) return false;
            group->name = ::controls::CutToBytes(
                schema::FormatTranslatedText("IDTrukPortParams.cpp.ServiceGroup", {n + 1}), ports::kNameChars);
        }
        return true;
    });
    // The Utility menu's PBX selection opens its dialog without a parent.
    SetPbxSelectionRunner([](CommandHost&, uint32_t) { pbx::RunPbxSelectionDialog(nullptr); });
    // The start-up's defaults version check, the PBX choice after a reset and,
    // on the first start of a data folder older than this console (or without
    // a data version), the rebuild of the default rows file from the shipped
    // templates. A failed rebuild throws: the start shows it and ends, and the
    // earlier rows file is kept (it is written under a temporary name).
    FirstStartDefaults defaults;
    defaults.checkVersion = [](int32_t oldDataVersion, bool upgradePending) {
        pbx::DefaultsVersionEnv env = pbx::ConsoleDefaultsVersionEnv();
        env.oldDataVersion = oldDataVersion;
        env.upgradePending = upgradePending;
        std::string notice;
        pbx::g_DefaultsChanged = pbx::CheckDefaultsVersion(env, g_ValuesFile, &notice);
        if (!notice.empty()) QtMessageBoxService(nullptr).Show(notice, mb::kOk | mb::kIconWarning);
        return pbx::g_DefaultsChanged;
    };
    defaults.runPbxDialog = [] { pbx::RunPbxDialogAfterCheck(nullptr); };
    defaults.rebuildRows = [] {
        pbx::CreateDefaultsParametersFile(GetProgramFilePath(pbx::kTemplatesFile),
                                          GetDataFilePath(pbx::kDefaultRowsFile));
    };
    SetFirstStartDefaults(std::move(defaults));
    // The backup history keeps its newest records when the console ends.
    SetBackupHistoryTrimmer([] { BackupHistoryStore().Trim(); });
    prompts::InstallPromptCommands();
    // The call account report by mailbox lists the active unit's mailboxes of its range.
    reports::SetReportMailboxListSource([](uint32_t first, uint32_t last) {
        std::vector<uint32_t> listed;
        if (CRaduradDoc* doc = GetActiveRaduradDoc())
            for (auto it = CReportOperations(*doc).ReadMailboxList(first, last); it.HasMore(); it.Next())
                listed.push_back(it.GetCurrent());
        return listed;
    });
    // Reports read the clock format, the mailbox number length, the
    // long-distance length and the prompt language names from the active
    // unit's administration table; without a document the defaults stand.
    reports::SetReportAdminSource([] {
        if (CRaduradDoc* doc = GetActiveRaduradDoc()) return reports::ReadReportAdminValues(doc->AdminTable());
        return reports::ReportAdminValues{};
    });
    // A due report schedule runs on the shared work queue.
    reports::InstallReportScheduleRunner();
    reports::InstallScheduledReportGeneration();
    // The scheduled mail creates the mail component by its class: the first
    // start registers it (later starts find it registered).
    reports::RegisterMailComponent();
    reports::RegisterScheduledTableWriters();
    RegisterEditorPages();
    // A value a control refuses is shown in a message box over the active window.
    static QtMessageBoxService controlBoxes;
    ::controls::SetControlsMessageBoxes(&controlBoxes);
    // A picture that does not load or draw says so in a box of its own caption.
    ::controls::SetPictureMessageBoxes(&controlBoxes);
    // A report's queued parameters reach its template before the first page
    // is made; the information box that tells so is shown from the main
    // loop without a modal loop, so it stops neither the preview being made
    // nor an unattended scheduled print.
    static QtNoticeBoxService noticeBoxes;
    reports::SetReportEventSinkFactory([](reports::CReport& report) -> std::shared_ptr<reng::IReportEvents> {
        return std::make_shared<reports::CReportEventSink>(&report.Parameters(), std::weak_ptr<reng::Report>{},
                                                           &noticeBoxes);
    });
    // The preview's export command.
    reports::SetReportExportRoutine([](reng::Report& report, const std::string& reportFileName) {
        reports::exporting::RunReportExport(QApplication::activeWindow(), &report, reportFileName, controlBoxes);
    });
}

CDocumentValidationHost& ValidationHost() {
    static CDocumentValidationHost host;
    return host;
}

}  // namespace

void InstallProgramServices(const std::vector<std::string>& args) {
    static bool installed = false;
    if (!installed) {
        InstallOnce();
        installed = true;
    }
    // The value checks read the active document.
    GetValidateParams().SetHost(&ValidationHost());
    // FMBX: mailbox writes leave the lines on line, for every document.
    CRaduradCommandLineInfo info;
    ParseCommandLine(info, args);
    SetDefaultKeepLinesOnline(info.fmbx != 0);
    // SFCC: the notification schedules accept any no-answer delay up to 120.
    mailboxes::SetSfccSwitch(info.sfcc != 0);
    // The remembered selection values (none is fine).
    g_ValuesFile.Load();
}

void StartProgramServices(bool reportKinds) {
    ports::BuildRouteTemplates();
    if (reportKinds) reports::InitReportKinds();
}

void RemoveProgramServices() {
    GetValidateParams().SetHost(nullptr);
}

}  // namespace radurad
