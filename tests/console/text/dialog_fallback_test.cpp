// Dialogs translated from their sections show the same texts when their
// section is missing or holds only some of its entries: each control keeps
// its own English text, never a marker. Each case opens the dialog on the
// shipped language file, then on one without the dialog's sections, then on
// one where they keep only their first entry, and compares what it shows.
#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QTimeEdit>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/backup/qt/backup_schedule_wizard.h"
#include "console/document/raduraddoc.h"
#include "console/editors/groups/qt/group_tabs.h"
#include "console/editors/ports/qt/port_trunk_page_widget.h"
#include "console/editors/services/custom_service_nodes.h"
#include "console/editors/services/qt/callflow_node_sheet.h"
#include "console/editors/mailboxes/qt/mailbox_pers_cust_serv_dialog.h"
#include "console/editors/settingspages/qt/code_dialogs.h"
#include "console/schema/system_trees.h"
#include "console/reports/page/criteria_dialogs.h"
#include "console/reports/qt/criteria_dialog_widget.h"
#include "console/reports/qt/mailserver_dialog.h"
#include "console/reports/qt/page_reports_widgets.h"
#include "console/reports/qt/printer_browser.h"
#include "console/reports/qt/sched_dialog.h"
#include "console/trace/qt/command_dialog.h"
#include "console/trace/qt/trace_dialogs.h"
#include "console/shell/qt/connect_wizard_dialog.h"
#include "console/shell/qt/time_setting_page_widget.h"
#include "console/shell/text_engine.h"
#include "console/shell/time_setting_page.h"
#include "console/tables/mailbox_list.h"
#include "console/shell/wizard_sheet.h"
#include "console/text/multilanguage.h"
#include "outside/templates/paramtree.h"
#include "text_fixture.h"

namespace {

using Texts = std::vector<std::string>;

// One QApplication serves the whole test process: the first call builds it and later calls return
// the same object. It is created with new and never deleted, so its destructor does not run among
// the other statics at exit.
QApplication& fallbackApp() {
    // QApplication keeps a reference to argc and the argv pointer for as long as it lives, so
    // these are static; locals would dangle once the function returns.
    static int argc = 1;
    static char name[] = "console_text_tests";
    static char* argv[] = {name, nullptr};
    // This must come before the constructor below, which loads the platform plugin. A value
    // already in the environment wins, so the tests can still be run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// Binary mode keeps carriage returns and any leading bytes as they are on disk. A file that cannot
// be opened gives an empty string, not an error, so the caller has to check for that.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// In each of these modes WithSections keeps the "[section]" header lines; kMissing therefore
// leaves a section that is present but has no entries.
enum class Mode { kMissing, kPartial, kTranslated };

// The language source without the named sections' entries, or with only
// their first entry (a partial section), or with every text of them changed
// (a translation).
std::string WithSections(const std::string& source, const std::set<std::string>& sections, Mode mode) {
    std::istringstream in(source);
    std::string out, line, section;
    // True from a section's header until its first entry has been written; kPartial uses it to let
    // exactly one entry through.
    bool first = false;
    while (std::getline(in, line)) {
        std::string bare = line;
        // Only the copy used for comparing loses its carriage return. The line itself is written
        // back with it, except for a translated entry, which is rebuilt from the bare copy.
        if (!bare.empty() && bare.back() == '\r') bare.pop_back();
        if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']') {
            // The name is stored without brackets, as the sections sets hold it:
            // "[DIALOGS.IDD_BROWSE]" becomes "DIALOGS.IDD_BROWSE". Lines before the first header
            // belong to the empty name, which no row lists.
            section = bare.substr(1, bare.size() - 2);
            first = true;
        } else if (sections.count(section) && !bare.empty() && bare[0] != ';') {
            if (mode == Mode::kTranslated) {
                const size_t tab = bare.find('\t');
                // The key is kept and the text gets a "~" in front, with a run of tabs reduced to
                // one: "KEY<tab><tab>Text" becomes "KEY<tab>~Text". Since the key is unchanged,
                // the dialog still finds the entry but shows something else.
                if (tab != std::string::npos) line = bare.substr(0, tab) + "\t~" + bare.substr(bare.find_first_not_of('\t', tab));
            } else if (!(mode == Mode::kPartial && first)) {
                // With entries A, B and C, kPartial passes A because first is still true and drops
                // B and C; kMissing drops all three. Blank lines and ";" comments never come here,
                // so they do not use up the first entry.
                continue;
            }
            first = false;
        }
        // getline has removed the newline, so it is put back here; a last line that had none gains
        // one.
        out += line + "\n";
    }
    return out;
}

// Every text a window shows: a dialog's title and its widgets' texts, in
// child order (a page's own title shows nowhere; its sheet shows the page's
// caption).
void Collect(QWidget* w, Texts& out) {
    // The title is taken before the children are visited, so a dialog's own title leads its texts.
    if (qobject_cast<QDialog*>(w)) out.push_back(w->windowTitle().toStdString());
    // The chain gives at most one text per widget. Its last branch looks for a "text" property by
    // name, which takes in line edits and date and time edits without naming their classes; what
    // such a field holds therefore counts as a shown text too.
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        out.push_back(b->text().toStdString());
    else if (auto* l = qobject_cast<QLabel*>(w))
        out.push_back(l->text().toStdString());
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        out.push_back(g->title().toStdString());
    else if (w->metaObject()->indexOfProperty("text") >= 0)
        out.push_back(w->property("text").toString().toStdString());
    // This stands outside the chain because tab labels belong to the tab widget and are not the
    // text of any child page.
    if (auto* t = qobject_cast<QTabWidget*>(w))
        for (int i = 0; i < t->count(); ++i) out.push_back(t->tabText(i).toStdString());
    // There is no visibility check, so hidden widgets and wizard pages not yet reached are
    // collected as well. Child order follows construction, which lets two openings of one dialog
    // be compared index by index.
    for (QObject* o : w->children())
        if (auto* child = qobject_cast<QWidget*>(o)) Collect(child, out);
}

// Captions are held by the sheet's pages and not by a widget's text, so Collect does not pick them
// up. The prefix tells them apart in a failure message.
void CollectSheet(radurad::CWizardSheet& sheet, Texts& out) {
    for (int i = 0; i < sheet.PageCount(); ++i) out.push_back("page caption: " + sheet.Page(i)->Caption());
}

// One dialog, or one family of dialogs, to be checked. The test calls open four times, with the
// engine restarted in between, so open must build its widgets afresh each time and return the same
// number of texts.
struct Row {
    // It becomes the last part of the test's name, so it must be unique among the rows and hold
    // only letters, digits and underscores.
    const char* name;
    // These must match headers of the shipped language file; the test stops at a name it cannot
    // find there.
    std::set<std::string> sections;
    // Opens the dialog and returns what it shows.
    std::function<Texts()> open;
};

// GoogleTest finds this by argument type when it prints a parameter. Without it a Row would be
// printed as raw bytes.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// The table stores just the functions. No widget is made while it is initialized, which matters
// because widgets need the QApplication that the test creates first.
const Row kRows[] = {
    {"connect_wizard",
     {"DIALOGS.IDD_CONNECT_WIZARD1", "DIALOGS.IDD_CONNECT_WIZARD21", "DIALOGS.IDD_CONNECT_WIZARD22",
      "DIALOGS.IDD_CONNECT_WIZARD23", "DIALOGS.IDD_CONNECT_WIZARD3"},
     [] {
         radurad::ConnectWizardWindow win(radurad::ConnectWizardServices{}, -1);
         Texts texts;
         Collect(&win.Dialog(), texts);
         CollectSheet(win.Wizard().Sheet(), texts);
         return texts;
     }},
    {"time_setting_page",
     {"DIALOGS.IDD_QUICK_SETUP_WIZARD4"},
     [] {
         radurad::CRaduradDoc doc{radurad::DocumentServices{}};
         radurad::CWizTimeSettingPage page(doc);
         radurad::TimeSettingPageWidget widget(page);
         Texts texts;
         Collect(&widget, texts);
         // The page is opened here without a sheet, so its caption is read from the page itself.
         texts.push_back("page caption: " + page.Caption());
         return texts;
     }},
    {"report_criteria",
     {"DIALOGS.IDD_MBX_INFO_REP", "DIALOGS.IDD_ACOUNT_REPORT", "DIALOGS.IDD_ACCOUNT_MBX",
      "DIALOGS.IDD_PORT_USAGE_REPORT", "DIALOGS.IDD_USAGE_HDD_REPORT", "DIALOGS.IDD_USAGE_MAILBOX_REPORT",
      "DIALOGS.IDD_FAX_CALL_REPORT", "DIALOGS.IDD_CALL_HANDLING_REPORT", "DIALOGS.IDD_CUSTOM_SERVICE_REPORT",
      "DIALOGS.IDD_MESSAGE_STATUS_REPORT", "DIALOGS.IDD_SUBSCRIBER_SETUP_REPORT",
      "DIALOGS.IDD_SECURITY_INFORMATION_REPORT", "DIALOGS.IDD_HOURLY_STATISTICS_REPORT", "DIALOGS.IDD_EMAIL_REPORT"},
     [] {
         // Every kind's criteria dialog as the Reports tab shows it ("9" twice:
         // the subscriber setup, then the message status).
         const std::pair<const char*, int> kinds[] = {{"1", 0},  {"2", 0},  {"21", 0}, {"3", 0},  {"4", 0},
                                                      {"5", 0},  {"6", 0},  {"7", 0},  {"8", 0},  {"9", 0},
                                                      {"9", 1},  {"90", 0}, {"91", 0}, {"92", 0}};
         Texts texts;
         for (const auto& [key, before] : kinds) {
             std::unique_ptr<reports::CReportCriteriaDlg> dialog = reports::MakeCriteriaDialogForKey(key, before);
             // A kind without a dialog is reported with its key, and the loop goes on, so the
             // remaining kinds are still collected.
             EXPECT_NE(dialog, nullptr) << key;
             if (!dialog) continue;
             dialog->Create();
             reports::CriteriaDialogWidget widget(*dialog);
             Collect(&widget, texts);
         }
         return texts;
     }},
    {"report_tabs",
     {"DIALOGS.IDD_TAB_PARENT_REPORTS", "DIALOGS.IDD_TAB_REPORTPAGE", "DIALOGS.IDD_TAB_REPORT_CLEAR"},
     [] {
         reports::CTabReportsParentPage page(nullptr, nullptr);
         Texts texts;
         Collect(&page, texts);
         return texts;
     }},
    {"report_scheduler",
     {"DIALOGS.IDD_REPORT_SCHEDULER"},
     [] {
         reports::CReportSchedulerDlg dialog;
         Texts texts;
         Collect(&dialog, texts);
         return texts;
     }},
    {"mail_server",
     {"DIALOGS.IDD_EMAIL_SRV"},
     [] {
         reports::CEmailServerDlg dialog(nullptr, nullptr);
         Texts texts;
         Collect(&dialog, texts);
         return texts;
     }},
    {"printer_browser",
     {"DIALOGS.IDD_BROWSE"},
     [] {
         // The printer list is a fixed one, so the texts do not depend on which printers the
         // machine has.
         reports::CBrowseForPrinter dialog(nullptr, [] { return std::vector<std::string>{"Office"}; });
         Texts texts;
         Collect(&dialog, texts);
         return texts;
     }},
    {"trace_options",
     {"DIALOGS.IDD_SYSTEM_TRACE", "DIALOGS.IDD_INTERNAL_TRACE", "DIALOGS.IDD_INTERNAL_DISPLAY"},
     [] {
         using radurad::trace::OptionsKind;
         Texts texts;
         for (OptionsKind kind : {OptionsKind::RealTime, OptionsKind::Internal, OptionsKind::Display}) {
             radurad::trace::SystemTraceSettings filter;
             radurad::trace::TraceOptionsDialog dialog(kind, filter, {"Port 1", "Port 2"}, nullptr);
             Collect(&dialog, texts);
         }
         return texts;
     }},
    {"personal_custom_service",
     {"DIALOGS.IDD_PERSONAL_CUST_SERV"},
     [] {
         CParametersTree tree;
         mailboxes::PersCustServDialog dialog(tree);
         Texts texts;
         Collect(&dialog, texts);
         return texts;
     }},
    {"language_selection",
     {"DIALOGS.IDD_EDIT_SEL_LANGUAGE"},
     [] {
         settingspages::LanguageSelectionDialog dialog(std::vector<CParametersTree>(10), {"1 - English", "2"});
         Texts texts;
         Collect(&dialog, texts);
         return texts;
     }},
    {"translation_table",
     {"DIALOGS.IDD_EDIT_TRANSLATION_TABLE"},
     [] {
         const CTranslationTablesTree tables;
         settingspages::TranslationTableDialog dialog(tables, nullptr);
         Texts texts;
         Collect(&dialog, texts);
         return texts;
     }},
    {"call_codes",
     {"DIALOGS.IDD_EDIT_LOCAREA_LONGDISTCALL"},
     [] {
         settingspages::CallCodeDialog dialog(_LocalAreaCodeVector{}, nullptr);
         Texts texts;
         Collect(&dialog, texts);
         return texts;
     }},
    {"command_console",
     {"DIALOGS.IDD_COMMAND"},
     [] {
         radurad::CRaduradDoc doc{radurad::DocumentServices{}};
         radurad::trace::CommandDialog dialog(doc, nullptr);
         Texts texts;
         Collect(&dialog, texts);
         return texts;
     }},
    {"group_pages",
     {"DIALOGS.IDD_TAB_MAILBOXGROUP", "DIALOGS.IDD_TAB_EXTN_GROUP", "DIALOGS.IDD_TAB_SCNA_GROUP"},
     [] {
         radurad::CRaduradDoc doc{radurad::DocumentServices{}};
         CSystemParameters working;
         // Declared after doc and working, so the parent and the widgets it owns are destroyed
         // before the data they were built on.
         QWidget parent;
         const groups::GroupTabs tabs = groups::MakeGroupTabs(&parent, doc, working, nullptr);
         Texts texts;
         Collect(tabs.mailboxGroups, texts);
         Collect(tabs.extensionGroups, texts);
         Collect(tabs.callerNames, texts);
         return texts;
     }},
    {"port_trunk_page",
     {"DIALOGS.IDD_TAB_PERSONAL_OPTIONS"},
     [] {
         radurad::CRaduradDoc doc{radurad::DocumentServices{}};
         ports::PortTrunkPageWidget page(std::make_unique<ports::CTabPORTTRUNKPage>(&doc));
         Texts texts;
         Collect(&page, texts);
         return texts;
     }},
    {"extension_group_member",
     {"DIALOGS.IDD_EXTENSION_GROUP_MEMBERS"},
     [] {
         radurad::CRaduradDoc doc{radurad::DocumentServices{}};
         CSystemParameters working;
         QWidget parent;
         const groups::GroupTabs tabs = groups::MakeGroupTabs(&parent, doc, working, nullptr);
         // The cast is to a reference, so a logic object of another type throws std::bad_cast
         // instead of giving a null pointer. The logic is reached through the tab, so the parent
         // has to stay alive while the member dialog uses it.
         auto& logic = dynamic_cast<const groups::ExtensionGroupsLogic&>(tabs.extensionGroups->Logic());
         // Without a group name the dialog shows its own caption.
         groups::ExtensionMemberDialog dialog(logic, "", nullptr);
         Texts texts;
         Collect(&dialog, texts);
         return texts;
     }},
    {"backup_schedule_wizard",
     {"DIALOGS.IDD_BACKUP_WIZARD1", "DIALOGS.IDD_BACKUP_WIZARD2", "DIALOGS.IDD_BACKUP_WIZARD3"},
     [] {
         // Every page of the wizard: the data page, both mailbox pages and
         // the schedule page.
         radurad::CBackupSelection selection;
         CMailboxList mailboxes;
         radurad::ScheduleLists lists;
         radurad::BackupScheduleWizardDialog dialog(selection, mailboxes, lists);
         // The pickers start at the time of opening: one moment for every opening.
         for (int kind = 0; kind < 5; ++kind) dialog.Time(kind)->setTime(QTime(10, 30));
         // Collect reads the date edits' text, so the dates must agree between openings just as
         // the times do; 5 March exists in every year.
         const QDate day(QDate::currentDate().year(), 3, 5);
         dialog.YearlyDate()->setDate(day);
         dialog.SpecificDate()->setDate(day);
         Texts texts;
         Collect(&dialog, texts);
         return texts;
     }},
    {"callflow_node_pages",
     {"DIALOGS.IDD_CSPAGE_MENU_TRANSFER", "DIALOGS.IDD_CSPAGE_DATE", "DIALOGS.IDD_CSPAGE_TIME",
      "DIALOGS.IDD_CSPAGE_DAY", "DIALOGS.IDD_CSPAGE_PASSWORD"},
     [] {
         // The page of every kind of node, with its voice-label button.
         customservice::SetVoiceLabelRecorder([](QWidget*, const std::string&, const std::string&, int, int) {});
         Texts texts;
         for (int kind : {customservice::kRecordMenu, customservice::kRecordDate, customservice::kRecordTime,
                          customservice::kRecordDay, customservice::kRecordPassword}) {
             // The node, the logic on it and the page on that logic are declared in this order so
             // that they are destroyed in reverse, the page first.
             auto node = customservice::MakeFunctionForRecordKind(kind, 1);
             customservice::CNodePageLogic logic(*node, {});
             const auto page = customservice::MakeNodePage(logic, nullptr);
             // Collect skips the title of a widget that is not a dialog, so the page's title is
             // added by hand.
             texts.push_back("caption: " + page->windowTitle().toStdString());
             Collect(page.get(), texts);
         }
         // The recorder is set process-wide, not per page, so it is cleared again to keep it from
         // reaching the rows and tests that run later.
         customservice::SetVoiceLabelRecorder({});
         return texts;
     }},
    {"command_log_folder",
     {"DIALOGS.IDD_COMMAND_LOG"},
     [] {
         radurad::trace::CCommandLogDlg dialog("/tmp");
         Texts texts;
         Collect(&dialog, texts);
         return texts;
     }},
};

// Each row becomes one test. Start may be called several times within it, and dialogs opened after
// a call take their texts from the source given to that call.
class console_textDialogFallback : public text_test::LanguageFolders, public ::testing::WithParamInterface<Row> {
protected:
    // Starts the engine on a language source of its own folders, as the
    // program starts it.
    void Start(const std::string& name, const std::string& source) {
        // The running engine is let go first, so that the start below loads the new source instead
        // of going on with the old one.
        text::ReleaseMultilanguage();
        // Each name has its own language and data folders, so nothing stored for one source, such
        // as "full", is found when the next one starts.
        const std::string lang = m_root + "/" + name + "/lang", data = m_root + "/" + name + "/data";
        std::filesystem::create_directories(lang);
        std::filesystem::create_directories(data);
        ::setenv("VP_LANG_DIR", lang.c_str(), 1);
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the engine opens the file.
        std::ofstream(lang + "/English.txt", std::ios::binary) << source;
        ASSERT_TRUE(radurad::StartTextEngine());
    }
};

TEST_P(console_textDialogFallback, MissingOrPartialSectionShowsTheSameTexts) {
    fallbackApp();
    const Row& row = GetParam();
    const std::string shipped = Read(CONSOLE_TEXT_ENGLISH_SOURCE);
    ASSERT_FALSE(shipped.empty());
    // A mistyped section name would make WithSections change nothing, and the comparisons below
    // would then pass without testing anything.
    for (const std::string& section : row.sections)
        ASSERT_NE(shipped.find("[" + section + "]"), std::string::npos) << section;

    Start("full", shipped);
    const Texts full = row.open();
    // With no texts at all, the loop over the texts would have nothing to compare and would pass.
    ASSERT_FALSE(full.empty());
    // The sections reach the dialog: a translation of them changes what it shows.
    Start("translated", WithSections(shipped, row.sections, Mode::kTranslated));
    const Texts translated = row.open();
    ASSERT_EQ(translated.size(), full.size());
    // One differing text is enough here. Without this check, a dialog that never looked at its
    // sections would pass the rest of the test.
    EXPECT_NE(translated, full);
    for (const auto& [mode, how] : {std::pair{"missing", Mode::kMissing}, std::pair{"partial", Mode::kPartial}}) {
        Start(mode, WithSections(shipped, row.sections, how));
        const Texts shown = row.open();
        // An assertion and not an expectation, because the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(shown.size(), full.size()) << mode;
        for (size_t i = 0; i < shown.size(); ++i) {
            // This is checked apart from the equality below: if the full file itself produced a
            // marker, both lists would hold it and compare equal.
            EXPECT_EQ(shown[i].find("not found"), std::string::npos) << mode << ": " << shown[i];
            EXPECT_EQ(shown[i], full[i]) << mode << ", text " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, console_textDialogFallback, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
