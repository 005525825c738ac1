// The call-flow canvas of the custom-service editor, without a window.
//
// Every node and link is painted into one off-screen image of 3000 x 3000
// pixels at 16 bits per pixel (5-5-5, so pure red and pure blue read back
// exactly); a window shows the scrolled part of it and paints the transient
// feedback (rubber band, drag outlines, the link being drawn) over it from
// the state kept here. Mouse input arrives in client coordinates; a canvas
// point is a client point plus the scroll position minus 1 on each axis.
//
// The canvas owns the call-flow model (CCustomServiceEditor): it places new
// and pasted nodes where they keep 20 pixels apart, links entries to nodes,
// routes every link (CLinkRouter), copies, cuts, pastes and deletes nodes and
// tells its host what changed.
#pragma once

#include <QImage>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/editors/services/callflow_routing.h"
#include "console/editors/services/custom_service_codec.h"

namespace customservice {

// What the canvas asks of the page and the window that host it. The defaults
// do nothing (and refuse the property sheet).
class IEditorHost {
public:
    virtual ~IEditorHost() = default;
    virtual void NodeAdded(int /*kind*/, int /*number*/) {}
    virtual void NodeDeleted(int /*number*/) {}
    virtual void NodeSelectionChanged(int /*number*/, bool /*selected*/) {}
    // A node's property sheet was closed (OK or Cancel).
    virtual void NodeSheetClosed(int /*number*/) {}
    // An OK message box with the text of the key.
    virtual void ShowMessage(const std::string& /*key*/) {}
    // Runs the node's property sheet on the node; true on OK. usedNumbers[n]:
    // service n + 1 is used by another node.
    virtual bool RunNodeSheet(CFunction& /*node*/, const std::string& /*caption*/,
                              const std::array<bool, kRecords>& /*usedNumbers*/, int /*outsideTransfers*/) {
        return false;
    }
    // The window must repaint (the canvas image or the feedback changed).
    virtual void Invalidate() {}
};

// Colours (0xRRGGBB).
namespace canvascolour {
inline constexpr uint32_t kBandFirst = 0xFBF9D2;
inline constexpr uint32_t kBandOther = 0xFFFFFF;
inline constexpr uint32_t kGrid = 0xDBDBDB;
inline constexpr uint32_t kLink = 0x0000FF;
inline constexpr uint32_t kHot = 0xFF0000;
inline constexpr std::array<uint32_t, 3> kPlain{0xB4B4B4, 0x2432B3, 0x6F7AE1};
inline constexpr std::array<uint32_t, 3> kSelectedFocused{0x2742AD, 0xFFFFFF, 0xFFFFFF};
inline constexpr std::array<uint32_t, 3> kSelectedUnfocused{0x716C75, 0xFFFFFF, 0xFFFFFF};
}  // namespace canvascolour

// The private clipboard format of copied custom services.
inline constexpr const char* kClipboardMimeType = "application/x-radurad-custom-services";

class CEditorWnd {
public:
    static constexpr int kWidth = 3000;
    static constexpr int kHeight = 3000;
    static constexpr int kGridStep = 16;
    static constexpr int kMargin = 10;  // kept around every node

    // metrics: the text extents of the canvas fonts; must outlive the canvas.
    explicit CEditorWnd(const INodeTextMetrics& metrics, IEditorHost* host = nullptr);
    ~CEditorWnd();
    CEditorWnd(const CEditorWnd&) = delete;
    CEditorWnd& operator=(const CEditorWnd&) = delete;

    void SetHost(IEditorHost* host) { m_host = host; }
    // Creates the off-screen canvas; false when there is no memory for it.
    bool CreateCanvasBitmap();
    const QImage& Canvas() const { return m_canvas; }

    // ---- the model
    // Decodes the unit's tables into nodes and links and redraws everything.
    bool DecodeCustomServices(std::span<unsigned char> table, std::span<unsigned char> outside);
    EncodeResult EncodeCustomServices(std::span<unsigned char> table, std::span<unsigned char> outside);
    // Resets every operation that transfers to one of the mailboxes numbered
    // in numbers (they were deleted): the operation becomes the reset one,
    // its value empty, its entry unlinked with the label of a free entry.
    // True when a node changed; the canvas is then redrawn.
    bool ResetMailboxOperations(const std::vector<uint32_t>& numbers);
    // Menu keys whose operation was reset under them (a deleted mailbox):
    // each (node number, key) is unlinked and takes the text of a freed key;
    // whether it is drawn stays as the unit's table gives it (a key reset to
    // no operation is no key). The canvas is redrawn when a node changed.
    void ShowFreedKeys(const std::vector<std::pair<int, int>>& keys);
    CCustomServiceEditor& Model() { return m_model; }
    const CCustomServiceEditor::NodeList& Nodes() const { return m_model.Nodes(); }
    const std::vector<CFunctionLink>& Links() { return m_model.Links(); }
    CFunction* FindNode(int number) const { return m_model.FindNode(number); }

    // ---- drawing
    // Level below 3: background and every node; 2 or more: every link.
    void RedrawCanvas(int level);
    void DrawBackground();
    // Routes every link again, each with its lane from its source node.
    void RouteAllLinks();

    // ---- view and scrolling
    // The canvas is drawn at its own size: its zoom is fixed at 1.0.
    double GetZoom() const { return 1.0; }
    void Resize(int clientWidth, int clientHeight);
    int ClientWidth() const { return m_clientWidth; }
    int ClientHeight() const { return m_clientHeight; }
    int HorizontalPos() const { return m_hPos; }
    int VerticalPos() const { return m_vPos; }
    int HorizontalPage() const { return m_clientWidth - 1; }
    int VerticalPage() const { return m_clientHeight - 1; }
    // The last scroll positions: the view's far edge on the canvas's last
    // column or row, never past it.
    int HorizontalMaximum() const;
    int VerticalMaximum() const;
    enum class Scroll { LineUp, LineDown, PageUp, PageDown, ThumbTrack, ThumbPosition, Top, Bottom, EndScroll };
    void VScroll(Scroll code, int thumb = 0);
    void HScroll(Scroll code, int thumb = 0);
    void MouseWheel(int delta, bool middleButton);
    int16_t WheelRemainder() const { return m_wheelRemainder; }
    Point ToCanvas(Point client) const { return {client.x + m_hPos - 1, client.y + m_vPos - 1}; }
    Point ToClient(Point canvas) const { return {canvas.x - m_hPos + 1, canvas.y - m_vPos + 1}; }
    bool ScrollToNode(int number);
    // True when the whole node lies in the client area.
    bool IsNodeInView(int number) const;
    // The nodes whose rectangles meet the client area, with their client rectangles.
    std::vector<std::pair<int, Rect>> VisibleTools() const;
    // The tool-tip title and text of a node (empty when none has the number).
    std::string ToolTitle(int number) const;
    // promptLanguages: the prompt-language list the node's description
    // names its language from (as its sheet does).
    std::string ToolText(int number, const std::vector<std::string>& promptLanguages = {}) const;
    bool ToolTipsActive() const { return !m_hot; }

    // ---- selection
    void SelectNode(int number, bool focused);
    void DeselectNode(int number);
    void DeselectAll();
    const std::vector<int>& Selection() const { return m_selection; }
    bool IsSelected(int number) const;
    void SetFocus(bool focused);
    bool HasFocus() const { return m_focused; }

    // ---- insertion
    void SetInsertKind(int kind) { m_kindToInsert = kind; }
    void BeginInsert() { m_insert = true; }
    void LeaveInsert() { m_insert = false; }
    bool InsertMode() const { return m_insert; }

    // ---- mouse (client coordinates)
    void LeftPress(Point client, bool ctrl);
    void MouseMove(Point client);
    void LeftRelease(Point client, bool ctrl);
    // True when the context menu opens (the point lies in the client area).
    bool RightPress(Point client, bool ctrl);
    void DoubleClick(Point client);

    // ---- the feedback a window paints over the canvas (canvas coordinates)
    bool BandActive() const { return m_band; }
    Rect RubberBand() const { return m_rubberBand; }
    bool Dragging() const { return m_dragging; }
    const std::vector<Rect>& DragOutlines() const { return m_outlines; }
    bool LinkActive() const { return m_linking; }
    Point LinkStart() const { return m_linkStart; }
    Point LinkEnd() const { return m_linkEnd; }
    bool HotActive() const { return m_hot; }

    // ---- context menu and edit commands
    bool HasContextNode() const { return m_contextNode != nullptr; }
    bool CanPaste() const { return m_pasteFlag; }
    void SetKeepPosition(bool keep) { m_keepPosition = keep; }
    // Takes unlinked copies of the selection into the clipboard.
    // Copies the selection, unlinked; a linked no-input entry of a menu copy
    // reads the text of noInputKey (the canvas's own menu, or the page's Copy).
    void TakeClipboard(const char* noInputKey = "IDMessage1EditorWnd_02");
    void Copy() { m_pasteFlag = true; }
    void Cut();
    void PasteNodes();
    // Deletes the nodes of the menu selection; SelectionToMenuSelection first
    // when the page deletes the selection itself.
    void SelectionToMenuSelection() { m_menuSelection = m_selection; }
    void DeleteNodes();
    // Properties of the context node (fromMenu) or of a node: the page of the
    // node's kind in a sheet whose caption is the text of captionKey(kind)
    // with the node's number (SheetCaptionKey when none is given).
    void OpenProperties(int number, bool fromMenu, const char* (*captionKey)(int kind) = nullptr);
    void Properties() {
        if (m_contextNode) OpenProperties(m_contextNode->m_number, true);
    }
    int ClipboardCount() const { return static_cast<int>(m_clipboard.size()); }
    // The clipboard copies as bytes for the system clipboard (empty when there
    // are none), and back: false, with the clipboard unchanged, when the
    // bytes are not a valid set of copies.
    std::string ClipboardBytes() const;
    bool LoadClipboard(const std::string& bytes);

    // ---- placement
    // The first free place for `wanted` (already grown by the margin), or an
    // empty rectangle.
    Rect FindFreePlace(const Rect& wanted, const std::vector<int>& ignore) const;
    bool OverlapsNodes(const Rect& rect, const std::vector<int>& ignore) const;
    // The rectangle around every node grown by 3; false when there is none.
    bool GetNodesBoundingRect(Rect& rect) const;

    // Recolours the 4-connected region of exactly `from` around (x, y).
    void FloodReplaceColour(int x, int y, uint32_t from, uint32_t to);

private:
    void Notify(auto fn) {
        if (m_host) fn(*m_host);
    }
    void Invalidate() {
        Notify([](IEditorHost& h) { h.Invalidate(); });
    }
    void Message(const char* key) {
        Notify([&](IEditorHost& h) { h.ShowMessage(key); });
    }
    void DrawNode(CFunction& node);
    void SetColours(CFunction& node, const std::array<uint32_t, 3>& colours);
    CFunction* NodeAt(Point canvas) const;
    int SmallestFreeNumber() const;
    void InsertNode(Point client);
    void ScrollLine(bool vertical, int direction);
    void AutoScroll(Point client);
    std::optional<Point> FindPixel(Point canvas, bool red, bool blue) const;
    void SetHot(std::size_t link);
    void ClearHot();
    void Hover(Point canvas);
    void FinishLink(Point canvas);
    void ResetEntry(CFunction& node, int entry, bool targetDeleted);
    void UnlinkCopy(CFunction& copy, const char* noInputKey = "IDMessage1EditorWnd_02");

    const INodeTextMetrics& m_metrics;
    IEditorHost* m_host;
    CCustomServiceEditor m_model;
    CLinkRouter m_router;
    QImage m_canvas;
    QImage m_background;  // bands and grid, drawn once

    int m_clientWidth = 0, m_clientHeight = 0;
    int m_hPos = 1, m_vPos = 1;
    void ClampView();
    int16_t m_wheelRemainder = 0;
    bool m_focused = false;

    bool m_insert = false;
    int m_kindToInsert = -1;
    std::vector<int> m_selection;
    std::vector<int> m_menuSelection;
    std::vector<std::unique_ptr<CFunction>> m_clipboard;
    CFunction* m_contextNode = nullptr;
    Point m_pastePoint{1, 1};
    bool m_pasteFlag = false;
    bool m_keepPosition = false;

    bool m_band = false;
    Rect m_rubberBand;
    bool m_dragPending = false;
    bool m_dragging = false;
    std::vector<Rect> m_outlines;
    Point m_lastPoint;
    bool m_linking = false;
    Point m_linkStart, m_linkEnd;
    std::optional<CFunctionLink> m_pendingLink;

    bool m_hot = false;
    int m_hotLink = -1;  // position in the link list; -1: a connector dot
    Point m_hotPoint;
};

// The key of the tool-tip title and of the property-sheet caption by node kind.
const char* ToolTitleKey(int kind);
const char* SheetCaptionKey(int kind);

}  // namespace customservice
