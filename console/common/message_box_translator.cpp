#include "console/common/message_box_translator.h"

#include "console/common/registry_profile.h"
#include "console/common/shell_text.h"
#include "console/text/text_lookup.h"
#include "console/text/missing_texts.h"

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

namespace {

// A text of the language file; empty when it has none (or none is open).
std::string FoundText(const char* section, const std::string& key) {
    const text::ProbingTexts probing;
    std::string found = TS(section, key);
    if (found == text::NotFoundMarker(key) || found == text::kMarkerError) found.clear();
    return found;
}

}  // namespace

// A box shown when the language cannot be loaded (it says so itself) finds
// none of its texts: it keeps the toolkit's own button texts and the
// program's name, never the lookups' markers.
std::string CMessageBoxTranslator::Caption() {
    std::string caption = FoundText("GENERIC", "APPNAME");
    return caption.empty() ? std::string(kAppName) : caption;
}

std::string CMessageBoxTranslator::ButtonText(int answer) {
    const std::string key = ButtonKey(answer);
    return key.empty() ? std::string() : FoundText("DIALOGS.MessageBox", key);
}

MessageBoxTexts CMessageBoxTranslator::Translate(uint32_t type) {
    MessageBoxTexts t;
    t.caption = Caption();
    for (int answer : Buttons(type)) t.buttons.push_back({answer, ButtonText(answer)});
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
