/*
 * Holds a date and time in two forms: plain calendar values for the user and a byte record for the
 * unit. The first activation fills both from the unit, SetShown changes only the calendar values,
 * and FillRecord copies them into the record before Next or a send. InRange guards the ways in, so
 * the shown values can always be narrowed to bytes.
 */
#include "console/shell/time_setting_page.h"

#include "console/document/raduraddoc.h"
#include "console/common/shell_text.h"
#include "console/text/translate.h"

#include <ctime>

namespace radurad {

namespace {
bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
// The month must be 1 to 12, as it indexes the table; InRange tests it first and stops there if it
// is wrong. February 2036 gives 29, since 36 divides by 4.
int DaysIn(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}
}  // namespace

CWizTimeSettingPage::CWizTimeSettingPage(CRaduradDoc& doc) : CWizardPage(kDialogId), m_doc(doc) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become January 2024. A clock
    // outside the range leaves 2000-01-01 00:00.
    const DateTime current{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
    if (InRange(current)) m_shown = current;
}

std::string CWizTimeSettingPage::Caption() const {
    return text::TranslatedCaption("DIALOGS.IDD_QUICK_SETUP_WIZARD4", "Quick setup");
}

bool CWizTimeSettingPage::InRange(const DateTime& v) {
    return v.year >= kFirstYear && v.year <= kLastYear && v.month >= 1 && v.month <= 12 && v.day >= 1 &&
           v.day <= DaysIn(v.year, v.month) && v.hour >= 0 && v.hour < 24 && v.minute >= 0 && v.minute < 60;
}

bool CWizTimeSettingPage::OnSetActive() {
    if (!m_read) {
        date_time record{};
        if (!m_doc.GetDateTime(record)) return false;
        m_record = record;
        const DateTime unit{record.year + kFirstYear, record.month, record.day, record.hour, record.minute};
        // A clock the unit reports outside the range keeps the page's values.
        if (InRange(unit)) m_shown = unit;
        // Set even when the unit's clock was out of range, so later activations keep the user's
        // edits. A failed read returns before this and is tried again next time.
        m_read = true;
    }
    return true;
}

bool CWizTimeSettingPage::SetShown(const DateTime& value) {
    if (!InRange(value)) return false;
    m_shown = value;
    m_changed = true;
    return true;
}

// The year is stored as an offset from 2000, so 2036 becomes 36.
void CWizTimeSettingPage::FillRecord() {
    // The sixth byte keeps what the unit reported.
    m_record.year = static_cast<unsigned char>(m_shown.year - kFirstYear);
    m_record.month = static_cast<unsigned char>(m_shown.month);
    m_record.day = static_cast<unsigned char>(m_shown.day);
    m_record.hour = static_cast<unsigned char>(m_shown.hour);
    m_record.minute = static_cast<unsigned char>(m_shown.minute);
}

bool CWizTimeSettingPage::Apply() {
    FillRecord();
    // On failure the changed flag stays set, though the record already holds the shown values.
    if (!m_doc.SetDateTime(m_record)) return false;
    m_changed = false;
    return true;
}

int CWizTimeSettingPage::OnWizardNext() {
    FillRecord();
    return wizard::kDefault;
}

std::unique_ptr<CWizardPage> CreateWizardPageByName(const std::string& className, CRaduradDoc& doc) {
    if (className == "CWizTimeSettingPage") return std::make_unique<CWizTimeSettingPage>(doc);
    return nullptr;
}

}  // namespace radurad
