/*
 * Finds, resets, lengthens and describes the mailbox and extension numbers held in the raw
 * custom-service table. The work rests on one map from a record's kind byte to its operations: the
 * table walks take byte offsets from it, and an operation's position in it is the number stored in
 * a reference. The describing functions turn that number back into a caption, so the map and the
 * caption tables must keep the same order. No state is kept between calls; the caller owns the
 * table, which is edited in place.
 */
#include "console/tables/custom_service_refs.h"

#include <cstring>
#include <string>

#include "console/schema/schema_text.h"
#include "console/schema/system_parameters.h"
#include "core/foundation/bcd.h"
#include "outside/templates/paramtree.h"

namespace {

// One operation: its code byte and the first of its 4 parameter bytes, and
// the code a reset writes (keys of menus reset to codes of their own).
struct Operation {
    int code, parameter;
    unsigned char reset;
};

// The operations of a record of each kind, in visiting order.
std::vector<Operation> OperationsOf(unsigned char kind) {
    // The highest byte named here is 179, the end of the parameter at 176, so each operation stays
    // inside a 188-byte record. Adding or reordering entries changes the index that references
    // carry and needs the same change in OperationCaptionKey.
    std::vector<Operation> ops;
    switch (kind) {
        case 0:  // menu and transfer: no input, then keys 0 to 9 and two more
            ops.push_back({39, 40, 3});
            // Code bytes 44 to 55 lie side by side and the parameters follow from 56 in steps of
            // 4: k = 10 has its code at 54, its parameter at 96 to 99, and resets to 4.
            for (int k = 0; k < 12; ++k)
                ops.push_back({44 + k, 56 + 4 * k, static_cast<unsigned char>(k == 0 ? 3 : k == 10 ? 4 : 0)});
            break;
        case 1:  // day: the holiday operation, then the seven days
            ops.push_back({69, 70, 3});
            for (int d = 0; d < 7; ++d) ops.push_back({34 + d, 41 + 4 * d, 3});
            break;
        case 2:  // time and date: after the last period, then the five periods
        case 3:
            ops.push_back({175, 176, 3});
            // Code and parameter sit together and repeat every 25 bytes: p = 4 gives the code at
            // 154 and the parameter from 155.
            for (int p = 0; p < 5; ++p) ops.push_back({54 + 25 * p, 55 + 25 * p, 3});
            break;
        case 4:  // password
            for (int at : {119, 125, 131}) ops.push_back({at, at + 1, 3});
            for (int n = 0; n < 5; ++n) ops.push_back({46 + 17 * n, 47 + 17 * n, 3});
            break;
        // A free record (255) or an unknown kind has no operations, so the walks pass over it
        // without reading further bytes.
        default:
            break;
    }
    return ops;
}

// Four bytes of packed BCD give at most 8 digits, so the zeroed buffer keeps a terminator after
// them.
std::string BcdText(const unsigned char* bcd) {
    char digits[16] = {};
    BCDToString(digits, bcd, 4);
    return digits;
}

}  // namespace

int PurgeCustomServiceReferences(unsigned char* table, const std::vector<uint32_t>& numbers,
                                 std::vector<ClearedCustomServiceReference>* cleared) {
    if (!table) return 0;
    for (uint32_t number : numbers) {
        // Plain decimal text without leading zeros: 105 matches a stored 105 but not a stored
        // 0105.
        const std::string text = std::to_string(number);
        for (int r = 0; r < customservice::kRecords; ++r) {
            unsigned char* record = table + customservice::kRecordSize * r;
            const std::vector<Operation> ops = OperationsOf(record[0]);
            for (size_t i = 0; i < ops.size(); ++i) {
                const Operation& op = ops[i];
                // The code is tested first because the same parameter bytes can hold a number for
                // another code, such as an extension.
                if (record[op.code] != customservice::kToMailbox || BcdText(record + op.parameter) != text) continue;
                // The reset codes are 0, 3 and 4, never kToMailbox, so a number listed twice is
                // cleared and reported once.
                record[op.code] = op.reset;
                std::memset(record + op.parameter, 0xFF, 3);
                if (cleared) cleared->push_back({r + 1, record[0], static_cast<int>(i), number, op.reset});
            }
        }
    }
    return 0;
}

namespace {

// The caption of an operation, as the call-flow node names its entry.
const char* OperationCaptionKey(unsigned char kind, int operation) {
    // Indexed by operation - 1, since operation 0 has a caption of its own: operation 11 takes
    // kKeys[10], which belongs to k = 10 in OperationsOf.
    static constexpr const char* kKeys[12] = {
        "IDMessageFunctionCpp00", "IDMessageFunctionCpp03", "IDMessageFunctionCpp04", "IDMessageFunctionCpp05",
        "IDMessageFunctionCpp06", "IDMessageFunctionCpp07", "IDMessageFunctionCpp08", "IDMessageFunctionCpp09",
        "IDMessageFunctionCpp10", "IDMessageFunctionCpp11", "IDMessageFunctionCpp01", "IDMessageFunctionCpp12"};
    static constexpr const char* kDays[7] = {"IDMessageFunctionCpp31", "IDMessageFunctionCpp32",
                                             "IDMessageFunctionCpp33", "IDMessageFunctionCpp34",
                                             "IDMessageFunctionCpp35", "IDMessageFunctionCpp36",
                                             "IDMessageFunctionCpp37"};
    static constexpr const char* kPeriods[5] = {"IDMessageFunctionCpp24", "IDMessageFunctionCpp25",
                                                "IDMessageFunctionCpp26", "IDMessageFunctionCpp27",
                                                "IDMessageFunctionCpp28"};
    static constexpr const char* kPasswordRows[8] = {
        "IDMessageFunctionCpp39", "IDMessageFunctionCpp40", "IDMessageFunctionCpp41", "IDMessageFunctionCpp42",
        "IDMessageFunctionCpp43", "IDMessageFunctionCpp44", "IDMessageFunctionCpp45", "IDMessageFunctionCpp46"};
    switch (kind) {
        case 0:
            return operation == 0 ? "IDMessageFunctionCpp13" : operation <= 12 ? kKeys[operation - 1] : nullptr;
        case 1:
            return operation == 0 ? "IDMessageFunctionCpp30" : operation <= 7 ? kDays[operation - 1] : nullptr;
        case 2:
        case 3:
            if (operation == 0) return kind == 3 ? "IDMessageFunctionCpp23" : "IDMessage1Function_01";
            return operation <= 5 ? kPeriods[operation - 1] : nullptr;
        case 4:
            return operation < 8 ? kPasswordRows[operation] : nullptr;
        default:
            return nullptr;
    }
}

}  // namespace

std::string DescribeClearedReference(const ClearedCustomServiceReference& reference) {
    const char* key = OperationCaptionKey(reference.kind, reference.operation);
    // An operation without a caption is shown as its index plus one.
    const std::string where = key ? schema::GetTranslatedText(key) : std::to_string(reference.operation + 1);
    // The operations a reset writes, by their enumeration texts: none (code
    // 0), transfer to operator (3), voice mail service (4).
    const int32_t nowEnum = reference.now == 3 ? 23 : reference.now == 4 ? 25 : 36;
    const std::string now = CParametersTree::GetEnumTextByID(nowEnum).str();
    return schema::FormatTranslatedText(
        "IDMsgDeletedMailboxCustomServiceRef",
        {reference.service, where.c_str(), std::to_string(reference.mailbox).c_str(), now.c_str()});
}

std::vector<ClearedCustomServiceReference> FindCustomServiceReferences(const unsigned char* table, uint32_t number,
                                                                       unsigned char code) {
    std::vector<ClearedCustomServiceReference> found;
    if (!table) return found;
    const std::string text = std::to_string(number);
    for (int r = 0; r < customservice::kRecords; ++r) {
        const unsigned char* record = table + customservice::kRecordSize * r;
        const std::vector<Operation> ops = OperationsOf(record[0]);
        // The number goes into the mailbox field of the result even when code is kToExtension, and
        // i is the index DescribeServiceOperation expects.
        for (size_t i = 0; i < ops.size(); ++i)
            if (record[ops[i].code] == code && BcdText(record + ops[i].parameter) == text)
                found.push_back({r + 1, record[0], static_cast<int>(i), number, code});
    }
    return found;
}

std::string DescribeServiceOperation(const ClearedCustomServiceReference& reference) {
    const char* key = OperationCaptionKey(reference.kind, reference.operation);
    const std::string where = key ? schema::GetTranslatedText(key) : std::to_string(reference.operation + 1);
    return schema::FormatTranslatedText("IDMsgGroupNamedByService", {reference.service, where.c_str()});
}

bool ExtendCustomServiceMailboxDigits(unsigned char* table, int newLength, const char* messageManager,
                                      const char* systemManager) {
    if (!table) return false;
    bool changed = false;
    for (int r = 0; r < customservice::kRecords; ++r) {
        unsigned char* record = table + customservice::kRecordSize * r;
        for (const Operation& op : OperationsOf(record[0])) {
            // Numbers under other codes, extensions included, keep their length.
            if (record[op.code] != customservice::kToMailbox) continue;
            std::string text = BcdText(record + op.parameter);
            // The text is changed in place; a false result leaves the stored bytes untouched and
            // does not count as a change.
            if (!schema::ExtendNumberDigits(text, newLength, messageManager, systemManager)) continue;
            StringToBCD(record + op.parameter, text.c_str(), 4);
            changed = true;
        }
    }
    return changed;
}
