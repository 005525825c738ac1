/*
 * Converts weekly schedules between the user stream of a tree node and three record forms: service
 * hours with lunch and breaks, one window per day, and two windows per day. An encoder loads the
 * stream into a schedule, builds the record in a local buffer and copies it out once every day has
 * passed; without a stream it writes a default instead. A decoder checks the stored pairs, lays
 * segments on a track per day and replaces the node's stream as its last step. The window forms
 * use one day type per weekday, while the service form keeps its days as tracks of a single day
 * type.
 */
#include "core/codec/timeframe.h"

#include <cstring>

#include "core/foundation/coretext.h"
#include "outside/templates/paramtree.h"

namespace vpcodec {

namespace {

constexpr const char* kEnglishDays[kDaysPerWeek] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                    "Thursday", "Friday", "Saturday"};

// A node without a stream is kept apart from a missing node or a failed load, because the encoders
// answer the first with a default record and the other two with failure.
enum class NodeSchedule { kMissingNode, kNoStream, kLoaded, kLoadFailed };

// Reads the schedule kept in the node's user stream.
NodeSchedule ReadSchedule(CParametersNode* node, CTimeSchedule& schedule) {
    CParameterDescriptor* descriptor = node ? node->GetParameterDescriptor() : nullptr;
    if (!descriptor) return NodeSchedule::kMissingNode;
    CMemoryStream* stream = descriptor->GetUserStream(false);
    if (!stream || stream->IsNull()) return NodeSchedule::kNoStream;
    return schedule.Load(stream->GetStream()) ? NodeSchedule::kLoaded : NodeSchedule::kLoadFailed;
}

// Replaces the node's user stream by a new one holding the schedule.
int WriteSchedule(CParametersNode* node, CTimeSchedule& schedule) {
    CParameterDescriptor* descriptor = node ? node->GetParameterDescriptor() : nullptr;
    if (!descriptor) return 0;
    // From here on the old schedule is gone, even if creating or saving the new one fails. The
    // decoders therefore call this after all their checks.
    descriptor->ReleaseUserStream();
    CMemoryStream* stream = descriptor->CreateUserStream(CParameterDescriptor::kUserStreamReserve);
    if (!stream || stream->IsNull()) return 0;
    return schedule.Save(stream->GetStream());
}

CTimeSegment MakeSegment(int32_t mode, int32_t start, int32_t duration) {
    CTimeSegment segment(duration);
    segment.modeId = mode;
    segment.SetStartMinute(start);
    segment.SetBoundary(true);
    return segment;
}

// A start/end pair that lies inside the day and does not run backwards.
template <typename Pair>
bool ValidWindow(const Pair& pair) {
    // Hours need no check of their own: the end is capped and the start may not pass it. An end of
    // 24:00 gives 1440 and is accepted, 24:01 is not, and a minute of 0xFF fails. Equal start and
    // end pass.
    const int start = pair.start_hour * 60 + pair.start_minute;
    const int end = pair.end_hour * 60 + pair.end_minute;
    return pair.start_minute < 60 && pair.end_minute < 60 && start <= end && end <= kMinutesPerDay;
}

// Puts a boundary segment of `mode` of length 0 at 00:00 before a first segment of
// another mode, and one at 24:00 after a last segment of another mode.
void CloseTrackEnds(CTimeTrack& track, int32_t mode) {
    auto& segments = track.Segments();
    if (segments.empty()) return;
    if (segments.front().modeId != mode) segments.push_front(MakeSegment(mode, 0, 0));
    if (segments.back().modeId != mode) segments.push_back(MakeSegment(mode, kMinutesPerDay, 0));
}

// The first track of the day type at entry d of the name list; null when the
// schedule does not have it.
const CTimeTrack* FirstTrackOfDay(const CTimeSchedule& schedule, int day) {
    // The position counts here, not the name: the window decoders add their day types with index
    // d, and the encoders read entry d back as weekday d.
    if (day >= schedule.GetDayTypeCount()) return nullptr;
    const CTimeSchedule::TrackList* tracks = schedule.FindDayTypeTracks(schedule.GetDayTypeName(day));
    if (!tracks || tracks->empty()) return nullptr;
    return &tracks->front();
}

// The two flags allow the halves of a pair to come from different segments, as the service hours
// need.
template <typename Pair>
void ItemToPair(Pair* pair, const DiagramItem* item, int setStart, int setEnd) {
    if (setStart) {
        pair->start_hour = static_cast<uint8_t>(item->startHour);
        pair->start_minute = static_cast<uint8_t>(item->startMinute);
    }
    if (setEnd) {
        // End minute 1050 splits into 17:30, and 1440 into 24:00 rather than 0:00.
        const int32_t end = item->GetEndMinute();
        pair->end_hour = static_cast<uint8_t>(end / 60);
        pair->end_minute = static_cast<uint8_t>(end % 60);
    }
}

template <typename Pair>
void PairToItem(DiagramItem* item, const Pair* pair, int setStart, int setEnd) {
    if (setStart) {
        item->startHour = pair->start_hour;
        item->startMinute = pair->start_minute;
    }
    // The end minute may be smaller than the start minute: 8:45 to 17:30 gives 9 * 60 + 30 - 45 =
    // 525. The pair's own start is used even when setStart is 0.
    if (setEnd) item->duration = (pair->end_hour - pair->start_hour) * 60 + pair->end_minute - pair->start_minute;
}

}  // namespace

const char* DayName(int day) {
    if (day < 0 || day >= kDaysPerWeek) return "";
    return g_days[day] ? g_days[day] : kEnglishDays[day];
}

void DiagramItem_to_DLIN(dayline_time* pair, const DiagramItem* item, int setStart, int setEnd) {
    ItemToPair(pair, item, setStart, setEnd);
}

void DiagramItem_to_MTS(mwn_tm_scdul* pair, const DiagramItem* item, int setStart, int setEnd) {
    ItemToPair(pair, item, setStart, setEnd);
}

void DLIN_to_DiagramItem(DiagramItem* item, const dayline_time* pair, int setStart, int setEnd) {
    PairToItem(item, pair, setStart, setEnd);
}

void MTS_to_DiagramItem(DiagramItem* item, mwn_tm_scdul* pair, int setStart, int setEnd) {
    // The all-day form, the always hour followed by three 0xFF bytes, is rewritten in the caller's
    // pair to 0:00 to 23:59, so the segment lasts 1439 minutes. A caller whose record must not
    // change has to pass a copy.
    if (pair->start_hour == kAlwaysWindow && pair->start_minute == 0xFF && pair->end_hour == 0xFF &&
        pair->end_minute == 0xFF)
        *pair = mwn_tm_scdul{0, 0, 23, 59};
    PairToItem(item, pair, setStart, setEnd);
}

// ---------------------------------------------------------------------------
// Service group form

int EncodeDefaultTimeFrameDLB(tmfrm_inf* frame) {
    std::memset(frame, 0xFF, sizeof *frame);
    for (dayline_time& day : frame->day) day = dayline_time{9, 0, 17, 0};
    return 1;
}

int EncodeTimeFrameDLB(tmfrm_inf* frame, CParametersNode* node) {
    CTimeSchedule schedule;
    switch (ReadSchedule(node, schedule)) {
        case NodeSchedule::kMissingNode:
        case NodeSchedule::kLoadFailed:
            return 0;
        case NodeSchedule::kNoStream:
            return EncodeDefaultTimeFrameDLB(frame);
        case NodeSchedule::kLoaded:
            break;
    }
    tmfrm_inf out;
    std::memset(&out, 0xFF, sizeof out);
    // The first day type in name order; its tracks are the days in order.
    const CTimeSchedule::TrackList* tracks = nullptr;
    {
        CSTR::CString first;
        bool found = false;
        for (int i = 0; i < schedule.GetDayTypeCount(); ++i) {
            const CSTR::CString& name = schedule.GetDayTypeName(i);
            // Picks the smallest name among the day types that have a track list. The decoder
            // writes a single day type, so for its schedules this is just that one.
            if (schedule.FindDayTypeTracks(name) && (!found || name < first)) {
                first = name;
                found = true;
            }
        }
        if (found) tracks = schedule.FindDayTypeTracks(first);
    }
    // A schedule without tracks succeeds with a frame full of 0xFF, unlike a node without a
    // stream, which gets the default hours.
    if (!tracks || tracks->empty()) {
        *frame = out;
        return 1;
    }
    // Tracks are matched to days by position, so an eighth would write past the arrays. With fewer
    // than seven the remaining days stay 0xFF.
    if (tracks->size() > static_cast<size_t>(kDaysPerWeek)) return 0;

    int day = 0;
    for (const CTimeTrack& track : *tracks) {
        int breaks = 0;
        bool lunch = false;
        const CTimeSegment* firstService = nullptr;
        const CTimeSegment* lastService = nullptr;
        for (const CTimeSegment& s : track.Segments()) {
            switch (s.modeId) {
                case TimeMode::kNight:
                    // This continue moves on to the next segment, while the break statements below
                    // only leave the switch. Night segments therefore never count towards the
                    // first and last service segment.
                    continue;
                case TimeMode::kDay:
                    break;
                case TimeMode::kBreak:
                    if (breaks == 3) return 0;
                    DiagramItem_to_DLIN(&out.brk[day][breaks++], &s, 1, 1);
                    break;
                case TimeMode::kLunch:
                    if (lunch) return 0;
                    lunch = true;
                    DiagramItem_to_DLIN(&out.lunch[day], &s, 1, 1);
                    break;
                default:
                    return 0;
            }
            // Lunch and breaks count as service too: day 9:00 to 12:00, lunch 12:00 to 13:00 and
            // day 13:00 to 17:00 give a service pair of 9:00 to 17:00. This relies on the segments
            // being in time order.
            if (!firstService) firstService = &s;
            lastService = &s;
        }
        // A track with no segments at all is an error, whereas one with only night segments is a
        // day without service.
        if (track.Segments().empty()) return 0;
        // A day of outside service only has no service time: its pair stays
        // 0xFF, as the unit sends such a day.
        if (!firstService) {
            ++day;
            continue;
        }
        DiagramItem_to_DLIN(&out.day[day], firstService, 1, 0);
        DiagramItem_to_DLIN(&out.day[day], lastService, 0, 1);
        ++day;
    }
    *frame = out;
    return 1;
}

int DecodeTimeFrameDLB(CParametersNode* node, const tmfrm_inf* frame) {
    if (!node || !node->GetParameterDescriptor()) return 0;
    CTimeSchedule schedule;
    for (int d = 0; d < kDaysPerWeek; ++d) {
        CTimeTrack* track = schedule.AddTrack(DayName(d));
        track->Segments().push_back(MakeSegment(TimeMode::kNight, 0, kMinutesPerDay));
        const auto insert = [track](const dayline_time& pair, int32_t mode) {
            // An unused pair counts as success and is skipped. A false result means a pair that is
            // invalid or could not be inserted, and it ends the decoding with the node's stream
            // still untouched.
            if (pair.start_hour == kNoWindow) return true;
            if (!ValidWindow(pair)) return false;
            CTimeSegment segment = MakeSegment(mode, 0, 0);
            DLIN_to_DiagramItem(&segment, &pair, 1, 1);
            return track->InsertAt(segment) != nullptr;
        };
        // The service hours go in ahead of lunch and breaks, since those lie within the span the
        // service pair covers.
        if (!insert(frame->day[d], TimeMode::kDay) || !insert(frame->lunch[d], TimeMode::kLunch)) return 0;
        for (const dayline_time& pair : frame->brk[d])
            if (!insert(pair, TimeMode::kBreak)) return 0;
        CloseTrackEnds(*track, TimeMode::kNight);
    }
    schedule.AddDayType(0, GetCoreText("IDNewMessageEncoderDecoder01").str());
    return WriteSchedule(node, schedule);
}

// ---------------------------------------------------------------------------
// One window per day

int EncodeDefaultTimeFrameEM(mwn_tm_scdul* days) {
    std::memset(days, 0xFF, sizeof(mwn_tm_scdul) * kDaysPerWeek);
    // The always hour followed by three 0xFF bytes is the form MTS_to_DiagramItem recognises as
    // all day.
    for (int d = 0; d < kDaysPerWeek; ++d) days[d].start_hour = kAlwaysWindow;
    return 1;
}

int EncodeTimeFrameEM(mwn_tm_scdul* days, CParametersNode* node) {
    CTimeSchedule schedule;
    switch (ReadSchedule(node, schedule)) {
        case NodeSchedule::kMissingNode:
        case NodeSchedule::kLoadFailed:
            return 0;
        case NodeSchedule::kNoStream:
            return EncodeDefaultTimeFrameEM(days);
        case NodeSchedule::kLoaded:
            break;
    }
    const _VM::CString alwaysText = GetCoreText("IDNewMessageEncoderDecoder02");
    mwn_tm_scdul out[kDaysPerWeek];
    std::memset(out, 0xFF, sizeof out);
    for (int d = 0; d < kDaysPerWeek; ++d) {
        const CTimeTrack* track = FirstTrackOfDay(schedule, d);
        // All seven days must have a track; one missing day fails the whole record.
        if (!track) return 0;
        for (const CTimeSegment& s : track->Segments()) {
            switch (s.modeId) {
                case TimeMode::kBlank:
                    // A blank segment counts as always when its label is that text; with another
                    // label it leaves the day as it stands.
                    if (s.label.str() == alwaysText.str()) out[d].start_hour = kAlwaysWindow;
                    break;
                case TimeMode::kSendingWindow:
                    DiagramItem_to_MTS(&out[d], &s, 1, 1);
                    break;
                case TimeMode::kNever:
                    // Only the hour is set here and for always; the other three bytes come from
                    // the fill above unless a sending window has written them.
                    out[d].start_hour = kNoWindow;
                    break;
                case TimeMode::kAlways:
                    out[d].start_hour = kAlwaysWindow;
                    break;
                default:
                    return 0;
            }
        }
    }
    std::memcpy(days, out, sizeof out);
    return 1;
}

int DecodeTimeFrameEM(CParametersNode* node, const mwn_tm_scdul* days) {
    if (!node || !node->GetParameterDescriptor()) return 0;
    CTimeSchedule schedule;
    for (int d = 0; d < kDaysPerWeek; ++d) {
        // Empties the tracks of the day before, so that this day type gets its own track only.
        schedule.ClearTracks();
        CTimeTrack* track = schedule.AddTrack("");
        const mwn_tm_scdul& pair = days[d];
        if (pair.start_hour == kNoWindow) {
            track->Segments().push_back(MakeSegment(TimeMode::kNever, 0, kMinutesPerDay));
        } else if (pair.start_hour == kAlwaysWindow) {
            track->Segments().push_back(MakeSegment(TimeMode::kAlways, 0, kMinutesPerDay));
        } else {
            track->Segments().push_back(MakeSegment(TimeMode::kBlank, 0, kMinutesPerDay));
            mwn_tm_scdul window = pair;
            // The never and always forms were handled above, so just clock times should reach this
            // check. The always form would fail it on its 0xFF minutes.
            if (!ValidWindow(window)) return 0;
            CTimeSegment segment = MakeSegment(TimeMode::kSendingWindow, 0, 0);
            MTS_to_DiagramItem(&segment, &window, 1, 1);
            if (!track->InsertAt(segment)) return 0;
            CloseTrackEnds(*track, TimeMode::kBlank);
        }
        schedule.AddDayType(d, DayName(d));
    }
    return WriteSchedule(node, schedule);
}

// ---------------------------------------------------------------------------
// Two windows per day

int EncodeTimeFrame12(mwn_tm_scdul* windows, CParametersNode* node) {
    CTimeSchedule schedule;
    switch (ReadSchedule(node, schedule)) {
        case NodeSchedule::kMissingNode:
        case NodeSchedule::kLoadFailed:
            return 0;
        case NodeSchedule::kNoStream:
            std::memset(windows, 0xFF, sizeof(mwn_tm_scdul) * 2 * kDaysPerWeek);
            return 1;
        case NodeSchedule::kLoaded:
            break;
    }
    mwn_tm_scdul out[2 * kDaysPerWeek];
    std::memset(out, 0xFF, sizeof out);
    for (int d = 0; d < kDaysPerWeek; ++d) {
        const CTimeTrack* track = FirstTrackOfDay(schedule, d);
        if (!track) return 0;
        for (const CTimeSegment& s : track->Segments()) {
            switch (s.modeId) {
                case TimeMode::kBlank:
                    break;
                case TimeMode::kFirstWindow:
                    DiagramItem_to_MTS(&out[d], &s, 1, 1);
                    break;
                case TimeMode::kSecondWindow:
                    // First windows fill entries 0 to 6 and second windows 7 to 13, so Tuesday, d
                    // = 2, uses entries 2 and 9.
                    DiagramItem_to_MTS(&out[kDaysPerWeek + d], &s, 1, 1);
                    break;
                default:
                    return 0;
            }
        }
    }
    std::memcpy(windows, out, sizeof out);
    return 1;
}

int DecodeTimeFrame12(CParametersNode* node, const mwn_tm_scdul* windows) {
    if (!node || !node->GetParameterDescriptor()) return 0;
    CTimeSchedule schedule;
    for (int d = 0; d < kDaysPerWeek; ++d) {
        schedule.ClearTracks();
        CTimeTrack* track = schedule.AddTrack("");
        mwn_tm_scdul first = windows[d];
        mwn_tm_scdul second = windows[kDaysPerWeek + d];
        // Without a first window the day is blank throughout, and the second window is not looked
        // at.
        if (first.start_hour == kNoWindow) {
            track->Segments().push_back(MakeSegment(TimeMode::kBlank, 0, kMinutesPerDay));
        } else {
            CTimeSegment one = MakeSegment(TimeMode::kFirstWindow, 0, 0);
            // The conversion must come before the check: it turns the all-day form into 0:00 to
            // 23:59, which ValidWindow accepts, whereas the raw 0xFF minutes would fail.
            MTS_to_DiagramItem(&one, &first, 1, 1);
            if (!ValidWindow(first)) return 0;
            track->Segments().push_back(MakeSegment(TimeMode::kBlank, 0, one.GetStartMinute()));
            track->Segments().push_back(one);
            int32_t at = one.GetEndMinute();
            if (second.start_hour != kNoWindow) {
                CTimeSegment two = MakeSegment(TimeMode::kSecondWindow, 0, 0);
                MTS_to_DiagramItem(&two, &second, 1, 1);
                // The second window may start at the minute the first ends but no earlier. After a
                // first window ending at 12:00, at is 720; a second one starting at 13:00, minute
                // 780, leaves a blank of 60 minutes between them.
                if (!ValidWindow(second) || two.GetStartMinute() < at) return 0;
                track->Segments().push_back(MakeSegment(TimeMode::kBlank, at, two.GetStartMinute() - at));
                track->Segments().push_back(two);
                at = two.GetEndMinute();
            }
            // Fills the track up to midnight: after a window ending at 17:00 this is 1440 - 1020 =
            // 420 minutes, and after one ending at 24:00 it is 0.
            track->Segments().push_back(MakeSegment(TimeMode::kBlank, at, kMinutesPerDay - at));
        }
        schedule.AddDayType(d, DayName(d));
    }
    return WriteSchedule(node, schedule);
}

}  // namespace vpcodec

#include "core/codec/encoderdecoder.h"

#ifdef VP_CODEC_RECORD_MEMBERS
int CEncoderDecoder::EncodeTimeFrameDLB(tmfrm_inf* frame, CParametersNode* node) {
    return vpcodec::EncodeTimeFrameDLB(frame, node);
}
int CEncoderDecoder::DecodeTimeFrameDLB(CParametersNode* node, const tmfrm_inf* frame) {
    return vpcodec::DecodeTimeFrameDLB(node, frame);
}
int CEncoderDecoder::EncodeDefaultTimeFrameDLB(tmfrm_inf* frame) {
    return vpcodec::EncodeDefaultTimeFrameDLB(frame);
}
int CEncoderDecoder::EncodeTimeFrameEM(mwn_tm_scdul* days, CParametersNode* node) {
    return vpcodec::EncodeTimeFrameEM(days, node);
}
int CEncoderDecoder::DecodeTimeFrameEM(CParametersNode* node, const mwn_tm_scdul* days) {
    return vpcodec::DecodeTimeFrameEM(node, days);
}
int CEncoderDecoder::EncodeDefaultTimeFrameEM(mwn_tm_scdul* days) {
    return vpcodec::EncodeDefaultTimeFrameEM(days);
}
int CEncoderDecoder::EncodeTimeFrame12(mwn_tm_scdul* windows, CParametersNode* node) {
    return vpcodec::EncodeTimeFrame12(windows, node);
}
int CEncoderDecoder::DecodeTimeFrame12(CParametersNode* node, const mwn_tm_scdul* windows) {
    return vpcodec::DecodeTimeFrame12(node, windows);
}
// The member takes a non-const item, though the function it forwards to takes it as const and does
// not change it.
void CEncoderDecoder::DiagramItem_to_DLIN(dayline_time* pair, DiagramItem* item, int setStart, int setEnd) {
    vpcodec::DiagramItem_to_DLIN(pair, item, setStart, setEnd);
}
void CEncoderDecoder::DiagramItem_to_MTS(mwn_tm_scdul* pair, DiagramItem* item, int setStart, int setEnd) {
    vpcodec::DiagramItem_to_MTS(pair, item, setStart, setEnd);
}
void CEncoderDecoder::DLIN_to_DiagramItem(DiagramItem* item, dayline_time* pair, int setStart, int setEnd) {
    vpcodec::DLIN_to_DiagramItem(item, pair, setStart, setEnd);
}
void CEncoderDecoder::MTS_to_DiagramItem(DiagramItem* item, mwn_tm_scdul* pair, int setStart, int setEnd) {
    vpcodec::MTS_to_DiagramItem(item, pair, setStart, setEnd);
}
#endif
