// The form view of a document window without its widgets: the tab pages
// opened on demand, the selected page, the Back/Forward history and the
// page buttons. The Qt view mirrors this state through ViewHost.
#pragma once

#include "console/shell/page_history.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CMailboxList;

namespace radurad {

// Page ids: also the table group a page edits and its navigation-bar item.
namespace page {
constexpr int32_t kMailboxes = 0;
constexpr int32_t kClassesOfService = 1;
constexpr int32_t kPortsTrunks = 2;
constexpr int32_t kServiceSettings = 3;
constexpr int32_t kSystemParameters = 4;
constexpr int32_t kHardware = 5;
constexpr int32_t kReports = 6;
constexpr int32_t kSecurity = 7;
constexpr int32_t kCount = 8;
}  // namespace page

// The operations through which the view, the tab control and the page
// container drive a tab page.
class ITabPage {
public:
    virtual ~ITabPage() = default;
    // Before the page is shown; false keeps it hidden.
    virtual bool ActivatePage() { return true; }
    // Takes the page's edits; false keeps the page where it is.
    virtual bool SavePageData() { return true; }
    // Validates and commits the edits to the document; false: nothing committed.
    virtual bool ApplyPageData() { return true; }
    // Before the page closes; false keeps it open.
    virtual bool ConfirmClosePage() { return true; }
    virtual void OnPageNotify(ITabPage* sender, int32_t code, uint32_t data) {}
    // Activates a sub-tab of the page's own tab control (go-to commands).
    virtual void ActivateSubTab(int32_t index) {}
    // The active sub-tab of the page's own tab control; -1 where the page
    // does not tell (its tab window is then asked).
    virtual int32_t ActiveSubTab() const { return -1; }
    // True while the page has editor windows of its own open (the classes of
    // service page); the frame then lets the page decide whether it may close.
    virtual bool HasOpenEditors() const { return false; }
    // Commands the view routes to the page shown (the Edit menu's undo, cut,
    // copy, paste, delete and select all): whether the page takes the command
    // now (std::nullopt: not a command of this page; the menu disables it),
    // and running it (false: not taken).
    virtual std::optional<bool> PageCommandState(uint32_t /*id*/) { return std::nullopt; }
    virtual bool OnPageCommand(uint32_t /*id*/) { return false; }
    // The number of items in the page's working list, for the status bar's
    // count pane; std::nullopt where the page shows no count.
    virtual std::optional<int> StatusItemCount() const { return std::nullopt; }
    // The mailbox editor page's working list of mailboxes; null on the other
    // pages.
    virtual ::CMailboxList* MailboxWorkingList() { return nullptr; }

    int32_t pageId = -1;
    bool keepDescription = true;
};

class ViewHost {
public:
    virtual ~ViewHost() = default;
    // Document: reads the page's table group when needed; false when it failed.
    virtual bool EnsureGroupRead(int32_t id) = 0;
    virtual void SetPageVisited() = 0;
    // The document applies the page shown (and writes or saves); true on success.
    virtual bool ApplyActivePage(int32_t id) = 0;
    // Creates the page of an id (hidden); null when it cannot.
    virtual std::unique_ptr<ITabPage> CreateTabPage(int32_t id) = 0;
    virtual std::string PageCaption(int32_t id) = 0;
    // Widgets.
    virtual void TabAppended(const std::string& text, ITabPage* page) = 0;
    virtual void TabRemoved(int index, ITabPage* page) = 0;
    virtual void TabSelected(int index, ITabPage* shown, ITabPage* hidden) = 0;
    virtual void ShowPageButtons(bool show) = 0;
    virtual void SetNavigationHighlight(int32_t id) = 0;
    virtual void ShowError(const std::string& text) = 0;
    // Runs fn after the current handler has returned (a posted message).
    virtual void Post(std::function<void()> fn) = 0;
};

class CRaduradView {
public:
    explicit CRaduradView(ViewHost& host);
    ~CRaduradView();

    void OnInitialUpdate();
    bool ShowTabPage(int32_t id, bool record);
    // ShowTabPage(id, true) with every failure shown in a message box.
    void ShowTabPageSafe(int32_t id);
    ITabPage* GetCurrentTabPage(int32_t* id = nullptr) const;
    int32_t GetCurrentPageId() const { return m_current; }
    ITabPage* FindTabPage(int32_t id) const;
    void NotifyOtherPages(ITabPage* sender, int32_t code, uint32_t data);
    bool IsPageLeaveRefused() const;
    bool CloseCurrentPage();
    // Every open page's edits into the document (a save takes what the pages
    // hold), but for `applied`'s, taken already. A page that refuses has shown
    // why; it becomes the page shown and the result is false.
    bool ApplyOpenPages(const ITabPage* applied = nullptr);
    // Every open page, shown in turn, applied as its own Apply button does
    // (the document writes its table group to the unit on line). False at
    // the first page that refuses or whose write fails: it stays shown, its
    // refusal or failure said.
    bool ApplyEveryPage();

    // Runs callback(value) after the page of id is shown; never when it cannot be.
    void PostPageCallback(int32_t id, std::function<void(uint32_t)> callback, uint32_t value);
    void PostSelectPageItem(int32_t id, int32_t item);
    void RecordPageVisit(int32_t id) { m_history.Push(id); }

    // Page buttons, the tab menu and the user's tab choice.
    void OnPageApply();
    void OnPageOK();
    void OnPageCancel();
    void OnTabApplyAndClose();
    // The user picked tab `index`; false when the page shown refused to let go.
    bool OnTabSelChange(int index);
    void OnGoBack();
    void OnGoForward();

    PageHistory& history() { return m_history; }
    const PageHistory& history() const { return m_history; }
    int TabCount() const { return static_cast<int>(m_tabs.size()); }
    ITabPage* TabPage(int index) const;
    int SelectedTab() const { return m_selected; }

private:
    bool SelectTab(int index);
    int TabIndexOf(int32_t id) const;

    ViewHost& m_host;
    PageHistory m_history{10};
    int32_t m_current = -1;
    std::vector<std::unique_ptr<ITabPage>> m_tabs;  // in tab order (also the open order)
    int m_selected = -1;
    ITabPage* m_shown = nullptr;
};

}  // namespace radurad
