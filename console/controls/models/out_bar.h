// The navigation bar's state without a window: folders with their items, the
// open folder, the selected, hot and first visible items, the geometry of
// headers, items, icons, labels and scroll arrows, hit testing, and the
// operations that change the state and tell the owner (codes 1 to 6).
// The widget paints from it and feeds it the mouse and the keys.
#pragma once

#include <QRect>
#include <QSize>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace controls {

// Notification codes sent to the owner.
enum OutBarCode : int {
    OBN_ITEM_CLICK = 1,      // param: item index
    OBN_ITEM_EDITED = 2,     // info: index, text; non-zero answer takes the text
    OBN_FOLDER_EDITED = 3,   // info: index, text; non-zero answer takes the name
    OBN_ITEM_DRAGGED = 4,    // info: folder, item; non-zero answer moves the item
    OBN_FOLDER_CHANGED = 5,  // param: folder index
    OBN_ITEM_CLICKING = 6,   // param: item index; non-zero answer abandons the click
};

// Hit-test results.
enum OutBarHit : int {
    OBHT_NOTHING = -1,
    OBHT_FOLDER = 0,
    OBHT_ITEM = 1,
    OBHT_UP_ARROW = 2,
    OBHT_DOWN_ARROW = 3,
    OBHT_NEXT_FOLDER = 4,
};

namespace OutBarFlag {
constexpr uint32_t kSmallIcons = 0x001;
constexpr uint32_t kDragItems = 0x080;
constexpr uint32_t kAnimateFolders = 0x100;
constexpr uint32_t kSelectedFrame = 0x200;
constexpr uint32_t kInitial = 0x3FC;
}  // namespace OutBarFlag

// What the pointer shows over a point of the bar.
enum class OutBarCursor { Arrow, Folder, NextFolder };

// The context menu's commands and what they act on (kind 0 a folder, 1 an item).
inline constexpr int kOutBarRemoveCommand = 1124;
inline constexpr int kOutBarRenameCommand = 1125;
struct OutBarContextTarget {
    int kind = -1;  // -1: nothing under the pointer
    int index = -1;
};

// One step of the folder slide: the top of the moving header and the wait
// after the step is shown.
struct OutBarSlideStep {
    int headerTop = 0;
    int waitMs = 0;
};

// The steps of the slide from folder `from` to folder `to` of `count` folders
// in `client`: the moving header (the new one moving up when to > from, the
// old one moving down otherwise) travels from its old place to its new place
// one header height a step, the last step landing exactly; the first half of
// the steps wait `delay`, the others a tenth of it. Empty when nothing moves.
std::vector<OutBarSlideStep> FolderSlideSteps(const QRect& client, int count, int headerHeight, int from, int to,
                                              int delay);

// The selected-item animation: the tick after `tick` (a cycle of twelve,
// -1 to 10) and where the item's image stands at a tick, relative to its
// place at rest.
int NextItemAnimationTick(int tick);
QPoint ItemAnimationOffset(int tick);

struct OutBarNotifyInfo {
    int index = -1;
    std::string text;
    int folder = -1;
    int item = -1;
};

struct COutBarItem {
    int image = -1;
    std::string text;
    uint32_t value = 0;
};

struct COutBarFolder {
    std::string name;
    uint32_t value = 0;  // 0: inert (no hover, press or selection)
    std::vector<COutBarItem> items;
    void* child = nullptr;  // a window shown in place of the items (the caller's)
};

class COutBarModel {
public:
    // The owner's answer to a code (0 when there is no owner).
    using Notify = std::function<intptr_t(int code, intptr_t param, OutBarNotifyInfo* info)>;
    // Image size of an item (0,0 without image) and label size of a text in
    // a width (small view: single line; large view: word-wrapped).
    using ImageSize = std::function<QSize(const COutBarItem& item, bool smallView)>;
    using LabelSize = std::function<QSize(const std::string& text, bool smallView, int width)>;

    COutBarModel();

    void SetNotify(Notify notify) { m_notify = std::move(notify); }
    void SetMeasure(ImageSize image, LabelSize label);
    // A new client area (a resize) also brings back down the items hidden
    // above that now fit: the first visible item goes up as long as the last
    // item still ends inside the items area.
    void SetClientRect(const QRect& client);
    const QRect& ClientRect() const { return m_client; }

    // Folders and items.
    int AppendFolder(const std::string& name, uint32_t value, void* child = nullptr);
    int InsertFolderItem(int folder, int index, const std::string& text, int image, uint32_t value);
    void RemoveFolder(int index);
    void RemoveItem(int index);
    int GetFolderCount() const { return static_cast<int>(m_folders.size()); }
    int GetItemCount() const;
    int GetSelectedFolder() const { return m_open; }
    const COutBarFolder* Folder(int index) const;
    const COutBarFolder* OpenFolder() const { return Folder(m_open); }
    bool IsInert(int folder) const;
    bool IsValidItem(int index) const { return index >= 0 && index < GetItemCount(); }
    void SetFolderText(int index, const std::string& text);
    void SetItemText(int index, const std::string& text);
    std::string GetItemText(int index) const;
    int GetItemImage(int index) const;
    void SetItemImage(int index, int image);
    uint32_t GetItemValue(int index) const;
    void SetItemValue(int index, uint32_t value);
    uint32_t GetFolderValue(int index) const;  // -1: the open folder

    // State.
    uint32_t GetFlags() const { return m_flags; }
    void ModifyFlags(uint32_t remove, uint32_t add) { m_flags = (m_flags & ~remove) | add; }
    bool IsSmallIconView() const { return (m_flags & OutBarFlag::kSmallIcons) != 0; }
    void SetSmallIconView(bool on);
    int GetSelectedItem() const { return m_selected; }
    // True when the selection changed (no notification).
    bool SetSelectedItem(int index);
    int FirstVisibleItem() const { return m_firstVisible; }
    int HotItem() const { return m_hotItem; }
    int HotFolder() const { return m_hotFolder; }
    void SetHot(int folder, int item) { m_hotFolder = folder, m_hotItem = item; }
    int NextFolderTarget() const { return m_nextTarget; }

    // Animations: the folder slide (a negative delay switches it off) and the
    // selected item's (period 0: none).
    int folderStepDelay = 10;
    int itemAnimationPeriod = 0;
    int ItemAnimationTick() const { return m_animationTick; }
    // Advances the selected item's animation; true when there is a selected item to move.
    bool AdvanceItemAnimation();
    // Where the selected item's image stands now (0,0 at rest).
    QPoint SelectedItemOffset() const;
    // True when the selected item is shown whole inside the items area.
    bool SelectedItemFullyVisible() const;
    // True when opening folder `index` slides (flag 0x100, a delay of 0 or
    // more, another folder that can be opened).
    bool SlidesTo(int index) const;

    // The width of the next-folder button's image and of the folder images
    // (0: none); the button lies on the next-folder target's header.
    int nextFolderIconWidth = 0;
    int folderIconWidth = 0;
    QRect NextFolderButtonRect() const;
    OutBarCursor CursorAt(const QPoint& point) const;
    // What the context menu at a point acts on.
    OutBarContextTarget ContextTargetAt(const QPoint& point) const;

    // Geometry (client coordinates).
    int headerHeight = 22;
    int smallGap = 4, largeGap = 3, smallSpacing = 10, largeSpacing = 8;
    int leftMargin = 5, topMargin = 5;
    int arrowSide = 16;
    QRect FolderRect(int index) const;
    QRect ItemsArea() const;
    QSize ItemSize(int index, int part) const;  // part 1 image, 2 label, 3 whole
    QRect ItemRect(int index) const;
    QRect IconRect(int index) const;
    QRect LabelRect(int index) const;
    QRect UpArrowRect() const;
    QRect DownArrowRect() const;
    // The first and last item drawn; last is first − 1 when none fits.
    std::pair<int, int> VisibleRange() const;
    bool UpArrowShown() const { return m_firstVisible > 0; }
    bool DownArrowShown() const;
    OutBarHit HitTest(const QPoint& point, int& index) const;

    // Operations.
    // Opens a folder: ignored for an invalid or inert one. Code 5, then code 1
    // with item 0 through `post` (posted, after the current handler).
    void SelectFolder(int index, const std::function<void(std::function<void()>)>& post = {});
    // A click released on the item it was pressed on: code 6 may abandon it;
    // else the item is selected and code 1 sent. True when selected.
    bool ClickItem(int index);
    // One item down (or up) when the folder holds more; true when it scrolled.
    bool ScrollDown();
    bool ScrollUp();
    // Drop positions while dragging: the position of a point (-1: none).
    int DropPosition(const QPoint& point) const;
    // Moves item `from` to the drop position after the owner agreed (code 4).
    bool DropItem(int from, int position);
    // Rename completion (kind 3 folder, 2 item): the owner is asked first.
    bool CommitRename(int kind, int index, const std::string& text);
    // Up/Down: selection moves without code 6; code 1. Ctrl+PageUp/Down and
    // Tab/Shift+Tab open the next or previous folder that is not inert.
    enum class Key { Up, Down, CtrlPageDown, CtrlPageUp, Tab, ShiftTab };
    // True when the key was consumed.
    bool OnKey(Key key, bool parentIsDialog);
    // The next (step +1) or previous (-1) folder that is not inert, or -1.
    int FindFolder(int step, bool wrap) const;

private:
    intptr_t Send(int code, intptr_t param, OutBarNotifyInfo* info = nullptr) const {
        return m_notify ? m_notify(code, param, info) : 0;
    }
    int ItemTop(int index) const;  // Y(i) without the scroll offset
    int ScrollOffset() const { return ItemTop(m_firstVisible) - ItemsArea().top(); }
    COutBarFolder* OpenFolderMutable() {
        return m_open >= 0 && m_open < GetFolderCount() ? &m_folders[m_open] : nullptr;
    }

    std::vector<COutBarFolder> m_folders;
    Notify m_notify;
    ImageSize m_imageSize;
    LabelSize m_labelSize;
    QRect m_client;
    uint32_t m_flags = OutBarFlag::kInitial;
    int m_open = 0;
    int m_selected = -1;
    int m_firstVisible = 0;
    int m_hotFolder = -1;
    int m_hotItem = -1;
    int m_nextTarget = -1;
    int m_animationTick = 0;
    bool m_animationMoved = false;  // a tick has come since the animation started
};

}  // namespace controls
