// A second installed language whose every text is marked: a text that no
// language file gave shows by its missing mark.
#pragma once

#include "console/shell/qt/shell_dialogs.h"
#include "console/text/multilanguage.h"
#include "tests/support/qt_menus.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace programtest {

inline constexpr const char* kLanguageMark = "[M]";

// The English source with every text marked (the two code lines name
// another language; a command's "prompt\nlabel" gets its label marked too).
inline std::string MarkedLanguage(const std::string& english) {
    std::istringstream in(english);
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("LANGUAGE_CODE", 0) == 0) line = "LANGUAGE_CODE\t7";
        if (line.rfind("SUBLANGUAGE_CODE", 0) == 0) line = "SUBLANGUAGE_CODE\t1";
        const size_t tab = line.find('\t');
        if (!line.empty() && line[0] != ';' && line[0] != '[' && tab != std::string::npos) {
            const std::string key = line.substr(0, tab);
            const bool mark = key != "LANGUAGE_CODE" && key != "SUBLANGUAGE_CODE";
            const size_t text = line.find_first_not_of('\t', tab);
            if (mark && text != std::string::npos) line.insert(text, kLanguageMark);
            const size_t label = line.find("\\n");
            if (mark && key.rfind("ID_", 0) == 0 && label != std::string::npos) line.insert(label + 2, kLanguageMark);
        }
        out << line << '\n';
    }
    return out.str();
}

// English and "Marked" as the installed languages, in folder (made anew);
// the console's language folder points there.
inline void InstallMarkedLanguage(const std::string& folder) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ifstream in(text::LanguageSourceDir() + "/English.txt", std::ios::binary);
    if (!in) throw std::runtime_error("no English language source in " + text::LanguageSourceDir());
    std::stringstream english;
    english << in.rdbuf();
    std::ofstream(folder + "/English.txt", std::ios::binary) << english.str();
    std::ofstream(folder + "/Marked.txt", std::ios::binary) << MarkedLanguage(english.str());
    ::setenv("VP_LANG_DIR", folder.c_str(), 1);
}

// The language dialog answered as a user answers it: the language chosen in
// its list, then OK clicked. False when the list does not offer it or the
// dialog has no OK button.
inline bool ChooseLanguageAndClickOk(radurad::CLanguageDlg* dialog, const QString& language) {
    if (!testsupport::ChooseComboText(dialog->list(), language)) return false;
    auto* box = dialog->findChild<QDialogButtonBox*>();
    if (!box) return false;
    for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) {
            QTest::mouseClick(b, Qt::LeftButton);
            return true;
        }
    return false;
}

}  // namespace programtest
