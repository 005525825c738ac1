// The rules of the mailbox properties sheet, the password dialog and the
// notification schedule, without windows.
#include <gtest/gtest.h>

#include <cstring>

#include "console/editors/mailboxes/mailbox_password.h"
#include "console/editors/mailboxes/mailbox_sheet_logic.h"
#include "console/tables/mailbox_trees.h"
#include "console/editors/mailboxes/notification_schedule.h"
#include "console/schema/schema_text.h"
#include "console/schema/security_trees.h"
#include "core/codec/mailbox.h"
#include "core/codec/timeframe.h"
#include "tests/console/editors/support/editors_env.h"

using namespace mailboxes;

namespace {

// Expected messages are looked up by key through the same translation table the code under test
// uses, so rewording a text does not break a comparison that goes through here.
std::string T(const char* key) {
    return schema::GetTranslatedText(key);
}

class mailboxSheetLogic : public ::testing::Test {
protected:
    // Runs before each test of the fixture. The texts have to be in place first, because both the
    // logic and the expected values read them.
    void SetUp() override { editorstest::InstallTexts(); }
};

// ---- password dialog -----------------------------------------------------------

TEST_F(mailboxSheetLogic, PasswordRulesOfEachMode) {
    CSystemSecurity security;
    // Sets the system minimum to 4. The mailbox rows below leave `minimumLength` at 0, so their
    // minimum can come from this tree alone: "1234" passes and "123" does not.
    ASSERT_TRUE(security.GetTree().GetParameterDescriptorByID("IDSubscriber|IDSubscriberMinPassLen")->SetValue("4"));
    struct Case {
        const char* name;
        int mode;
        int minimum;  // modes 2, 3
        const char* password;
        const char* confirmation;
        PasswordVerdict::Outcome outcome;
        const char* messageKey;  // a key whose text ends the message; null for none
    };
    // The first row has a letter in both texts and still expects a mismatch, which fixes the
    // order: the two texts are compared before any rule of the mode. The empty rows fix another
    // point: an empty pair leads to a question rather than a refusal, even where a minimum
    // applies. Refusals for length carry no key, since their text is formatted with a number.
    const Case cases[] = {
        {"different texts before any rule", kMailboxPassword, 0, "12a", "12b", PasswordVerdict::kMismatch,
         "IDMsgMailboxPasswordDlg_cpp1"},
        {"mailbox digits", kMailboxPassword, 0, "1234", "1234", PasswordVerdict::kAccepted, nullptr},
        {"mailbox letter", kMailboxPassword, 0, "12a4", "12a4", PasswordVerdict::kRefused,
         "IDMessageMailboxPasswordDlgCpp00"},
        {"mailbox 17 digits", kMailboxPassword, 0, "12345678901234567", "12345678901234567", PasswordVerdict::kRefused,
         "IDMessageMailboxPasswordDlgCpp00"},
        {"mailbox below the system minimum", kMailboxPassword, 0, "123", "123", PasswordVerdict::kRefused, nullptr},
        {"administrator letters", kAdministratorPassword, 0, "Secret", "Secret", PasswordVerdict::kAccepted, nullptr},
        {"administrator backslash", kAdministratorPassword, 0, "a\\b", "a\\b", PasswordVerdict::kRefused,
         "IDMessageMailboxPasswordDlgCpp02"},
        {"administrator caret", kAdministratorPassword, 0, "a^b", "a^b", PasswordVerdict::kRefused,
         "IDMessageMailboxPasswordDlgCpp02"},
        {"manager letter", kSystemManagerPassword, 2, "12x", "12x", PasswordVerdict::kRefused,
         "IDMessageMailboxPasswordDlgCpp03"},
        {"manager short", kMessageManagerPassword, 5, "1234", "1234", PasswordVerdict::kRefused, nullptr},
        {"manager long enough", kMessageManagerPassword, 5, "12345", "12345", PasswordVerdict::kAccepted, nullptr},
        {"empty asks without a minimum", kAdministratorPassword, 0, "", "", PasswordVerdict::kAskEmpty,
         "IDMsgMailboxPasswordDlg_cpp2"},
        {"empty under a minimum asks too", kMailboxPassword, 0, "", "", PasswordVerdict::kAskEmpty,
         "IDMsgMailboxPasswordDlg_cpp2"},
        {"empty manager password under a minimum asks", kSystemManagerPassword, 4, "", "", PasswordVerdict::kAskEmpty,
         "IDMsgMailboxPasswordDlg_cpp2"},
    };
    for (const Case& c : cases) {
        // A new object for each row, so no mode or minimum carries over from the row before.
        CMailboxPasswordLogic logic;
        logic.mode = c.mode;
        logic.minimumLength = c.minimum;
        logic.securityTree = &security.GetTree();
        const PasswordVerdict v = logic.Check(c.password, c.confirmation);
        EXPECT_EQ(v.outcome, c.outcome) << c.name;
        // Searches for the text instead of comparing the whole message, because a refusal also
        // names the field and ends with the rule.
        if (c.messageKey) EXPECT_NE(v.message.find(T(c.messageKey)), std::string::npos) << c.name << ": " << v.message;
        // A refusal names its field and ends with the rule the dialog shows.
        if (c.outcome == PasswordVerdict::kRefused) {
            EXPECT_NE(v.message.find("\"" + logic.FieldName() + "\""), std::string::npos) << c.name << ": " << v.message;
            EXPECT_TRUE(v.message.ends_with(logic.RuleText())) << c.name << ": " << v.message;
        }
    }
    // The minimum message names the system minimum.
    CMailboxPasswordLogic logic;
    logic.securityTree = &security.GetTree();
    // The mode is left at its default here, so the test also relies on the default mode taking its
    // minimum from the security tree. The 4 set at the top must turn up in the formatted text.
    EXPECT_NE(logic.Check("123", "123").message.find(schema::FormatTranslatedText("IDMessageMailboxPasswordDlgCpp01", {4})),
              std::string::npos);
}

// The manager passwords: one rule (digits, the minimum password length to
// 16), said the same way by the tree's row, the dialog and each refusal,
// which names the field.
TEST_F(mailboxSheetLogic, ManagerPasswordRefusalsNameTheFieldAndTheRule) {
    struct Case {
        const char* name;
        int mode;
        const char* password;
        const char* reasonKey;
    };
    // No security tree is given in this test; the limit comes from `minimumLength`, which is 4. So
    // "123" fails for being one digit short, the 17 digits fail at the upper end of 16, and the
    // two entries with letters fail on their characters although their length of 4 is enough.
    const Case cases[] = {
        {"system manager letters", kSystemManagerPassword, "12ab", "IDMessageMailboxPasswordDlgCpp03"},
        {"message manager letters", kMessageManagerPassword, "abcd", "IDMessageMailboxPasswordDlgCpp03"},
        {"system manager 17 digits", kSystemManagerPassword, "12345678901234567", "IDMessageMailboxPasswordDlgCpp04"},
        {"message manager 3 digits", kMessageManagerPassword, "123", nullptr},
    };
    for (const Case& c : cases) {
        CMailboxPasswordLogic logic;
        logic.mode = c.mode;
        logic.minimumLength = 4;
        // The same text goes in twice so that the mismatch check cannot answer first.
        const PasswordVerdict v = logic.Check(c.password, c.password);
        ASSERT_EQ(v.outcome, PasswordVerdict::kRefused) << c.name;
        const std::string field = T(c.mode == kSystemManagerPassword ? "IDSystemManagerPassword" : "IDMessageManagerPassword");
        // A null key stands for the minimum message, which has to be formatted with the number 4
        // and so cannot be a plain lookup.
        const std::string reason = c.reasonKey ? T(c.reasonKey) : schema::FormatTranslatedText("IDMessageMailboxPasswordDlgCpp01", {4});
        // The whole message is compared here, so the order is fixed as well: field name in quotes,
        // reason, then the rule with its limits. A change to the wording of the rule has to be
        // made here and in the row names checked below.
        EXPECT_EQ(v.message, "The value of \"" + field + "\" is not valid. " + reason +
                                 " From 4 (the minimum password length) to 16 digits.")
            << c.name;
    }
    // The rows of the security tree and of the mailbox say the same rule.
    CSystemSecurity security2;
    // The row names are searched for the fixed part of the rule, the part without a number, since
    // a row is not tied to the minimum in force.
    for (const char* path : {"IDAdmin|IDSystemManagerPassword", "IDAdmin|IDMessageManagerPassword"}) {
        const CParametersNode* node = security2.GetTree().GetParameterNodeByID(path);
        ASSERT_TRUE(node) << path;
        EXPECT_NE(std::string(node->GetName().str()).find("minimum password length to 16 digits"),
                  std::string::npos)
            << path;
    }
    EXPECT_NE(T("IDMbxPassword").find("minimum password length to 16 digits"), std::string::npos);
    // Without a minimum the rule says so.
    CMailboxPasswordLogic none;
    // `minimumLength` keeps its initial value, so the rule text must drop the "From ..." part and
    // state the upper limit alone.
    none.mode = kSystemManagerPassword;
    EXPECT_EQ(none.RuleText(), "Up to 16 digits.");
}

// An empty password takes two steps: `Check` answers with a question, and `ConfirmEmpty` gives the
// verdict once the user agrees. The second object has a minimum of 3 and is accepted all the same,
// so the minimum does not apply to a confirmed empty password.
TEST_F(mailboxSheetLogic, EmptyPasswordConfirmedIsTakenInEveryMode) {
    CMailboxPasswordLogic none;
    none.mode = kMailboxPassword;  // no security tree: no minimum
    EXPECT_EQ(none.Check("", "").outcome, PasswordVerdict::kAskEmpty);
    EXPECT_EQ(none.ConfirmEmpty().outcome, PasswordVerdict::kAccepted);
    CMailboxPasswordLogic managers;
    managers.mode = kSystemManagerPassword;
    managers.minimumLength = 3;
    EXPECT_EQ(managers.ConfirmEmpty().outcome, PasswordVerdict::kAccepted);
}

// A password is kept in a stream attached to the descriptor. Writing a shorter one over a longer
// one shows whether the write starts at the beginning and cuts off the rest.
TEST_F(mailboxSheetLogic, PasswordStreamIsWrittenFromTheStart) {
    CParameterDescriptor node;
    ASSERT_TRUE(WriteMailboxPasswordStream(node, "1234567890"));
    ASSERT_TRUE(WriteMailboxPasswordStream(node, "42"));
    std::string back;
    ASSERT_TRUE(ReadMailboxPasswordStream(node, back));
    EXPECT_EQ(back, "42");
    CMemoryStream* s = node.GetUserStream(false);
    ASSERT_NE(s, nullptr);
    // "42" takes two bytes, which leaves eight for version and length. With the ten digits of the
    // first write the stream would have 18 bytes, so a size above 10 would mean that old digits
    // are still there.
    EXPECT_EQ(s->GetSize(), 10u) << "version, length, two bytes; nothing of the old password";
    // An empty password is stored too: the read must succeed and give an empty text, which is
    // different from a read that fails.
    ASSERT_TRUE(WriteMailboxPasswordStream(node, ""));
    ASSERT_TRUE(ReadMailboxPasswordStream(node, back));
    EXPECT_EQ(back, "");
}

// ---- notification schedule -------------------------------------------------

TEST_F(mailboxSheetLogic, RangesFollowTheSystemType) {
    EXPECT_EQ(RangesForSystemType(3).retriesMax, 9);
    EXPECT_EQ(RangesForSystemType(9).retriesMax, 2);
    EXPECT_EQ(RangesForSystemType(3).noAnswerMin, 60);
    EXPECT_EQ(RangesForSystemType(99).retriesMax, 4) << "an unknown type takes type 0";
    // `CheckDeviceValues` returns the text of the refusal, or nothing if the values pass;
    // `has_value()` being true therefore means refused. The same object is changed step by step,
    // so each check also depends on the values set before it.
    NotificationDeviceValues v;
    v.retries = 1;
    v.busyDelay = 3;
    v.noAnswerDelay = 10;
    // The delay of 10 lies under the 60 that type 3 requires. The next check changes nothing but
    // the last argument, and the same 10 is then within range.
    EXPECT_TRUE(CheckDeviceValues(v, 3, false).has_value()) << "type 3 needs 60 minutes";
    EXPECT_FALSE(CheckDeviceValues(v, 3, true).has_value()) << "SFCC allows 0 to 120";
    v.noAnswerDelay = 60;
    // One more than the two retries that type 9 allows, while the delay of 60 is the value
    // accepted again a few lines below.
    v.retries = 3;
    EXPECT_TRUE(CheckDeviceValues(v, 9, false).has_value());
    v.retries = 2;
    v.busyDelay = 5;
    EXPECT_FALSE(CheckDeviceValues(v, 9, false).has_value());
    // The other values have just passed, so the refusal must come from the letter A in the number.
    v.dialNumber = "12A";
    EXPECT_EQ(CheckDeviceValues(v, 9, false), T("IDMessage1NotificationScheduleDevicePage_01"));
    // Sixteen characters: the ten digits and the six other characters this check is expected to
    // let through.
    v.dialNumber = "0123456789*#T,;X";
    EXPECT_FALSE(CheckDeviceValues(v, 9, false).has_value());
}

// The segments of a track as (mode, start, duration).
std::vector<std::array<int, 3>> Segments(const CTimeTrack& t) {
    std::vector<std::array<int, 3>> out;
    // Flattens the segments into plain arrays, which compare with `==` in one step and show mode,
    // start and length together when a test fails.
    for (const CTimeSegment& s : t.Segments()) out.push_back({s.modeId, s.GetStartMinute(), s.duration});
    return out;
}

TEST_F(mailboxSheetLogic, DefaultScheduleHasBothFramesEveryDay) {
    CTimeSchedule schedule;
    BuildDefaultSchedule(schedule);
    ASSERT_EQ(schedule.GetDayTypeCount(), 7);
    // Mode 105 is free time, 106 is frame 1 and 107 is frame 2. The durations add up to the whole
    // day: 120 + 540 + 120 + 540 + 120 = 1440 minutes, and each start is the sum of the durations
    // before it.
    const std::vector<std::array<int, 3>> expected = {
        {105, 0, 120}, {106, 120, 540}, {105, 660, 120}, {107, 780, 540}, {105, 1320, 120}};
    for (int d = 0; d < 7; ++d) {
        const CTimeSchedule::TrackList* tracks = schedule.FindDayTypeTracks(schedule.GetDayTypeName(d));
        // The `&&` matters: a day type that is not found gives a null pointer, which must not be
        // dereferenced.
        ASSERT_TRUE(tracks && tracks->size() == 1) << d;
        EXPECT_EQ(Segments(tracks->front()), expected) << d;
    }
}

TEST_F(mailboxSheetLogic, FramesAreSetAndRemoved) {
    CTimeSchedule schedule;
    BuildDefaultSchedule(schedule);
    // `Tracks()` gives the tracks of the current day, which is the last day type once the default
    // schedule is built. The reference is read again after each call below, so the test counts on
    // the frames being changed inside this track and not in a replacement.
    CTimeTrack& day = schedule.Tracks().front();
    RemoveFrame2(schedule);
    EXPECT_TRUE(HasFrame1(day));
    EXPECT_FALSE(HasFrame2(day));
    // Taking frame 2 out also joins the free time around it. Of the five segments, free, frame 1
    // and free remain; without the joining there would be more than three.
    EXPECT_EQ(day.GetSegmentCount(), 3);
    // Frame 2 back: both frames at their default times.
    ASSERT_TRUE(SetFrames(schedule, true, true));
    EXPECT_EQ(Segments(day), (std::vector<std::array<int, 3>>{
                                 {105, 0, 120}, {106, 120, 540}, {105, 660, 120}, {107, 780, 540}, {105, 1320, 120}}));
    // Frame 1 off leaves a free day.
    ASSERT_TRUE(SetFrames(schedule, false, false));
    // A single segment of 1440 minutes, not several free ones in a row.
    EXPECT_EQ(Segments(day), (std::vector<std::array<int, 3>>{{105, 0, 1440}}));
}

// A picker moves a boundary shared by two neighbours: the start picker trades minutes with the
// previous segment, the end picker with the next one. The far ends stay where they are, so the day
// keeps its 1440 minutes, and the number of segments stays at five.
TEST_F(mailboxSheetLogic, TimePickersMoveTheSelectedFramesBoundaries) {
    // The default day: free 0-2, frame 1 2-11, free 11-13, frame 2 13-22, free 22-24.
    using Segs = std::vector<std::array<int, 3>>;
    const Segs day = {{105, 0, 120}, {106, 120, 540}, {105, 660, 120}, {107, 780, 540}, {105, 1320, 120}};
    struct Case {
        const char* name;
        bool end;     // the end picker, else the start picker
        int segment;  // index of the selected segment
        int picked;   // minute of the day
        PickerChange change;
        // The minute the picker must show afterwards: the new boundary after a move, the limit
        // after a swallow, and the old boundary after a refusal.
        int shown;
        Segs after;
    };
    // Free time may shrink to nothing, a frame may not. Picking 600 for the start of frame 2
    // crosses the free time 660 to 780, so the start stops at 660, the free time keeps a length of
    // 0 and frame 2 becomes 1320 - 660 = 660 minutes long. Picking 100 for the start of segment 2
    // would go past the start of frame 1 at 120, so it is refused. A segment of length 0 stays in
    // the list, which keeps the indexes of the others valid.
    const Case cases[] = {
        {"start later",
         false,
         1,
         180,
         PickerChange::kMoved,
         180,
         {{105, 0, 180}, {106, 180, 480}, {105, 660, 120}, {107, 780, 540}, {105, 1320, 120}}},
        {"start earlier into the free time",
         false,
         1,
         60,
         PickerChange::kMoved,
         60,
         {{105, 0, 60}, {106, 60, 600}, {105, 660, 120}, {107, 780, 540}, {105, 1320, 120}}},
        {"start at midnight empties the free time",
         false,
         1,
         0,
         PickerChange::kMoved,
         0,
         {{105, 0, 0}, {106, 0, 660}, {105, 660, 120}, {107, 780, 540}, {105, 1320, 120}}},
        {"start past the frame's end is refused", false, 1, 660, PickerChange::kRefused, 120, day},
        {"frame 2's start past the free time stops at its start",
         false,
         3,
         600,
         PickerChange::kSwallowed,
         660,
         {{105, 0, 120}, {106, 120, 540}, {105, 660, 0}, {107, 660, 660}, {105, 1320, 120}}},
        {"frame 1 keeps at least a minute", false, 2, 100, PickerChange::kRefused, 660, day},
        {"the first segment has no previous one", false, 0, 30, PickerChange::kNoNeighbour, 0, day},
        {"end earlier",
         true,
         1,
         600,
         PickerChange::kMoved,
         600,
         {{105, 0, 120}, {106, 120, 480}, {105, 600, 180}, {107, 780, 540}, {105, 1320, 120}}},
        {"end past the free time stops at its end",
         true,
         1,
         800,
         PickerChange::kSwallowed,
         780,
         {{105, 0, 120}, {106, 120, 660}, {105, 780, 0}, {107, 780, 540}, {105, 1320, 120}}},
        {"00:00 is the end of the day",
         true,
         3,
         0,
         PickerChange::kMoved,
         1440,
         {{105, 0, 120}, {106, 120, 540}, {105, 660, 120}, {107, 780, 660}, {105, 1440, 0}}},
        {"end before the start is refused", true, 1, 100, PickerChange::kRefused, 660, day},
        {"the last segment has no next one", true, 4, 0, PickerChange::kNoNeighbour, 0, day},
    };
    for (const Case& c : cases) {
        // Each case starts from a new default day, because a successful change alters the track
        // and would shift the boundaries the next row expects.
        CTimeSchedule schedule;
        BuildDefaultSchedule(schedule);
        CTimeTrack& track = schedule.Tracks().front();
        CTimeSegment* s = track.GetSegment(c.segment);
        int shown = 0;
        const PickerChange change =
            c.end ? ChangeSegmentEnd(track, s, c.picked, shown) : ChangeSegmentStart(track, s, c.picked, shown);
        EXPECT_EQ(change, c.change) << c.name;
        // With no neighbour there is no boundary to show, so the value in that row is a filler and
        // is not compared.
        if (change != PickerChange::kNoNeighbour) EXPECT_EQ(shown, c.shown) << c.name;
        // Compared in every case: after a refusal or a missing neighbour the track must equal the
        // untouched day.
        EXPECT_EQ(Segments(track), c.after) << c.name;
    }
    // What the pickers show of a selected segment.
    CTimeSchedule schedule;
    BuildDefaultSchedule(schedule);
    CTimeTrack& track = schedule.Tracks().front();
    int start = -1, end = -1;
    // Segment 3 is frame 2, which starts at 780 and ends at 780 + 540 = 1320. The first segment
    // below gives no times, in line with the start picker finding no neighbour for it.
    ASSERT_TRUE(SegmentPickerTimes(track, track.GetSegment(3), start, end));
    EXPECT_EQ(start, 780);
    EXPECT_EQ(end, 1320);
    EXPECT_FALSE(SegmentPickerTimes(track, track.GetSegment(0), start, end)) << "no previous segment";
}

TEST_F(mailboxSheetLogic, ClipboardRecordOfADay) {
    CTimeSchedule schedule;
    BuildDefaultSchedule(schedule);
    // The record holds seven 32-bit numbers: the flag passed here, the number of segments and up
    // to five durations. Start times and modes are not in it.
    const DayRecord record = CopyDay(schedule.Tracks().front(), true);
    int32_t fields[7];
    std::memcpy(fields, record.data(), sizeof fields);
    EXPECT_EQ(std::vector<int32_t>(fields, fields + 7), (std::vector<int32_t>{1, 5, 120, 540, 120, 540, 120}));

    struct Case {
        const char* name;
        std::vector<int32_t> fields;
        size_t size;
        bool pasted;
        std::vector<std::array<int, 3>> segments;
    };
    // Modes follow from position when a record is pasted: free, frame 1, free, frame 2, free.
    // Starts are the running sum of the durations, for example 0, 60 and 660 in the first row. The
    // count of 7 in the second row is more than the five durations a record has room for, so five
    // are taken. The fourth row adds up to 2000 minutes, over the 1440 of a day.
    const Case cases[] = {
        {"three durations: free, frame 1, free",
         {0, 3, 60, 600, 780, 0, 0},
         28,
         true,
         {{105, 0, 60}, {106, 60, 600}, {105, 660, 780}}},
        {"a count of 7 adds five",
         {0, 7, 100, 200, 300, 400, 440},
         28,
         true,
         {{105, 0, 100}, {106, 100, 200}, {105, 300, 300}, {107, 600, 400}, {105, 1000, 440}}},
        {"short data", {0, 3, 60, 600, 780, 0, 0}, 20, false, {}},
        {"more than a day", {0, 2, 1000, 1000, 0, 0, 0}, 28, false, {}},
        {"negative duration", {0, 2, -5, 100, 0, 0, 0}, 28, false, {}},
    };
    for (const Case& c : cases) {
        CTimeTrack track;
        // The track begins as one segment for the whole day. A refused paste must leave that count
        // of 1 alone, so the data has to be checked before the track is touched.
        track.Segments().emplace_back(1440);
        uint8_t data[28] = {};
        // Copies all 28 bytes in every case, so each row needs seven fields. The short record is
        // short through the size handed to `PasteDay`, not through the buffer.
        std::memcpy(data, c.fields.data(), sizeof data);
        EXPECT_EQ(PasteDay(track, data, c.size), c.pasted) << c.name;
        if (c.pasted)
            EXPECT_EQ(Segments(track), c.segments) << c.name;
        else
            EXPECT_EQ(track.GetSegmentCount(), 1) << c.name << ": unchanged";
    }
}

// Follows one device the whole way: out of the tree of all devices, edited, put back, taken out
// again and finally read by the codec.
TEST_F(mailboxSheetLogic, DeviceValuesAndScheduleRoundTripThroughTheDeviceTree) {
    CNotificationDevicesTree tree1;
    CNotificationDevice device;
    ASSERT_TRUE(ExtractNotificationDevice(tree1, 2, device.Tree()));
    NotificationDeviceValues v;
    ASSERT_TRUE(device.ReadValues(v));
    EXPECT_EQ(v.useMode, 1) << "continuously by default";
    EXPECT_EQ(v.noAnswerDelay, 60);
    CTimeModeLegend legend;
    BuildNotificationLegend(legend);
    CTimeSchedule schedule;
    // A device without a stored schedule is reported as false, which is the caller's cue to build
    // one itself, as is done below.
    EXPECT_FALSE(device.LoadSchedule(schedule, legend)) << "no stored schedule";

    // These differ from the values a fresh device would be expected to give back, `useMode` being
    // 1 there, so the later comparison shows that the edits were stored.
    v.useMode = 2;
    v.dialNumber = "555,12#";
    v.retries = 2;
    v.notificationType = 1;
    ASSERT_TRUE(device.WriteValues(v));
    BuildDefaultSchedule(schedule);
    RemoveFrame2(schedule);  // the last day (current) has frame 1 only
    ASSERT_TRUE(device.SaveSchedule(schedule, legend));

    // Back into tree 1: the device's edits and its stored schedule.
    CNotificationDevice one, three;
    ASSERT_TRUE(ExtractNotificationDevice(tree1, 1, one.Tree()));
    ASSERT_TRUE(ExtractNotificationDevice(tree1, 3, three.Tree()));
    // The position in the array decides the device number, so the edited device 2 stands in the
    // middle. These are pointers to trees owned by the three objects, which must stay alive until
    // the call returns.
    const CParametersTree* devices[3] = {&one.Tree(), &device.Tree(), &three.Tree()};
    ASSERT_TRUE(ReplaceNotificationDevices(tree1, devices));
    // Read back through a new object, so that the values can come from `tree1` alone and not from
    // what `device` still holds.
    CNotificationDevice again;
    ASSERT_TRUE(ExtractNotificationDevice(tree1, 2, again.Tree()));
    NotificationDeviceValues back;
    ASSERT_TRUE(again.ReadValues(back));
    EXPECT_EQ(back.useMode, 2);
    EXPECT_EQ(back.dialNumber, "555,12#");
    EXPECT_EQ(back.retries, 2);
    EXPECT_EQ(back.notificationType, 1);
    CTimeSchedule loaded;
    ASSERT_TRUE(again.LoadSchedule(loaded, legend));
    // Day type 6 is Saturday, the last one, and so the day that lost frame 2 above.
    const CTimeSchedule::TrackList* saturday = loaded.FindDayTypeTracks(loaded.GetDayTypeName(6));
    ASSERT_TRUE(saturday && !saturday->empty());
    EXPECT_EQ(saturday->front().GetSegmentCount(), 3);
    // The codec reads the two frames of each day from it.
    mwn_tm_scdul windows[14];
    CParametersNode* scheduled = again.Tree().GetParameterNodeByID("IDDeviceNo2|IDUseMode|IDScheduled");
    ASSERT_NE(scheduled, nullptr);
    ASSERT_EQ(vpcodec::EncodeTimeFrame12(windows, scheduled), 1);
    // Hours, not minutes: 120 / 60 = 2 for frame 1 and 780 / 60 = 13 for frame 2.
    EXPECT_EQ(windows[0].start_hour, 2);
    EXPECT_EQ(windows[7].start_hour, 13) << "Sunday keeps frame 2";
    EXPECT_EQ(windows[13].start_hour, vpcodec::kNoWindow) << "Saturday lost frame 2";
}

// ---- mailbox parameters page -----------------------------------------------

TEST_F(mailboxSheetLogic, DetailsLinkAndTabText) {
    CMailboxParamsTree tree;
    struct Case {
        int id;
        const char* key;
        bool enabled;
    };
    for (const Case& c :
         {Case{613, "IDNewMessageParametersPage35", true}, Case{6, "IDNewMessageParametersPage34", true},
          Case{614, "IDNewMessageParametersPage37", true}, Case{2, "IDNewMessageParametersPage33", false}}) {
        CParametersNode* node = FindNodeById(tree, c.id);
        ASSERT_NE(node, nullptr) << c.id;
        const DetailsLink link = MailboxDetailsLink(node);
        EXPECT_EQ(link.text, T(c.key)) << c.id;
        EXPECT_EQ(link.enabled, c.enabled) << c.id;
        (*node)->Disable(true);
        // Disabled after the first check, so a link that was on has to go off through the node's
        // state alone.
        EXPECT_FALSE(MailboxDetailsLink(node).enabled) << "a disabled node has no details";
    }
    EXPECT_EQ(ClassOfServiceTabText("12"), schema::FormatTranslatedText("IDNewMessageParametersPage39", {12}));
    ASSERT_TRUE(tree.GetParameterDescriptorByID("IDMailboxParam|IDMailboxCOS")->SetValue("7"));
    // The class is stored counting from 1 and the index counts from 0, so class 7 gives 6.
    EXPECT_EQ(ClassIndexOfMailbox(tree), 6);
}

TEST_F(mailboxSheetLogic, ApplyChecksOfTheMailbox) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> values;
        std::vector<const char*> on;  // options switched on
        bool defaultMailbox;
        std::optional<std::string> message;
    };
    const std::string custName = T("IDNewMessageParametersPage19");
    const Case cases[] = {
        {"complete", {{"IDMailboxParam|IDMailboxNo", "101"}, {"IDMailboxParam|IDMailboxExt", "201"}}, {}, false, {}},
        {"no number", {}, {}, false, T("IDMsgparameterspage_cpp1")},
        {"no number in the default mailbox", {}, {}, true, {}},
        {"a mailbox group's number", {{"IDMailboxParam|IDMailboxNo", "900"}}, {}, false, T("IDMsgparameterspage_cpp2")},
        {"covering transfer without a covering extension",
         {{"IDMailboxParam|IDMailboxNo", "101"}},
         {"IDMailboxParam|IDIncompleteCallHandBusy|IDTransferCovExt1"},
         false,
         T("IDNewMessageParametersPage18")},
        {"custom service option without a service",
         {{"IDMailboxParam|IDMailboxNo", "101"}},
         {"IDMailboxParam|IDIncompleteCallHandNoAns|IDMbxTransferToCustServ1"},
         false,
         schema::FormatTranslatedText("IDNewMessageParametersPage11", {custName})},
        {"operator 1's extension",
         {{"IDMailboxParam|IDMailboxNo", "101"}, {"IDMailboxParam|IDMailboxExt", "200"}},
         {},
         false,
         T("IDSAllStrTabMBoxEditorPage_cpp1")},
        {"the message manager may have operator 1's extension",
         {{"IDMailboxParam|IDMailboxNo", "998"}, {"IDMailboxParam|IDMailboxExt", "200"}},
         {},
         false,
         {}},
        {"its own interview mailbox",
         {{"IDMailboxParam|IDMailboxNo", "101"}, {"IDMailboxParam|IDMbxInterviewMbx", "101"}},
         {},
         false,
         T("IDNewMessageParametersPage41")},
    };
    for (const Case& c : cases) {
        CMailboxParamsTree tree;
        for (const auto& [path, value] : c.values) ASSERT_TRUE(tree.GetParameterDescriptorByID(path)->SetValue(value));
        for (const char* path : c.on) tree.GetParameterDescriptorByID(path)->ModifyState(0, ParamState::kOn);
        CMailboxParametersLogic logic;
        logic.context.defaultMailbox = c.defaultMailbox;
        logic.context.operatorDayExtension = "200";
        logic.context.messageManager = "998";
        logic.context.isMailboxGroup = [](const std::string& n) { return n == "900"; };
        EXPECT_EQ(logic.CheckApply(tree), c.message) << c.name;
    }
}

TEST_F(mailboxSheetLogic, CommitChecksCallerIdsOfTheSameMailbox) {
    CMailboxParamsTree tree;
    // The second caller ID is already in the tree when the same number is offered for the first.
    // The new text is checked before it is stored, so the comparison is between the text and the
    // other entry.
    ASSERT_TRUE(tree.GetParameterDescriptorByID("IDAutoLogin|IDAlCID2")->SetValue("5551234"));
    CMailboxParametersLogic logic;
    CParametersNode* cid1 = tree.GetParameterNodeByID("IDAutoLogin|IDAlCID1");
    std::string text = "5551234";
    EXPECT_EQ(logic.CheckCommit(cid1, text, tree), T("IDSAllStrparameterspage_cpp3"));
    text = "5559999";
    EXPECT_EQ(logic.CheckCommit(cid1, text, tree), std::nullopt);
    CParametersNode* number = tree.GetParameterNodeByID("IDMailboxParam|IDMailboxNo");
    // The commit check lets an empty number through so that the user can leave the field; the
    // apply check is the one that refuses it for an ordinary mailbox.
    text.clear();
    EXPECT_EQ(logic.CheckCommit(number, text, tree), std::nullopt) << "an empty number waits for the apply";
}

TEST_F(mailboxSheetLogic, DefaultMailboxNeverKeepsDistributionListMembers) {
    _MailboxParams mailbox;
    mailbox.tree[0] = CMailboxParamsTree();
    mailbox.tree[1] = CNotificationDevicesTree();
    mailbox.emailValues[3] = 1;
    // The page works on its own copy of the tree. The changes below are made there, not in
    // `mailbox`, so the result shows which source each part came from.
    CParametersTree page = mailbox.tree[0];
    const char* members = "IDPDL|IDPDLNo2|IDPersonalDistributionListMembers";
    // Attaches a member stream to the page's list, so there is something for the preparation to
    // remove.
    ASSERT_NE(page.GetParameterDescriptorByID(members)->GetUserStream(true), nullptr);
    ASSERT_TRUE(page.GetParameterDescriptorByID("IDMailboxParam|IDMailboxExt")->SetValue("321"));
    _MailboxParams out;
    ASSERT_TRUE(PrepareDefaultMailbox(page, mailbox, out));
    EXPECT_FALSE(out.tree[0].GetParameterDescriptorByID(members)->HasUserStream());
    // The extension was set on the page alone, so the parameter tree of the result must be built
    // from the page. The e-mail value and the device tree come from the stored mailbox.
    EXPECT_EQ(ValueAt(out.tree[0], "IDMailboxParam|IDMailboxExt"), "321");
    EXPECT_EQ(out.emailValues[3], 1);
    EXPECT_GT(out.tree[1].GetItemCount(), 0);
}

TEST_F(mailboxSheetLogic, CallWaitingSequence) {
    EXPECT_TRUE(IsValidCallWaitingSequence("12*#DRFTX"));
    EXPECT_FALSE(IsValidCallWaitingSequence(""));
    // Ten digits and seven other characters, each of them allowed, so the length is the reason for
    // the refusal.
    EXPECT_FALSE(IsValidCallWaitingSequence("0123456789*#DRFTX")) << "17 characters";
    // Capital D passes in the first check and the small letter does not: case matters.
    EXPECT_FALSE(IsValidCallWaitingSequence("12d"));
}

}  // namespace
