// The one widget every editing page is shown in: it owns the page's
// window-free logic (an ITabPage that knows nothing of widgets) and forwards
// the tab-page operations to it, so no page repeats that forwarding.
//
// A page is built from two classes:
//   - its logic in console/editors/<area>/ (implements ITabPage: what the
//     page reads, checks, changes and writes);
//   - its widget in console/editors/<area>/qt/, derived from
//     TabPageOf<Logic>: it builds its controls into body() and may override
//     the two hooks below to show the logic's state and to hand edits back.
//
// The view sees only the adapter; a page's OnPageNotify receives the other
// page's logic as sender, never its widget.
#pragma once

#include "console/shell/qt/tab_page.h"

#include <memory>

namespace radurad {

class CTabPageAdapter : public CTabPageDlg {
    Q_OBJECT
public:
    // Takes the logic. The page id and the description flag start as the
    // logic's; the view and the page container set them on the adapter, and
    // every forwarded call passes them on to the logic.
    explicit CTabPageAdapter(std::unique_ptr<ITabPage> logic, QWidget* parent = nullptr);
    ~CTabPageAdapter() override;

    ITabPage& pageLogic() { return *m_logic; }
    const ITabPage& pageLogic() const { return *m_logic; }
    // The logic behind a page the view holds: the adapter's logic, or the
    // page itself when it is not an adapter.
    static ITabPage* LogicOf(ITabPage* page);

    // ITabPage, forwarded to the logic.
    bool ActivatePage() override;
    bool SavePageData() override;
    bool ApplyPageData() override;
    bool ConfirmClosePage() override;
    void OnPageNotify(ITabPage* sender, int32_t code, uint32_t data) override;
    void ActivateSubTab(int32_t index) override;
    int32_t ActiveSubTab() const override { return m_logic->ActiveSubTab(); }
    bool HasOpenEditors() const override;
    std::optional<bool> PageCommandState(uint32_t id) override;
    bool OnPageCommand(uint32_t id) override;

protected:
    // After the logic agreed to be shown: show its state in the controls.
    virtual void ShowLogicState() {}
    // Before the logic saves or applies: hand what the controls hold to the
    // logic (for controls that do not write through at once).
    virtual void TakeControlState() {}
    // After a notification from another page reached the logic.
    virtual void OnLogicNotified(int32_t code, uint32_t data) {}

private:
    void SyncToLogic();

    std::unique_ptr<ITabPage> m_logic;
};

// An adapter with typed access to its logic.
template <class Logic>
class TabPageOf : public CTabPageAdapter {
public:
    explicit TabPageOf(std::unique_ptr<Logic> logic, QWidget* parent = nullptr)
        : CTabPageAdapter(std::move(logic), parent) {}
    Logic& logic() { return static_cast<Logic&>(pageLogic()); }
    const Logic& logic() const { return static_cast<const Logic&>(pageLogic()); }
};

}  // namespace radurad
