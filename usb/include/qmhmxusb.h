/* The USB access library's four entry points and its receive callback: the
 * one header shared by the core library, which loads the library by name at
 * run time, and the library itself. Every argument has a fixed width.
 *
 * Texts are zero-terminated byte strings. The identity text of a unit is its
 * product string and serial number joined by "_". */
#ifndef QMHMXUSB_H
#define QMHMXUSB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The file the core loads (from its own folder first, then by name). */
#define QMHMXUSB_LIBRARY_NAME "libqmhmxusb.so"

/* Hardware ids the library knows; the core opens units of the third. */
#define QMHMXUSB_HWID_1680 "USB\\VID_F0A5&PID_1680"
#define QMHMXUSB_HWID_1681 "USB\\VID_F0A5&PID_1681&MI_00"
#define QMHMXUSB_HWID_UNIT "USB\\VID_F0A5&PID_1682"
#define QMHMXUSB_HWID_1683 "USB\\VID_F0A5&PID_1683"

/* The size of every text the library hands out, and of the identity buffer
 * given to QMHMXUSB_Open. */
#define QMHMXUSB_TEXT_SIZE 128
/* Handles run from 1 to this. */
#define QMHMXUSB_MAX_HANDLE 127
/* The largest message QMHMXUSB_SendData takes. */
#define QMHMXUSB_MAX_MESSAGE 20480
/* An identity text that QMHMXUSB_Open always refuses. */
#define QMHMXUSB_V11ONLY "QMHMXUSB_V11ONLY"

/* Results of the entry points and error codes of the callback. */
enum {
    QMHMXUSB_OK = 0,
    QMHMXUSB_BAD_ARGUMENT = 1, /* also: no such device, no free slot */
    QMHMXUSB_NOT_OPEN = 2,
    QMHMXUSB_HELD_ELSEWHERE = 3, /* the single-owner device is held by another process */
    QMHMXUSB_MUTEX = 4,          /* the device mutex, or the receive thread did not start */
    QMHMXUSB_DEVICE_GONE = 6,    /* the device no longer reports itself configured */
    QMHMXUSB_READ_FAILED = 7,
    QMHMXUSB_WRITE_FAILED = 8, /* pipes not ready, or a write failed */
    QMHMXUSB_FRAME_FLAGS = 9,  /* framing faults of incoming USB packets: 9, 101, 102, */
    QMHMXUSB_BAD_LENGTH = 10,  /* 111, 112, 120, 123, 130, 133 */
    QMHMXUSB_NO_THREAD = 12,
    QMHMXUSB_WAIT_FAILED = 13,
};

/* Called on the device's receive thread: for every incoming message
 * (handle, bytes, length, 0, 0), the bytes valid during the call only; on a
 * failed read (handle, NULL, 0, 6 or 7, 0), after which the thread ends; on a
 * framing fault (handle, NULL, 0, code, 0), after which it goes on. */
typedef void (*QMHMXUSB_CALLBACK)(uint32_t handle, const uint8_t* bytes, uint32_t length, uint32_t error,
                                  uint32_t reserved);

/* The units found for a hardware id: two parallel arrays of count texts of
 * QMHMXUSB_TEXT_SIZE bytes (manufacturer; identity), sorted by manufacturer,
 * product and serial number, both NULL for a count of 0. They stay owned by
 * the library until it is unloaded. 0; 1 for an unknown hardware id or a
 * missing out pointer (count 0 when given); 4 when the device mutex cannot
 * be taken. */
typedef int32_t (*QMHMXUSB_ENUMPBX)(const char* hardwareId, int32_t* count, char*** manufacturers, char*** identities);

/* Opens the unit whose identity text matches (required for
 * QMHMXUSB_HWID_UNIT; the buffer of QMHMXUSB_TEXT_SIZE bytes gets the found
 * identity back) and starts its receive thread. 0 with a handle from 1 to
 * 127; otherwise the handle is 0 and the result one of 1, 3, 4, 8, 12. The
 * manufacturer text is not used. */
typedef int32_t (*QMHMXUSB_OPEN)(const char* hardwareId, QMHMXUSB_CALLBACK callback, uint32_t* handle,
                                 const char* manufacturer, char* identity);

/* Ends the handle's receive thread (waiting for it) and frees the slot. 0
 * (also for a handle that is not open); 1 for 0 or a handle above 127; 13
 * when the wait fails. */
typedef int32_t (*QMHMXUSB_CLOSE)(uint32_t handle);

/* Sends one message, which the library frames into USB packets. 0; 1 for 0
 * or a handle above 127; 2 when not open; 10 for a length of 0 or above
 * QMHMXUSB_MAX_MESSAGE; 8 or 6 when a write fails. Sends on one handle are
 * serialised. */
typedef int32_t (*QMHMXUSB_SENDDATA)(uint32_t handle, const uint8_t* bytes, uint32_t length);

/* Frees a result of QMHMXUSB_EnumPBX (nothing for a count of 0 or a
 * missing array); the library forgets it, so unloading does not free it
 * again. */
typedef void (*QMHMXUSB_ENUMPBXCLEAN)(int32_t count, char** manufacturers, char** identities);

/* The library's own declarations of its exports. */
int32_t QMHMXUSB_EnumPBX(const char* hardwareId, int32_t* count, char*** manufacturers, char*** identities);
int32_t QMHMXUSB_Open(const char* hardwareId, QMHMXUSB_CALLBACK callback, uint32_t* handle, const char* manufacturer,
                      char* identity);
int32_t QMHMXUSB_Close(uint32_t handle);
int32_t QMHMXUSB_SendData(uint32_t handle, const uint8_t* bytes, uint32_t length);
void QMHMXUSB_EnumPBXClean(int32_t count, char** manufacturers, char** identities);

#ifdef __cplusplus
}
#endif

#endif
