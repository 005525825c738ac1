#include "console/controls/qt/cut_texts.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <map>

#include "console/controls/qt/flat_header.h"
#include "console/controls/qt/owner_draw_tree.h"

namespace controls {

namespace {

constexpr int kMostRows = 200;

// The widget's name, or the nearest named ancestor's with the class.
std::string NameOf(const QWidget* w) {
    if (!w->objectName().isEmpty()) return w->objectName().toStdString();
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (!p->objectName().isEmpty())
            return p->objectName().toStdString() + "/" + w->metaObject()->className();
    return w->metaObject()->className();
}

std::string Quoted(QString text) {
    text.replace('\n', ' ');
    text.replace('\r', ' ');
    text.replace('|', '/');
    return "'" + text.toStdString() + "'";
}

// Shown in this window and not scrolled out of sight: some of it lies
// inside each of its parents.
bool Shown(const QWidget* w, const QWidget* window) {
    if (!w->isVisible() || w->window() != window) return false;
    QRect r = w->rect();
    for (const QWidget* c = w; c != window; c = c->parentWidget()) {
        r = r.translated(c->pos()) & c->parentWidget()->rect();
        if (r.isEmpty()) return false;
    }
    return true;
}

// The width a section needs to show its whole title as the header paints it.
int TitleNeed(const QHeaderView* h, int section, const QString& text) {
    if (auto* flat = qobject_cast<const CFlatHeaderCtrl*>(h)) return flat->ShownTitleWidth(section);
    QStyleOptionHeader opt;
    opt.initFrom(h);
    opt.section = section;
    opt.orientation = h->orientation();
    opt.text = text;
    opt.fontMetrics = h->fontMetrics();
    if (h->isSortIndicatorShown() && h->sortIndicatorSection() == section)
        opt.sortIndicator = h->sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortUp
                                                                          : QStyleOptionHeader::SortDown;
    return h->style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), h).width();
}

// A title is cut wherever the view can scroll to a wider column, or where
// every title would fit the view side by side.
void CheckHeader(const QHeaderView* h, std::vector<std::string>& out) {
    if (h->orientation() != Qt::Horizontal || !h->model()) return;
    const auto* view = qobject_cast<const QAbstractItemView*>(h->parentWidget());
    const bool scrolls = !view || view->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    int total = 0;
    std::vector<std::string> cut;
    for (int s = 0; s < h->count(); ++s) {
        if (h->isSectionHidden(s)) continue;
        const QString text = h->model()->headerData(s, Qt::Horizontal, Qt::DisplayRole).toString();
        if (text.isEmpty()) continue;
        const int need = TitleNeed(h, s, text), have = h->sectionSize(s);
        total += need;
        if (have < need)
            cut.push_back("header " + NameOf(view ? static_cast<const QWidget*>(view) : h) + " " + Quoted(text) + " " +
                          std::to_string(have) + "<" + std::to_string(need));
    }
    if (scrolls || total <= h->width()) out.insert(out.end(), cut.begin(), cut.end());
}

// The rows of a tree or table that show in its viewport (column 0).
std::vector<QModelIndex> ShownRows(const QAbstractItemView* view) {
    std::vector<QModelIndex> rows;
    const int height = view->viewport()->height();
    if (auto* tree = qobject_cast<const QTreeView*>(view)) {
        for (QModelIndex i = tree->indexAt(QPoint(0, 0)).siblingAtColumn(0);
             i.isValid() && rows.size() < kMostRows && tree->visualRect(i).top() < height; i = tree->indexBelow(i))
            rows.push_back(i);
    } else if (auto* table = qobject_cast<const QTableView*>(view)) {
        const int first = table->rowAt(0);
        const int last = table->rowAt(height - 1) < 0 ? view->model()->rowCount() - 1 : table->rowAt(height - 1);
        for (int r = std::max(first, 0); first >= 0 && r <= last && rows.size() < kMostRows; ++r)
            if (!table->isRowHidden(r)) rows.push_back(view->model()->index(r, 0, view->rootIndex()));
    }
    return rows;
}

// Rows lower than their font are cut at any width; a tree's cells narrower
// than their text are cut when every column's widest text would fit the view
// (a table's cells are values, shown whole in their editors).
void CheckCells(const QAbstractItemView* view, std::vector<std::string>& out) {
    auto* tree = qobject_cast<const QTreeView*>(view);
    auto* table = qobject_cast<const QTableView*>(view);
    auto* ownerDrawn = qobject_cast<const COwnerDrawTreeCtrl*>(view);
    const QHeaderView* header = tree ? tree->header() : table ? table->horizontalHeader() : nullptr;
    if (!header || !view->model()) return;
    std::map<int, int> widest;  // logical column -> the room its widest cell asks, indent included
    std::vector<std::string> cut;
    bool lowRow = false;
    for (const QModelIndex& row : ShownRows(view)) {
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c)) continue;
            const QModelIndex i = row.siblingAtColumn(c);
            const QString text = i.data(Qt::DisplayRole).toString();
            const QRect r = view->visualRect(i);
            if (text.isEmpty() || r.isEmpty()) continue;
            QStyleOptionViewItem opt;
            opt.initFrom(view);
            opt.widget = view;
            opt.rect = r;
            const QVariant font = i.data(Qt::FontRole);
            opt.font = font.isValid() ? font.value<QFont>() : view->font();
            opt.fontMetrics = QFontMetrics(opt.font);
            opt.decorationSize = view->iconSize().isValid()
                                     ? view->iconSize()
                                     : QSize(view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view),
                                             view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view));
            QAbstractItemDelegate* delegate = view->itemDelegateForIndex(i);
            const int need = delegate ? delegate->sizeHint(opt, i).width() : opt.fontMetrics.horizontalAdvance(text);
            const int position = tree ? tree->columnViewportPosition(c) : table->columnViewportPosition(c);
            widest[c] = std::max(widest[c], need + std::max(0, r.left() - position));
            // A row's grid line takes its last pixel row.
            const int lines = ownerDrawn && ownerDrawn->GridLines() ? 1 : 0;
            if (r.height() < opt.fontMetrics.height() + lines && !lowRow) {
                lowRow = true;  // one line says it for the view
                out.push_back("row " + NameOf(view) + " " + Quoted(text) + " " + std::to_string(r.height()) + "<" +
                              std::to_string(opt.fontMetrics.height() + lines));
            }
            if (tree && r.width() < need)
                cut.push_back("cell " + NameOf(view) + " " + Quoted(text) + " " + std::to_string(r.width()) + "<" +
                              std::to_string(need));
        }
    }
    int total = 0;
    for (const auto& [c, w] : widest) total += w;
    if (total <= view->viewport()->width()) out.insert(out.end(), cut.begin(), cut.end());
}

// A label gets less than its text asks from a fixed geometry or a layout
// that gives it less; a window smaller than its layout's least size, or as
// large as its screen, has no more room to give.
void CheckLabel(const QLabel* label, const QWidget* window, std::vector<std::string>& out) {
    if (label->text().isEmpty() || label->wordWrap() || !label->pixmap().isNull()) return;
    const QSize need = label->minimumSizeHint();
    const QSize have = label->size();
    const bool narrow = have.width() < need.width(), low = have.height() < need.height();
    if (!narrow && !low) return;
    const QSize least = window->layout() ? window->minimumSizeHint() : QSize();
    if (least.isValid() && (window->width() < least.width() || window->height() < least.height())) return;
    if (const QScreen* screen = window->screen()) {
        const QRect room = screen->availableGeometry();
        const QRect frame = window->frameGeometry();
        if ((!narrow || frame.width() >= room.width()) && (!low || frame.height() >= room.height())) return;
    }
    out.push_back("label " + NameOf(label) + " " + Quoted(label->text()) + " " + std::to_string(have.width()) + "x" +
                  std::to_string(have.height()) + "<" + std::to_string(need.width()) + "x" +
                  std::to_string(need.height()));
}

// The part of a strip not under its scroll buttons.
QRect TabArea(const QTabBar* bar) {
    QRect area = bar->rect();
    for (const QToolButton* b : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        if (!b->isVisible()) continue;
        if (b->geometry().center().x() < bar->width() / 2)
            area.setLeft(std::max(area.left(), b->geometry().right() + 1));
        else
            area.setRight(std::min(area.right(), b->geometry().left() - 1));
    }
    return area;
}

void CheckTabBar(const QTabBar* bar, std::vector<std::string>& out) {
    if (CurrentTabInSight(bar)) return;
    const QRect tab = bar->tabRect(bar->currentIndex());
    const QRect area = TabArea(bar);
    out.push_back("tab " + NameOf(bar) + " " + Quoted(bar->tabText(bar->currentIndex())) + " at " +
                  std::to_string(tab.left()) + ".." + std::to_string(tab.right()) + " of " +
                  std::to_string(area.left()) + ".." + std::to_string(area.right()));
}

}  // namespace

bool CurrentTabInSight(const QTabBar* bar) {
    const int current = bar->currentIndex();
    if (current < 0) return true;
    const QRect area = TabArea(bar);
    const QRect tab = bar->tabRect(current);
    // A tab wider than the strip shows from its start.
    if (tab.width() > area.width()) return tab.left() >= area.left() && tab.left() <= area.right();
    return tab.left() >= area.left() && tab.right() <= area.right();
}

void ShowCurrentTab(QTabBar* bar) {
    const int current = bar->currentIndex();
    if (current < 0 || bar->count() < 2 || CurrentTabInSight(bar)) return;
    // Selecting a tab scrolls the strip to it: another one and back.
    const QSignalBlocker block(bar);
    bar->setCurrentIndex(current == 0 ? 1 : 0);
    bar->setCurrentIndex(current);
}

std::vector<std::string> FindCutTexts(QWidget* window) {
    std::vector<std::string> out;
    if (!window || !window->isVisible()) return out;
    for (const QHeaderView* h : window->findChildren<QHeaderView*>())
        if (Shown(h, window)) CheckHeader(h, out);
    for (const QAbstractItemView* v : window->findChildren<QAbstractItemView*>())
        if (Shown(v, window) && !qobject_cast<const QHeaderView*>(v)) CheckCells(v, out);
    for (const QLabel* l : window->findChildren<QLabel*>())
        if (Shown(l, window)) CheckLabel(l, window, out);
    for (const QTabBar* b : window->findChildren<QTabBar*>())
        if (Shown(b, window)) CheckTabBar(b, out);
    return out;
}

}  // namespace controls
