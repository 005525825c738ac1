// The criteria dialogs of the report kinds, without their windows: one per
// kind, all of one base. The Reports tab keeps a kind's dialog for the life
// of the tab, shows it while the kind is selected and, when the user makes
// the report, asks it for the criteria record the kind's report is made from.
//
// What a dialog shows and how it fills the record is fixed by its layout:
// the view choice (table or graph) and the mailbox range (all mailboxes, or
// a first and last mailbox typed into two fields). The widget that shows a
// dialog reads the layout and writes the user's choices back here.
#pragma once

#include "console/reports/report_kinds.h"

#include <cstdint>
#include <memory>
#include <string>

namespace reports {

// Control ids of the criteria dialogs.
namespace criteria_id {
constexpr int kDescription = 1278;
constexpr int kDescriptionAlt = 1142;  // message status and subscriber setup
constexpr int kViewLabel = 1095;
constexpr int kViewCombo = 1094;
constexpr int kViewComboPort = 1329;
constexpr int kViewComboHdd = 1334;
constexpr int kAllMailboxes = 1289;
constexpr int kRange = 1290;
constexpr int kFirstMailbox = 1280;
constexpr int kLastMailbox = 1282;
constexpr int kGroupBy = 1381;  // hidden in the call account dialogs
}  // namespace criteria_id

// How a dialog fills its criteria record.
enum class CriteriaRule {
    kCleared,        // nothing: a cleared record
    kMailboxRange,   // bit 0 when all mailboxes is chosen, else first and last
    kInvertedRange,  // the same, asked the other way round (range chosen: read)
    kAccountByPort,  // bits 0 and 2 always; first and last 0
    kViewOnly,       // only the view bit
};

struct CriteriaDialogLayout {
    uint32_t templateId;
    const char* templateName;  // "IDD_MBX_INFO_REP": its texts' section is "DIALOGS." + this
    int32_t reportNumber;      // the report type number of the kind
    int descriptionId;         // 1278 or 1142
    int viewComboId;           // 0: no view choice
    bool mailboxRange;         // the all-mailboxes and range choices with their fields
    CriteriaRule rule;
    bool graphOnlyForSecond;     // the view bit for entry 1 only (else for any entry above 0)
    const char* description;     // the English description, shown when the section has none
    bool groupByCombo;           // has the hidden group-by choice (1381)
};

class CReportCriteriaDlg : public CriteriaDialog {
public:
    explicit CReportCriteriaDlg(const CriteriaDialogLayout& layout);
    ~CReportCriteriaDlg() override;

    const CriteriaDialogLayout& Layout() const { return m_layout; }
    uint32_t TemplateId() const { return m_layout.templateId; }
    int32_t ReportNumber() const { return m_layout.reportNumber; }
    std::string Section() const;

    // The window exists (Create) and is shown or hidden by the Reports tab.
    // Create runs the initialisation once; true.
    bool Create();
    bool IsCreated() const { return m_created; }
    void Show(bool show) { m_visible = show && m_created; }
    bool IsVisible() const { return m_visible; }
    // Whether the dialog has a control of this id.
    bool HasControl(int id) const;

    // The translated description.
    const std::string& Description() const { return m_description; }
    // The view choice: its entries and the selected one (-1: none).
    const std::vector<std::string>& ViewEntries() const { return m_viewEntries; }
    int ViewSelection() const { return m_viewSelection; }
    void SetViewSelection(int index);
    // The two auto radio buttons: choosing one clears the other.
    bool AllMailboxesChosen() const { return m_all; }
    bool RangeChosen() const { return m_range; }
    void ChooseAllMailboxes(bool all);
    const std::string& FirstText() const { return m_first; }
    const std::string& LastText() const { return m_last; }
    void SetFirstText(std::string text) { m_first = std::move(text); }
    void SetLastText(std::string text) { m_last = std::move(text); }
    // The hidden group-by choice: no code fills it, so nothing is selected.
    int GroupBySelection() const { return -1; }

    // The criteria record; throws radurad::Exception when a range field
    // does not read as a mailbox number.
    virtual CReportOutputOptions GetOutputOptions() const;

protected:
    virtual void OnInitDialog();

private:
    CriteriaDialogLayout m_layout;
    bool m_created = false;
    bool m_visible = false;
    std::string m_description;
    std::vector<std::string> m_viewEntries;
    int m_viewSelection = -1;
    bool m_all = false;
    bool m_range = false;
    std::string m_first;
    std::string m_last;
};

// A record with the three words 0 and bits 0 to 2 clear; other bits kept.
CReportOutputOptions& ClearOutputOptions(CReportOutputOptions& options);

// The dialogs, in the order of their kinds' keys.
#define VP_CRITERIA_DIALOG(Name)             \
    class Name : public CReportCriteriaDlg { \
    public:                                  \
        Name();                              \
    };
VP_CRITERIA_DIALOG(CMailboxInfoReportDlg)       // "1"
VP_CRITERIA_DIALOG(CAccountReportDlg)           // "2": call account by port
VP_CRITERIA_DIALOG(CAccountMbxReportDlg)        // "21": call account by mailbox
VP_CRITERIA_DIALOG(CPortUsageReportDlg)         // "3"
VP_CRITERIA_DIALOG(CHddUsageReportDlg)          // "4"
VP_CRITERIA_DIALOG(CUsageMailboxReportDlg)      // "5"
VP_CRITERIA_DIALOG(CFaxCallReportDlg)           // "6"
VP_CRITERIA_DIALOG(CCallHandlingReportDlg)      // "7"
VP_CRITERIA_DIALOG(CCustomServiceReportDlg)     // "8"
VP_CRITERIA_DIALOG(CMessageStatusReportDlg)     // "9" (message status)
VP_CRITERIA_DIALOG(CSubscriberSetupReportDlg)   // "9" (subscriber setup)
VP_CRITERIA_DIALOG(CSecurityInfoReportDlg)      // "90"
VP_CRITERIA_DIALOG(CHourlyStatisticsReportDlg)  // "91"
VP_CRITERIA_DIALOG(CEmailReportDlg)             // "92"
#undef VP_CRITERIA_DIALOG

// The criteria dialog of a kind whose registration gave no dialog factory,
// chosen by the kind's key; `sameKeyBefore` counts the kinds of the same key
// before it in the list (of the two kinds with key "9" the first registered
// is the subscriber setup, the second the message status). Null for a key
// without a dialog.
std::unique_ptr<CReportCriteriaDlg> MakeCriteriaDialogForKey(const std::string& key, int sameKeyBefore);
// A kind's criteria dialog: the one its factory makes, else the one of its key.
std::unique_ptr<CriteriaDialog> MakeKindCriteriaDialog(int32_t kindIndex);

// The dialog factory a kind registers: makes a new dialog of class D.
template <class D>
DialogFactory CriteriaDialogFactory() {
    return [] { return std::unique_ptr<CriteriaDialog>(std::make_unique<D>()); };
}

}  // namespace reports
