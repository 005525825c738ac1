// Mailbox records (1,536 bytes in layouts 1.0 and 1.1, 1,704 in layout 2.0) with
// their personal-service sub-records, and the client's mailbox holder.
//
// Tree 0 top-level nodes, in order: mailbox parameters (fourteen children: number,
// extension, first name, last name, password, class of service, covering
// extension, interview mailbox, all calls transfer, call transfer sequence, no
// answer time, call transfer status group, incomplete call handling for no answer
// and for busy), notification parameters, external message delivery, auto
// forwarding, personal distribution lists, personal custom service (content in
// tree 2), remote call forwarding to CO, automatic login, e-mail option.
// Tree 1: the notification schedule with the three notification devices.
// Tree 2: the personal custom service.
//
// The password node keeps its clear text in its user stream as a version word 101,
// a 32-bit length and the characters.
#pragma once

#include <cstdint>

#include "core/codec/records.h"
#include "outside/templates/paramtree.h"

VM_RECORD(mbx_tbl_inf, 1704);       // layout 2.0
VM_RECORD(mbx_tbl_inf_v1_1, 1536);  // layouts 1.0 and 1.1
VM_RECORD(MWNset, 288);
VM_RECORD(mwn_phn_num_inf, 94);
VM_RECORD(atfwset, 8);              // layout 2.0
VM_RECORD(atfwset_v1_1, 7);         // layouts 1.0 and 1.1
VM_RECORD(plst_inf_tbl, 778);       // layout 2.0
VM_RECORD(plst_inf_tbl_v1_1, 618);  // layouts 1.0 and 1.1
VM_RECORD(pcussrv, 105);
VM_RECORD(rcllfwco, 24);
VM_RECORD(auto_login, 33);
VM_RECORD(email_option, 228);
VM_RECORD(clltrfst, 1);
VM_RECORD(icptst, 1);

using TMailboxRecord = TVersionStruct<mbx_tbl_inf, mbx_tbl_inf_v1_1, mbx_tbl_inf_v1_1>;
using TAutoForwarding = TVersionStruct<atfwset, atfwset_v1_1, atfwset_v1_1>;
using TDistributionLists = TVersionStruct<plst_inf_tbl, plst_inf_tbl_v1_1, plst_inf_tbl_v1_1>;
using TPersonalCustomService = TVersionStruct<pcussrv, pcussrv, pcussrv>;
using TEmailOption = TVersionStruct<email_option, email_option, email_option>;
using TIncompleteHandling = TVersionStruct<icptst, icptst, icptst>;

// The client's mailbox: three trees, the seven e-mail option values, two marks and
// the unit record (room for the 2.0 layout).
struct _MailboxParams {
    CParametersTree tree[3];
    int32_t emailValues[7] = {};
    int32_t isNew = 0;
    int32_t changed = 0;
    unsigned char record[mbx_tbl_inf::kSize] = {};
};

// Copies one mailbox (trees, values, marks, record); 0 when a tree copy fails.
int CopyMailboxParams(_MailboxParams* destination, const _MailboxParams* source);

namespace vpcodec {

constexpr int32_t kMailboxPasswordStreamVersion = 101;
constexpr int kDistributionLists = 4;
constexpr int kDistributionListMembers = 40;

// Byte offsets of the mailbox record in one layout.
struct MailboxLayout {
    int numberWidth;  // mailbox and interview mailbox BCD bytes
    int number, extension, firstName, lastName, password, cos, covering, interview, allCalls, transferSequence,
        noAnswerTime, transferStatus, transferService, handlingNoAnswer, handlingBusy, transferNumber, serviceNoAnswer,
        serviceBusy, mwn, emd, autoForward, customService, remoteForward, autoLogin, email, dtmfFirst, dtmfLast,
        distribution;
    int size;
};
const MailboxLayout& MailboxLayoutFor(unsigned char versionCode);
// Offset of the key layout byte (byte 2 of the name entry) in the administration table.
inline std::size_t KeyLayoutOffset(unsigned char admiVersion) {
    return admiVersion == 20 ? 430 : 1961;
}

}  // namespace vpcodec
