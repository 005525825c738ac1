// The local SMTP server (smtp_server.py, Debian's python3-aiosmtpd) run by a
// test on loopback, and the mails it received, parsed.
#pragma once

#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace mail_test {

// The first Python that has aiosmtpd; empty when none has.
inline const std::string& PythonWithAiosmtpd() {
    // The lambda runs once, on the first call, and the result is kept for the rest of the process,
    // so the probe costs its Python start only once. A Python module installed while the tests run
    // is not noticed.
    static const std::string found = [] {
        for (const char* py : {"/usr/bin/python3", "python3"}) {
            // Importing the module is the probe: Python exits with a nonzero code when the import
            // fails. The path is tried first, then whatever python3 the name leads to.
            const platform::ProcessResult r = platform::runProcess(py, {"-c", "import aiosmtpd"}, 20000);
            if (r.started && !r.timedOut && r.exitCode == 0) return std::string(py);
        }
        return std::string();
    }();
    return found;
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave only the helper. Use it directly in the test body, before a server is started.
#define SKIP_WITHOUT_AIOSMTPD()                                                                      \
    do {                                                                                             \
        if (mail_test::PythonWithAiosmtpd().empty())                                                 \
            GTEST_SKIP() << "python3-aiosmtpd is not installed (apt-get install python3-aiosmtpd); " \
                            "the SMTP tests need it";                                                \
    } while (0)

// Makes a new, uniquely named directory: mkdtemp overwrites the six X in place and creates it. An
// XDG_CACHE_HOME that is unset, empty or relative is passed over for /tmp.
inline std::string FreshDir(const std::string& what) {
    const char* base = std::getenv("XDG_CACHE_HOME");
    const std::string root = base && base[0] == '/' ? base : "/tmp";
    std::filesystem::create_directories(root);
    std::string dir = root + "/" + what + "-XXXXXX";
    EXPECT_NE(::mkdtemp(dir.data()), nullptr);
    return dir;
}

// A file that cannot be opened reads as an empty string, not as an error. logins() therefore gives
// "" when there is no logins file.
inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One mail as the server parsed it.
struct ReceivedMail {
    // A multimap, because a key such as "rcpt" comes once per recipient. Equal keys keep the order
    // in which they were added, so all() returns them in file order.
    std::multimap<std::string, std::string> fields;
    // "<missing>" keeps an absent key apart from a key with an empty value, so a test that expects
    // "" also demands that the server wrote the field.
    std::string one(const std::string& key) const {
        auto it = fields.find(key);
        return it == fields.end() ? std::string("<missing>") : it->second;
    }
    std::vector<std::string> all(const std::string& key) const {
        std::vector<std::string> out;
        auto [b, e] = fields.equal_range(key);
        for (auto it = b; it != e; ++it) out.push_back(it->second);
        return out;
    }
};

// Two digits make one byte: "4a6f" gives "Jo". A single digit left at the end is dropped, and
// std::stoi throws on a pair that does not start with a number.
inline std::string FromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

struct ServerOptions {
    // Tests fill these by position, as in {cert, key, user, password}, so the order of the members
    // must stay.
    std::string certFile, keyFile;  // both set: STARTTLS offered
    std::string user, password;     // user set: login required
    bool implicitTls = false;       // with the certificate: TLS from the first byte
};

// Owns one server process and talks to it through files in m_dir: the server's port, its logins
// and one numbered file per mail. start() must succeed before port(), address() or mail() mean
// anything.
class LocalSmtpServer {
public:
    ~LocalSmtpServer() { stop(); }

    // False (with a test failure) when the server did not come up.
    bool start(const ServerOptions& options) {
        m_dir = FreshDir("smtp");
        std::vector<std::string> args = {SMTP_SERVER_SCRIPT, "--dir", m_dir};
        if (!options.certFile.empty()) args.insert(args.end(), {"--cert", options.certFile, "--key", options.keyFile});
        if (!options.user.empty()) args.insert(args.end(), {"--user", options.user, "--password", options.password});
        if (options.implicitTls) args.push_back("--implicit-tls");
        if (!platform::startProcess(PythonWithAiosmtpd(), args, &m_pid)) {
            ADD_FAILURE() << "the SMTP server could not be started";
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            // The port file is the sign that the server is up, and its content is the port the
            // clients must use.
            if (std::filesystem::exists(m_dir + "/port")) {
                m_port = std::stoi(ReadAll(m_dir + "/port"));
                return true;
            }
            // A server that has already exited ends the wait at once instead of after the full 30
            // seconds.
            if (!platform::processAlive(m_pid)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // m_pid stays set here, so the destructor still ends a process that runs but never wrote
        // its port.
        ADD_FAILURE() << "the SMTP server did not start listening";
        return false;
    }

    // Asks with SIGTERM first and kills only after ten seconds. Resetting m_pid makes a second
    // call, such as the destructor's, do nothing, and the check for a positive value matters
    // because kill() takes -1 as every process it may signal.
    void stop() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            if (!platform::waitProcess(m_pid, 10000)) {
                ::kill(m_pid, SIGKILL);
                platform::waitProcess(m_pid, 5000);
            }
            m_pid = -1;
        }
    }

    int port() const { return m_port; }
    // The logins the server was given, one a line: "tls" or "clear".
    std::string logins() const { return ReadAll(m_dir + "/logins"); }
    std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }

    // The n-th mail received (from 1); waits for it a while.
    std::optional<ReceivedMail> mail(int n, int waitMs = 10000) const {
        const std::string path = m_dir + "/mail-" + std::to_string(n) + ".txt";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (!std::filesystem::exists(path)) {
            // The file is looked for before the clock is read, so even a wait of 0 checks once.
            // Tests that expect no mail pass a short wait, since they always sit through all of
            // it.
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ReceivedMail m;
        std::istringstream in(ReadAll(path));
        std::string line;
        while (std::getline(in, line)) {
            // Each line is a key, a tab and the value in hex, which lets a value hold line breaks,
            // tabs or NULs: "tls", a tab and "30" becomes the field tls with the value "0". Lines
            // without a tab are skipped.
            const size_t tab = line.find('\t');
            if (tab != std::string::npos) m.fields.emplace(line.substr(0, tab), FromHex(line.substr(tab + 1)));
        }
        return m;
    }

private:
    std::string m_dir;
    pid_t m_pid = -1;
    int m_port = 0;
};

// A self-signed certificate for 127.0.0.1 made with openssl.
inline bool MakeCertificate(const std::string& dir, std::string& cert, std::string& key) {
    cert = dir + "/cert.pem";
    key = dir + "/key.pem";
    const platform::ProcessResult r = platform::runProcess(
        "openssl",
        {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out",
         cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"},
        30000);
    return r.started && !r.timedOut && r.exitCode == 0;
}

}  // namespace mail_test
