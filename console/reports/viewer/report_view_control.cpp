/*
 * Formats the pages of a report's views on a worker thread and lets one view at a time be paged,
 * searched, drilled into and painted. ViewReport and DrillAt add a view and start the worker; its
 * end comes back through m_post to FinishMaking, which drops the busy flag and tells m_events.
 * While busy, the paging, search, drill and view-switching calls do nothing, so the view being
 * formatted is not read meanwhile. Views are numbered from 1, the report's main view first, and
 * m_active 0 means none.
 */
#include "console/reports/viewer/report_view_control.h"

#include "outside/reportengine/report_engine.h"
#include "platform/messages.h"

#include <algorithm>
#include <chrono>

namespace reports {

CReportViewControl::CReportViewControl(Post post) : m_post(std::move(post)) {}

// The flag must be set before the join, or the join would last until every page is made.
CReportViewControl::~CReportViewControl() {
    m_stop->store(true);
    JoinWorker();
}

void CReportViewControl::JoinWorker() {
    if (!m_worker.joinable()) return;
    // The page-making thread may be asking this thread for the unit's date
    // format (a date field's text): while it ends, its asks are answered at
    // once instead of waiting for this thread, which waits for it.
    const platform::JoinScope joining(m_worker.get_id());
    m_worker.join();
}

// Replaces the report and drops all views. The worker is stopped and joined before the views go. A
// stopped worker posts no end, so the busy flag is cleared here rather than in FinishMaking.
void CReportViewControl::SetReportSource(std::shared_ptr<reng::Report> report) {
    m_stop->store(true);
    JoinWorker();
    m_busy.store(false);
    m_views.clear();
    m_active = 0;
    m_report = std::move(report);
}

void CReportViewControl::ViewReport() {
    if (!m_report || IsBusy()) return;
    m_views.clear();
    ViewState main;
    // The main view lives as long as the report; the pointer shares its count.
    main.view = std::shared_ptr<reng::View>(m_report, &m_report->MainView());
    AddView(std::move(main));
    m_active = 1;
    StartMaking(1);
}

void CReportViewControl::AddView(ViewState state) {
    m_views.push_back(std::move(state));
}

// Formats view number, which must lie in 1..ViewCount(); it is not checked here. The former thread
// is joined first, because assigning to a std::thread that is still joinable ends the program.
void CReportViewControl::StartMaking(int number) {
    JoinWorker();
    std::shared_ptr<reng::View> view = m_views[static_cast<size_t>(number - 1)].view;
    // A new flag for each run: the old one may still be true from SetReportSource and would end
    // this run at once. The worker holds its own copy of the pointer.
    m_stop = std::make_shared<std::atomic<bool>>(false);
    m_busy.store(true);
    std::weak_ptr<int> alive = m_alive;
    m_worker = std::thread([this, view, stop = m_stop, post = m_post, alive] {
        std::string failure;
        try {
            view->FormatPages([stop](int, std::int64_t, std::int64_t) { return !stop->load(); });
        } catch (const std::exception& e) {
            failure = e.what();
            // FinishMaking takes an empty text as success, so an exception without a text still
            // needs one.
            if (failure.empty()) failure = "?";
        }
        // The end is handled on the view's own thread, unless the view has
        // gone since (its destructor joined this thread).
        if (!stop->load() && post) {
            post([this, alive, failure] {
                if (alive.lock()) FinishMaking(failure);
            });
        }
    });
}

// Runs through m_post when the worker has ended by itself. A failure is reported, yet the pages
// made so far stay viewable.
void CReportViewControl::FinishMaking(std::string failure) {
    JoinWorker();
    // Must come before GetLastPageNumber, which leaves its results untouched while busy; the page
    // would then be clamped to 1.
    m_busy.store(false);
    if (ViewState* state = Active()) {
        int32_t last = 1;
        bool known = false;
        GetLastPageNumber(last, known);
        state->page = std::clamp(state->page, 1, std::max(1, static_cast<int>(last)));
    }
    if (!failure.empty() && m_events) m_events->OnViewFailed(failure);
    Changed();
}

CReportViewControl::ViewState* CReportViewControl::Active() {
    if (m_active < 1 || m_active > ViewCount()) return nullptr;
    return &m_views[static_cast<size_t>(m_active - 1)];
}

const CReportViewControl::ViewState* CReportViewControl::Active() const {
    if (m_active < 1 || m_active > ViewCount()) return nullptr;
    return &m_views[static_cast<size_t>(m_active - 1)];
}

void CReportViewControl::Changed() {
    if (m_events) m_events->OnDisplayChanged();
}

void CReportViewControl::ActivateView(int number) {
    if (IsBusy() || number < 1 || number > ViewCount()) return;
    m_active = number;
    Changed();
}

// The main view, number 1, cannot be closed.
void CReportViewControl::CloseView(int number) {
    if (IsBusy() || number <= 1 || number > ViewCount()) return;
    m_views.erase(m_views.begin() + (number - 1));
    // Views behind the closed one move down by one. With view 3 active, closing 2 makes it number
    // 2, still the same view; closing 3 itself activates view 2.
    if (m_active >= number) --m_active;
    if (m_events) m_events->OnViewChanged();
    Changed();
}

std::string CReportViewControl::GetViewName(std::string& subReportName) const {
    subReportName.clear();
    const ViewState* state = Active();
    if (!state || IsBusy()) return {};
    subReportName = state->view->Name();
    return subReportName;
}

void CReportViewControl::ShowFirstPage() {
    ShowNthPage(1);
}

void CReportViewControl::ShowPreviousPage() {
    ShowNthPage(CurrentPageNumber() - 1);
}

void CReportViewControl::ShowNextPage() {
    ShowNthPage(CurrentPageNumber() + 1);
}

void CReportViewControl::ShowLastPage() {
    int32_t last = 1;
    bool known = false;
    GetLastPageNumber(last, known);
    ShowNthPage(last);
}

// Clamps the page to the known range: with 5 pages, 0 gives 1 and 9 gives 5. Nothing is announced
// when the page stays the same, so paging past either end causes no repaint.
void CReportViewControl::ShowNthPage(int page) {
    ViewState* state = Active();
    if (!state || IsBusy()) return;
    int32_t last = 1;
    bool known = false;
    GetLastPageNumber(last, known);
    const int target = std::clamp(page, 1, std::max(1, static_cast<int>(last)));
    if (target == state->page) return;
    state->page = target;
    Changed();
}

int CReportViewControl::CurrentPageNumber() const {
    const ViewState* state = Active();
    return state ? state->page : 0;
}

// Leaves both results as they were when there is no active view or it is busy, so callers set them
// beforehand. A view without pages counts as one page.
void CReportViewControl::GetLastPageNumber(int32_t& lastPage, bool& known) const {
    const ViewState* state = Active();
    if (!state || IsBusy()) return;
    lastPage = std::max(1, state->view->PageCount());
    known = state->view->LastPageKnown();
}

void CReportViewControl::Zoom(int16_t zoom) {
    if (zoom <= 0) return;
    m_zoom = zoom;
    Changed();
}

// Searches on from the view's last hit, even when the text differs from the one before. A failed
// search keeps the old hit and page.
bool CReportViewControl::SearchForText(const std::string& text) {
    ViewState* state = Active();
    if (!state || IsBusy() || text.empty()) return false;
    reng::SearchPosition from;
    if (state->hit) {
        from.page = state->hit->page;
        from.item = state->hit->item;
    }
    std::optional<reng::SearchHit> hit = state->view->FindText(text, from);
    // Wraps round: after a search that began at an earlier hit, one more try from the start.
    if (!hit && from.page != 0) hit = state->view->FindText(text, reng::SearchPosition{});
    if (!hit) return false;
    state->hit = hit;
    state->page = hit->page;
    Changed();
    return true;
}

// The hit counts only while its page is shown; paging away hides it and paging back brings it up
// again.
std::optional<reng::SearchHit> CReportViewControl::CurrentHit() const {
    const ViewState* state = Active();
    if (!state || !state->hit || state->hit->page != state->page) return std::nullopt;
    return state->hit;
}

// Opens what lies under the point as a new view, appended last and made active. False when nothing
// is there, or when the drill fails, which is reported through OnViewFailed and leaves the views
// unchanged.
bool CReportViewControl::DrillAt(QPointF point) {
    ViewState* state = Active();
    if (!state || IsBusy()) return false;
    const std::optional<reng::DrillTarget> target = state->view->HitTest(state->page, point);
    if (!target) return false;
    DrillKind kind = DrillKind::Group;
    switch (target->kind) {
        case reng::DrillKind::Group:
            kind = DrillKind::Group;
            break;
        case reng::DrillKind::Detail:
            kind = DrillKind::Detail;
            break;
        case reng::DrillKind::Chart:
            kind = DrillKind::Graph;
            break;
        case reng::DrillKind::Subreport:
            kind = DrillKind::SubReport;
            break;
    }
    std::shared_ptr<reng::View> view;
    try {
        view = state->view->DrillDown(*target);
    } catch (const std::exception& e) {
        if (m_events) m_events->OnViewFailed(e.what());
        return false;
    }
    if (!view) return false;
    if (m_events) m_events->OnDrill(kind, target->subreportName);
    ViewState added;
    added.view = std::move(view);
    added.subReport = target->subreportName;
    AddView(std::move(added));
    m_active = ViewCount();
    if (m_events) m_events->OnViewChanged();
    StartMaking(m_active);
    return true;
}

std::vector<reng::GroupNode> CReportViewControl::GroupTree() const {
    const ViewState* state = Active();
    if (!state || IsBusy()) return {};
    return state->view->GroupTree();
}

// Null while pages are being made, so painting never meets the worker in the same view. The
// pointer does not keep the view alive.
reng::View* CReportViewControl::PaintableView() const {
    const ViewState* state = Active();
    if (!state || IsBusy()) return nullptr;
    return state->view.get();
}

// The busy flag falls in FinishMaking, which arrives through m_post. When the posted calls run on
// the waiting thread, pump must run them, or the wait never ends.
void CReportViewControl::WaitIdle(const std::function<void()>& pump) const {
    while (IsBusy()) {
        if (pump) pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace reports
