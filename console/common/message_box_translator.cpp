#include "console/common/message_box_translator.h"

#include "console/common/registry_profile.h"
#include "console/common/shell_text.h"
#include "console/text/text_lookup.h"

namespace radurad {

std::vector<int> CMessageBoxTranslator::Buttons(uint32_t type) {
    using namespace mb_answer;
    switch (type & 7) {
        case mb_set::kOkCancel:
            return {kOk, kCancel};
        case mb_set::kAbortRetryIgnore:
            return {kAbort, kRetry, kIgnore};
        case mb_set::kYesNoCancel:
            return {kYes, kNo, kCancel};
        case mb_set::kYesNo:
            return {kYes, kNo};
        case mb_set::kRetryCancel:
            return {kRetry, kCancel};
        case mb_set::kCancelTryContinue:
            return {kCancel, kTryAgain, kContinue};
        default:
            return {kOk};
    }
}

const char* CMessageBoxTranslator::ButtonKey(int answer) {
    switch (answer) {
        case mb_answer::kOk:
            return "IDOK";  // text section: DIALOGS.MessageBox
        case mb_answer::kCancel:
            return "IDCANCEL";  // text section: DIALOGS.MessageBox
        case mb_answer::kYes:
            return "IDYES";
        case mb_answer::kNo:
            return "IDNO";
        default:
            return "";
    }
}

MessageBoxTexts CMessageBoxTranslator::Translate(uint32_t type) {
    MessageBoxTexts t;
    // A box shown when the language cannot be loaded (it says so itself)
    // finds none of its texts: it keeps the toolkit's own button texts and
    // the program's name, never the lookups' not-found markers.
    t.caption = TS("GENERIC", "APPNAME");
    if (t.caption == text::NotFoundMarker("APPNAME")) t.caption = kAppName;
    for (int answer : Buttons(type)) {
        const std::string key = ButtonKey(answer);
        std::string button = key.empty() ? std::string() : TS("DIALOGS.MessageBox", key);
        if (button == text::NotFoundMarker(key)) button.clear();
        t.buttons.push_back({answer, std::move(button)});
    }
    const std::size_t wanted = (type >> 8) & 3;
    if (wanted < t.buttons.size()) t.defaultButton = wanted;
    // Without a Cancel button the box cannot be closed by Escape on Windows;
    // here closing it answers as its last "no" choice.
    switch (type & 7) {
        case mb_set::kOk:
            t.escapeAnswer = mb_answer::kOk;
            break;
        case mb_set::kYesNo:
            t.escapeAnswer = mb_answer::kNo;
            break;
        case mb_set::kAbortRetryIgnore:
            t.escapeAnswer = mb_answer::kAbort;
            break;
        default:
            t.escapeAnswer = mb_answer::kCancel;
            break;
    }
    return t;
}

}  // namespace radurad
