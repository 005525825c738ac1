#include "console/shell/qt/qt_own_texts.h"

#include "console/common/shell_text.h"
#include "console/text/missing_texts.h"
#include "console/text/text_lookup.h"

#include <QApplication>
#include <QTranslator>

#include <cstring>

namespace radurad {

namespace {

// The menu label of a command text ("prompt\nlabel").
std::string CommandLabel(const std::string& text) {
    const size_t lf = text.find('\n');
    return lf == std::string::npos ? text : text.substr(lf + 1);
}

struct OwnText {
    const char* source;  // Qt's source text
    const char* section;
    const char* key;
    bool commandLabel;  // the text is "prompt\nlabel"
};

// The edit commands of the context menus of line edits, text edits and the
// fields of spin boxes, as the Edit menu names them.
constexpr OwnText kEditTexts[] = {
    {"&Undo", "STRINGTABLE", "ID_EDIT_UNDO", true},
    {"&Redo", "STRINGTABLE", "ID_EDIT_REDO", true},
    {"Cu&t", "STRINGTABLE", "ID_EDIT_CUT", true},
    {"&Copy", "STRINGTABLE", "ID_EDIT_COPY", true},
    {"&Paste", "STRINGTABLE", "ID_EDIT_PASTE", true},
    {"Delete", "STRINGTABLE", "ID_EDIT_CLEAR", true},
    {"Select All", "STRINGTABLE", "ID_EDIT_SELECT_ALL", true},
};

// The standard buttons of button boxes, as the message boxes name them (the
// generic theme's texts, and the GNOME theme's).
constexpr OwnText kButtonTexts[] = {
    {"OK", "DIALOGS.MessageBox", "IDOK", false},
    {"&OK", "DIALOGS.MessageBox", "IDOK", false},
    {"Cancel", "DIALOGS.MessageBox", "IDCANCEL", false},
    {"&Cancel", "DIALOGS.MessageBox", "IDCANCEL", false},
    {"&Yes", "DIALOGS.MessageBox", "IDYES", false},
    {"&No", "DIALOGS.MessageBox", "IDNO", false},
    {"Help", "DIALOGS.WizardButtons", "ID_HELP", false},
    {"Apply", "DIALOGS.WizardButtons", "ID_APPLY", false},
};

std::string Lookup(const OwnText* begin, const OwnText* end, const char* source) {
    for (const OwnText* t = begin; t != end; ++t) {
        if (std::strcmp(t->source, source) != 0) continue;
        std::string text;
        {
            const text::ProbingTexts probing;
            text = TS(t->section, t->key);
        }
        // Before a language file is read, or without one, Qt keeps its own
        // (English) text, never a lookup's marker.
        if (text == text::NotFoundMarker(t->key) || text == text::kMarkerError) return {};
        return t->commandLabel ? CommandLabel(text) : text;
    }
    return {};
}

class QtOwnTextTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char*, int) const override {
        // A null string lets Qt keep its own text.
        const std::string text = QtOwnText(context, sourceText);
        return text.empty() ? QString() : QString::fromStdString(text);
    }
};

}  // namespace

std::string QtOwnText(const char* context, const char* sourceText) {
    if (!context || !sourceText) return {};
    if (!std::strcmp(context, "QLineEdit") || !std::strcmp(context, "QWidgetTextControl"))
        return Lookup(std::begin(kEditTexts), std::end(kEditTexts), sourceText);
    if (!std::strcmp(context, "QPlatformTheme") || !std::strcmp(context, "QGnomeTheme"))
        return Lookup(std::begin(kButtonTexts), std::end(kButtonTexts), sourceText);
    return {};
}

void InstallQtOwnTexts() {
    static QtOwnTextTranslator* installed = nullptr;
    if (installed || !qApp) return;
    installed = new QtOwnTextTranslator(qApp);
    QCoreApplication::installTranslator(installed);
}

}  // namespace radurad
