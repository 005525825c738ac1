// The navigation bar: folder headers, one open folder whose items (an icon
// with its label) are shown between them, scroll arrows, hover and pressed
// frames, item dragging with a drop mark, and in-place renaming. It paints
// and tracks the mouse itself over the state of COutBarModel, and reports
// to its owner through the model's notification (codes 1 to 6).
#pragma once

#include <QImage>
#include <QTextEdit>
#include <QPointer>
#include <QWidget>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "console/controls/models/out_bar.h"

class QMenu;
class QTimer;

namespace controls {

class CGfxOutBarCtrl;

// The in-place rename edit: Enter or losing the focus commits, Escape cancels.
// Enter and Escape give the focus back to the bar; when the focus leaves for
// another window it stays there.
// A folder's name and an item's label in the large view are edited on
// centred, wrapping lines; an item's label in the small view on one line.
class CGfxOutBarEdit : public QTextEdit {
    Q_OBJECT
public:
    CGfxOutBarEdit(CGfxOutBarCtrl* bar, int kind, int index, bool multiLine);
    int kind() const { return m_kind; }
    int index() const { return m_index; }
    bool multiLine() const { return m_multiLine; }
    QString text() const { return toPlainText(); }
    void setText(const QString& text) { setPlainText(text); }
    // The height of one line of text in the edit, with its frame.
    int LineHeight() const;
    // An item's edit follows what is typed: 1 (small view) to the text's
    // width, up to one pixel short of the bar's right edge; 0 (large view)
    // wider for a word wider than the edit, else taller for more lines,
    // up to the bar's right and bottom edges.
    int growMode = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void Finish(bool focusBar);
    void Grow();
    CGfxOutBarCtrl* m_bar;
    int m_kind;  // 3 folder, 2 item
    int m_index;
    bool m_multiLine;
    bool m_cancelled = false;
    bool m_done = false;
};

class CGfxOutBarCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CGfxOutBarCtrl(QWidget* parent = nullptr);
    ~CGfxOutBarCtrl() override;

    COutBarModel& Model() { return m_model; }
    const COutBarModel& Model() const { return m_model; }
    void SetNotify(COutBarModel::Notify notify) { m_model.SetNotify(std::move(notify)); }

    // Images of the large (kind 2) and small (kind 1) view: a strip cut into
    // square images of the strip's height. Answers the strip the view had
    // (null for none); another kind changes nothing and answers null.
    QImage SetImageList(const QImage& strip, int kind);
    QImage GetImageList(int kind) const;
    // A folder's own images for a view (kind 1 small, 2 large), used instead
    // of the bar's while that folder is open; a null strip gives the bar's
    // back. Answers the folder's strip before (null for none), null for
    // another kind or a folder that is not there.
    QImage SetFolderImageList(int folder, const QImage& strip, int kind);

    int AppendFolder(const std::string& name, uint32_t value);
    // A folder that shows a window of the caller's in place of items while it
    // is open: the bar places it over the items area, shows and hides it with
    // the folder and gives it the focus when the user opens the folder. The
    // window stays the caller's; the bar becomes its parent.
    int AppendFolderWithChild(const std::string& name, QWidget* child, uint32_t value);
    void RemoveFolder(int index);
    QWidget* GetFolderChild(int index) const;  // -1: the open folder
    int InsertFolderItem(int folder, int index, const std::string& text, int image, uint32_t value);
    void SelectFolder(int index);
    void SetSelectedItem(int index);
    int GetSelectedItem() const { return m_model.GetSelectedItem(); }
    int GetSelectedFolder() const { return m_model.GetSelectedFolder(); }
    int GetItemCount() const { return m_model.GetItemCount(); }
    void SetFolderText(int index, const std::string& text);
    void SetItemText(int index, const std::string& text);
    std::string GetItemText(int index) const { return m_model.GetItemText(index); }
    void ModifyFlags(uint32_t remove, uint32_t add);
    // The small or large view, shown from the first item.
    void SetSmallIconView(bool on);
    bool IsSmallIconView() const { return m_model.IsSmallIconView(); }
    void StartFolderRename(int index);
    void StartItemRename(int index);
    CGfxOutBarEdit* RenameEdit() const { return m_edit; }
    int DropMark() const { return m_dropMark; }

    // The selected item's animation: a period in milliseconds, 0 or less stops it.
    void SetSelectedItemAnimation(int milliseconds);
    // Milliseconds per step of the folder slide; negative: no slide.
    void SetFolderStepDelay(int milliseconds) { m_model.folderStepDelay = milliseconds; }
    bool Sliding() const { return m_slideStep < m_slide.size(); }
    // Image i is drawn on the header of folder i; the next-folder button's image.
    void SetFolderIcons(const QImage& strip);
    void SetNextFolderImage(const QImage& image);
    // The cursor shown over the next-folder button.
    static QCursor NextFolderCursor();

    // The context menu (Remove, Rename) over a folder header or an item; the
    // console's selection bar switches it off.
    bool contextMenuEnabled = true;
    // The menu for a target (null for none) and what its commands do.
    QMenu* MakeContextMenu(const OutBarContextTarget& target, QWidget* parent);
    void RunContextCommand(int command, const OutBarContextTarget& target);

    // Colours.
    QColor background, headerLine, textColour, face, highlight, darkShadow;

    QSize sizeHint() const override { return QSize(120, 400); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    friend class CGfxOutBarEdit;
    void RenameDone(CGfxOutBarEdit* edit, bool commit, bool focusBar);
    void PaintHeader(QPainter& p, int index, bool pressed);
    void PaintItem(QPainter& p, int index);
    QPixmap Image(int image) const;
    void AutoScroll();
    void NextSlideStep();
    void PaintSlide(QPainter& p);
    void AnimateSelectedItem();
    // Every folder's window over the items area, only the open folder's shown.
    void PlaceFolderChildren();
    // Opens a folder at the user's request and focuses its window, if any.
    void OpenFolderByUser(int index);
    void ShowCursorAt(const QPoint& point);
    // Ends a press the bar can no longer see the end of (the button went up
    // elsewhere, a modal window took the mouse, the window lost the focus):
    // nothing stays pressed, dragged or scrolling, and nothing is sent.
    void AbandonTracking();
    // A label's size in the widget's font (the model asks for every item
    // above the one it places, on every paint): measured once per text,
    // view and width, until the font or the style changes.
    QSize LabelSize(const std::string& text, bool small, int width);

    enum class Track { None, Header, Item, UpArrow, DownArrow };
    COutBarModel m_model;
    std::vector<QPixmap> m_large, m_small;
    QImage m_largeStrip, m_smallStrip;
    // The folders' own images, folder by folder (empty: the bar's).
    struct FolderImages {
        std::vector<QPixmap> large, small;
        QImage largeStrip, smallStrip;
    };
    std::vector<FolderImages> m_folderLists;
    // The images of a view as the open folder shows them.
    const std::vector<QPixmap>& ListOfView(bool small) const;
    std::map<std::tuple<std::string, bool, int>, QSize> m_labelSizes;
    Track m_track = Track::None;
    int m_trackIndex = -1;
    bool m_pressedShown = false;
    bool m_dragging = false;
    QPoint m_pressPoint;
    int m_dropMark = -1;
    QTimer* m_scrollTimer;
    QTimer* m_itemTimer;
    QTimer* m_slideTimer;
    CGfxOutBarEdit* m_edit = nullptr;
    // The folder slide: the bar before and after, the steps and the one shown.
    std::vector<OutBarSlideStep> m_slide;
    size_t m_slideStep = 0;
    int m_slideFrom = -1, m_slideTo = -1;
    QPixmap m_slideBefore, m_slideAfter;
    std::vector<QPixmap> m_folderImages;
    QPixmap m_nextImage;
    // Every window a folder was given; one whose folder went is hidden.
    std::vector<QPointer<QWidget>> m_children;
    bool m_focusChildAfterSlide = false;
    // Counts the modal windows that blocked the bar, so that a press whose
    // focus change opened one (a page refusing its edit) is seen as lost.
    unsigned m_blockedCount = 0;
};

}  // namespace controls
