// The time-frame dialog's logic without a window: default schedules of the three
// layouts, the stream handed back on OK, row copy and paste, the time fields and
// the e-mail schedule's check boxes.
#include "tests/support/core_settings.h"
#include "console/editors/timeframes/time_frame.h"

#include <gtest/gtest.h>

#include "core/codec/timeframe.h"
#include "timeframes_support.h"

namespace timeframes {
namespace {

// Runs the time-frame dialog's logic with a recording host and recording message boxes in place of
// a window. A test sets the options that pick a layout and any input stream, calls Initialise to
// build the schedule, then acts through the diagram or the dialog's own handlers and reads back
// tracks, fields and bytes. Diagram notifications travel through the host into OnDiagramNotify, so
// a simulated click updates the time fields as it would in a window. Clicks depend on segment
// rectangles, so Layout has to come before Click.
struct DialogFixture {
    DialogFixture() {
        tftest::UseKeyTexts();
        dlg.Diagram().AttachHost(&host);
        // Closes the loop from diagram to dialog: without this the diagram would change its
        // selection while the dialog's fields stayed as they were.
        host.onNotify = [this](int code) { dlg.OnDiagramNotify(code); };
        dlg.SetMessageBoxes(&boxes);
    }
    // Members go in reverse order, dlg before host, and onNotify calls into dlg. Detaching first
    // means nothing the diagram does while being destroyed can come back to a dialog that is half
    // gone.
    ~DialogFixture() { dlg.Diagram().AttachHost(nullptr); }
    void Layout(int width = 1440) {
        DiagramLayout l;
        l.ruler = TimeRect{0, 0, width, 24};
        int y = 30;
        // Rows are 50 high from y 30, so row 2 covers 130 to 180. At the default width a pixel is
        // a minute, which makes positions easy to work out.
        for (size_t i = 0; i < dlg.Diagram().Tracks().size(); ++i, y += 50)
            l.rows.push_back(TimeRect{0, y, width, y + 50});
        dlg.Diagram().ApplyLayout(l);
    }
    void Click(int row, int segment) {
        CTimeTrack* t = dlg.Diagram().GetTrack(row);
        const CTimeSegment* s = t->GetSegment(segment);
        // Aims at the middle of the segment, away from its edges, where a press could start a
        // boundary drag instead of a selection.
        dlg.Diagram().OnLButtonDown((s->rect.left + s->rect.right) / 2, t->Rect().top + 10);
    }
    tftest::RecordingHost host;
    tftest::RecordingBoxes boxes;
    CTimeFrameDlg dlg;
};

std::vector<int32_t> Modes(const CTimeTrack* t) {
    std::vector<int32_t> out;
    for (const CTimeSegment& s : t->Segments()) out.push_back(s.modeId);
    return out;
}

TEST(TimeFrameLegend, NineModesInOrder) {
    tftest::UseKeyTexts();
    CTimeModeLegend legend;
    BuildTimeFrameLegend(legend);
    ASSERT_EQ(legend.GetCount(), 9);
    // The order is part of what is checked and is not numeric: 108 stands between 104 and 105.
    // Modes 106 and 107, used by the mailbox page, have no legend entry.
    const int32_t ids[] = {100, 101, 102, 103, 104, 108, 105, 109, 110};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(legend.GetAt(i)->id, ids[i]);
    EXPECT_EQ(legend.GetAt(0)->fillColour, Rgb(82, 88, 114));
    EXPECT_EQ(legend.GetAt(4)->textColour, Rgb(255, 255, 255));
    EXPECT_TRUE(legend.GetAt(6)->text.str().empty());
    EXPECT_EQ(legend.GetAt(1)->text.str(), "IDNewMessagenotificationscheduledevicepage01");
}

TEST(TimeFrameDefaults, EachLayoutBuildsItsSchedule) {
    {  // mailbox page: seven day tabs of two halves
        DialogFixture f;
        f.dlg.SetOptionA(0);
        f.dlg.SetOptionB(1);
        f.dlg.SetOptionD(1);
        f.dlg.SetOptionE(0);
        f.dlg.Initialise();
        CTimeDiagramCtrl& d = f.dlg.Diagram();
        ASSERT_EQ(d.GetDayTypeCount(), 7);
        EXPECT_EQ(d.Tabs()[0], vpcodec::DayName(0));
        EXPECT_EQ(d.Tabs()[6], vpcodec::DayName(6));
        ASSERT_EQ(d.Tracks().size(), 1u);
        // The two halves carry modes 106 and 107 and meet at minute 720, which is 12:00. This
        // layout is also locked, unlike the port and trunk page below.
        EXPECT_EQ(Modes(d.GetTrack(0)), (std::vector<int32_t>{106, 107}));
        EXPECT_EQ(d.GetTrack(0)->GetSegment(1)->GetStartMinute(), 720);
        EXPECT_TRUE(d.IsLocked());
    }
    {  // port and trunk page: one tab of seven named rows
        DialogFixture f;
        f.dlg.SetOptionB(0);
        f.dlg.SetOptionC(1);
        f.dlg.Initialise();
        CTimeDiagramCtrl& d = f.dlg.Diagram();
        ASSERT_EQ(d.Tabs(), (std::vector<std::string>{"IDNewMessageTimeFrameDlg06"}));
        ASSERT_EQ(d.Tracks().size(), 7u);
        EXPECT_EQ(d.GetTrack(3)->Name().str(), vpcodec::DayName(3));
        EXPECT_EQ(Modes(d.GetTrack(0)), (std::vector<int32_t>{100, 101, 100}));
        EXPECT_EQ(d.GetTrack(0)->GetSegment(1)->GetStartMinute(), 540);
        EXPECT_FALSE(d.IsLocked());
    }
    {  // e-mail schedule
        DialogFixture f;
        int32_t days[7] = {0, 1, 0, 0, 0, 0, 0};
        f.dlg.SetScheduleMode(1);
        // The dialog works on the caller's array, not on a copy: clearing the box for tab 1
        // further down shows up as days[1] going from 1 to 0.
        f.dlg.m_pDayChecks = days;
        f.dlg.Initialise();
        CTimeDiagramCtrl& d = f.dlg.Diagram();
        ASSERT_EQ(d.GetDayTypeCount(), 7);
        EXPECT_EQ(Modes(d.GetTrack(0)), (std::vector<int32_t>{110}));
        EXPECT_TRUE(f.dlg.Fields().notUsedVisible);
        EXPECT_TRUE(f.dlg.Fields().alwaysChecked);
        EXPECT_FALSE(f.dlg.Fields().deleteAfterSending);  // the current tab is Sunday (6)
        // Changing the tab reloads the check box from the day array: days[6] is 0 for the first
        // tab shown, days[1] is 1 for this one.
        d.SelectTab(1);
        EXPECT_TRUE(f.dlg.Fields().deleteAfterSending);
        f.dlg.OnDeleteAfterSendingClicked(false);
        EXPECT_EQ(days[1], 0);
        EXPECT_EQ(f.dlg.HelpPage(), "data/12.htm#pg50_200pg-te0147");
    }
}

// The schedule the port page edits, as the codec would write it.
std::vector<uint8_t> CodecBytes(const std::vector<std::vector<std::pair<int32_t, int>>>& rows) {
    // Lays each row's segments end to end from midnight. The row {100, 540}, {101, 480}, {100,
    // 420} gets starts 0, 540 and 1020 and ends at 1440, so the minutes of a row must add up to a
    // full day.
    CTimeSchedule s;
    for (size_t d = 0; d < rows.size(); ++d) {
        CTimeTrack* t = s.AddTrack(CSTR::CString(vpcodec::DayName(int(d))));
        int start = 0;
        for (const auto& [mode, minutes] : rows[d]) {
            CTimeSegment* seg = t->AddSegment(minutes);
            seg->duration = minutes;
            seg->SetStartMinute(start);
            seg->modeId = mode;
            seg->SetBoundary(true);
            start += minutes;
        }
    }
    // Comes after the tracks are filled, because the day type is stored from the rows present at
    // that moment. Its name must match the tab of the port page, or the lookup by that name would
    // find nothing.
    s.AddDayType(0, CSTR::CString("IDNewMessageTimeFrameDlg06"));
    CMemoryStream out(true);
    EXPECT_TRUE(s.Save(out.GetStream()));
    return out.GetContent();
}

TEST(TimeFrameStream, OkHandsBackWhatTheCodecWrites) {
    std::vector<std::vector<std::pair<int32_t, int>>> rows(7, {{100, 540}, {101, 480}, {100, 420}});
    // One row differs from the other six, so an edit applied to the wrong row would show in the
    // final bytes. Its day runs from 480 to 1080, that is 8:00 to 18:00.
    rows[2] = {{100, 480}, {101, 600}, {100, 360}};
    const std::vector<uint8_t> input = CodecBytes(rows);
    CMemoryStream stream(true);
    stream.Write(input.data(), uint32_t(input.size()));

    DialogFixture f;
    f.dlg.SetOptionB(0);
    f.dlg.SetOptionC(1);
    f.dlg.m_pStream = stream.GetStream();
    f.dlg.Initialise();
    f.Layout();
    // Move Wednesday's evening boundary from 18:00 to 17:00 with the end field.
    f.Click(2, 1);
    EXPECT_TRUE(f.dlg.Fields().enabled);
    EXPECT_EQ(f.dlg.Fields().endMinute, 1080);
    // 17:00 is minute 1020, so the day shrinks from 600 to 1020 - 480 = 540 minutes and the night
    // after it grows from 360 to 420. The row still adds up to 1440.
    f.dlg.OnEndTimeChanged(17, 0);
    ASSERT_TRUE(f.dlg.OnOk());
    ASSERT_TRUE(f.dlg.m_result);

    rows[2] = {{100, 480}, {101, 540}, {100, 420}};
    EXPECT_EQ(f.dlg.m_result->GetContent(), CodecBytes(rows));
    // And it decodes to the schedule shown.
    CTimeSchedule back;
    // Loading reads from the stream's current position, so the result is rewound first.
    f.dlg.m_result->SeekToBegin();
    ASSERT_TRUE(back.Load(f.dlg.m_result->GetStream()));
    const auto* tracks = back.FindDayTypeTracks(CSTR::CString("IDNewMessageTimeFrameDlg06"));
    ASSERT_NE(tracks, nullptr);
    ASSERT_EQ(tracks->size(), 7u);
    EXPECT_EQ(std::next(tracks->begin(), 2)->GetSegment(1)->duration, 540);

    // Cancelling after an OK drops the result as well, so a caller that tests m_result cannot pick
    // up an abandoned schedule.
    f.dlg.OnCancel();
    EXPECT_FALSE(f.dlg.m_result);
}

TEST(TimeFrameStream, BrokenStreamGivesTheDefaultSchedule) {
    CMemoryStream stream(true);
    const uint8_t junk[] = {5, 0, 0, 0, 200, 0, 0, 0};
    stream.Write(junk, sizeof junk);
    DialogFixture f;
    f.dlg.SetOptionB(1);
    f.dlg.SetOptionD(1);
    f.dlg.m_pStream = stream.GetStream();
    // A stream that cannot be loaded does not stop Initialise: the dialog ends up with the same
    // seven tabs and two halves as when no stream is given.
    f.dlg.Initialise();
    EXPECT_EQ(f.dlg.Diagram().GetDayTypeCount(), 7);
    EXPECT_EQ(Modes(f.dlg.Diagram().GetTrack(0)), (std::vector<int32_t>{106, 107}));
}

TEST(TimeFrameOk, AFailingRowKeepsTheDialogOpen) {
    DialogFixture f;
    f.dlg.SetOptionB(0);
    f.dlg.SetOptionC(1);
    f.dlg.Initialise();
    CTimeTrack* t = f.dlg.Diagram().GetTrack(0);
    // Sets the labels alone; the mode ids of the existing segments stay 100, 101 and 100.
    for (CTimeSegment& s : t->Segments()) s.label = CSTR::CString(ModeNameKey(TimeMode::kLunch));
    CTimeSegment extra(60);
    t->Segments().push_back(extra);  // four segments, three lunches... and one more
    t->Segments().back().label = CSTR::CString(ModeNameKey(TimeMode::kLunch));
    EXPECT_FALSE(f.dlg.OnOk());
    ASSERT_EQ(f.boxes.shown.size(), 1u);
    // The message starts with the name of the row that failed, here the first day, so the user
    // knows which of the seven to correct.
    EXPECT_EQ(f.boxes.shown[0], vpcodec::DayName(0) + std::string("IDNewMessageTimeDiagram03"));
}

TEST(TimeFrameClipboard, RowBytesAreCheckedBeforeUse) {
    CTimeTrack t;
    for (auto [mode, minutes] : {std::pair{100, 600}, std::pair{101, 840}}) {
        CTimeSegment* s = t.AddSegment(minutes);
        s->modeId = mode;
        s->duration = minutes;
    }
    // Marks just the first segment, so the two flag bytes checked below must differ.
    t.GetSegment(0)->SetBoundary(true);
    const std::vector<uint8_t> bytes = EncodeRow(t);
    // A row is a 5-byte head, one tag byte and a four-byte count with the low byte first, followed
    // by 12 bytes a segment. Two segments give 5 + 24 = 29, and the second one starts at byte 5 +
    // 12 = 17.
    ASSERT_EQ(bytes.size(), 5u + 24u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 2);
    EXPECT_EQ(bytes[5], 4);   // boundary of the first
    EXPECT_EQ(bytes[17], 0);  // not of the second
    const auto rows = DecodeRow(bytes);
    ASSERT_TRUE(rows);
    EXPECT_EQ((*rows)[1].duration, 840);

    struct Bad {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> shortOne = bytes;
    shortOne.pop_back();
    std::vector<uint8_t> wrongTag = bytes;
    wrongTag[0] = 2;
    std::vector<uint8_t> huge = bytes;
    // Byte 4 is the top byte of the count, which becomes 0x7F000002. The count has to be checked
    // against the length before it is used to size or read anything.
    huge[4] = 0x7F;  // count far beyond the bytes
    std::vector<uint8_t> negative = bytes;
    // With the top bit set the count is below zero when read as a signed number, so a check
    // against an upper limit alone would let it through.
    negative[4] = 0x80;
    // The last two cases are the lower limits: no bytes at all, and a correct head that announces
    // zero segments. A row without segments is refused too.
    for (const Bad& b : {Bad{"short", shortOne}, Bad{"tag", wrongTag}, Bad{"huge", huge}, Bad{"negative", negative},
                         Bad{"empty", {}}, Bad{"zero", {1, 0, 0, 0, 0}}})
        EXPECT_FALSE(DecodeRow(b.bytes)) << b.what;
}

TEST(TimeFrameClipboard, CopyFromOneLayoutPastesIntoAnother) {
    DialogFixture week;
    week.dlg.SetOptionB(0);
    week.dlg.SetOptionC(1);
    week.dlg.Initialise();
    week.Layout();
    EXPECT_FALSE(week.dlg.Copy());  // no row chosen yet
    week.Click(0, 1);
    const auto bytes = week.dlg.Copy();
    ASSERT_TRUE(bytes);

    DialogFixture mail;
    mail.dlg.SetScheduleMode(1);
    mail.dlg.Initialise();
    // The e-mail layout has a single row and takes the paste without a click before it, whereas
    // the seven-row page above would not copy until a row was chosen.
    ASSERT_TRUE(mail.dlg.Paste(*bytes));
    const CTimeTrack* t = mail.dlg.Diagram().GetTrack(0);
    EXPECT_EQ(Modes(t), (std::vector<int32_t>{100, 101, 100}));
    EXPECT_EQ(t->GetSegment(2)->GetStartMinute(), 1020);
    EXPECT_TRUE(t->GetSegment(1)->IsBoundary());
    EXPECT_EQ(t->GetSegment(1)->textColour, kWindowTextColour);
    // Both boxes follow the pasted content: a row of 100, 101, 100 is neither the single unused
    // segment nor the single all-day one.
    EXPECT_FALSE(mail.dlg.Fields().notUsedChecked);
    EXPECT_FALSE(mail.dlg.Fields().alwaysChecked);

    // A holiday as the reference segment refuses both.
    mail.dlg.Diagram().GetTrack(0)->GetSegment(0)->modeId = TimeMode::kHoliday;
    EXPECT_FALSE(mail.dlg.Copy());
    // The bytes are the ones accepted a moment ago, so the refusal comes from the row being pasted
    // over and not from decoding.
    EXPECT_FALSE(mail.dlg.Paste(*bytes));
}

TEST(TimeFrameTimes, FieldRules) {
    DialogFixture f;
    f.dlg.SetOptionB(0);
    f.dlg.SetOptionC(1);
    f.dlg.Initialise();
    f.Layout();
    CTimeTrack* t = f.dlg.Diagram().GetTrack(0);
    f.Click(0, 1);                     // the day 9:00-17:00
    // 17:30 is minute 1050, past the day's end at 1020. The segment keeps its start and the field
    // is put back to 540, so the two do not drift apart.
    f.dlg.OnStartTimeChanged(17, 30);  // the day would end before it starts
    EXPECT_EQ(t->GetSegment(1)->GetStartMinute(), 540);
    EXPECT_EQ(f.dlg.Fields().startMinute, 540);
    // 9:00 is minute 540, exactly the start. A selected segment of zero length is refused, while a
    // neighbour may shrink to zero, as the next steps show.
    f.dlg.OnEndTimeChanged(9, 0);  // nor may it end where it starts
    EXPECT_EQ(t->GetSegment(1)->duration, 480);
    EXPECT_EQ(f.dlg.Fields().endMinute, 1020);
    // Each refusal says why.
    EXPECT_EQ(f.boxes.shown, (std::vector<std::string>{"IDMsgTimeFrameStartAfterEnd", "IDMsgTimeFrameEndBeforeStart"}));
    f.dlg.OnStartTimeChanged(0, 0);  // the night before shrinks to nothing: allowed
    EXPECT_EQ(t->GetSegment(0)->duration, 0);
    EXPECT_EQ(t->GetSegment(1)->duration, 1020);
    // Read as minute 0 the end would lie at the start and be refused; read as 1440 the day fills
    // all 24 hours and the night after it is left with nothing.
    f.dlg.OnEndTimeChanged(0, 0);  // 00:00 in the end field is 24:00
    EXPECT_EQ(t->GetSegment(1)->duration, 1440);
    // The empty last segment starts at hour 24 and does not wrap round to 0, which would put it in
    // front of the others.
    EXPECT_EQ(t->GetSegment(2)->startHour, 24);
    EXPECT_EQ(t->GetSegment(2)->duration, 0);
    EXPECT_EQ(f.dlg.Fields().endMinute, 1440);
    f.dlg.OnEndTimeChanged(24, 0);  // the same end again
    EXPECT_EQ(t->GetSegment(1)->duration, 1440);

    // A click on a run's continuation (106 after 102) disables them.
    f.dlg.OnDiagramNotify(kNotifyRunSegment);
    EXPECT_FALSE(f.dlg.Fields().enabled);
}

TEST(TimeFrameChecks, NotUsedAndAlwaysBoxes) {
    DialogFixture f;
    f.dlg.SetScheduleMode(1);
    f.dlg.Initialise();
    f.Layout();
    CTimeTrack* t = f.dlg.Diagram().GetTrack(0);
    // Minutes 360 to 1080 are the window, leaving 360 minutes of filler on either side.
    f.dlg.OnAlwaysClicked(false);  // a sending window 6:00-18:00 between fillers
    EXPECT_EQ(Modes(t), (std::vector<int32_t>{105, 108, 105}));
    EXPECT_EQ(t->GetSegment(1)->GetStartMinute(), 360);
    EXPECT_EQ(t->GetSegment(1)->duration, 720);
    EXPECT_EQ(t->GetSegment(1)->label.str(), "IDNewMessageTimeFrameDlg00");
    // Ticking Not used replaces the three segments with one of 1440 minutes. The track object
    // stays the same, so t remains usable, but a segment pointer taken earlier should be fetched
    // again.
    f.dlg.OnNotUsedClicked(true);
    ASSERT_EQ(Modes(t), (std::vector<int32_t>{109}));
    EXPECT_EQ(t->GetSegment(0)->label.str(), "IDNewMessageTimeFrameDlg01");
    EXPECT_EQ(t->GetSegment(0)->duration, 1440);
    EXPECT_TRUE(f.dlg.Fields().notUsedChecked);
    EXPECT_FALSE(f.dlg.Fields().alwaysChecked);
    // Clearing the box gives the default window again, the same three modes as after Always was
    // cleared, with white fillers.
    f.dlg.OnNotUsedClicked(false);
    EXPECT_EQ(Modes(t), (std::vector<int32_t>{105, 108, 105}));
    EXPECT_EQ(t->GetSegment(0)->fillColour, Rgb(255, 255, 255));
}

TEST(TimeFrameWindowSize, WidthIsKeptPerTitle) {
    coretest::UseOwnRegistry("/tmp/timeframes-registry");  // no width saved by an earlier run
    EXPECT_EQ(LoadWindowWidth("Port time frame", 640), 640);
    SaveWindowWidth("Port time frame", 812);
    EXPECT_EQ(LoadWindowWidth("Port time frame", 640), 812);
    // A title with no saved width gets the default passed in, even though another title has one
    // saved.
    EXPECT_EQ(LoadWindowWidth("E-mail schedule", 640), 640);
}

}  // namespace
}  // namespace timeframes
