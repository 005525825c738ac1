#include "console/document/trace_log_file.h"

#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace radurad {

namespace {

constexpr std::string_view kTraceLogContinued =
    "*** The trace goes on here; its earlier part is in the file ending in \".old\".\r\n";

// A text goes into the file whole or not at all: a write that fails partway
// (the disk or the file size limit full) is cut off again, so that the next
// text follows the last whole one.
bool writeWhole(int fd, std::string_view text) {
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            if (done > 0 && start >= 0 && ::ftruncate(fd, start) == 0) ::lseek(fd, start, SEEK_SET);
            errno = error;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void setWhy(std::string* why, int error) {
    if (why) *why = platform::readFailureText(error);
}

}  // namespace

CTraceLogFile::~CTraceLogFile() {
    Close();
}

int CTraceLogFile::OpenEmpty(const std::string& path, std::string* why) {
    const int fd = platform::openReplaceable(path, O_WRONLY | O_CREAT | O_NOFOLLOW, 0600);
    if (fd < 0) {
        setWhy(why, errno);
        return -1;
    }
    // A file someone else made first (in a shared folder) is theirs: written
    // to it the trace would be theirs to read, and emptying it loses their
    // data. One with other names may be a file of one's own linked there.
    // Both are left as they are.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        setWhy(why, errno);
        ::close(fd);
        return -1;
    }
    if (st.st_uid != ::geteuid() || st.st_nlink > 1) {
        if (why)
            *why = text::GetTranslatedText(st.st_uid != ::geteuid() ? "IDMsgTraceLogOtherOwner"
                                                                     : "IDMsgTraceLogOtherNames");
        ::close(fd);
        return -1;
    }
    // Emptied only once it is known to be a file of its own; the owner's
    // alone even when it was there before.
    if (::ftruncate(fd, 0) != 0 || ::fchmod(fd, 0600) != 0) {
        setWhy(why, errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool CTraceLogFile::Open(const std::string& path, std::string* why) {
    Close();
    m_fd = OpenEmpty(path, why);
    if (m_fd < 0) return false;
    m_path = path;
    m_written = 0;
    return true;
}

void CTraceLogFile::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_path.clear();
    m_written = 0;
    m_movedAside = false;
}

bool CTraceLogFile::MoveAside(std::string* why) {
    const std::string old = m_path + ".old";
    // rename replaces a link at the old name, never its target.
    if (::rename(m_path.c_str(), old.c_str()) != 0) {
        // Cannot move aside: the file keeps what it holds (emptying it to go
        // on would lose that part of the trace).
        const std::string reason = platform::readFailureText(errno);
        if (why) *why = text::FormatTranslatedText("IDMsgTraceLogNotMovedAside", {old, reason});
        return false;
    }
    // A rename onto another name of the same file does nothing: the file is
    // still here, and making it anew would empty the only copy.
    struct stat opened {}, here {};
    if (::fstat(m_fd, &opened) == 0 && ::lstat(m_path.c_str(), &here) == 0 && opened.st_dev == here.st_dev &&
        opened.st_ino == here.st_ino) {
        if (why)
            *why = text::FormatTranslatedText("IDMsgTraceLogNotMovedAside", {old, platform::readFailureText(EEXIST)});
        return false;
    }
    ::close(m_fd);
    m_fd = -1;
    m_written = 0;
    m_movedAside = true;
    return MakeNewFile(why);
}

bool CTraceLogFile::MakeNewFile(std::string* why) {
    m_fd = OpenEmpty(m_path, why);
    if (m_fd < 0) return false;
    m_movedAside = false;
    m_written = writeWhole(m_fd, kTraceLogContinued) ? kTraceLogContinued.size() : 0;
    return true;
}

bool CTraceLogFile::Write(std::string_view text, std::string* why) {
    if (m_fd < 0 && !m_movedAside) {
        setWhy(why, EBADF);
        return false;
    }
    // The earlier part is in ".old": making the file again loses nothing.
    if (m_fd < 0 && !MakeNewFile(why)) return false;
    if (m_written > 0 && m_written + text.size() > m_maxSize && !MoveAside(why)) {
        // Moved aside, the next text makes the new file again; not moved
        // aside, the full file is closed and keeps what it holds.
        if (!m_movedAside) Close();
        return false;
    }
    if (!writeWhole(m_fd, text)) {
        setWhy(why, errno);
        return false;
    }
    m_written += text.size();
    return true;
}

}  // namespace radurad
