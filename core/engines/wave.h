#pragma once
// The unit's voice format: which wave files can be sent to the unit as
// prompts, how many bytes of sound a file holds, the filter of the client's
// wave-file dialog, and where a language's prompt data lies on a prompt CD.
//
// Wave files are read with a small bounded RIFF reader: the unit's format is
// compared byte for byte with the file's "fmt " chunk, so the chunk is taken
// as stored, never re-derived from decoded audio.

#include "core/engines/promptfiles.h"
#include "core/foundation/ostrell.h"
#include "core/foundation/vmstring.h"

#include <cstdint>
#include <memory>
#include <string>

// The wave format record as a RIFF "fmt " chunk stores it (little-endian,
// no padding): 18 bytes, then `extraSize` bytes of the format's own.
#pragma pack(push, 1)
struct WAVEFORMATEX {
    uint16_t formatTag;
    uint16_t channels;
    uint32_t samplesPerSecond;
    uint32_t averageBytesPerSecond;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    uint16_t extraSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

namespace vmwave {

inline constexpr uint16_t kFormatImaAdpcm = 17;
// The unit's format record with its one extra word (samples per block).
inline constexpr unsigned int kUnitFormatSize = 20;

// What a RIFF reader found for one chunk of the "WAVE" form.
enum class ChunkResult { Found, CannotOpen, NoWaveForm, NoChunk, Truncated };

// Finds the chunk `id` (four characters) inside the file's RIFF "WAVE" form.
// On Found: the chunk's declared size and, when `data` is given, its bytes
// (read whole; Truncated when the file ends first).
ChunkResult ReadWaveChunk(const std::string& path, const char id[4], uint32_t* size, std::string* data);

// Where a file's sound lies and how much of it the file really holds.
struct WaveData {
    uint64_t offset = 0;    // of the "data" chunk's first byte of sound
    uint32_t declared = 0;  // the size the chunk's header gives
    uint64_t present = 0;   // the bytes the file holds from the offset, at most `declared`
    bool Whole() const { return present >= declared; }
};
// The "data" chunk of the file's "WAVE" form: Found with its extent, or why not.
ChunkResult ReadWaveData(const std::string& path, WaveData& out);

// The playing time of a prompt of `bytes` bytes in the unit's format: 256-byte
// blocks of 505 samples at 8000 samples a second.
inline uint64_t PromptMilliseconds(uint64_t bytes) {
    return bytes * 505 / 2048;
}

}  // namespace vmwave

class CMultimediaEncoderDecoder : public COstrellModule {
public:
    CMultimediaEncoderDecoder();
    ~CMultimediaEncoderDecoder() override;
    CMultimediaEncoderDecoder(const CMultimediaEncoderDecoder&) = delete;
    CMultimediaEncoderDecoder& operator=(const CMultimediaEncoderDecoder&) = delete;

    // The unit's format (owned by the engine); its size (20) through `size`.
    WAVEFORMATEX* GetESQFormat(unsigned int* size);
    // The file's format chunk: TRUE with a copy the caller frees with free()
    // (at least 18 bytes, zero past the chunk) and the chunk's size.
    int GetSrcFormat(const char* file, WAVEFORMATEX** format, unsigned int* size);
    // TRUE when the file's format chunk is byte for byte the unit's format.
    int IsCompatibleFormat(const char* file);
    // Bytes in the file's "data" chunk; 0 when the file cannot be opened,
    // has no RIFF "WAVE" form or no "data" chunk.
    unsigned long GetWaveDataSize(const char* file);
    // The filter text of the client's wave-file dialog.
    _VM::CString GetOpenFilter();

    // The prompt data folder of a language on a mounted prompt CD: 1 with the
    // path in `path` (at most 39 bytes with its zero), 2 when not found or
    // the user gave up. A path that would not fit counts as not found.
    unsigned int GetGuidancesDir(unsigned char language, char* path);
    // The same without the length limit of the older form.
    unsigned int GetGuidancesDir(unsigned char language, std::string& path);

    // Where the engine looks for mounted file systems (default
    // /proc/self/mounts).
    void SetPromptDiskFinder(std::shared_ptr<VMPromptDiskFinder> finder);
    std::shared_ptr<VMPromptDiskFinder> GetPromptDiskFinder() const { return m_finder; }

protected:
    // Allocates and fills the unit's 20-byte format; null without memory.
    static void BuildDefaultWaveFormat(WAVEFORMATEX** out);

private:
    WAVEFORMATEX* m_format = nullptr;
    std::shared_ptr<VMPromptDiskFinder> m_finder;
};
