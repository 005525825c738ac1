#include "console/reports/viewer/print_search.h"

#include "console/text/text_format.h"
#include "console/text/text_lookup.h"

#include <mutex>

namespace reports {

namespace {
std::mutex g_printerLock;
std::function<std::string()> g_printerSource;
}  // namespace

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
    if (!printerName.empty()) return std::nullopt;
    if (!GetDefaultPrinterName(printerName)) return std::nullopt;
    return text::FormatSectionText("REPORTS.Print", "IDPrintPrinter", {printerName});
}

std::optional<std::string> CReportPrintLogic::OnOk(int32_t first, int32_t last, int32_t copyCount, bool collateChecked,
                                                   int selectedRadio) {
    firstPage = first;
    lastPage = last;
    copies = copyCount;
    collate = collateChecked;
    // The range is checked whichever choice is made.
    if (firstPage > lastPage) return std::string(kInvalidPageRange);
    rangeChoice = selectedRadio == print_ctl::kAll || selectedRadio == print_ctl::kPages ? selectedRadio : 0;
    return std::nullopt;
}

PrintRequest MakePrintRequest(const CReportPrintLogic& dialog) {
    PrintRequest r;
    r.printerName = dialog.printerName;
    r.copies = dialog.copies;
    r.collate = dialog.collate;
    if (dialog.rangeChoice == print_ctl::kPages) {
        r.firstPage = dialog.firstPage;
        r.lastPage = dialog.lastPage;
    }
    return r;
}

}  // namespace reports
