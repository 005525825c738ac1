/*
 * Builds fixed diagnostic data byte by byte and loads it into a unit: a wrapped trace ring, an
 * error log and a mailbox address list. Small helpers write little-endian words and lay out
 * records with a common 12-byte header, and the sample functions fill in the rest at fixed
 * offsets. The installer puts the two buffers into the state of the trace handlers and the list
 * into a unit table.
 */
#include "tools/unitsim/handlers_tracelist.h"

#include <string>
#include <vector>

namespace unitsim {

namespace {

// Low byte first. Both bytes must already lie inside b, since nothing here grows it.
void put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put32(Bytes& b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Whole record length, header included. The default of 42 serves the access records: 12 header
// bytes, 10 for the number and 20 for the name.
size_t lengthOf(uint16_t type) {
    switch (type) {
        case 0x300:
            return 12;
        case 0x301:
            return 72;
        case 0x302:
            return 54;
        case 0x303:
            return 40;
        case 0x304:
            return 20;
        default:
            return 42;
    }
}

// A record of the type with its common header: port (0-based, 24 = none)
// and the time 15 December 2026, hour:minute:second.
Bytes record(uint16_t type, uint8_t port, uint8_t hour, uint8_t minute, uint8_t second) {
    // Bytes 3 to 5 stay zero here; callers that need them fill them in afterwards.
    Bytes r(lengthOf(type), 0);
    put16(r, 0, type);
    r[2] = port;
    const uint8_t time[6] = {26, 12, 15, hour, minute, second};
    std::copy(time, time + 6, r.begin() + 6);
    return r;
}

Bytes dtmf(uint8_t port, uint8_t code, uint8_t second) {
    Bytes r = record(0x300, port, 9, 0, second);
    r[3] = code;
    return r;
}

// The number may take at most 10 bytes and the name at most 20. A longer number would be
// overwritten by the name, and a longer name would run past the record. Unused bytes stay 0xFF.
Bytes access(uint16_t type, uint8_t port, uint8_t minute, const Bytes& number, const std::string& name) {
    Bytes r = record(type, port, 9, minute, 0);
    std::fill(r.begin() + 12, r.end(), 0xFF);
    std::copy(number.begin(), number.end(), r.begin() + 12);
    std::copy(name.begin(), name.end(), r.begin() + 22);
    return r;
}

void append(Bytes& to, const std::vector<Bytes>& records) {
    for (const Bytes& r : records) to.insert(to.end(), r.begin(), r.end());
}

}  // namespace

Bytes sampleTraceBuffer() {
    // The older records lie at the end of the ring, the newer ones from its
    // start; a stretch of unused bytes lies between the two.
    Bytes guidance = record(0x302, 0, 9, 0, 10);
    // The three prompt numbers go to offsets 12, 14 and 16, and their count to 52.
    const uint16_t prompts[] = {1081, 1088, 1300};
    for (size_t i = 0; i < 3; ++i) put16(guidance, 12 + 2 * i, prompts[i]);
    put16(guidance, 52, 3);
    Bytes dial = record(0x301, 1, 9, 1, 0);
    const std::string text = "ATDT5551234";
    std::copy(text.begin(), text.end(), dial.begin() + 12);
    Bytes message = record(0x303, 0, 9, 2, 0);
    message[3] = 0x20;  // mailbox 201
    message[4] = 0x1F;
    message[5] = 0xFF;
    for (size_t i = 0; i < 12; ++i) message[12 + i] = static_cast<uint8_t>(0xA0 + i);
    put16(message, 24, 0);           // the address list's first entry
    // 4000 units a second, so 75 seconds are stored as 300000.
    put32(message, 32, 4000u * 75);  // 1 min 15 s
    message[39] = 0;
    Bytes process = record(0x304, 24, 9, 3, 0);  // no port
    process[3] = 2;
    process[13] = 3;
    put16(process, 16, 0x12);
    put16(process, 18, 0xABCD);
    const Bytes cidNumber = {0x55, 0x51, 0x23, 0x4F};
    const std::vector<Bytes> older = {dtmf(0, 2, 1), dtmf(0, 0, 2), dtmf(0, 11, 3), guidance,
                                      access(0x305, 1, 4, cidNumber, "SMITH J")};
    const std::vector<Bytes> newer = {dial,
                                      message,
                                      access(0x305, 1, 5, cidNumber, "SMITH J"),
                                      access(0x306, 2, 6, {0x81, 0x1F}, "SALES"),
                                      access(0x307, 2, 7, {0x12, 0x34}, "PIN USER"),
                                      process,
                                      access(0x305, 1, 8, cidNumber, "SMITH J")};
    Bytes buffer(16, 0);
    // The newer records take 300 bytes after the 16-byte header, so end is 316. The gap of 30 puts
    // start at 346, and the older records' 132 bytes bring the buffer to 478.
    append(buffer, newer);
    const uint32_t end = static_cast<uint32_t>(buffer.size());
    buffer.resize(buffer.size() + 30, 0);
    const uint32_t start = static_cast<uint32_t>(buffer.size());
    append(buffer, older);
    // The header is written last because its offsets are known only now: 12 records, start, then
    // end twice. Both offsets count from the start of the buffer, header included.
    put32(buffer, 0, static_cast<uint32_t>(older.size() + newer.size()));
    put32(buffer, 4, start);
    put32(buffer, 8, end);
    put32(buffer, 12, end);
    return buffer;
}

Bytes sampleErrorLog() {
    constexpr size_t slots = 8;
    Bytes log(96 + slots * 18, 0);
    put16(log, 0, 5);  // five records
    put16(log, 2, 6);  // the oldest in slot 6: slots 6, 7, 0, 1, 2
    // Every slot is filled, also slots 3 to 5, which the count of five leaves out.
    for (size_t slot = 0; slot < slots; ++slot) {
        const size_t at = 96 + slot * 18;
        put16(log, at, static_cast<uint16_t>(1 + slot % 4));
        const uint8_t time[6] = {26, 12, static_cast<uint8_t>(10 + slot), 8, 30, 0};
        std::copy(time, time + 6, log.begin() + at + 2);
        // The upper 12 bits hold 100 + slot and the low 4 bits a value from 1 to 7. Slot 6 gives
        // 106 and 7, stored as 0x6A7.
        put16(log, at + 8, static_cast<uint16_t>(((100 + slot) << 4) | (1 + slot % 7)));
        for (size_t i = 0; i < 8; ++i) log[at + 10 + i] = static_cast<uint8_t>(slot * 16 + i);
    }
    return log;
}

Bytes sampleMailboxAddressList() {
    return {0x20, 0x1F, 0xFF, 0x20, 0x2F, 0xFF, 0x20, 0x3F, 0xFF};  // 201, 202, 203
}

std::shared_ptr<TraceUnit> installTraceListHandlers(Unit& unit) {
    // The handlers come first because they create the state to be filled. A clear command empties
    // a sample buffer for good, as nothing here loads it again.
    std::shared_ptr<TraceUnit> t = installTraceHandlers(unit);
    t->with([](TraceState& st) {
        st.traceBuffer = sampleTraceBuffer();
        st.errorLog = sampleErrorLog();
    });
    unit.setTable(kMailboxAddressTable, sampleMailboxAddressList());
    return t;
}

}  // namespace unitsim
