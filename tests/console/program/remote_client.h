// The test's end of the console's remote control (RADURAD_CONTROL_FD): one
// line asked, one line answered.
#pragma once

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace consoletest {

constexpr int kControlWaitMs = 30000;

// The console's answers over its remote control.
class Control {
public:
    ~Control() {
        if (m_fd >= 0) ::close(m_fd);
        if (m_child >= 0) ::close(m_child);
    }
    // The end the console gets; -1 when no pair could be made.
    int open() {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return -1;
        m_fd = fds[0];
        m_child = fds[1];
        return m_child;
    }
    // The child has its copy now.
    void handedOver() {
        ::close(m_child);
        m_child = -1;
    }
    std::string ask(const std::string& line) {
        const std::string out = line + "\n";
        if (::write(m_fd, out.data(), out.size()) != static_cast<ssize_t>(out.size())) return "error write";
        std::string reply;
        char c;
        while (::read(m_fd, &c, 1) == 1) {
            if (c == '\n') return reply;
            reply += c;
        }
        return "error closed";
    }
    std::map<std::string, std::string> state() {
        std::istringstream in(ask("state"));
        std::map<std::string, std::string> out;
        std::string key, value;
        while (in >> key >> value) out[key] = value;
        return out;
    }
    // Polls until pred holds; false after kControlWaitMs.
    template <class Pred>
    bool waitFor(Pred pred, int ms = kControlWaitMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Polls until the answer to `line` is `want`.
    bool waitFor(const std::string& line, const std::string& want) {
        return waitFor([&] { return ask(line) == want; });
    }
    bool waitForBox(std::string& text) {
        return waitFor([&] {
            text = ask("box");
            return text != "-";
        });
    }
    bool waitForState(const std::string& key, const std::string& value) {
        if (waitFor([&] { return state()[key] == value; })) return true;
        ADD_FAILURE() << "waited for " << key << " " << value << "; now: " << ask("state") << "; box: " << ask("box");
        return false;
    }

private:
    int m_fd = -1;
    int m_child = -1;
};

}  // namespace consoletest
