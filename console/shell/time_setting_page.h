// The quick set-up's time setting page: reads the unit's date and time when
// it is first shown, lets the user change them and keeps them as the unit's
// 6-byte date and time record; Apply sets the unit's clock at once. The
// quick-setup wizard does not put it on its sheet (its finish page carries
// the date and time); the page is made by its class name.
#pragma once

#include "console/shell/wizard_sheet.h"
#include "core/engines/utility.h"

#include <memory>
#include <string>

namespace radurad {

class CRaduradDoc;

class CWizTimeSettingPage : public CWizardPage {
public:
    static constexpr int kDialogId = 187;  // IDD_QUICK_SETUP_WIZARD4
    static constexpr int kFirstYear = 2000;
    static constexpr int kLastYear = 2036;

    struct DateTime {
        int year = kFirstYear, month = 1, day = 1, hour = 0, minute = 0;
        bool operator==(const DateTime&) const = default;
    };

    // The values start at the current local time.
    explicit CWizTimeSettingPage(CRaduradDoc& doc);

    std::string Caption() const override;
    // The first activation reads the unit's date and time; a failed read
    // refuses the activation.
    bool OnSetActive() override;
    // Takes the shown values into the record (not sent).
    int OnWizardNext() override;

    // The user changed the date or the time: false for a date outside
    // 2000-01-01 to 2036-12-31 (the values stay).
    bool SetShown(const DateTime& value);
    const DateTime& Shown() const { return m_shown; }
    // Sets the unit's clock from the shown values; the changed flag clears
    // on success.
    bool Apply();

    bool ReadDone() const { return m_read; }
    bool Changed() const { return m_changed; }
    const date_time& Record() const { return m_record; }

    static bool InRange(const DateTime& value);

private:
    void FillRecord();

    CRaduradDoc& m_doc;
    DateTime m_shown;
    date_time m_record{};
    bool m_read = false;
    bool m_changed = false;
};

// The wizard pages made by class name ("CWizTimeSettingPage"); null for a
// name without a page.
std::unique_ptr<CWizardPage> CreateWizardPageByName(const std::string& className, CRaduradDoc& doc);

}  // namespace radurad
