#include "console/document/unit_operations.h"

#include "console/document/raduraddoc.h"
#include "console/document/unit_state.h"
#include "console/document/work_item.h"
#include "console/common/frame_messages.h"

#include "core/engines/lineoffline.h"
#include "core/engines/utility.h"
#include "core/foundation/coretext.h"
#include "core/foundation/ostrellconfig.h"
#include "core/protocol/commands.h"
#include "core/protocol/packet.h"
#include "core/transport/transportengine.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace radurad {

using workitem::Throw;

namespace {

constexpr uint32_t kClockTable = 50;
constexpr uint32_t kMaintenanceKey = 27;
constexpr unsigned char kFirstPort = 0, kLastPort = 23;
constexpr uint32_t kQuickSetupBegin = 0, kQuickSetupEnd = 1;

// The groups a quick set-up needs read, in this order.
constexpr int32_t kQuickSetupGroups[] = {0, 1, 4, 3};

unsigned long UnitReceiveTimeout() {
    return COstrellConfig::GetReceiveTimeout();
}

SPtr<CTransportEngine> RequireTransport(CRaduradDoc& doc) {
    SPtr<CTransportEngine> t = doc.Transport();
    if (!t) workitem::ThrowSilently();
    return t;
}

// Bytes of the LAN settings record the connected unit's layout uses: the
// first main program versions (1.0x) know 14, 1.1 and later 1.x know 24,
// the others 28.
unsigned int LanRecordSize(const CTransportEngine& t) {
    int major = 0, minor = 0;
    t.GetMainProgramVersion(major, minor);
    if (major == 1 && minor < 10) return sizeof(LAN_SETTINGS_10);
    if (major == 1) return sizeof(LAN_SETTINGS_11);
    return sizeof(LAN_SETTINGS);
}

// Results that say the unit's answer did not come (rather than that the unit
// refused): over a LAN connection the unit takes its new address at once.
bool AnswerMissing(long rc) {
    return rc == vmresult::kTimeout || rc == vmresult::kDisconnected || rc == vmresult::kNotConnected ||
           rc == vmresult::kShutdown;
}

// Removes the quick set-up snapshot when it goes out of scope, unless kept.
class SnapshotDiscard {
public:
    ~SnapshotDiscard() {
        if (!m_keep) CAdminOperations::DeleteQuickSetupSnapshot();
    }
    void Keep() { m_keep = true; }

private:
    bool m_keep = false;
};

}  // namespace

// ---------------------------------------------------------------- software version

bool CUnitOperations::ReadSoftwareVersion() {
    g_InfoProgressDlg.ShowCancelButton(false);
    if (!m_doc.PostWorkUnderWindow(false, [](CRaduradDoc& doc) { CUnitOperations(doc).SoftwareVersionWorker(); }))
        return false;
    return m_doc.RunInfoProgressWindow(workitem::T("IDS_RaduradDoc_cpp_Vers1")) == kIdOk;
}

void CUnitOperations::SoftwareVersionWorker() {
    if (!CRaduradDoc::WaitForWindow(false)) return;
    CDocOperationScope scope(m_doc, false);
    const workitem::UserCancel cancel(false);
    SPtr<CUtilityEngine> utility = workitem::RequireUtility(m_doc);
    CSoftwareVersion versions[3];
    _VM::CString product;
    if (utility->GetSoftwareVersion(versions, product) != vmresult::kOk) cancel.Fail("IDExceptRaduradDoc_cpp75");
    CUnitOperationData& data = m_doc.UnitData();
    std::copy(std::begin(versions), std::end(versions), std::begin(data.versions));
    data.versionText = product.c_str();
    scope.Dismiss();
}

// ---------------------------------------------------------------- maintenance settings

bool CUnitOperations::WriteMaintenanceSettings(const MaintenanceRecord& record) {
    if (!m_doc.PostWorkUnderWindow(
            false, [record](CRaduradDoc& doc) { CUnitOperations(doc).MaintenanceSettingsWorker(record); }))
        return false;
    return m_doc.RunInfoProgressWindow(workitem::T("IDS_RaduradDoc_cpp_Maint1")) == kIdOk;
}

void CUnitOperations::MaintenanceSettingsWorker(const MaintenanceRecord& record) {
    if (!CRaduradDoc::WaitForWindow(false)) return;
    CDocOperationScope scope(m_doc, false);
    SPtr<CTransportEngine> t = RequireTransport(m_doc);
    CVMCmdWrite write;
    write.SetTableID(0);
    write.SetKeyParameter(kMaintenanceKey);
    write.SetSizeOfData(static_cast<uint32_t>(record.size()));
    if (t->WriteTable(&write, record.data(), UnitReceiveTimeout()) != vmresult::kOk) Throw("IDExceptRaduradDoc_cpp76");
    scope.Dismiss();
}

// ---------------------------------------------------------------- clock

bool CUnitOperations::TransferUnitClock(ClockRecord& clock, bool read) {
    if (read) {
        auto held = std::make_shared<ClockRecord>(clock);
        if (!m_doc.PostWorkUnderWindow(false, [held](CRaduradDoc& doc) { CUnitOperations(doc).ReadClockWorker(held); }))
            return false;
        if (m_doc.RunInfoProgressWindow(workitem::T("IDS_RaduradDoc_cpp_Clock1")) != kIdOk) return false;
        clock = *held;
        return true;
    }
    const ClockRecord copy = clock;
    if (!m_doc.PostWorkUnderWindow(false, [copy](CRaduradDoc& doc) { CUnitOperations(doc).WriteClockWorker(copy); }))
        return false;
    return m_doc.RunInfoProgressWindow(workitem::T("IDS_RaduradDoc_cpp_Clock2")) == kIdOk;
}

void CUnitOperations::ReadClockWorker(const std::shared_ptr<ClockRecord>& clock) {
    if (!CRaduradDoc::WaitForWindow(false)) return;
    CDocOperationScope scope(m_doc, false);
    const workitem::UserCancel cancel(false);
    SPtr<CTransportEngine> t = RequireTransport(m_doc);
    CVMCmdRead read(kClockTable);
    CDataBuffer buffer;
    if (t->ReadTable(&read, buffer, UnitReceiveTimeout()) != vmresult::kOk) cancel.Fail("IDExceptRaduradDoc_cpp77");
    // The record takes six bytes and no more; a shorter answer is no clock.
    if (buffer.GetSize() < clock->size()) Throw("IDExceptRaduradDoc_cpp77");
    std::memcpy(clock->data(), buffer.GetBytes(), clock->size());
    scope.Dismiss();
}

void CUnitOperations::WriteClockWorker(const ClockRecord& clock) {
    if (!CRaduradDoc::WaitForWindow(false)) return;
    CDocOperationScope scope(m_doc, false);
    const workitem::UserCancel cancel(false);
    SPtr<CTransportEngine> t = RequireTransport(m_doc);
    CVMCmdWrite write;
    write.SetTableID(kClockTable);
    write.SetSizeOfData(static_cast<uint32_t>(clock.size()));
    if (t->WriteTable(&write, clock.data(), UnitReceiveTimeout()) != vmresult::kOk)
        cancel.Fail("IDExceptRaduradDoc_cpp78");
    scope.Dismiss();
}

bool CUnitOperations::EditUnitClock(const std::function<bool(ClockRecord&)>& runDialog) {
    ClockRecord clock{};
    if (!TransferUnitClock(clock, true)) return false;
    if (!runDialog || !runDialog(clock)) return false;
    return TransferUnitClock(clock, false);
}

// ---------------------------------------------------------------- report data

bool CUnitOperations::ClearReportData(int32_t report) {
    if (!m_doc.PostWorkUnderWindow(false,
                                   [report](CRaduradDoc& doc) { CUnitOperations(doc).ClearReportWorker(report); }))
        return false;
    return m_doc.RunInfoProgressWindow(workitem::T("IDS_RaduradDoc_cpp_Rpt11")) == kIdOk;
}

void CUnitOperations::ClearReportWorker(int32_t report) {
    if (!CRaduradDoc::WaitForWindow(false)) return;
    CDocOperationScope scope(m_doc, false);
    SPtr<CTransportEngine> t = RequireTransport(m_doc);
    CVMCmdRepClr clear;
    clear.SetReportNo(report);
    if (t->SendCommand(&clear) != vmresult::kOk ||
        t->WaitReturnOK(nullptr, nullptr, UnitReceiveTimeout()) != vmresult::kOk)
        Throw("IDExceptRaduradDoc_cpp87");
    scope.Dismiss();
}

// ---------------------------------------------------------------- LAN settings

bool CUnitOperations::GetLanSettings(LAN_SETTINGS& settings) {
    auto held = std::make_shared<LAN_SETTINGS>(settings);
    if (!m_doc.PostWorkUnderWindow(false, [held](CRaduradDoc& doc) { CUnitOperations(doc).GetLanSettingsWork(held); }))
        return false;
    if (m_doc.RunInfoProgressWindow(workitem::T("IDMessageraduraddoc2Cpp08")) != kIdOk) return false;
    settings = *held;
    return true;
}

void CUnitOperations::GetLanSettingsWork(const std::shared_ptr<LAN_SETTINGS>& settings) {
    if (!CRaduradDoc::WaitForWindow(false)) return;
    CDocOperationScope scope(m_doc, false);
    const workitem::UserCancel cancel(false);
    SPtr<CUtilityEngine> utility = workitem::RequireUtility(m_doc);
    SPtr<CTransportEngine> t = RequireTransport(m_doc);
    LAN_SETTINGS record{};
    long rc = vmresult::kOk;
    switch (LanRecordSize(*t)) {
        case sizeof(LAN_SETTINGS_10):
            rc = utility->GetLANSettings_10(reinterpret_cast<LAN_SETTINGS_10*>(&record));
            break;
        case sizeof(LAN_SETTINGS_11): {
            unsigned int error = 0;
            rc = utility->GetLANSettings_11(reinterpret_cast<LAN_SETTINGS_11*>(&record), &error);
            break;
        }
        default:
            rc = utility->GetLANSettings(&record);
            break;
    }
    if (rc != vmresult::kOk) cancel.Fail("IDExceptRaduradDoc2_cpp29");
    *settings = record;
    scope.Dismiss();
}

bool CUnitOperations::SetLanSettings(const LAN_SETTINGS& settings) {
    auto held = std::make_shared<LAN_SETTINGS>(settings);
    // The link is kept alive from before the item until the window has ended.
    SPtr<CTransportEngine> t = m_doc.Transport();
    std::optional<CTempEnableKeepAlive> keepAlive;
    if (t) keepAlive.emplace(t.get());
    if (!m_doc.PostWorkUnderWindow(false, [held](CRaduradDoc& doc) { CUnitOperations(doc).SetLanSettingsWork(held); }))
        return false;
    return m_doc.RunInfoProgressWindow(workitem::T("IDMessageraduraddoc2Cpp09")) == kIdOk;
}

void CUnitOperations::SetLanSettingsWork(const std::shared_ptr<LAN_SETTINGS>& settings) {
    if (!CRaduradDoc::WaitForWindow(false)) return;
    CDocOperationScope scope(m_doc, false);
    SPtr<CUtilityEngine> utility = workitem::RequireUtility(m_doc);
    SPtr<CTransportEngine> t = RequireTransport(m_doc);
    // Taken before the exchange: a unit that takes its new address drops the link.
    const bool overLan = t->GetTransportProtocol() == 0;
    unsigned int error = 0;
    long rc = vmresult::kOk;
    switch (LanRecordSize(*t)) {
        case sizeof(LAN_SETTINGS_10):
            rc = utility->SetLANSettings_10(reinterpret_cast<LAN_SETTINGS_10*>(settings.get()));
            break;
        case sizeof(LAN_SETTINGS_11):
            rc = utility->SetLANSettings_11(reinterpret_cast<LAN_SETTINGS_11*>(settings.get()), &error);
            break;
        default:
            rc = utility->SetLANSettings(settings.get(), &error);
            break;
    }
    // Over a LAN connection the unit takes its new address at once, so its
    // answer may never come: only then is a missing answer taken as success.
    // A refusal is a failure whatever the connection.
    if (rc != vmresult::kOk && !(overLan && AnswerMissing(rc))) Throw("IDExceptRaduradDoc2_cpp30");
    scope.Dismiss();
}

// ---------------------------------------------------------------- date and time

bool CUnitOperations::GetDateTime(date_time& out) {
    auto held = std::make_shared<date_time>(out);
    if (!m_doc.PostWorkUnderWindow(true, [held](CRaduradDoc& doc) { CUnitOperations(doc).GetDateTimeWork(held); }))
        return false;
    if (m_doc.RunFullProgress(workitem::T("IDMessageraduraddoc2Cpp14")) != kIdOk) return false;
    out = *held;
    return true;
}

void CUnitOperations::GetDateTimeWork(const std::shared_ptr<date_time>& out) {
    if (!CRaduradDoc::WaitForWindow(true)) return;
    CDocOperationScope scope(m_doc, true);
    const workitem::UserCancel cancel(true);
    SPtr<CUtilityEngine> utility = workitem::RequireUtility(m_doc);
    date_time record{};
    if (utility->QS_GetDateTime(&record) != vmresult::kOk) cancel.Fail("IDExceptRaduradDoc2_cpp35");
    *out = record;
    scope.Dismiss();
}

bool CUnitOperations::SetDateTime(const date_time& in) {
    if (!m_doc.PostWorkUnderWindow(true, [in](CRaduradDoc& doc) { CUnitOperations(doc).SetDateTimeWork(in); }))
        return false;
    return m_doc.RunFullProgress(workitem::T("IDMessageraduraddoc2Cpp17")) == kIdOk;
}

void CUnitOperations::SetDateTimeWork(const date_time& in) {
    if (!CRaduradDoc::WaitForWindow(true)) return;
    CDocOperationScope scope(m_doc, true);
    const workitem::UserCancel cancel(true);
    SPtr<CUtilityEngine> utility = workitem::RequireUtility(m_doc);
    if (utility->QS_SetDateTime(&in) != vmresult::kOk) cancel.Fail("IDExceptRaduradDoc2_cpp36");
    scope.Dismiss();
}

// ---------------------------------------------------------------- quick set-up

bool CUnitOperations::StartQuickSetup() {
    for (int32_t group : kQuickSetupGroups)
        if (!m_doc.EnsureGroupRead(group)) return false;
    if (!workitem::ConfirmLinesOffline(m_doc)) return false;
    if (!m_doc.PostWorkUnderWindow(false, [](CRaduradDoc& doc) { CUnitOperations(doc).StartQuickSetupWork(); }))
        return false;
    return m_doc.RunInfoProgressWindow(workitem::T("IDMessageraduraddoc2Cpp12")) == kIdOk;
}

void CUnitOperations::StartQuickSetupWork() {
    if (!CRaduradDoc::WaitForWindow(false)) return;
    CDocOperationScope scope(m_doc, false);
    SPtr<CUtilityEngine> utility = workitem::RequireUtility(m_doc);
    SPtr<CTransportEngine> t = RequireTransport(m_doc);
    if (!m_doc.SaveQuickSetupSnapshot()) Throw("IDMsgRaduradDoc2_cpp1");
    // The snapshot holds passwords: a start that fails leaves none behind.
    SnapshotDiscard discard;
    CLineOFLNAndRestore lines(1, m_doc.Services().mainWindow, frame_msg::kGetCoreObject);
    if (lines.OfflineFailed()) return;  // the window ends as cancelled, without a text
    CVMCmdQSet begin;
    begin.SetKindOfOperation(kQuickSetupBegin);
    unsigned int dataWord = 0;
    t->SetKeepAliveAlwaysEnabled(1);
    if (utility->QS_SendQSet(&begin, &dataWord) != vmresult::kOk) {
        // No quick set-up will run to bring the lines back: they go back on
        // line as the guard ends, and the link is kept alive as before.
        t->SetKeepAliveAlwaysEnabled(0);
        Throw("IDExceptRaduradDoc2_cpp31");
    }
    // The wizard runs with the lines off line; its end brings them back.
    lines.DontRestoreOnDestroy();
    discard.Keep();
    scope.Dismiss();
}

bool CUnitOperations::AbandonQuickSetup() {
    if (!m_doc.IsConnected()) {
        CAdminOperations::DeleteQuickSetupSnapshot();
        // The quick setup took the lines off line and nothing can reach the
        // unit to put them back: the user is told so plainly.
        if (MessageBoxService* boxes = m_doc.Services().messageBox)
            boxes->Show(workitem::T("IDMsgQuickSetupLinesLeftOffLine"), mb::kOk | mb::kIconWarning);
        return true;
    }
    if (!m_doc.PostWorkUnderWindow(false, [](CRaduradDoc& doc) { CUnitOperations(doc).AbandonQuickSetupWork(); })) {
        CAdminOperations::DeleteQuickSetupSnapshot();
        return false;
    }
    return m_doc.RunInfoProgressWindow(workitem::T("IDMessageraduraddoc2Cpp13")) == kIdOk;
}

void CUnitOperations::AbandonQuickSetupWork() {
    if (!CRaduradDoc::WaitForWindow(false)) {
        CAdminOperations::DeleteQuickSetupSnapshot();
        return;
    }
    SPtr<CUtilityEngine> utility;
    SPtr<CTransportEngine> t;
    bool restored = false;
    {
        SnapshotDiscard discard;  // whatever happens, the snapshot goes
        CDocOperationScope scope(m_doc, false);
        utility = workitem::RequireUtility(m_doc);
        t = RequireTransport(m_doc);
        CVMCmdQSet end;
        end.SetKindOfOperation(kQuickSetupEnd);
        unsigned int dataWord = 0;
        restored = utility->QS_SendQSet(&end, &dataWord) == vmresult::kOk && m_doc.RestoreQuickSetupSnapshot();
        if (restored) scope.Dismiss();
    }
    // The window has closed; a failure now is shown after it. The lines go
    // back on line even when the settings could not be put back: a unit left
    // off line takes no calls. When they cannot, the message says that they
    // are still off line.
    t->SetKeepAliveAlwaysEnabled(0);
    const bool onLine = t->IsConnected() && utility->SetLine_OnLine(kFirstPort, kLastPort) == vmresult::kOk;
    if (!onLine) Throw(restored ? "IDExceptRaduradDoc2_cpp32" : "IDExceptQuickSetupNotRestoredStillOffLine");
    if (!restored) Throw("IDExceptRaduradDoc2_cpp33");
}

}  // namespace radurad
