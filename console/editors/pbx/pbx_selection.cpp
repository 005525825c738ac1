/*
 * Carries a PBX choice from opening to confirmation. Open restores the last confirmed choice or
 * leaves nothing selected, SelectUnitModel and SelectPbx load the matching template, and Confirm
 * checks the typed entries and passes them with the edited tree to ApplyPbxDefaults. Open has to
 * run first, because it loads the remembered values that later selections are compared with.
 * Templates come from a working copy of the default rows file, made on first need and removed by
 * the destructor. The saved tree file plays two parts: it holds the confirmed defaults, and its
 * presence helps tell that a choice was confirmed.
 */
#include "console/editors/pbx/pbx_selection.h"

#include "console/controls/models/text_ops.h"
#include "console/editors/pbx/defaults_rows.h"
#include "console/schema/validate_params.h"
#include <algorithm>
#include "core/foundation/vmexception.h"

#include <QString>

#include <charconv>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "console/editors/pbx/values_file.h"
#include "console/document/imagefile.h"
#include "console/document/paths.h"
#include "console/common/shell_text.h"
#include "console/text/text_format.h"
#include "core/codec/orvtables.h"
#include "core/foundation/bcd.h"
#include "outside/templates/memstream.h"
#include "platform/files.h"

namespace radurad::pbx {

namespace {

// The bounds of the mailbox number length in digits, shared by the shown text, the check while
// typing and the check on confirming.
constexpr int kMinLength = 2;
constexpr int kMaxLength = 5;
// The manager mailbox record of the administration table.
constexpr size_t kLengthAt = 6770;
// Each manager number takes three BCD bytes, so the fields follow the length byte at 6770 without
// a gap: message manager at 6771 to 6773, system manager at 6774 to 6776.
constexpr size_t kSelectionMessageManagerAt = 6771;
constexpr size_t kSelectionSystemManagerAt = 6774;

// A whole number written with digits only, parsed without the locale.
bool ParseNumber(const std::string& text, long& value) {
    // At most nine digits, so the largest value, 999999999, fits a 32-bit long and the later casts
    // to int.
    if (text.empty() || text.size() > 9) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes a leading minus, so "-5" passes the first two tests and only the digit scan
    // refuses it; "12a" already fails because parsing stops before the end. The value may have
    // been changed even when the result is false.
    return ec == std::errc() && end == text.data() + text.size() &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

// Copies a tree by saving it to memory and loading it back from the start of the stream. An
// exception while loading counts as a failed copy, after which the caller must not rely on the
// target's content.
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

// The translated range refusal of a number typed outside low..high (low is at
// least 1), compared as unsigned numbers; a text that is no number is refused
// the same way. Empty when the number is within the range.
std::string CheckRange(const std::string& text, long low, long high) {
    long value = 0;
    // Text that does not parse becomes 0, which lies below every permitted low bound: with 2 to 5,
    // "abc" is compared as 0 and refused.
    const unsigned typed = ParseNumber(text, value) ? static_cast<unsigned>(value) : 0u;
    controls::DataExchange dx;
    controls::DDV_TranslatedMinMaxUInt(dx, typed, static_cast<unsigned>(low), static_cast<unsigned>(high));
    return dx.failed ? dx.message : std::string();
}

}  // namespace

PbxSelection::PbxSelection(CValuesFile& values, Paths paths)
    : m_values(values),
      m_paths(std::move(paths)),
      m_tree(std::make_unique<CDefaultParametersTree>()),
      m_viewTree(std::make_unique<CDefaultParametersViewTree>()) {
    // The templates file and the working copy get their own paths only together with the console's
    // rows file. A caller that names just its own rows file gets no rebuild in Open, and that file
    // is read directly.
    if (m_paths.defaultRowsFile.empty()) {
        m_paths.defaultRowsFile = GetDataFilePath(kDefaultRowsFile);
        if (m_paths.templatesFile.empty()) m_paths.templatesFile = GetProgramFilePath(kTemplatesFile);
        if (m_paths.workingRowsFile.empty()) m_paths.workingRowsFile = GetDataFilePath(kWorkingRowsFile);
    }
    // The per-type path for model 0 is not taken over. It stays empty, so that PerTypeFile and
    // Confirm derive it from the model selected at that moment.
    const PbxFiles own = DefaultPbxFiles(0);
    if (m_paths.files.defaultAdminFile.empty()) m_paths.files.defaultAdminFile = own.defaultAdminFile;
    if (m_paths.files.savedTreeFile.empty()) m_paths.files.savedTreeFile = own.savedTreeFile;
}

PbxSelection::~PbxSelection() {
    // Without this removal the next selection would go on reading the old copy, since
    // EnsureWorkingCopy accepts one that exists. An empty path means the rows file itself was
    // read, and that one stays.
    if (!m_paths.workingRowsFile.empty() && platform::fileExists(m_paths.workingRowsFile))
        platform::removeFile(m_paths.workingRowsFile);
}

std::optional<std::string> PbxSelection::CheckDefaultValue(const CParametersNode* node, std::string& text, long minimum,
                                                           long maximum, long units) {
    // Only these rows have a Units child; the others' third child is none.
    static constexpr int32_t kStepped[] = {519, 559, 561, 2986, 3086, 3087, 3088, 3089, 3090, 3091};
    // A missing node or descriptor gives id 0, which is not in the table, so the value is then
    // checked without units.
    const CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    const int32_t id = d ? d->GetID() : 0;
    // The caller's units count only for the listed rows: with units 5, row 519 is checked with 5,
    // row 520 with 0.
    const bool stepped = std::find(std::begin(kStepped), std::end(kStepped), id) != std::end(kStepped);
    if (schema::ValidateResult r =
            GetValidateParams().ValidateWithRange(node, text, minimum, maximum, stepped ? units : 0))
        return r->text;
    return std::nullopt;
}

// The result can be read only after EnsureWorkingCopy has returned true.
const std::string& PbxSelection::RowsFile() const {
    return m_paths.workingRowsFile.empty() ? m_paths.defaultRowsFile : m_paths.workingRowsFile;
}

// The dialog reads a copy of the default rows file, made on first need.
bool PbxSelection::EnsureWorkingCopy() {
    if (m_paths.workingRowsFile.empty()) return platform::fileExists(m_paths.defaultRowsFile);
    // An existing copy is not compared with the rows file, so a rebuild has to come before the
    // first copy is made.
    if (platform::fileExists(m_paths.workingRowsFile)) return true;
    std::vector<uint8_t> bytes;
    return platform::fileExists(m_paths.defaultRowsFile) &&
           platform::readFile(m_paths.defaultRowsFile, bytes, 64u << 20) &&
           platform::writeFileAtomic(m_paths.workingRowsFile, bytes, 0600);
}

std::string PbxSelection::Open() {
    m_values.Load();
    // After a change of the templates the rows file is built again, once per
    // opening and before anything is read.
    if (g_DefaultsChanged && !m_paths.templatesFile.empty()) {
        try {
            // A failure here ends Open before the selection is reset; up to then only the
            // remembered values have been reloaded.
            CreateDefaultsParametersFile(m_paths.templatesFile, m_paths.defaultRowsFile);
        } catch (const VMException& e) {
            return e.what();
        }
    }
    // Reset before the test for a confirmed choice, so that a first run ends with no positions and
    // an empty PBX list, which keeps OkEnabled false.
    m_unitModel = m_pbxEntry = m_pbxType = -1;
    m_pbxNames.clear();
    m_openNotice.clear();
    m_templateLoaded = false;
    if (!Confirmed()) {
        // Nothing chosen yet: the names of the default parameters, no values.
        m_showViewTree = true;
        return {};
    }
    // Only tests that the file can be opened and closes it at once. Confirming replaces this file,
    // so the problem is reported now and not after the user has made all entries.
    if (const int fd = platform::openReplaceable(m_paths.files.defaultAdminFile); fd >= 0)
        ::close(fd);
    else
        return T("IDMsgpbxdlg_cpp5");
    m_showViewTree = false;
    const int model = m_values.Get(CValuesFile::kUnitModel);
    // The model indexes g_ORVTypeTable when the PBX list is built, so a remembered value outside
    // the table falls back to 0.
    m_unitModel = model >= 0 && model < kOrvTypeCount ? model : 0;
    // A rows file that cannot be copied or read is said and the dialog opens
    // with an empty PBX list; a damaged one keeps it from opening.
    std::map<std::string, int> names;
    if (const std::string key = BuildPbxList(names); key.empty())
        m_pbxNames = std::move(names);
    else if (key == "IDExceptpbxdlg_cpp11")
        return PbxKeyText(key);
    else
        m_openNotice = PbxKeyText(key);
    // The remembered position means something only against the list just built: with three names,
    // 3 becomes -1, as does any position when the list could not be read. PbxType depends on both
    // the list and the position and so comes after them.
    const int entry = m_values.Get(CValuesFile::kPbxEntry);
    m_pbxEntry = entry >= 0 && entry < static_cast<int>(m_pbxNames.size()) ? entry : -1;
    m_pbxType = PbxType();
    m_integrationMode = static_cast<int>(g_IntegrationModeTable[0].id);
    m_subPbxType = m_values.Get(CValuesFile::kSubPbxType);
    m_mailboxNumberLength = m_values.Get(CValuesFile::kMailboxNumberLength);
    m_systemManager = m_values.Get(CValuesFile::kSystemManager);
    m_messageManager = m_values.Get(CValuesFile::kMessageManager);
    // The defaults as last confirmed.
    if (!LoadSavedTree(m_paths.files.savedTreeFile, *m_tree)) return T("IDExceptpbxdlg_cpp8");
    m_tree->TranslateTree();
    // The saved tree counts as a loaded template, so the restored choice can be confirmed again
    // without selecting anything.
    m_templateLoaded = true;
    return {};
}

std::vector<std::string> PbxSelection::UnitModelNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < kOrvTypeCount; ++i) {
        const char* name = GetOrvName(static_cast<ORV_TYPE>(i));
        // A model without a name still gets an entry, because the position in this list is the
        // unit model number.
        names.emplace_back(name ? name : "");
    }
    return names;
}

std::vector<std::string> PbxSelection::PbxNames() const {
    std::vector<std::string> names;
    // The map's key order defines the list positions; PbxType, SelectUnitModel and
    // LoadDefaultsForSelection count through the map in the same order.
    for (const auto& [name, row] : m_pbxNames) names.push_back(name);
    return names;
}

std::vector<std::string> PbxSelection::IntegrationModeNames() const {
    if (m_unitModel < 0) return {};
    return {GetIntegrationModeRowName(0).str()};
}

int PbxSelection::PbxType() const {
    // The range test must come before std::next, which may not step past the end of the map.
    if (m_pbxEntry < 0 || m_pbxEntry >= static_cast<int>(m_pbxNames.size())) return -1;
    const std::string name = std::next(m_pbxNames.begin(), m_pbxEntry)->first;
    // The first row of the PBX table of that name.
    for (int row = 0; row < kPbxTypeCount; ++row)
        if (name == g_PBXTypeTable[row].name) return static_cast<int>(g_PBXTypeTable[row].id);
    return -1;
}

CParametersTree& PbxSelection::ShownTree() {
    if (m_showViewTree) return *m_viewTree;
    return *m_tree;
}

// The default administration file is shipped beside the program, so only the
// saved tree in the data folder tells that this user confirmed a choice; a
// first run and a defaults reset (which deletes it) both start afresh.
bool PbxSelection::Confirmed() const {
    return platform::fileExists(m_paths.files.defaultAdminFile) && platform::fileExists(m_paths.files.savedTreeFile);
}

bool PbxSelection::CancelEnabled() const {
    return Confirmed();
}

std::string PbxSelection::MailboxNumberLengthText() const {
    return m_mailboxNumberLength >= kMinLength && m_mailboxNumberLength <= kMaxLength
               ? std::to_string(m_mailboxNumberLength)
               : std::string();
}

std::optional<int> PbxSelection::TypedLength(const std::string& text) {
    if (text.empty()) return std::nullopt;
    long n = 0;
    // 0 cannot be mistaken for a length, as the smallest one is 2. "1" and "x" give 0, while "4"
    // and "04" both give 4.
    if (!ParseNumber(text, n) || n < kMinLength || n > kMaxLength) return 0;
    return static_cast<int>(n);
}

const char* PbxSelection::DefaultPbxName(int unitModel) {
    // Picks a position in g_PBXTypeTable: models 0 and 2 to 7 share row 0, model 9 gets row 12,
    // and model 13 keeps -1 and so returns null.
    int row = -1;
    if (unitModel == 1)
        row = 5;
    else if (unitModel >= 8 && unitModel <= 11)
        row = 12;
    else if (unitModel == 12)
        row = 15;
    else if (unitModel == 0 || (unitModel >= 2 && unitModel <= 7))
        row = 0;
    return row < 0 ? nullptr : g_PBXTypeTable[row].name;
}

// Reads m_unitModel, which must be set before, but fills the caller's map and not m_pbxNames, so a
// failure cannot damage the list on show.
std::string PbxSelection::BuildPbxList(std::map<std::string, int>& names) {
    names.clear();
    if (m_unitModel < 0) return {};
    if (!EnsureWorkingCopy()) return "IDMsgpbxdlg_cpp6";
    std::vector<DefaultRowsRecord> records;
    std::string key;
    if (!ReadDefaultRows(RowsFile(), records, key)) return key;
    // Records carry the type code, not the list position, so the position is translated through
    // the table first.
    const int code = static_cast<int>(g_ORVTypeTable[m_unitModel].type);
    for (const DefaultRowsRecord& r : records) {
        if (r.unitModel != code) continue;
        for (int row = 0; row < kPbxTypeCount; ++row)
            if (static_cast<int>(g_PBXTypeTable[row].id) == r.pbxType) {
                // emplace ignores a name already present, so several records of one PBX, for
                // example with different sub-PBX codes, give one entry. A record whose type is not
                // in the table adds none.
                names.emplace(g_PBXTypeTable[row].name, row);
                break;
            }
    }
    return {};
}

std::string PbxSelection::SelectUnitModel(int unitModel) {
    if (unitModel < 0 || unitModel >= kOrvTypeCount) return {};
    // BuildPbxList works from m_unitModel, so the new model is set before the call and the old one
    // is kept for a failure.
    const int before = m_unitModel;
    m_unitModel = unitModel;
    std::map<std::string, int> names;
    if (std::string key = BuildPbxList(names); !key.empty()) {
        // The lists and the tree keep what they showed.
        m_unitModel = before;
        return PbxKeyText(key);
    }
    m_pbxNames = std::move(names);
    m_showViewTree = false;
    // The model's default PBX: the first entry that begins with its name.
    m_pbxEntry = -1;
    if (const char* name = DefaultPbxName(unitModel)) {
        const QString prefix = QString::fromLatin1(name);
        int i = 0;
        for (const auto& [entry, row] : m_pbxNames) {
            // Case is ignored and the first match in name order wins, so a PBX name with a suffix
            // can be preselected too.
            if (QString::fromLatin1(entry.c_str()).startsWith(prefix, Qt::CaseInsensitive)) {
                m_pbxEntry = i;
                break;
            }
            ++i;
        }
    }
    m_integrationMode = static_cast<int>(g_IntegrationModeTable[0].id);
    return LoadDefaultsForSelection();
}

std::string PbxSelection::SelectPbx(int entry) {
    // Only SelectUnitModel and an Open with a confirmed choice fill the list, and both turn the
    // view tree off, so an accepted entry always has the editable tree on show.
    if (entry < 0 || entry >= static_cast<int>(m_pbxNames.size())) return {};
    m_pbxEntry = entry;
    return LoadDefaultsForSelection();
}

std::string PbxSelection::LoadDefaultsForSelection() {
    if (m_unitModel < 0 || m_pbxEntry < 0) return {};
    if (platform::fileExists(m_paths.files.savedTreeFile)) {
        // The remembered settings are a starting point: a template loaded further down replaces
        // them with its own sub-PBX code and the per-type mailbox numbers. They remain when no
        // template matches.
        m_subPbxType = m_values.Get(CValuesFile::kSubPbxType);
        m_mailboxNumberLength = m_values.Get(CValuesFile::kMailboxNumberLength);
        m_systemManager = m_values.Get(CValuesFile::kSystemManager);
        m_messageManager = m_values.Get(CValuesFile::kMessageManager);
        // Back at the confirmed choice: the saved tree again.
        if (m_unitModel == m_values.Get(CValuesFile::kUnitModel) &&
            m_pbxEntry == m_values.Get(CValuesFile::kPbxEntry) && m_values.Get(CValuesFile::kIntegrationMode) == 0) {
            m_pbxType = PbxType();
            m_integrationMode = static_cast<int>(g_IntegrationModeTable[0].id);
            if (!LoadSavedTree(m_paths.files.savedTreeFile, *m_tree)) return T("IDExceptpbxdlg_cpp8");
            m_tree->TranslateTree();
            m_templateLoaded = true;
            return {};
        }
    }
    if (!EnsureWorkingCopy()) return {};
    std::vector<DefaultRowsRecord> records;
    std::string key;
    // An unreadable rows file gets a different text here than while the PBX list is built, where
    // the key is passed on unchanged.
    if (!ReadDefaultRows(RowsFile(), records, key))
        return T(key == "IDMsgpbxdlg_cpp7" ? "IDExceptpbxdlg_cpp16" : "IDExceptpbxdlg_cpp11");
    const int code = static_cast<int>(g_ORVTypeTable[m_unitModel].type);
    // The list position leads to the map entry, its value to the table row, and the row to the
    // type code that the records hold.
    const int pbxRow = std::next(m_pbxNames.begin(), m_pbxEntry)->second;
    const int pbxCode = static_cast<int>(g_PBXTypeTable[pbxRow].id);
    const int mode = static_cast<int>(g_IntegrationModeTable[0].id);
    for (const DefaultRowsRecord& r : records) {
        // The first record that matches all three codes is used, so among records differing only
        // in the sub-PBX code the file order decides.
        if (r.unitModel != code || r.pbxType != pbxCode || r.integrationMode != mode) continue;
        // The mailbox settings are read first, and if that fails the tree is not touched. If the
        // copy fails, the mailbox members already hold the new numbers. Either way the cleared
        // flag makes Confirm refuse.
        if (!ReadPerTypeMailboxSettings().empty() || !CopyTree(*r.tree, *m_tree)) {
            m_templateLoaded = false;
            return T("IDExceptpbxdlg_cpp11");
        }
        m_pbxType = r.pbxType;
        m_subPbxType = r.subPbxType;
        m_integrationMode = r.integrationMode;
        m_tree->TranslateTree();
        m_templateLoaded = true;
        return {};
    }
    // No template for the selection: the tree shown stays, OK refuses.
    m_templateLoaded = false;
    return {};
}

std::string PbxSelection::PerTypeFile() const {
    // An explicitly given file serves every unit model.
    return m_paths.files.perTypeFile.empty() ? PerTypeDataFilePath(m_unitModel) : m_paths.files.perTypeFile;
}

// The unit model's mailbox number length and manager numbers, from the
// administration table of its default data file.
std::string PbxSelection::ReadPerTypeMailboxSettings() {
    const std::string path = PerTypeFile();
    if (path.empty() || !platform::fileExists(path)) return "IDExceptpbxdlg_cpp1";
    // The buffer has to reach the last byte used below, 6776, so the section must be at least 6777
    // bytes long.
    std::vector<uint8_t> table(imagefile::SectionSize(imagefile::kAdministration));
    CSystemDataFile file;
    if (!file.Open(path)) return "IDExceptpbxdlg_cpp2";
    const bool read = file.ReadAdministrationTable(table.data());
    file.Close();
    if (!read) return "IDExceptpbxdlg_cpp3";  // text section: INCODE.OR.GLOBALS
    // Three BCD bytes give at most six digits, which fit the buffer with a terminator. A field
    // that does not read as a plain number counts as 0.
    auto number = [&](size_t at) {
        char digits[8] = {};
        BCDToString(digits, table.data() + at, 3);
        long value = 0;
        return ParseNumber(digits, value) ? static_cast<int>(value) : 0;
    };
    // Assigned only after the table was read, so each failure above keeps the former settings. The
    // length byte is taken unchecked; MailboxNumberLengthText shows one outside 2 to 5 as empty.
    m_mailboxNumberLength = table[kLengthAt];
    m_systemManager = number(kSelectionSystemManagerAt);
    m_messageManager = number(kSelectionMessageManagerAt);
    return {};
}

PbxSelection::CheckResult PbxSelection::CheckEntries(const std::string& length, const std::string& systemManager,
                                                     const std::string& messageManager) {
    if (std::string refusal = CheckRange(length, kMinLength, kMaxLength); !refusal.empty())
        return {Field::MailboxNumberLength, refusal};
    long n = 0;
    // The result needs no test, since CheckRange has just accepted the same text as a number from
    // 2 to 5.
    ParseNumber(length, n);
    long low = 1;
    // Builds the smallest number with n digits: for n = 3 the loop runs twice and gives low 100,
    // and high becomes 999.
    for (long i = 1; i < n; ++i) low *= 10;
    const long high = low * 10 - 1;
    if (std::string refusal = CheckRange(systemManager, low, high); !refusal.empty())
        return {Field::SystemManager, refusal};
    if (std::string refusal = CheckRange(messageManager, low, high); !refusal.empty())
        return {Field::MessageManager, refusal};
    // The range test alone lets leading zeros through: with n = 3, "0150" is 150 and lies within
    // 100 to 999, but its four characters are refused here.
    if (static_cast<long>(systemManager.size()) != n)
        return {Field::SystemManager, text::FormatTranslatedText("IDNewMessagePBXDlg00", {static_cast<int>(n)})};
    if (static_cast<long>(messageManager.size()) != n)
        return {Field::MessageManager, text::FormatTranslatedText("IDNewMessagePBXDlg01", {static_cast<int>(n)})};
    // Both texts now have exactly n digits, so comparing them as text is the same as comparing the
    // numbers.
    if (systemManager == messageManager) return {Field::MessageManager, T("IDNewMessagePBXDlg02")};
    return {};
}

PbxSelection::CheckResult PbxSelection::Confirm(const std::string& length, const std::string& systemManager,
                                                const std::string& messageManager) {
    CheckResult check = CheckEntries(length, systemManager, messageManager);
    if (!check.text.empty()) return check;
    // A selection without a template of its own is not applied.
    if (!OkEnabled() || !m_templateLoaded || m_pbxType < 0) return {Field::None, T("IDMsgPbxNoTemplate")};

    PbxChoice choice;
    choice.unitModel = m_unitModel;
    choice.pbxEntry = m_pbxEntry;
    choice.integrationEntry = 0;
    choice.pbxType = m_pbxType;
    choice.subPbxType = m_subPbxType;
    choice.integrationMode = 0;
    // CheckEntries has limited these texts to plain digits in a small range, so std::stoi cannot
    // throw here.
    choice.mailboxNumberLength = std::stoi(length);
    choice.systemManager = std::stoi(systemManager);
    choice.messageManager = std::stoi(messageManager);

    // Works on a copy, because a per-type path stored in m_paths would be used by PerTypeFile for
    // every model selected later.
    PbxFiles files = m_paths.files;
    if (files.perTypeFile.empty()) files.perTypeFile = PerTypeDataFilePath(m_unitModel);
    const std::string key = ApplyPbxDefaults(choice, *m_tree, m_values, files);
    if (!key.empty()) return {Field::None, PbxKeyText(key)};
    // The members take the typed numbers only once the defaults were applied; after a failure they
    // keep the earlier ones.
    m_mailboxNumberLength = choice.mailboxNumberLength;
    m_systemManager = choice.systemManager;
    m_messageManager = choice.messageManager;
    return {};
}

}  // namespace radurad::pbx
