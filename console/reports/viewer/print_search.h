// The print dialog's and the search dialog's rules without a window.
//
// Print: the default printer's name, the range (all pages or from-to), the
// copies and collation; OK refuses a first page above the last page.
// Search: one search dialog at a time per program; each "Find Next" hands
// the text to the viewer that owns the dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace reports {

namespace print_ctl {
constexpr int kPages = 6009;
constexpr int kAll = 6010;
constexpr int kFirstPage = 6011;
constexpr int kLastPage = 6012;
constexpr int kCollate = 6013;
constexpr int kCopies = 6014;
constexpr int kPrinterLine = 6015;
constexpr int kFromLabel = 6016;
constexpr int kToLabel = 6017;
constexpr int kCopiesSpin = 6008;
constexpr int kCopiesLabel = 6049;
constexpr int kPrinterLabel = 6039;
constexpr int kPrinterList = 6041;
constexpr int kPdfFileLabel = 6042;
constexpr int kPdfFile = 6043;
constexpr int kPdfBrowse = 6044;
constexpr int kPrinterReason = 6045;
constexpr int kRangeGroup = 6040;
}  // namespace print_ctl

inline constexpr const char* kInvalidPageRange = "Invalid Page Range";
inline constexpr int kMaxCopies = 32767;

// The default printer's name; false (and an empty name) when there is none.
// The program installs the printing system's answer; without one there is
// no default printer.
bool GetDefaultPrinterName(std::string& name);
void SetDefaultPrinterSource(std::function<std::string()> source);
// The names of the system's printers, as the printing system lists them;
// the program installs the source (none: no printer).
std::vector<std::string> ListPrinters();
void SetPrinterListSource(std::function<std::vector<std::string>()> source);

class CReportPrintLogic {
public:
    // The choices of the printer list: the system's printers, then a PDF
    // file as a printer.
    std::vector<std::string> printers;
    int32_t printerChoice = -1;  // none chosen yet: the printer named below
    // The PDF file written when that entry is chosen; its first value is
    // set by the caller before the dialog opens.
    std::string pdfFile;

    // What OK returns to the caller.
    std::string printerName;
    int32_t rangeChoice = 0;  // print_ctl::kAll or kPages after OK
    int32_t firstPage = 1;
    int32_t lastPage = 1;
    bool collate = false;
    int32_t copies = 1;

    // Opening: the default printer's name when none is set; the printer
    // line's text when a name was found (nothing: the line keeps its text).
    std::optional<std::string> OnOpen();
    // The list's entries as shown (the PDF entry last).
    std::vector<std::string> PrinterEntries() const;
    int32_t PdfEntry() const { return static_cast<int32_t>(printers.size()); }
    bool ToPdf() const { return printerChoice == PdfEntry(); }
    // A choice of the list; the printer name follows it.
    void ChoosePrinter(int32_t entry);
    // Why OK cannot print with the present choice (OK is disabled), or
    // nothing when it can.
    std::optional<std::string> Unusable() const;
    // A note the dialog shows under the list (no system printer), or empty.
    std::string Note() const;

    // The page fields follow the "Pages" choice.
    bool PageFieldsEnabled(int selectedRadio) const { return selectedRadio == print_ctl::kPages; }

    // OK with the fields' values: the error text when the dialog must stay
    // open, nothing when it ends (the values stored).
    std::optional<std::string> OnOk(int32_t first, int32_t last, int32_t copyCount, bool collateChecked,
                                    int selectedRadio);
};

// What the engine is asked to print after the dialog's OK.
struct PrintRequest {
    std::string printerName;
    // Not empty: the pages go into this PDF file instead of a printer.
    std::string pdfFile;
    int32_t copies = 1;
    bool collate = false;
    // 0 and 0: every page.
    int32_t firstPage = 0;
    int32_t lastPage = 0;
};
PrintRequest MakePrintRequest(const CReportPrintLogic& dialog);

// The receiver of the search dialog's "Find Next".
class FindTextTarget {
public:
    virtual ~FindTextTarget() = default;
    virtual void OnFindText(const std::string& text) = 0;
};

}  // namespace reports
