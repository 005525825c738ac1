/*
 * Lets the user pick one report from a fixed table and, after a confirmation, tells the document
 * to clear that report's data. The table drives everything: OnInitDialog fills the entries from it
 * in order, so the selected index leads back to the description key and the report code.
 * OnInitDialog must run first, since until then there are no entries and the selection is -1.
 */
#include "console/reports/page/clear_page.h"

#include "console/document/raduraddoc.h"
#include "console/common/messages.h"
#include "console/common/shell_text.h"

namespace reports {

namespace mb = radurad::mb;

// A description key's number is its entry key's plus 11, as in 04 and 15. The codes jump from 28
// to 32 at the eighth choice, so the code has to be looked up, not computed from the index.
const std::vector<ReportClearChoice>& ReportClearChoices() {
    // Keys 03 and 14 are not used; there is no choice for codes 21 and 29 to 31.
    // text section: INCODE.OR.REPORTPAGE (kClearChoicesSection)
    static const std::vector<ReportClearChoice> choices = {
        {"IDNewMessageTabReportClearPage00", "IDNewMessageTabReportClearPage11", 22},
        {"IDNewMessageTabReportClearPage01", "IDNewMessageTabReportClearPage12", 23},
        {"IDNewMessageTabReportClearPage02", "IDNewMessageTabReportClearPage13", 24},
        {"IDNewMessageTabReportClearPage04", "IDNewMessageTabReportClearPage15", 25},
        {"IDNewMessageTabReportClearPage05", "IDNewMessageTabReportClearPage16", 26},
        {"IDNewMessageTabReportClearPage06", "IDNewMessageTabReportClearPage17", 27},
        {"IDNewMessageTabReportClearPage07", "IDNewMessageTabReportClearPage18", 28},
        {"IDNewMessageTabReportClearPage08", "IDNewMessageTabReportClearPage19", 32},
        {"IDNewMessageTabReportClearPage09", "IDNewMessageTabReportClearPage20", 33},
    };
    return choices;
}

CTabReportClearPage::CTabReportClearPage(radurad::CRaduradDoc* doc, radurad::MessageBoxService* boxes,
                                         std::function<int32_t()> connectionState)
    : m_doc(doc), m_boxes(boxes), m_connectionState(std::move(connectionState)) {}

void CTabReportClearPage::OnInitDialog() {
    m_entries.clear();
    for (const ReportClearChoice& c : ReportClearChoices())
        m_entries.push_back(radurad::TS(kClearChoicesSection, c.entryKey));
    m_selection = 0;
    // The first entry is already selected, but this general text stays until OnSelchangeReport
    // replaces it.
    m_description = radurad::TS(kClearChoicesSection, "IDNewMessageTabReportClearPage10");
    // The callback wins over the document; with neither, the state is 0 and clearing stays
    // enabled.
    const int32_t state = m_connectionState ? m_connectionState() : (m_doc ? m_doc->ConnectionState() : 0);
    m_clearEnabled = state != 1;
}

// An index outside the list keeps the previous selection, though the description is still
// refreshed.
void CTabReportClearPage::SetSelection(int index) {
    if (index >= 0 && index < static_cast<int>(m_entries.size())) m_selection = index;
    OnSelchangeReport();
}

void CTabReportClearPage::OnSelchangeReport() {
    const auto& choices = ReportClearChoices();
    if (m_selection >= 0 && m_selection < static_cast<int>(choices.size()))
        m_description =
            radurad::TS(kClearChoicesSection, choices[static_cast<size_t>(m_selection)].descriptionKey);
}

void CTabReportClearPage::OnClearReportData() {
    if (!m_clearEnabled) return;
    // No is the default button, and a page without a message box service takes the answer as No,
    // so nothing is cleared unasked.
    const int answer = m_boxes ? m_boxes->Show(radurad::T("IDMsgtabreportclearpage_cpp1"),
                                               mb::kYesNo | mb::kIconWarning | mb::kDefButton2)
                               : mb::kIdNo;
    if (answer != mb::kIdYes) return;
    const auto& choices = ReportClearChoices();
    if (m_selection < 0 || m_selection >= static_cast<int>(choices.size())) return;
    if (m_doc) m_doc->ClearReportData(choices[static_cast<size_t>(m_selection)].reportCode);
}

}  // namespace reports
