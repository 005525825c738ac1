// The weekly schedule model: stream layout, load/save, track editing and layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/codec/diagram.h"
#include "outside/templates/memstream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Lowest byte first, whatever the host's byte order: 480 = 0x1E0 becomes E0 01 00 00. The cast to
// unsigned makes the shift work on plain bits for negative values too.
void PutInt(Bytes& b, int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
// The length counts bytes and no terminator follows, so "Mon" takes 4 + 3 bytes.
void PutText(Bytes& b, const std::string& s) {
    PutInt(b, static_cast<int32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

// Save stores the working tracks under the current day type before writing, so calling this can
// change the schedule. EXPECT is used because ASSERT cannot return from a function with a result.
Bytes SaveBytes(CTimeSchedule& schedule) {
    CMemoryStream stream(true);
    EXPECT_EQ(schedule.Save(stream.GetStream()), 1);
    return stream.GetContent();
}

// Hands on the result of Load, 1 or 0, so tests can check failing streams as well. The rewind
// makes Load start at the first byte written.
int LoadBytes(CTimeSchedule& schedule, const Bytes& bytes, const CTimeModeLegend* legend = nullptr) {
    CMemoryStream stream(true);
    if (!bytes.empty()) stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream.SeekToBegin();
    return schedule.Load(stream.GetStream(), legend);
}

// `start` and `duration` are minutes: 9:00 for eight hours is Seg(mode, 540, 480). By default the
// segment is no boundary, which matters for its weight and for spans.
CTimeSegment Seg(int32_t mode, int32_t start, int32_t duration, bool boundary = false) {
    CTimeSegment s(duration);
    s.modeId = mode;
    s.SetStartMinute(start);
    s.SetBoundary(boundary);
    return s;
}

// One day type with one track holding one segment.
void BuildSingle(CTimeSchedule& schedule, const std::string& dayType, const std::string& trackName,
                 const CTimeSegment& segment) {
    // The segment goes in before AddDayType, because that call stores a copy of the working tracks
    // as they are at that moment.
    CTimeTrack* track = schedule.AddTrack(trackName);
    track->Segments().push_back(segment);
    schedule.AddDayType(0, dayType);
}

struct Span {
    int32_t mode, start, duration;
    bool boundary;
};

std::vector<Span> Spans(const CTimeTrack& track) {
    std::vector<Span> out;
    for (const CTimeSegment& s : track.Segments())
        out.push_back({s.modeId, s.GetStartMinute(), s.duration, s.IsBoundary() != 0});
    return out;
}

void ExpectSpans(const CTimeTrack& track, const std::vector<Span>& expected) {
    const auto got = Spans(track);
    // A wrong count ends only this helper, not the calling test. The early return keeps the loop
    // from reading beyond the shorter list.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].mode, expected[i].mode) << "segment " << i;
        EXPECT_EQ(got[i].start, expected[i].start) << "segment " << i;
        EXPECT_EQ(got[i].duration, expected[i].duration) << "segment " << i;
        EXPECT_EQ(got[i].boundary, expected[i].boundary) << "segment " << i;
    }
}

}  // namespace

// Worked examples of the stream, byte for byte.
TEST(codec2_diagram, StreamWorkedExamples) {
    struct Case {
        const char* dayType;
        const char* track;
        CTimeSegment segment;
        Bytes expected;
    };
    Bytes weekday;
    for (int32_t v : {1}) PutInt(weekday, v);
    PutText(weekday, "X");
    PutInt(weekday, 1);
    PutText(weekday, "Mon");
    // The segment count, then the segment as six integers: mode 101, duration 480, span 0, start
    // hour 9, start minute 0, boundary 1. The start of 540 minutes is split into hour and minute.
    for (int32_t v : {1, 101, 480, 0, 9, 0, 1}) PutInt(weekday, v);

    // Written as bytes and not through PutInt, so the byte order is checked independently of that
    // helper: 0x64 is mode 100, and A0 05 00 00 is 0x05A0 = 1440, the duration.
    const Bytes wholeDay = {0x01, 0,    0,    0, 0x01, 0, 0,    0, 0x44, 0x01, 0,    0,    0, 0x01, 0, 0,
                            0,    0x41, 0x01, 0, 0,    0, 0x64, 0, 0,    0,    0xA0, 0x05, 0, 0,    0, 0,
                            0,    0,    0,    0, 0,    0, 0,    0, 0,    0,    0x01, 0,    0, 0};
    const Case cases[] = {
        {"X", "Mon", Seg(TimeMode::kDay, 9 * 60, 480, true), weekday},
        {"D", "A", Seg(TimeMode::kNight, 0, 1440, true), wholeDay},
    };
    for (const Case& c : cases) {
        CTimeSchedule schedule;
        BuildSingle(schedule, c.dayType, c.track, c.segment);
        EXPECT_EQ(SaveBytes(schedule), c.expected) << c.dayType;
    }
    // 4 for the day type count, 5 + 4 for the day type's name and track count, 5 + 4 for the
    // track's name and segment count, and 24 for the segment.
    EXPECT_EQ(wholeDay.size(), 46u);
}

TEST(codec2_diagram, LoadSaveIsByteIdenticalButDropsSpan) {
    Bytes stream;
    PutInt(stream, 2);
    for (const char* name : {"Weekday", "Weekend"}) {
        PutText(stream, name);
        PutInt(stream, 1);
        PutText(stream, "Row");
        PutInt(stream, 2);
        for (int32_t v : {100, 540, 77, 0, 0, 1}) PutInt(stream, v);  // non-zero span
        for (int32_t v : {101, 10, 0, 9, 0, 0}) PutInt(stream, v);
    }
    CTimeSchedule schedule;
    ASSERT_EQ(LoadBytes(schedule, stream), 1);
    EXPECT_EQ(schedule.GetDayTypeCount(), 2);
    // After loading, the last day type is current and the working tracks are its own: one row, not
    // two.
    EXPECT_EQ(schedule.GetCurrentDayType(), 1);
    ASSERT_EQ(schedule.Tracks().size(), 1u);
    // A short segment keeps its stored duration; its weight is only its own.
    const CTimeSegment* shortOne = schedule.Tracks().front().GetSegment(1);
    ASSERT_NE(shortOne, nullptr);
    EXPECT_EQ(shortOne->duration, 10);
    EXPECT_EQ(shortOne->GetWeight(), 10);
    EXPECT_EQ(schedule.Tracks().front().GetSegment(0)->span, 0);

    Bytes expected = stream;
    // Both span fields (first segment of each day type) come back as 0.
    const size_t firstSpan = 4 + 4 + 7 + 4 + 4 + 3 + 4 + 8;
    // firstSpan is 38: counts and names take 30 bytes, mode and duration 8. A day type takes 74
    // bytes, 48 of them for its two segments, so the second span lies at 38 + 74 = 112. This needs
    // both names to have the same length.
    const size_t dayTypeSize = 4 + 7 + 4 + 4 + 3 + 4 + 48;
    for (size_t d = 0; d < 2; ++d)
        for (size_t k = 0; k < 4; ++k) expected[firstSpan + d * dayTypeSize + k] = 0;
    EXPECT_EQ(SaveBytes(schedule), expected);
}

TEST(codec2_diagram, BoundarySegmentLoadedShortWeighsThirty) {
    Bytes stream;
    PutInt(stream, 1);
    PutText(stream, "D");
    PutInt(stream, 1);
    PutText(stream, "T");
    PutInt(stream, 1);
    for (int32_t v : {100, 10, 0, 0, 0, 1}) PutInt(stream, v);
    CTimeSchedule schedule;
    ASSERT_EQ(LoadBytes(schedule, stream), 1);
    const CTimeSegment* s = schedule.Tracks().front().GetSegment(0);
    // The duration stays at the stored 10 minutes; only the weight of a boundary segment is raised
    // to 30. The short segment without a boundary in the test before weighs its own 10.
    EXPECT_EQ(s->duration, 10);
    EXPECT_EQ(s->GetWeight(), 30);
}

// Every proper prefix of a valid stream is a short read.
TEST(codec2_diagram, TruncatedStreamFailsAtEveryCut) {
    CTimeSchedule source;
    BuildSingle(source, "X", "Mon", Seg(TimeMode::kDay, 9 * 60, 480, true));
    const Bytes full = SaveBytes(source);
    for (size_t cut = 0; cut < full.size(); ++cut) {
        CTimeSchedule schedule;
        EXPECT_EQ(LoadBytes(schedule, Bytes(full.begin(), full.begin() + cut)), 0) << "cut at " << cut;
    }
    // A stream ending inside the segment keeps the track but not the segment.
    CTimeSchedule partial;
    // Cutting four bytes removes the boundary flag, the last integer. A segment is added only once
    // it is complete, but the day type and the track read before it stay, so a failed Load can
    // leave a partly filled schedule.
    EXPECT_EQ(LoadBytes(partial, Bytes(full.begin(), full.end() - 4)), 0);
    ASSERT_EQ(partial.Tracks().size(), 1u);
    EXPECT_EQ(partial.Tracks().front().GetSegmentCount(), 0);
    EXPECT_EQ(partial.GetDayTypeCount(), 1);
}

TEST(codec2_diagram, HugeCountsFailWithoutAllocating) {
    // Level 0 puts the huge number in the day type count, level 1 in the track count and level 2
    // in the segment count. The stream ends right after it, so Load has to fail on the first
    // missing item.
    for (int32_t level = 0; level < 3; ++level) {
        Bytes stream;
        PutInt(stream, level == 0 ? 0x7FFFFFFF : 1);
        if (level > 0) {
            PutText(stream, "D");
            PutInt(stream, level == 1 ? 0x7FFFFFFF : 1);
        }
        if (level > 1) {
            PutText(stream, "T");
            PutInt(stream, 0x7FFFFFFF);
        }
        CTimeSchedule schedule;
        EXPECT_EQ(LoadBytes(schedule, stream), 0) << level;
    }
    // Names longer than what is left are refused as short reads.
    Bytes stream;
    PutInt(stream, 1);
    PutInt(stream, 0x7FFFFFF0);
    CTimeSchedule schedule;
    EXPECT_EQ(LoadBytes(schedule, stream), 0);
}

TEST(codec2_diagram, DayTypeWithoutStoredTracksWritesZeroTracks) {
    CTimeSchedule schedule;
    schedule.AddDayType(0, "A");
    schedule.AddDayType(1, "B");
    schedule.ClearDayTypes();  // names stay, stored tracks go
    // With a current day type, Save would first store the working tracks under it; -1 rules that
    // out, so both day types are written from what is stored.
    schedule.SetCurrentDayType(-1);
    Bytes expected;
    PutInt(expected, 2);
    PutText(expected, "A");
    PutInt(expected, 0);
    PutText(expected, "B");
    PutInt(expected, 0);
    EXPECT_EQ(SaveBytes(schedule), expected);

    CTimeSchedule loaded;
    ASSERT_EQ(LoadBytes(loaded, expected), 1);
    EXPECT_EQ(loaded.GetDayTypeCount(), 2);
    CTimeSchedule::TrackList tracks;
    ASSERT_EQ(loaded.GetDayTypeTracks("B", tracks), 1);
    EXPECT_TRUE(tracks.empty());
}

TEST(codec2_diagram, SaveWithoutDayTypeWritesEmptySchedule) {
    CTimeSchedule schedule;
    // The stream is built from the day types, so a track that belongs to none is not written and
    // four bytes of zero count remain.
    schedule.AddTrack("orphan");
    Bytes expected;
    PutInt(expected, 0);
    EXPECT_EQ(SaveBytes(schedule), expected);
}

TEST(codec2_diagram, NameWithZeroByteStaysInStep) {
    CTimeSchedule schedule;
    // The length 3 is needed, since a plain literal would end at the zero byte. The length stored
    // for a name must match the bytes that follow it; otherwise the integers behind it would be
    // read at shifted positions and the duration would not come back as 1440.
    BuildSingle(schedule, std::string("A\0B", 3), std::string("T\0U", 3), Seg(100, 0, 1440, true));
    const Bytes saved = SaveBytes(schedule);
    CTimeSchedule loaded;
    ASSERT_EQ(LoadBytes(loaded, saved), 1);
    EXPECT_EQ(loaded.GetDayTypeName(0).str(), "A");
    EXPECT_EQ(loaded.Tracks().front().Name().str(), "T");
    EXPECT_EQ(loaded.Tracks().front().GetSegment(0)->duration, 1440);
}

TEST(codec2_diagram, LegendFirstMatchingEntryWins) {
    CTimeModeLegend legend;
    ASSERT_EQ(legend.Add({101, 0x111111, 0x222222, "Day"}), 1);
    ASSERT_EQ(legend.Add({101, 0x333333, 0x444444, "Other"}), 1);
    CTimeSchedule source;
    CTimeTrack* track = source.AddTrack("T");
    track->Segments().push_back(Seg(101, 0, 720, true));
    // Mode 100 has no entry in the legend, so this segment must keep the default fill colour and
    // an empty label.
    track->Segments().push_back(Seg(100, 720, 720, true));
    source.AddDayType(0, "D");
    const Bytes bytes = SaveBytes(source);

    CTimeSchedule loaded;
    ASSERT_EQ(LoadBytes(loaded, bytes, &legend), 1);
    const CTimeSegment* day = loaded.Tracks().front().GetSegment(0);
    EXPECT_EQ(day->fillColour, 0x111111u);
    EXPECT_EQ(day->textColour, 0x222222u);
    EXPECT_EQ(day->label.str(), "Day");
    const CTimeSegment* night = loaded.Tracks().front().GetSegment(1);
    EXPECT_EQ(night->fillColour, kSegmentDefaultFillColour);
    EXPECT_TRUE(night->label.IsEmpty());
}

TEST(codec2_diagram, FileRoundTrip) {
    // The process id keeps test runs at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("codec2_diagram_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "week.dia").string();
    CTimeSchedule source;
    BuildSingle(source, "X", "Mon", Seg(101, 540, 480, true));
    ASSERT_EQ(source.SaveToFile(path), 1);
    CTimeSchedule loaded;
    ASSERT_EQ(loaded.LoadFromFile(path), 1);
    EXPECT_EQ(SaveBytes(loaded), SaveBytes(source));
    EXPECT_EQ(loaded.LoadFromFile((dir / "missing").string()), 0);
    std::filesystem::remove_all(dir);
}

TEST(codec2_diagram, InsertSegmentSplitsItsContainer) {
    struct Case {
        const char* name;
        CTimeSegment inserted;
        std::vector<Span> expected;
    };
    // The container runs from 0 to 1440. In the first case it is cut at 540 and at 540 + 480 =
    // 1020, which leaves 1440 - 1020 = 420 for the tail. Pieces of length 0 are not kept, hence
    // fewer segments in the other cases. The pieces keep the container's boundary flag and label,
    // the inserted segment its own.
    const Case cases[] = {
        {"middle", Seg(101, 540, 480), {{100, 0, 540, true}, {101, 540, 480, false}, {100, 1020, 420, true}}},
        {"whole day", Seg(101, 0, 1440), {{101, 0, 1440, false}}},
        {"at start", Seg(101, 0, 60), {{101, 0, 60, false}, {100, 60, 1380, true}}},
        {"at end", Seg(101, 1380, 60), {{100, 0, 1380, true}, {101, 1380, 60, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTimeTrack track("T");
        CTimeSegment night = Seg(100, 0, 1440, true);
        night.label = "Night";
        track.Segments().push_back(night);
        CTimeSegment* got = track.InsertAt(c.inserted);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->modeId, 101);
        ExpectSpans(track, c.expected);
        for (const CTimeSegment& s : track.Segments()) EXPECT_EQ(s.label.str(), s.modeId == 100 ? "Night" : "");
    }
    // No container: nothing changes.
    CTimeTrack track("T");
    track.Segments().push_back(Seg(100, 0, 600, true));
    // The insert would end at 540 + 120 = 660, after the end of the only segment at 600.
    EXPECT_EQ(track.InsertSegment(Seg(101, 540, 120)), nullptr);
    ExpectSpans(track, {{100, 0, 600, true}});
}

TEST(codec2_diagram, RemoveMiddleSegmentMergesNeighbours) {
    CTimeTrack track("T");
    track.Segments().push_back(Seg(100, 0, 540, true));
    track.Segments().push_back(Seg(101, 540, 480, true));
    track.Segments().push_back(Seg(100, 1020, 420, true));
    // Both neighbours have mode 100, so the first one takes over the gap and the third: 540 + 480
    // + 420 = 1440.
    EXPECT_EQ(track.RemoveSegment(track.GetSegment(1)), 1);
    ExpectSpans(track, {{100, 0, 1440, true}});
    CTimeSegment stranger;
    EXPECT_EQ(track.RemoveSegment(&stranger), 0);
    EXPECT_EQ(track.RemoveSegment(nullptr), 0);
}

TEST(codec2_diagram, LayoutAndDurations) {
    // Rounding half down with a carry: 33.33, 33.67, then the day's end.
    CTimeTrack track("T");
    for (int i = 0; i < 3; ++i) track.Segments().push_back(Seg(100, i * 480, 480));
    track.RecomputeItemsRect(TimeRect{0, 0, 100, 10});
    std::vector<int32_t> widths;
    for (const CTimeSegment& s : track.Segments()) widths.push_back(s.rect.Width());
    EXPECT_EQ(widths, (std::vector<int32_t>{33, 34, 33}));
    EXPECT_EQ(track.GetSegment(2)->rect.right, 100);

    // Equal weights: durations rounded up, the last one takes the rest.
    CTimeTrack week("W");
    // 1440 / 7 = 205.7 is rounded up to 206; six of these make 1236, which leaves 204 for the
    // last. The starts are set to 0 here, so they have to be computed as well.
    for (int i = 0; i < 7; ++i) week.Segments().push_back(Seg(100, 0, 100));
    week.DurationsFromWeights();
    std::vector<int32_t> starts, durations;
    for (const CTimeSegment& s : week.Segments()) {
        starts.push_back(s.GetStartMinute());
        durations.push_back(s.duration);
    }
    EXPECT_EQ(starts, (std::vector<int32_t>{0, 206, 412, 618, 824, 1030, 1236}));
    EXPECT_EQ(durations, (std::vector<int32_t>{206, 206, 206, 206, 206, 206, 204}));

    CTimeTrack two("2");
    two.Segments().push_back(Seg(100, 0, 720));
    two.Segments().push_back(Seg(101, 720, 720));
    // A margin of 4 at both ends leaves 92 pixels, and half of the weight gets 46, so the first
    // segment runs from 4 to 50. The second starts 4 further on, at 54, and ends at the right
    // margin, 96.
    two.LayoutByWeights(TimeRect{0, 0, 100, 10});
    EXPECT_EQ(two.GetSegment(0)->rect.left, 4);
    EXPECT_EQ(two.GetSegment(0)->rect.right, 50);
    EXPECT_EQ(two.GetSegment(1)->rect.left, 54);
    EXPECT_EQ(two.GetSegment(1)->rect.right, 96);

    // All weights 0: nothing changes, nothing divides by zero.
    CTimeTrack zero("Z");
    zero.Segments().push_back(Seg(100, 0, 0));
    zero.DurationsFromWeights();
    zero.LayoutByWeights(TimeRect{0, 0, 100, 10});
    EXPECT_EQ(zero.GetSegment(0)->duration, 0);
}

TEST(codec2_diagram, SpansCoverTheRunUpToTheNextBoundary) {
    CTimeTrack track("T");
    track.Segments().push_back(Seg(101, 0, 600, true));
    track.Segments().push_back(Seg(102, 600, 240));
    track.Segments().push_back(Seg(100, 840, 600, true));
    // 144 pixels for 1440 minutes is one pixel per ten minutes, so the segments are 60, 24 and 60
    // wide. This runs before UpdateSegmentSpans because spanWidth is measured in pixels.
    track.RecomputeItemsRect(TimeRect{0, 0, 144, 10});
    track.UpdateSegmentSpans();
    // Segment 1 is no boundary, so its 240 minutes are the span of segment 0; segment 2, the next
    // boundary, ends the run. GetRect includes the run and reaches 84.
    EXPECT_EQ(track.GetSegment(0)->span, 240);
    EXPECT_EQ(track.GetSegment(0)->spanWidth, 24 - 1);
    EXPECT_EQ(track.GetSegment(0)->GetRect().right, 60 + 24);
    EXPECT_EQ(track.GetSegment(1)->span, 0);
    EXPECT_EQ(track.GetSegment(2)->span, 0);
}

TEST(codec2_diagram, InsertHalfHourAtSplitsAndInserts) {
    CTimeTrack track("T");
    track.Rect() = TimeRect{0, 0, 1452, 20};
    track.Segments().push_back(Seg(100, 0, 480, true));
    CTimeSegment day = Seg(101, 480, 480, true);
    day.label = "Day";
    track.Segments().push_back(day);
    track.Segments().push_back(Seg(100, 960, 480, true));
    track.RecomputeItemsRect();
    // The offset counts from the segment's start: 480 + 120 = 600. The new segment takes 30
    // minutes and the tail gets 960 - 630 = 330. Both remaining pieces keep mode 101 and the
    // boundary flag, and the tail also gets the label.
    CTimeSegment* inserted = track.InsertHalfHourAt(track.GetSegment(1), 120);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->modeId, 0);
    EXPECT_TRUE(inserted->label.IsEmpty());
    ExpectSpans(track, {{100, 0, 480, true},
                        {101, 480, 120, true},
                        {0, 600, 30, false},
                        {101, 630, 330, true},
                        {100, 960, 480, true}});
    EXPECT_EQ(track.GetSegment(3)->label.str(), "Day");
    // Offsets outside the segment are refused.
    EXPECT_EQ(track.InsertHalfHourAt(track.GetSegment(0), 0), nullptr);
    // 480 is the full length of segment 0, so the limit itself is refused just like the offset 0.
    EXPECT_EQ(track.InsertHalfHourAt(track.GetSegment(0), 480), nullptr);
    EXPECT_EQ(track.GetSegmentCount(), 5);
}

TEST(codec2_diagram, InsertModeRefusesShortSegmentsAndFallsBack) {
    CTimeTrack track("T");
    track.Rect() = TimeRect{0, 0, 1452, 20};
    track.Segments().push_back(Seg(100, 0, 50, true));
    track.Segments().push_back(Seg(101, 50, 1390, true));
    track.RecomputeItemsRect();
    // Taking 30 minutes from the 50 of segment 0 would leave 20. Both calls refuse, and the track
    // stays at two segments.
    EXPECT_EQ(track.InsertModeBefore(track.GetSegment(0), 30), nullptr);
    EXPECT_EQ(track.InsertModeAfter(track.GetSegment(0), 30), nullptr);
    EXPECT_EQ(track.GetSegmentCount(), 2);

    // The new segment takes the front of the old one: it starts at 50 and lasts 60, and the old
    // one moves to 110 with 1390 - 60 = 1330.
    CTimeSegment* before = track.InsertModeBefore(track.GetSegment(1), 60);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->GetStartMinute(), 50);
    EXPECT_EQ(before->duration, 60);
    EXPECT_EQ(track.GetSegment(2)->GetStartMinute(), 110);
    EXPECT_EQ(track.GetSegment(2)->duration, 1330);

    // On the last segment: appended at the end, durations from the widths.
    CTimeSegment* after = track.InsertModeAfter(track.GetSegment(2), 60);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(track.FindSegmentIndex(after), 3);
    // Durations taken from pixel widths depend on rounding, so single values are not compared.
    // What must hold is that the day starts at 0, ends at 1440 and its durations add up to 1440.
    int32_t total = 0;
    for (const CTimeSegment& s : track.Segments()) total += s.duration;
    EXPECT_EQ(track.Segments().back().GetEndMinute(), 1440);
    EXPECT_EQ(track.GetSegment(0)->GetStartMinute(), 0);
    EXPECT_EQ(total, 1440);

    // Empty track: one whole-day segment.
    CTimeTrack empty("E");
    empty.Rect() = TimeRect{0, 0, 1452, 20};
    // With no segment to insert beside, the requested 30 minutes do not count and the new segment
    // covers the whole day.
    CTimeSegment* whole = empty.InsertModeAfter(nullptr, 30);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->duration, 1440);
}

TEST(codec2_diagram, HitTestNearACommonEdge) {
    CTimeTrack track("T");
    track.Segments().push_back(Seg(100, 0, 720, true));
    track.Segments().push_back(Seg(100, 720, 720, true));
    track.RecomputeItemsRect(TimeRect{0, 0, 100, 10});  // common edge at x = 50
    // Codes in the table: 1 inside a segment, which is returned; 2 on a movable edge, here x = 48
    // to 51, with no segment returned; 0 at an outer edge or outside the track.
    struct Case {
        int32_t x;
        int code;
        int index;  // -1: none
    } cases[] = {{47, 1, 0}, {48, 2, -1}, {50, 2, -1}, {51, 2, -1}, {52, 1, 1},
                 {0, 0, -1}, {1, 0, -1},  {99, 0, -1}, {200, 0, -1}};
    for (const Case& c : cases) {
        // The start value -7 is none of the expected codes, so it shows whether HitTestSegment
        // sets the code on a miss too.
        int code = -7;
        CTimeSegment* hit = track.HitTestSegment(c.x, 5, &code);
        EXPECT_EQ(code, c.code) << "x=" << c.x;
        EXPECT_EQ(hit ? track.FindSegmentIndex(hit) : -1, c.index) << "x=" << c.x;
    }
    // The outer edges are movable only for service modes.
    track.GetSegment(0)->modeId = TimeMode::kDay;
    int code = 0;
    EXPECT_EQ(track.HitTestSegment(1, 5, &code), nullptr);
    EXPECT_EQ(code, 2);

    CTimeSegment *left = nullptr, *right = nullptr;
    // The rectangle from 48 to 53 encloses the common edge at 50, and the segments on both sides
    // come back. Both output pointers are required: with a null `right` the call returns 0.
    EXPECT_EQ(track.HitTestBoundary(TimeRect{48, 0, 53, 10}, 50, 5, &left, &right), 1);
    EXPECT_EQ(left, track.GetSegment(0));
    EXPECT_EQ(right, track.GetSegment(1));
    EXPECT_EQ(track.HitTestBoundary(TimeRect{48, 0, 53, 10}, 50, 5, &left, nullptr), 0);
}

TEST(codec2_diagram, StoredTracksAreIndependentCopies) {
    CTimeSchedule schedule;
    schedule.AddTrack("T")->Segments().push_back(Seg(100, 0, 1440, true));
    schedule.AddDayType(0, "A");
    schedule.Tracks().front().GetSegment(0)->modeId = 101;  // edit the working copy only
    CTimeSchedule::TrackList stored;
    ASSERT_EQ(schedule.GetDayTypeTracks("A", stored), 1);
    EXPECT_EQ(stored.front().GetSegment(0)->modeId, 100);
    // An unknown name returns 0 and leaves the caller's list as it was, so its size stays 1.
    EXPECT_EQ(schedule.GetDayTypeTracks("missing", stored), 0);
    EXPECT_EQ(stored.size(), 1u);
    // Save stores the working tracks under the current day type first.
    SaveBytes(schedule);
    ASSERT_EQ(schedule.GetDayTypeTracks("A", stored), 1);
    EXPECT_EQ(stored.front().GetSegment(0)->modeId, 101);
}
