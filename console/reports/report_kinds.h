// The report kinds and what all reports share: the process-wide list of
// registered kinds in key order, the criteria a kind's report is made from,
// the abstract report with its request and its queue of template
// parameters, the mailbox-range report, and the report date texts.
//
// Opening a report's template in the report renderer and showing it are the
// renderer's (report_base_engine.h): the base keeps those operations as
// virtuals (OpenInEngine, Show) whose base part opens the template,
// translates its labels and runs the preview.
#pragma once

#include "console/document/report_request.h"
#include "console/reports/report_parameters.h"
#include "console/document/error_object.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace reng {
class Report;
}

namespace reports {

struct ReportLabelEntry;
class CReportEngineLink;

// The numbering of report types shared by the Reports tab, the schedules and
// the fixed-buffer fetch.
enum ReportType : int32_t {
    kTypeMailboxInformation = 0,
    kTypeCallAccount = 1,
    kTypePortUsage = 2,
    kTypeDiskUsage = 3,
    kTypeMailboxUsage = 4,
    kTypeFaxCalls = 5,
    kTypeCallHandling = 6,
    kTypeCustomServices = 7,
    kTypeMessageStatus = 8,
    kTypeSubscriberSetup = 9,
    kTypeSecurityInformation = 10,
    kTypeHourlyStatistics = 11,
    kTypeEmail = 12,
    kTypeMailboxAssignment = 13,
    kTypeClassOfServiceAssignment = 14,
    kTypeSystemService = 15,
};

// The values of the administration table that reports read.
struct ReportAdminValues {
    uint16_t countryCode = 0;
    uint8_t clockFormat = 0;  // 1: 24-hour clock
    uint8_t mailboxNumberLength = 3;
    uint8_t longDistanceLength = 0;            // dialled numbers this long are long-distance calls
    std::vector<std::string> promptLanguages;  // names of prompt languages 0-9
};
// Reads them from an administration table image (fields beyond its end keep
// their defaults).
ReportAdminValues ReadReportAdminValues(std::span<const uint8_t> admin);
// The source of the values: the program gives the registered document's
// table; without a source the defaults stand.
void SetReportAdminSource(std::function<ReportAdminValues()> source);
ReportAdminValues CurrentReportAdminValues();
// The date and time forms every report's dates are written in, from the
// administration table: {"EuropeanDate", day before month} and
// {"FullTimeBase", 24-hour clock}.
std::vector<std::pair<std::string, bool>> ReportDateFormatValues();

// The criteria a dialog or a schedule gives a report factory.
struct CReportOutputOptions {
    enum Flags : uint32_t { kAllMailboxes = 1u << 0, kKindOption = 1u << 1, kByPort = 1u << 2 };
    int32_t firstMailbox = 0;
    int32_t lastMailbox = 0;
    int32_t option = 0;
    uint32_t flags = 0;
};

// Yields a first value, then a second, stopping at a value of -1: the table
// groups the document must hold before a report is loaded.
class CTwoValueEnumerator {
public:
    constexpr CTwoValueEnumerator(int32_t first = -1, int32_t second = -1) : m_first(first), m_second(second) {}
    virtual ~CTwoValueEnumerator() = default;
    virtual void Begin();
    virtual bool IsValid() const { return !m_done; }
    virtual int32_t Current() const { return m_active ? m_first : m_second; }
    virtual void Next();
    // The shared enumerator that yields nothing.
    static CTwoValueEnumerator& None();

private:
    int32_t m_first;
    int32_t m_second;
    bool m_active = false;
    bool m_done = true;
};

// A template parameter's value.
using ParameterValue = std::variant<bool, int32_t, std::string>;
struct QueuedParameter {
    std::string subReport;  // empty: the main report
    std::string name;
    ParameterValue value;
};

class CReport {
public:
    CReport(const char* displayText, std::string templateFile, uint32_t reportCode, const char* const* tableNames,
            CTwoValueEnumerator& values = CTwoValueEnumerator::None());
    virtual ~CReport() = default;
    CReport(const CReport&) = delete;
    CReport& operator=(const CReport&) = delete;

    // The kind reads its data (archive: the fetched bytes).
    virtual void ReadData(std::span<const uint8_t> data) = 0;
    virtual void GetRequest(CReportRequest& request);
    // Keeps the buffer and has the kind prepare itself from its bytes.
    virtual void LoadFromBuffer(const CDataBuffer& buffer);
    // The kind reads its data, has its template opened and queues its parameters.
    virtual void Prepare(std::span<const uint8_t> data) = 0;
    // Applies the queued parameters and runs the preview; false when the
    // program has no preview. Renderer failures throw radurad::Exception.
    virtual bool Show(int unused);
    // Opens the template in the renderer and translates its labels (the
    // base part; a kind then binds its data). Throws radurad::Exception.
    virtual bool OpenInEngine(const std::string& templateFile);

    // The kind's label table (ended by an all-zero entry; count: how many
    // entries to examine at most). Without one no label is translated.
    void SetTemplateTexts(const ReportLabelEntry* table, uint32_t count = 0xFFFFFFFFu);
    const ReportLabelEntry* TemplateTexts() const { return m_templateTexts; }
    uint32_t TemplateTextCount() const { return m_templateTextCount; }
    // The template opened by OpenInEngine; null before.
    reng::Report* EngineReport() const;
    std::shared_ptr<reng::Report> EngineReportRef() const;
    // Gives every text object of the marked sections its translated label.
    void TranslateLabels();
    // Sets the queued parameters' values in the opened template.
    void ApplyParameters();

    void SetParameter(const std::string& name, bool value);
    void SetParameter(const std::string& name, int32_t value);
    void SetParameter(const std::string& name, const std::string& value);
    void SetParameter(const std::string& name, const ParameterValue& value, const std::string& subReport);
    // Has the template opened (on the user-interface thread once the
    // renderer exists).
    bool RequestOpenInEngine();
    // "EuropeanDate" and "FullTimeBase" from the administration table.
    void SetDateFormatParameters();

    const char* DisplayText() const { return m_displayText; }
    const std::string& TemplateFile() const { return m_templateFile; }
    uint32_t ReportCode() const { return m_reportCode; }
    const char* const* TableNames() const { return m_tableNames; }
    CTwoValueEnumerator& Values() const { return m_values; }
    const std::vector<QueuedParameter>& Parameters() const { return m_parameters; }
    const CDataBuffer* LoadedBuffer() const { return m_buffer; }
    // The bytes a kind prepares from when they were handed to Prepare
    // directly (its template binding reads them while Prepare runs).
    void SetPreparedData(std::span<const uint8_t> data) { m_prepared.assign(data.begin(), data.end()); }
    std::span<const uint8_t> PreparedData() const { return m_prepared; }

protected:
    static void ClearRequest(CReportRequest& request);

private:
    CTwoValueEnumerator& m_values;
    const char* m_displayText;
    std::string m_templateFile;
    uint32_t m_reportCode;
    const char* const* m_tableNames;
    std::vector<QueuedParameter> m_parameters;
    const CDataBuffer* m_buffer = nullptr;
    std::vector<uint8_t> m_prepared;
    const ReportLabelEntry* m_templateTexts = nullptr;
    uint32_t m_templateTextCount = 0;
    // The renderer's objects of the opened template (released in order when
    // the report goes).
    std::shared_ptr<CReportEngineLink> m_engine;
};

// A report over a range of mailboxes (or all of them). The constructor
// tests the range against the unit's mailbox numbering and throws
// radurad::Exception when it is outside or reversed.
class CMailboxRangeReport : public CReport {
public:
    CMailboxRangeReport(const char* displayText, std::string templateFile, uint32_t reportCode,
                        const char* const* tableNames, int32_t firstMailbox, int32_t lastMailbox, bool allMailboxes,
                        CTwoValueEnumerator& values = CTwoValueEnumerator::None());

    void GetRequest(CReportRequest& request) override;
    // Opens the template and queues the range parameters.
    void SetRangeParameters();
    // With all mailboxes chosen there is no range to show: the range
    // heading's parameter names them instead and the range's numbers are 0
    // (which the templates hide). Queued after the kind's own texts.
    void SetAllMailboxesHeading(const std::string& headingParameter);

    int32_t FirstMailbox() const { return m_first; }
    int32_t LastMailbox() const { return m_last; }
    bool AllMailboxes() const { return m_all; }

protected:
    // The names of the range's parameters in the kind's template (the
    // first and last mailbox by default).
    void SetRangeNames(const char* first, const char* last) {
        m_firstName = first;
        m_lastName = last;
    }

private:
    void CheckRange() const;
    int32_t m_first;
    int32_t m_last;
    bool m_all;
    std::string m_firstName = param::kFirstMailbox;
    std::string m_lastName = param::kLastMailbox;
};

// Every run of decimal digits of text becomes a placeholder for a number:
// the sample numbers of a translated message mark where the values go.
std::string MakeRangeFormat(const std::string& text);

// ---------------------------------------------------------------- kind list

using ReportFactory = std::function<std::unique_ptr<CReport>(const CReportOutputOptions&)>;
// The criteria dialog is the Reports tab's; the list only carries its factory.
struct CriteriaDialog {
    virtual ~CriteriaDialog() = default;
};
using DialogFactory = std::function<std::unique_ptr<CriteriaDialog>()>;

// One registered kind. Construction inserts it into the process-wide list in
// ascending byte order of the keys (after entries with the same key);
// destruction removes it.
class CReportKind {
public:
    CReportKind(const char* displayText, ReportFactory report, DialogFactory dialog, const char* key);
    ~CReportKind();
    CReportKind(const CReportKind&) = delete;
    CReportKind& operator=(const CReportKind&) = delete;

    const char* DisplayText() const { return m_displayText; }
    const char* Key() const { return m_key; }
    CReportKind* Next() const { return m_next; }
    static CReportKind* Head();

private:
    friend class CReportKindRef;
    const char* m_displayText;
    ReportFactory m_report;
    DialogFactory m_dialog;
    const char* m_key;
    CReportKind* m_next = nullptr;
};

// A kind by its position in the list (0 = first). A position that names no
// kind throws radurad::Exception with the no-report text.
class CReportKindRef {
public:
    explicit CReportKindRef(int32_t position) : m_position(position) {}
    int32_t Position() const { return m_position; }
    std::unique_ptr<CReport> CreateReport(const CReportOutputOptions& criteria) const;
    const char* GetName() const;
    std::unique_ptr<CriteriaDialog> CreateDialog() const;

private:
    CReportKind& Entry() const;
    int32_t m_position;
};

class CReportKindIterator {
public:
    CReportKindIterator() : m_node(CReportKind::Head()) {}
    bool IsValid() const { return m_node != nullptr; }
    CReportKindIterator& operator++() {
        m_node = m_node->Next();
        ++m_position;
        return *this;
    }
    CReportKindIterator operator++(int) {
        CReportKindIterator before = *this;
        ++*this;
        return before;
    }
    CReportKindRef operator*() const { return CReportKindRef(m_position); }

private:
    CReportKind* m_node;
    int32_t m_position = 0;
};

// ---------------------------------------------------------------- dates

// Month names 1-12 as the report dates show them.
std::string ReportMonthName(int month);

class CReportDate {
public:
    CReportDate(const std::tm& localTime, bool showTime);
    // The date (day and month in the country's order, the month by name),
    // with the time when showTime is set.
    std::string GetText() const;
    std::string GetTimeText() const;
    std::string GetDayMonthText() const;
    std::time_t Value() const { return m_value; }
    bool ShowsTime() const { return m_showTime; }

private:
    std::tm Local() const;
    std::time_t m_value;
    bool m_showTime;
};

// The error the report code throws with the text of a key of "REPORTS.Errors".
radurad::Exception ReportError(const char* key);

}  // namespace reports
