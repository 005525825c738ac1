// Parameter files of the document: the texts thrown when a part of a save or
// load fails, the progress steps of both, and the thread that runs them under
// the full progress window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace radurad {

class CRaduradDoc;

namespace paramfile {
// The parts of the document a failure names (detail keys).
constexpr const char* kMailboxesKey = "IDMessageraduraddoc3Cpp01";
constexpr const char* kClassesKey = "IDMessageraduraddoc3Cpp02";
constexpr const char* kPortServicesKey = "IDMessageraduraddoc3Cpp03";
constexpr const char* kSystemKey = "IDMessageraduraddoc3Cpp04";
constexpr const char* kServiceKey = "IDMessageraduraddoc3Cpp05";
constexpr const char* kHardwareKey = "IDMessageraduraddoc3Cpp06";
constexpr const char* kSecurityKey = "IDMessageraduraddoc3Cpp08";

// Steps of the progress bar: one per unit of work.
constexpr uint32_t kSaveSteps = 1106;
constexpr uint32_t kLoadSteps = 1036;
}  // namespace paramfile

// The text of a failed save or load: with a detail (an already translated
// part name) "...Cpp09"/"...Cpp11" formatted with it, else "...Cpp10"/"...Cpp12".
std::string FormatParameterFileError(const std::string& detail, bool saving);

// Runs `body` on the process-wide parameter-file thread while the calling
// (user-interface) thread runs the document's full progress window with
// `text` and `total` steps. Only one save or load runs at a time. A failure
// thrown by the body ends the window with Cancel; its text is then shown
// through the document's main window. True when the body finished.
bool RunParameterFileThread(CRaduradDoc& doc, const std::string& text, uint32_t total,
                            const std::function<void()>& body);

}  // namespace radurad
