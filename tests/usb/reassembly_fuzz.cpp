// Arbitrary packets into the USB reassembly: the first two bytes choose the
// packet size, the rest is cut into packets of that size. Nothing may be
// read or written outside the packets and the reassembly buffer, and every
// delivered message must be one the length fields allow.

#include "usb/library/framing.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint32_t m = (uint32_t{data[0]} << 8 | data[1]) % 1100;
    data += 2;
    size -= 2;
    static auto r = std::make_unique<qmhmxusb::Reassembler>();
    r->Reset();
    for (size_t at = 0; at < size;) {
        const size_t n = m ? std::min<size_t>(m, size - at) : size - at;
        r->Feed(data + at, n, m, [&](const uint8_t* bytes, uint32_t length, uint32_t error) {
            if (error == 0 && (length > qmhmxusb::kReassemblySize || (length && !bytes))) std::abort();
            uint8_t sum = 0;
            for (uint32_t i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum ^ bytes[i]);
            asm volatile("" : : "r"(sum));
        });
        if (n == 0) break;
        at += n;
    }
    return 0;
}
