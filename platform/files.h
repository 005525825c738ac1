// File helpers: atomic replacement, bounded reads, temporary files.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Whether writeFileAtomic waits for the disk. Without the flush a reader
// still sees the old file or the new one whole, but a crash of the system may
// lose the change: for files that only say what runs now.
enum class FlushToDisk { Yes, No };

// Writes to a temporary name in the same folder (makeTemporaryBeside),
// fsyncs (unless told not to) and renames into place. On any failure the old
// file is left untouched and the temporary removed. What killed writes left
// in path's folder goes first (removeStaleTemporaries).
bool writeFileAtomic(const std::string& path, std::span<const uint8_t> bytes, mode_t mode = 0644,
                     std::string* error = nullptr, FlushToDisk flush = FlushToDisk::Yes);
bool writeFileAtomic(const std::string& path, std::string_view text, mode_t mode = 0644, std::string* error = nullptr,
                     FlushToDisk flush = FlushToDisk::Yes);
// The mode a new file of this process gets (0666 less the umask): for the
// files written for the user, which writeFileAtomic would otherwise give 0644.
mode_t newFileMode();
// Opens a file that a user or another program may replace, without blocking
// on what was put in its place: the open is made with O_NONBLOCK (a named
// pipe without a writer, a device), then fstat refuses anything but a regular
// file (or a folder, with allowFolder). flags are the open's access and
// creation flags (O_RDONLY by default; O_WRONLY | O_APPEND | O_CREAT for a
// log); O_CLOEXEC is always added and O_NONBLOCK is cleared again on the
// descriptor returned. -1 with errno set on failure: EISDIR for a folder,
// kNotRegularFile for a pipe, socket or device, else the open's own
// (ENOENT, EACCES, ELOOP...). readFailureText says which, for a message.
constexpr int kNotRegularFile = EINVAL;
int openReplaceable(const std::string& path, int flags = 0, mode_t mode = 0600, bool allowFolder = false);
// The same as a stdio stream (mode as fopen's: "rb", "ab", "r+b"); null with
// errno set on failure.
std::FILE* openReplaceableStream(const std::string& path, const char* mode);
// Refuses files larger than maxBytes.
bool readFile(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes, std::string* error = nullptr);
bool readTextFile(const std::string& path, std::string& out, size_t maxBytes, std::string* error = nullptr);
// The path of the entry of dir whose name matches name ignoring ASCII case
// (the exact name first). name must be a single path component.
std::optional<std::string> findFileCaseInsensitive(const std::string& dir, const std::string& name);
// Creates a new empty file (mode 0600) dir/prefixXXXXXX and returns its
// path, or an empty string on failure.
std::string makeTempFile(const std::string& dir, const std::string& prefix);
bool fileExists(const std::string& path);
// The system's text of an error number (errno), for a message's reason.
std::string errorText(int error);
// Why a file could not be read, from the errno of openReplaceable, readFile
// or a read: the system's text, "not a regular file" for kNotRegularFile,
// "file too large" for EFBIG.
std::string readFailureText(int error);
// Whether anything (a file, a folder, a dangling or looping link) is at path.
bool pathTaken(const std::string& path);
// Renames a file that cannot be used to path + suffix (path + suffix + "2"
// and so on when that is taken, never replacing an earlier one); the new
// path, or empty when nothing could be renamed.
std::string setAside(const std::string& path, const std::string& suffix = ".damaged");
bool removeFile(const std::string& path);
// The name a replacement of path is written to before it is renamed into
// place: "." + path's name + ".vp-tmp-" + six random letters or digits
// (the template, with XXXXXX), in path's folder. No user gives such a name:
// the cleanup removes only these.
std::string temporaryTemplateOf(const std::string& path);
// Whether a file name (one component) has that form.
bool isTemporaryName(const std::string& name);
// Creates the temporary file a replacement of path is written to: a new
// file of temporaryTemplateOf's form (never one that was there, never
// through a link), mode 0600, close-on-exec. The descriptor, with temp set to
// its name; -1 with errno set on failure.
int makeTemporaryBeside(const std::string& path, std::string& temp);
// Removes what killed writes left in path's folder: the regular files of
// this user with a temporary's name (isTemporaryName), whichever file of the
// folder they were to replace, not changed for minAgeSeconds (a write under
// way in another program is left alone). Nothing else is touched: any other
// name is one a user may have given. The number removed.
int removeStaleTemporaries(const std::string& path, int minAgeSeconds = 60);
// Why saveTargetOf refused a link a neighbour may have planted.
constexpr int kLinkNotFollowed = EACCES;
struct RefusedLink {
    std::string link;    // the link not followed
    std::string target;  // what it names
};
// Whether this user follows the link at path, owned by linkOwner, as the
// kernel's protection of links lets it: a link of the user's own, of the
// folder's owner, or in a folder that is not sticky and writable by all.
bool linkMayBeFollowed(const std::string& link, uid_t linkOwner);
// The file a save of path writes: path itself, or, when path is a symbolic
// link, the file the chain of links ends at (a relative link read from its
// own folder; the end need not exist yet). Empty with errno set when it
// cannot be followed: ELOOP for a loop or a chain of more than 40 links,
// kLinkNotFollowed for a link linkMayBeFollowed refuses (refused, when
// given, names it and its target).
std::string saveTargetOf(const std::string& path, RefusedLink* refused = nullptr);
// Gives the new file of fd the owner and group of the regular file at path
// that it is to replace, as far as the process may (root: both; another
// user: a group of its own); nothing when path is no regular file, or is
// another user's in a sticky folder open to all (a neighbour may have made it
// to read what is written: the replacement is this user's own). Call it
// before the mode is set (a change of owner clears set-id bits).
void keepOwnerOf(int fd, const std::string& path);
// The permission bits a replacement of path keeps: the regular file's there,
// else (and for a neighbour's file, as keepOwnerOf) fallback, a new file's.
mode_t keptModeOf(const std::string& path, mode_t fallback);

}  // namespace platform
