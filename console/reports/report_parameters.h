// The names of the report templates' parameters that the report kinds (for
// the preview and the export) and the scheduled print both set: one list,
// so a print sets what the templates declare.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace reports::param {

inline constexpr char kFirstMailbox[] = "P_SMailbox";
inline constexpr char kLastMailbox[] = "P_EMailbox";
// The security information report's mailbox range and its (empty) date.
inline constexpr char kRangeStart[] = "Mailbox_Start";
inline constexpr char kRangeStop[] = "Mailbox_Stop";
inline constexpr char kSecurityDate[] = "Start_Date";
inline constexpr char kToParticle[] = "To_particle";
inline constexpr char kAllMailboxes[] = "All_mailboxes";
inline constexpr char kMailboxRangeLabel[] = "StrMbxRange";
inline constexpr char kMailboxLabel[] = "StrMAILBOX";
inline constexpr char kStartDate[] = "P_SDate";
inline constexpr char kFromLabel[] = "StrFrom";  // the word before the start date
inline constexpr char kEndDate[] = "P_EDate";
inline constexpr char kFullLineTime[] = "P_FullLineTime";
// The start dates of the hourly statistics and the e-mail information.
inline constexpr char kRecordsFrom[] = "Records_From";
inline constexpr char kFromDate[] = "From_Date";

}  // namespace reports::param

namespace reports {

// The mailbox range parameters of a report with a mailbox range, in the
// order they are set ({name, text}): the first and last mailbox, under the
// names the template declares, and the range's wording.
std::vector<std::pair<std::string, std::string>> MailboxRangeParameters(int first, int last,
                                                                        const char* firstName = param::kFirstMailbox,
                                                                        const char* lastName = param::kLastMailbox);

}  // namespace reports
