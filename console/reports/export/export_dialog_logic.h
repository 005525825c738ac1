// The export dialog without its window: the format and destination lists
// (texts from the language file, one format entry per data source of the
// machine's database connectivity layer), the choice remembered per user in
// the registry by the entries' display texts, and the rule that an ODBC
// format entry takes the destination list out of use.
#pragma once

#include "console/reports/export/export_types.h"

#include <functional>
#include <string>
#include <vector>

namespace reports::exporting {

// Where the viewer and the export dialog keep their settings:
// Software\Quorvella\QM-ORV Tarnwick (MULTI)\Common\Tarnwick.
inline constexpr const char* kViewerKeyPath = "Quorvella\\QM-ORV Tarnwick (MULTI)\\Common\\Tarnwick";
inline constexpr const char* kExportDlgSection = "Crystal Export\\ReportExportDlg";
inline constexpr const char* kExportFormatValue = "ReportExportFormat";
inline constexpr const char* kExportDestValue = "ReportExportDest";
// The section of the list texts.
inline constexpr const char* kExportTextSection = "REPORTS.Export";
// The prefix of an ODBC format entry, before the data source name.
inline constexpr const char* kOdbcPrefix = "ODBC - ";
// A data source name is cut to this many bytes.
inline constexpr size_t kOdbcNameMax = 29;

struct ExportListEntry {
    std::string text;
    int32_t code = 0;
};

// The machine's data sources, in the order of enumeration. This machine has
// no database connectivity layer, so the default lists none; tests put in
// their own.
using OdbcSourceLister = std::function<std::vector<OdbcDataSourceEntry>()>;
// Returns the lister it replaces; an empty function restores the default.
OdbcSourceLister SetOdbcSourceLister(OdbcSourceLister lister);
std::vector<OdbcDataSourceEntry> ListOdbcSources();
// Lists the data sources of the ODBC driver manager, unless a lister is set
// already (tests put in their own).
void InstallOdbcSourceLister();

class CReportExportDlgLogic {
public:
    // Fills both lists, reads the remembered texts and selects the entries.
    void Open();

    const std::vector<ExportListEntry>& Formats() const { return m_formats; }
    const std::vector<ExportListEntry>& Destinations() const { return m_destinations; }
    int FormatSelection() const { return m_formatSel; }
    int DestinationSelection() const { return m_destSel; }
    bool DestinationEnabled() const { return m_destEnabled; }

    // The user changed the format selection: an ODBC entry disables the
    // destination list, any other enables it.
    void SelectFormat(int index);
    void SelectDestination(int index);

    // OK: takes the selected entries into the choice and remembers their
    // texts. A failed registry write is not reported.
    void Ok();
    const ExportChoice& Choice() const { return m_choice; }

    // The first entry whose text begins with `text`, letter case ignored;
    // -1 when none does.
    static int FindPrefix(const std::vector<ExportListEntry>& list, const std::string& text);

private:
    ExportChoice m_choice;
    std::vector<ExportListEntry> m_formats;
    std::vector<ExportListEntry> m_destinations;
    int m_formatSel = -1;
    int m_destSel = -1;
    bool m_destEnabled = true;
};

}  // namespace reports::exporting
