// The names of the report templates' parameters that the report kinds (for
// the preview and the export) and the scheduled print both set: one list,
// so a print sets what the templates declare.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace reports::param {

inline constexpr char kFirstMailbox[] = "P_SMbx";
inline constexpr char kLastMailbox[] = "P_EMbx";
inline constexpr char kToParticle[] = "To_particle";
inline constexpr char kAllMailboxes[] = "All_mailboxes";
inline constexpr char kMailboxRangeLabel[] = "StrMbxRange";
inline constexpr char kMailboxLabel[] = "StrMAILBOX";
inline constexpr char kStartDate[] = "P_SDate";
inline constexpr char kFromLabel[] = "StrFrom";  // the word before the start date
inline constexpr char kEndDate[] = "P_EDate";
inline constexpr char kFullLineTime[] = "P_FullLineTime";

}  // namespace reports::param

namespace reports {

// The mailbox range parameters of a report with a mailbox range, in the
// order they are set ({name, text}): the first and last mailbox and the
// range's wording.
std::vector<std::pair<std::string, std::string>> MailboxRangeParameters(int first, int last);

}  // namespace reports
