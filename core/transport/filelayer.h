#pragma once
// The replay file layer: a connection without a unit. Every block the engine
// sends is appended to the output file; the records of the input file are
// handed to the engine as if the unit had sent them. The engine uses it in
// place of the connect record's kind when the setting "EnableFileLayer" is
// 1; the two file names are the settings "FileLayer_INPUT" and
// "FileLayer_OUTPUT".
//
// Input file: records up to the end of the file, each a u32 length L
// (little-endian) and L bytes: the bytes the unit sent (whole packets). A
// record is handed up as its L bytes; a record longer than the 512-byte
// record buffer ends the replay, since part of it would break the framing.
//
// Output file: the bytes of every send, one after the other, except that the
// data packet that follows a sent connect command (0x05) holds the login
// code and the password: its payload is written as zero bytes.

#include "core/foundation/vmthread.h"
#include "core/transport/tcpiplayer.h"

#include <atomic>
#include <cstdio>
#include <mutex>

class CFileLayer : public CTransportLayer {
public:
    static constexpr unsigned int kRecordBuffer = 512;

    CFileLayer();
    ~CFileLayer() override;

    // The block is ignored. 11 when the output file name is empty or the file
    // cannot be created; a missing input file only means nothing is replayed.
    long Connect(const void* parameters) override;
    // Always 0.
    long Disconnect() override;
    // 3 without an output file, 11 when the write fails (also for length 0).
    long Send(const void* bytes, unsigned int length) override;
    // The replay runs ahead of the exchanges: its data waits in the queue.
    bool DeliversAhead() const override { return true; }

    // The replay thread's body: 1 without an input file, else 0 at its end.
    unsigned long ReceiveThreadProc();
    // Signalled once the replay thread has ended (null when none ran).
    platform::Waitable* GetReplayThreadHandle() const { return m_thread.GetHandle(); }

private:
    // Stops the replay and closes both files; the engine stays bound.
    void CloseFiles();
    void WriteMasked(const unsigned char* bytes, unsigned int length);

    std::mutex m_fileLock;
    FILE* m_input = nullptr;
    FILE* m_output = nullptr;
    VMThread m_thread;
    std::atomic<bool> m_stop{false};
    // Masking state of the output: inside a packet, and whether the next data
    // packet carries the connect record.
    bool m_maskNextData = false;
    unsigned char m_header[4] = {};
    unsigned int m_headerHave = 0;
    unsigned int m_payloadLeft = 0;
    bool m_masking = false;
    bool m_firstWordPending = false;
    unsigned char m_firstWord[4] = {};
    unsigned int m_firstWordHave = 0;
};
