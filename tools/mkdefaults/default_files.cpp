#include "tools/mkdefaults/default_files.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include "console/document/raduraddoc.h"
#include "console/schema/default_parameters.h"
#include "console/document/imagefile.h"
#include "core/codec/admin.h"
#include "core/codec/encoderdecoder.h"
#include "core/codec/orvtables.h"
#include "core/codec/records.h"
#include "core/foundation/bcd.h"
#include "tools/unitsim/data/realistic_unit.h"
#include "platform/files.h"

namespace mkdefaults {

namespace {

using radurad::imagefile::SectionOffset;
using radurad::imagefile::SectionSize;
namespace section = radurad::imagefile;

constexpr int kLayout = 10;  // the administration table of this console: 8192 bytes

// Offsets in the administration table that the PBX choice writes.
constexpr std::size_t kOperatorServiceManager[] = {1693, 1724, 1755, 1786};
constexpr std::size_t kMailboxNumberLengthAt = 6770;
constexpr std::size_t kMessageManagerAt = 6771;
constexpr std::size_t kSystemManagerAt = 6774;

using Image = std::vector<uint8_t>;

void Put(Image& image, int id, const std::vector<uint8_t>& bytes) {
    const std::size_t size = SectionSize(id);
    std::memcpy(image.data() + SectionOffset(id), bytes.data(), std::min(size, bytes.size()));
}

uint8_t* MailboxRecord(Image& image, int index) {
    return image.data() + SectionOffset(section::kMailboxes) + index * section::kMailboxRecordSize;
}

void PutBcd(uint8_t* at, int number) {
    StringToBCD(at, std::to_string(number).c_str(), 3);
}

// The per-type default data of a unit model: a new unit's tables, the two
// manager mailboxes in records 0 and 1 and the template of new mailboxes in
// every other record. A unit model other than the new unit's own keeps the
// same values under its own product code, with its first PBX model in the
// PBX environment (family and sub-PBX code).
bool BuildPerTypeImage(int unitModel, Image& image, std::string& error) {
    const unitsim::RealisticUnit unit = unitsim::BuildRealisticUnit(kLayout);
    if (unit.tables.empty()) {
        error = "the codec refused the new unit's tables";
        return false;
    }
    image.assign(section::kFileSize, 0);
    uint8_t header[section::kHeaderSize];
    section::MakeHeader(header);
    std::memcpy(image.data(), header, sizeof header);

    const struct {
        int section;
        uint32_t table;
    } tables[] = {
        {section::kAdministration, unitsim::table::kAdmin},
        {section::kClassesOfService, unitsim::table::kClassesOfService},
        {section::kCustomServices, unitsim::table::kCustomServices},
        {section::kCallerIdRouting, unitsim::table::kCallerIdRouting},
        {section::kDidRouting, unitsim::table::kDidRouting},
        {section::kPinRouting, unitsim::table::kPinRouting},
        {section::kCallerNames, unitsim::table::kCallerNames},
        {section::kTrunkGroups, unitsim::table::kTrunkGroups},
        {section::kOutsideNumbers, unitsim::table::kOutsideNumbers},
    };
    for (const auto& t : tables) {
        const unitsim::Bytes* bytes = unit.find(t.table);
        if (!bytes || bytes->size() > SectionSize(t.section)) {
            error = "no table " + std::to_string(t.table) + " of the section's size";
            return false;
        }
        Put(image, t.section, *bytes);
    }

    // A new unit has no groups.
    unitsim::Bytes groups;
    if (!unitsim::BuildEmptyGroupTable(kLayout, true, groups)) return error = "mailbox groups", false;
    Put(image, section::kMailboxGroups, groups);
    if (!unitsim::BuildEmptyGroupTable(kLayout, false, groups)) return error = "extension groups", false;
    Put(image, section::kExtensionGroups, groups);

    const unitsim::Bytes messageManager =
        unitsim::NewUnitMailbox(kLayout, std::to_string(kMessageManagerMailbox), "Message", "Manager");
    const unitsim::Bytes systemManager =
        unitsim::NewUnitMailbox(kLayout, std::to_string(kSystemManagerMailbox), "System", "Manager");
    const unitsim::Bytes templateRecord = unitsim::NewUnitMailbox(kLayout, "", "", "");
    if (templateRecord.size() != section::kMailboxRecordSize) return error = "mailbox record size", false;
    std::memcpy(MailboxRecord(image, 0), messageManager.data(), section::kMailboxRecordSize);
    std::memcpy(MailboxRecord(image, 1), systemManager.data(), section::kMailboxRecordSize);
    for (int i = 2; i < section::kMailboxRecords; ++i)
        std::memcpy(MailboxRecord(image, i), templateRecord.data(), section::kMailboxRecordSize);

    uint8_t* admin = image.data() + SectionOffset(section::kAdministration);
    // The manager mailbox record names the two managers of records 0 and 1:
    // the PBX selection takes a unit model's mailbox settings from here.
    admin[kMailboxNumberLengthAt] = kMailboxNumberLength;
    PutBcd(admin + kMessageManagerAt, kMessageManagerMailbox);
    PutBcd(admin + kSystemManagerAt, kSystemManagerMailbox);
    const uint16_t code = ModelCodeOf(unitModel);
    admin[vpcodec::kAdmiModelCode] = static_cast<uint8_t>(code & 0xFF);
    admin[vpcodec::kAdmiModelCode + 1] = static_cast<uint8_t>(code >> 8);
    if (unitModel != kUnitType) {
        uint8_t* pbx = admin + vpcodec::AdmiLayoutFor(kLayout).pbx;
        COrvPbxIntegrationRelativeParams relation(static_cast<unsigned char>(unitModel));
        const unsigned char* pbxVector = relation.GetPBXVector();
        const unsigned char* subVector = relation.GetSubPBXVector();
        if (pbxVector && pbxVector[0] > 0) {
            for (const _PBX_TYPE_CELL& cell : g_PBXTypeTable)
                if (static_cast<int>(cell.id) == pbxVector[1]) pbx[0] = static_cast<uint8_t>(cell.family);
            pbx[1] = subVector && subVector[0] > 0 ? subVector[1] : 0xFF;
        }
    }
    return true;
}

// The default parameters tree holding the new unit's PBX default values, each
// checked against its row's limits.
bool FillDefaultTree(CDefaultParametersTree& tree, const std::vector<unitsim::PbxDefaultValue>& values,
                     std::string& error) {
    CParametersNode* row = tree.GetRootItem();
    for (std::size_t i = 0; i < values.size(); ++i, row = row ? row->GetNextSibling() : nullptr) {
        if (!row) return error = "the default tree has fewer rows than the values", false;
        CParameterDescriptor* d = row->GetParameterDescriptor();
        const unitsim::PbxDefaultValue& v = values[i];
        const bool set = v.choice >= 0 ? d->SetSelectedEnum(v.choice, true) : d->SetValue(v.text);
        if (!set) return error = "row " + std::to_string(i + 1) + " refuses its value", false;
        CParametersNode* minNode = row->GetFirstChild();
        CParametersNode* maxNode = minNode ? minNode->GetNextSibling() : nullptr;
        if (v.choice >= 0 || !minNode || !maxNode) continue;
        const int32_t low = minNode->GetParameterDescriptor()->GetValue().GetInt();
        const int32_t high = maxNode->GetParameterDescriptor()->GetValue().GetInt();
        // Number rows limit the value, text rows its length; an empty text passes.
        const bool number = (d->GetParameterType() & 0xFF) == 3;
        if (!number && v.text.empty()) continue;
        const long value = number ? std::stol(v.text) : static_cast<long>(v.text.size());
        if (value < low || value > high)
            return error = "row " + std::to_string(i + 1) + " value \"" + v.text + "\" outside its limits", false;
    }
    if (row) return error = "the default tree has more rows than the values", false;
    return true;
}

// What the PBX choice writes into the default administration file: the tree's
// values through the codec, the mailbox number length and the manager mailboxes.
bool ApplyChoice(Image& image, CDefaultParametersTree& tree, std::string& error) {
    auto admi = std::make_unique<_ADMIEX>();
    std::memset(admi.get(), 0, sizeof *admi);
    uint8_t* table = image.data() + SectionOffset(section::kAdministration);
    std::memcpy(admi->image, table, section::kAdminTableSize);
    admi->version = kLayout;
    CEncoderDecoder codec;
    if (codec.EncodeDefaultParameters(admi.get(), &tree) != 1)
        return error = "the codec refused the default tree", false;
    std::memcpy(table, admi->image, section::kAdminTableSize);

    table[kMailboxNumberLengthAt] = kMailboxNumberLength;
    PutBcd(table + kMessageManagerAt, kMessageManagerMailbox);
    PutBcd(table + kSystemManagerAt, kSystemManagerMailbox);
    for (std::size_t at : kOperatorServiceManager) PutBcd(table + at, kMessageManagerMailbox);
    PutBcd(MailboxRecord(image, 0), kMessageManagerMailbox);
    PutBcd(MailboxRecord(image, 1), kSystemManagerMailbox);
    return true;
}

// The new unit's values as the PBX template of column `column` holds them: the
// first PBX model keeps them unchanged (it is the shipped choice); the others
// wait longer for the dial tone and for the caller ID, in steps by column, so
// that every PBX model's defaults can be told apart.
constexpr std::size_t kDialToneWaitRow = 67;  // 0-based: row 68
constexpr std::size_t kCallerIdWaitRow = 81;  // 0-based: row 82

std::vector<unitsim::PbxDefaultValue> ColumnValues(std::size_t column) {
    std::vector<unitsim::PbxDefaultValue> values = unitsim::PbxDefaultValues();
    if (column == 0 || values.size() <= kCallerIdWaitRow) return values;
    const long step = static_cast<long>((column - 1) % 4) + 1;
    values[kDialToneWaitRow].text = std::to_string(std::stol(values[kDialToneWaitRow].text) + 500 * step);
    values[kCallerIdWaitRow].text = std::to_string(std::stol(values[kCallerIdWaitRow].text) + step);
    return values;
}

std::vector<uint8_t> ValuesFile() {
    // Integration mode, mailbox number length, message manager, PBX entry,
    // sub-PBX type, system manager, unit model.
    const int32_t slots[7] = {0, kMailboxNumberLength, kMessageManagerMailbox, 0, 0, kSystemManagerMailbox, kUnitType};
    std::vector<uint8_t> bytes;
    for (int32_t v : slots)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return bytes;
}

// One column of the PBX templates: a PBX model of the unit model.
struct Column {
    int32_t pbxType;
    int32_t subPbxCode;
    std::string name;  // the model name without the "QM-" in front
};

std::vector<Column> PbxColumns(int unitModel) {
    COrvPbxIntegrationRelativeParams relation(static_cast<unsigned char>(unitModel));
    const unsigned char* pbx = relation.GetPBXVector();
    const unsigned char* sub = relation.GetSubPBXVector();
    std::vector<Column> columns;
    for (int i = 1; pbx && i <= pbx[0]; ++i) {
        const char* name = GetPbxName(static_cast<PBX_TYPE>(pbx[i]));
        if (!name) continue;
        std::string shown = name;
        if (shown.rfind("QM-", 0) == 0) shown.erase(0, 3);
        columns.push_back({pbx[i], sub && i <= sub[0] ? sub[i] : 0xFF, shown});
    }
    return columns;
}

using Trees = std::vector<std::unique_ptr<CDefaultParametersTree>>;

// The text of a template cell: never empty, "=" stands for the empty text. The
// dial start mode takes the index of its entry, every other row its value.
std::string Cell(const CParametersNode* row) {
    const CParameterDescriptor* d = row->GetParameterDescriptor();
    std::string cell = d->GetID() == schema::DefaultRowId::kDialStartMode ? std::to_string(d->GetSelectedEnum())
                                                                          : std::string(d->GetValueAsString().str());
    return cell.empty() ? "=" : cell;
}

// One block of the PBX templates: a unit model with a column per PBX model,
// each column holding that model's tree.
struct Block {
    int unitModel;
    std::vector<Column> columns;
    Trees trees;
};

// The PBX templates file: the version line, then a block per unit model.
// Lines end in CR LF.
std::vector<uint8_t> TemplatesFile(const std::vector<Block>& blocks) {
    std::string out = "Version\t" + std::to_string(kTemplatesVersion) + "\r\n";
    for (const Block& block : blocks) {
        out += std::string(GetOrvName(static_cast<ORV_TYPE>(block.unitModel))) + "\r\n";
        std::string names, codes;
        for (const Column& c : block.columns) {
            names += (names.empty() ? "" : "\t") + c.name;
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(c.subPbxCode & 0xFF));
            codes += (codes.empty() ? "" : "\t") + std::string(hex);
        }
        out += names + "\r\n" + codes + "\r\n";
        std::vector<CParametersNode*> rows;
        for (const auto& tree : block.trees) rows.push_back(tree->GetRootItem());
        while (!rows.empty() && rows[0]) {
            out += rows[0]->GetName().str();
            for (CParametersNode*& row : rows) {
                out += "\t" + (row ? Cell(row) : std::string("="));
                if (row) row = row->GetNextSibling();
            }
            out += "\r\n";
        }
        out += "=\r\n";
    }
    return std::vector<uint8_t>(out.begin(), out.end());
}

void PutLE32(std::vector<uint8_t>& out, int32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
}

// The default rows file: a record per column of every block (unit model, PBX
// type, sub-PBX code, integration mode 0, the column's tree), then the
// terminator 0x0000FFFF.
bool DefaultRowsFile(const std::vector<Block>& blocks, std::vector<uint8_t>& out) {
    out.clear();
    for (const Block& block : blocks) {
        for (std::size_t i = 0; i < block.columns.size(); ++i) {
            CMemoryStream stream(true);
            if (!block.trees[i]->Save(stream.GetStream())) return false;
            const std::vector<uint8_t> saved = stream.GetContent();
            PutLE32(out, block.unitModel);
            PutLE32(out, block.columns[i].pbxType);
            PutLE32(out, block.columns[i].subPbxCode);
            PutLE32(out, 0);
            out.insert(out.end(), saved.begin(), saved.end());
        }
    }
    PutLE32(out, 0x0000FFFF);
    return true;
}

// The version of the templates the default rows file was built from, and the
// mark of current defaults.
std::vector<uint8_t> VersionFile() {
    return {static_cast<uint8_t>(kTemplatesVersion >> 8), static_cast<uint8_t>(kTemplatesVersion & 0xFF), 0x00, 0x6C};
}

}  // namespace

uint16_t ModelCodeOf(int unitModel) {
    static constexpr uint16_t kCodes[kUnitModels] = {3, 7, 5, 6, 4, 9, 11, 12, 10, 10, 10, 10, 13};
    return unitModel >= 0 && unitModel < kUnitModels ? kCodes[unitModel] : 0;
}

std::vector<DefaultFile> BuildDefaultFiles(std::string& error) {
    // A block of templates for every unit model with PBX models, the same
    // values in the same column positions.
    std::vector<Block> blocks;
    for (int unitModel = 0; unitModel < kUnitModels; ++unitModel) {
        Block block{unitModel, PbxColumns(unitModel), {}};
        if (block.columns.empty()) continue;
        for (std::size_t i = 0; i < block.columns.size(); ++i) {
            block.trees.push_back(std::make_unique<CDefaultParametersTree>());
            if (!FillDefaultTree(*block.trees.back(), ColumnValues(i), error)) return {};
        }
        blocks.push_back(std::move(block));
    }
    if (blocks.empty() || blocks.front().unitModel != kUnitType)
        return error = "the unit model has no PBX model", std::vector<DefaultFile>{};

    // One per-type file per file name: the unit models 8 to 11 share theirs.
    std::vector<DefaultFile> files;
    Image shipped;
    for (int unitModel = 0; unitModel < kUnitModels; ++unitModel) {
        const std::string name = radurad::CRaduradDoc::GetDefaultParametersFileName(unitModel);
        const std::string path = "AdmiDB200/" + name.substr(name.rfind('/') + 1);
        bool known = false;
        for (const DefaultFile& f : files) known = known || f.path == path;
        if (known) continue;
        Image perType;
        if (!BuildPerTypeImage(unitModel, perType, error)) return {};
        if (unitModel == kUnitType) shipped = perType;
        files.push_back({path, std::move(perType)});
    }

    CDefaultParametersTree& tree = *blocks.front().trees[0];
    Image admin = shipped;
    if (!ApplyChoice(admin, tree, error)) return {};
    CMemoryStream stream(true);
    if (!tree.Save(stream.GetStream())) {
        error = "the default tree cannot be saved";
        return {};
    }
    std::vector<uint8_t> rows;
    if (!DefaultRowsFile(blocks, rows)) {
        error = "the default rows cannot be built";
        return {};
    }
    files.push_back({"AdmiDB200/Defaults.bin", TemplatesFile(blocks)});
    files.push_back({"PBXDefaults/defaultadmi200.adm", std::move(admin)});
    files.push_back({"PBXDefaults/TreeDefaultsParameters200.tre", stream.GetContent()});
    files.push_back({"PBXDefaults/ORVValues.esq", ValuesFile()});
    files.push_back({"PBXDefaults/DefaultsParameters200.ini", std::move(rows)});
    files.push_back({"PBXDefaults/Version.bin", VersionFile()});
    return files;
}

bool WriteDefaultFiles(const std::string& folder, const std::vector<DefaultFile>& files, std::string& error) {
    namespace fs = std::filesystem;
    for (const DefaultFile& f : files) {
        const fs::path target = fs::path(folder) / f.path;
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        std::string temp;
        const int fd = platform::makeTemporaryBeside(target.string(), temp);  // mode 0600
        if (fd < 0) return error = "cannot create " + temp, false;
        std::size_t done = 0;
        while (done < f.bytes.size()) {
            const ssize_t n = ::write(fd, f.bytes.data() + done, f.bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        const bool ok = done == f.bytes.size() && ::fsync(fd) == 0;
        if (::close(fd) != 0 || !ok || ::rename(temp.c_str(), target.c_str()) != 0) {
            ::unlink(temp.c_str());
            return error = "cannot write " + target.string(), false;
        }
    }
    return true;
}

}  // namespace mkdefaults
