#include "console/controls/qt/header_layout.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "console/controls/models/column_settings.h"
#include "console/controls/models/list_model.h"

namespace controls {

namespace {

// Lives as a child of the header. It reads the header only from the header's
// own signals and from its timers (never while the header is being
// destroyed); a change not yet written is written from its last snapshot
// when the keeper goes with the header.
class ColumnLayoutKeeper : public QObject {
public:
    ColumnLayoutKeeper(QHeaderView* header, std::string name)
        : QObject(header), m_header(header), m_name(std::move(name)), m_timer(new QTimer(this)) {
        m_timer->setSingleShot(true);
        m_timer->setInterval(300);
        connect(m_timer, &QTimer::timeout, this, [this] { Write(); });
        connect(header, &QHeaderView::sectionResized, this, [this] { Changed(); });
        connect(header, &QHeaderView::sortIndicatorChanged, this, [this] { Changed(); });
        if (header->model())
            connect(header->model(), &QAbstractItemModel::headerDataChanged, this, [this] { Restore(); });
        Restore();
        // The window sizes its columns while it is built: the saved layout is
        // taken again once it is done, and only later changes are the user's.
        QTimer::singleShot(0, this, [this] {
            Restore();
            m_ready = true;
        });
    }
    ~ColumnLayoutKeeper() override {
        if (m_timer->isActive()) Write();
    }

private:
    std::string Title(int section) const {
        return FromDisplayText(
            m_header->model()->headerData(section, m_header->orientation(), Qt::DisplayRole).toString());
    }
    void Changed() {
        if (m_restoring || !m_ready) return;
        Snapshot();
        m_timer->start();
    }
    // The width that shows the whole title of a section, sort arrow included.
    int TitleWidth(int section) const {
        QStyleOptionHeader opt;
        opt.initFrom(m_header);
        opt.section = section;
        opt.orientation = m_header->orientation();
        opt.text = m_header->model()->headerData(section, m_header->orientation(), Qt::DisplayRole).toString();
        opt.sortIndicator = QStyleOptionHeader::SortDown;
        QFont bold = m_header->font();
        bold.setBold(true);  // the style may draw the current section's title in bold
        opt.fontMetrics = QFontMetrics(bold);
        return m_header->style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), m_header).width();
    }
    void Restore() {
        if (!m_header->model() || m_header->count() == 0) return;
        CListColumnSettings saved;
        if (saved.Load(kLayoutSection, m_name)) m_saved = saved.m_columns;
        m_restoring = true;
        // The saved layout shows and hides its columns and gives their
        // widths; a hidden section takes its width when it shows. A column
        // without a saved width shows its whole title.
        for (int s = 0; s < m_header->count(); ++s) {
            const int c = saved.FindColumn(Title(s));
            if (c >= 0) m_header->setSectionHidden(s, !saved.m_columns[static_cast<size_t>(c)].visible);
            if (m_header->sectionResizeMode(s) != QHeaderView::Interactive) continue;
            const int width = c >= 0 ? std::max(saved.m_columns[static_cast<size_t>(c)].width, 1)
                                     : std::max(m_header->isSectionHidden(s) ? m_header->defaultSectionSize()
                                                                             : m_header->sectionSize(s),
                                                TitleWidth(s));
            if (width != m_header->sectionSize(s)) m_header->resizeSection(s, width);
        }
        if (!saved.m_sortTitle.empty() && m_header->isSortIndicatorShown()) {
            for (int s = 0; s < m_header->count(); ++s)
                if (Title(s) == saved.m_sortTitle)
                    m_header->setSortIndicator(s, saved.m_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
        }
        m_restoring = false;
    }
    void Snapshot() {
        CListColumnSettings layout;
        for (int s = 0; s < m_header->count(); ++s) {
            ListColumnInfo info;
            info.title = Title(s);
            info.visible = !m_header->isSectionHidden(s);
            info.width = m_header->sectionSize(s);
            // What the header does not know of a column (its alignment, sort
            // kind, group, fixed width) is kept as it was saved; a hidden
            // section has no size, so its width stays the saved one too.
            for (const ListColumnInfo& old : m_saved) {
                if (old.title != info.title) continue;
                info.alignment = old.alignment;
                info.sortKind = old.sortKind;
                info.group = old.group;
                info.shownInGroup = old.shownInGroup;
                info.fixedWidth = old.fixedWidth;
                if (!info.visible) info.width = old.width;
            }
            if (!info.visible && info.width <= 0) info.width = kMinColumnWidth;
            info.baseWidth = info.width;
            layout.m_columns.push_back(info);
        }
        const int sort = m_header->isSortIndicatorShown() ? m_header->sortIndicatorSection() : -1;
        if (sort >= 0 && sort < m_header->count()) {
            layout.m_sortTitle = Title(sort);
            layout.m_sortAscending = m_header->sortIndicatorOrder() == Qt::AscendingOrder;
        }
        m_pending = std::move(layout);
    }
    void Write() {
        if (m_pending.m_columns.empty()) return;
        if (m_pending.Save(kLayoutSection, m_name)) m_saved = m_pending.m_columns;
    }

    QHeaderView* m_header;
    std::string m_name;
    QTimer* m_timer;
    CListColumnSettings m_pending;
    std::vector<ListColumnInfo> m_saved;
    bool m_restoring = false;
    bool m_ready = false;
};

}  // namespace

void KeepColumnLayout(QHeaderView* header, const std::string& name) {
    if (header && !name.empty()) new ColumnLayoutKeeper(header, name);
}

}  // namespace controls
