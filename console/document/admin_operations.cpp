#include "console/document/admin_operations.h"
#include "platform/files.h"

#include "console/document/group_operations.h"
#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"
#include "console/document/work_item.h"

#include "console/document/core_raise.h"
#include "console/common/frame_messages.h"
#include "console/document/paths.h"
#include "console/text/text_lookup.h"

#include "core/codec/admin.h"
#include "core/codec/encoderdecoder.h"
#include "core/foundation/ostrellconfig.h"
#include "core/foundation/vmexception.h"
#include "core/protocol/commands.h"
#include "core/protocol/packet.h"
#include "core/transport/transportengine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace radurad {

namespace {
std::string AdminText(const char* key) {
    return text::GetTranslatedText(key);
}
[[noreturn]] void ThrowAdmin(const char* key) {
    ThrowVMUserException(AdminText(key).c_str());
}

constexpr uint32_t kDefaultDataTable = 52;
constexpr uint32_t kWholeTable = 0xFFFFFFFF;

struct AdminFileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using AdminFilePtr = std::unique_ptr<FILE, AdminFileCloser>;

// The quick set-up's files in the data folder, deleted after a restore.
constexpr const char* kSnapshotFiles[] = {"quicksetup.tmp", "quicksetup_se.tmp", "quicksetup_mbx.tmp"};
}  // namespace

// ---------------------------------------------------------------- default data

void CAdminOperations::SendDefaultParameters() {
    const DocumentServices& services = m_doc.Services();
    auto box = [&services](const std::string& text, uint32_t type) {
        return services.messageBox ? services.messageBox->Show(text, type) : mb::kIdCancel;
    };
    const std::string& path = services.defaultImagePath;
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        box(AdminText("IDMsgRaduradDoc_cpp57"), mb::kOk);
        return;
    }
    // Only a complete system data image holds a table to compare and the
    // data the unit expects: a foreign or truncated file is refused like one
    // that cannot be opened.
    std::array<uint8_t, CRaduradDoc::kAdminSize> table{};
    bool readable = false;
    if (st.st_size == static_cast<off_t>(imagefile::kFileSize)) {
        CSystemDataFile file;
        if (file.Open(path)) {
            try {
                uint8_t header[imagefile::kHeaderSize];
                ValidateSystemDataHeader(file, header);
                readable = file.ReadAdministrationTable(table.data());
            } catch (const VMException&) {
                readable = false;
            }
        }
    }
    if (!readable) {
        box(AdminText("IDMsgRaduradDoc_cpp58"), mb::kOk);
        return;
    }
    SPtr<CTransportEngine> t = m_doc.Transport();
    const _VMConnectParams* record = t ? t->GetConnectParams() : nullptr;
    if (!record) {
        // Without a connection there is no unit to compare with or send to.
        box(AdminText("IDExceptRaduradDoc_cpp79"), mb::kOk);
        return;
    }
    if (CRaduradDoc::CountryCodeOf(table.data()) != record->countryCode[0]) {
        box(AdminText("IDMsgRaduradDoc_cpp59"), mb::kOk);
        return;
    }
    if (box(AdminText("IDMsgRaduradDoc_cpp60"), mb::kOkCancel | mb::kIconInformation | mb::kDefButton2) != mb::kIdOk)
        return;
    if (!m_doc.PostWork([path](CRaduradDoc& doc) { doc.SendDefaultDataWorker(path); })) return;
    if (m_doc.RunFullProgress("") == kIdOk) box(AdminText("IDMsgRaduradDoc_cpp61"), mb::kOk | mb::kIconInformation);
}

void CAdminOperations::SendDefaultDataWorker(const std::string& path) {
    if (!CRaduradDoc::WaitForWindow(true)) return;
    CDocOperationScope scope(m_doc, true);
    const unsigned long timeout = COstrellConfig::GetReceiveTimeout();

    // The data are the file's bytes after its header.
    AdminFilePtr file(platform::openReplaceableStream(path, "rb"));
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) ThrowAdmin("IDExceptRaduradDoc_cpp79");
    const long length = std::ftell(file.get());
    if (length <= static_cast<long>(imagefile::kHeaderSize) || length > 0x7FFFFFFFL ||
        std::fseek(file.get(), imagefile::kHeaderSize, SEEK_SET) != 0)
        ThrowAdmin("IDExceptRaduradDoc_cpp79");
    const uint32_t count = static_cast<uint32_t>(length) - imagefile::kHeaderSize;

    g_FullProgressDlg.EnableCancel(false);
    g_FullProgressDlg.SetMode(1);
    g_FullProgressDlg.SetText(AdminText("IDS_RaduradDoc_cpp_Def1"));
    g_FullProgressDlg.SetTotal(count);

    SPtr<CTransportEngine> t = m_doc.Transport();
    if (!t) ThrowAdmin("IDExceptRaduradDoc_cpp79");
    CVMCmdWrite write;
    write.SetTableID(kDefaultDataTable);
    write.SetKeyParameter(kWholeTable);
    write.SetSizeOfData(count);
    if (t->SendCommand(&write) != 0 || t->WaitReady(timeout) != 0) ThrowAdmin("IDExceptRaduradDoc_cpp79");

    CDataPacket packet;
    if (!packet.AllocatePacket(VM_MAX_DATA_PAYLOAD)) ThrowAdmin("IDExceptRaduradDoc_cpp82");
    packet.SetPacketType(VM_PACKET_DATA);

    t->SendPCNotification(VM_PROGRESS_SENT, 0);
    VMEvent& cancel = g_FullProgressDlg.CancelEvent();
    cancel.ResetEvent();
    g_FullProgressDlg.EnableCancel(true);

    unsigned char chunk[VM_MAX_DATA_PAYLOAD];
    uint32_t sent = 0;
    while (sent < count && !std::feof(file.get())) {
        if (cancel.IsSet()) {
            file.reset();
            CVMCmdWriteCancel stop;
            if (t->SendCommand(&stop) != 0 || t->WaitReturnOK(nullptr, nullptr, timeout) != 0)
                ThrowAdmin("IDExceptRaduradDoc_cpp83");
            return;  // not dismissed: the window ends as cancelled
        }
        const size_t want = std::min<uint32_t>(count - sent, VM_MAX_DATA_PAYLOAD);
        const size_t got = std::fread(chunk, 1, want, file.get());
        if (got == 0 && std::ferror(file.get())) ThrowAdmin("IDExceptRaduradDoc_cpp79");
        if (got > 0) {
            if (!packet.SetPayload(chunk, static_cast<short>(got)) || t->SendPacket(&packet) != 0 ||
                t->WaitReturnOK(nullptr, nullptr, timeout) != 0)
                ThrowAdmin("IDExceptRaduradDoc_cpp79");
        }
        sent += static_cast<uint32_t>(got);
        t->SendPCNotification(VM_PROGRESS_SENT, static_cast<int>(sent));
    }
    file.reset();
    g_FullProgressDlg.EnableCancel(false);
    // A file that shrank since its size was taken leaves the unit waiting
    // for the rest: that is a failure, not a success.
    if (sent < count) ThrowAdmin("IDExceptRaduradDoc_cpp79");
    scope.Dismiss();
}

// ---------------------------------------------------------------- reload after a restore

void CAdminOperations::ReloadAdministrationWorker() {
    if (!CRaduradDoc::WaitForWindow(false)) return;
    CDocOperationScope scope(m_doc, false);
    std::optional<workitem::UserCancel> cancel(std::in_place, false);
    SPtr<CTransportEngine> t = m_doc.Transport();
    CVMCmdRead read;
    read.SetTableID(0);
    CDataBuffer buffer;
    if (!t || t->ReadTable(&read, buffer, COstrellConfig::GetReceiveTimeout()) != 0) {
        // Cancelled or failed, the document no longer matches the unit: the
        // link goes either way, a cancel with no failure to show.
        if (!cancel->Requested()) m_doc.ShowWorkerMessage(AdminText("IDS_RaduradDoc_cpp_AdmiRel1"), mb::kIconError);
        m_doc.SetOperationState(opstate::kNotConnected);
        m_doc.RequestDisconnect(0);
        return;
    }
    cancel.reset();  // the table is in: what follows is no wait for the unit
    auto fail = [&](const std::string& key) {
        m_doc.SetOperationState(opstate::kNotConnected);
        t->Disconnect(1);
        m_doc.PostConnectCode(connect_code::kFailed);
        ThrowAdmin(key.c_str());
    };
    if (buffer.GetSize() != CRaduradDoc::kAdminSize) fail("IDS_RaduradDoc_cpp_AdmiRel1");
    std::memcpy(m_doc.AdminTable().data(), buffer.GetBytes(), CRaduradDoc::kAdminSize);
    m_doc.UnitAdminTable() = m_doc.AdminTable();
    m_doc.UnitTrunkGroups().clear();
    m_doc.UnitClassesOfService().clear();
    m_doc.UnitWholeTables().clear();
    if (const int step = m_doc.DecodeAdministrationTable(); step >= 1 && step <= 5)
        fail("IDS_RaduradDoc_cpp_Err_RAdmi" + std::to_string(step));
    m_doc.ClearGroupFlags();
    scope.Dismiss();
}

// ---------------------------------------------------------------- quick set-up snapshot

std::string CAdminOperations::QuickSetupSnapshotPath() {
    return GetDataFilePath(kSnapshotFiles[0]);
}

bool CAdminOperations::SaveQuickSetupSnapshot() {
    return WriteDocumentFile(m_doc, QuickSetupSnapshotPath());
}

bool CAdminOperations::WriteDocumentFile(CRaduradDoc& doc, const std::string& path) {
    // Written under a private temporary name and renamed into place, so a
    // failed save never leaves half a file for a restore to read.
    platform::removeStaleTemporaries(path);
    std::string temp;
    const int fd = platform::makeTemporaryBeside(path, temp);  // mode 0600: the document holds passwords
    if (fd < 0) return false;
    CSystemDataFile file;
    file.Attach(fd);
    bool ok = false;
    try {
        doc.WriteParameterFile(file, false);
        ok = file.Flush() && file.Close() && ::rename(temp.c_str(), path.c_str()) == 0;
    } catch (const VMException&) {
        ok = false;
    }
    if (!ok) {
        file.Close();
        ::unlink(temp.c_str());
    }
    return ok;
}

bool CAdminOperations::RestoreQuickSetupSnapshot() {
    bool ok = false;
    {
        CSystemDataFile file;
        if (file.Open(QuickSetupSnapshotPath())) {
            try {
                m_doc.ReadParameterFile(file, false);
                ok = true;
            } catch (const VMException&) {
                ok = false;
            }
        }
    }
    if (ok) {
        // The models of the groups read so far follow the images read back,
        // as the wizard's own snapshots do; the port and trunk services
        // decode again when next needed. Nothing of the wizard's run is left
        // to write: no marks, no pending list, no deletions, no renumbering.
        CGroupOperations groups(m_doc);
        for (int g : {group::kMailboxes, group::kClassesOfService, group::kServiceSettings})
            if (m_doc.GroupRead(g) && !groups.DecodeGroupFromImages(g)) ok = false;
        m_doc.SetGroupRead(group::kPortTrunkServices, false);
        CTableGroups& tables = m_doc.Groups();
        tables.Mailboxes().SetAllFlags(0, 0);
        tables.SetPendingMailboxes(nullptr);
        tables.DeletedMailboxes().clear();
        tables.RenumberedMailboxes().clear();
        tables.MailboxSnapshot().clear();
    }
    // The snapshots hold passwords: they go on every path once used.
    DeleteQuickSetupSnapshot();
    return ok;
}

void CAdminOperations::DeleteQuickSetupSnapshot() {
    for (const char* name : kSnapshotFiles) ::unlink(GetDataFilePath(name).c_str());
}

}  // namespace radurad
