/*
 * Registers the custom service report and feeds its template from the fetched entries.
 * Registration stores a kind whose factory makes the report object; Prepare then checks the data,
 * takes the clear date and sets the parameters, and OpenInEngine builds seven row sources over the
 * loaded buffer and binds them to the opened template. The sources share one grouping of the
 * services and read the entries in place, so the buffer has to outlive them. Registration comes
 * first, because the report's constructor takes its title from the registered kind.
 */
#include "console/reports/kinds/custom_report.h"

#include "console/reports/data_sources.h"
#include "console/text/text_lookup.h"

#include <array>
#include <ctime>
#include <memory>
#include <new>

namespace reports {

namespace {

constexpr char kCustomReportSection[] = "REPORTS.CustomServiceReport";
// One entry more than the 100 that are shown: 24000 + 240 = 24240 bytes. A 101st entry passes the
// size check, but CustomServiceEntries stops counting at 100, so it never becomes a row.
constexpr size_t kLargestData = kCustomServiceDataSize + kCustomServiceEntrySize;

const char* const kCustomTables[] = {"TCustomServiceReport",
                                     "TKeypadOperation",
                                     "TCustom_DayControl",
                                     "TCustom_TimeControl",
                                     "TCustom_DateControl",
                                     "TCustom_PasswordControl",
                                     nullptr};

// The marker prefix is joined to area and section as adjacent string literals, so both arguments
// must be literals, not variables.
#define MARK(area, section, sub) \
    { VP_LABEL_MARKER_TEXT area, VP_LABEL_MARKER_TEXT section, sub, 0, nullptr }
#define LABEL(text, section, key) \
    { text, section, key, 0, nullptr }

// Markers and labels share one entry type, so position carries meaning: labels follow the marker
// of their place, and a label moved past another marker changes place. The entry of nulls ends the
// table, which is handed on without a length.
const ReportLabelEntry kCustomLabels[] = {
    MARK("1", "1", nullptr),
    LABEL("Custom Service Report", "PARAMETERS", "IDRepCustServ"),
    MARK("2", "1", nullptr),
    LABEL("No Custom Service currently defined.", "REPORTS", "IDNoCustServ"),
    MARK("3", "1", nullptr),
    LABEL("Description :", kCustomReportSection, "IDDesc"),
    LABEL("Type :", kCustomReportSection, "IDType1"),
    MARK("3", "2", nullptr),
    LABEL("Prompt :", "REPORTS", "IDPrompt"),
    LABEL("Language :", "REPORTS", "IDLang"),
    MARK("3", "3", nullptr),
    LABEL("Access :", "REPORTS", "IDAccess"),
    LABEL("Abandon :", "REPORTS", "IDAbandon"),
    LABEL("Average :", "REPORTS", "IDAverage"),
    LABEL("[Access Counts]", kCustomReportSection, "IDAccessCounts"),
    MARK("1", "2", "DateControl"),
    LABEL("Period", kCustomReportSection, "IDPeriod"),
    LABEL("Name", kCustomReportSection, "IDName"),
    LABEL("From", kCustomReportSection, "IDFrom"),
    LABEL("To", kCustomReportSection, "IDTo"),
    LABEL("Counts", kCustomReportSection, "IDCounts"),
    MARK("1", "2", "TimeControl"),
    LABEL("Period", kCustomReportSection, "IDPeriod"),
    LABEL("Name", kCustomReportSection, "IDName"),
    LABEL("From", kCustomReportSection, "IDFrom"),
    LABEL("To", kCustomReportSection, "IDTo"),
    LABEL("Counts", kCustomReportSection, "IDCounts"),
    MARK("2", "1", "TimeControl"),
    LABEL("Not Set", kCustomReportSection, "IDStartTime_EndTime"),
    MARK("5", "1", nullptr),
    LABEL("[No Input] :", kCustomReportSection, "IDNoInput"),
    {nullptr, nullptr, nullptr, 0, nullptr},
};

#undef MARK
#undef LABEL

struct CustomServiceKindEntry {
    std::string displayName;
    std::unique_ptr<CReportKind> kind;
};
// Created on first use, so registration and the report constructor reach the same entry whatever
// the order of static initialisation. The display name is empty until registration fills it.
CustomServiceKindEntry& CustomKind() {
    static CustomServiceKindEntry kind;
    return kind;
}

CReportDate CustomNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return CReportDate(local, true);
}

// The rows of one table of the report as a data source reads them: the
// kind groups count their rows in 16 bits.
struct CustomServiceRows {
    // 16 bits hold the rows of 100 services as long as one service has at most 655 rows.
    uint16_t count;
    CustomServiceSource table;
};

reng::Value CustomServiceRowValue(const CustomServiceRows& rows, int32_t row, int32_t field) {
    // The engine's indexes are signed. Without this test a row of -1 would turn into 4294967295 in
    // the cast; indexes that are too high are left to the table, which answers with an empty
    // value.
    if (row < 0 || field < 0) return reng::Value();
    return ToEngineValue(rows.table.Value(static_cast<uint32_t>(row), static_cast<size_t>(field)));
}

// The field table of a table, ended by an entry without a name.
const ReportFieldDesc* CustomServiceFieldTable(CustomServiceSource::Table t) {
    // Built once, on the first call, and kept for the whole run, so the returned pointers stay
    // valid. The array index is the Table value: the size 7 and the enum have to change together.
    static const auto tables = [] {
        std::array<std::vector<ReportFieldDesc>, 7> out;
        for (size_t i = 0; i < out.size(); ++i) {
            // Only the field list is asked of this source, so empty data and empty groups are
            // enough.
            const CustomServiceSource source(static_cast<CustomServiceSource::Table>(i), {},
                                             std::make_shared<const CustomServiceGroups>());
            for (const SourceField& f : source.Fields())
                out[i].push_back({f.ordinal, static_cast<uint16_t>(f.type), f.name});
            out[i].push_back({0, 0, nullptr});
        }
        return out;
    }();
    return tables[static_cast<size_t>(t)].data();
}

bool FullTimeBase() {
    for (const auto& [name, value] : ReportDateFormatValues())
        if (name == "FullTimeBase") return value;
    // Without an entry of that name the parameter is false.
    return false;
}

}  // namespace

// Binds every table of the report. The sources keep a span into data, not a copy, so the caller
// must keep the bytes alive as long as the report reads rows; the groups are kept alive by the
// sources themselves.
void BindCustomServiceSources(reng::Report& report, std::span<const uint8_t> data) {
    const CustomServiceEntries entries(data);
    auto groups = std::make_shared<const CustomServiceGroups>(BuildCustomServiceGroups(entries));
    auto rows = [&](CustomServiceSource::Table t) {
        CustomServiceSource table(t, data, groups);
        const uint32_t count = table.RowCount();
        return std::make_shared<const CustomServiceRows>(CustomServiceRows{static_cast<uint16_t>(count), table});
    };
    // The kind groups are lists over their rows; the services (a row for
    // each entry the unit sent) and the six kinds of the summary have a
    // fixed number of rows.
    auto list = [&](CustomServiceSource::Table t) -> std::shared_ptr<reng::IDataSource> {
        return std::make_shared<CReportDataSource>(rows(t), CustomServiceFieldTable(t), &CustomServiceRowValue);
    };
    auto fixed = [&](CustomServiceSource::Table t) -> std::shared_ptr<reng::IDataSource> {
        auto r = rows(t);
        // Read before the call below: argument evaluation has no fixed order, so r could already
        // be moved from when its count is wanted.
        const uint32_t n = r->count;
        return std::make_shared<CFixedReportDataSource>(n, std::move(r), CustomServiceFieldTable(t),
                                                        &CustomServiceRowValue);
    };
    std::shared_ptr<reng::IDataSource> menu, day, time, date, password, services, summary;
    try {
        menu = list(CustomServiceSource::kMenu);
        day = list(CustomServiceSource::kDay);
        time = list(CustomServiceSource::kTime);
        date = list(CustomServiceSource::kDate);
        password = list(CustomServiceSource::kPassword);
        services = fixed(CustomServiceSource::kServices);
        summary = fixed(CustomServiceSource::kSummary);
    } catch (const std::bad_alloc&) {
        // Running out of memory while the sources are made reaches the caller as a report error
        // with its own message key.
        throw ReportError("IDErrorNoMem");
    }
    // The day and password sources are bound twice, here by table number and below by subreport
    // name, and both places share one object. Menu, time and date rows are bound by subreport
    // only.
    BindTableSource(report, 1, services);
    BindTableSource(report, 2, day);
    BindTableSource(report, 3, password);
    BindTableSource(report, 4, summary);
    BindDatabaseSource(report, day, 1, "DayControl");
    BindDatabaseSource(report, menu, 1, "MenuTransfControl");
    BindDatabaseSource(report, time, 1, "TimeControl");
    BindDatabaseSource(report, password, 1, "PasswordControl");
    BindDatabaseSource(report, date, 1, "DateControl");
}

const ReportLabelEntry* CustomServiceLabels() {
    return kCustomLabels;
}

// Looks the words up on each call, so they follow the language current at that moment, unlike the
// display name, which is read at registration. The first member names the subreport; empty braces
// leave it blank.
std::vector<QueuedParameter> CustomServiceTextParameters() {
    auto t = [](const char* key) { return text::GetSectionText(kCustomReportSection, key); };
    return {{{}, "KeyName", t("IDKeyNo")},
            {{}, "StrFrom", text::GetSectionText("REPORTS", "IDFrom")},
            {{}, "StrCustom", t("IDCustomGroup1")},
            {{}, "StrMenuTransf", t("IDCstmTrfMn")},
            {{}, "StrDateCtrl", t("IDCstmDate")},
            {{}, "StrTimeCtrl", t("IDCstmTime")},
            {{}, "StrDayCtrl", t("IDCstmDay")},
            {{}, "StrPassCheck", t("IDCstmPass")},
            {{}, "StrNotUsed", t("IDCstmNone")},
            {{}, "StrRec", t("IDRec")},
            {{}, "StrNoRec", t("IDNorec")},
            // The periods' times in the unit's clock form.
            {"TimeControl", "FullTimeBase", FullTimeBase()}};
}

CCustomServiceReport::CCustomServiceReport(const CReportOutputOptions& criteria)
    : CReport(CustomKind().displayName.c_str(), kCustomServiceTemplate, kCustomServiceReportCode, kCustomTables),
      m_criteria(criteria),
      m_clearDate(CustomNow()) {
    SetTemplateTexts(kCustomLabels);
}

CCustomServiceReport::~CCustomServiceReport() = default;

void CCustomServiceReport::ReadData(std::span<const uint8_t> data) {
    const size_t n = data.size();
    if (n % kCustomServiceEntrySize != 0 || n > kLargestData) throw ReportError("IDErrorDeviceDatasize");
    // Zero passes the size check as a whole number of entries. There is no first entry to read
    // then, so the date already held stays.
    if (n == 0) return;
    std::tm tm{};
    // The stamp counts years from 2000 and tm from 1900: a byte of 24 gives 124, the year 2024.
    // Months run from 1 in the stamp and from 0 in tm, hence the subtraction below.
    tm.tm_year = 100 + data[188];
    tm.tm_mon = data[189] - 1;
    tm.tm_mday = data[190];
    tm.tm_hour = data[191];
    tm.tm_min = data[192];
    // The stamp does not tell whether summer time applied; a negative value marks that as unknown.
    tm.tm_isdst = -1;
    m_clearDate = CReportDate(tm, true);
}

void CCustomServiceReport::Prepare(std::span<const uint8_t> data) {
    // Goes first: a wrong size throws before any parameter is set, and the clear date set below
    // comes from this call.
    ReadData(data);
    RequestOpenInEngine();
    SetDateFormatParameters();
    SetParameter("P_SDate", m_clearDate.GetText());
    // The report says so when the unit reports no service in use.
    const CustomServiceEntries entries(data);
    bool none = true;
    // Stops at the first service in use. With no entries the loop does not run and the flag stays
    // true.
    for (int n = 0; n < entries.Count() && none; ++n) none = entries.Entry(n).ServiceKind() == kServiceNotUsed;
    SetParameter("NoCustomService", none);
    for (const QueuedParameter& p : CustomServiceTextParameters()) SetParameter(p.name, p.value, p.subReport);
}

bool CCustomServiceReport::OpenInEngine(const std::string& templateFile) {
    // The base class opens the template first; the bindings below need the engine's report object.
    if (!CReport::OpenInEngine(templateFile)) return false;
    reng::Report* report = EngineReport();
    if (!report || !LoadedBuffer()) return false;
    const CDataBuffer& buffer = *LoadedBuffer();
    // Binds the report's own loaded buffer, not the span given to Prepare, since the sources go on
    // reading it after this call returns.
    BindCustomServiceSources(*report, std::span<const uint8_t>(buffer.GetBytes(), buffer.GetSize()));
    return true;
}

void RegisterCustomServiceReport() {
    CustomServiceKindEntry& k = CustomKind();
    k.displayName = text::GetSectionText("PARAMETERS", "IDRepCustServ");
    // Destroys the kind of an earlier registration first; assignment alone would build the new one
    // while the old still existed.
    k.kind.reset();
    k.kind = std::make_unique<CReportKind>(
        k.displayName.c_str(),
        [](const CReportOutputOptions& c) -> std::unique_ptr<CReport> {
            try {
                return std::make_unique<CCustomServiceReport>(c);
            } catch (const std::bad_alloc&) {
                throw ReportError("IDErrorNoMem");
            }
        },
        // No factory: the Reports tab makes the criteria dialog of the key.
        DialogFactory{}, "8");
    // Replaces the English defaults of the row labels with the current language.
    CustomServiceReportTexts().Translate();
}

}  // namespace reports
