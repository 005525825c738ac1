// The console's property sheet: every wizard and tabbed settings dialog is
// one. Pages sit in a stacked widget (under a tab bar for a settings sheet,
// without one for a wizard); the sheet has translated standard buttons, an
// optional remembered size and position per caption, an optional fixed size,
// and runs modal or modeless (then it handles OK, Cancel and Apply itself,
// tells its owner and deletes itself when closed).
#pragma once

#include "console/controls/qt/dlg_item_subclasser.h"
#include "console/common/sheet_placement.h"

#include <QDialog>

#include <functional>
#include <map>
#include <vector>

class QAbstractButton;
class QHBoxLayout;
class QStackedWidget;
class QTabBar;

namespace radurad {

// A page of the sheet. The defaults let every change through.
class CVMPropertyPage : public QWidget {
    Q_OBJECT
public:
    explicit CVMPropertyPage(const QString& title, QWidget* parent = nullptr);
    // The page is about to show; false refuses it.
    virtual bool OnSetActive() { return true; }
    // The page is about to be left; false keeps it.
    virtual bool OnKillActive() { return true; }
    // Wizard moves: the index of the page to go to, -1 to stay, kDefaultMove
    // for the next (or previous) page in order.
    static constexpr int kDefaultMove = -2;
    virtual int OnWizardNext() { return kDefaultMove; }
    virtual int OnWizardBack() { return kDefaultMove; }
    // Finish: false keeps the wizard open.
    virtual bool OnWizardFinish() { return true; }
    virtual bool OnApply() { return true; }
    virtual void OnOK() {}
    virtual void OnCancel() {}
};

class CVMPropertySheet : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Tabs, Wizard };
    CVMPropertySheet(const QString& caption, QWidget* parent = nullptr, int firstPage = 0, Mode mode = Mode::Tabs);
    ~CVMPropertySheet() override;

    // Flags, set between construction and the first show.
    bool m_rememberPlacement = false;  // the placement is saved at close and restored
    bool m_restorePosition = false;    // with remember placement: position too, else centred
    bool m_fixedSize = false;          // no sizing, no minimise or maximise button
    uint32_t m_headerFlags = 0;        // kSheetHasHelp, kSheetNoApplyNow
    // Window-style bits a modal sheet loses and gains when it opens (a
    // modeless sheet keeps its own): the sizing border, the minimise and the
    // maximise button. By default a modal sheet gains the maximise button.
    static constexpr uint32_t kStyleThickFrame = 0x40000, kStyleMinimizeBox = 0x20000, kStyleMaximizeBox = 0x10000;
    uint32_t m_stylesToRemove = 0;
    uint32_t m_stylesToAdd = kStyleMaximizeBox;

    void AddPage(CVMPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CVMPropertyPage* GetPage(int index) const;
    int GetActiveIndex() const;
    // Shows page `index` when the page shown lets it go and the new page agrees.
    bool SetActivePage(int index);

    // Wizard buttons: PSWIZB_BACK 1, PSWIZB_NEXT 2, PSWIZB_FINISH 4, PSWIZB_DISABLEDFINISH 8.
    void SetWizardButtons(uint32_t flags);
    // Every standard button's text from "DIALOGS.WizardButtons".
    void TranslateWizardButtons();
    QAbstractButton* button(int id) const;

    // Every page's OnApply in order; the first refusal stops. A modeless
    // sheet then tells its owner (code 1).
    bool Apply();

    // Modeless: shown without blocking; OK, Cancel and Apply act at once;
    // onNotify hears 1 after a successful Apply and 0 when the sheet goes.
    void ShowModeless(std::function<void(int code)> onNotify, std::function<int()> rnd = nullptr);
    bool isModeless() const { return m_modeless; }

    // The caption the placement is read under (the constructor's).
    const QString& constructionCaption() const { return m_caption; }

    // The tab strip of a settings sheet: the widget put above the pages and
    // the tab bar in it. The controls install their page tab control with
    // its page handling off, so that it only draws the tabs and the sheet
    // switches its pages itself; without a maker it is a plain tab bar.
    struct TabStrip {
        QWidget* holder = nullptr;
        QTabBar* bar = nullptr;
    };
    using TabStripMaker = std::function<TabStrip(QWidget* parent)>;
    static void SetTabStripMaker(TabStripMaker maker);
    QTabBar* tabBar() const { return m_tabs; }
    // The strip's holder (the tab bar itself without a maker); null in a wizard.
    QWidget* tabStrip() const { return m_tabHolder; }

    void accept() override;
    void reject() override;
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void done(int r) override;

private:
    void OnButton(int id);
    void Move(bool forwards);
    // Called whenever the active page has changed.
    void SyncActivePage();
    void SavePlacement();
    // The window's buttons and border from the styles and the fixed size, set
    // once before the sheet first shows.
    void ApplyWindowStyles();

    QString m_caption;
    Mode m_mode;
    int m_firstPage;
    std::vector<CVMPropertyPage*> m_pages;
    QTabBar* m_tabs = nullptr;
    QWidget* m_tabHolder = nullptr;
    QStackedWidget* m_stack = nullptr;
    QHBoxLayout* m_buttonRow = nullptr;
    std::map<int, QAbstractButton*> m_buttons;
    bool m_modeless = false;
    bool m_placed = false;
    bool m_styled = false;
    bool m_sizable = true;
    bool m_saved = false;
    std::function<void(int)> m_notify;
    // The standard buttons, held still while the sheet sets itself up.
    controls::CDlgItemSubclasser m_buttonReplacement;
};

}  // namespace radurad
