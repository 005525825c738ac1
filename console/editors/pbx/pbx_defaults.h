// The PBX defaults: the default rows file (one record per PBX template, each
// with a full default parameters tree), the per-type default data files of the
// unit models, and applying a confirmed PBX choice: the default administration
// file, the remembered values and the saved tree.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/schema/default_parameters.h"

class CParametersTree;

namespace radurad {
class CValuesFile;
}

namespace radurad::pbx {

// File names below the data folder ("PBXDefaults/...").
inline constexpr const char* kDefaultRowsFile = "PBXDefaults/DefaultsParameters200.ini";
inline constexpr const char* kSavedTreeFile = "PBXDefaults/TreeDefaultsParameters200.tre";

// The file name of the per-type default data file of a unit model (0 to 12),
// and its path below the program's "AdmiDB200" folder. Empty for another model.
std::string PerTypeDataFileName(int unitModel);
std::string PerTypeDataFilePath(int unitModel);

// One record of the default rows file.
struct DefaultRowsRecord {
    int32_t unitModel = 0;
    int32_t pbxType = 0;
    int32_t subPbxType = 0;
    int32_t integrationMode = 0;
    std::unique_ptr<CDefaultParametersTree> tree;
};

// Reads every record of a default rows file up to its terminator. False with
// the key of the error: "IDMsgpbxdlg_cpp7" when the file cannot be read,
// "IDExceptpbxdlg_cpp11" when a record is cut short or its tree does not load.
bool ReadDefaultRows(const std::string& path, std::vector<DefaultRowsRecord>& out, std::string& errorKey);

// Loads the saved tree file into a tree; false when it cannot be read or loaded.
bool LoadSavedTree(const std::string& path, CParametersTree& tree);

// A confirmed choice of the PBX selection dialog.
struct PbxChoice {
    int unitModel = 0;         // ORV_TYPE code, also the unit-model list position
    int pbxEntry = 0;          // position in the unit model's PBX list
    int integrationEntry = 0;  // position in the integration-mode list (always 0)
    int pbxType = 0;           // PBX_TYPE code of the chosen template
    int subPbxType = 0;        // the template's sub-PBX code
    int integrationMode = 0;   // row of the integration-mode table
    int mailboxNumberLength = 3;
    int systemManager = 999;
    int messageManager = 998;
};

// Where ApplyPbxDefaults reads and writes; empty paths stand for the console's
// own files.
struct PbxFiles {
    std::string perTypeFile;       // the unit model's per-type default data file
    std::string defaultAdminFile;  // "PBXDefaults/defaultadmi200.adm"
    std::string savedTreeFile;     // "PBXDefaults/TreeDefaultsParameters200.tre"
};
PbxFiles DefaultPbxFiles(int unitModel);

// Writes the default administration file for the choice: a copy of the
// per-type default data file whose administration table holds the tree's
// values, the PBX environment and the manager mailboxes, and whose first two
// mailbox records carry the manager numbers (for unit models 4 and 8 to 11
// the trunk groups' dial strings follow the PBX). The copy is built under a
// temporary name and renamed into place, so a failure leaves the old file.
// Then remembers the choice in `values` and saves the tree. Returns the key
// of the first failure, which ends the operation; empty on success.
std::string ApplyPbxDefaults(const PbxChoice& choice, CParametersTree& tree, CValuesFile& values,
                             const PbxFiles& files);

}  // namespace radurad::pbx
