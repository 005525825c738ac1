#include "schedbackup/engine/status_files.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/sync.h"

#include <chrono>
#include <thread>

namespace tressavel {

namespace {

constexpr uint32_t kLockStepMs = 2000;
// A status file is a few words; anything much larger is not one.
constexpr size_t kMaxStatusFile = 4096;

// Holds the status lock for one read-change-write.
class Held {
public:
    Held(StatusFiles& files, const StatusFiles::StopTest& stop) : m_files(files), m_held(files.Lock(stop)) {}
    ~Held() {
        if (m_held) m_files.Unlock();
    }
    explicit operator bool() const { return m_held; }

private:
    StatusFiles& m_files;
    bool m_held;
};

}  // namespace

StatusFiles::StatusFiles(const DataFolder& folder)
    : m_mutex(std::make_unique<platform::NamedMutex>(kStatusMutexName)),
      m_consolePath(folder.Path(kConsoleStatusFile)),
      m_schedulerPath(folder.Path(kSchedulerStatusFile)) {}

StatusFiles::~StatusFiles() = default;

bool StatusFiles::Lock(const StopTest& stop) {
    for (;;) {
        if (m_mutex->lock(kLockStepMs)) {
            m_lockProblem.clear();
            return true;
        }
        // A lock file that cannot be opened or locked never becomes free:
        // refused at once, with the file and the reason for the caller to say.
        if (const int error = m_mutex->lockError()) {
            m_lockProblem = m_mutex->filePath() + ": " + platform::readFailureText(error);
            return false;
        }
        if (stop && stop()) return false;
    }
}

void StatusFiles::Unlock() {
    m_mutex->unlock();
}

bool StatusFiles::Read(const std::string& path, int32_t* words, size_t count) {
    std::vector<uint8_t> bytes;
    // A missing or short file leaves the block as it was.
    if (!platform::fileExists(path) || !platform::readFile(path, bytes, kMaxStatusFile) || bytes.size() < count * 4)
        return false;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = bytes.data() + i * 4;
        words[i] =
            static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
    }
    return true;
}

bool StatusFiles::Write(const std::string& path, const int32_t* words, size_t count) {
    std::vector<uint8_t> bytes(count * 4);
    for (size_t i = 0; i < count; ++i)
        for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<uint8_t>(static_cast<uint32_t>(words[i]) >> (8 * b));
    const std::string folder = path.substr(0, path.rfind('/'));
    platform::makeDirs(folder, 0700);
    // Replaced whole by rename, so a reader sees the old words or the new
    // ones. The words only say what the console and the service do now
    // (after a crash of the system neither runs), so the write does not wait
    // for the disk: each change of the console's state would otherwise hold
    // its window that long.
    return platform::writeFileAtomic(path, bytes, 0600, nullptr, platform::FlushToDisk::No);
}

bool StatusFiles::ReadConsole() {
    return Read(m_consolePath, m_console.words.data(), ConsoleStatusBlock::kWords);
}

bool StatusFiles::WriteConsole() {
    // The console's file is the console's: written only when it exists.
    if (!platform::fileExists(m_consolePath)) return false;
    return Write(m_consolePath, m_console.words.data(), ConsoleStatusBlock::kWords);
}

bool StatusFiles::ReadScheduler() {
    return Read(m_schedulerPath, m_scheduler.words.data(), SchedulerStatusBlock::kWords);
}

bool StatusFiles::WriteScheduler() {
    return Write(m_schedulerPath, m_scheduler.words.data(), SchedulerStatusBlock::kWords);
}

bool StatusFiles::Start() {
    // One wait of 2000 ms: a lock held longer leaves the file as it was.
    m_lockProblem.clear();
    if (!m_mutex->lock(kLockStepMs)) {
        if (const int error = m_mutex->lockError())
            m_lockProblem = m_mutex->filePath() + ": " + platform::readFailureText(error);
        return false;
    }
    m_scheduler.words = {1, 0, 0, 0, 0};
    const bool written = WriteScheduler();
    Unlock();
    return written;
}

int32_t StatusFiles::RequestUnit(const StopTest& stop, uint32_t pollMs) {
    using W = ConsoleStatusBlock;
    {
        Held held(*this, stop);
        if (!held) return 0;
        ReadConsole();
        ReadScheduler();
        if (m_console.words[W::kRunning] != 0 && m_console.words[W::kConnected] != 0) {
            m_scheduler.words[SchedulerStatusBlock::kRequest1] = 1;
            m_scheduler.words[SchedulerStatusBlock::kRequest2] = 1;
            WriteScheduler();
        }
        ReadConsole();
    }
    while (m_console.words[W::kAnswer] >= 0 && m_console.words[W::kRunning] == 1 &&
           m_console.words[W::kConnected] == 1) {
        if (stop && stop()) return 0;
        {
            Held held(*this, stop);
            if (!held) return 0;
            ReadConsole();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
    return m_console.words[W::kAnswer];
}

void StatusFiles::ClearRefusal() {
    Held held(*this, {});
    if (!held) return;
    ReadConsole();
    m_console.words[ConsoleStatusBlock::kAbort1] = 0;
    m_console.words[ConsoleStatusBlock::kAnswer] = 0;
    WriteConsole();
}

void StatusFiles::SetBackupActive(bool active) {
    Held held(*this, {});
    if (!held) return;
    ReadScheduler();
    m_scheduler.words[SchedulerStatusBlock::kBackupActive] = active ? 1 : 0;
    WriteScheduler();
}

bool StatusFiles::TakeReloadRequest() {
    Held held(*this, {});
    if (!held) return false;
    ReadConsole();
    if (m_console.words[ConsoleStatusBlock::kReload] != 1) return false;
    m_console.words[ConsoleStatusBlock::kReload] = 0;
    WriteConsole();
    return true;
}

bool StatusFiles::TakeAbortRequest() {
    Held held(*this, {});
    if (!held) return false;
    ReadConsole();
    if (m_console.words[ConsoleStatusBlock::kAbort2] != 1 || m_console.words[ConsoleStatusBlock::kAbort1] != 1)
        return false;
    m_console.words[ConsoleStatusBlock::kAbort1] = 0;
    m_console.words[ConsoleStatusBlock::kAbort2] = 0;
    WriteConsole();
    return true;
}

void StatusFiles::Reset(const StopTest& stop) {
    Held held(*this, stop);
    if (!held) return;
    ReadScheduler();
    for (int w : {0, 2, 3, 1}) m_scheduler.words[static_cast<size_t>(w)] = 0;
    WriteScheduler();
    ReadConsole();
    for (int w : {4, 5, 1, 6}) m_console.words[static_cast<size_t>(w)] = 0;
    WriteConsole();
}

// ---------------------------------------------------------------- console side

ConsoleStatusSide::ConsoleStatusSide(const DataFolder& folder) : m_files(folder) {}

bool ConsoleStatusSide::Announce(bool running, bool connected) {
    Held held(m_files, {});
    if (!held) return false;
    m_files.Console().words = {running ? 1 : 0, 0, connected ? 1 : 0, 0, 0, 0, 0};
    // The console creates its file; the program only rewrites it.
    const std::string& path = m_files.ConsolePath();
    platform::makeDirs(path.substr(0, path.rfind('/')), 0700);
    if (!platform::fileExists(path)) {
        const std::vector<uint8_t> zero(ConsoleStatusBlock::kWords * 4, 0);
        if (!platform::writeFileAtomic(path, std::span<const uint8_t>(zero), 0600)) return false;
    }
    return m_files.WriteConsole();
}

void ConsoleStatusSide::SetConnected(bool connected) {
    Held held(m_files, {});
    if (!held) return;
    m_files.ReadConsole();
    m_files.Console().words[ConsoleStatusBlock::kConnected] = connected ? 1 : 0;
    // A new hold of the unit: an answer given before it does not count.
    if (connected) m_files.Console().words[ConsoleStatusBlock::kAnswer] = 0;
    m_files.WriteConsole();
}

void ConsoleStatusSide::AnswerRequest(bool refuse) {
    Held held(m_files, {});
    if (!held) return;
    m_files.ReadConsole();
    m_files.Console().words[ConsoleStatusBlock::kAnswer] = refuse ? kConsoleRefuses : kConsoleHandsOver;
    m_files.WriteConsole();
    // The request is taken: the next one is a new request.
    m_files.ReadScheduler();
    m_files.Scheduler().words[SchedulerStatusBlock::kRequest1] = 0;
    m_files.Scheduler().words[SchedulerStatusBlock::kRequest2] = 0;
    m_files.WriteScheduler();
}

void ConsoleStatusSide::End() {
    Held held(m_files, {});
    if (!held) return;
    if (!m_files.ReadConsole()) return;
    auto& w = m_files.Console().words;
    w[ConsoleStatusBlock::kRunning] = 0;
    w[ConsoleStatusBlock::kConnected] = 0;
    w[ConsoleStatusBlock::kAnswer] = 0;
    m_files.WriteConsole();
}

bool ConsoleStatusSide::UnitRequested() {
    Held held(m_files, {});
    if (!held) return false;
    m_files.ReadScheduler();
    const auto& w = m_files.Scheduler().words;
    return w[SchedulerStatusBlock::kRequest1] == 1 && w[SchedulerStatusBlock::kRequest2] == 1;
}

void ConsoleStatusSide::Answer(bool refuse) {
    Held held(m_files, {});
    if (!held) return;
    m_files.ReadConsole();
    m_files.Console().words[ConsoleStatusBlock::kAnswer] = refuse ? kConsoleRefuses : kConsoleHandsOver;
    m_files.WriteConsole();
}

void ConsoleStatusSide::RequestAbort() {
    Held held(m_files, {});
    if (!held) return;
    m_files.ReadConsole();
    m_files.Console().words[ConsoleStatusBlock::kAbort1] = 1;
    m_files.Console().words[ConsoleStatusBlock::kAbort2] = 1;
    m_files.WriteConsole();
}

void ConsoleStatusSide::RequestReload() {
    Held held(m_files, {});
    if (!held) return;
    m_files.ReadConsole();
    m_files.Console().words[ConsoleStatusBlock::kReload] = 1;
    m_files.WriteConsole();
}

SchedulerStatusBlock ConsoleStatusSide::ProgramState() {
    Held held(m_files, {});
    if (!held) return {};
    m_files.ReadScheduler();
    return m_files.Scheduler();
}

ConsoleStatusBlock ConsoleStatusSide::ConsoleState() {
    Held held(m_files, {});
    if (!held) return {};
    m_files.ReadConsole();
    return m_files.Console();
}

}  // namespace tressavel
