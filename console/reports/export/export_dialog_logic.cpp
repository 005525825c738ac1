/*
 * Holds the state behind the export dialog: a list of formats, a list of destinations and the
 * selected entry of each. Open fills both lists, then restores the last choice from the registry
 * by matching its text; SelectFormat and SelectDestination change the selection, and Ok copies it
 * into m_choice and saves the texts for the next Open. Open has to come first, since the
 * selections are indexes into the lists it builds. The ODBC formats come from a process-wide
 * lister that can be replaced, guarded by a mutex.
 */
#include "console/reports/export/export_dialog_logic.h"

#include "console/common/registry_profile.h"
#include "console/text/text_lookup.h"
#include "outside/reportengine/export/report_export.h"

#include <cctype>
#include <mutex>

namespace reports::exporting {

namespace {

// Pairs the key of a display text in kExportTextSection with the code that Ok puts into the
// choice.
struct KeyedCode {
    const char* key;
    int32_t code;
};

// Row order is list order, and the first row is what Open falls back to; the same goes for the
// first format row.
constexpr KeyedCode kDestinationRows[] = {
    {"IDExportApp", dest::kApplication},
    {"IDExportFile", dest::kDiskFile},
};

// The fixed formats before the ODBC entries ...
constexpr KeyedCode kFormatRowsHead[] = {
    {"IDExportPDF", fmt::kPdf},
    {"IDExportChSV", fmt::kCharSeparated},
    {"IDExportCSV", fmt::kCsv},
    {"IDExportCrystal", fmt::kReportFile},
    {"IDExportCrystal7", fmt::kReportFile7},
    {"IDExportDIF", fmt::kDif},
    {"IDExportXLS", fmt::kXls50},
    {"IDExportXLSEx", fmt::kXls50Extended},
    {"IDExportXLS7", fmt::kXls70},
    {"IDExportXLS7Ex", fmt::kXls70Extended},
    {"IDExportXLS8", fmt::kXls80},
    {"IDExportXLS8E", fmt::kXls80Extended},
    {"IDExportHTML", fmt::kHtml},
    {"IDExportHTML4", fmt::kHtml4},
};
// ... and after them.
constexpr KeyedCode kFormatRowsTail[] = {
    {"IDExportPage", fmt::kPaginatedText},     {"IDExportRec", fmt::kRecordStyle},
    {"IDExportRecSp", fmt::kRecordStyle},      {"IDExportRep", fmt::kReportDefinition},
    {"IDExportRTF", fmt::kRichText},           {"IDExportTST", fmt::kTabSeparatedText},
    {"IDExportTSV", fmt::kTabSeparatedValues}, {"IDExportTXT", fmt::kText},
    {"IDExportDoc", fmt::kWordDocument},       {"IDExportXML", fmt::kXml},
};

// Guards g_lister, which is shared by all dialogs in the process.
std::mutex g_listerLock;
OdbcSourceLister g_lister;

template <size_t N>
void AddRows(std::vector<ExportListEntry>& list, const KeyedCode (&rows)[N]) {
    for (const KeyedCode& row : rows) list.push_back({text::GetSectionText(kExportTextSection, row.key), row.code});
}

// The casts are needed because std::tolower is undefined for negative char values, which bytes
// above 0x7F can be.
bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
    if (prefix.size() > s.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// Open and Ok both go through here, so they read and write under the same key.
radurad::CRegistryProfile Settings() {
    return radurad::CRegistryProfile(kViewerKeyPath);
}

}  // namespace

// Hands back the previous lister so that the caller can restore it later.
OdbcSourceLister SetOdbcSourceLister(OdbcSourceLister lister) {
    std::lock_guard lock(g_listerLock);
    OdbcSourceLister before = std::move(g_lister);
    g_lister = std::move(lister);
    return before;
}

void InstallOdbcSourceLister() {
    std::lock_guard lock(g_listerLock);
    // A lister that is already set stays, so repeated calls are harmless and a replacement set
    // earlier is not overwritten.
    if (g_lister) return;
    g_lister = [] {
        std::vector<OdbcDataSourceEntry> entries;
        for (auto& [name, description] : reng::OdbcDataSources()) entries.push_back({name, description});
        return entries;
    };
}

std::vector<OdbcDataSourceEntry> ListOdbcSources() {
    OdbcSourceLister lister;
    {
        std::lock_guard lock(g_listerLock);
        // Copied under the lock but called outside it: the mutex is not recursive, so a lister
        // that itself called SetOdbcSourceLister would otherwise deadlock.
        lister = g_lister;
    }
    if (!lister) return {};
    return lister();
}

// The list entry must begin with the text, not the reverse; the first match wins, and an empty
// text matches entry 0 of a non-empty list.
int CReportExportDlgLogic::FindPrefix(const std::vector<ExportListEntry>& list, const std::string& text) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (StartsWithNoCase(list[i].text, text)) return static_cast<int>(i);
    }
    return -1;
}

void CReportExportDlgLogic::Open() {
    // Emptied first, so opening again does not double the entries.
    m_destinations.clear();
    m_formats.clear();
    AddRows(m_destinations, kDestinationRows);
    AddRows(m_formats, kFormatRowsHead);
    // Added before the saved format is searched, because that may name an ODBC source.
    for (const OdbcDataSourceEntry& source : ListOdbcSources()) {
        // The enumeration's name buffer holds 29 bytes and the terminator.
        m_formats.push_back({kOdbcPrefix + source.name.substr(0, kOdbcNameMax), fmt::kOdbc});
    }
    AddRows(m_formats, kFormatRowsTail);

    const radurad::CRegistryProfile settings = Settings();
    const std::string format = settings.GetProfileString(kExportDlgSection, kExportFormatValue, "");
    const std::string destination = settings.GetProfileString(kExportDlgSection, kExportDestValue, "");

    // The format is searched only once the destination has been found; a
    // miss in either puts both lists on their first entry.
    m_destSel = FindPrefix(m_destinations, destination);
    m_formatSel = m_destSel >= 0 ? FindPrefix(m_formats, format) : -1;
    // If the saved format was an ODBC source that is no longer listed, a destination that was
    // found is reset as well.
    if (m_destSel < 0 || m_formatSel < 0) {
        m_destSel = 0;
        m_formatSel = 0;
    }
    // Only a change of the format selection takes the destination out of use.
    m_destEnabled = true;
}

void CReportExportDlgLogic::SelectFormat(int index) {
    if (index < 0 || index >= static_cast<int>(m_formats.size())) return;
    m_formatSel = index;
    // The destination selection itself is kept, so it applies again once another format is chosen.
    m_destEnabled = m_formats[index].code != fmt::kOdbc;
}

void CReportExportDlgLogic::SelectDestination(int index) {
    if (index < 0 || index >= static_cast<int>(m_destinations.size())) return;
    m_destSel = index;
}

void CReportExportDlgLogic::Ok() {
    // With a negative selection m_choice keeps its earlier content, and that is what gets written
    // below.
    if (m_formatSel >= 0 && m_destSel >= 0) {
        const ExportListEntry& format = m_formats[m_formatSel];
        const ExportListEntry& destination = m_destinations[m_destSel];
        m_choice.formatCode = format.code;
        m_choice.formatText = format.text;
        m_choice.destinationCode = destination.code;
        m_choice.destinationText = destination.text;
    }
    radurad::CRegistryProfile settings = Settings();
    // The text is saved rather than the code because all ODBC entries share fmt::kOdbc and both
    // record-style rows share one code; only the text tells them apart.
    settings.WriteProfileString(kExportDlgSection, kExportFormatValue, m_choice.formatText.c_str());
    settings.WriteProfileString(kExportDlgSection, kExportDestValue, m_choice.destinationText.c_str());
}

}  // namespace reports::exporting
