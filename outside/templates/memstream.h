// In-memory byte streams.
//
// IStream is the byte stream that the serialising code passes around (parameter
// sets, serialisable objects, schedules): read and write at a position, seek, size.
// It is reference counted; CreateMemoryStreamBuffer makes the growable in-memory
// kind with a count of 1.
//
// CMemoryStream wraps an IStream and adds typed operations:
//   integer: 4 bytes, little-endian 32-bit value;
//   string:  a 32-bit little-endian length n, then the n bytes, no terminator
//            ("abc" is 03 00 00 00 61 62 63; the empty string is 00 00 00 00).
// The typed operations throw the int -1 on a short transfer; every other operation
// reports failure by its result and never throws.
//
// A stream never grows beyond kMaxStreamSize bytes: a write that would pass it
// fails and writes nothing. A string length read from a stream larger than what is
// left in the stream is refused before any memory is taken for it.
//
// Create(n) reserves n bytes; the new stream is empty (size 0), so what is saved
// later is exactly what was written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "outside/templates/cstring.h"

class IStream {
public:
    // Result codes of the stream operations.
    enum : int32_t {
        kOk = 0,
        kInvalidArgument = -1,  // a null buffer or a bad origin
        kSeekBeforeStart = -2,  // a seek to a negative position
        kStreamFull = -3,       // growing past kMaxStreamSize or out of memory
    };
    // Seek origins.
    enum Origin : int { kFromBegin = 0, kFromCurrent = 1, kFromEnd = 2 };

    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

    // Reads up to count bytes at the position; *read gets the number read (fewer at
    // the end of the stream, 0 past it). 0 on success.
    virtual int32_t Read(void* buffer, uint32_t count, uint32_t* read) = 0;
    // Writes count bytes at the position, growing the stream (a gap left by a seek
    // past the end reads as zeros). *written gets the number written. 0 on success;
    // on failure nothing is written.
    virtual int32_t Write(const void* buffer, uint32_t count, uint32_t* written) = 0;
    // Moves the position; *newPosition (may be null) gets it. Positions past the end
    // are allowed, negative ones are refused.
    virtual int32_t Seek(int64_t offset, int origin, uint64_t* newPosition) = 0;
    // Sets the size; the position stays where it is.
    virtual int32_t SetSize(uint64_t size) = 0;
    virtual uint64_t GetSize() const = 0;
    // Copies up to count bytes from this stream's position to the target's position.
    virtual int32_t CopyTo(IStream* target, uint64_t count, uint64_t* read, uint64_t* written) = 0;

protected:
    virtual ~IStream() = default;
};

constexpr uint64_t kMaxStreamSize = 0x40000000;  // 1 GiB

// A new growable in-memory stream (count 1), empty, with capacity for `reserve`
// bytes. Null when the reservation cannot be had.
IStream* CreateMemoryStreamBuffer(uint32_t reserve = 0);

class CMemoryStream {
public:
    // With create set, Create(initialSize) is called at once.
    explicit CMemoryStream(bool create = false, uint32_t initialSize = 0);
    // Borrows a stream that somebody else owns: Close does not release it.
    explicit CMemoryStream(IStream* borrowed);
    virtual ~CMemoryStream();

    CMemoryStream(const CMemoryStream&) = delete;
    CMemoryStream& operator=(const CMemoryStream&) = delete;

    // Replaces any stream held by a new owned one, reserving initialSize bytes.
    bool Create(uint32_t initialSize = 0);
    // FALSE when there is no stream; otherwise releases it when owned and forgets it.
    bool Close();

    // Number of bytes moved; 0 when there is no stream or the call fails.
    uint32_t Read(void* buffer, uint32_t count);
    uint32_t Write(const void* buffer, uint32_t count);

    uint32_t GetPosition() const;  // low 32 bits; 0 without a stream
    void SeekToBegin();
    int32_t Seek(int32_t offset, int origin);  // 0 on success
    uint32_t GetSize() const;                  // 0 without a stream

    IStream* GetStream() const { return m_stream; }
    bool IsNull() const { return m_stream == nullptr; }
    bool IsOwned() const { return m_owned; }

    // Typed operations: return the stream, throw the int -1 on a short transfer.
    CMemoryStream& WriteInt(int32_t value);
    CMemoryStream& ReadInt(int32_t& value);
    CMemoryStream& WriteString(const std::string& text);
    CMemoryStream& WriteString(const char* text);
    CMemoryStream& WriteString(const CSTR::CString& text) { return WriteString(text.str()); }
    // On a throw the target keeps its old content.
    CMemoryStream& ReadString(std::string& text);
    CMemoryStream& ReadString(CSTR::CString& text) { return ReadString(text.str()); }

    // The whole content (from position 0) into a file, replaced atomically (written
    // to a temporary name in the same folder, then renamed; a new file gets mode 0600,
    // an existing one keeps its mode). An empty stream fails and creates no file.
    // The stream's position is kept.
    bool SaveToFile(const std::string& path);
    // The same into a C file stream that the caller opened and keeps (it is never
    // closed here, whatever the outcome).
    bool SaveToFile(std::FILE* file);
    // Replaces the content from the whole file; with resize the stream's size becomes
    // the file's size (every caller sets it). Leaves the position behind the data.
    // Files above kMaxStreamSize are refused.
    bool LoadFromFile(const std::string& path, bool resize = true);

    // The whole content as bytes (tests and small callers); the position is kept.
    std::vector<uint8_t> GetContent() const;

private:
    bool ReadAll(std::vector<uint8_t>& out) const;

    IStream* m_stream = nullptr;
    bool m_owned = true;
};
