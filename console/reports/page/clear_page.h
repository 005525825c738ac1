// The report data clear page without its widgets: the choice of one report
// kind whose statistics the unit deletes, so that it starts counting that
// report afresh.
#pragma once

#include "console/shell/view_logic.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace radurad {
class CRaduradDoc;
class MessageBoxService;
}  // namespace radurad

namespace reports {

struct ReportClearChoice {
    const char* entryKey;
    const char* descriptionKey;
    int32_t reportCode;  // the unit's report code
};
// The nine choices in list order.
// The keys of the choices, read from kClearChoicesSection (the message boxes'
// section defines some of them with other texts).
inline constexpr const char* kClearChoicesSection = "INCODE.OR.REPORTPAGE";
const std::vector<ReportClearChoice>& ReportClearChoices();

class CTabReportClearPage : public radurad::ITabPage {
public:
    // connectionState: the main frame's state (1: off line with a parameter
    // file); empty: the document's own.
    CTabReportClearPage(radurad::CRaduradDoc* doc, radurad::MessageBoxService* boxes,
                        std::function<int32_t()> connectionState = {});

    void OnInitDialog();
    const std::vector<std::string>& Entries() const { return m_entries; }
    int Selection() const { return m_selection; }
    void SetSelection(int index);
    // The description shown under the choice.
    const std::string& Description() const { return m_description; }
    void OnSelchangeReport();
    bool ClearButtonEnabled() const { return m_clearEnabled; }
    // Asks, then has the document clear the chosen report on the unit.
    void OnClearReportData();

    bool ConfirmClosePage() override { return true; }
    bool SavePageData() override { return true; }
    bool ApplyPageData() override { return true; }

private:
    radurad::CRaduradDoc* m_doc;
    radurad::MessageBoxService* m_boxes;
    std::function<int32_t()> m_connectionState;
    std::vector<std::string> m_entries;
    int m_selection = -1;
    std::string m_description;
    bool m_clearEnabled = true;
};

}  // namespace reports
