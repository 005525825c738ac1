#include "console/document/raduraddoc.h"

#include "console/shell/core_link.h"
#include "console/shell/core_raise.h"
#include "console/shell/messages.h"
#include "console/shell/paths.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"

#include "core/codec/orvtables.h"
#include "core/foundation/ostrellconfig.h"
#include "core/foundation/vmexception.h"
#include "core/protocol/commands.h"
#include "core/protocol/packet.h"
#include "core/transport/transportengine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace radurad {

namespace {
std::string T(const char* key) { return text::GetTranslatedText(key); }

// Offsets in the administration table.
constexpr size_t kPbxInfo = 3760;
constexpr size_t kKey10 = 3324;
constexpr size_t kKey11 = 3344;
constexpr size_t kKey24 = 6124;
constexpr size_t kKey25 = 6896;

// The text thrown when a parameter-file part fails (detail key may be null).
[[noreturn]] void ThrowFileError(const char* detailKey, bool saving)
{
    std::string text;
    if (detailKey)
        text = text::FormatTranslatedText(saving ? "IDMessageraduraddoc3Cpp09" : "IDMessageraduraddoc3Cpp11",
                                          {T(detailKey)});
    else
        text = T(saving ? "IDMessageraduraddoc3Cpp10" : "IDMessageraduraddoc3Cpp12");
    ThrowVMUserException(text.c_str());
}

constexpr const char* kMailboxesKey = "IDMessageraduraddoc3Cpp01";
constexpr const char* kClassesKey = "IDMessageraduraddoc3Cpp02";
constexpr const char* kSystemKey = "IDMessageraduraddoc3Cpp04";
constexpr const char* kServiceKey = "IDMessageraduraddoc3Cpp05";

// Steps of the save and load (the progress bar's total).
constexpr uint32_t kSaveSteps = 1106;
constexpr uint32_t kLoadSteps = 1036;
}  // namespace

void DeleteConnectParams(_VMConnectParams* params)
{
    if (!params)
        return;
    vmconnect::FreeConnectBlock(*params);
    delete params;
}

DocumentServices DefaultDocumentServices(platform::MessageTarget* mainWindow, MessageBoxService* messageBox)
{
    DocumentServices s;
    s.mainWindow = mainWindow;
    s.messageBox = messageBox;
    s.transport = [] {
        SPtr<ZAZEZIZUDIZuro> core = GetCore();
        return core ? core->GetTransportEngine() : SPtr<CTransportEngine>();
    };
    s.defaultImagePath = GetDataFilePath("PBXDefaults/defaultadmi200.adm");
    if (AdminSets::Available())
        s.decodeAdministration = DecodeWithSystemSchema;
    return s;
}

int DecodeWithSystemSchema(CRaduradDoc& doc)
{
    // The unit model is not known from the table yet: type 0.
    return doc.Sets().Decode(doc.AdminTable().data(), CRaduradDoc::kAdminSize, 0);
}

// ---------------------------------------------------------------- scope

CDocOperationScope::CDocOperationScope(CRaduradDoc& doc, bool fullProgress) : doc_(doc), full_(fullProgress)
{
    doc_.SetOperationState(full_ ? opstate::kFullProgress : opstate::kInfoProgress);
}

CDocOperationScope::~CDocOperationScope()
{
    if (full_)
        doc_.CloseFullProgress(failed_);
    else
        doc_.CloseInfoProgress(failed_);
    doc_.SetOperationState(doc_.IsConnected() ? opstate::kIdle : opstate::kNotConnected);
}

// ---------------------------------------------------------------- life

CRaduradDoc::CRaduradDoc(DocumentServices services, std::string title)
    : CRaduradDocLink(std::move(title)), services_(std::move(services))
{
    header_.fill(0xFF);
    savingText_ = T("IDS_RaduradDoc_cpp_Saving");
    loadingText_ = T("IDS_RaduradDoc_cpp_Loading");
    for (int id = 0; id < imagefile::kSectionCount; ++id)
        if (id != imagefile::kHeader && id != imagefile::kAdministration && id != imagefile::kMailboxes)
            sections_[id].assign(imagefile::SectionSize(id), 0);
    // The queue exists before the thread, so work can be posted at once.
    workerQueue_ = std::make_unique<platform::ThreadMessageQueue>(
        [this](const platform::Message& m) { return OnWorkerMessage(m); });
    worker_ = std::thread([this] { WorkerMain(); });
}

CRaduradDoc::~CRaduradDoc()
{
    // Work items end by their own time-outs (every unit wait has one), so the
    // worker is joined rather than left running on a freed document.
    closing_.store(true);
    workerQueue_->quit();
    if (worker_.joinable())
        worker_.join();
    // Items that never ran are freed.
    platform::Message m;
    while (workerQueue_->pending() > 0 && workerQueue_->getMessage(m, 0))
        if (m.msg == kWorkMessage)
            delete reinterpret_cast<Work*>(m.wparam);
}

void CRaduradDoc::WorkerMain() { workerQueue_->run(); }

SPtr<CTransportEngine> CRaduradDoc::Transport() const
{
    return services_.transport ? services_.transport() : SPtr<CTransportEngine>();
}

bool CRaduradDoc::IsConnected() const
{
    SPtr<CTransportEngine> t = Transport();
    return t && t->IsConnected();
}

// ---------------------------------------------------------------- worker

bool CRaduradDoc::PostWork(Work work)
{
    auto* item = new Work(std::move(work));
    if (workerQueue_->post(kWorkMessage, reinterpret_cast<uintptr_t>(item), 0))
        return true;
    delete item;
    return false;
}

intptr_t CRaduradDoc::OnWorkerMessage(const platform::Message& m)
{
    if (m.msg != kWorkMessage)
        return 0;
    std::unique_ptr<Work> item(reinterpret_cast<Work*>(m.wparam));
    std::string failure;
    try {
        (*item)(*this);
    } catch (const VMException& e) {
        failure = e.TranslateException().c_str();
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = T("IDMsgraduraddoc3_cpp3");
    }
    // The item's guard has closed its window by now: the text comes after it.
    if (!failure.empty())
        ShowWorkerMessage(failure, kMbExclamation);
    return 0;
}

intptr_t CRaduradDoc::ShowWorkerMessage(const std::string& text, uint32_t type)
{
    // A document being destroyed joins its worker on the user-interface
    // thread, which then cannot answer a send.
    if (!services_.mainWindow || closing_.load())
        return 0;
    return services_.mainWindow->send(frame_msg::kShowMessage, reinterpret_cast<uintptr_t>(text.c_str()), type);
}

bool CRaduradDoc::WaitForWindow(bool full, uint32_t ms)
{
    VMEvent& e = full ? g_FullProgressDlg.InitialisedEvent() : g_InfoProgressDlg.InitialisedEvent();
    return e.WaitForObject(ms);
}

int CRaduradDoc::RunFullProgress(const std::string& text)
{
    g_FullProgressDlg.InitialisedEvent().ResetEvent();
    g_FullProgressDlg.SetTotal(0);
    g_FullProgressDlg.SetText(text);
    std::unique_ptr<ProgressView> view = services_.makeProgressView ? services_.makeProgressView(true) : nullptr;
    if (!view)
        return -1;
    return g_FullProgressDlg.RunModal(*view);
}

int CRaduradDoc::RunInfoProgressWindow(const std::string& text)
{
    g_InfoProgressDlg.InitialisedEvent().ResetEvent();
    g_InfoProgressDlg.SetText(text);
    std::unique_ptr<ProgressView> view = services_.makeProgressView ? services_.makeProgressView(false) : nullptr;
    if (!view)
        return -1;
    return g_InfoProgressDlg.RunModal(*view);
}

void CRaduradDoc::OnPCNotification(const ProgressNotice& n)
{
    if (GetOperationState() == opstate::kFullProgress)
        g_FullProgressDlg.OnPCNotification(n.code, n.data);
}

void CRaduradDoc::ShowBox(const std::string& text)
{
    if (services_.messageBox)
        services_.messageBox->Show(text, mb::kOk);
}

// ---------------------------------------------------------------- connecting

void CRaduradDoc::PostConnectCode(uintptr_t code)
{
    if (connectWindow_)
        connectWindow_->post(frame_msg::kConnectProgress, code, 0);
}

void CRaduradDoc::Connect(ConnectParamsPtr params, platform::MessageTarget* window)
{
    connectParams_ = std::move(params);
    connectWindow_ = window;
    PostWork([](CRaduradDoc& doc) { doc.ConnectWorker(); });
    SetModifiedFlag(true);
}

void CRaduradDoc::AutoConnect()
{
    header_.fill(0xFF);
    SPtr<CTransportEngine> t = Transport();
    ConnectParamsPtr params(new _VMConnectParams());
    if (!t || !t->LoadConnectParams(params.get())) {
        connectWindow_ = services_.mainWindow;
        PostConnectCode(connect_code::kFailed);
        return;
    }
    Connect(std::move(params), services_.mainWindow);
}

uint16_t CRaduradDoc::CountryCodeOf(const uint8_t* admin) { return uint16_t(admin[0] | admin[1] << 8); }

void CRaduradDoc::ConnectWorker()
{
    SPtr<CTransportEngine> t = Transport();
    SetOperationState(opstate::kConnecting);
    PostConnectCode(connect_code::kBegun);
    const long rc = t ? t->Connect(connectParams_.get()) : 3;
    connectParams_.reset();
    if (rc != 0) {
        SetOperationState(opstate::kNotConnected);
        PostConnectCode(connect_code::kFailed);
        return;
    }
    PostConnectCode(connect_code::kReading);
    SetOperationState(opstate::kReadingAdmin);

    auto fail = [&](uintptr_t code) {
        SetOperationState(opstate::kNotConnected);
        t->Disconnect(1);
        PostConnectCode(code);
    };
    CVMCmdRead read;
    read.SetTableID(0);
    CDataBuffer buffer;
    if (t->ReadTable(&read, buffer, COstrellConfig::GetReceiveTimeout()) != 0) {
        fail(connect_code::kAdminFailed);
        return;
    }
    // Only a table of exactly the expected size is taken.
    if (buffer.GetSize() != kAdminSize) {
        fail(connect_code::kFailed);
        ThrowVMUserException(T("IDS_RaduradDoc_cpp_Err_RAdmi").c_str());
    }
    std::array<uint8_t, kAdminSize> received{};
    std::memcpy(received.data(), buffer.GetBytes(), kAdminSize);
    const bool mending = CountryCodeOf(received.data()) == 1;
    if (!FixCountryCode(received.data(), true)) {
        fail(connect_code::kFailed);
        ThrowVMUserException("Cannot read Administration Table.");
    }
    admin_ = received;
    if (const int step = DecodeAdministrationTable(); step >= 1 && step <= 5) {
        fail(connect_code::kFailed);
        const std::string key = "IDS_RaduradDoc_cpp_Err_RAdmi" + std::to_string(step);
        ThrowVMUserException(T(key.c_str()).c_str());
    }
    SetOperationState(opstate::kIdle);
    PostConnectCode(connect_code::kAdminRead);
    PostConnectCode(connect_code::kConnected);
    // The mend changed the unit: say so once the connection stands.
    if (mending && countryFixed_.load())
        ShowWorkerMessage(T("IDS_RaduradDoc_cpp_CountryFixed"), kMbInformation);
}

bool CRaduradDoc::FixCountryCode(uint8_t* admin, bool force)
{
    (void)force;  // the connect record's country byte stays the engine's own
    if (CountryCodeOf(admin) != 1)
        return true;
    SPtr<CTransportEngine> t = Transport();
    if (!t)
        return false;
    auto write = [&](uint32_t key, size_t offset, uint32_t size) {
        CVMCmdWrite cmd;
        cmd.SetTableID(0);
        cmd.SetKeyParameter(key);
        cmd.SetSizeOfData(size);
        return t->WriteTable(&cmd, admin + offset, COstrellConfig::GetReceiveTimeout()) == 0;
    };
    admin[0] = 3;
    admin[1] = 0;
    if (!write(0, 0, 2))
        return false;
    std::memset(admin + 3990, 0xFF, 16);
    admin[3990] = 2;
    admin[3324] = 0;
    admin[3359] = 0;
    admin[6129] = 1;
    admin[6130] = 35;
    admin[6138] = 3;
    for (int p = 0; p < 24; ++p)
        admin[6910 + 28 * p] = 1;
    const bool ok = write(12, kPbxInfo, 296) && write(10, kKey10, 20) && write(11, kKey11, 416) &&
                    write(24, kKey24, 22) && write(25, kKey25, 672);
    if (ok)
        countryFixed_.store(true);
    return ok;
}

int CRaduradDoc::DecodeAdministrationTable()
{
    return services_.decodeAdministration ? services_.decodeAdministration(*this) : 0;
}

std::string CRaduradDoc::GetAdminCodeText() const
{
    char text[16];
    std::snprintf(text, sizeof text, "%02x%02x", CountryCodeOf(admin_.data()), admin_[kPbxInfo + 1]);
    return text;
}

int CRaduradDoc::GetRemoteCallFwdNumberLength() const
{
    const uint8_t family = admin_[kPbxInfo];
    return family == g_PBXTypeTable[0].family || family == g_PBXTypeTable[3].family ? 24 : 16;
}

std::string CRaduradDoc::GetDefaultParametersFileName(int systemType)
{
    static constexpr const char* names[] = {"UK", "NE", "AL", "CA", "NZ", "BX", "AG",
                                            "BR", "XE", "XE", "XE", "XE", "CN"};
    std::string path = JoinPath(GetProgramFolder(), "AdmiDB200") + "/";
    if (systemType >= 0 && systemType <= 12)
        path += std::string("ORV200") + names[systemType] + " Default Parameters Data.bkp";
    return path;
}

std::string CRaduradDoc::DescribeAdministration() const
{
    std::string out = "Administration table " + GetAdminCodeText() + ", " + std::to_string(kAdminSize) + " bytes\n";
    return out + sets_->Describe();
}

// ---------------------------------------------------------------- parameter files

void CRaduradDoc::SetAllGroupFlags(bool set)
{
    for (int g = 0; g < 8; ++g) {
        read_[g] = set;
        dirty_[g] = set ? 1 : 0;
    }
    if (set) {
        dirty_[3] = 63;
        dirty_[4] = 15;
    }
}

std::string CRaduradDoc::GetDefaultFileName(std::time_t now)
{
    std::tm tm{};
    localtime_r(&now, &tm);
    char name[64];
    std::snprintf(name, sizeof name, "SystemParameters200_%04d%02d%02d%02d%02d%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return name;
}

bool CRaduradDoc::LoadTemplateRecord()
{
    CSystemDataFile file;
    const std::string& path = services_.defaultImagePath;
    if (!file.Open(path)) {
        ShowBox(text::FormatText("", "Cannot open default system parameters file:\n%s", {path}));
        return false;
    }
    std::vector<uint8_t> record(imagefile::kMailboxRecordSize);
    if (!file.ReadMailboxRecord(record.data(), 2)) {
        ShowBox(text::FormatText("", "Invalid default system parameters file:\n%s", {path}));
        return false;
    }
    template_ = std::move(record);
    return true;
}

void CRaduradDoc::WriteParameterFile(CSystemDataFile& file, bool progress)
{
    uint32_t steps = 0;
    auto step = [&] {
        if (!progress)
            return;
        g_FullProgressDlg.SetCount(++steps);
        g_FullProgressDlg.SetPosition(-1);
    };
    // A document never filled from a file gets a new header, of the version
    // its own check accepts.
    uint8_t header[imagefile::kHeaderSize];
    if (std::memcmp(header_.data(), "VMBK", 4) == 0)
        std::memcpy(header, header_.data(), sizeof header);
    else
        imagefile::MakeHeader(header, imagefile::kHeaderVersion);
    if (!file.WriteSection(imagefile::kHeader, header) || !file.WriteSection(imagefile::kBlock6, sections_[1].data()))
        ThrowFileError(nullptr, true);
    step();
    if (!file.WriteSection(imagefile::kAdministration, admin_.data()))
        ThrowFileError(nullptr, true);
    step();
    int index = 0;
    for (const auto& record : mailboxes_) {
        if (record.size() != imagefile::kMailboxRecordSize || !file.WriteMailboxRecord(record.data(), index++))
            ThrowFileError(kMailboxesKey, true);
        step();
    }
    if (index < imagefile::kMailboxRecords && template_.size() != imagefile::kMailboxRecordSize)
        ThrowFileError(kMailboxesKey, true);
    for (; index < imagefile::kMailboxRecords; ++index) {
        if (!file.WriteMailboxRecord(template_.data(), index))
            ThrowFileError(kMailboxesKey, true);
        step();
    }
    struct Part {
        int id;
        const char* key;
    };
    static constexpr Part parts[] = {
        {imagefile::kClassesOfService, kClassesKey}, {imagefile::kMailboxGroups, kSystemKey},
        {imagefile::kExtensionGroups, kSystemKey},   {imagefile::kCallerNames, kSystemKey},
        {imagefile::kTrunkGroups, kSystemKey},       {imagefile::kCallerIdRouting, kServiceKey},
        {imagefile::kDidRouting, kServiceKey},       {imagefile::kPinRouting, kServiceKey},
        {imagefile::kCustomServices, kServiceKey},   {imagefile::kOutsideNumbers, kServiceKey},
        {imagefile::kOpaque12, nullptr},             {imagefile::kOpaque13, nullptr},
        {imagefile::kOpaque14, nullptr},             {imagefile::kOpaque17, nullptr},
        {imagefile::kOpaque18, nullptr},
    };
    for (const Part& p : parts) {
        if (!file.WriteSection(p.id, sections_[p.id].data()))
            ThrowFileError(p.key, true);
        step();
    }
}

void CRaduradDoc::ReadParameterFile(CSystemDataFile& file, bool progress)
{
    uint32_t steps = 0;
    auto step = [&] {
        if (!progress)
            return;
        g_FullProgressDlg.SetCount(++steps);
        g_FullProgressDlg.SetPosition(-1);
    };
    uint8_t header[imagefile::kHeaderSize];
    ValidateSystemDataHeader(file, header);
    std::memcpy(header_.data(), header, sizeof header);
    if (!file.ReadSection(imagefile::kBlock6, sections_[1].data()))
        ThrowFileError(nullptr, false);
    step();
    if (!file.ReadSection(imagefile::kAdministration, admin_.data()))
        ThrowFileError(nullptr, false);
    if (const int failed = DecodeAdministrationTable(); failed != 0) {
        static constexpr const char* keys[] = {kSystemKey, "IDMessageraduraddoc3Cpp03", kServiceKey,
                                               "IDMessageraduraddoc3Cpp06", "IDMessageraduraddoc3Cpp08"};
        ThrowFileError(failed >= 1 && failed <= 5 ? keys[failed - 1] : nullptr, false);
    }
    step();
    mailboxes_.clear();
    std::vector<uint8_t> record(imagefile::kMailboxRecordSize);
    for (int i = 0; i < imagefile::kMailboxRecords; ++i) {
        if (!file.ReadMailboxRecord(record.data(), i))
            ThrowFileError(kMailboxesKey, false);
        // A mailbox number of all 0xFF marks an empty slot.
        if (!(record[0] == 0xFF && record[1] == 0xFF && record[2] == 0xFF))
            mailboxes_.push_back(record);
        step();
    }
    struct Part {
        int id;
        const char* key;
    };
    static constexpr Part parts[] = {
        {imagefile::kClassesOfService, kClassesKey}, {imagefile::kMailboxGroups, kSystemKey},
        {imagefile::kExtensionGroups, kSystemKey},   {imagefile::kCallerNames, kSystemKey},
        {imagefile::kTrunkGroups, kSystemKey},       {imagefile::kCallerIdRouting, kServiceKey},
        {imagefile::kDidRouting, kServiceKey},       {imagefile::kPinRouting, kServiceKey},
        {imagefile::kCustomServices, kServiceKey},   {imagefile::kOutsideNumbers, kServiceKey},
        {imagefile::kOpaque12, nullptr},             {imagefile::kOpaque13, nullptr},
        {imagefile::kOpaque14, nullptr},             {imagefile::kOpaque17, nullptr},
        {imagefile::kOpaque18, nullptr},
    };
    for (const Part& p : parts) {
        if (!file.ReadSection(p.id, sections_[p.id].data()))
            ThrowFileError(p.key, false);
        step();
    }
}

bool CRaduradDoc::OnNewDocument()
{
    const std::string& path = services_.defaultImagePath;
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
    template_ = std::move(record);
    try {
        ReadParameterFile(file, false);
    } catch (const VMException& e) {
        ShowBox(e.TranslateException().c_str());
        return false;
    }
    ClearGroupFlags();
    SetClosingWhileConnected(false);
    return true;
}

bool CRaduradDoc::OnOpenDocument(const std::string& path)
{
    if (!LoadTemplateRecord())
        return false;
    auto file = std::make_shared<CSystemDataFile>();
    if (!file->Open(path)) {
        ShowBox(T("IDMsgRaduradDoc_cpp_OpenFailed"));
        return false;
    }
    const bool posted = PostWork([file](CRaduradDoc& doc) {
        if (!WaitForWindow(true))
            return;
        CDocOperationScope scope(doc, true);
        g_FullProgressDlg.SetText(doc.loadingText_);
        g_FullProgressDlg.SetTotal(kLoadSteps);
        g_FullProgressDlg.SetMode(1);
        doc.ReadParameterFile(*file, true);
        scope.Dismiss();
    });
    if (!posted || RunFullProgress(loadingText_) != kIdOk)
        return false;
    pathName_ = path;
    ClearGroupFlags();
    SetClosingWhileConnected(false);
    SetModifiedFlag(false);
    return true;
}

bool CRaduradDoc::OnSaveDocument(const std::string& path)
{
    // The new content goes to a private temporary file beside the target and
    // replaces it only when complete, so a failed save leaves the old file.
    auto temp = std::make_shared<std::string>(path + ".XXXXXX");
    const int fd = ::mkstemp(temp->data());  // mode 0600
    if (fd < 0) {
        ShowBox(T("IDMessageraduraddoc3Cpp10"));
        return false;
    }
    auto file = std::make_shared<CSystemDataFile>();
    file->Attach(fd);
    const bool posted = PostWork([file, temp, path](CRaduradDoc& doc) {
        if (!WaitForWindow(true)) {
            file->Close();
            ::unlink(temp->c_str());
            return;
        }
        CDocOperationScope scope(doc, true);
        g_FullProgressDlg.SetText(doc.savingText_);
        g_FullProgressDlg.SetTotal(kSaveSteps);
        g_FullProgressDlg.SetMode(1);
        try {
            doc.WriteParameterFile(*file, true);
            if (!file->Flush() || !file->Close() || ::rename(temp->c_str(), path.c_str()) != 0)
                ThrowFileError(nullptr, true);
        } catch (...) {
            file->Close();
            ::unlink(temp->c_str());
            throw;
        }
        scope.Dismiss();
    });
    if (!posted) {
        file->Close();
        ::unlink(temp->c_str());
        return false;
    }
    if (RunFullProgress(savingText_) != kIdOk)
        return false;
    pathName_ = path;
    SetModifiedFlag(false);
    return true;
}

}  // namespace radurad
