#include "console/controls/qt/param_tree_view.h"

#include <algorithm>
#include <map>
#include <utility>

#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QPointer>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include "console/controls/models/editor_kind.h"
#include "console/controls/models/list_model.h"
#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/hyperlink.h"
#include "console/controls/qt/inplace_editors.h"
#include "console/controls/qt/modeless_progress.h"
#include "console/common/message_box_service.h"
#include "console/common/frame_messages.h"
#include "console/text/text_lookup.h"

namespace controls {

namespace {

// The space the style leaves between a cell's edge and its text.
int TextMargin(const QStyle* style, const QStyleOptionViewItem& opt) {
    return style->pixelMetric(QStyle::PM_FocusFrameHMargin, &opt, opt.widget) + 1;
}

// The style's picture of a node, made once per kind of style: a style makes a
// new icon at every call, and each new icon fills the pixmap cache anew.
// Made and kept on the user-interface thread for the life of the process.
QIcon NodeIcon(const QStyle* style, QStyle::StandardPixmap which) {
    static auto* const icons = new std::map<std::pair<QString, int>, QIcon>;
    const std::pair<QString, int> key{QString::fromLatin1(style->metaObject()->className()) + u'/' + style->name(),
                                      static_cast<int>(which)};
    auto it = icons->find(key);
    if (it == icons->end()) it = icons->emplace(key, style->standardIcon(which)).first;
    return it->second;
}

// Column 0 shows the item's picture: option buttons and check boxes (drawn as
// the style draws them), or a folder, a page or a page with a pencil.
class CTreeItemDelegate : public CValueEditorDelegate {
public:
    using CValueEditorDelegate::CValueEditorDelegate;

    // Column 0's width counts the picture paint() adds beside the name; every
    // row is as high as its font.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = CValueEditorDelegate::sizeHint(option, index);
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // The row holds the whole text, descent included, at any scale: a
        // pixel above and below it and the grid line along its bottom.
        size.setHeight(std::max(size.height(), opt.fontMetrics.height() + 3));
        if (index.column() != 0) return size;
        const int image = index.data(CParametersTreeModel::kImageRole).toInt();
        const bool radio =
            image == CParametersTreeModel::kImageOptionOff || image == CParametersTreeModel::kImageOptionOn;
        if (!radio && !(opt.features & QStyleOptionViewItem::HasCheckIndicator) &&
            !(opt.features & QStyleOptionViewItem::HasDecoration)) {
            const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
            size.rwidth() += 12 + 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, &opt, opt.widget) + 1);
        }
        return size;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // A colour record's own text colour for a selected row of the focused control.
        const QVariant selectedText = index.data(CParametersTreeModel::kSelectedTextColorRole);
        if (selectedText.isValid() && (opt.state & QStyle::State_Selected) && opt.widget && opt.widget->hasFocus())
            opt.palette.setColor(QPalette::HighlightedText, selectedText.value<QColor>());
        const int image = index.data(CParametersTreeModel::kImageRole).toInt();
        const bool radio = index.column() == 0 && (image == CParametersTreeModel::kImageOptionOff ||
                                                   image == CParametersTreeModel::kImageOptionOn);
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        if (index.column() == 0 && !radio && !(opt.features & QStyleOptionViewItem::HasCheckIndicator)) {
            opt.features |= QStyleOptionViewItem::HasDecoration;
            opt.icon = NodeIcon(style, image == CParametersTreeModel::kImageFolder   ? QStyle::SP_DirIcon
                                       : image == CParametersTreeModel::kImagePencil ? QStyle::SP_FileDialogDetailedView
                                                                                     : QStyle::SP_FileIcon);
            opt.decorationSize = QSize(12, 12);
        }
        if (!radio) {
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
            return;
        }
        // The option button takes the check box's place; the text keeps its
        // place beside it: the row's background is drawn over the whole cell,
        // the text in the cell right of the button.
        const QRect check = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, opt.widget);
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);
        QStyleOptionViewItem label = opt;
        label.rect.setLeft(std::max(check.right() + 1, text.left() - TextMargin(style, opt)));
        style->drawControl(QStyle::CE_ItemViewItem, &label, painter, label.widget);
        QStyleOptionButton button;
        button.rect = check;
        button.state = QStyle::State_Enabled |
                       (image == CParametersTreeModel::kImageOptionOn ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorRadioButton, &button, painter, opt.widget);
    }
};

}  // namespace

CParametersTreeCtrl::CParametersTreeCtrl(QWidget* parent) : COwnerDrawTreeCtrl(parent) {
    header()->setStretchLastSection(true);
    SetColourScheme(true);
    SetGridLines(true);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    setExpandsOnDoubleClick(false);
    setAllColumnsShowFocus(true);
    m_delegate =
        new CTreeItemDelegate({CParametersTreeModel::kEditorKindRole, CParametersTreeModel::kEnumTextsRole,
                               CParametersTreeModel::kMaxBytesRole, CParametersTreeModel::kGenericAttributesRole,
                               CParametersTreeModel::kDateValueRole},
                              this);
    m_delegate->noneText = QString::fromStdString(text::GetTranslatedText("IDMessage1ParametersTreeCtrl_05"));
    setItemDelegate(m_delegate);
    connect(m_delegate, &CValueEditorDelegate::linkActivated, this, [this](const QModelIndex& i) {
        if (!m_model) return;
        const QPersistentModelIndex row(i.siblingAtColumn(0));
        const QPointer<CParametersTreeCtrl> self(this);
        m_model->Notify(kNotifyLinkClick, row);
        // The link's dialog has closed: the keyboard goes on from its row
        // (its link while the row's editor is open), not from wherever the
        // window's focus fell when the link's editor went.
        if (!self || !row.isValid() || !isVisible()) return;
        if (QWidget* editor = OpenEditor(); editor && editor->isVisible())
            editor->setFocus(Qt::OtherFocusReason);
        else
            setFocus(Qt::OtherFocusReason);
    });
    connect(m_delegate, &CValueEditorDelegate::enterCommitted, this, [this](const QModelIndex& i, bool shift) {
        setFocus();
        const QModelIndex next = RowNeighbour(i.siblingAtColumn(0), shift);
        if (!next.isValid()) return;
        SelectNode(next);
        scrollTo(next);
        if (m_model) m_model->Notify(kNotifySelChanged, next);
        ShowEditor(next, true);
    });
    // The owner hears of every change the user makes in an editor, before
    // the value is taken and checked.
    connect(m_delegate, &CValueEditorDelegate::valueEdited, this, [this](const QModelIndex& i) {
        if (m_model && i.isValid()) m_model->Notify(kNotifyValueChanging, i.siblingAtColumn(0));
    });
    connect(m_delegate, &CValueEditorDelegate::tabCommitted, this, [this](const QModelIndex&, bool) { setFocus(); });
}

void CParametersTreeCtrl::setModel(QAbstractItemModel* model) {
    QTreeView::setModel(model);
    m_model = qobject_cast<CParametersTreeModel*>(model);
    if (!m_model) return;
    connect(m_model, &CParametersTreeModel::expandRequested, this, [this](const QModelIndex& i) { expand(i); });
    connect(m_model, &CParametersTreeModel::hiddenChanged, this,
            [this](const QModelIndex& i, bool hidden) { setRowHidden(i.row(), i.parent(), hidden); });
    connect(m_model, &CParametersTreeModel::selectRequested, this, [this](const QModelIndex& i) {
        SelectNode(i);
        scrollTo(i);
    });
    // The rows shown decide the columns' needs: fitted again when they change.
    auto refit = [this] {
        if (!m_refitQueued) {
            m_refitQueued = true;
            QMetaObject::invokeMethod(this, [this] {
                m_refitQueued = false;
                FitColumns();
            }, Qt::QueuedConnection);
        }
    };
    connect(this, &QTreeView::expanded, this, refit);
    connect(this, &QTreeView::collapsed, this, refit);
    connect(m_model, &QAbstractItemModel::modelReset, this, refit);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, refit);
    connect(m_model, &QAbstractItemModel::dataChanged, this, refit);
    FitColumns();
}

bool CParametersTreeCtrl::SetParametersTree(const CParametersTree* tree) {
    if (!m_model) return false;
    EndEdit(false);
    m_notificationsOn = false;
    bool ok;
    if (tree && tree->GetItemCount() > kProgressItemThreshold) {
        CProgressDlg progress(this);
        progress.show();
        ok = m_model->SetParametersTree(tree, &progress);
    } else {
        ok = m_model->SetParametersTree(tree, nullptr);
    }
    FitColumns();
    m_notificationsOn = true;
    return ok;
}

QWidget* CParametersTreeCtrl::OpenEditor() const {
    QWidget* e = m_delegate->CurrentEditor();
    return e && e->isVisible() ? e : nullptr;
}

bool CParametersTreeCtrl::CommitEdit() {
    QWidget* e = OpenEditor();
    return !e || m_delegate->CommitEditor(e);
}

bool CParametersTreeCtrl::EndEdit(bool validate) {
    QWidget* e = OpenEditor();
    if (!e) return true;
    if (validate && !m_delegate->CommitEditor(e)) return false;
    e->setProperty("vpEditorDone", true);
    closeEditor(e, QAbstractItemDelegate::NoHint);
    return true;
}

bool CParametersTreeCtrl::SelectNode(const QModelIndex& item) {
    if (!EndEdit(true)) return false;
    m_selectionGuard = true;
    setCurrentIndex(item.siblingAtColumn(0));
    m_selectionGuard = false;
    return true;
}

void CParametersTreeCtrl::SelectCheckedOption() {
    if (!m_model) return;
    const QModelIndex option = m_model->CheckedOptionItem();
    if (option.isValid()) SelectNode(option);
}

int CParametersTreeCtrl::ShowItemMessage(const CParametersNode* node, const std::string& text, uint32_t type) {
    QModelIndex item;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (m_model) item = m_model->FindItemByNode(node);
        if (item.isValid() && SelectNode(item)) scrollTo(item);
        QApplication::restoreOverrideCursor();
    }
    if (!item.isValid()) return radurad::mb::kIdYes;
    radurad::MessageBoxService* boxes = ControlsMessageBoxes();
    return boxes ? boxes->Show(text, type) : radurad::mb::kIdYes;
}

void CParametersTreeCtrl::ShowEditor(const QModelIndex& item, bool walking) {
    if (!m_model) return;
    const QModelIndex value = item.siblingAtColumn(1);
    const int kind = value.data(CParametersTreeModel::kEditorKindRole).toInt();
    if (!item.isValid() || kind == kEditorNone || kind == kEditorCheck ||
        !(m_model->flags(value) & Qt::ItemIsEditable)) {
        EndEdit(true);
        return;
    }
    if (!EndEdit(true)) return;
    m_notificationsOn = false;
    m_delegate->SetNextEditorEngaged(!walking);
    edit(value);
    m_delegate->SetNextEditorEngaged(true);
    m_notificationsOn = true;
}

void CParametersTreeCtrl::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    const bool sameRow = current.row() == previous.row() && current.parent() == previous.parent();
    if (m_selectionGuard || !m_model || !current.isValid() || sameRow) return;
    // Reached by the keys the row's editor leaves Up and Down to the rows; a
    // click on its value opens it to be edited.
    ShowEditor(current.siblingAtColumn(0), !m_pressOnValue);
    m_model->Notify(kNotifySelChanged, current.siblingAtColumn(0));
}

bool CParametersTreeCtrl::ValidateItems(const NotifyHandler& check) {
    if (!m_model || !EndEdit(true)) return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = m_model->ValidateItems(check);
    QApplication::restoreOverrideCursor();
    // The model has selected the refused item.
    if (!ok) ShowEditor(Focused());
    return ok;
}

bool CParametersTreeCtrl::ValidateTreeItems() {
    if (!m_model) return true;
    const std::unique_ptr<CExportedTree> exported = m_model->ExportToTree();
    return ValidateItems([](CParametersCtrlNotify&) -> NotifyAnswer { return std::nullopt; });
}

QModelIndex CParametersTreeCtrl::RowNeighbour(const QModelIndex& item, bool up) const {
    return up ? indexAbove(item) : indexBelow(item);
}

void CParametersTreeCtrl::EnterKey(bool shift) {
    const QModelIndex item = Focused();
    CParametersNode* node = m_model ? m_model->GetItemNode(item) : nullptr;
    if (!node) return;
    const int kind = item.siblingAtColumn(1).data(CParametersTreeModel::kEditorKindRole).toInt();
    // A link row's dialog opens, as a click on its link opens it.
    if (kind == kEditorPath || kind == kEditorLink) {
        if (!OpenEditor()) ShowEditor(item);
        if (auto* link = qobject_cast<CHyperLink*>(OpenEditor())) Q_EMIT link->clicked();
        return;
    }
    if (OpenEditor() || kind == kEditorNone) {
        if (!EndEdit(true)) return;
        const QModelIndex next = RowNeighbour(item, shift);
        if (!next.isValid()) return;
        SelectNode(next);
        scrollTo(next);
        m_model->Notify(kNotifySelChanged, next);
        ShowEditor(Focused(), true);
        return;
    }
    ShowEditor(Focused());
}

void CParametersTreeCtrl::keyPressEvent(QKeyEvent* e) {
    if (!m_model) return COwnerDrawTreeCtrl::keyPressEvent(e);
    if (OpenEditor()) {
        // A key the open editor left unhandled (a list editor leaves Up and
        // the page keys, and without an edit field Home and End, to the
        // tree): Enter and Escape are the editor's own; only a key that moves
        // the selection takes the value (a refused value keeps the
        // selection). Any other key (a bare Shift, Ctrl or Alt, a function
        // key) leaves the edit as it is.
        switch (e->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Home:
            case Qt::Key_End:
                if (!EndEdit(true)) return;
                return QTreeView::keyPressEvent(e);
            default:
                e->accept();
                return;
        }
    }
    const QModelIndex item = Focused();
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            EnterKey(e->modifiers() & Qt::ShiftModifier);
            return;
        case Qt::Key_F2:
            // The editor closed on this row opens again.
            if (item.isValid()) ShowEditor(item);
            return;
        case Qt::Key_Space:
            if (item.isValid() && (m_model->flags(item) & Qt::ItemIsUserCheckable)) {
                m_model->setData(item, m_model->GetItemCheck(item) == 1 ? Qt::Unchecked : Qt::Checked,
                                 Qt::CheckStateRole);
            }
            return;
        default:
            COwnerDrawTreeCtrl::keyPressEvent(e);
    }
}

void CParametersTreeCtrl::mousePressEvent(QMouseEvent* e) {
    m_releaseEndsDoubleClick = false;
    if (OpenEditor()) {
        QWidget* editor = OpenEditor();
        if (!editor->geometry().contains(e->position().toPoint())) {
            if (!EndEdit(true)) return;  // a refused value: the click is dropped
        }
    }
    setFocus();
    const QModelIndex hit = indexAt(e->position().toPoint());
    const bool onCurrentRow = hit.isValid() && Focused().isValid() && hit.siblingAtColumn(0) == Focused();
    m_pressOnValue = hit.isValid() && hit.column() == 1 && e->button() == Qt::LeftButton;
    QTreeView::mousePressEvent(e);
    m_pressOnValue = false;
    // A click on the value of the row already chosen opens its editor again
    // (after Escape or Enter closed it); another row opens its own on the
    // selection's change.
    if (onCurrentRow && hit.column() == 1 && e->button() == Qt::LeftButton && !OpenEditor()) ShowEditor(hit);
}

void CParametersTreeCtrl::mouseDoubleClickEvent(QMouseEvent* e) {
    m_releaseEndsDoubleClick = e->button() == Qt::LeftButton;
    const QModelIndex hit = indexAt(e->position().toPoint());
    if (!hit.isValid() || !m_model) return;
    const QModelIndex item = hit.siblingAtColumn(0);
    CParametersNode* node = m_model->GetItemNode(item);
    const unsigned attrs = item.data(CParametersTreeModel::kGenericAttributesRole).toUInt();
    if (!OpenEditor()) {
        if ((attrs & Attr::kPath) && node && !m_model->IsItemCheckLocked(item))
            m_model->Notify(kNotifyLinkClick, item);
        else
            ShowEditor(item);
    }
    if (hit.column() == 0 && m_model->rowCount(item) > 0 &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))
        setExpanded(item, !isExpanded(item));
}

void CParametersTreeCtrl::mouseReleaseEvent(QMouseEvent* e) {
    if (m_releaseEndsDoubleClick && e->button() == Qt::LeftButton) {
        // The view would take it as a second click on the item and tick its
        // check box back.
        m_releaseEndsDoubleClick = false;
        e->accept();
        return;
    }
    QTreeView::mouseReleaseEvent(e);
}

void CParametersTreeCtrl::wheelEvent(QWheelEvent* e) {
    if (!EndEdit(true)) return;
    QTreeView::wheelEvent(e);
}

void CParametersTreeCtrl::resizeEvent(QResizeEvent* e) {
    QTreeView::resizeEvent(e);
    FitColumns();
}

int CParametersTreeCtrl::WidthShowingAll() const {
    // FitColumns keeps a scroll bar's width free beside the one the view may show.
    return sizeHintForColumn(0) + sizeHintForColumn(1) + 2 * style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
           2 * frameWidth() + 2;
}

void CParametersTreeCtrl::SetColumnWidths(int names, int values) {
    m_fixedNames = std::max(names, 0);
    m_fixedValues = std::max(values, 0);
    header()->setStretchLastSection(false);
    FitColumns();
}

void CParametersTreeCtrl::FitColumns() {
    if (!model() || model()->columnCount() != 2) return;
    if (m_fixedNames >= 0) {
        setColumnWidth(0, m_fixedNames);
        setColumnWidth(1, m_fixedValues);
        return;
    }
    const int usable = viewport()->width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The names get 70 % of the width, more when their rows need it and the
    // values shown keep theirs, less when the values need it and the names
    // keep theirs. Only where both cannot show whole does the 70 % stand.
    const int names = sizeHintForColumn(0), values = sizeHintForColumn(1);
    int first = usable * 70 / 100;
    if (names + values <= usable)
        first = std::clamp(first, names, usable - values);
    else
        first = std::max(first, std::min(names, usable - std::min(values, usable * 30 / 100)));
    setColumnWidth(0, first);
    setColumnWidth(1, std::max(usable - first, 0));
}

}  // namespace controls
