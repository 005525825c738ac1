/*
 * Walks the RIFF chunks of a wave file and, on top of that, tells whether the file has the
 * engine's own format and how much sound it declares or holds. The chunk search works in file
 * offsets and serves both public readers, which differ in how they treat a file that ends too
 * soon. The engine class holds one format record for its whole life, copies a file's "fmt " chunk
 * and compares the two. Looking up a prompt folder is left to a finder object that callers can
 * replace.
 */
#include "core/engines/wave.h"

#include "core/foundation/coretext.h"
#include "platform/files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vmwave {

namespace {

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Each byte is widened before the shift, so the result does not depend on the host's byte order:
// 40 1F 00 00 gives 0x1F40, 8000.
uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// With an item size of 1 fread returns a byte count, so a short read shows up as a mismatch.
bool readExact(FILE* f, void* out, size_t n) {
    return std::fread(out, 1, n, f) == n;
}

// The chunk `id` of the "WAVE" form; `offset` gets where its bytes begin,
// `fileBytes` the file's size.
ChunkResult FindWaveChunk(const std::string& path, const char id[4], uint32_t* size, std::string* data,
                          uint64_t* offset, uint64_t* fileBytes) {
    File f(platform::openReplaceableStream(path, "rb"));
    if (!f) return ChunkResult::CannotOpen;
    if (std::fseek(f.get(), 0, SEEK_END) != 0) return ChunkResult::CannotOpen;
    const long fileSizeSigned = std::ftell(f.get());
    // ftell reports failure as a negative value, which must be caught before the cast makes it a
    // huge size.
    if (fileSizeSigned < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0) return ChunkResult::CannotOpen;
    const uint64_t fileSize = static_cast<uint64_t>(fileSizeSigned);
    if (fileBytes) *fileBytes = fileSize;

    // The RIFF form of type "WAVE" among the file's top-level chunks.
    uint64_t pos = 0;
    uint64_t formEnd = 0;
    for (;;) {
        unsigned char header[12];
        // The position grows by at least 8 each round, so this size test ends the loop on any
        // input. It also keeps the cast to long in range, because the file size itself came from a
        // long.
        if (pos + 12 > fileSize || std::fseek(f.get(), static_cast<long>(pos), SEEK_SET) != 0 ||
            !readExact(f.get(), header, 12))
            return ChunkResult::NoWaveForm;
        const uint32_t chunkSize = le32(header + 4);
        if (std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WAVE", 4) == 0) {
            // The size field counts from the form type on, so a form at 0 with size 36 ends at 44
            // and its first inner chunk starts at 12.
            formEnd = pos + 8 + uint64_t(chunkSize);
            pos += 12;
            break;
        }
        // An odd size is followed by one pad byte: size 5 moves on by 8 + 5 + 1 = 14. The sum is
        // 64-bit, so a size near 4 GiB cannot wrap and send the loop backwards.
        pos += 8 + uint64_t(chunkSize) + (chunkSize & 1);
    }
    // The wanted chunk inside the form (chunks are padded to even sizes).
    if (formEnd > fileSize) formEnd = fileSize;
    while (pos + 8 <= formEnd) {
        unsigned char header[8];
        if (std::fseek(f.get(), static_cast<long>(pos), SEEK_SET) != 0 || !readExact(f.get(), header, 8))
            return ChunkResult::NoChunk;
        const uint32_t chunkSize = le32(header + 4);
        // The first chunk with this id wins; later ones are not looked at.
        if (std::memcmp(header, id, 4) == 0) {
            // Size and offset are set before the length check, so they are filled even when the
            // result is Truncated.
            if (size) *size = chunkSize;
            if (offset) *offset = pos + 8;
            if (data) {
                // Never allocate more than the file can deliver.
                if (pos + 8 + uint64_t(chunkSize) > fileSize) return ChunkResult::Truncated;
                data->resize(chunkSize);
                if (chunkSize && !readExact(f.get(), data->data(), chunkSize)) return ChunkResult::Truncated;
            }
            return ChunkResult::Found;
        }
        pos += 8 + uint64_t(chunkSize) + (chunkSize & 1);
    }
    return ChunkResult::NoChunk;
}

}  // namespace

// Without `data` the chunk's length is not checked against the file: a cut-off chunk still counts
// as Found, with its declared size.
ChunkResult ReadWaveChunk(const std::string& path, const char id[4], uint32_t* size, std::string* data) {
    return FindWaveChunk(path, id, size, data, nullptr, nullptr);
}

ChunkResult ReadWaveData(const std::string& path, WaveData& out) {
    out = {};
    uint64_t fileBytes = 0;
    // Passing no `data` keeps a cut-off chunk Found; the shortfall then shows in `present`. In a
    // 1000-byte file with sound at 44 and 2000 bytes declared, `present` is 956.
    const ChunkResult r = FindWaveChunk(path, "data", &out.declared, nullptr, &out.offset, &fileBytes);
    if (r != ChunkResult::Found) return r;
    const uint64_t held = fileBytes > out.offset ? fileBytes - out.offset : 0;
    out.present = held < out.declared ? held : out.declared;
    return r;
}

}  // namespace vmwave

namespace {

COstrellModule* CreateMultimediaEncoderDecoder() {
    return new CMultimediaEncoderDecoder();
}

// Initialising this constant is what registers the factory; its value is not read here, hence the
// attribute.
[[maybe_unused]] const OstrellEngineFactory g_waveRegistered =
    OstrellRegisterEngineFactory(OstrellEngine::MultimediaEncoderDecoder, &CreateMultimediaEncoderDecoder);

}  // namespace

CMultimediaEncoderDecoder::CMultimediaEncoderDecoder() : m_finder(std::make_shared<VMPromptDiskFinder>()) {
    BuildDefaultWaveFormat(&m_format);
}

CMultimediaEncoderDecoder::~CMultimediaEncoderDecoder() {
    std::free(m_format);
}

void CMultimediaEncoderDecoder::BuildDefaultWaveFormat(WAVEFORMATEX** out) {
    if (!out) return;
    // calloc pairs with the free in the destructor; new would not.
    auto* bytes = static_cast<unsigned char*>(std::calloc(1, vmwave::kUnitFormatSize));
    *out = reinterpret_cast<WAVEFORMATEX*>(bytes);
    if (!bytes) return;
    // IMA ADPCM, mono, 8000 Hz, 4055 bytes/s, 256-byte blocks, 4 bits, one
    // extra word: 505 samples per block. Written byte by byte: little-endian
    // whatever the host.
    const unsigned char record[vmwave::kUnitFormatSize] = {
        17, 0, 1, 0, 0x40, 0x1F, 0, 0, 0xD7, 0x0F, 0, 0, 0x00, 0x01, 4, 0, 2, 0, 0xF9, 0x01,
    };
    // The byte rate follows from the block: 8000 * 256 / 505 is 4055, rounded down. The 2 before
    // the last word is the count of extra bytes, 18 + 2 = 20.
    std::memcpy(bytes, record, sizeof record);
}

WAVEFORMATEX* CMultimediaEncoderDecoder::GetESQFormat(unsigned int* size) {
    if (size) *size = vmwave::kUnitFormatSize;
    return m_format;
}

int CMultimediaEncoderDecoder::GetSrcFormat(const char* file, WAVEFORMATEX** format, unsigned int* size) {
    // Cleared first, so the caller finds null after any later failure.
    if (format) *format = nullptr;
    if (!file || !format) return 0;
    std::string chunk;
    if (vmwave::ReadWaveChunk(file, "fmt ", nullptr, &chunk) != vmwave::ChunkResult::Found) return 0;
    // A 16-byte chunk ends before `extraSize`; the zeroed 18-byte copy lets a caller read that
    // field as 0, while `size` still reports 16.
    const size_t allocated = chunk.size() < sizeof(WAVEFORMATEX) ? sizeof(WAVEFORMATEX) : chunk.size();
    auto* copy = static_cast<unsigned char*>(std::calloc(1, allocated));
    if (!copy) return 0;
    std::memcpy(copy, chunk.data(), chunk.size());
    *format = reinterpret_cast<WAVEFORMATEX*>(copy);
    if (size) *size = static_cast<unsigned int>(chunk.size());
    return 1;
}

int CMultimediaEncoderDecoder::IsCompatibleFormat(const char* file) {
    unsigned int unitSize = 0;
    const WAVEFORMATEX* unit = GetESQFormat(&unitSize);
    if (!unit) return 0;
    WAVEFORMATEX* source = nullptr;
    unsigned int sourceSize = 0;
    if (!GetSrcFormat(file, &source, &sourceSize)) return 0;
    // The size is compared first so that memcmp stays inside both records.
    const bool same = sourceSize == unitSize && std::memcmp(source, unit, unitSize) == 0;
    std::free(source);
    return same ? 1 : 0;
}

// Gives the declared size, even if the file is shorter. An empty chunk and a failure both return
// 0.
unsigned long CMultimediaEncoderDecoder::GetWaveDataSize(const char* file) {
    if (!file) return 0;
    uint32_t size = 0;
    if (vmwave::ReadWaveChunk(file, "data", &size, nullptr) != vmwave::ChunkResult::Found) return 0;
    return size;
}

_VM::CString CMultimediaEncoderDecoder::GetOpenFilter() {
    return GetCoreText("IDNewMessageMultimediaEncoderDecoder00");
}

void CMultimediaEncoderDecoder::SetPromptDiskFinder(std::shared_ptr<VMPromptDiskFinder> finder) {
    // Null is replaced by a default finder, since GetGuidancesDir uses the pointer without a
    // check.
    m_finder = finder ? std::move(finder) : std::make_shared<VMPromptDiskFinder>();
}

unsigned int CMultimediaEncoderDecoder::GetGuidancesDir(unsigned char language, std::string& path) {
    return m_finder->Find(language, path);
}

unsigned int CMultimediaEncoderDecoder::GetGuidancesDir(unsigned char language, char* path) {
    constexpr size_t kBuffer = 39;
    std::string found;
    // A path of 38 characters just fits with its zero; one of 39 returns 2. On 2 the caller's
    // buffer is left untouched.
    if (!path || GetGuidancesDir(language, found) != 1 || found.size() + 1 > kBuffer) return 2;
    std::memcpy(path, found.c_str(), found.size() + 1);
    return 1;
}
