// The weekly time schedule: named day types, each holding named tracks (rows) of
// consecutive time segments that cover a day from 00:00 to 24:00.
//
// One model serves both the codec (which turns schedules into the unit's packed
// time frames and back) and the console's time-diagram pages, which derive their
// control from CTimeSchedule. It has no dependency on any GUI toolkit.
//
// Schedule stream (all integers 32-bit little-endian, a text is its byte count
// followed by the bytes, no terminator):
//   day-type count N; per day type (in name-list order): name, track count T;
//   per track: name, segment count S; per segment six integers:
//   mode id, duration, span, start hour, start minute, boundary (1 or 0).
// A day type without stored tracks is written with a track count of 0.
//
// The codec's historical names are kept as aliases: CDiagramItemList is the
// schedule, DiagramTrack the track, DiagramItem the segment.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "outside/templates/cstring.h"
#include "outside/templates/memstream.h"

// Time-mode ids carried by the segments.
namespace TimeMode {
constexpr int32_t kNight = 100;  // outside service
constexpr int32_t kDay = 101;
constexpr int32_t kBreak = 102;
constexpr int32_t kLunch = 103;
constexpr int32_t kHoliday = 104;
constexpr int32_t kBlank = 105;          // filler / no window
constexpr int32_t kFirstWindow = 106;    // first notification window of a day
constexpr int32_t kSecondWindow = 107;   // second notification window of a day
constexpr int32_t kSendingWindow = 108;  // window with a time range
constexpr int32_t kNever = 109;
constexpr int32_t kAlways = 110;
}  // namespace TimeMode

constexpr int32_t kMinutesPerDay = 1440;

// A pixel rectangle; the point tests include left and top and exclude right and bottom.
struct TimeRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
    friend bool operator==(const TimeRect&, const TimeRect&) = default;
};

// Colours are 0x00BBGGRR values. The defaults are the usual system colours of a
// button shadow and a window background.
constexpr uint32_t kSegmentDefaultFillColour = 0x00A0A0A0;
constexpr uint32_t kSegmentDefaultTextColour = 0x00FFFFFF;

class CTimeSegment {
public:
    static constexpr uint32_t kHot = 0x2;
    static constexpr uint32_t kBoundary = 0x4;
    static constexpr uint32_t kSelected = 0x8;

    // A segment of the given length: duration = nominal length = minutes, start
    // 00:00, mode 0, everything else cleared, default colours.
    explicit CTimeSegment(int32_t minutes = 0);

    // Both return the previous state of the bit (non-zero or 0).
    uint32_t SetBoundary(bool on);
    uint32_t SetSelected(bool on);
    uint32_t IsBoundary() const { return flags & kBoundary; }
    uint32_t IsSelected() const { return flags & kSelected; }
    uint32_t& Flags() { return flags; }

    int32_t GetStartMinute() const { return startHour * 60 + startMinute; }
    int32_t GetEndMinute() const { return GetStartMinute() + duration; }
    void SetStartMinute(int32_t minuteOfDay);
    // spanWidth for a boundary segment, else 0.
    int32_t GetSpanWidth() const { return IsBoundary() ? spanWidth : 0; }
    // The rect, widened over the whole run when the span width is non-zero.
    TimeRect GetRect() const;
    // Share in the weight-based layout: a boundary segment's nominal length (at
    // least 1), any other segment's duration.
    int32_t GetWeight() const;

    CSTR::CString& Label() { return label; }
    TimeRect& Rect() { return rect; }

    int32_t span = 0;
    int32_t duration = 0;
    int32_t startMinute = 0;
    int32_t startHour = 0;
    int32_t modeId = 0;
    int32_t nominalLength = 0;
    TimeRect rect;
    uint32_t flags = 0;
    int32_t spanWidth = 0;
    uint32_t fillColour = kSegmentDefaultFillColour;
    uint32_t outlineColour = 0;
    uint32_t textColour = kSegmentDefaultTextColour;
    CSTR::CString label;
};

class CTimeTrack {
public:
    using SegmentList = std::list<CTimeSegment>;  // stable addresses across edits

    explicit CTimeTrack(const CSTR::CString& name = CSTR::CString());
    virtual ~CTimeTrack() = default;
    CTimeTrack(const CTimeTrack&) = default;
    CTimeTrack& operator=(const CTimeTrack&) = default;

    // Appends a segment of max(minutes, 30) and returns it; the caller sets its
    // start and mode.
    CTimeSegment* AddSegment(int32_t minutes);
    void RemoveAllSegments() { m_segments.clear(); }
    int GetSegmentCount() const { return static_cast<int>(m_segments.size()); }
    // Null when the index is negative or not below the count.
    CTimeSegment* GetSegment(int index);
    const CTimeSegment* GetSegment(int index) const;
    // Index of that segment object, -1 when it is not in the track.
    int FindSegmentIndex(const CTimeSegment* segment) const;
    // The first segment after the first one with that mode; null when none.
    CTimeSegment* FindNextSegmentOfMode(int32_t modeId);

    // Lays the segments out edge to edge in proportion to their durations.
    void RecomputeItemsRect(const TimeRect& rect);
    // The same inside the track's rect shrunk by 2 pixels at the top and bottom.
    void RecomputeItemsRect();
    void UpdateSegmentSpans();

    // code: 0 nothing, 1 inside a segment (returned), 2 on a movable boundary
    // (edge gets the zone, null returned). Both outputs optional.
    CTimeSegment* HitTestSegment(int32_t x, int32_t y, int* code = nullptr, TimeRect* edge = nullptr);
    // The two segments whose common boundary lies in the area; 1 when both found.
    int HitTestBoundary(const TimeRect& area, int32_t x, int32_t y, CTimeSegment** left, CTimeSegment** right);

    // Puts a copy of the segment at its own start time, splitting the segment that
    // contains it; returns the copy, or null (nothing changed) when no segment
    // contains the new one.
    CTimeSegment* InsertSegment(const CTimeSegment& segment);
    // Gives the segment's time to a neighbour and removes it; 0 when not in the track.
    int RemoveSegment(CTimeSegment* segment);
    CTimeSegment* InsertModeBefore(CTimeSegment* segment, int32_t minutes);
    CTimeSegment* InsertModeAfter(CTimeSegment* segment, int32_t minutes);
    CTimeSegment* InsertHalfHourBefore(CTimeSegment* segment) { return InsertModeBefore(segment, 30); }
    // Splits the segment `minutes` after its start and puts a 30-minute segment
    // there. An offset outside (0, duration) is refused (null, nothing changed).
    CTimeSegment* InsertHalfHourAt(CTimeSegment* segment, int32_t minutes);
    void DurationsFromWidths();
    // All weights 0: nothing changes.
    void DurationsFromWeights();
    void LayoutByWeights(const TimeRect& rect);

    TimeRect& Rect() { return m_rect; }
    int32_t& Flags() { return m_flags; }
    CSTR::CString& Name() { return m_name; }
    const CSTR::CString& Name() const { return m_name; }
    SegmentList& Segments() { return m_segments; }
    const SegmentList& Segments() const { return m_segments; }

    // The codec's names.
    int GetCount() const { return GetSegmentCount(); }
    CTimeSegment* GetAt(int index) { return GetSegment(index); }
    CTimeSegment* InsertAt(const CTimeSegment& segment) { return InsertSegment(segment); }

private:
    SegmentList::iterator Find(const CTimeSegment* segment);
    CTimeSegment* InsertFallback(int32_t minutes);

    TimeRect m_rect;
    SegmentList m_segments;
    int32_t m_flags = 0;
    CSTR::CString m_name;
};

struct TimeModeLegendEntry {
    int32_t id = 0;
    uint32_t fillColour = kSegmentDefaultFillColour;
    uint32_t textColour = kSegmentDefaultTextColour;
    CSTR::CString text;
};

class CTimeModeLegend {
public:
    int Add(const TimeModeLegendEntry& entry);  // 1, or 0 when it cannot grow
    void RemoveAll() { m_entries.clear(); }
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    // Null when the index is out of range.
    const TimeModeLegendEntry* GetAt(int index) const;
    // The first entry with the id, or null.
    const TimeModeLegendEntry* Find(int32_t id) const;

private:
    std::vector<TimeModeLegendEntry> m_entries;
};

class CTimeSchedule {
public:
    using TrackList = std::list<CTimeTrack>;

    CTimeSchedule();
    virtual ~CTimeSchedule();
    CTimeSchedule(const CTimeSchedule&) = delete;
    CTimeSchedule& operator=(const CTimeSchedule&) = delete;

    // Inserts the name before position index (clamped to the list), stores a copy of
    // the working tracks under it and makes the index current.
    virtual void AddDayType(int index, const CSTR::CString& name);
    virtual void ClearDayTypeNames();
    // The name at the index; an empty text for an index out of range.
    virtual const CSTR::CString& GetDayTypeName(int index) const;
    // Stores a copy of the working tracks under the name (the index is not used).
    virtual void StoreDayType(int index, const CSTR::CString& name);
    virtual void ShowMessage(const char* text) {}
    // 0 when the file cannot be read or Load fails.
    virtual int LoadFromFile(const std::string& path, const CTimeModeLegend* legend = nullptr);
    // 0 when Save fails or the file cannot be written (written atomically).
    virtual int SaveToFile(const std::string& path, const CTimeModeLegend* legend = nullptr);
    // Writes the schedule stream at the stream's position; 0 on a short write (the
    // bytes already written stay).
    virtual int Save(IStream* stream, const CTimeModeLegend* legend = nullptr);
    // Reads a schedule stream from the stream's position; 0 on a short read (the
    // schedule then holds what was read so far).
    virtual int Load(IStream* stream, const CTimeModeLegend* legend = nullptr);

    int GetDayTypeCount() const { return static_cast<int>(m_dayTypeNames.size()); }
    // Copies the tracks stored under the name into `tracks`; 0 (tracks untouched)
    // when nothing is stored under it.
    int GetDayTypeTracks(const CSTR::CString& name, TrackList& tracks) const;
    // Pointer to the stored tracks of the name, null when none (no copy).
    const TrackList* FindDayTypeTracks(const CSTR::CString& name) const;
    void StoreTracks(const CSTR::CString& name, const TrackList& tracks);
    void ClearDayTypes() { m_storedTracks.clear(); }
    void ClearTracks();
    // Appends an empty track to the working tracks (the day-type name is not used).
    CTimeTrack* AddTrack(const CSTR::CString& name, const CSTR::CString& dayTypeName = CSTR::CString());

    TrackList& Tracks() { return m_tracks; }
    const TrackList& Tracks() const { return m_tracks; }
    int GetCurrentDayType() const { return m_currentDayType; }
    void SetCurrentDayType(int index) { m_currentDayType = index; }
    TimeRect& ContentRect() { return m_contentRect; }

    // The codec's name for AddDayType.
    void SetDayType(int index, const CSTR::CString& name) { AddDayType(index, name); }

    // Interaction state kept for the time-diagram control; not owned.
    CTimeTrack* m_hotTrack = nullptr;
    CTimeSegment* m_hotSegment = nullptr;
    CTimeSegment* m_selectedSegment = nullptr;
    CTimeTrack* m_currentTrack = nullptr;

private:
    std::map<std::string, TrackList> m_storedTracks;
    TrackList m_tracks;
    std::vector<CSTR::CString> m_dayTypeNames;
    int m_currentDayType = -1;
    TimeRect m_contentRect{0, 0, 1448, 300};
};

using DiagramItem = CTimeSegment;
using DiagramTrack = CTimeTrack;
using CDiagramItemList = CTimeSchedule;
