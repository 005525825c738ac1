/*
 * Keeps a call flow as a model of numbered nodes and links and paints it into one off-screen
 * RGB555 picture, through which a smaller client area scrolls. Changes to nodes or links end in
 * the same order: labels and boxes, then anchors, then RouteAllLinks, then RedrawCanvas, because
 * each step reads what the one before it wrote. Mouse presses start an insertion, a link, a drag
 * or a rubber band; moves update only the temporary outline, and the release commits it to the
 * model. The selection holds node numbers, while links are found under the pointer by the colour
 * of the painted pixels. Cut, paste and delete work on m_menuSelection and on unlinked clones in
 * m_clipboard, which can also travel as encoded table bytes.
 */
#include "console/editors/services/callflow_canvas.h"

#include "console/editors/services/callflow_node_page.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "console/schema/schema_text.h"

namespace customservice {

namespace {

// Upper bound, in points, on the work stack of FloodReplaceColour; the fill ends early rather than
// let the stack pass it.
constexpr int kFillStackLimit = 262144;
// Distance in canvas pixels that the pointer must travel from the press before the press becomes a
// drag; anything shorter is handled as a click on release.
constexpr double kDragThreshold = 5.0;
// Leads the bytes of ClipboardBytes and is checked by LoadClipboard. It is an array of four
// characters with no terminator, so its length must come from sizeof and not from a string
// function.
constexpr char kClipboardMagic[4] = {'R', 'C', 'S', '1'};

// A negative amount shrinks the rectangle. Placement relies on this: a box is grown by kMargin
// before the search, and the place found is grown by -kMargin to get the box back.
Rect Grown(const Rect& r, int by) {
    return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

Rect Moved(const Rect& r, int dx, int dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// A rubber band dragged up or to the left has its right edge before its left one, so the edges are
// put in order before any comparison.
Rect Normalised(const Rect& r) {
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

// The comparisons are strict, so rectangles that only touch do not overlap: with spans 0 to 10 and
// 10 to 20, the larger left is 10, the smaller right is 10, and 10 < 10 fails.
bool RectsOverlap(const Rect& a, const Rect& b) {
    const Rect x = Normalised(a), y = Normalised(b);
    return std::max(x.left, y.left) < std::min(x.right, y.right) &&
           std::max(x.top, y.top) < std::min(x.bottom, y.bottom);
}

// Left and top edges belong to the rectangle, right and bottom edges do not, so a point on the
// border of two touching boxes is in just one of them.
bool Contains(const Rect& r, Point p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Both corners of the node inside the band (its right and bottom edges excluded).
bool RectHoldsCorners(const Rect& node, const Rect& band) {
    const Rect b = Normalised(band);
    return Contains(b, {node.left, node.top}) && Contains(b, {node.right, node.bottom});
}

// Keeps the upper five bits of each 8-bit channel. For 0xFF8040 the channels become 31, 16 and 8,
// which pack to 0x7E08.
uint16_t Rgb555(uint32_t rgb) {
    return static_cast<uint16_t>((((rgb >> 19) & 0x1F) << 10) | (((rgb >> 11) & 0x1F) << 5) | ((rgb >> 3) & 0x1F));
}

std::string CanvasText(const char* key) {
    return schema::GetTranslatedText(key);
}

// Gives the text before the first colon, or the whole label when it has none, since find then
// returns npos and substr takes everything.
std::string LabelHead(const std::string& label) {
    return label.substr(0, label.find(':'));
}

// What a menu key shows once its operation was reset: key 0 goes to the
// operator, key 10 to the voice mail service, the others to nothing (the
// codes the unit's table takes for them).
std::string FreedKeyLabel(int key, const std::string& keyName) {
    const char* text = key == 0    ? "IDMessageTabCustomServicePage_16"
                       : key == 10 ? "IDMessageTabCustomServicePage_17"
                                   : "IDMessageTabCustomServicePage_18";
    return schema::FormatTranslatedText(text, {keyName});
}

// The operation and parameter texts of an entry that the node keeps apart
// from its label; null for the twelve keys of a menu, which keep them in it.
std::pair<std::string*, std::string*> EntryOperation(CFunction& node, int entry) {
    // The pointers lead into the node itself, so writing through them changes the node, and they
    // must not be kept across a change to m_rows.
    if (node.m_kind == kNodeMenu) {
        auto& menu = static_cast<CMenuTransferFunction&>(node);
        if (entry == 12) return {&menu.m_noInputOperation, &menu.m_noInputParameter};
        return {nullptr, nullptr};
    }
    if (node.m_kind == kNodePassword) {
        auto& pw = static_cast<CPasswordFunction&>(node);
        if (entry == 6) return {&pw.m_noInputOperation, &pw.m_noInputParameter};
        if (entry == 7) return {&pw.m_failureOperation, &pw.m_failureParameter};
    }
    // Reached by the other node kinds and by the password entries other than 6 and 7. An entry
    // without a row yields two null pointers, which is why callers test them before use.
    if (entry >= 0 && static_cast<std::size_t>(entry) < node.m_rows.size()) {
        OperationRow& row = node.m_rows[static_cast<std::size_t>(entry)];
        return {&row.operation, &row.parameter};
    }
    return {nullptr, nullptr};
}

// Whether the entry must hold an operation (it cannot be "none").
bool NeedsOperation(const CFunction& node, int entry) {
    // ResetEntry picks its replacement text by this answer, so a new entry with a mandatory
    // operation has to be added here as well as in EntryOperation.
    return (node.m_kind == kNodeMenu && entry == 12) || (node.m_kind == kNodePassword && (entry == 6 || entry == 7));
}

}  // namespace

const char* ToolTitleKey(int kind) {
    static constexpr const char* kKeys[] = {"IDMessageEditorWndCpp14", "IDMessageEditorWndCpp15",
                                            "IDMessageEditorWndCpp16", "IDMessageEditorWndCpp17",
                                            "IDMessageEditorWndCpp18"};
    return kind >= 0 && kind < 5 ? kKeys[kind] : "";
}

// The key suffixes do not follow the node kinds in order: kind 1 takes the key ending in 04, and
// kinds 2 to 4 take 01 to 03.
const char* SheetCaptionKey(int kind) {
    static constexpr const char* kKeys[] = {"IDMessageEditorWndCpp00", "IDMessageEditorWndCpp04",
                                            "IDMessageEditorWndCpp01", "IDMessageEditorWndCpp02",
                                            "IDMessageEditorWndCpp03"};
    return kind >= 0 && kind < 5 ? kKeys[kind] : "";
}

CEditorWnd::CEditorWnd(const INodeTextMetrics& metrics, IEditorHost* host)
    : m_metrics(metrics), m_host(host), m_model(&metrics), m_router(kWidth, kHeight) {
    // The model keeps this callback and the next, and both capture this, so the window has to stay
    // at one address for as long as the model may call them. The boxes are collected anew on each
    // call, so links are routed around the nodes where they stand now.
    m_model.SetLinkRouter([this](Point start, Point end, int lane, std::array<Point, kLinkPoints>& path) {
        std::vector<Rect> boxes;
        boxes.reserve(m_model.Nodes().size());
        for (const auto& node : m_model.Nodes()) boxes.push_back(node->m_box);
        m_router.RouteLink(start, end, path, lane, boxes, m_model.Links());
    });
    m_model.SetFreePlaceFinder([this](const Rect& grown, int ignore) { return FindFreePlace(grown, {ignore}); });
}

CEditorWnd::~CEditorWnd() = default;

// Returns false when the image cannot be allocated. The drawing helpers test for a null canvas and
// do nothing, so the model can still be edited without a picture.
bool CEditorWnd::CreateCanvasBitmap() {
    m_canvas = QImage(kWidth, kHeight, QImage::Format_RGB555);
    if (m_canvas.isNull()) return false;
    DrawBackground();
    return true;
}

// ---- the model

bool CEditorWnd::DecodeCustomServices(std::span<unsigned char> table, std::span<unsigned char> outside) {
    // The selection, the menu selection and the raw m_contextNode pointer refer to the nodes of
    // the previous table, so they are dropped before the model decodes a new one.
    m_selection.clear();
    m_menuSelection.clear();
    m_contextNode = nullptr;
    m_hot = false;
    // Installed just for the decode, so that the host hears of each node the model adds.
    // InsertNode and PasteNodes notify the host themselves, and a handler left in place could
    // report a node twice.
    m_model.SetNodeAddedHandler(
        [this](int kind, int number) { Notify([&](IEditorHost& h) { h.NodeAdded(kind, number); }); });
    const bool ok = m_model.DecodeCustomServices(table, outside);
    m_model.SetNodeAddedHandler(nullptr);
    // Nodes keep their stored corner; their size comes from their contents.
    for (const auto& node : m_model.Nodes()) {
        const NodeLayout layout = LayoutNode(*node, m_metrics);
        node->m_box = BoxAt(layout, node->m_box.left, node->m_box.top);
        UpdateAnchors(*node, m_metrics);
    }
    // Runs after every box and anchor is set, since the router takes the boxes as obstacles;
    // drawing then uses the finished paths. This is done even if the decode failed, so the canvas
    // shows whatever the model now holds.
    RouteAllLinks();
    RedrawCanvas(2);
    Invalidate();
    return ok;
}

// Finds every operation that leads to one of the given mailboxes and resets it in the nodes.
// Operations are recognised by their translated text, so the nodes' texts must be in the same
// language as CanvasText returns. Returns true when at least one node changed.
bool CEditorWnd::ResetMailboxOperations(const std::vector<uint32_t>& numbers) {
    const std::string toMailbox = CanvasText("IDMessageTabCustomServicePage_13");
    const std::string reset = CanvasText("IDMessageTabCustomServicePage_14");
    auto freed = [](const char* key, const std::string& label) { return schema::FormatTranslatedText(key, {label}); };
    bool anyChanged = false;
    for (uint32_t number : numbers) {
        const std::string text = std::to_string(number);
        for (const auto& node : m_model.Nodes()) {
            bool changed = false;
            // Unlinks the entry and gives it its new label. It also raises the flag that makes the
            // node be measured again once all its entries have been looked at.
            auto cut = [&](int i, std::string label) {
                FunctionEntry& e = node->m_entries[static_cast<std::size_t>(i)];
                e.linked = 0;
                e.target = -1;
                e.label = std::move(label);
                changed = true;
            };
            // An operation kept apart from its entry's label.
            auto resetSlot = [&](int i) {
                // Both the operation and its parameter must match. The parameter is compared as
                // text with the plain decimal number, so mailbox 201 matches "201" but not "0201".
                auto [operation, parameter] = EntryOperation(*node, i);
                if (!operation || *operation != toMailbox || *parameter != text) return false;
                *operation = reset;
                parameter->clear();
                return true;
            };
            const int entries = node->EntryCount();
            if (node->m_kind == kNodeMenu) {
                if (resetSlot(12)) cut(12, CanvasText("IDMessageTabCustomServicePage_15"));
                // A key keeps its operation in its label: key:operation:value.
                for (int j = 0; j < 12; ++j) {
                    // For a label "5:Mailbox:201", with "Mailbox" standing for the translated
                    // operation, first is 1 and second is 9; the seven characters between them are
                    // compared with toMailbox, and "201" with the number. A label with fewer than
                    // two colons holds no such operation and is skipped.
                    const std::string& label = node->m_entries[static_cast<std::size_t>(j)].label;
                    const std::size_t first = label.find(':');
                    if (first == std::string::npos) continue;
                    const std::size_t second = label.find(':', first + 1);
                    if (second == std::string::npos || label.compare(first + 1, second - first - 1, toMailbox) != 0)
                        continue;
                    // The value ends at a third colon if there is one and at the end of the label
                    // otherwise, so further parts after the number do not prevent a match.
                    const std::size_t third = label.find(':', second + 1);
                    if (label.substr(second + 1, third == std::string::npos ? std::string::npos : third - second - 1) !=
                        text)
                        continue;
                    // label refers to the very string that cut replaces. The new text is built
                    // completely from a copy of the key name before cut assigns it, and label must
                    // not be read as the old text afterwards.
                    cut(j, FreedKeyLabel(j, label.substr(0, first)));
                    // A key reset to no operation is no key on the unit.
                    if (j != 0 && j != 10) node->m_entries[static_cast<std::size_t>(j)].shown = 0;
                }
            } else {
                if (node->m_kind == kNodePassword)
                    for (int i : {6, 7})
                        if (resetSlot(i)) cut(i, CanvasText("IDMessageTabCustomServicePage_15"));
                // Every row, the password node's cancel row too: the unit's
                // table loses the reference, and so must the node.
                for (int k = 0; k < entries && static_cast<std::size_t>(k) < node->m_rows.size(); ++k)
                    if (resetSlot(k))
                        cut(k, freed("IDMessageTabCustomServicePage_16",
                                     node->m_entries[static_cast<std::size_t>(k)].caption));
            }
            if (!changed) continue;
            // New labels can change the size of the node, so it is measured again from the same
            // top left corner, and the anchors are then taken from the new box.
            m_model.UpdateNodeLinks(*node);
            const NodeLayout layout = LayoutNode(*node, m_metrics);
            node->m_box = BoxAt(layout, node->m_box.left, node->m_box.top);
            UpdateAnchors(*node, m_metrics);
            anyChanged = true;
        }
    }
    if (anyChanged) {
        RouteAllLinks();
        RedrawCanvas(2);
        Invalidate();
    }
    return anyChanged;
}

// Takes pairs of a node number and a key. Pairs naming a missing node, a node that is no menu, or
// a key outside 0 to 11 are passed over, which also keeps the index into m_entries in range.
void CEditorWnd::ShowFreedKeys(const std::vector<std::pair<int, int>>& keys) {
    bool anyChanged = false;
    for (const auto& [number, key] : keys) {
        CFunction* node = m_model.FindNode(number);
        if (!node || node->m_kind != kNodeMenu || key < 0 || key >= 12) continue;
        FunctionEntry& e = node->m_entries[static_cast<std::size_t>(key)];
        const std::string& label = e.label;
        // label is a reference to e.label, but substr copies the key name out before the
        // assignment overwrites it.
        e.label = FreedKeyLabel(key, label.substr(0, label.find(':')));
        e.linked = 0;
        e.target = -1;
        m_model.UpdateNodeLinks(*node);
        const NodeLayout layout = LayoutNode(*node, m_metrics);
        node->m_box = BoxAt(layout, node->m_box.left, node->m_box.top);
        UpdateAnchors(*node, m_metrics);
        anyChanged = true;
    }
    if (!anyChanged) return;
    RouteAllLinks();
    RedrawCanvas(2);
    Invalidate();
}

EncodeResult CEditorWnd::EncodeCustomServices(std::span<unsigned char> table, std::span<unsigned char> outside) {
    return m_model.EncodeCustomServices(table, outside);
}

// ---- drawing

void CEditorWnd::DrawBackground() {
    if (m_canvas.isNull()) return;
    // The pattern is computed once and kept; later calls only copy it, which matters because
    // RedrawCanvas(2) starts with this method after each edit.
    if (m_background.isNull()) {
        m_background = QImage(kWidth, kHeight, QImage::Format_RGB555);
        if (m_background.isNull()) return;
        const uint16_t first = Rgb555(canvascolour::kBandFirst), other = Rgb555(canvascolour::kBandOther);
        const uint16_t grid = Rgb555(canvascolour::kGrid);
        for (int y = 0; y < kHeight; ++y) {
            // RGB555 stores a pixel in 16 bits, so a scan line can be written as an array of
            // uint16_t. Another image format would need other code here and in Rgb555.
            auto* line = reinterpret_cast<uint16_t*>(m_background.scanLine(y));
            std::fill(line, line + kWidth, (y / kGridStep) % 2 == 0 ? first : other);
            // Dotted grid: every other pixel of each line.
            if (y % kGridStep == 0) {
                for (int x = 0; x < kWidth; x += 2) line[x] = grid;
            } else if (y % 2 == 0) {
                for (int x = 0; x < kWidth; x += kGridStep) line[x] = grid;
            }
        }
    }
    // Copies the raw bytes, which is valid because both images have the same width, height and
    // format and therefore the same size in bytes. A change to one image's creation must be made
    // to the other as well.
    std::memcpy(m_canvas.bits(), m_background.constBits(), static_cast<std::size_t>(m_canvas.sizeInBytes()));
}

void CEditorWnd::DrawNode(CFunction& node) {
    if (m_canvas.isNull()) return;
    // The qualified name reaches the free function; inside the class a plain DrawNode would find
    // this member instead.
    customservice::DrawNode(m_canvas, node, node.m_box, &NodeKindIcons(), m_metrics);
}

// Level 1 paints the background and nodes, 2 adds the links, and 3 paints the links alone over the
// present picture. Links come after the nodes, so a node does not cover them. The highlight flag
// is cleared because a repainted link is back in its plain colour.
void CEditorWnd::RedrawCanvas(int level) {
    if (m_canvas.isNull()) return;
    m_hot = false;
    if (level < 3) {
        DrawBackground();
        for (const auto& node : m_model.Nodes()) DrawNode(*node);
    }
    if (level >= 2)
        for (const CFunctionLink& link : m_model.Links()) DrawLink(m_canvas, link, canvascolour::kLink);
}

// Sets the lanes of all links first and computes the paths afterwards, because the router is
// handed the whole link list. With a count of 3 for its entry a link gets lane 6. A link whose
// source node is missing or whose entry is out of range keeps the lane it had.
void CEditorWnd::RouteAllLinks() {
    for (CFunctionLink& link : m_model.Links())
        if (const CFunction* source = FindNode(link.source))
            if (link.entry >= 0 && link.entry < kEntries) link.lane = 2 * source->CountShownEntries(link.entry);
    m_model.UpdateLinkPaths();
}

// ---- view and scrolling

void CEditorWnd::Resize(int clientWidth, int clientHeight) {
    m_clientWidth = clientWidth;
    m_clientHeight = clientHeight;
    // Every size puts the view at the centre of the canvas, whatever was
    // scrolled before; the service list and the quick search scroll to a
    // service's node.
    m_hPos = kWidth / 2 - clientWidth / 2;
    m_vPos = kHeight / 2 - clientHeight / 2;
    // Needed when the client area is larger than the canvas: the centred position is then
    // negative, and the clamp brings it to 1.
    ClampView();
    Invalidate();
}

// Scroll positions start at 1, so the last one is the canvas width less the client width, plus 1.
// The lower bound of 1 holds when the client is wider than the canvas; std::clamp requires that
// its upper limit is not below its lower one.
int CEditorWnd::HorizontalMaximum() const {
    return std::max(1, kWidth - m_clientWidth + 1);
}

int CEditorWnd::VerticalMaximum() const {
    return std::max(1, kHeight - m_clientHeight + 1);
}

void CEditorWnd::ClampView() {
    m_hPos = std::clamp(m_hPos, 1, HorizontalMaximum());
    m_vPos = std::clamp(m_vPos, 1, VerticalMaximum());
}

// The whole box has to lie within the client area, edges included; a partly visible node counts as
// out of view. VisibleTools uses the looser test of mere overlap.
bool CEditorWnd::IsNodeInView(int number) const {
    const CFunction* node = FindNode(number);
    if (!node) return false;
    const Point tl = ToClient({node->m_box.left, node->m_box.top});
    return tl.x >= 0 && tl.y >= 0 && tl.x + node->m_box.Width() <= m_clientWidth &&
           tl.y + node->m_box.Height() <= m_clientHeight;
}

namespace {
// A line is a tenth of a page in whole pixels, so a page of 605 moves by 60. The thumb value is an
// absolute position, not a step. Every result is clamped, so the view cannot leave the canvas
// whatever the caller passes.
int ScrollTo(int pos, int page, CEditorWnd::Scroll code, int thumb, int maximum) {
    const int line = page / 10;
    switch (code) {
        case CEditorWnd::Scroll::LineUp:
            pos -= line;
            break;
        case CEditorWnd::Scroll::LineDown:
            pos += line;
            break;
        case CEditorWnd::Scroll::PageUp:
            pos -= page;
            break;
        case CEditorWnd::Scroll::PageDown:
            pos += page;
            break;
        case CEditorWnd::Scroll::ThumbTrack:
            pos = thumb;
            break;
        default:
            break;
    }
    return std::clamp(pos, 1, maximum);
}
}  // namespace

void CEditorWnd::VScroll(Scroll code, int thumb) {
    m_vPos = ScrollTo(m_vPos, VerticalPage(), code, thumb, VerticalMaximum());
    Invalidate();
}

void CEditorWnd::HScroll(Scroll code, int thumb) {
    m_hPos = ScrollTo(m_hPos, HorizontalPage(), code, thumb, HorizontalMaximum());
    Invalidate();
}

// A negative direction goes up or left; zero and positive values go down or right.
void CEditorWnd::ScrollLine(bool vertical, int direction) {
    const Scroll code = direction < 0 ? Scroll::LineUp : Scroll::LineDown;
    if (vertical)
        VScroll(code);
    else
        HScroll(code);
}

void CEditorWnd::MouseWheel(int delta, bool middleButton) {
    // Adds up small deltas until they reach 120 and scrolls one line then. Three deltas of 50 give
    // 50, 100 and 150: the third scrolls one line up and leaves 30 for the next. With the middle
    // button held the scroll is horizontal.
    m_wheelRemainder = static_cast<int16_t>(m_wheelRemainder + delta);
    if (std::abs(m_wheelRemainder) < 120) return;
    ScrollLine(!middleButton, m_wheelRemainder > 0 ? -1 : 1);
    m_wheelRemainder = static_cast<int16_t>(std::abs(m_wheelRemainder) % 120);
}

// Centres the node in the client area. A node at top 500 and 100 high in a client 400 high gives
// 500 - 300 / 2 = 350, so it shows from 150 to 250. Near the canvas edges ClampView wins and the
// node sits off centre. Returns false, without scrolling, for an unknown number.
bool CEditorWnd::ScrollToNode(int number) {
    const CFunction* node = FindNode(number);
    if (!node) return false;
    m_vPos = std::max(1, node->m_box.top - (m_clientHeight - node->m_box.Height()) / 2);
    m_hPos = std::max(1, node->m_box.left - (m_clientWidth - node->m_box.Width()) / 2);
    ClampView();
    Invalidate();
    return true;
}

// Gives the node number and box in client coordinates for each node at least partly in view. The
// boxes are not clipped, so they can reach beyond the client area and have to be asked for again
// after a scroll.
std::vector<std::pair<int, Rect>> CEditorWnd::VisibleTools() const {
    std::vector<std::pair<int, Rect>> tools;
    const Rect client{0, 0, m_clientWidth, m_clientHeight};
    for (const auto& node : m_model.Nodes()) {
        const Point tl = ToClient({node->m_box.left, node->m_box.top});
        const Rect r{tl.x, tl.y, tl.x + node->m_box.Width(), tl.y + node->m_box.Height()};
        if (RectsOverlap(r, client)) tools.emplace_back(node->m_number, r);
    }
    return tools;
}

std::string CEditorWnd::ToolTitle(int number) const {
    const CFunction* node = FindNode(number);
    if (!node) return {};
    return schema::FormatTranslatedText(ToolTitleKey(node->m_kind), {number});
}

// Drops tabs and puts a space after each colon, so "Key:\t5" becomes "Key: 5". Working byte by
// byte does not damage UTF-8 text, whose multi-byte characters contain neither of these two bytes.
std::string CEditorWnd::ToolText(int number, const std::vector<std::string>& promptLanguages) const {
    const CFunction* node = FindNode(number);
    if (!node) return {};
    std::string text;
    for (char c : node->GetDescription(promptLanguages)) {
        if (c == '\t') continue;
        text += c;
        if (c == ':') text += ' ';
    }
    return text;
}

// ---- selection

void CEditorWnd::SetColours(CFunction& node, const std::array<uint32_t, 3>& colours) {
    // The array order is fill, number, name. Only the node's fields change here; the picture
    // follows at the next DrawNode.
    node.m_fillColour = colours[0];
    node.m_numberColour = colours[1];
    node.m_nameColour = colours[2];
}

bool CEditorWnd::IsSelected(int number) const {
    return std::find(m_selection.begin(), m_selection.end(), number) != m_selection.end();
}

// Also recolours a node that is already selected, for instance after a change of focus, but the
// host is notified only when the number really joins the selection. Numbers are appended, and the
// drag code depends on that order staying the same between press and release.
void CEditorWnd::SelectNode(int number, bool focused) {
    if (number < 1) return;
    CFunction* node = FindNode(number);
    if (node) {
        SetColours(*node, focused ? canvascolour::kSelectedFocused : canvascolour::kSelectedUnfocused);
        DrawNode(*node);
        if (!IsSelected(number)) {
            m_selection.push_back(number);
            Notify([&](IEditorHost& h) { h.NodeSelectionChanged(number, true); });
        }
    }
    Invalidate();
}

// A number without a node returns at once and stays in m_selection; DeselectAll removes such
// leftovers with its final clear.
void CEditorWnd::DeselectNode(int number) {
    CFunction* node = number >= 1 ? FindNode(number) : nullptr;
    if (!node) return;
    SetColours(*node, canvascolour::kPlain);
    DrawNode(*node);
    if (IsSelected(number)) {
        std::erase(m_selection, number);
        Notify([&](IEditorHost& h) { h.NodeSelectionChanged(number, false); });
    }
    Invalidate();
}

void CEditorWnd::DeselectAll() {
    // Loops over a copy because DeselectNode erases from m_selection, which would invalidate the
    // iterators of a loop over the member itself.
    const std::vector<int> selected = m_selection;
    for (int number : selected) DeselectNode(number);
    m_selection.clear();
}

// Changes just the colours of the selected nodes. The selection stays as it is, so the host gets
// no selection notice.
void CEditorWnd::SetFocus(bool focused) {
    m_focused = focused;
    for (int number : m_selection)
        if (CFunction* node = FindNode(number)) {
            SetColours(*node, focused ? canvascolour::kSelectedFocused : canvascolour::kSelectedUnfocused);
            DrawNode(*node);
        }
    Invalidate();
}

// ---- placement

bool CEditorWnd::OverlapsNodes(const Rect& rect, const std::vector<int>& ignore) const {
    // A place that leaves the canvas counts as taken, so FindFreePlace cannot return one.
    if (rect.left < 0 || rect.top < 0 || rect.right > kWidth || rect.bottom > kHeight) return true;
    for (const auto& node : m_model.Nodes()) {
        if (std::find(ignore.begin(), ignore.end(), node->m_number) != ignore.end()) continue;
        // The callers in this file pass rectangles already grown by kMargin, and each node is
        // grown here too, so the boxes end up at least twice kMargin apart.
        if (RectsOverlap(rect, Grown(node->m_box, kMargin))) return true;
    }
    return false;
}

// Looks for the nearest free place around the wanted one, stepping outwards in 5 pixel steps.
// Expects a rectangle that includes the margin and returns one that includes it too. An empty
// result means nothing was found and has to be tested before use.
Rect CEditorWnd::FindFreePlace(const Rect& wanted, const std::vector<int>& ignore) const {
    Rect r = wanted;
    // Pulls a rectangle that sticks out back to 4 pixels inside the edge: a left of -10 is moved
    // by 14 and becomes 4.
    if (r.left < 0) r = Moved(r, 4 - r.left, 0);
    if (r.right > kWidth) r = Moved(r, kWidth - 4 - r.right, 0);
    if (r.top < 0) r = Moved(r, 0, 4 - r.top);
    if (r.bottom > kHeight) r = Moved(r, 0, kHeight - 4 - r.bottom);
    const int limit = std::max(kWidth, kHeight);
    // The first round tries the wanted place itself, with step 0. Later rounds shift by 5 pixels
    // on one axis and by up to n / 2 steps on the other: n = 2 reaches offsets such as (5, 5), and
    // n = 4 adds (5, 10) and (10, 5).
    for (int n = 0;; n += 2) {
        const int step = n == 0 ? 0 : 5;
        for (int i = -n / 2; i <= n / 2; ++i) {
            const Rect candidates[4] = {Moved(r, -step, i * step), Moved(r, step, i * step), Moved(r, i * step, -step),
                                        Moved(r, i * step, step)};
            for (const Rect& c : candidates)
                if (!OverlapsNodes(c, ignore)) return c;
        }
        // Ends the search, which otherwise has no bound on a full canvas. With a limit of 100 the
        // round n = 18 gives 100 and goes on, n = 20 gives 110 and stops, so the farthest shift
        // tried is 50, half the longer side.
        if ((n + 2) * 5 > limit) return {};
    }
}

// Without nodes it returns false and leaves rect untouched, so the caller has to check the result.
// The box is widened by 3 pixels on each side.
bool CEditorWnd::GetNodesBoundingRect(Rect& rect) const {
    if (m_model.Nodes().empty()) return false;
    rect = m_model.Nodes().front()->m_box;
    for (const auto& node : m_model.Nodes()) {
        rect.left = std::min(rect.left, node->m_box.left);
        rect.top = std::min(rect.top, node->m_box.top);
        rect.right = std::max(rect.right, node->m_box.right);
        rect.bottom = std::max(rect.bottom, node->m_box.bottom);
    }
    rect = Grown(rect, 3);
    return true;
}

// Where boxes overlap, the first node in the model's order wins. The model owns the node, so the
// pointer is good only until that node is deleted.
CFunction* CEditorWnd::NodeAt(Point canvas) const {
    for (const auto& node : m_model.Nodes())
        if (Contains(node->m_box, canvas)) return node.get();
    return nullptr;
}

// Numbers of deleted nodes are used again: with nodes 1, 2 and 4 present the answer is 3. Returns
// 0 when all kRecords numbers are taken, so callers check the node count first.
int CEditorWnd::SmallestFreeNumber() const {
    for (int n = 1; n <= kRecords; ++n)
        if (!FindNode(n)) return n;
    return 0;
}

// ---- insertion

void CEditorWnd::InsertNode(Point client) {
    // Checked before a number is asked for, since a full model has none left to give.
    if (static_cast<int>(m_model.Nodes().size()) >= kRecords) {
        Message("IDMsgEditorWnd_cpp1");
        LeaveInsert();
        return;
    }
    const int number = SmallestFreeNumber();
    std::unique_ptr<CFunction> node = MakeFunctionForRecordKind(CFunction::RecordKindOf(m_kindToInsert), number);
    if (!node) {
        LeaveInsert();
        return;
    }
    const NodeLayout layout = LayoutNode(*node, m_metrics);
    const Rect wanted = BoxAt(layout, client.x + m_hPos, client.y + m_vPos);
    // The search works on the box with its margin, and the margin is taken off again when the
    // place is stored.
    const Rect place = FindFreePlace(Grown(wanted, kMargin), {number});
    if (place.IsEmpty()) {
        Message("IDMsgEditorWnd_cpp2");
        // Returns without LeaveInsert, so the insert mode stays on and the user can click another
        // place.
        return;
    }
    node->m_box = Grown(place, -kMargin);
    UpdateAnchors(*node, m_metrics);
    // Stays valid after the move below: the unique_ptr changes hands, but the node it points to
    // does not move in memory.
    CFunction& added = *node;
    m_model.Nodes().push_back(std::move(node));
    RouteAllLinks();
    RedrawCanvas(2);
    Invalidate();
    const Rect client_{0, 0, m_clientWidth, m_clientHeight};
    const Point tl = ToClient({added.m_box.left, added.m_box.top});
    const Rect inClient{tl.x, tl.y, tl.x + added.m_box.Width(), tl.y + added.m_box.Height()};
    // Scrolls only if the node was shifted from the clicked place and no part of it is in view; a
    // node put where the user clicked leaves the view alone.
    if (!(added.m_box == wanted) && !RectsOverlap(inClient, client_)) ScrollToNode(number);
    // The host learns of the node before the selection notices that follow, so it never hears of a
    // selected node it does not know yet.
    Notify([&](IEditorHost& h) { h.NodeAdded(added.m_kind, number); });
    DeselectAll();
    SelectNode(number, true);
    LeaveInsert();
}

// ---- mouse

std::optional<Point> CEditorWnd::FindPixel(Point p, bool red, bool blue) const {
    // Searches the 5 by 5 pixels around the point, column by column, and returns the first match,
    // not the nearest. The match is exact, so it works only for colours that the 15-bit canvas
    // gives back unchanged. The top byte is masked off because it holds the alpha value.
    if (m_canvas.isNull()) return std::nullopt;
    for (int dx = -2; dx <= 2; ++dx)
        for (int dy = -2; dy <= 2; ++dy) {
            const int x = p.x + dx, y = p.y + dy;
            if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
            const uint32_t c = m_canvas.pixel(x, y) & 0xFFFFFF;
            if ((red && c == canvascolour::kHot) || (blue && c == canvascolour::kLink)) return Point{x, y};
        }
    return std::nullopt;
}

// Decides what the press starts, in a fixed order of preference: an insertion, then a link from an
// entry, then a selection or drag of a node, and finally a rubber band on empty canvas. A press
// outside the client area just ends the insert mode.
void CEditorWnd::LeftPress(Point client, bool ctrl) {
    const bool inClient = client.x >= 0 && client.y >= 0 && client.x < m_clientWidth && client.y < m_clientHeight;
    if (!inClient) {
        LeaveInsert();
        return;
    }
    if (m_insert) {
        InsertNode(client);
        return;
    }
    Point p = ToCanvas(client);
    if (!m_linking) {
        // An entry is grabbed by its colour, with a tolerance of 2 pixels, and the point then
        // moves to the matching pixel so that the hit tests use the painted spot. This has to come
        // before the node test, because the entry can lie within a node's box.
        if (const auto pixel = FindPixel(p, true, true)) {
            p = *pixel;
            if (CFunction* node = NodeAt(p)) {
                const int entry = HitTestEntry(*node, p, m_metrics);
                if (entry >= 0) {
                    DeselectAll();
                    SelectNode(node->m_number, true);
                    m_linking = true;
                    CFunctionLink link;
                    link.source = node->m_number;
                    link.entry = entry;
                    link.start = node->m_entries[static_cast<std::size_t>(entry)].anchor;
                    m_pendingLink = link;
                    // Equal start and end mark a link that has not been pulled yet; FinishLink
                    // uses this to ignore a plain click on an entry.
                    m_linkStart = m_linkEnd = link.start;
                    Invalidate();
                    return;
                }
            }
        }
    }
    if (!m_dragPending) {
        if (CFunction* node = NodeAt(p)) {
            // With Ctrl the node is added to the selection. Without it, a node that is already
            // selected leaves the others selected, so that the whole group can be dragged.
            if (ctrl) {
                if (!IsSelected(node->m_number)) SelectNode(node->m_number, true);
            } else if (!IsSelected(node->m_number)) {
                DeselectAll();
                SelectNode(node->m_number, true);
            }
            m_lastPoint = p;
            // One outline per selected node, in the order of m_selection; LeftRelease pairs the
            // two lists by index.
            m_outlines.clear();
            for (int number : m_selection)
                if (const CFunction* s = FindNode(number)) m_outlines.push_back(s->m_box);
            m_dragPending = true;
            return;
        }
    }
    DeselectAll();
    m_band = true;
    m_rubberBand = {p.x, p.y, p.x, p.y};
    Invalidate();
}

// Scrolls one line per mouse move while the pointer is within about 10 pixels of an edge. The
// vertical edges of the range are tested first, so in a corner the view moves up or down only.
void CEditorWnd::AutoScroll(Point client) {
    if (client.y <= 9)
        ScrollLine(true, -1);
    else if (client.y > m_clientHeight - 10)
        ScrollLine(true, 1);
    else if (client.x < 10)
        ScrollLine(false, -1);
    else if (client.x > m_clientWidth - 10)
        ScrollLine(false, 1);
}

// The gestures exclude one another and are tested in turn; the hover highlight is looked for only
// when none is under way.
void CEditorWnd::MouseMove(Point client) {
    const Point p = ToCanvas(client);
    if (m_band) {
        AutoScroll(client);
        m_rubberBand.right = p.x;
        m_rubberBand.bottom = p.y;
        Invalidate();
        return;
    }
    if (m_dragPending || m_dragging) {
        if (m_dragPending) {
            // Measured from the press point, as m_lastPoint is not updated while the drag is
            // pending. A move of (3, 3) is about 4.2 and waits; (3, 4) is exactly 5 and starts the
            // drag.
            if (std::hypot(p.x - m_lastPoint.x, p.y - m_lastPoint.y) < kDragThreshold) return;
            m_dragPending = false;
            m_dragging = true;
        }
        AutoScroll(client);
        // Only the outlines follow the pointer. The nodes keep their boxes until LeftRelease has
        // found free places for them.
        for (Rect& r : m_outlines) r = Moved(r, p.x - m_lastPoint.x, p.y - m_lastPoint.y);
        m_lastPoint = p;
        Invalidate();
        return;
    }
    if (m_linking) {
        AutoScroll(client);
        m_linkEnd = p;
        Invalidate();
        return;
    }
    Hover(p);
}

// Recolours the area joined to the start pixel by its sides, with a stack of its own instead of
// recursion. Does nothing when the start pixel does not have the colour from. Equal colours are
// refused because a painted pixel would still match and be visited again.
void CEditorWnd::FloodReplaceColour(int x, int y, uint32_t from, uint32_t to) {
    if (m_canvas.isNull() || from == to) return;
    std::vector<Point> stack;
    stack.reserve(1024);
    stack.push_back({x, y});
    const QRgb target = QRgb(0xFF000000u | to);
    while (!stack.empty()) {
        const Point at = stack.back();
        if (at.x < 0 || at.y < 0 || at.x >= kWidth || at.y >= kHeight ||
            (m_canvas.pixel(at.x, at.y) & 0xFFFFFF) != from) {
            stack.pop_back();
            continue;
        }
        // Painted before its neighbours are pushed. The point stays on the stack and is popped
        // when it is met again, because it no longer has the old colour.
        m_canvas.setPixel(at.x, at.y, target);
        if (stack.size() + 4 > static_cast<std::size_t>(kFillStackLimit)) return;
        stack.insert(stack.end(), {{at.x - 1, at.y}, {at.x + 1, at.y}, {at.x, at.y - 1}, {at.x, at.y + 1}});
    }
}

// Paints the link in the hot colour and lets the fill carry that colour into the link-coloured
// area left of its start. The index refers to the model's current link list, so code that adds or
// removes links has to drop the highlight.
void CEditorWnd::SetHot(std::size_t index) {
    const CFunctionLink& link = m_model.Links()[index];
    m_hot = true;
    m_hotLink = static_cast<int>(index);
    DrawLink(m_canvas, link, canvascolour::kHot);
    FloodReplaceColour(link.start.x - 1, link.start.y, canvascolour::kLink, canvascolour::kHot);
    Invalidate();
}

// Reverses SetHot with the two colours exchanged. With a negative m_hotLink the highlight was an
// area without a link, and the fill starts from m_hotPoint instead. An index past the end of the
// list only has its state cleared.
void CEditorWnd::ClearHot() {
    m_hot = false;
    if (m_hotLink >= 0 && static_cast<std::size_t>(m_hotLink) < m_model.Links().size()) {
        const CFunctionLink& link = m_model.Links()[static_cast<std::size_t>(m_hotLink)];
        DrawLink(m_canvas, link, canvascolour::kLink);
        FloodReplaceColour(link.start.x - 1, link.start.y, canvascolour::kHot, canvascolour::kLink);
    } else if (m_hotLink < 0) {
        FloodReplaceColour(m_hotPoint.x, m_hotPoint.y, canvascolour::kHot, canvascolour::kLink);
    }
    m_hotLink = -1;
    Invalidate();
}

// A highlight stays while a hot pixel lies within 2 pixels of the pointer. Once it is lost this
// call only clears it, and the next move may light another.
void CEditorWnd::Hover(Point p) {
    if (m_hot) {
        if (FindPixel(p, true, false)) return;
        ClearHot();
        return;
    }
    const auto pixel = FindPixel(p, false, true);
    if (!pixel) return;
    const Point q = *pixel;
    const std::vector<CFunctionLink>& links = m_model.Links();
    for (std::size_t i = 0; i < links.size(); ++i)
        if (links[i].HitTest(q.x, q.y)) {
            SetHot(i);
            return;
        }
    // The pixel is on no link's path, so it may belong to the entry a link starts from; the link
    // of that node and entry is then lit as a whole.
    const CFunction* node = NodeAt(q);
    if (!node) return;
    const int entry = HitTestEntry(*node, q, m_metrics);
    for (std::size_t i = 0; i < links.size(); ++i)
        if (links[i].source == node->m_number && links[i].entry == entry) {
            SetHot(i);
            return;
        }
    // The area has no link to light. The index -1 together with the stored point lets ClearHot
    // find the same area again.
    m_hot = true;
    m_hotLink = -1;
    m_hotPoint = q;
    FloodReplaceColour(q.x, q.y, canvascolour::kLink, canvascolour::kHot);
    Invalidate();
}

// Puts an entry back to its unlinked state, in its label as well as in the operation and parameter
// kept apart from it. targetDeleted tells a deleted target node from a link that the user took
// away.
void CEditorWnd::ResetEntry(CFunction& node, int entry, bool targetDeleted) {
    FunctionEntry& e = node.m_entries[static_cast<std::size_t>(entry)];
    const bool timed = node.m_kind == kNodeDate || node.m_kind == kNodeTime;
    // A date or time period with a name shows that name again when the user removes its link; in
    // the other cases the caption is used.
    if (!targetDeleted && timed && entry < kPeriods && !node.m_rows[static_cast<std::size_t>(entry)].name.empty())
        e.label = node.m_rows[static_cast<std::size_t>(entry)].name;
    else
        e.label = e.caption;
    e.linked = 0;
    if (targetDeleted) e.target = -1;
    auto [operation, parameter] = EntryOperation(node, entry);
    // The pointers are null for the twelve menu keys, which have no operation outside their label.
    if (operation) *operation = CanvasText(NeedsOperation(node, entry) ? "IDMessage1EditorWnd_03" : "IDMessage1EditorWnd_04");
    if (parameter) parameter->clear();
}

// Ends the pulling of a link. An entry carries one link at most here, so an existing one is cut
// first; releasing on empty canvas or on the source node itself therefore just disconnects the
// entry.
void CEditorWnd::FinishLink(Point p) {
    m_linking = false;
    // Taken out of the member before the early returns below, so that none of them leaves a
    // pending link behind.
    std::optional<CFunctionLink> pending = std::move(m_pendingLink);
    m_pendingLink.reset();
    Invalidate();
    // A press and release without a move in between changes nothing, so clicking on a linked entry
    // does not cut its link.
    if (!pending || m_linkEnd == m_linkStart) return;
    CFunction* source = FindNode(pending->source);
    if (!source) return;
    // The link list is about to change, and the stored index would then point to another link.
    m_hot = false;
    m_hotLink = -1;
    const int entry = pending->entry;
    FunctionEntry& e = source->m_entries[static_cast<std::size_t>(entry)];
    const bool wasLinked = std::any_of(m_model.Links().begin(), m_model.Links().end(), [&](const CFunctionLink& l) {
        return l.source == pending->source && l.entry == entry;
    });
    if (wasLinked) {
        ResetEntry(*source, entry, false);
        m_model.UpdateNodeLinks(*source);
        UpdateAnchors(*source, m_metrics);
    }
    CFunction* target = nullptr;
    for (const auto& node : m_model.Nodes())
        if (node.get() != source && Contains(node->m_box, p)) {
            target = node.get();
            break;
        }
    if (target) {
        const int t = target->m_number;
        pending->target = t;
        // The link enters at the middle of the target's left edge: a box with top 100 and height
        // 40 gives y = 120.
        pending->end = {target->m_box.left, target->m_box.top + target->m_box.Height() / 2};
        e.target = t;
        // Only the part before the first colon is kept, so the label does not grow each time the
        // entry is linked anew.
        e.label = schema::FormatTranslatedText("IDMessage1EditorWnd_05", {LabelHead(e.label), t});
        m_model.UpdateNodeLinks(*source);
        e.linked = 1;
        UpdateAnchors(*source, m_metrics);
        // Read after UpdateAnchors, since the changed label can move the anchor.
        pending->start = e.anchor;
        pending->lane = 2 * source->CountShownEntries(entry);
        auto [operation, parameter] = EntryOperation(*source, entry);
        // Keeps the operation and parameter in step with the link. A menu key gets null pointers
        // here, and its label alone carries the change.
        if (operation) *operation = cstext::LinkedOperation();
        if (parameter) *parameter = std::to_string(t);
        m_model.Links().push_back(*pending);
    }
    // Also runs when no target was hit, so that a link cut above disappears from the picture.
    RouteAllLinks();
    RedrawCanvas(2);
    Invalidate();
}

// Completes the gesture that LeftPress started. The tests follow the same states as MouseMove, and
// each branch clears its own flag so that the next press starts afresh.
void CEditorWnd::LeftRelease(Point client, bool ctrl) {
    const Point p = ToCanvas(client);
    if (m_band) {
        m_band = false;
        DeselectAll();
        const Rect band = m_rubberBand;
        for (const auto& node : m_model.Nodes())
            if (RectHoldsCorners(node->m_box, band)) SelectNode(node->m_number, true);
        Invalidate();
        return;
    }
    if (m_dragPending) {
        m_dragPending = false;
        CFunction* node = NodeAt(p);
        // The press left a group selected in case a drag would follow. As none did, the selection
        // shrinks to the clicked node now.
        if (!ctrl) {
            DeselectAll();
            if (node) SelectNode(node->m_number, true);
        } else if (node && !IsSelected(node->m_number)) {
            SelectNode(node->m_number, true);
        }
        return;
    }
    if (m_linking) {
        FinishLink(p);
        return;
    }
    if (m_dragging) {
        for (std::size_t i = 0; i < m_selection.size() && i < m_outlines.size(); ++i) {
            CFunction* node = FindNode(m_selection[i]);
            if (!node) continue;
            const Rect& outline = m_outlines[i];
            const Rect wanted{outline.left, outline.top, outline.left + node->m_box.Width(),
                              outline.top + node->m_box.Height()};
            // This node and the ones after it still stand at their old places and are about to
            // move, so they are no obstacles; those already placed are. For a selection of 4, 7
            // and 9, placing node 7 ignores 7 and 9 but avoids the new box of 4.
            std::vector<int> ignore(m_selection.begin() + static_cast<std::ptrdiff_t>(i), m_selection.end());
            const Rect place = FindFreePlace(Grown(wanted, kMargin), ignore);
            // When no free place is found the node simply stays in its old box.
            if (!place.IsEmpty()) {
                node->m_box = Grown(place, -kMargin);
                UpdateAnchors(*node, m_metrics);
            }
        }
        m_outlines.clear();
        m_dragging = false;
        RouteAllLinks();
        RedrawCanvas(2);
        Invalidate();
    }
}

void CEditorWnd::DoubleClick(Point client) {
    CFunction* node = NodeAt(ToCanvas(client));
    if (!node) return;
    const int number = node->m_number;
    DeselectAll();
    SelectNode(number, true);
    OpenProperties(number, false);
}

// Prepares the state that the menu commands use and returns false for a point outside the client
// area. On a node, the selection is settled first, because the clipboard is then filled from it.
bool CEditorWnd::RightPress(Point client, bool ctrl) {
    LeaveInsert();
    if (client.x < 0 || client.y < 0 || client.x >= m_clientWidth || client.y >= m_clientHeight) return false;
    CFunction* node = NodeAt(ToCanvas(client));
    if (!node) {
        // Kept in client coordinates; PasteNodes adds the scroll position at the time of the
        // paste. The clipboard is left alone here, so what was copied before can be pasted at this
        // point.
        m_pastePoint = client;
        m_contextNode = nullptr;
        return true;
    }
    if (ctrl) {
        if (!IsSelected(node->m_number)) SelectNode(node->m_number, true);
    } else if (!IsSelected(node->m_number)) {
        DeselectAll();
        SelectNode(node->m_number, true);
    }
    TakeClipboard();
    m_contextNode = node;
    return true;
}

// ---- clipboard and edit commands

void CEditorWnd::UnlinkCopy(CFunction& copy, const char* noInputKey) {
    // A copy cannot keep links to nodes of the original flow, so linked entries go back to their
    // caption, or to the given text for the menu's entry 12. Entries that are not linked keep
    // their labels.
    for (int i = 0; i < kEntries; ++i) {
        FunctionEntry& e = copy.m_entries[static_cast<std::size_t>(i)];
        if (!e.linked) continue;
        e.label = copy.m_kind == kNodeMenu && i == 12 ? CanvasText(noInputKey) : e.caption;
        e.linked = 0;
    }
    SetColours(copy, canvascolour::kPlain);
}

// Remembers the selected numbers for Cut and DeleteNodes and stores clones, so the clipboard
// survives changes to the nodes or their deletion.
void CEditorWnd::TakeClipboard(const char* noInputKey) {
    m_menuSelection = m_selection;
    m_clipboard.clear();
    for (int number : m_menuSelection)
        if (const CFunction* node = FindNode(number)) {
            std::unique_ptr<CFunction> copy = node->Clone();
            UnlinkCopy(*copy, noInputKey);
            m_clipboard.push_back(std::move(copy));
        }
}

// Copies nothing itself: the clipboard and m_menuSelection must have been filled before, as
// TakeClipboard does.
void CEditorWnd::Cut() {
    m_pasteFlag = true;
    DeleteNodes();
}

// Turns the clipboard's copies into nodes of the model, each with a new number and a free place.
// It stops with a message when the model is full or no place is left; the copies pasted up to then
// stay, and the rest are discarded.
void CEditorWnd::PasteNodes() {
    m_pasteFlag = false;
    std::vector<int> pasted;
    // The copies themselves become the nodes, so a clipboard can be pasted once and is empty
    // afterwards.
    std::vector<std::unique_ptr<CFunction>> copies = std::move(m_clipboard);
    m_clipboard.clear();
    for (auto& copy : copies) {
        if (static_cast<int>(m_model.Nodes().size()) >= kRecords) {
            Message("IDMsgEditorWnd_cpp1");
            break;
        }
        const int number = SmallestFreeNumber();
        copy->m_number = number;
        const NodeLayout layout = LayoutNode(*copy, m_metrics);
        // Without m_keepPosition every copy wants the same paste point. Each one is in the model
        // before the next is placed, so FindFreePlace spreads them out.
        const Rect wanted = m_keepPosition ? BoxAt(layout, copy->m_box.left, copy->m_box.top)
                                           : BoxAt(layout, m_pastePoint.x + m_hPos, m_pastePoint.y + m_vPos);
        const Rect place = FindFreePlace(Grown(wanted, kMargin), {number});
        if (place.IsEmpty()) {
            Message("IDMsgEditorWnd_cpp2");
            break;
        }
        copy->m_box = Grown(place, -kMargin);
        SetColours(*copy, canvascolour::kPlain);
        UpdateAnchors(*copy, m_metrics);
        // Read before the move below, which leaves copy empty, while the notice to the host still
        // needs the kind.
        const int kind = copy->m_kind;
        m_model.Nodes().push_back(std::move(copy));
        pasted.push_back(number);
        Notify([&](IEditorHost& h) { h.NodeAdded(kind, number); });
    }
    m_menuSelection.resize(std::min(m_menuSelection.size(), pasted.size()));
    if (!pasted.empty()) {
        // New nodes are appended, so the last element is the last one pasted; the view scrolls
        // only if no part of it can be seen.
        const CFunction& last = *m_model.Nodes().back();
        const Point tl = ToClient({last.m_box.left, last.m_box.top});
        const Rect inClient{tl.x, tl.y, tl.x + last.m_box.Width(), tl.y + last.m_box.Height()};
        if (!RectsOverlap(inClient, {0, 0, m_clientWidth, m_clientHeight})) ScrollToNode(last.m_number);
    }
    RouteAllLinks();
    RedrawCanvas(2);
    DeselectAll();
    for (int number : pasted) SelectNode(number, true);
    m_contextNode = nullptr;
    Invalidate();
}

// Deletes the nodes in m_menuSelection, which need not be the present selection. Numbers that no
// longer have a node are skipped.
void CEditorWnd::DeleteNodes() {
    const std::vector<int> numbers = m_menuSelection;
    for (int number : numbers) {
        CFunction* node = FindNode(number);
        if (!node) continue;
        // Collected before anything is changed, so that resetting the source entries cannot
        // disturb a loop over the link list. A link from the node to itself is left out, as it
        // goes with the node.
        std::vector<std::pair<int, int>> incoming;  // (source, entry)
        for (const CFunctionLink& link : m_model.Links())
            if (link.target == number && link.source != number) incoming.emplace_back(link.source, link.entry);
        for (auto [sourceNumber, entry] : incoming)
            if (CFunction* source = FindNode(sourceNumber)) {
                ResetEntry(*source, entry, true);
                m_model.UpdateNodeLinks(*source);
                UpdateAnchors(*source, m_metrics);
            }
        std::erase_if(m_model.Links(),
                      [&](const CFunctionLink& l) { return l.source == number || l.target == number; });
        // Sent while the node is still in the model, so the host can look it up during the call.
        Notify([&](IEditorHost& h) { h.NodeDeleted(number); });
        // Must come before the erase, which frees the node and would leave m_contextNode dangling.
        if (m_contextNode == node) m_contextNode = nullptr;
        std::erase_if(m_model.Nodes(), [&](const std::unique_ptr<CFunction>& n) { return n->m_number == number; });
        std::erase(m_selection, number);
    }
    m_selection.clear();
    m_hot = false;
    // The erased links have shifted the list, so an index kept from before could name a different
    // link.
    m_hotLink = -1;
    RouteAllLinks();
    RedrawCanvas(2);
    Invalidate();
}

// Runs the node's property sheet through the host. The host gets a reference to the live node, so
// the node must not be deleted while the sheet is open. captionKey replaces the usual caption
// lookup when it is not null.
void CEditorWnd::OpenProperties(int number, bool fromMenu, const char* (*captionKey)(int kind)) {
    CFunction* node = FindNode(number);
    if (!node) return;
    const NodePageContext context = MakeNodePageContext(m_model, *node);
    const std::string caption =
        schema::FormatTranslatedText((captionKey ? captionKey : &SheetCaptionKey)(node->m_kind), {number});
    // Stays false unless the host's sheet reports success, and the links and the picture are then
    // left as they were.
    bool ok = false;
    Notify([&](IEditorHost& h) { ok = h.RunNodeSheet(*node, caption, context.used, context.outsideElsewhere); });
    if (ok) {
        m_model.UpdateNodeLinks(*node);
        UpdateAnchors(*node, m_metrics);
        RouteAllLinks();
        RedrawCanvas(2);
        Invalidate();
    }
    // Sent whether the sheet was accepted or cancelled, so it pairs with each sheet run.
    Notify([&](IEditorHost& h) { h.NodeSheetClosed(number); });
    // Opening the menu on a node filled the clipboard; that copy is dropped here so that it is not
    // offered for pasting later.
    if (fromMenu) {
        m_contextNode = nullptr;
        m_clipboard.clear();
    }
}

// Encodes the copies through a temporary model, so the bytes have the same table format as the
// flow itself: the four magic bytes, then kTableSize bytes, then kOutsideTableSize bytes. Returns
// an empty string for an empty clipboard or a failed encoding.
std::string CEditorWnd::ClipboardBytes() const {
    if (m_clipboard.empty()) return {};
    CCustomServiceEditor copies;
    // Cloned because the temporary model owns its nodes, and the clipboard has to keep its own for
    // the next paste.
    for (const auto& copy : m_clipboard) copies.Nodes().push_back(copy->Clone());
    std::vector<unsigned char> table(kTableSize, 0xFF), outside(kOutsideTableSize, 0xFF);
    if (!copies.EncodeCustomServices(table, outside).ok()) return {};
    std::string bytes(kClipboardMagic, sizeof kClipboardMagic);
    bytes.append(reinterpret_cast<const char*>(table.data()), table.size());
    bytes.append(reinterpret_cast<const char*>(outside.data()), outside.size());
    return bytes;
}

bool CEditorWnd::LoadClipboard(const std::string& bytes) {
    // The exact length is tested first, so the comparison and the two slices below cannot read
    // past the end of the bytes.
    if (bytes.size() != sizeof kClipboardMagic + kTableSize + kOutsideTableSize ||
        std::memcmp(bytes.data(), kClipboardMagic, sizeof kClipboardMagic) != 0)
        return false;
    std::vector<unsigned char> table(bytes.begin() + sizeof kClipboardMagic,
                                     bytes.begin() + sizeof kClipboardMagic + kTableSize);
    std::vector<unsigned char> outside(bytes.begin() + sizeof kClipboardMagic + kTableSize, bytes.end());
    CCustomServiceEditor copies;
    // Any refusal up to here leaves the present clipboard and menu selection unchanged.
    if (!copies.DecodeCustomServices(table, outside) || copies.Nodes().empty()) return false;
    std::vector<std::unique_ptr<CFunction>> loaded;
    for (auto& node : copies.Nodes()) {
        // Positions come from outside: keep them on the canvas.
        node->m_box.left = std::clamp(node->m_box.left, 0, kWidth - 1);
        node->m_box.top = std::clamp(node->m_box.top, 0, kHeight - 1);
        // The box is reduced to its corner; PasteNodes works out the real size with LayoutNode
        // before it looks for a place.
        node->m_box.right = node->m_box.left;
        node->m_box.bottom = node->m_box.top;
        UnlinkCopy(*node);
        loaded.push_back(std::move(node));
    }
    // Replaced only now that all nodes are ready. m_menuSelection then takes their numbers, one
    // for each copy, in the same order.
    m_clipboard = std::move(loaded);
    m_menuSelection.clear();
    for (const auto& node : m_clipboard) m_menuSelection.push_back(node->m_number);
    m_pasteFlag = true;
    return true;
}

}  // namespace customservice
