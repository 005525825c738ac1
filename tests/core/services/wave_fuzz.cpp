// Feeds arbitrary bytes to the wave-file reader as a file: it must refuse or
// measure them without reading past what the file holds.

#include "core/engines/wave.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir ? dir : "/tmp") + "/corerest_fuzz_wave_" + std::to_string(::getpid()) + ".wav";
    }();
    // The scratch file goes when the run ends (registered after the name, so
    // it runs before the name is destroyed).
    static const bool removedAtExit = std::atexit([] { std::remove(path.c_str()); }) == 0;
    (void)removedAtExit;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    static auto* engine = new CMultimediaEncoderDecoder();
    engine->IsCompatibleFormat(path.c_str());
    engine->GetWaveDataSize(path.c_str());
    // The sound a file holds is never more than the file or its header says.
    vmwave::WaveData sound;
    if (vmwave::ReadWaveData(path, sound) == vmwave::ChunkResult::Found &&
        (sound.present > sound.declared || sound.offset + sound.present > size))
        std::abort();
    WAVEFORMATEX* format = nullptr;
    unsigned int formatSize = 0;
    if (engine->GetSrcFormat(path.c_str(), &format, &formatSize)) std::free(format);
    return 0;
}
