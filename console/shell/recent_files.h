// The File menu's list of recently used parameter files: four entries kept
// in the application's profile (section "Recent File List", values "File1"
// to "File4"), the newest first.
#pragma once

#include "console/common/registry_profile.h"

#include <cstddef>
#include <string>
#include <vector>

namespace radurad {

class CRecentFileList {
public:
    static constexpr size_t kDefaultSize = 4;
    static constexpr const char* kSection = "Recent File List";

    explicit CRecentFileList(CRegistryProfile profile, size_t size = kDefaultSize);

    // Replaces the list by the profile's entries (empty values are skipped).
    void ReadList();
    // Writes every entry back; values past the list's end are removed.
    void WriteList();

    // Puts the path first (removing an older entry of the same path) and
    // writes the list.
    void Add(const std::string& path);
    // Drops entry i (a file that could not be opened) and writes the list.
    void Remove(size_t index);

    size_t GetSize() const { return m_entries.size(); }
    const std::string& operator[](size_t index) const { return m_entries[index]; }
    // The menu text of entry i: "&1 name" with the file's name; the whole
    // path when two entries share a name.
    std::string GetMenuText(size_t index) const;

private:
    CRegistryProfile m_profile;
    size_t m_size;
    std::vector<std::string> m_entries;
};

}  // namespace radurad
