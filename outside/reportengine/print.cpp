// Printing the formatted pages through QtPrintSupport.
#include "outside/reportengine/engine_model.h"
#include "platform/files.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace reng {

bool Report::PrintOut(int copies, bool collated, int firstPage, int lastPage) {
    const QPrinterInfo info = m_state->printerName.empty()
                                  ? QPrinterInfo::defaultPrinter()
                                  : QPrinterInfo::printerInfo(QString::fromStdString(m_state->printerName));
    if (info.isNull()) return false;
    QPrinter printer(info, QPrinter::HighResolution);
    return PrintOut(printer, copies, collated, firstPage, lastPage);
}

bool Report::PrintToPdf(const std::string& path, int copies, bool collated, int firstPage, int lastPage) {
    if (path.empty()) return false;
    // The pages go to a fresh file beside the target, made exclusively under
    // a name nobody can foresee (a link planted there is never followed),
    // and renamed into place once whole.
    platform::removeStaleTemporaries(path);
    QTemporaryFile part(QString::fromStdString(platform::temporaryTemplateOf(path)));
    if (!part.open()) return false;  // the printer opens it again by its name
    bool ok = false;
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(part.fileName());
        ok = PrintOut(printer, copies, collated, firstPage, lastPage);
    }
    // A file replaced keeps its owner and mode; a new one gets the user's
    // usual mode (the umask's), not the temporary's 0600.
    if (ok) platform::keepOwnerOf(part.handle(), path);
    ok = ok && ::fchmod(part.handle(), platform::keptModeOf(path, platform::newFileMode())) == 0;
    // rename(2) replaces whatever stands at the name, a link included, and
    // never writes through it.
    if (!ok || std::rename(part.fileName().toStdString().c_str(), path.c_str()) != 0) return false;
    part.setAutoRemove(false);
    return true;
}

bool Report::PrintOut(QPrinter& printer, int copies, bool collated, int firstPage, int lastPage) {
    if (copies < 1 || firstPage < 0 || lastPage < 0) return false;
    View& view = MainView();
    if (!view.LastPageKnown()) view.FormatPages();
    const int count = view.PageCount();
    const int first = firstPage == 0 ? 1 : firstPage;
    const int last = lastPage == 0 || lastPage > count ? count : lastPage;
    if (first > last) return false;

    const QSizeF size = view.PageSize();
    const bool landscape = size.width() > size.height();
    const QSizeF portrait = landscape ? size.transposed() : size;
    // A PDF printer writes these as the file's Title and Creator, as an
    // export does; a printer's queue shows the name as the job's.
    if (printer.docName().isEmpty())
        printer.setDocName(QFileInfo(QString::fromStdString(FilePath())).completeBaseName());
    if (printer.creator().isEmpty()) printer.setCreator(QString::fromLatin1(detail::kPdfCreator));
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(portrait, QPageSize::Point),
                                      landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    // Where the printer makes the copies itself it is told how many; else
    // the pages are sent that many times.
    int rounds = copies;
    if (printer.supportsMultipleCopies()) {
        printer.setCopyCount(copies);
        printer.setCollateCopies(collated);
        rounds = 1;
    }
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const double zoom = printer.resolution() / 72.0;
    bool firstSheet = true;
    const auto sheet = [&](int page) {
        if (!firstSheet) printer.newPage();
        firstSheet = false;
        view.PaintPage(page, painter, zoom);
    };
    if (collated) {
        for (int c = 0; c < rounds; ++c)
            for (int p = first; p <= last; ++p) sheet(p);
    } else {
        for (int p = first; p <= last; ++p)
            for (int c = 0; c < rounds; ++c) sheet(p);
    }
    return painter.end();
}

}  // namespace reng
