/*
 * Turns custom service entries into database rows: a parent row in TCustomServiceReport for a
 * service, then its branch counts in the detail table its kind selects. WriteCustomServiceRecords
 * walks the slot's entries and hands them to WriteCustomServiceRecord, which settles the kind,
 * stores the parent and calls one of the five detail writers. Those share WriteRows, which opens
 * the table and adds the rows, and Columns, which remembers a refused column. Parent and details
 * are tied by CstmService_ID alone, and nothing is rolled back: a failed detail leaves the parent
 * row in place.
 */
#include "console/reports/tables/custom_tables.h"

#include "console/reports/report_field_readers.h"
#include "console/text/text_lookup.h"

#include <memory>
#include <string>

namespace reports {

namespace {

constexpr char kSection[] = "REPORTS.CustomServiceReport";

using Rows = std::unique_ptr<CADODatabaseWrapper::Recordset>;

std::string T(const char* key) {
    return text::GetSectionText(kSection, key);
}

// A counter above 2147483647 comes out negative, as the column value is a signed 32-bit number.
int32_t Int32Of(uint32_t v) {
    return static_cast<int32_t>(v);
}

// The columns of a pending row. The first column the table refuses (its
// error is shown by the database) ends the row: the later ones are not
// tried, and the writer gives false.
class Columns {
public:
    explicit Columns(CADODatabaseWrapper::Recordset& rows) : m_rows(rows) {}
    void PutField(const std::string& column, const ColumnValue& value) {
        // After a refusal m_ok stays false, so the remaining calls of a fill do nothing and the
        // fills need no checks of their own.
        if (m_ok) m_ok = m_rows.PutField(column, value);
    }
    bool Ok() const { return m_ok; }

private:
    // Borrowed: the recordset must outlive this object, as it does in both places that make one.
    CADODatabaseWrapper::Recordset& m_rows;
    bool m_ok = true;
};

// Adds the rows one after another: `fill` sets the columns of row i. A row
// whose columns are refused is not stored and ends the writer with false;
// the rows stored before it stay.
template <class Fill>
bool WriteRows(CADODatabaseWrapper& db, const char* table, int rows, Fill fill) {
    Rows t = db.OpenTable(table);
    if (!t) return false;
    for (int i = 0; i < rows; ++i) {
        if (!t->AddNew()) return false;
        // Made anew for the row, so that the refusal flag starts clear.
        Columns columns(*t);
        fill(columns, i);
        if (!columns.Ok()) return false;
    }
    // Update is called once, after the last row. Inside the loop the next AddNew follows a filled
    // row directly, so the earlier rows depend on AddNew storing the row still pending.
    return t->Update();
}

// Choice(0) to Choice(11) are the counts of the keys in the order of kKeys; Choice(12) goes into
// the parent row instead.
bool WriteKeypadOperationRows(CADODatabaseWrapper& db, int number, const CustomServiceEntry& e) {
    static const char* const kKeys[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "#"};
    return WriteRows(db, "TKeypadOperation", 12, [&](Columns& t, int k) {
        t.PutField("CstmService_ID", number);
        // Gives the order of a telephone keypad: keys 1 to 9 keep their index, * (index 10) is 10,
        // 0 (index 0) becomes 11 and # (index 11) becomes 12.
        t.PutField("Order", k == 0 ? 11 : k == 11 ? 12 : k);
        t.PutField("KeyAssignment", std::string(kKeys[k]));
        t.PutField("KeyOperation", int32_t{e.Choice(k)});
    });
}

bool WriteDayControlRows(CADODatabaseWrapper& db, int number, const CustomServiceEntry& e) {
    return WriteRows(db, "TCustom_DayControl", 8, [&](Columns& t, int i) {
        t.PutField("CstmService_ID", number);
        // Moves the day of index 0 to the end of the week: index 0 gives 7, index 1 gives 1, index
        // 6 gives 6. The holiday row (index 7) follows as 8.
        t.PutField("Order", i < 7 ? (i + 6) % 7 + 1 : 8);
        const std::string name =
            i < 7 ? text::GetSectionTextCapitalized("PARAMETERS.ENUM", "IDEnumWeekDays" + std::to_string(i + 1))
                  : text::GetSectionText("PARAMETERS", "IDHoliday");
        t.PutField("DayName", "[" + name + "]:");
        t.PutField("Count", int32_t{e.Choice(i)});
    });
}

// Rows 0 to 4 are the periods; row 5 is the branch outside them, which takes Choice(5) and returns
// before the time columns, leaving them NULL.
bool WriteTimeControlRows(CADODatabaseWrapper& db, int number, const CustomServiceEntry& e) {
    const std::string period = T("IDPeriod");
    // Read once before the rows, so that all six share one date even when midnight passes during
    // the write.
    const double today = LocalDateNow();
    return WriteRows(db, "TCustom_TimeControl", 6, [&](Columns& t, int i) {
        const auto p = e.Period(i);
        t.PutField("CstmService_ID", number);
        t.PutField("Description", e.PeriodName(i));
        if (i == 5) {
            t.PutField("SystemDescription", T("IDOutside") + " ");  // text section: REPORTS.CustomServiceReport
            t.PutField("Order", 6);
            t.PutField("Count", int32_t{e.Choice(5)});
            return;
        }
        t.PutField("SystemDescription", "[" + period + std::to_string(i + 1) + "]:");
        t.PutField("Order", i + 1);
        // A period whose bytes form no time (an empty one) leaves its start
        // or end time NULL.
        if (CustomPeriodTimeValid(p[16], p[17]))
            t.PutField("StartTime", DateValue{today + TimeOfDay(p[16], p[17]).days});
        // The raw hour byte is stored even when StartTime is left out, so the row still shows what
        // the period held.
        t.PutField("bySHh", int32_t{p[16]});
        if (CustomPeriodTimeValid(p[18], p[19])) t.PutField("EndTime", DateValue{today + TimeOfDay(p[18], p[19]).days});
        t.PutField("byEHh", int32_t{p[18]});
        t.PutField("Count", int32_t{e.Choice(i)});
    });
}

// Built like the time rows, but bytes 16 and 17 are the start date and 18 and 19 the end date.
// Both go out as text, because a period without a date shows a phrase in their place.
bool WriteDateControlRows(CADODatabaseWrapper& db, int number, const CustomServiceEntry& e) {
    const std::string period = T("IDPeriod");
    const std::string notSet = T("IDStartTimeEndTime");
    return WriteRows(db, "TCustom_DateControl", 6, [&](Columns& t, int i) {
        const auto p = e.Period(i);
        t.PutField("CstmService_ID", number);
        t.PutField("Description", e.PeriodName(i));
        if (i == 5) {
            t.PutField("SystemDescription", T("IDOutside") + " ");  // text section: REPORTS.CustomServiceReport
            t.PutField("Order", 6);
            t.PutField("Count", int32_t{e.Choice(5)});
            return;
        }
        t.PutField("SystemDescription", "[" + period + " " + std::to_string(i + 1) + "]:");
        t.PutField("Order", i + 1);
        // Only a start month of 0xFF means "not set" here; a month of 0 forms
        // no date and shows the same text.
        t.PutField("StartDate", CustomPeriodDate(p[16], p[17], notSet));
        t.PutField("EndDate", CustomPeriodDate(p[18], p[19], notSet));
        t.PutField("Count", int32_t{e.Choice(i)});
    });
}

bool WritePasswordControlRows(CADODatabaseWrapper& db, int number, const CustomServiceEntry& e) {
    const std::string password = text::GetSectionTextWithoutLastWord(kSection, "IDPasswd");
    return WriteRows(db, "TCustom_PasswordControl", 8, [&](Columns& t, int i) {
        t.PutField("CstmService_ID", number);
        std::string description;
        int counter = i;
        switch (i) {
            // Rows 5 and 6 swap their counters: the row without input, Order 6, shows Choice(6),
            // and the cancel row, Order 7, shows Choice(5). The other rows use their own index.
            case 5:
                description = T("IDNoInput") + " ";
                counter = 6;
                break;
            case 6:
                description = T("IDCancel") + " ";  // text section: REPORTS.CustomServiceReport
                counter = 5;
                break;
            case 7:
                description = T("IDFail") + " ";
                break;
            default:
                description = "[" + password + " " + std::to_string(i + 1) + "]:";
        }
        t.PutField("Description", description);
        t.PutField("Order", i + 1);
        t.PutField("Count", int32_t{e.Choice(counter)});
    });
}

}  // namespace

bool WriteCustomServiceRecord(CADODatabaseWrapper& db, int number, const CustomServiceEntry& e) {
    if (!db.IsOpen()) return false;
    // A number past the last service writes nothing and is no failure.
    if (number >= kCustomServices) return true;
    uint8_t kind = e.DefinedKind();
    const uint8_t reported = e.ReportedKind();
    // The defined kind wins and the reported one fills in when none is defined. Defined menu with
    // nothing reported gives menu; nothing defined with day reported gives day; menu against day
    // throws below, before this service has a row.
    if (kind == kServiceNotUsed) kind = reported;
    if (reported != kServiceNotUsed && reported != kind) {
        std::string text = text::GetSectionText("REPORTS.Errors", "IDErrorDevice");
        if (text.size() > 99) text.resize(99);
        throw CGenericException{text, true};
    }
    {
        // The block ends the parent's recordset before a detail writer opens its own table.
        Rows rows = db.OpenTable("TCustomServiceReport");
        if (!rows || !rows->AddNew()) return false;
        Columns columns(*rows);
        Columns* t = &columns;
        t->PutField("CstmService_ID", number);
        t->PutField("PromptMode", int32_t{e.PromptMode()});
        t->PutField("AbandonCounter", int32_t{e.Abandon()});
        t->PutField("AccessCounter", Int32Of(e.Access()));
        t->PutField("TotalAccessCounter", Int32Of(e.TotalAccess()));
        t->PutField("Description", e.Name());
        // The count of calls without input sits right behind the twelve keys for a menu, but at
        // index 6 for passwords. The other kinds leave the column unset.
        if (kind == kServiceMenu) t->PutField("NoDtmfInputCounter", int32_t{e.Choice(12)});
        if (kind == kServicePassword) t->PutField("NoDtmfInputCounter", int32_t{e.Choice(6)});
        if (kind == kServiceMenu) t->PutField("PromptMd", GetPromptLanguageText(e.PromptLanguage()));
        t->PutField("CstmFlag", int32_t{kind});
        if (!columns.Ok() || !rows->Update()) return false;
    }
    switch (kind) {
        // An unused service still has its parent row, with the kind in CstmFlag, but no details.
        case kServiceNotUsed:
            return true;
        case kServiceMenu:
            return WriteKeypadOperationRows(db, number, e);
        case kServiceDay:
            return WriteDayControlRows(db, number, e);
        case kServiceTime:
            return WriteTimeControlRows(db, number, e);
        case kServiceDate:
            return WriteDateControlRows(db, number, e);
        case kServicePassword:
            return WritePasswordControlRows(db, number, e);
        // An unknown kind counts as a failure although its parent row is already stored.
        default:
            return false;
    }
}

bool WriteCustomServiceRecords(CADODatabaseWrapper& db, int& failed) {
    failed = 0;
    const auto data = db.SlotData(CADODatabaseWrapper::kCustomServices);
    if (data.size() < kCustomServiceDataSize) return false;
    const CustomServiceEntries entries(data);
    try {
        // A service that gives false is counted and the loop goes on; a kind mismatch throws and
        // ends it, with `failed` keeping the count reached so far.
        for (int n = 0; n < kCustomServices; ++n)
            if (!WriteCustomServiceRecord(db, n, entries.Entry(n))) ++failed;
    } catch (const CGenericException& e) {
        if (e.show) db.ShowError(e.message);
        return false;
    }
    return true;
}

// "Order" is quoted because it is an SQL keyword. The names here must match the strings passed to
// PutField and WriteRows. Start and end dates are TEXT, as they may hold the phrase for a date not
// set, while times are REAL.
const char kCustomServiceTablesSql[] =
    "CREATE TABLE IF NOT EXISTS TCustomServiceReport (CstmService_ID INTEGER, PromptMode INTEGER,"
    " AbandonCounter INTEGER, AccessCounter INTEGER, TotalAccessCounter INTEGER, Description TEXT,"
    " NoDtmfInputCounter INTEGER, PromptMd TEXT, CstmFlag INTEGER);"
    "CREATE TABLE IF NOT EXISTS TKeypadOperation (CstmService_ID INTEGER, \"Order\" INTEGER, KeyAssignment TEXT,"
    " KeyOperation INTEGER);"
    "CREATE TABLE IF NOT EXISTS TCustom_DayControl (CstmService_ID INTEGER, \"Order\" INTEGER, DayName TEXT,"
    " Count INTEGER);"
    "CREATE TABLE IF NOT EXISTS TCustom_TimeControl (CstmService_ID INTEGER, Description TEXT,"
    " SystemDescription TEXT, \"Order\" INTEGER, StartTime REAL, bySHh INTEGER, EndTime REAL, byEHh INTEGER,"
    " Count INTEGER);"
    "CREATE TABLE IF NOT EXISTS TCustom_DateControl (CstmService_ID INTEGER, Description TEXT,"
    " SystemDescription TEXT, \"Order\" INTEGER, StartDate TEXT, EndDate TEXT, Count INTEGER);"
    "CREATE TABLE IF NOT EXISTS TCustom_PasswordControl (CstmService_ID INTEGER, Description TEXT,"
    " \"Order\" INTEGER, Count INTEGER);";

}  // namespace reports
