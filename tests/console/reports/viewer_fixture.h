// What the report viewer's tests share: the language and the application,
// the test templates (copied into the program's "Reports" folder where the
// report base looks for them), in-memory rows, a message-box recorder and a
// queue that stands for the window's event loop.
#pragma once

#include "console/reports/viewer/report_viewer.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "outside/reportengine/report_engine.h"
#include "tests/support/qt_language.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace viewertest {

inline std::string SourceDir() {
    const char* dir = std::getenv("VP_SOURCE_DIR");
    return dir ? dir : ".";
}

inline std::string TestTemplate(const std::string& name) {
    return SourceDir() + "/tests/console/reports/templates/" + name;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Copies a test template into the program's "Reports" folder under name.
inline std::string InstallTemplate(const std::string& source, const std::string& name) {
    const std::string target = reports::GetReportFolderPath(name.c_str());
    std::filesystem::copy_file(TestTemplate(source), target, std::filesystem::copy_options::overwrite_existing);
    return target;
}

struct RecordingBoxes : radurad::MessageBoxService {
    int Show(const std::string& text, uint32_t type) override {
        texts.push_back(text);
        types.push_back(type);
        return radurad::mb::kIdOk;
    }
    std::vector<std::string> texts;
    std::vector<uint32_t> types;
};

// The rows of the viewer template's table T: Id, Name, Grp.
inline std::shared_ptr<reng::TableDataSource> ViewerRows(int count, int groups = 3) {
    using reng::FieldType;
    std::vector<std::vector<reng::Value>> rows;
    for (int i = 1; i <= count; ++i) {
        const std::string group = "Group " + std::string(1, static_cast<char>('A' + (i - 1) % groups));
        rows.push_back({i, "Name " + std::to_string(i), group});
    }
    return std::make_shared<reng::TableDataSource>(
        std::vector<reng::TableDataSource::Column>{
            {"Id", FieldType::Integer}, {"Name", FieldType::Text}, {"Grp", FieldType::Text}},
        std::move(rows));
}

inline std::shared_ptr<reng::TableDataSource> MemberRows(const std::vector<std::string>& names) {
    std::vector<std::vector<reng::Value>> rows;
    for (const std::string& n : names) rows.push_back({n});
    return std::make_shared<reng::TableDataSource>(
        std::vector<reng::TableDataSource::Column>{{"Member", reng::FieldType::Text}}, std::move(rows));
}

// The viewer template opened with rows bound.
inline std::shared_ptr<reng::Report> OpenViewerReport(int rows, int groups = 3) {
    reng::Application app;
    std::shared_ptr<reng::Report> report = app.OpenReport(TestTemplate("viewer.rpt"));
    report->GetDatabase().SetDataSource(ViewerRows(rows, groups));
    report->OpenSubreport("DistributionList").GetDatabase().SetDataSource(MemberRows({"Anna", "Bert", "Cleo"}));
    return report;
}

// Calls queued from any thread, run when the test says.
class CallQueue {
public:
    void Post(std::function<void()> call) {
        std::lock_guard lock(m_lock);
        m_calls.push_back(std::move(call));
    }
    void RunAll() {
        std::vector<std::function<void()>> calls;
        {
            std::lock_guard lock(m_lock);
            calls.swap(m_calls);
        }
        for (auto& c : calls) c();
    }
    reports::CReportViewControl::Post Poster() {
        return [this](std::function<void()> call) { Post(std::move(call)); };
    }

private:
    std::mutex m_lock;
    std::vector<std::function<void()>> m_calls;
};

// Runs the queue until cond holds (at most ms).
inline bool RunUntil(CallQueue& queue, const std::function<bool()>& cond, int ms = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        queue.RunAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace viewertest
