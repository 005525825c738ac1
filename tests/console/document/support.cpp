/*
 * Builds the inputs the document tests share: translated texts, an emptied folder per test,
 * whole-file reads and writes, and a synthetic image file whose bytes tell which section or record
 * they belong to.
 */
#include "tests/console/document/support.h"

#include "tests/support/qt_language.h"
#include "tests/support/read_file.h"

#include "console/document/imagefile.h"
#include "console/text/multilanguage.h"
#include "console/text/text_lookup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace doctest {

bool StartTextEngine() {
    return testsupport::StartLanguage();
}

std::string T(const char* key) {
    return text::GetTranslatedText(key);
}

std::string TestFolder() {
    // gtest gives no test info outside a running test, so call this from a test or its fixture.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const char* base = std::getenv("XDG_CACHE_HOME");
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised test names contain slashes, which would otherwise become nested folders.
    for (char& c : name)
        if (c == '/') c = '_';
    const std::string dir = std::string(base ? base : "/tmp") + "/doc-" + name;
    // A second call within the same test wipes what the first one's caller wrote.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

Bytes ReadFile(const std::string& path) {
    return testsupport::ReadFileBytes(path);
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes MakeImage(int mailboxes, uint32_t version) {
    using namespace radurad::imagefile;
    Bytes image(kFileSize);
    for (int id = 0; id < kSectionCount; ++id)
        std::fill_n(image.begin() + SectionOffset(id), SectionSize(id), static_cast<uint8_t>(id));
    // The header and mailbox records are written after the section fill, so theirs are the bytes
    // that stay where they overlap it.
    MakeHeader(image.data(), version);
    const uint32_t records = SectionOffset(kMailboxes);
    for (int i = 0; i < kMailboxRecords; ++i) {
        uint8_t* r = image.data() + records + i * kMailboxRecordSize;
        if (i < mailboxes) {
            // Record 2, for example, starts 01 02 00 and goes on with 0x42.
            std::fill_n(r, kMailboxRecordSize, static_cast<uint8_t>(0x40 + i));
            r[0] = 0x01;
            r[1] = static_cast<uint8_t>(i);
            r[2] = 0x00;
        } else {
            std::fill_n(r, kMailboxRecordSize, 0x00);
            r[0] = r[1] = r[2] = 0xFF;
        }
    }
    return image;
}

}  // namespace doctest
