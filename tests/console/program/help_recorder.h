// Records the help pages the console opens instead of starting a browser.
// The help folder holds the start page and the chapter files a test names
// (a page opens only when its file exists); it is removed at the end.
// There is one help folder beside the programs, and CTest runs cases as
// parallel processes: a recorder holds the help tests' lock file while it
// lives, so cases that use the folder take turns.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console/shell/app_commands.h"
#include "console/document/paths.h"

namespace programtest {

// The help tests' lock file (closing it releases the lock); waits at most a
// minute for another case to finish with the folder.
inline int TakeHelpFolderLock() {
    const int lock =
        ::open(radurad::GetProgramFilePath("help-tests.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) throw std::runtime_error("cannot open the help tests' lock file");
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::close(lock);
            throw std::runtime_error("the help folder stayed in use by another test for a minute");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return lock;
}

// The help as it ships (the folder `source`, help/English of the sources)
// beside the programs, as the installation puts it; the console opens its
// pages with its own opener. Removed at the end.
class ShippedHelp {
public:
    explicit ShippedHelp(const std::string& source) : m_lock(TakeHelpFolderLock()) {
        const std::string folder = radurad::GetProgramFilePath("../HELP/English");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::copy(source, folder, std::filesystem::copy_options::recursive);
    }
    ~ShippedHelp() {
        std::filesystem::remove_all(radurad::GetProgramFilePath("../HELP"));
        ::close(m_lock);
    }
    ShippedHelp(const ShippedHelp&) = delete;
    ShippedHelp& operator=(const ShippedHelp&) = delete;

private:
    int m_lock;
};

// No help beside the programs while it lives: a case that asks what the
// console says without help holds the help tests' lock, so no other case
// puts the folder up meanwhile.
class NoHelpFolder {
public:
    NoHelpFolder() : m_lock(TakeHelpFolderLock()) {
        std::filesystem::remove_all(radurad::GetProgramFilePath("../HELP"));
    }
    ~NoHelpFolder() { ::close(m_lock); }
    NoHelpFolder(const NoHelpFolder&) = delete;
    NoHelpFolder& operator=(const NoHelpFolder&) = delete;

private:
    int m_lock;
};

class HelpRecorder {
public:
    explicit HelpRecorder(std::initializer_list<const char*> chapters) {
        m_lock = TakeHelpFolderLock();
        std::filesystem::create_directories(radurad::GetProgramFilePath("../HELP/English"));
        m_folder = radurad::GetHelpFolder(std::nullopt, -1);
        std::filesystem::create_directories(m_folder + "/data");
        for (const char* chapter : chapters) std::ofstream(m_folder + "/" + chapter) << "<html></html>";
        std::ofstream(m_folder + "/pg50_200.htm") << "<html></html>";
        radurad::SetHelpPageOpener([this](const std::string& page) {
            m_opened.push_back(page);
            return true;
        });
    }
    ~HelpRecorder() {
        radurad::SetHelpPageOpener({});
        std::filesystem::remove_all(radurad::GetProgramFilePath("../HELP"));
        ::close(m_lock);  // closing releases the lock
    }
    HelpRecorder(const HelpRecorder&) = delete;
    HelpRecorder& operator=(const HelpRecorder&) = delete;

    // The pages opened so far, as paths below the help folder.
    std::vector<std::string> Opened() const {
        std::vector<std::string> out;
        for (const std::string& page : m_opened)
            out.push_back(page.rfind(m_folder + "/", 0) == 0 ? page.substr(m_folder.size() + 1) : page);
        return out;
    }

private:
    int m_lock = -1;
    std::string m_folder;
    std::vector<std::string> m_opened;
};

}  // namespace programtest
