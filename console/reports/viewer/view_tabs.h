// The preview's view tabs: one tab per view of the report view (tab i is
// view i + 1), named after what a drill-down opened. The view raises a
// drill event before it opens the new view; the view change that follows
// names and selects the tab. Also the group-tree flags, one per view.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace reports {

// What the logic needs of the tab control and of the report view.
class ViewTabHost {
public:
    virtual ~ViewTabHost() = default;
    virtual int TabCount() const = 0;
    virtual void InsertTab(int index, const std::string& title) = 0;
    // An index that names no tab leaves the selection as it is.
    virtual void SelectTab(int index) = 0;
    // The number of views the report view holds.
    virtual int ViewCount() const = 0;
    // The name of the sub-report the newest view shows ("Preview" for the
    // main report).
    virtual std::string ViewName() const = 0;
};

// The drills the report view announces before it opens a view.
enum class DrillKind { SubReport, Group, Graph, Detail };

class CViewTabs {
public:
    explicit CViewTabs(ViewTabHost& host) : m_host(host) {}

    // A drill event: the next view change names its tab after it.
    void OnDrill(DrillKind kind, const std::string& subReportName = std::string());
    // The report view changed its view (a new one, or one closed/activated).
    void OnViewChanged();
    bool Pending(DrillKind kind) const { return m_pending[static_cast<int>(kind)] != 0; }
    const std::string& SubReportName() const { return m_subReport; }

    // The tab title of a sub-report reached by a drill (exact name), or of
    // a new view without a drill (the name contains the row's text); empty
    // when no row matches.
    static std::string DrillTitle(const std::string& subReportName);
    static std::string ViewTitle(const std::string& viewName);

private:
    ViewTabHost& m_host;
    int32_t m_pending[4] = {};
    std::string m_subReport;
};

// One group-tree flag per view (true: the group tree is shown). A new view
// starts as the first view is at that moment; the first starts hidden.
class CGroupTreeFlags {
public:
    void OnInsert(int index);
    void OnDelete(int index);
    void OnDeleteAll() { m_flags.clear(); }
    bool Has(int index) const { return index >= 0 && index < Count(); }
    // False for a view without a flag.
    bool Get(int index) const { return Has(index) && m_flags[static_cast<size_t>(index)]; }
    void Set(int index, bool on);
    int Count() const { return static_cast<int>(m_flags.size()); }

private:
    std::vector<bool> m_flags;
};

}  // namespace reports
