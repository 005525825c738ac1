/*
 * Holds the logic of the report criteria dialogs and turns what the user chose into the output
 * options of a report. One class does the work for them all; the concrete dialogs only hand it a
 * constant layout that says which controls exist and which rule reads them. A dialog is made from
 * a report kind's index or key, Create fills in its texts and starting choices, and
 * GetOutputOptions then reads the state without changing it.
 */
#include "console/reports/page/criteria_dialogs.h"

#include "console/reports/page/criteria_services.h"
#include "console/text/text_lookup.h"
#include "console/text/translate.h"

namespace reports {

namespace {

using criteria_id::kDescription;
using criteria_id::kDescriptionAlt;

// Short names for the rules that several layouts share. The two rules with a single user,
// kAccountByPort and kInvertedRange, are spelled out in their layouts.
constexpr CriteriaRule kRange = CriteriaRule::kMailboxRange;
constexpr CriteriaRule kView = CriteriaRule::kViewOnly;
constexpr CriteriaRule kNone = CriteriaRule::kCleared;

// template, name, report number, description control, view combo, range, rule,
// graph only for entry 1, English description, group-by choice
constexpr CriteriaDialogLayout kMailboxInfo{
    265,
    "IDD_MBX_INFO_REP",
    0,
    kDescription,
    0,
    true,
    kRange,
    false,
    "Lists the settings of each mailbox: its class of service, greetings, notification and transfer options.",
    false};
// Shares report number 1 with kAccountByMailbox. The two are told apart by the kByPort flag, which
// only this layout's rule sets. It has no mailbox range, so the rule always asks for all
// mailboxes.
constexpr CriteriaDialogLayout kAccountByPort{
    271,
    "IDD_ACOUNT_REPORT",
    1,
    kDescription,
    criteria_id::kViewCombo,
    false,
    CriteriaRule::kAccountByPort,
    false,
    "Lists the calls of each port: when they came, how long they lasted and where they went.",
    true};
constexpr CriteriaDialogLayout kAccountByMailbox{
    365,
    "IDD_ACCOUNT_MBX",
    1,
    kDescription,
    criteria_id::kViewCombo,
    true,
    kRange,
    false,
    "Lists the calls of each mailbox: when they came, how long they lasted and where they went.",
    true};
constexpr CriteriaDialogLayout kPortUsage{281,
                                          "IDD_PORT_USAGE_REPORT",
                                          2,
                                          kDescription,
                                          criteria_id::kViewComboPort,
                                          false,
                                          kView,
                                          false,
                                          "Shows how long each port was in use.",
                                          false};
constexpr CriteriaDialogLayout kHddUsage{283,
                                         "IDD_USAGE_HDD_REPORT",
                                         3,
                                         kDescription,
                                         criteria_id::kViewComboHdd,
                                         false,
                                         kView,
                                         false,
                                         "Shows how much of the unit's disk the messages, greetings and prompts use.",
                                         false};
constexpr CriteriaDialogLayout kMailboxUsage{285,
                                             "IDD_USAGE_MAILBOX_REPORT",
                                             4,
                                             kDescription,
                                             criteria_id::kViewCombo,
                                             true,
                                             kRange,
                                             false,
                                             "Shows the messages and calls of each mailbox.",
                                             false};
constexpr CriteriaDialogLayout kFaxCall{287,
                                        "IDD_FAX_CALL_REPORT",
                                        5,
                                        kDescription,
                                        0,
                                        false,
                                        kNone,
                                        false,
                                        "Lists the fax calls the unit received and sent.",
                                        false};
// The only layout that takes the graph for entry 1 alone. It uses the same view combo id as
// kHddUsage, where each entry after the first counts as the graph.
constexpr CriteriaDialogLayout kCallHandling{288,
                                             "IDD_CALL_HANDLING_REPORT",
                                             6,
                                             kDescription,
                                             criteria_id::kViewComboHdd,
                                             false,
                                             kView,
                                             true,
                                             "Shows how the unit handled the calls: answered, transferred, abandoned.",
                                             false};
constexpr CriteriaDialogLayout kCustomService{290,
                                              "IDD_CUSTOM_SERVICE_REPORT",
                                              7,
                                              kDescription,
                                              0,
                                              false,
                                              kNone,
                                              false,
                                              "Shows how often each custom service was used.",
                                              false};
constexpr CriteriaDialogLayout kMessageStatus{291,
                                              "IDD_MESSAGE_STATUS_REPORT",
                                              8,
                                              kDescriptionAlt,
                                              0,
                                              true,
                                              kRange,
                                              false,
                                              "Lists the new and saved messages of each mailbox.",
                                              false};
// The range controls are the same as in the other range layouts, but the rule tests the range
// choice instead of the all-mailboxes choice; see GetOutputOptions.
constexpr CriteriaDialogLayout kSubscriberSetup{
    292,
    "IDD_SUBSCRIBER_SETUP_REPORT",
    9,
    kDescriptionAlt,
    0,
    true,
    CriteriaRule::kInvertedRange,
    false,
    "Shows which subscribers have set up their mailboxes: name, greeting and password.",
    false};
constexpr CriteriaDialogLayout kSecurityInfo{293,
                                             "IDD_SECURITY_INFORMATION_REPORT",
                                             10,
                                             kDescription,
                                             0,
                                             true,
                                             kRange,
                                             false,
                                             "Lists the password settings and the failed log-ins of each mailbox.",
                                             false};
constexpr CriteriaDialogLayout kHourlyStatistics{294,
                                                 "IDD_HOURLY_STATISTICS_REPORT",
                                                 11,
                                                 kDescription,
                                                 0,
                                                 false,
                                                 kNone,
                                                 false,
                                                 "Shows the calls of each hour of the day.",
                                                 false};
constexpr CriteriaDialogLayout kEmailLayout{
    295,  "IDD_EMAIL_REPORT", 12, kDescription, 0, false, kNone, false, "Lists the e-mail notifications the unit sent.",
    false};

// The dialog's description control as its section translates it: the
// section's text for the control, else the English description.
class DescriptionText : public text::DialogAccess {
public:
    // The text starts as the English description, so it is still there when the translation never
    // sets this control.
    DescriptionText(int controlId, const char* english) : text(english), m_controlId(controlId) {}
    void SetCaption(const std::string&) override {}
    bool SetItemText(int32_t controlId, const std::string& value) override {
        // Other controls of the section are turned down with false, so that only the description
        // is picked out of the whole dialog's translation.
        if (controlId != m_controlId) return false;
        text = value;
        return true;
    }
    std::string text;

private:
    int m_controlId;
};

}  // namespace

// Resets only the fields and flag bits that the criteria dialogs decide; other bits in flags keep
// their value. The same object is returned so that calls can be chained.
CReportOutputOptions& ClearOutputOptions(CReportOutputOptions& options) {
    options.firstMailbox = 0;
    options.lastMailbox = 0;
    options.option = 0;
    options.flags &=
        ~(CReportOutputOptions::kAllMailboxes | CReportOutputOptions::kKindOption | CReportOutputOptions::kByPort);
    return options;
}

CReportCriteriaDlg::CReportCriteriaDlg(const CriteriaDialogLayout& layout) : m_layout(layout) {}

CReportCriteriaDlg::~CReportCriteriaDlg() = default;

// The text section is named after the dialog template, for example "DIALOGS.IDD_FAX_CALL_REPORT",
// so renaming a template in a layout also changes where its translation is looked up.
std::string CReportCriteriaDlg::Section() const {
    return std::string("DIALOGS.") + m_layout.templateName;
}

bool CReportCriteriaDlg::Create() {
    // Setting up only once keeps the user's choices when Create is called again, because
    // OnInitDialog would put the view and the mailbox choice back to their starting values.
    if (!m_created) {
        m_created = true;
        OnInitDialog();
    }
    return true;
}

void CReportCriteriaDlg::OnInitDialog() {
    DescriptionText description(m_layout.descriptionId, m_layout.description);
    text::TranslateDialog(description, Section());
    m_description = description.text;
    // A view combo id of 0 means that the dialog has no view choice; the entry list then stays
    // empty. Starting at entry 0 means no graph under either reading of the selection.
    if (m_layout.viewComboId != 0) {
        m_viewEntries = ViewModeTexts();
        m_viewSelection = 0;
    }
    if (m_layout.mailboxRange) ChooseAllMailboxes(true);
}

// Answers from the layout alone, so it works before Create. The view label comes and goes with the
// view combo, and the four mailbox controls exist together or not at all.
bool CReportCriteriaDlg::HasControl(int id) const {
    if (id == m_layout.descriptionId) return true;
    if (m_layout.viewComboId != 0 && (id == m_layout.viewComboId || id == criteria_id::kViewLabel)) return true;
    if (m_layout.groupByCombo && id == criteria_id::kGroupBy) return true;
    if (m_layout.mailboxRange)
        return id == criteria_id::kAllMailboxes || id == criteria_id::kRange || id == criteria_id::kFirstMailbox ||
               id == criteria_id::kLastMailbox;
    return false;
}

// An index outside the entries becomes -1, no selection, which GetOutputOptions reads as no graph.
// While the entry list is empty, as in a dialog without a view combo, this holds for any index.
void CReportCriteriaDlg::SetViewSelection(int index) {
    m_viewSelection = index >= 0 && index < static_cast<int>(m_viewEntries.size()) ? index : -1;
}

// Sets the two choices as opposites, like a pair of radio buttons. Dialogs without a range ignore
// the call, so their state stays untouched.
void CReportCriteriaDlg::ChooseAllMailboxes(bool all) {
    if (!m_layout.mailboxRange) return;
    m_all = all;
    m_range = !all;
}

// Starts from cleared options, lets the layout's rule decide the mailboxes, then adds the graph
// flag from the view combo. With all mailboxes chosen, both mailbox numbers stay 0 and the flag
// alone carries the choice, so whatever is typed in the number fields is not read.
CReportOutputOptions CReportCriteriaDlg::GetOutputOptions() const {
    CReportOutputOptions options;
    ClearOutputOptions(options);
    auto readRange = [&] {
        options.firstMailbox = ReadMailboxNumber(m_first);
        options.lastMailbox = ReadMailboxNumber(m_last);
    };
    switch (m_layout.rule) {
        case CriteriaRule::kCleared:
            // Leaves before the view combo is looked at, so a layout with this rule can never set
            // kKindOption, even if it is given a combo.
            return options;
        case CriteriaRule::kMailboxRange:
            if (m_all)
                options.flags |= CReportOutputOptions::kAllMailboxes;
            else
                readRange();
            break;
        // Differs from kMailboxRange only when neither or both choices are set: with neither, this
        // rule takes all mailboxes while kMailboxRange reads the numbers. After ChooseAllMailboxes
        // the two rules give the same result.
        case CriteriaRule::kInvertedRange:
            if (m_range)
                readRange();
            else
                options.flags |= CReportOutputOptions::kAllMailboxes;
            break;
        case CriteriaRule::kAccountByPort:
            options.flags |= CReportOutputOptions::kAllMailboxes | CReportOutputOptions::kByPort;
            break;
        case CriteriaRule::kViewOnly:
            break;
    }
    if (m_layout.viewComboId != 0) {
        // With entry 2 selected, kHddUsage sets the flag and kCallHandling does not; entry 1 sets
        // it for both, and entries 0 and -1 for neither.
        const bool graph = m_layout.graphOnlyForSecond ? m_viewSelection == 1 : m_viewSelection > 0;
        if (graph) options.flags |= CReportOutputOptions::kKindOption;
    }
    return options;
}

// Keys are compared as whole strings, so "9", "90", "91" and "92" are separate kinds. An unknown
// key gives null, which the caller has to check.
std::unique_ptr<CReportCriteriaDlg> MakeCriteriaDialogForKey(const std::string& key, int sameKeyBefore) {
    if (key == "1") return std::make_unique<CMailboxInfoReportDlg>();
    if (key == "2") return std::make_unique<CAccountReportDlg>();
    if (key == "21") return std::make_unique<CAccountMbxReportDlg>();
    if (key == "3") return std::make_unique<CPortUsageReportDlg>();
    if (key == "4") return std::make_unique<CHddUsageReportDlg>();
    if (key == "5") return std::make_unique<CUsageMailboxReportDlg>();
    if (key == "6") return std::make_unique<CFaxCallReportDlg>();
    if (key == "7") return std::make_unique<CCallHandlingReportDlg>();
    if (key == "8") return std::make_unique<CCustomServiceReportDlg>();
    // Two kinds share key "9", and only their order tells them apart: the first in the list is the
    // subscriber setup, a later one the message status. sameKeyBefore carries that position and
    // has no effect for other keys.
    if (key == "9") {
        if (sameKeyBefore == 0) return std::make_unique<CSubscriberSetupReportDlg>();
        return std::make_unique<CMessageStatusReportDlg>();
    }
    if (key == "90") return std::make_unique<CSecurityInfoReportDlg>();
    if (key == "91") return std::make_unique<CHourlyStatisticsReportDlg>();
    if (key == "92") return std::make_unique<CEmailReportDlg>();
    return nullptr;
}

// Asks the kind itself for a dialog first and falls back to the key table only when it gives none.
// The result is null when the index lies past the end of the kind list or the key is unknown.
std::unique_ptr<CriteriaDialog> MakeKindCriteriaDialog(int32_t kindIndex) {
    std::unique_ptr<CriteriaDialog> dialog = CReportKindRef(kindIndex).CreateDialog();
    if (dialog) return dialog;
    const CReportKind* kind = CReportKind::Head();
    for (int32_t i = 0; kind && i < kindIndex; ++i) kind = kind->Next();
    if (!kind) return nullptr;
    // Counts the earlier kinds with the same key. With keys "1", "9", "5", "9", index 1 counts 0
    // and gets the subscriber setup dialog, while index 3 counts 1 and gets the message status
    // dialog. Changing the order in which kinds are linked can therefore swap these two dialogs.
    int before = 0;
    // Wrapping one key in std::string makes this compare the characters; two bare char pointers
    // would compare addresses.
    for (const CReportKind* k = CReportKind::Head(); k && k != kind; k = k->Next())
        if (std::string(k->Key()) == kind->Key()) ++before;
    return MakeCriteriaDialogForKey(kind->Key(), before);
}

// The constructors only choose a layout. A further dialog needs a layout above, a constructor like
// these and, unless its kind creates the dialog itself, a key in MakeCriteriaDialogForKey.
CMailboxInfoReportDlg::CMailboxInfoReportDlg() : CReportCriteriaDlg(kMailboxInfo) {}
CAccountReportDlg::CAccountReportDlg() : CReportCriteriaDlg(kAccountByPort) {}
CAccountMbxReportDlg::CAccountMbxReportDlg() : CReportCriteriaDlg(kAccountByMailbox) {}
CPortUsageReportDlg::CPortUsageReportDlg() : CReportCriteriaDlg(kPortUsage) {}
CHddUsageReportDlg::CHddUsageReportDlg() : CReportCriteriaDlg(kHddUsage) {}
CUsageMailboxReportDlg::CUsageMailboxReportDlg() : CReportCriteriaDlg(kMailboxUsage) {}
CFaxCallReportDlg::CFaxCallReportDlg() : CReportCriteriaDlg(kFaxCall) {}
CCallHandlingReportDlg::CCallHandlingReportDlg() : CReportCriteriaDlg(kCallHandling) {}
CCustomServiceReportDlg::CCustomServiceReportDlg() : CReportCriteriaDlg(kCustomService) {}
CMessageStatusReportDlg::CMessageStatusReportDlg() : CReportCriteriaDlg(kMessageStatus) {}
CSubscriberSetupReportDlg::CSubscriberSetupReportDlg() : CReportCriteriaDlg(kSubscriberSetup) {}
CSecurityInfoReportDlg::CSecurityInfoReportDlg() : CReportCriteriaDlg(kSecurityInfo) {}
CHourlyStatisticsReportDlg::CHourlyStatisticsReportDlg() : CReportCriteriaDlg(kHourlyStatistics) {}
CEmailReportDlg::CEmailReportDlg() : CReportCriteriaDlg(kEmailLayout) {}

}  // namespace reports
