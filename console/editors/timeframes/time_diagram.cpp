/*
 * Lays out a row of time segments per track under a 24-hour ruler and turns mouse, key, tab and
 * menu input into edits of those segments. The host applies a computed layout first; hit tests and
 * drags then work in its pixels, and a drag is turned back into minutes against the same ruler.
 * Clicks set the current track and the selected segment, which the insert and delete commands then
 * work on. The hot, selected and dragged segments are held as raw pointers into the tracks, so
 * they must be dropped before the segments they point to are removed or replaced. Changes reach
 * the host as repaint requests and notification codes.
 */
#include "console/editors/timeframes/time_diagram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "console/common/messages.h"
#include "console/common/shell_text.h"

namespace timeframes {

namespace {

constexpr int kDeleteKey = 46;

bool IsDayBreakLunch(int32_t mode) {
    return mode == TimeMode::kDay || mode == TimeMode::kBreak || mode == TimeMode::kLunch;
}
bool IsBreakLunch(int32_t mode) {
    return mode == TimeMode::kBreak || mode == TimeMode::kLunch;
}

// Pads both parts to two digits, so minute 570, passed as 9 and 30, reads 09:30. The end of the
// day stays 24:00 and does not wrap to 00:00.
std::string HourMinuteText(int hour, int minute) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.2d:%.2d", hour, minute);
    return buffer;
}

// The track that holds the segment, or null.
CTimeTrack* TrackOf(CTimeSchedule::TrackList& tracks, const CTimeSegment* segment) {
    for (CTimeTrack& t : tracks)
        if (t.FindSegmentIndex(segment) >= 0) return &t;
    return nullptr;
}

}  // namespace

// Returns the key of a message, not the text itself; callers pass it through radurad::T. An id
// without a case gives an empty string, never null.
const char* ModeNameKey(int32_t modeId) {
    switch (modeId) {
        case TimeMode::kNight:
            return "IDNewMessagenotificationscheduledevicepage00";
        case TimeMode::kDay:
            return "IDNewMessagenotificationscheduledevicepage01";
        case TimeMode::kBreak:
            return "IDNewMessagenotificationscheduledevicepage02";
        case TimeMode::kLunch:
            return "IDNewMessagenotificationscheduledevicepage03";
        case TimeMode::kHoliday:
            return "IDNewMessagenotificationscheduledevicepage04";
        case TimeMode::kFirstWindow:
            return "IDNewMessagenotificationscheduledevicepage05";
        case TimeMode::kSecondWindow:
            return "IDNewMessagenotificationscheduledevicepage06";
        case TimeMode::kSendingWindow:
            return "IDNewMessageTimeFrameDlg00";
        case TimeMode::kNever:
            return "IDNewMessageTimeFrameDlg01";
        case TimeMode::kAlways:
            return "IDNewMessageTimeFrameDlg02";
        default:
            return "";
    }
}

// Looked up again at each call. The checks below compare a segment's label with these translated
// names and not its modeId, so the labels in the tracks must be in the language that is active
// now.
std::string NightName() {
    return radurad::T(ModeNameKey(TimeMode::kNight));
}
std::string DayName() {
    return radurad::T(ModeNameKey(TimeMode::kDay));
}
std::string BreakName() {
    return radurad::T(ModeNameKey(TimeMode::kBreak));
}
std::string LunchName() {
    return radurad::T(ModeNameKey(TimeMode::kLunch));
}
std::string HolidayName() {
    return radurad::T(ModeNameKey(TimeMode::kHoliday));
}

// ---- geometry ----------------------------------------------------------------

DiagramLayout ComputeDiagramLayout(const TimeRect& content, const DiagramTextMetrics& m) {
    // Example: content 0,0 to 800,300, text height 16, both label widths 40 and two names at most
    // 60 wide. The ruler band becomes 64,25 to 776,50, and the rows run from 50 to 173 and from
    // 173 to 297.
    DiagramLayout out;
    TimeRect r{content.left, content.top + 1, content.right, content.bottom + 1};
    r.top += m.textHeight + 4;
    r.left += 4;
    // Half of the 24:00 width stays free on the right because the ruler's last tick stands exactly
    // on this edge.
    r.right -= m.width2400 / 2 + 4;
    r.bottom -= 4;
    r.top += 4;
    const int tracks = static_cast<int>(m.nameWidths.size());
    if (tracks == 1) r.left += m.width0000 / 2;
    for (int w : m.nameWidths) out.nameColumnWidth = std::max(out.nameColumnWidth, w);
    // Must come before the row height is worked out, which divides by the number of tracks.
    if (tracks == 0) return out;
    const int x0 = r.left + out.nameColumnWidth;
    out.rulerBand = TimeRect{x0, r.top, r.right, r.top + 25};
    out.ruler = out.rulerBand;
    out.ruler.bottom -= 1;
    const int top = out.rulerBand.bottom;
    const int height = (r.bottom - top) / tracks;
    for (int i = 0; i < tracks; ++i) {
        const int y = top + i * height;
        // The last row takes what the integer division left over: 247 pixels for two tracks give
        // rows of 123 and 124.
        const int bottom = i == tracks - 1 ? r.bottom : y + height;
        out.rows.push_back(TimeRect{x0, y, r.right, bottom});
        out.nameCells.push_back(TimeRect{r.left, y, x0, bottom});
    }
    return out;
}

std::vector<RulerTick> ComputeRulerTicks(const TimeRect& ruler) {
    std::vector<RulerTick> ticks;
    const int width = ruler.Width();
    // A ruler 24 pixels high gets long ticks of 12 and short ones of 8.
    const int longLength = static_cast<int>(ruler.Height() * 0.5f);
    const int shortLength = longLength * 2 / 3;
    for (int i = 0; i <= 24; ++i) {
        RulerTick t;
        // Multiplies before dividing so that rounding does not add up along the ruler: at a width
        // of 712, tick 1 is 29 pixels in and tick 24 falls exactly on the right edge.
        t.x = ruler.left + i * width / 24;
        t.major = i % 2 == 0;
        t.length = t.major ? longLength : shortLength;
        if (t.major) t.label = HourMinuteText(i, 0);
        ticks.push_back(t);
    }
    return ticks;
}

// An exact half goes to the lower whole number: 2.5 gives 2 and 2.6 gives 3. Working from the
// floor keeps this true below zero, where -2.5 gives -3.
int RoundHalfDown(double value) {
    const double whole = std::floor(value);
    return static_cast<int>(value - whole > 0.5 ? whole + 1 : whole);
}

// Differs from RoundHalfDown only on an exact half: 2.5 gives 3.
int RoundHalfUp(double value) {
    const double whole = std::floor(value);
    return static_cast<int>(value - whole >= 0.5 ? whole + 1 : whole);
}

// On a ruler 720 pixels wide each pixel is two minutes, so 285 pixels from the left is minute 570.
// The result is not limited to the day: an x left of the ruler gives a negative minute, and
// UpdateDragPosition clamps it.
int PositionToMinute(int x, const TimeRect& ruler) {
    const int width = ruler.Width();
    if (width <= 0) return 0;
    return RoundHalfDown(static_cast<double>(x - ruler.left) * kMinutesPerDay / width);
}

// The width of one minute in pixels, at least 1, so that a drag limit moved by it really moves. A
// width of 712 gives 0.49 and so 1; 2160 gives 1.5 and so 2.
int MinuteWidth(const TimeRect& ruler) {
    return std::max(1, RoundHalfUp(static_cast<double>(ruler.Width()) / kMinutesPerDay));
}

// ---- the control -------------------------------------------------------------

CTimeDiagramCtrl::CTimeDiagramCtrl() = default;

CTimeDiagramCtrl::~CTimeDiagramCtrl() {
    ForgetInteraction();
}

// Only the pointer is kept, and nothing here deletes the host. Null is allowed: calls to the host
// are skipped then, and AddDayType does nothing.
void CTimeDiagramCtrl::AttachHost(ITimeDiagramHost* host) {
    m_host = host;
}

void CTimeDiagramCtrl::Notify(int code) {
    if (m_host) m_host->Notify(code);
}

void CTimeDiagramCtrl::Invalidate(const TimeRect* rect) {
    if (m_host) m_host->Invalidate(rect);
}

void CTimeDiagramCtrl::InvalidateTrack(CTimeTrack* track) {
    if (track) Invalidate(&track->Rect());
}

void CTimeDiagramCtrl::RepaintNow() {
    if (m_host) m_host->RepaintNow();
}

// Drops the pointers without touching the segments' flags, so it also works when the segments are
// about to go. Call it before the tracks are cleared, loaded or swapped.
void CTimeDiagramCtrl::ForgetInteraction() {
    m_hotTrack = nullptr;
    m_hotSegment = nullptr;
    m_selectedSegment = nullptr;
    m_currentTrack = nullptr;
    m_drag = DragState{};
}

// Changes the bounds alone. The ruler and the rows stay where they are until ApplyLayout is given
// a layout made for the new bounds.
void CTimeDiagramCtrl::SetBoundsRect(int left, int top, int right, int bottom) {
    ContentRect() = TimeRect{left, top, right, bottom};
}

int CTimeDiagramCtrl::EnableDoubleBuffering() {
    const int previous = m_doubleBuffering;
    m_doubleBuffering = 1;
    return previous;
}

void CTimeDiagramCtrl::ResetSchedule() {
    ForgetInteraction();
    ClearTracks();
    ClearDayTypes();
    m_tabs.clear();
    m_tabSelection = -1;
    if (m_host) m_host->TabsChanged();
}

// Steps through the list from its start, and gives null for an index out of range.
CTimeTrack* CTimeDiagramCtrl::GetTrack(int index) {
    if (index < 0 || index >= static_cast<int>(Tracks().size())) return nullptr;
    auto it = Tracks().begin();
    std::advance(it, index);
    return &*it;
}

int CTimeDiagramCtrl::MinuteToWindowX(int minute) const {
    const int64_t width = m_ruler.Width();
    // The way back from PositionToMinute, less the scroll offset: with the ruler at 64, 720 wide
    // and not scrolled, minute 570 gives 64 + 285 = 349. The product is taken in 64 bits so that
    // it cannot overflow an int.
    return m_ruler.left + RoundHalfUp(static_cast<double>(static_cast<int64_t>(minute) * width) / kMinutesPerDay) -
           m_scrollX;
}

// Counts the window labels over all tracks stored under the name. Exactly one first and one second
// window give 8, and one first window alone gives 1. An unknown name, a second window alone or a
// repeated window gives -1.
int CTimeDiagramCtrl::ClassifyDayType(const CSTR::CString& name) const {
    const TrackList* stored = FindDayTypeTracks(name);
    if (!stored) return -1;
    const std::string first = radurad::T(ModeNameKey(TimeMode::kFirstWindow));
    const std::string second = radurad::T(ModeNameKey(TimeMode::kSecondWindow));
    int firstCount = 0;
    int secondCount = 0;
    for (const CTimeTrack& t : *stored)
        for (const CTimeSegment& s : t.Segments()) {
            if (s.label.str() == first) ++firstCount;
            if (s.label.str() == second) ++secondCount;
        }
    if (firstCount == 1 && secondCount == 1) return 8;
    if (firstCount == 1 && secondCount == 0) return 1;
    return -1;
}

// Finds the segments by their fill colour, so two modes that share a colour are changed together.
// The modeId stays as it was. Stored day types are changed on a copy that is written back, and the
// working tracks are changed in place.
void CTimeDiagramCtrl::RestyleSegmentsByColour(uint32_t fill, uint32_t newFill, uint32_t newText,
                                               const std::string& label) {
    auto restyle = [&](TrackList& tracks) {
        for (CTimeTrack& t : tracks)
            for (CTimeSegment& s : t.Segments())
                if (s.fillColour == fill) {
                    s.fillColour = newFill;
                    s.textColour = newText;
                    s.label = CSTR::CString(label);
                }
    };
    std::vector<std::string> done;
    for (int i = 0; i < GetDayTypeCount(); ++i) {
        const CSTR::CString& name = GetDayTypeName(i);
        // Tracks are stored by name, so day types that share a name share their tracks and are
        // handled once.
        if (std::find(done.begin(), done.end(), name.str()) != done.end()) continue;
        done.push_back(name.str());
        TrackList copy;
        if (!GetDayTypeTracks(name, copy)) continue;
        restyle(copy);
        StoreTracks(name, copy);
    }
    restyle(Tracks());
}

void CTimeDiagramCtrl::RemoveSegmentsByColour(uint32_t fill) {
    auto removeIn = [&](TrackList& tracks, bool working) {
        for (CTimeTrack& t : tracks) {
            int index = 0;
            while (index < t.GetSegmentCount()) {
                CTimeSegment* s = t.GetSegment(index);
                if (!s) break;
                // The index moves on only past a segment that stays. After a removal the same
                // index is looked at again, so neighbours of the same colour are not skipped.
                if (s->fillColour != fill) {
                    ++index;
                    continue;
                }
                // The hot and selected pointers point into the working tracks and not into a copy,
                // so only there must they be cleared before the segment goes.
                if (working) {
                    if (s == m_hotSegment) m_hotSegment = nullptr;
                    if (s == m_selectedSegment) m_selectedSegment = nullptr;
                }
                t.RemoveSegment(s);
            }
        }
    };
    std::vector<std::string> done;
    for (int i = 0; i < GetDayTypeCount(); ++i) {
        const CSTR::CString& name = GetDayTypeName(i);
        if (std::find(done.begin(), done.end(), name.str()) != done.end()) continue;
        done.push_back(name.str());
        TrackList copy;
        if (!GetDayTypeTracks(name, copy)) continue;
        removeIn(copy, false);
        StoreTracks(name, copy);
    }
    removeIn(Tracks(), true);
}

CTimeSegment* CTimeDiagramCtrl::FirstSelected(CTimeTrack* track) {
    if (!track) return nullptr;
    for (CTimeSegment& s : track->Segments())
        if (s.IsSelected()) return &s;
    return nullptr;
}

// Gives 1 only for a selected night at either end of the track whose one neighbour is a break or
// lunch. In Night, Break, Day, Night the first night gives 1 and the last gives 0. The holiday
// track gives 0.
int CTimeDiagramCtrl::IsSelectedNightBesideBreak() {
    if (!m_currentTrack || m_currentTrack->Name().str() == HolidayName()) return 0;
    CTimeSegment* selected = FirstSelected(m_currentTrack);
    if (!selected) return 0;
    const std::string& label = selected->label.str();
    if (label == DayName() || label == LunchName() || label == BreakName()) return 0;
    if (label != NightName()) return 0;
    auto decides = [&](const CTimeSegment* other) {
        if (!other) return 0;
        const std::string& l = other->label.str();
        if (l == DayName()) return 0;
        return (l == LunchName() || l == BreakName()) ? 1 : 0;
    };
    const int count = m_currentTrack->GetSegmentCount();
    const int index = m_currentTrack->FindSegmentIndex(selected);
    if (index == 0) return decides(m_currentTrack->GetSegment(1));
    if (index == count - 1) return decides(m_currentTrack->GetSegment(count - 2));
    return 0;
}

bool CTimeDiagramCtrl::ValidateTrack(CTimeTrack* track, std::string& message) {
    // A null track passes. Three segments must be exactly Night, Day, Night. Other counts are
    // limited to three breaks and one lunch, and going over either limit sets a message that
    // starts with the track's name.
    if (!track) return true;
    if (track->GetSegmentCount() == 3) {
        return track->GetSegment(0)->label.str() == NightName() && track->GetSegment(1)->label.str() == DayName() &&
               track->GetSegment(2)->label.str() == NightName();
    }
    int breaks = 0;
    int lunches = 0;
    for (const CTimeSegment& s : track->Segments()) {
        if (s.label.str() == BreakName()) ++breaks;
        if (s.label.str() == LunchName()) ++lunches;
    }
    if (breaks > 3) {
        message = track->Name().str() + radurad::T("IDNewMessageTimeDiagram02");
        return false;
    }
    if (lunches > 1) {
        message = track->Name().str() + radurad::T("IDNewMessageTimeDiagram03");
        return false;
    }
    return true;
}

// ---- tabs ----------------------------------------------------------------------

void CTimeDiagramCtrl::AddDayType(int index, const CSTR::CString& name) {
    if (!m_host) return;  // no tab strip window yet
    const int count = static_cast<int>(m_tabs.size());
    const int at = std::clamp(index, 0, count);
    m_tabs.insert(m_tabs.begin() + at, name.str());
    // The day type reaches the schedule only if the tab landed at the index asked for. With two
    // tabs, index 5 is clamped to 2: the tab appears, but the schedule and the selection stay as
    // they were.
    if (at == index) {
        m_tabSelection = at;
        CTimeSchedule::AddDayType(index, name);
    }
    m_host->TabsChanged();
}

void CTimeDiagramCtrl::ClearDayTypeNames() {
    CTimeSchedule::ClearDayTypeNames();
    m_tabs.clear();
    m_tabSelection = -1;
    if (m_host) m_host->TabsChanged();
}

void CTimeDiagramCtrl::StoreDayType(int index, const CSTR::CString& name) {
    CTimeSchedule::StoreDayType(index, name);
}

void CTimeDiagramCtrl::ShowMessage(const char* text) {
    if (m_host) m_host->ShowMessage(text ? text : "", radurad::mb::kOk);
}

int CTimeDiagramCtrl::LoadFromFile(const std::string& path, const CTimeModeLegend* legend) {
    const int ok = CTimeSchedule::LoadFromFile(path, legend);
    if (ok) {
        Invalidate(nullptr);
        RepaintNow();
    }
    return ok ? 1 : 0;
}

int CTimeDiagramCtrl::Load(IStream* stream, const CTimeModeLegend* legend) {
    // Done before reading, and so even if the load then fails, because loading may replace the
    // segments that the pointers refer to.
    ForgetInteraction();
    return CTimeSchedule::Load(stream, legend);
}

// Choosing the tab that is already selected does nothing, so its tracks are not stored and fetched
// again.
void CTimeDiagramCtrl::SelectTab(int index) {
    if (index < 0 || index >= static_cast<int>(m_tabs.size()) || index == m_tabSelection) return;
    m_tabSelection = index;
    OnTabChange();
}

// Moves only the tab strip's selection. The working tracks and the schedule's current day type
// stay, and no tab notification is sent.
void CTimeDiagramCtrl::SelectTabQuietly(int index) {
    if (index < 0 || index >= static_cast<int>(m_tabs.size())) return;
    m_tabSelection = index;
    if (m_host) m_host->TabsChanged();
}

// Expects m_tabSelection to be the new tab already, while GetCurrentDayType still gives the old
// one. Going from tab 0 to tab 2 stores day type 0 first and then brings in the tracks of tab 2;
// the other order would lose the edits. If nothing is stored for the new tab, the working tracks
// stay.
void CTimeDiagramCtrl::OnTabChange() {
    if (m_tabs.size() == 1) return;
    Invalidate(nullptr);
    ForgetInteraction();
    const int current = GetCurrentDayType();
    if (current >= 0 && current < static_cast<int>(m_tabs.size()))
        StoreDayType(current, CSTR::CString(m_tabs[static_cast<size_t>(current)].substr(0, 1024)));
    SetCurrentDayType(m_tabSelection);
    if (m_tabSelection >= 0 && m_tabSelection < static_cast<int>(m_tabs.size())) {
        TrackList stored;
        if (GetDayTypeTracks(CSTR::CString(m_tabs[static_cast<size_t>(m_tabSelection)]), stored)) {
            for (CTimeTrack& t : stored) {
                // Stored tracks may still carry the marks they had when their tab was left. The
                // pointers have just been dropped, so a mark left here would show a selection that
                // m_selectedSegment does not know of, and FirstSelected would find it.
                for (CTimeSegment& s : t.Segments()) s.flags &= ~(CTimeSegment::kSelected | CTimeSegment::kHot);
                t.Flags() &= ~CTimeSegment::kHot;
                t.UpdateSegmentSpans();
            }
            Tracks().swap(stored);
        }
    }
    if (m_host) m_host->TabsChanged();
    Invalidate(nullptr);
    RepaintNow();
    Notify(kNotifyTabChanged);
}

// ---- layout --------------------------------------------------------------------

void CTimeDiagramCtrl::ApplyLayout(const DiagramLayout& layout) {
    m_ruler = layout.ruler;
    size_t i = 0;
    // Rows and tracks are matched by their order. Tracks beyond the last row keep their old
    // rectangles, and those whose row is unchanged are not recomputed.
    for (CTimeTrack& t : Tracks()) {
        if (i >= layout.rows.size()) break;
        const TimeRect& row = layout.rows[i++];
        if (!(t.Rect() == row)) {
            t.Rect() = row;
            t.RecomputeItemsRect();
            t.UpdateSegmentSpans();
        }
    }
}

CTimeTrack* CTimeDiagramCtrl::TrackAt(int x, int y) {
    for (CTimeTrack& t : Tracks())
        if (t.Rect().Contains(x, y)) return &t;
    return nullptr;
}

// ---- mouse ---------------------------------------------------------------------

void CTimeDiagramCtrl::OnMouseMove(int x, int y) {
    // While a boundary is dragged, the hot marks stay as they are and the move goes to the drag
    // alone.
    if (m_drag.active) {
        DragMove(x);
        return;
    }
    CTimeTrack* row = TrackAt(x, y);
    // The old mark is cleared before the new one is set, so at most one track is hot; the segment
    // below is handled the same way. Only what changed is redrawn.
    if (m_hotTrack && m_hotTrack != row) {
        m_hotTrack->Flags() &= ~CTimeSegment::kHot;
        InvalidateTrack(m_hotTrack);
        m_hotTrack = nullptr;
    }
    if (row && row != m_hotTrack) {
        row->Flags() |= CTimeSegment::kHot;
        m_hotTrack = row;
        InvalidateTrack(row);
    }
    CTimeSegment* segment = row ? row->HitTestSegment(x, y) : nullptr;
    if (m_hotSegment && m_hotSegment != segment) {
        m_hotSegment->Flags() &= ~CTimeSegment::kHot;
        TimeRect r = m_hotSegment->GetRect();
        Invalidate(&r);
        m_hotSegment = nullptr;
    }
    if (segment && segment != m_hotSegment) {
        segment->Flags() |= CTimeSegment::kHot;
        m_hotSegment = segment;
        TimeRect r = segment->GetRect();
        Invalidate(&r);
    }
}

void CTimeDiagramCtrl::OnMouseLeave() {
    // A drag goes on when the pointer leaves the window, so nothing is cleared then.
    if (m_drag.active) return;
    if (m_hotTrack) {
        m_hotTrack->Flags() &= ~CTimeSegment::kHot;
        InvalidateTrack(m_hotTrack);
        m_hotTrack = nullptr;
    }
    if (m_hotSegment) {
        m_hotSegment->Flags() &= ~CTimeSegment::kHot;
        TimeRect r = m_hotSegment->GetRect();
        Invalidate(&r);
        m_hotSegment = nullptr;
    }
}

bool CTimeDiagramCtrl::IsOverMovableBoundary(int x, int y) {
    CTimeTrack* row = TrackAt(x, y);
    if (!row) return false;
    int code = 0;
    // The hit test gives code 1 on a segment and code 2 on the boundary between two, where it
    // returns no segment.
    return row->HitTestSegment(x, y, &code) == nullptr && code == 2;
}

void CTimeDiagramCtrl::OnLButtonDown(int x, int y) {
    ClickAt(x, y);
}

void CTimeDiagramCtrl::ClickAt(int x, int y) {
    CTimeTrack* row = TrackAt(x, y);
    if (!row) return;
    int code = 0;
    TimeRect edge;
    CTimeSegment* segment = row->HitTestSegment(x, y, &code, &edge);
    if (code == 1 && segment) {
        // A blank stretch cannot be selected, and a click on it keeps the earlier selection.
        if (segment->modeId == TimeMode::kBlank) return;
        if (m_selectedSegment) {
            m_selectedSegment->SetSelected(!m_selectedSegment->IsSelected());
            TimeRect r = m_selectedSegment->GetRect();
            Invalidate(&r);
        }
        // Toggled again after the previous one: a click on the selected segment keeps it.
        segment->SetSelected(!segment->IsSelected());
        // Covers a segment that was marked although m_selectedSegment did not point to it: the
        // toggle above has just cleared its mark.
        if (!segment->IsSelected()) segment->SetSelected(true);
        TimeRect r = segment->GetRect();
        Invalidate(&r);
        m_selectedSegment = segment;
        m_currentTrack = row;
        Notify(kNotifySegmentClicked);
        // A boundary segment with no span sends code 0 in place of kNotifyRunSegment.
        const bool run = !segment->IsBoundary() || segment->span != 0;
        Notify(run ? kNotifyRunSegment : 0);
        return;
    }
    if (code != 2) return;
    // A boundary drag starts.
    CTimeSegment* left = nullptr;
    CTimeSegment* right = nullptr;
    // Dragging moves time from one neighbour to the other, so nothing starts without both.
    if (!row->HitTestBoundary(edge, x, y, &left, &right) || !left || !right) return;
    m_drag = DragState{};
    m_drag.active = true;
    m_drag.track = row;
    m_drag.left = left;
    m_drag.right = right;
    m_drag.edge = edge;
    m_drag.pressX = x;
    m_drag.startLineX = left->rect.right;
    // The line starts on the present boundary. UpdateDragPosition ignores an x that leaves the
    // line where it is, so a press and release exactly there changes no times.
    m_drag.lineX = left->rect.right;
    // The popup looks like the right neighbour, or like the left one when the right is blank:
    // between Night and Day it is Day's, between a sending window and blank it is the window's.
    const CTimeSegment* source = right->modeId == TimeMode::kBlank ? left : right;
    m_drag.popupFill = source->fillColour;
    m_drag.popupText_colour = source->textColour;
    m_drag.popupLabel = source->label.str();
}

bool CTimeDiagramCtrl::OnRButtonDown(int x, int y) {
    // Selects what is under the pointer first, as a left click does. On a boundary this starts a
    // drag, which the test of m_drag.active below turns away.
    ClickAt(x, y);
    Notify(kNotifySegmentClicked);
    if (IsLocked() || !m_currentTrack || m_drag.active) return false;
    if (m_currentTrack->Name().str() == HolidayName()) return false;
    // If the click hit no segment, m_currentTrack is still the one from an earlier click, so the
    // point must be checked against it.
    if (!m_currentTrack->Rect().Contains(x, y)) return false;
    int code = 0;
    CTimeSegment* segment = m_currentTrack->HitTestSegment(x, y, &code);
    if (!segment || code != 1) return false;
    return segment->label.str() != NightName();
}

std::optional<bool> CTimeDiagramCtrl::CommandEnabled(int command, int x, int y) {
    // The insert commands depend on the segment under the pointer, the delete command on the
    // selection. An empty result means that there is no answer here for this command or point.
    if (command == kCmdInsertBreak || command == kCmdInsertLunch) {
        CTimeTrack* row = TrackAt(x, y);
        CTimeSegment* segment = row ? row->HitTestSegment(x, y) : nullptr;
        if (!segment || segment->label.str().empty()) return std::nullopt;
        return segment->label.str() == DayName();
    }
    // Offered whenever an interval is selected: one that may not go is
    // refused with the reason when chosen, not greyed without a word.
    if (command == kCmdDeleteInterval) return m_currentTrack != nullptr && m_selectedSegment != nullptr;
    return std::nullopt;
}

void CTimeDiagramCtrl::OnCommand(int command) {
    switch (command) {
        case 0:
            OnTabChange();
            break;
        case kCmdInsertBreak:
            // The number is a position in the mode legend: 2 must be the break, 3 the lunch, and 1
            // the day that ApplyTimeMode gives to the remaining parts.
            InsertInterval(2);
            break;
        case kCmdInsertLunch:
            InsertInterval(3);
            break;
        case kCmdDeleteInterval:
            DeleteSelectedSegment();
            break;
        default:
            break;
    }
}

void CTimeDiagramCtrl::OnKeyDown(int virtualKey) {
    if (virtualKey == kDeleteKey && !IsLocked()) DeleteSelectedSegment();
}

// ---- drag ----------------------------------------------------------------------

std::pair<int, int> CTimeDiagramCtrl::DragLimits() const {
    // Starts from the outer edges of both neighbours. Adding s to lo keeps the left one at least a
    // minute wide, and taking s from hi does so for the right one. With neighbours at 64 to 424
    // and 424 to 784 and s = 1, Break before Night gives 65 to 784.
    const CTimeSegment* L = m_drag.left;
    const CTimeSegment* R = m_drag.right;
    if (!L || !R || !m_drag.track) return {0, 0};
    int lo = L->rect.left;
    int hi = R->rect.right;
    const int s = MinuteWidth(m_ruler);
    const int32_t l = L->modeId;
    const int32_t r = R->modeId;
    const CTimeTrack* track = m_drag.track;
    const int li = track->FindSegmentIndex(L);
    const int ri = track->FindSegmentIndex(R);
    const int count = track->GetSegmentCount();
    // This case and the next must be tested before the general ones with a night. They let a day
    // that touches midnight shrink to nothing, where the general rule would keep a minute of it.
    if (l == TimeMode::kDay && r == TimeMode::kNight && L->GetStartMinute() == 0) {
        // a: unchanged
    } else if (l == TimeMode::kNight && r == TimeMode::kDay && R->GetEndMinute() == kMinutesPerDay) {
        // b: unchanged
    } else if (IsDayBreakLunch(l) && r == TimeMode::kNight) {
        lo += s;
    } else if (IsDayBreakLunch(r) && l == TimeMode::kNight) {
        hi -= s;
    } else if (l == TimeMode::kFirstWindow || l == TimeMode::kSecondWindow) {
        lo += s;
    } else if (r == TimeMode::kFirstWindow || r == TimeMode::kSecondWindow) {
        hi -= s;
    } else if (r == TimeMode::kSendingWindow && l == TimeMode::kBlank) {
        hi -= s;
    } else if (r == TimeMode::kBlank && l == TimeMode::kSendingWindow) {
        lo += s;
    } else if (r == TimeMode::kBlank || l == TimeMode::kBlank) {
        lo = L->rect.left + s - 5;
        hi = R->rect.right - s + 5;
    } else {
        // A day among the first two or last two segments may be squeezed to no width. DragRelease
        // tests the same positions to remove such a day next to a break or lunch, so change both
        // together.
        if (!(l == TimeMode::kDay && (li == 0 || li == 1))) lo += s;
        if (!(r == TimeMode::kDay && (ri == count - 1 || ri == count - 2))) hi -= s;
    }
    return {lo, hi};
}

void CTimeDiagramCtrl::UpdateDragPosition(int x) {
    const auto [lo, hi] = DragLimits();
    // With very narrow neighbours lo can exceed hi, and std::clamp needs them in order: 101 and
    // 100 become the range 100 to 101.
    const int clamped = std::clamp(x, std::min(lo, hi), std::max(lo, hi));
    if (clamped == m_drag.lineX) return;
    m_drag.lineX = clamped;
    m_drag.minute = std::clamp(PositionToMinute(clamped, m_ruler), 0, kMinutesPerDay);
    m_drag.timeComputed = true;
    m_drag.popupText = HourMinuteText(m_drag.minute / 60, m_drag.minute % 60);
    Invalidate(nullptr);
}

void CTimeDiagramCtrl::DragMove(int x) {
    if (!m_drag.active) return;
    UpdateDragPosition(x);
}

// Picks the code sent after a drag: kNotifyRunSegment if the selected segment is one the moved
// boundary affects, otherwise 0. Without a selection it is 0.
int CTimeDiagramCtrl::SecondCode(const CTimeSegment* S, CTimeSegment* L, CTimeSegment* R) const {
    if (!S) return 0;
    if (S == L && !L->IsBoundary()) return kNotifyRunSegment;
    if (S == R && !R->IsBoundary()) return kNotifyRunSegment;
    if (S == R && R->span > 0) return kNotifyRunSegment;
    if (S->GetStartMinute() + S->duration + S->span == L->GetEndMinute() && S->span > 0 && !L->IsBoundary())
        return kNotifyRunSegment;
    return 0;
}

void CTimeDiagramCtrl::DragRelease(int x) {
    if (!m_drag.active) return;
    UpdateDragPosition(x);
    CTimeTrack* track = m_drag.track;
    CTimeSegment* L = m_drag.left;
    CTimeSegment* R = m_drag.right;
    const int release = m_drag.lineX;
    const int d = release - m_drag.pressX;
    // Pulling a night's edge more than two pixels into a break or lunch does not lengthen the
    // night: a day segment is put in between. A pull of 2 only moves the boundary, 3 inserts. The
    // branch below mirrors this for a night on the right.
    if (L->modeId == TimeMode::kNight && IsBreakLunch(R->modeId) && d > 2) {
        if (CTimeSegment* added = track->InsertModeBefore(R, d)) {
            ApplyTimeMode(added, 1);
            RepaintNow();
            Notify(kNotifyIntervalInserted);
            // From here on the boundary being moved is the one between the new segment and its
            // neighbour, not the night's.
            L = added;
        }
    } else if (R->modeId == TimeMode::kNight && IsBreakLunch(L->modeId) && d < -2) {
        if (CTimeSegment* added = track->InsertModeAfter(L, -d)) {
            ApplyTimeMode(added, 1);
            RepaintNow();
            Notify(kNotifyIntervalInserted);
            R = added;
        }
    }
    const bool computed = m_drag.timeComputed;
    if (computed) {
        // Both are read before the start changes. For 06:00 to 12:00 beside 12:00 to 18:00,
        // dropped at 13:00, the right duration becomes 1080 - 780 = 300 and the left 360 + 60 =
        // 420, so the total stays 720.
        const int oldEnd = R->GetEndMinute();
        const int oldStart = R->GetStartMinute();
        const int newStart = m_drag.minute;
        R->startHour = newStart / 60;
        R->startMinute = newStart % 60;
        R->duration = oldEnd - newStart;
        L->duration += newStart - oldStart;
        track->UpdateSegmentSpans();
    }
    // Worked out now, with the new times in place but before a collapse below can clear the
    // selection or remove one of the two segments.
    const int second = computed ? SecondCode(m_selectedSegment, L, R) : 0;
    // Collapse of a day segment against a break or lunch.
    if (L->modeId == TimeMode::kDay && IsBreakLunch(R->modeId) && release == L->rect.left) {
        if (m_selectedSegment) {
            m_selectedSegment->SetSelected(false);
            m_selectedSegment = nullptr;
        }
        const int li = track->FindSegmentIndex(L);
        if (li == 0 || li == 1) {
            L->SetSelected(false);
            track->RemoveSegment(L);
            m_hotSegment = nullptr;
            InvalidateTrack(track);
            Notify(kNotifyDragEnded);
        }
    } else if (R->modeId == TimeMode::kDay && IsBreakLunch(L->modeId) && release == R->rect.right) {
        R->SetSelected(false);
        const int ri = track->FindSegmentIndex(R);
        const int count = track->GetSegmentCount();
        if (ri == count - 1 || ri == count - 2) {
            if (m_selectedSegment) {
                m_selectedSegment->SetSelected(false);
                m_selectedSegment = nullptr;
            }
            track->RemoveSegment(R);
            m_hotSegment = nullptr;
            InvalidateTrack(track);
            Notify(kNotifyDragEnded);
        }
    }
    if (m_host) m_host->ButtonReleasePassedOn();
    track->RecomputeItemsRect();
    track->UpdateSegmentSpans();
    InvalidateTrack(track);
    // The drag is cleared before the host is notified, so a handler that calls back finds no drag
    // active.
    EndDrag();
    Notify(kNotifyDragEnded);
    Notify(second);
}

// Needs no undo: moving the pointer changes only m_drag, and the segments' times are written in
// DragRelease.
void CTimeDiagramCtrl::DragAbandon() {
    if (!m_drag.active) return;
    EndDrag();
}

void CTimeDiagramCtrl::EndDrag() {
    m_drag = DragState{};
    Invalidate(nullptr);
    RepaintNow();
}

// ---- editing -------------------------------------------------------------------

void CTimeDiagramCtrl::ApplyTimeMode(CTimeSegment* segment, int legendIndex) {
    // Without a legend or an entry at that index, the segment keeps its old mode.
    if (!segment || !m_legend) return;
    const TimeModeLegendEntry* entry = m_legend->GetAt(legendIndex);
    if (!entry) return;
    segment->modeId = entry->id;
    segment->label = entry->text;
    segment->fillColour = entry->fillColour;
    segment->textColour = entry->textColour;
    segment->SetBoundary(true);
}

void CTimeDiagramCtrl::InsertInterval(int legendIndex) {
    CTimeTrack* track = m_currentTrack;
    if (!track || track->Name().str() == HolidayName()) return;
    CTimeSegment* day = FirstSelected(track);
    if (!day || day->label.str() != DayName()) return;
    // The new interval is a fifth of the day segment, at least 42 minutes, set in its middle. For
    // 08:00 to 17:00, 540 minutes, it is 108 long with 216 before it, so 11:36 to 13:24.
    const int duration = day->duration;
    const int m = std::max(42, RoundHalfDown(duration / 5.0));
    const int offset = (duration - m) / 2;
    // At least 42 minutes must be left in front, so 126 minutes is the shortest day segment that
    // can be split; 125 leaves 41 and is refused.
    if (offset < 42) return;
    const int index = track->FindSegmentIndex(day);
    CTimeSegment added(m);
    added.SetStartMinute(day->GetStartMinute() + offset);
    // The day segment is about to be split: the pointers into it stay valid (the
    // list keeps its nodes), but the selection moves to the new interval's owner.
    CTimeSegment* inserted = track->InsertSegment(added);
    if (!inserted) return;
    ApplyTimeMode(inserted, legendIndex);
    // After the split the first part of the day is at index, the new interval at index + 1 and the
    // rest at index + 2. The rest is given the day mode again.
    CTimeSegment* after = track->GetSegment(index + 2);
    if (!after) return;
    ApplyTimeMode(after, 1);
    track->RecomputeItemsRect();
    track->UpdateSegmentSpans();
    Invalidate(nullptr);
    RepaintNow();
    Notify(kNotifyIntervalInserted);
}

// A night may not be deleted, nor anything in a track of three segments, the smallest form that
// ValidateTrack accepts by its order. With report set the host shows the reason; a missing
// selection is refused silently.
bool CTimeDiagramCtrl::CanDeleteSelectedSegment(bool report) {
    if (!m_currentTrack || !m_selectedSegment) return false;
    if (m_selectedSegment->label.str() == NightName()) {
        if (report && m_host) m_host->ShowMessage(radurad::T("IDMsgTimeDiagram_cpp1"), radurad::mb::kIconWarning);
        return false;
    }
    if (m_currentTrack->GetSegmentCount() != 3) return true;
    if (report && m_host)
        m_host->ShowMessage(radurad::T("IDNewMessageTimeDiagram00") + m_currentTrack->Name().str() +
                                radurad::T("IDNewMessageTimeDiagram01"),
                            radurad::mb::kIconWarning);
    return false;
}

void CTimeDiagramCtrl::DeleteSelectedSegment() {
    if (!CanDeleteSelectedSegment(true)) return;
    CTimeTrack* track = m_currentTrack;
    CTimeSegment* selected = m_selectedSegment;
    // The selected segment may lie in a track other than the current one, so its owner is searched
    // for among all the working tracks.
    if (track->FindSegmentIndex(selected) < 0) track = TrackOf(Tracks(), selected);
    if (!track) return;
    // The mark and both pointers are cleared while the segment still exists, because RemoveSegment
    // takes it out of the track.
    selected->SetSelected(false);
    m_selectedSegment = nullptr;
    m_hotSegment = nullptr;
    track->RemoveSegment(selected);
    InvalidateTrack(track);
    track->RecomputeItemsRect();
    track->UpdateSegmentSpans();
    // Deleting sends the same code as a change of tab, so the host cannot tell the two apart by
    // the code.
    Notify(kNotifyTabChanged);
}

}  // namespace timeframes
