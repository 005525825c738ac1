// Field readers of the report records: small objects built on the stack by
// a record reader, each over one field of a record it does not own; a
// reader decodes its field on the first request and keeps the result. They
// throw the prepared report errors (radurad::Exception) on fields they
// cannot convert.
#pragma once

#include "console/reports/report_fields.h"
#include "console/document/error_object.h"

#include <ctime>
#include <optional>
#include <string>

namespace reports {

// The prepared errors of report decoding (literal, untranslated texts).
radurad::Exception ReportMemoryError();
radurad::Exception ReportInternalError();
radurad::Exception ReportTimeRangeError();
// The error of a notification number whose codes do not convert.
radurad::Exception IncorrectDialSequenceError();

// The valid mailbox numbers of the unit's numbering.
int GetMinMailboxNumber();
int GetMaxMailboxNumber();

class CReportNameField {
public:
    explicit CReportNameField(Field field) : m_field(field) {}
    const std::string& Text();

private:
    Field m_field;
    std::optional<std::string> m_text;
};

// A digit field (plain) or a packed dial sequence; a dial sequence that does
// not convert throws ReportInternalError.
class CReportDialField {
public:
    CReportDialField(Field field, bool plain) : m_field(field), m_plain(plain) {}
    const std::string& Text();

private:
    Field m_field;
    bool m_plain;
    std::optional<std::string> m_text;
};

class CReportNumberField {
public:
    explicit CReportNumberField(Field field) : m_field(field) {}
    uint32_t Value() const { return BcdNumber(m_field); }

private:
    Field m_field;
};

// A device time. A month or day of 0 or 0xFF is an empty time; a time the
// local calendar cannot hold throws ReportTimeRangeError, as does a field of
// fewer than five bytes.
class CReportTimeField {
public:
    explicit CReportTimeField(Field field);
    bool IsValid() const { return m_valid; }
    // The calendar time; ReportTimeRangeError for an empty time.
    std::time_t Value() const;
    // The broken-down local time of the value.
    std::tm GetLocalTime() const;

private:
    std::time_t m_value = 0;
    bool m_valid = false;
};

// A 16-byte call transfer sequence: the system sequence (first byte 0xFE),
// no sequence (all 0xFF) or the transfer codes.
class CReportTransferSequenceField {
public:
    explicit CReportTransferSequenceField(Field field) : m_field(field) {}
    const std::string& Text();

private:
    Field m_field;
    std::optional<std::string> m_text;
};

// The text of a prompt-language byte: a language of the unit (0-9), the
// two message-delivery choices (254, 253) or none.
std::string GetPromptLanguageText(uint8_t language);

class CReportPromptLanguageField {
public:
    explicit CReportPromptLanguageField(uint8_t language) : m_language(language) {}
    const std::string& Text();

private:
    uint8_t m_language;
    std::optional<std::string> m_text;
};

// One dial code a byte; codes that do not convert throw IncorrectDialSequenceError.
class CReportNotificationNumberField {
public:
    explicit CReportNotificationNumberField(Field field) : m_field(field) {}
    const std::string& Text();

private:
    Field m_field;
    std::optional<std::string> m_text;
};

// The dialled number of a call account record (16 packed bytes at byte 9,
// at most 32 characters) and its call type. A record too short to hold it,
// or codes that do not convert, give the empty number (call type -1).
class CDialledNumber {
public:
    explicit CDialledNumber(std::span<const uint8_t> record);
    const std::string& Text() const { return m_text; }
    int GetCallType() const;

private:
    std::string m_text;
};

}  // namespace reports
