// Weekly time frames: schedule in a node's user stream <-> packed bytes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "core/codec/timeframe.h"
#include "outside/templates/templates.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Makes a node whose descriptor has no user stream yet. The encoders take that state as a request
// for defaults, unlike a null node, which they refuse.
std::unique_ptr<CParametersNode> MakeNode() {
    auto node = std::make_unique<CParametersNode>();
    node->SetParameterDescriptor(new CParameterDescriptor());
    return node;
}

// Start and duration are in minutes, with the start counted from midnight, so (101, 540, 480) runs
// from 9:00 to 17:00. The constructor takes only the duration, and the rest is set afterwards.
CTimeSegment FrameSeg(int32_t mode, int32_t start, int32_t duration) {
    CTimeSegment s(duration);
    s.modeId = mode;
    s.SetStartMinute(start);
    s.SetBoundary(true);
    return s;
}

// Stores a schedule in the node's user stream: one day type per entry of
// `days`, each with one track of the given segments.
void PutSchedule(CParametersNode* node, const std::vector<std::vector<CTimeSegment>>& days, bool oneDayType) {
    // The two layouts match the two kinds of encoder. With oneDayType the days are tracks of a
    // single "Week" day type, as the DLB form expects. Without it each day is a day type of its
    // own, as the EM and 12 forms expect.
    CTimeSchedule schedule;
    if (oneDayType) {
        for (size_t d = 0; d < days.size(); ++d) {
            CTimeTrack* track = schedule.AddTrack(vpcodec::DayName(static_cast<int>(d)));
            for (const CTimeSegment& s : days[d]) track->Segments().push_back(s);
        }
        // The day type is added after the loop because it takes the tracks gathered in the
        // schedule so far.
        schedule.AddDayType(0, "Week");
    } else {
        for (size_t d = 0; d < days.size(); ++d) {
            // Without this, the day type for day d would also carry the tracks of the days before
            // it.
            schedule.ClearTracks();
            CTimeTrack* track = schedule.AddTrack("");
            for (const CTimeSegment& s : days[d]) track->Segments().push_back(s);
            schedule.AddDayType(static_cast<int>(d), vpcodec::DayName(static_cast<int>(d)));
        }
    }
    CMemoryStream* stream = node->GetParameterDescriptor()->CreateUserStream();
    // A failed assertion here returns only from this helper. The failure is recorded, but the
    // calling test carries on.
    ASSERT_EQ(schedule.Save(stream->GetStream()), 1);
}

// Copies a struct's bytes into a vector, so that records can be compared with == and are printed
// byte by byte when they differ.
Bytes Raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return Bytes(b, b + n);
}

}  // namespace

// The three encoders have different defaults: service from 9:00 to 17:00 without lunch for DLB,
// the pair starting with 0xF0 for EM, and 0xFF throughout for the two-window form. The buffers
// start as zeros, so the defaults must actually be written.
TEST(codec2_timeframe, NodeWithoutStreamEncodesTheDefaults) {
    auto node = MakeNode();
    tmfrm_inf dlb;
    std::memset(&dlb, 0, sizeof dlb);
    ASSERT_EQ(vpcodec::EncodeTimeFrameDLB(&dlb, node.get()), 1);
    for (int d = 0; d < 7; ++d) {
        EXPECT_EQ(Raw(&dlb.day[d], 4), (Bytes{9, 0, 17, 0}));
        EXPECT_EQ(dlb.lunch[d].start_hour, 0xFF);
    }
    mwn_tm_scdul em[7];
    std::memset(em, 0, sizeof em);
    ASSERT_EQ(vpcodec::EncodeTimeFrameEM(em, node.get()), 1);
    for (const mwn_tm_scdul& day : em) EXPECT_EQ(Raw(&day, 4), (Bytes{0xF0, 0xFF, 0xFF, 0xFF}));
    mwn_tm_scdul two[14];
    std::memset(two, 0, sizeof two);
    ASSERT_EQ(vpcodec::EncodeTimeFrame12(two, node.get()), 1);
    EXPECT_EQ(Raw(two, sizeof two), Bytes(sizeof two, 0xFF));
    // A missing node is a failure, not a default.
    EXPECT_EQ(vpcodec::EncodeTimeFrameDLB(&dlb, nullptr), 0);
}

TEST(codec2_timeframe, DlbDayWithLunchBetweenTwoServiceRuns) {
    auto node = MakeNode();
    std::vector<std::vector<CTimeSegment>> days(7, {FrameSeg(100, 0, 1440)});
    // Days with no service segment at all are refused; give every day some.
    for (auto& day : days) day = {FrameSeg(100, 0, 540), FrameSeg(101, 540, 480), FrameSeg(100, 1020, 420)};
    // Service runs from 510 to 720 and from 780 to 1080, with lunch between. The record has one
    // service window per day, so the encoder must join the runs into 8:30 to 18:00 and put 12:00
    // to 13:00 in the lunch field.
    days[1] = {FrameSeg(100, 0, 510), FrameSeg(101, 510, 210), FrameSeg(103, 720, 60), FrameSeg(101, 780, 300),
               FrameSeg(100, 1080, 360)};
    PutSchedule(node.get(), days, true);
    tmfrm_inf frame;
    // The pattern shows whether unused fields are written. The three breaks of day 1, 12 bytes in
    // all, must turn into 0xFF.
    std::memset(&frame, 0xAA, sizeof frame);
    ASSERT_EQ(vpcodec::EncodeTimeFrameDLB(&frame, node.get()), 1);
    EXPECT_EQ(Raw(&frame.day[1], 4), (Bytes{8, 30, 18, 0}));
    EXPECT_EQ(Raw(&frame.lunch[1], 4), (Bytes{12, 0, 13, 0}));
    EXPECT_EQ(Raw(&frame.brk[1], 12), Bytes(12, 0xFF));
    EXPECT_EQ(Raw(&frame.day[0], 4), (Bytes{9, 0, 17, 0}));
}

// A day in the record has room for three breaks and one lunch. One segment too many, a mode the
// form does not know, or an empty track makes the encoder return 0.
TEST(codec2_timeframe, DlbEncoderRefusesWhatTheRecordCannotHold) {
    const std::vector<CTimeSegment> fine = {FrameSeg(100, 0, 540), FrameSeg(101, 540, 480), FrameSeg(100, 1020, 420)};
    struct Case {
        const char* name;
        std::vector<CTimeSegment> day;
    } cases[] = {
        {"four breaks",
         {FrameSeg(101, 0, 60), FrameSeg(102, 60, 10), FrameSeg(102, 70, 10), FrameSeg(102, 80, 10),
          FrameSeg(102, 90, 10), FrameSeg(101, 100, 1340)}},
        {"two lunches",
         {FrameSeg(101, 0, 600), FrameSeg(103, 600, 60), FrameSeg(103, 660, 60), FrameSeg(101, 720, 720)}},
        {"unknown mode", {FrameSeg(100, 0, 600), FrameSeg(108, 600, 840)}},
        {"no segments", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = MakeNode();
        std::vector<std::vector<CTimeSegment>> days(7, fine);
        // Only day 3 is bad. Days 0 to 2 could be encoded, so the byte check below proves that
        // nothing is written before the whole week is accepted.
        days[3] = c.day;
        PutSchedule(node.get(), days, true);
        tmfrm_inf frame;
        std::memset(&frame, 0x5A, sizeof frame);
        EXPECT_EQ(vpcodec::EncodeTimeFrameDLB(&frame, node.get()), 0);
        EXPECT_EQ(Raw(&frame, sizeof frame), Bytes(sizeof frame, 0x5A));
    }
    // Eight tracks would pass the end of the record.
    auto node = MakeNode();
    PutSchedule(node.get(), std::vector<std::vector<CTimeSegment>>(8, fine), true);
    tmfrm_inf frame;
    EXPECT_EQ(vpcodec::EncodeTimeFrameDLB(&frame, node.get()), 0);
}

// Checks the decoded schedule itself, so the shape that PutSchedule builds by hand is also the
// shape the decoder stores.
TEST(codec2_timeframe, DlbDecodeBuildsTheDayTracks) {
    tmfrm_inf frame;
    vpcodec::EncodeDefaultTimeFrameDLB(&frame);
    auto node = MakeNode();
    ASSERT_EQ(vpcodec::DecodeTimeFrameDLB(node.get(), &frame), 1);
    CTimeSchedule schedule;
    ASSERT_EQ(schedule.Load(node->GetParameterDescriptor()->GetUserStream()->GetStream()), 1);
    ASSERT_EQ(schedule.GetDayTypeCount(), 1);
    const auto& tracks = schedule.Tracks();
    ASSERT_EQ(tracks.size(), 7u);
    EXPECT_EQ(tracks.front().Name().str(), vpcodec::DayName(0));
    struct Expect {
        // The time around the service window is not left out. It becomes segments of mode 100, so
        // the track covers the full 1440 minutes.
        int32_t mode, start, duration;
    } expected[] = {{100, 0, 540}, {101, 540, 480}, {100, 1020, 420}};
    // Track 0 is the first day and this is the one after it. The tracks are reached by iterator,
    // hence std::next.
    const CTimeTrack& monday = *std::next(tracks.begin());
    ASSERT_EQ(monday.GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const CTimeSegment* s = monday.GetSegment(i);
        EXPECT_EQ(s->modeId, expected[i].mode);
        EXPECT_EQ(s->GetStartMinute(), expected[i].start);
        EXPECT_EQ(s->duration, expected[i].duration);
    }
}

// Decoding then encoding gives the same bytes.
TEST(codec2_timeframe, DecodeEncodeIsByteIdentical) {
    tmfrm_inf dlb;
    vpcodec::EncodeDefaultTimeFrameDLB(&dlb);
    dlb.day[2] = {8, 30, 18, 0};
    dlb.lunch[2] = {12, 0, 13, 0};
    dlb.brk[2][0] = {10, 0, 10, 15};
    dlb.brk[2][1] = {15, 0, 15, 15};
    // Service from 0:00 to 24:00 leaves no time outside it, so an end hour of 24 must survive the
    // round trip.
    dlb.day[3] = {0, 0, 24, 0};
    dlb.day[4] = {0xFF, 0xFF, 0xFF, 0xFF};  // no service time: outside service all day
    dlb.day[5] = {12, 0, 13, 0};
    dlb.lunch[5] = {12, 0, 13, 0};  // lunch over the whole service time
    // The first pass uses the mixed week above, with one day without service. The second blanks
    // the same record in place, so the order of the two passes matters.
    for (int noServiceDays : {1, 7}) {
        SCOPED_TRACE(noServiceDays);
        if (noServiceDays == 7)
            for (dayline_time& day : dlb.day) day = {0xFF, 0xFF, 0xFF, 0xFF};
        if (noServiceDays == 7)
            for (int d = 0; d < 7; ++d) {
                // Lunch and breaks from the first pass are blanked as well, so the days hold
                // nothing but time outside service.
                dlb.lunch[d] = {0xFF, 0xFF, 0xFF, 0xFF};
                for (dayline_time& brk : dlb.brk[d]) brk = {0xFF, 0xFF, 0xFF, 0xFF};
            }
        auto node = MakeNode();
        ASSERT_EQ(vpcodec::DecodeTimeFrameDLB(node.get(), &dlb), 1);
        tmfrm_inf back;
        std::memset(&back, 0x5A, sizeof back);
        ASSERT_EQ(vpcodec::EncodeTimeFrameDLB(&back, node.get()), 1);
        EXPECT_EQ(Raw(&back, sizeof back), Raw(&dlb, sizeof dlb));
    }

    auto node = MakeNode();
    // The always pair in the first entry and the 0:00 to 24:00 window in the fourth both cover a
    // day, yet each must come back in its own form. The other entries try a blank day, windows
    // touching midnight at either end, and a short window within one hour.
    const mwn_tm_scdul em[7] = {{0xF0, 0xFF, 0xFF, 0xFF},
                                {0xFF, 0xFF, 0xFF, 0xFF},
                                {8, 0, 17, 30},
                                {0, 0, 24, 0},
                                {0, 0, 0, 30},
                                {23, 0, 24, 0},
                                {9, 15, 9, 45}};
    ASSERT_EQ(vpcodec::DecodeTimeFrameEM(node.get(), em), 1);
    mwn_tm_scdul emBack[7];
    ASSERT_EQ(vpcodec::EncodeTimeFrameEM(emBack, node.get()), 1);
    EXPECT_EQ(Raw(emBack, sizeof emBack), Raw(em, sizeof em));

    mwn_tm_scdul two[14];
    std::memset(two, 0xFF, sizeof two);
    // Entry d is the first window of day d and entry d + 7 its second, so two[0] and two[7] belong
    // to the same day.
    two[0] = {8, 0, 12, 0};
    two[7] = {13, 0, 17, 0};
    two[1] = {0, 0, 24, 0};
    two[2] = {6, 0, 7, 0};
    // This window starts at 7:00, exactly where the first window of day 2 ends. The two must not
    // be merged into one from 6:00 to 24:00.
    two[9] = {7, 0, 24, 0};
    ASSERT_EQ(vpcodec::DecodeTimeFrame12(node.get(), two), 1);
    mwn_tm_scdul twoBack[14];
    ASSERT_EQ(vpcodec::EncodeTimeFrame12(twoBack, node.get()), 1);
    EXPECT_EQ(Raw(twoBack, sizeof twoBack), Raw(two, sizeof two));
}

TEST(codec2_timeframe, FilledRecordsDecodeWithoutFailure) {
    for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}}) {
        SCOPED_TRACE(static_cast<int>(fill));
        // Sized for the largest of the three records: seven days with one service window, one
        // lunch and three breaks of 4 bytes each give 7 x 20 = 140. The other two decoders read
        // only the front part.
        std::array<uint8_t, 140> bytes;
        bytes.fill(fill);
        auto node = MakeNode();
        // With the zero fill, windows run from 0:00 to 0:00. An empty window like that is
        // accepted, unlike one that ends before it starts.
        EXPECT_EQ(vpcodec::DecodeTimeFrameDLB(node.get(), reinterpret_cast<const tmfrm_inf*>(bytes.data())), 1);
        EXPECT_EQ(vpcodec::DecodeTimeFrameEM(node.get(), reinterpret_cast<const mwn_tm_scdul*>(bytes.data())), 1);
        EXPECT_EQ(vpcodec::DecodeTimeFrame12(node.get(), reinterpret_cast<const mwn_tm_scdul*>(bytes.data())), 1);
    }
}

TEST(codec2_timeframe, WindowsOutsideTheDayAreRefused) {
    struct Case {
        const char* name;
        mwn_tm_scdul first, second;
    } cases[] = {
        {"ends before it starts", {9, 0, 8, 0}, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"past midnight", {23, 0, 25, 0}, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"minute 60", {9, 60, 10, 0}, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"second before first", {9, 0, 12, 0}, {11, 0, 13, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = MakeNode();
        mwn_tm_scdul two[14];
        std::memset(two, 0xFF, sizeof two);
        // Entries 4 and 11 are the two windows of day 4. The other days stay blank, so only this
        // day can cause the refusal.
        two[4] = c.first;
        two[11] = c.second;
        EXPECT_EQ(vpcodec::DecodeTimeFrame12(node.get(), two), 0);
        mwn_tm_scdul em[7];
        std::memset(em, 0xFF, sizeof em);
        em[4] = c.first;
        // The other two forms are tried only when the second window is blank. In the last case the
        // fault lies in the overlap, and 9:00 to 12:00 alone is a valid window.
        if (c.second.start_hour == 0xFF) EXPECT_EQ(vpcodec::DecodeTimeFrameEM(node.get(), em), 0);
        tmfrm_inf dlb;
        vpcodec::EncodeDefaultTimeFrameDLB(&dlb);
        // Lunch has a different struct type with the same four bytes, so the window is copied as
        // raw memory.
        std::memcpy(&dlb.lunch[4], &c.first, 4);
        if (c.second.start_hour == 0xFF) EXPECT_EQ(vpcodec::DecodeTimeFrameDLB(node.get(), &dlb), 0);
    }
}

TEST(codec2_timeframe, WindowEncodersNeedSevenDayTypes) {
    auto node = MakeNode();
    // Six day types are one short of a week. The encoder must refuse them and leave the 0x11
    // pattern in place.
    PutSchedule(node.get(), std::vector<std::vector<CTimeSegment>>(6, {FrameSeg(105, 0, 1440)}), false);
    mwn_tm_scdul two[14];
    std::memset(two, 0x11, sizeof two);
    EXPECT_EQ(vpcodec::EncodeTimeFrame12(two, node.get()), 0);
    EXPECT_EQ(Raw(two, sizeof two), Bytes(sizeof two, 0x11));
    mwn_tm_scdul em[7];
    EXPECT_EQ(vpcodec::EncodeTimeFrameEM(em, node.get()), 0);

    // A mode of the other form is refused.
    PutSchedule(node.get(), std::vector<std::vector<CTimeSegment>>(7, {FrameSeg(101, 0, 1440)}), false);
    EXPECT_EQ(vpcodec::EncodeTimeFrame12(two, node.get()), 0);
    EXPECT_EQ(vpcodec::EncodeTimeFrameEM(em, node.get()), 0);

    // A stream that does not load is refused.
    CMemoryStream* stream = node->GetParameterDescriptor()->CreateUserStream();
    // A single integer is not a complete schedule, so loading fails. That is treated as an error,
    // not as the missing stream that yields defaults.
    stream->WriteInt(3);
    EXPECT_EQ(vpcodec::EncodeTimeFrame12(two, node.get()), 0);
}

TEST(codec2_timeframe, AlwaysPairBecomesAWholeDayWindow) {
    mwn_tm_scdul pair{0xF0, 0xFF, 0xFF, 0xFF};
    CTimeSegment s;
    // The call also rewrites its input: the always pair becomes 0:00 to 23:59, as 0x17 is 23 and
    // 0x3B is 59. The segment therefore lasts 23 x 60 + 59 = 1439 minutes, one less than a full
    // day.
    vpcodec::MTS_to_DiagramItem(&s, &pair, 1, 1);
    EXPECT_EQ(Raw(&pair, 4), (Bytes{0x00, 0x00, 0x17, 0x3B}));
    EXPECT_EQ(s.GetStartMinute(), 0);
    EXPECT_EQ(s.duration, 1439);

    CTimeSegment noon = FrameSeg(101, 12 * 60, 12 * 60);
    dayline_time out{0, 0, 0, 0};
    // With 0 and 1 as the last arguments only the end is taken from the segment: 720 + 720 = 1440
    // minutes gives 24:00. The start stays at 0:00 although the segment begins at noon.
    vpcodec::DiagramItem_to_DLIN(&out, &noon, 0, 1);
    EXPECT_EQ(Raw(&out, 4), (Bytes{0, 0, 24, 0}));
}
