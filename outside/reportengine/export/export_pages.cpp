// The page formats: PDF (the pages painted as the preview shows them),
// text, paginated text and rich text (the pages' text lines).
#include "outside/reportengine/engine_model.h"
#include "outside/reportengine/export/export_common.h"
#include "outside/reportengine/export/export_data.h"
#include "outside/reportengine/export/report_export.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

namespace reng::exporting {

// Turns a view's pages into PDF, text or rich text files. The text formats collect each page's
// lines through PageTextLines into one string in memory, while the PDF path has the view paint its
// pages straight onto a writer bound to the output device. Both paths resolve the target path
// first, choose pages with PageRange, write through WriteFileAtomically and end with FinishExport,
// so an exception on the way skips that last step.
std::string PagesText(View& view, const std::vector<int>& pages, int linesPerPage) {
    std::vector<std::vector<std::string>> sheets;
    for (int p : pages) {
        std::vector<std::string> lines = PageTextLines(view.Page(p));
        if (linesPerPage <= 0) {
            sheets.push_back(std::move(lines));
            continue;
        }
        // A page longer than the sheet goes on over further sheets.
        size_t at = 0;
        // The body runs at least once, so an empty page still yields one blank sheet. With 60
        // lines per sheet, a page of 70 lines gives sheets of 60 and 10, the second then padded to
        // 60.
        do {
            std::vector<std::string> sheet;
            for (; at < lines.size() && sheet.size() < static_cast<size_t>(linesPerPage); ++at)
                sheet.push_back(lines[at]);
            sheet.resize(linesPerPage);
            sheets.push_back(std::move(sheet));
        } while (at < lines.size());
    }
    std::string out;
    for (size_t s = 0; s < sheets.size(); ++s) {
        // Form feeds stand between sheets only, and unpaginated text gets none.
        if (s && linesPerPage > 0) out += '\f';
        for (const std::string& line : sheets[s]) {
            out += line;
            out += kLineEnd;
        }
    }
    return out;
}

namespace {

std::string RtfEscaped(const std::string& text) {
    std::string out;
    for (QChar c : QString::fromStdString(text)) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u < 0x80) {
            out += static_cast<char>(u);
        } else {
            out += "\\u" + std::to_string(static_cast<int16_t>(u)) + "?";
        }
    }
    return out;
}

}  // namespace

std::string PagesRichText(View& view, const std::vector<int>& pages) {
    // This brace opens the group that the last line of the output closes.
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}";
    out += kLineEnd;
    out += "\\f0\\fs18";
    out += kLineEnd;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i) {
            out += "\\page";
            out += kLineEnd;
        }
        for (const std::string& line : PageTextLines(view.Page(pages[i]))) {
            out += RtfEscaped(line) + "\\par";
            out += kLineEnd;
        }
    }
    out += "}";
    out += kLineEnd;
    return out;
}

void WritePages(View& view, const ExportOptions& options) {
    const std::string path = ExportTargetPath(options);
    std::string bytes;
    switch (options.formatType) {
        case export_format::kText:
            bytes = PagesText(view, PageRange(view, true, 0, 0), 0);
            break;
        case export_format::kPaginatedText:
            bytes = PagesText(view, PageRange(view, true, 0, 0), options.linesPerPage);
            break;
        case export_format::kRichText:
        case export_format::kRichText2:
        case export_format::kWordDocument:
            bytes =
                PagesRichText(view, PageRange(view, options.rtfAllPages, options.rtfFirstPage, options.rtfLastPage));
            break;
        // An unknown format throws here, before anything is written.
        default:
            throw EngineError("Export format " + std::to_string(options.formatType) + " is not a page format");
    }
    WriteFileAtomically(path, QByteArray::fromStdString(bytes));
    FinishExport(options, path);
}

void ExportPages(Report& report, const ExportOptions& options) {
    WritePages(report.MainView(), options);
}

void WritePdf(View& view, const std::string& title, const ExportOptions& options) {
    const std::string path = ExportTargetPath(options);
    const std::vector<int> pages = PageRange(view, options.pdfAllPages, options.pdfFirstPage, options.pdfLastPage);
    WriteFileAtomically(path, [&](QIODevice& device) {
        QPdfWriter writer(&device);
        writer.setTitle(QString::fromStdString(title));
        writer.setCreator(QString::fromLatin1(detail::kPdfCreator));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QSizeF size = view.PageSize();
        // A view without a page size of its own takes the size of the first exported page. The
        // size must be set before the painter begins, because that opens the first page.
        if (size.isEmpty()) size = view.Page(pages.front()).size;
        writer.setPageSize(QPageSize(size, QPageSize::Point));
        QPainter painter;
        if (!painter.begin(&writer)) throw EngineError("The PDF file cannot be started");
        // Sizes are in points, 72 to the inch; at 1200 dots per inch the zoom is about 16.67.
        const double zoom = writer.resolution() / 72.0;
        for (size_t i = 0; i < pages.size(); ++i) {
            // The painter has already opened page one, so only later pages need a new one.
            if (i) writer.newPage();
            painter.save();
            view.PaintPage(pages[i], painter, zoom);
            painter.restore();
        }
        painter.end();
    });
    FinishExport(options, path);
}

void ExportPdf(Report& report, const ExportOptions& options) {
    WritePdf(report.MainView(), ReportTitle(report), options);
}

}  // namespace reng::exporting
