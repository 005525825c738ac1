/*
 * Builds the list of languages from the names of the text files in a folder and records which one
 * the user picks. Init sets the current name from the recorded path before it fills the list,
 * because the preselection searches for that name. Names from both sources pass through
 * LanguageDisplayName, so a compiled file and a source file of one language compare as equal.
 */
#include "console/shell/language_choice.h"

#include "console/text/multilanguage.h"

#include "platform/paths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace radurad {

namespace {

std::string lower(std::string s) {
    // std::tolower is undefined for negative values other than EOF, hence the cast for bytes above
    // 127.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool endsWithTxt(const std::string& name) {
    return name.size() >= 4 && lower(name.substr(name.size() - 4)) == ".txt";
}

std::string languageFileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string LanguageDisplayName(const std::string& fileName) {
    // A name of four characters or fewer, such as ".txt", becomes empty, and the list skips it.
    std::string name = fileName.size() > 4 ? fileName.substr(0, fileName.size() - 4) : std::string();
    name = lower(name);
    if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

void CLanguageChoice::Init(const std::string& folder) {
    m_current = LanguageDisplayName(languageFileNameOf(text::GetLanguageFilePath()));
    FillLanguageList(folder.empty() ? text::LanguageSourceDir() : folder);
}

void CLanguageChoice::FillLanguageList(const std::string& folder) {
    m_names.clear();
    m_selected = -1;
    std::error_code ec;
    // A folder that cannot be opened sets ec and gives an empty range instead of throwing, so the
    // list stays empty.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory(ec) || !endsWithTxt(name)) continue;
        const std::string display = LanguageDisplayName(name);
        // "ENGLISH.TXT" and "english.txt" side by side both give "English" and make one entry.
        if (display.empty() || std::find(m_names.begin(), m_names.end(), display) != m_names.end()) continue;
        m_names.push_back(display);
    }
    // A sorted list, as the combo box keeps it (without regard to case).
    std::sort(m_names.begin(), m_names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = lower(a), lb = lower(b);
        return la != lb ? la < lb : a < b;
    });
    if (m_names.empty()) return;
    // The combo box's prefix search starts after entry 0 and comes round to it.
    const std::string prefix = lower(m_current);
    const int n = static_cast<int>(m_names.size());
    for (int k = 1; k <= n; ++k) {
        // With three entries the order is 1, 2, 0; with one entry, k = 1 gives 0.
        const int i = k % n;
        if (lower(m_names[static_cast<size_t>(i)]).rfind(prefix, 0) == 0) {
            m_selected = i;
            break;
        }
    }
}

std::string CLanguageChoice::CompiledPathFor(const std::string& name) {
    return platform::joinPath(text::LanguageDataDir(), name + ".lng");
}

bool CLanguageChoice::OnOK(int index) {
    if (index < 0 || index >= static_cast<int>(m_names.size())) return false;
    const std::string& chosen = m_names[static_cast<size_t>(index)];
    if (chosen == m_current) return false;
    text::SetLanguageFilePath(CompiledPathFor(chosen));
    return true;
}

}  // namespace radurad
