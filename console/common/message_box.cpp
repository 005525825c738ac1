/*
 * Maps the OK, Cancel, Yes and No answers to their text keys, and any other number to an empty
 * string, never null.
 */
#include "console/common/message_box.h"

#include "console/common/messages.h"

namespace radurad {

const char* MessageBoxButtonKey(int answer) {
    switch (answer) {
        case mb::kIdOk:
            return "IDOK";  // text section: DIALOGS.MessageBox
        case mb::kIdCancel:
            return "IDCANCEL";  // text section: DIALOGS.MessageBox
        case mb::kIdYes:
            return "IDYES";
        case mb::kIdNo:
            return "IDNO";
        default:
            return "";
    }
}

}  // namespace radurad
