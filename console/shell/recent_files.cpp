/*
 * Keeps a bounded list of distinct paths, newest first, and mirrors it to numbered profile values.
 * ReadList loads the vector; Add and Remove change it and then rewrite every slot through
 * WriteList, so a change made before ReadList replaces what the profile held. GetMenuText works
 * from the vector alone.
 */
#include "console/shell/recent_files.h"

#include <algorithm>

namespace radurad {

namespace {
std::string valueName(size_t index) {
    return "File" + std::to_string(index + 1);
}
std::string fileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

CRecentFileList::CRecentFileList(CRegistryProfile profile, size_t size) : m_profile(std::move(profile)), m_size(size) {}

void CRecentFileList::ReadList() {
    m_entries.clear();
    for (size_t i = 0; i < m_size; ++i) {
        std::string path = m_profile.GetProfileString(kSection, valueName(i), "");
        // Skipped values leave no gap: with File1 = a, File2 empty and File3 = b, b becomes entry
        // 1, and the profile keeps its gap until the next write.
        if (!path.empty() && std::find(m_entries.begin(), m_entries.end(), path) == m_entries.end())
            m_entries.push_back(std::move(path));
    }
}

void CRecentFileList::WriteList() {
    for (size_t i = 0; i < m_size; ++i) {
        const std::string name = valueName(i);
        m_profile.WriteProfileString(kSection, name.c_str(), i < m_entries.size() ? m_entries[i].c_str() : nullptr);
    }
}

void CRecentFileList::Add(const std::string& path) {
    if (path.empty()) return;
    m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), path), m_entries.end());
    m_entries.insert(m_entries.begin(), path);
    // With a size of 4, a fifth distinct path pushes out the last, oldest entry.
    if (m_entries.size() > m_size) m_entries.resize(m_size);
    WriteList();
}

void CRecentFileList::Remove(size_t index) {
    if (index >= m_entries.size()) return;
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    WriteList();
}

std::string CRecentFileList::GetMenuText(size_t index) const {
    if (index >= m_entries.size()) return {};
    const std::string name = fileNameOf(m_entries[index]);
    bool shared = false;
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (i != index && fileNameOf(m_entries[i]) == name) shared = true;
    // Ampersands of the name are doubled so the menu shows them.
    std::string shown;
    // Entries /a/x and /b/x both show their whole paths, since either name alone would be
    // ambiguous.
    for (char c : shared ? m_entries[index] : name) {
        if (c == '&') shown += '&';
        shown += c;
    }
    return "&" + std::to_string(index + 1) + " " + shown;
}

}  // namespace radurad
