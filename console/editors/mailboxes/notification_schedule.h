// The notification schedule page's rules (no widgets): one of the three
// message-waiting notification devices of a mailbox, held as a copy of its
// device subtree of tree 1, with its weekly schedule of two daily time frames
// (mode 106 frame 1, mode 107 frame 2, mode 105 free time). The page widget
// shows this state; the sheet's creator moves the three copies back into the
// mailbox only after OK.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/codec/diagram.h"
#include "outside/templates/paramtree.h"

namespace mailboxes {

// The clipboard format of one day of a notification schedule.
inline constexpr const char* kNotificationScheduleFormat = "NOTIFICATION_SCHEDULE_FORMAT";
// One day on the clipboard: frame-2 check box, segment count, five durations.
inline constexpr std::size_t kDayRecordSize = 28;
using DayRecord = std::array<uint8_t, kDayRecordSize>;

// Characters a dial number may hold.
inline constexpr const char* kDialNumberChars = "0123456789*#T,;X";
inline constexpr int kMaxDialNumberChars = 32;

struct NotificationRanges {
    int retriesMin, retriesMax;
    int busyMin, busyMax;
    int noAnswerMin, noAnswerMax;
};
// The allowed ranges of the voice-system type (0 to 12; another type takes
// those of type 0).
NotificationRanges RangesForSystemType(int systemType);

// The legend of the notification schedule (modes 100 to 107, texts translated now).
void BuildNotificationLegend(CTimeModeLegend& legend);
// Gives the segment mode 105, 106 or 107 with its colours and label, selected.
void SetSegmentMode(CTimeSegment* segment, int32_t mode);
// Every day with frame 1 from 2:00 to 11:00 and frame 2 from 13:00 to 22:00.
void BuildDefaultSchedule(CTimeSchedule& schedule);

bool HasFrame1(CTimeTrack& track);
bool HasFrame2(CTimeTrack& track);
// Rebuilds the single current track with the frames asked for (frame 2 needs
// frame 1); nothing when it already has them. False when the current tracks
// are not exactly one.
bool SetFrames(CTimeSchedule& schedule, bool frame1, bool frame2);
// Removes frame 2 from a day of five segments (its time goes to its neighbours).
void RemoveFrame2(CTimeSchedule& schedule);

// The start and end pickers of the selected segment.
// What the pickers show for a segment of the track: its start and end minute
// of the day (an end at 24:00 is 1440). False, nothing to show, for the
// first segment of a day (it has no previous segment) or one not in the track.
bool SegmentPickerTimes(CTimeTrack& track, const CTimeSegment* segment, int& start, int& end);

enum class PickerChange {
    kNoNeighbour,  // no previous (start) or next (end) segment: the pickers go off
    kRefused,      // a frame would fall below one minute: the picker shows the old time
    kMoved,        // the boundary moved to the picked time
    kSwallowed,    // past a free neighbour: the segment took the neighbour's time
};
// A picked start of the segment (minute of the day). The previous segment
// gives or takes the minutes; a free one may shrink to nothing, and a pick
// past it stops at its start. `shown` gets the time the picker shows then.
PickerChange ChangeSegmentStart(CTimeTrack& track, CTimeSegment* segment, int picked, int& shown);
// A picked end (0:00 is 24:00), against the next segment the same way.
PickerChange ChangeSegmentEnd(CTimeTrack& track, CTimeSegment* segment, int picked, int& shown);

// The clipboard record of a day.
DayRecord CopyDay(const CTimeTrack& track, bool frame2Checked);
// Rebuilds the track from a clipboard record; false (track unchanged) when the
// data is not one whole record or its durations do not fit in a day.
bool PasteDay(CTimeTrack& track, const uint8_t* data, std::size_t size);

// What the page shows of a device.
struct NotificationDeviceValues {
    int notificationType = 0;  // enumeration member 0 or 1
    std::string dialNumber;
    int deviceType = 0;  // enumeration member 0 or 1
    int useMode = 0;     // 0 not used, 1 continuously, 2 scheduled
    int retries = 0;
    int busyDelay = 0;
    int noAnswerDelay = 0;
};

// The checks of the page's fields on OK: the first refusal's message, or none,
// and the field refused. sfcc: the console runs with the SFCC switch
// (no-answer delay 0 to 120).
enum class DeviceField { kNone, kDialNumber, kRetries, kBusyDelay, kNoAnswerDelay };
std::optional<std::string> CheckDeviceValues(const NotificationDeviceValues& values, int systemType, bool sfcc,
                                             DeviceField* refused = nullptr);

// One device: a copy of its subtree (the device root and its children).
class CNotificationDevice {
public:
    CParametersTree& Tree() { return m_tree; }
    const CParametersTree& Tree() const { return m_tree; }
    // Reads the values by node position; false when a node is missing.
    bool ReadValues(NotificationDeviceValues& values) const;
    // Writes the values back; false when a node is missing.
    bool WriteValues(const NotificationDeviceValues& values);
    // Loads the stored schedule of "Scheduled"; false when there is none or it
    // does not load (the caller builds the default).
    bool LoadSchedule(CTimeSchedule& schedule, const CTimeModeLegend& legend) const;
    // Stores the whole schedule in the user stream of "Scheduled"; false when
    // it cannot be saved.
    bool SaveSchedule(CTimeSchedule& schedule, const CTimeModeLegend& legend);

private:
    CParametersNode* DeviceChild(int index) const;
    CParametersNode* ScheduledNode() const;
    CParametersTree m_tree;
};

// Copies device n (1 to 3) of tree 1 into `device`; false when it is missing.
bool ExtractNotificationDevice(const CParametersTree& tree1, int device, CParametersTree& out);
// Replaces every device of tree 1 by the three trees, device 1 first; false
// (tree 1 unchanged) when tree 1 has no root with children.
bool ReplaceNotificationDevices(CParametersTree& tree1, const CParametersTree* const devices[3]);

}  // namespace mailboxes
