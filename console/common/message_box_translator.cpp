#include "console/common/message_box_translator.h"

#include "console/common/shell_text.h"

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
            return "IDCANCEL";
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
    t.caption = TS("GENERIC", "APPNAME");
    for (int answer : Buttons(type)) {
        const std::string key = ButtonKey(answer);
        t.buttons.push_back({answer, key.empty() ? std::string() : TS("DIALOGS.MessageBox", key)});
    }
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
