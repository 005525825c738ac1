/*
 * Keeps a day's row of time segments consistent while it is split, merged, laid out in pixels and
 * converted back from pixels to minutes, and stores such rows per day type in a binary stream. A
 * segment carries both its minutes and its rectangle, and several edits derive one from the other,
 * so a layout has to exist before widths are turned into durations. The schedule edits one working
 * list of tracks; day types hold copies under their names, and an edit reaches a day type when the
 * working list is stored again. Saving stores the current day type first, and loading rebuilds
 * each one through the working list.
 */
#include "core/codec/diagram.h"

#include <cmath>
#include <new>

namespace {

// Rounds half down: the integer part, plus 1 only when the fraction is above 0.5.
int32_t RoundHalfDown(double value) {
    // Floor rather than truncation keeps the fraction in 0 to 1 for negative input too: -0.3 gives
    // -1 plus 1, so 0, while 2.5 stays 2.
    const double whole = std::floor(value);
    return static_cast<int32_t>(whole) + (value - whole > 0.5 ? 1 : 0);
}

// A stream text cut at its first zero byte (names are kept as C texts).
void CutAtZero(CSTR::CString& text) {
    // Names are map keys compared over their full length, so bytes after a zero would make two
    // equal-looking names different keys.
    const auto zero = text.str().find('\0');
    if (zero != std::string::npos) text.str().resize(zero);
}

}  // namespace

// ---------------------------------------------------------------------------
// CTimeSegment

CTimeSegment::CTimeSegment(int32_t minutes) : duration(minutes), nominalLength(minutes) {}

uint32_t CTimeSegment::SetBoundary(bool on) {
    const uint32_t old = flags & kBoundary;
    flags = on ? (flags | kBoundary) : (flags & ~kBoundary);
    return old;
}

uint32_t CTimeSegment::SetSelected(bool on) {
    const uint32_t old = flags & kSelected;
    flags = on ? (flags | kSelected) : (flags & ~kSelected);
    return old;
}

// No wrap at midnight: 1439 becomes 23:59 and 1440 becomes 24:00, so GetStartMinute returns
// exactly the value that was set.
void CTimeSegment::SetStartMinute(int32_t minuteOfDay) {
    startHour = minuteOfDay / 60;
    startMinute = minuteOfDay - startHour * 60;
}

TimeRect CTimeSegment::GetRect() const {
    TimeRect r = rect;
    // UpdateSegmentSpans stores the width of the followers minus 1, so the 1 is added back here:
    // followers of 20 and 30 pixels give a span width of 49 and move the right edge by 50.
    if (const int32_t w = GetSpanWidth()) r.right = rect.right + w + 1;
    return r;
}

int32_t CTimeSegment::GetWeight() const {
    // The remainder that InsertSegment splits off is a boundary with nominal length 0; the floor
    // of 1 still gives it a share in the weight-based layout.
    if (IsBoundary()) return nominalLength < 1 ? 1 : nominalLength;
    return duration;
}

// ---------------------------------------------------------------------------
// CTimeTrack

CTimeTrack::CTimeTrack(const CSTR::CString& name) : m_name(name) {}

CTimeSegment* CTimeTrack::AddSegment(int32_t minutes) {
    // The minimum applies to the nominal length as well, because the constructor sets both from
    // the same value. A caller that needs a shorter duration, as Load does, must assign it
    // afterwards.
    m_segments.emplace_back(minutes < 30 ? 30 : minutes);
    return &m_segments.back();
}

CTimeSegment* CTimeTrack::GetSegment(int index) {
    return const_cast<CTimeSegment*>(static_cast<const CTimeTrack*>(this)->GetSegment(index));
}

const CTimeSegment* CTimeTrack::GetSegment(int index) const {
    if (index < 0 || index >= GetSegmentCount()) return nullptr;
    auto it = m_segments.begin();
    std::advance(it, index);
    return &*it;
}

// Segments are matched by address, not by content, so an equal copy is not found and null gives
// -1.
int CTimeTrack::FindSegmentIndex(const CTimeSegment* segment) const {
    int index = 0;
    for (const CTimeSegment& s : m_segments) {
        if (&s == segment) return index;
        ++index;
    }
    return -1;
}

// Only addresses are compared and the argument is not dereferenced, so null ends up at end(); the
// callers may therefore test for null after the search.
CTimeTrack::SegmentList::iterator CTimeTrack::Find(const CTimeSegment* segment) {
    for (auto it = m_segments.begin(); it != m_segments.end(); ++it)
        if (&*it == segment) return it;
    return m_segments.end();
}

CTimeSegment* CTimeTrack::FindNextSegmentOfMode(int32_t modeId) {
    // std::next on the begin of an empty list is undefined, so the empty case must leave first.
    if (m_segments.empty()) return nullptr;
    for (auto it = std::next(m_segments.begin()); it != m_segments.end(); ++it)
        if (it->modeId == modeId) return &*it;
    return nullptr;
}

// Each width is rounded with the error of the previous one carried along, so errors do not add up.
// Three segments of 480 minutes over 100 pixels: 33.33 gives 33, 33.67 gives 34, then 33, together
// 100. A total duration of 0 gives zero widths instead of a division by zero.
void CTimeTrack::RecomputeItemsRect(const TimeRect& rect) {
    if (m_segments.empty()) return;
    int64_t total = 0;
    for (const CTimeSegment& s : m_segments) total += s.duration;
    const int64_t width = rect.right - rect.left;
    int32_t x = rect.left;
    double carry = 0.0;
    for (CTimeSegment& s : m_segments) {
        const double exact =
            total != 0 ? static_cast<double>(width * s.duration) / static_cast<double>(total) + carry : 0.0;
        const int32_t w = RoundHalfDown(exact);
        carry = exact - w;
        // A segment ending at 24:00 is pinned to the right edge, so rounding cannot leave a gap
        // there.
        const int32_t right = s.GetEndMinute() == kMinutesPerDay ? rect.right : x + w;
        s.rect = TimeRect{x, rect.top, right, rect.bottom};
        x = right;
    }
}

void CTimeTrack::RecomputeItemsRect() {
    TimeRect r = m_rect;
    r.top += 2;
    r.bottom -= 2;
    RecomputeItemsRect(r);
}

// Sums, for each segment, the durations and widths of the followers up to the next boundary
// segment. A boundary followed by plain segments of 30 and 45 minutes gets a span of 75, and the
// 30-minute one gets 45. The widths come from the rectangles, so the layout must be done first.
void CTimeTrack::UpdateSegmentSpans() {
    for (auto it = m_segments.begin(); it != m_segments.end(); ++it) {
        int32_t span = 0;
        int32_t width = 0;
        for (auto next = std::next(it); next != m_segments.end() && !next->IsBoundary(); ++next) {
            span += next->duration;
            width += next->rect.Width();
        }
        it->span = span;
        it->spanWidth = width != 0 ? width - 1 : 0;
    }
}

CTimeSegment* CTimeTrack::HitTestSegment(int32_t x, int32_t y, int* code, TimeRect* edge) {
    if (code) *code = 0;
    const auto isService = [](int32_t mode) {
        return mode == TimeMode::kDay || mode == TimeMode::kBreak || mode == TimeMode::kLunch;
    };
    for (auto it = m_segments.begin(); it != m_segments.end(); ++it) {
        const TimeRect& r = it->rect;
        // The inside excludes 2 pixels at each end, which belong to the edge zones. For a segment
        // from 10 to 50, x 12 to 47 is inside, 8 to 11 is the left zone and 48 to 51 the right
        // zone.
        const TimeRect inner{r.left + 2, r.top, r.right - 2, r.bottom};
        if (inner.Contains(x, y)) {
            if (code) *code = 1;
            return &*it;
        }
        const bool first = it == m_segments.begin();
        const bool last = std::next(it) == m_segments.end();
        const TimeRect leftZone{r.left - 2, r.top, r.left + 2, r.bottom};
        // The left edge of the first segment has no neighbour to trade time with; it counts as
        // movable only for day, break and lunch segments. The right edge of the last one follows
        // the same rule.
        if (leftZone.Contains(x, y) && (!first || isService(it->modeId))) {
            if (code) *code = 2;
            if (edge) *edge = leftZone;
            return nullptr;
        }
        const TimeRect rightZone{r.right - 2, r.top, r.right + 2, r.bottom};
        if (rightZone.Contains(x, y) && (!last || isService(it->modeId))) {
            if (code) *code = 2;
            if (edge) *edge = rightZone;
            return nullptr;
        }
    }
    return nullptr;
}

int CTimeTrack::HitTestBoundary(const TimeRect& area, int32_t x, int32_t y, CTimeSegment** left, CTimeSegment** right) {
    if (!left || !right) return 0;
    *left = nullptr;
    *right = nullptr;
    // The edges are tested at the area's own middle height, so in an area of positive height only
    // the horizontal position decides; y takes no part.
    const int32_t cy = (area.top + area.bottom) / 2;
    for (auto it = m_segments.begin(); it != m_segments.end(); ++it) {
        if (area.Contains(it->rect.right, cy)) {
            *left = &*it;
            auto next = std::next(it);
            if (next != m_segments.end()) {
                if (x <= next->rect.left) {
                    *right = &*next;
                    return 1;
                }
                // With x to the right of the common edge, the pair is not returned yet; the next
                // pass finds it through the left edge of the following segment.
                continue;
            }
        }
        if (area.Contains(it->rect.left, cy)) {
            *right = &*it;
            if (it != m_segments.begin()) {
                *left = &*std::prev(it);
                return 1;
            }
        }
        if (*left && *right) break;
    }
    return *left && *right ? 1 : 0;
}

// The new segment must fit wholly inside one existing segment; one that straddles two is refused.
// Putting 480-1020 into a segment 0-1440 gives before = 480 and after = 420, so the result is
// 0-480, the copy, and a rest 1020-1440. Rectangles are not recalculated here, so a layout must
// follow before they are used.
CTimeSegment* CTimeTrack::InsertSegment(const CTimeSegment& given) {
    const int32_t aStart = given.GetStartMinute();
    const int32_t aEnd = given.GetEndMinute();
    auto container = m_segments.begin();
    for (; container != m_segments.end(); ++container)
        if (container->GetStartMinute() <= aStart && aEnd <= container->GetEndMinute()) break;
    if (container == m_segments.end()) return nullptr;

    const int32_t before = aStart - container->GetStartMinute();
    const int32_t after = container->GetEndMinute() - aEnd;
    // On an exact fit the existing object is overwritten, not replaced, so pointers to it stay
    // valid but now show the new segment's data.
    if (before == 0 && after == 0) {
        *container = given;
        return &*container;
    }
    if (before == 0) {
        // The copy takes the container's place; the container becomes the rest.
        auto inserted = m_segments.insert(container, given);
        container->duration = after;
        container->SetStartMinute(aEnd);
        container->SetBoundary(true);
        return &*inserted;
    }
    container->duration = before;
    auto inserted = m_segments.insert(std::next(container), given);
    if (after > 0) {
        CTimeSegment rest(after);
        // With nominal length 0 and the boundary flag set below, the rest weighs 1 in the
        // weight-based layout, whatever its duration.
        rest.nominalLength = 0;
        rest.modeId = container->modeId;
        rest.fillColour = container->fillColour;
        rest.textColour = container->textColour;
        rest.label = container->label;
        rest.SetStartMinute(aEnd);
        rest.SetBoundary(true);
        m_segments.insert(std::next(inserted), rest);
    }
    return &*inserted;
}

// The following segment takes over the time, or the preceding one if the last is removed. Removing
// a lone segment leaves the track empty. Pointers to the removed segment become invalid.
int CTimeTrack::RemoveSegment(CTimeSegment* segment) {
    auto it = Find(segment);
    if (!segment || it == m_segments.end()) return 0;
    if (m_segments.size() > 1) {
        auto next = std::next(it);
        if (next == m_segments.end()) {
            auto prev = std::prev(it);
            prev->duration += it->duration;
            prev->rect.right = it->rect.right;
        } else {
            next->startHour = it->startHour;
            next->startMinute = it->startMinute;
            next->duration += it->duration;
            next->rect.left = it->rect.left;
            if (it != m_segments.begin()) {
                auto prev = std::prev(it);
                // The two neighbours now touch, and equal modes are merged into the earlier one.
                // Removing day 480-1020 between night 0-480 and night 1020-1440 first gives the
                // later night 480-1440, then one night 0-1440. The later neighbour must have
                // absorbed the removed time before this, and pointers to it end here.
                if (prev->modeId == next->modeId) {
                    prev->duration += next->duration;
                    prev->rect.right = next->rect.right;
                    m_segments.erase(next);
                }
            }
        }
    }
    m_segments.erase(it);
    return 1;
}

// Used when there is no segment to insert beside, or none after it. An empty track gets one
// segment for the whole day, whatever the requested minutes; otherwise the new segment is cut from
// the end of the last one, which must have at least 60 minutes.
CTimeSegment* CTimeTrack::InsertFallback(int32_t minutes) {
    if (m_segments.empty()) {
        CTimeSegment* whole = AddSegment(kMinutesPerDay);
        RecomputeItemsRect();
        DurationsFromWidths();
        return whole;
    }
    CTimeSegment& last = m_segments.back();
    if (last.duration < 60) return nullptr;
    const TimeRect lastRect = last.rect;
    const int32_t lastWidth = lastRect.Width();
    const int32_t lastDuration = last.duration;
    CTimeSegment* added = AddSegment(minutes);
    // AddSegment has just appended the new segment, so the former last one is now second from the
    // end.
    CTimeSegment& e = *std::prev(m_segments.end(), 2);
    added->rect = lastRect;
    e.rect.right = static_cast<int32_t>(lastRect.right - static_cast<double>(lastWidth) * added->duration /
                                                             static_cast<double>(lastDuration));
    added->rect.left = e.rect.right;
    e.duration -= minutes;
    added->SetStartMinute(e.GetStartMinute() + e.duration);
    // Start times and durations of the whole track are derived again from the pixel widths, so the
    // other segments need valid rectangles too.
    DurationsFromWidths();
    return added;
}

// The new segment takes the start of the given one, which moves back and shrinks: inserting 30
// minutes before 480-1020 gives 480-510 and 510-1020. The new segment has mode 0 and default
// colours until they are set.
CTimeSegment* CTimeTrack::InsertModeBefore(CTimeSegment* segment, int32_t minutes) {
    auto it = Find(segment);
    if (!segment || it == m_segments.end()) return InsertFallback(minutes);
    if (it->duration < 60) return nullptr;
    CTimeSegment added(minutes);
    added.startHour = it->startHour;
    added.startMinute = it->startMinute;
    added.rect = it->rect;
    added.rect.right =
        RoundHalfDown(static_cast<double>(m_rect.Width() - 12) * minutes / kMinutesPerDay + added.rect.left);
    auto inserted = m_segments.insert(it, added);
    it->SetStartMinute(inserted->GetStartMinute() + minutes);
    it->duration -= minutes;
    it->rect.left = inserted->rect.right;
    return &*inserted;
}

CTimeSegment* CTimeTrack::InsertModeAfter(CTimeSegment* segment, int32_t minutes) {
    auto it = Find(segment);
    if (!segment || it == m_segments.end()) return InsertFallback(minutes);
    if (it->duration < 60) return nullptr;
    auto next = std::next(it);
    // Without a follower there is no start time to count back from, so the last segment is split
    // by the fallback, which also recalculates the track's times from the widths.
    if (next == m_segments.end()) return InsertFallback(minutes);
    CTimeSegment added(minutes);
    added.rect = it->rect;
    added.rect.left = it->rect.right - minutes;
    // The new segment ends where the follower starts: 30 minutes after 480-1020 become 990-1020,
    // and the given segment keeps 480-990.
    added.SetStartMinute(next->GetStartMinute() - minutes);
    auto inserted = m_segments.insert(next, added);
    it->duration -= minutes;
    it->rect.right = inserted->rect.left;
    return &*inserted;
}

// Splits first, then lets InsertModeBefore take 30 minutes from the start of the second part. For
// 480-1020 and an offset of 120 the result is 480-600, the new 600-630 and 630-1020. The new
// segment is made only if the second part has at least 60 minutes, the limit set there.
CTimeSegment* CTimeTrack::InsertHalfHourAt(CTimeSegment* segment, int32_t minutes) {
    auto it = Find(segment);
    if (!segment || it == m_segments.end()) return nullptr;
    if (minutes <= 0 || minutes >= it->duration) return nullptr;
    CTimeSegment rest(it->duration - minutes);
    rest.modeId = it->modeId;
    rest.fillColour = it->fillColour;
    rest.outlineColour = it->outlineColour;
    rest.textColour = it->textColour;
    rest.label = it->label;
    rest.rect = it->rect;
    rest.SetStartMinute(it->GetStartMinute() + minutes);
    it->rect.right =
        static_cast<int32_t>(static_cast<double>(m_rect.Width() - 6) * minutes / kMinutesPerDay + it->rect.left);
    it->duration = minutes;
    rest.rect.left = it->rect.right;
    // The followers counted in the span now come after the second part, so it takes over the span
    // and becomes a boundary itself, while the first part keeps its flag with an empty span.
    if (it->IsBoundary()) {
        rest.span = it->span;
        rest.spanWidth = it->spanWidth;
        it->span = 0;
        it->spanWidth = 0;
        rest.SetBoundary(true);
    }
    auto inserted = m_segments.insert(std::next(it), rest);
    return InsertHalfHourBefore(&*inserted);
}

// Adds 4 pixels to each width to account for the gap LayoutByWeights leaves between segments.
// Widths of 96, 196 and 96 count as 100, 200 and 100 of 400 and give 360, 720 and 360 minutes.
void CTimeTrack::DurationsFromWidths() {
    if (m_segments.empty()) return;
    int64_t total = 0;
    for (const CTimeSegment& s : m_segments) total += s.rect.Width() + 4;
    if (total <= 0) return;
    int64_t t = 0;
    for (CTimeSegment& s : m_segments) {
        const int64_t w = s.rect.Width() + 4;
        s.SetStartMinute(static_cast<int32_t>(t));
        s.duration = static_cast<int32_t>(w * kMinutesPerDay / total);
        t += static_cast<int64_t>(std::floor(static_cast<double>(w) / static_cast<double>(total) * kMinutesPerDay));
    }
    CTimeSegment& last = m_segments.back();
    // Rounding down loses minutes, which the last segment receives so that the day ends at 24:00:
    // seven equal segments get 205 each, and the last starts at 1230 and gets 210.
    last.duration = kMinutesPerDay - last.GetStartMinute();
}

// Rounds up, so a small positive weight still gets a minute, and the last segment gives back the
// excess: seven equal weights get 206 minutes each, the last one 204.
void CTimeTrack::DurationsFromWeights() {
    if (m_segments.empty()) return;
    int64_t total = 0;
    for (const CTimeSegment& s : m_segments) total += s.GetWeight();
    if (total == 0) return;
    int64_t t = 0;
    for (CTimeSegment& s : m_segments) {
        s.SetStartMinute(static_cast<int32_t>(t));
        const auto d = static_cast<int32_t>(
            std::ceil(static_cast<double>(s.GetWeight()) * kMinutesPerDay / static_cast<double>(total)));
        s.duration = d;
        t += d;
    }
    CTimeSegment& last = m_segments.back();
    last.duration = kMinutesPerDay - last.GetStartMinute();
}

// Leaves 4 pixels before, between and after the segments. Two equal weights in 0 to 100 share 92
// pixels: the first lies at 4-50 and the second at 54-96, because the last is cut at the right
// margin and absorbs the extra gap and the rounding.
void CTimeTrack::LayoutByWeights(const TimeRect& rect) {
    if (m_segments.empty()) return;
    int64_t total = 0;
    for (const CTimeSegment& s : m_segments) total += s.GetWeight();
    if (total == 0) return;
    const int64_t available = rect.Width() - 4 * static_cast<int64_t>(m_segments.size());
    int32_t x = rect.left + 4;
    for (auto it = m_segments.begin(); it != m_segments.end(); ++it) {
        const auto w = static_cast<int32_t>(
            std::ceil(static_cast<double>(it->GetWeight() * available) / static_cast<double>(total)));
        const bool last = std::next(it) == m_segments.end();
        it->rect = TimeRect{x, rect.top, last ? rect.right - 4 : x + w, rect.bottom};
        x = it->rect.right + 4;
    }
}

// ---------------------------------------------------------------------------
// CTimeModeLegend

int CTimeModeLegend::Add(const TimeModeLegendEntry& entry) {
    try {
        // If push_back throws for lack of memory the list is unchanged, so the caller can go on
        // after a 0.
        m_entries.push_back(entry);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

const TimeModeLegendEntry* CTimeModeLegend::GetAt(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    // The pointer goes into the vector, so the next Add or RemoveAll may invalidate it; the same
    // holds for Find.
    return &m_entries[static_cast<size_t>(index)];
}

const TimeModeLegendEntry* CTimeModeLegend::Find(int32_t id) const {
    for (const TimeModeLegendEntry& e : m_entries)
        if (e.id == id) return &e;
    return nullptr;
}

// ---------------------------------------------------------------------------
// CTimeSchedule

CTimeSchedule::CTimeSchedule() = default;

CTimeSchedule::~CTimeSchedule() {
    m_storedTracks.clear();
    m_dayTypeNames.clear();
    m_tracks.clear();
}

void CTimeSchedule::AddDayType(int index, const CSTR::CString& name) {
    if (index < 0) index = 0;
    if (index > GetDayTypeCount()) index = GetDayTypeCount();
    m_dayTypeNames.insert(m_dayTypeNames.begin() + index, name);
    // Tracks are keyed by name alone, so adding a name a second time overwrites the tracks stored
    // under it and both list entries share them.
    StoreTracks(name, m_tracks);
    m_currentDayType = index;
}

void CTimeSchedule::ClearDayTypeNames() {
    // Stored tracks and the current index stay as they are; the index may then be out of range,
    // which Save checks for.
    m_dayTypeNames.clear();
}

const CSTR::CString& CTimeSchedule::GetDayTypeName(int index) const {
    // A static empty text lets the method return a reference even for an invalid index.
    static const CSTR::CString empty;
    if (index < 0 || index >= GetDayTypeCount()) return empty;
    return m_dayTypeNames[static_cast<size_t>(index)];
}

void CTimeSchedule::StoreDayType(int, const CSTR::CString& name) {
    StoreTracks(name, m_tracks);
}

int CTimeSchedule::GetDayTypeTracks(const CSTR::CString& name, TrackList& tracks) const {
    const TrackList* stored = FindDayTypeTracks(name);
    if (!stored) return 0;
    // This is a deep copy: changes to it do not reach the day type until it is stored again.
    tracks = *stored;
    return 1;
}

const CTimeSchedule::TrackList* CTimeSchedule::FindDayTypeTracks(const CSTR::CString& name) const {
    auto it = m_storedTracks.find(name.str());
    return it == m_storedTracks.end() ? nullptr : &it->second;
}

void CTimeSchedule::StoreTracks(const CSTR::CString& name, const TrackList& tracks) {
    // The copy is complete before the map is touched, so an exception while copying leaves the old
    // tracks in place; the old list is freed with the local variable after the swap.
    TrackList copy = tracks;
    m_storedTracks[name.str()].swap(copy);
}

void CTimeSchedule::ClearTracks() {
    m_tracks.clear();
    // These pointers may refer to tracks or segments just destroyed and would dangle if kept.
    m_hotTrack = nullptr;
    m_hotSegment = nullptr;
    m_selectedSegment = nullptr;
    m_currentTrack = nullptr;
}

CTimeTrack* CTimeSchedule::AddTrack(const CSTR::CString& name, const CSTR::CString&) {
    // List elements do not move, so the returned pointer stays valid while further tracks are
    // added, until the track is removed.
    m_tracks.emplace_back(name);
    return &m_tracks.back();
}

int CTimeSchedule::Save(IStream* stream, const CTimeModeLegend*) {
    if (!stream) return 0;
    // A schedule without any day type has no current name to store under.
    if (m_currentDayType >= 0 && m_currentDayType < GetDayTypeCount())
        StoreDayType(m_currentDayType, GetDayTypeName(m_currentDayType));
    CMemoryStream out(stream);
    try {
        const int count = GetDayTypeCount();
        out.WriteInt(count);
        // The name list drives the loop, so tracks stored under a name that is no longer listed
        // are not written.
        for (int i = 0; i < count; ++i) {
            const CSTR::CString& name = GetDayTypeName(i);
            out.WriteString(name);
            const TrackList* tracks = FindDayTypeTracks(name);
            if (!tracks) {
                out.WriteInt(0);
                continue;
            }
            out.WriteInt(static_cast<int32_t>(tracks->size()));
            for (const CTimeTrack& track : *tracks) {
                out.WriteString(track.Name());
                out.WriteInt(track.GetSegmentCount());
                for (const CTimeSegment& s : track.Segments()) {
                    // Load reads these six values by position, so both must change together.
                    // Colours and label are not written; Load takes them from the legend by mode
                    // id.
                    out.WriteInt(s.modeId)
                        .WriteInt(s.duration)
                        .WriteInt(s.span)
                        .WriteInt(s.startHour)
                        .WriteInt(s.startMinute)
                        .WriteInt(s.IsBoundary() ? 1 : 0);
                }
            }
        }
    } catch (...) {
        return 0;
    }
    return 1;
}

int CTimeSchedule::Load(IStream* stream, const CTimeModeLegend* legend) {
    if (!stream) return 0;
    ClearDayTypes();
    ClearDayTypeNames();
    CMemoryStream in(stream);
    // Counts need no bound of their own: nothing is allocated from a count, and
    // every track or segment first consumes its bytes from the finite stream.
    try {
        int32_t count = 0;
        in.ReadInt(count);
        for (int32_t i = 0; i < count; ++i) {
            CSTR::CString name;
            int32_t trackCount = 0;
            in.ReadString(name).ReadInt(trackCount);
            CutAtZero(name);
            AddDayType(i, name);
            // AddDayType has just stored the working tracks, still those of the previous day type,
            // under the new name. They are cleared here, and StoreDayType replaces that copy once
            // the new tracks are read.
            ClearTracks();
            for (int32_t t = 0; t < trackCount; ++t) {
                CSTR::CString trackName;
                int32_t segmentCount = 0;
                in.ReadString(trackName).ReadInt(segmentCount);
                CutAtZero(trackName);
                CTimeTrack* track = AddTrack(trackName);
                for (int32_t s = 0; s < segmentCount; ++s) {
                    int32_t v[6];
                    for (int32_t& value : v) in.ReadInt(value);
                    CTimeSegment* segment = track->AddSegment(v[1]);
                    segment->modeId = v[0];
                    // AddSegment raises short lengths to 30, so the stored duration is put back:
                    // 15 gives duration 15 with nominal length 30. The span in v[2] is read but
                    // not kept; UpdateSegmentSpans calculates it from the followers.
                    segment->duration = v[1];
                    segment->startHour = v[3];
                    segment->startMinute = v[4];
                    if (legend) {
                        if (const TimeModeLegendEntry* entry = legend->Find(segment->modeId)) {
                            segment->fillColour = entry->fillColour;
                            segment->textColour = entry->textColour;
                            segment->label = entry->text;
                        }
                    }
                    segment->SetBoundary(v[5] != 0);
                }
            }
            StoreDayType(i, name);
        }
    } catch (...) {
        return 0;
    }
    return 1;
}

int CTimeSchedule::SaveToFile(const std::string& path, const CTimeModeLegend* legend) {
    // The schedule is written completely to memory first, so a failing Save returns before the
    // file is touched.
    CMemoryStream file(true);
    if (file.IsNull()) return 0;
    if (!Save(file.GetStream(), legend)) return 0;
    return file.SaveToFile(path) ? 1 : 0;
}

int CTimeSchedule::LoadFromFile(const std::string& path, const CTimeModeLegend* legend) {
    CMemoryStream file(true);
    // An unreadable or empty file is refused before Load runs, so the present schedule is kept in
    // that case.
    if (file.IsNull() || !file.LoadFromFile(path, true) || file.GetSize() == 0) return 0;
    // Load reads from the current position, so the stream must stand at its start.
    file.SeekToBegin();
    return Load(file.GetStream(), legend);
}
