// Weekly time frames of the unit's records and their conversion to and from the
// schedule kept in a parameter node's user stream (see diagram.h).
//
// Three packed forms:
// - tmfrm_inf (140 bytes): a service group's day service, lunch and up to three
//   breaks per day (modes 101, 103, 102; 100 outside service);
// - one window per day, 7 x mwn_tm_scdul (28 bytes): the e-mail option's
//   schedule (mode 108 a window, 109 never, 110 always; start hour 0xFF never,
//   0xF0 always);
// - two windows per day, 14 x mwn_tm_scdul (56 bytes): a notification device's
//   schedule (mode 106 first, 107 second window, 105 none; start hour 0xFF none).
// Days are 0-6 in the order of the library's day-name table g_days.
//
// Encoders fill a copy of the packed bytes and store it only on success, so a
// failed encoding leaves the record as it was. Decoders never write their input.
#pragma once

#include <cstdint>

#include "core/codec/diagram.h"

class CParametersNode;

#pragma pack(push, 1)
// Start and end of a window: hours and minutes, one byte each. A window that ends
// at midnight ends at 24:00.
struct dayline_time {
    uint8_t start_hour;
    uint8_t start_minute;
    uint8_t end_hour;
    uint8_t end_minute;
};
struct mwn_tm_scdul {
    uint8_t start_hour;
    uint8_t start_minute;
    uint8_t end_hour;
    uint8_t end_minute;
};
struct tmfrm_inf {
    dayline_time day[7];     // day service; start hour 0xFF: no service time
    dayline_time lunch[7];   // start hour 0xFF: none
    dayline_time brk[7][3];  // start hour 0xFF: none
};
#pragma pack(pop)
static_assert(sizeof(dayline_time) == 4);
static_assert(sizeof(mwn_tm_scdul) == 4);
static_assert(sizeof(tmfrm_inf) == 140);

namespace vpcodec {

constexpr uint8_t kNoWindow = 0xFF;
constexpr uint8_t kAlwaysWindow = 0xF0;
constexpr int kDaysPerWeek = 7;

// Name of day d (0-6) from g_days; an English name when the table is not filled.
const char* DayName(int day);

// Service group form. Without a user stream the encoder stores the default
// (09:00-17:00 every day).
int EncodeTimeFrameDLB(tmfrm_inf* frame, CParametersNode* node);
int DecodeTimeFrameDLB(CParametersNode* node, const tmfrm_inf* frame);
int EncodeDefaultTimeFrameDLB(tmfrm_inf* frame);

// One window per day (days points to 7 entries). Without a user stream the encoder
// stores the default (always, every day).
int EncodeTimeFrameEM(mwn_tm_scdul* days, CParametersNode* node);
int DecodeTimeFrameEM(CParametersNode* node, const mwn_tm_scdul* days);
int EncodeDefaultTimeFrameEM(mwn_tm_scdul* days);

// Two windows per day (windows points to 14 entries: the first windows of days
// 0-6, then the second windows). Without a user stream all bytes become 0xFF.
int EncodeTimeFrame12(mwn_tm_scdul* windows, CParametersNode* node);
int DecodeTimeFrame12(CParametersNode* node, const mwn_tm_scdul* windows);

// Segment <-> start/end pair. With setStart the start is copied; with setEnd the
// end (start + duration) or the duration (end - start).
void DiagramItem_to_DLIN(dayline_time* pair, const DiagramItem* item, int setStart, int setEnd);
void DiagramItem_to_MTS(mwn_tm_scdul* pair, const DiagramItem* item, int setStart, int setEnd);
void DLIN_to_DiagramItem(DiagramItem* item, const dayline_time* pair, int setStart, int setEnd);
// Rewrites the "always" pair F0 FF FF FF into 00:00-23:59 in place first.
void MTS_to_DiagramItem(DiagramItem* item, mwn_tm_scdul* pair, int setStart, int setEnd);

}  // namespace vpcodec
