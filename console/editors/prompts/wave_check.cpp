#include "console/editors/prompts/wave_check.h"

#include "console/editors/prompts/prompt_block.h"
#include "core/engines/wave.h"

#include "console/common/shell_text.h"
#include "console/text/text_format.h"
#include "platform/files.h"
#include "platform/dynlib.h"

#include <sndfile.h>

#include <unistd.h>

#include <cstdio>

namespace prompts {

namespace {

// libsndfile with its codec libraries is loaded on the first check, not with
// the console: most sessions never import a wave file.
struct SndFileLibrary {
    SndFileLibrary() {
        if (!lib.open("libsndfile.so.1")) return;
        openFd = lib.function<SNDFILE* (*)(int, int, SF_INFO*, int)>("sf_open_fd");
        close = lib.function<int (*)(SNDFILE*)>("sf_close");
    }
    bool ready() const { return openFd && close; }

    platform::DynLib lib;
    SNDFILE* (*openFd)(int, int, SF_INFO*, int) = nullptr;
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
    // The library is handed a descriptor known to be a regular file: a pipe
    // in the chosen file's place would hold its own open.
    const int fd = platform::openReplaceable(path);
    if (fd < 0) return WaveCheck::CannotOpen;
    SNDFILE* file = sndfile.openFd(fd, SFM_READ, &sf, SF_FALSE);
    if (file) sndfile.close(file);
    ::close(fd);
    if (!file) return WaveCheck::CannotOpen;
    if (info) *info = {sf.format, sf.samplerate, sf.channels, static_cast<int64_t>(sf.frames)};
    // Only a wave file can go to the unit: another sound file is refused as
    // a file of the wrong kind.
    const bool wav = (sf.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV;
    const bool ima = (sf.format & SF_FORMAT_SUBMASK) == SF_FORMAT_IMA_ADPCM;
    if (!(wav && ima && sf.samplerate == 8000 && sf.channels == 1)) return WaveCheck::WrongFormat;
    // The sound reader forgives a file that ends before its data chunk does;
    // the unit would keep the announced length with noise or nothing in it.
    vmwave::WaveData data;
    if (vmwave::ReadWaveData(path, data) != vmwave::ChunkResult::Found) return WaveCheck::WrongFormat;
    if (info) {
        info->dataDeclared = data.declared;
        info->dataPresent = data.present;
    }
    return data.Whole() ? WaveCheck::Accepted : WaveCheck::CutShort;
}

std::string DescribeWaveFormat(const WaveFileInfo& info) {
    std::string encoding;
    switch (info.format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_PCM_S8:
            encoding = "8-bit PCM";
            break;
        case SF_FORMAT_PCM_16:
            encoding = "16-bit PCM";
            break;
        case SF_FORMAT_PCM_24:
            encoding = "24-bit PCM";
            break;
        case SF_FORMAT_PCM_32:
            encoding = "32-bit PCM";
            break;
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE:
            encoding = "floating-point PCM";
            break;
        case SF_FORMAT_ULAW:
            encoding = "u-law";
            break;
        case SF_FORMAT_ALAW:
            encoding = "A-law";
            break;
        case SF_FORMAT_IMA_ADPCM:
            encoding = "IMA ADPCM";
            break;
        case SF_FORMAT_MS_ADPCM:
            encoding = "Microsoft ADPCM";
            break;
        case SF_FORMAT_GSM610:
            encoding = "GSM 6.10";
            break;
        default:
            encoding = radurad::T("IDWaveOtherEncoding");
            break;
    }
    const std::string channels = info.channels == 1   ? radurad::T("IDWaveMono")
                                 : info.channels == 2 ? radurad::T("IDWaveStereo")
                                                      : text::FormatTranslatedText("IDWaveChannels",
                                                                                   {std::to_string(info.channels)});
    return encoding + ", " + std::to_string(info.sampleRate) + " Hz, " + channels;
}

std::string WaveRefusalText(const std::string& path, WaveFileInfo* checked) {
    WaveFileInfo info;
    const WaveCheck check = CheckImportWave(path, &info);
    if (checked) *checked = info;
    switch (check) {
        case WaveCheck::Accepted:
            return {};
        case WaveCheck::CutShort:
            return text::FormatTranslatedText(
                "IDWaveCutShort", {path, FormatPromptLength(static_cast<uint32_t>(info.dataDeclared)),
                                   FormatPromptLength(static_cast<uint32_t>(info.dataPresent))});
        case WaveCheck::CannotOpen: {
            // A file that opens but that no sound reader knows is no wave file.
            if (FILE* f = platform::openReplaceableStream(path, "rb")) {
                std::fclose(f);
                return text::FormatTranslatedText("IDWaveNotAWaveFile", {path});
            }
            return radurad::T("IDExceptRaduradDoc_cpp70");
        }
        case WaveCheck::WrongFormat:
            break;
    }
    if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV)
        return text::FormatTranslatedText("IDWaveNotAWaveFile", {path});
    return text::FormatTranslatedText("IDWaveWrongFormat", {DescribeWaveFormat(info)});
}

}  // namespace prompts
