#include "console/editors/prompts/wave_check.h"

#include <sndfile.h>

namespace prompts {

WaveCheck CheckImportWave(const std::string& path, WaveFileInfo* info) {
    SF_INFO sf{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &sf);
    if (!file) return WaveCheck::CannotOpen;
    sf_close(file);
    if (info) *info = {sf.format, sf.samplerate, sf.channels, static_cast<int64_t>(sf.frames)};
    const bool wav = (sf.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV;
    const bool ima = (sf.format & SF_FORMAT_SUBMASK) == SF_FORMAT_IMA_ADPCM;
    return wav && ima && sf.samplerate == 8000 && sf.channels == 1 ? WaveCheck::Accepted : WaveCheck::WrongFormat;
}

}  // namespace prompts
