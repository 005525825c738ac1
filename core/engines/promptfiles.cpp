/*
 * Searches the mounted optical discs for the prompt data of one language and, while none has it,
 * asks the user for a disc. Each round of the search reads the mount table, keeps the optical
 * discs, and tests one folder path per disc until the first match. The questions take their
 * wording from the core texts, with English fallbacks. The path is handed back only on success.
 */
#include "core/engines/promptfiles.h"

#include "core/engines/clientui.h"
#include "core/foundation/coretext.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// The position is the language number, so entries must keep their order. Numbers 0 and 1 both lead
// to US_English, and 3 leads to German.
constexpr const char* kFolders[] = {
    "US_English", "US_English", "UK_English", "German",     "French",        "Italian",   "Spanish", "Dutch",
    "Portuguese", "Swedish",    "Greek",      "Danish",     "Finnish",       "Hungarian", "Czech",   "Norwegian",
    "Russian",    "Polish",     "CA_French",  "LA_Spanish", "BR_Portuguese", "Chinese",
};

// The mount table writes space, tab, newline and backslash as \ooo.
std::string decodeMountField(const std::string& field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        // The first digit stops at 3 so that the value fits a byte: \377 gives 255, and \040 gives
        // 4 * 8 = 32, a space. A backslash without three such digits after it is copied as it
        // stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

}  // namespace

_VM::CString VMCoreTextOr(const char* key, const char* fallback) {
    _VM::CString text = GetCoreText(key);
    // The rfind from position 0 tests only for a prefix, so a text with *** further on is still
    // used.
    if (text.IsEmpty() || text == kVMNotFoundText || text.str().rfind("***", 0) == 0) return fallback;
    return text;
}

namespace vmprompt {

const char* LanguageFolder(unsigned char language) {
    return language < std::size(kFolders) ? kFolders[language] : "";
}

bool ReadMountTable(const std::string& path, std::vector<MountEntry>& out) {
    out.clear();
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        MountEntry entry;
        if (!(fields >> entry.device >> entry.mountPoint >> entry.type)) continue;
        // Decoding has to follow the split: a decoded space in a mount point would otherwise cut
        // the field in two.
        entry.device = decodeMountField(entry.device);
        entry.mountPoint = decodeMountField(entry.mountPoint);
        out.push_back(std::move(entry));
    }
    // Reaching the end of the table sets eof and fail but not bad, so only a real read error gives
    // false.
    return !in.bad();
}

bool IsOpticalDisc(const MountEntry& entry) {
    if (entry.type == "iso9660" || entry.type == "udf") return true;
    return entry.device.rfind("/dev/sr", 0) == 0 || entry.device.rfind("/dev/cdrom", 0) == 0;
}

}  // namespace vmprompt

bool VMPromptDiskFinder::FolderExists(const std::string& path) const {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

unsigned int VMPromptDiskFinder::Find(unsigned char language, std::string& path) {
    for (;;) {
        // The table is read again on every round: a disc inserted while the
        // question was open is mounted as a new entry.
        std::vector<vmprompt::MountEntry> mounts;
        if (!vmprompt::ReadMountTable(m_mountTable, mounts)) {
            OstrellMessageBox(VMCoreTextOr("IDNewMessageMultimediaEncoderDecoder01",
                                           "Cannot detect the logical drives in the system."),
                              "", VM_MB_OK | VM_MB_ICONERROR);
            return 2;
        }
        for (const vmprompt::MountEntry& m : mounts) {
            if (!vmprompt::IsOpticalDisc(m)) continue;
            std::string candidate = m.mountPoint;
            // A mount point of / must not get a second slash. With /media/cd and language 3 the
            // candidate is /media/cd/VM_Prompt/Prompt_Data/German.
            if (candidate.empty() || candidate.back() != '/') candidate += '/';
            candidate += vmprompt::kPromptDataFolder;
            candidate += vmprompt::LanguageFolder(language);
            if (FolderExists(candidate)) {
                path = candidate;
                return 1;
            }
        }
        // Without a client interface the answer is Cancel.
        if (OstrellMessageBox(
                VMCoreTextOr("IDNewMessageMultimediaEncoderDecoder02", "Please insert a disk for ORV in CD-ROM drive."),
                "", VM_MB_OKCANCEL | VM_MB_ICONQUESTION) != VM_IDOK)
            return 2;
    }
}
