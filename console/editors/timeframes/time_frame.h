// The time-frame dialog's logic: edits the weekly schedule kept in a parameter's
// user stream in a time diagram, with start and end time fields for the
// selected segment, copy and paste of a row, and the e-mail schedule's check
// boxes. The caller hands in the parameter's stream; the saved schedule comes
// back in a new stream only on OK.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/editors/timeframes/time_diagram.h"
#include "outside/templates/memstream.h"

namespace radurad {
class MessageBoxService;
}

namespace timeframes {

// Control ids of the dialog.
constexpr int kIdStartTime = 1118;
constexpr int kIdEndTime = 1119;
constexpr int kIdCopy = 1124;
constexpr int kIdPaste = 1125;
constexpr int kIdDeleteAfterSending = 1208;
constexpr int kIdNotUsed = 1265;
constexpr int kIdAlways = 1343;

// The private clipboard type of a copied row.
inline constexpr const char* kRowMimeType = "application/x-vp-time-diagram-row";

// Colours as 0x00BBGGRR.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | (g << 8) | (b << 16);
}
// The system colours the mode styles use (window and window text).
constexpr uint32_t kWindowColour = Rgb(255, 255, 255);
constexpr uint32_t kWindowTextColour = Rgb(0, 0, 0);

// The nine time modes of the dialog's legend, in legend order.
void BuildTimeFrameLegend(CTimeModeLegend& legend);

// One row of a time diagram as clipboard bytes: tag 1, count n, then n records of
// (boundary 4 or 0, mode id, duration), all little-endian.
std::vector<uint8_t> EncodeRow(const CTimeTrack& track);
struct RowRecord {
    bool boundary = false;
    int32_t modeId = 0;
    int32_t duration = 0;
};
// Nothing for data that is not a row: a first byte other than 1, a count of 0 or
// less, or fewer bytes than the count announces.
std::optional<std::vector<RowRecord>> DecodeRow(const std::vector<uint8_t>& bytes);

// Styles a segment by its mode the way the dialog does for defaults and the check
// boxes (paste = false) or for pasted rows (paste = true).
void StyleSegmentByMode(CTimeSegment& segment, bool paste);

// The dialog's outer width remembered per window title (section
// "Settings\WindowSize" of the application's profile); def when none is stored.
int LoadWindowWidth(const std::string& title, int def);
void SaveWindowWidth(const std::string& title, int width);

class CTimeFrameDlg {
public:
    CTimeFrameDlg();

    void SetOptionA(int32_t v) { m_optionA = v; }
    void SetOptionB(int32_t v) { m_optionB = v; }
    void SetOptionC(int32_t v) { m_optionC = v; }
    void SetOptionD(int32_t v) { m_optionD = v; }
    void SetOptionE(int32_t v) { m_optionE = v; }
    // Schedule mode also clears A, C and D and sets B.
    void SetScheduleMode(int32_t mode);
    bool ScheduleMode() const { return m_scheduleMode != 0; }
    bool OptionC() const { return m_optionC != 0; }

    // Caller's input: the parameter's user stream (may be null), the title and, in
    // schedule mode, the seven delete-after-sending flags (owned by the caller).
    IStream* m_pStream = nullptr;
    std::string m_strTitle;
    int32_t* m_pDayChecks = nullptr;

    // After OK: the saved schedule (null after Cancel or a failed save accepted).
    std::unique_ptr<CMemoryStream> m_result;

    CTimeDiagramCtrl& Diagram() { return m_Diagram; }
    CTimeModeLegend& Legend() { return m_Legend; }

    // What the window shows besides the diagram.
    struct FieldState {
        int startMinute = 0;  // minute of the day
        int endMinute = 0;    // 1440 shows as 24:00
        bool enabled = false;
        bool notUsedVisible = false;
        bool notUsedChecked = false;
        bool alwaysChecked = false;
        bool deleteAfterSending = false;
    };
    const FieldState& Fields() const { return m_fields; }
    // Called after the logic changed what the window shows.
    std::function<void()> onFieldsChanged;

    void SetMessageBoxes(radurad::MessageBoxService* boxes) { m_boxes = boxes; }
    radurad::MessageBoxService* MessageBoxes() const { return m_boxes; }

    // Initialisation once the diagram's window side is attached: loads the stream
    // or builds the default schedule, labels the day types.
    void Initialise();
    void BuildDefaultSchedule();
    void LabelDayTypes();

    // The diagram's notifications.
    void OnDiagramNotify(int code);
    // A time field changed by the user (end: 0:00 and 24:00 both mean the end of the day).
    void OnStartTimeChanged(int hour, int minute);
    void OnEndTimeChanged(int hour, int minute);

    bool CopyPasteEnabled() const;
    // The clipboard bytes of the row, or nothing (the clipboard is then emptied).
    std::optional<std::vector<uint8_t>> Copy();
    // True when the row was replaced.
    bool Paste(const std::vector<uint8_t>& bytes);

    void OnNotUsedClicked(bool checked);
    void OnAlwaysClicked(bool checked);
    void OnDeleteAfterSendingClicked(bool checked);

    // OK: true when the dialog ends with IDOK.
    bool OnOk();
    void OnCancel();

    // The help page of the layout.
    std::string HelpPage() const;

private:
    CTimeTrack* FirstRowOfTab();
    void ShowSelectedTimes();
    void ShowDayFlag();
    void SyncModeChecks();
    void DisableFields();
    // Says why a time typed into a field was put back.
    void ShowRefusedTime(const char* key, const CTimeSegment& other, int otherMinute, int typedMinute);
    void Changed();
    void ToggleWindowMode(bool checked, int32_t mode, const char* labelKey, bool notUsed);
    std::pair<CTimeTrack*, CTimeSegment*> CopyPasteSource();

    int32_t m_optionA = 0;
    int32_t m_optionB = 0;
    int32_t m_optionC = 0;
    int32_t m_optionD = 0;
    int32_t m_scheduleMode = 0;
    int32_t m_optionE = 1;
    CTimeModeLegend m_Legend;
    CTimeDiagramCtrl m_Diagram;
    FieldState m_fields;
    radurad::MessageBoxService* m_boxes = nullptr;
};

}  // namespace timeframes
