// The report view: what the preview shows of an opened template, without a
// window. It keeps the views of the report (the whole report first, then
// one per drill-down), the current page and zoom, and makes a view's pages
// on a worker thread; while it does, the view is busy and the report is
// not touched by anyone else. The window paints the current page of the
// active view and forwards clicks and navigation here; the view tells its
// listener about drills, view changes and finished pages.
#pragma once

#include "console/reports/viewer/view_tabs.h"
#include "outside/reportengine/report_engine.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace reports {

class ReportViewEvents {
public:
    virtual ~ReportViewEvents() = default;
    // A drill is about to open a view (announced before the view change).
    virtual void OnDrill(DrillKind kind, const std::string& subReportName) = 0;
    // A view was added or closed.
    virtual void OnViewChanged() = 0;
    // The active view's pages were made (or its page, zoom or hit changed):
    // the window repaints and reads the page display again.
    virtual void OnDisplayChanged() = 0;
    // Making pages failed: the renderer's description.
    virtual void OnViewFailed(const std::string& description) = 0;
};

class CReportViewControl {
public:
    // post: queues a call to the thread that owns the view (the
    // user-interface thread); the worker reports its end through it.
    using Post = std::function<void(std::function<void()>)>;
    explicit CReportViewControl(Post post);
    // Stops page making and waits for the worker.
    ~CReportViewControl();
    CReportViewControl(const CReportViewControl&) = delete;
    CReportViewControl& operator=(const CReportViewControl&) = delete;

    void SetEvents(ReportViewEvents* events) { m_events = events; }

    // The report shown; forgets every view.
    void SetReportSource(std::shared_ptr<reng::Report> report);
    std::shared_ptr<reng::Report> ReportSource() const { return m_report; }
    // Starts making the whole report's pages.
    void ViewReport();

    bool IsBusy() const { return m_busy.load(); }
    int ViewCount() const { return static_cast<int>(m_views.size()); }
    int ActiveViewNumber() const { return m_active; }  // 1-based; 0 without views
    // Views are numbered from 1.
    void ActivateView(int number);
    // Closes a view other than the first.
    void CloseView(int number);
    // The name of the active view ("Preview" for the whole report); the
    // sub-report it shows, when any, in subReportName.
    std::string GetViewName(std::string& subReportName) const;

    void ShowFirstPage();
    void ShowPreviousPage();
    void ShowNextPage();
    void ShowLastPage();
    // A page number outside the pages goes to the nearest page.
    void ShowNthPage(int page);
    int CurrentPageNumber() const;
    // The last page made so far and whether it is the report's last.
    void GetLastPageNumber(int32_t& lastPage, bool& known) const;

    // 1 page width, 2 whole page, else a percentage.
    void Zoom(int16_t zoom);
    int16_t ZoomLevel() const { return m_zoom; }

    // Looks for the text after the last hit (from the start when it finds
    // nothing further); true and the hit's page shown when found.
    bool SearchForText(const std::string& text);
    // The last hit on the current page, if any (points on the page).
    std::optional<reng::SearchHit> CurrentHit() const;

    // A click on the current page (points on the page): drills into what
    // lies there; false when nothing does.
    bool DrillAt(QPointF point);
    // The active view's groups; empty while busy.
    std::vector<reng::GroupNode> GroupTree() const;

    bool GroupTreeShown() const { return m_groupTree; }
    void SetGroupTreeShown(bool shown) { m_groupTree = shown; }

    // The active view for painting; null while busy or without views.
    reng::View* PaintableView() const;

    // Runs pump until the view is idle (the busy gate).
    void WaitIdle(const std::function<void()>& pump) const;

private:
    struct ViewState {
        std::shared_ptr<reng::View> view;
        int page = 1;
        std::optional<reng::SearchHit> hit;
        std::string subReport;
    };
    void AddView(ViewState state);
    void StartMaking(int number);
    void FinishMaking(std::string failure);
    void JoinWorker();
    ViewState* Active();
    const ViewState* Active() const;
    void Changed();

    Post m_post;
    ReportViewEvents* m_events = nullptr;
    std::shared_ptr<reng::Report> m_report;
    std::vector<ViewState> m_views;
    int m_active = 0;
    int16_t m_zoom = 1;
    bool m_groupTree = false;
    std::atomic<bool> m_busy{false};
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::thread m_worker;
};

}  // namespace reports
