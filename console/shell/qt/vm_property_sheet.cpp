/*
 * Runs a dialog of stacked pages, either under a tab strip or as a wizard, and asks the pages
 * before it switches, applies or closes. Tab changes, shortcuts and Back or Next all end in
 * SetActivePage, and button clicks go through OnButton. The stack's current index is the one
 * record of the page shown; the tab strip is made to follow it. Flags must be set before the first
 * show, which fixes the window styles and then, in showEvent, the first page, size and position.
 * Closing by accept or reject passes through done, which saves the placement and tells a modeless
 * sheet's owner.
 */
#include "console/shell/qt/vm_property_sheet.h"

#include "console/shell/app_commands.h"
#include "console/common/shell_text.h"
#include "console/common/messages.h"
#include "console/controls/qt/text_controls.h"
#include "console/shell/qt/qt_message_box.h"
#include "console/shell/qt/window_help.h"
#include "console/text/qt/qt_translate.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <cstdlib>

namespace radurad {

namespace {

// QRect::right() is left + width - 1, so one is added to get edges just past the rectangle:
// QRect(10, 20, 100, 50) becomes 10, 20, 110, 70.
SheetRect rectOf(const QRect& r) {
    return SheetRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

// The inverse of rectOf: the edges 10, 20, 110, 70 give back width 100 and height 50.
QRect qrectOf(const SheetRect& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

}  // namespace

CVMPropertyPage::CVMPropertyPage(const QString& title, QWidget* parent) : QWidget(parent) {
    setWindowTitle(title);
}

namespace {

// One maker shared by all sheets, built on first use, so it can be installed at any time during
// start-up. It is empty until one is set.
CVMPropertySheet::TabStripMaker& SheetTabStripMakerSlot() {
    static CVMPropertySheet::TabStripMaker maker;
    return maker;
}

}  // namespace

// Only tabbed sheets constructed after this call use the maker; the constructor reads it once.
void CVMPropertySheet::SetTabStripMaker(TabStripMaker maker) {
    SheetTabStripMakerSlot() = std::move(maker);
}

CVMPropertySheet::CVMPropertySheet(const QString& caption, QWidget* parent, int firstPage, Mode mode)
    : QDialog(parent), m_caption(caption), m_mode(mode), m_firstPage(firstPage) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    if (m_mode == Mode::Tabs) {
        TabStrip strip;
        if (const TabStripMaker& maker = SheetTabStripMakerSlot()) strip = maker(this);
        // Without a bar the whole strip is replaced, a holder included, so m_tabs is never null on
        // a tabbed sheet.
        if (!strip.bar) strip = {nullptr, new QTabBar(this)};
        m_tabs = strip.bar;
        m_tabHolder = strip.holder ? strip.holder : strip.bar;
        m_tabs->setObjectName("SheetTabs");
        layout->addWidget(m_tabHolder);
        // A click, an arrow key on the focused strip or Ctrl+Tab: the page
        // shown is asked first; a refusal keeps its tab.
        connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
            // The strip reports -1 when it has no tab. The index already shown comes when the
            // first page is added, and must not run the page's checks.
            if (index < 0 || index == GetActiveIndex()) return;
            if (!SetActivePage(index)) {
                // The strip has already moved to the refused tab. It goes back with its signals
                // blocked, so the correction is not reported as another change.
                const QSignalBlocker block(m_tabs);
                m_tabs->setCurrentIndex(GetActiveIndex());
            }
        });
        // Ctrl+Tab and Ctrl+Shift+Tab: the next and the previous page, round.
        const auto step = [this](int by) {
            const int count = GetPageCount();
            // Adding count keeps the remainder from going negative: with 3 pages, a step of -1
            // from page 0 gives 2, and +1 from page 2 gives 0. Going through the strip lets its
            // handler ask the page shown.
            if (count > 1) m_tabs->setCurrentIndex((GetActiveIndex() + by + count) % count);
        };
        connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this), &QShortcut::activated, this,
                [step] { step(1); });
        // Shift+Tab comes as Backtab from the keyboard.
        for (const QKeySequence& keys :
             {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)})
            connect(new QShortcut(keys, this), &QShortcut::activated, this, [step] { step(-1); });
    }
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);
    m_buttonRow = new QHBoxLayout;
    m_buttonRow->addStretch(1);
    layout->addLayout(m_buttonRow);
    const std::vector<int> ids =
        m_mode == Mode::Wizard
            ? std::vector<int>{sheet_button::kBack, sheet_button::kNext, sheet_button::kFinish, sheet_button::kCancel,
                               sheet_button::kHelp}
            : std::vector<int>{sheet_button::kOk, sheet_button::kCancel, sheet_button::kApply, sheet_button::kHelp};
    for (int id : ids) {
        auto* b = new QPushButton(this);
        text::SetControlId(b, id);
        // Buttons in a dialog are auto-default unless told otherwise, and would take over Enter
        // when focused. Enter stays with the default button set below.
        b->setAutoDefault(false);
        // No context menu over the sheet's own buttons.
        ::controls::PreventContextMenu(b);
        connect(b, &QPushButton::clicked, this, [this, id] { OnButton(id); });
        m_buttonRow->addWidget(b);
        m_buttons[id] = b;
    }
    if (QAbstractButton* ok = button(m_mode == Mode::Wizard ? sheet_button::kNext : sheet_button::kOk))
        static_cast<QPushButton*>(ok)->setDefault(true);
    TranslateWizardButtons();
}

CVMPropertySheet::~CVMPropertySheet() = default;

// A page has the same index in m_pages, the stack and the strip. The stack comes before the strip
// because adding the first tab signals index 0, which must already be the active index. The tab
// text is the title at this moment.
void CVMPropertySheet::AddPage(CVMPropertyPage* page) {
    m_pages.push_back(page);
    m_stack->addWidget(page);
    if (m_tabs) m_tabs->addTab(page->windowTitle());
}

// Also takes the -1 that GetActiveIndex gives for a sheet without pages, and answers null.
CVMPropertyPage* CVMPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

int CVMPropertySheet::GetActiveIndex() const {
    return m_stack->currentIndex();
}

bool CVMPropertySheet::SetActivePage(int index) {
    CVMPropertyPage* next = GetPage(index);
    if (!next) return false;
    CVMPropertyPage* current = GetPage(GetActiveIndex());
    // A page that is not visible, or is being selected again, is not asked to let go. The page
    // asked may still stay, because the new page can refuse afterwards.
    if (current && current != next && current->isVisible() && !current->OnKillActive()) return false;
    if (!next->OnSetActive()) return false;
    m_stack->setCurrentIndex(index);
    if (m_tabs) {
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    SyncActivePage();
    return true;
}

void CVMPropertySheet::SyncActivePage() {
    // The standard buttons get back their style, id and font and paint again.
    m_buttonReplacement.RestoreAll();
}

QAbstractButton* CVMPropertySheet::button(int id) const {
    const auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

// Flags 3 enable Back and Next and hide Finish; 5 enables Back and shows Finish in place of Next;
// 8 shows Finish disabled.
void CVMPropertySheet::SetWizardButtons(uint32_t flags) {
    if (QAbstractButton* b = button(sheet_button::kBack)) b->setEnabled(flags & 1);
    if (QAbstractButton* b = button(sheet_button::kNext)) {
        b->setEnabled(flags & 2);
        b->setVisible(!(flags & (4 | 8)));
    }
    if (QAbstractButton* b = button(sheet_button::kFinish)) {
        b->setVisible(flags & (4 | 8));
        b->setEnabled(flags & 4);
    }
    // The wizard may have switched Next and Finish: their texts again.
    TranslateWizardButtons();
}

void CVMPropertySheet::TranslateWizardButtons() {
    for (const auto& [id, b] : m_buttons)
        b->setText(QString::fromStdString(TS("DIALOGS.WizardButtons", SheetButtonKey(id))));
}

// Pages before the one that refuses have already applied their changes; nothing is rolled back
// here.
bool CVMPropertySheet::Apply() {
    for (CVMPropertyPage* p : m_pages)
        if (!p->OnApply()) return false;
    if (m_modeless && m_notify) m_notify(1);
    return true;
}

void CVMPropertySheet::ShowModeless(std::function<void(int code)> onNotify, std::function<int()> rnd) {
    // Set before show(), because ApplyWindowStyles reads it on the way to the first show.
    m_modeless = true;
    m_notify = std::move(onNotify);
    // The sheet must have been created with new, since closing it deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // The buttons that a modeless sheet shows, OK leftmost.
    const std::vector<int> shown = ModelessSheetButtons(m_headerFlags);
    for (const auto& [id, b] : m_buttons) b->setVisible(std::find(shown.begin(), shown.end(), id) != shown.end());
    show();
    // Comes after show(), so the offset is added to the position that showEvent has just restored
    // or centred.
    const std::array<int, 2> offset = ModelessSheetOffset(rnd ? rnd : [] { return std::rand(); });
    move(pos() + QPoint(offset[0], offset[1]));
}

void CVMPropertySheet::OnButton(int id) {
    switch (id) {
        case sheet_button::kOk:
            if (Apply()) {
                // OnOK runs only once every page has accepted OnApply. The base accept is named
                // outright because the sheet's own accept() leads back to this case and would
                // recurse without end.
                for (CVMPropertyPage* p : m_pages) p->OnOK();
                QDialog::accept();
            }
            break;
        case sheet_button::kCancel:
            reject();
            break;
        case sheet_button::kApply:
            Apply();
            break;
        case sheet_button::kNext:
            Move(true);
            break;
        case sheet_button::kBack:
            Move(false);
            break;
        case sheet_button::kFinish:
            if (CVMPropertyPage* p = GetPage(GetActiveIndex()); !p || p->OnWizardFinish()) QDialog::accept();
            break;
        case sheet_button::kHelp:
            // The topic of the page shown (or of the sheet); the user is told
            // when no page opens.
            if (!OpenWindowHelp(*this, false)) QtMessageBoxService(this).Show(radurad::HelpFailureText(), mb::kOk);
            break;
        default:
            break;
    }
}

void CVMPropertySheet::Move(bool forwards) {
    CVMPropertyPage* p = GetPage(GetActiveIndex());
    if (!p) return;
    int target = forwards ? p->OnWizardNext() : p->OnWizardBack();
    if (target == -1) return;
    // The default move is worked out after the test for -1, so Back on page 0 gives -1 here and
    // Next on the last page gives the page count. SetActivePage finds no page for either and the
    // wizard stays put.
    if (target == CVMPropertyPage::kDefaultMove) target = GetActiveIndex() + (forwards ? 1 : -1);
    SetActivePage(target);
}

void CVMPropertySheet::accept() {
    OnButton(m_mode == Mode::Wizard ? sheet_button::kFinish : sheet_button::kOk);
}

// Cancel, Escape and the window's close button all arrive here, so the pages hear OnCancel each
// way.
void CVMPropertySheet::reject() {
    for (CVMPropertyPage* p : m_pages) p->OnCancel();
    QDialog::reject();
}

void CVMPropertySheet::ApplyWindowStyles() {
    m_styled = true;
    // A modeless sheet keeps the styles it was made with.
    const uint32_t remove = m_modeless ? 0 : m_stylesToRemove;
    const uint32_t add = m_modeless ? 0 : m_stylesToAdd;
    Qt::WindowFlags flags = windowFlags();
    // Removal comes first, so a style in both sets ends up present.
    const auto change = [&](uint32_t style, Qt::WindowType hint) {
        if (remove & style) flags &= ~hint;
        if (add & style) flags |= hint;
    };
    change(kStyleMinimizeBox, Qt::WindowMinimizeButtonHint);
    change(kStyleMaximizeBox, Qt::WindowMaximizeButtonHint);
    bool sizable = !(remove & kStyleThickFrame) || (add & kStyleThickFrame);
    // Tested last, so a fixed size wins over the maximise button that m_stylesToAdd holds by
    // default.
    if (m_fixedSize) {
        flags &= ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
        sizable = false;
    }
    if (flags != windowFlags()) setWindowFlags(flags);
    m_sizable = sizable;
    // The resizable sheet's size grip; a sheet without sizing shows none.
    setSizeGripEnabled(sizable);
}

void CVMPropertySheet::setVisible(bool visible) {
    // Window flags must be in place before the window is made.
    if (visible && !m_styled) ApplyWindowStyles();
    QDialog::setVisible(visible);
}

void CVMPropertySheet::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Page choice and placement happen on the first show only; showing the sheet again keeps what
    // the user left.
    if (m_placed) return;
    m_placed = true;
    // The standard buttons are held (they do not paint) while the first page
    // is put in place and may switch Back, Next and Finish; the page change
    // gives them back as they were.
    m_buttonReplacement.RememberItems(this, {sheet_button::kOk, sheet_button::kHelp, sheet_button::kCancel,
                                             sheet_button::kBack, sheet_button::kNext, sheet_button::kFinish});
    // An m_firstPage of 7 with 3 pages opens page 2, and a negative one opens page 0. The count is
    // tested first because std::clamp needs an upper bound not below the lower.
    if (GetPageCount() > 0) SetActivePage(std::clamp(m_firstPage, 0, GetPageCount() - 1));
    // A sheet without pages, or whose first page refused, has no page change.
    SyncActivePage();
    // A header without Apply hides it on a modal sheet too.
    if (m_mode == Mode::Tabs && (m_headerFlags & kSheetNoApplyNow))
        if (QAbstractButton* apply = button(sheet_button::kApply)) apply->hide();
    // Takes the larger of hint and present size in each direction: 400x300 against 380x320 fixes
    // 400x320. A size restored below cannot override it.
    if (!m_sizable) setFixedSize(sizeHint().expandedTo(size()));
    if (!m_rememberPlacement) return;
    const SheetPlacement p = LoadSheetPlacement(m_caption.toStdString(), rectOf(geometry()));
    if (p.maximized) {
        showMaximized();
    } else if (m_restorePosition) {
        setGeometry(qrectOf(p.rect));
    } else {
        // Resized before centring, because rect() must already have the final size.
        resize(p.rect.right - p.rect.left, p.rect.bottom - p.rect.top);
        if (QWidget* owner = parentWidget())
            move(owner->geometry().center() - rect().center());
        else if (QScreen* s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
}

// Runs once per sheet, so the owner hears code 0 once. A maximised sheet stores its normal
// geometry, the size it returns to.
void CVMPropertySheet::SavePlacement() {
    if (m_saved) return;
    m_saved = true;
    // Saved under the window text at close (the caption may have been translated).
    if (m_rememberPlacement)
        SaveSheetPlacement(windowTitle().toStdString(), rectOf(isMaximized() ? normalGeometry() : geometry()),
                           isMaximized(), isMinimized());
    if (m_modeless && m_notify) m_notify(0);
}

// QDialog turns closing a visible dialog into reject(), which leads on to done().
void CVMPropertySheet::closeEvent(QCloseEvent* e) {
    QDialog::closeEvent(e);
}

// The placement is read before QDialog::done hides the window.
void CVMPropertySheet::done(int r) {
    SavePlacement();
    QDialog::done(r);
}

}  // namespace radurad
