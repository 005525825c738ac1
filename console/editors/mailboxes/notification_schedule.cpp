/*
 * Builds, edits, checks and stores the settings of one notification device: dialing values and a
 * weekly schedule of up to two time windows a day. A day is one track of adjoining segments, with
 * blank time around the windows, and the editing functions move minutes between neighbours so that
 * the track keeps its total length. The device functions carry plain values and the schedule
 * stream between a device's parameter tree and the caller. Checking is a separate step:
 * WriteValues stores what it is given, so CheckDeviceValues has to run before it.
 * ExtractNotificationDevice and ReplaceNotificationDevices take devices out of the larger tree and
 * put all three back together.
 */
#include "console/editors/mailboxes/notification_schedule.h"

#include <cstring>

#include "console/controls/models/text_ops.h"
#include "console/schema/schema_text.h"
#include "core/codec/timeframe.h"

namespace mailboxes {

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
// These two fills colour both the windows on a track and legend rows 106 and 107, so a change here
// keeps the two in step.
constexpr uint32_t kFrame1Fill = 0xF0CAA6;
constexpr uint32_t kFrame2Fill = 0x97EAE8;

// (minimum, maximum) of retries, no-answer delay and busy delay per system type.
constexpr int kRetries[13][2] = {{0, 4}, {0, 4}, {0, 3}, {0, 9}, {0, 5}, {0, 3}, {0, 3},
                                 {0, 3}, {0, 3}, {0, 2}, {0, 2}, {0, 3}, {0, 3}};
constexpr int kNoAnswer[13][2] = {{2, 120}, {2, 120}, {0, 120}, {60, 120}, {0, 120}, {0, 120}, {0, 120},
                                  {0, 120}, {0, 120}, {1, 120}, {2, 120},  {1, 120}, {0, 120}};
constexpr int kBusy[13][2] = {{2, 120}, {2, 120}, {0, 120}, {0, 120}, {0, 120}, {0, 120}, {0, 120},
                              {0, 120}, {0, 120}, {1, 120}, {2, 120}, {1, 120}, {0, 120}};

// Positions in the device root and in the use-mode group.
enum DeviceChildIndex {
    // These are child positions, not ids, so they must follow the order of the nodes in the device
    // tree. ReadValues and WriteValues loop over positions 0 to 6 and need all seven.
    kNotificationType = 0,
    kDialNumber,
    kDeviceType,
    kUseMode,
    kRetriesNode,
    kBusyNode,
    kNoAnswerNode
};
// The index in this array is the use mode kept in NotificationDeviceValues. WriteValues passes the
// same number to SetRadioCheck, so the order must match that of the radio nodes.
constexpr int32_t kUseModeIds[3] = {68, 69, 70};

// Appends a segment at the end of the track without looking at its neighbours. Callers therefore
// add segments in time order, with each start equal to the end of the one before, and call
// UpdateSegmentSpans after the last.
CTimeSegment* AddFrame(CTimeTrack& track, int32_t start, int32_t minutes, int32_t mode) {
    track.Segments().emplace_back(minutes);
    CTimeSegment* s = &track.Segments().back();
    s->SetStartMinute(start);
    s->SetBoundary(true);
    SetSegmentMode(s, mode);
    // SetSegmentMode leaves the segment selected, so the selection is cleared after it and not
    // before.
    s->SetSelected(false);
    return s;
}

// Assembling the value byte by byte makes the record independent of the machine's byte order and
// of alignment. For example, 540 is stored as the bytes 1C 02 00 00.
int32_t ReadLE32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
void WriteLE32(uint8_t* p, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// Accepts plain digits only, so a sign or a blank makes the text no number. The limit of nine
// digits keeps the sum within an int, as 999999999 still fits. On failure value may hold a partial
// result and must not be used.
bool IsNumberText(const std::string& text, int& value) {
    if (text.empty() || text.size() > 9) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

// A type outside 0 to 12 gets the ranges of type 0. The result is filled by position, with busy
// delay before no-answer delay. Type 3, for example, gives retries 0 to 9, busy 0 to 120 and
// no-answer 60 to 120.
NotificationRanges RangesForSystemType(int systemType) {
    const int t = systemType >= 0 && systemType < 13 ? systemType : 0;
    return {kRetries[t][0], kRetries[t][1], kBusy[t][0], kBusy[t][1], kNoAnswer[t][0], kNoAnswer[t][1]};
}

void BuildNotificationLegend(CTimeModeLegend& legend) {
    struct Row {
        int32_t id;
        const char* key;
        uint32_t fill, text;
    };
    static constexpr Row kRows[] = {
        {100, "IDNewMessagenotificationscheduledevicepage00", 0x725852, kWhite},
        {101, "IDNewMessagenotificationscheduledevicepage01", 0xF0CAA6, kBlack},
        {102, "IDNewMessagenotificationscheduledevicepage02", 0xC4FD99, kBlack},
        {103, "IDNewMessagenotificationscheduledevicepage03", 0x97EAE8, kBlack},
        {104, "IDNewMessagenotificationscheduledevicepage04", 0x0000FF, kWhite},
        {106, "IDNewMessagenotificationscheduledevicepage05", kFrame1Fill, kBlack},
        {107, "IDNewMessagenotificationscheduledevicepage06", kFrame2Fill, kBlack},
        {105, nullptr, kWhite, kWhite},
    };
    // Emptying the legend first lets it be built again, for instance after a language change,
    // without doubled entries.
    legend.RemoveAll();
    for (const Row& r : kRows) {
        TimeModeLegendEntry e;
        e.id = r.id;
        e.fillColour = r.fill;
        e.textColour = r.text;
        // A row without a key gets an empty text instead of a lookup.
        e.text = CSTR::CString(r.key ? schema::GetTranslatedText(r.key) : std::string());
        legend.Add(e);
    }
}

// Sets mode, colours and label together, and also marks the segment as selected. Any mode other
// than the two windows turns the segment into blank time. The colours and label keys repeat those
// of the legend's window rows.
void SetSegmentMode(CTimeSegment* segment, int32_t mode) {
    if (!segment) return;
    segment->SetSelected(true);
    switch (mode) {
        case TimeMode::kFirstWindow:
            segment->modeId = mode;
            segment->fillColour = kFrame1Fill;
            segment->textColour = kBlack;
            segment->label = CSTR::CString(schema::GetTranslatedText("IDNewMessagenotificationscheduledevicepage05"));
            break;
        case TimeMode::kSecondWindow:
            segment->modeId = mode;
            segment->fillColour = kFrame2Fill;
            segment->textColour = kBlack;
            segment->label = CSTR::CString(schema::GetTranslatedText("IDNewMessagenotificationscheduledevicepage06"));
            break;
        default:
            segment->modeId = TimeMode::kBlank;
            segment->fillColour = kWhite;
            segment->textColour = kWhite;
            segment->label = CSTR::CString();
            break;
    }
}

// Gives every day of the week the same five segments: blank 0 to 120, first window 120 to 660,
// blank to 780, second window to 1320, blank to 1440. The lengths 120, 540, 120, 540 and 120 add
// up to the full day.
void BuildDefaultSchedule(CTimeSchedule& schedule) {
    schedule.ClearTracks();
    schedule.ClearDayTypes();
    schedule.ClearDayTypeNames();
    for (int d = 0; d < vpcodec::kDaysPerWeek; ++d) {
        const CSTR::CString name(vpcodec::DayName(d));
        // Each day starts from an empty track list, so that just this day's track is present when
        // AddDayType is called.
        schedule.ClearTracks();
        CTimeTrack* track = schedule.AddTrack(name);
        AddFrame(*track, 0, 120, TimeMode::kBlank);
        AddFrame(*track, 120, 540, TimeMode::kFirstWindow);
        AddFrame(*track, 660, 120, TimeMode::kBlank);
        AddFrame(*track, 780, 540, TimeMode::kSecondWindow);
        AddFrame(*track, 1320, 120, TimeMode::kBlank);
        track->UpdateSegmentSpans();
        schedule.AddDayType(d, name);
    }
}

bool HasFrame1(CTimeTrack& track) {
    for (const CTimeSegment& s : track.Segments())
        if (s.modeId == TimeMode::kFirstWindow) return true;
    return false;
}

bool HasFrame2(CTimeTrack& track) {
    for (const CTimeSegment& s : track.Segments())
        if (s.modeId == TimeMode::kSecondWindow) return true;
    return false;
}

// Works on a schedule that shows exactly one day. The second window depends on the first: with
// frame1 false the day becomes entirely blank, whatever frame2 says.
bool SetFrames(CTimeSchedule& schedule, bool frame1, bool frame2) {
    if (schedule.Tracks().size() != 1) return false;
    CTimeTrack& track = schedule.Tracks().front();
    const int count = track.GetSegmentCount();
    // The day is recognised by its segment count: five means both windows, three means the first
    // alone. Returning here keeps times the user has already changed; going on would reset them to
    // the defaults.
    if ((count == 5 && frame1 && frame2) || (count == 3 && frame1 && !frame2)) return true;
    // Both pointers may refer to segments of this track, so they are cleared before the segments
    // are removed.
    schedule.m_selectedSegment = nullptr;
    schedule.m_hotSegment = nullptr;
    track.RemoveAllSegments();
    AddFrame(track, 0, kMinutesPerDay, TimeMode::kBlank);
    if (frame1) {
        CTimeSegment one(540);
        one.SetStartMinute(120);
        one.SetBoundary(true);
        SetSegmentMode(&one, TimeMode::kFirstWindow);
        one.SetSelected(false);
        track.InsertSegment(one);
        if (frame2) {
            CTimeSegment two(540);
            two.SetStartMinute(780);
            two.SetBoundary(true);
            SetSegmentMode(&two, TimeMode::kSecondWindow);
            two.SetSelected(false);
            track.InsertSegment(two);
        }
    }
    track.UpdateSegmentSpans();
    return true;
}

// Only a day of five segments has the second window at index 3; any other day is left alone. A
// selection or hot mark on that segment is dropped before the segment goes, while marks on other
// segments are not touched here.
void RemoveFrame2(CTimeSchedule& schedule) {
    if (schedule.Tracks().empty()) return;
    CTimeTrack& track = schedule.Tracks().front();
    if (track.GetSegmentCount() != 5) return;
    if (schedule.m_selectedSegment == track.GetSegment(3)) schedule.m_selectedSegment = nullptr;
    if (schedule.m_hotSegment == track.GetSegment(3)) schedule.m_hotSegment = nullptr;
    track.RemoveSegment(track.GetSegment(3));
    track.UpdateSegmentSpans();
}

// The segment at index 0 starts the day and has no start to move, so it yields no times, like a
// null or foreign segment. On false, start and end keep their former values.
bool SegmentPickerTimes(CTimeTrack& track, const CTimeSegment* segment, int& start, int& end) {
    const int index = segment ? track.FindSegmentIndex(segment) : -1;
    if (index <= 0) return false;
    if (segment->startHour < 0 || segment->startHour > 24 || segment->startMinute < 0 || segment->startMinute > 60)
        return false;
    start = segment->GetStartMinute();
    end = segment->GetEndMinute();
    return true;
}

// Moves the border between a segment and the one before it, so minutes lost by one are gained by
// the other. With a window at 780 for 540 minutes after a blank of 120, picking 720 gives a shift
// of -60: the window grows to 600 and the blank shrinks to 60. Apart from kNoNeighbour, shown
// receives the start that is now in force.
PickerChange ChangeSegmentStart(CTimeTrack& track, CTimeSegment* s, int picked, int& shown) {
    const int index = s ? track.FindSegmentIndex(s) : -1;
    CTimeSegment* p = index > 0 ? track.GetSegment(index - 1) : nullptr;
    if (!p) return PickerChange::kNoNeighbour;
    const int shift = picked - s->GetStartMinute();
    const bool free = p->modeId == TimeMode::kBlank;
    // The pick lies before the blank neighbour's own start, so the segment takes the whole blank
    // and stops there. In the same example, picking 600 gives a shift of -180 against 120 blank
    // minutes, and the window then starts at 660 with 660 minutes. The blank stays in the track
    // with length 0.
    if (free && p->duration + shift < 0) {
        s->SetStartMinute(p->GetStartMinute());
        s->duration += p->duration;
        p->duration = 0;
        shown = s->GetStartMinute();
        track.UpdateSegmentSpans();
        return PickerChange::kSwallowed;
    }
    // The moved segment must keep at least one minute, and so must a neighbouring window. A blank
    // neighbour may shrink to exactly 0.
    if (s->duration - shift < 1 || (!free && p->duration + shift < 1)) {
        shown = s->GetStartMinute();
        return PickerChange::kRefused;
    }
    s->SetStartMinute(picked);
    s->duration -= shift;
    p->duration += shift;
    shown = picked;
    track.UpdateSegmentSpans();
    return PickerChange::kMoved;
}

// Mirrors ChangeSegmentStart at the other border, which is stored as the next segment's start. For
// a window from 120 to 660 followed by 120 blank minutes, picking 720 gives a window of 600
// minutes and a blank from 720 of 60.
PickerChange ChangeSegmentEnd(CTimeTrack& track, CTimeSegment* s, int picked, int& shown) {
    const int index = s ? track.FindSegmentIndex(s) : -1;
    CTimeSegment* n = index >= 0 ? track.GetSegment(index + 1) : nullptr;
    if (!n) return PickerChange::kNoNeighbour;
    // A time of 0 at the end of a segment means the midnight that closes the day, not the one that
    // opens it.
    if (picked == 0) picked = kMinutesPerDay;
    const int shift = picked - n->GetStartMinute();
    const bool free = n->modeId == TimeMode::kBlank;
    if (free && n->duration - shift < 0) {
        s->duration += n->duration;
        n->duration = 0;
        // The new start is taken from the segment's end, so its duration has to be enlarged first.
        n->SetStartMinute(s->GetEndMinute());
        shown = s->GetEndMinute();
        track.UpdateSegmentSpans();
        return PickerChange::kSwallowed;
    }
    if (s->duration + shift <= 0 || (!free && n->duration - shift <= 0)) {
        shown = n->GetStartMinute();
        return PickerChange::kRefused;
    }
    n->SetStartMinute(picked);
    s->duration += shift;
    n->duration -= shift;
    shown = picked;
    track.UpdateSegmentSpans();
    return PickerChange::kMoved;
}

// Writes seven 32-bit numbers: the second window's check state, the segment count and five
// durations, with 0 for absent segments. The default day gives 1, 5, 120, 540, 120, 540, 120.
// Start times are left out because PasteDay derives them from the durations.
DayRecord CopyDay(const CTimeTrack& track, bool frame2Checked) {
    DayRecord record{};
    WriteLE32(record.data(), frame2Checked ? 1 : 0);
    WriteLE32(record.data() + 4, track.GetSegmentCount());
    for (int i = 0; i < 5; ++i) {
        const CTimeSegment* s = track.GetSegment(i);
        WriteLE32(record.data() + 8 + 4 * i, s ? s->duration : 0);
    }
    return record;
}

bool PasteDay(CTimeTrack& track, const uint8_t* data, std::size_t size) {
    if (!data || size != kDayRecordSize) return false;
    const int32_t count = ReadLE32(data + 4);
    if (count < 0) return false;
    const int32_t n = count < 5 ? count : 5;
    // A pasted day must fit in the 24 hours and hold no negative time.
    int32_t total = 0;
    // All durations are checked before the track is touched, so a refused record leaves the day as
    // it was. The limit on each value also keeps the total far from overflow.
    for (int32_t p = 0; p < n; ++p) {
        const int32_t minutes = ReadLE32(data + 8 + 4 * p);
        if (minutes < 0 || minutes > kMinutesPerDay) return false;
        total += minutes;
    }
    if (total > kMinutesPerDay) return false;
    track.RemoveAllSegments();
    int32_t start = 0;
    for (int32_t p = 0; p < n; ++p) {
        const int32_t minutes = ReadLE32(data + 8 + 4 * p);
        // The mode follows from the position: even positions are blank, 1 is the first window and
        // 3 the second.
        const int32_t mode = p % 2 == 0 ? TimeMode::kBlank : p == 1 ? TimeMode::kFirstWindow : TimeMode::kSecondWindow;
        AddFrame(track, start, minutes, mode);
        start += minutes;
    }
    track.UpdateSegmentSpans();
    return true;
}

// Returns the message for the first value that fails, or nothing when all pass. The order is
// number length, retries, busy delay, no-answer delay, then the characters of the number. The
// refused pointer may be null; otherwise it names the failing field, or kNone.
std::optional<std::string> CheckDeviceValues(const NotificationDeviceValues& values, int systemType, bool sfcc,
                                             DeviceField* refused) {
    auto refuse = [refused](DeviceField field, std::string text) -> std::optional<std::string> {
        if (refused) *refused = field;
        return text;
    };
    if (refused) *refused = DeviceField::kNone;
    if (static_cast<int>(values.dialNumber.size()) > kMaxDialNumberChars)
        return refuse(DeviceField::kDialNumber,
                      schema::FormatTranslatedText("AFX_IDP_PARSE_STRING_SIZE", {kMaxDialNumberChars}));
    const NotificationRanges r = RangesForSystemType(systemType);
    auto range = [](int v, int lo, int hi) -> std::optional<std::string> {
        // Compared as unsigned numbers: a negative value lies above any range.
        controls::DataExchange dx;
        controls::DDV_TranslatedMinMaxUInt(dx, static_cast<unsigned>(v), static_cast<unsigned>(lo),
                                           static_cast<unsigned>(hi));
        if (dx.failed) return dx.message;
        return std::nullopt;
    };
    if (auto m = range(values.retries, r.retriesMin, r.retriesMax)) return refuse(DeviceField::kRetries, *m);
    if (auto m = range(values.busyDelay, r.busyMin, r.busyMax)) return refuse(DeviceField::kBusyDelay, *m);
    // With sfcc set, the no-answer delay is held to 0 to 120 instead of the system type's range. A
    // delay of 30 then passes for type 3, whose own minimum is 60.
    if (auto m = sfcc ? range(values.noAnswerDelay, 0, 120) : range(values.noAnswerDelay, r.noAnswerMin, r.noAnswerMax))
        return refuse(DeviceField::kNoAnswerDelay, *m);
    // strchr also finds the terminating zero of the allowed set, so a zero character inside the
    // number has to be refused separately.
    for (char c : values.dialNumber)
        if (c == '\0' || !std::strchr(kDialNumberChars, c))
            return refuse(DeviceField::kDialNumber,
                          schema::GetTranslatedText("IDMessage1NotificationScheduleDevicePage_01"));
    return std::nullopt;
}

CParametersNode* CNotificationDevice::DeviceChild(int index) const {
    CParametersNode* root = m_tree.GetRootItem();
    return root ? m_tree.GetChild(root, index) : nullptr;
}

CParametersNode* CNotificationDevice::ScheduledNode() const {
    CParametersNode* useMode = DeviceChild(kUseMode);
    return useMode ? m_tree.GetChild(useMode, 2) : nullptr;
}

// All seven nodes are looked up before the first value is stored, so a false return leaves values
// unchanged. Number texts that are not plain digits read as 0, and so does the use mode when no
// known radio node is checked.
bool CNotificationDevice::ReadValues(NotificationDeviceValues& values) const {
    CParametersNode* nodes[7];
    for (int i = 0; i < 7; ++i) {
        nodes[i] = DeviceChild(i);
        if (!nodes[i] || !nodes[i]->GetParameterDescriptor()) return false;
    }
    values.notificationType = (*nodes[kNotificationType])->GetSelectedEnum();
    values.dialNumber = (*nodes[kDialNumber])->GetValueAsString().str();
    values.deviceType = (*nodes[kDeviceType])->GetSelectedEnum();
    CParametersNode* first = m_tree.GetChildItem(nodes[kUseMode]);
    CParametersNode* checked = first ? m_tree.GetRadioCheck(first) : nullptr;
    values.useMode = 0;
    for (int m = 0; m < 3; ++m)
        if (checked && checked->GetParameterDescriptor() && (*checked)->GetID() == kUseModeIds[m]) values.useMode = m;
    int number = 0;
    values.retries = IsNumberText((*nodes[kRetriesNode])->GetValueAsString().str(), number) ? number : 0;
    values.busyDelay = IsNumberText((*nodes[kBusyNode])->GetValueAsString().str(), number) ? number : 0;
    values.noAnswerDelay = IsNumberText((*nodes[kNoAnswerNode])->GetValueAsString().str(), number) ? number : 0;
    return true;
}

// Every node is found before the first one is written, so a false return means that nothing was
// changed.
bool CNotificationDevice::WriteValues(const NotificationDeviceValues& values) {
    CParametersNode* nodes[7];
    for (int i = 0; i < 7; ++i) {
        nodes[i] = DeviceChild(i);
        if (!nodes[i] || !nodes[i]->GetParameterDescriptor()) return false;
    }
    CParametersNode* first = m_tree.GetChildItem(nodes[kUseMode]);
    if (!first) return false;
    (*nodes[kNotificationType])->SetSelectedEnum(values.notificationType);
    (*nodes[kDialNumber])->SetValue(values.dialNumber);
    (*nodes[kDeviceType])->SetSelectedEnum(values.deviceType);
    m_tree.SetRadioCheck(first, values.useMode);
    (*nodes[kRetriesNode])->SetValue(static_cast<int32_t>(values.retries));
    (*nodes[kBusyNode])->SetValue(static_cast<int32_t>(values.busyDelay));
    (*nodes[kNoAnswerNode])->SetValue(static_cast<int32_t>(values.noAnswerDelay));
    return true;
}

bool CNotificationDevice::LoadSchedule(CTimeSchedule& schedule, const CTimeModeLegend& legend) const {
    CParametersNode* scheduled = ScheduledNode();
    if (!scheduled || !scheduled->GetParameterDescriptor()) return false;
    CMemoryStream* stream = (*scheduled)->GetUserStream(false);
    if (!stream || stream->IsNull()) return false;
    // The stream may still stand where an earlier read or write ended, so loading starts from its
    // beginning.
    stream->SeekToBegin();
    return schedule.Load(stream->GetStream(), &legend) != 0 && schedule.GetDayTypeCount() > 0;
}

bool CNotificationDevice::SaveSchedule(CTimeSchedule& schedule, const CTimeModeLegend& legend) {
    CParametersNode* scheduled = ScheduledNode();
    if (!scheduled || !scheduled->GetParameterDescriptor()) return false;
    (*scheduled)->ReleaseUserStream();
    // The former stream is released first, so the schedule is written into a fresh one and no tail
    // of a longer schedule can remain.
    CMemoryStream* stream = (*scheduled)->CreateUserStream();
    if (!stream || stream->IsNull()) return false;
    return schedule.Save(stream->GetStream(), &legend) != 0;
}

// The device number becomes part of the node path; device 2 gives IDNotifSchedule|IDDeviceNo2.
bool ExtractNotificationDevice(const CParametersTree& tree1, int device, CParametersTree& out) {
    const std::string path = "IDNotifSchedule|IDDeviceNo" + std::to_string(device);
    return tree1.ExtractSubtree(path.c_str(), out);
}

// Replaces all children of the root by the three device trees. The root, its present children and
// all three sources are checked before anything is deleted, so a false return leaves the tree
// untouched.
bool ReplaceNotificationDevices(CParametersTree& tree1, const CParametersTree* const devices[3]) {
    CParametersNode* root = tree1.GetRootItem();
    if (!root || !tree1.GetChildItem(root)) return false;
    for (int i = 0; i < 3; ++i)
        if (!devices[i] || !devices[i]->GetRootItem()) return false;
    while (CParametersNode* child = tree1.GetChildItem(root)) tree1.DeleteItem(child);
    CParametersNode* after = nullptr;
    // Each inserted node is passed as the predecessor of the next, which keeps the devices in
    // array order.
    for (int i = 0; i < 3; ++i) after = tree1.InsertItem(*devices[i], root, after);
    return true;
}

}  // namespace mailboxes
