// The document as the shell reaches it. The main frame asks the active
// document through FrameDocumentLink; a document window's view holds a
// CRaduradDocLink, which CRaduradDoc implements. On its own a CRaduradDocLink
// is an off-line document that holds nothing read from a unit: its pages
// have no table group to read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace radurad {

// A transfer-progress record handed to the document (code 1 start, 2 and 3
// count, 4 end, 5 total size, 6 the backup monitor's one-second tick).
struct ProgressNotice {
    int32_t code = 0;
    uint32_t data = 0;
};

// What the frame uses of the active document.
class FrameDocumentLink {
public:
    virtual ~FrameDocumentLink() = default;
    virtual intptr_t Handle() { return reinterpret_cast<intptr_t>(this); }
    virtual bool IsRebooting() { return false; }
    // The frame has reported the lost link to the user.
    virtual void LinkLostReported() {}
    // Closes the tool windows on a thread of its own; ends in message 1037.
    virtual void CloseToolWindows() {}
    virtual void OnPCNotification(const ProgressNotice&) {}
    virtual void OnPlayRecordNotification(int32_t code) {}
    virtual void EndRealtimeTrace() {}
    virtual void OnRealtimeTraceText(const char* text) {}
    // The real-time trace's texts that wait for the window: shown and logged.
    virtual void TakeRealtimeTraceTexts() {}
    virtual void StopRealtimeTrace() {}
    virtual void CloseRealtimeTraceWindow() {}
    virtual bool HasRealtimeTraceWindow() { return false; }
    // Sends 1032 to the record window, then to the play window, when open.
    virtual void NotifyCallEnded() {}
    virtual std::string CallExtension() { return {}; }
    virtual void ClearCallExtension() {}
    virtual void SetModifiedFlag(bool) {}
    virtual void ClearPageVisited() {}
    // A connection of the document failed or was cancelled.
    virtual void ConnectFailed() {}
    virtual void RunBackupScheduleEntry(uintptr_t entry) {}
    // Takes ownership of the report schedule copy.
    virtual void PostScheduledReport(uintptr_t scheduleCopy) {}
    // Message 1129: fetches report type `type` into the document's report
    // data record at `record` (a worker's request); 1 or 0.
    virtual intptr_t GetReportData(uintptr_t type, intptr_t record) { return 0; }
    virtual void SetRestorePassword(const std::optional<std::string>& password) {}
    // Fills the kept parameter-file header with 0xFF and connects with the
    // saved automatic-connection settings, reporting to the frame with 6024.
    virtual void AutoConnect() {}
    virtual void RunInfoProgress(const std::string& text) {}
    virtual std::string AdminCodeText() { return {}; }
};

// A document window's document as its view sees it.
class CRaduradDocLink : public FrameDocumentLink {
public:
    explicit CRaduradDocLink(std::string title) : m_title(std::move(title)) {}

    // Reads the page's table group when it has not been read; false when it failed.
    virtual bool EnsureGroupRead(int32_t id) { return true; }
    // Applies the page shown: the page's ApplyPageData result here, the write
    // of its table group (on line) or the parameter-file save (off line) later.
    virtual bool ApplyActivePage(int32_t id, bool pageApplied) { return pageApplied; }
    // True when a page's apply saves the whole document (off line, into its
    // parameter file): the other open pages' edits then go with it.
    virtual bool SavesOnApply() const { return false; }
    // True off line while the document has no file yet: its save asks for a
    // file name first.
    virtual bool NeedsFileName() const { return false; }

    void SetPageVisited() { m_pageVisited = true; }
    bool pageVisited() const { return m_pageVisited; }
    void ClearPageVisited() override { m_pageVisited = false; }
    void SetModifiedFlag(bool m) override { m_modified = m; }
    bool modified() const { return m_modified; }
    const std::string& title() const { return m_title; }

private:
    std::string m_title;
    bool m_pageVisited = false;
    bool m_modified = false;
};

}  // namespace radurad
