#include "schedbackup/app/quenbrook.h"

#include "schedbackup/text/language_start.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace tressavel {

ITrayIcon::~ITrayIcon() = default;
IMessageBoxes::~IMessageBoxes() = default;
IWindowHost::~IWindowHost() = default;
IBackupEngine::~IBackupEngine() = default;

void ResultQueue::Push(int code) {
    std::lock_guard lk(m_mutex);
    m_codes.push_back(code);
}

std::optional<int> ResultQueue::Pop() {
    std::lock_guard lk(m_mutex);
    if (m_codes.empty()) return std::nullopt;
    const int code = m_codes.front();
    m_codes.pop_front();
    return code;
}

size_t ResultQueue::Size() const {
    std::lock_guard lk(m_mutex);
    return m_codes.size();
}

Quenbrook::Quenbrook(ITrayIcon& tray, IMessageBoxes& boxes, IWindowHost& host, EngineFactory engine, TextLookup text)
    : m_tray(tray),
      m_boxes(boxes),
      m_host(host),
      m_engineFactory(std::move(engine)),
      m_text(std::move(text)),
      m_windowThread(std::this_thread::get_id()) {}

Quenbrook::~Quenbrook() {
    if (Teardown()) return;
    // A thread that did not end still uses this object and its engine, and
    // there is no forced end of a thread: the process ends here, unfreed.
    std::fprintf(stderr, "tressavel: a thread did not end in time; the program ends without it\n");
    std::_Exit(1);
}

std::string Quenbrook::Text(const std::string& key) const {
    return Text(kGlobalsSection, key);
}

std::string Quenbrook::Text(const std::string& section, const std::string& key) const {
    return m_text ? m_text(section, key) : GetSectionText(section, key);
}

void Quenbrook::ShowMessage(const std::string& text) {
    // Shown by the schedule thread as well: the program's end does not wait
    // for the user to close it.
    m_boxes.Show(text, kProgramName, &m_ending);
}

bool Quenbrook::OnInitDialog(const std::function<bool()>& coreStart) {
    m_windowThread = std::this_thread::get_id();
    m_exitRequested = false;
    m_ending.reset();
    if (m_engineFactory) m_engine = m_engineFactory(*this);
    if (m_engine) {
        m_engine->WriteStartStatus();
        m_statusMutexCreated = true;
        if (const std::string refusal = m_engine->StatusLockRefusal(); !refusal.empty()) {
            // A backup that took the unit without asking could cut off a
            // console's work: the program says why and ends. The box goes
            // with an end signal as the program's other boxes do.
            std::fprintf(stderr, "tressavel: %s\n", refusal.c_str());
            ShowMessage(refusal);
            m_ended = true;
            m_refused = true;
            m_host.EndDialog();
            return false;
        }
    }
    if (coreStart && !coreStart()) {
        // Nothing else exists yet: the program ends without a word.
        m_ended = true;
        m_host.EndDialog();
        return false;
    }
    m_trayShown = m_tray.Create(kProgramName);

    m_keepMemoryOpen.start([this](platform::Event& stop) { keepMemoryOpenThread(stop); });
    if (m_engine) {
        m_worker.start([this](platform::Event& stop) { m_engine->BackupWorkerThread(stop); });
        m_schedule.start([this](platform::Event& stop) { m_engine->ScheduleThread(stop); });
    }
    m_resultMessages.start([this](platform::Event& stop) { resultMessageThread(stop); });
    if (m_engine)
        m_listenForDisconnect.start([this](platform::Event& stop) { m_engine->ListenForDisconnectThread(stop); });
    return true;
}

void Quenbrook::keepMemoryOpenThread(platform::Event& stop) {
    while (!stop.wait(1000)) {
        if (!m_statusMutexCreated.load() && m_engine) {
            m_engine->EnsureStatusMutex();
            m_statusMutexCreated = true;
        }
    }
}

void Quenbrook::resultMessageThread(platform::Event& stop) {
    // One box at a time; codes that arrive meanwhile wait their turn.
    while (!stop.isSet()) {
        if (const auto code = m_results.Pop()) {
            if (const auto key = ResultMessageKey(*code, ExitRequested()))
                m_boxes.Show(Text(*key), Text(kResultCaptionKey), &stop);
        }
        if (stop.wait(1000)) break;
    }
}

void Quenbrook::OnCancelBackup() {
    m_cancelEvent.set();
    if (m_engine) m_engine->CancelBackup();
    m_tray.SetBackupRunning(false);
}

void Quenbrook::requestStops() {
    m_ending.set();
    m_schedule.requestStop();
    if (m_engine) m_engine->StopSchedules();
    m_listenForDisconnect.requestStop();
    m_keepMemoryOpen.requestStop();
}

void Quenbrook::showExitNotice() {
    m_exitNoticesShown.fetch_add(1);
    m_boxes.Show(ExitNoticeText(Text(kExitNoticeTextKey), m_currentModel.load()), Text(kExitNoticeCaptionKey), nullptr);
}

void Quenbrook::stopThread(platform::Thread& t, uint32_t ms) {
    t.requestStop();
    // Only the window's thread joins; a thread that has not ended in time is
    // joined by Teardown once the modal loop is over.
    if (onWindowThread()) t.join(ms);
}

void Quenbrook::OnExitCommand() {
    m_exitRequested = true;
    if (m_engine) m_engine->OnExitRequested();
    const bool wasRunning = m_tray.BackupRunning();

    if (m_engine && m_engine->AwaitingItemReply()) {
        // The unit is about to answer a make-backup command: the worker
        // finishes the exit once the answer (or its time-out) is in.
        m_cancelEvent.set();
        m_exitPending = true;
        m_engine->SetExitPending([this]() { OnExitCommand(); });
        if (wasRunning && !m_exitNoticeShown.load()) {
            showExitNotice();
            m_engine->WriteExitHistoryEntry();
            m_exitNoticeShown = true;
        }
        DeleteRunValue();
        m_engine->ResetStatus();
        return;
    }

    m_tray.RemoveIcon();
    if (m_engine) {
        m_engine->Disconnect();
        m_engine->ResetStatus();
    }
    m_tray.RemoveIcon();
    requestStops();
    stopThread(m_resultMessages, kShortStopMs);
    m_ended = true;
    m_host.EndDialog();
    if (!onWindowThread()) {
        // The worker's own call: it ends here; the window's thread joins
        // every thread once the modal loop is over.
        m_worker.requestStop();
        return;
    }
    stopThread(m_worker, kShortStopMs);
    stopThread(m_schedule, kLongStopMs);
    stopThread(m_listenForDisconnect, kLongStopMs);
    stopThread(m_keepMemoryOpen, kLongStopMs);
    DeleteRunValue();
    if (wasRunning) showExitNotice();
}

void Quenbrook::OnEndSession() {
    m_exitRequested = true;
    if (m_engine) m_engine->OnExitRequested();
    // A backup being received ends as cancelled, and the link goes.
    m_cancelEvent.set();
    if (m_engine) m_engine->CancelBackup();
    m_tray.RemoveIcon();
    if (m_engine) {
        m_engine->Disconnect();
        m_engine->ResetStatus();
    }
    requestStops();
    stopThread(m_resultMessages, kShortStopMs);
    m_ended = true;
    m_host.EndDialog();
    stopAll();
}

void Quenbrook::ShutdownScheduler() {
    if (m_engine) m_engine->ResetStatus();
    m_tray.RemoveIcon();
    stopThread(m_resultMessages, kShortStopMs);
    m_ended = true;
    m_host.EndDialog();
    requestStops();
    stopAll();
}

void Quenbrook::EndFromScheduleThread() {
    if (m_engine) m_engine->ResetStatus();
    m_tray.RemoveIcon();
    requestStops();
    stopThread(m_resultMessages, kShortStopMs);
    m_ended = true;
    m_host.EndDialog();
    stopAll();
}

void Quenbrook::stopAll() {
    stopThread(m_worker, kShortStopMs);
    stopThread(m_schedule, kLongStopMs);
    stopThread(m_listenForDisconnect, kLongStopMs);
    stopThread(m_keepMemoryOpen, kLongStopMs);
}

bool Quenbrook::Teardown(uint32_t ms) {
    std::lock_guard lk(m_teardownLock);
    m_resultMessages.requestStop();
    m_worker.requestStop();
    requestStops();
    bool late = false;
    for (platform::Thread* t : {&m_resultMessages, &m_worker, &m_schedule, &m_listenForDisconnect, &m_keepMemoryOpen})
        late = late || t->running();
    // A worker still in a transfer is unblocked by ending the connection.
    if (late && m_engine) m_engine->Disconnect();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (platform::Thread* t :
         {&m_resultMessages, &m_worker, &m_schedule, &m_listenForDisconnect, &m_keepMemoryOpen}) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (!t->join(static_cast<uint32_t>(std::max<int64_t>(0, left.count())))) return false;
    }
    m_engine.reset();
    return true;
}

bool Quenbrook::ThreadsRunning() const {
    for (const platform::Thread* t :
         {&m_resultMessages, &m_worker, &m_schedule, &m_listenForDisconnect, &m_keepMemoryOpen})
        if (t->running()) return true;
    return false;
}

}  // namespace tressavel
