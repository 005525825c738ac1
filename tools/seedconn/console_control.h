// The driving end of the console's remote control (RADURAD_CONTROL_FD), for
// the programs that start the console and steer it: one line asked, one line
// answered. Every answer is waited for within a time limit, so a console that
// blocks fails its caller instead of hanging it.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace consolelaunch {

class ConsoleControl {
public:
    // waitMs: how long waitFor polls unless told otherwise.
    explicit ConsoleControl(int waitMs = 30000, int answerMs = 120000) : m_waitMs(waitMs), m_answerMs(answerMs) {}
    ConsoleControl(const ConsoleControl&) = delete;
    ConsoleControl& operator=(const ConsoleControl&) = delete;
    ~ConsoleControl() {
        if (m_fd >= 0) ::close(m_fd);
        if (m_child >= 0) ::close(m_child);
    }

    // The end the console gets (pass it in RADURAD_CONTROL_FD); -1 when no
    // pair could be made.
    int open() {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return -1;
        m_fd = fds[0];
        m_child = fds[1];
        return m_child;
    }
    // The console has its copy now.
    void handedOver() {
        if (m_child >= 0) ::close(m_child);
        m_child = -1;
    }

    // nullopt: no whole answer within timeoutMs, or the console ended.
    std::optional<std::string> askWithin(const std::string& line, int timeoutMs) {
        const std::string out = line + "\n";
        if (::send(m_fd, out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size()))
            return std::nullopt;
        std::string reply;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0) return std::nullopt;
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char c;
            if (::read(m_fd, &c, 1) != 1) return std::nullopt;
            if (c == '\n') return reply;
            reply += c;
        }
    }
    // The answer, or "error closed" when none came.
    std::string ask(const std::string& line) { return askWithin(line, m_answerMs).value_or("error closed"); }

    // Waits until the console closes its end of the channel, which it does
    // as its application ends (what it still writes is read past); false
    // when the time ran out first.
    bool waitClosed(int timeoutMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0) return false;
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char bytes[256];
            const ssize_t n = ::read(m_fd, bytes, sizeof bytes);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return true;
        }
    }

    // The "state" answer as keys and values.
    std::map<std::string, std::string> state() {
        std::istringstream in(ask("state"));
        std::map<std::string, std::string> out;
        std::string key, value;
        while (in >> key >> value) out[key] = value;
        return out;
    }
    std::string state(const std::string& key) {
        const std::map<std::string, std::string> all = state();
        const auto it = all.find(key);
        return it == all.end() ? std::string() : it->second;
    }

    // Polls until pred holds; false after ms (the default wait when -1).
    template <class Pred>
    bool waitFor(Pred pred, int ms = -1) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? m_waitMs : ms);
        while (std::chrono::steady_clock::now() < end) {
            if (onPoll) onPoll();
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Polls until the answer to `line` is `want`.
    bool waitFor(const std::string& line, const std::string& want) {
        return waitFor([&] { return ask(line) == want; });
    }
    // Polls until a message box shows; its text in `text`.
    bool waitForBox(std::string& text) {
        return waitFor([&] {
            text = ask("box");
            return text != "-";
        });
    }

    // Runs at each poll of waitFor (a caller reads a pipe there, say).
    std::function<void()> onPoll;

private:
    int m_fd = -1;
    int m_child = -1;
    int m_waitMs;
    int m_answerMs;
};

}  // namespace consolelaunch
