// Parameter files: the document written into and rebuilt from the 19
// sections of a system data image file, the new document from the default
// image, open and save under the full progress window.
#include "console/document/paramfile.h"

#include "console/document/link_operations.h"
#include "console/document/raduraddoc.h"
#include "console/document/core_raise.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"

#include "core/foundation/vmexception.h"

#include "console/schema/security_trees.h"
#include "console/schema/system_parameters.h"
#include "core/codec/defaults.h"
#include "core/codec/encoderdecoder.h"
#include "core/codec/grouplist.h"
#include "core/codec/records.h"

#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace radurad {

using namespace paramfile;

namespace {

std::string ParamFileText(const char* key) {
    return text::GetTranslatedText(key);
}

// Why a write failed, from errno, when the system says why: a full disk
// above all, which the user can mend. A file-size limit (EFBIG, the program
// ignores SIGXFSZ) is room that ran out as well.
std::string WriteFailureReason(int error) {
    if (error == ENOSPC || error == EDQUOT || error == EFBIG) return ParamFileText("IDMsgSaveDiskFull");
    if (error == EIO || error == EROFS || error == EACCES || error == EPERM)
        return platform::errorText(error);
    return {};
}

[[noreturn]] void ThrowFileError(const char* detailKey, bool saving) {
    const int error = errno;
    std::string text = FormatParameterFileError(detailKey ? ParamFileText(detailKey) : std::string(), saving);
    if (saving)
        if (const std::string reason = WriteFailureReason(error); !reason.empty()) text += "\n" + reason;
    ThrowVMUserException(text.c_str());
}

// One save or load at a time in the whole program.
std::mutex g_fileThreadLock;

// Moves the full progress window one step when progress is asked.
class Steps {
public:
    explicit Steps(bool progress) : m_progress(progress) {}
    void operator()() {
        if (!m_progress) return;
        g_FullProgressDlg.SetCount(++m_done);
        g_FullProgressDlg.SetPosition(-1);
    }

private:
    bool m_progress;
    uint32_t m_done = 0;
};

// The sections carried as they are, in file order of the last steps.
constexpr int kOpaqueSections[] = {imagefile::kOpaque12, imagefile::kOpaque13, imagefile::kOpaque14,
                                   imagefile::kOpaque17, imagefile::kOpaque18};
constexpr int kRoutingSections[] = {imagefile::kCallerIdRouting, imagefile::kDidRouting, imagefile::kPinRouting};
constexpr int kClassesOfService = 64;

// The codec's view of the document's 8192-byte table (layout 1.0).
struct AdminImage {
    std::unique_ptr<_ADMIEX> admi = std::make_unique<_ADMIEX>();
    explicit AdminImage(const uint8_t* table) {
        std::memset(admi.get(), 0, sizeof(_ADMIEX));
        std::memcpy(admi->image, table, kAdmiImageSize10);
        admi->version = 10;
    }
};
constexpr unsigned char kGroupLayout = 10;

// The section images of the system parameters' groups, as the codec sees them.
using GroupCoder = int (*)(CSystemParameters&, CEncoderDecoder&, uint8_t*, bool encode);
int CodeMailboxGroups(CSystemParameters& s, CEncoderDecoder& c, uint8_t* image, bool encode) {
    std::vector<int32_t> cleared;
    const TMailboxGroupTable table(image, kGroupLayout);
    return encode ? s.EncodeMailboxGroups(c, table, cleared) : s.DecodeMailboxGroups(c, table);
}
int CodeExtensionGroups(CSystemParameters& s, CEncoderDecoder& c, uint8_t* image, bool encode) {
    std::vector<int32_t> cleared;
    auto* table = reinterpret_cast<ext_grp_lst_inf*>(image);
    return encode ? s.EncodeExtensionGroups(c, table, cleared) : s.DecodeExtensionGroups(c, table);
}
int CodeCallerNames(CSystemParameters& s, CEncoderDecoder& c, uint8_t* image, bool encode) {
    std::vector<int32_t> cleared;
    auto* table = reinterpret_cast<sys_cid_name_inf*>(image);
    return encode ? s.EncodeCallerNameAnnouncements(c, table, cleared) : s.DecodeCallerNameAnnouncements(c, table);
}
int CodeTrunkGroups(CSystemParameters& s, CEncoderDecoder& c, uint8_t* image, bool encode) {
    auto* table = reinterpret_cast<tgo_grp_tbl*>(image);
    return encode ? s.EncodeTrunkGroups(c, table) : s.DecodeTrunkGroups(c, table);
}
static_assert(mbx_grp_lst_inf_v1_1::kSize <= 6722 && ext_grp_lst_inf::kSize <= 8742 &&
              sys_cid_name_inf::kSize <= 12002 && tgo_grp_tbl::kSize <= 1280);

// Reads a carried section in pieces: one of zeros is held as no buffer (and
// its pages are never touched), any other at its size.
bool ReadCarriedSection(CSystemDataFile& file, int id, std::vector<uint8_t>& image) {
    constexpr uint32_t kPiece = 64 * 1024;
    const uint32_t size = imagefile::SectionSize(id);
    std::vector<uint8_t> piece(std::min(kPiece, size));
    for (uint32_t done = 0; done < size;) {
        const uint32_t n = std::min(kPiece, size - done);
        if (!file.ReadSectionPart(id, done, piece.data(), n)) return false;
        if (!imagefile::AllZero(piece.data(), n)) {
            image.assign(size, 0);
            std::memcpy(image.data() + done, piece.data(), n);
            done += n;
            return file.ReadSectionPart(id, done, image.data() + done, size - done);
        }
        done += n;
    }
    std::vector<uint8_t>().swap(image);
    return true;
}

struct GroupSection {
    int id;
    GroupCoder code;
};
// Sections 5, 6, 11 and 15 in the order they are written and read.
constexpr GroupSection kGroupSections[] = {
    {imagefile::kMailboxGroups, CodeMailboxGroups},
    {imagefile::kExtensionGroups, CodeExtensionGroups},
    {imagefile::kCallerNames, CodeCallerNames},
    {imagefile::kTrunkGroups, CodeTrunkGroups},
};

}  // namespace

std::string FormatParameterFileError(const std::string& detail, bool saving) {
    if (detail.empty()) return ParamFileText(saving ? "IDMessageraduraddoc3Cpp10" : "IDMessageraduraddoc3Cpp12");
    return text::FormatTranslatedText(saving ? "IDMessageraduraddoc3Cpp09" : "IDMessageraduraddoc3Cpp11", {detail});
}

bool RunParameterFileThread(CRaduradDoc& doc, const std::string& text, uint32_t total,
                            const std::function<void()>& body) {
    std::unique_lock<std::mutex> only(g_fileThreadLock, std::try_to_lock);
    if (!only.owns_lock()) return false;
    // The thread starts only once this run's window exists.
    g_FullProgressDlg.InitialisedEvent().ResetEvent();
    std::atomic<bool> stop{false};
    std::string failure;
    std::thread thread([&] {
        while (!CRaduradDoc::WaitForWindow(true, 50))
            if (stop.load()) return;
        CDocOperationScope scope(doc, true);
        g_FullProgressDlg.SetText(text);
        g_FullProgressDlg.SetTotal(total);
        g_FullProgressDlg.SetCountBase(0);
        g_FullProgressDlg.SetMode(1);
        failure = FailureTextOf([&] {
            body();
            scope.Dismiss();
        });
    });
    const int result = doc.RunFullProgress(text);
    stop.store(true);
    thread.join();
    // Shown once the window has gone, on this thread (a direct call).
    if (!failure.empty()) doc.ShowWorkerMessage(failure, kMbExclamation);
    return result == kIdOk && failure.empty();
}

// ---------------------------------------------------------------- encoding

void CRaduradDoc::WriteParameterFile(CSystemDataFile& file, bool progress) {
    Steps step(progress);
    errno = 0;  // a failure's reason is the one its write leaves
    // The edits of the group models go into the images first.
    if (!CGroupOperations(*this).EncodeGroupsIntoImages()) ThrowFileError(nullptr, true);
    // A document never filled from a file gets a new header, of the version
    // the header check accepts.
    uint8_t header[imagefile::kHeaderSize];
    if (std::memcmp(m_header.data(), "VMBK", 4) == 0)
        std::memcpy(header, m_header.data(), sizeof header);
    else
        imagefile::MakeHeader(header, imagefile::kHeaderVersion);
    if (!file.WriteSection(imagefile::kHeader, header) || !file.WriteSection(imagefile::kBlock6, m_sections[1].data()))
        ThrowFileError(nullptr, true);
    step();

    // The sets encode into a copy of the table; the document's table takes
    // each set's bytes once that set has encoded completely.
    const bool encodeSets = m_sets->Decoded();
    CEncoderDecoder codec;
    auto encode = [&](const char* key, const std::function<int(_ADMIEX*)>& set) {
        if (encodeSets) {
            AdminImage image(m_admin.data());
            if (set(image.admi.get()) != 1) ThrowFileError(key, true);
            std::memcpy(m_admin.data(), image.admi->image, kAdminSize);
        }
        step();
    };
    encode(kSystemKey, [&](_ADMIEX* a) { return m_sets->System()->EncodeTrees(codec, a); });
    // The port and trunk services (service groups, the group of each port and
    // of each trunk) are encoded here by their set once it exists; until then
    // the table keeps the bytes it was read with.
    step();
    step();
    step();
    // The holidays and the service-settings tree: the same, by the service
    // settings set.
    step();
    encode(kHardwareKey, [&](_ADMIEX* a) { return codec.EncodeHardwareSettings(a, m_sets->Hardware()); });
    encode(kSecurityKey, [&](_ADMIEX* a) { return m_sets->Security()->Encode(codec, a); });
    if (!file.WriteSection(imagefile::kAdministration, m_admin.data())) ThrowFileError(nullptr, true);
    step();

    // Mailboxes in list order, then the template into every free record. The
    // mailbox list encodes each record here once it exists; the records are
    // kept as read until then.
    int index = 0;
    for (const auto& record : m_mailboxes) {
        if (record.size() != imagefile::kMailboxRecordSize || !file.WriteMailboxRecord(record.data(), index++))
            ThrowFileError(kMailboxesKey, true);
        step();
    }
    if (index < imagefile::kMailboxRecords && m_template.size() != imagefile::kMailboxRecordSize)
        ThrowFileError(kMailboxesKey, true);
    for (; index < imagefile::kMailboxRecords; ++index) {
        if (!file.WriteMailboxRecord(m_template.data(), index)) ThrowFileError(kMailboxesKey, true);
        step();
    }

    // Classes of service: the class-of-service set encodes its 64 trees into
    // the table image here once it exists; the image is kept as read.
    for (int i = 0; i < kClassesOfService; ++i) step();
    if (!file.WriteSection(imagefile::kClassesOfService, m_sections[imagefile::kClassesOfService].data()))
        ThrowFileError(kClassesKey, true);

    // The system parameters' groups, caller names and trunk groups, when the
    // document decoded them from its images.
    for (const GroupSection& g : kGroupSections) {
        std::vector<uint8_t>& image = m_sections[g.id];
        if (m_systemGroupsDecoded) {
            std::vector<uint8_t> encoded = image;
            if (g.code(*m_sets->System(), codec, encoded.data(), true) != 1) ThrowFileError(kSystemKey, true);
            image = std::move(encoded);
        }
        if (!file.WriteSection(g.id, image.data())) ThrowFileError(kSystemKey, true);
        step();
    }

    // Call routing of kinds 0, 1, 2 and the custom-service and outside-number
    // tables belong to the service settings, which encode them here once that
    // set exists; the images are kept as read.
    for (int id : kRoutingSections) {
        if (!file.WriteSection(id, m_sections[id].data())) ThrowFileError(kServiceKey, true);
        step();
    }
    if (!file.WriteSection(imagefile::kCustomServices, m_sections[imagefile::kCustomServices].data()) ||
        !file.WriteSection(imagefile::kOutsideNumbers, m_sections[imagefile::kOutsideNumbers].data()))
        ThrowFileError(kServiceKey, true);
    step();

    for (int id : kOpaqueSections) {
        const std::vector<uint8_t>& image = m_sections[id];
        const bool written = image.empty()
                                 ? file.WriteSection(id, std::vector<uint8_t>(imagefile::SectionSize(id)).data())
                                 : file.WriteSection(id, image.data());
        if (!written) ThrowFileError(nullptr, true);
    }
    step();
}

// ---------------------------------------------------------------- decoding

void CRaduradDoc::ReadParameterFile(CSystemDataFile& file, bool progress) {
    Steps step(progress);
    uint8_t header[imagefile::kHeaderSize];
    ValidateSystemDataHeader(file, header);

    // The document as it was comes back when any part of the file fails, so
    // a damaged file never leaves a half-loaded document.
    struct Saved {
        std::array<uint8_t, imagefile::kHeaderSize> header;
        std::array<uint8_t, kAdminSize> admin;
        std::vector<std::vector<uint8_t>> mailboxes;
        std::array<std::vector<uint8_t>, imagefile::kSectionCount> sections;
        std::unique_ptr<AdminSets> sets;
        bool groups;
    };
    // A document as made (the first read of a new document) keeps no copy of
    // its empty sections and decodes into the sets it has: a failure makes
    // them again.
    const bool asMade = m_asMade.exchange(false);
    auto saved = std::make_unique<Saved>(
        Saved{m_header, m_admin, m_mailboxes,
              asMade ? std::array<std::vector<uint8_t>, imagefile::kSectionCount>{} : m_sections,
              asMade ? nullptr : std::exchange(m_sets, std::make_unique<AdminSets>()), m_systemGroupsDecoded});
    m_systemGroupsDecoded = false;
    try {
        std::memcpy(m_header.data(), header, sizeof header);
        if (!file.ReadSection(imagefile::kBlock6, m_sections[1].data())) ThrowFileError(nullptr, false);
        step();
        if (!file.ReadSection(imagefile::kAdministration, m_admin.data())) ThrowFileError(nullptr, false);
        SelectCodecUnitModel();
        // System parameters, port and trunk services, service settings with
        // the holidays, hardware settings, system security: the failing step
        // names its part.
        if (const int failed = DecodeAdministrationTable(); failed != 0) {
            static constexpr const char* keys[] = {kSystemKey, kPortServicesKey, kServiceKey, kHardwareKey,
                                                   kSecurityKey};
            ThrowFileError(failed >= 1 && failed <= 5 ? keys[failed - 1] : nullptr, false);
        }
        step();

        // Mailboxes: empty slots (number all 0xFF) are skipped. The mailbox
        // list takes each record here once it exists.
        m_mailboxes.clear();
        constexpr int kBatch = 32;
        static_assert(imagefile::kMailboxRecords % kBatch == 0);
        std::vector<uint8_t> records(size_t(kBatch) * imagefile::kMailboxRecordSize);
        for (int first = 0; first < imagefile::kMailboxRecords; first += kBatch) {
            if (!file.ReadMailboxRecords(records.data(), first, kBatch)) ThrowFileError(kMailboxesKey, false);
            for (int i = 0; i < kBatch; ++i) {
                const uint8_t* record = records.data() + size_t(i) * imagefile::kMailboxRecordSize;
                if (!(record[0] == 0xFF && record[1] == 0xFF && record[2] == 0xFF))
                    m_mailboxes.emplace_back(record, record + imagefile::kMailboxRecordSize);
                step();
            }
        }

        // Classes of service: kept as an image until the class-of-service set
        // decodes it here.
        if (!file.ReadSection(imagefile::kClassesOfService, m_sections[imagefile::kClassesOfService].data()))
            ThrowFileError(kClassesKey, false);
        step();

        for (const GroupSection& g : kGroupSections) {
            if (!file.ReadSection(g.id, m_sections[g.id].data())) ThrowFileError(kSystemKey, false);
            if (m_sets->Decoded()) {
                // The decoders only read; a copy keeps the image untouched.
                std::vector<uint8_t> image = m_sections[g.id];
                CEncoderDecoder codec;
                if (g.code(*m_sets->System(), codec, image.data(), false) != 1) ThrowFileError(kSystemKey, false);
            }
            step();
        }
        m_systemGroupsDecoded = m_sets->Decoded();

        // Call routing, custom services and outside numbers: kept as images
        // until the service settings decode them here.
        for (int id : kRoutingSections) {
            if (!file.ReadSection(id, m_sections[id].data())) ThrowFileError(kServiceKey, false);
            step();
        }
        if (!file.ReadSection(imagefile::kCustomServices, m_sections[imagefile::kCustomServices].data()) ||
            !file.ReadSection(imagefile::kOutsideNumbers, m_sections[imagefile::kOutsideNumbers].data()))
            ThrowFileError(kServiceKey, false);
        step();

        for (int id : kOpaqueSections)
            if (!ReadCarriedSection(file, id, m_sections[id])) ThrowFileError(nullptr, false);
        step();
        for (std::vector<uint8_t>& image : m_sections) imagefile::ReleaseZeroPages(image.data(), image.size());
    } catch (...) {
        m_header = saved->header;
        m_admin = saved->admin;
        m_mailboxes = std::move(saved->mailboxes);
        if (asMade) {
            for (int id = 0; id < imagefile::kSectionCount; ++id) {
                if (imagefile::IsCarriedSection(id))
                    std::vector<uint8_t>().swap(m_sections[id]);
                else if (!m_sections[id].empty())
                    m_sections[id].assign(m_sections[id].size(), 0);
            }
            m_sets = std::make_unique<AdminSets>();
            m_asMade.store(true);
        } else {
            m_sections = std::move(saved->sections);
            m_sets = std::move(saved->sets);
        }
        m_systemGroupsDecoded = saved->groups;
        throw;
    }
}

// ---------------------------------------------------------------- new, open, save

std::string CRaduradDoc::GetDefaultFileName(std::time_t now) {
    std::tm tm{};
    localtime_r(&now, &tm);
    char name[64];
    std::snprintf(name, sizeof name, "SystemParameters200_%04d%02d%02d%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return name;
}

bool CRaduradDoc::LoadTemplateRecord() {
    CSystemDataFile file;
    const std::string& path = m_services.defaultImagePath;
    if (!file.Open(path)) {
        ShowBox(text::FormatText("", "Cannot open default system parameters file:\n%s", {path}));
        return false;
    }
    std::vector<uint8_t> record(imagefile::kMailboxRecordSize);
    if (!file.ReadMailboxRecord(record.data(), 2)) {
        ShowBox(text::FormatText("", "Invalid default system parameters file:\n%s", {path}));
        return false;
    }
    m_template = std::move(record);
    return true;
}

bool CRaduradDoc::OnNewDocument() {
    const std::string& path = m_services.defaultImagePath;
    CSystemDataFile file;
    if (!file.Open(path)) {
        ShowBox(text::FormatTranslatedText("IDMsgraduraddoc3_cpp1", {path}));
        return false;
    }
    std::vector<uint8_t> record(imagefile::kMailboxRecordSize);
    if (!file.ReadMailboxRecord(record.data(), 2)) {
        ShowBox(text::FormatTranslatedText("IDMsgraduraddoc3_cpp2", {path}));
        return false;
    }
    m_template = std::move(record);
    // No save and load thread runs here: no progress.
    try {
        ReadParameterFile(file, false);
    } catch (const VMException& e) {
        ShowBox(e.TranslateException().c_str());
        return false;
    }
    ClearGroupFlags();
    SetClosingWhileConnected(false);
    StartSchedules();
    return true;
}

bool CRaduradDoc::OnOpenDocument(const std::string& path) {
    if (!LoadTemplateRecord()) return false;
    CSystemDataFile file;
    if (!file.Open(path)) {
        const int error = errno;
        ShowBox(text::FormatTranslatedText("IDMsgRaduradDoc_cpp_OpenFailedWhy", {path, platform::readFailureText(error)}));
        return false;
    }
    if (!RunParameterFileThread(*this, m_loadingText, kLoadSteps, [&] { ReadParameterFile(file, true); })) return false;
    m_pathName = path;
    ClearGroupFlags();
    SetClosingWhileConnected(false);
    SetModifiedFlag(false);
    StartSchedules();
    return true;
}

bool CRaduradDoc::OnSaveDocument(const std::string& path) {
    // A path that is a symbolic link saves the file the link ends at: the
    // link stays. The new content goes to a private temporary file beside
    // that file and replaces it only when complete, so a failed save leaves
    // the old file; the file keeps its mode, and its owner and group where
    // the process may (a new one is private: it holds passwords). Temporary
    // files that saves killed before their end left in the target's folder go
    // now. A link that the kernel would not let this user follow (another
    // user's, in a sticky folder open to all) is refused: a neighbour may
    // have planted it to have the save overwrite a file of the user's.
    platform::RefusedLink refused;
    const std::string target = platform::saveTargetOf(path, &refused);
    if (target.empty() && !refused.link.empty()) {
        ShowBox(text::FormatTranslatedText("IDMsgParamFileSaveLinkRefused", {refused.link, refused.target}));
        return false;
    }
    std::string temp;
    int fd = -1;
    if (!target.empty()) {
        platform::removeStaleTemporaries(target);
        fd = platform::makeTemporaryBeside(target, temp);
        if (fd >= 0) platform::keepOwnerOf(fd, target);
        if (fd >= 0 && ::fchmod(fd, platform::keptModeOf(target, 0600)) != 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            fd = -1;
            errno = error;
        }
    }
    if (fd < 0) {
        const int error = errno;
        ShowBox(text::FormatTranslatedText("IDMsgParamFileSaveRefusedWhy", {target.empty() ? path : target,
                                                                             platform::errorText(error)}));
        return false;
    }
    CSystemDataFile file;
    file.Attach(fd);
    const bool saved = RunParameterFileThread(*this, m_savingText, kSaveSteps, [&] {
        WriteParameterFile(file, true);
        if (!file.Flush() || !file.Close()) ThrowFileError(nullptr, true);
        if (::rename(temp.c_str(), target.c_str()) != 0) {
            const int error = errno;
            ThrowVMUserException(
                text::FormatTranslatedText("IDMsgParamFileSaveRefusedWhy", {target, platform::errorText(error)}).c_str());
        }
    });
    if (!saved) {
        file.Close();
        ::unlink(temp.c_str());
        return false;
    }
    m_pathName = path;
    SetModifiedFlag(false);
    // A file saved holds what the pages changed: Connect need not ask again.
    ClearPageVisited();
    return true;
}

// ---------------------------------------------------------------- off-line data kept across a connection

bool CRaduradDoc::KeepOfflineData() {
    DropOfflineData();
    bool any = false;
    for (int g = 0; g < 8; ++g) any = any || GroupRead(g);
    if (!any) return false;
    const int fd = ::memfd_create("offline-parameters", MFD_CLOEXEC);
    if (fd < 0) return false;
    CSystemDataFile file;
    file.Attach(fd);
    file.SetCloseOnDestroy(false);
    try {
        WriteParameterFile(file, false);
    } catch (const VMException&) {
        ::close(fd);
        return false;
    }
    m_offlineData = fd;
    m_offlineModified = modified();
    return true;
}

bool CRaduradDoc::RestoreOfflineData() {
    if (m_offlineData < 0) return false;
    CSystemDataFile file;
    file.Attach(m_offlineData);
    file.SetCloseOnDestroy(false);
    try {
        ReadParameterFile(file, false);
    } catch (const VMException&) {
        return false;
    }
    // Every group's models follow the images, as when a file is opened.
    ClearGroupFlags();
    CGroupOperations groups(*this);
    for (int g : {group::kSystemParameters, group::kMailboxes, group::kClassesOfService, group::kServiceSettings})
        if (!groups.DecodeGroupFromImages(g)) return false;
    return true;
}

bool CRaduradDoc::SaveOfflineData(const std::string& path) {
    if (m_offlineData < 0) return false;
    platform::removeStaleTemporaries(path);
    std::string temp;
    const int out = platform::makeTemporaryBeside(path, temp);  // mode 0600
    if (out < 0) return false;
    bool ok = true;
    std::vector<char> buffer(1 << 16);
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(m_offlineData, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) ok = false;
            else done += w;
        }
        if (!ok) break;
        at += n;
    }
    ok = ::fsync(out) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

void CRaduradDoc::DropOfflineData() {
    if (m_offlineData >= 0) ::close(m_offlineData);
    m_offlineData = -1;
    m_offlineModified = false;
}

std::string CRaduradDoc::UnitWriteNote() const {
    std::lock_guard<std::mutex> lock(m_noteLock);
    return m_unitWriteNote;
}

void CRaduradDoc::SetUnitWriteNote(std::string note) {
    std::lock_guard<std::mutex> lock(m_noteLock);
    m_unitWriteNote = std::move(note);
}

}  // namespace radurad
