/*
 * Prepares the default files and the remembered selection values when the console starts for the
 * first time or on data of an older version. RunFirstStart steers it: freshly reset defaults lead
 * to the selection dialog; otherwise the two repairs run and, on a migration, the values file is
 * renumbered. The repairs patch the default administration table in memory and write it back,
 * reporting trouble through FirstStartUi. The registry value "FirstStart" gates both and is
 * cleared at the end, while the values from before a saved migration travel in the result for
 * UndoValuesMigration.
 */
#include "console/shell/first_start.h"

#include "console/document/raduraddoc.h"
#include "console/schema/default_parameters.h"
#include "console/document/imagefile.h"
#include "console/common/messages.h"
#include "console/document/paths.h"
#include "console/common/registry_profile.h"
#include "console/common/shell_text.h"

#include "core/foundation/bcd.h"
#include "outside/templates/memstream.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/registry.h"

#include <filesystem>
#include <span>
#include <vector>

namespace radurad {

namespace {

constexpr size_t kValuesFileSize = 4 * kValueSlotCount;

std::string settingsKeyPath() {
    return std::string("Software\\") + kAppRegistryRoot + "\\" + kAppName + "\\Settings";
}

bool fileExists(const std::string& path) {
    // The error_code form reports failure without throwing: a path that cannot be examined, or an
    // empty one, counts as missing.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Opens a system data image file and reads its administration table; shows
// the message of the step that failed.
bool readAdminTable(FirstStartUi& ui, CSystemDataFile& file, const std::string& path, std::vector<uint8_t>& table,
                    const char* openFailedKey) {
    if (!file.Open(path)) {
        ui.MessageBox(T(openFailedKey), mb::kOk);
        return false;
    }
    // Sized before the read, because ReadAdministrationTable gets a bare pointer and no length.
    // The file stays open afterwards, so the caller can write the section back through it.
    table.assign(imagefile::kAdminTableSize, 0);
    if (!file.ReadAdministrationTable(table.data())) {
        ui.MessageBox(TS("INCODE.OR.CONSOLE", "IDExceptpbxdlg_cpp3"), mb::kOk);
        return false;
    }
    return true;
}

// The country file of a system type must exist, open and give its table.
bool readCountryTable(FirstStartUi& ui, CSystemDataFile& file, const std::string& path, std::vector<uint8_t>& table) {
    if (!fileExists(path)) {
        ui.MessageBox(T("IDExceptpbxdlg_cpp21"), mb::kOk);
        return false;
    }
    return readAdminTable(ui, file, path, table, "IDExceptpbxdlg_cpp22");
}

void repairDefaultTree(FirstStartUi& ui) {
    const std::string path = FirstStartDefaultTreePath();
    // The tree file is optional: without one there is nothing to repair and no message.
    if (!fileExists(path)) return;
    CDefaultParametersTree tree;
    {
        CMemoryStream in(true);
        if (!in.LoadFromFile(path)) {
            ui.MessageBox(T("IDExceptpbxdlg_cpp8"), mb::kOk);
            return;
        }
        in.SeekToBegin();
        if (!tree.Serialize(in.GetStream(), false)) {
            ui.MessageBox(T("IDExceptpbxdlg_cpp8"), mb::kOk);
            return;
        }
    }
    for (const char* id :
         {"IDOperatorServDay1", "IDOperatorServNight1", "IDOperatorServLunch1", "IDOperatorServBreak1"}) {
        CParameterDescriptor* d = tree.GetParameterDescriptorByID(id);
        // Only a value of exactly "0" gives way to "9"; other numbers stay, and an id the tree
        // does not have is passed over.
        if (d && std::string(d->GetValueAsString(true).c_str()) == "0") d->SetValue("9");
    }
    CMemoryStream out(true);
    if (!tree.Serialize(out.GetStream(), true) || !out.SaveToFile(path))
        ui.MessageBox(TS("INCODE.OR.CONSOLE", "IDExceptpbxdlg_cpp6"), mb::kOk);
}

}  // namespace

std::string ValuesFilePath() {
    return GetDataFilePath("PBXDefaults/ORVValues.esq");
}

ValueSlots LoadValueSlots() {
    ValueSlots slots{};
    std::vector<uint8_t> bytes;
    if (!platform::readFile(ValuesFilePath(), bytes, 4096)) return slots;
    // A shorter file gives the leading bytes it has; the rest stays 0.
    bytes.resize(kValuesFileSize, 0);
    for (int i = 0; i < kValueSlotCount; ++i) {
        const uint8_t* p = bytes.data() + 4 * i;
        // Low byte first, whatever the machine's own order: 0C 00 00 00 gives 12 and FF FF FF FF
        // gives -1. The bytes are widened to unsigned first, since shifting a high byte by 24 as
        // an int could reach the sign bit.
        slots[static_cast<size_t>(i)] =
            static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                 static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    }
    return slots;
}

bool SaveValueSlots(const ValueSlots& slots) {
    std::vector<uint8_t> bytes;
    // The mirror of LoadValueSlots: 258 is written as 02 01 00 00. Shifting the unsigned value
    // lets negative numbers come back unchanged.
    for (int32_t v : slots)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    const std::string path = ValuesFilePath();
    // The folder may not exist before the first save, and the write needs it.
    platform::makeDirs(std::filesystem::path(path).parent_path().string());
    return platform::writeFileAtomic(path, std::span<const uint8_t>(bytes), 0600);
}

// Must run once per file: with system type 5 and no version, a second pass would move PBX type 1
// from 2 on to 3.
bool MigrateValueSlots(ValueSlots& slots, int32_t startVersion) {
    const ValueSlots before = slots;
    // References into the array, so the changes below show in the comparison with before at the
    // end.
    int32_t& type = slots[kValueSlotSystemType];
    int32_t& pbx = slots[kValueSlotPbx];
    if (startVersion == -1) {
        // PBX types of system type 5 were renumbered; types above 8 moved down by one.
        if (type == 5) {
            // The two cases must exclude each other; as separate tests they would turn a 1 into 2
            // and at once into 3.
            if (pbx == 1)
                pbx = 2;
            else if (pbx == 2)
                pbx = 3;
        }
        // Has to come before the step for type 9. An unversioned 10 becomes 9 here and 12 below,
        // while a 9 becomes 8 and stays there; in the other order a 9 would end as 11.
        if (type > 8) --type;
    }
    // Includes -1, so data without a version file passes through this step as well.
    if (startVersion <= 108 && type == 9) type = 12;
    return slots != before;
}

std::string FirstStartDefaultAdminPath() {
    return GetDataFilePath("PBXDefaults/defaultadmi200.adm");
}

std::string FirstStartCountryFilePath(int systemType) {
    switch (systemType) {
        case 0:
            return GetDataFilePath("AdmiDB200/ORV200UK Default Parameters Data.bkp");
        case 1:
            return GetDataFilePath("AdmiDB200/ORV200NE Default Parameters Data.bkp");
        case 5:
            return GetDataFilePath("AdmiDB200/ORV200BX Default Parameters Data.bkp");
        default:
            return {};
    }
}

std::string FirstStartDefaultTreePath() {
    return GetDataFilePath("PBXDefaults/TreeDefaultsParameters200.tre");
}

bool IsFirstStartPending() {
    platform::RegKey key;
    // A settings key that cannot be opened counts as a first start, the same as a missing value.
    if (platform::RegKey::open(platform::RegRoot::CurrentUser, settingsKeyPath(), key) != platform::RegResult::Ok)
        return true;
    return key.getDwordOr("FirstStart", 1) != 0;
}

bool WriteFirstStartDone() {
    platform::RegKey key;
    return platform::RegKey::open(platform::RegRoot::CurrentUser, settingsKeyPath(), key, true) ==
               platform::RegResult::Ok &&
           key.setDword("FirstStart", 0) == platform::RegResult::Ok;
}

// Serves system types 0 and 1; type 5 belongs to SetDefaultOperatorServiceNumbers. One byte is
// taken over from the country table, and the country file itself is not written.
void UpdateDefaultAdminFromCountryData(FirstStartUi& ui) {
    const std::string adminPath = FirstStartDefaultAdminPath();
    if (!IsFirstStartPending() || !fileExists(adminPath)) return;
    CSystemDataFile admin;
    std::vector<uint8_t> table;
    if (!readAdminTable(ui, admin, adminPath, table, "IDMsgpbxdlg_cpp5")) return;
    const int type = CRaduradDoc::GetSystemTypeFromAdmin(table.data());
    if (type != 0 && type != 1) return;
    CSystemDataFile country;
    std::vector<uint8_t> countryTable;
    if (!readCountryTable(ui, country, FirstStartCountryFilePath(type), countryTable)) return;
    table[kCountryByteOffset] = countryTable[kCountryByteOffset];
    // The section is written from the whole table, so table must still hold everything read above,
    // not just the changed byte.
    if (!admin.WriteSection(imagefile::kAdministration, table.data()))
        ui.MessageBox(T("IDExceptpbxdlg_cpp24"), mb::kOk);
}

void SetDefaultOperatorServiceNumbers(FirstStartUi& ui) {
    const std::string adminPath = FirstStartDefaultAdminPath();
    if (!IsFirstStartPending() || !fileExists(adminPath)) return;
    {
        CSystemDataFile admin;
        std::vector<uint8_t> table;
        if (!readAdminTable(ui, admin, adminPath, table, "IDMsgpbxdlg_cpp5")) return;
        // Another system type ends the whole function, so the default tree is left alone too. A
        // failed write further down shows its message but does not stop the tree repair.
        if (CRaduradDoc::GetSystemTypeFromAdmin(table.data()) != 5) return;
        CSystemDataFile country;
        std::vector<uint8_t> countryTable;
        if (!readCountryTable(ui, country, FirstStartCountryFilePath(5), countryTable)) return;
        for (uint32_t offset : kOperatorServiceOffsets) {
            unsigned char* number = table.data() + offset;
            // The records start 31 bytes apart, and just the first 4 bytes of each are touched. A
            // BCD number of 0 becomes 9; a number already set stays.
            if (BCDToLong(number, 4) == 0) StringToBCD(number, "9", 4);
        }
        if (!admin.WriteSection(imagefile::kAdministration, table.data()))
            ui.MessageBox(T("IDExceptpbxdlg_cpp24"), mb::kOk);
    }
    repairDefaultTree(ui);
}

namespace {
FirstStartDefaults& firstStartDefaults() {
    // Built on first use, so set-up code may fill it in even during static initialisation.
    static FirstStartDefaults d;
    return d;
}
}  // namespace

void SetFirstStartDefaults(FirstStartDefaults defaults) {
    firstStartDefaults() = std::move(defaults);
}

const FirstStartDefaults& GetFirstStartDefaults() {
    return firstStartDefaults();
}

FirstStartResult RunFirstStart(FirstStartUi& ui, int32_t startVersion, bool migration) {
    FirstStartResult result;
    // True means the defaults were just reset, so the choice is made anew and the repairs and the
    // migration are skipped.
    if (ui.CheckDefaultsVersion()) {
        ui.RunPbxDialog();
    } else {
        if (migration) ui.RebuildDefaultsParametersFile();
        UpdateDefaultAdminFromCountryData(ui);
        SetDefaultOperatorServiceNumbers(ui);
        if (migration) {
            // Kept unchanged while slots is renumbered in place. It goes into the result only
            // after the new values were saved, so an undo never writes when nothing was replaced.
            const ValueSlots before = LoadValueSlots();
            ValueSlots slots = before;
            // Only a file that exists is migrated: a missing one has nothing to move.
            if (fileExists(ValuesFilePath()) && MigrateValueSlots(slots, startVersion)) {
                if (SaveValueSlots(slots))
                    result.previous = before;
                else
                    result.outcome = FirstStartOutcome::NotMigrated;
            }
        }
    }
    // Comes last because both repairs return at once when "FirstStart" is 0; written earlier, it
    // would switch them off on the very first start.
    WriteFirstStartDone();
    return result;
}

bool UndoValuesMigration(const FirstStartResult& result) {
    return !result.previous || SaveValueSlots(*result.previous);
}

}  // namespace radurad
