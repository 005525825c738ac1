// The class-of-service record (64 records of 64 bytes, one layout for every
// unit version) and its tree.
//
// Tree: top-level node IDCOS with fourteen children in this order (not the byte
// order): name, personal greeting length, message length, mailbox capacity,
// new message retention, saved message retention, retrieval order, intercom
// paging group, prompt mode, CIDs for caller name announcement, message
// envelope, new message announcement, total message announcement, capacity
// warning; then top-level node IDCOSPersOptions with twenty yes/no choices whose
// order is the bit order of bytes 46-48.
#pragma once

#include "core/codec/records.h"

class CParametersNode;
class CParametersTree;

VM_RECORD(cls_srv_inf, 64);

namespace vpcodec {

// Byte offsets in cls_srv_inf.
namespace cos {
constexpr int kName = 0;  // 32-byte text field
constexpr int kNameSize = 32;
constexpr int kGreetingLength = 32;  // 16-bit seconds
constexpr int kMaxMessageTime = 34;  // 16-bit minutes, 0 unlimited
constexpr int kMessageLength = 36;
constexpr int kNewRetention = 37;
constexpr int kSavedRetention = 38;
constexpr int kRetrievalOrder = 39;
constexpr int kPagingGroup = 40;  // 33: all groups
constexpr int kPromptMode = 41;   // 254: first choice
constexpr int kCidsForAnnouncement = 42;
constexpr int kEnvelope = 43;
constexpr int kNewAnnouncement = 44;
constexpr int kTotalAnnouncement = 45;
constexpr int kOptions = 46;  // 20 bits over bytes 46-48
constexpr int kCapacityWarning = 49;
constexpr int kPersonalOptionCount = 20;
constexpr unsigned char kAllGroups = 33;
constexpr unsigned char kFirstPromptMode = 254;
}  // namespace cos

// Enumeration ids of the special choices.
namespace cosenum {
constexpr int kMessageLength = 1;
constexpr int kMaxMessageTime = 2;
constexpr int kNewRetention = 3;
constexpr int kSavedRetention = 4;
constexpr int kAllGroups = 7;
constexpr int kCidsForAnnouncement = 10;
constexpr int kCapacityWarning = 20;
}  // namespace cosenum

// blankName: the name bytes become 0xFF whatever the tree holds (classes 63, 64).
// A missing node or a choice the record cannot hold fails and leaves the record
// unchanged.
int EncodeClassOfService(cls_srv_inf* record, CParametersTree* tree, int blankName);
// A missing node fails. A stored choice outside the node's list leaves that node
// as it was (unused records hold 0xFF everywhere).
int DecodeClassOfService(const cls_srv_inf* record, CParametersTree* tree);
// Announcement code: choice 0 <-> 1, choice 1 <-> 2, choice 2 <-> 0.
int EncodeMessageAnnouncement(unsigned char* value, CParametersNode* node);
int DecodeMessageAnnouncement(const unsigned char* value, CParametersNode* node);

}  // namespace vpcodec
