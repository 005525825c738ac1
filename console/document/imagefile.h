// The system data image file: a unit's whole configuration as one binary file
// of 19 fixed sections (header, administration table, mailbox records, the
// other unit tables and blocks carried along unread). It is the console's
// parameter file and the default configuration of a new document. The class
// reads and writes whole sections, or single mailbox records, at their fixed
// offsets; it gives no meaning to their contents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace radurad {

namespace imagefile {
constexpr int kSectionCount = 19;
constexpr uint32_t kFileSize = 3489232;
constexpr uint32_t kHeaderSize = 24;
constexpr uint32_t kAdminTableSize = 8192;
constexpr int kMailboxRecords = 1024;
constexpr uint32_t kMailboxRecordSize = 1536;
constexpr uint32_t kHeaderVersion = 101;
constexpr uint32_t kHeaderKind = 2;

// Section ids.
enum Section : int {
    kHeader = 0,
    kBlock6 = 1,
    kAdministration = 2,
    kMailboxes = 3,
    kClassesOfService = 4,
    kMailboxGroups = 5,
    kExtensionGroups = 6,
    kCustomServices = 7,
    kCallerIdRouting = 8,
    kDidRouting = 9,
    kPinRouting = 10,
    kCallerNames = 11,
    kOpaque12 = 12,
    kOpaque13 = 13,
    kOpaque14 = 14,
    kTrunkGroups = 15,
    kOutsideNumbers = 16,
    kOpaque17 = 17,
    kOpaque18 = 18,
};

// Size and offset of a section; 0 for an id outside 0 to 18.
uint32_t SectionSize(int id);

// The sections carried along unread (12, 13, 14, 17, 18). A document holds
// one that is all zeros as no buffer: the default image's are, and they are
// most of its size.
constexpr bool IsCarriedSection(int id) {
    return id == kOpaque12 || id == kOpaque13 || id == kOpaque14 || id == kOpaque17 || id == kOpaque18;
}

// Gives the whole pages of a heap buffer that hold only zeros back to the
// system; they read as zeros again and cost memory only once written. The
// large sections of a file are mostly empty, and a document keeps them all.
// Whether the size bytes at data are all zero (none: true).
bool AllZero(const uint8_t* data, size_t size);
void ReleaseZeroPages(uint8_t* data, size_t size);
uint32_t SectionOffset(int id);

// Fills a 24-byte header: "VMBK", the version, kind 2, three zero words.
void MakeHeader(uint8_t out[kHeaderSize], uint32_t version = kHeaderVersion);
}  // namespace imagefile

class CSystemDataFile {
public:
    CSystemDataFile() = default;
    virtual ~CSystemDataFile();
    CSystemDataFile(const CSystemDataFile&) = delete;
    CSystemDataFile& operator=(const CSystemDataFile&) = delete;

    // Opens an existing file for reading and writing, or for reading only
    // when writing is not allowed. False when neither works.
    bool Open(const std::string& path);
    // Creates the file (replacing one that exists) with mode 0600: it holds
    // passwords.
    bool Create(const std::string& path);
    // False when closing the descriptor reports an error; the descriptor is
    // given up either way.
    bool Close();
    // Closes the current file and adopts an open descriptor.
    bool Attach(int fd);
    // With false the destructor leaves the descriptor open (a borrowed one).
    void SetCloseOnDestroy(bool close) { m_closeOnDestroy = close; }

    bool ReadSection(int id, void* buffer);
    // `size` bytes of a section from `offset` inside it.
    bool ReadSectionPart(int id, uint32_t offset, void* buffer, uint32_t size);
    bool WriteSection(int id, const void* buffer);
    bool ReadAdministrationTable(void* buffer) { return ReadSection(imagefile::kAdministration, buffer); }
    bool ReadMailboxRecord(void* buffer, int index);
    // `count` consecutive records from `first` in one read.
    bool ReadMailboxRecords(void* buffer, int first, int count);
    bool WriteMailboxRecord(const void* buffer, int index);
    // Flushes the written data to the disk.
    bool Flush();

    // The path given to Open or Create; empty when none.
    const std::string& GetFileName() const { return m_name; }
    int Handle() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }

private:
    bool Transfer(bool write, uint64_t offset, void* buffer, size_t size);

    bool m_closeOnDestroy = true;
    int m_fd = -1;
    std::string m_name;
};

// The check of a file's header before it becomes a document: throws a
// VMUserException with the translated text of the first failing check
// (unreadable, not "VMBK", an even version, a version other than 101, a
// kind other than 2). On return `header` holds the 24 bytes.
void ValidateSystemDataHeader(CSystemDataFile& file, uint8_t header[imagefile::kHeaderSize]);

}  // namespace radurad
