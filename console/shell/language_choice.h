// The language dialog's logic: the language in use, the languages whose
// source files are installed, and the recording of the choice. It does not
// switch the language: the frame's language command reads the recorded path
// afterwards and switches when it changed.
#pragma once

#include <string>
#include <vector>

namespace radurad {

// A display name from a file name: the last four characters (the extension
// with its point) cut, lower case, the first letter upper case
// ("ENGLISH.TXT" and "english.lng" both give "English").
std::string LanguageDisplayName(const std::string& fileName);

class CLanguageChoice {
public:
    // The current language from the recorded path; the list from the
    // language folder (folder "" = the installed language sources).
    void Init(const std::string& folder = std::string());
    // Fills the list from the folder's "*.txt" files (folders skipped),
    // sorted, and selects the entry that begins with the current name.
    void FillLanguageList(const std::string& folder);

    const std::string& CurrentLanguage() const { return m_current; }
    void SetCurrentLanguage(const std::string& name) { m_current = name; }
    const std::vector<std::string>& Languages() const { return m_names; }
    int Selected() const { return m_selected; }  // -1: none

    // OK with the entry `index` (-1: none): records the compiled file of a
    // language other than the current one. True when a path was recorded.
    bool OnOK(int index);
    // The compiled file a name is recorded as.
    static std::string CompiledPathFor(const std::string& name);

private:
    std::string m_current;
    std::vector<std::string> m_names;
    int m_selected = -1;
};

}  // namespace radurad
