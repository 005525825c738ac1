// Mailbox numbers inside the raw custom-service table (unit table 5: 100
// records of 188 bytes; byte 0 of a record is its kind, 255 free). Operation
// code 1 sends a caller to the mailbox whose number its 4-byte parameter
// holds as packed BCD.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace customservice {
inline constexpr int kRecords = 100;
inline constexpr int kRecordSize = 188;
inline constexpr int kTableSize = kRecords * kRecordSize;
inline constexpr unsigned char kToMailbox = 1;
inline constexpr unsigned char kToExtension = 2;
}  // namespace customservice

// One operation a purge reset: the custom service (1-100), the kind of its
// record, the operation (in the record's visiting order) and the mailbox it
// sent callers to.
struct ClearedCustomServiceReference {
    int service = 0;
    unsigned char kind = 0;
    int operation = 0;
    uint32_t mailbox = 0;
    unsigned char now = 0;  // the operation code it was reset to
};

// Resets every operation that sends callers to one of the deleted mailboxes
// (numbers compared as the digit texts the table holds); each reset is
// added to `cleared` when given. Returns 0.
int PurgeCustomServiceReferences(unsigned char* table, const std::vector<uint32_t>& numbers,
                                 std::vector<ClearedCustomServiceReference>* cleared = nullptr);
// "Custom service 3, Key 1 (was mailbox 105): now None": where a reset
// operation was and what it is now, in the current language.
std::string DescribeClearedReference(const ClearedCustomServiceReference& reference);
// The operations that send callers by `code` (kToMailbox, kToExtension) to
// the number; the table is not changed (`now` holds the code as it stands).
std::vector<ClearedCustomServiceReference> FindCustomServiceReferences(const unsigned char* table, uint32_t number,
                                                                       unsigned char code);
// "Custom service 3, Key 1": where an operation is, in the current language.
std::string DescribeServiceOperation(const ClearedCustomServiceReference& reference);
// Lengthens every mailbox number of the table to `newLength` digits; true
// when one changed.
bool ExtendCustomServiceMailboxDigits(unsigned char* table, int newLength, const char* messageManager = nullptr,
                                      const char* systemManager = nullptr);
