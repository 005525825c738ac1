#pragma once
// The console's own forms of the records and holders that the codec's older
// members take (declared in core/codec/encoderdecoder_older.inc): the
// administration table of layout 1.0 as a plain 8,192-byte record, the
// console's mailbox holder (a 1,536-byte record) and its group record (the
// member list after the first 40 bytes). The older members convert these to
// the library's holders, run the library's operation on layout code 10 and
// convert back.

#include <cstdint>

#include "core/codec/grouplist.h"
#include "core/codec/mailbox.h"
#include "core/codec/records.h"
#include "core/codec/servicegroup.h"
#include "outside/templates/paramtree.h"

// The administration table of layout 1.0 (the image part of an _ADMIEX of
// code 10).
VM_RECORD(admi_inf, kAdmiImageSize10);

// The console's mailbox holder: as the library's, but with room for the
// 1,536-byte record of layouts 1.0 and 1.1 only.
struct _MailboxParams_10 {
    CParametersTree tree[3];
    int32_t emailValues[7] = {};
    int32_t isNew = 0;
    int32_t changed = 0;
    unsigned char record[mbx_tbl_inf_v1_1::kSize] = {};
};

// The console's group: a 33-byte name and a 7-byte number (six digits, the
// widest number of a 1.0 group record) before the member list.
struct _Group_10 {
    char name[33] = {};
    char number[7] = {};
    CMemberRecordList members;
    int32_t value1 = -1;
    int32_t value2 = 0;
};
static_assert(sizeof(_Group_10::name) + sizeof(_Group_10::number) == 40);

// The names under which the console knows these forms: the records of
// layout 1.0 and its own holders.
namespace older {
using admi_inf = ::admi_inf;
using mbx_tbl_inf = ::mbx_tbl_inf_v1_1;
using mbx_group_lst = ::mbx_group_lst_v1_1;
using aa_sv = ::aa_sv_v1_1;
using holiday_set = ::holiday_set_v1_1;
using cllsrv = ::cllsrv_v1_1;
using _MailboxParams = ::_MailboxParams_10;
using _Group = ::_Group_10;
}  // namespace older

namespace vpcodec {

// Holder conversions. The mailbox record moves its 1,536 bytes; the rest of
// the library's record is left as it is going in and not read coming back.
// Both return 0 when a tree cannot be copied (the target may then hold some of
// the trees).
int MailboxToLibrary(const _MailboxParams_10& from, _MailboxParams& to);
int MailboxFromLibrary(const _MailboxParams& from, _MailboxParams_10& to);
// A group number too long for the console's field is cut at six characters.
int GroupToLibrary(const _Group_10& from, _Group& to);
int GroupFromLibrary(const _Group& from, _Group_10& to);

}  // namespace vpcodec
