// The start of the report data: the report kinds are registered once, in
// key order, with their texts, before the Reports tab first lists them.
#pragma once

#include <string>
#include <utility>

namespace reports {

// Registers every report kind and prepares the report texts; a second call
// does nothing.
void InitReportKinds();
// After a language switch: the kinds again, with their names and the report
// modules' texts in the new language.
void RetranslateReportKinds();

// The owner's first and last name of a mailbox, by its digit text, from the
// mailbox records of the active document (layouts 1.x and 2.0); two empty
// names when it has none.
std::pair<std::string, std::string> ActiveDocumentMailboxNames(const std::string& digits);

}  // namespace reports
