// The access code that locks the console. The code itself is never kept:
// the digest file ("drex.dll", a data file whatever its name suggests) holds
// exactly the 16 bytes of the MD5 digest of the code as typed. It lies in the
// per-user data folder with mode 0600 and is replaced through a temporary
// file. The code never reaches a log.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "console/common/message_box.h"

namespace radurad {

using CodeDigest = std::array<uint8_t, 16>;

// The digest file's path (the per-user data folder, above the model folders).
std::string ProgrammerCodeFilePath();

// The MD5 digest of the code's bytes.
CodeDigest HashCodeMD5(const std::string& code);

// None: nothing at the path; Damaged: something there that gives no 16 bytes.
enum class DigestState { None, Damaged, Present };
// Reads the first 16 bytes of the digest file (a regular file only).
DigestState ReadCodeDigest(const std::string& path, CodeDigest& out);
// Writes the 16 bytes (temporary file, rename, mode 0600).
bool WriteCodeDigest(const std::string& path, const CodeDigest& digest);

// What the start-up login needs of the screen.
class CodeEntryUi {
public:
    virtual ~CodeEntryUi() = default;
    // Shows the entry dialog; nullopt when it was not left with OK. The
    // dialog keeps its previous entry between tries.
    virtual std::optional<std::string> AskCode() = 0;
    virtual int MessageBox(const std::string& text, uint32_t type) = 0;
};

// 1: go on (no code set, or the right code); 0: cancelled; -1: three wrong
// codes. A digest file that is there but damaged is said first, then asked
// for as a code that no entry matches.
int AskProgrammerCodeAtStart(CodeEntryUi& ui, const std::string& path = ProgrammerCodeFilePath());

// The change dialog's logic: set, change or remove the code.
class CChangeProgrammerCode {
public:
    static constexpr int kMaxCodeLength = 16;
    // Control ids of the three edits.
    static constexpr int kOldCodeEdit = 1069, kNewCodeEdit = 1005, kConfirmEdit = 1006;

    explicit CChangeProgrammerCode(std::string path = ProgrammerCodeFilePath());

    // Reads the digest file; without a whole one the old-code edit is off.
    void Open();
    bool OldCodeEnabled() const { return m_oldEnabled; }

    struct Result {
        bool close = false;
        int focus = 0;  // the edit to focus when the dialog stays open
    };
    // OK: checks the entries (at most 16 characters each), then sets,
    // changes or removes the code. Questions and failures go to boxes.
    Result OnOK(const std::string& oldCode, const std::string& newCode, const std::string& confirm,
                MessageBoxService& boxes);

private:
    std::string m_path;
    CodeDigest m_stored{};
    bool m_oldEnabled = false;
};

}  // namespace radurad
