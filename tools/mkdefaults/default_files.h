// The default files the console ships beside its program: the default
// administration file of a new document, the saved default parameters tree,
// the remembered selection values, the default rows file with the version of
// the templates it was built from, and, below "AdmiDB200", the PBX templates
// file and the per-type default data file of the unit model. They are built from the defaults of a new unit that the
// unit simulator also serves (its administration table, classes of service, routing, caller-name and trunk-group tables
// and PBX default values), so a new document and a fresh simulated unit start alike.
//
// The enumeration texts in the saved tree come from the language engine that
// the parameter-tree library holds when the files are built.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkdefaults {

// The choices the shipped files record.
inline constexpr int kUnitType = 0;  // the unit model (the simulator's model code 3)
// The unit models with PBX templates and a per-type default data file.
inline constexpr int kUnitModels = 13;
inline constexpr int kMailboxNumberLength = 3;
inline constexpr int kMessageManagerMailbox = 998;
inline constexpr int kSystemManagerMailbox = 999;
// The version of the PBX templates file (2: a block for every unit model).
inline constexpr int kTemplatesVersion = 2;

// The product code that a unit of the model reports in the first two bytes of
// its administration table (the unit models 8 to 11 share one).
uint16_t ModelCodeOf(int unitModel);

struct DefaultFile {
    std::string path;  // relative to the program folder, '/' separated
    std::vector<uint8_t> bytes;
};

// Every shipped default file, in a fixed order. Empty when a part cannot be
// built (the codec refuses a value), with the reason in `error`.
std::vector<DefaultFile> BuildDefaultFiles(std::string& error);

// Writes the files below `folder` (creating their folders), each to a temporary
// name renamed into place, mode 0600 (the images hold the unit's passwords).
bool WriteDefaultFiles(const std::string& folder, const std::vector<DefaultFile>& files, std::string& error);

}  // namespace mkdefaults
