// What the console's message boxes show around the caller's text: the
// caption of the application and, for the buttons the language file
// names, their translated texts. A pure mapping from the box type, so every
// box of the console (the message-box service, and any QMessageBox the skin
// meets when it is shown) is translated the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace radurad {

// Button sets of a box type (type AND 7) and the answers of their buttons.
namespace mb_set {
constexpr uint32_t kOk = 0, kOkCancel = 1, kAbortRetryIgnore = 2, kYesNoCancel = 3, kYesNo = 4, kRetryCancel = 5,
                   kCancelTryContinue = 6;
}
namespace mb_answer {
constexpr int kOk = 1, kCancel = 2, kAbort = 3, kRetry = 4, kIgnore = 5, kYes = 6, kNo = 7, kTryAgain = 10,
              kContinue = 11;
}

struct MessageBoxButton {
    int answer;
    // The translated text; empty: the system's own text for that button
    // (Abort, Retry, Ignore, Try Again and Continue are not translated).
    std::string text;
};

struct MessageBoxTexts {
    std::string caption;
    std::vector<MessageBoxButton> buttons;  // in the order the box shows them
    int escapeAnswer = mb_answer::kCancel;  // closing the box without a button
    // The index in `buttons` of the default button (Enter): the first, or the
    // one the type's default-button bits (0x100, 0x200) name.
    std::size_t defaultButton = 0;
};

// The translator: caption "GENERIC"/"APPNAME" whatever the caller passed;
// "IDOK", "IDCANCEL", "IDYES" and "IDNO" of "DIALOGS.MessageBox".
class CMessageBoxTranslator {
public:
    static MessageBoxTexts Translate(uint32_t type);
    // The key of an answer's button text, "" for the untranslated ones.
    static const char* ButtonKey(int answer);
    // The answers of a box type's buttons, in order.
    static std::vector<int> Buttons(uint32_t type);
};

}  // namespace radurad
