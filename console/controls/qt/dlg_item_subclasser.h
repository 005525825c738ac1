// Remembers listed items of a dialog (their control id, style and font) and
// stops their painting, so that another look can be put on them for a
// while; RestoreAll gives each item back as it was remembered. The property
// sheets use it for their standard buttons.
#pragma once

#include <QFont>
#include <QPointer>
#include <QWidget>

#include <initializer_list>
#include <vector>

class QStyle;

namespace radurad::controls {

class CDlgItemSubclasser {
public:
    CDlgItemSubclasser() = default;
    virtual ~CDlgItemSubclasser() = default;
    CDlgItemSubclasser(const CDlgItemSubclasser&) = delete;
    CDlgItemSubclasser& operator=(const CDlgItemSubclasser&) = delete;

    // False (nothing recorded) without the dialog or its item.
    bool RememberItem(QWidget* dialog, int controlId);
    void RememberItems(QWidget* dialog, std::initializer_list<int> controlIds);
    // Every remembered item gets back its style, id and font and paints
    // again; items that are gone are passed over. The records are emptied.
    void RestoreAll();
    size_t size() const { return m_items.size(); }

private:
    struct Item {
        QPointer<QWidget> dialog;
        int controlId;
        QPointer<QWidget> widget;
        QStyle* style;  // the widget's own style, null when it used the application's
        QFont font;
    };
    std::vector<Item> m_items;
};

}  // namespace radurad::controls
