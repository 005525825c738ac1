#include "console/controls/models/out_bar.h"

#include <algorithm>
#include <cstdlib>

namespace controls {

// With a client 200 high at top 0, three folders, headers of 22 and a slide from 0 to 2, the
// header goes from 178 to 43. That distance of 135 takes seven steps: 156, 134, 112, 90, 68, 46
// and 43.
std::vector<OutBarSlideStep> FolderSlideSteps(const QRect& client, int count, int headerHeight, int from, int to,
                                              int delay) {
    std::vector<OutBarSlideStep> steps;
    if (from == to || from < 0 || to < 0 || from >= count || to >= count || headerHeight <= 0 || delay < 0)
        return steps;
    // The two places below use the same formulas as FolderRect, including its one-pixel shift at
    // the top, so the slide ends exactly where the header is then painted.
    const int bottom = client.top() + client.height();
    // The header that moves, at its place with the old folder open and with the new one.
    const int moving = std::max(from, to);
    const int topPlace = client.top() + moving * headerHeight - 1;
    const int bottomPlace = bottom - (count - moving) * headerHeight;
    const int start = to > from ? bottomPlace : topPlace;
    const int end = to > from ? topPlace : bottomPlace;
    const int distance = std::abs(end - start);
    // The sign comes from the places and not from the folder order, so the steps still run towards
    // the end place if a low client puts the bottom place above the top one.
    const int direction = end > start ? 1 : -1;
    // Rounds up so that a partial last step is counted; a distance of zero gives no steps.
    const int total = (distance + headerHeight - 1) / headerHeight;
    for (int j = 1; j <= total; ++j) {
        const int travelled = std::min(j * headerHeight, distance);
        // Integer division puts the odd step in the fast part: of seven steps, three wait the full
        // delay and four a tenth. A delay below 10 makes the fast waits 0.
        steps.push_back({start + direction * travelled, j <= total / 2 ? delay : delay / 10});
    }
    return steps;
}

// Tick 9 gives 10, tick 10 gives -1, and -1 leads back to 0.
int NextItemAnimationTick(int tick) {
    return tick + 1 > 10 ? -1 : tick + 1;
}

QPoint ItemAnimationOffset(int tick) {
    // Ticks 0 to 3 move the image left-down, back, right-down and back; the
    // other ticks of the cycle leave it at rest.
    switch (tick) {
        case 0:
            return {-1, 1};
        case 2:
            return {1, 1};
        default:
            return {0, 0};
    }
}

// Installs stand-by measures so that the geometry can be computed before SetMeasure is called:
// fixed icon sizes, and 6 by 13 pixels for each byte of text on a single line, whatever the width.
COutBarModel::COutBarModel() {
    m_imageSize = [](const COutBarItem& item, bool small) {
        return item.image < 0 ? QSize() : (small ? QSize(16, 16) : QSize(32, 32));
    };
    m_labelSize = [](const std::string& text, bool, int) {
        return text.empty() ? QSize() : QSize(static_cast<int>(text.size()) * 6, 13);
    };
}

void COutBarModel::SetClientRect(const QRect& client) {
    m_client = client;
    const int count = GetItemCount();
    if (count == 0) {
        m_firstVisible = 0;
        return;
    }
    m_firstVisible = std::min(m_firstVisible, count - 1);
    const QRect a = ItemsArea();
    while (m_firstVisible > 0) {
        --m_firstVisible;
        const QRect last = ItemRect(count - 1);
        if (last.top() + last.height() > a.top() + a.height()) {
            ++m_firstVisible;
            break;
        }
    }
}

// An empty function keeps the measure already set, so ItemSize can call both without checking
// them.
void COutBarModel::SetMeasure(ImageSize image, LabelSize label) {
    if (image) m_imageSize = std::move(image);
    if (label) m_labelSize = std::move(label);
}

// Since m_open starts at 0, the first folder added is open at once, without any notification.
int COutBarModel::AppendFolder(const std::string& name, uint32_t value, void* child) {
    m_folders.push_back({name, value, {}, child});
    return GetFolderCount() - 1;
}

int COutBarModel::InsertFolderItem(int folder, int index, const std::string& text, int image, uint32_t value) {
    if (folder < 0 || folder >= GetFolderCount()) return -1;
    std::vector<COutBarItem>& items = m_folders[folder].items;
    // An index out of range, such as -1, appends; the return value is the place really used.
    if (index < 0 || index > static_cast<int>(items.size())) index = static_cast<int>(items.size());
    items.insert(items.begin() + index, {image, text, value});
    return index;
}

void COutBarModel::RemoveFolder(int index) {
    if (index < 0 || index >= GetFolderCount()) return;
    m_folders.erase(m_folders.begin() + index);
    // Keeps the same folder open when an earlier one goes: with 2 open, removing 1 leaves 1 open.
    // Removing the open folder itself opens the one before it, or the new first one when it was
    // the first. The owner gets no code for this.
    if (m_open >= index) --m_open;
    if (m_open < 0 && !m_folders.empty()) m_open = 0;
    // m_open stays at 0 or above even with no folders left; OpenFolder then returns null because
    // the count is 0.
    if (m_open < 0) m_open = 0;
}

void COutBarModel::RemoveItem(int index) {
    COutBarFolder* f = OpenFolderMutable();
    if (!f || !IsValidItem(index)) return;
    f->items.erase(f->items.begin() + index);
}

// Returns 0 when no folder is open, which makes IsValidItem false. The getters below rely on this
// when they use OpenFolder() without a null check.
int COutBarModel::GetItemCount() const {
    const COutBarFolder* f = OpenFolder();
    return f ? static_cast<int>(f->items.size()) : 0;
}

// The pointer goes into the folder vector, so adding or removing folders can invalidate it; do not
// keep it across such a call.
const COutBarFolder* COutBarModel::Folder(int index) const {
    return index >= 0 && index < GetFolderCount() ? &m_folders[index] : nullptr;
}

// An invalid index counts as inert, so one test covers both cases for callers.
bool COutBarModel::IsInert(int folder) const {
    const COutBarFolder* f = Folder(folder);
    return !f || f->value == 0;
}

void COutBarModel::SetFolderText(int index, const std::string& text) {
    if (index >= 0 && index < GetFolderCount()) m_folders[index].name = text;
}

void COutBarModel::SetItemText(int index, const std::string& text) {
    if (COutBarFolder* f = OpenFolderMutable(); f && IsValidItem(index)) f->items[index].text = text;
}

std::string COutBarModel::GetItemText(int index) const {
    return IsValidItem(index) ? OpenFolder()->items[index].text : std::string();
}

int COutBarModel::GetItemImage(int index) const {
    return IsValidItem(index) ? OpenFolder()->items[index].image : 0;
}

void COutBarModel::SetItemImage(int index, int image) {
    if (COutBarFolder* f = OpenFolderMutable(); f && IsValidItem(index)) f->items[index].image = image;
}

uint32_t COutBarModel::GetItemValue(int index) const {
    return IsValidItem(index) ? OpenFolder()->items[index].value : 0;
}

void COutBarModel::SetItemValue(int index, uint32_t value) {
    if (COutBarFolder* f = OpenFolderMutable(); f && IsValidItem(index)) f->items[index].value = value;
}

// Any negative index means the open folder. The result 0 stands both for a missing folder and for
// an inert one.
uint32_t COutBarModel::GetFolderValue(int index) const {
    const COutBarFolder* f = Folder(index < 0 ? m_open : index);
    return f ? f->value : 0;
}

void COutBarModel::SetSmallIconView(bool on) {
    // Scrolling is counted in items, and another view fits another number of them, so the list
    // starts again from its top.
    m_firstVisible = 0;
    ModifyFlags(on ? 0 : OutBarFlag::kSmallIcons, on ? OutBarFlag::kSmallIcons : 0);
}

// The index is stored unchecked, so -1 clears the selection; the methods that use m_selected test
// it with IsValidItem.
bool COutBarModel::SetSelectedItem(int index) {
    if (index == m_selected) return false;
    m_selected = index;
    return true;
}

// ---------------------------------------------------------------- geometry

QRect COutBarModel::FolderRect(int i) const {
    const int n = GetFolderCount();
    if (i < 0 || i >= n) return {};
    const QRect& c = m_client;
    int top, bottom;
    if (i <= m_open) {
        top = c.top() + i * headerHeight - 1;
        bottom = c.top() + (i + 1) * headerHeight - 1;
    } else {
        top = c.top() + c.height() - (n - i) * headerHeight;
        bottom = c.top() + c.height() - (n - i - 1) * headerHeight;
    }
    return QRect(c.left(), top, c.width(), bottom - top);
}

// Runs from the bottom of the open header to the top of the next one, 21 to 156 in the example at
// FolderRect. The height stops at 0 when the headers fill the client.
QRect COutBarModel::ItemsArea() const {
    const int n = GetFolderCount();
    if (n == 0) return m_client;
    const QRect& c = m_client;
    const int top = c.top() + (m_open + 1) * headerHeight - 1;
    const int bottom = c.top() + c.height() - (n - m_open - 1) * headerHeight;
    return QRect(c.left(), top, c.width(), std::max(0, bottom - top));
}

QSize COutBarModel::ItemSize(int index, int part) const {
    if (!IsValidItem(index)) return {};
    const COutBarItem& item = OpenFolder()->items[index];
    const bool small = IsSmallIconView();
    const QSize image = m_imageSize(item, small);
    // The area's width is passed so that the large view's label can be measured wrapped.
    const QSize label = m_labelSize(item.text, small, ItemsArea().width());
    if (part == 1) return image;
    if (part == 2) return label;
    if (small) return QSize(image.width() + label.width() + smallGap, std::max(image.height(), label.height()));
    // The large height already holds largeSpacing, and ItemTop adds it once more between items.
    // With a 32-pixel icon and a 13-pixel label an item is 56 high, and the next one starts 64
    // further down.
    return QSize(std::max(image.width(), label.width()), image.height() + label.height() + largeGap + largeSpacing);
}

// Adds up the heights of the items before this one, since wrapped labels can make them differ.
// ScrollOffset uses the same sum for m_firstVisible, and subtracting it puts that item at the top
// of the area.
int COutBarModel::ItemTop(int index) const {
    const int sp = IsSmallIconView() ? smallSpacing : largeSpacing;
    int y = ItemsArea().top();
    for (int k = 0; k < index && k < GetItemCount(); ++k) y += ItemSize(k, 3).height() + sp;
    return y;
}

QRect COutBarModel::ItemRect(int index) const {
    const QRect a = ItemsArea();
    const QSize whole = ItemSize(index, 3);
    const int top = ItemTop(index) + topMargin - ScrollOffset();
    // The small view's rectangle covers just the icon and label, while the large view's takes the
    // full width.
    if (IsSmallIconView()) return QRect(a.left() + leftMargin, top, whole.width(), whole.height());
    return QRect(a.left(), top, a.width(), whole.height());
}

QRect COutBarModel::IconRect(int index) const {
    const QRect a = ItemsArea();
    const QSize image = ItemSize(index, 1);
    const int sp = IsSmallIconView() ? smallSpacing : largeSpacing;
    const int y = ItemTop(index) - ScrollOffset();
    // With the default spacings, both views start the icon 5 below the item's top, level with
    // ItemRect's topMargin. Changing a spacing or the margin alone breaks that match.
    if (IsSmallIconView()) return QRect(a.left() + 7, y + sp - 5, image.width(), image.height());
    return QRect(a.left() + (a.width() - image.width()) / 2, y + sp - 3, image.width(), image.height() + 1);
}

QRect COutBarModel::LabelRect(int index) const {
    const QRect a = ItemsArea();
    const QSize whole = ItemSize(index, 3);
    const QSize label = ItemSize(index, 2);
    const int sp = IsSmallIconView() ? smallSpacing : largeSpacing;
    const int y = ItemTop(index) - ScrollOffset();
    if (IsSmallIconView()) return QRect(a.left() + 7, y + sp, whole.width(), whole.height());
    // Places the label from the bottom of the item up. With the sizes 32 and 13 the icon ends at y
    // + 38 and the label runs from y + 41 to y + 54, a gap of largeGap.
    const int bottom = y + sp + whole.height() - 2 - largeSpacing;
    return QRect(a.left() + (a.width() - whole.width()) / 2, bottom - label.height(), whole.width(), label.height());
}

QRect COutBarModel::UpArrowRect() const {
    const QRect a = ItemsArea();
    return QRect(a.left() + a.width() - 5 - arrowSide, a.top() + 5, arrowSide, arrowSide);
}

QRect COutBarModel::DownArrowRect() const {
    const QRect a = ItemsArea();
    return QRect(a.left() + a.width() - 5 - arrowSide, a.top() + a.height() - 5 - arrowSide, arrowSide, arrowSide);
}

std::pair<int, int> COutBarModel::VisibleRange() const {
    const int first = m_firstVisible;
    const int bottom = ItemsArea().top() + ItemsArea().height();
    int last = first - 1;
    for (int i = first; i < GetItemCount(); ++i) {
        const QRect r = ItemRect(i);
        // Only items that fit whole count. In an area from 21 to 156 with items 56 high and 64
        // apart, items 0 and 1 end at 82 and 146, and item 2 would end at 210, so the range is 0
        // to 1.
        if (r.top() + r.height() > bottom) break;
        last = i;
    }
    return {first, last};
}

bool COutBarModel::DownArrowShown() const {
    const COutBarFolder* f = OpenFolder();
    return f && !f->child && VisibleRange().second < GetItemCount() - 1;
}

// The order settles overlaps: the arrows lie over the items and come first, and the headers come
// before the items because a partly fitting item can reach below the area. The index stays -1 for
// the arrows and for nothing.
OutBarHit COutBarModel::HitTest(const QPoint& p, int& index) const {
    index = -1;
    if (m_folders.empty()) return OBHT_NOTHING;
    const COutBarFolder* open = OpenFolder();
    const bool items = open && !open->child;
    if (items && UpArrowShown() && UpArrowRect().contains(p)) return OBHT_UP_ARROW;
    if (items && DownArrowShown() && DownArrowRect().contains(p)) return OBHT_DOWN_ARROW;
    for (int i = 0; i < GetFolderCount(); ++i) {
        const QRect header = FolderRect(i);
        if (header.contains(p)) {
            index = i;
            // The right end of the next-folder target's header is its button.
            if (i == m_nextTarget && nextFolderIconWidth > 0 &&
                p.x() > header.left() + header.width() - 2 * nextFolderIconWidth)
                return OBHT_NEXT_FOLDER;
            return OBHT_FOLDER;
        }
    }
    if (!items) return OBHT_NOTHING;
    const QRect a = ItemsArea();
    for (int i = m_firstVisible; i < GetItemCount(); ++i) {
        const QRect r = ItemRect(i);
        if (r.top() > a.top() + a.height()) break;
        bool hit;
        if (IsSmallIconView()) {
            hit = r.contains(p);
        } else {
            // Moving the label up by largeGap closes the gap below the icon, so a point between
            // the two still hits the item.
            const QRect label = LabelRect(i).translated(0, -largeGap);
            hit = IconRect(i).contains(p) || label.contains(p);
        }
        if (hit) {
            index = i;
            return OBHT_ITEM;
        }
    }
    return OBHT_NOTHING;
}

// The left edge is one pixel in because HitTest compares with a strict greater-than; both must
// change together. For a header 120 wide at 0 and an image of 16, the button covers x from 89 to
// 119.
QRect COutBarModel::NextFolderButtonRect() const {
    if (nextFolderIconWidth <= 0) return {};
    const QRect header = FolderRect(m_nextTarget);
    if (header.isEmpty()) return {};
    const int left = header.left() + header.width() - 2 * nextFolderIconWidth;
    return QRect(left + 1, header.top(), header.left() + header.width() - left - 1, header.height());
}

OutBarCursor COutBarModel::CursorAt(const QPoint& point) const {
    int index = -1;
    switch (HitTest(point, index)) {
        case OBHT_FOLDER:
            return IsInert(index) ? OutBarCursor::Arrow : OutBarCursor::Folder;
        case OBHT_NEXT_FOLDER:
            return OutBarCursor::NextFolder;
        default:
            return OutBarCursor::Arrow;
    }
}

OutBarContextTarget COutBarModel::ContextTargetAt(const QPoint& point) const {
    int index = -1;
    switch (HitTest(point, index)) {
        case OBHT_FOLDER:
        case OBHT_NEXT_FOLDER:
            return {0, index};
        case OBHT_ITEM:
            return {1, index};
        default:
            return {};
    }
}

// Without a valid selection the tick stays where it is.
bool COutBarModel::AdvanceItemAnimation() {
    if (!IsValidItem(m_selected)) return false;
    m_animationTick = NextItemAnimationTick(m_animationTick);
    m_animationMoved = true;
    return true;
}

QPoint COutBarModel::SelectedItemOffset() const {
    // Tick 0 already has an offset, and m_animationTick starts there, so m_animationMoved keeps
    // the image at rest until the first advance.
    if (itemAnimationPeriod <= 0 || !m_animationMoved || !SelectedItemFullyVisible()) return {};
    return ItemAnimationOffset(m_animationTick);
}

bool COutBarModel::SelectedItemFullyVisible() const {
    if (!IsValidItem(m_selected) || m_selected < m_firstVisible) return false;
    const QRect r = ItemRect(m_selected);
    const QRect a = ItemsArea();
    // Both comparisons are strict, so an item ending exactly on the area's bottom does not count
    // here, although VisibleRange includes it.
    return r.top() > a.top() && r.top() + r.height() < a.top() + a.height();
}

bool COutBarModel::SlidesTo(int index) const {
    return index != m_open && index >= 0 && index < GetFolderCount() && !IsInert(index) &&
           (m_flags & OutBarFlag::kAnimateFolders) && folderStepDelay >= 0;
}

// ---------------------------------------------------------------- operations

void COutBarModel::SelectFolder(int index, const std::function<void(std::function<void()>)>& post) {
    if (index < 0 || index >= GetFolderCount() || IsInert(index)) return;
    // The state is complete before the owner hears of it, so a handler for code 5 already sees the
    // new folder. Selecting the folder that is open already is not ignored: it resets the scroll
    // and selection and sends the codes again.
    m_open = index;
    m_firstVisible = 0;
    m_selected = 0;
    // The button sits on the opened folder's own header, and only if another folder follows it.
    m_nextTarget = index + 1 < GetFolderCount() ? index : -1;
    Send(OBN_FOLDER_CHANGED, index);
    // The folder is read again after the owner's handler has run, so that handler must leave the
    // folder at this index in place. A folder with a child window sends no item click.
    if (!m_folders[index].child) {
        if (post)
            post([this] { Send(OBN_ITEM_CLICK, 0); });
        else
            Send(OBN_ITEM_CLICK, 0);
    }
}

bool COutBarModel::ClickItem(int index) {
    if (!IsValidItem(index)) return false;
    // The selection is still the old one while the owner decides. Without an owner Send returns 0,
    // so the click goes through.
    if (Send(OBN_ITEM_CLICKING, index) != 0) return false;
    m_selected = index;
    Send(OBN_ITEM_CLICK, index);
    return true;
}

bool COutBarModel::ScrollDown() {
    const int count = GetItemCount();
    if (count == 0) return false;
    const QRect last = ItemRect(count - 1);
    const QRect a = ItemsArea();
    // Scrolling ends once the last item fits whole, not when it reaches the top.
    if (last.top() + last.height() <= a.top() + a.height()) return false;
    ++m_firstVisible;
    return true;
}

bool COutBarModel::ScrollUp() {
    if (m_firstVisible <= 0) return false;
    --m_firstVisible;
    return true;
}

// Over an item the answer is that item's index, and in the blank space below the last item it is
// the count, meaning the end. An empty folder takes no drop.
int COutBarModel::DropPosition(const QPoint& p) const {
    int index = -1;
    if (HitTest(p, index) == OBHT_ITEM) return index;
    const int count = GetItemCount();
    if (count == 0) return -1;
    const QRect a = ItemsArea();
    const QRect last = ItemRect(count - 1);
    if (p.y() >= last.top() + last.height() && p.y() < a.top() + a.height() && a.contains(p)) return count;
    return -1;
}

bool COutBarModel::DropItem(int from, int position) {
    COutBarFolder* f = OpenFolderMutable();
    if (!f || !IsValidItem(from) || position < 0 || position == from) return false;
    OutBarNotifyInfo info;
    info.folder = m_open;
    info.item = from;
    // Here 0 means refusal, so nothing moves without an owner. The folder pointer is held across
    // the call, so the handler must not add or remove folders.
    if (Send(OBN_ITEM_DRAGGED, 0, &info) == 0) return false;
    COutBarItem moved = f->items[from];
    f->items.erase(f->items.begin() + from);
    // The position counts the items before the removal.
    const int to = std::min(position > from ? position - 1 : position, static_cast<int>(f->items.size()));
    f->items.insert(f->items.begin() + to, std::move(moved));
    return true;
}

// Empty text is refused before the owner is asked, and without an owner no rename is taken. Item
// indexes refer to the open folder.
bool COutBarModel::CommitRename(int kind, int index, const std::string& text) {
    if (text.empty()) return false;
    OutBarNotifyInfo info;
    info.index = index;
    info.text = text;
    if (kind == 3) {
        if (index < 0 || index >= GetFolderCount()) return false;
        if (Send(OBN_FOLDER_EDITED, 0, &info) == 0) return false;
        m_folders[index].name = text;
        return true;
    }
    if (kind == 2) {
        if (!IsValidItem(index)) return false;
        if (Send(OBN_ITEM_EDITED, 0, &info) == 0) return false;
        OpenFolderMutable()->items[index].text = text;
        return true;
    }
    return false;
}

int COutBarModel::FindFolder(int step, bool wrap) const {
    const int n = GetFolderCount();
    // Stops short of n steps so that the open folder is never its own answer; a single folder
    // gives -1.
    for (int k = 1; k < n; ++k) {
        int i = m_open + step * k;
        if (wrap)
            i = ((i % n) + n) % n;
        else if (i < 0 || i >= n)
            return -1;
        if (!IsInert(i)) return i;
    }
    return -1;
}

bool COutBarModel::OnKey(Key key, bool parentIsDialog) {
    switch (key) {
        case Key::Up:
        case Key::Down: {
            const int next = m_selected + (key == Key::Up ? -1 : 1);
            // At either end the selection stays and the key is left to the caller. With nothing
            // selected (-1), Down selects item 0.
            if (!IsValidItem(next)) return false;
            m_selected = next;
            Send(OBN_ITEM_CLICK, next);
            return true;
        }
        case Key::CtrlPageDown:
        case Key::CtrlPageUp: {
            const int f = FindFolder(key == Key::CtrlPageDown ? 1 : -1, true);
            // The key is consumed even if no other folder can be opened. No post function is
            // passed, so code 1 follows code 5 directly.
            if (f >= 0) SelectFolder(f);
            return true;
        }
        case Key::Tab:
        case Key::ShiftTab: {
            if (parentIsDialog) return false;
            // Tab stops at the last folder while Shift+Tab wraps from the first to the last. In a
            // dialog both are left to the parent.
            const int f = key == Key::Tab ? FindFolder(1, false) : FindFolder(-1, true);
            if (f >= 0) SelectFolder(f);
            return true;
        }
    }
    return false;
}

}  // namespace controls
