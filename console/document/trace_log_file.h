// The real-time trace's log file. It is made (or emptied) when the first
// text of a trace comes and written text by text; like the communication
// log it is kept within a size: a full file moves aside to the same name
// with ".old" and a new one goes on (made again by each later text while it
// cannot be made); a full file that cannot move aside keeps what it holds
// and takes no more. A link in its place is not
// followed, a named pipe or a folder is refused without waiting for a
// reader, a file of another user's (or one with other names) is refused
// and left as it is, and the file is the owner's alone: the trace shows
// what callers dial (digits of passwords among them) and their numbers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace radurad {

class CTraceLogFile {
public:
    static constexpr size_t kDefaultMaxSize = 64u << 20;

    explicit CTraceLogFile(size_t maxSize = kDefaultMaxSize) : m_maxSize(maxSize) {}
    ~CTraceLogFile();
    CTraceLogFile(const CTraceLogFile&) = delete;
    CTraceLogFile& operator=(const CTraceLogFile&) = delete;

    // Creates or empties path for writing; false with the reason in *why
    // (the file stays closed and whatever is at path is left as it was).
    bool Open(const std::string& path, std::string* why);
    bool IsOpen() const { return m_fd >= 0; }
    void Close();
    // Appends the text whole, or nothing of it; false with the reason when
    // it could not be written (the file stays open for the next text,
    // unless it is full and could not move aside: then it is closed,
    // keeping what was written).
    bool Write(std::string_view text, std::string* why);
    // Moved aside, but the new file could not be made: the next Write tries
    // to make it again.
    bool AwaitsNewFile() const { return m_movedAside; }
    const std::string& Path() const { return m_path; }
    // The size at which the file moves aside.
    void SetMaxSize(size_t maxSize) { m_maxSize = maxSize; }

private:
    int OpenEmpty(const std::string& path, std::string* why);
    bool MoveAside(std::string* why);
    bool MakeNewFile(std::string* why);

    int m_fd = -1;
    std::string m_path;
    size_t m_written = 0;
    size_t m_maxSize;
    bool m_movedAside = false;
};

}  // namespace radurad
