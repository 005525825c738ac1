// Records the help pages the console opens instead of starting a browser.
// The help folder holds the start page and the chapter files a test names
// (a page opens only when its file exists); it is removed at the end.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "console/shell/app_commands.h"
#include "console/document/paths.h"

namespace programtest {

class HelpRecorder {
public:
    explicit HelpRecorder(std::initializer_list<const char*> chapters) {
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
    std::string m_folder;
    std::vector<std::string> m_opened;
};

}  // namespace programtest
