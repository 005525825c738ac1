// Service groups: how the unit answers calls on the ports and trunks assigned to
// a group, per time mode (day, night, lunch, break), with the group's weekly time
// frame; and the port / trunk assignment arrays.
//
// Tree (first top-level node "Service Group", children in this order):
//   Service Mode (6 choices); Call Service with four time-mode nodes (day, night,
//   lunch, break), each holding: company greeting number (or one of two special
//   choices), the incoming call service option group (voice mail, automated
//   attendant, interview mailbox with the mailbox as value, custom service menu
//   with the service number as value), incoming call service prompt (3 choices),
//   prompt for rotary callers (2 choices), delayed answer time;
//   Time Frame (schedule in its user stream); Caller ID/DID Call Routing (2 choices).
#pragma once

#include "core/codec/records.h"
#include "core/codec/timeframe.h"

class CParametersNode;
class CParametersTree;

VM_RECORD(cllsrv, 178);       // layout 2.0
VM_RECORD(cllsrv_v1_1, 174);  // layouts 1.0 and 1.1
using TServiceGroup = TVersionStruct<cllsrv, cllsrv_v1_1, cllsrv_v1_1>;

namespace vpcodec {

namespace srvgrp {
constexpr int kTimeModes = 4;
constexpr int kPorts = 24;
constexpr int kTrunks = 64;
constexpr unsigned char kNone = 255;
constexpr unsigned char kGroupLimit = 48;       // layout 2.0 assignments: 0-47
constexpr unsigned char kGroupLimitV1 = 8;      // older layouts: 0-7
constexpr unsigned char kGreetingSystem = 255;  // text of enumeration id 191
constexpr unsigned char kGreetingNone = 254;    // text of enumeration id 192
constexpr int32_t kGreetingSystemEnum = 191;
constexpr int32_t kGreetingNoneEnum = 192;
}  // namespace srvgrp

// Byte offsets of one layout.
struct ServiceGroupLayout {
    int greeting, option, parameter, parameterWidth, prompt, rotary, delay, timeFrame, mode, routing;
};
const ServiceGroupLayout& ServiceGroupLayoutFor(unsigned char versionCode);

// A missing node, an incoming call service without a chosen option or a time
// frame the record cannot hold fails and leaves the record unchanged: the
// record is written whole or not at all. A choice node without one of its
// choices leaves its byte as stored.
int EncodeServiceGroup(TServiceGroup* group, CParametersTree* tree);
// A missing node fails. A stored value outside a node's choices leaves that node
// as it was (unused records hold 0xFF everywhere).
int DecodeServiceGroup(const TServiceGroup* group, CParametersTree* tree);
int EncodeServiceMode(unsigned char& mode, CParametersNode* node);
int DecodeServiceMode(unsigned char mode, CParametersNode* node);

// Assignment copies: every byte must be 255 or below the form's limit; otherwise
// nothing is copied and the result is 0.
int CopyGroupAssignments(unsigned char* to, const unsigned char* from, int count, unsigned char limit);

}  // namespace vpcodec
