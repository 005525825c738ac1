/*
 * Dials modem connections behind one Dialer interface, with an in-process loopback and a version
 * that runs pppd. Dial checks the request, records the call under a new id and returns; the
 * outcome arrives later through the notify callback on another thread. LoopbackDialer queues its
 * outcomes for one worker thread, while PppDialer gives each call a monitor thread that reads
 * pppd's log and reaps it. A finished or failed call stays recorded until HangUp is called with
 * its id. Callbacks are made with no dialer lock held, so they may ask for the projection.
 */
#include "platform/ras/ras.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/wipe.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace platform::ras {

namespace {

std::mutex g_dialerLock;
std::shared_ptr<Dialer> g_dialer;

}  // namespace

void SetDialer(std::shared_ptr<Dialer> dialer) {
    std::lock_guard<std::mutex> lock(g_dialerLock);
    g_dialer = std::move(dialer);
}

// The pppd dialer is made on first use, and again after SetDialer was given null. The returned
// pointer keeps its dialer alive even if SetDialer replaces it meanwhile.
std::shared_ptr<Dialer> GetDialer() {
    std::lock_guard<std::mutex> lock(g_dialerLock);
    if (!g_dialer) g_dialer = std::make_shared<PppDialer>();
    return g_dialer;
}

bool IsDialableNumber(const std::string& number) {
    if (number.empty() || number.size() > 64) return false;
    return std::all_of(number.begin(), number.end(), [](char c) {
        // strchr also finds the terminating zero of its list, so '\0' has to be ruled out first.
        // "9,123" passes; "9;123" does not.
        return (c >= '0' && c <= '9') || (c != '\0' && std::strchr("*#,+PTWptw!@ ", c) != nullptr);
    });
}

// An empty command passes and means that no init string is sent. The caret is barred with the
// quotes because chat reads it as the start of a control character.
bool IsSafeModemCommand(const std::string& command) {
    if (command.size() > 128) return false;
    return std::all_of(command.begin(), command.end(),
                       [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\'' && c != '\\' && c != '^'; });
}

std::string BuildChatScript(const DialRequest& request) {
    // The last guard: the number and the init string stand in quotes, where
    // a quote, a backslash or a line break would end them or add lines.
    if (!IsDialableNumber(request.phoneNumber) || !IsSafeModemCommand(request.initString)) return {};
    std::string s;
    // chat gives up as soon as the modem answers with one of these, without waiting for the
    // time-out.
    for (const char* abort : {"NO CARRIER", "BUSY", "NO DIALTONE", "NO ANSWER", "ERROR"})
        s += std::string("ABORT \"") + abort + "\"\n";
    s += "TIMEOUT 60\n";
    // The empty expect string sends ATZ at once. Each later line first waits for the reply to the
    // one before: with init string "AT&F" and number "123" the order is ATZ, OK, AT&F, OK, ATD123.
    s += "\"\" \"ATZ\"\n";
    if (!request.initString.empty()) s += "OK \"" + request.initString + "\"\n";
    s += "OK \"ATD" + request.phoneNumber + "\"\n";
    s += "CONNECT \"\"\n";
    return s;
}

// ---------------------------------------------------------------- loopback

LoopbackDialer::LoopbackDialer() {
    m_devices.push_back({"Loopback modem", "modem", "loopback"});
    m_thread = std::thread([this] { worker(); });
}

LoopbackDialer::~LoopbackDialer() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Set under the lock, so the worker cannot test the condition, miss the change and then
        // sleep through the wake-up.
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

// Runs the queued outcomes in order. On stop it returns without running what is still queued, so
// the destructor brings no late callbacks.
void LoopbackDialer::worker() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_pending.empty(); });
        if (m_stop) return;
        auto work = std::move(m_pending);
        // A moved-from container has no promised content, so it is emptied explicitly.
        m_pending.clear();
        // The queued work takes m_lock itself and calls notify, so the lock must be free here or
        // the worker would block on itself.
        lock.unlock();
        for (auto& w : work) w();
        lock.lock();
    }
}

void LoopbackDialer::SetServerAddress(std::string address) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_serverAddress = std::move(address);
}

void LoopbackDialer::SetDevices(std::vector<DeviceInfo> devices) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_devices = std::move(devices);
}

// The copy holds the last accepted request with its password wiped; a refused one leaves it as it
// was.
DialRequest LoopbackDialer::LastRequest() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_last;
}

ConnectionId LoopbackDialer::LastId() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_next - 1;
}

size_t LoopbackDialer::OpenConnections() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_links.size();
}

// Records the link and queues the outcome under a single hold of m_lock. The worker needs that
// lock to fetch the work, so *id is set before any callback for it can run.
int LoopbackDialer::Dial(const DialRequest& request, Notify notify, ConnectionId* id) {
    if (!id || !notify) return kBadRequest;
    *id = 0;
    if (!IsDialableNumber(request.phoneNumber) || !IsSafeModemCommand(request.initString)) return kBadRequest;
    std::lock_guard<std::mutex> lock(m_lock);
    const ConnectionId cid = m_next++;
    // Id 0 is what a refused Dial leaves in *id, so the counter skips it when it wraps.
    if (m_next == 0) m_next = 1;
    m_last = request;
    platform::WipeSecret(m_last.password);
    m_links[cid] = Link{notify, false};
    *id = cid;
    switch (m_mode.load()) {
        case Mode::Answer:
            m_pending.push_back([this, cid] {
                Notify n;
                {
                    std::lock_guard<std::mutex> l(m_lock);
                    auto it = m_links.find(cid);
                    // HangUp may have removed the link since the work was queued; then nothing is
                    // reported.
                    if (it == m_links.end()) return;
                    it->second.connected = true;
                    // The callback is copied out so that it can be called after the lock is
                    // released, even if the link is erased by then.
                    n = it->second.notify;
                }
                n(cid, DialState::Connected, kOk);
            });
            break;
        // The link is not marked connected and stays in m_links after the failure, until HangUp
        // erases it.
        case Mode::Busy:
            m_pending.push_back([this, cid] {
                Notify n;
                {
                    std::lock_guard<std::mutex> l(m_lock);
                    auto it = m_links.find(cid);
                    if (it == m_links.end()) return;
                    n = it->second.notify;
                }
                n(cid, DialState::Failed, kLineBusy);
            });
            break;
        // Nothing is queued, so the call stays open without a callback until HangUp.
        case Mode::NoAnswer:
            break;
    }
    m_wake.notify_all();
    return kOk;
}

// Plays a line lost from the far side. The connected flag is cleared by the worker, just before it
// reports, so GetProjection may still succeed right after this returns true.
bool LoopbackDialer::DropLink(ConnectionId id) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_links.find(id);
    if (it == m_links.end() || !it->second.connected) return false;
    m_pending.push_back([this, id] {
        Notify n;
        {
            std::lock_guard<std::mutex> l(m_lock);
            auto found = m_links.find(id);
            if (found == m_links.end()) return;
            found->second.connected = false;
            n = found->second.notify;
        }
        n(id, DialState::Disconnected, kOk);
    });
    m_wake.notify_all();
    return true;
}

int LoopbackDialer::GetProjection(ConnectionId id, Projection& out) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_links.find(id);
    if (it == m_links.end() || !it->second.connected) return kNoSuchConnection;
    out.localAddress = "127.0.0.1";
    out.serverAddress = m_serverAddress;
    return kOk;
}

int LoopbackDialer::HangUp(ConnectionId id) {
    std::lock_guard<std::mutex> lock(m_lock);
    // Erasing the link is also what cancels its queued outcomes, since each looks its id up again.
    return m_links.erase(id) ? kOk : kNoSuchConnection;
}

std::vector<DeviceInfo> LoopbackDialer::EnumDevices() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_devices;
}

// ---------------------------------------------------------------- pppd

struct PppDialer::Call {
    ConnectionId id = 0;
    Notify notify;
    pid_t pid = -1;
    int output = -1;  // pppd's log (its stdout)
    // Path of the temporary chat script, removed once the link is up or pppd has ended.
    std::string script;
    std::thread thread;
    // Guards the flags and the projection below, which the monitor thread shares with
    // GetProjection and HangUp. The members above are set in Dial before the monitor starts.
    std::mutex lock;
    // Signalled once ended is set; HangUp waits on it.
    std::condition_variable changed;
    bool connected = false;
    // Set by HangUp to keep the monitor from reporting anything further.
    bool hungUp = false;
    bool ended = false;  // reaped
    bool failedScript = false;
    Projection projection;
};

PppDialer::PppDialer(std::string pppd, std::string chat, std::string deviceDir, std::string sysDir)
    : m_pppd(std::move(pppd)), m_chat(std::move(chat)), m_deviceDir(std::move(deviceDir)), m_sysDir(std::move(sysDir)) {}

PppDialer::~PppDialer() {
    std::vector<ConnectionId> ids;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The ids are copied first because HangUp takes m_lock and erases from m_calls, which
        // would upset this loop.
        for (auto& [id, call] : m_calls) ids.push_back(id);
    }
    for (ConnectionId id : ids) HangUp(id);
}

namespace {

// The path goes between single quotes in pppd's connect command, which a shell runs; a single
// quote in it would end the quoting.
bool quotable(const std::string& path) {
    return !path.empty() && path.find('\'') == std::string::npos;
}

// "remote IP address 10.0.0.2" -> "10.0.0.2"
bool addressAfter(const std::string& line, const char* label, std::string& out) {
    const size_t at = line.find(label);
    if (at == std::string::npos) return false;
    size_t p = at + std::strlen(label);
    while (p < line.size() && line[p] == ' ') ++p;
    size_t e = p;
    while (e < line.size() && (std::isdigit(static_cast<unsigned char>(line[e])) || line[e] == '.')) ++e;
    // out is left alone when no address follows the label, so lines that don't match keep an
    // address found earlier.
    if (e == p) return false;
    out = line.substr(p, e - p);
    return true;
}

}  // namespace

// Writes the chat script, sets up the pipes, spawns pppd and hands the call to a monitor thread.
// Each failure on the way closes the pipes opened so far and removes the script.
int PppDialer::Dial(const DialRequest& request, Notify notify, ConnectionId* id) {
    if (!id || !notify) return kBadRequest;
    *id = 0;
    // The device must be a bare name, since it is joined to m_deviceDir. A leading '-' is refused
    // because the user name becomes an argument of its own.
    if (!IsDialableNumber(request.phoneNumber) || !IsSafeModemCommand(request.initString) || request.device.empty() ||
        request.device.find('/') != std::string::npos || request.device[0] == '-' ||
        (!request.user.empty() && request.user[0] == '-'))
        return kBadRequest;
    if (!quotable(m_chat)) return kCannotStart;

    auto call = std::make_shared<Call>();
    call->notify = std::move(notify);
    call->script = makeTempFile(runtimeDir(), "chat-");  // mode 0600
    if (call->script.empty() || !quotable(call->script)) return kCannotStart;
    const std::string chat = BuildChatScript(request);
    if (chat.empty() || !writeFileAtomic(call->script, chat, 0600)) {
        removeFile(call->script);
        return chat.empty() ? kBadRequest : kCannotStart;
    }

    int out[2] = {-1, -1};
    int secret[2] = {-1, -1};
    // Descriptors closed earlier are set to -1, so this never closes a number that may since
    // belong to something else.
    auto closeAll = [&] {
        for (int fd : {out[0], out[1], secret[0], secret[1]})
            if (fd >= 0) ::close(fd);
    };
    // Close-on-exec keeps the pipe ends out of other children started meanwhile. A stray copy of
    // out's write end would keep the monitor from seeing the end of the log.
    if (::pipe2(out, O_CLOEXEC) != 0 || (!request.password.empty() && ::pipe2(secret, O_CLOEXEC) != 0)) {
        closeAll();
        removeFile(call->script);
        return kCannotStart;
    }

    // "nodetach" keeps pppd as our direct child, so the spawned pid stays the one to signal and
    // reap. "logfd 1" sends its log to the stdout pipe that monitor reads.
    std::vector<std::string> args = {m_pppd,
                                     joinPath(m_deviceDir, request.device),
                                     std::to_string(request.baud),
                                     "nodetach",
                                     "logfd",
                                     "1",
                                     "noauth",
                                     "lock",
                                     "crtscts",
                                     "noipdefault",
                                     "ipcp-accept-local",
                                     "ipcp-accept-remote",
                                     "nodefaultroute",
                                     "connect",
                                     "'" + m_chat + "' -v -f '" + call->script + "'"};
    if (!request.user.empty()) {
        args.push_back("user");
        args.push_back(request.user);
    }
    if (!request.password.empty()) {
        // The password travels through a pipe on descriptor 3, as arguments can be read in the
        // process list.
        args.insert(args.end(), {"plugin", "passwordfd.so", "passwordfd", "3"});
        const std::string& pw = request.password;
        // Written before pppd exists, so it has to fit in the pipe's buffer. Closing the write end
        // afterwards gives the plugin its end of file.
        if (::write(secret[1], pw.data(), pw.size()) != static_cast<ssize_t>(pw.size())) {
            closeAll();
            removeFile(call->script);
            return kCannotStart;
        }
        ::close(secret[1]);
        secret[1] = -1;
    }

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The duplicate on 3 is made without close-on-exec, so it survives into pppd while the
    // original closes.
    if (secret[0] >= 0) ::posix_spawn_file_actions_adddup2(&actions, secret[0], 3);
    std::vector<char*> argv;
    // These point into the strings of args, which must not change from here until the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, m_pppd.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // With the parent's write end closed, pppd and its children hold the last ones, and read
    // returns 0 when they are gone.
    out[1] = -1;
    if (secret[0] >= 0) {
        ::close(secret[0]);
        secret[0] = -1;
    }
    if (rc != 0) {
        closeAll();
        removeFile(call->script);
        return kCannotStart;
    }
    call->pid = pid;
    call->output = out[0];
    {
        std::lock_guard<std::mutex> lock(m_lock);
        call->id = m_next++;
        if (m_next == 0) m_next = 1;
        m_calls[call->id] = call;
    }
    *id = call->id;
    // The thread holds its own reference, so the call outlives its removal from m_calls. It starts
    // after *id is set, so the caller has the id before the first callback.
    call->thread = std::thread([this, call] { monitor(call); });
    return kOk;
}

// Reads pppd's log until it ends, reports the connection once, then reaps pppd and reports how the
// call finished. A call that was hung up gets no final report.
void PppDialer::monitor(std::shared_ptr<Call> call) {
    std::string pending;
    char buf[512];
    for (;;) {
        const ssize_t n = ::read(call->output, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buf, static_cast<size_t>(n));
        size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            bool nowConnected = false;
            {
                std::lock_guard<std::mutex> lock(call->lock);
                if (line.find("Connect script failed") != std::string::npos) call->failedScript = true;
                addressAfter(line, "local  IP address", call->projection.localAddress);
                // The remote address is the sign that the link is up. The connected test keeps a
                // repeated line from reporting it twice.
                if (addressAfter(line, "remote IP address", call->projection.serverAddress) && !call->connected &&
                    !call->hungUp) {
                    call->connected = true;
                    nowConnected = true;
                }
            }
            // Reported after the lock is released, because the callback may call GetProjection,
            // which takes the same lock.
            if (nowConnected) {
                removeFile(call->script);  // chat has run; the script is done with
                call->notify(call->id, DialState::Connected, kOk);
            }
        }
        // Only an unfinished line is left here; dropping it past 4096 bytes bounds the memory
        // used.
        if (pending.size() > 4096) pending.clear();
    }
    // Waits for the end without reaping: the child is reaped and marked
    // ended under the call's lock, the same lock under which HangUp signals
    // it, so a signal never reaches a process id the system has reused.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(call->pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {}
    int status = 0;
    ::close(call->output);
    removeFile(call->script);
    bool wasConnected, hungUp, failedScript;
    {
        std::lock_guard<std::mutex> lock(call->lock);
        // The child has already ended, so this returns at once and holds the lock only briefly.
        while (::waitpid(call->pid, &status, 0) < 0 && errno == EINTR) {}
        call->ended = true;
        wasConnected = call->connected;
        hungUp = call->hungUp;
        failedScript = call->failedScript;
        call->connected = false;
    }
    call->changed.notify_all();
    if (hungUp) return;
    if (wasConnected) {
        call->notify(call->id, DialState::Disconnected, kOk);
        return;
    }
    // A pppd killed by a signal has no exit code; -1 makes it count as a failed link unless the
    // log told of the connect script.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // pppd exits with 8 when the connect script failed.
    call->notify(call->id, DialState::Failed, failedScript || code == 8 ? kNoAnswer : kLinkFailed);
}

int PppDialer::GetProjection(ConnectionId id, Projection& out) {
    std::shared_ptr<Call> call;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_calls.find(id);
        if (it == m_calls.end()) return kNoSuchConnection;
        call = it->second;
    }
    // m_lock is released before the call's lock is taken. No method here holds both, so their
    // order cannot cause a deadlock.
    std::lock_guard<std::mutex> lock(call->lock);
    if (!call->connected) return kNoSuchConnection;
    out = call->projection;
    return kOk;
}

// Asks pppd to end with SIGTERM, allows it m_grace milliseconds, then uses SIGKILL. Taking the
// call out of the table first means that a second HangUp for the id finds nothing, and only one
// thread joins the monitor.
int PppDialer::HangUp(ConnectionId id) {
    std::shared_ptr<Call> call;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_calls.find(id);
        if (it == m_calls.end()) return kNoSuchConnection;
        call = it->second;
        m_calls.erase(it);
    }
    {
        std::unique_lock<std::mutex> lock(call->lock);
        call->hungUp = true;
        // The monitor reaps the child under this lock: while it is held and
        // the call has not ended, the id is still our child's.
        if (!call->ended) ::kill(call->pid, SIGTERM);
        if (!call->changed.wait_for(lock, std::chrono::milliseconds(m_grace), [&] { return call->ended; }))
            ::kill(call->pid, SIGKILL);  // the wait re-took the lock: still not reaped
    }
    // After the join no callback for this call can run any more. It also means that notify must
    // not hang up its own call, as the monitor would be joining itself.
    if (call->thread.joinable()) call->thread.join();
    removeFile(call->script);
    return kOk;
}

std::vector<DeviceInfo> PppDialer::EnumDevices() {
    std::vector<DeviceInfo> out;
    DIR* dir = ::opendir(m_deviceDir.c_str());
    if (!dir) return out;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        // USB nodes appear only while a device is plugged in, so the name is enough.
        bool modem = name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0;
        if (!modem && name.rfind("ttyS", 0) == 0) {
            // Every ttyS node exists whether or not a port is there; the
            // serial driver says which have a UART.
            std::vector<uint8_t> type;
            const std::string typeFile = joinPath(joinPath(joinPath(m_sysDir, "class/tty"), name), "type");
            if (readFile(typeFile, type, 16)) {
                const std::string digits(type.begin(), type.end());
                // A type of "4" lists the port and "0" leaves it out. Text without a number also
                // gives 0.
                modem = std::strtol(digits.c_str(), nullptr, 10) > 0;
            }
        }
        if (modem) out.push_back({name, "modem", joinPath(m_deviceDir, name)});
    }
    ::closedir(dir);
    // readdir promises no order; sorting keeps the list steady between calls. It is by text, so
    // ttyS10 comes before ttyS2.
    std::sort(out.begin(), out.end(), [](const DeviceInfo& a, const DeviceInfo& b) { return a.name < b.name; });
    return out;
}

}  // namespace platform::ras
