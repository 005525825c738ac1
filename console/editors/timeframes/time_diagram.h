// The time-diagram control's logic: a weekly schedule (CTimeSchedule) shown as
// tabs of day types over a 24-hour ruler and rows of coloured segments, edited
// with the mouse, the interval menu and the Delete key. The widget
// (qt/time_diagram_widget.h) paints from this state and forwards the user's
// actions; everything here works without a window.
//
// Coordinates: the rows, the ruler and the segment rectangles are content
// coordinates; window coordinates are content coordinates minus the scroll
// position. The operations below take content coordinates unless they say so.
//
// Notifications to the owner (ITimeDiagramHost::Notify):
//   102 a segment was clicked (also at every right click)
//   103 the selected tab changed, or the selected segment was deleted
//   104 a boundary drag ended
//   105 an interval was inserted
//   106 the clicked segment belongs to a run of several segments (else 0 is sent)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/codec/diagram.h"

namespace timeframes {

// Notification codes.
constexpr int kNotifySegmentClicked = 102;
constexpr int kNotifyTabChanged = 103;
constexpr int kNotifyDragEnded = 104;
constexpr int kNotifyIntervalInserted = 105;
constexpr int kNotifyRunSegment = 106;

// Commands of the interval menu (MENU.IDR_TIME_FRAME_INTERVALS).
constexpr int kCmdInsertBreak = 32907;
constexpr int kCmdInsertLunch = 32908;
constexpr int kCmdDeleteInterval = 32948;

// The child id both owners give the control.
constexpr int kTimeDiagramChildId = 112;

// Key of the translated name of a time mode (the display names of the legends).
const char* ModeNameKey(int32_t modeId);
// The translated names the rules compare labels and track names with.
std::string NightName();
std::string DayName();
std::string BreakName();
std::string LunchName();
std::string HolidayName();

// ---- geometry (pure functions) -------------------------------------------------

// Text sizes measured in the paint device's font.
struct DiagramTextMetrics {
    int textHeight = 0;           // height of "UUU"
    int width2400 = 0;            // width of "24:00"
    int width0000 = 0;            // width of "00:00"
    std::vector<int> nameWidths;  // width of each track name, in row order
};

struct DiagramLayout {
    TimeRect rulerBand;  // 25 pixels high, above the rows
    TimeRect ruler;      // the band less 1 pixel at the bottom (the time scale)
    int nameColumnWidth = 0;
    std::vector<TimeRect> rows;
    std::vector<TimeRect> nameCells;
};

// Lays out the ruler and rows inside the content rectangle. Without tracks only
// the name column is computed (rows empty, empty ruler).
DiagramLayout ComputeDiagramLayout(const TimeRect& content, const DiagramTextMetrics& metrics);

struct RulerTick {
    int x = 0;
    int length = 0;
    bool major = false;  // even hours: long tick drawn twice and a label
    std::string label;   // "00:00", "02:00" ... "24:00" on even hours
};
// The 25 hour positions of the ruler rectangle (ticks rise from its bottom edge).
std::vector<RulerTick> ComputeRulerTicks(const TimeRect& ruler);

// Rounds up only when the fraction is more than one half.
int RoundHalfDown(double value);
// Rounds up when the fraction is one half or more.
int RoundHalfUp(double value);
// The minute of the day at position x (x and the ruler in the same coordinates).
int PositionToMinute(int x, const TimeRect& ruler);
// Pixel width of one minute on the ruler: at least 1.
int MinuteWidth(const TimeRect& ruler);

// ---- the owner's side -------------------------------------------------------

class ITimeDiagramHost {
public:
    virtual ~ITimeDiagramHost() = default;
    // WM_COMMAND to the owner with the code.
    virtual void Notify(int code) = 0;
    // A part of the content (null: everything) needs painting.
    virtual void Invalidate(const TimeRect* contentRect) = 0;
    // Paint now.
    virtual void RepaintNow() = 0;
    // The tab list or the selected tab changed.
    virtual void TabsChanged() = 0;
    // A message box (radurad::mb flags); the answer.
    virtual int ShowMessage(const std::string& text, uint32_t type) = 0;
    // A finished boundary drag's button release, handed on to the owner.
    virtual void ButtonReleasePassedOn() {}
};

// The boundary drag in progress.
struct DragState {
    bool active = false;
    CTimeTrack* track = nullptr;
    CTimeSegment* left = nullptr;
    CTimeSegment* right = nullptr;
    TimeRect edge;       // the boundary's hit zone
    int pressX = 0;      // content x of the press
    int startLineX = 0;  // the boundary's position at the start (stays marked)
    int lineX = 0;       // the moving line's position
    bool timeComputed = false;
    int minute = 0;         // time of the line's position
    std::string popupText;  // "%.2d:%.2d"
    uint32_t popupFill = 0;
    uint32_t popupText_colour = 0;
    std::string popupLabel;
};

class CTimeDiagramCtrl : public CTimeSchedule {
public:
    CTimeDiagramCtrl();
    ~CTimeDiagramCtrl() override;

    // The owner's window side; the tab strip "exists" once a host is attached.
    void AttachHost(ITimeDiagramHost* host);
    ITimeDiagramHost* Host() const { return m_host; }

    // ---- operations the owners call ----
    void SetBoundsRect(int left, int top, int right, int bottom);
    void SetLegend(const CTimeModeLegend* legend) { m_legend = legend; }
    const CTimeModeLegend* Legend() const { return m_legend; }
    void SetReadOnly(int flag) { m_readOnly = flag; }
    void SetReadOnlyOption(int flag) { m_readOnlyOption = flag; }
    bool IsLocked() const { return m_readOnly != 0 || m_readOnlyOption != 0; }
    void SetOwnerOption(int flag) { m_ownerOption = flag; }
    int OwnerOption() const { return m_ownerOption; }
    int EnableDoubleBuffering();
    bool DoubleBuffering() const { return m_doubleBuffering != 0; }
    // Removes the working and stored tracks and all tabs (the day-type names stay).
    void ResetSchedule();
    CTimeTrack* GetTrack(int index);
    CTimeTrack* GetCurrentTrack() const { return m_currentTrack; }
    CTimeSegment* GetSelectedSegment() const { return m_selectedSegment; }
    int GetScrollX() const { return m_scrollX; }
    int GetScrollY() const { return m_scrollY; }
    void SetScrollPosition(int x, int y) {
        m_scrollX = x;
        m_scrollY = y;
    }
    // Checks the intervals of one track; on the two counted failures fills message.
    bool ValidateTrack(CTimeTrack* track, std::string& message);
    int MinuteToWindowX(int minute) const;
    int ClassifyDayType(const CSTR::CString& name) const;
    void RestyleSegmentsByColour(uint32_t fill, uint32_t newFill, uint32_t newText, const std::string& label);
    void RemoveSegmentsByColour(uint32_t fill);
    int IsSelectedNightBesideBreak();

    // ---- tabs ----
    const std::vector<std::string>& Tabs() const { return m_tabs; }
    int TabSelection() const { return m_tabSelection; }
    // The user picked a tab: selects it and runs the tab change.
    void SelectTab(int index);
    // Selects a tab without the tab-change handling.
    void SelectTabQuietly(int index);
    // The tab-change handling (also WM_COMMAND with wParam 0).
    void OnTabChange();

    // ---- layout and painting support ----
    // Puts every track into its row (laying out its segments when the row moved)
    // and remembers the ruler.
    void ApplyLayout(const DiagramLayout& layout);
    const TimeRect& RulerRect() const { return m_ruler; }
    CTimeTrack* TrackAt(int x, int y);

    // ---- mouse and keyboard (content coordinates) ----
    void OnMouseMove(int x, int y);
    void OnMouseLeave();
    // The sizing cursor: the point lies on a movable boundary.
    bool IsOverMovableBoundary(int x, int y);
    // Left button: selects a segment or starts a boundary drag.
    void OnLButtonDown(int x, int y);
    // Right button: the click handling, 102, then whether the interval menu may open.
    bool OnRButtonDown(int x, int y);
    // Whether a menu command is enabled while the menu is shown; nullopt leaves the
    // item as it is. (x, y): the cursor in content coordinates.
    std::optional<bool> CommandEnabled(int command, int x, int y);
    void OnCommand(int command);
    // Every key press: Delete removes the selected interval when no lock is set.
    void OnKeyDown(int virtualKey);

    // ---- the boundary drag ----
    const DragState& Drag() const { return m_drag; }
    bool IsDragging() const { return m_drag.active; }
    // The limits of the line for the current L and R: (min, max) in content x.
    std::pair<int, int> DragLimits() const;
    void DragMove(int x);
    void DragRelease(int x);
    // Right button or a key other than Escape: the drag ends without change.
    void DragAbandon();

    // ---- editing ----
    void InsertInterval(int legendIndex);
    bool CanDeleteSelectedSegment(bool report);
    void DeleteSelectedSegment();
    // Gives the segment the legend entry's mode, label and colours and the boundary flag.
    void ApplyTimeMode(CTimeSegment* segment, int legendIndex);

    // ---- schedule operations the control overrides ----
    void AddDayType(int index, const CSTR::CString& name) override;
    void ClearDayTypeNames() override;
    void StoreDayType(int index, const CSTR::CString& name) override;
    void ShowMessage(const char* text) override;
    int LoadFromFile(const std::string& path, const CTimeModeLegend* legend = nullptr) override;
    int Load(IStream* stream, const CTimeModeLegend* legend = nullptr) override;

    // Forgets the four interaction pointers (before the working tracks are replaced).
    void ForgetInteraction();

private:
    void Notify(int code);
    void Invalidate(const TimeRect* rect);
    void InvalidateTrack(CTimeTrack* track);
    void RepaintNow();
    void ClickAt(int x, int y);
    CTimeSegment* FirstSelected(CTimeTrack* track);
    int SecondCode(const CTimeSegment* selected, CTimeSegment* left, CTimeSegment* right) const;
    void UpdateDragPosition(int x);
    void EndDrag();

    ITimeDiagramHost* m_host = nullptr;
    int m_readOnly = 0;
    int m_readOnlyOption = 0;
    const CTimeModeLegend* m_legend = nullptr;
    int m_doubleBuffering = 0;
    int m_ownerOption = 0;
    int m_scrollX = 0;
    int m_scrollY = 0;
    TimeRect m_ruler;
    std::vector<std::string> m_tabs;
    int m_tabSelection = -1;
    DragState m_drag;
};

}  // namespace timeframes
