// The first start of an installation and the start on data of an older
// version: the remembered selection values move to the current numbering of
// system and PBX types, and on the very first start two repairs of the
// default files run (the country byte of the default administration table
// and the operator-service numbers of system type 5).
//
// The start-up writes the data version after every start, so the migration
// runs once; when the version cannot be written the saved migration is put
// back, so the next start migrates from the old numbers, never twice. The
// values file is replaced through a temporary file, so a failed write leaves
// the old file whole.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace radurad {

// The seven remembered selection values ("PBXDefaults/ORVValues.esq" in the
// data folder, seven little-endian 32-bit words). Slot 3 is the PBX type,
// slot 6 the voice-system type.
constexpr int kValueSlotCount = 7;
constexpr int kValueSlotPbx = 3;
constexpr int kValueSlotSystemType = 6;
using ValueSlots = std::array<int32_t, kValueSlotCount>;

std::string ValuesFilePath();
// Every slot 0 when the file is missing; a shorter file than 28 bytes gives
// the leading bytes it has, the rest 0.
ValueSlots LoadValueSlots();
// Written to a temporary name and renamed into place (mode 0600).
bool SaveValueSlots(const ValueSlots& slots);

// Moves the system and PBX types of a values file written by the data
// version startVersion (-1: no version file) to the current numbering.
// True when a slot changed.
bool MigrateValueSlots(ValueSlots& slots, int32_t startVersion);

// The default files of the first-start repairs lie in the data folder's
// "PBXDefaults" and "AdmiDB200" folders.
std::string FirstStartDefaultAdminPath();
std::string FirstStartCountryFilePath(int systemType);  // "" for a type without a file
std::string FirstStartDefaultTreePath();

// Offsets of the four operator-service records (day, night, lunch, break)
// in the administration table; their first 4 bytes hold the number in BCD.
inline constexpr uint32_t kOperatorServiceOffsets[4] = {1681, 1712, 1743, 1774};
inline constexpr uint32_t kCountryByteOffset = 1806;

// What the first start needs of the rest of the console.
class FirstStartUi {
public:
    virtual ~FirstStartUi() = default;
    virtual int MessageBox(const std::string& text, uint32_t type) = 0;
    // True when the PBX defaults were reset because their version changed.
    virtual bool CheckDefaultsVersion() { return false; }
    // The PBX and system-type choice after the defaults were reset.
    virtual void RunPbxDialog() {}
    virtual void RebuildDefaultsParametersFile() {}
};

// The PBX defaults steps of the start-up. The PBX defaults belong to an editor
// area that the shell does not link: the program's set-up fills them in.
struct FirstStartDefaults {
    // The defaults version check with the start-up's data version and
    // migration flag; true when it reset the defaults. Failures throw.
    std::function<bool(int32_t oldDataVersion, bool upgradePending)> checkVersion;
    // The PBX and system-type selection after a reset; its own failures are
    // shown and end the dialog.
    std::function<void()> runPbxDialog;
    // Rebuilds the default rows file from the templates. Failures throw.
    std::function<void()> rebuildRows;
};
void SetFirstStartDefaults(FirstStartDefaults defaults);
const FirstStartDefaults& GetFirstStartDefaults();

// The profile value "FirstStart" in section "Settings" (missing counts as 1).
bool IsFirstStartPending();
bool WriteFirstStartDone();

enum class FirstStartOutcome {
    Done,         // the data version may be recorded
    NotMigrated,  // the values file could not be saved: keep the old version
};
struct FirstStartResult {
    FirstStartOutcome outcome = FirstStartOutcome::Done;
    // The values before a migration that was saved: put back when the data
    // version cannot be recorded, so the next start migrates from them again.
    std::optional<ValueSlots> previous;
};

// The start-up step: the PBX choice after a defaults reset, else the
// repairs and the values-file migration; then "FirstStart" = 0.
FirstStartResult RunFirstStart(FirstStartUi& ui, int32_t startVersion, bool migration);
// Puts the values of before the migration back; true when there was none.
bool UndoValuesMigration(const FirstStartResult& result);

// The two first-start repairs (each does nothing after the first start).
void UpdateDefaultAdminFromCountryData(FirstStartUi& ui);
void SetDefaultOperatorServiceNumbers(FirstStartUi& ui);

}  // namespace radurad
