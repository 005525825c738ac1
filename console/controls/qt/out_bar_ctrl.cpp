/*
 * Paints a bar of folders with their items and turns mouse, key and timer input into calls on
 * m_model, which holds the folders, the selection, the scroll position and the rectangles.
 * Painting and hit testing read those rectangles, so the widget's rectangle is handed to the model
 * before they are used. A left press sets m_track and m_trackIndex; moves, the release, AutoScroll
 * and AbandonTracking work from that state. SelectFolder may start a slide, and while Sliding()
 * holds, input is ignored and painting comes from two stored pictures. A rename runs in a child
 * edit that reports back once through RenameDone.
 */
#include "console/controls/qt/out_bar_ctrl.h"

#include <QApplication>
#include <QFontMetrics>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>

#include "console/common/shell_text.h"

namespace controls {

namespace {

// Each side moves out by n, so a size grows by 2n: a 16 by 16 icon grown by 2 takes 20 by 20.
QRect Grow(const QRect& r, int n) {
    return r.adjusted(-n, -n, n, n);
}

// Draws a frame one pixel wide just inside r. The second colour is drawn last and so owns the top
// right and bottom left corners, which both pairs of lines reach.
void Frame3d(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), QPoint(r.right(), r.top()));
    p.drawLine(r.topLeft(), QPoint(r.left(), r.bottom()));
    p.setPen(bottomRight);
    p.drawLine(QPoint(r.left(), r.bottom()), r.bottomRight());
    p.drawLine(QPoint(r.right(), r.top()), r.bottomRight());
}

}  // namespace

// ---------------------------------------------------------------- rename edit

CGfxOutBarEdit::CGfxOutBarEdit(CGfxOutBarCtrl* bar, int kind, int index, bool multiLine)
    : QTextEdit(bar), m_bar(bar), m_kind(kind), m_index(index), m_multiLine(multiLine) {
    setObjectName("OutBarEdit");
    // A name is plain text, so pasted text must not bring formatting with it.
    setAcceptRichText(false);
    // Tab leaves the edit instead of typing a tab; the loss of the focus then ends the rename
    // through focusOutEvent.
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // LineHeight and Grow both read this margin back from the document, so a change here carries
    // over to their sums.
    document()->setDocumentMargin(1);
    if (multiLine) {
        setLineWrapMode(QTextEdit::WidgetWidth);
        QTextOption option = document()->defaultTextOption();
        option.setAlignment(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        document()->setDefaultTextOption(option);
    } else {
        setLineWrapMode(QTextEdit::NoWrap);
    }
}

// The height at which one line shows whole: with a line spacing of 15, a frame of 1 and a margin
// of 1 this gives 15 + 2 + 2 + 1 = 20.
int CGfxOutBarEdit::LineHeight() const {
    return fontMetrics().lineSpacing() + 2 * frameWidth() + 2 * static_cast<int>(document()->documentMargin()) + 1;
}

// With growMode 1 the right edge follows the text both ways, wider or narrower. Otherwise the edit
// only grows: wider when a single word does not fit the line, else taller when the wrapped lines
// need it. One call changes one direction only.
void CGfxOutBarEdit::Grow() {
    // What the text needs in the bar's font, measured from the edit's text
    // area, plus the edit's frame and margins around it.
    const QRect g = geometry();
    const int pad = 2 * frameWidth() + 2 * static_cast<int>(document()->documentMargin()) + 2;
    const QFontMetrics fm(m_bar->font());
    const QString t = text();
    const QRect bar = m_bar->rect();
    QRect r = g;
    if (growMode == 1) {
        // With the left edge at 20, a text 50 wide and a pad of 6, needed is 56 and the right edge
        // goes to 75, as QRect's right edge is the last pixel inside. The edit stops one pixel
        // short of the bar's right edge.
        const int needed = fm.horizontalAdvance(t) + pad;
        r.setRight(std::min(r.left() + needed - 1, bar.right() - 1));
    } else {
        // An edit narrower than its pad would give a zero or negative width to wrap in; 1 is the
        // least that is measured.
        const int inner = std::max(1, g.width() - pad);
        const QSize s = fm.boundingRect(QRect(0, 0, inner, 0), Qt::AlignHCenter | Qt::TextWordWrap, t).size();
        // Wrapped text comes out wider than the room only when a word cannot be broken. The limit
        // is the larger of the bar's edge and the edit's own, so an edit that already reaches past
        // the bar is not pulled back.
        if (s.width() > inner)
            r.setRight(std::min(r.left() + s.width() + pad - 1, std::max(bar.right(), g.right())));
        else if (s.height() + pad > g.height())
            r.setBottom(std::min(r.top() + s.height() + pad - 1, std::max(bar.bottom(), g.bottom())));
    }
    if (r != g) setGeometry(r);
}

void CGfxOutBarEdit::keyPressEvent(QKeyEvent* e) {
    // Both keys return before the base class sees them, so they type no line break into the name.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        Finish(true);
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        // Must be set before Finish, which reads it to tell the bar whether to store the text.
        m_cancelled = true;
        Finish(true);
        return;
    }
    QTextEdit::keyPressEvent(e);
    // A character typed into an item's label may need more room.
    if (m_kind == 2 && !e->text().isEmpty() && !m_done) Grow();
}

void CGfxOutBarEdit::focusOutEvent(QFocusEvent* e) {
    QTextEdit::focusOutEvent(e);
    // The edit's own context menu leaves the rename open.
    if (e->reason() == Qt::PopupFocusReason) return;
    // The focus went where the user put it: it stays there.
    Finish(false);
}

void CGfxOutBarEdit::Finish(bool focusBar) {
    if (m_done) return;
    // Set before the call because RenameDone moves the focus and hides the edit; the focus-out
    // event that follows comes back into Finish and must end at the check above.
    m_done = true;
    m_bar->RenameDone(this, !m_cancelled, focusBar);
}

// ---------------------------------------------------------------- the bar

CGfxOutBarCtrl::CGfxOutBarCtrl(QWidget* parent) : QWidget(parent) {
    setObjectName("GfxOutBarCtrl");
    // Without tracking, moves arrive only while a button is down, and neither the hover frames nor
    // the cursor would follow the pointer.
    setMouseTracking(true);
    // The bar takes the focus itself when the left button goes down on it,
    // so that it sees whether taking it opened a modal window.
    setFocusPolicy(Qt::TabFocus);
    // The colours are taken from the application's palette once, here; they are plain members that
    // painting reads afterwards.
    const QPalette pal = QApplication::palette();
    background = pal.color(QPalette::Dark);
    headerLine = pal.color(QPalette::Dark);
    textColour = pal.color(QPalette::BrightText);
    face = pal.color(QPalette::Button);
    highlight = pal.color(QPalette::Light);
    darkShadow = pal.color(QPalette::Shadow);
    m_model.arrowSide = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The model lays items out but knows no pixmaps and no fonts, so it asks for sizes through
    // these two functions. An image index outside the list, such as -1, gives an invalid size
    // (QSize() is -1 by -1, not 0 by 0).
    m_model.SetMeasure(
        [this](const COutBarItem& item, bool small) {
            const auto& list = ListOfView(small);
            if (item.image < 0 || item.image >= static_cast<int>(list.size())) return QSize();
            return list[static_cast<size_t>(item.image)].size();
        },
        [this](const std::string& text, bool small, int width) { return LabelSize(text, small, width); });
    m_scrollTimer = new QTimer(this);
    // An arrow held down scrolls one step every 100 ms. A shorter click scrolls through
    // mouseReleaseEvent instead.
    m_scrollTimer->setInterval(100);
    connect(m_scrollTimer, &QTimer::timeout, this, &CGfxOutBarCtrl::AutoScroll);
    m_itemTimer = new QTimer(this);
    connect(m_itemTimer, &QTimer::timeout, this, &CGfxOutBarCtrl::AnimateSelectedItem);
    m_slideTimer = new QTimer(this);
    // Each step of a slide has its own waiting time, so NextSlideStep starts the timer anew for
    // every step.
    m_slideTimer->setSingleShot(true);
    connect(m_slideTimer, &QTimer::timeout, this, &CGfxOutBarCtrl::NextSlideStep);
    // Ctrl+Page Down and Ctrl+Page Up change folders also from inside a
    // folder's own window.
    for (const bool down : {true, false}) {
        auto* sc = new QShortcut(QKeySequence(Qt::CTRL | (down ? Qt::Key_PageDown : Qt::Key_PageUp)), this);
        // With this context the shortcut also fires while the focus is in a child of the bar,
        // where keyPressEvent would not get the key.
        sc->setContext(Qt::WidgetWithChildrenShortcut);
        connect(sc, &QShortcut::activated, this, [this, down] {
            if (Sliding()) return;
            const int f = m_model.FindFolder(down ? 1 : -1, true);
            if (f >= 0) OpenFolderByUser(f);
            update();
        });
    }
}

CGfxOutBarCtrl::~CGfxOutBarCtrl() {
    // The model is a member and is destroyed after this body; with the notification emptied first,
    // it has nobody to call while the bar goes away.
    m_model.SetNotify({});
}

// Measures a label for the model's layout and remembers the answer under text, view and width. The
// sizes depend on the font, so event() empties the cache when the font or the style changes.
QSize CGfxOutBarCtrl::LabelSize(const std::string& text, bool small, int width) {
    if (text.empty()) return QSize();
    // A small view's label is one line whatever the width.
    if (small) width = 0;
    // Taken after the width is set to 0 for a small view, so a small label has one entry however
    // often the bar is resized.
    const auto key = std::make_tuple(text, small, width);
    if (const auto it = m_labelSizes.find(key); it != m_labelSizes.end()) return it->second;
    const QFontMetrics fm(font());
    const QString t = QString::fromStdString(text);
    const QSize size =
        small ? fm.size(Qt::TextSingleLine, t)
              : fm.boundingRect(QRect(0, 0, std::max(1, width), 10000), Qt::AlignHCenter | Qt::TextWordWrap, t).size();
    // Widths the bar had while it was resized are not asked again.
    if (m_labelSizes.size() >= 512) m_labelSizes.clear();
    // The cache is emptied as a whole at 512 entries, before this one goes in, so it holds at most
    // 512.
    m_labelSizes.emplace(key, size);
    return size;
}

namespace {

// Cuts a strip into squares as wide as the strip is high. A strip 70 wide and 16 high gives four
// images, and the 6 columns left over are dropped. A null image has height 0 and gives an empty
// list; the test on side also keeps the loop from standing still at a step of 0.
std::vector<QPixmap> CutOutBarStrip(const QImage& strip) {
    std::vector<QPixmap> list;
    const int side = strip.height();
    for (int x = 0; side > 0 && x + side <= strip.width(); x += side)
        list.push_back(QPixmap::fromImage(strip.copy(x, 0, side, side)));
    return list;
}

}  // namespace

// Kind 1 is the small list and kind 2 the large one; any other kind changes nothing and returns a
// null image. The strip is kept beside the pixmaps cut from it, so that it can be handed back as
// it came.
QImage CGfxOutBarCtrl::SetImageList(const QImage& strip, int kind) {
    if (kind != 1 && kind != 2) return QImage();
    QImage& kept = kind == 1 ? m_smallStrip : m_largeStrip;
    QImage previous = kept;
    kept = strip;
    (kind == 1 ? m_small : m_large) = CutOutBarStrip(strip);
    update();
    return previous;
}

QImage CGfxOutBarCtrl::GetImageList(int kind) const {
    if (kind == 1) return m_smallStrip;
    if (kind == 2) return m_largeStrip;
    return QImage();
}

QImage CGfxOutBarCtrl::SetFolderImageList(int folder, const QImage& strip, int kind) {
    if (folder < 0 || folder >= m_model.GetFolderCount() || (kind != 1 && kind != 2)) return QImage();
    // The lists are indexed by folder and grow only when a folder gets images of its own, so they
    // may be shorter than the folder count. Code that reads them must check the index against
    // their size.
    if (m_folderLists.size() < static_cast<size_t>(m_model.GetFolderCount()))
        m_folderLists.resize(static_cast<size_t>(m_model.GetFolderCount()));
    FolderImages& lists = m_folderLists[static_cast<size_t>(folder)];
    QImage& kept = kind == 1 ? lists.smallStrip : lists.largeStrip;
    QImage previous = kept;
    kept = strip;
    (kind == 1 ? lists.small : lists.large) = CutOutBarStrip(strip);
    update();
    return previous;
}

// The open folder's own images win, and the bar's shared ones stand in when that list is empty.
// This is decided per view: a folder with only a large strip still shows the shared small images.
// The result is a reference into the bar's lists and holds only until they are changed.
const std::vector<QPixmap>& CGfxOutBarCtrl::ListOfView(bool small) const {
    // A negative selection (no folder) becomes 0 here, as it would turn into a huge number as
    // size_t.
    const size_t open = static_cast<size_t>(std::max(0, m_model.GetSelectedFolder()));
    if (open < m_folderLists.size()) {
        const FolderImages& own = m_folderLists[open];
        const auto& list = small ? own.small : own.large;
        if (!list.empty()) return list;
    }
    return small ? m_small : m_large;
}

int CGfxOutBarCtrl::AppendFolder(const std::string& name, uint32_t value) {
    const int i = m_model.AppendFolder(name, value);
    update();
    return i;
}

int CGfxOutBarCtrl::AppendFolderWithChild(const std::string& name, QWidget* child, uint32_t value) {
    const int i = m_model.AppendFolder(name, value, child);
    if (child) {
        // The bar becomes the window's Qt parent. setParent also hides the window, and
        // PlaceFolderChildren shows it again if its folder is the open one.
        child->setParent(this);
        // Kept as a QPointer beside the model's plain pointer: it turns null when the window is
        // deleted elsewhere, which GetFolderChild relies on.
        m_children.emplace_back(child);
    }
    PlaceFolderChildren();
    update();
    return i;
}

// This method does not delete the removed folder's window: it stays in m_children, and
// PlaceFolderChildren hides it because no open folder has it any more.
void CGfxOutBarCtrl::RemoveFolder(int index) {
    if (index < 0 || index >= m_model.GetFolderCount()) return;
    m_model.RemoveFolder(index);
    // Keeps the image lists in step with the folder numbers: when folder 1 of three goes, the
    // images of folder 2 move to place 1. A folder past the end of the lists has no entry to
    // erase.
    if (static_cast<size_t>(index) < m_folderLists.size()) m_folderLists.erase(m_folderLists.begin() + index);
    // The hot folder and item are kept by number, and the numbers may now mean others.
    m_model.SetHot(-1, -1);
    PlaceFolderChildren();
    update();
}

// A negative index asks for the open folder. The model's pointer is only compared with the live
// windows in m_children and not followed, so a window that was deleted gives null.
QWidget* CGfxOutBarCtrl::GetFolderChild(int index) const {
    const COutBarFolder* f = m_model.Folder(index < 0 ? m_model.GetSelectedFolder() : index);
    if (!f || !f->child) return nullptr;
    // The caller may have deleted its window since.
    for (const QPointer<QWidget>& w : m_children)
        if (w && w.data() == f->child) return w.data();
    return nullptr;
}

// Brings the folder windows in line with the selection: hides all but the open folder's, then
// gives that one the items area. It has to run after every change of the selection, the folders or
// the bar's size.
void CGfxOutBarCtrl::PlaceFolderChildren() {
    m_model.SetClientRect(rect());
    const QRect a = m_model.ItemsArea();
    QWidget* open = GetFolderChild(-1);
    for (const QPointer<QWidget>& w : m_children) {
        if (!w || w == open) continue;
        w->hide();
    }
    if (open) {
        open->setGeometry(a);
        open->show();
    }
    // The others stand ready over the area for when their folder opens.
    for (int i = 0; i < m_model.GetFolderCount(); ++i)
        if (QWidget* w = GetFolderChild(i); w && w != open) w->setGeometry(a);
}

// Opens a folder and moves the focus into its window, which SelectFolder alone does not do. A
// window hidden during a slide cannot take the focus, so the wish is kept in
// m_focusChildAfterSlide until NextSlideStep ends the slide.
void CGfxOutBarCtrl::OpenFolderByUser(int index) {
    SelectFolder(index);
    // SelectFolder may leave the selection as it was, for instance during a slide; the focus then
    // stays where it is.
    if (m_model.GetSelectedFolder() != index) return;
    if (Sliding())
        m_focusChildAfterSlide = true;
    else if (QWidget* child = GetFolderChild(index))
        child->setFocus(Qt::OtherFocusReason);
}

int CGfxOutBarCtrl::InsertFolderItem(int folder, int index, const std::string& text, int image, uint32_t value) {
    const int i = m_model.InsertFolderItem(folder, index, text, image, value);
    update();
    return i;
}

// The order matters: picture of the old state, change in the model, windows placed, picture of the
// new state, and only then the slide. A call during a slide is dropped, so callers check the
// selection afterwards.
void CGfxOutBarCtrl::SelectFolder(int index) {
    if (Sliding()) return;
    m_model.SetClientRect(rect());
    // The slide shows the bar as it was and as it becomes: both are painted
    // before it starts, and the steps then paint from them.
    const int from = m_model.GetSelectedFolder();
    const bool slide = isVisible() && m_model.SlidesTo(index);
    QPixmap before;
    // Has to be taken before the model changes, as grab() paints the bar in its present state.
    if (slide) before = grab();
    QPointer<CGfxOutBarCtrl> self(this);
    // The model gets a way to put work off: the function runs from the event loop after the
    // current call has returned, and is dropped if the bar is gone by then.
    m_model.SelectFolder(index, [self](std::function<void()> fn) {
        QTimer::singleShot(0, self, [self, fn = std::move(fn)] {
            if (self) fn();
        });
    });
    PlaceFolderChildren();
    if (slide && m_model.GetSelectedFolder() == index) {
        // No steps means no slide: the new folder then simply shows at once, as
        // PlaceFolderChildren has already placed its window.
        std::vector<OutBarSlideStep> steps = FolderSlideSteps(rect(), m_model.GetFolderCount(), m_model.headerHeight,
                                                              from, index, m_model.folderStepDelay);
        if (!steps.empty()) {
            // grab() runs paintEvent, so m_slide must still be empty here, or the slide itself
            // would be painted into the picture.
            m_slideAfter = grab();  // painted at rest, before the slide starts
            m_slideBefore = before;
            m_slide = std::move(steps);
            m_slideStep = 0;
            m_slideFrom = from;
            m_slideTo = index;
            m_slideTimer->start(m_slide[0].waitMs);
            // The new folder's window shows once the slide is over.
            if (QWidget* child = GetFolderChild(-1)) child->hide();
        }
    }
    update();
}

// Moves the slide on by one step per timeout. With three steps, SelectFolder shows step 0, two
// timeouts show steps 1 and 2, and the third timeout ends the slide.
void CGfxOutBarCtrl::NextSlideStep() {
    if (!Sliding()) return;
    ++m_slideStep;
    if (Sliding()) {
        m_slideTimer->start(m_slide[m_slideStep].waitMs);
    } else {
        // Cleared before the windows are placed and the focus moves, so that whatever these set
        // off finds the bar at rest again.
        m_slide.clear();
        m_slideStep = 0;
        m_slideBefore = m_slideAfter = QPixmap();
        PlaceFolderChildren();
        // The window must be shown first, by PlaceFolderChildren above, to be able to take the
        // focus.
        if (QWidget* child = GetFolderChild(-1); child && m_focusChildAfterSlide) child->setFocus(Qt::OtherFocusReason);
        m_focusChildAfterSlide = false;
    }
    update();
}

void CGfxOutBarCtrl::PaintSlide(QPainter& p) {
    // The moving header carries its folder's content below it: the new
    // folder's moving up over the old one, or the old folder's moving down
    // off the new one.
    const int y = m_slide[m_slideStep].headerTop;
    const int h = m_model.headerHeight;
    const int n = m_model.GetFolderCount();
    const QRect c = rect();
    const bool up = m_slideTo > m_slideFrom;
    const int moving = up ? m_slideTo : m_slideFrom;
    const QPixmap& under = up ? m_slideBefore : m_slideAfter;
    const QPixmap& over = up ? m_slideAfter : m_slideBefore;
    // The moving piece runs from its header's place at the top down to the headers that stay
    // stacked at the bottom. With 4 folders, headers 20 high, a bar 300 high at 0 and folder 2
    // moving, top is 39 and bottom is 300 - 20 = 280.
    const int top = c.top() + moving * h - 1;
    const int bottom = c.top() + c.height() - (n - moving - 1) * h;
    // grab() gives a picture in device pixels, while the bar is painted in logical ones, so the
    // source rectangle is scaled: at a ratio of 2, a top of 39 reads from row 78.
    const qreal ratio = over.devicePixelRatio();
    p.drawPixmap(c, under, QRect(QPoint(0, 0), under.size()));
    if (bottom <= y) return;
    p.save();
    // The piece keeps its full height while it moves, so its lower end would cover the headers
    // stacked at the bottom without this clip.
    p.setClipRect(QRect(c.left(), y, c.width(), bottom - y));
    const QRect source(0, static_cast<int>(top * ratio), static_cast<int>(c.width() * ratio),
                       static_cast<int>((bottom - top) * ratio));
    p.drawPixmap(QRect(c.left(), y, c.width(), bottom - top), over, source);
    p.restore();
}

// Zero or less stops the animation. The period in the model does more than time it: while it is
// above zero, mouseMoveEvent gives the selected item no hover frame.
void CGfxOutBarCtrl::SetSelectedItemAnimation(int milliseconds) {
    m_model.itemAnimationPeriod = std::max(0, milliseconds);
    if (milliseconds > 0)
        m_itemTimer->start(milliseconds);
    else
        m_itemTimer->stop();
    update();
}

void CGfxOutBarCtrl::AnimateSelectedItem() {
    // The model is advanced first on every tick, so the animation goes on even while the item is
    // scrolled out of sight; only the repaint is saved then.
    if (!m_model.AdvanceItemAnimation() || !m_model.SelectedItemFullyVisible()) return;
    if (Image(m_model.GetItemImage(m_model.GetSelectedItem())).isNull()) return;
    // Only the icon is repainted, with a border that takes in the frame PaintItem draws one pixel
    // outside it.
    update(Grow(m_model.IconRect(m_model.GetSelectedItem()), 2));
}

// Image number i of the strip belongs to folder number i; folders beyond the last image get none.
// The model is told the width, 0 for no images, so that it matches what is painted.
void CGfxOutBarCtrl::SetFolderIcons(const QImage& strip) {
    m_folderImages.clear();
    const int side = strip.height();
    for (int x = 0; side > 0 && x + side <= strip.width(); x += side)
        m_folderImages.push_back(QPixmap::fromImage(strip.copy(x, 0, side, side)));
    m_model.folderIconWidth = m_folderImages.empty() ? 0 : side;
    update();
}

void CGfxOutBarCtrl::SetNextFolderImage(const QImage& image) {
    m_nextImage = QPixmap::fromImage(image);
    m_model.nextFolderIconWidth = image.isNull() ? 0 : image.width();
    update();
}

QCursor CGfxOutBarCtrl::NextFolderCursor() {
    // A small label with the word Next above a down arrow. Made once and
    // kept for the process: a pixmap must not outlive the application.
    static const QCursor* cursor = [] {
        QPixmap pix(32, 32);
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        QFont f = QApplication::font();
        f.setPixelSize(8);
        p.setFont(f);
        p.fillRect(QRect(2, 1, 28, 11), Qt::white);
        p.setPen(Qt::black);
        // drawRect with a one-pixel pen covers one pixel more than its rectangle each way, so 27
        // by 10 here outlines the filled 28 by 11.
        p.drawRect(QRect(2, 1, 27, 10));
        p.drawText(QRect(2, 1, 28, 11), Qt::AlignCenter, QString::fromStdString(radurad::T("IDS_OutBar_NextCursor")));
        const QPolygon arrow({QPoint(12, 14), QPoint(19, 14), QPoint(19, 21), QPoint(23, 21), QPoint(15, 30),
                              QPoint(8, 21), QPoint(12, 21)});
        p.setBrush(Qt::white);
        p.drawPolygon(arrow);
        p.end();
        // The hot spot (15, 30) is the tip of the arrow drawn above.
        return new QCursor(pix, 15, 30);
    }();
    return *cursor;
}

void CGfxOutBarCtrl::ShowCursorAt(const QPoint& point) {
    switch (m_model.CursorAt(point)) {
        case OutBarCursor::Folder:
            setCursor(Qt::PointingHandCursor);
            break;
        case OutBarCursor::NextFolder:
            setCursor(NextFolderCursor());
            break;
        case OutBarCursor::Arrow:
            setCursor(Qt::ArrowCursor);
            break;
    }
}

// Returns null for a target of negative kind. The target is copied into both actions, so a command
// works on what was under the pointer when the menu was made, wherever the pointer is by then.
QMenu* CGfxOutBarCtrl::MakeContextMenu(const OutBarContextTarget& target, QWidget* parent) {
    if (target.kind < 0) return nullptr;
    auto* menu = new QMenu(parent);
    menu->setObjectName("OutBarContextMenu");
    QAction* remove = menu->addAction(QString::fromStdString(radurad::T("IDS_OutBar_Remove")));
    remove->setObjectName("OutBarRemove");
    QAction* rename = menu->addAction(QString::fromStdString(radurad::T("IDS_OutBar_Rename")));
    rename->setObjectName("OutBarRename");
    QPointer<CGfxOutBarCtrl> self(this);
    connect(remove, &QAction::triggered, this, [self, target] {
        if (self) self->RunContextCommand(kOutBarRemoveCommand, target);
    });
    connect(rename, &QAction::triggered, this, [self, target] {
        if (self) self->RunContextCommand(kOutBarRenameCommand, target);
    });
    return menu;
}

// A target's kind is 0 for a folder and 1 for an item. These are not the kinds of the rename edit,
// where 3 is a folder and 2 an item.
void CGfxOutBarCtrl::RunContextCommand(int command, const OutBarContextTarget& target) {
    if (command == kOutBarRemoveCommand) {
        if (target.kind == 0)
            RemoveFolder(target.index);
        else if (target.kind == 1)
            m_model.RemoveItem(target.index);
        // A removal shifts the numbers after it, so the kept hot numbers would point at
        // neighbours.
        m_model.SetHot(-1, -1);
        update();
    } else if (command == kOutBarRenameCommand) {
        if (target.kind == 0)
            StartFolderRename(target.index);
        else if (target.kind == 1)
            StartItemRename(target.index);
    }
}

void CGfxOutBarCtrl::contextMenuEvent(QContextMenuEvent* e) {
    if (!contextMenuEnabled || Sliding()) return QWidget::contextMenuEvent(e);
    m_model.SetClientRect(rect());
    QMenu* menu = MakeContextMenu(m_model.ContextTargetAt(e->pos()), this);
    if (!menu) return QWidget::contextMenuEvent(e);
    // popup() returns at once and nobody keeps the menu, so it deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
    e->accept();
}

void CGfxOutBarCtrl::SetSelectedItem(int index) {
    if (m_model.SetSelectedItem(index)) update();
}

void CGfxOutBarCtrl::SetFolderText(int index, const std::string& text) {
    m_model.SetFolderText(index, text);
    update();
}

void CGfxOutBarCtrl::SetItemText(int index, const std::string& text) {
    m_model.SetItemText(index, text);
    update();
}

void CGfxOutBarCtrl::SetSmallIconView(bool on) {
    m_model.SetSmallIconView(on);
    update();
}

void CGfxOutBarCtrl::ModifyFlags(uint32_t remove, uint32_t add) {
    m_model.ModifyFlags(remove, add);
    update();
}

// Opens the rename edit inside the folder's header. Only kind 2 grows while typing, so this edit,
// of kind 3, keeps the header's size.
void CGfxOutBarCtrl::StartFolderRename(int index) {
    if (index < 0 || index >= m_model.GetFolderCount()) return;
    // An edit still open is deleted without going through Finish, so its text is dropped and not
    // stored.
    delete m_edit;
    m_edit = new CGfxOutBarEdit(this, 3, index, true);
    m_edit->setGeometry(m_model.FolderRect(index).adjusted(2, 2, -2, -2));
    m_edit->setText(QString::fromStdString(m_model.Folder(index)->name));
    m_edit->show();
    // The focus comes last, on a shown edit: losing it is what ends the rename when the user
    // clicks elsewhere.
    m_edit->setFocus();
}

void CGfxOutBarCtrl::StartItemRename(int index) {
    if (!m_model.IsValidItem(index)) return;
    delete m_edit;
    // The label is one line in the small view and wraps in the large one, and the edit does the
    // same.
    m_edit = new CGfxOutBarEdit(this, 2, index, !m_model.IsSmallIconView());
    QRect r = m_model.LabelRect(index);
    const QRect a = m_model.ItemsArea();
    if (m_model.IsSmallIconView()) {
        // In the small view the edit stands to the right of the icon and follows the text's width;
        // in the large view it takes the area's width less 5 on either side.
        r.translate(m_model.IconRect(index).width() + 1, -6);
        m_edit->growMode = 1;
    } else {
        r.setLeft(a.left() + 5);
        r.setRight(a.right() - 5);
        r.setBottom(r.bottom() + 5);
    }
    // A label can be lower than the edit needs for its frame and margins: a label 13 high with a
    // line height of 20 gives an edit 20 high.
    r.setHeight(std::max(r.height(), m_edit->LineHeight()));
    m_edit->setGeometry(r);
    m_edit->setText(QString::fromStdString(m_model.GetItemText(index)));
    m_edit->show();
    m_edit->setFocus();
}

// Called by the edit's Finish for both endings; commit is false after Escape. An edit that is no
// longer the current one is ignored.
void CGfxOutBarCtrl::RenameDone(CGfxOutBarEdit* edit, bool commit, bool focusBar) {
    if (edit != m_edit) return;
    // Cleared before the focus moves, so that a rename started from there on is not mistaken for
    // this one.
    m_edit = nullptr;
    const std::string text = edit->text().toStdString();
    const int kind = edit->kind(), index = edit->index();
    // Enter or Escape gives the focus back to the bar before the edit hides,
    // so it does not pass on to the next window.
    if (focusBar) setFocus();
    edit->hide();
    // This runs inside the edit's own key or focus handler, so the edit may only be deleted once
    // that handler has returned.
    edit->deleteLater();
    if (commit) m_model.CommitRename(kind, index, text);
    update();
}

// ---------------------------------------------------------------- painting

QPixmap CGfxOutBarCtrl::Image(int image) const {
    const auto& list = ListOfView(m_model.IsSmallIconView());
    // An index outside the list gives a null pixmap. Its width and height are 0, so PaintItem can
    // use them in its sums without a further test.
    return image >= 0 && image < static_cast<int>(list.size()) ? list[static_cast<size_t>(image)] : QPixmap();
}

// Paints from the back to the front: top line, frame, face, name, images and last the hover frame,
// which replaces the plain frame on the same pixels.
void CGfxOutBarCtrl::PaintHeader(QPainter& p, int index, bool pressed) {
    const COutBarFolder* f = m_model.Folder(index);
    if (!f) return;
    QRect r = m_model.FolderRect(index);
    p.setPen(headerLine);
    p.drawLine(r.left() + (pressed ? 1 : 0), r.top(), r.right(), r.top());
    // The frame starts one row below the line: with the top at 40, the line is at 40 and the frame
    // at 41. An inert folder that is not pressed has its frame at 40, over the line.
    if (!m_model.IsInert(index) || pressed) r.setTop(r.top() + 1);
    QRect inner = r;
    if (pressed) {
        Frame3d(p, r, darkShadow, highlight);
        Frame3d(p, r.adjusted(1, 1, -1, -1), headerLine, face);
        inner = r.adjusted(2, 2, -2, -2);
    } else {
        Frame3d(p, r, highlight, headerLine);
        inner = r.adjusted(1, 1, -1, -1);
    }
    p.fillRect(inner, face);
    QFont font = this->font();
    // Set before the name is measured, as the bold name is wider and leaves less room for the
    // images.
    if (index == m_model.GetSelectedFolder()) font.setBold(true);
    p.setFont(font);
    p.setPen(palette().color(QPalette::ButtonText));
    const QString name = QString::fromStdString(f->name);
    p.drawText(pressed ? inner.translated(2, 2) : inner, Qt::AlignCenter | Qt::TextSingleLine, name);
    // The folder's image at the left and, on the next-folder target, the
    // next-folder button at the right, where the name leaves room for them.
    const int spare = (inner.width() - QFontMetrics(font).horizontalAdvance(name)) / 2;
    // spare is the free width on each side of the centred name. With 200 inside and a name 100
    // wide it is 50, so an icon 16 wide, which needs more than 26, is drawn. There may be fewer
    // images than folders.
    if (index < static_cast<int>(m_folderImages.size())) {
        const QPixmap& icon = m_folderImages[static_cast<size_t>(index)];
        if (pressed)
            p.drawPixmap(inner.left() + 12, inner.top() + 1, icon);
        else if (spare > icon.width() + 10)
            p.drawPixmap(inner.left() + 10, inner.top() + 1, icon);
    }
    if (!pressed && index == m_model.NextFolderTarget() && !m_nextImage.isNull() && spare > m_nextImage.width())
        p.drawPixmap(inner.left() + inner.width() - m_nextImage.width(), inner.top() + 1, m_nextImage);
    // The hover frame of a folder that is not inert.
    if (!pressed && index == m_model.HotFolder() && !m_model.IsInert(index)) Frame3d(p, r, highlight, darkShadow);
}

// Draws one item at the model's rectangle: the name to the right of the image in the small view,
// wrapped below it in the large one. Only the image moves with the animation; the name and the
// frame stay.
void CGfxOutBarCtrl::PaintItem(QPainter& p, int index) {
    const QRect r = m_model.ItemRect(index);
    const QPixmap image = Image(m_model.GetItemImage(index));
    const QString text = QString::fromStdString(m_model.GetItemText(index));
    // The selected item's image moves with its animation.
    const QPoint offset = index == m_model.GetSelectedItem() ? m_model.SelectedItemOffset() : QPoint();
    p.setPen(textColour);
    p.setFont(font());
    if (m_model.IsSmallIconView()) {
        if (!image.isNull())
            p.drawPixmap(QPoint(r.left() + 2, r.top() + (r.height() - image.height()) / 2) + offset, image);
        p.drawText(QRect(r.left() + image.width() + m_model.smallGap, r.top(), r.width(), r.height()),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    } else {
        const QRect icon = m_model.IconRect(index);
        if (!image.isNull()) p.drawPixmap(icon.topLeft() + offset, image);
        p.drawText(QRect(r.left(), r.top() + image.height() + m_model.largeGap, r.width(),
                         r.height() - image.height() - m_model.largeGap),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
    }
    const bool selectedFrame = (m_model.GetFlags() & OutBarFlag::kSelectedFrame) != 0;
    const QRect grown = Grow(m_model.IconRect(index), 1);
    // The frame of the selected item goes before the hover frame, so an item that is both gets one
    // frame only.
    if (selectedFrame && index == m_model.GetSelectedItem()) {
        Frame3d(p, grown, darkShadow, face);
    } else if (index == m_model.HotItem()) {
        const bool pressed = m_track == Track::Item && m_trackIndex == index && m_pressedShown;
        // Swapping the two colours turns the raised frame into a sunken one while the item is held
        // down.
        Frame3d(p, grown, pressed ? darkShadow : face, pressed ? face : darkShadow);
    }
}

void CGfxOutBarCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    m_model.SetClientRect(rect());
    // The two pictures hold the whole bar, headers and items included, so nothing else is painted
    // during a slide.
    if (Sliding()) {
        PaintSlide(p);
        return;
    }
    const QRect a = m_model.ItemsArea();
    const COutBarFolder* open = m_model.OpenFolder();
    // A folder's own window covers the items area, so the background is filled only when there is
    // none.
    if (!open || !open->child) p.fillRect(a, background);
    for (int i = 0; i < m_model.GetFolderCount(); ++i)
        PaintHeader(p, i, m_track == Track::Header && m_trackIndex == i && m_pressedShown);
    if (!open || open->child) return;
    p.save();
    p.setClipRect(a);
    const int bottom = a.top() + a.height();
    for (int i = m_model.FirstVisibleItem(); i < m_model.GetItemCount(); ++i) {
        // Items follow one another downwards, so the first one below the area ends the loop.
        if (m_model.ItemRect(i).top() > bottom) break;
        PaintItem(p, i);
    }
    // The drop mark of a dragged item.
    if (m_dropMark >= 0) {
        // The mark is the number of the item to insert before, and the count itself means after
        // the last. With 3 items, mark 1 draws 4 above item 1 and mark 3 draws 6 below the bottom
        // of item 2.
        const int count = m_model.GetItemCount();
        const int y =
            m_dropMark < count ? m_model.ItemRect(m_dropMark).top() - 4 : m_model.ItemRect(count - 1).bottom() + 6;
        p.setPen(Qt::black);
        p.drawLine(a.left() + 2, y, a.right() - 2, y);
        for (int k = 0; k < 4; ++k) {
            p.drawLine(a.left() + 2, y - k, a.left() + 2, y + k);
            p.drawLine(a.right() - 2, y - k, a.right() - 2, y + k);
        }
    }
    p.restore();
    QStyleOption opt;
    opt.initFrom(this);
    // The arrows are painted after the items and outside their clip, so they lie on top of them.
    auto arrow = [&](const QRect& r, QStyle::PrimitiveElement el, bool pressed) {
        opt.rect = r;
        opt.state = QStyle::State_Enabled | (pressed ? QStyle::State_Sunken : QStyle::State_Raised);
        p.fillRect(r, face);
        Frame3d(p, r, pressed ? darkShadow : highlight, pressed ? highlight : darkShadow);
        style()->drawPrimitive(el, &opt, &p, this);
    };
    if (m_model.UpArrowShown())
        arrow(m_model.UpArrowRect(), QStyle::PE_IndicatorArrowUp, m_track == Track::UpArrow && m_pressedShown);
    if (m_model.DownArrowShown())
        arrow(m_model.DownArrowRect(), QStyle::PE_IndicatorArrowDown, m_track == Track::DownArrow && m_pressedShown);
}

void CGfxOutBarCtrl::resizeEvent(QResizeEvent* e) {
    // The model needs the new size before the base class and the folder windows are dealt with, as
    // both may ask for its rectangles.
    m_model.SetClientRect(rect());
    QWidget::resizeEvent(e);
    PlaceFolderChildren();
}

// ---------------------------------------------------------------- mouse

void CGfxOutBarCtrl::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || Sliding()) return QWidget::mousePressEvent(e);
    if (!hasFocus()) {
        // The focus leaving another window can open a modal box (a page
        // refusing its edit); that box takes the button's release, so the
        // press ends here.
        const unsigned blocked = m_blockedCount;
        // Moving the focus runs handlers outside the bar, and one of them may delete it; no member
        // may be touched before this is checked.
        QPointer<CGfxOutBarCtrl> self(this);
        setFocus(Qt::MouseFocusReason);
        if (!self) return;
        // The counter finds a modal window that has opened and closed again during setFocus, the
        // pointer one that is still open. The bar's own window is left out, since the bar may
        // itself stand in a modal dialog.
        const QWidget* modal = QApplication::activeModalWidget();
        if (blocked != m_blockedCount || (modal && modal != window())) {
            AbandonTracking();
            return;
        }
    }
    m_model.SetClientRect(rect());
    m_dropMark = -1;
    int index = -1;
    m_pressPoint = e->position().toPoint();
    switch (m_model.HitTest(m_pressPoint, index)) {
        case OBHT_FOLDER:
            if (m_model.IsInert(index)) return;
            m_track = Track::Header;
            break;
        case OBHT_NEXT_FOLDER:
            // The next-folder target acts on the press and starts no tracking, so the release that
            // follows finds Track::None and does nothing. It lies on the header of the folder
            // before the one it opens, hence index + 1.
            if (!m_model.IsInert(index)) OpenFolderByUser(index + 1);
            return;
        case OBHT_ITEM:
            m_track = Track::Item;
            // PaintItem shows the pressed frame only on the hot item, so the pressed one is made
            // hot.
            m_model.SetHot(m_model.HotFolder(), index);
            m_dragging = false;
            break;
        case OBHT_UP_ARROW:
        case OBHT_DOWN_ARROW:
            // One case serves both arrows, so the hit is asked for again to tell them apart.
            m_track = m_model.HitTest(m_pressPoint, index) == OBHT_UP_ARROW ? Track::UpArrow : Track::DownArrow;
            m_scrollTimer->start();
            break;
        default:
            return;
    }
    m_trackIndex = index;
    m_pressedShown = true;
    update();
}

void CGfxOutBarCtrl::mouseMoveEvent(QMouseEvent* e) {
    if (Sliding()) return;
    // The button went up where the bar did not see it.
    if (m_track != Track::None && !(e->buttons() & Qt::LeftButton)) AbandonTracking();
    const QPoint p = e->position().toPoint();
    int index = -1;
    const OutBarHit hit = m_model.HitTest(p, index);
    switch (m_track) {
        case Track::None: {
            // An inert folder does not become hot, so it gets no hover frame.
            const int hotFolder = hit == OBHT_FOLDER && !m_model.IsInert(index) ? index : -1;
            int hotItem = hit == OBHT_ITEM ? index : -1;
            // The selected item gets no hover frame with its own frame or animation.
            if (((m_model.GetFlags() & OutBarFlag::kSelectedFrame) || m_model.itemAnimationPeriod > 0) &&
                hotItem == m_model.GetSelectedItem())
                hotItem = -1;
            // While a window of the bar (the rename edit) has the focus the items' frames stay.
            const QWidget* focus = QApplication::focusWidget();
            if (focus && focus != this && isAncestorOf(focus)) hotItem = m_model.HotItem();
            // Moves come in great numbers, so the bar is repainted only when something hot has
            // changed.
            if (hotFolder != m_model.HotFolder() || hotItem != m_model.HotItem()) {
                m_model.SetHot(hotFolder, hotItem);
                update();
            }
            ShowCursorAt(p);
            return;
        }
        case Track::Header:
        case Track::UpArrow:
        case Track::DownArrow: {
            bool inside = false;
            // The header or arrow looks pressed only while the pointer is over it; moving off and
            // back again switches the look without ending the press.
            if (m_track == Track::Header) inside = hit == OBHT_FOLDER && index == m_trackIndex;
            if (m_track == Track::UpArrow) inside = m_model.UpArrowRect().contains(p);
            if (m_track == Track::DownArrow) inside = m_model.DownArrowRect().contains(p);
            if (inside != m_pressedShown) {
                m_pressedShown = inside;
                update();
            }
            return;
        }
        case Track::Item: {
            // A drag starts only once the pointer is off the items, has gone the platform's drag
            // distance and kDragItems is set. Over another item the press merely loses its pressed
            // look. Once begun, the drag lasts until the release or AbandonTracking.
            if (!m_dragging) {
                if (hit == OBHT_ITEM && index == m_trackIndex) {
                    m_pressedShown = true;
                } else if (hit == OBHT_ITEM) {
                    m_pressedShown = false;
                } else if ((m_model.GetFlags() & OutBarFlag::kDragItems) &&
                           (p - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
                    m_dragging = true;
                    m_pressedShown = true;
                }
            }
            if (m_dragging) {
                // A negative position means that nothing can be dropped here; the mark is then not
                // painted and the cursor says so.
                m_dropMark = m_model.DropPosition(p);
                setCursor(m_dropMark >= 0 ? Qt::DragCopyCursor : Qt::ForbiddenCursor);
            }
            update();
            return;
        }
    }
}

void CGfxOutBarCtrl::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    const QPoint p = e->position().toPoint();
    int index = -1;
    const OutBarHit hit = m_model.HitTest(p, index);
    // The press is copied and cleared before it is acted on. The calls below can run the owner's
    // code, which may open a modal window or start other input, and that must find no press in
    // progress.
    const Track track = m_track;
    const int pressed = m_trackIndex;
    const bool dragging = m_dragging;
    const int drop = m_dropMark;
    m_track = Track::None;
    m_trackIndex = -1;
    m_pressedShown = false;
    m_dragging = false;
    m_dropMark = -1;
    m_scrollTimer->stop();
    setCursor(Qt::ArrowCursor);
    // The calls below may end in the bar being deleted, so the repaint at the end asks first.
    QPointer<CGfxOutBarCtrl> self(this);
    switch (track) {
        case Track::Header:
            if (hit == OBHT_FOLDER && index != m_model.GetSelectedFolder()) OpenFolderByUser(index);
            break;
        case Track::Item:
            m_model.SetHot(m_model.HotFolder(), -1);
            // A click counts only when the button goes up on the item it went down on. After a
            // drag the item is moved to the last mark, or left alone when there was none.
            if (!dragging && hit == OBHT_ITEM && index == pressed)
                m_model.ClickItem(index);
            else if (dragging && drop >= 0)
                m_model.DropItem(pressed, drop);
            break;
        case Track::UpArrow:
            // Adds one step on the release, which is the whole scroll for a short click. If
            // AutoScroll has reached the end, it has already set Track::None and this is not run.
            if (m_model.UpArrowRect().contains(p)) m_model.ScrollUp();
            break;
        case Track::DownArrow:
            if (m_model.DownArrowRect().contains(p)) m_model.ScrollDown();
            break;
        case Track::None:
            break;
    }
    if (self) update();
}

// Ends a press without acting on it: no folder opens, no item is clicked or dropped.
void CGfxOutBarCtrl::AbandonTracking() {
    const bool tracking = m_track != Track::None;
    m_track = Track::None;
    m_trackIndex = -1;
    m_pressedShown = false;
    m_dragging = false;
    m_dropMark = -1;
    m_scrollTimer->stop();
    // This is also called at every loss of the focus; without a press the cursor and the hover
    // frames are left as they are.
    if (!tracking) return;
    m_model.SetHot(m_model.HotFolder(), -1);
    setCursor(Qt::ArrowCursor);
    update();
}

void CGfxOutBarCtrl::AutoScroll() {
    // With the pointer off the arrow the scrolling pauses, but the timer runs on and scrolling
    // resumes when the pointer comes back.
    if (!m_pressedShown) return;
    const bool scrolled = m_track == Track::UpArrow ? m_model.ScrollUp() : m_model.ScrollDown();
    if (!scrolled) {
        // At the end of the list the press is over, so the arrow no longer looks held and the
        // release adds no step.
        m_scrollTimer->stop();
        m_track = Track::None;
        m_pressedShown = false;
    }
    update();
}

void CGfxOutBarCtrl::leaveEvent(QEvent* e) {
    if (m_model.HotFolder() >= 0 || m_model.HotItem() >= 0) {
        m_model.SetHot(-1, -1);
        update();
    }
    QWidget::leaveEvent(e);
}

// ---------------------------------------------------------------- keys

bool CGfxOutBarCtrl::event(QEvent* e) {
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) m_labelSizes.clear();
    // A modal window, the loss of the mouse or of the focus ends a press.
    if (e->type() == QEvent::WindowBlocked) {
        // mousePressEvent compares this count before and after it takes the focus, to learn of a
        // modal window that is already closed again.
        ++m_blockedCount;
        AbandonTracking();
    }
    if (e->type() == QEvent::UngrabMouse || e->type() == QEvent::FocusOut) AbandonTracking();
    // Tab and Shift+Tab open folders instead of moving the focus, except in a dialog.
    if (e->type() == QEvent::KeyPress) {
        // Tab has to be caught here, as QWidget::event uses it to move the focus before
        // keyPressEvent is called.
        auto* k = static_cast<QKeyEvent*>(e);
        const bool dialog = parentWidget() && parentWidget()->inherits("QDialog");
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && !dialog) {
            // Shift+Tab normally comes as Backtab; a Tab with Shift held counts as the same.
            const bool back = k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier);
            // Tab opens the next folder without wrapping, Shift+Tab the previous one with it.
            const int f = back ? m_model.FindFolder(-1, true) : m_model.FindFolder(1, false);
            // Going back moves the focus into the folder's window, if it has one. Going forward
            // only selects, so the focus stays on the bar and the next Tab goes on to the next
            // folder.
            if (f >= 0 && back)
                OpenFolderByUser(f);
            else if (f >= 0)
                SelectFolder(f);
            update();
            // The key counts as used even when no folder was found, so the focus does not leave
            // the bar.
            return true;
        }
    }
    return QWidget::event(e);
}

void CGfxOutBarCtrl::keyPressEvent(QKeyEvent* e) {
    if (Sliding()) return;
    // While the mouse holds a header, an item or an arrow, only Escape goes on.
    if (m_track != Track::None) {
        // Escape goes to the base class, which leaves it unhandled, so it travels on to the
        // parent.
        if (e->key() == Qt::Key_Escape) QWidget::keyPressEvent(e);
        return;
    }
    using Key = COutBarModel::Key;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    bool handled = false;
    if (e->key() == Qt::Key_Up)
        handled = m_model.OnKey(Key::Up, false);
    else if (e->key() == Qt::Key_Down)
        handled = m_model.OnKey(Key::Down, false);
    else if (ctrl && (e->key() == Qt::Key_PageDown || e->key() == Qt::Key_PageUp)) {
        // Wraps past the last (first) folder; the widget's open slides.
        const int f = m_model.FindFolder(e->key() == Qt::Key_PageDown ? 1 : -1, true);
        if (f >= 0) OpenFolderByUser(f);
        // The key is used up even when no folder was found. Up and Down, by contrast, go on to the
        // base class when the model did nothing with them.
        handled = true;
    }
    if (handled) {
        update();
        return;
    }
    QWidget::keyPressEvent(e);
}

}  // namespace controls
