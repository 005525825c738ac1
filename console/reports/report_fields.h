// The field conversions of the unit's report records: packed decimal
// numbers and digit texts, 0xFF-padded names, packed dial sequences, dial
// code sequences and the five-byte device time. Every conversion reads only
// the bytes of the field it is given (a span): a record reader that cannot
// give a field its full length gets an error (see ReportRecordView), never a
// read past the bytes the unit sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>

namespace reports {

using Field = std::span<const uint8_t>;

// Two digits a byte, high nibble first: 0-9, 10 '*', 11 '#', 12 'A', 13 'B',
// 14 'C'. A byte of 0xF0 or above ends the text before it; a low nibble 0xF
// ends it after the byte's high digit.
std::string BcdDigitText(Field field);
// The decimal value of the leading digits of the digit text; 0 when there
// are none. Digits beyond the range of 32 bits give 0xFFFFFFFF.
uint32_t BcdNumber(Field field);
// The bytes up to the first 0xFF (the whole field when there is none), a
// text in the unit's code page (Windows-1252), as UTF-8.
std::string NameText(Field field);
// Packed dial codes two a byte (high nibble first, nibble 0xF ends) turned
// into dial characters; empty when a code has no dial character.
std::optional<std::string> DialSequenceText(Field field);
// One dial code a byte (0xFF ends); empty when a code has no dial character.
std::optional<std::string> DialCodeText(Field field);
// One call transfer code a byte (0xFF ends, at most 16); empty when a code
// has no character.
std::optional<std::string> TransferCodeText(Field field);

// The unit's five-byte time: year - 2000, month 1-12, day, hour, minute.
struct DeviceStamp {
    int year = 2000;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
};
constexpr size_t kDeviceTimeSize = 5;
// Reads the five bytes as they stand (the field must hold five bytes).
std::optional<DeviceStamp> ReadDeviceStamp(Field field);

// A device time as local calendar time.
struct DeviceTime {
    enum class State { kValid, kEmpty, kOutOfRange };
    State state = State::kEmpty;
    std::time_t value = 0;
};
// kEmpty when the month or the day is 0 or 0xFF; kOutOfRange when the local
// calendar cannot represent the time.
DeviceTime ToDeviceTime(const DeviceStamp& stamp);
// The stamp as a date value (days since 30 December 1899, the time as the
// fraction), without a validity test: months beyond 12 carry into the years.
double ToDateValue(const DeviceStamp& stamp);

// Smallest and largest mailbox number for the mailbox-number length byte of
// the administration table.
struct MailboxRange {
    int32_t first;
    int32_t last;
};
MailboxRange MailboxRangeOf(uint8_t mailboxNumberLength);

// Call type of a dialled number: -1 for at most 5 characters, 1 from the
// long-distance length on, else 0.
int CallTypeOf(const std::string& dialled, uint8_t longDistanceLength);

// A bounded view of one record (or a whole reply): a field that does not
// lie wholly inside the bytes gives an empty optional.
class ReportRecordView {
public:
    explicit ReportRecordView(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    size_t size() const { return m_bytes.size(); }
    std::optional<Field> At(size_t offset, size_t length) const;
    std::optional<uint8_t> Byte(size_t offset) const;
    std::optional<uint16_t> U16(size_t offset) const;
    std::optional<uint32_t> U32(size_t offset) const;

private:
    std::span<const uint8_t> m_bytes;
};

}  // namespace reports
