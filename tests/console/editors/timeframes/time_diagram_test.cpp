// The time-diagram control's logic without a window: geometry, clicks, drags,
// the interval menu's operations, deletion, validation and the tabs.
#include "console/editors/timeframes/time_diagram.h"

#include <gtest/gtest.h>

#include "console/editors/timeframes/time_frame.h"
#include "timeframes_support.h"

namespace timeframes {
namespace {

using tftest::RecordingHost;

TEST(DiagramGeometry, LayoutOfOneTrackAndOfSeveral) {
    // One name width is given per track, so the size of the last list sets the number of rows.
    DiagramTextMetrics m{14, 30, 28, {40}};
    DiagramLayout one = ComputeDiagramLayout(TimeRect{0, 0, 1448, 300}, m);
    // top: 1 + 14 + 4 + 4; left: 4 + 28/2; right: 1448 - 15 - 4; bottom: 301 - 4.
    ASSERT_EQ(one.rows.size(), 1u);
    // The left edge of 58 is the 18 from the margin and half label plus the name width of 40. The
    // band ends at 48, exactly where the first row begins.
    EXPECT_EQ(one.rulerBand, (TimeRect{4 + 14 + 40, 23, 1429, 48}));
    EXPECT_EQ(one.ruler.bottom, 47);
    EXPECT_EQ(one.rows[0], (TimeRect{58, 48, 1429, 297}));

    m.nameWidths = {40, 70, 10};
    DiagramLayout three = ComputeDiagramLayout(TimeRect{0, 0, 1448, 300}, m);
    ASSERT_EQ(three.rows.size(), 3u);
    // The widest name, 70, sets the column for all rows.
    EXPECT_EQ(three.nameColumnWidth, 70);
    EXPECT_EQ(three.rows[0].left, 4 + 70);  // no half "00:00" with several tracks
    // 249 pixels divide evenly into 83 each, so the rows start at 48, 131 and 214.
    const int h = (297 - 48) / 3;
    EXPECT_EQ(three.rows[0].Height(), h);
    EXPECT_EQ(three.rows[1].top, 48 + h);
    EXPECT_EQ(three.rows[2].bottom, 297);  // the last row reaches the bottom
    EXPECT_EQ(three.nameCells[1], (TimeRect{4, 48 + h, 74, 48 + 2 * h}));

    // Without tracks the layout must come back with no rows rather than divide the height by zero.
    m.nameWidths.clear();
    EXPECT_TRUE(ComputeDiagramLayout(TimeRect{0, 0, 1448, 300}, m).rows.empty());
}

TEST(DiagramGeometry, RulerTicksAndTimeConversions) {
    // 960 pixels wide, so an hour takes 40. Both ends get a tick, which makes 25 ticks for 24
    // hours.
    const TimeRect ruler{100, 0, 1060, 24};
    const auto ticks = ComputeRulerTicks(ruler);
    ASSERT_EQ(ticks.size(), 25u);
    EXPECT_EQ(ticks[0].x, 100);
    EXPECT_EQ(ticks[1].x, 140);
    EXPECT_EQ(ticks[24].x, 1060);
    EXPECT_EQ(ticks[0].length, 12);
    EXPECT_EQ(ticks[1].length, 8);
    EXPECT_EQ(ticks[0].label, "00:00");
    EXPECT_EQ(ticks[12].label, "12:00");
    EXPECT_EQ(ticks[24].label, "24:00");
    EXPECT_TRUE(ticks[3].label.empty());

    // Position 101 is one pixel in, 1.5 minutes, and gives 1; 103 is 4.5 and gives 4; 580 is 480 *
    // 1.5 = 720, noon.
    struct Case {
        int x;
        int minute;
    };
    // 960 pixels for 1440 minutes: 1.5 minutes per pixel; a half rounds down.
    for (const Case& c : {Case{100, 0}, Case{101, 1}, Case{102, 3}, Case{103, 4}, Case{580, 720}, Case{1060, 1440}})
        EXPECT_EQ(PositionToMinute(c.x, ruler), c.minute) << c.x;
    EXPECT_EQ(RoundHalfDown(2.5), 2);
    EXPECT_EQ(RoundHalfUp(2.5), 3);
    // 960 / 1440 is about 0.67 and rounds to 1. This rounds halves up, unlike the conversion from
    // position to minute.
    EXPECT_EQ(MinuteWidth(ruler), 1);
    EXPECT_EQ(MinuteWidth(TimeRect{0, 0, 2880, 10}), 2);
    EXPECT_EQ(MinuteWidth(TimeRect{0, 0, 2160, 10}), 2);  // 1.5 rounds up
}

TEST(DiagramGeometry, MinuteToWindowXFollowsTheScroll) {
    tftest::Fixture f;
    f.BuildDay({{TimeMode::kNight, 1440}});
    // With 1000 pixels for the day, minute 720 lies 500 pixels from the ruler's left edge. The
    // scroll position is then subtracted, giving 460.
    f.Layout(1000);
    const int left = f.ctrl.RulerRect().left;
    EXPECT_EQ(f.ctrl.MinuteToWindowX(720), left + 500);
    f.ctrl.SetScrollPosition(40, 0);
    EXPECT_EQ(f.ctrl.MinuteToWindowX(720), left + 460);
}

TEST(DiagramClicks, SelectionAndNotifications) {
    tftest::Fixture f;
    // The durations add up to 1440, with the day from 09:00 to 17:00. At a width of 1440 one pixel
    // is one minute.
    f.BuildDay({{TimeMode::kNight, 540}, {TimeMode::kDay, 480}, {TimeMode::kNight, 420}});
    f.Layout(1440);
    CTimeTrack* t = f.ctrl.GetTrack(0);
    CTimeSegment* day = t->GetSegment(1);
    const int y = t->Rect().top + 10;

    // Clicks in the middle of a segment, well away from its edges, because a press on an edge
    // starts a drag instead.
    f.ctrl.OnLButtonDown(f.MidX(day), y);
    EXPECT_EQ(f.host.codes, (std::vector<int>{102, 0}));  // boundary segment with span 0
    EXPECT_EQ(f.ctrl.GetSelectedSegment(), day);
    EXPECT_EQ(f.ctrl.GetCurrentTrack(), t);
    EXPECT_TRUE(day->IsSelected());

    f.host.codes.clear();
    // A click on the selected segment does not toggle it off, and the host is notified again with
    // the same codes.
    f.ctrl.OnLButtonDown(f.MidX(day), y);  // again: stays selected
    EXPECT_TRUE(day->IsSelected());
    EXPECT_EQ(f.host.codes, (std::vector<int>{102, 0}));

    CTimeSegment* night = t->GetSegment(2);
    f.ctrl.OnLButtonDown(f.MidX(night), y);
    EXPECT_FALSE(day->IsSelected());
    EXPECT_TRUE(night->IsSelected());

    // A continuation segment sends 106; a blank filler nothing at all.
    day->SetBoundary(false);
    // The spans depend on the boundary flags, so they are brought up to date after the flag is
    // changed by hand and before the next click.
    t->UpdateSegmentSpans();
    f.host.codes.clear();
    f.ctrl.OnLButtonDown(f.MidX(day), y);
    EXPECT_EQ(f.host.codes, (std::vector<int>{102, 106}));
    day->modeId = TimeMode::kBlank;
    f.host.codes.clear();
    f.ctrl.OnLButtonDown(f.MidX(day), y);
    EXPECT_TRUE(f.host.codes.empty());
}

TEST(DiagramDrag, LimitsFollowTheRules) {
    tftest::Fixture f;
    f.BuildDay({{TimeMode::kNight, 540}, {TimeMode::kDay, 900}});  // day ends at 24:00
    f.Layout(1440);
    CTimeTrack* t = f.ctrl.GetTrack(0);
    CTimeSegment* night = t->GetSegment(0);
    CTimeSegment* day = t->GetSegment(1);
    const int y = t->Rect().top + 10;
    // The shared edge belongs to the drag: the segment ending there becomes the left partner and
    // the one starting there the right.
    f.ctrl.OnLButtonDown(night->rect.right, y);
    ASSERT_TRUE(f.ctrl.IsDragging());
    EXPECT_EQ(f.ctrl.Drag().left, night);
    EXPECT_EQ(f.ctrl.Drag().right, day);
    // Rule b: night then a day that ends at 24:00: only the outer edges limit.
    EXPECT_EQ(f.ctrl.DragLimits(), std::make_pair(night->rect.left, day->rect.right));
    f.ctrl.DragAbandon();

    // Rule d: the day ends before 24:00: one minute before its end.
    tftest::Fixture g;
    g.BuildDay({{TimeMode::kNight, 540}, {TimeMode::kDay, 480}, {TimeMode::kNight, 420}});
    g.Layout(1440);
    CTimeTrack* u = g.ctrl.GetTrack(0);
    g.ctrl.OnLButtonDown(u->GetSegment(0)->rect.right, u->Rect().top + 10);
    ASSERT_TRUE(g.ctrl.IsDragging());
    // At one pixel per minute the last pixel of the day stays out of reach, so the day keeps at
    // least a minute and cannot be dragged away entirely.
    EXPECT_EQ(g.ctrl.DragLimits().second, u->GetSegment(1)->rect.right - 1);
}

TEST(DiagramDrag, MovingABoundaryChangesBothSegments) {
    tftest::Fixture f;
    f.BuildDay({{TimeMode::kNight, 540}, {TimeMode::kDay, 480}, {TimeMode::kNight, 420}});
    f.Layout(1440);  // one pixel per minute
    CTimeTrack* t = f.ctrl.GetTrack(0);
    // The edge lies at minute 540, so pixel offsets from x0 are also minutes after 09:00.
    const int x0 = t->GetSegment(0)->rect.right;
    const int y = t->Rect().top + 10;
    f.ctrl.OnLButtonDown(x0, y);
    ASSERT_TRUE(f.ctrl.IsDragging());
    // Moving updates the popup, here to 570 minutes or 09:30. The release further on uses its own
    // position, not that of the last move.
    f.ctrl.DragMove(x0 + 30);
    EXPECT_EQ(f.ctrl.Drag().popupText, "09:30");
    f.host.codes.clear();
    f.ctrl.DragRelease(x0 + 60);
    EXPECT_FALSE(f.ctrl.IsDragging());
    // The night grows from 540 to 600 and the day shrinks from 480 to 420. Their sum stays 1020,
    // so the second night does not shift.
    EXPECT_EQ(t->GetSegment(0)->duration, 600);
    EXPECT_EQ(t->GetSegment(1)->GetStartMinute(), 600);
    EXPECT_EQ(t->GetSegment(1)->duration, 420);
    EXPECT_EQ(f.host.codes, (std::vector<int>{104, 0}));
    EXPECT_EQ(f.host.released, 1);

    // Abandoned: nothing changes.
    f.ctrl.OnLButtonDown(t->GetSegment(0)->rect.right, y);
    f.ctrl.DragMove(t->GetSegment(0)->rect.right + 40);
    f.ctrl.DragAbandon();
    EXPECT_EQ(t->GetSegment(0)->duration, 600);
}

TEST(DiagramDrag, NightIntoBreakInsertsADaySegment) {
    tftest::Fixture f;
    // A night directly followed by a break, with no day between them, is the arrangement that
    // triggers the extra segment.
    f.BuildDay({{TimeMode::kNight, 480}, {TimeMode::kBreak, 120}, {TimeMode::kNight, 840}});
    f.Layout(1440);
    CTimeTrack* t = f.ctrl.GetTrack(0);
    const int x0 = t->GetSegment(0)->rect.right;
    f.ctrl.OnLButtonDown(x0, t->Rect().top + 10);
    ASSERT_TRUE(f.ctrl.IsDragging());
    f.host.codes.clear();
    // Released without a move first, so the insertion must be done by the release itself.
    f.ctrl.DragRelease(x0 + 10);
    ASSERT_EQ(t->GetSegmentCount(), 4);
    EXPECT_EQ(t->GetSegment(1)->modeId, TimeMode::kDay);
    // The insertion is announced before the boundary change, so the host hears 105 and then 104.
    EXPECT_EQ(f.host.codes.front(), 105);
    EXPECT_EQ(f.host.codes[1], 104);
    // The new day segment has to take its minutes from its neighbours. A total other than 1440
    // would leave a gap or an overlap in the row.
    int total = 0;
    for (const CTimeSegment& s : t->Segments()) total += s.duration;
    EXPECT_EQ(total, 1440);
}

// The break takes the middle fifth of the day, with two fifths left on each side. A day of 300
// becomes 120, 60, 120 and one of 480 becomes 192, 96, 192. A day of 120 is too short and is left
// whole.
TEST(DiagramEditing, InsertIntervalSplitsTheDay) {
    struct Case {
        int dayMinutes;
        bool inserted;
        int breakStart;
        int breakLength;
    };
    for (const Case& c : {Case{120, false, 0, 0}, Case{300, true, 540 + 120, 60}, Case{480, true, 540 + 192, 96}}) {
        tftest::Fixture f;
        // The last night takes up the difference, so every case fills exactly 1440 minutes.
        f.BuildDay({{TimeMode::kNight, 540}, {TimeMode::kDay, c.dayMinutes}, {TimeMode::kNight, 900 - c.dayMinutes}});
        f.Layout(1440);
        CTimeTrack* t = f.ctrl.GetTrack(0);
        // The command has no position of its own and works on the selected segment, so the day has
        // to be clicked first.
        f.ctrl.OnLButtonDown(f.MidX(t->GetSegment(1)), t->Rect().top + 10);
        f.host.codes.clear();
        f.ctrl.OnCommand(kCmdInsertBreak);
        if (!c.inserted) {
            EXPECT_EQ(t->GetSegmentCount(), 3) << c.dayMinutes;
            // A refused insertion must be silent towards the host, since nothing changed.
            EXPECT_TRUE(f.host.codes.empty());
            continue;
        }
        ASSERT_EQ(t->GetSegmentCount(), 5) << c.dayMinutes;
        const CTimeSegment* b = t->GetSegment(2);
        EXPECT_EQ(b->modeId, TimeMode::kBreak);
        EXPECT_EQ(b->GetStartMinute(), c.breakStart);
        EXPECT_EQ(b->duration, c.breakLength);
        EXPECT_EQ(b->fillColour, Rgb(153, 253, 196));
        EXPECT_EQ(t->GetSegment(3)->modeId, TimeMode::kDay);
        EXPECT_EQ(f.host.codes, (std::vector<int>{105}));
    }
}

TEST(DiagramEditing, DeleteRulesAndLocks) {
    tftest::Fixture f;
    f.BuildDay({{TimeMode::kNight, 540}, {TimeMode::kDay, 480}, {TimeMode::kNight, 420}});
    f.Layout(1440);
    CTimeTrack* t = f.ctrl.GetTrack(0);
    const int y = t->Rect().top + 10;

    f.ctrl.OnLButtonDown(f.MidX(t->GetSegment(0)), y);
    // 46 is the virtual key code of the Delete key.
    f.ctrl.OnKeyDown(46);  // a night interval
    EXPECT_EQ(f.host.messages, (std::vector<std::string>{"IDMsgTimeDiagram_cpp1"}));
    f.ctrl.OnLButtonDown(f.MidX(t->GetSegment(1)), y);
    f.ctrl.OnKeyDown(46);  // three intervals stay
    // ASSERT keeps the index 1 below within the list.
    ASSERT_EQ(f.host.messages.size(), 2u);
    EXPECT_EQ(f.host.messages[1], "IDNewMessageTimeDiagram00RowIDNewMessageTimeDiagram01");
    EXPECT_EQ(t->GetSegmentCount(), 3);

    // The day is still selected after the refused deletion, so the lunch goes into it and becomes
    // segment 2 of five.
    f.ctrl.OnCommand(kCmdInsertLunch);
    ASSERT_EQ(t->GetSegmentCount(), 5);
    f.ctrl.OnLButtonDown(f.MidX(t->GetSegment(2)), y);
    // The lock is tested on a segment that can be deleted, so that only the lock can stop the key.
    // The same key works once it is lifted.
    f.ctrl.SetReadOnly(1);
    f.ctrl.OnKeyDown(46);
    EXPECT_EQ(t->GetSegmentCount(), 5);
    f.ctrl.SetReadOnly(0);
    f.host.codes.clear();
    f.ctrl.OnKeyDown(46);
    EXPECT_EQ(t->GetSegmentCount(), 3);  // the lunch goes and the two day parts join
    // The parts of 192, 96 and 192 minutes add up to the original 480.
    EXPECT_EQ(t->GetSegment(1)->duration, 480);
    EXPECT_EQ(f.host.codes, (std::vector<int>{103}));
    // The selected segment no longer exists, so the selection has to be cleared and not left
    // pointing at it.
    EXPECT_EQ(f.ctrl.GetSelectedSegment(), nullptr);
}

TEST(DiagramEditing, ContextMenuConditionsAndUpdateRules) {
    tftest::Fixture f;
    f.BuildDay({{TimeMode::kNight, 540}, {TimeMode::kDay, 480}, {TimeMode::kNight, 420}});
    f.Layout(1440);
    CTimeTrack* t = f.ctrl.GetTrack(0);
    const int y = t->Rect().top + 10;
    EXPECT_FALSE(f.ctrl.OnRButtonDown(f.MidX(t->GetSegment(0)), y));  // night: no menu
    EXPECT_TRUE(f.ctrl.OnRButtonDown(f.MidX(t->GetSegment(1)), y));
    // Insertion depends on what lies under the given point: the day allows it, the night does not.
    EXPECT_EQ(f.ctrl.CommandEnabled(kCmdInsertBreak, f.MidX(t->GetSegment(1)), y), true);
    EXPECT_EQ(f.ctrl.CommandEnabled(kCmdInsertBreak, f.MidX(t->GetSegment(0)), y), false);
    // Delete is offered for the day of a three-interval row; chosen, it is
    // refused with the reason and the row keeps its intervals.
    EXPECT_EQ(f.ctrl.CommandEnabled(kCmdDeleteInterval, 0, 0), true);
    f.ctrl.OnCommand(kCmdDeleteInterval);
    EXPECT_EQ(t->GetSegmentCount(), 3);
    EXPECT_EQ(f.host.messages, (std::vector<std::string>{"IDNewMessageTimeDiagram00RowIDNewMessageTimeDiagram01"}));
    // This option suppresses the menu even on the day, where it was offered before.
    f.ctrl.SetReadOnlyOption(1);
    EXPECT_FALSE(f.ctrl.OnRButtonDown(f.MidX(t->GetSegment(1)), y));
}

TEST(DiagramEditing, ValidateTrackCountsBreaksFirst) {
    tftest::Fixture f;
    // 4 * 60 + 2 * 60 + 1080 is 1440, so the length of the day gives no reason to refuse it. What
    // counts is the number of breaks and lunches.
    std::vector<std::pair<int32_t, int>> modes;
    for (int i = 0; i < 4; ++i) modes.push_back({TimeMode::kBreak, 60});
    modes.push_back({TimeMode::kLunch, 60});
    modes.push_back({TimeMode::kLunch, 60});
    modes.push_back({TimeMode::kNight, 1080});
    f.BuildDay(modes);
    std::string message;
    EXPECT_FALSE(f.ctrl.ValidateTrack(f.ctrl.GetTrack(0), message));
    EXPECT_EQ(message, "RowIDNewMessageTimeDiagram02");

    tftest::Fixture g;
    g.BuildDay({{TimeMode::kNight, 540}, {TimeMode::kNight, 480}, {TimeMode::kNight, 420}});
    // Emptied because the text of the first refusal is still in it. This second refusal gives no
    // text, so a caller must go by the return value and not by the message.
    message.clear();
    EXPECT_FALSE(g.ctrl.ValidateTrack(g.ctrl.GetTrack(0), message));  // three, not night-day-night
    EXPECT_TRUE(message.empty());
}

TEST(DiagramTabs, SwitchingStoresAndRestoresTheRows) {
    tftest::Fixture f;
    f.BuildDay({{TimeMode::kNight, 1440}}, "Mon");
    f.BuildDay({{TimeMode::kDay, 1440}}, "Tue");
    EXPECT_EQ(f.ctrl.Tabs(), (std::vector<std::string>{"Mon", "Tue"}));
    // Building a day also makes its tab the current one, so "Tue" is showing here.
    EXPECT_EQ(f.ctrl.TabSelection(), 1);
    // Changed directly on the segment without telling the control. It survives only because
    // leaving the tab stores the rows as they are at that moment.
    f.ctrl.GetTrack(0)->GetSegment(0)->modeId = TimeMode::kHoliday;  // an edit on Tue
    f.host.codes.clear();
    f.ctrl.SelectTab(0);
    EXPECT_EQ(f.ctrl.GetTrack(0)->GetSegment(0)->modeId, TimeMode::kNight);
    EXPECT_EQ(f.host.codes, (std::vector<int>{103}));
    f.ctrl.SelectTab(1);
    EXPECT_EQ(f.ctrl.GetTrack(0)->GetSegment(0)->modeId, TimeMode::kHoliday);

    tftest::Fixture single;
    single.BuildDay({{TimeMode::kNight, 1440}}, "Only");
    single.host.codes.clear();
    // With a single tab there is nothing to switch to, so the host must not be notified.
    single.ctrl.OnTabChange();
    EXPECT_TRUE(single.host.codes.empty());
}

TEST(DiagramQueries, ClassifyRestyleRemoveAndNightBesideBreak) {
    tftest::Fixture f;
    f.BuildDay({{TimeMode::kFirstWindow, 720}, {TimeMode::kSecondWindow, 720}}, "A");
    f.BuildDay({{TimeMode::kFirstWindow, 1440}}, "B");
    f.BuildDay({{TimeMode::kSecondWindow, 1440}}, "C");
    // Both windows in a day give 8 and the first alone gives 1. The second alone gives -1, the
    // same answer as for a name that does not exist, so -1 does not tell the two apart.
    EXPECT_EQ(f.ctrl.ClassifyDayType(CSTR::CString("A")), 8);
    EXPECT_EQ(f.ctrl.ClassifyDayType(CSTR::CString("B")), 1);
    EXPECT_EQ(f.ctrl.ClassifyDayType(CSTR::CString("C")), -1);
    EXPECT_EQ(f.ctrl.ClassifyDayType(CSTR::CString("none")), -1);

    tftest::Fixture g;
    g.BuildDay({{TimeMode::kNight, 540}, {TimeMode::kDay, 480}, {TimeMode::kNight, 420}}, "D");
    // Three intervals become one of 1440 minutes: the time of what is removed goes to what
    // remains, and neighbours left alike are joined.
    g.ctrl.RemoveSegmentsByColour(Rgb(166, 202, 240));
    ASSERT_EQ(g.ctrl.GetTrack(0)->GetSegmentCount(), 1);
    EXPECT_EQ(g.ctrl.GetTrack(0)->GetSegment(0)->duration, 1440);
    g.ctrl.RestyleSegmentsByColour(Rgb(82, 88, 114), 1, 2, "x");
    // The new label also shows that the remaining segment has the colour the restyling looked for.
    EXPECT_EQ(g.ctrl.GetTrack(0)->GetSegment(0)->label.str(), "x");

    tftest::Fixture h;
    h.BuildDay({{TimeMode::kNight, 480}, {TimeMode::kBreak, 60}, {TimeMode::kNight, 900}});
    h.Layout(1440);
    CTimeTrack* t = h.ctrl.GetTrack(0);
    h.ctrl.OnLButtonDown(h.MidX(t->GetSegment(0)), t->Rect().top + 10);
    EXPECT_EQ(h.ctrl.IsSelectedNightBesideBreak(), 1);
    // Only the label changes and the mode stays kBreak, yet the answer turns to 0. A neighbouring
    // break is thus recognised by its label, so relabelling a segment affects this query.
    t->GetSegment(1)->label = CSTR::CString(ModeNameKey(TimeMode::kDay));
    EXPECT_EQ(h.ctrl.IsSelectedNightBesideBreak(), 0);
}

}  // namespace
}  // namespace timeframes
