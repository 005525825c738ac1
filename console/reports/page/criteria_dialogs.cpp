#include "console/reports/page/criteria_dialogs.h"

#include "console/reports/page/criteria_services.h"
#include "console/text/text_lookup.h"

namespace reports {

namespace {

using criteria_id::kDescription;
using criteria_id::kDescriptionAlt;

constexpr CriteriaRule kRange = CriteriaRule::kMailboxRange;
constexpr CriteriaRule kView = CriteriaRule::kViewOnly;
constexpr CriteriaRule kNone = CriteriaRule::kCleared;

// template, name, report number, description, view combo, range, rule,
// graph only for entry 1, own description key, group-by choice
constexpr CriteriaDialogLayout kMailboxInfo{265,  "IDD_MBX_INFO_REP", 0, kDescription, 0, true, kRange, false, nullptr,
                                            false};
constexpr CriteriaDialogLayout kAccountByPort{
    271,   "IDD_ACOUNT_REPORT",          1,     kDescription, criteria_id::kViewCombo,
    false, CriteriaRule::kAccountByPort, false, nullptr,      true};
constexpr CriteriaDialogLayout kAccountByMailbox{
    365, "IDD_ACCOUNT_MBX", 1, kDescription, criteria_id::kViewCombo, true, kRange, false, nullptr, true};
constexpr CriteriaDialogLayout kPortUsage{
    281, "IDD_PORT_USAGE_REPORT", 2, kDescription, criteria_id::kViewComboPort, false, kView, false, nullptr, false};
constexpr CriteriaDialogLayout kHddUsage{
    283,   "IDD_USAGE_HDD_REPORT",   3,    kDescription, criteria_id::kViewComboHdd, false, kView,
    false, "IDC_STATIC_DESCRIPTION", false};
constexpr CriteriaDialogLayout kMailboxUsage{
    285, "IDD_USAGE_MAILBOX_REPORT", 4, kDescription, criteria_id::kViewCombo, true, kRange, false, nullptr, false};
constexpr CriteriaDialogLayout kFaxCall{287,  "IDD_FAX_CALL_REPORT", 5, kDescription, 0, false, kNone, false, nullptr,
                                        false};
constexpr CriteriaDialogLayout kCallHandling{
    288, "IDD_CALL_HANDLING_REPORT", 6, kDescription, criteria_id::kViewComboHdd, false, kView, true, nullptr, false};
constexpr CriteriaDialogLayout kCustomService{
    290, "IDD_CUSTOM_SERVICE_REPORT", 7, kDescription, 0, false, kNone, false, nullptr, false};
constexpr CriteriaDialogLayout kMessageStatus{
    291, "IDD_MESSAGE_STATUS_REPORT", 8, kDescriptionAlt, 0, true, kRange, false, nullptr, false};
constexpr CriteriaDialogLayout kSubscriberSetup{292,  "IDD_SUBSCRIBER_SETUP_REPORT", 9,     kDescriptionAlt,   0,
                                                true, CriteriaRule::kInvertedRange,  false, "IDC_DESCRIPTION", false};
constexpr CriteriaDialogLayout kSecurityInfo{
    293, "IDD_SECURITY_INFORMATION_REPORT", 10, kDescription, 0, true, kRange, false, nullptr, false};
constexpr CriteriaDialogLayout kHourlyStatistics{
    294, "IDD_HOURLY_STATISTICS_REPORT", 11, kDescription, 0, false, kNone, false, nullptr, false};
constexpr CriteriaDialogLayout kEmailLayout{295,  "IDD_EMAIL_REPORT", 12, kDescription, 0, false, kNone, false, nullptr,
                                            false};

}  // namespace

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

std::string CReportCriteriaDlg::Section() const {
    return std::string("DIALOGS.") + m_layout.templateName;
}

bool CReportCriteriaDlg::Create() {
    if (!m_created) {
        m_created = true;
        OnInitDialog();
    }
    return true;
}

void CReportCriteriaDlg::OnInitDialog() {
    const std::string section = Section();
    m_description = text::GetSectionText(section, std::to_string(m_layout.descriptionId));
    if (m_layout.viewComboId != 0) {
        m_viewEntries = ViewModeTexts();
        m_viewSelection = 0;
    }
    if (m_layout.mailboxRange) ChooseAllMailboxes(true);
    if (m_layout.descriptionKey) m_description = text::GetSectionText(section, m_layout.descriptionKey);
}

bool CReportCriteriaDlg::HasControl(int id) const {
    if (id == m_layout.descriptionId) return true;
    if (m_layout.viewComboId != 0 && (id == m_layout.viewComboId || id == criteria_id::kViewLabel)) return true;
    if (m_layout.groupByCombo && id == criteria_id::kGroupBy) return true;
    if (m_layout.mailboxRange)
        return id == criteria_id::kAllMailboxes || id == criteria_id::kRange || id == criteria_id::kFirstMailbox ||
               id == criteria_id::kLastMailbox;
    return false;
}

void CReportCriteriaDlg::SetViewSelection(int index) {
    m_viewSelection = index >= 0 && index < static_cast<int>(m_viewEntries.size()) ? index : -1;
}

void CReportCriteriaDlg::ChooseAllMailboxes(bool all) {
    if (!m_layout.mailboxRange) return;
    m_all = all;
    m_range = !all;
}

CReportOutputOptions CReportCriteriaDlg::GetOutputOptions() const {
    CReportOutputOptions options;
    ClearOutputOptions(options);
    auto readRange = [&] {
        options.firstMailbox = ReadMailboxNumber(m_first);
        options.lastMailbox = ReadMailboxNumber(m_last);
    };
    switch (m_layout.rule) {
        case CriteriaRule::kCleared:
            return options;
        case CriteriaRule::kMailboxRange:
            if (m_all)
                options.flags |= CReportOutputOptions::kAllMailboxes;
            else
                readRange();
            break;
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
        const bool graph = m_layout.graphOnlyForSecond ? m_viewSelection == 1 : m_viewSelection > 0;
        if (graph) options.flags |= CReportOutputOptions::kKindOption;
    }
    return options;
}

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
    if (key == "9") {
        if (sameKeyBefore == 0) return std::make_unique<CSubscriberSetupReportDlg>();
        return std::make_unique<CMessageStatusReportDlg>();
    }
    if (key == "90") return std::make_unique<CSecurityInfoReportDlg>();
    if (key == "91") return std::make_unique<CHourlyStatisticsReportDlg>();
    if (key == "92") return std::make_unique<CEmailReportDlg>();
    return nullptr;
}

std::unique_ptr<CriteriaDialog> MakeKindCriteriaDialog(int32_t kindIndex) {
    std::unique_ptr<CriteriaDialog> dialog = CReportKindRef(kindIndex).CreateDialog();
    if (dialog) return dialog;
    const CReportKind* kind = CReportKind::Head();
    for (int32_t i = 0; kind && i < kindIndex; ++i) kind = kind->Next();
    if (!kind) return nullptr;
    int before = 0;
    for (const CReportKind* k = CReportKind::Head(); k && k != kind; k = k->Next())
        if (std::string(k->Key()) == kind->Key()) ++before;
    return MakeCriteriaDialogForKey(kind->Key(), before);
}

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
