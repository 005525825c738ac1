#pragma once
// The unit's packed table records as the codec sees them. Every record is a
// fixed array of bytes; multi-byte numbers in them are little-endian and are
// read and written through the helpers below, never through host integers, so
// the bytes are the same on any host. Offsets of the fields live beside the
// code that reads them.

#include <cstddef>
#include <cstdint>
#include <cstring>

#define VM_RECORD(name, size)                      \
    struct name {                                  \
        unsigned char data[size];                  \
        static constexpr std::size_t kSize = size; \
    };                                             \
    static_assert(sizeof(name) == (size), #name " size")

// Field forms.
VM_RECORD(timez, 4);      // month, day, hour, minute; 0xFF = not set
VM_RECORD(portinf, 4);    // bits 0-23 ports 1-24; bits 24-31 the enclosing record's
VM_RECORD(trunktinf, 8);  // bits 0-63 trunks 1-64

// Outside transfer sequences.
VM_RECORD(cltroutl, 99);

// Hardware parameters.
VM_RECORD(beeptone, 3);
VM_RECORD(beptn_2wayrecst, 4);
VM_RECORD(global_parameter, 22);
VM_RECORD(port_inf, 28);

// Security.
VM_RECORD(syssec, 36);
VM_RECORD(syssec_sub, 14);

// Prompt settings: 16 bytes, then the guidance table of ten 40-byte slots
// (slot s uses bytes 32 + 40s to 36 + 40s of the table).
VM_RECORD(guidance_inf, 400);
struct prmptset {
    unsigned char data[16];
    guidance_inf guidance;
};
static_assert(sizeof(prmptset) == 416);

// Service settings.
VM_RECORD(aa_oper_para, 32);
VM_RECORD(aa_oper_para_v1_1, 31);
VM_RECORD(callhold_md, 4);
VM_RECORD(aa_sv, 266);
VM_RECORD(aa_sv_v1_1, 262);
VM_RECORD(rottel, 20);
VM_RECORD(nment, 4);
VM_RECORD(tllsvr, 2);
VM_RECORD(holiday_set, 60);
VM_RECORD(holiday_set_v1_1, 60);

// Routing entries (the codec writes the first 50 bytes) and whole tables.
VM_RECORD(cid_rout, 68);
VM_RECORD(did_rout, 68);
VM_RECORD(pin_rout, 68);
inline constexpr int kMaxRoutingEntries = 200;
VM_RECORD(cid_rout_inf, 2 + 68 * 200);
VM_RECORD(did_rout_inf, 2 + 68 * 200);
VM_RECORD(pin_rout_inf, 2 + 68 * 200);
VM_RECORD(cmtlocl_inf, 16);
VM_RECORD(cmt_tbl, 672);

// E-mail, message delivery, notification, fax.
VM_RECORD(emailinf, 714);
VM_RECORD(emailinf_v1_1, 586);
VM_RECORD(emailinf_v1, 490);
VM_RECORD(emd_info, 28);
VM_RECORD(mwn_info, 36);
VM_RECORD(faxmng, 16);
VM_RECORD(faxmng_v1_1, 15);

// Dialling, paging, translation, trunk groups.
VM_RECORD(dilpara, 26);
VM_RECORD(dispara, 8);
VM_RECORD(inpgpara, 300);
VM_RECORD(inbandsig, 160);
VM_RECORD(dgttrntbl, 322);
VM_RECORD(tgo_inf, 20);
inline constexpr int kTrunkGroupCount = 64;
VM_RECORD(tgo_grp_tbl, 20 * 64);

// The administration table (unit table 0): the image, then the layout code
// (10, 11 or 20) and three bytes of alignment.
inline constexpr std::size_t kAdmiImageSize = 16784;
inline constexpr std::size_t kAdmiImageSize10 = 8192;
struct _ADMIEX {
    unsigned char image[kAdmiImageSize];
    unsigned char version;
    unsigned char reserved[3];

    unsigned char* At(std::size_t offset) { return image + offset; }
    const unsigned char* At(std::size_t offset) const { return image + offset; }
    bool Is20() const { return version == 20; }
};
static_assert(sizeof(_ADMIEX) == kAdmiImageSize + 4);

// A sub-record of the administration table at an offset, as its record type.
template <class T>
T* AdmiRecord(_ADMIEX* admi, std::size_t offset) {
    static_assert(alignof(T) == 1);
    return reinterpret_cast<T*>(admi->image + offset);
}

// Little-endian fields.
inline uint16_t GetLE16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t GetLE32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline void PutLE16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline void PutLE32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The view of one record in one of the three layouts: a pointer per layout
// and the code (10, 11, 20) that selects one.
template <class T20, class T11, class T10, class TUnion = void>
struct TVersionStruct {
    T10* p10 = nullptr;
    T11* p11 = nullptr;
    T20* p20 = nullptr;
    unsigned char version = 0;

    TVersionStruct() = default;
    TVersionStruct(void* record, unsigned char code) { Set(record, code); }

    // Clears the three pointers, stores the code and the address in that code's pointer.
    void Set(void* record, unsigned char code) {
        p10 = nullptr;
        p11 = nullptr;
        p20 = nullptr;
        version = code;
        if (code == 10)
            p10 = static_cast<T10*>(record);
        else if (code == 11)
            p11 = static_cast<T11*>(record);
        else if (code == 20)
            p20 = static_cast<T20*>(record);
    }
    bool Is20() const { return version == 20; }
    // The record that a codec member works on: 20 the 2.0 pointer, 11 the 1.1
    // pointer, any other code the 1.0 pointer.
    unsigned char* Bytes() const {
        if (version == 20) return p20 ? p20->data : nullptr;
        if (version == 11) return p11 ? p11->data : nullptr;
        return p10 ? p10->data : nullptr;
    }
};

using TAutomatedAttendant = TVersionStruct<aa_sv, aa_sv_v1_1, aa_sv_v1_1>;
using TOperatorService = TVersionStruct<aa_oper_para, aa_oper_para_v1_1, aa_oper_para_v1_1>;
using THolidaySet = TVersionStruct<holiday_set, holiday_set_v1_1, holiday_set_v1_1>;
using TFaxManagement = TVersionStruct<faxmng, faxmng_v1_1, faxmng_v1_1>;
