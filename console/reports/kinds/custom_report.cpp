/*
 * Makes the custom service report and registers its kind under key "8".
 * RegisterCustomServiceReport has to run first, since the constructor takes the display name it
 * stores and the rows use the texts it translates. Prepare then checks the fetched bytes, takes
 * the clear date and queues the parameters, and OpenInEngine binds the row sources over the loaded
 * buffer once the template is open.
 */
#include "console/reports/kinds/custom_report.h"

#include "console/text/text_lookup.h"

#include <ctime>
#include <memory>
#include <new>

namespace reports {

namespace {

constexpr char kCustomReportSection[] = "REPORTS.CustomServiceReport";
// One entry more than the 100 services, 24240 bytes in all, is accepted; CustomServiceEntries
// reads 100 at most, so the extra one gets no row.
constexpr size_t kLargestData = kCustomServiceDataSize + kCustomServiceEntrySize;

const char* const kCustomTables[] = {"TCustomServiceReport",
                                     "TKeypadOperation",
                                     "TCustom_DayControl",
                                     "TCustom_TimeControl",
                                     "TCustom_DateControl",
                                     "TCustom_PasswordControl",
                                     nullptr};

#define MARK(area, section, sub) \
    { VP_LABEL_MARKER_TEXT area, VP_LABEL_MARKER_TEXT section, sub, 0, nullptr }
#define LABEL(text, section, key) \
    { text, section, key, 0, nullptr }

// Labels follow the marker of the section they stand in, so a new one goes under its own marker:
// "Period" occurs once for DateControl and once for TimeControl. The row of null pointers ends the
// table and must stay last.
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

// displayName stands before kind so that it is destroyed after it: the kind was made from its
// characters.
struct CustomServiceKindEntry {
    std::string displayName;
    std::unique_ptr<CReportKind> kind;
};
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

}  // namespace

const ReportLabelEntry* CustomServiceLabels() {
    return kCustomLabels;
}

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
            {{}, "StrNoRec", t("IDNorec")}};
}

// m_clearDate starts as the time of creation, which is what the report shows when the fetched data
// is empty.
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
    // No data passes the size test, as 0 is a multiple of 240, and has to leave before byte 188 is
    // read; what remains holds at least one whole entry.
    if (n == 0) return;
    std::tm tm{};
    // Only the stamp of the first entry is taken. Its year counts from 2000 and tm_year from 1900,
    // so 24 becomes 124; the month goes from 1-based to 0-based.
    tm.tm_year = 100 + data[188];
    tm.tm_mon = data[189] - 1;
    tm.tm_mday = data[190];
    tm.tm_hour = data[191];
    tm.tm_min = data[192];
    tm.tm_isdst = -1;
    m_clearDate = CReportDate(tm, true);
}

void CCustomServiceReport::Prepare(std::span<const uint8_t> data) {
    // Comes first because it may throw on a bad size before anything is queued, and because
    // P_SDate below needs the date it sets.
    ReadData(data);
    RequestOpenInEngine();
    SetDateFormatParameters();
    SetParameter("P_SDate", m_clearDate.GetText());
    for (const QueuedParameter& p : CustomServiceTextParameters()) SetParameter(p.name, p.value, p.subReport);
}

bool CCustomServiceReport::OpenInEngine(const std::string& templateFile) {
    if (!CReport::OpenInEngine(templateFile)) return false;
    reng::Report* report = EngineReport();
    if (!report || !LoadedBuffer()) return false;
    const CDataBuffer& buffer = *LoadedBuffer();
    // A CustomServiceSource keeps a view and no copy, so the loaded buffer must stay in place
    // while such a source is read.
    BindCustomServiceSources(*report, std::span<const uint8_t>(buffer.GetBytes(), buffer.GetSize()));
    return true;
}

void RegisterCustomServiceReport() {
    CustomServiceKindEntry& k = CustomKind();
    k.displayName = text::GetSectionText("PARAMETERS", "IDRepCustServ");
    // The old kind goes before the new one is built; assigning alone would build the new one
    // first, with both alive for a moment.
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
    CustomServiceReportTexts().Translate();
}

}  // namespace reports
