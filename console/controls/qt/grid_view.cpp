#include "console/controls/qt/grid_view.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStaticText>
#include <QTimer>

#include <utility>

#include "console/controls/models/editor_kind.h"
#include "console/controls/models/grid_model.h"
#include "console/controls/qt/flat_header.h"
#include "console/controls/qt/hyperlink.h"
#include "console/controls/qt/inplace_editors.h"
#include "console/text/text_lookup.h"

namespace controls {

namespace {

// The grid's cells as the style paints them (the background, then the text
// in the cell less the focus margins, aligned and elided at the right), with
// each text laid out once and kept: a page shows hundreds of cells whose
// texts repeat from page to page, and laying every one out again on each
// paint made scrolling slow. A cell with more to show (an icon, a check box,
// the view's own selection, an open editor) is left to the style.
class CGridCellDelegate : public CValueEditorDelegate {
public:
    using CValueEditorDelegate::CValueEditorDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The grid frames its own current cell: the view's current index
        // (the first cell once the grid took the focus) gets no focus box.
        QStyleOptionViewItem plain = option;
        plain.state &= ~QStyle::State_HasFocus;
        QStyleOptionViewItem opt = plain;
        initStyleOption(&opt, index);
        constexpr QStyleOptionViewItem::ViewItemFeatures kOther =
            QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator |
            QStyleOptionViewItem::WrapText;
        constexpr QStyle::State kStates = QStyle::State_Selected | QStyle::State_Editing;
        if ((opt.features & kOther) || (opt.state & kStates) || opt.textElideMode != Qt::ElideRight ||
            opt.direction != Qt::LeftToRight) {
            CValueEditorDelegate::paint(p, plain, index);
            return;
        }
        if (opt.backgroundBrush.style() != Qt::NoBrush) {
            const QPointF origin = p->brushOrigin();
            p->setBrushOrigin(opt.rect.topLeft());
            p->fillRect(opt.rect, opt.backgroundBrush);
            p->setBrushOrigin(origin);
        }
        if (opt.text.isEmpty()) return;
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
        if (textRect.width() <= 0) return;
        const QStaticText& text = Laid(opt.text, opt.font, textRect.width());
        const QSizeF size = text.size();
        qreal x = textRect.left();
        if (opt.displayAlignment & Qt::AlignRight)
            x = textRect.left() + textRect.width() - size.width();
        else if (opt.displayAlignment & Qt::AlignHCenter)
            x = textRect.left() + (textRect.width() - size.width()) / 2;
        const int height = m_lineHeight;
        int y = textRect.top();
        if (opt.displayAlignment & Qt::AlignBottom)
            y = textRect.bottom() + 1 - height;
        else if (opt.displayAlignment & Qt::AlignVCenter)
            y = textRect.top() + (textRect.height() - height) / 2;
        QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(opt.state & QStyle::State_Active)) group = QPalette::Inactive;
        p->save();
        p->setClipRect(opt.rect);
        p->setPen(opt.palette.color(group, QPalette::Text));
        p->setFont(opt.font);
        p->drawStaticText(QPointF(x, y), text);
        p->restore();
    }

private:
    // The text laid out in the font, elided to the width when it is wider.
    const QStaticText& Laid(const QString& text, const QFont& font, int width) const {
        if (font != m_font || m_laid.isEmpty() || m_laid.size() > kMaxLaidTexts) {
            m_laid.clear();
            m_font = font;
            m_lineHeight = QFontMetrics(font).height();
        }
        auto it = m_laid.constFind({text, 0});
        if (it == m_laid.cend()) it = m_laid.insert({text, 0}, Prepared(text, font));
        if (it->size().width() <= width) return *it;
        const QString elided = QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
        auto cut = m_laid.constFind({text, width});
        if (cut == m_laid.cend()) cut = m_laid.insert({text, width}, Prepared(elided, font));
        return *cut;
    }
    static QStaticText Prepared(const QString& text, const QFont& font) {
        QStaticText laid(text);
        laid.setTextFormat(Qt::PlainText);
        laid.prepare(QTransform(), font);
        return laid;
    }
    static constexpr qsizetype kMaxLaidTexts = 8192;
    // (text, width it was elided to; 0 for the whole text)
    mutable QHash<std::pair<QString, int>, QStaticText> m_laid;
    mutable QFont m_font;
    mutable int m_lineHeight = 0;
};

}  // namespace

CGridListCtrl::CGridListCtrl(QWidget* parent) : CAltExtListCtrl(parent) {
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    setTabKeyNavigation(false);
    setFocusPolicy(Qt::StrongFocus);
    SetAlternateRows(false);
    m_delegate =
        new CGridCellDelegate({CGridModel::kEditorKindRole, CGridModel::kEnumTextsRole, CGridModel::kMaxBytesRole,
                                  CGridModel::kGenericAttributesRole, CGridModel::kDateValueRole},
                                 this);
    m_delegate->noneText = QString::fromStdString(text::GetTranslatedText("IDNotSet"));
    setItemDelegate(m_delegate);
    connect(m_delegate, &CValueEditorDelegate::comboSelected, this, [this](const QModelIndex& i, const QString& t) {
        if (m_grid)
            m_grid->Notify(kNotifyComboSelect, nullptr, i.row(), m_grid->ModelColumnOfDisplay(i.column()),
                           FromDisplayText(t));
    });
    connect(m_delegate, &CValueEditorDelegate::linkActivated, this, [this](const QModelIndex& i) {
        if (m_grid) m_grid->Notify(kNotifyLinkClick, nullptr, i.row(), m_grid->ModelColumnOfDisplay(i.column()));
    });
    connect(m_delegate, &CValueEditorDelegate::enterCommitted, this, [this](const QModelIndex& i, bool) {
        setFocus();
        if (m_grid && m_grid->SetCurrentCell(i.row() + 1, i.column(), false)) BeginEdit(i.row() + 1, i.column());
    });
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        m_rightPressFromEditor = now == this && old && isAncestorOf(old) &&
                                 (QGuiApplication::mouseButtons() & Qt::RightButton);
        // The press comes right after the focus; one that went elsewhere (the
        // header) leaves nothing for a later press.
        if (m_rightPressFromEditor) QTimer::singleShot(0, this, [this] { m_rightPressFromEditor = false; });
    });
    // The user's scroll bar and a new size abandon the open editor, as the
    // wheel does: the value typed so far is not taken.
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
        connect(bar, &QScrollBar::actionTriggered, this, [this](int) { EndEdit(false); });
    connect(m_delegate, &CValueEditorDelegate::tabCommitted, this, [this](const QModelIndex& i, bool) {
        setFocus();
        if (!m_grid) return;
        const int m = m_grid->ModelColumnOfDisplay(i.column()) + 1;
        const int d = m_grid->DisplayColumnOfModel(m);
        if (d >= 0 && MakeCellVisible(i.row(), m) && m_grid->SetCurrentCell(i.row(), d, false)) {
            m_grid->SetExtensionCell(i.row(), d);
            BeginEdit(i.row(), d);
        }
    });
}

CGridListCtrl::~CGridListCtrl() {
    // The focus moves on while the widget goes: no longer watched from here.
    disconnect(m_focusWatch);
}

void CGridListCtrl::setModel(QAbstractItemModel* model) {
    if (m_grid) {
        m_grid->SetPendingEditCommitter({});
        m_grid->SetEditorOpenQuery({});
    }
    CAltExtListCtrl::setModel(model);
    m_grid = qobject_cast<CGridModel*>(model);
    if (!m_grid) return;
    m_grid->SetPendingEditCommitter([this] { return CommitEditor(); });
    m_grid->SetEditorOpenQuery([this] { return OpenEditor() != nullptr; });
    connect(m_grid, &CGridModel::currentCellChanged, this, [this](int row, int display) {
        // Not yet shown, the view has no width of its own: scrolled now, it
        // would open with its first columns out of sight. It scrolls once shown.
        if (m_grid && row >= 0 && display >= 0) {
            if (isVisible())
                scrollTo(m_grid->index(row, display), EnsureVisible);
            else
                m_scrollWhenShown = true;
        }
        viewport()->update();
    });
}

QWidget* CGridListCtrl::OpenEditor() const {
    QWidget* e = m_delegate->CurrentEditor();
    return e && e->isVisible() ? e : nullptr;
}

bool CGridListCtrl::CommitEditor() {
    QWidget* e = OpenEditor();
    return !e || m_delegate->CommitEditor(e);
}

bool CGridListCtrl::EndEdit(bool commit) {
    QWidget* e = OpenEditor();
    if (!e) return true;
    if (commit && !m_delegate->CommitEditor(e)) return false;
    e->setProperty("vpEditorDone", true);
    closeEditor(e, QAbstractItemDelegate::NoHint);
    setFocus();
    return true;
}

bool CGridListCtrl::BeginEdit(int row, int display) {
    if (!m_grid || !m_grid->IsValidCell(row, display)) return false;
    const int m = m_grid->ModelColumnOfDisplay(display);
    if (!m_grid->BeginEditCheck(row, m)) {
        EndEdit(true);
        return false;
    }
    if (m_grid->EditorKindAt(row, m) == kEditorNone) {
        EndEdit(true);
        return true;
    }
    if (!EndEdit(true)) return false;
    MakeCellVisible(row, m);
    edit(m_grid->index(row, display));
    return true;
}

bool CGridListCtrl::MakeCellVisible(int row, int m) {
    if (!m_grid || m < 0 || m >= m_grid->GetColumnCount()) return false;
    int d = m_grid->DisplayColumnOfModel(m);
    if (d < 0) {
        const int answer = m_grid->AskShowColumnGroup(m_grid->GetColumn(m).group);
        d = m_grid->DisplayColumnOfModel(m);
        if (d < 0 || answer) {
            scrollTo(m_grid->index(row, 0), EnsureVisible);
            return false;
        }
    }
    scrollTo(m_grid->index(row, d), EnsureVisible);
    return true;
}

// Cells are copied and pasted inside the grid: Copy marks them and Paste
// writes them; the system clipboard is neither written nor read, so what
// Escape cleared is not pasted and cells of one grid never reach another.
void CGridListCtrl::Copy() {
    if (m_grid) (void)m_grid->Copy();
}

void CGridListCtrl::Paste() {
    if (m_grid) m_grid->Paste();
}

void CGridListCtrl::Undo() {
    if (m_grid && EndEdit(true)) m_grid->Undo();
}

void CGridListCtrl::Redo() {
    if (m_grid && EndEdit(true)) m_grid->Redo();
}

void CGridListCtrl::SelectFollowing(int row, int display) {
    int curRow, curCol;
    m_grid->GetCurrentCell(&curRow, &curCol);
    if (curCol == 0) {
        m_grid->ExtendRowSelection(row);
    } else {
        m_grid->ClearSelection();
        m_grid->SelectRect(curRow, curCol, row, display);
    }
}

void CGridListCtrl::MoveTo(int row, int display, bool shift) {
    if (!m_grid->IsValidCell(row, display)) return;
    if (!shift) {
        m_grid->ClearSelection();
        m_grid->SetCurrentCell(row, display, false);
    } else {
        SelectFollowing(row, display);
    }
    m_grid->SetExtensionCell(row, display);
    scrollTo(m_grid->index(row, display), EnsureVisible);
}

void CGridListCtrl::keyPressEvent(QKeyEvent* e) {
    if (!m_grid) return CAltExtListCtrl::keyPressEvent(e);
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    if (ctrl) {
        switch (e->key()) {
            case Qt::Key_A:
                if (m_selectAll) m_grid->SelectAllRows();
                return;
            case Qt::Key_C:
                Copy();
                return;
            case Qt::Key_V:
                Paste();
                return;
            case Qt::Key_Z:
                Undo();
                return;
            case Qt::Key_Y:
                Redo();
                return;
            default:
                break;
        }
    }
    int row, col;
    m_grid->GetCurrentCell(&row, &col);
    if (TypesIntoCell(e)) {
        TypeIntoCell(e, row, col);
        return;
    }
    switch (e->key()) {
        case Qt::Key_F2:
            // F2 edits the current cell as Enter does (Ctrl+F2 is the list's).
            if (ctrl) break;
            [[fallthrough]];
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (row >= 0 && BeginEdit(row, col)) {
                // A link cell's dialog opens at once, as a click on its link opens it.
                if (auto* link = qobject_cast<CHyperLink*>(OpenEditor())) Q_EMIT link->clicked();
            }
            return;
        case Qt::Key_Escape:
            // The copied cells go; an open editor (one that left the focus
            // to the grid, as a link does) closes without its value; else
            // the key goes on as in any other control (a dialog is cancelled).
            m_grid->ClearCopied();
            if (OpenEditor()) {
                EndEdit(false);
                return;
            }
            return CAltExtListCtrl::keyPressEvent(e);
        case Qt::Key_Space:
            if (m_grid->HasRowCheckBoxes() && row >= 0) {
                m_grid->setData(m_grid->index(row, 0), m_grid->GetRowCheck(row) ? Qt::Unchecked : Qt::Checked,
                                Qt::CheckStateRole);
                return;
            }
            break;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            TabKey(e);
            return;
        default:
            break;
    }
    if (row < 0) return;  // no current cell: the key is eaten
    int extRow, extCol;
    m_grid->GetExtensionCell(&extRow, &extCol);
    int r = shift && extRow >= 0 ? extRow : row;
    int c = shift && extCol >= 0 ? extCol : col;
    const int last = m_grid->GetItemCount() - 1;
    switch (e->key()) {
        case Qt::Key_Down:
            ++r;
            break;
        case Qt::Key_Up:
            --r;
            break;
        case Qt::Key_Right:
            ++c;
            break;
        case Qt::Key_Left:
            --c;
            break;
        case Qt::Key_PageDown:
        case Qt::Key_PageUp: {
            const int height = std::max(1, rowHeight(0));
            const int n = std::max(1, viewport()->height() / height);
            const int e0 = extRow >= 0 ? extRow : row;
            const bool down = e->key() == Qt::Key_PageDown;
            r = down ? std::min(e0 + n, last) : std::max(e0 - n, 0);
            c = extCol >= 0 ? extCol : col;
            // From a row on the page shown the grid turns a whole page: the
            // row a page beyond the last (or first) shown row comes into
            // view; from a row out of sight, the new row itself.
            const int top = std::max(rowAt(0), 0);
            const int bottom = top + n - 1;
            const bool onPage = e0 >= top && e0 <= bottom;
            const int seen = down ? std::min(onPage ? bottom + n : e0 + n, last)
                                  : std::max(onPage ? top - n : e0 - n, 0);
            if (m_grid->IsValidCell(r, c)) scrollTo(m_grid->index(seen, std::max(c, 0)), EnsureVisible);
            break;
        }
        case Qt::Key_Home:
        case Qt::Key_End:
            break;
        default:
            return CAltExtListCtrl::keyPressEvent(e);
    }
    MoveTo(r, c, shift);
}

bool CGridListCtrl::TypesIntoCell(const QKeyEvent* e) const {
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString text = e->text();
    // A blank keeps its own meaning (a row's check box); a character starts
    // the cell's value.
    return !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace();
}

void CGridListCtrl::TypeIntoCell(QKeyEvent* e, int row, int display) {
    // A character typed on a cell opens its editor and is the editor's first
    // key, so nothing typed is lost: a text replaces the cell's, a list
    // goes to the entry it begins. A link cell opens a dialog only when asked
    // (Enter, F2, a click); cells without an editor take no characters.
    QWidget* editor = OpenEditor();
    if (!editor) {
        if (row < 0) return;
        if (m_grid->EditorKindAt(row, m_grid->ModelColumnOfDisplay(display)) == kEditorLink) return;
        if (!BeginEdit(row, display)) return;
        editor = OpenEditor();
        if (!editor) return;
        if (qobject_cast<CHyperLink*>(editor)) {
            EndEdit(false);
            return;
        }
        if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
        if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->lineEdit()) combo->lineEdit()->selectAll();
    }
    // The key goes where the editor takes keys (a picker's field); the editor
    // takes the focus as it opens, so later keys go to it directly.
    QWidget* target = editor->focusWidget() && editor->isAncestorOf(editor->focusWidget()) ? editor->focusWidget() : editor;
    QKeyEvent key(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(), e->count());
    QCoreApplication::sendEvent(target, &key);
}

QPoint CGridListCtrl::KeyboardMenuPoint() const {
    int row = -1, display = -1;
    if (m_grid) m_grid->GetCurrentCell(&row, &display);
    if (!m_grid || row < 0) return QPoint(5, 5);
    const QRect cell = visualRect(m_grid->index(row, std::max(display, 0))) & viewport()->rect();
    if (cell.isEmpty()) return QPoint(5, 5);
    return QPoint(cell.left() + std::min(cell.width() / 2, 24), cell.center().y());
}

bool CGridListCtrl::event(QEvent* e) {
    // The context-menu key comes to the grid itself with a point of the
    // platform's choosing (the window's corner): the menu opens at the
    // current cell instead, in the viewport's coordinates as a click's is.
    if (e->type() == QEvent::ContextMenu && m_grid &&
        static_cast<QContextMenuEvent*>(e)->reason() != QContextMenuEvent::Mouse) {
        auto* c = static_cast<QContextMenuEvent*>(e);
        const QPoint at = KeyboardMenuPoint();
        if (contextMenuPolicy() == Qt::CustomContextMenu) {
            Q_EMIT customContextMenuRequested(at);
            c->accept();
            return true;
        }
        QContextMenuEvent moved(c->reason(), viewport()->mapTo(this, at), viewport()->mapToGlobal(at), c->modifiers());
        return CAltExtListCtrl::event(&moved);
    }
    // Tab and Shift+Tab belong to the grid (columns and column groups) rather
    // than to the dialog's focus chain, which would otherwise take them first.
    // A window's shortcut on Ctrl+Tab (the next page) leaves the key to the
    // grid while the grid has a column group to go to.
    if (e->type() == QEvent::ShortcutOverride && m_grid) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && TakesTabKey(k)) {
            k->accept();
            return true;
        }
    }
    if (e->type() == QEvent::KeyPress && m_grid) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            k->accept();
            keyPressEvent(k);
            if (k->isAccepted()) return true;
            // Ctrl+Tab goes on to the parents (a tab widget switches pages);
            // Shift+Tab moves the focus back.
            if (k->modifiers() & Qt::ControlModifier) return false;
            return CAltExtListCtrl::event(e);
        }
    }
    return CAltExtListCtrl::event(e);
}

bool CGridListCtrl::TakesTabKey(const QKeyEvent* e) const {
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool shift = (e->modifiers() & Qt::ShiftModifier) || e->key() == Qt::Key_Backtab;
    if (!ctrl && !shift) return true;
    const int group = m_grid->GetCurrentColumnGroup();
    const int target = ctrl ? group + 1 : group - 1;
    return group >= 0 && target >= 0 && target < m_grid->GetColumnGroupCount();
}

void CGridListCtrl::WatchCtrlTab() {
    // The frame's window area takes Ctrl+Tab through an application filter;
    // the grid's own filter, installed after it, sees the key first.
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
}

bool CGridListCtrl::eventFilter(QObject* watched, QEvent* e) {
    if (watched == this && e->type() == QEvent::KeyPress && m_grid) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && (k->modifiers() & Qt::ControlModifier) &&
            TakesTabKey(k)) {
            TabKey(k);
            return true;
        }
    }
    return CAltExtListCtrl::eventFilter(watched, e);
}

void CGridListCtrl::showEvent(QShowEvent* e) {
    CAltExtListCtrl::showEvent(e);
    WatchCtrlTab();
    if (m_scrollWhenShown) {
        m_scrollWhenShown = false;
        // Once the layout has given the view its width.
        QTimer::singleShot(0, this, [this] {
            if (!m_grid) return;
            int row = -1, display = -1;
            m_grid->GetCurrentCell(&row, &display);
            if (row >= 0 && display >= 0) scrollTo(m_grid->index(row, display), EnsureVisible);
        });
    }
}

void CGridListCtrl::TabKey(QKeyEvent* e) {
    const bool hadEditor = OpenEditor() != nullptr;
    if (hadEditor && !EndEdit(true)) return;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool shift = (e->modifiers() & Qt::ShiftModifier) || e->key() == Qt::Key_Backtab;
    if (ctrl || shift) {
        // Ctrl+Tab: the next column group; Shift+Tab: the previous one. Without
        // a group to go to, the key moves the focus as elsewhere in the dialog.
        const int group = m_grid->GetCurrentColumnGroup();
        const int target = ctrl ? group + 1 : group - 1;
        if (group >= 0 && target >= 0 && target < m_grid->GetColumnGroupCount()) {
            m_grid->AskShowColumnGroup(target);
            setFocus();
            return;
        }
        e->ignore();
        return;
    }
    int row, col;
    m_grid->GetCurrentCell(&row, &col);
    if (row < 0) return;
    const int m = m_grid->ModelColumnOfDisplay(col) + 1;
    if (m >= m_grid->GetColumnCount() || !MakeCellVisible(row, m)) return;
    const int d = m_grid->DisplayColumnOfModel(m);
    if (d < 0 || !m_grid->SetCurrentCell(row, d, false)) return;
    m_grid->SetExtensionCell(row, d);
    if (hadEditor) BeginEdit(row, d);
}

void CGridListCtrl::mousePressEvent(QMouseEvent* e) {
    if (!m_grid) return CAltExtListCtrl::mousePressEvent(e);
    setFocus();
    const QModelIndex hit = indexAt(e->position().toPoint());
    if (e->button() == Qt::RightButton) {
        // The press took the focus from an open editor (which took its value
        // and closed) before it reached here: the current cell stays the
        // editor's, and so does the row the menu acts on.
        const bool fromEditor = std::exchange(m_rightPressFromEditor, false);
        if (!hit.isValid() || m_grid->GetSelectedRowCount() > 1 || fromEditor || OpenEditor()) return;
        m_grid->ClearSelection();
        m_grid->SetCurrentCell(hit.row(), hit.column(), false);
        return;
    }
    if (e->button() != Qt::LeftButton || !hit.isValid()) return;
    if (OpenEditor() && !EndEdit(true)) return;
    if (m_grid->HasRowCheckBoxes() && hit.column() == 0) {
        // A click on the row's check box ticks it (or clears it).
        QStyleOptionViewItem opt;
        initViewItemOption(&opt);
        opt.rect = visualRect(hit);
        opt.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, this);
        if (box.contains(e->position().toPoint())) {
            m_grid->setData(hit, m_grid->GetRowCheck(hit.row()) ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
            return;
        }
    }
    m_capturing = true;
    int row, col;
    m_grid->GetCurrentCell(&row, &col);
    if (row < 0) m_grid->SetCurrentCell(hit.row(), hit.column(), false);
    if (e->modifiers() & Qt::ShiftModifier) {
        SelectFollowing(hit.row(), hit.column());
    } else if (e->modifiers() & Qt::ControlModifier) {
        if (hit.column() == 0)
            m_grid->ToggleRow(hit.row());
        else
            m_grid->ToggleCell(hit.row(), hit.column());
    } else {
        m_grid->ClearSelection();
        // A click on the current row header selects its row again.
        if (!m_grid->SetCurrentCell(hit.row(), hit.column(), false) && hit.column() == 0)
            m_grid->SelectRows(hit.row(), hit.row(), true);
    }
    m_grid->SetExtensionCell(hit.row(), hit.column());
    viewport()->update();
}

void CGridListCtrl::mouseMoveEvent(QMouseEvent* e) {
    if (!m_grid || !m_capturing || !(e->buttons() & Qt::LeftButton) || OpenEditor()) return;
    const QModelIndex hit = indexAt(e->position().toPoint());
    int extRow, extCol, row, col;
    m_grid->GetExtensionCell(&extRow, &extCol);
    m_grid->GetCurrentCell(&row, &col);
    if (!hit.isValid() || row < 0 || (hit.row() == extRow && hit.column() == extCol)) return;
    if (!(e->modifiers() & Qt::ControlModifier)) {
        scrollTo(hit, EnsureVisible);
        SelectFollowing(hit.row(), hit.column());
    }
    m_grid->SetExtensionCell(hit.row(), hit.column());
}

void CGridListCtrl::mouseReleaseEvent(QMouseEvent* e) {
    m_capturing = false;
    CAltExtListCtrl::mouseReleaseEvent(e);
}

void CGridListCtrl::mouseDoubleClickEvent(QMouseEvent* e) {
    if (!m_grid) return;
    const QModelIndex hit = indexAt(e->position().toPoint());
    if (!hit.isValid() || m_grid->GetSelectedRowCount() > (hit.column() == 0 ? m_grid->GetColumnCount() : 0)) return;
    if (OpenEditor() && !EndEdit(true)) return;
    const int m = m_grid->ModelColumnOfDisplay(hit.column());
    BeginEdit(hit.row(), hit.column());
    const int kind = m_grid->EditorKindAt(hit.row(), m);
    if (kind != kEditorLink && kind != kEditorPath) return;
    // The cell's link opens its dialog, as a click on it does (and stays open).
    if (auto* link = qobject_cast<CHyperLink*>(OpenEditor()))
        Q_EMIT link->clicked();
    else
        m_grid->Notify(kNotifyLinkClick, nullptr, hit.row(), m);
}

void CGridListCtrl::wheelEvent(QWheelEvent* e) {
    EndEdit(false);
    CAltExtListCtrl::wheelEvent(e);
}

void CGridListCtrl::resizeEvent(QResizeEvent* e) {
    CAltExtListCtrl::resizeEvent(e);
    // The viewport's size changes reach here too (a scroll bar coming or
    // going): only a new size of the grid itself abandons the editor.
    if (size() == m_sizeSeen) return;
    m_sizeSeen = size();
    if (OpenEditor()) EndEdit(false);
}

void CGridListCtrl::focusInEvent(QFocusEvent* e) {
    CAltExtListCtrl::focusInEvent(e);
    WatchCtrlTab();
    if (!m_grid) return;
    m_grid->SetFocused(true);
    // Reached from the keyboard without a current cell: the view's current
    // index (the first cell) becomes the grid's current cell, framed, so the
    // commands on the current row apply to it.
    int row = -1;
    m_grid->GetCurrentCell(&row, nullptr);
    const QModelIndex focused = currentIndex();
    if (row < 0 && focused.isValid() &&
        (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason) &&
        m_grid->IsValidCell(focused.row(), focused.column()))
        m_grid->SetCurrentCell(focused.row(), focused.column(), false);
}

void CGridListCtrl::focusOutEvent(QFocusEvent* e) {
    CAltExtListCtrl::focusOutEvent(e);
    if (m_grid) m_grid->SetFocused(false);
}

void CGridListCtrl::OnTitleClicked(int display) {
    if (!m_grid) return;
    EndEdit(false);
    m_grid->ClearSelection();
    m_grid->ClearCopied();
    CAltExtListCtrl::OnTitleClicked(display);
}

void CGridListCtrl::paintEvent(QPaintEvent* e) {
    SetColumnLines(m_grid && (m_grid->GetGridStyle() & GLS_COLUMNLINES));
    CAltExtListCtrl::paintEvent(e);
    if (!m_grid) return;
    int row, col;
    m_grid->GetCurrentCell(&row, &col);
    if (!m_grid->IsValidCell(row, col)) return;
    QPainter p(viewport());
    QRect r = visualRect(m_grid->index(row, col)).adjusted(0, 0, -1, -1);
    const bool selected = m_grid->IsSelected(row, m_grid->ModelColumnOfDisplay(col));
    if (hasFocus()) {
        p.setPen(Qt::black);
        p.drawRect(r);
        p.setPen(selected ? Qt::white : Qt::black);
        p.drawRect(r.adjusted(1, 1, -1, -1));
    } else {
        p.setPen(QPen(selected ? Qt::white : Qt::black, 1, Qt::DotLine));
        p.drawRect(r.adjusted(1, 1, -1, -1));
    }
}

}  // namespace controls
