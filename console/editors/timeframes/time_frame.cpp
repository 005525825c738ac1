/*
 * Runs the time-frame dialog without a window: loads a weekly schedule into the diagram control or
 * builds a default one, keeps the time fields and check boxes in step with the diagram, and saves
 * the result to a memory stream. The options must be set before Initialise, which reads them to
 * choose locks, tabs and rows. After that, diagram notifications refresh m_fields from the
 * selected segment, while edited times, paste and the check boxes change the segments directly and
 * then ask the host to repaint. Field updates reach the view through Changed. OnOk checks the rows
 * and leaves the saved schedule in m_result; OnCancel drops it.
 */
#include "console/editors/timeframes/time_frame.h"

#include <algorithm>
#include <cstdio>

#include "console/common/message_box.h"
#include "console/common/registry_profile.h"
#include "console/common/messages.h"
#include "console/common/shell_text.h"
#include "console/text/text_format.h"
#include "core/codec/timeframe.h"

namespace timeframes {

namespace {

// Also the bound for indexes into m_pDayChecks, so the array behind that pointer needs seven
// entries.
constexpr int kDays = 7;

// The look of one time mode on the two paths that style segments: defaults and check boxes on one
// side, paste on the other. Each path has its own text colour and its own flag; the fill and the
// label rule are shared.
struct ModeStyle {
    int32_t mode;
    uint32_t fill;
    // Text colours: kLeave keeps the segment's colour.
    uint32_t defaultText;
    uint32_t pasteText;
    bool styledByDefaults;  // 102 to 104 are not styled by defaults and check boxes
    bool styledByPaste;     // 106 and 107 are left as created by paste
    bool emptyLabel;
};

// The plain 0 text colours are never read: each sits in the column of a path whose flag is false,
// such as defaultText for kBreak or pasteText for kFirstWindow. Turning such a flag on needs a
// real colour there first.
constexpr ModeStyle kStyles[] = {
    {TimeMode::kNight, Rgb(82, 88, 114), kWindowColour, kWindowColour, true, true, false},
    {TimeMode::kDay, Rgb(166, 202, 240), kWindowTextColour, kWindowTextColour, true, true, false},
    {TimeMode::kBreak, Rgb(153, 253, 196), 0, kWindowTextColour, false, true, false},
    {TimeMode::kLunch, Rgb(232, 234, 151), 0, kWindowTextColour, false, true, false},
    {TimeMode::kHoliday, Rgb(255, 0, 0), 0, kWindowColour, false, true, false},
    {TimeMode::kBlank, Rgb(255, 255, 255), Rgb(255, 255, 255), kWindowTextColour, true, true, true},
    {TimeMode::kFirstWindow, Rgb(166, 202, 240), kWindowTextColour, 0, true, false, false},
    {TimeMode::kSecondWindow, Rgb(232, 234, 151), kWindowTextColour, 0, true, false, false},
    {TimeMode::kSendingWindow, Rgb(166, 202, 240), kWindowTextColour, kWindowTextColour, true, true, false},
    {TimeMode::kNever, Rgb(255, 255, 255), Rgb(0, 0, 0), kWindowTextColour, true, true, false},
    {TimeMode::kAlways, Rgb(255, 255, 255), Rgb(0, 0, 0), kWindowTextColour, true, true, false},
};

// Null for a mode without a table row; StyleSegmentByMode then leaves colours and label alone.
const ModeStyle* StyleOf(int32_t mode) {
    for (const ModeStyle& s : kStyles)
        if (s.mode == mode) return &s;
    return nullptr;
}

// Least significant byte first, whatever the machine's byte order: 720 (0x2D0) becomes D0 02 00
// 00.
void PutInt(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads four bytes without a bounds check, so the caller must know that at + 4 is within the
// buffer. DecodeRow makes sure of it through its size tests.
uint32_t GetInt(const std::vector<uint8_t>& in, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in[at + static_cast<size_t>(i)]) << (8 * i);
    return v;
}

CTimeSegment* AppendSegment(CTimeTrack* track, int32_t start, int32_t minutes, int32_t mode) {
    CTimeSegment* s = track->AddSegment(minutes);
    s->duration = minutes;
    s->SetStartMinute(start);
    s->modeId = mode;
    // Comes after modeId is set, because the style is looked up by mode. It also sets the boundary
    // flag.
    StyleSegmentByMode(*s, false);
    return s;
}

}  // namespace

// Starts from an empty legend, so it can be called again without doubling entries. The control
// addresses legend entries by index (InsertInterval, ApplyTimeMode), so the row order matters.
// kFirstWindow and kSecondWindow have no entry here.
void BuildTimeFrameLegend(CTimeModeLegend& legend) {
    struct Row {
        int32_t id;
        uint32_t fill;
        uint32_t text;
    };
    static constexpr Row kRows[] = {
        {TimeMode::kNight, Rgb(82, 88, 114), Rgb(255, 255, 255)},
        {TimeMode::kDay, Rgb(166, 202, 240), Rgb(0, 0, 0)},
        {TimeMode::kBreak, Rgb(153, 253, 196), Rgb(0, 0, 0)},
        {TimeMode::kLunch, Rgb(232, 234, 151), Rgb(0, 0, 0)},
        {TimeMode::kHoliday, Rgb(255, 0, 0), Rgb(255, 255, 255)},
        {TimeMode::kSendingWindow, Rgb(166, 202, 240), Rgb(0, 0, 0)},
        {TimeMode::kBlank, Rgb(255, 255, 255), Rgb(255, 255, 255)},
        {TimeMode::kNever, Rgb(255, 255, 255), Rgb(0, 0, 0)},
        {TimeMode::kAlways, Rgb(255, 255, 255), Rgb(0, 0, 0)},
    };
    legend.RemoveAll();
    for (const Row& r : kRows) {
        TimeModeLegendEntry e;
        e.id = r.id;
        e.fillColour = r.fill;
        e.textColour = r.text;
        // The blank mode gets no name, matching its emptyLabel style.
        if (r.id != TimeMode::kBlank) e.text = CSTR::CString(radurad::T(ModeNameKey(r.id)));
        legend.Add(e);
    }
}

// Layout: a lead byte 1, the segment count, then 12 bytes for each segment (boundary, mode,
// duration). Three segments give 5 + 36 = 41 bytes. Start times are not written; Paste rebuilds
// them by adding up the durations, so the segment order must be kept.
std::vector<uint8_t> EncodeRow(const CTimeTrack& track) {
    std::vector<uint8_t> out;
    out.push_back(1);
    PutInt(out, static_cast<uint32_t>(track.GetSegmentCount()));
    for (const CTimeSegment& s : track.Segments()) {
        PutInt(out, s.IsBoundary() ? 4u : 0u);
        PutInt(out, static_cast<uint32_t>(s.modeId));
        PutInt(out, static_cast<uint32_t>(s.duration));
    }
    return out;
}

// Reads what EncodeRow writes. Gives nullopt for a short buffer, another lead byte, a count of
// zero or less, or fewer records than the count promises; bytes after the last record are ignored.
std::optional<std::vector<RowRecord>> DecodeRow(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 5 || bytes[0] != 1) return std::nullopt;
    // A count with its top bit set turns negative here and is refused by the next test, before it
    // can be used as a size.
    const int32_t count = static_cast<int32_t>(GetInt(bytes, 1));
    if (count <= 0) return std::nullopt;
    // The count is checked against the bytes that are there before anything is read.
    if ((bytes.size() - 5) / 12 < static_cast<size_t>(count)) return std::nullopt;
    std::vector<RowRecord> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        // Records start after the 5 header bytes: the third (i = 2) takes bytes 29 to 40.
        const size_t at = 5 + 12 * static_cast<size_t>(i);
        RowRecord r;
        // EncodeRow writes 4 for a boundary, but any nonzero value counts as one.
        r.boundary = GetInt(bytes, at) != 0;
        r.modeId = static_cast<int32_t>(GetInt(bytes, at + 4));
        r.duration = static_cast<int32_t>(GetInt(bytes, at + 8));
        rows.push_back(r);
    }
    return rows;
}

// Gives a segment the colours and label of its modeId, which must be set already. With paste false
// it also marks the segment as a boundary; with paste true that flag stays as the copied record
// set it.
void StyleSegmentByMode(CTimeSegment& segment, bool paste) {
    // Done before the early returns, so modes that get no default style, such as kLunch, still
    // become boundaries.
    if (!paste) segment.SetBoundary(true);
    const ModeStyle* style = StyleOf(segment.modeId);
    if (!style) return;
    if (paste ? !style->styledByPaste : !style->styledByDefaults) return;
    segment.fillColour = style->fill;
    segment.textColour = paste ? style->pasteText : style->defaultText;
    segment.label = style->emptyLabel ? CSTR::CString() : CSTR::CString(radurad::T(ModeNameKey(segment.modeId)));
}

namespace {
bool WindowSizeKey(platform::RegKey& key) {
    const std::string path =
        std::string("Software\\") + radurad::kAppRegistryRoot + "\\" + radurad::kAppName + "\\Settings\\WindowSize";
    return platform::RegKey::open(platform::RegRoot::CurrentUser, path, key, true) == platform::RegResult::Ok;
}
}  // namespace

// Returns def when the title is empty, the key cannot be opened, or the stored value is outside 1
// to 99999. The value is kept under the window's title, so windows with the same title share one
// width.
int LoadWindowWidth(const std::string& title, int def) {
    platform::RegKey key;
    if (title.empty() || !WindowSizeKey(key)) return def;
    const uint32_t width = key.getDwordOr(title, static_cast<uint32_t>(def));
    return width > 0 && width < 100000 ? static_cast<int>(width) : def;
}

// Failure is silent. A width of zero or less is not written, so the last stored width survives.
void SaveWindowWidth(const std::string& title, int width) {
    platform::RegKey key;
    if (title.empty() || width <= 0 || !WindowSizeKey(key)) return;
    key.setDword(title, static_cast<uint32_t>(width));
}

// ---- the dialog --------------------------------------------------------------

CTimeFrameDlg::CTimeFrameDlg() {
    // The legend texts are looked up once, here, so the translations must be available before a
    // dialog object is constructed.
    BuildTimeFrameLegend(m_Legend);
}

// Fixes the option set for schedule mode: seven day tabs with one row each, and the option D lock
// off. It overwrites options set earlier, so set any differing ones after this call and before
// Initialise.
void CTimeFrameDlg::SetScheduleMode(int32_t mode) {
    m_scheduleMode = mode;
    m_optionD = 0;
    m_optionA = 0;
    m_optionB = 1;
    m_optionC = 0;
}

void CTimeFrameDlg::Changed() {
    if (onFieldsChanged) onFieldsChanged();
}

void CTimeFrameDlg::Initialise() {
    m_fields.notUsedVisible = ScheduleMode();
    // Both read-only flags: option D locks the editing menu, schedule mode the second.
    m_Diagram.SetReadOnly(m_optionD);
    // Either flag being nonzero makes the control's IsLocked true.
    m_Diagram.SetReadOnlyOption(m_scheduleMode);
    m_Diagram.EnableDoubleBuffering();
    // The control keeps only the pointer, so m_Legend must live as long as the control uses it.
    m_Diagram.SetLegend(&m_Legend);
    bool loaded = false;
    if (m_pStream) {
        // The stream may have been left at any position by an earlier reader or writer.
        m_pStream->Seek(0, IStream::kFromBegin, nullptr);
        // A load that reports success but brings no day types counts as failed, and the default
        // schedule is built instead.
        loaded = m_Diagram.Load(m_pStream, &m_Legend) != 0 && m_Diagram.GetDayTypeCount() > 0;
    }
    if (!loaded) {
        // ResetSchedule keeps the day-type names, so they are cleared separately; otherwise names
        // left by a failed load would remain beside the default tabs.
        m_Diagram.ClearDayTypeNames();
        m_Diagram.ResetSchedule();
        BuildDefaultSchedule();
    }
    LabelDayTypes();
    m_fields.startMinute = 0;
    m_fields.endMinute = 0;
    m_fields.enabled = false;
    if (ScheduleMode()) {
        ShowDayFlag();
        SyncModeChecks();
    }
    Changed();
}

// Builds each tab's rows in the control's working tracks, then AddDayType files them under the
// tab's name. The tracks are cleared first so that one day's rows do not run into the next. With
// option C, schedule mode and option D all off, the single row stays without segments.
void CTimeFrameDlg::BuildDefaultSchedule() {
    const int days = m_optionB ? kDays : 1;
    for (int i = 0; i < days; ++i) {
        m_Diagram.ClearTracks();
        if (!m_optionC) {
            CTimeTrack* t = m_Diagram.AddTrack(CSTR::CString());
            if (ScheduleMode()) {
                AppendSegment(t, 0, kMinutesPerDay, TimeMode::kAlways);
            } else if (m_optionD) {
                // Two halves of the day, 00:00 to 12:00 and 12:00 to 24:00.
                AppendSegment(t, 0, 720, TimeMode::kFirstWindow);
                AppendSegment(t, 720, 720, TimeMode::kSecondWindow);
            }
        } else {
            // Seven rows in each tab: night to 09:00 (540), day to 17:00 (540 + 480 = 1020), night
            // to 24:00 (1020 + 420 = 1440). The lengths must add up to the whole day.
            for (int d = 0; d < kDays; ++d) {
                CTimeTrack* t = m_Diagram.AddTrack(m_optionE ? CSTR::CString(vpcodec::DayName(d)) : CSTR::CString());
                AppendSegment(t, 0, 540, TimeMode::kNight);
                AppendSegment(t, 540, 480, TimeMode::kDay);
                AppendSegment(t, 1020, 420, TimeMode::kNight);
            }
        }
        if (!m_optionB) {
            m_Diagram.AddDayType(0, CSTR::CString(radurad::T("IDNewMessageTimeFrameDlg06")));
            break;
        }
        m_Diagram.AddDayType(i, CSTR::CString(vpcodec::DayName(i)));
    }
}

// Gives the tabs their names again from the current name tables while keeping their rows. Rows are
// stored under the name, so the names cannot simply be overwritten: everything is read out,
// cleared and added back in the same order.
void CTimeFrameDlg::LabelDayTypes() {
    if (m_optionC && m_optionE) {
        for (int d = 0; d < kDays; ++d)
            if (CTimeTrack* t = m_Diagram.GetTrack(d)) t->Name() = CSTR::CString(vpcodec::DayName(d));
    }
    const int count = m_Diagram.GetDayTypeCount();
    std::vector<std::string> names;
    if (!m_optionB) {
        if (count < 1) return;
        // With a single-tab setup only the first name is replaced; further day types keep the
        // names they were loaded with.
        names.push_back(radurad::T("IDNewMessageTimeFrameDlg06"));
        for (int i = 1; i < count; ++i) names.push_back(m_Diagram.GetDayTypeName(i).str());
    } else {
        for (int i = 0; i < count; ++i)
            names.push_back(i < kDays ? std::string(vpcodec::DayName(i)) : m_Diagram.GetDayTypeName(i).str());
    }
    // Renaming moves each day type's stored rows to its new name; the working rows
    // are those of the current (last added) day type.
    std::vector<CTimeSchedule::TrackList> stored(static_cast<size_t>(count));
    const int current = m_Diagram.GetCurrentDayType();
    // Writes the working rows back to the store first, so that the read on the next line includes
    // their latest state.
    m_Diagram.StoreDayType(current, m_Diagram.GetDayTypeName(current));
    for (int i = 0; i < count; ++i) m_Diagram.GetDayTypeTracks(m_Diagram.GetDayTypeName(i), stored[size_t(i)]);
    m_Diagram.ClearDayTypeNames();
    m_Diagram.ClearDayTypes();
    for (int i = 0; i < count; ++i) {
        m_Diagram.Tracks() = stored[size_t(i)];
        m_Diagram.AddDayType(i, CSTR::CString(names[size_t(i)]));
    }
    // The interaction pointers referred to tracks and segments in the lists just replaced.
    m_Diagram.ForgetInteraction();
    // Adding left the last day type's rows as the working ones; this brings back the rows and the
    // tab that were current on entry.
    if (current >= 0 && current < count) {
        m_Diagram.Tracks() = stored[size_t(current)];
        m_Diagram.SetCurrentDayType(current);
        m_Diagram.SelectTabQuietly(current);
    }
    if (m_Diagram.Host()) m_Diagram.Host()->RepaintNow();
}

// Callers must allow for null, when the tab has no row.
CTimeTrack* CTimeFrameDlg::FirstRowOfTab() {
    return m_Diagram.GetTrack(0);
}

void CTimeFrameDlg::DisableFields() {
    m_fields.enabled = false;
    Changed();
}

// Without a selection the fields keep their last values. The end is start plus duration: a day
// segment from 540 lasting 480 shows 09:00 to 17:00. Other modes, such as night or blank, show
// their times but cannot be edited.
void CTimeFrameDlg::ShowSelectedTimes() {
    CTimeSegment* s = m_Diagram.GetSelectedSegment();
    if (!s) return;
    if (s->startHour < 0 || s->startHour > 24 || s->startMinute < 0 || s->startMinute > 60) return;
    m_fields.startMinute = s->GetStartMinute();
    m_fields.endMinute = s->GetStartMinute() + s->duration;
    const int32_t m = s->modeId;
    m_fields.enabled =
        m == TimeMode::kDay || m == TimeMode::kBreak || m == TimeMode::kLunch || m == TimeMode::kSendingWindow;
    Changed();
}

void CTimeFrameDlg::ShowDayFlag() {
    const int index = m_Diagram.TabSelection();
    // Shows unchecked when there is no flag array, no selected tab (-1) or a tab beyond the seven
    // days.
    m_fields.deleteAfterSending = m_pDayChecks && index >= 0 && index < kDays && m_pDayChecks[index] != 0;
    Changed();
}

// Derives both check boxes from the shape of the tab's first row. Three segments mean a window
// with time on either side, so neither box applies; a single segment decides by its mode. Any
// other shape leaves the boxes as they were.
void CTimeFrameDlg::SyncModeChecks() {
    CTimeTrack* row = FirstRowOfTab();
    if (!row) return;
    if (row->GetSegmentCount() == 3) {
        m_fields.notUsedChecked = false;
        m_fields.alwaysChecked = false;
    } else if (row->GetSegmentCount() == 1) {
        const int32_t mode = row->GetSegment(0)->modeId;
        if (mode == TimeMode::kNever) {
            m_fields.notUsedChecked = true;
            m_fields.alwaysChecked = false;
        } else if (mode == TimeMode::kAlways) {
            m_fields.notUsedChecked = false;
            m_fields.alwaysChecked = true;
        }
    }
    Changed();
}

// When the run code follows a click code, the times shown by ShowSelectedTimes stay but editing is
// switched off. An inserted interval changes no field here.
void CTimeFrameDlg::OnDiagramNotify(int code) {
    switch (code) {
        case kNotifySegmentClicked:
        case kNotifyDragEnded:
            ShowSelectedTimes();
            break;
        case kNotifyTabChanged:
            if (ScheduleMode()) {
                ShowDayFlag();
                SyncModeChecks();
            }
            DisableFields();
            break;
        case kNotifyRunSegment:
            DisableFields();
            break;
        default:
            break;
    }
}

namespace {
// A length a time field may leave: exempted modes may reach 0, never below.
bool LengthAllowed(int length, bool exempt) {
    return exempt ? length >= 0 : length >= 1;
}

std::string ClockText(int minuteOfDay) {
    char text[8];
    // The % 100 holds the hour to two digits so the text fits the buffer; 1440 prints as "24:00".
    std::snprintf(text, sizeof text, "%02d:%02d", minuteOfDay / 60 % 100, minuteOfDay % 60);
    return text;
}
}  // namespace

// The message text receives the interval's name, that interval's limiting time and the typed time,
// in this order. Without a message box provider the refusal is silent.
void CTimeFrameDlg::ShowRefusedTime(const char* key, const CTimeSegment& other, int otherMinute, int typedMinute) {
    if (!m_boxes) return;
    const std::string name = other.label.str();
    // Kept in locals because the call below takes raw pointers into these strings.
    const std::string otherTime = ClockText(otherMinute), typed = ClockText(typedMinute);
    m_boxes->Show(text::FormatText(key, radurad::T(key), {name.c_str(), otherTime.c_str(), typed.c_str()}),
                  radurad::mb::kIconWarning | radurad::mb::kOk);
}

// Moves the boundary between the selected segment and the one before it; the selected segment's
// end stays put. With night 0 to 540 and day 540 to 1020, typing 08:30 gives delta -30: the day
// grows to 510 minutes and the night shrinks to 510. The sum does not change, so the row still
// covers the same time.
void CTimeFrameDlg::OnStartTimeChanged(int hour, int minute) {
    CTimeTrack* row = m_Diagram.GetCurrentTrack();
    CTimeSegment* s = m_Diagram.GetSelectedSegment();
    const int index = row && s ? row->FindSegmentIndex(s) : -1;
    CTimeSegment* before = index > 0 ? row->GetSegment(index - 1) : nullptr;
    // The first segment of a row has no earlier neighbour to give or take time, so its start
    // cannot be edited.
    if (!before) {
        DisableFields();
        return;
    }
    const int t = hour * 60 + minute;
    const int delta = t - s->GetStartMinute();
    // For a day segment from 540 lasting 480, typing 17:00 leaves length 0 and is refused; a night
    // segment may shrink to 0.
    const bool selfFits = LengthAllowed(s->duration - delta, s->modeId == TimeMode::kNight);
    if (!selfFits || !LengthAllowed(before->duration + delta,
                                    before->modeId == TimeMode::kNight || before->modeId == TimeMode::kBlank)) {
        // Put back, and the user learns why: the interval would end before
        // it starts, or the one before it would be left no time.
        m_fields.startMinute = s->GetStartMinute();
        Changed();
        if (!selfFits)
            ShowRefusedTime("IDMsgTimeFrameStartAfterEnd", *s, s->GetStartMinute() + s->duration, t);
        else
            ShowRefusedTime("IDMsgTimeFrameStartBeforePrevious", *before, before->GetStartMinute(), t);
        return;
    }
    s->SetStartMinute(t);
    s->duration -= delta;
    before->duration += delta;
    row->UpdateSegmentSpans();
    row->RecomputeItemsRect();
    row->UpdateSegmentSpans();
    m_fields.startMinute = t;
    if (m_Diagram.Host()) {
        m_Diagram.Host()->Invalidate(&row->Rect());
        m_Diagram.Host()->RepaintNow();
    }
    Changed();
}

// The counterpart of OnStartTimeChanged: moves the boundary to the following segment, keeping the
// selected start and the neighbour's end. With day 540 to 1020 and night up to 1440, typing 18:00
// gives delta 60, so the day lasts 540 minutes and the night 360.
void CTimeFrameDlg::OnEndTimeChanged(int hour, int minute) {
    CTimeTrack* row = m_Diagram.GetCurrentTrack();
    CTimeSegment* s = m_Diagram.GetSelectedSegment();
    const int index = row && s ? row->FindSegmentIndex(s) : -1;
    // Relies on GetSegment giving null past the last segment; the end of the row's last segment
    // cannot be edited.
    CTimeSegment* after = index >= 0 ? row->GetSegment(index + 1) : nullptr;
    if (!after) {
        DisableFields();
        return;
    }
    int end = hour * 60 + minute;
    if (end == 0) end = kMinutesPerDay;  // 00:00 in the end field is the end of the day
    // Measured from the neighbour's start, which is the selected segment's present end. In the
    // example above, 00:00 becomes 1440 and delta 420, which leaves the night 0 minutes and is
    // allowed.
    const int delta = end - after->GetStartMinute();
    const bool selfFits = LengthAllowed(s->duration + delta, s->modeId == TimeMode::kNight);
    if (!selfFits || !LengthAllowed(after->duration - delta,
                                    after->modeId == TimeMode::kNight || after->modeId == TimeMode::kBlank)) {
        m_fields.endMinute = after->GetStartMinute();
        Changed();
        if (!selfFits)
            ShowRefusedTime("IDMsgTimeFrameEndBeforeStart", *s, s->GetStartMinute(), end);
        else
            ShowRefusedTime("IDMsgTimeFrameEndAfterNext", *after, after->GetStartMinute() + after->duration, end);
        return;
    }
    after->startHour = end / 60;  // 24:00 stays hour 24
    after->startMinute = end % 60;
    s->duration += delta;
    after->duration -= delta;
    row->RecomputeItemsRect();
    row->UpdateSegmentSpans();
    m_fields.endMinute = end;
    if (m_Diagram.Host()) {
        m_Diagram.Host()->Invalidate(&row->Rect());
        m_Diagram.Host()->RepaintNow();
    }
    Changed();
}

bool CTimeFrameDlg::CopyPasteEnabled() const {
    return ScheduleMode() || m_Diagram.GetCurrentTrack() != nullptr;
}

// The row to copy or replace, with a segment that stands for it. Schedule mode takes the tab's
// first row without needing a click; otherwise both come from the user's selection. Copy and Paste
// use the segment only to refuse holidays and an absent selection.
std::pair<CTimeTrack*, CTimeSegment*> CTimeFrameDlg::CopyPasteSource() {
    if (ScheduleMode()) {
        CTimeTrack* row = FirstRowOfTab();
        return {row, row ? row->GetSegment(0) : nullptr};
    }
    return {m_Diagram.GetCurrentTrack(), m_Diagram.GetSelectedSegment()};
}

std::optional<std::vector<uint8_t>> CTimeFrameDlg::Copy() {
    auto [row, reference] = CopyPasteSource();
    if (!row || !reference || reference->modeId == TimeMode::kHoliday) return std::nullopt;
    return EncodeRow(*row);
}

// Replaces the whole target row. The bytes are decoded before anything is touched, so unreadable
// data leaves the row and the selection as they were.
bool CTimeFrameDlg::Paste(const std::vector<uint8_t>& bytes) {
    const auto records = DecodeRow(bytes);
    if (!records) return false;
    auto [row, reference] = CopyPasteSource();
    if (!row || !reference || reference->modeId == TimeMode::kHoliday) return false;
    if (CTimeSegment* selected = m_Diagram.GetSelectedSegment()) selected->SetSelected(false);
    // Must precede RemoveAllSegments, since the control's pointers may refer to segments of this
    // row. The local row pointer was taken earlier and stays usable.
    m_Diagram.ForgetInteraction();
    row->RemoveAllSegments();
    // Running sum of the durations: 540, 480 and 420 give starts at 0, 540 and 1020.
    int32_t start = 0;
    for (const RowRecord& r : *records) {
        CTimeSegment* s = row->AddSegment(r.duration);
        s->duration = r.duration;
        s->modeId = r.modeId;
        s->SetBoundary(r.boundary);
        s->startHour = start / 60;
        s->startMinute = start % 60;
        StyleSegmentByMode(*s, true);
        start += r.duration;
    }
    row->RecomputeItemsRect();
    row->UpdateSegmentSpans();
    if (m_Diagram.Host()) {
        m_Diagram.Host()->Invalidate(nullptr);
        m_Diagram.Host()->RepaintNow();
    }
    m_fields.enabled = false;
    // Also reports the changed fields to the view, so Paste does not call Changed itself.
    SyncModeChecks();
    return true;
}

// Checking a box removes the sending window and, if one segment remains, turns it into the given
// mode for the whole day. Unchecking puts a window back and blanks the time around it. The two
// boxes exclude each other, so checking one clears the other.
void CTimeFrameDlg::ToggleWindowMode(bool checked, int32_t mode, const char* labelKey, bool notUsed) {
    CTimeTrack* row = FirstRowOfTab();
    if (!row) return;
    if (CTimeSegment* selected = m_Diagram.GetSelectedSegment()) selected->SetSelected(false);
    if (notUsed)
        m_fields.notUsedChecked = checked;
    else
        m_fields.alwaysChecked = checked;
    if (checked) {
        if (notUsed)
            m_fields.alwaysChecked = false;
        else
            m_fields.notUsedChecked = false;
        for (CTimeSegment& s : row->Segments())
            if (s.modeId == TimeMode::kSendingWindow) {
                row->RemoveSegment(&s);
                // Leaves the loop at once, because the removal changes the list being walked.
                break;
            }
        m_fields.enabled = false;
        if (row->GetSegmentCount() == 1) {
            CTimeSegment* only = row->GetSegment(0);
            only->modeId = mode;
            // The blank style has white text on white, so without black text the new label could
            // not be seen.
            only->textColour = Rgb(0, 0, 0);
            only->label = CSTR::CString(radurad::T(labelKey));
        }
        m_Diagram.ForgetInteraction();
    } else {
        m_Diagram.ForgetInteraction();
        // The restored window runs from 06:00 (360) to 18:00 (360 + 720 = 1080).
        CTimeSegment window(720);
        window.SetStartMinute(360);
        window.modeId = TimeMode::kSendingWindow;
        StyleSegmentByMode(window, false);
        if (row->InsertSegment(window)) {
            for (CTimeSegment& s : row->Segments()) {
                // What remains of the whole-day segment beside the window becomes blank, so the
                // styling below gives it a white fill and no label.
                if (s.modeId == mode) s.modeId = TimeMode::kBlank;
                // The range test depends on the numeric order of the TimeMode constants. Both
                // branches end with the boundary flag set.
                if (s.modeId >= TimeMode::kBlank && s.modeId <= TimeMode::kAlways)
                    StyleSegmentByMode(s, false);
                else
                    s.SetBoundary(true);
            }
        }
    }
    row->RecomputeItemsRect();
    row->UpdateSegmentSpans();
    if (m_Diagram.Host()) {
        m_Diagram.Host()->Invalidate(nullptr);
        m_Diagram.Host()->RepaintNow();
    }
    Changed();
}

void CTimeFrameDlg::OnNotUsedClicked(bool checked) {
    ToggleWindowMode(checked, TimeMode::kNever, "IDNewMessageTimeFrameDlg01", true);
}

void CTimeFrameDlg::OnAlwaysClicked(bool checked) {
    ToggleWindowMode(checked, TimeMode::kAlways, "IDNewMessageTimeFrameDlg02", false);
}

void CTimeFrameDlg::OnDeleteAfterSendingClicked(bool checked) {
    const int index = m_Diagram.TabSelection();
    m_fields.deleteAfterSending = checked;
    // Stored at the click, not in OnOk, and only for the selected tab's day.
    if (m_pDayChecks && index >= 0 && index < kDays) m_pDayChecks[index] = checked ? 1 : 0;
    Changed();
}

// Returns whether the dialog may close. The first row that fails with a message keeps it open; a
// failure without a message does not stop saving.
bool CTimeFrameDlg::OnOk() {
    for (CTimeTrack& row : m_Diagram.Tracks()) {
        std::string message;
        if (!m_Diagram.ValidateTrack(&row, message) && !message.empty()) {
            if (m_boxes) m_boxes->Show(message, radurad::mb::kIconWarning | radurad::mb::kOk);
            return false;
        }
    }
    m_result = std::make_unique<CMemoryStream>(true);
    if (m_Diagram.Save(m_result->GetStream(), &m_Legend)) return true;
    // If saving fails, OK closes the dialog without a result and Cancel keeps it open. Without a
    // message box provider it acts as if OK had been chosen.
    const int answer = m_boxes ? m_boxes->Show(radurad::T("IDMsgTimeFrameDlg_cpp1"),
                                               radurad::mb::kIconWarning | radurad::mb::kOkCancel)
                               : radurad::mb::kIdOk;
    // Drops the partly written stream, so a non-null m_result means a complete save.
    m_result.reset();
    return answer != radurad::mb::kIdCancel;
}

void CTimeFrameDlg::OnCancel() {
    m_result.reset();
}

std::string CTimeFrameDlg::HelpPage() const {
    return ScheduleMode() ? "data/12.htm#pg50_200pg-te0147" : "data/14.htm#pg50_200pg-te0190";
}

}  // namespace timeframes
