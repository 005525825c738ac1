#include "console/shell/programmer_code.h"

#include "console/common/messages.h"
#include "console/document/paths.h"
#include "console/common/shell_text.h"
#include "console/text/text_format.h"

#include "platform/files.h"
#include "platform/paths.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <span>

namespace radurad {

namespace {

// A message whose "%s" is a path (the shell's lookups format nothing).
std::string CodeFileNotice(std::string text, const std::string& path) {
    const size_t at = text.find("%s");
    // A text without the placeholder still shows the path, on a line of its own.
    if (at == std::string::npos) return text + "\n" + path;
    return text.replace(at, 2, path);
}

constexpr int kTries = 3;

// The 16-character limit of the change dialog's edits.
bool tooLong(const std::string& code, MessageBoxService& boxes) {
    if (code.size() <= static_cast<size_t>(CChangeProgrammerCode::kMaxCodeLength)) return false;
    boxes.Show(text::FormatText("AFX_IDP_PARSE_STRING_SIZE", TS("STRINGTABLE", "AFX_IDP_PARSE_STRING_SIZE"),
                                {CChangeProgrammerCode::kMaxCodeLength}),
               mb::kOk | mb::kIconWarning);
    return true;
}

}  // namespace

std::string ProgrammerCodeFilePath() {
    return JoinPath(platform::userDataDir(), "drex.dll");
}

CodeDigest HashCodeMD5(const std::string& code) {
    const QByteArray hash = QCryptographicHash::hash(QByteArrayView(code.data(), static_cast<qsizetype>(code.size())),
                                                     QCryptographicHash::Md5);
    CodeDigest out{};
    std::copy(hash.begin(), hash.begin() + static_cast<qsizetype>(out.size()), out.begin());
    return out;
}

DigestState ReadCodeDigest(const std::string& path, CodeDigest& out) {
    // Only nothing at all at the path means no code: a file that is there but
    // cannot be read (no permission, a folder, a link loop, empty, cut) locks.
    struct stat st {};
    // lstat looks at a link itself, so a link whose target is gone counts as present; the open
    // below then fails and gives Damaged, not None.
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? DigestState::None : DigestState::Damaged;
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the S_ISREG
    // test then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return DigestState::Damaged;
    CodeDigest bytes{};
    size_t n = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        while (n < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + n, bytes.size() - n);
            if (got < 0 && errno == EINTR) continue;
            // End of file and a read error both stop here with n too small, which the size test
            // below turns into Damaged.
            if (got <= 0) break;
            n += static_cast<size_t>(got);
        }
    }
    ::close(fd);
    if (n < bytes.size()) return DigestState::Damaged;
    // out is written only once a whole digest was read, so on the other results the caller's value
    // is unchanged.
    out = bytes;
    return DigestState::Present;
}

bool WriteCodeDigest(const std::string& path, const CodeDigest& digest) {
    platform::makeDirs(std::filesystem::path(path).parent_path().string());
    // Mode 0600 lets only the owning user read or write the digest file.
    return platform::writeFileAtomic(path, std::span<const uint8_t>(digest.data(), digest.size()), 0600);
}

int AskProgrammerCodeAtStart(CodeEntryUi& ui, const std::string& path) {
    CodeDigest stored{};
    const DigestState state = ReadCodeDigest(path, stored);
    switch (state) {
        case DigestState::None:
            return 1;
        case DigestState::Damaged:
            // No code can be checked against it: the console ends at once,
            // after telling why and how to remove the code.
            ui.MessageBox(CodeFileNotice(T("IDMsgProgrammerCodeFileDamaged"), path),
                          mb::kOk | mb::kIconWarning);
            return -1;
        case DigestState::Present:
            break;
    }
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        const std::optional<std::string> code = ui.AskCode();
        if (!code) return 0;
        if (HashCodeMD5(*code) == stored) return 1;
        if (attempt < kTries) ui.MessageBox(T("IDMessageAskProgrammerCodeDlgCpp04"), mb::kOk | mb::kIconWarning);
    }
    ui.MessageBox(T("IDMessageAskProgrammerCodeDlgCpp05"), mb::kOk);
    return -1;
}

CChangeProgrammerCode::CChangeProgrammerCode(std::string path) : m_path(std::move(path)) {}

void CChangeProgrammerCode::Open() {
    // Clears the digest of an earlier opening, since ReadCodeDigest leaves it alone when it finds
    // none.
    m_stored = {};
    m_oldEnabled = ReadCodeDigest(m_path, m_stored) == DigestState::Present;
}

CChangeProgrammerCode::Result CChangeProgrammerCode::OnOK(const std::string& oldCode, const std::string& newCode,
                                                          const std::string& confirm, MessageBoxService& boxes) {
    // Each refusal names the edit it concerns, and success gives 0 there. The lengths are tested
    // before any digest is computed or the file is changed.
    if (tooLong(newCode, boxes)) return {false, kNewCodeEdit};
    if (tooLong(confirm, boxes)) return {false, kConfirmEdit};
    if (m_oldEnabled && tooLong(oldCode, boxes)) return {false, kOldCodeEdit};

    if (m_oldEnabled && HashCodeMD5(oldCode) != m_stored) {
        boxes.Show(T("IDMsgChangeProgrammerCodeDlg_cpp1"), mb::kOk);
        return {false, kOldCodeEdit};
    }
    if (newCode != confirm) {
        boxes.Show(T("IDMessageChangeProgrammerCodeDlgCpp01"), mb::kOk);
        return {false, kConfirmEdit};
    }
    std::error_code ec;
    // An empty new code, confirmed by an empty second entry, asks for removal. The question
    // appears only when there is a code to lose.
    if (newCode.empty()) {
        if (m_oldEnabled &&
            boxes.Show(T("IDMessageChangeProgrammerCodeDlgCpp02"), mb::kYesNo | mb::kIconQuestion) != mb::kIdYes)
            return {false, kNewCodeEdit};
        // remove gives false both when nothing was at the path and when it failed; m_oldEnabled
        // picks the text that fits.
        if (std::filesystem::remove(m_path, ec)) return {true, 0};
        boxes.Show(T(m_oldEnabled ? "IDMessageChangeProgrammerCodeDlgCpp03" : "IDMessageChangeProgrammerCodeDlgCpp04"),
                   mb::kOk | mb::kIconWarning);
        return {false, kNewCodeEdit};
    }
    if (!WriteCodeDigest(m_path, HashCodeMD5(newCode))) {
        // The old file stays whole: the new digest goes through a temporary file.
        boxes.Show(T("IDMessageChangeProgrammerCodeDlgCpp06"), mb::kOk | mb::kIconWarning);
        return {false, kNewCodeEdit};
    }
    return {true, 0};
}

}  // namespace radurad
