/*
 * Works out which folder the command logs go to and writes one console run's text there as a new
 * file. The folder comes from the application profile, with a "Log" folder in the data directory
 * as fallback. WriteCommandLog joins the folder with a name built from the start time, turns line
 * feeds into CR LF pairs and writes the bytes until all are out. It reports failure through its
 * return value: an empty string means success, and other text is the warning to show. No state is
 * kept between calls except the stored setting.
 */
#include "console/trace/command_log.h"

#include "console/document/paths.h"
#include "console/common/registry_profile.h"
#include "console/common/shell_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace radurad::trace {

namespace {
// Reading and writing share this section and value name, so changing either one makes a folder
// stored earlier unreachable and brings the default back.
constexpr const char* kSection = "Settings\\Command";
constexpr const char* kValue = "LogPath";
}  // namespace

// Returns the path even when the folder could not be created, so callers must not take the result
// as proof that the folder exists.
std::string DefaultCommandLogFolder() {
    const std::string folder = GetDataFilePath("Log");
    std::error_code ec;
    // The error_code overload reports file-system errors in ec instead of throwing, and a folder
    // that already exists is no error.
    std::filesystem::create_directories(folder, ec);  // a failure shows when the log is written
    return folder;
}

// The default is an argument, so it is worked out before the lookup. DefaultCommandLogFolder
// therefore runs, and tries to create its folder, even when another folder is stored.
std::string StoredCommandLogFolder() {
    return AppProfile().GetProfileString(kSection, kValue, DefaultCommandLogFolder());
}

void StoreCommandLogFolder(const std::string& folder) {
    AppProfile().WriteProfileString(kSection, kValue, folder.c_str());
}

// Builds the name from the fields as given, without normalising them. With tm_year 124, tm_mon 2,
// tm_mday 5 and the time 14:07:09 the result is "ORV-CmdLn-Log-2024-March-05-14.07.09.txt".
std::string CommandLogFileName(const std::tm& t) {
    // English names are fixed here rather than taken from strftime, whose %B follows the current
    // locale and would make file names differ between systems.
    static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    // tm_mon counts from 0, so it indexes the table directly. A value outside 0 to 11 gives an
    // empty month instead of reading past the table.
    const char* month = t.tm_mon >= 0 && t.tm_mon < 12 ? kMonths[t.tm_mon] : "";
    // The longest name with ordinary date fields, one in September, has 44 characters and fits
    // easily; snprintf would cut a longer one at the buffer size.
    char name[96];
    // tm_year counts from 1900. Dots separate the time fields, and the zero padding keeps day and
    // time at a fixed width.
    std::snprintf(name, sizeof name, "ORV-CmdLn-Log-%04d-%s-%02d-%02d.%02d.%02d.txt", t.tm_year + 1900, month,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return name;
}

// Converts the whole text in memory first, then creates the file and writes it. Each failure path
// returns the text made by the failed lambda.
std::string WriteCommandLog(const std::string& folder, const std::tm& start, const std::string& text) {
    std::string path = folder;
    // Adds the separator only when it is missing, so "/data/Log" and "/data/Log/" give the same
    // path.
    if (path.empty() || path.back() != '/') path += '/';
    path += CommandLogFileName(start);
    std::string bytes;
    // Leaves room for one added carriage return per 16 characters: 1600 bytes of text reserve
    // 1700. Text with shorter lines still works, the string just grows.
    bytes.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        // The text must come with bare line feeds. "a\nb" becomes "a\r\nb", but a "\r\n" already
        // in the text would come out as "\r\r\n".
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    // Takes the error number as a value, because the calls made while building the message may
    // change errno.
    const auto failed = [&](int err) { return T("IDMessageCommandDlgCpp02") + path + "\n" + std::strerror(err); };
    // A new file only: a log of an earlier run is never overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // O_EXCL makes open fail with EEXIST when the name is taken, so two runs that started in the
    // same second end in this warning for the later one. The file is created readable and writable
    // by its owner only.
    if (fd < 0) return failed(errno);
    // Counts the bytes already accepted by the system; write may take fewer than it was offered,
    // so the loop goes on from this offset.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A signal interrupted the call before anything was written, so the same range is offered
        // again.
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 is treated as a failure too, since retrying it could loop forever.
        if (n <= 0) {
            // Saved before close, which may overwrite errno. When write returned 0 it set no
            // errno, so EIO stands in as the reason.
            const int err = n < 0 ? errno : EIO;
            ::close(fd);
            // The part written so far stays on disk under this name, so another attempt with the
            // same start time would fail with EEXIST.
            return failed(err);
        }
        // The cast is safe from sign trouble because n is above 0 here.
        done += static_cast<size_t>(n);
    }
    // Some file systems report a delayed write error only at close, so the log counts as written
    // only after this succeeds.
    if (::close(fd) != 0) return failed(errno);
    return {};
}

}  // namespace radurad::trace
