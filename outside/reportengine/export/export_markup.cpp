// The markup formats: HTML 3.2 and HTML 4 of the pages, one file or one
// file per page with links between them, and XML of the pages' texts and
// the detail records.
#include "outside/reportengine/export/export_common.h"
#include "outside/reportengine/export/export_data.h"
#include "outside/reportengine/export/report_export.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QUrl>

#include <cstdio>

namespace reng::exporting {

namespace {

const char* AreaName(AreaKind kind) {
    return AreaKindName(kind);
}

// Gives a CSS length with one decimal: 12.34 becomes 12.3pt.
std::string Pt(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1fpt", v);
    return buf;
}

// The same rounding as Pt without the unit, for the Left and Top attributes of the XML.
std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// Masks off the alpha byte, since the #rrggbb form has no place for it: 0xFF336699 becomes
// #336699. Whether a fill is visible must therefore be tested before the call, as ItemHtml does.
std::string Color(uint32_t argb) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%06x", argb & 0xFFFFFFu);
    return buf;
}

// Turns one item into a div placed by its rectangle. The offsets count from the page's own div,
// which PageBody makes the reference by giving it position:relative.
std::string ItemHtml(const RenderedItem& item) {
    std::string style = "position:absolute;left:" + Pt(item.rect.left()) + ";top:" + Pt(item.rect.top()) +
                        ";width:" + Pt(item.rect.width()) + ";height:" + Pt(item.rect.height()) + ";";
    switch (item.kind) {
        case ItemKind::Text: {
            // Without nowrap a browser whose font runs wider than the report's would break the
            // text into a second line and cover the items below.
            style += "font-family:'" + EscapeMarkup(item.font.family) + "';font-size:" + Pt(item.font.pointSize) +
                     ";color:" + Color(item.color) + ";white-space:nowrap;";
            if (item.font.bold) style += "font-weight:bold;";
            if (item.font.italic) style += "font-style:italic;";
            if (item.font.underline) style += "text-decoration:underline;";
            if (item.alignment == Alignment::Right) style += "text-align:right;";
            if (item.alignment == Alignment::Center) style += "text-align:center;";
            return "<div style=\"" + style + "\">" + EscapeMarkup(item.text) + "</div>";
        }
        case ItemKind::Line:
            // The line is the top border of an otherwise empty div, so its thickness comes from
            // lineWidth and its length from the width of the rectangle.
            style += "border-top:" + Pt(item.lineWidth) + " solid " + Color(item.color) + ";";
            return "<div style=\"" + style + "\"></div>";
        case ItemKind::Box:
        case ItemKind::Bar:
            // Boxes and bars share the fill below, but a bar gets no border.
            if (item.kind == ItemKind::Box)
                style += "border:" + Pt(item.lineWidth) + " solid " + Color(item.color) + ";";
            // The top byte is the alpha. At zero there is no background, so 0x00FFFFFF paints
            // nothing, while another alpha gives the full colour: 0x80FF0000 becomes #ff0000.
            if (item.fill >> 24) style += "background:" + Color(item.fill) + ";";
            return "<div style=\"" + style + "\"></div>";
    }
    // Reached by item kinds without a case above; they leave an empty line in the page.
    return {};
}

// Writes one page as a positioned block or as preformatted text. Both forms carry the anchor
// "page" plus the number, which the links of a single-file export in WriteHtml point to, so the
// two must change together.
std::string PageBody(View& view, int page, bool html4) {
    const RenderedPage& rendered = view.Page(page);
    std::string out;
    if (html4) {
        out += "<div class=\"page\" id=\"page" + std::to_string(page) +
               "\" style=\"position:relative;width:" + Pt(rendered.size.width()) +
               ";height:" + Pt(rendered.size.height()) + "\">\n";
        for (const RenderedItem& item : rendered.items) out += ItemHtml(item) + "\n";
        out += "</div>\n";
    } else {
        // The pre element keeps runs of blanks, which PageTextLines uses to set the texts at their
        // columns.
        out += "<a name=\"page" + std::to_string(page) + "\"></a><pre>\n";
        for (const std::string& line : PageTextLines(rendered)) out += EscapeMarkup(line) + "\n";
        out += "</pre>\n";
    }
    return out;
}

// Wraps finished markup into a document. The title is escaped here but the body is not, so callers
// must hand over a body whose texts went through EscapeMarkup.
std::string Document(const std::string& title, bool html4, const std::string& body) {
    std::string out = html4 ? "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" "
                              "\"http://www.w3.org/TR/html4/strict.dtd\">\n"
                            : "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n";
    out += "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n<title>" +
           EscapeMarkup(title) + "</title>\n";
    // Styles the page class, which PageBody writes for HTML 4 alone.
    if (html4) out += "<style type=\"text/css\">.page{margin:8pt auto;border:1px solid #c0c0c0}</style>\n";
    out += "</head>\n<body>\n" + body + "</body>\n</html>\n";
    return out;
}

// Links to the first, previous, next and last page.
std::string Navigation(int page, int count, const std::function<std::string(int)>& href) {
    std::string out = "<p class=\"navigation\">";
    // An inactive entry stays as bare text, so the bar keeps its four words on every page. On page
    // 1 of 3, First and Previous are plain, Next leads to 2 and Last to 3. The href function is
    // called for active entries only, so it is not asked for page 0 or for one past the end.
    auto link = [&](const char* text, int target, bool active) {
        out += active ? "<a href=\"" + EscapeMarkup(href(target)) + "\">" + text + "</a> " : std::string(text) + " ";
    };
    link("First", 1, page != 1);
    link("Previous", page - 1, page > 1);
    link("Next", page + 1, page < count);
    link("Last", count, page != count);
    out += "</p>\n";
    return out;
}

// The file of page n of a separate-pages export: the first page in the
// chosen file, the others beside it with the page number after the name.
std::string PageFile(const std::string& path, int page) {
    if (page == 1) return path;
    const QFileInfo info(QString::fromStdString(path));
    // Page 3 of out.html goes to out3.html. A name without extension becomes out3, and the test
    // for an empty suffix keeps a lone dot from being added.
    const QString name = info.completeBaseName() + QString::number(page) +
                         (info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix());
    return info.dir().filePath(name).toStdString();
}

}  // namespace

// Escapes both kinds of quotes as well, so the result fits into attribute values in either quoting
// style. It must be applied once per text, since a second pass would turn &amp; into &amp;amp;.
std::string EscapeMarkup(const std::string& text) {
    std::string out;
    for (QChar c : QString::fromStdString(text)) {
        const ushort u = c.unicode();
        switch (u) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                // Written as a number because HTML 4 does not define the name &apos;, which XML
                // has.
                out += "&#39;";
                break;
            default:
                // This break leaves the switch with nothing appended, which drops the control
                // character. Tab, line feed and carriage return are allowed in XML and pass.
                if (u < 0x20 && u != '\t' && u != '\n' && u != '\r') break;
                if (u == 0xFFFE || u == 0xFFFF) break;
                out += QString(c).toStdString();
        }
    }
    return out;
}

// Joins the pages in the order given and puts the navigation after the last one. The navigation
// goes in as it is, so it must be finished markup.
std::string PageHtml(View& view, const std::vector<int>& pages, bool html4, const std::string& title,
                     const std::string& navigation) {
    std::string body;
    for (int page : pages) body += PageBody(view, page, html4);
    return Document(title, html4, body + navigation);
}

void WriteHtml(View& view, const std::string& title, const ExportOptions& options) {
    // The HTML file name is the target; the destination's name stands in
    // when it is missing.
    ExportOptions target = options;
    // Both names are replaced in the copy, so the chosen file holds for a disk and for an
    // application destination alike. The caller's options stay unchanged.
    if (!options.htmlFileName.empty()) {
        target.diskFileName = options.htmlFileName;
        target.applicationFileName = options.htmlFileName;
    }
    const std::string path = ExportTargetPath(target);
    const bool html4 = options.formatType == export_format::kHtml40;
    // With the first argument set the range covers the whole report, and the two zeros have no
    // meaning.
    const std::vector<int> pages = PageRange(view, true, 0, 0);
    const int count = static_cast<int>(pages.size());
    if (options.separateHtmlPages) {
        // Each page becomes a complete document in its own file. Page 1 goes to the path itself,
        // which is the file FinishExport gets at the end.
        for (int page : pages) {
            const std::string nav =
                options.htmlPageNavigator
                    ? Navigation(
                          page, count,
                          [&](int p) {
                              // Links hold the bare file name without folder, so the set of pages
                              // still works after it is moved as a whole.
                              return QFileInfo(QString::fromStdString(PageFile(path, p))).fileName().toStdString();
                          })
                    : std::string();
            // Atomic per file, not for the set: if page 3 fails, pages 1 and 2 are already in
            // place.
            WriteFileAtomically(PageFile(path, page),
                                QByteArray::fromStdString(PageHtml(view, {page}, html4, title, nav)));
        }
    } else {
        std::string nav;
        // A single page gets no bar here, as it could only link to itself.
        if (options.htmlPageNavigator && count > 1) {
            nav = "<p class=\"navigation\">";
            for (int page : pages)
                nav += "<a href=\"#page" + std::to_string(page) + "\">" + std::to_string(page) + "</a> ";
            nav += "</p>\n";
        }
        WriteFileAtomically(path, QByteArray::fromStdString(PageHtml(view, pages, html4, title, nav)));
    }
    FinishExport(target, path);
}

// Describes exactly what ReportXml writes, so a new element or attribute there needs its
// declaration here. Object is the one optional attribute, because ReportXml leaves it out for
// items without a name.
std::string ReportXmlDtd() {
    return "<!-- The report engine's XML export: the pages' texts and the detail records. -->\n"
           "<!ELEMENT Report (Pages, Records)>\n"
           "<!ATTLIST Report Name CDATA #REQUIRED>\n"
           "<!ELEMENT Pages (Page*)>\n"
           "<!ELEMENT Page (Text*)>\n"
           "<!ATTLIST Page Number CDATA #REQUIRED>\n"
           "<!ELEMENT Text (#PCDATA)>\n"
           "<!ATTLIST Text\n"
           "  Area CDATA #REQUIRED\n"
           "  Object CDATA #IMPLIED\n"
           "  Left CDATA #REQUIRED\n"
           "  Top CDATA #REQUIRED>\n"
           "<!ELEMENT Records (Record*)>\n"
           "<!ELEMENT Record (Field*)>\n"
           "<!ELEMENT Field (#PCDATA)>\n"
           "<!ATTLIST Field\n"
           "  Name CDATA #REQUIRED\n"
           "  Value CDATA #REQUIRED>\n";
}

std::string XmlDtdPath(const std::string& xmlPath) {
    const QFileInfo info(QString::fromStdString(xmlPath));
    // The DTD stands in the document's folder: sales.xml gets sales.dtd.
    const std::string dtd = info.dir().filePath(info.completeBaseName() + QStringLiteral(".dtd")).toStdString();
    // A document named *.dtd keeps its own name; its DTD gets one more.
    return dtd == xmlPath ? xmlPath + ".dtd" : dtd;
}

// Writes the pages' texts first and the records after them, the order the DTD demands. An empty
// dtdFile leaves out the document type declaration and changes nothing else.
std::string ReportXml(View& view, const std::string& title, const std::string& dtdFile) {
    // Gives the page count for the loop below, whose page numbers run from 1 to count inclusive.
    const int count = view.FormatPages();
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The DTD's file name as a relative URI reference (blanks and non-ASCII
    // letters percent-encoded).
    if (!dtdFile.empty())
        out += "<!DOCTYPE Report SYSTEM \"" +
               QUrl::toPercentEncoding(QString::fromStdString(dtdFile), "/").toStdString() + "\">\n";
    out += "<Report Name=\"" + EscapeMarkup(title) + "\">\n  <Pages>\n";
    for (int page = 1; page <= count; ++page) {
        out += "    <Page Number=\"" + std::to_string(page) + "\">\n";
        for (const RenderedItem& item : view.Page(page).items) {
            // Lines, boxes and other items without text have no place in the XML, so a page of
            // drawings alone becomes an empty Page element.
            if (item.kind != ItemKind::Text) continue;
            out += "      <Text Area=\"" + EscapeMarkup(AreaName(item.area)) + "\"";
            if (!item.objectName.empty()) out += " Object=\"" + EscapeMarkup(item.objectName) + "\"";
            out += " Left=\"" + Num(item.rect.left()) + "\" Top=\"" + Num(item.rect.top()) + "\">" +
                   EscapeMarkup(item.text) + "</Text>\n";
        }
        out += "    </Page>\n";
    }
    out += "  </Pages>\n  <Records>\n";
    const DetailRecords& records = view.Records();
    for (size_t row = 0; row < records.values.size(); ++row) {
        out += "    <Record>\n";
        for (size_t column = 0; column < records.values[row].size(); ++column) {
            // A row may be longer than the list of column names. Its extra values are still
            // written, with an empty Name, since the DTD requires the attribute.
            const std::string name = column < records.columns.size() ? records.columns[column] : std::string();
            // The text as the report shows it, where there is one; the bounds are tested because
            // texts may hold fewer rows or columns than values. The Value attribute carries the
            // plain text beside it, so a reader could find 1234.5 in the attribute and 1,234.50 as
            // the content.
            const std::string shown = row < records.texts.size() && column < records.texts[row].size()
                                          ? records.texts[row][column]
                                          : records.values[row][column].ToText();
            out += "      <Field Name=\"" + EscapeMarkup(name) + "\" Value=\"" +
                   EscapeMarkup(records.values[row][column].ToText()) + "\">" + EscapeMarkup(shown) + "</Field>\n";
        }
        out += "    </Record>\n";
    }
    out += "  </Records>\n</Report>\n";
    return out;
}

void WriteXml(View& view, const std::string& title, const ExportOptions& options) {
    ExportOptions target = options;
    // Works like WriteHtml: the XML file name replaces both destination names in a copy.
    if (!options.xmlFileName.empty()) {
        target.diskFileName = options.xmlFileName;
        target.applicationFileName = options.xmlFileName;
    }
    const std::string path = ExportTargetPath(target);
    // The DTD goes first, so that no document stands without it.
    const std::string dtd = XmlDtdPath(path);
    WriteFileAtomically(dtd, QByteArray::fromStdString(ReportXmlDtd()));
    // The bare name is enough, because the reference is resolved against the document's own
    // folder.
    const std::string dtdName = QFileInfo(QString::fromStdString(dtd)).fileName().toStdString();
    WriteFileAtomically(path, QByteArray::fromStdString(ReportXml(view, title, dtdName)));
    FinishExport(target, path);
}

void ExportHtml(Report& report, const ExportOptions& options) {
    WriteHtml(report.MainView(), ReportTitle(report), options);
}

void ExportXml(Report& report, const ExportOptions& options) {
    WriteXml(report.MainView(), ReportTitle(report), options);
}

}  // namespace reng::exporting
