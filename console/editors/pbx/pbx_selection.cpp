#include "console/editors/pbx/pbx_selection.h"

#include "console/editors/pbx/defaults_rows.h"
#include "console/schema/validate_params.h"
#include <algorithm>
#include "core/foundation/vmexception.h"

#include <charconv>

#include "console/editors/pbx/values_file.h"
#include "console/shell/paths.h"
#include "console/shell/shell_text.h"
#include "console/text/text_format.h"
#include "core/codec/orvtables.h"
#include "outside/templates/memstream.h"
#include "platform/files.h"

namespace radurad::pbx {

namespace {

constexpr int kMinLength = 2;
constexpr int kMaxLength = 5;

// A whole number written with digits only, parsed without the locale.
bool ParseNumber(const std::string& text, long& value) {
    if (text.empty() || text.size() > 9) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

bool CopyTree(const CParametersTree& from, CParametersTree& to) {
    CMemoryStream stream(true);
    if (!const_cast<CParametersTree&>(from).Save(stream.GetStream())) return false;
    stream.SeekToBegin();
    try {
        return to.Load(stream.GetStream());
    } catch (...) {
        return false;
    }
}

std::string RangeText(long low, long high) {
    return text::FormatTranslatedText("IDMsgPbxNumberRange", {static_cast<int>(low), static_cast<int>(high)});
}

}  // namespace

PbxSelection::PbxSelection(CValuesFile& values, Paths paths)
    : m_values(values), m_paths(std::move(paths)), m_tree(std::make_unique<CDefaultParametersTree>()) {
    if (m_paths.defaultRowsFile.empty()) {
        m_paths.defaultRowsFile = GetDataFilePath(kDefaultRowsFile);
        if (m_paths.templatesFile.empty()) m_paths.templatesFile = GetProgramFilePath(kTemplatesFile);
        if (m_paths.workingRowsFile.empty()) m_paths.workingRowsFile = GetDataFilePath(kWorkingRowsFile);
    }
    const PbxFiles own = DefaultPbxFiles(0);
    if (m_paths.files.defaultAdminFile.empty()) m_paths.files.defaultAdminFile = own.defaultAdminFile;
    if (m_paths.files.savedTreeFile.empty()) m_paths.files.savedTreeFile = own.savedTreeFile;
}

PbxSelection::~PbxSelection() {
    if (!m_paths.workingRowsFile.empty() && platform::fileExists(m_paths.workingRowsFile))
        platform::removeFile(m_paths.workingRowsFile);
}

std::optional<std::string> PbxSelection::CheckDefaultValue(const CParametersNode* node, std::string& text, long minimum,
                                                           long maximum, long units) {
    // Only these rows have a Units child; the others' third child is none.
    static constexpr int32_t kStepped[] = {519, 559, 561, 2986, 3086, 3087, 3088, 3089, 3090, 3091};
    const CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    const int32_t id = d ? d->GetID() : 0;
    const bool stepped = std::find(std::begin(kStepped), std::end(kStepped), id) != std::end(kStepped);
    if (schema::ValidateResult r =
            GetValidateParams().ValidateWithRange(node, text, minimum, maximum, stepped ? units : 0))
        return r->text;
    return std::nullopt;
}

std::string PbxSelection::Open() {
    m_values.Load();
    // After a change of the templates the rows file is built again; the
    // dialog then reads a working copy of it.
    if (g_DefaultsChanged && !m_paths.templatesFile.empty()) {
        try {
            CreateDefaultsParametersFile(m_paths.templatesFile, m_paths.defaultRowsFile);
        } catch (const VMException& e) {
            return e.what();
        }
    }
    std::string rows = m_paths.defaultRowsFile;
    if (!m_paths.workingRowsFile.empty()) {
        std::vector<uint8_t> bytes;
        if (platform::readFile(m_paths.defaultRowsFile, bytes, 64u << 20) &&
            platform::writeFileAtomic(m_paths.workingRowsFile, bytes, 0600))
            rows = m_paths.workingRowsFile;
    }
    std::string key;
    if (!ReadDefaultRows(rows, m_records, key)) return T(key);

    const bool confirmed = platform::fileExists(m_paths.files.defaultAdminFile);
    const int model = m_values.Get(CValuesFile::kUnitModel);
    m_unitModel = model >= 0 && model < kOrvTypeCount ? model : 0;
    const int entry = m_values.Get(CValuesFile::kPbxEntry);
    m_pbxEntry = entry >= 0 && entry < static_cast<int>(RecordsOfModel().size()) ? entry : 0;
    if (confirmed) {
        const int length = m_values.Get(CValuesFile::kMailboxNumberLength);
        if (length >= kMinLength && length <= kMaxLength) {
            m_mailboxNumberLength = length;
            m_systemManager = m_values.Get(CValuesFile::kSystemManager);
            m_messageManager = m_values.Get(CValuesFile::kMessageManager);
        }
        // The defaults as last confirmed, when they can be read.
        if (Record(m_pbxEntry) && LoadSavedTree(m_paths.files.savedTreeFile, *m_tree)) {
            m_subPbxType = Record(m_pbxEntry)->subPbxType;
            m_tree->TranslateTree();
            return {};
        }
    }
    return LoadTemplate();
}

std::vector<std::string> PbxSelection::UnitModelNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < kOrvTypeCount; ++i) {
        const char* name = GetOrvName(static_cast<ORV_TYPE>(i));
        names.emplace_back(name ? name : "");
    }
    return names;
}

std::vector<std::string> PbxSelection::PbxNames() const {
    std::vector<std::string> names;
    for (const DefaultRowsRecord* r : RecordsOfModel()) {
        const char* name = GetPbxName(static_cast<PBX_TYPE>(r->pbxType));
        names.emplace_back(name ? name : std::to_string(r->pbxType));
    }
    return names;
}

std::vector<std::string> PbxSelection::IntegrationModeNames() const {
    return {GetIntegrationModeRowName(0).str()};
}

int PbxSelection::PbxType() const {
    const DefaultRowsRecord* r = Record(m_pbxEntry);
    return r ? r->pbxType : -1;
}

std::string PbxSelection::SelectUnitModel(int unitModel) {
    if (unitModel < 0 || unitModel >= kOrvTypeCount) return {};
    m_unitModel = unitModel;
    m_pbxEntry = 0;
    return LoadTemplate();
}

std::string PbxSelection::SelectPbx(int entry) {
    if (entry < 0 || entry >= static_cast<int>(RecordsOfModel().size())) return {};
    m_pbxEntry = entry;
    return LoadTemplate();
}

std::vector<const DefaultRowsRecord*> PbxSelection::RecordsOfModel() const {
    std::vector<const DefaultRowsRecord*> out;
    for (const DefaultRowsRecord& r : m_records)
        if (r.unitModel == m_unitModel && r.integrationMode == 0) out.push_back(&r);
    return out;
}

const DefaultRowsRecord* PbxSelection::Record(int entry) const {
    const auto records = RecordsOfModel();
    return entry >= 0 && entry < static_cast<int>(records.size()) ? records[entry] : nullptr;
}

std::string PbxSelection::LoadTemplate() {
    const DefaultRowsRecord* r = Record(m_pbxEntry);
    if (!r) return T("IDMsgPbxNoTemplate");
    if (!CopyTree(*r->tree, *m_tree)) return T("IDExceptpbxdlg_cpp11");
    m_subPbxType = r->subPbxType;
    m_tree->TranslateTree();
    return {};
}

PbxSelection::CheckResult PbxSelection::CheckEntries(const std::string& length, const std::string& systemManager,
                                                     const std::string& messageManager) {
    long n = 0;
    if (!ParseNumber(length, n) || n < kMinLength || n > kMaxLength)
        return {Field::MailboxNumberLength, RangeText(kMinLength, kMaxLength)};
    long low = 1;
    for (long i = 1; i < n; ++i) low *= 10;
    const long high = low * 10 - 1;
    long value = 0;
    if (!ParseNumber(systemManager, value) || value < low || value > high)
        return {Field::SystemManager, RangeText(low, high)};
    if (!ParseNumber(messageManager, value) || value < low || value > high)
        return {Field::MessageManager, RangeText(low, high)};
    if (static_cast<long>(systemManager.size()) != n)
        return {Field::SystemManager, text::FormatTranslatedText("IDNewMessagePBXDlg00", {static_cast<int>(n)})};
    if (static_cast<long>(messageManager.size()) != n)
        return {Field::MessageManager, text::FormatTranslatedText("IDNewMessagePBXDlg01", {static_cast<int>(n)})};
    if (systemManager == messageManager) return {Field::MessageManager, T("IDNewMessagePBXDlg02")};
    return {};
}

PbxSelection::CheckResult PbxSelection::Confirm(const std::string& length, const std::string& systemManager,
                                                const std::string& messageManager) {
    CheckResult check = CheckEntries(length, systemManager, messageManager);
    if (!check.text.empty()) return check;
    const DefaultRowsRecord* r = Record(m_pbxEntry);
    if (!r) return {Field::None, T("IDMsgPbxNoTemplate")};

    PbxChoice choice;
    choice.unitModel = m_unitModel;
    choice.pbxEntry = m_pbxEntry;
    choice.integrationEntry = 0;
    choice.pbxType = r->pbxType;
    choice.subPbxType = m_subPbxType;
    choice.integrationMode = r->integrationMode;
    choice.mailboxNumberLength = std::stoi(length);
    choice.systemManager = std::stoi(systemManager);
    choice.messageManager = std::stoi(messageManager);

    PbxFiles files = m_paths.files;
    if (files.perTypeFile.empty()) files.perTypeFile = PerTypeDataFilePath(m_unitModel);
    const std::string key = ApplyPbxDefaults(choice, *m_tree, m_values, files);
    if (!key.empty()) return {Field::None, T(key)};
    m_mailboxNumberLength = choice.mailboxNumberLength;
    m_systemManager = choice.systemManager;
    m_messageManager = choice.messageManager;
    return {};
}

}  // namespace radurad::pbx
