// The codec's members in the console's older forms and the conversions of the
// console's holders.

#include "core/codec/olderforms.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "core/codec/admin.h"
#include "core/codec/encoderdecoder.h"

namespace vpcodec {

namespace {

// Copies text between character arrays of different sizes. strnlen keeps the read inside the
// source even when it holds no terminator, and at most N - 1 characters are taken, so the target
// ends in a zero. Eight digits going into a 7-byte field give six digits and one zero byte.
template <std::size_t N, std::size_t M>
void CopyText(char (&to)[N], const char (&from)[M]) {
    const std::size_t length = std::min(strnlen(from, M), N - 1);
    std::memcpy(to, from, length);
    std::memset(to + length, 0, N - length);
}

// Copies the three trees of a mailbox holder in order. An exception from an assignment is turned
// into a 0 result and does not reach the caller.
int CopyTrees(CParametersTree* to, const CParametersTree* from) {
    try {
        for (int i = 0; i < 3; ++i) to[i] = from[i];
    } catch (...) {
        return 0;
    }
    return 1;
}

}  // namespace

int MailboxToLibrary(const _MailboxParams_10& from, _MailboxParams& to) {
    if (!CopyTrees(to.tree, from.tree)) return 0;
    std::memcpy(to.emailValues, from.emailValues, sizeof to.emailValues);
    to.isNew = from.isNew;
    to.changed = from.changed;
    // The length is that of the console's record, the smaller of the two; the library's size would
    // read past the end of the source.
    std::memcpy(to.record, from.record, sizeof from.record);
    return 1;
}

int MailboxFromLibrary(const _MailboxParams& from, _MailboxParams_10& to) {
    if (!CopyTrees(to.tree, from.tree)) return 0;
    std::memcpy(to.emailValues, from.emailValues, sizeof to.emailValues);
    to.isNew = from.isNew;
    to.changed = from.changed;
    // Here the console's record is the target, so its size bounds the write.
    std::memcpy(to.record, from.record, sizeof to.record);
    return 1;
}

int GroupToLibrary(const _Group_10& from, _Group& to) {
    try {
        // The member list goes first because it is the step that can throw: on failure the
        // target's name, number and two values are still unchanged.
        to.members = from.members;
    } catch (...) {
        return 0;
    }
    CopyText(to.name, from.name);
    CopyText(to.number, from.number);
    to.value1 = from.value1;
    to.value2 = from.value2;
    return 1;
}

int GroupFromLibrary(const _Group& from, _Group_10& to) {
    try {
        to.members = from.members;
    } catch (...) {
        return 0;
    }
    CopyText(to.name, from.name);
    CopyText(to.number, from.number);
    to.value1 = from.value1;
    to.value2 = from.value2;
    return 1;
}

}  // namespace vpcodec

namespace {

constexpr unsigned char kCode10 = 10;

// An _ADMIEX of code 10 holding a copy of a 1.0 administration table for the
// length of one call; Done copies the image back. With a null table Get gives
// null, so the library's member sees what the caller passed.
class Admi10 {
public:
    explicit Admi10(admi_inf* table) : m_table(table) {
        if (!table) return;
        // The parentheses zero the holder, so the image bytes past the 8,192 copied from the table
        // start as 0. nothrow turns a failed allocation into a null holder, which Ready reports.
        m_holder.reset(new (std::nothrow) _ADMIEX());
        if (!m_holder) return;
        std::memcpy(m_holder->image, table->data, kAdmiImageSize10);
        m_holder->version = kCode10;
    }
    // False when a table was given but no holder could be had.
    bool Ready() const { return !m_table || m_holder; }
    _ADMIEX* Get() const { return m_holder.get(); }
    // Copies the image back whatever the result is, so changes made by a member that returned 0
    // also reach the caller's table. A return without Done leaves that table as it was.
    int Done(int result) {
        if (m_holder) std::memcpy(m_table->data, m_holder->image, kAdmiImageSize10);
        return result;
    }

private:
    admi_inf* m_table;
    std::unique_ptr<_ADMIEX> m_holder;
};

// Runs `work` with a library holder made from the console's one (or null),
// then converts back.
template <class Console, class Library, class ToLib, class FromLib, class Work>
int WithHolder(Console* console, ToLib toLibrary, FromLib fromLibrary, Work work) {
    // A null holder still reaches the library's member, which decides what to return for it.
    if (!console) return work(static_cast<Library*>(nullptr));
    std::unique_ptr<Library> holder(new (std::nothrow) Library());
    if (!holder || !toLibrary(*console, *holder)) return 0;
    const int result = work(holder.get());
    // The conversion back runs even when the work returned 0. If it fails, the call gives 0
    // although the work has already run on the record.
    if (!fromLibrary(*holder, *console)) return 0;
    return result;
}

}  // namespace

// ---- Mailboxes and mailbox groups

int CEncoderDecoder::EncodeMailboxParameters(mbx_tbl_inf_v1_1* record, _MailboxParams_10* mailbox, admi_inf* admi) {
    // The table's holder is made first: if it cannot be had, neither the mailbox nor the record is
    // touched.
    Admi10 table(admi);
    if (!table.Ready()) return 0;
    const int result = WithHolder<_MailboxParams_10, _MailboxParams>(
        mailbox, vpcodec::MailboxToLibrary, vpcodec::MailboxFromLibrary, [&](_MailboxParams* holder) {
            // The argument types choose the library's overload: with a TMailboxRecord and an
            // _ADMIEX pointer this is not a call to itself.
            return EncodeMailboxParameters(TMailboxRecord(record, kCode10), holder, table.Get());
        });
    return table.Done(result);
}

int CEncoderDecoder::DecodeMailboxParameters(mbx_tbl_inf_v1_1* record, _MailboxParams_10* mailbox) {
    return WithHolder<_MailboxParams_10, _MailboxParams>(
        mailbox, vpcodec::MailboxToLibrary, vpcodec::MailboxFromLibrary,
        [&](_MailboxParams* holder) { return DecodeMailboxParameters(TMailboxRecord(record, kCode10), holder); });
}

int CEncoderDecoder::EncodeMailboxGroupItem(mbx_group_lst_v1_1* record, _Group_10* group) {
    return WithHolder<_Group_10, _Group>(
        group, vpcodec::GroupToLibrary, vpcodec::GroupFromLibrary,
        [&](_Group* holder) { return EncodeMailboxGroupItem(TMailboxGroup(record, kCode10), holder); });
}

int CEncoderDecoder::DecodeMailboxGroupItem(mbx_group_lst_v1_1* record, _Group_10* group) {
    return WithHolder<_Group_10, _Group>(
        group, vpcodec::GroupToLibrary, vpcodec::GroupFromLibrary,
        [&](_Group* holder) { return DecodeMailboxGroupItem(TMailboxGroup(record, kCode10), holder); });
}

int CEncoderDecoder::EncodeDefaultMailboxGroupItem(mbx_group_lst_v1_1* record) {
    return EncodeDefaultMailboxGroupItem(TMailboxGroup(record, kCode10));
}

// ---- The administration table of layout 1.0

#define VP_OLDER_ADMI_FORM(Member, Second)                       \
    int CEncoderDecoder::Member(admi_inf* admi, Second second) { \
        Admi10 table(admi);                                      \
        if (!table.Ready()) return 0;                            \
        return table.Done(Member(table.Get(), second));          \
    }

// Each line defines a member that calls the overload of the same name on the table's copy. Get
// returns an _ADMIEX pointer, which keeps that call from recursing into the admi_inf form. The
// second argument is passed on unconverted.
VP_OLDER_ADMI_FORM(EncodeSystemParametersTree, _SystemParameters*)
VP_OLDER_ADMI_FORM(DecodeSystemParametersTree, _SystemParameters*)
VP_OLDER_ADMI_FORM(EncodeDefaultParameters, CParametersTree*)
VP_OLDER_ADMI_FORM(EncodeServiceSettingsParametersTree, CParametersTree*)
VP_OLDER_ADMI_FORM(DecodeServiceSettingsParametersTree, CParametersTree*)
VP_OLDER_ADMI_FORM(EncodeHardwareSettings, CParametersTree*)
VP_OLDER_ADMI_FORM(DecodeHardwareSettings, CParametersTree*)
VP_OLDER_ADMI_FORM(EncodeSystemSecurity, CParametersTree*)
VP_OLDER_ADMI_FORM(DecodeSystemSecurity, CParametersTree*)

#undef VP_OLDER_ADMI_FORM

// ---- Service records of layout 1.0

int CEncoderDecoder::EncodeServiceSettingsParametersTree(aa_sv_v1_1* aa, rottel* rotary, nment* nameEntry,
                                                         tllsvr* tollSaver, CParametersTree* tree) {
    // The view keeps the address of aa and not a copy, so what is written through it lands in the
    // caller's record and no copying back is needed.
    return EncodeServiceSettingsParametersTree(TAutomatedAttendant(aa, kCode10), rotary, nameEntry, tollSaver, tree);
}

int CEncoderDecoder::EncodeAutomatedAttendant(aa_sv_v1_1* aa, CParametersTree* tree, CParametersNode* node) {
    return EncodeAutomatedAttendant(TAutomatedAttendant(aa, kCode10), tree, node);
}

int CEncoderDecoder::EncodeHolidayService(holiday_set_v1_1* holiday, CParametersTree* tree) {
    return EncodeHolidayService(THolidaySet(holiday, kCode10), tree);
}

int CEncoderDecoder::DecodeHolidayService(holiday_set_v1_1* holiday, CParametersTree* tree) {
    return DecodeHolidayService(THolidaySet(holiday, kCode10), tree);
}

int CEncoderDecoder::EncodeServiceGroup(cllsrv_v1_1* group, CParametersTree* tree) {
    // The view is a named local because the library's member takes its address; it lives until the
    // call has returned.
    TServiceGroup view(group, kCode10);
    return EncodeServiceGroup(&view, tree);
}

int CEncoderDecoder::DecodeServiceGroup(cllsrv_v1_1* group, CParametersTree* tree) {
    TServiceGroup view(group, kCode10);
    return DecodeServiceGroup(&view, tree);
}
