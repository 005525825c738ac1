// Wave rules: which files the unit takes as prompts, their sound size, and
// the search for a language's prompt folder on a mounted prompt disc.

#include "core/engines/clientui.h"
#include "core/engines/promptfiles.h"
#include "core/engines/wave.h"
#include "core/engines/wavedialog.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// Checks which wave files are accepted as prompts, the sound size and format read from them, and
// the search for a language's folder on a prompt disc. The put functions and riff build files byte
// by byte, so a test can make exact or deliberately false ones, and corerestWave writes them to a
// directory of its own. corerestPromptDisc adds a mount table in a plain file and a scripted user
// in place of real discs and message boxes. Its SetUp needs the base one first, for the directory
// and the engine.
void put16(Bytes& b, uint16_t v) {
    b.push_back(v & 0xFF);
    b.push_back(v >> 8);
}
// Lowest byte first, as RIFF has it: 8000 is 0x1F40 and becomes 40 1F 00 00.
void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}
// Writes the four id characters, the size and the body. The default of declared means "the true
// size"; another value makes the header claim that size whatever the body holds.
void putChunk(Bytes& b, const char* id, const Bytes& body, uint32_t declared = 0xFFFFFFFF) {
    // Takes exactly four characters, so a shorter name needs its padding blank, as in "fmt ".
    b.insert(b.end(), id, id + 4);
    put32(b, declared == 0xFFFFFFFF ? static_cast<uint32_t>(body.size()) : declared);
    b.insert(b.end(), body.begin(), body.end());
    // RIFF chunks start at even offsets. The added byte is not part of the stated size: a body of
    // 7 bytes is declared as 7 and takes up 8.
    if (body.size() & 1) b.push_back(0);
}

// Gives the 20 bytes of an IMA ADPCM format record: 18 of the general wave header and 2 for the
// samples per block. The average rate follows from the block: 8000 samples per second in blocks of
// 505 samples and 256 bytes make 8000 * 256 / 505, about 4055 bytes per second.
Bytes imaFormat(uint16_t blockAlign, uint16_t samplesPerBlock, uint32_t avg) {
    Bytes f;
    put16(f, 17);
    put16(f, 1);
    put32(f, 8000);
    put32(f, avg);
    put16(f, blockAlign);
    put16(f, 4);
    // The number of extra bytes after the general header, which is the one 16-bit value that
    // follows.
    put16(f, 2);
    put16(f, samplesPerBlock);
    return f;
}

// A RIFF file: "RIFF" size form, then the chunks.
Bytes riff(const char* form, const std::vector<std::pair<std::string, Bytes>>& chunks) {
    // The form type belongs to the RIFF body and counts in its size. With one format chunk of 20
    // bytes the size is 4 + 8 + 20 = 32 and the file has 40 bytes.
    Bytes body(form, form + 4);
    for (const auto& [id, data] : chunks) putChunk(body, id.c_str(), data);
    Bytes out;
    putChunk(out, "RIFF", body);
    return out;
}

class corerestWave : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together give each test its own directory, also when several
        // runs share the temporary directory.
        m_dir = fs::temp_directory_path() / ("corerest_wave_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        m_engine = MakeSPtr<CMultimediaEncoderDecoder>();
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string write(const std::string& name, const Bytes& bytes) {
        const std::string path = (m_dir / name).string();
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete when the path is returned. A name used before is overwritten, and no bytes at
        // all leave an empty file.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    }

    // A file written by libsndfile: an independent producer of wave files.
    std::string writeWithSndfile(const std::string& name, int format, int rate, int channels, int frames) {
        const std::string path = (m_dir / name).string();
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = format;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
        // The cast comes before the multiplication, so the product is computed in size_t and not
        // in int.
        std::vector<short> samples(static_cast<size_t>(frames) * channels);
        // A saw-like pattern between -1000 and 999: index 0 gives -1000, index 1 gives -903. The
        // subtraction wraps in size_t, and the cast to short turns the result negative again.
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<short>((i * 97) % 2000 - 1000);
        // Counts frames, not samples, so the channel count must not be multiplied in here.
        sf_writef_short(f, samples.data(), frames);
        // Closing lets libsndfile complete the file and its header, which must happen before the
        // engine reads it.
        sf_close(f);
        return path;
    }

    fs::path m_dir;
    SPtr<CMultimediaEncoderDecoder> m_engine;
};

// Compares the engine's record with bytes built by hand, which also pins the memory layout of the
// structure: 20 bytes with no padding between the fields.
TEST_F(corerestWave, UnitFormatIsTheImaAdpcmRecord) {
    unsigned int size = 0;
    const WAVEFORMATEX* f = m_engine->GetESQFormat(&size);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(size, 20u);
    const Bytes expected = imaFormat(256, 505, 4055);
    EXPECT_EQ(0, std::memcmp(f, expected.data(), expected.size()));
}

TEST_F(corerestWave, CompatibilityIsByteForByte) {
    struct Case {
        const char* name;
        Bytes file;
        int compatible;
    };
    const Bytes data(1000, 0x11);
    // Each refused format differs in one respect: block size, average rate by 1, or a chunk two
    // zero bytes longer, so length counts as well as content. The LIST chunk has an odd size of 7,
    // so the format behind it is found only if the padding byte is skipped.
    const Case cases[] = {
        {"unit", riff("WAVE", {{"fmt ", imaFormat(256, 505, 4055)}, {"data", data}}), 1},
        {"list chunk first", riff("WAVE", {{"LIST", Bytes(7, 1)}, {"fmt ", imaFormat(256, 505, 4055)}, {"data", data}}),
         1},
        {"512-byte blocks", riff("WAVE", {{"fmt ", imaFormat(512, 1017, 4031)}, {"data", data}}), 0},
        {"other average rate", riff("WAVE", {{"fmt ", imaFormat(256, 505, 4056)}, {"data", data}}), 0},
        {"format chunk longer",
         riff("WAVE", {{"fmt ",
                        [] {
                            Bytes f = imaFormat(256, 505, 4055);
                            f.push_back(0);
                            f.push_back(0);
                            return f;
                        }()}}),
         0},
        {"no fmt chunk", riff("WAVE", {{"data", data}}), 0},
        {"not WAVE", riff("AVI ", {{"fmt ", imaFormat(256, 505, 4055)}}), 0},
        {"empty file", Bytes{}, 0},
    };
    for (const Case& c : cases) {
        const std::string path = write("case.wav", c.file);
        EXPECT_EQ(m_engine->IsCompatibleFormat(path.c_str()), c.compatible) << c.name;
    }
    EXPECT_EQ(m_engine->IsCompatibleFormat((m_dir / "missing.wav").c_str()), 0);
}

TEST_F(corerestWave, FilesWrittenBySndfile) {
    const std::string ima = writeWithSndfile("ima.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 8000, 1, 8000);
    const std::string pcm = writeWithSndfile("pcm.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 800);
    const std::string imaFast = writeWithSndfile("ima16k.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 16000, 1, 800);
    // The record libsndfile writes for mono at 8000 Hz must equal the engine's in every byte. At
    // 16000 Hz the rate already differs, and the file is refused.
    EXPECT_EQ(m_engine->IsCompatibleFormat(ima.c_str()), 1);
    EXPECT_EQ(m_engine->IsCompatibleFormat(pcm.c_str()), 0);
    EXPECT_EQ(m_engine->IsCompatibleFormat(imaFast.c_str()), 0);
    // A refused PCM file still reports its sound size: 800 frames of 2 bytes.
    EXPECT_EQ(m_engine->GetWaveDataSize(pcm.c_str()), 1600u);
    // IMA ADPCM is stored in whole blocks, so the size is a multiple of the 256-byte block.
    EXPECT_EQ(m_engine->GetWaveDataSize(ima.c_str()) % 256, 0u);
}

TEST_F(corerestWave, DataSizeAndSourceFormat) {
    const std::string good =
        write("good.wav", riff("WAVE", {{"fmt ", imaFormat(256, 505, 4055)}, {"data", Bytes(77, 3)}}));
    // The size is the declared 77, without the padding byte the odd body gets. A file without a
    // data chunk, of another form or not there at all gives 0.
    EXPECT_EQ(m_engine->GetWaveDataSize(good.c_str()), 77u);
    EXPECT_EQ(
        m_engine->GetWaveDataSize(write("nodata.wav", riff("WAVE", {{"fmt ", imaFormat(256, 505, 4055)}})).c_str()),
        0u);
    EXPECT_EQ(m_engine->GetWaveDataSize(write("notwave.wav", riff("RMID", {{"data", Bytes(4, 0)}})).c_str()), 0u);
    EXPECT_EQ(m_engine->GetWaveDataSize((m_dir / "missing.wav").c_str()), 0u);

    // A short format chunk is copied into at least the 18 bytes of the
    // record, zero past the chunk.
    Bytes shortFmt = {1, 0, 1, 0, 0x40, 0x1F, 0, 0};
    // The chunk has only 8 bytes: format tag 1, one channel and the rate 0x1F40, which is 8000.
    const std::string small = write("small.wav", riff("WAVE", {{"fmt ", shortFmt}}));
    WAVEFORMATEX* f = nullptr;
    unsigned int size = 0;
    ASSERT_EQ(m_engine->GetSrcFormat(small.c_str(), &f, &size), 1);
    // The reported size is that of the chunk in the file, not that of the larger record handed
    // out.
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(f->formatTag, 1);
    EXPECT_EQ(f->samplesPerSecond, 8000u);
    EXPECT_EQ(f->blockAlign, 0);
    EXPECT_EQ(f->extraSize, 0);
    // The record belongs to the caller and is released with free, not delete.
    std::free(f);
}

TEST_F(corerestWave, DamagedFilesAreRefusedWithoutReadingPastThem) {
    // A format chunk that claims more bytes than the file has, and a RIFF
    // header whose size runs past the end of the file.
    Bytes lying;
    {
        Bytes body{'W', 'A', 'V', 'E'};
        // All 20 format bytes are there, but the header claims 0x7FFFFFF0, over two thousand
        // million. A reader that took the claim at its word would run far past the end.
        putChunk(body, "fmt ", imaFormat(256, 505, 4055), 0x7FFFFFF0);
        putChunk(lying, "RIFF", body);
    }
    const std::string lyingPath = write("lying.wav", lying);
    // Starts as a pointer that is not null, so the check below proves that a failing call sets it
    // to null. The size argument may be left out.
    WAVEFORMATEX* f = reinterpret_cast<WAVEFORMATEX*>(1);
    EXPECT_EQ(m_engine->GetSrcFormat(lyingPath.c_str(), &f, nullptr), 0);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(m_engine->IsCompatibleFormat(lyingPath.c_str()), 0);

    Bytes cut = riff("WAVE", {{"fmt ", imaFormat(256, 505, 4055)}, {"data", Bytes(100, 1)}});
    // The RIFF header takes 12 bytes and the chunk header 8, so 10 of the 20 format bytes are left
    // while both headers keep their full sizes.
    cut.resize(30);
    EXPECT_EQ(m_engine->IsCompatibleFormat(write("cut.wav", cut).c_str()), 0);
}

// ---------------------------------------------------------------- prompt discs

// Answers the core's message boxes from a script: OK-only boxes are
// messages, OK/Cancel boxes questions.
class ScriptedPrompt : public IOstrellClientUI {
public:
    enum { Ok = VM_IDOK, Cancel = VM_IDCANCEL };
    // Sorts the boxes by their buttons and records the texts, so tests can count what the user was
    // told and what was asked. A message is answered with OK at once and uses up no scripted
    // answer.
    int MessageBox(const _VM::CString& text, const _VM::CString&, uint32_t type) override {
        if ((type & VM_MB_BUTTONS_MASK) == VM_MB_OK) {
            messages.push_back(text.str());
            return VM_IDOK;
        }
        questions.push_back(text.str());
        // Runs before the answer is given, so a test can change the mount table while the question
        // is still open.
        if (onAsk) onAsk();
        // A script that has run out cancels, which ends a search that would otherwise keep asking.
        if (answers.empty()) return Cancel;
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    bool FileDialog(const VMFileDialogRequest&, _VM::CString&) override { return false; }
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::vector<int> answers;
    std::function<void()> onAsk;
};

class corerestPromptDisc : public corerestWave {
protected:
    void SetUp() override {
        corerestWave::SetUp();
        m_prompt = std::make_shared<ScriptedPrompt>();
        OstrellSetClientUI(m_prompt);
        m_mounts = (m_dir / "mounts").string();
        // The finder reads this file as its mount table. It does not exist until setMounts is
        // called, which is how a test gets an unreadable table.
        m_engine->SetPromptDiskFinder(std::make_shared<VMPromptDiskFinder>(m_mounts));
    }
    void TearDown() override {
        // The client UI is set globally, so it is taken back before the next test runs.
        OstrellSetClientUI(nullptr);
        corerestWave::TearDown();
    }
    // Replaces the whole table, and the file is closed when the statement ends. An empty text
    // gives a readable table without mounts, which is not the same as no table.
    void setMounts(const std::string& text) { std::ofstream(m_mounts) << text; }
    // A disc mounted at m_dir/name holding the folder of `language`.
    std::string disc(const std::string& name, const char* languageFolder) {
        fs::path root = m_dir / name;
        fs::create_directories(root / "VM_Prompt" / "Prompt_Data" / languageFolder);
        return root.string();
    }

    std::shared_ptr<ScriptedPrompt> m_prompt;
    std::string m_mounts;
};

TEST_F(corerestPromptDisc, LanguageFolders) {
    struct Case {
        unsigned char language;
        const char* folder;
    };
    // The names end at 21. From 22 on the answer is an empty text instead of an error.
    const Case cases[] = {{0, "US_English"},     {1, "US_English"}, {2, "UK_English"}, {13, "Hungarian"},
                          {20, "BR_Portuguese"}, {21, "Chinese"},   {22, ""},          {255, ""}};
    for (const Case& c : cases) EXPECT_STREQ(vmprompt::LanguageFolder(c.language), c.folder) << int(c.language);
}

TEST_F(corerestPromptDisc, FindsTheFolderOnAnOpticalDiscOnly) {
    // Both discs hold the wanted folder, so only the device and file system in the mount table can
    // tell them apart.
    const std::string hard = disc("hard disk", "Chinese");
    const std::string cd = disc("cd", "Chinese");
    // The hard disk comes first but is no optical disc; the space in its
    // name is escaped as the kernel writes it.
    setMounts("/dev/sda1 " + (m_dir / "hard\\040disk").string() + " ext4 rw 0 0\n/dev/sr0 " + cd + " iso9660 ro 0 0\n");
    std::string path;
    EXPECT_EQ(m_engine->GetGuidancesDir(21, path), 1u);
    EXPECT_EQ(path, cd + "/VM_Prompt/Prompt_Data/Chinese");
    EXPECT_TRUE(m_prompt->questions.empty());

    // Language 22 takes the bare prompt data folder.
    EXPECT_EQ(m_engine->GetGuidancesDir(22, path), 1u);
    // An empty language name leaves the path ending in a slash.
    EXPECT_EQ(path, cd + "/VM_Prompt/Prompt_Data/");
}

TEST_F(corerestPromptDisc, AsksForTheDiscUntilCancelled) {
    setMounts("/dev/sda1 / ext4 rw 0 0\n");
    // Two OKs without a disc lead to another question each, and Cancel ends the search with 2:
    // three questions in all.
    m_prompt->answers = {ScriptedPrompt::Ok, ScriptedPrompt::Ok, ScriptedPrompt::Cancel};
    std::string path;
    EXPECT_EQ(m_engine->GetGuidancesDir(3, path), 2u);
    EXPECT_EQ(m_prompt->questions.size(), 3u);
    EXPECT_TRUE(m_prompt->messages.empty());
}

TEST_F(corerestPromptDisc, ADiscInsertedWhileAskingIsFound) {
    setMounts("");
    const std::string cd = disc("udf disc", "German");
    m_prompt->answers = {ScriptedPrompt::Ok};
    // The disc appears in the table during the first question, so the search after the OK finds
    // it. The space is written as \040, and udf counts as an optical file system like iso9660.
    m_prompt->onAsk = [&] { setMounts("/dev/sr1 " + (m_dir / "udf\\040disc").string() + " udf ro 0 0\n"); };
    std::string path;
    EXPECT_EQ(m_engine->GetGuidancesDir(3, path), 1u);
    EXPECT_EQ(path, cd + "/VM_Prompt/Prompt_Data/German");
    EXPECT_EQ(m_prompt->questions.size(), 1u);
}

TEST_F(corerestPromptDisc, UnreadableMountTableTellsTheUser) {
    std::string path;
    // Without a table there is nothing to ask for: the search ends with 2 after one message, where
    // an empty table would lead to a question.
    EXPECT_EQ(m_engine->GetGuidancesDir(0, path), 2u);  // no table written
    ASSERT_EQ(m_prompt->messages.size(), 1u);
    EXPECT_NE(m_prompt->messages[0].find("logical drives"), std::string::npos);
}

TEST_F(corerestPromptDisc, WithoutAPromptTheSearchGivesUp) {
    OstrellSetClientUI(nullptr);
    setMounts("");
    std::string path;
    EXPECT_EQ(m_engine->GetGuidancesDir(0, path), 2u);
}

TEST_F(corerestPromptDisc, OlderFormNeverCutsAPath) {
    // The older form has room for 38 characters: a longer path is not found
    // rather than handed out cut.
    const fs::path shortRoot = fs::path("/tmp") / ("cr" + std::to_string(::getpid() % 1000));
    // The root has at most 10 characters, as in /tmp/cr999, and the prompt data folder adds 23, so
    // 33 fit in 38. With US_English it would be 43, which is why the fitting case asks for
    // language 22.
    fs::create_directories(shortRoot / "VM_Prompt" / "Prompt_Data" / "US_English");
    const std::string longCd = disc("a-mount-point-with-a-long-name", "US_English");
    setMounts("/dev/sr0 " + shortRoot.string() + " iso9660 ro 0 0\n");
    // 38 characters and the terminating zero.
    char buffer[39];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(m_engine->GetGuidancesDir(22, buffer), 1u);
    EXPECT_EQ(std::string(buffer), shortRoot.string() + "/VM_Prompt/Prompt_Data/");

    setMounts("/dev/sr0 " + longCd + " iso9660 ro 0 0\n");
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(m_engine->GetGuidancesDir(0, buffer), 2u);
    // The fill character is still there, so the refused call did not start writing a path.
    EXPECT_EQ(buffer[0], 'x');
    // This folder lies outside m_dir, so TearDown would not remove it.
    fs::remove_all(shortRoot);
}

TEST_F(corerestPromptDisc, FileDialogRefusesOtherFormats) {
    const std::string good =
        write("good.wav", riff("WAVE", {{"fmt ", imaFormat(256, 505, 4055)}, {"data", Bytes(4, 0)}}));
    const std::string pcm = writeWithSndfile("pcm.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 10);

    CMultimediaFileDialog dialog(1, "wav", nullptr, 0, "Wave files|*.wav");
    // Without an engine nothing is accepted.
    EXPECT_EQ(dialog.OnFileNameOK(good.c_str()), 1);
    dialog.SetEncoderDecoder(m_engine.get());
    EXPECT_EQ(dialog.OnFileNameOK(good.c_str()), 0);
    // Forgets earlier messages, so the count below belongs to the refused PCM file alone.
    m_prompt->messages.clear();
    EXPECT_EQ(dialog.OnFileNameOK(pcm.c_str()), 1);
    EXPECT_EQ(m_prompt->messages.size(), 1u);

    dialog.BeginModalState();
    EXPECT_FALSE(dialog.IsEnabled());
    dialog.EndModalState();
    EXPECT_TRUE(dialog.IsEnabled());
}

}  // namespace
