/*
 * Decides when the file commands are enabled, finds and opens help pages, and builds the title,
 * About and status bar texts. A help request goes from the folder choice to OpenHelpPage, which
 * records a page that is not there; HelpFailureText later reports that record and clears it. The
 * opener and the record are shared state behind one mutex.
 */
#include "console/shell/app_commands.h"

#include "console/document/paths.h"
#include "console/common/registry_profile.h"
#include "console/common/shell_text.h"
#include "console/text/text_format.h"

#include <filesystem>
#include <mutex>

namespace radurad {

namespace {
std::mutex g_openerLock;
HelpPageOpener g_opener;
std::string g_missingHelpFile;  // under g_openerLock

constexpr uint16_t kCanadaCountry = 6;
constexpr int32_t kLangEnglish = 9;
constexpr int32_t kLangFrench = 12;

bool isFolder(const std::string& path) {
    std::error_code ec;
    // The error_code overload does not throw: a path that cannot be examined counts as no folder,
    // so GetHelpFolder falls back to English.
    return std::filesystem::is_directory(path, ec);
}
}  // namespace

bool IsFileCommandEnabled(bool haveCore, bool haveTransport, bool connected) {
    if (!haveCore || !haveTransport) return true;
    return !connected;
}

std::string GetHelpFolder(std::optional<uint16_t> activeCountry, int32_t primaryLanguage) {
    const std::string english = JoinPath(GetHelpRootFolder(), "English");
    const std::string languageFile =
        CRegistryProfile(std::string(kCommonKey) + "\\Tarnwick").GetProfileString("Language", "FilePath", "");
    const size_t slash = languageFile.find_last_of("/\\");
    if (languageFile.empty() || slash == std::string::npos) return english;
    std::string name = languageFile.substr(slash + 1);
    // Without this check, size() - 4 would wrap around for a shorter name and resize would throw.
    // "lang/German.lng" passes as "German.lng" and is cut to "German".
    if (name.size() < 4) return english;
    name.resize(name.size() - 4);
    if (activeCountry && *activeCountry == kCanadaCountry) {
        if (primaryLanguage == kLangEnglish) name = "English (Canada)";
        if (primaryLanguage == kLangFrench) name = "French (Canada)";
    }
    const std::string folder = JoinPath(GetHelpRootFolder(), name);
    return isFolder(folder) ? folder : english;
}

std::string GetDefaultHelpPage(std::optional<uint16_t> activeCountry, int32_t primaryLanguage) {
    return GetHelpFolder(activeCountry, primaryLanguage) + "/pg50_200.htm";
}

void SetHelpPageOpener(HelpPageOpener opener) {
    std::lock_guard lk(g_openerLock);
    g_opener = std::move(opener);
}

bool OpenHelpPage(const std::string& path, const std::string& anchor) {
    // The opener is copied under the lock and called after its release. The mutex is not
    // recursive, so an opener that called back into MissingHelpFile or SetHelpPageOpener would
    // otherwise deadlock.
    HelpPageOpener opener;
    {
        std::lock_guard lk(g_openerLock);
        opener = g_opener;
    }
    std::error_code ec;
    const bool exists = std::filesystem::is_regular_file(path, ec);
    // Recorded on every attempt, even without an opener, so a page that is found clears an earlier
    // miss.
    SetMissingHelpFile(exists ? std::string() : path);
    if (!opener || !exists) return false;
    return opener(anchor.empty() ? path : path + "#" + anchor);
}

std::string MissingHelpFile() {
    std::lock_guard lk(g_openerLock);
    return g_missingHelpFile;
}

void SetMissingHelpFile(const std::string& path) {
    std::lock_guard lk(g_openerLock);
    g_missingHelpFile = path;
}

std::string HelpFailureText() {
    const std::string missing = MissingHelpFile();
    SetMissingHelpFile({});  // told once
    if (missing.empty()) return T("IDMsgRadurad_cpp4");
    return text::FormatTranslatedText("IDMsgHelpFileMissing", {missing});
}

std::string AboutText() {
    // __DATE__ is the day this source file was compiled; rebuilding only other files leaves it
    // unchanged.
    return text::FormatTranslatedText("IDS_Radurad_cpp_Version", {ProgramTitleText(), kVersionText, __DATE__});
}

std::string ProgramTitleText() {
    const std::string name = TS("GENERIC", "APPNAME");
    const std::string model = GetModelFolder();
    if (model.empty()) return name;
    // Any non-empty model folder other than QMORV50 gets the ORV200 name.
    return text::FormatTranslatedText("IDS_Radurad_cpp_TitleModel",
                                      {name, TS("STRINGTABLE", model == "QMORV50" ? "ID_MODEL_ORV50" : "ID_MODEL_ORV200")});
}

std::string UnitPaneText() {
    const bool model50 = GetModelFolder() == "QMORV50";
    return TS("STRINGTABLE", "ID_INDICATOR_ORV_TYPE") + " " +
           TS("STRINGTABLE", model50 ? "ID_INDICATOR_ORV50" : "ID_INDICATOR_ORV200");
}

}  // namespace radurad
