// Mailbox numbers inside the raw custom-service table (unit table 5: 100
// records of 188 bytes; byte 0 of a record is its kind, 255 free). Operation
// code 1 sends a caller to the mailbox whose number its 4-byte parameter
// holds as packed BCD.
#pragma once

#include <cstdint>
#include <vector>

namespace customservice {
inline constexpr int kRecords = 100;
inline constexpr int kRecordSize = 188;
inline constexpr int kTableSize = kRecords * kRecordSize;
inline constexpr unsigned char kToMailbox = 1;
}  // namespace customservice

// Resets every operation that sends callers to one of the deleted mailboxes
// (numbers compared as the digit texts the table holds). Returns 0.
int PurgeCustomServiceReferences(unsigned char* table, const std::vector<uint32_t>& numbers);
// Lengthens every mailbox number of the table to `newLength` digits; true
// when one changed.
bool ExtendCustomServiceMailboxDigits(unsigned char* table, int newLength, const char* messageManager = nullptr,
                                      const char* systemManager = nullptr);
