// The Connect/Disconnect command (32775) of the document window, without a
// window: by the connection state it disconnects after a question, or
// connects, offering first to save a parameter file whose pages were
// visited. The host is the main window; tests use a fake.
#pragma once

#include <cstdint>
#include <string>

namespace radurad {

// What became of the edits that the unit has not taken when the console is
// about to leave it.
enum class UnappliedEdits {
    kNone,     // there were none
    kSettled,  // applied, saved to a parameter file or dropped, as the user chose
    kKept,     // the user cancelled, or the apply or the save did not succeed: stay
};

class ConnectCommandHost {
public:
    virtual ~ConnectCommandHost() = default;
    virtual int32_t ConnectionState() = 0;
    // A message box (text, type as in radurad::mb); its answer.
    virtual int MessageBox(const std::string& text, uint32_t type) = 0;
    // Asks what to do with the edits the unit has not taken, when there are
    // any, and does it.
    virtual UnappliedEdits SettleUnappliedEdits() { return UnappliedEdits::kNone; }
    // The document window shows a tab page.
    virtual bool PageShown() = 0;
    virtual bool PageVisited() = 0;
    virtual void ClearPageVisited() = 0;
    // The document's File Save; false when it failed or was cancelled.
    virtual bool SaveParameterFile() = 0;
    virtual void HidePageButtons() = 0;
    // Ends a prompt call that runs, then closes the link, telling the unit.
    virtual void Disconnect() = 0;
    virtual void SetConnectionState(int32_t state) = 0;
    virtual void ClearModified() = 0;
    // File New: the document window closes and a new off-line document starts.
    virtual void NewDocument() = 0;
    // Connects the document; until the connection wizard comes, through the
    // saved connection (the frame hears the outcome by message 6024).
    virtual void ConnectDocument() = 0;
};

// `singleKind`: the connect command of one connection kind (LAN, USB,
// modem), which never disconnects: it refuses while a page is shown and
// offers to save a visited file in every state, the dropped link's too.
void RunConnectCommand(ConnectCommandHost& host, bool singleKind = false);

}  // namespace radurad
