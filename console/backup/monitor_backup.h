// The backup and restore monitor: what its window shows of a run, kept apart
// from the window. The run's worker fills the run's state; the monitor reads
// it, builds the progress text, counts the elapsed time by the second and
// carries the user's cancel. Once cancelled the progress text stays the
// cancelling text and the elapsed line stops changing on screen.
#pragma once

#include "console/backup/backup_operations.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace radurad {

class CMonitorBackup {
public:
    explicit CMonitorBackup(std::shared_ptr<BackupRun> run);

    // What the window shows.
    struct Shown {
        std::array<std::string, BackupRunState::kTextCount> texts;  // kTitle: the progress text
        bool detail = false;      // the detail layout (else the notice alone)
        std::string noticeFirst;  // the notice's first line
        // While the unit prepares an item: the item and the time waited for
        // it (after a cancel, the cancelling text); empty otherwise.
        std::string preparing;
        int barMaximum = 1;
        int barValue = 0;
        bool cancelEnabled = false;
    };

    // Takes the run's state when it changed since the last call; true then.
    bool Update();
    const Shown& Current() const { return m_shown; }

    // A notification of the run: the unit's transfer size (5) becomes the
    // total while there is none; the bytes sent (2) or received (3) so far
    // move the progress once a total is known; 6 is a second of the run
    // (OnElapsedSecond). Every other code changes nothing. True when what
    // the window shows changed.
    bool OnPCNotification(int32_t code, uint32_t data);
    // One second of the run: the counters advance, the hours unbounded;
    // the time waited for an item being prepared too.
    void OnElapsedSecond();
    // The elapsed-time line: its label and hh:mm:ss.
    std::string ElapsedText() const;
    uint32_t ElapsedHours() const { return m_hours; }
    uint32_t ElapsedMinutes() const { return m_minutes; }
    uint32_t ElapsedSeconds() const { return m_seconds; }
    static std::string ElapsedLine(uint32_t hours, uint32_t minutes, uint32_t seconds);
    // The notice's first line: making a backup (mode 0) or restoring (1).
    static std::string NoticeFirstLine(int mode);
    // The line of an item being prepared: its name and the time waited.
    static std::string PreparingLine(const std::string& item, uint32_t seconds);

    // The user's cancel: honoured only while the run allows it; true when it
    // was taken now. The progress text becomes the cancelling text.
    bool Cancel();
    bool Closing() const { return m_closing; }

    // The run has ended; the window closes with its result.
    bool Finished() const { return m_run->state.Finished(); }
    bool Succeeded() const { return m_run->state.Succeeded(); }

private:
    void ShowPreparing();

    std::shared_ptr<BackupRun> m_run;
    std::string m_preparingItem;
    uint64_t m_preparationSerial = 0;
    uint32_t m_preparingSeconds = 0;
    uint64_t m_version = ~uint64_t{0};
    uint32_t m_hours = 0, m_minutes = 0, m_seconds = 0;
    bool m_closing = false;
    Shown m_shown;
};

}  // namespace radurad
