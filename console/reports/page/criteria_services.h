// Small services of the report criteria: reading a mailbox number typed into
// a criteria field, the two entries of a view-mode choice, the month-name
// tables of the report texts and the shared out-of-memory error.
#pragma once

#include "console/document/error_object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace reports {

// A mailbox number as typed: blanks (spaces only) at both ends are skipped,
// the rest must be decimal digits whose value fits a signed 32-bit number; a
// text of blanks only reads as 0. An empty text, any other character or a
// value beyond 2,147,483,647 throws radurad::Exception with the mailbox
// range text ("IDErrorMbxRange", section "REPORTS.Errors").
int32_t ReadMailboxNumber(const std::string& text);

// The entries of a view-mode choice, in order: as a table, as a graph.
std::vector<std::string> ViewModeTexts();

// Fills both month-name tables and the shared out-of-memory error from the
// language file (once the report kinds are built; again after a language
// change).
void InitReportTexts();
// Month index 0-11: the short name of month index + 1 (section "MESSAGEBOX"),
// kept in the first table.
std::string GetMonthName(int index);
// Month 1-12: the name from the report's month list, kept in the second
// table cut to 39 characters.
std::string GetMonthNameFromList(int month);
// What the tables hold now (empty before InitReportTexts or out of range).
std::string StoredMonthName(int month);
std::string StoredMonthNameFromList(int month);
// The error thrown when memory for report data cannot be had (empty text
// before InitReportTexts).
radurad::Exception ReportOutOfMemoryError();

}  // namespace reports
