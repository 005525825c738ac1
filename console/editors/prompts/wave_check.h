// The check of a wave file chosen for import, made with libsndfile before
// anything goes to the unit: the unit takes IMA ADPCM wave files, mono, at
// 8000 samples a second, that hold all the sound their header announces.
#pragma once

#include <cstdint>
#include <string>

namespace prompts {

enum class WaveCheck {
    Accepted,
    CannotOpen,   // missing, unreadable, or not a sound file libsndfile knows
    WrongFormat,  // another container or encoding, rate or channel count
    CutShort,     // the unit's format, but the file holds less sound than its header says
};

struct WaveFileInfo {
    int format = 0;  // libsndfile's format word
    int sampleRate = 0;
    int channels = 0;
    int64_t frames = 0;
    uint32_t dataDeclared = 0;  // the bytes of sound the header announces
    uint64_t dataPresent = 0;   // the bytes of sound the file holds (at most dataDeclared)
};

WaveCheck CheckImportWave(const std::string& path, WaveFileInfo* info = nullptr);

// Why the unit cannot take the file, as the user is told: a file that cannot
// be read; one that is no wave file at all; or a wave file of another
// format, named with the format the unit needs; or one cut short, named
// with the length its header announces and the length it holds. Empty when
// it is taken; `info` then holds what the check found.
std::string WaveRefusalText(const std::string& path, WaveFileInfo* info = nullptr);
// A wave file's encoding, rate and channels as the user reads them
// ("16-bit PCM, 8000 Hz, mono").
std::string DescribeWaveFormat(const WaveFileInfo& info);

}  // namespace prompts
