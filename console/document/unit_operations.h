// The document's small unit operations: the unit's software versions, the
// maintenance settings, the unit's clock, clearing a report's data, the LAN
// settings, the quick set-up's date and time, and beginning and abandoning a
// quick set-up run.
//
// Each runs as a work item on the document worker while the user-interface
// thread waits in a modal progress window; it gives true when that window
// ended with OK. A failure ends the item with a translated text, which the
// worker shows after the window has closed. A record the worker fills or
// sends is held by the item itself and copied to or from the caller's on the
// user-interface thread, so an item that runs late never writes into a
// caller's record that is gone.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

struct LAN_SETTINGS;
struct date_time;

namespace radurad {

class CRaduradDoc;

using ClockRecord = std::array<uint8_t, 6>;
using MaintenanceRecord = std::array<uint8_t, 4>;

class CUnitOperations {
public:
    explicit CUnitOperations(CRaduradDoc& doc) : m_doc(doc) {}

    // ---- maintenance
    // Reads the unit's program versions into the document.
    bool ReadSoftwareVersion();
    // Writes the maintenance settings (table 0, key 27).
    bool WriteMaintenanceSettings(const MaintenanceRecord& record);
    // read: the unit's clock (table 50) into clock; else clock to the unit.
    // A failed read leaves clock as it was.
    bool TransferUnitClock(ClockRecord& clock, bool read);
    // Reads the clock, lets the date and time dialog edit it (false:
    // cancelled) and writes it back. False when any step failed or the
    // dialog was cancelled; a failed read shows no dialog.
    bool EditUnitClock(const std::function<bool(ClockRecord&)>& runDialog);
    // Clears the unit's data of one report.
    bool ClearReportData(int32_t report);

    // ---- LAN, date and time, quick set-up
    bool GetLanSettings(LAN_SETTINGS& settings);
    bool SetLanSettings(const LAN_SETTINGS& settings);
    bool GetDateTime(date_time& out);
    // Sets the unit's date and time from the record, under the full progress window.
    bool SetDateTime(const date_time& in);
    // Reads groups 0, 1, 4 and 3, asks to take the lines off line, keeps a
    // copy of the document and puts the unit into its quick set-up mode.
    bool StartQuickSetup();
    // Takes the unit out of quick set-up mode, restores the document from its
    // copy and puts the lines back on line; true at once when not connected.
    bool AbandonQuickSetup();

    // The work items (document worker).
    void SoftwareVersionWorker();
    void MaintenanceSettingsWorker(const MaintenanceRecord& record);
    void ReadClockWorker(const std::shared_ptr<ClockRecord>& clock);
    void WriteClockWorker(const ClockRecord& clock);
    void ClearReportWorker(int32_t report);
    void GetLanSettingsWork(const std::shared_ptr<LAN_SETTINGS>& settings);
    void SetLanSettingsWork(const std::shared_ptr<LAN_SETTINGS>& settings);
    void GetDateTimeWork(const std::shared_ptr<date_time>& out);
    void SetDateTimeWork(const date_time& in);
    void StartQuickSetupWork();
    void AbandonQuickSetupWork();

private:
    CRaduradDoc& m_doc;
};

}  // namespace radurad
