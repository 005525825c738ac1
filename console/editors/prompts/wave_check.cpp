#include "console/editors/prompts/wave_check.h"

#include "platform/dynlib.h"

#include <sndfile.h>

namespace prompts {

namespace {

// libsndfile with its codec libraries is loaded on the first check, not with
// the console: most sessions never import a wave file.
struct SndFileLibrary {
    SndFileLibrary() {
        if (!lib.open("libsndfile.so.1")) return;
        open = lib.function<SNDFILE* (*)(const char*, int, SF_INFO*)>("sf_open");
        close = lib.function<int (*)(SNDFILE*)>("sf_close");
    }
    bool ready() const { return open && close; }

    platform::DynLib lib;
    SNDFILE* (*open)(const char*, int, SF_INFO*) = nullptr;
    int (*close)(SNDFILE*) = nullptr;
};

const SndFileLibrary& SndFile() {
    // Kept loaded to the end: a check on another thread may still use it.
    static const SndFileLibrary* library = new SndFileLibrary;
    return *library;
}

}  // namespace

WaveCheck CheckImportWave(const std::string& path, WaveFileInfo* info) {
    const SndFileLibrary& sndfile = SndFile();
    // Without the library no file can be read.
    if (!sndfile.ready()) return WaveCheck::CannotOpen;
    SF_INFO sf{};
    SNDFILE* file = sndfile.open(path.c_str(), SFM_READ, &sf);
    if (!file) return WaveCheck::CannotOpen;
    sndfile.close(file);
    if (info) *info = {sf.format, sf.samplerate, sf.channels, static_cast<int64_t>(sf.frames)};
    const bool wav = (sf.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV;
    const bool ima = (sf.format & SF_FORMAT_SUBMASK) == SF_FORMAT_IMA_ADPCM;
    return wav && ima && sf.samplerate == 8000 && sf.channels == 1 ? WaveCheck::Accepted : WaveCheck::WrongFormat;
}

}  // namespace prompts
