// The custom-service editor's model without a window: the nodes and links of
// the call flow, decoded from the unit's custom-service table (18,800 bytes)
// and outside-number table (2,048 bytes) and encoded back into them.
//
// The outside-number table is kept consistent: every transfer to an outside
// number owns one entry; an entry that no slot references is freed when the
// tables are decoded and when the operation that held it changes or its
// service goes; an unchanged number keeps its entry across encodings.
//
// Encoding either writes both tables or leaves both as they were: when the
// outside-number table is full, or when an operation that goes to another
// custom service does not name one from 1 to 100, nothing changes and the
// result says why (with its message).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "console/editors/services/custom_service_drawing.h"
#include "console/editors/services/custom_service_nodes.h"

namespace customservice {

enum class EncodeStatus {
    kOk,
    kOutsideTableFull,  // no free outside-number entry for a new transfer
    kBadServiceNumber,  // a "go to custom service" parameter is not 1-100
    kBadOutsideNumber,  // an outside number with a symbol it cannot hold
    kBadTables,         // a table of the wrong size was given
};

struct EncodeResult {
    EncodeStatus status = EncodeStatus::kOk;
    int service = 0;        // the node concerned (kBadServiceNumber, kBadOutsideNumber)
    std::string parameter;  // its parameter text
    bool changed = false;   // either table differs from before (kOk)

    bool ok() const { return status == EncodeStatus::kOk; }
    // The translated message for a failure (empty on success).
    std::string Message() const;
};

class CCustomServiceEditor {
public:
    using NodeList = std::vector<std::unique_ptr<CFunction>>;
    // Lays out a link's path from start to end, keeping the links of one box
    // apart by the lane; fills the first eight points.
    using LinkRouter = std::function<void(Point start, Point end, int lane, std::array<Point, kLinkPoints>& path)>;
    // A free place for a box (grown by 10 on every side), ignoring the node of
    // the given number; an empty rectangle when the box may stay.
    using FreePlaceFinder = std::function<Rect(const Rect& grown, int ignoreNumber)>;

    // metrics: the canvas text extents (null: boxes are not sized and anchors
    // not set, for a model used without a canvas).
    explicit CCustomServiceEditor(const INodeTextMetrics* metrics = nullptr);

    // The outside-number table may change (unreferenced entries are freed).
    // False only for tables of the wrong size.
    bool DecodeCustomServices(std::span<unsigned char> table, std::span<unsigned char> outside);
    // Leaves the nodes unchanged.
    EncodeResult EncodeCustomServices(std::span<unsigned char> table, std::span<unsigned char> outside);

    static std::string GetOperationText(unsigned char code) { return cstext::OperationText(code); }
    static unsigned char GetOperationCode(const std::string& text) { return cstext::OperationCode(text); }
    // The first entry whose 16 bytes are all 0xFF, or -1.
    static int FindFreeOutsideSlot(const unsigned char* outside);
    // Frees every used entry that no code-14 slot of a used record names;
    // returns how many were freed.
    int PurgeOrphanOutsideNumbers(const unsigned char* table, unsigned char* outside);
    // Shown entries of all nodes but `number` whose operation is the outside text.
    int CountOutsideTransfers(int number) const;

    // Keeps the link list in step with one node and sizes its box.
    void UpdateNodeLinks(CFunction& node);
    // Recomputes the path of every link.
    void UpdateLinkPaths();

    NodeList& Nodes() { return m_nodes; }
    const NodeList& Nodes() const { return m_nodes; }
    std::vector<CFunctionLink>& Links() { return m_links; }
    CFunction* FindNode(int number) const;

    void SetLinkRouter(LinkRouter router) { m_router = std::move(router); }
    void SetFreePlaceFinder(FreePlaceFinder finder) { m_freePlace = std::move(finder); }
    // Called when an encoding changed either table (the document then marks
    // the custom services changed).
    void SetModifiedHandler(std::function<void()> handler) { m_onModified = std::move(handler); }
    // Called for every decoded node (its kind and number).
    void SetNodeAddedHandler(std::function<void(int kind, int number)> handler) { m_onNodeAdded = std::move(handler); }
    // Diagnostics: freed orphan entries while decoding.
    void SetTraceHandler(std::function<void(const std::string&)> handler) { m_trace = std::move(handler); }
    // When set, called after each successful encoding with the number of used
    // outside-number entries.
    void SetOutsideCountReporter(std::function<void(int)> reporter) { m_reportOutsideCount = std::move(reporter); }

private:
    void DecodeNode(CFunction& node, const unsigned char* record, const unsigned char* outside) const;
    std::vector<std::pair<int, int>> ReleaseOutsideNumbers(const unsigned char* table, unsigned char* outside) const;
    EncodeStatus EncodeNode(const CFunction& node, unsigned char* record, unsigned char* outside,
                            const std::vector<std::pair<int, int>>& kept, std::vector<bool>& claimed,
                            EncodeResult& result) const;

    const INodeTextMetrics* m_metrics;
    NodeList m_nodes;
    std::vector<CFunctionLink> m_links;
    LinkRouter m_router;
    FreePlaceFinder m_freePlace;
    std::function<void()> m_onModified;
    std::function<void(int, int)> m_onNodeAdded;
    std::function<void(const std::string&)> m_trace;
    std::function<void(int)> m_reportOutsideCount;
};

// Month and day of a date text "D Mon" (English month abbreviations, any
// year: 29 February is a date); false when it is not one.
bool ParseDayMonth(const std::string& text, int& day, int& month);
std::string FormatDayMonth(int day, int month);  // empty when not a date
bool ParseHourMinute(const std::string& text, int& hour, int& minute);

}  // namespace customservice
