// The usage report kinds: mailbox usage (key "5", report code 25), message
// status (key "9", code 29) and hourly statistics (key "91", code 32), and
// RegisterUsageReports, which registers the three. Each kind reads the
// fetched data in Prepare, queues its template parameters, and serves its
// rows to the renderer from row sets built over the data.
#pragma once

#include "console/reports/data_sources.h"
#include "console/reports/report_kinds.h"
#include "console/reports/tables/hourly_tables.h"
#include "console/reports/tables/status_tables.h"
#include "console/reports/tables/usage_tables.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <span>
#include <string>
#include <vector>

class CParameterDescriptor;

namespace reports {

// Report dates of the unit's stamps: a packed stamp (byte 0 year - 2000,
// month, day, hour) with a minute byte, seconds 0; a calendar time; the
// five-byte device stamp (year - 2000, month, day, hour, minute).
CReportDate ReportDateFromStamp(uint32_t stamp, uint8_t minute, bool showTime);
CReportDate ReportDateFromTime(std::time_t time, bool showTime);
CReportDate ReportDateFromDeviceStamp(std::span<const uint8_t> stamp, bool showTime);
// The report date value of a CReportDate (days since 30 December 1899).
DateValue ReportDateValue(const CReportDate& date);

// ---------------------------------------------------------------- mailbox usage

// The rows of the mailbox usage source: the decoded records.
struct MbxUsageRowSet {
    uint16_t count = 0;
    std::vector<MbxUsageRecord> records;
};
RowValue GetMbxUsageRowValue(const MbxUsageRowSet& rows, int32_t row, int32_t field);

// The rows of the subscriber access source: the access entries in use,
// record by record and within a record in entry order.
struct SubscriberAccessRowSet {
    uint32_t count = 0;  // entries in use
    std::shared_ptr<const MbxUsageRowSet> usage;
    std::vector<uint32_t> perRecord;                  // entries in use of each record
    std::vector<std::pair<uint32_t, uint32_t>> rows;  // (record, entry) of each row
};
SubscriberAccessRowSet MakeSubscriberAccessRows(std::shared_ptr<const MbxUsageRowSet> usage);
extern const char* const kSubscriberAccessFields[];
RowValue GetSubscriberAccessValue(const SubscriberAccessRowSet& rows, int32_t row, int32_t field);

class CMailboxUsageReport : public CMailboxRangeReport {
public:
    static constexpr uint32_t kReportCode = 25;
    static constexpr size_t kFullSize = 4 + 1024 * 212;
    explicit CMailboxUsageReport(const CReportOutputOptions& criteria);
    ~CMailboxUsageReport() override;

    // Checks the data's size against its count (a full block of 217,092
    // bytes is taken whatever its count) and takes the report date from the
    // first record's clear date. Throws the IDErrorDevice text.
    void ReadData(std::span<const uint8_t> data) override;
    void Prepare(std::span<const uint8_t> data) override;
    // The base part, then the kind's data sources bound to the opened template.
    bool OpenInEngine(const std::string& templateFile) override;

    const CReportDate& ReportDate() const { return m_date; }
    // The row sets over the loaded data (built when the report is opened in
    // the renderer; kept until the report goes).
    std::shared_ptr<const MbxUsageRowSet> UsageRows() const { return m_usage; }
    std::shared_ptr<const SubscriberAccessRowSet> AccessRows() const { return m_access; }
    // Builds the row sets over data (the report's loaded buffer).
    void BuildRowSets(std::span<const uint8_t> data);

private:
    CReportOutputOptions m_criteria;
    CReportDate m_date;
    std::shared_ptr<const MbxUsageRowSet> m_usage;
    std::shared_ptr<const SubscriberAccessRowSet> m_access;
};

// ---------------------------------------------------------------- message status

// The mailbox rows of the message status sources over the loaded data (the
// messages are reached through the nested index).
struct MessageStatusRowSet {
    uint32_t count = 0;
    std::shared_ptr<const MessageStatusData> data;
};
std::shared_ptr<const MessageStatusData> LoadMessageStatusRows(std::span<const uint8_t> data);
MessageStatusRowSet MakeMessageMailboxRows(std::shared_ptr<const MessageStatusData> data);
extern const char* const kMessageRowFields[];
extern const char* const kMessageMailboxFields[];
// The value of message `message` of mailbox entry `entry`, row `row` of all
// messages. A message whose date is no valid device time throws
// ReportTimeRangeError for its date fields. Beyond the unit's fields,
// "MsgSaved" is 1 for a saved message and 0 for a new one: both subreports
// get every message and keep their own by it.
RowValue MessageRowValue(const MessageStatusData& data, int32_t row, uint32_t entry, uint32_t message, int32_t field);
RowValue GetMessageMailboxRowValue(const MessageStatusRowSet& rows, int32_t row, int32_t field);

// The index over a copy of the loaded data that the message rows' nested
// source walks, with the decoded mailboxes its values are read from.
class MessageStatusMessageIndex : private std::vector<uint8_t>, public CMessageStatusIndex {
public:
    MessageStatusMessageIndex(std::span<const uint8_t> data, std::shared_ptr<const MessageStatusData> decoded)
        : std::vector<uint8_t>(data.begin(), data.end()),
          CMessageStatusIndex(std::span<const uint8_t>(*static_cast<std::vector<uint8_t>*>(this)), Rows::kMessages),
          m_decoded(std::move(decoded)) {}
    const MessageStatusData& Decoded() const { return *m_decoded; }

private:
    std::shared_ptr<const MessageStatusData> m_decoded;
};

class CMessageStatusReport : public CMailboxRangeReport {
public:
    static constexpr uint32_t kReportCode = 29;
    explicit CMessageStatusReport(const CReportOutputOptions& criteria);
    ~CMessageStatusReport() override;

    void ReadData(std::span<const uint8_t> data) override;
    void Prepare(std::span<const uint8_t> data) override;
    // The base part, then the kind's data sources bound to the opened template.
    bool OpenInEngine(const std::string& templateFile) override;

    // Throws the IDErrorDeviceDatasize text when the data is shorter than
    // its counts say.
    void BuildRowSets(std::span<const uint8_t> data);
    std::shared_ptr<const MessageStatusRowSet> MailboxRows() const { return m_mailboxes; }
    std::shared_ptr<const MessageStatusMessageIndex> MessageIndex() const { return m_index; }

private:
    CReportOutputOptions m_criteria;
    std::shared_ptr<const MessageStatusMessageIndex> m_index;
    std::shared_ptr<const MessageStatusRowSet> m_mailboxes;
};

// ---------------------------------------------------------------- hourly statistics

constexpr size_t kHourlyHeaderSize = 12;
constexpr size_t kHourlyFullSize = kHourlyHeaderSize + kMaxHourlyRecords * kHourlyRecordSize;

struct HourlyRowSet {
    uint32_t count = 0;
    std::vector<uint8_t> data;  // header and records (as many as the header's count)
};
// The hourly log rows (one per record) and the port hourly rows (24 per
// record); empty row sets when the data is shorter than its count says.
HourlyRowSet MakeHourlyLogRows(std::span<const uint8_t> data);
HourlyRowSet MakePortHourlyRows(std::span<const uint8_t> data);
extern const char* const kHourlyLogFields[];
extern const char* const kPortHourlyFields[];
extern const int32_t kPortHourlySelectors[];
RowValue GetHourlyLogValue(const HourlyRowSet& rows, int32_t row, int32_t field);
RowValue GetPortHourlyValue(const HourlyRowSet& rows, int32_t row, int32_t field);

class CHourlyStatisticsReport : public CReport {
public:
    static constexpr uint32_t kReportCode = 32;
    explicit CHourlyStatisticsReport(const CReportOutputOptions& criteria);
    ~CHourlyStatisticsReport() override;

    // Takes the report date from the header's stamp; refuses (the
    // IDErrorDeviceDatasize text) data whose count is above 60 or that does
    // not hold its records, unless it is the full 23,532-byte block.
    void ReadData(std::span<const uint8_t> data) override;
    void Prepare(std::span<const uint8_t> data) override;
    // The base part, then the kind's data sources bound to the opened template.
    bool OpenInEngine(const std::string& templateFile) override;

    const CReportDate& ReportDate() const { return m_date; }
    void BuildRowSets(std::span<const uint8_t> data);
    std::shared_ptr<const HourlyRowSet> LogRows() const { return m_log; }
    std::shared_ptr<const HourlyRowSet> PortRows() const { return m_ports; }

private:
    CReportOutputOptions m_criteria;
    CReportDate m_date;
    std::shared_ptr<const HourlyRowSet> m_log;
    std::shared_ptr<const HourlyRowSet> m_ports;
};

// ---------------------------------------------------------------- registration

// The capacity of a mailbox of the active document (its class of service's
// maximum message time); empty when there is no document, the mailbox is
// not in it or its class has no tree.
std::optional<int32_t> DocumentMailboxCapacity(const std::string& mailboxDigits);
// The maximum message time parameter of that class (null when none).
CParameterDescriptor* DocumentMaxMessageTime(const std::string& mailboxDigits);

std::unique_ptr<CReport> CreateMailboxUsageReport(const CReportOutputOptions& criteria);
std::unique_ptr<CReport> CreateMessageStatusReport(const CReportOutputOptions& criteria);
std::unique_ptr<CReport> CreateHourlyStatisticsReport(const CReportOutputOptions& criteria);
// The parameters that hold the kinds' words in the current language and the
// graph choice of the criteria: a shown and a printed report both set them.
std::vector<QueuedParameter> MailboxUsageTextParameters(const CReportOutputOptions& criteria);
std::vector<QueuedParameter> MessageStatusTextParameters();
std::vector<QueuedParameter> HourlyStatisticsTextParameters();

// Registers the kinds "5", "9" (message status) and "91" (a registration
// made before is replaced). The criteria dialogs are the Reports tab's: its
// factories are given here (none: the kinds have no dialog).
struct UsageDialogFactories {
    DialogFactory mailboxUsage;
    DialogFactory messageStatus;
    DialogFactory hourlyStatistics;
};
// The registration also has the mailbox usage data take each mailbox's
// capacity from the active document (DocumentMailboxCapacity).
void RegisterUsageReports(const UsageDialogFactories& dialogs = {});
void UnregisterUsageReports();

}  // namespace reports
