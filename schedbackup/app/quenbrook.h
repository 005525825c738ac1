// The unattended backup program's hidden main window, without the window:
// the program's state, its five threads, the result messages, the cancel and
// Exit commands and the shutdown. The widgets (the notification-area icon,
// the message boxes, the hidden dialog) sit behind three small interfaces,
// and the schedule loop, the console coordination and the backup worker
// behind IBackupEngine, so tests drive all of it without a window.
//
// Threads are stopped cooperatively: each has a stop event; a stop waits for
// its thread as long as the program always gave it, and a thread that has not
// ended by then is joined once the window's modal loop is over (after the
// unit has been disconnected, which unblocks the worker). No thread is ever
// terminated or detached.
#pragma once

#include "schedbackup/app/shell_texts.h"

#include "platform/sync.h"
#include "platform/thread.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tressavel {

// The notification-area icon. Every operation may be called from any thread.
class ITrayIcon {
public:
    virtual ~ITrayIcon();
    // Adds the icon with the tip; false when there is no notification area.
    virtual bool Create(const std::string& tip) = 0;
    virtual bool SetTooltipText(const std::string& tip) = 0;
    // Alternates the program's two icons every periodMs; lengthSeconds -1
    // runs until StopAnimation, which shows the icon shown before again.
    virtual bool Animate(unsigned periodMs, int lengthSeconds) = 0;
    virtual void StopAnimation() = 0;
    virtual void RemoveIcon() = 0;
    // A notice beside the icon (a balloon) that needs no answer.
    virtual void ShowNotice(const std::string& text) = 0;
    // 1 while a due schedule's backup runs: enables the cancel command.
    virtual void SetBackupRunning(bool running) = 0;
    virtual bool BackupRunning() const = 0;
};

// Message boxes without an owner window, with an OK button only.
class IMessageBoxes {
public:
    virtual ~IMessageBoxes();
    // Returns when the user has closed the box or, when abandon is given,
    // once it is set (the box then closes).
    virtual void Show(const std::string& text, const std::string& caption, platform::Event* abandon) = 0;
};

// The hidden dialog's modal loop.
class IWindowHost {
public:
    virtual ~IWindowHost();
    // Ends the modal loop once the current handler has returned; any thread.
    virtual void EndDialog() = 0;
};

// Status words, schedules and backups: what the program's engine gives the
// shell. The thread bodies return once their stop event is set.
class IBackupEngine {
public:
    virtual ~IBackupEngine();
    // At start: the scheduler's status file says the program runs (a status
    // mutex not free within 2000 ms leaves it unchanged).
    virtual void WriteStartStatus() = 0;
    // After WriteStartStatus: the text that refuses the start when the status
    // lock cannot be used at all (the program could not ask a running
    // console for the unit); empty otherwise.
    virtual std::string StatusLockRefusal() { return {}; }
    // Every end: both status files back to idle (waits for the mutex).
    virtual void ResetStatus() = 0;
    // The status mutex exists (created again when it went missing).
    virtual void EnsureStatusMutex() {}
    virtual void ScheduleThread(platform::Event& stop) = 0;
    virtual void ListenForDisconnectThread(platform::Event& stop) = 0;
    virtual void BackupWorkerThread(platform::Event& stop) = 0;
    // 1 while the worker waits for the unit's answer to a make-backup command.
    virtual bool AwaitingItemReply() const = 0;
    // The history entry of the current item, cancelled by Exit.
    virtual void WriteExitHistoryEntry() = 0;
    // Ends the connection to the unit, telling the unit (no-op when none).
    virtual void Disconnect() = 0;
    // The cancel command: the item being received ends as cancelled.
    virtual void CancelBackup() {}
    // The schedule thread is asked to stop: every wait of the loop ends.
    virtual void StopSchedules() {}
    // Exit was chosen (failed items take the cancelled result text).
    virtual void OnExitRequested() {}
    // Exit waits for the unit's answer: run complete once it is in.
    virtual void SetExitPending(std::function<void()> complete) { (void)complete; }
};

// Queue of result codes: the schedule thread pushes, the result message
// thread pops.
class ResultQueue {
public:
    void Push(int code);
    std::optional<int> Pop();
    size_t Size() const;

private:
    mutable std::mutex m_mutex;
    std::deque<int> m_codes;
};

class Quenbrook {
public:
    using EngineFactory = std::function<std::unique_ptr<IBackupEngine>(Quenbrook&)>;
    using TextLookup = std::function<std::string(const std::string& section, const std::string& key)>;

    Quenbrook(ITrayIcon& tray, IMessageBoxes& boxes, IWindowHost& host, EngineFactory engine, TextLookup text);
    ~Quenbrook();  // Teardown
    Quenbrook(const Quenbrook&) = delete;
    Quenbrook& operator=(const Quenbrook&) = delete;

    // The dialog's start on the window's thread: status file, core start
    // (coreStart; false ends the dialog at once), icon, threads. Returns the
    // core start's result.
    bool OnInitDialog(const std::function<bool()>& coreStart);

    // Commands and messages of the window.
    void OnCancelBackup();  // also from the console's abort request
    void OnExitCommand();   // a second time from the worker
    void ShutdownScheduler();
    // The session ends (a logout, a signal): as Exit for the status files
    // and a running backup, without a notice and without waiting for the
    // unit's answer; the autostart value and entry stay, for the next logon.
    void OnEndSession();
    // The schedule loop found nothing left to run, or was told so: the
    // program ends; called on the schedule thread, which then returns.
    void EndFromScheduleThread();

    // After the modal loop: every thread that still runs is stopped and
    // joined, all of them within ms. False when one has not ended by then
    // (it still uses this object: the process must end without freeing it).
    // Idempotent.
    bool Teardown(uint32_t ms = kTeardownMs);

    // Shared with the engine.
    ResultQueue& Results() { return m_results; }
    ITrayIcon& Tray() { return m_tray; }
    platform::Event& CancelEvent() { return m_cancelEvent; }
    bool ExitRequested() const { return m_exitRequested.load(); }
    bool ExitPending() const { return m_exitPending.load(); }
    std::atomic<int>& CurrentModel() { return m_currentModel; }
    // A message box of the engine's own (a profile that cannot be used).
    void ShowMessage(const std::string& text);
    std::string Text(const std::string& key) const;
    std::string Text(const std::string& section, const std::string& key) const;
    IBackupEngine* Engine() { return m_engine.get(); }

    // For tests.
    bool ThreadsRunning() const;
    bool Ended() const { return m_ended.load(); }
    // The start was refused with a message (the status lock cannot be used).
    bool StartRefused() const { return m_refused.load(); }
    // False when there is no notification area to hold the icon: notices
    // then need a window of their own.
    bool TrayShown() const { return m_trayShown.load(); }
    int ExitNoticesShown() const { return m_exitNoticesShown.load(); }

    // The waits of the stops, as the program always gave them.
    static constexpr uint32_t kShortStopMs = 400;
    static constexpr uint32_t kLongStopMs = 50000;
    // Every wait of a thread ends with the program's end (its stop event, the
    // ending event a box of a thread is abandoned on, the link closed): the
    // joins after the modal loop take no longer than this.
    static constexpr uint32_t kTeardownMs = 4000;

private:
    void keepMemoryOpenThread(platform::Event& stop);
    void resultMessageThread(platform::Event& stop);
    void showExitNotice();
    void stopThread(platform::Thread& t, uint32_t ms);
    bool onWindowThread() const { return std::this_thread::get_id() == m_windowThread; }
    // The stops of worker, schedule, listener and keeper with their waits
    // (waits only on the window's thread).
    void stopAll();
    // Sets the stop events of schedule, listener and keeper.
    void requestStops();

    ITrayIcon& m_tray;
    IMessageBoxes& m_boxes;
    IWindowHost& m_host;
    EngineFactory m_engineFactory;
    TextLookup m_text;
    std::unique_ptr<IBackupEngine> m_engine;

    ResultQueue m_results;
    platform::Event m_cancelEvent{false, false};
    // Set once the program ends: a box a thread shows closes, and the thread goes on.
    platform::Event m_ending{true, false};
    std::atomic<bool> m_exitRequested{false};
    std::atomic<bool> m_exitPending{false};
    std::atomic<bool> m_exitNoticeShown{false};
    std::atomic<int> m_exitNoticesShown{0};
    std::atomic<int> m_currentModel{0};
    std::atomic<bool> m_statusMutexCreated{false};
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_refused{false};
    std::atomic<bool> m_trayShown{false};
    std::thread::id m_windowThread;

    // In the order they are started.
    platform::Thread m_keepMemoryOpen;
    platform::Thread m_worker;
    platform::Thread m_schedule;
    platform::Thread m_resultMessages;
    platform::Thread m_listenForDisconnect;
    std::mutex m_teardownLock;
};

}  // namespace tressavel
