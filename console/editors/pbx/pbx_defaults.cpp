/*
 * Turns a confirmed PBX choice into a new default administration file and reads the data that such
 * a choice starts from. ApplyPbxDefaults takes the administration table and two mailbox records
 * from the unit model's data file, encodes the edited tree into the table, sets the choice's own
 * fields on top and writes the result into a temporary copy, which is then renamed over the old
 * file. Only after that rename are the remembered values and the tree saved. ReadDefaultRows and
 * LoadSavedTree load trees from files held in memory and turn an exception into a plain false.
 */
#include "console/editors/pbx/pbx_defaults.h"

#include <array>
#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "console/editors/pbx/values_file.h"
#include "console/document/imagefile.h"
#include "console/document/paths.h"
#include "core/codec/encoderdecoder.h"
#include "core/codec/orvtables.h"
#include "core/codec/records.h"
#include "core/foundation/bcd.h"
#include "outside/templates/memstream.h"
#include "platform/files.h"

namespace radurad::pbx {

namespace {

namespace section = imagefile;

constexpr int kLayout = 10;  // the administration table of this console: 8192 bytes
// Stands where the next record's unit model would be, so 65535 cannot be used as a unit model in
// the rows file.
constexpr uint32_t kEndOfRecords = 0x0000FFFF;

// Offsets in the administration table.
constexpr std::size_t kOperatorServiceManager[] = {1693, 1724, 1755, 1786};
constexpr std::size_t kPbxFamilyAt = 3760;
constexpr std::size_t kSubPbxAt = 3761;
constexpr std::size_t kIntegrationCodeAt = 3762;
constexpr std::size_t kMailboxNumberLengthAt = 6770;
constexpr std::size_t kMessageManagerAt = 6771;
constexpr std::size_t kSystemManagerAt = 6774;

// The trunk-group table: 64 records of 20 bytes, the dial string from byte 2.
constexpr int kTrunkGroups = 64;
constexpr std::size_t kTrunkGroupSize = 20;
constexpr uint8_t kDialT = 0x82;
constexpr uint8_t kDialEnd = 0xFF;

void PutBcd(uint8_t* at, int number) {
    // The 3 agrees with the distance between the two manager fields of the table, 6771 and 6774; a
    // larger size would run into the neighbouring field.
    StringToBCD(at, std::to_string(number).c_str(), 3);
}

// The digit that the trunk groups dial before T for this choice, or -1 when
// the unit model keeps its trunk groups as they are.
int TrunkDigit(const PbxChoice& c) {
    // 0 is a real digit here, so callers must test for a negative result and not for zero. Unit
    // model 9 with PBX type 14 gives 0, with another type 9; unit model 5 gives -1.
    if (c.unitModel == 4) return c.pbxType == 0 ? 1 : 9;
    if (c.unitModel >= 8 && c.unitModel <= 11) return c.pbxType == 14 ? 0 : 9;
    return -1;
}

bool CopyFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    // The target already exists as the empty temporary file, so without overwrite_existing the
    // copy would fail.
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    return !ec;
}

// The remembered values and the saved tree.
std::string RememberSelection(const PbxChoice& c, CParametersTree& tree, CValuesFile& values,
                              const std::string& treePath) {
    values.Set(CValuesFile::kUnitModel, c.unitModel);
    values.Set(CValuesFile::kPbxEntry, c.pbxEntry);
    values.Set(CValuesFile::kIntegrationMode, c.integrationEntry);
    values.Set(CValuesFile::kSubPbxType, c.subPbxType);
    values.Set(CValuesFile::kMailboxNumberLength, c.mailboxNumberLength);
    values.Set(CValuesFile::kSystemManager, c.systemManager);
    values.Set(CValuesFile::kMessageManager, c.messageManager);
    // The values go first and the tree last: PbxSelection::Confirmed looks for the tree file, so a
    // first confirmation that stops here does not count as confirmed.
    if (!values.Save()) return "IDMsgPbxValuesNotSaved";
    CMemoryStream stream(true);
    if (!tree.Save(stream.GetStream())) return "IDExceptpbxdlg_cpp6";  // text section: INCODE.OR.GLOBALS
    const std::vector<uint8_t> bytes = stream.GetContent();
    if (!platform::writeFileAtomic(treePath, bytes)) return "IDExceptpbxdlg_cpp6";  // text section: INCODE.OR.GLOBALS
    return {};
}

}  // namespace

std::string PerTypeDataFileName(int unitModel) {
    static const char* const kNames[] = {"UK", "NE", "AL", "CA", "NZ", "BX", "AG", "BR", "XE", "XE", "XE", "XE", "CN"};
    // The table is indexed by unit model, and 8 to 11 share one file: 9 gives "ORV200XE Default
    // Parameters Data.bkp", while 13 and -1 give an empty name.
    if (unitModel < 0 || unitModel >= static_cast<int>(std::size(kNames))) return {};
    return std::string("ORV200") + kNames[unitModel] + " Default Parameters Data.bkp";
}

std::string PerTypeDataFilePath(int unitModel) {
    const std::string name = PerTypeDataFileName(unitModel);
    // An empty name stays empty; joined to the folder it would look like a usable path to the
    // callers that test for empty.
    return name.empty() ? std::string() : GetProgramFilePath("AdmiDB200/" + name);
}

bool ReadDefaultRows(const std::string& path, std::vector<DefaultRowsRecord>& out, std::string& errorKey) {
    out.clear();
    CMemoryStream stream(true);
    if (path.empty() || !platform::fileExists(path) || !stream.LoadFromFile(path)) {
        errorKey = "IDMsgpbxdlg_cpp7";
        return false;
    }
    stream.SeekToBegin();
    try {
        for (;;) {
            DefaultRowsRecord record;
            stream.ReadInt(record.unitModel);
            // The one successful way out of the loop. A file holding just the terminator therefore
            // succeeds with no records.
            if (static_cast<uint32_t>(record.unitModel) == kEndOfRecords) return true;
            stream.ReadInt(record.pbxType).ReadInt(record.subPbxType).ReadInt(record.integrationMode);
            record.tree = std::make_unique<CDefaultParametersTree>();
            // The tree reads on from the same stream position, so it must consume exactly its own
            // bytes for the next unit model to be found.
            if (!record.tree->Load(stream.GetStream())) break;
            out.push_back(std::move(record));
        }
    } catch (...) {
        // A record cut short: reported below.
    }
    // Records already read are dropped too, so a caller gets the whole file or nothing.
    out.clear();
    errorKey = "IDExceptpbxdlg_cpp11";
    return false;
}

bool LoadSavedTree(const std::string& path, CParametersTree& tree) {
    CMemoryStream stream(true);
    if (path.empty() || !platform::fileExists(path) || !stream.LoadFromFile(path)) return false;
    stream.SeekToBegin();
    try {
        // Loads straight into the caller's tree; there is no copy to go back to when loading stops
        // halfway.
        return tree.Load(stream.GetStream());
    } catch (...) {
        return false;
    }
}

PbxFiles DefaultPbxFiles(int unitModel) {
    return {PerTypeDataFilePath(unitModel), GetDefaultAdminFilePath(), GetDataFilePath(kSavedTreeFile)};
}

std::string ApplyPbxDefaults(const PbxChoice& c, CParametersTree& tree, CValuesFile& values, const PbxFiles& files) {
    const _PBX_TYPE_CELL* pbx = FindPbx(static_cast<PBX_TYPE>(c.pbxType));
    // Checked before a file is touched: pbx is dereferenced and integrationMode indexes
    // g_IntegrationModeTable further down.
    if (!pbx || c.pbxType < 0 || c.integrationMode < 0 || c.integrationMode >= kIntegrationModeCount)
        return "IDExceptPbxNoTemplate";

    // The per-type default data: administration table and the manager mailboxes.
    if (files.perTypeFile.empty() || !platform::fileExists(files.perTypeFile)) return "IDExceptpbxdlg_cpp1";
    auto admi = std::make_unique<_ADMIEX>();
    // Must precede the version, which it would otherwise wipe.
    std::memset(admi.get(), 0, sizeof *admi);
    admi->version = kLayout;
    // Whole records are read, changed in their number and written back, so the other bytes of the
    // two mailboxes keep the unit model's defaults.
    std::vector<uint8_t> messageManager(section::kMailboxRecordSize), systemManager(section::kMailboxRecordSize);
    {
        CSystemDataFile perType;
        if (!perType.Open(files.perTypeFile)) return "IDExceptpbxdlg_cpp2";
        const bool read = perType.ReadAdministrationTable(admi->image) &&
                          perType.ReadMailboxRecord(messageManager.data(), 0) &&
                          perType.ReadMailboxRecord(systemManager.data(), 1);
        // Closed whether or not the reads succeeded, and before the same file is copied below.
        perType.Close();
        if (!read) return "IDExceptpbxdlg_cpp3";  // text section: INCODE.OR.GLOBALS
    }

    // The edited defaults, then the PBX environment and the manager mailboxes.
    CEncoderDecoder codec;
    // The tree is encoded before the fields below are set, so that the choice wins wherever both
    // touch the same byte.
    if (codec.EncodeDefaultParameters(admi.get(), &tree) != 1) return "IDExceptPbxDefaultsNotEncoded";
    admi->image[kPbxFamilyAt] = static_cast<uint8_t>(pbx->family);
    admi->image[kSubPbxAt] = static_cast<uint8_t>(c.subPbxType & 0xFF);
    admi->image[kIntegrationCodeAt] = static_cast<uint8_t>(g_IntegrationModeTable[c.integrationMode].code);
    admi->image[kMailboxNumberLengthAt] = static_cast<uint8_t>(c.mailboxNumberLength & 0xFF);
    PutBcd(admi->image + kSystemManagerAt, c.systemManager);
    // The number is kept twice, in the administration table and at the start of the manager's
    // mailbox record; both must agree.
    PutBcd(systemManager.data(), c.systemManager);
    PutBcd(admi->image + kMessageManagerAt, c.messageManager);
    PutBcd(messageManager.data(), c.messageManager);
    // The message manager also goes into four further places of the table, 31 bytes apart.
    for (std::size_t at : kOperatorServiceManager) PutBcd(admi->image + at, c.messageManager);

    // The new default administration file, built beside the old one.
    if (files.defaultAdminFile.empty()) return "IDExceptpbxdlg_cpp6";  // text section: INCODE.OR.GLOBALS
    std::error_code ec;
    // The error code is not looked at: without the folder no temporary can be made, and that is
    // reported below.
    std::filesystem::create_directories(std::filesystem::path(files.defaultAdminFile).parent_path(), ec);
    platform::removeStaleTemporaries(files.defaultAdminFile);
    std::string temp;
    // Only the name is needed, as the copy opens the file by path. Lying beside the target keeps
    // both on one file system, which rename requires.
    if (const int fd = platform::makeTemporaryBeside(files.defaultAdminFile, temp); fd >= 0)
        ::close(fd);
    else
        temp.clear();
    if (temp.empty() || !CopyFile(files.perTypeFile, temp)) {
        if (!temp.empty()) ::unlink(temp.c_str());
        return "IDExceptpbxdlg_cpp6";  // text section: INCODE.OR.GLOBALS
    }
    // Holds the first error; the steps below run only while it is empty, so a later one cannot
    // replace the key.
    std::string failure;
    {
        CSystemDataFile admin;
        if (!admin.Open(temp)) {
            failure = "IDMsgpbxdlg_cpp1";
        } else {
            const int digit = TrunkDigit(c);
            if (digit >= 0) {
                std::vector<uint8_t> trunks(section::SectionSize(section::kTrunkGroups));
                // The loop below touches 64 records of 20 bytes, so a section shorter than 1280
                // bytes is refused.
                if (trunks.size() < kTrunkGroups * kTrunkGroupSize ||
                    !admin.ReadSection(section::kTrunkGroups, trunks.data())) {
                    failure = "IDExceptPbxTrunkGroups";
                } else {
                    for (int i = 0; i < kTrunkGroups; ++i) {
                        // Record 2 starts at byte 40, and its bytes 42 to 44 become 09 82 FF for
                        // the digit 9. The rest of each record stays as read.
                        uint8_t* record = trunks.data() + i * kTrunkGroupSize;
                        record[2] = static_cast<uint8_t>(digit);
                        record[3] = kDialT;
                        record[4] = kDialEnd;
                    }
                    if (!admin.WriteSection(section::kTrunkGroups, trunks.data())) failure = "IDExceptPbxTrunkGroups";
                }
            }
            if (failure.empty() && !admin.WriteSection(section::kAdministration, admi->image))
                failure = "IDMsgpbxdlg_cpp2";
            if (failure.empty() && !admin.WriteMailboxRecord(messageManager.data(), 0)) failure = "IDMsgpbxdlg_cpp3";
            // The close that follows is called even after an error, because it stands before the
            // test of failure; its own result counts only when nothing failed earlier.
            if (failure.empty() && !admin.WriteMailboxRecord(systemManager.data(), 1)) failure = "IDMsgpbxdlg_cpp4";
            // text section: INCODE.OR.GLOBALS
            if (!admin.Close() && failure.empty()) failure = "IDExceptpbxdlg_cpp6";
        }
    }
    // text section: INCODE.OR.GLOBALS
    if (failure.empty() && ::rename(temp.c_str(), files.defaultAdminFile.c_str()) != 0) failure = "IDExceptpbxdlg_cpp6";
    // Reached with the temporary still in place, also when the rename itself failed, so it is
    // removed here.
    if (!failure.empty()) {
        ::unlink(temp.c_str());
        return failure;
    }
    // The new administration file is already in place at this point; an error returned from here
    // concerns the values or the tree.
    return RememberSelection(c, tree, values, files.savedTreeFile);
}

}  // namespace radurad::pbx
