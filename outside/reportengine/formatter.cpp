// Formatting: records into groups, sections into bands of positioned items,
// bands onto pages; and the views (whole report, group, detail record,
// subreport) with their search, hit test and drill-down.
#include "outside/reportengine/formatter.h"

#include "outside/reportengine/data.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPaintDevice>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace reng::detail {

namespace {

// ---------------------------------------------------------------------------
// Records and groups

struct GroupInstance {
    // Index of this group in Dataset::groups. Drill targets, the group tree and the map of group
    // pages all refer to a group by this number.
    int id = 0;
    int level = 0;
    // A half-open range of record indexes: begin 4 and end 7 hold the records 4, 5 and 6.
    // BuildLevel makes no empty group, so end - 1 is a valid last record.
    size_t begin = 0, end = 0;
    std::string title;
    // Ids of the groups one level deeper, in record order; empty at the innermost level.
    std::vector<int> children;
};

// Declared ahead because BuildLevel titles the groups with it, while its definition needs the
// format helpers further down.
std::string FormatValue(ReportState& st, const Value& value, const DisplayFormat& format);

// The records of one report with their grouping laid over them as index ranges, so no group holds
// copies of rows. Both st and rows must be set before Build, and a later change to rows makes the
// ranges stale until Build runs again.
struct Dataset {
    ReportState* st = nullptr;
    std::vector<Row> rows;
    std::vector<GroupInstance> groups;  // id = index
    std::vector<int> top;               // the groups of level 1

    // Clearing first matters: a group's id is its position in the vector, and leftovers of an
    // earlier build would shift the numbers.
    void Build() {
        groups.clear();
        top = BuildLevel(1, 0, rows.size());
    }

    // Cuts [begin, end) into runs of equal values in the level's field, then cuts each run again
    // for the next level. Only neighbours are compared, so the rows must arrive ordered by the
    // group fields: the values A, A, B, A give three groups, not two. Going past the deepest
    // level, or getting an empty range, returns no ids.
    std::vector<int> BuildLevel(int level, size_t begin, size_t end) {
        std::vector<int> ids;
        if (level > static_cast<int>(st->groups.size())) return ids;
        const GroupDef& def = st->groups[static_cast<size_t>(level - 1)];
        const size_t column = static_cast<size_t>(def.field.column);
        size_t start = begin;
        while (start < end) {
            size_t stop = start + 1;
            while (stop < end && CompareValues(rows[stop][column], rows[start][column]) == 0) ++stop;
            GroupInstance g;
            g.id = static_cast<int>(groups.size());
            g.level = level;
            g.begin = start;
            g.end = stop;
            g.title = FormatValue(*st, rows[start][column], DisplayFormat{});
            // Pushed before the recursion, so a parent's id is lower than its children's: the
            // vector lists the groups from the outside in, in record order.
            groups.push_back(g);
            ids.push_back(g.id);
            std::vector<int> children = BuildLevel(level + 1, start, stop);
            // Looked up again by id rather than through a kept reference: the recursion pushes
            // into the same vector and may have moved its elements.
            groups[static_cast<size_t>(g.id)].children = std::move(children);
            start = stop;
        }
        return ids;
    }

    // The group of that level holding the record, or nullptr.
    const GroupInstance* GroupAt(int level, long record) const {
        // Minus one stands for "no record" throughout, as for the header of an empty report. It
        // must be caught before the casts to size_t, which would turn it into a huge index.
        if (record < 0) return nullptr;
        const std::vector<int>* list = &top;
        const GroupInstance* found = nullptr;
        // Walks down one level at a time, searching just the children of the group found above.
        // Level 0 runs no step and gives nullptr.
        for (int l = 1; l <= level; ++l) {
            found = nullptr;
            for (int id : *list) {
                const GroupInstance& g = groups[static_cast<size_t>(id)];
                if (static_cast<size_t>(record) >= g.begin && static_cast<size_t>(record) < g.end) {
                    found = &g;
                    break;
                }
            }
            if (!found) return nullptr;
            list = &found->children;
        }
        return found;
    }
};

// What every view of one formatting shares: the time of printing and the
// subreports' records, read once.
struct RunShared {
    // Taken once per run, so that the pages and the drill-down views opened from them show the
    // same printing time.
    QDateTime now = QDateTime::currentDateTime();
    // Unfiltered records by lower-cased subreport name. SubreportData fills an entry on first need
    // and picks the linked rows from it for later main records.
    std::map<std::string, std::shared_ptr<std::vector<Row>>> subreportRows;
};

// ---------------------------------------------------------------------------
// Display formats

bool BoolParameter(ReportState& st, const std::string& name) {
    // An unnamed parameter and a value that does not convert to a boolean both count as false.
    if (name.empty()) return false;
    auto b = ParameterValue(st, name).ToBool();
    return b && *b;
}

// Renders the digits first, then repairs the sign, groups the thousands and adds prefix and
// suffix. Negative decimals mean "as many as needed": whole numbers show none, others up to six
// with trailing zeros dropped, so 2.5 gives "2.5" and not "2.500000".
std::string FormatNumber(double value, const DisplayFormat& f) {
    // Tests the value before rounding: 0.001 with two decimals is not hidden and shows as "0.00".
    // The blank result carries neither prefix nor suffix.
    if (f.hideZero && value == 0) return {};
    char buffer[400];  // the largest double with 15 decimals fits
    if (f.decimals >= 0) {
        std::snprintf(buffer, sizeof buffer, "%.*f", f.decimals, value);
    } else if (value == std::floor(value) && std::fabs(value) < 1e15) {
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.6f", value);
        std::string s = buffer;
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
        std::snprintf(buffer, sizeof buffer, "%s", s.c_str());
    }
    std::string text = buffer;
    // A negative value that rounds to zero shows as zero.
    if (!text.empty() && text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    if (f.thousands) {
        const bool negative = !text.empty() && text[0] == '-';
        const size_t digitsBegin = negative ? 1 : 0;
        size_t point = text.find('.');
        if (point == std::string::npos) point = text.size();
        // Works from the decimal point to the left, so an insertion does not move the positions
        // still to come. For "1234567.5" the point is at 7: a comma goes in at 4, then at 1,
        // giving "1,234,567.5". With a sign the digits begin at 1, which keeps "-123" from
        // becoming "-,123".
        for (size_t i = point; i > digitsBegin + 3; i -= 3) text.insert(i - 3, ",");
    }
    return f.prefix + text + f.suffix;
}

// Builds date and time separately and joins what is there. For 5 March 2024 at 14:05, a short date
// and short time give "03/05/2024 2:05 PM", or "05/03/2024 14:05" when both parameters are true.
std::string FormatDate(ReportState& st, const QDateTime& value, const DisplayFormat& f) {
    // Month names and AM/PM come from a fixed locale, so the output does not depend on the
    // machine's language settings.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    const bool dayFirst = BoolParameter(st, f.dayMonthParameter);
    const bool fullTime = BoolParameter(st, f.fullTimeParameter);
    QString date, time;
    std::string dateStyle = f.date;
    // A format that names neither part would print nothing for a date, so it falls back to the
    // short date.
    if (dateStyle == "none" && f.time == "none") dateStyle = "short";
    if (dateStyle == "short")
        date = value.date().toString(dayFirst ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("MM/dd/yyyy"));
    else if (dateStyle == "long")
        date =
            english.toString(value.date(), dayFirst ? QStringLiteral("d MMMM yyyy") : QStringLiteral("MMMM d, yyyy"));
    if (f.time != "none") {
        const bool seconds = f.time == "long";
        if (fullTime)
            time = value.time().toString(seconds ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
        else
            time = english.toString(value.time(), seconds ? QStringLiteral("h:mm:ss AP") : QStringLiteral("h:mm AP"));
    }
    // With one part missing the other stands alone, without the joining space.
    if (date.isEmpty()) return time.toStdString();
    if (time.isEmpty()) return date.toStdString();
    return (date + QLatin1Char(' ') + time).toStdString();
}

// Whether the value shows as the text of a parameter or as empty, rather than
// as itself.
bool ShownAsValueText(const Value& value, const DisplayFormat& format) {
    // Must agree with FormatValue on when a value is replaced: BuildRecords uses this answer to
    // decide whether the exported value becomes the text or stays a number or date.
    if (format.valueTexts.empty()) return false;
    // When unlisted values are hidden, the shown text is either a parameter's or blank, so it
    // replaces the value in both cases.
    if (!format.showUnlisted) return true;
    const auto number = value.ToInteger();
    return number && format.valueTexts.count(*number) != 0;
}

// The text of a value under a format. Value texts are tried before the type, since they replace a
// number altogether. With 1 mapped to a parameter, 1 shows that parameter's text, while 2 shows as
// "2" or as nothing, depending on showUnlisted.
std::string FormatValue(ReportState& st, const Value& value, const DisplayFormat& format) {
    if (value.IsEmpty()) return {};
    if (!format.valueTexts.empty()) {
        const auto number = value.ToInteger();
        const auto it = number ? format.valueTexts.find(*number) : format.valueTexts.end();
        if (it != format.valueTexts.end()) return ParameterValue(st, it->second).ToText();
        if (!format.showUnlisted) return std::string();
    }
    // Booleans are handled before numbers, so they keep their own text whatever number format the
    // field carries.
    if (value.IsBool()) return value.ToText();
    if (value.IsNumber()) return FormatNumber(*value.ToNumber(), format);
    if (value.IsDate()) return FormatDate(st, *value.ToDate(), format);
    return value.ToText();
}

// The point size at which every line of a label fits its box's width (page
// units are points: the font is measured as on a 72 dpi device); the size
// itself when it fits, never below half of it. Without a GUI application
// there are no fonts to measure and the size stays.
double FittedPointSize(const Font& font, const std::string& text, double width) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || text.empty() || !(width > 0))
        return font.pointSize;
    // A one-pixel image that serves just as a measuring device. It is made on first use and kept
    // for the life of the process, and must not be created before the application check above. 72
    // dots per inch are 72 / 0.0254, about 2835 per metre.
    static QImage* device = [] {
        auto* image = new QImage(1, 1, QImage::Format_ARGB32);
        image->setDotsPerMeterX(2835);  // 72 dpi
        image->setDotsPerMeterY(2835);
        return image;
    }();
    QFont measured(QString::fromStdString(font.family));
    measured.setPointSizeF(font.pointSize);
    measured.setBold(font.bold);
    measured.setItalic(font.italic);
    const QFontMetricsF metrics(measured, device);
    // Each line is measured by itself and the widest one decides, since the whole text is drawn in
    // one size.
    double widest = 0;
    for (const QString& line : QString::fromStdString(text).split('\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    if (widest <= width) return font.pointSize;
    // Sizes do not scale the width exactly (hinting): smaller until it fits.
    double size = font.pointSize * width / widest;
    // A 10 point label 120 wide in a box of 100 starts at 8.33 and loses 2 percent a step until it
    // fits. One 300 wide would start at 3.33, below half, so the loop does not run and the result
    // is 5. The step limit bounds the work, so the returned size may still be slightly too wide.
    for (int step = 0; step < 20 && size > font.pointSize / 2; ++step) {
        measured.setPointSizeF(size);
        const QFontMetricsF smaller(measured, device);
        widest = 0;
        for (const QString& line : QString::fromStdString(text).split('\n'))
            widest = std::max(widest, smaller.horizontalAdvance(line));
        if (widest <= width) break;
        size *= 0.98;
    }
    // A step may have gone just under the lower bound; this brings the size back to it.
    return std::max(font.pointSize / 2, size);
}

// Turns "\r\n" and a lone "\r" into "\n", the break on which FittedPointSize splits and at which
// the painter starts a new line. "a\r\nb\rc" becomes "a\nb\nc".
std::string LineBreaks(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Bands

struct PendingField {
    // Index into the band's items while the band is being composed. Paginator::Put adds the number
    // of items already on the page, after which it is an index into the page's items.
    size_t item = 0;
    SpecialField special = SpecialField::PageNumber;
    DisplayFormat format;
};

// One horizontal strip of output: a section (or a part of one around a
// subreport), placed on a page as a whole.
struct Band {
    // The space the band takes in the flow. It comes from the section's definition and not from
    // the items, which may reach beyond it.
    double height = 0;
    // Horizontal positions count from the left margin; Paginator::Put adds the margins and the
    // band's place on the page.
    std::vector<RenderedItem> items;  // y from the band's top
    std::vector<PendingField> pending;
    // Acted on after the band has been put: the page is closed and the next band opens a new one.
    bool newPageAfter = false;
    bool reportHeader = false;  // comes before the first page's page header
    long record = -1;           // the main report's record, for page headers and footers
    bool details = false;       // a record's band of the main report
    bool groupFooter = false;   // a group footer's band of the main report
};

using BandSink = std::function<void(Band&&)>;

// The fixed flag wins over the parameter. A parameter that is missing or not a boolean reads as
// false, so with suppressIfNot it suppresses the section.
bool SectionSuppressed(ReportState& st, const SectionDef& s) {
    if (s.suppressed) return true;
    if (s.suppressIfParameter.empty()) return false;
    const bool value = BoolParameter(st, s.suppressIfParameter);
    return s.suppressIfNot ? !value : value;
}

// Turns areas and sections into bands and hands them to the sink in reading order, knowing nothing
// about pages except for the page header and footer, which the paginator asks it for. The report
// state, the data and the shared run are held by reference and must outlive it. SetScope has to be
// called before output or evaluation, as the initial scope is empty and summaries would cover no
// records.
class Composer {
public:
    Composer(ReportState& st, const Dataset& data, RunShared& shared, BandSink sink)
        : m_st(st), m_data(data), m_shared(shared), m_sink(std::move(sink)) {}

    // Inline use inside another report's band flow: no drill targets, the
    // outer record for page headers, shifted right.
    void SetInline(long outerRecord, double xOffset) {
        m_inline = true;
        m_outerRecord = outerRecord;
        m_xOffset = xOffset;
    }
    // The hook runs before a group's header is composed. An inner composer for an in-place
    // subreport gets none, so the ids of its groups do not mix with those of the main report.
    void SetGroupStartHook(std::function<void(int)> hook) { m_groupStart = std::move(hook); }
    // Shows a subreport in place: (subreport object, main record, left edge).
    using SubreportEmitter = std::function<void(const ObjectDef&, long, double)>;
    void SetSubreportEmitter(SubreportEmitter emitter) { m_subreportEmitter = std::move(emitter); }
    // Limits totals, record numbers and charts to [begin, end): the whole data for a report, the
    // group's records for a group view, one record for a detail view.
    void SetScope(size_t begin, size_t end) {
        m_scopeBegin = begin;
        m_scopeEnd = end;
    }

    // The header is evaluated on the first record and the footer on the last. Without records both
    // get -1: they are still composed, with record fields empty and labels intact.
    void EmitReport() {
        const long first = m_scopeBegin < m_scopeEnd ? static_cast<long>(m_scopeBegin) : -1;
        const long last = m_scopeBegin < m_scopeEnd ? static_cast<long>(m_scopeEnd - 1) : -1;
        EmitArea(AreaKind::ReportHeader, 0, first, nullptr);
        EmitBody(m_data.top, 1, m_scopeBegin, m_scopeEnd);
        EmitArea(AreaKind::ReportFooter, 0, last, nullptr);
    }

    // The hook comes first so that the paginator can place what belongs to the group before and
    // note this id for the next band. The footer is evaluated on the group's last record, so its
    // fields show the values at the end of the group.
    void EmitGroup(const GroupInstance& g) {
        if (m_groupStart) m_groupStart(g.id);
        EmitArea(AreaKind::GroupHeader, g.level, static_cast<long>(g.begin), &g);
        EmitBody(g.children, g.level + 1, g.begin, g.end);
        EmitArea(AreaKind::GroupFooter, g.level, static_cast<long>(g.end) - 1, &g);
    }

    void EmitDetail(long record) { EmitArea(AreaKind::Details, 0, record, nullptr); }

    // The page header or footer as one band (no subreports stand there).
    Band PageBand(AreaKind kind, long record) {
        // The sections are stacked into one band: band.height is the offset of the current section
        // until the section's own height is added. An area that does not exist gives a band of
        // height 0, which still carries the record.
        Band band;
        band.record = record;
        Area* area = FindArea(kind, 0);
        if (!area) return band;
        for (auto& section : ReportState::Sections(*area)) {
            const SectionDef& sd = ReportState::Def(*section);
            if (SectionSuppressed(m_st, sd)) continue;
            for (auto& object : ReportState::Objects(*section))
                AddObject(band, ReportState::Def(*object), band.height, kind, 0, record, nullptr);
            band.height += sd.height;
        }
        return band;
    }

    // Must count the same sections as PageBand. The paginator reserves this height for the body's
    // limits and the footer's position, and a difference would make the page header or footer
    // overlap the body.
    double PageAreaHeight(AreaKind kind) {
        double height = 0;
        if (Area* area = FindArea(kind, 0))
            for (auto& section : ReportState::Sections(*area)) {
                const SectionDef& sd = ReportState::Def(*section);
                if (!SectionSuppressed(m_st, sd)) height += sd.height;
            }
        return height;
    }

    Value Evaluate(const FieldRef& ref, long record) { return Eval(ref, record); }

    // A field object's value: its own, or with "percentOf" its share of
    // that value in percent, to the decimals it is shown with (empty when
    // either is not a number or the whole is 0).
    Value ObjectValue(const ObjectDef& od, long record) {
        Value v = Eval(od.ref, record);
        if (od.percentOf.kind == RefKind::None) return v;
        const auto part = v.ToNumber();
        const auto whole = Eval(od.percentOf, record).ToNumber();
        // Returns empty instead of dividing by zero, so the field stays blank rather than showing
        // 0 or infinity.
        if (!part || !whole || *whole == 0) return {};
        double share = 100.0 * *part / *whole;
        // Kept as shown, so that the exported records hold the page's figure.
        if (od.format.decimals >= 0) {
            // One of three with one decimal: 33.333 times 10 rounds to 333, which gives 33.3. With
            // negative decimals the share stays unrounded.
            const double scale = std::pow(10.0, od.format.decimals);
            share = std::round(share * scale) / scale;
        }
        return Value(share);
    }

private:
    // Finds the first area of that kind and level. Areas outside the groups are looked up with
    // level 0, group headers and footers with their level counted from 1.
    Area* FindArea(AreaKind kind, int level) {
        for (auto& a : m_st.areas) {
            const AreaDef& ad = ReportState::Def(*a);
            if (ad.kind == kind && ad.groupLevel == level) return a.get();
        }
        return nullptr;
    }

    void EmitBody(const std::vector<int>& groups, int level, size_t begin, size_t end) {
        // One past the last group level are the records themselves. A report without groups starts
        // here at level 1 and goes straight to its details.
        if (level > static_cast<int>(m_st.groups.size())) {
            for (size_t r = begin; r < end; ++r) EmitDetail(static_cast<long>(r));
            return;
        }
        for (int id : groups) {
            const GroupInstance& g = m_data.groups[static_cast<size_t>(id)];
            // With a scope narrower than the data, groups not wholly inside it are left out.
            if (g.begin >= begin && g.end <= end) EmitGroup(g);
        }
    }

    void EmitArea(AreaKind kind, int level, long record, const GroupInstance* group) {
        Area* area = FindArea(kind, level);
        if (!area) return;
        for (auto& section : ReportState::Sections(*area)) EmitSection(*section, kind, level, record, group);
    }

    void Send(Band&& band) {
        // The one place where an in-place subreport is shifted, after the items have been composed
        // at their own coordinates.
        if (m_xOffset != 0)
            for (RenderedItem& item : band.items) item.rect.translate(m_xOffset, 0);
        // Page headers and footers belong to the main report. The subreport's own record number
        // would index the wrong data there, so the main record around it is given instead.
        if (m_inline) band.record = m_outerRecord;
        m_sink(std::move(band));
    }

    void EmitSection(Section& section, AreaKind kind, int level, long record, const GroupInstance* group) {
        const SectionDef& sd = ReportState::Def(section);
        if (SectionSuppressed(m_st, sd)) return;
        // Blank means empty or an empty text; a zero is not blank. Without a record there is
        // nothing to test and the section is shown. BuildRecords applies the same rule to choose
        // its rows, so the two must change together.
        if (sd.suppressIfBlank.kind == RefKind::Field && record >= 0) {
            const Value v = Eval(sd.suppressIfBlank, record);
            if (v.IsEmpty() || (v.IsText() && std::get<std::string>(v.Raw()).empty())) return;
        }
        // Subreports shown in place split the section: the part above each
        // one, the subreport's own bands, and so on down to the section's end.
        std::vector<const ObjectDef*> subs;
        for (auto& object : ReportState::Objects(section)) {
            const ObjectDef& od = ReportState::Def(*object);
            if (od.kind == ObjectKind::Subreport && !od.suppressed && !od.drill) subs.push_back(&od);
        }
        // Stable, so that subreports at the same height keep the order of their definition.
        std::stable_sort(subs.begin(), subs.end(),
                         [](const ObjectDef* a, const ObjectDef* b) { return a->rect.top() < b->rect.top(); });
        double start = 0;
        // For n subreports this makes n + 1 parts. A section 100 high with a subreport from 40 to
        // 60 gives a band of height 40, the subreport's bands, and a band for 60 to 100 in which
        // an object at 70 lies at 10. The 20 points of the placeholder are not output; the
        // subreport's real height takes their place.
        for (size_t k = 0; k <= subs.size(); ++k) {
            // The max keeps the height from going negative when subreports overlap or reach beyond
            // the section's end.
            const double end = k < subs.size() ? std::max(start, subs[k]->rect.top()) : std::max(start, sd.height);
            Band band;
            band.record = record;
            band.height = end - start;
            for (auto& object : ReportState::Objects(section)) {
                const ObjectDef& od = ReportState::Def(*object);
                // The placeholder itself is not drawn; the comparison is by address, as the
                // pointers refer to the definitions.
                if (std::find(subs.begin(), subs.end(), &od) != subs.end()) continue;
                // An object belongs below a subreport only when it begins at or under its bottom
                // edge. One beside the subreport stays in the part above and is drawn next to it.
                size_t segment = 0;
                for (const ObjectDef* s : subs)
                    if (s->rect.bottom() <= od.rect.top()) ++segment;
                if (segment == k) AddObject(band, od, -start, kind, level, record, group);
            }
            const bool last = k == subs.size();
            // A page break after the last record or group would leave the
            // report footer alone on a page: it is not made.
            const bool lastInScope = (kind == AreaKind::Details || kind == AreaKind::GroupFooter) &&
                                     record + 1 == static_cast<long>(m_scopeEnd);
            // The break waits for the section's last part, otherwise it would separate the section
            // from its own subreports.
            band.newPageAfter = last && sd.newPageAfter && !lastInScope;
            // The three flags are for bands of the main report. An in-place subreport's bands
            // leave them false, so the paginator treats them as plain bands.
            band.reportHeader = kind == AreaKind::ReportHeader && !m_inline;
            band.details = kind == AreaKind::Details && !m_inline;
            band.groupFooter = kind == AreaKind::GroupFooter && !m_inline;
            // A part with no height and no items is dropped, unless it has a page break to
            // deliver.
            if (band.height > 0 || !band.items.empty() || band.newPageAfter) Send(std::move(band));
            if (!last) {
                EmitSubreport(*subs[k], record);
                // Continues under the placeholder, but not above the end of the last part when
                // placeholders overlap.
                start = std::max(end, subs[k]->rect.bottom());
            }
        }
    }

    void EmitSubreport(const ObjectDef& od, long record) {
        // One level of nesting: a subreport already shown in place does not show further ones
        // inside itself.
        if (m_inline || !m_subreportEmitter) return;
        m_subreportEmitter(od, record, m_xOffset + od.rect.left());
    }

    // Adds one object to the band, moved by dy from its section's coordinates to the band's. The
    // group is given for group headers and footers and makes their texts and fields drill into
    // that group.
    void AddObject(Band& band, const ObjectDef& od, double dy, AreaKind kind, int level, long record,
                   const GroupInstance* group) {
        if (od.suppressed) return;
        // Tests the scope and not the whole data, so a message such as "no records" goes by what
        // this view covers.
        if (od.onlyWithoutRecords && m_scopeEnd > m_scopeBegin) return;
        RenderedItem item;
        item.rect = od.rect.translated(0, dy);
        item.area = kind;
        item.groupLevel = level;
        item.objectName = od.name;
        item.color = od.color;
        item.font = od.font;
        item.font.pointSize = od.font.pointSize * od.sizeFactor;
        item.alignment = od.alignment;
        // Views are drilled by ids and record numbers of the main data. Items of an in-place
        // subreport get no target, because their numbers would be looked up in the wrong dataset.
        if (!m_inline) {
            if (group && (od.kind == ObjectKind::Text || od.kind == ObjectKind::Field))
                item.drill = DrillTarget{DrillKind::Group, group->id, -1, {}, group->title};
            else if (od.drill && kind == AreaKind::Details && record >= 0)
                item.drill = DrillTarget{DrillKind::Detail, 0, static_cast<int>(record), {}, "Detail"};
        }
        switch (od.kind) {
            case ObjectKind::Text:
                item.kind = ItemKind::Text;
                item.text = LineBreaks(od.text);
                // A label wider than its box is drawn smaller, so that it is read whole.
                item.font.pointSize = FittedPointSize(item.font, item.text, item.rect.width());
                band.items.push_back(std::move(item));
                break;
            case ObjectKind::Field:
                item.kind = ItemKind::Text;
                if (od.ref.kind == RefKind::Special &&
                    (od.ref.special == SpecialField::PageNumber || od.ref.special == SpecialField::PageNofM ||
                     od.ref.special == SpecialField::TotalPages)) {
                    // The index is taken before the item is pushed, so it is the place the item is
                    // about to get. Its text stays empty until the paginator knows the page
                    // number.
                    band.pending.push_back(PendingField{band.items.size(), od.ref.special, od.format});
                } else {
                    item.text = LineBreaks(FieldText(od, record));
                }
                band.items.push_back(std::move(item));
                break;
            case ObjectKind::Line:
                item.kind = ItemKind::Line;
                item.lineWidth = od.lineWidth;
                band.items.push_back(std::move(item));
                break;
            case ObjectKind::Box:
                item.kind = ItemKind::Box;
                item.lineWidth = od.lineWidth;
                item.fill = od.fill;
                band.items.push_back(std::move(item));
                break;
            case ObjectKind::Chart:
                AddChart(band, od, dy, kind, level, record);
                break;
            case ObjectKind::Subreport:
                // Shown on demand: a link that drills into the subreport.
                item.kind = ItemKind::Text;
                item.text = od.subreport;
                item.font.underline = true;
                item.color = 0xFF0000C0;
                if (!m_inline)
                    item.drill =
                        DrillTarget{DrillKind::Subreport, 0, static_cast<int>(record), od.subreport, od.subreport};
                band.items.push_back(std::move(item));
                break;
        }
    }

    // The text of a field that is known while composing. The printing date and time come from the
    // same moment, so each case switches the other part off and makes sure its own is on;
    // otherwise a field with an unset style would print nothing or the wrong half.
    std::string FieldText(const ObjectDef& od, long record) {
        const FieldRef& ref = od.ref;
        if (ref.kind == RefKind::Special) {
            switch (ref.special) {
                case SpecialField::PrintDate: {
                    DisplayFormat f = od.format;
                    f.time = "none";
                    if (f.date == "none") f.date = "short";
                    return FormatDate(m_st, m_shared.now, f);
                }
                case SpecialField::PrintTime: {
                    DisplayFormat f = od.format;
                    f.date = "none";
                    if (f.time == "none") f.time = "short";
                    return FormatDate(m_st, m_shared.now, f);
                }
                default:
                    break;
            }
        }
        return FormatValue(m_st, ObjectValue(od, record), od.format);
    }

    // The value of a reference for one record. Missing records, missing groups and special fields
    // without a value here, page numbers among them, give an empty value rather than an error, so
    // headers of an empty report can be composed.
    Value Eval(const FieldRef& ref, long record) {
        switch (ref.kind) {
            case RefKind::None:
                return {};
            case RefKind::Field:
                // Guards the two row accesses below. The column number is not checked; it must
                // have been resolved against this dataset's columns.
                if (record < 0 || static_cast<size_t>(record) >= m_data.rows.size()) return {};
                if (!ref.addedColumns.empty() || !ref.subtractedColumns.empty())
                    return AddedFields(ref, m_data.rows[static_cast<size_t>(record)]);
                return m_data.rows[static_cast<size_t>(record)][static_cast<size_t>(ref.column)];
            case RefKind::Parameter:
                return ParameterValue(m_st, ref.field);
            case RefKind::Summary:
                return Summary(ref, record);
            case RefKind::Special:
                switch (ref.special) {
                    case SpecialField::RecordNumber:
                        // Counts from the start of the scope: in a view of a group that begins at
                        // record 10, record 10 has number 1.
                        return record < 0 ? Value()
                                          : Value(static_cast<long long>(record - static_cast<long>(m_scopeBegin) + 1));
                    case SpecialField::GroupName: {
                        const GroupInstance* g = m_data.GroupAt(ref.summaryLevel, record);
                        return g ? Value(g->title) : Value();
                    }
                    case SpecialField::PrintDate:
                    case SpecialField::PrintTime:
                        return Value(m_shared.now);
                    default:
                        return {};
                }
        }
        return {};
    }

    // The sum of a record's fields, less the ones taken away: empty ones add
    // or take nothing, and the result is empty when all are; a field that is
    // not a number makes it empty.
    static Value AddedFields(const FieldRef& ref, const std::vector<Value>& row) {
        long long intSum = 0;
        // Kept beside the integer sum from the start, so that it is complete at the moment the
        // exact sum has to be given up.
        double sum = 0;
        bool any = false, allIntegers = true;
        std::vector<std::pair<int, bool>> terms{{ref.column, false}};  // a column and whether it is taken away
        for (int c : ref.addedColumns) terms.emplace_back(c, false);
        for (int c : ref.subtractedColumns) terms.emplace_back(c, true);
        for (const auto& [c, takenAway] : terms) {
            const Value& v = row[static_cast<size_t>(c)];
            if (v.IsEmpty() || (v.IsText() && std::get<std::string>(v.Raw()).empty())) continue;
            const auto n = v.ToNumber();
            if (!n) return {};
            any = true;
            sum += takenAway ? -*n : *n;
            // The order of the conditions matters: the integer is read only from integer values,
            // and after a fraction or an overflow the integer sum is not touched again. 5 + 3 - 2
            // stays the integer 6, while 5 + 0.5 becomes the floating value 5.5.
            if (!v.IsInteger() || !allIntegers ||
                (takenAway ? __builtin_sub_overflow(intSum, *v.ToInteger(), &intSum)
                           : __builtin_add_overflow(intSum, *v.ToInteger(), &intSum)))
                allIntegers = false;
        }
        if (!any) return {};
        return allIntegers ? Value(intSum) : Value(sum);
    }

    // Goes over the scope, or over the group of the given level that holds the record, and keeps
    // the result. A footer, a percentage and a group header asking for the same total thus cost
    // one pass. Over no values a sum or count gives 0, while minimum, maximum and average stay
    // empty.
    Value Summary(const FieldRef& ref, long record) {
        size_t begin = m_scopeBegin, end = m_scopeEnd;
        if (ref.summaryLevel > 0) {
            const GroupInstance* g = m_data.GroupAt(ref.summaryLevel, record);
            if (!g) {
                // Without a group the range is empty, not the whole scope, so a total does not
                // show a figure that belongs to no group.
                begin = end = 0;
            } else {
                begin = g->begin;
                end = g->end;
            }
        }
        // Whatever influences the loop has to be part of this key; a new condition left out of it
        // would return another summary's result. The range stands in for level and record, so the
        // records of one group share an entry.
        const auto key = std::make_tuple(ref.column, static_cast<int>(ref.op), begin, end, ref.filterColumn,
                                         ref.filterValue);
        if (auto it = m_summaries.find(key); it != m_summaries.end()) return it->second;
        const size_t column = static_cast<size_t>(ref.column);
        Value result;
        long long count = 0, numbers = 0, intSum = 0;
        double sum = 0;
        bool allIntegers = true;
        Value best;
        for (size_t r = begin; r < end; ++r) {
            const Value& v = m_data.rows[r][column];
            // Empty values and empty texts (stored as NULL in the report
            // database) take no part.
            if (v.IsEmpty() || (v.IsText() && std::get<std::string>(v.Raw()).empty())) continue;
            if (ref.filterColumn >= 0) {
                const auto f = m_data.rows[r][static_cast<size_t>(ref.filterColumn)].ToInteger();
                if (!f || *f != ref.filterValue) continue;
            }
            // Counts the values that are not blank, numbers or not. The average divides by the
            // separate count of numbers: for 10, 20 and a text that is no number, the count is 3
            // and the average 15.
            ++count;
            if (ref.op == SummaryOp::Min || ref.op == SummaryOp::Max) {
                // Minimum and maximum compare values directly, so they also work for dates and
                // texts. Among equals the first one stays.
                const int c = best.IsEmpty() ? 0 : CompareValues(v, best);
                if (best.IsEmpty() || (ref.op == SummaryOp::Min ? c < 0 : c > 0)) best = v;
                continue;
            }
            if (auto n = v.ToNumber()) {
                ++numbers;
                sum += *n;
                // Integers add up exactly until they would overflow.
                if (!v.IsInteger() || !allIntegers || __builtin_add_overflow(intSum, *v.ToInteger(), &intSum))
                    allIntegers = false;
            }
        }
        switch (ref.op) {
            case SummaryOp::Sum:
                result = allIntegers ? Value(intSum) : Value(sum);
                break;
            case SummaryOp::Count:
                result = Value(count);
                break;
            case SummaryOp::Min:
            case SummaryOp::Max:
                result = best;
                break;
            case SummaryOp::Average:
                if (numbers > 0) result = Value(sum / static_cast<double>(numbers));
                break;
        }
        m_summaries.emplace(key, result);
        return result;
    }

    // Works in three stages: builds the bars from one of four sources, turns their values into
    // percentages if asked, and lays them out as line, bar and text items. A chart in a group's
    // header or footer covers that group's records, elsewhere the scope.
    void AddChart(Band& band, const ObjectDef& od, double dy, AreaKind kind, int level, long record) {
        const ChartDef& chart = od.chart;
        size_t begin = m_scopeBegin, end = m_scopeEnd;
        if (level > 0) {
            const GroupInstance* g = m_data.GroupAt(level, record);
            if (!g) return;
            begin = g->begin;
            end = g->end;
        }
        struct Bar {
            std::string label;
            double value = 0;
            std::string valueText;
            std::optional<DrillTarget> drill;
            // For fixed bars the label drawn beside the chart; the horizontal layout takes the
            // bar's height and position from it.
            const ObjectDef* labelObject = nullptr;
        };
        std::vector<Bar> bars;
        // A bar's share of its whole, summed over the bar's records.
        const auto shareOf = [&](Bar& bar, size_t from, size_t to) {
            // Replaces both the value and its text, so the bar's length and its figure describe
            // the same share. A negative value counts as 0. A whole of 0 gives "0.0%", or no
            // figure with blankWithoutWhole.
            if (chart.percentOf.kind == RefKind::None) return;
            double whole = 0;
            for (size_t w = from; w < to; ++w) whole += Eval(chart.percentOf, static_cast<long>(w)).ToNumber().value_or(0);
            bar.value = whole > 0 ? 100.0 * std::max(0.0, bar.value) / whole : 0;
            DisplayFormat shown;
            shown.decimals = 1;
            shown.suffix = "%";
            bar.valueText = whole > 0 || !chart.blankWithoutWhole ? FormatNumber(bar.value, shown) : std::string();
        };
        // Makes one bar from the record r; [r, to) are the records over which its whole is summed.
        // For a group r is its first record, and a summary in chart.value then yields the total of
        // that group.
        const auto add = [&](long r, size_t to, std::optional<DrillTarget> drill) {
            Bar bar;
            const Value v = Eval(chart.value, r);
            bar.value = v.ToNumber().value_or(0);
            bar.valueText = FormatValue(m_st, v, DisplayFormat{});
            bar.label = FormatValue(m_st, Eval(chart.label, r), DisplayFormat{});
            if (!chart.labelPrefix.empty()) {
                const std::string prefix = ParameterValue(m_st, chart.labelPrefix).ToText();
                // The parameter's text goes before the label with a space, and stands alone when
                // the label is blank.
                if (!prefix.empty()) bar.label = bar.label.empty() ? prefix : prefix + " " + bar.label;
            }
            shareOf(bar, static_cast<size_t>(r), to);
            bar.drill = std::move(drill);
            bars.push_back(std::move(bar));
        };
        if (!chart.bars.empty()) {
            // Fixed bars: each its value summed over the chart's records.
            for (const ChartBarDef& def : chart.bars) {
                Bar bar;
                bool any = false;
                for (size_t r = begin; r < end; ++r)
                    if (const auto n = Eval(def.value, static_cast<long>(r)).ToNumber()) {
                        bar.value += *n;
                        any = true;
                    }
                // A sum over no numbers is shown as blank, which keeps "nothing recorded" apart
                // from a real 0.
                bar.valueText = any ? FormatValue(m_st, Value(bar.value), DisplayFormat{}) : std::string();
                bar.labelObject = def.label;
                bar.label = def.label ? LineBreaks(def.label->text) : def.labelObject;
                shareOf(bar, begin, end);
                bars.push_back(std::move(bar));
            }
        } else if (chart.barsBy.kind != RefKind::None) {
            // A bar a value of the field, in the field's order, summing the
            // value over the records that hold it.
            std::vector<std::pair<Value, Bar>> keyed;
            for (size_t r = begin; r < end; ++r) {
                const Value key = Eval(chart.barsBy, static_cast<long>(r));
                auto at = std::find_if(keyed.begin(), keyed.end(),
                                       [&](const auto& k) { return CompareValues(k.first, key) == 0; });
                if (at == keyed.end()) {
                    Bar bar;
                    bar.label = FormatValue(m_st, Eval(chart.label, static_cast<long>(r)), DisplayFormat{});
                    keyed.emplace_back(key, std::move(bar));
                    // Taken anew because adding an element can invalidate the iterators into the
                    // vector.
                    at = keyed.end() - 1;
                }
                at->second.value += Eval(chart.value, static_cast<long>(r)).ToNumber().value_or(0);
            }
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto& a, const auto& b) { return CompareValues(a.first, b.first) < 0; });
            for (auto& [key, bar] : keyed) {
                bar.valueText = FormatNumber(bar.value, DisplayFormat{});
                bars.push_back(std::move(bar));
            }
        } else if (chart.groupLevel == 0) {
            // One bar a record, so a share is measured against that single record.
            for (size_t r = begin; r < end; ++r) add(static_cast<long>(r), r + 1, std::nullopt);
        } else {
            // Groups of the wanted level inside the range, in record order. A click on such a bar
            // opens the group, except within an in-place subreport.
            for (const GroupInstance& g : m_data.groups)
                if (g.level == chart.groupLevel && g.begin >= begin && g.end <= end)
                    add(static_cast<long>(g.begin), g.end,
                        m_inline ? std::nullopt
                                 : std::optional<DrillTarget>(DrillTarget{DrillKind::Chart, g.id, -1, {}, g.title}));
        }
        // Values of 30, 10 and -5 total 40 and show as "75.0%", "25.0%" and "0.0%": negative ones
        // count as 0, both in the total and as bars. If nothing is positive, the bars are all 0.
        if (chart.percent) {
            double total = 0;
            for (const Bar& b : bars) total += std::max(0.0, b.value);
            DisplayFormat shown;
            shown.decimals = 1;
            shown.suffix = "%";
            for (Bar& b : bars) {
                b.value = total > 0 ? 100.0 * std::max(0.0, b.value) / total : 0;
                b.valueText = FormatNumber(b.value, shown);
            }
        }
        const QRectF r = od.rect.translated(0, dy);
        const auto push = [&](RenderedItem item) {
            item.area = kind;
            item.groupLevel = level;
            item.objectName = od.name;
            band.items.push_back(std::move(item));
        };
        Font small = od.font;
        small.pointSize = od.font.pointSize * od.sizeFactor;
        // Starting at 0 means that with no positive value the maximum stays 0; the divisions below
        // are skipped and the bars have no length.
        double max = 0;
        for (const Bar& b : bars) max = std::max(max, b.value);
        if (chart.horizontal) {
            // Each bar on the line of its label, from the chart's left edge;
            // its value after it. A bar is a Bar item that carries its
            // label's text, so the chart reads as a list of named bars.
            const double valueWidth = std::min(r.width() / 3, od.font.pointSize * 5);
            const double room = std::max(0.0, r.width() - valueWidth);
            RenderedItem axis;
            axis.kind = ItemKind::Line;
            axis.rect = QRectF(r.topLeft(), r.bottomLeft());
            push(axis);
            for (const Bar& b : bars) {
                const QRectF line = b.labelObject ? b.labelObject->rect.translated(0, dy) : QRectF(r.left(), r.top(), 0, 0);
                const double width = max > 0 && b.value > 0 ? room * b.value / max : 0;
                RenderedItem bar;
                bar.kind = ItemKind::Bar;
                // Takes the middle 70 percent of the label's line, leaving 15 percent free above
                // and below.
                bar.rect = QRectF(r.left(), line.top() + line.height() * 0.15, width, line.height() * 0.7);
                bar.text = b.label;
                bar.fill = chart.barColor;
                bar.color = chart.barColor;
                push(bar);
                RenderedItem value;
                value.kind = ItemKind::Text;
                value.rect = QRectF(r.left() + width + 2, line.top(), valueWidth, line.height());
                value.text = b.valueText;
                value.font = small;
                push(value);
            }
            return;
        }
        // One label height is kept above the plot for the tallest bar's figure and one below for
        // the names. With a height of 100 and a 10 point font, the plot runs from 16 to 84.
        const double labelHeight = od.font.pointSize * 1.6;
        const QRectF plot(r.left(), r.top() + labelHeight, r.width(), std::max(0.0, r.height() - 2 * labelHeight));
        RenderedItem axis;
        axis.kind = ItemKind::Line;
        axis.rect = QRectF(plot.bottomLeft(), plot.bottomRight());
        push(axis);
        axis.rect = QRectF(plot.topLeft(), plot.bottomLeft());
        push(axis);
        // The axes have been drawn by now, so an empty chart still shows its frame. The return
        // also guards the division by the number of bars.
        if (bars.empty()) return;
        const double slot = plot.width() / static_cast<double>(bars.size());
        for (size_t i = 0; i < bars.size(); ++i) {
            const Bar& b = bars[i];
            const double height = max > 0 && b.value > 0 ? plot.height() * b.value / max : 0;
            const double x = plot.left() + slot * static_cast<double>(i);
            RenderedItem bar;
            bar.kind = ItemKind::Bar;
            bar.rect = QRectF(x + slot * 0.15, plot.bottom() - height, slot * 0.7, height);
            bar.text = b.label;
            bar.fill = chart.barColor;
            bar.color = chart.barColor;
            bar.drill = b.drill;
            push(bar);
            // A bar's name and figure take their slot's width: too wide a
            // text gets a smaller size rather than being cut at the slot's
            // edges ("19.7%" read as "9.7%").
            RenderedItem label;
            label.kind = ItemKind::Text;
            label.rect = QRectF(x, plot.bottom() + 1, slot, labelHeight);
            label.text = b.label;
            label.font = small;
            label.font.pointSize = FittedPointSize(small, b.label, slot);
            label.alignment = Alignment::Center;
            label.drill = b.drill;
            push(label);
            // The figure is a copy of the name's item and so shares its centring and drill target,
            // but its size must be fitted anew because its text has another width.
            RenderedItem value = label;
            value.rect = QRectF(x, plot.bottom() - height - labelHeight, slot, labelHeight);
            value.text = b.valueText;
            value.font.pointSize = FittedPointSize(small, b.valueText, slot);
            push(value);
        }
    }

    ReportState& m_st;
    const Dataset& m_data;
    RunShared& m_shared;
    BandSink m_sink;
    bool m_inline = false;
    long m_outerRecord = -1;
    double m_xOffset = 0;
    size_t m_scopeBegin = 0;
    size_t m_scopeEnd = 0;
    std::function<void(int)> m_groupStart;
    SubreportEmitter m_subreportEmitter;
    // Results already computed, valid as long as the rows do not change; that holds because a
    // composer lives for one formatting or one building of the records.
    std::map<std::tuple<int, int, size_t, size_t, int, long long>, Value> m_summaries;
};

// The records of a subreport for one record of the main report: its linked
// fields equal the main record's.
std::shared_ptr<Dataset> SubreportData(ReportState& main, const Dataset& mainData, RunShared& shared,
                                       const ObjectDef& od, long record, ReadProgress& progress) {
    Report& sub = main.self->OpenSubreport(od.subreport);
    ReportState& ss = ReportState::Of(sub);
    auto& cache = shared.subreportRows[LowerAscii(od.subreport)];
    if (!cache) cache = std::make_shared<std::vector<Row>>(ReadRecords(ss, progress));
    auto data = std::make_shared<Dataset>();
    data->st = &ss;
    std::vector<std::pair<size_t, size_t>> links;  // (subreport column, main column)
    // Links are resolved to column numbers before the rows are walked, so an unknown field raises
    // the error even when there are no rows.
    for (const SubreportLink& link : od.links) {
        const auto column = [](ReportState& st, const std::string& ref) {
            std::string key = ref;
            // A reference may be written in braces: "{a.b}" is looked up as "a.b", in lower case.
            if (key.size() > 2 && key.front() == '{' && key.back() == '}') key = key.substr(1, key.size() - 2);
            auto it = st.columns.find(LowerAscii(key));
            if (it == st.columns.end()) throw EngineError("The subreport link field " + ref + " is unknown");
            return static_cast<size_t>(it->second);
        };
        links.emplace_back(column(ss, link.subreportField), column(main, link.mainField));
    }
    const bool haveRecord = record >= 0 && static_cast<size_t>(record) < mainData.rows.size();
    for (const Row& row : *cache) {
        bool match = true;
        for (const auto& [subColumn, mainColumn] : links) {
            // With links but no main record nothing can match, so the subreport is empty.
            if (!haveRecord) {
                match = false;
                break;
            }
            const Value& mainValue = mainData.rows[static_cast<size_t>(record)][mainColumn];
            // An empty main value matches nothing, not even an empty value in the subreport.
            if (mainValue.IsEmpty() || CompareValues(row[subColumn], mainValue) != 0) {
                match = false;
                break;
            }
        }
        if (match) data->rows.push_back(row);
    }
    data->Build();
    return data;
}

// ---------------------------------------------------------------------------
// Pages

class Paginator {
public:
    // Places the bands of a Composer on pages. It keeps m_y, the next free position, calls Open
    // and Close around the bands, and asks the composer for page headers and footers on the way.
    // Bands arrive through Place and group starts through GroupStarts, in reading order. Finish
    // must come last: it puts down the bands still held and fills in the total page count.
    Paginator(const PageSetup& page, Composer& pageComposer, std::vector<RenderedPage>& pages,
              std::map<int, int>& groupPages, ReadProgress& progress)
        : m_page(page), m_composer(pageComposer), m_pages(pages), m_groupPages(groupPages), m_progress(progress) {
        m_headerHeight = m_composer.PageAreaHeight(AreaKind::PageHeader);
        m_footerHeight = m_composer.PageAreaHeight(AreaKind::PageFooter);
        // The body runs between the page header and the page footer; both heights are fixed here
        // for the whole run.
        m_bodyTop = m_page.marginTop + m_headerHeight;
        m_bodyBottom = m_page.size.height() - m_page.marginBottom - m_footerHeight;
    }

    void GroupStarts(int id) {
        // The group before is whole: its footers follow no more.
        PlaceHeld();
        // The page is not known yet, as the next band may go to a new one. The id waits until
        // PlaceNow has chosen the page, so several nested groups can start on the same band.
        m_startingGroups.push_back(id);
    }

    // A group's footer is never alone at the top of a page: the last record
    // band before it is held until the footers after it are known, and the
    // record and its footers move to a new page together when they do not
    // fit the rest of this one.
    void Place(Band&& band) {
        // For record, record, footer, footer: the first record is held, the second pushes it onto
        // the page and is held itself, then both footers join it. The next band that is no footer
        // places the three together.
        if (band.groupFooter && !m_held.empty()) {
            m_held.push_back(std::move(band));
            return;
        }
        PlaceHeld();
        // A band with a break after it cannot be held, as what follows goes to another page
        // anyway.
        if (band.details && !band.newPageAfter) {
            m_held.push_back(std::move(band));
            return;
        }
        PlaceNow(std::move(band));
    }

    void Finish() {
        PlaceHeld();
        // A report that output nothing still gets one page with its header and footer.
        if (!m_open && m_pages.empty()) Open(-1);
        // The page may already be closed when the last band ended with a break.
        if (m_open) Close();
        Resolve(0, static_cast<int>(m_pages.size()));
    }

private:
    void PlaceHeld() {
        if (m_held.empty()) return;
        // Emptied before anything is placed, so the list is ready for new bands and does not
        // depend on the state a move leaves behind.
        std::vector<Band> held = std::move(m_held);
        m_held.clear();
        // A single band needs no special care, as PlaceNow does the same check. While the first
        // page's header is still waiting, m_y does not yet include it, so the position cannot be
        // judged here.
        if (held.size() > 1 && m_open && !m_headerDeferred) {
            double height = 0;
            for (const Band& b : held) height += b.height;
            // A block taller than a whole page is placed band by band.
            if (m_y + height > m_bodyBottom + 1e-6 && m_y > m_bodyTop + 1e-6 &&
                height <= m_bodyBottom - m_bodyTop + 1e-6) {
                Close();
                Open(held.front().record, held.front().reportHeader);
            }
        }
        for (Band& b : held) PlaceNow(std::move(b));
    }

    // The order matters: open a page, put a waiting header, change the page if the band does not
    // fit, note the starting groups, then place. Noting the groups earlier would give them the
    // page before the change.
    void PlaceNow(Band&& band) {
        if (!m_open) Open(band.record, band.reportHeader);
        if (m_headerDeferred && !band.reportHeader) PutDeferredHeader(band.record);
        // The second condition keeps a band that is taller than the body from causing page after
        // page: at the top of a page it is placed even if it runs over the end.
        if (m_y + band.height > m_bodyBottom + 1e-6 && m_y > m_bodyTop + 1e-6) {
            Close();
            Open(band.record, band.reportHeader);
        }
        // An id already in the map keeps its first page.
        for (int id : m_startingGroups) m_groupPages.emplace(id, m_pages.back().number);
        m_startingGroups.clear();
        Put(std::move(band), m_y);
        m_y += m_lastHeight;
        // The record of the last body band, which the page footer is evaluated on. Put also sets
        // m_lastBandRecord for headers and footers, so the two are kept apart and this one moves
        // on here alone.
        m_lastRecord = m_lastBandRecord;
        if (m_pendingBreak) {
            m_pendingBreak = false;
            Close();
        }
    }

    // Page numbers are known when a page closes, the total at the end
    // ("?" until then, so a cancelled formatting shows it).
    void Resolve(size_t firstPage, int total) {
        // The fields are kept in page order: those of the pages from
        // firstPage on are the last ones (a page's close looks at its own
        // fields only, so the whole report costs one pass).
        auto from = m_pending.end();
        while (from != m_pending.begin() && std::prev(from)->first >= firstPage) --from;
        for (auto it = from; it != m_pending.end(); ++it) {
            const auto& [pageIndex, pending] = *it;
            RenderedPage& page = m_pages[pageIndex];
            const std::string number = FormatNumber(page.number, pending.format);
            // A total of 0 means "not known yet". Close passes 0 for its own page and Finish the
            // real count for all pages, overwriting the earlier text.
            const std::string all = total > 0 ? FormatNumber(total, pending.format) : "?";
            std::string text;
            switch (pending.special) {
                case SpecialField::PageNumber:
                    text = number;
                    break;
                case SpecialField::TotalPages:
                    text = all;
                    break;
                default:
                    text = number + " of " + all;
                    break;
            }
            page.items[pending.item].text = text;
        }
    }

    // Moves the band's items to the page that is last in the list. The height, record and break of
    // the band are kept in members for the caller, because the band has been moved from.
    void Put(Band&& band, double top) {
        RenderedPage& page = m_pages.back();
        const size_t base = page.items.size();
        for (RenderedItem& item : band.items) {
            item.rect.translate(m_page.marginLeft, top);
            page.items.push_back(std::move(item));
        }
        for (PendingField p : band.pending) {
            // With 12 items already on the page, the band's item 3 becomes item 15 of the page.
            p.item += base;
            m_pending.emplace_back(m_pages.size() - 1, p);
        }
        m_lastHeight = band.height;
        m_lastBandRecord = band.record;
        m_pendingBreak = band.newPageAfter;
    }

    // The report header stands above the first page's page header.
    void PutDeferredHeader(long record) {
        // Reset first, since the header is placed once.
        m_headerDeferred = false;
        // Put overwrites the pending break with that of the page header, which has none. It is
        // saved and restored so that a break asked for by a body band is not lost; Open and Close
        // do the same.
        const bool breakAfter = m_pendingBreak;
        Put(m_composer.PageBand(AreaKind::PageHeader, record), m_y);
        m_pendingBreak = breakAfter;
        m_y += m_headerHeight;
    }

    // Starts a page and puts its header, evaluated on the record of the band that caused the page.
    // If the report header comes first, the page header waits and m_y begins at the margin.
    void Open(long record, bool reportHeaderFirst = false) {
        RenderedPage page;
        page.number = static_cast<int>(m_pages.size()) + 1;
        page.size = m_page.size;
        m_pages.push_back(std::move(page));
        m_open = true;
        // The callback hears of the finished pages, hence the minus one. When it returns false,
        // the page just begun is removed before the exception, so the pages kept after a cancel
        // are complete ones.
        if (m_progress.callback && *m_progress.callback &&
            !(*m_progress.callback)(static_cast<int>(m_pages.size()) - 1, m_progress.records, m_progress.total)) {
            m_pages.pop_back();
            throw Cancelled{};
        }
        if (reportHeaderFirst && m_pages.size() == 1) {
            m_headerDeferred = true;
            m_y = m_page.marginTop;
            return;
        }
        const bool breakAfter = m_pendingBreak;
        Put(m_composer.PageBand(AreaKind::PageHeader, record), m_page.marginTop);
        m_pendingBreak = breakAfter;
        m_y = m_bodyTop;
    }

    void Close() {
        // A first page that held nothing but the report header gets its page header now, before
        // the page is finished.
        if (m_headerDeferred) PutDeferredHeader(m_lastRecord);
        const bool breakAfter = m_pendingBreak;
        // The footer stands at a fixed distance from the bottom edge, however far the body
        // reached.
        Put(m_composer.PageBand(AreaKind::PageFooter, m_lastRecord),
            m_page.size.height() - m_page.marginBottom - m_footerHeight);
        m_pendingBreak = breakAfter;
        m_open = false;
        Resolve(m_pages.size() - 1, 0);
    }

    const PageSetup& m_page;
    Composer& m_composer;
    std::vector<RenderedPage>& m_pages;
    std::map<int, int>& m_groupPages;
    ReadProgress& m_progress;
    // Page index and field in page order, kept for the whole run because the total is filled in at
    // the end.
    std::vector<std::pair<size_t, PendingField>> m_pending;
    // Groups announced whose first band has not been placed yet.
    std::vector<int> m_startingGroups;
    std::vector<Band> m_held;  // the last record band and the group footers after it
    double m_headerHeight = 0, m_footerHeight = 0, m_bodyTop = 0, m_bodyBottom = 0;
    double m_y = 0, m_lastHeight = 0;
    long m_lastRecord = -1, m_lastBandRecord = -1;
    bool m_open = false;
    bool m_pendingBreak = false;
    bool m_headerDeferred = false;
};

// ---------------------------------------------------------------------------
// Views

enum class ScopeKind { Whole, Group, Detail };

// Formats on first use and answers from the stored pages afterwards. The main view reads its own
// records; a view opened by drilling down shares the data and run of its parent and differs in the
// range it covers, so group ids and record numbers mean the same in both. The report state is held
// by reference and must outlive the view.
class FormattedView : public ViewImpl {
public:
    // The whole report, reading its data when formatted.
    explicit FormattedView(Report& report) : m_st(ReportState::Of(report)), m_reads(true), m_name("Preview") {}

    // A view of data already read.
    FormattedView(ReportState& st, std::shared_ptr<Dataset> data, std::shared_ptr<RunShared> shared, ScopeKind scope,
                  int group, long record, std::string name)
        : m_st(st),
          m_reads(false),
          m_name(std::move(name)),
          m_data(std::move(data)),
          m_shared(std::move(shared)),
          m_scope(scope),
          m_group(group),
          m_record(record) {}

    std::string Name() const override { return m_name; }

    int FormatPages(const ProgressFn& progress) override {
        ReadProgress counter;
        counter.callback = &progress;
        m_pages.clear();
        m_groupPages.clear();
        m_complete = false;
        // Set before the work, so that a page query from an event handler or progress callback
        // does not start a second formatting inside the first.
        m_formatted = true;
        try {
            if (m_reads) {
                // Handlers run before the records are read, so what they change in the report can
                // still affect the reading.
                FireEvents();
                m_shared = std::make_shared<RunShared>();
                auto data = std::make_shared<Dataset>();
                data->st = &m_st;
                data->rows = ReadRecords(m_st, counter);
                data->Build();
                // Assigned after the reading and grouping have succeeded; an exception before this
                // leaves no half-built dataset in the view.
                m_data = std::move(data);
                m_recordsBuilt = false;
            }
            Compose(counter);
            m_complete = true;
        } catch (const Cancelled&) {
            // A cancel is not an error: the pages made so far stay usable, and LastPageKnown tells
            // that there may be more.
            m_complete = false;
        } catch (...) {
            // Nothing usable was made: the next use formats anew.
            m_formatted = false;
            m_pages.clear();
            throw;
        }
        return static_cast<int>(m_pages.size());
    }

    bool LastPageKnown() const override { return m_complete; }

    void Discard() override {
        // A drill-down view cannot read its records again, so it keeps them. Those already opened
        // also survive a discard of the main view, since they share the ownership of the data.
        if (!m_reads) return;
        m_formatted = false;
        m_complete = false;
        m_pages.clear();
        m_groupPages.clear();
        m_tree.clear();
        m_data.reset();
        m_records = DetailRecords{};
        m_recordsBuilt = false;
    }

    int PageCount() override {
        Ensure();
        return static_cast<int>(m_pages.size());
    }

    QSizeF PageSize() const override { return m_st.page.size; }

    const RenderedPage& Page(int number) override {
        Ensure();
        // Pages count from 1. The returned reference lasts until the view is formatted again or
        // discarded.
        if (number < 1 || number > static_cast<int>(m_pages.size()))
            throw EngineError("No page " + std::to_string(number));
        return m_pages[static_cast<size_t>(number - 1)];
    }

    void PaintPage(int number, QPainter& painter, double zoom) override;

    std::optional<SearchHit> FindText(const std::string& text, const SearchPosition& from,
                                      const SearchOptions& options) override {
        Ensure();
        if (text.empty()) return std::nullopt;
        const QString needle = QString::fromStdString(text);
        const Qt::CaseSensitivity cs = options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
        // A page of 0 or less starts at the beginning; otherwise the search goes on after the
        // given item, so passing the last hit back finds the next one. An item is reported once,
        // even if the text occurs in it several times, and the search does not wrap around.
        size_t page = from.page <= 0 ? 0 : static_cast<size_t>(from.page - 1);
        long item = from.page <= 0 ? 0 : from.item + 1;
        for (; page < m_pages.size(); ++page, item = 0) {
            const auto& items = m_pages[page].items;
            for (size_t i = static_cast<size_t>(std::max<long>(item, 0)); i < items.size(); ++i) {
                if (items[i].kind != ItemKind::Text) continue;
                const QString hay = QString::fromStdString(items[i].text);
                // Rejected places are skipped one character at a time: for the whole word "cat" in
                // "concat cat", the place at 3 has a letter before it and the one at 7 is taken.
                for (qsizetype at = hay.indexOf(needle, 0, cs); at >= 0; at = hay.indexOf(needle, at + 1, cs)) {
                    if (options.wholeWord) {
                        const auto word = [&](qsizetype p) {
                            return p >= 0 && p < hay.size() &&
                                   (hay[p].isLetterOrNumber() || hay[p] == QLatin1Char('_'));
                        };
                        if (word(at - 1) || word(at + needle.size())) continue;
                    }
                    return SearchHit{static_cast<int>(page) + 1, static_cast<int>(i), items[i].rect};
                }
            }
        }
        return std::nullopt;
    }

    const std::vector<GroupNode>& GroupTree() override {
        Ensure();
        return m_tree;
    }

    std::optional<DrillTarget> HitTest(int page, QPointF point) override {
        Ensure();
        if (page < 1 || page > static_cast<int>(m_pages.size())) return std::nullopt;
        const auto& items = m_pages[static_cast<size_t>(page - 1)].items;
        // From last to first, because later items are painted over earlier ones and the one on top
        // should answer.
        for (size_t i = items.size(); i-- > 0;) {
            if (!items[i].drill) continue;
            // Widened by a point on each side, so that items without height or width, such as
            // lines, can still be hit.
            if (items[i].rect.normalized().adjusted(-1, -1, 1, 1).contains(point)) return items[i].drill;
        }
        return std::nullopt;
    }

    // Makes a new view without formatting it; that happens when it is first asked for something.
    // Targets are checked against the current data, since they may come from an earlier
    // formatting.
    std::shared_ptr<View> DrillDown(const DrillTarget& target) override {
        Ensure();
        switch (target.kind) {
            case DrillKind::Group:
            case DrillKind::Chart: {
                if (target.groupId < 0 || static_cast<size_t>(target.groupId) >= m_data->groups.size())
                    throw EngineError("No group " + std::to_string(target.groupId) + " to drill into");
                const GroupInstance& g = m_data->groups[static_cast<size_t>(target.groupId)];
                return std::make_shared<FormattedView>(m_st, m_data, m_shared, ScopeKind::Group, g.id, -1, g.title);
            }
            case DrillKind::Detail:
                if (target.recordIndex < 0 || static_cast<size_t>(target.recordIndex) >= m_data->rows.size())
                    throw EngineError("No record " + std::to_string(target.recordIndex) + " to drill into");
                return std::make_shared<FormattedView>(m_st, m_data, m_shared, ScopeKind::Detail, -1,
                                                       target.recordIndex, "Detail");
            case DrillKind::Subreport: {
                const ObjectDef* od = FindSubreportObject(target.subreportName);
                if (!od) throw EngineError("No subreport '" + target.subreportName + "' to drill into");
                ReadProgress counter;
                // The linked rows are read and picked here already. The view then treats them as a
                // whole report of its own.
                auto data = SubreportData(m_st, *m_data, *m_shared, *od, target.recordIndex, counter);
                return std::make_shared<FormattedView>(*data->st, data, m_shared, ScopeKind::Whole, -1, -1,
                                                       data->st->name);
            }
        }
        throw EngineError("Unknown drill-down");
    }

    const DetailRecords& Records() override {
        Ensure();
        if (!m_recordsBuilt) BuildRecords();
        return m_records;
    }

private:
    void Ensure() {
        if (!m_formatted) FormatPages({});
        // Formatting can end before the records are in place. Throwing here spares the callers a
        // check of m_data.
        if (!m_data) throw EngineError("The report has not been formatted");
    }

    void FireEvents() {
        // Runs once for a report, and not for a subreport. The flag is set before the sinks are
        // called, so a handler that causes a formatting does not trigger them again.
        if (m_st.parent || m_st.eventsFired) return;
        m_st.eventsFired = true;
        // A sink may unadvise itself: walk a copy.
        const auto sinks = m_st.sinks;
        for (const auto& [cookie, sink] : sinks) {
            try {
                sink->OnBeforeFormatting(*m_st.self);
            } catch (const EngineError&) {
                // The engine's own errors pass unchanged; other standard exceptions are wrapped,
                // so that callers see one type for a failing handler.
                throw;
            } catch (const std::exception& e) {
                throw EngineError(std::string("The report's event handler failed: ") + e.what());
            }
        }
    }

    const ObjectDef* FindSubreportObject(const std::string& name) {
        for (auto& area : m_st.areas)
            for (auto& section : ReportState::Sections(*area))
                for (auto& object : ReportState::Objects(*section)) {
                    const ObjectDef& od = ReportState::Def(*object);
                    if (od.kind == ObjectKind::Subreport && SameName(od.subreport, name)) return &od;
                }
        return nullptr;
    }

    // The records this view covers, half-open. Compose and BuildRecords both use it, which keeps
    // exported records and pages on the same range.
    void Range(size_t& begin, size_t& end) const {
        begin = 0;
        end = m_data->rows.size();
        if (m_scope == ScopeKind::Group) {
            const GroupInstance& g = m_data->groups[static_cast<size_t>(m_group)];
            begin = g.begin;
            end = g.end;
        } else if (m_scope == ScopeKind::Detail) {
            begin = static_cast<size_t>(m_record);
            end = begin + 1;
        }
    }

    void Compose(ReadProgress& counter) {
        // Composer and paginator need each other: the composer's sink captures this pointer by
        // reference, and it is set once the paginator exists. No band may be emitted before that.
        Paginator* paginator = nullptr;
        Composer composer(m_st, *m_data, *m_shared, [&](Band&& band) { paginator->Place(std::move(band)); });
        size_t begin = 0, end = 0;
        Range(begin, end);
        composer.SetScope(begin, end);
        Paginator pages(m_st.page, composer, m_pages, m_groupPages, counter);
        paginator = &pages;
        composer.SetGroupStartHook([&](int id) { pages.GroupStarts(id); });
        // Subreports shown in place flow through the same pages.
        composer.SetSubreportEmitter([&](const ObjectDef& od, long record, double x) {
            auto data = SubreportData(m_st, *m_data, *m_shared, od, record, counter);
            // Runs to its end while the outer composer waits between two parts of a section, so
            // the bands arrive in order. The paginator still asks the outer composer for page
            // headers and footers, which therefore stay those of the main report.
            Composer inner(*data->st, *data, *m_shared, [&](Band&& band) { pages.Place(std::move(band)); });
            inner.SetInline(record, x);
            inner.SetScope(0, data->rows.size());
            inner.EmitReport();
        });
        switch (m_scope) {
            case ScopeKind::Whole:
                composer.EmitReport();
                break;
            case ScopeKind::Group:
                composer.EmitGroup(m_data->groups[static_cast<size_t>(m_group)]);
                break;
            case ScopeKind::Detail:
                composer.EmitDetail(m_record);
                break;
        }
        pages.Finish();
        // Needs the group pages that placing the bands has recorded, so it comes after Finish.
        BuildTree();
    }

    GroupNode Node(const GroupInstance& g) {
        GroupNode node;
        node.id = g.id;
        node.level = g.level;
        node.title = g.title;
        auto it = m_groupPages.find(g.id);
        // A group for which no page was recorded points to the first page.
        node.page = it == m_groupPages.end() ? 1 : it->second;
        for (int child : g.children) node.children.push_back(Node(m_data->groups[static_cast<size_t>(child)]));
        return node;
    }

    void BuildTree() {
        m_tree.clear();
        // A detail view has no groups to show and keeps an empty tree.
        if (m_scope == ScopeKind::Whole)
            for (int id : m_data->top) m_tree.push_back(Node(m_data->groups[static_cast<size_t>(id)]));
        else if (m_scope == ScopeKind::Group)
            m_tree.push_back(Node(m_data->groups[static_cast<size_t>(m_group)]));
    }

    // A column heading: a label in the field's own section on its line and
    // to its left (a form's "Extension :"), else the column title of a
    // header area above it, else the object's name.
    std::string Heading(const ObjectDef& field, Section& own, Composer& composer, const std::vector<double>& middles) {
        // Makes one line of a label: breaks and tabs become spaces, runs of spaces shrink to one,
        // and spaces and colons at the end go. "Extension :" becomes "Extension".
        auto clean = [](std::string text) {
            for (char& c : text)
                if (c == '\r' || c == '\n' || c == '\t') c = ' ';
            std::string out;
            for (char c : text)
                if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
            while (!out.empty() && (out.back() == ' ' || out.back() == ':')) out.pop_back();
            return out;
        };
        auto labelText = [&](const ObjectDef& od) -> std::optional<std::string> {
            if (od.suppressed) return std::nullopt;
            if (od.kind == ObjectKind::Text) return clean(od.text);
            if (od.kind == ObjectKind::Field && od.ref.kind == RefKind::Parameter)
                return clean(composer.Evaluate(od.ref, -1).ToText());
            // Values from the records are no labels; just texts and parameters can name a column.
            return std::nullopt;
        };
        // A share in percent beside the figure it is the share of takes that
        // figure's label, marked as a percentage.
        const bool share = field.percentOf.kind != RefKind::None;
        const ObjectDef* best = nullptr;
        bool pastField = false;
        for (auto& object : ReportState::Objects(own)) {
            const ObjectDef& od = ReportState::Def(*object);
            // Half a point of overlap is allowed, so that a label touching its field still counts
            // as left of it.
            if (&od == &field || od.rect.right() > field.rect.left() + 0.5) continue;
            // The two must share some height, which is what being on the same line means here.
            if (od.rect.bottom() <= field.rect.top() || od.rect.top() >= field.rect.bottom()) continue;
            const auto text = labelText(od);
            if (!text || text->empty()) continue;
            // The label next to the field, not one before another field.
            const bool between = std::any_of(
                ReportState::Objects(own).begin(), ReportState::Objects(own).end(), [&](const auto& other) {
                    const ObjectDef& o = ReportState::Def(*other);
                    return &o != &field && o.kind == ObjectKind::Field && o.ref.kind != RefKind::Parameter &&
                           o.rect.left() >= od.rect.right() - 0.5 && o.rect.right() <= field.rect.left() + 0.5 &&
                           o.rect.bottom() > field.rect.top() && o.rect.top() < field.rect.bottom();
                });
            // In a line of a label "Calls", a count and its percentage, the count takes "Calls".
            // The percentage may look past the count and becomes "Calls (%)".
            if (between && !share) continue;
            // Of the remaining labels the one that ends furthest right is nearest to the field.
            if (!best || od.rect.right() > best->rect.right()) {
                best = &od;
                pastField = between;
            }
        }
        if (best) return *labelText(*best) + (pastField ? " (%)" : "");
        // A column title stands over this column alone (a title over the
        // whole page is none); the narrowest one is taken.
        const double middle = field.rect.center().x();
        const auto over = [](const ObjectDef& od, double x) { return od.rect.left() <= x && x <= od.rect.right(); };
        // The header sections above the field's own, nearest first.
        std::vector<Section*> above;
        for (auto& area : m_st.areas) {
            const AreaKind kind = ReportState::Def(*area).kind;
            const bool header =
                kind == AreaKind::PageHeader || kind == AreaKind::GroupHeader || kind == AreaKind::ReportHeader;
            for (auto& section : ReportState::Sections(*area)) {
                // Leaves both loops at once: sections from the field's own onwards do not stand
                // above it.
                if (section.get() == &own) goto found;
                if (header && !SectionSuppressed(m_st, ReportState::Def(*section))) above.push_back(section.get());
            }
        }
    found:
        for (auto it = above.rbegin(); it != above.rend(); ++it) {
            const ObjectDef* title = nullptr;
            for (auto& object : ReportState::Objects(**it)) {
                const ObjectDef& od = ReportState::Def(*object);
                if (od.kind != ObjectKind::Text || !over(od, middle)) continue;
                // With column middles at 50 and 150, a title from 0 to 200 covers both and is
                // refused, while one from 10 to 90 names the first column. Middles within one
                // point count as the same column, the field's own among them.
                if (std::any_of(middles.begin(), middles.end(),
                                [&](double m) { return std::abs(m - middle) > 1 && over(od, m); }))
                    continue;
                const auto text = labelText(od);
                if (!text || text->empty()) continue;
                if (!title || od.rect.width() < title->rect.width()) title = &od;
            }
            if (title) return *labelText(*title);
        }
        return field.name;
    }

    // The records as the preview shows them: one row per record whose
    // details are shown (a record that only feeds groups, summaries and
    // charts is left out), the values of the group headers (the group's
    // number or name) first, then the detail fields left to right.
    void BuildRecords() {
        m_records = DetailRecords{};
        size_t begin = 0, end = 0;
        Range(begin, end);
        // Serves to evaluate values, not to output: its sink drops what it gets. The scope is
        // still needed for totals and record numbers.
        Composer composer(m_st, *m_data, *m_shared, [](Band&&) {});
        composer.SetScope(begin, end);
        struct Column {
            const ObjectDef* od;
            Section* section;
        };
        std::vector<Column> columns;
        std::vector<const SectionDef*> details;
        auto collect = [&](Section& section, bool tableFieldsOnly) {
            std::vector<Column> fields;
            for (auto& object : ReportState::Objects(section)) {
                const ObjectDef& od = ReportState::Def(*object);
                // A parameter's field is a label, the same on every row.
                if (od.kind != ObjectKind::Field || od.suppressed || od.ref.kind == RefKind::Parameter) continue;
                // Group headers contribute plain fields of the records; their summaries and
                // special fields would repeat on every row.
                if (tableFieldsOnly && od.ref.kind != RefKind::Field) continue;
                fields.push_back({&od, &section});
            }
            return fields;
        };
        auto byPosition = [](const Column& a, const Column& b) {
            return a.od->rect.left() != b.od->rect.left() ? a.od->rect.left() < b.od->rect.left()
                                                           : a.od->rect.top() < b.od->rect.top();
        };
        // From the outer groups to the inner ones, so the columns follow the nesting of the
        // report.
        for (size_t level = 1; level <= m_st.groups.size(); ++level) {
            std::vector<Column> fields;
            for (auto& area : m_st.areas) {
                const AreaDef& ad = ReportState::Def(*area);
                if (ad.kind != AreaKind::GroupHeader || ad.groupLevel != static_cast<int>(level)) continue;
                // Section by section, each read line by line.
                for (auto& section : ReportState::Sections(*area)) {
                    if (SectionSuppressed(m_st, ReportState::Def(*section))) continue;
                    std::vector<Column> inSection = collect(*section, true);
                    std::stable_sort(inSection.begin(), inSection.end(), [](const Column& a, const Column& b) {
                        return a.od->rect.top() != b.od->rect.top() ? a.od->rect.top() < b.od->rect.top()
                                                                     : a.od->rect.left() < b.od->rect.left();
                    });
                    fields.insert(fields.end(), inSection.begin(), inSection.end());
                }
            }
            columns.insert(columns.end(), fields.begin(), fields.end());
        }
        std::vector<Column> detailFields;
        for (auto& area : m_st.areas) {
            if (ReportState::Def(*area).kind != AreaKind::Details) continue;
            for (auto& section : ReportState::Sections(*area)) {
                const SectionDef& sd = ReportState::Def(*section);
                if (SectionSuppressed(m_st, sd)) continue;
                const std::vector<Column> fields = collect(*section, false);
                // Remembered for the choice of rows: a record counts as shown if one of these
                // sections would appear for it. Sections without fields have no say in that.
                if (!fields.empty()) details.push_back(&sd);
                detailFields.insert(detailFields.end(), fields.begin(), fields.end());
            }
        }
        std::stable_sort(detailFields.begin(), detailFields.end(), byPosition);
        // A value a group header shows is not repeated by the details (a
        // share in percent of a field is a value of its own).
        auto plainField = [](const ObjectDef& od) {
            return od.ref.kind == RefKind::Field && od.ref.addedColumns.empty() && od.ref.subtractedColumns.empty() &&
                   od.percentOf.kind == RefKind::None;
        };
        for (const Column& c : detailFields) {
            // Compares the columns read and not the objects, so the same field placed in both a
            // header and the details gives one column.
            const bool shown = std::any_of(columns.begin(), columns.end(), [&](const Column& g) {
                return plainField(*g.od) && plainField(*c.od) && g.od->ref.column == c.od->ref.column;
            });
            if (!shown) columns.push_back(c);
        }
        for (const Column& c : columns) {
            // A column title over this field and its neighbours is none of theirs.
            std::vector<double> middles;
            for (const Column& other : columns)
                if (other.section == c.section) middles.push_back(other.od->rect.center().x());
            // Names and headings are filled in step, and the rows below follow the same order of
            // columns.
            m_records.columns.push_back(c.od->name);
            m_records.headings.push_back(Heading(*c.od, *c.section, composer, middles));
        }
        auto detailShown = [&](long record) {
            // Without a section holding fields there is nothing to judge by, and every record gets
            // a row.
            if (details.empty()) return true;
            for (const SectionDef* sd : details) {
                if (sd->suppressIfBlank.kind != RefKind::Field) return true;
                const Value v = composer.Evaluate(sd->suppressIfBlank, record);
                if (!(v.IsEmpty() || (v.IsText() && std::get<std::string>(v.Raw()).empty()))) return true;
            }
            return false;
        };
        for (size_t r = begin; r < end; ++r) {
            if (!detailShown(static_cast<long>(r))) continue;
            std::vector<Value> values;
            std::vector<std::string> texts;
            for (const Column& c : columns) {
                Value v = composer.ObjectValue(*c.od, static_cast<long>(r));
                // The text is made before the value may be replaced by it, so it is formatted from
                // the original number.
                texts.push_back(FormatValue(m_st, v, c.od->format));
                // A value shown as a word is that word to the exporters too.
                if (ShownAsValueText(v, c.od->format)) v = Value(texts.back());
                values.push_back(std::move(v));
            }
            m_records.values.push_back(std::move(values));
            m_records.texts.push_back(std::move(texts));
        }
        // Set at the very end: an exception on the way leaves it false, and the next call builds
        // the records from the start.
        m_recordsBuilt = true;
    }

    ReportState& m_st;
    // True for the main view, which reads its own records and may discard them; false for a view
    // of data it was given.
    bool m_reads;
    std::string m_name;
    std::shared_ptr<Dataset> m_data;
    std::shared_ptr<RunShared> m_shared;
    ScopeKind m_scope = ScopeKind::Whole;
    int m_group = -1;
    long m_record = -1;
    bool m_formatted = false;
    bool m_complete = false;
    std::vector<RenderedPage> m_pages;
    std::map<int, int> m_groupPages;
    std::vector<GroupNode> m_tree;
    DetailRecords m_records;
    bool m_recordsBuilt = false;
};

// Goes through fromRgba because constructing a QColor straight from the number would ignore its
// alpha part.
QColor ToColor(std::uint32_t argb) {
    return QColor::fromRgba(argb);
}

void FormattedView::PaintPage(int number, QPainter& painter, double zoom) {
    const RenderedPage& page = Page(number);
    // Written as a negation so that a NaN is refused too. The check stands before the painter is
    // saved, so the exception leaves its state untouched.
    if (!(zoom > 0) || !std::isfinite(zoom)) throw EngineError("The zoom must be above 0");
    painter.save();
    // From here on, coordinates are page points and the zoom is applied by the painter alone.
    painter.scale(zoom, zoom);
    // Fonts are given in points; the painter's device decides how many
    // device units a point is.
    const QPaintDevice* device = painter.device();
    const double dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 72;
    for (const RenderedItem& item : page.items) {
        switch (item.kind) {
            case ItemKind::Text: {
                if (item.text.empty()) break;
                QFont font(QString::fromStdString(item.font.family));
                // A font of 12 on a 96 dpi device is set to 9 points, which that device draws 12
                // units high, matching the page's coordinates. The lower limit keeps the size
                // positive, as QFont does not accept zero or less.
                font.setPointSizeF(std::max(0.5, item.font.pointSize * 72.0 / dpi));
                font.setBold(item.font.bold);
                font.setItalic(item.font.italic);
                font.setUnderline(item.font.underline);
                // No ligatures: a PDF of the page must hold "fi" as two
                // letters, or its text cannot be searched or copied. Scripts
                // that need shaping are still shaped.
                font.setStyleStrategy(QFont::PreferNoShaping);
                painter.setFont(font);
                painter.setPen(ToColor(item.color));
                int flags = Qt::AlignTop;
                flags |= item.alignment == Alignment::Center  ? Qt::AlignHCenter
                         : item.alignment == Alignment::Right ? Qt::AlignRight
                                                              : Qt::AlignLeft;
                painter.drawText(item.rect, flags, QString::fromStdString(item.text));
                break;
            }
            case ItemKind::Line: {
                QPen pen(ToColor(item.color));
                pen.setWidthF(item.lineWidth);
                painter.setPen(pen);
                // The rectangle holds the line's two ends in its corners; with no height or no
                // width it gives a horizontal or vertical line.
                painter.drawLine(item.rect.topLeft(), item.rect.bottomRight());
                break;
            }
            case ItemKind::Box:
            case ItemKind::Bar: {
                // Bars are drawn without an outline, whatever line width they carry, so that their
                // size shows the value alone.
                if (item.lineWidth > 0 && item.kind == ItemKind::Box) {
                    QPen pen(ToColor(item.color));
                    pen.setWidthF(item.lineWidth);
                    painter.setPen(pen);
                } else {
                    painter.setPen(Qt::NoPen);
                }
                // A fill of 0 means none: whatever lies beneath the box stays visible.
                painter.setBrush(item.fill ? QBrush(ToColor(item.fill)) : QBrush(Qt::NoBrush));
                painter.drawRect(item.rect);
                painter.setBrush(Qt::NoBrush);
                break;
            }
        }
    }
    painter.restore();
}

}  // namespace

// Nothing is read or formatted here; that waits for the first use of the view. The report must
// outlive it.
std::unique_ptr<ViewImpl> MakeMainView(Report& report) {
    return std::make_unique<FormattedView>(report);
}

}  // namespace reng::detail
