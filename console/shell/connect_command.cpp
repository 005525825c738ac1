/*
 * Asks its questions first: a refusal or cancelled answer returns before Disconnect or
 * ConnectDocument is called.
 */
#include "console/shell/connect_command.h"

#include "console/common/messages.h"
#include "console/common/shell_text.h"

namespace radurad {

void RunConnectCommand(ConnectCommandHost& host, bool singleKind) {
    const int32_t state = host.ConnectionState();
    if (state == 0 && !singleKind) {
        // Edits not applied yet get their own question, which replaces this one.
        const UnappliedEdits edits = host.SettleUnappliedEdits();
        if (edits == UnappliedEdits::kKept) return;
        if (edits == UnappliedEdits::kNone &&
            host.MessageBox(T("IDMsgRaduradView_cpp14"), mb::kYesNo | mb::kIconQuestion) != mb::kIdYes)
            return;
        host.HidePageButtons();
        host.Disconnect();
        host.SetConnectionState(1);
        host.ClearModified();
        host.NewDocument();
        return;
    }
    // A dropped link (state 2) skips these checks and reconnects at once, unless singleKind is
    // set.
    if (state == 1 || singleKind) {
        if (host.PageShown()) {
            host.MessageBox(T("IDMsgRaduradView_cpp2"), mb::kOk);
            return;
        }
        if (host.PageVisited()) {
            // Yes connects only after a successful save, which also clears the visited mark; No
            // connects and leaves the mark, so the question can come again.
            const int answer = host.MessageBox(T("IDMsgRaduradView_cpp3"), mb::kYesNoCancel | mb::kIconWarning);
            if (answer == mb::kIdCancel) return;
            if (answer == mb::kIdYes) {
                if (!host.SaveParameterFile()) return;
                host.ClearPageVisited();
            }
        }
    }
    host.ConnectDocument();
}

}  // namespace radurad
