/*
 * Keeps the backup history as a file of fixed-size text records, so that a record is found by its
 * number alone. Appending, trimming and clearing take a named lock first, while counting, reading
 * and exporting do not. Reading by number goes through the stream that Open leaves in the object,
 * whereas an append uses a descriptor of its own. Values are stored in English, and the free
 * functions at the end translate them when they are shown or exported, the result words through a
 * cache guarded by its own mutex.
 */
#include "console/backup/history.h"

#include "console/backup/catalogue.h"
#include "console/text/text_lookup.h"
#include "platform/files.h"
#include "platform/sync.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace radurad {

namespace {

// The section of the language file that holds the result texts.
constexpr const char* kResultSection = "INCODE.OR.GLOBALS";

// "path: reason" for a failure's message.
void SetHistoryFailure(std::string* failure, const std::string& path, int error) {
    // Callers that don't want the reason pass null.
    if (failure) *failure = path + ": " + platform::readFailureText(error);
}

// Holds the named lock for a change of the file. A lock that cannot be
// taken says which lock file and why.
class HistoryLock {
public:
    // errno is cleared first so that a lock refused without setting it is reported as EAGAIN and
    // not with the number of some earlier error. The constructor can fail quietly, so users must
    // test Held() before they touch the file.
    explicit HistoryLock(std::string* failure) : m_mutex(kHistoryLockName) {
        errno = 0;
        m_held = m_mutex.lock();
        if (!m_held) SetHistoryFailure(failure, m_mutex.filePath(), errno ? errno : EAGAIN);
    }
    ~HistoryLock() {
        if (m_held) m_mutex.unlock();
    }
    bool Held() const { return m_held; }

private:
    platform::NamedMutex m_mutex;
    bool m_held = false;
};

// A value as it goes into its field: no TAB, CR or LF (they would break the
// grid), cut to the width, padded with blanks.
void PutField(std::string& line, const std::string& value, uint32_t width) {
    // The width counts bytes. Cutting first also keeps the padding length below from going under
    // zero: "Completed" in a field of 19 gets 10 blanks.
    std::string v = value.substr(0, width);
    for (char& c : v)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    line += v;
    line.append(width - v.size(), ' ');
}

// Without the character the whole string comes back, which callers rely on for values that have no
// separator.
std::string AfterLast(const std::string& s, char c) {
    const size_t p = s.rfind(c);
    return p == std::string::npos ? s : s.substr(p + 1);
}

// Removes the padding of a field. A value only one byte shorter than its field has a single blank
// behind it and keeps it, which is why the result texts are compared after TrimRight.
std::string CutAtDoubleBlank(std::string s) {
    const size_t p = s.find("  ");
    if (p != std::string::npos) s.resize(p);
    return s;
}

std::string Lookup(const CHistoryDatabase::Lookup& lookup, const std::string& key) {
    return lookup ? lookup(key) : text::GetTranslatedText(key);
}

// Guards the texts and the flag below together, so a reader sees either no set or a complete one.
std::mutex g_resultTextsLock;
std::array<std::string, 9> g_resultTexts;  // by key number 0 to 8
bool g_resultTextsSet = false;

// The key is made with a fixed zero and the cache has nine places, so n must be 0 to 8. A caller's
// lookup bypasses the cache, and until InitBackupResultTexts has run each call reads the language
// file.
std::string ResultText(const CHistoryDatabase::Lookup& lookup, int n) {
    const std::string key = "IDMessageBackupCommonCpp0" + std::to_string(n);
    if (lookup) return lookup(key);
    {
        std::lock_guard<std::mutex> lock(g_resultTextsLock);
        if (g_resultTextsSet) return g_resultTexts[static_cast<size_t>(n)];
    }
    return text::GetSectionText(kResultSection, key);
}

std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

CHistoryDatabase::CHistoryDatabase(std::string path) : m_path(std::move(path)) {}

CHistoryDatabase::~CHistoryDatabase() {
    if (m_file) std::fclose(m_file);
}

// Puts "Temp" before a four-character extension: "HistoryBackupDB.txt" gives
// "HistoryBackupDBTemp.txt". The name stays in the same folder, so Trim can rename it over the
// history without crossing file systems.
std::string CHistoryDatabase::TempPath() const {
    if (m_path.size() < 4) return m_path + "Temp";
    return m_path.substr(0, m_path.size() - 4) + "Temp" + m_path.substr(m_path.size() - 4);
}

// Opening again drops the earlier stream, so a second call starts afresh instead of leaking it.
bool CHistoryDatabase::Open() {
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!(m_file = platform::openReplaceableStream(m_path, "a+b"))) return false;
    m_closed = false;
    return true;
}

bool CHistoryDatabase::Close() {
    if (m_file) {
        // The stream is gone after fclose even when that reports an error, so the pointer is
        // cleared before the result is looked at. Otherwise the destructor would close it twice.
        const bool ok = std::fclose(m_file) == 0;
        m_file = nullptr;
        if (!ok) return false;
    }
    m_closed = true;
    return true;
}

std::optional<uint32_t> CHistoryDatabase::GetRecordCount() {
    struct stat st {};
    if (::stat(m_path.c_str(), &st) != 0) {
        // A missing history is created empty, as the first open would.
        if (!Open() || !Close()) return std::nullopt;
        return 0u;
    }
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    // The division rounds down, so an incomplete record at the end is not counted.
    return static_cast<uint32_t>(static_cast<uint64_t>(st.st_size) / kRecordSize);
}

// Records are numbered from 1, so record 1 is at offset 0. The stream must be open, and count is
// the caller's earlier GetRecordCount, which bounds n.
bool CHistoryDatabase::ReadRecord(uint32_t n, uint32_t count, BackupHistoryRecord& record) {
    if (n > count || count < 1 || n < 1 || !m_file) return false;
    if (std::fseek(m_file, static_cast<long>(n - 1) * static_cast<long>(kRecordSize), SEEK_SET) != 0) return false;
    char line[kRecordSize + 1];
    const size_t got = std::fread(line, 1, kRecordSize, m_file);
    if (got == 0) return false;
    std::string s(line, got);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    std::array<std::string, 5> fields;
    size_t field = 0, pos = 0;
    // An empty value still holds its place, since it is stored as blanks and not as two adjoining
    // TABs. Fields missing at the end of a short line stay empty.
    while (field < fields.size() && pos <= s.size()) {
        while (pos < s.size() && s[pos] == '\t') ++pos;  // runs of TABs are one separator
        const size_t end = s.find('\t', pos);
        fields[field++] = CutAtDoubleBlank(s.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    record = {fields[0], fields[1], fields[2], fields[3], fields[4]};
    return true;
}

// Only the part after the last underscore is kept, behind a fixed prefix, so the stored form
// doesn't depend on the language of the description. GetHistoryDescriptionText takes the same part
// out again.
std::string CHistoryDatabase::StoredDescription(const std::string& description) {
    return std::string(kStoredPrefix) + AfterLast(description, '_');
}

std::string CHistoryDatabase::FormatRecord(const BackupHistoryRecord& r) {
    std::string line;
    line.reserve(kRecordSize);
    // The first place is null because the description is not written as given but in its stored
    // form. The order here is the order in which ReadRecord fills the fields.
    const std::string* values[] = {nullptr, &r.item, &r.result, &r.start, &r.elapsed};
    const std::string stored = StoredDescription(r.description);
    for (size_t i = 0; i < kWidths.size(); ++i) {
        PutField(line, i == 0 ? stored : *values[i], kWidths[i]);
        // The separators count towards the record: the widths, four TABs and the CR LF must add up
        // to kRecordSize, or the records after this one leave the grid.
        line += i + 1 < kWidths.size() ? "\t" : "\r\n";
    }
    return line;
}

// The caller must hold the history lock, because the length read here decides both the padding and
// the point to which a failed append is cut back.
bool CHistoryDatabase::AppendLocked(const std::string& line, std::string* failure) {
    // A pipe or a folder in the history's place is refused without waiting,
    // and a link planted there is not followed.
    const int fd = platform::openReplaceable(m_path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, 0600);
    if (fd < 0) {
        SetHistoryFailure(failure, m_path, errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        SetHistoryFailure(failure, m_path, errno);
        ::close(fd);
        return false;
    }
    // A file left off the grid (another program's line) is padded to the
    // next record boundary, so this record can be found.
    std::string bytes;
    // A file that ends 10 bytes past a boundary gets kRecordSize minus 10 blanks. They go out in
    // the same buffer as the record, so a failed write takes both back.
    if (st.st_size % kRecordSize != 0) bytes.assign(kRecordSize - static_cast<size_t>(st.st_size % kRecordSize), ' ');
    bytes += line;
    size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write has stored nothing and is simply repeated. A shorter write is
        // continued from where it stopped.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that stores nothing without an error would loop forever, so it ends the
            // append as a full disk.
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (error != 0) {
        // A record written in part (a full disk, a file-size limit) would
        // list as a run with empty fields: the file goes back to its length
        // before the append.
        if (::ftruncate(fd, st.st_size) != 0) {
            // Nothing more to do: the next append pads the torn record.
        }
        SetHistoryFailure(failure, m_path, error);
    }
    // A late write error may show only on closing. It is reported only when no earlier error has
    // given the reason.
    if (::close(fd) != 0 && error == 0) {
        SetHistoryFailure(failure, m_path, errno);
        return false;
    }
    return error == 0;
}

bool CHistoryDatabase::AppendRecord(const BackupHistoryRecord& record, std::string* failure) {
    HistoryLock lock(failure);
    if (!lock.Held()) return false;
    return AppendLocked(FormatRecord(record), failure);
}

// The first argument is how many of the oldest records to leave out. The rest of the file is
// copied as it is, up to its end, and is held in memory meanwhile.
bool CHistoryDatabase::CopyNewestToTemp(uint32_t first, uint32_t count) {
    if (first >= count) return false;
    std::FILE* in = platform::openReplaceableStream(m_path, "rb");
    if (!in) return false;
    std::string bytes;
    bool ok = std::fseek(in, static_cast<long>(first) * kRecordSize, SEEK_SET) == 0;
    char buf[1 << 16];
    size_t n;
    while (ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0) bytes.append(buf, n);
    ok = ok && !std::ferror(in);
    std::fclose(in);
    return ok && platform::writeFileAtomic(TempPath(), std::string_view(bytes), 0600);
}

bool CHistoryDatabase::Trim(uint32_t keep) {
    // A history never written has nothing to trim: the trim at the end of
    // every run leaves no empty history where no backup was recorded.
    struct stat st {};
    if (::lstat(m_path.c_str(), &st) != 0 && errno == ENOENT) return false;
    HistoryLock lock(nullptr);
    if (!lock.Held()) return false;
    // Counted under the lock, so no record appended by another holder can fall between the count
    // and the rename and be lost.
    std::optional<uint32_t> count = GetRecordCount();
    if (!count || *count <= keep) return false;
    // With 120 records and 100 to keep, 20 are skipped and old record 21 becomes record 1. A keep
    // of 0 is refused by the copy and leaves the history as it was.
    if (!CopyNewestToTemp(*count - keep, *count)) {
        ::unlink(TempPath().c_str());
        return false;
    }
    // An open stream would go on reading the old file after the rename, so it is closed first. The
    // caller has to open it again.
    if (m_file) Close();
    if (::rename(TempPath().c_str(), m_path.c_str()) != 0) {
        ::unlink(TempPath().c_str());
        return false;
    }
    return true;
}

bool CHistoryDatabase::Clear(std::string* failure) {
    HistoryLock lock(failure);
    if (!lock.Held()) return false;
    // Closed for the same reason as in Trim: the file is replaced, not emptied in place.
    if (m_file) Close();
    if (platform::writeFileAtomic(m_path, std::string_view(), 0600)) return true;
    SetHistoryFailure(failure, m_path, errno);
    return false;
}

bool CHistoryDatabase::ExportText(const std::string& path, const Lookup& lookup, std::string* failure) {
    std::optional<uint32_t> count = GetRecordCount();
    if (!count || TooLarge(*count)) {
        SetHistoryFailure(failure, m_path, count ? EFBIG : errno ? errno : platform::kNotRegularFile);
        return false;
    }
    // Remembers whether the stream was the caller's, so that each way out leaves it open or closed
    // as it was found.
    const bool wasClosed = !m_file;
    if (wasClosed && !Open()) {
        SetHistoryFailure(failure, m_path, errno);
        return false;
    }
    // The text goes out record by record: memory stays the same whatever the
    // history's length, and the file at path changes only once it is whole.
    platform::removeStaleTemporaries(path);
    std::string temp;
    const int fd = platform::makeTemporaryBeside(path, temp);
    std::FILE* out = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (!out) {
        SetHistoryFailure(failure, path, errno);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
        }
        if (wasClosed) Close();
        return false;
    }
    bool ok = true, allRead = true;
    std::string line;
    // The count was taken at the start, so records appended during the export are left out.
    for (uint32_t n = 1; n <= *count && ok; ++n) {
        BackupHistoryRecord r;
        // What was read is written even when a record failed.
        if (!ReadRecord(n, *count, r)) {
            SetHistoryFailure(failure, m_path, errno ? errno : EIO);
            // A failed read ends the loop but leaves ok set: the records read so far still replace
            // the file at path, and the call returns false with the reason.
            allRead = false;
            break;
        }
        const std::string fields[] = {GetHistoryDescriptionText(r.description, lookup),
                                      GetHistoryItemText(r.item, lookup), GetHistoryResultText(r.result, lookup),
                                      r.start, r.elapsed};
        constexpr size_t kExportWidths[] = {39, 50, 19, 30, 39};
        line.clear();
        for (size_t i = 0; i < 5; ++i) {
            line += fields[i];
            // Translated texts may be longer than their column. They are padded but not cut, and
            // the TAB still separates them.
            if (fields[i].size() < kExportWidths[i]) line.append(kExportWidths[i] - fields[i].size(), ' ');
            line += i + 1 < 5 ? "\t" : "\r\n";
        }
        ok = std::fwrite(line.data(), 1, line.size(), out) == line.size();
    }
    // Saved before Close, which could change errno. The steps below record an error only while ok
    // still holds, so the first reason is the one reported.
    int error = ok ? 0 : errno;
    if (wasClosed) Close();
    if (std::fflush(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // The mode is set and the stream closed before the rename, so the file appears at path
    // complete and with its final permissions.
    if (::fchmod(::fileno(out), 0600) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (std::fclose(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return allRead;
    if (ok) error = errno;
    ::unlink(temp.c_str());
    SetHistoryFailure(failure, path, error ? error : EIO);
    return false;
}

std::string GetHistoryDescriptionText(const std::string& stored, const CHistoryDatabase::Lookup& lookup) {
    return Lookup(lookup, "IDMessageManuallyBackupDlg_01") + AfterLast(stored, '_');
}

std::string RestoredHistoryItem(const std::string& item) {
    return kRestoredItemPrefix + item;
}

std::string GetHistoryItemText(const std::string& item, const CHistoryDatabase::Lookup& lookup) {
    // A restore: its text around the item's own ("Restore: %s").
    if (const std::string prefix = kRestoredItemPrefix; item.rfind(prefix, 0) == 0) {
        std::string text = Lookup(lookup, "IDS_HistoryRestoredItem");
        // Calls itself on what follows the prefix, so a restored item is translated by the same
        // tables as a backed-up one.
        const std::string restored = GetHistoryItemText(item.substr(prefix.size()), lookup);
        const size_t at = text.find("%s");
        return at == std::string::npos ? text + " " + restored : text.replace(at, 2, restored);
    }
    struct Whole {
        const char* item;
        int key;
    };
    // These items carry no number and must match exactly. The keys are the monitor's numbers in
    // the catalogue table.
    static constexpr Whole kWhole[] = {{"System Program", 19},
                                       {"DSP Program", 20},
                                       {"System Parameter", 26},
                                       {"Custom Service Menu", 29},
                                       {"Company Name", 30},
                                       {"Company Greeting", 31},
                                       {"System Mailbox Group Voice Label", 32},
                                       {"System Caller Name", 33},
                                       {"Prompt Selection", 34},
                                       {"Hold Announce Menu", 35},
                                       {"Extension Group Voice Label", 36}};
    // These are matched by their beginning, since a prompt or mailbox number follows: "Owner Name
    // 07" gives text 38, a blank and "07".
    static constexpr Whole kNumbered[] = {
        {"Installed Prompt", 47},        {"Owner Name", 38},      {"Personal Greetings", 39},
        {"Personal Caller ID Name", 40}, {"Interview", 41},       {"Personal Group List Name", 42},
        {"EMD List Member Name", 43},    {"Mailbox Messages", 45}};
    auto key = [](int n) { return "IDS_RaduradDoc_cpp_Bckp" + std::to_string(n); };
    for (const Whole& w : kWhole)
        if (item == w.item) return Lookup(lookup, key(w.key));
    for (const Whole& w : kNumbered)
        if (item.rfind(w.item, 0) == 0) return Lookup(lookup, key(w.key)) + " " + AfterLast(item, ' ');
    // An item in neither table is shown as stored, with "Error" behind it.
    return item + "Error";
}

std::string GetHistoryResultText(const std::string& result, const CHistoryDatabase::Lookup& lookup) {
    using namespace backup_result;
    // The off-line result is longer than its field: the stored form is cut.
    const std::string notOffline(kNotOffline);
    // Both forms are accepted. In the 19-byte field the words become "Not Completed (Can" and one
    // blank, which the reader doesn't strip, so both sides are trimmed before they are compared.
    if (result == notOffline || (!TrimRight(result).empty() &&
                                 TrimRight(result) == TrimRight(notOffline.substr(0, CHistoryDatabase::kWidths[2]))))
        return ResultText(lookup, 5);
    if (result == kFileError) return ResultText(lookup, 7);
    if (result == kCancelError) return ResultText(lookup, 8);
    if (result == kAbandoned) return ResultText(lookup, 2);
    if (result == kNoData) return ResultText(lookup, 4);
    // Only the beginning is compared, as the code differs from run to run. "Error(0x00000005)" has
    // no blank, so all of it follows the translated text.
    if (result.rfind(kError, 0) == 0) return ResultText(lookup, 1) + AfterLast(result, ' ');
    if (result == kCompleted) return ResultText(lookup, 0);
    // The unattended program's short forms show its own texts.
    static constexpr std::pair<const char*, const char*> kProgramResults[] = {
        {kNotConnected, "ID_QuenbrookDlg_Error4"}, {kProfileError, "ID_QuenbrookDlg_Error5"},
        {kUnitBusy, "ID_QuenbrookDlg_Error6"},     {kNoFolder, "ID_QuenbrookDlg_Error7"},
        {kConsoleRefused, "ID_QuenbrookDlg_Error8"}};
    for (const auto& [stored, key] : kProgramResults)
        if (TrimRight(result) == stored) return lookup ? lookup(key) : text::GetSectionText(kResultSection, key);
    // Unknown words are shown as they were stored.
    return result;
}

// The texts are read before the lock is taken, so readers wait only for the exchange. A further
// call replaces the whole set.
void InitBackupResultTexts() {
    std::array<std::string, 9> texts;
    // Numbers 3 and 6 name no result: the language file has no text for them.
    for (size_t n = 0; n < texts.size(); ++n)
        if (n != 3 && n != 6)
            texts[n] = text::GetSectionText(kResultSection, "IDMessageBackupCommonCpp0" + std::to_string(n));
    std::lock_guard<std::mutex> lock(g_resultTextsLock);
    g_resultTexts = std::move(texts);
    g_resultTextsSet = true;
}

}  // namespace radurad
