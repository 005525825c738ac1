// The navigation bar of the selection bar: one folder whose eight items are
// the document's pages (the item index is the page id). A click asks the
// frame to show the page; the frame may refuse to let the current page go.
#pragma once

#include <QIcon>
#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QListWidget;

namespace radurad {

class CGfxOutBarCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CGfxOutBarCtrl(QWidget* parent = nullptr);

    void AddItem(const QIcon& icon);
    std::string GetItemText(int index) const;
    void SetFolderCaption(int folder, const std::string& text);
    void SetItemCaption(int index, const std::string& text);
    int GetCurrentFolder() const { return 0; }
    // -1 highlights nothing; repaints only when it changes.
    void SetHighlightItem(int index);
    int HighlightItem() const { return m_highlight; }
    int ItemCount() const;

    // Asked before the selection changes; true keeps it.
    std::function<bool()> isLeaveRefused;
    // An item was clicked (the page id).
    std::function<void(int)> onItemClicked;

private:
    QLabel* m_caption;
    QListWidget* m_list;
    int m_highlight = -1;
};

}  // namespace radurad
