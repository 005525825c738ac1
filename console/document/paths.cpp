/*
 * Builds the paths of shipped files, per-user data and temporary files, and fills the per-user
 * tree. Most getters combine a folder from the platform layer with a relative name through
 * JoinPath, which settles separators and ".." steps. CreateUserFoldersFor has to run before
 * defaults are read through GetDataFilePath, because it copies them from the shipped folder into
 * the data folder. Names given to RegisterTempFile collect in one process-wide list, guarded by a
 * mutex, until DeleteTempFiles empties it.
 */
#include "console/document/paths.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/registry.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace radurad {

namespace {

// The lambda takes unsigned char because std::toupper is undefined for negative values, which
// bytes above 127 can be in a plain char.
std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

bool containsNoCase(const std::string& hay, const char* needle) {
    return upper(hay).find(upper(needle)) != std::string::npos;
}

// On POSIX std::filesystem takes '\' for an ordinary character, so it must be replaced before a
// path is split or normalised.
std::string slashes(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// A local static is built on first use, so the lock and the list exist even when another file's
// static initialiser registers a name.
std::mutex& tempListLock() {
    static std::mutex m;
    return m;
}

std::vector<std::string>& tempList() {
    static std::vector<std::string> l;
    return l;
}

// The largest shipped default file (a system data image is 3.4 MB).
constexpr size_t kMaxShippedDefaultFile = 16u << 20;

const char* const kUserFolderKey = "Software\\Quorvella\\QM-ORV Tarnwick (MULTI)";

// Copies each file of `from` that `to` lacks. The copy is written to a
// private temporary file (mode 0600: the default images hold the unit's
// settings) and linked into place, so a file already there, or one made
// meanwhile, is never replaced. Failures are silent.
// With `only`, just the files of those names.
void copyMissingFiles(const std::string& from, const std::string& to,
                      std::initializer_list<const char*> only = {}) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Without a source folder nothing is made, not even an empty `to`.
    if (!fs::is_directory(from, ec)) return;
    platform::makeDirs(to);
    for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
        const fs::path target = fs::path(to) / entry.path().filename();
        if (only.size() != 0 && std::none_of(only.begin(), only.end(), [&](const char* name) {
                return entry.path().filename() == name;
            }))
            continue;
        // What a copy killed at an earlier start left beside the target goes.
        platform::removeStaleTemporaries(target.string());
        // The exists test just saves work for files already there; the link() below is what keeps
        // a target from being replaced.
        std::vector<uint8_t> bytes;
        if (!entry.is_regular_file(ec) || fs::exists(target, ec) ||
            !platform::readFile(entry.path().string(), bytes, kMaxShippedDefaultFile))
            continue;
        // The temporary lies beside the target because a hard link cannot cross file systems.
        std::string temp;
        const int fd = platform::makeTemporaryBeside(target.string(), temp);
        if (fd < 0) continue;
        size_t done = 0;
        // write() may take fewer bytes than asked, so the loop goes on from `done`. An error
        // leaves `done` short, and the partial copy is then not linked.
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        // link() fails when the target exists, where rename() would replace it. Once linked, the
        // data has two names, and the unlink below drops just the temporary one. An empty source
        // passes too, with 0 of 0 bytes done.
        if (::close(fd) == 0 && done == bytes.size()) (void)::link(temp.c_str(), target.c_str());
        ::unlink(temp.c_str());
    }
}

}  // namespace

// Gives the folder's fixed spelling, not that of the path: "/opt/qmorv50/radurad" yields
// "QMORV50". A path holding both words counts as QMORV200, which is tested first.
std::string ModelFolderOf(const std::string& path) {
    if (containsNoCase(path, "QMORV200")) return "QMORV200";
    if (containsNoCase(path, "QMORV50")) return "QMORV50";
    return {};
}

bool IsModelFolderPath(const std::string& path) {
    return containsNoCase(path, "QMORV200") || containsNoCase(path, "QMORV50") || containsNoCase(path, "Help");
}

// The second part is taken as relative even with a leading separator: "/a" and "/b" give "/a/b". A
// trailing separator survives only from the second part: "/a/b/" and "\..\c\" become "/a/b/../c/",
// then "/a/c/".
std::string JoinPath(const std::string& a, const std::string& b) {
    std::string left = slashes(a);
    std::string right = slashes(b);
    while (!right.empty() && right.front() == '/') right.erase(right.begin());
    // Noted now because the loop after normalising strips the end; the last step puts one '/'
    // back.
    const bool trailing = !right.empty() && right.back() == '/';
    while (!left.empty() && left.back() == '/' && left.size() > 1) left.pop_back();
    std::string joined = right.empty() ? left : (left.empty() ? right : left + "/" + right);
    std::string norm = std::filesystem::path(joined).lexically_normal().string();
    while (norm.size() > 1 && norm.back() == '/') norm.pop_back();
    if (trailing && norm != "/") norm += '/';
    return norm;
}

std::string GetProgramFolder() {
    return platform::executableDir();
}

std::string GetModelFolder() {
    return ModelFolderOf(platform::invokedProgramPath());
}

std::string GetShippedFilesFolder() {
    const std::string installed = platform::installedDataDir();
    return installed.empty() ? GetProgramFolder() : installed;
}

std::string GetShippedDefaultsFolder() {
    return GetProgramFilePath("PBXDefaults");
}

std::string GetProgramFilePath(const std::string& relative) {
    return JoinPath(GetShippedFilesFolder(), relative);
}

std::string GetHelpRootFolder() {
    const std::string installed = platform::installedDataDir();
    return installed.empty() ? JoinPath(GetProgramFolder(), "../HELP") : JoinPath(installed, "help");
}

std::string GetDefaultAdminFilePath() {
    // The data folder's copy: the first start writes the country and the
    // operator numbers into it, and the PBX selection writes its choice there.
    return GetDataFilePath("PBXDefaults/defaultadmi200.adm");
}

// The result ends in '/' when there is a model; without one the path comes back as given.
std::string AppendModelFolder(const std::string& path) {
    const std::string model = GetModelFolder();
    return model.empty() ? path : JoinPath(path, model + "/");
}

bool IsWindows60() {
    return platform::isPerUserDataLayout();
}

std::string GetUserVersionFolder() {
    return JoinPath(platform::userDataDir(), "V10");
}

// For model QMORV50, "PBXDefaults\x.adm" becomes <user data>/V10/QMORV50/PBXDefaults/x.adm.
// Outside the per-user layout the shipped file itself is named.
std::string GetDataFilePath(const std::string& relative) {
    if (!IsWindows60()) return GetProgramFilePath(relative);
    return JoinPath(AppendModelFolder(GetUserVersionFolder()), relative);
}

void CreateUserFolders() {
    CreateUserFoldersFor(GetShippedFilesFolder());
}

void CreateUserFoldersFor(const std::string& shippedFolder) {
    CreateUserFoldersFor(shippedFolder, GetModelFolder());
}

// `modelFolder` decides only where the default files go; the folders of both models are made
// whatever it holds.
void CreateUserFoldersFor(const std::string& shippedFolder, const std::string& modelFolder) {
    if (!IsWindows60()) return;
    const std::string root = platform::userDataDir();
    {
        // A key that cannot be opened is passed over, and the folders are still made.
        platform::RegKey key;
        if (platform::RegKey::open(platform::RegRoot::CurrentUser, kUserFolderKey, key, true) ==
            platform::RegResult::Ok)
            key.setString("UserFolderPath", root + "/");
    }
    const std::string v10 = GetUserVersionFolder();
    platform::makeDirs(v10);
    for (const char* model : {"QMORV200", "QMORV50"}) {
        const std::string target = JoinPath(v10, model);
        // The history store is made only along with a new model folder, so one deleted later does
        // not come back while the folder stands.
        if (!std::filesystem::exists(target)) {
            platform::makeDirs(target);
            const int fd =
                ::open(JoinPath(target, "HistoryBackupDB.txt").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0) ::close(fd);
        }
        // When the shipped folder is itself a model or help folder, the model folders are its
        // siblings: "/x/QMORV200" leads to "/x/QMORV50/upgrade.ver", while "/x/share" leads to
        // "/x/share/QMORV50/upgrade.ver".
        const std::string source = IsModelFolderPath(shippedFolder)
                                       ? JoinPath(shippedFolder, std::string("../") + model + "/upgrade.ver")
                                       : JoinPath(shippedFolder, std::string(model) + "/upgrade.ver");
        const std::string dest = JoinPath(target, "upgrade.ver");
        std::error_code ec;
        if (std::filesystem::exists(source, ec) && !std::filesystem::exists(dest, ec))
            std::filesystem::copy_file(source, dest, std::filesystem::copy_options::skip_existing, ec);
    }
    // The shipped default files seed the data folder of the model the
    // program was started for, where it reads them.
    const std::string dataFolder = modelFolder.empty() ? v10 : JoinPath(v10, modelFolder);
    copyMissingFiles(JoinPath(shippedFolder, "PBXDefaults"), JoinPath(dataFolder, "PBXDefaults"));
    // The country data that the first start's repairs of the default
    // administration table read beside it.
    copyMissingFiles(JoinPath(shippedFolder, "AdmiDB200"), JoinPath(dataFolder, "AdmiDB200"),
                     {"ORV200UK Default Parameters Data.bkp", "ORV200NE Default Parameters Data.bkp",
                      "ORV200BX Default Parameters Data.bkp"});
    platform::makeDirs(JoinPath(v10, "Language"));
    platform::makeDirs(JoinPath(v10, "Prompt Language"));
}

// Base "/tmp/x" with "txt" first tries "/tmp/x_00001.txt"; an empty base gives "tmp__00001.txt",
// as the separator follows the "tmp_". The result is empty on failure, so callers must check it.
// The file is not registered for deletion here.
std::string MakeTempFileName(const std::string& base, const std::string& extension) {
    const std::string b = base.empty() ? JoinPath(platform::tempDir(), "tmp_") : slashes(base);
    for (int n = 1; n <= 99999; ++n) {
        char num[16];
        std::snprintf(num, sizeof num, "%05d", n);
        const std::string name = b + "_" + num + "." + extension;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        // Only a taken name is worth another number; an error such as a missing folder would
        // repeat for all of them.
        if (errno != EEXIST) return {};
    }
    return {};
}

void RegisterTempFile(const std::string& path) {
    std::lock_guard<std::mutex> lk(tempListLock());
    tempList().push_back(path);
}

// The list is swapped out under the lock and the files removed after it, so slow deletions do not
// hold up RegisterTempFile. A file that cannot be removed is not kept for another try.
void DeleteTempFiles() {
    std::vector<std::string> files;
    {
        std::lock_guard<std::mutex> lk(tempListLock());
        files.swap(tempList());
    }
    for (const std::string& f : files) std::remove(f.c_str());
}

}  // namespace radurad
