/*
 * Holds the rules of the print dialog and turns its result into a print request, with no window
 * involved. Two replaceable callbacks, guarded by one lock, supply the system's printers and the
 * default printer. OnOpen fills the list from them and picks an entry, ChoosePrinter keeps the
 * printer name in step with that entry, and OnOk stores the fields and refuses unusable input.
 * After an accepted OnOk, MakePrintRequest copies the choices for the engine.
 */
#include "console/reports/viewer/print_search.h"

#include "console/text/text_format.h"
#include "console/text/text_lookup.h"

#include <mutex>

namespace reports {

namespace {
std::mutex g_printerLock;
std::function<std::string()> g_printerSource;
std::function<std::vector<std::string>()> g_printerListSource;
}  // namespace

void SetPrinterListSource(std::function<std::vector<std::string>()> source) {
    std::lock_guard lock(g_printerLock);
    g_printerListSource = std::move(source);
}

std::vector<std::string> ListPrinters() {
    std::function<std::vector<std::string>()> source;
    {
        // The source is copied under the lock and called after it is released, so a slow callback,
        // or one that installs a new source, cannot block on this lock.
        std::lock_guard lock(g_printerLock);
        source = g_printerListSource;
    }
    std::vector<std::string> names;
    if (source)
        for (std::string& name : source())
            if (!name.empty()) names.push_back(std::move(name));
    return names;
}

void SetDefaultPrinterSource(std::function<std::string()> source) {
    std::lock_guard lock(g_printerLock);
    g_printerSource = std::move(source);
}

bool GetDefaultPrinterName(std::string& name) {
    name.clear();
    std::function<std::string()> source;
    {
        std::lock_guard lock(g_printerLock);
        source = g_printerSource;
    }
    if (source) name = source();
    return !name.empty();
}

std::optional<std::string> CReportPrintLogic::OnOpen() {
    firstPage = 1;
    lastPage = 1;
    copies = 1;
    collate = false;
    printers = ListPrinters();
    std::string preferred = printerName;
    if (preferred.empty()) GetDefaultPrinterName(preferred);
    // The named or default printer, else the first, else the PDF file.
    printerChoice = printers.empty() ? PdfEntry() : 0;
    // A preferred printer that is not in the list leaves the first entry chosen; when two entries
    // have the same name, the later one wins.
    for (size_t i = 0; i < printers.size(); ++i)
        if (printers[i] == preferred) printerChoice = static_cast<int32_t>(i);
    ChoosePrinter(printerChoice);
    if (printerName.empty()) return std::nullopt;
    return text::FormatSectionText("REPORTS.Print", "IDPrintPrinter", {printerName});
}

std::vector<std::string> CReportPrintLogic::PrinterEntries() const {
    std::vector<std::string> entries = printers;
    entries.push_back(text::GetSectionText("REPORTS.Print", "IDPrintToPdf"));
    return entries;
}

void CReportPrintLogic::ChoosePrinter(int32_t entry) {
    // With two printers the PDF entry is 2, so -1 and 3 both become 2 and the index into printers
    // stays in range.
    printerChoice = entry < 0 || entry > PdfEntry() ? PdfEntry() : entry;
    printerName = ToPdf() ? std::string() : printers[static_cast<size_t>(printerChoice)];
}

std::optional<std::string> CReportPrintLogic::Unusable() const {
    if (ToPdf() && pdfFile.find_first_not_of(' ') == std::string::npos)
        return text::GetSectionText("REPORTS.Print", "IDPrintNeedPdfFile");
    return std::nullopt;
}

std::string CReportPrintLogic::Note() const {
    return printers.empty() ? text::GetSectionText("REPORTS.Print", "IDPrintNoPrinter") : std::string();
}

std::optional<std::string> CReportPrintLogic::OnOk(int32_t first, int32_t last, int32_t copyCount, bool collateChecked,
                                                   int selectedRadio) {
    // The fields are stored before any check, so a refused OK still leaves the entered values
    // here.
    firstPage = first;
    lastPage = last;
    copies = copyCount;
    collate = collateChecked;
    if (std::optional<std::string> reason = Unusable()) return reason;
    // The range is checked whichever choice is made.
    if (firstPage > lastPage) return std::string(kInvalidPageRange);
    rangeChoice = selectedRadio == print_ctl::kAll || selectedRadio == print_ctl::kPages ? selectedRadio : 0;
    return std::nullopt;
}

PrintRequest MakePrintRequest(const CReportPrintLogic& dialog) {
    PrintRequest r;
    r.printerName = dialog.printerName;
    if (dialog.ToPdf()) r.pdfFile = dialog.pdfFile;
    r.copies = dialog.copies;
    r.collate = dialog.collate;
    // Any other choice leaves 0 and 0 in the request, which means every page.
    if (dialog.rangeChoice == print_ctl::kPages) {
        r.firstPage = dialog.firstPage;
        r.lastPage = dialog.lastPage;
    }
    return r;
}

}  // namespace reports
