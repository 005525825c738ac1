/*
 * Keeps the preview's tabs in step with the views of the report view. A drill first leaves a
 * pending mark for its kind, and the view change that follows uses up one mark to choose the new
 * tab's title; a view that opens without a drill is titled from its own name instead. Sub-report
 * and view names are turned into translated titles through two fixed tables. The group-tree flags
 * are a separate list that the tab logic does not touch, so their owner has to report inserted and
 * deleted views to it.
 */
#include "console/reports/viewer/view_tabs.h"

#include "console/text/text_lookup.h"

namespace reports {

namespace {

// The name is matched against a report or view name; key and section locate the translated title,
// and the lookup takes them in the opposite order, section first.
struct TitleRow {
    const char* name;
    const char* key;
    const char* section;
};

constexpr char kReports[] = "REPORTS";
constexpr char kCustom[] = "REPORTS.CustomServiceReport";

// Sub-reports reached by a drill, by exact name.
constexpr TitleRow kDrillTitles[] = {
    {"NotificationSchedule", "IDNotifSchedule", kReports},
    {"DistributionList", "IDDistribList", kReports},
    {"EmailSchedule", "IDEmailSchedule", kReports},
    {"PersonalCustomService", "IDPersCustServ", kReports},
    {"SubscriberAccessTime", "IDSubscriberAccTime", kReports},
    {"Graphs", "IDViewAsGraph", kReports},
    {"Ougoing Calls Graphs", "IDViewAsGraph", kReports},
    {"NewMessages", "IDNewMsg", "REPORTS.MessageStatusReport"},
    {"SavedMessages", "IDSaved", "REPORTS.MessageStatusReport"},
    {"MenuTransfControl", "IDCstmTrfMn", kCustom},
    {"PasswordControl", "IDCstmPass", kCustom},
    {"DayControl", "IDCstmDay", kCustom},
    {"DateControl", "IDCstmDate", kCustom},
    {"TimeControl", "IDCstmTime", kCustom},
};

// New views without a drill, by a text the view's name contains, in order.
constexpr TitleRow kViewTitles[] = {
    {"Notification Schedule", "IDNotifSchedule", kReports},
    {"DistributionList", "IDDistribList", kReports},
    {"EmailSchedule", "IDEmailSchedule", kReports},
    {"PersonalCustomService", "IDPersCustServ", kReports},
    {"MenuTransfControl", "IDCstmTrfMn", kCustom},
    {"PasswordControl", "IDCstmPass", kCustom},
    {"DateControl", "IDCstmDate", kCustom},
    {"TimeControl", "IDCstmTime", kCustom},
};

// A tab title shows '&' as a mnemonic marker unless it is doubled.
std::string DoubleAmpersands(const std::string& text) {
    // Each '&' is doubled without regard to its neighbours: "A & B" becomes "A && B", but text
    // already doubled would end up with four.
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

}  // namespace

std::string CViewTabs::DrillTitle(const std::string& subReportName) {
    for (const TitleRow& row : kDrillTitles) {
        if (subReportName != row.name) continue;
        std::string title = text::GetSectionText(row.section, row.key);
        if (std::string_view(row.name) == "MenuTransfControl") title = DoubleAmpersands(title);
        return title;
    }
    return {};
}

std::string CViewTabs::ViewTitle(const std::string& viewName) {
    // The first row contained in the name wins, so "DateControl 2" gets the DateControl title;
    // letter case counts.
    for (const TitleRow& row : kViewTitles) {
        if (viewName.find(row.name) != std::string::npos) return text::GetSectionText(row.section, row.key);
    }
    return {};
}

void CViewTabs::OnDrill(DrillKind kind, const std::string& subReportName) {
    // Other kinds leave the stored name alone, as their titles do not depend on it.
    if (kind == DrillKind::SubReport) m_subReport = subReportName;
    m_pending[static_cast<int>(kind)] = 1;
}

void CViewTabs::OnViewChanged() {
    const int n = m_host.TabCount();
    const int v = m_host.ViewCount();
    // The first pending drill names the new view's tab.
    for (DrillKind kind : {DrillKind::SubReport, DrillKind::Group, DrillKind::Graph, DrillKind::Detail}) {
        int32_t& pending = m_pending[static_cast<int>(kind)];
        if (!pending) continue;
        // One change uses up one mark, even if no tab is added; further marks wait for later
        // changes, in the order of the list above.
        pending = 0;
        // No view lacks a tab, so the newest view's tab is selected: 2 views and 3 tabs select tab
        // 1.
        if (v <= n) {
            m_host.SelectTab(v - 1);
            return;
        }
        std::string title;
        switch (kind) {
            case DrillKind::SubReport:
                title = DrillTitle(m_subReport);
                break;
            case DrillKind::Group:
                title = text::GetSectionText(kReports, "IDReportGroup");
                break;
            case DrillKind::Graph:
                title = "Graph";
                break;
            case DrillKind::Detail:
                title = "Detail";
                break;
        }
        // Without a title no tab is added, and selecting index n then names no tab and leaves the
        // selection alone.
        if (!title.empty()) m_host.InsertTab(n, title);
        m_host.SelectTab(n);
        return;
    }
    if (v <= n) {
        m_host.SelectTab(v - 1);
        return;
    }
    const std::string name = m_host.ViewName();
    if (name.empty() || name == "Preview") return;
    const std::string title = ViewTitle(name);
    if (!title.empty()) m_host.InsertTab(n, title);
    m_host.SelectTab(n);
}

void CGroupTreeFlags::OnInsert(int index) {
    if (index < 0) index = 0;
    if (index > Count()) index = Count();
    // With flags {true, false}, an insert at 5 is clamped to 2 and copies the first flag, giving
    // {true, false, true}. An insert at 0 starts hidden even when other flags exist.
    const bool flag = index < 1 ? false : Get(0);
    m_flags.insert(m_flags.begin() + index, flag);
}

void CGroupTreeFlags::OnDelete(int index) {
    if (Has(index)) m_flags.erase(m_flags.begin() + index);
}

void CGroupTreeFlags::Set(int index, bool on) {
    if (Has(index)) m_flags[static_cast<size_t>(index)] = on;
}

}  // namespace reports
