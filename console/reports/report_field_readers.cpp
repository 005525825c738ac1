#include "console/reports/report_field_readers.h"

#include "console/reports/report_kinds.h"
#include "console/text/text_lookup.h"

#include <algorithm>

namespace reports {

radurad::Exception ReportMemoryError() {
    return radurad::Exception("Insufficient memory to process report data.", radurad::Exception::kPlain);
}

radurad::Exception ReportInternalError() {
    return radurad::Exception("Internal error in processing report data.", radurad::Exception::kPlain);
}

radurad::Exception ReportTimeRangeError() {
    return radurad::Exception("Out of range value resulted interpretting date/time value from device.",
                              radurad::Exception::kPlain);
}

radurad::Exception IncorrectDialSequenceError() {
    return radurad::Exception("Incorrect dial sequence comming from device.", radurad::Exception::kPlain);
}

int GetMinMailboxNumber() {
    return MailboxRangeOf(CurrentReportAdminValues().mailboxNumberLength).first;
}

int GetMaxMailboxNumber() {
    return MailboxRangeOf(CurrentReportAdminValues().mailboxNumberLength).last;
}

const std::string& CReportNameField::Text() {
    if (!m_text) m_text = NameText(m_field);
    return *m_text;
}

const std::string& CReportDialField::Text() {
    if (!m_text) {
        if (m_plain) {
            m_text = BcdDigitText(m_field);
        } else {
            auto text = DialSequenceText(m_field);
            // Thrown before m_text is set, so a later call decodes again and throws again.
            if (!text) throw ReportInternalError();
            m_text = std::move(*text);
        }
    }
    return *m_text;
}

// An empty time still constructs, with m_valid false; a short field or an unconvertible time
// throws here, so no reader exists for it.
CReportTimeField::CReportTimeField(Field field) {
    const auto stamp = ReadDeviceStamp(field);
    if (!stamp) throw ReportTimeRangeError();
    const DeviceTime t = ToDeviceTime(*stamp);
    if (t.state == DeviceTime::State::kOutOfRange) throw ReportTimeRangeError();
    m_valid = t.state == DeviceTime::State::kValid;
    m_value = t.value;
}

// Callers test IsValid first, since an empty time has no value to return.
std::time_t CReportTimeField::Value() const {
    if (!m_valid) throw ReportTimeRangeError();
    return m_value;
}

std::tm CReportTimeField::GetLocalTime() const {
    std::tm tm{};
    const std::time_t value = Value();
    if (!localtime_r(&value, &tm)) throw ReportTimeRangeError();
    return tm;
}

const std::string& CReportTransferSequenceField::Text() {
    if (!m_text) {
        const bool allPad = std::all_of(m_field.begin(), m_field.end(), [](uint8_t b) { return b == 0xFF; });
        // The emptiness test guards the read of byte 0. An empty field counts as all padding,
        // because all_of is true for no elements, and so gets the "no sequence" text.
        if (!m_field.empty() && m_field[0] == 0xFE)
            m_text = text::GetSectionText("PARAMETERS.ENUM", "IDMbxCallTransferSeq_Enum1");
        else if (allPad)
            m_text = text::GetSectionText("PARAMETERS.ENUM", "IDSelect_Enum1");
        else
            m_text = TransferCodeText(m_field).value_or(std::string());
    }
    return *m_text;
}

std::string GetPromptLanguageText(uint8_t language) {
    constexpr char kDelivery[] = "REPORTS.MailboxInformationReport.ExternalMessageDelivery";
    if (language <= 9) {
        const ReportAdminValues admin = CurrentReportAdminValues();
        // The unit may list fewer than ten languages; an index past its list gives an empty text.
        return language < admin.promptLanguages.size() ? admin.promptLanguages[language] : std::string();
    }
    if (language == 253) return text::GetSectionListItem(kDelivery, "IDLanguageSelect", 1);
    if (language == 254) return text::GetSectionListItem(kDelivery, "IDLanguageSelect", 0);
    return text::GetSectionText("REPORTS.MailboxInformationReport.PersonalCustomService", "IDNone");
}

const std::string& CReportPromptLanguageField::Text() {
    if (!m_text) m_text = GetPromptLanguageText(m_language);
    return *m_text;
}

const std::string& CReportNotificationNumberField::Text() {
    if (!m_text) {
        auto text = DialCodeText(m_field);
        if (!text) throw IncorrectDialSequenceError();
        m_text = std::move(*text);
    }
    return *m_text;
}

CDialledNumber::CDialledNumber(std::span<const uint8_t> record) {
    const auto field = ReportRecordView(record).At(9, 16);
    if (field) m_text = DialSequenceText(*field).value_or(std::string());
}

// The long-distance length is read at each call, so the result follows the current admin values
// although the number is fixed at construction.
int CDialledNumber::GetCallType() const {
    return CallTypeOf(m_text, CurrentReportAdminValues().longDistanceLength);
}

}  // namespace reports
