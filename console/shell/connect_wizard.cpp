/*
 * Leads the user from a choice of LAN, USB or modem to a connection made by the document. Next on
 * a connection page checks its fields and refuses to move on until they pass; the LAN and modem
 * pages then store what was entered, while the USB page just notes the chosen device. Activating
 * the finish page starts the connection at once: it reads the connection page's fields, builds a
 * connect record, wipes the typed password and hands the record to the document. From then on the
 * progress codes decide the status text and which buttons work. The pages share one
 * ConnectWizardServices, and several of its members may be unset, so they are tested before use.
 */
#include "console/shell/connect_wizard.h"

#include "console/document/raduraddoc.h"
#include "console/shell/connect_settings.h"
#include "console/document/imagefile.h"
#include "console/common/messages.h"
#include "console/common/shell_text.h"
#include "console/text/text_format.h"
#include "console/text/translate.h"

#include "core/transport/tcpiplayer.h"
#include "core/transport/transportengine.h"
#include "platform/ras/ras.h"
#include "platform/wipe.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <sys/stat.h>

namespace radurad {

namespace {

// Without a message box service the answer is Cancel. A yes/no question then counts as not
// confirmed, so ConfirmDisconnect keeps a live connection rather than dropping it unasked.
int Box(const ConnectWizardServices& s, const std::string& text, uint32_t type) {
    return s.messageBox ? s.messageBox->Show(text, type) : mb::kIdCancel;
}

// A page's caption: its dialog section's CAPTION, else the English one.
std::string ConnectDialogCaption(const char* dialog, const char* english) {
    return text::TranslatedCaption(text::DialogSection(dialog), english);
}

// Buttons of a connection page: Next alone in the single-kind wizard.
uint32_t ConnectionPageButtons(bool single) {
    // In the single-kind wizard the connection page comes first, so there is no mode page to go
    // back to.
    return single ? wizard::kNext : (wizard::kBack | wizard::kNext);
}

}  // namespace

// Drops every ampersand, then colons and spaces from the end only: "&Port: " becomes "Port", while
// a colon inside the label stays.
std::string FieldName(const std::string& label) {
    std::string name;
    for (char c : label)
        if (c != '&') name += c;
    while (!name.empty() && (name.back() == ':' || name.back() == ' ')) name.pop_back();
    return name;
}

// Both ends of the range pass, 0 and 65536 do not. The pages run this before they cut the port to
// 16 bits, so the later masks with 0xFFFF lose nothing.
std::string CheckPort(uint32_t port) {
    if (port >= 1 && port <= 65535) return {};
    return text::FormatText("IDMsgConnectFieldRange", T("IDMsgConnectFieldRange"),
                            {FieldName(text::DialogEntryText("DIALOGS.IDD_CONNECT_WIZARD21", "IDC_STATICGEN_1055", "Port:")), 1u, 65535u});
}

// An empty address gets a message of its own; a malformed one gets a message that names the field
// and quotes what was typed.
std::string CheckAddress(const std::string& address) {
    if (IsCompleteAddress(address)) return {};
    if (address.empty()) return T("IDMsgLANSettingsDlg_cpp1");
    const std::string field = FieldName(text::DialogEntryText("DIALOGS.IDD_CONNECT_WIZARD21", "IDC_STATICGEN_1054", "IP address:"));
    return text::FormatText("IDMsgConnectAddressInvalid", T("IDMsgConnectAddressInvalid"), {field, address});
}

// The length is counted in bytes: 16 pass, 17 are refused.
std::string CheckPasswordLength(const std::string& password) {
    if (password.size() <= conwiz::kMaxPassword) return {};
    return text::FormatText("AFX_IDP_PARSE_STRING_SIZE", TS("STRINGTABLE", "AFX_IDP_PARSE_STRING_SIZE"),
                            {static_cast<int>(conwiz::kMaxPassword)});
}

// The USB and LAN pages have no use for this. The modem page calls it for a non-empty number only,
// because an empty one has its own message there.
std::string CheckPhoneNumber(const std::string& number) {
    if (platform::ras::IsDialableNumber(number)) return {};
    return text::FormatText("IDMsgConnectPhoneInvalid", T("IDMsgConnectPhoneInvalid"),
                            {FieldName(text::DialogEntryText("DIALOGS.IDD_CONNECT_WIZARD23", "IDC_STATIC_PHONE", "Telephone number:"))});
}

// Length and content must both pass, and either failure gives the same message. A string of 57
// bytes is still within the limit, one of 58 is not.
std::string CheckInitString(const std::string& init) {
    if (init.size() <= conwiz::kMaxInitString && platform::ras::IsSafeModemCommand(init)) return {};
    return text::FormatText("IDMsgConnectInitInvalid", T("IDMsgConnectInitInvalid"),
                            {FieldName(text::DialogEntryText("DIALOGS.IDD_MODEM_INIT_STRING", "IDC_INIT_STRING",
                                                             "Initialisation string sent to the modem before dialling:"))});
}

// ---------------------------------------------------------------- mode page

std::string CWizConModePage::Caption() const {
    return ConnectDialogCaption("IDD_CONNECT_WIZARD1", "Connection Wizard - Connection type");
}

// Falls back to the profile in three cases: no engine, no saved connection, or a saved kind above
// 2.
int32_t SavedConnectionKind(const ConnectWizardServices& services) {
    SPtr<CTransportEngine> t = services.transport ? services.transport() : SPtr<CTransportEngine>();
    _VMConnectParams saved;
    if (!t || !t->LoadConnectParams(&saved)) return GetConnectProtocol();
    // Copied out before the record is wiped and its block released. It stays unsigned so that a
    // huge stored value fails the test against 2 instead of turning negative.
    const uint32_t kind = saved.kind;
    // Only the kind is wanted: the saved password leaves memory at once.
    platform::WipeSecret(saved.password, sizeof saved.password);
    vmconnect::FreeConnectBlock(saved);
    return kind <= 2 ? static_cast<int32_t>(kind) : GetConnectProtocol();
}

// A valid kind is left alone, so the choice survives a return to this page. The lookup runs only
// while the kind is out of range, as the -1 from the page's constructor is.
bool CWizConModePage::OnSetActive() {
    if (m_kind < 0 || m_kind > 2) m_kind = m_services ? SavedConnectionKind(*m_services) : GetConnectProtocol();
    Sheet()->SetWizardButtons(wizard::kNext);
    return true;
}

// Relies on the LAN, USB and modem dialog ids being consecutive and in kind order: kind 2 gives
// 221 + 2 = 223, the modem page.
int CWizConModePage::OnWizardNext() {
    if (m_kind < 0 || m_kind > 2) return wizard::kStay;
    return conwiz::kLanPage + m_kind;
}

// ---------------------------------------------------------------- LAN page

std::string CWizConTCPIPPage::Caption() const {
    return ConnectDialogCaption("IDD_CONNECT_WIZARD21", "Connection Wizard - LAN");
}

// Runs on each activation, so a stored record replaces an address typed earlier but not accepted
// by Next. Without a stored record the address and port fields keep what they hold.
bool CWizConTCPIPPage::OnSetActive() {
    Sheet()->SetWizardButtons(ConnectionPageButtons(m_singlePage));
    TCPIPProfileRecord record;
    if (LoadTCPIPSettings(record)) {
        m_address = record.address;
        // The port is looked up for this very address. A failed lookup or a stored 0 gives the
        // default, 10000.
        unsigned short port = 0;
        VMIPPool pool;
        m_port = pool.GetPort(m_address.c_str(), &port) && port ? port : kDefaultPort;
    }
    // The password never comes back from the profile.
    m_password.clear();
    m_lastMessage.clear();
    return true;
}

bool IsCompleteAddress(const std::string& address) {
    int fields = 0;
    size_t at = 0;
    // The bound includes the end of the text, so that a trailing dot yields one more, empty field:
    // "1.2.3." is refused for it. An empty address fails in the same way on its first pass.
    while (at <= address.size()) {
        const size_t dot = std::min(address.find('.', at), address.size());
        const std::string field = address.substr(at, dot - at);
        // The order matters: std::stoi runs only on one to three digits, so it can neither throw
        // nor overflow. "256" passes the length and digit tests and fails the last one.
        if (fields == 4 || field.empty() || field.size() > 3 ||
            field.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(field) > 255)
            return false;
        ++fields;
        at = dot + 1;
    }
    return fields == 4;
}

int CWizConTCPIPPage::OnWizardNext() {
    // Without a whole, valid address there is nothing to connect to: the
    // address is taken as typed, never another one.
    std::string message = CheckAddress(m_address);
    // The checks run in the order address, password, port, and the first message found is the one
    // shown.
    if (message.empty()) message = CheckPasswordLength(m_password);
    if (message.empty()) message = CheckPort(m_port);
    if (!message.empty()) {
        m_lastMessage = message;
        Box(m_services, message, mb::kOk | mb::kIconWarning);
        return wizard::kStay;
    }
    // Nothing is stored until all the checks have passed. The record's other two texts stay empty,
    // so the password does not reach the profile.
    TCPIPProfileRecord record;
    record.address = m_address;
    SaveTCPIPSettings(record);
    VMIPPool pool;
    pool.SetPort(m_address.c_str(), static_cast<unsigned short>(m_port & 0xFFFF));
    return conwiz::kFinishPage;
}

// ---------------------------------------------------------------- USB page

std::string CWizConUSBPage::Caption() const {
    return ConnectDialogCaption("IDD_CONNECT_WIZARD22", "Connection Wizard - USB");
}

// Starts from nothing each time: the rows hold pointers into the list the engine returns, so rows
// and choice from an earlier detection are dropped before a new one is asked for.
bool CWizConUSBPage::OnSetActive() {
    m_password.clear();
    m_rows.clear();
    m_selected = -1;
    m_chosen = nullptr;
    m_noUnit = false;
    VMUSBDevice* list = nullptr;
    int count = 0;
    SPtr<CTransportEngine> t = m_services.transport ? m_services.transport() : SPtr<CTransportEngine>();
    // No engine, a non-zero result, a null list and an empty list are all treated as "no unit".
    // The page still opens, but without Next; in the single-kind wizard it then has no wizard
    // button at all.
    if (!t || t->DetectUSBDevices(&list, &count) != 0 || !list || count <= 0) {
        m_noUnit = true;
        Sheet()->SetWizardButtons(m_singlePage ? 0 : wizard::kBack);
        return true;
    }
    Sheet()->SetWizardButtons(ConnectionPageButtons(m_singlePage));
    for (int i = 0; i < count; ++i) {
        VMUSBDevice& d = list[i];
        const std::string model = d.model.c_str();
        // The model is shown only if it contains this text; otherwise the row shows the device's
        // identity.
        const std::string shown = model.find("VuvozAdidivizarArudoz") != std::string::npos ? model : d.identity.c_str();
        m_rows.push_back({shown, d.manufacturer.c_str(), &d});
    }
    // The list has at least one entry here, so row 0 exists and Next works without a click.
    m_selected = 0;
    return true;
}

// This is where the choice becomes final: BuildConnectRecord goes by m_chosen, not by the selected
// row, and makes no USB record while it is null.
int CWizConUSBPage::OnWizardNext() {
    if (m_selected < 0 || m_selected >= static_cast<int>(m_rows.size())) {
        Box(m_services, T("IDMsgWizConUSB_cpp1"), mb::kOk);
        return wizard::kStay;
    }
    if (!CheckPasswordLength(m_password).empty()) {
        Box(m_services, CheckPasswordLength(m_password), mb::kOk | mb::kIconWarning);
        return wizard::kStay;
    }
    m_chosen = m_rows[static_cast<size_t>(m_selected)].device;
    return conwiz::kFinishPage;
}

// ---------------------------------------------------------------- modem page

CWizConRS232Page::~CWizConRS232Page() {
    // Strings edited on a page that is destroyed while active would otherwise be lost. The rows'
    // device pointers are followed here, so the detected modem list must still exist when the page
    // is destroyed.
    SaveInitStrings();
}

std::string CWizConRS232Page::Caption() const {
    return ConnectDialogCaption("IDD_CONNECT_WIZARD23", "Connection Wizard - Modem");
}

// Number and port are taken from the profile before detection, so they are filled in even when no
// modem is found.
bool CWizConRS232Page::OnSetActive() {
    m_password.clear();
    m_chosen = nullptr;
    m_noModem = false;
    m_focusPhone = false;
    const ModemProfile profile = LoadModemProfile();
    m_phoneNumber = profile.phoneNumber;
    m_port = profile.port;
    m_rows.clear();
    m_selected = -1;
    VMRASDevice* list = nullptr;
    int count = 0;
    SPtr<CTransportEngine> t = m_services.transport ? m_services.transport() : SPtr<CTransportEngine>();
    if (!t || t->DetectRASDevices(&list, &count) != 0 || !list || count <= 0) {
        m_noModem = true;
        Sheet()->SetWizardButtons(m_singlePage ? 0 : wizard::kBack);
        return true;
    }
    Sheet()->SetWizardButtons(ConnectionPageButtons(m_singlePage));
    // The modem last chosen is found again by its list name, not its position. If two entries
    // share the name, the later one wins; if none matches, row 0 is selected.
    int remembered = -1;
    for (int i = 0; i < count; ++i) {
        VMRASDevice& d = list[i];
        const std::string name = d.displayName.c_str();
        if (name == profile.device) remembered = i;
        // The stored string is written into the engine's own list entry, replacing what detection
        // put there. SetInitString edits that entry too, and OnKillActive must have saved the
        // edits before this line runs again.
        d.initString = GetModemInitString(name).c_str();
        m_rows.push_back({name, &d});
    }
    m_selected = remembered >= 0 ? remembered : 0;
    return true;
}

// Writes back the string of every row that has a device, edited or not, under its list name. With
// no rows it writes nothing, so a failed detection leaves the stored strings as they are.
void CWizConRS232Page::SaveInitStrings() {
    for (const Row& row : m_rows)
        if (row.device) SetModemInitString(row.listName, row.device->initString.c_str());
}

bool CWizConRS232Page::OnKillActive() {
    SaveInitStrings();
    return true;
}

// Changes the list entry in memory and leaves the profile to SaveInitStrings. The new string also
// takes effect in the next connection, because BuildConnectRecord copies the whole entry. A
// refused string leaves the old one in place.
bool CWizConRS232Page::SetInitString(const std::string& text) {
    if (m_selected < 0 || m_selected >= static_cast<int>(m_rows.size())) return false;
    if (!CheckInitString(text).empty()) return false;
    m_rows[static_cast<size_t>(m_selected)].device->initString = text.c_str();
    return true;
}

std::string CWizConRS232Page::SelectedInitString() const {
    if (m_selected < 0 || m_selected >= static_cast<int>(m_rows.size())) return {};
    return m_rows[static_cast<size_t>(m_selected)].device->initString.c_str();
}

// Reports one problem at a time, in the order port, password, malformed number, no modem selected,
// empty number. The two problems with the number also set m_focusPhone.
int CWizConRS232Page::OnWizardNext() {
    m_focusPhone = false;
    std::string message = CheckPort(m_port);
    if (message.empty()) message = CheckPasswordLength(m_password);
    if (!message.empty()) {
        Box(m_services, message, mb::kOk | mb::kIconWarning);
        return wizard::kStay;
    }
    // A number the dial script could not carry is named before anything else.
    if (!m_phoneNumber.empty()) message = CheckPhoneNumber(m_phoneNumber);
    if (!message.empty()) {
        Box(m_services, message, mb::kOk | mb::kIconWarning);
        m_focusPhone = true;
        return wizard::kStay;
    }
    // Covers a page without modems too, where m_selected is still -1.
    if (m_selected < 0 || m_selected >= static_cast<int>(m_rows.size())) {
        Box(m_services, T("IDMsgWizConRS232Page_cpp1"), mb::kOk);
        return wizard::kStay;
    }
    if (m_phoneNumber.empty()) {
        Box(m_services, T("IDMsgWizConRS232Page_cpp2"), mb::kOk);
        m_focusPhone = true;
        return wizard::kStay;
    }
    // Reached only when everything has passed, so a refused Next leaves the stored number, modem
    // and port untouched.
    ModemProfile profile;
    profile.phoneNumber = m_phoneNumber;
    profile.device = m_rows[static_cast<size_t>(m_selected)].listName;
    profile.port = m_port;
    SaveModemProfile(profile);
    m_chosen = m_rows[static_cast<size_t>(m_selected)].device;
    return conwiz::kFinishPage;
}

// ---------------------------------------------------------------- finish page

std::string CWizConFinishPage::Caption() const {
    return ConnectDialogCaption("IDD_CONNECT_WIZARD3", "Connection Wizard - Connecting");
}

// In the full wizard the choice is read from the mode page, which must therefore be page 0. Should
// another page stand there, the kind falls back to 0, LAN.
int32_t CWizConFinishPage::Kind() const {
    if (m_fixedKind >= 0) return m_fixedKind;
    auto* mode = dynamic_cast<CWizConModePage*>(Sheet()->Page(0));
    return mode ? mode->Kind() : 0;
}

// Depends on the order in which the ConnectWizard constructor adds the pages: kind 2 gives page 3,
// the modem page, after mode, LAN and USB.
CWizardPage* CWizConFinishPage::ConnectionPage() const {
    return m_fixedKind >= 0 ? Sheet()->Page(0) : Sheet()->Page(Kind() + 1);
}

// The page's type and the kind must agree, and USB and modem also need a device chosen by Next.
// Otherwise the result is null and the half-filled record is freed by its unique_ptr.
_VMConnectParams* CWizConFinishPage::BuildConnectRecord() {
    const int32_t kind = Kind();
    CWizardPage* page = ConnectionPage();
    auto record = std::make_unique<_VMConnectParams>();
    unsigned char code[VM_LOGIN_CODE_SIZE];
    // The default login code depends on the kind, so it is fetched again for each record.
    vmconnect::GetDefaultLoginCode(static_cast<uint32_t>(kind), code);
    std::memcpy(record->loginCode, code, sizeof code);
    record->kind = static_cast<uint32_t>(kind);
    if (auto* lan = dynamic_cast<CWizConTCPIPPage*>(page); lan && kind == 0) {
        record->SetPassword(lan->m_password.c_str());
        auto* block = new _VMTCPIPConnectParams();
        block->SetAddress(lan->m_address.c_str());
        // CheckPort has already held the port to 1..65535, so the mask changes nothing.
        block->port = static_cast<uint16_t>(lan->m_port & 0xFFFF);
        block->mode = 0;
        record->block = block;
    } else if (auto* usb = dynamic_cast<CWizConUSBPage*>(page); usb && kind == 1 && usb->m_chosen) {
        record->SetPassword(usb->m_password.c_str());
        // The record owns a copy of the chosen entry: the core's list may be
        // detected again while the document still holds the record.
        auto* block = new _VMUSBConnectParams();
        block->device = new VMUSBDevice(*usb->m_chosen);
        record->block = block;
    } else if (auto* modem = dynamic_cast<CWizConRS232Page*>(page); modem && kind == 2 && modem->m_chosen) {
        record->SetPassword(modem->m_password.c_str());
        auto* block = new _VMRS232ConnectParams();
        block->telephoneNumber = modem->m_phoneNumber.c_str();
        // A copy for the same reason as with USB. It carries the initialisation string as it
        // stands in the list entry now, edits included.
        block->device = new VMRASDevice(*modem->m_chosen);
        block->port = static_cast<uint16_t>(modem->m_port & 0xFFFF);
        record->block = block;
    } else {
        return nullptr;
    }
    // Ownership passes to the caller; StartConnect puts the pointer into a ConnectParamsPtr at
    // once.
    return record.release();
}

// Called when the connection has been made, so a failed attempt does not replace the automatic
// connection. Without an engine or a saved connection it changes nothing.
void CWizConFinishPage::KeepForAutomaticConnection() {
    // The automatic connection (the CONNECT switch, scheduled runs) opens
    // the connection made here, with its password: the saved connection the
    // engine wrote for it, kept as that one is.
    SPtr<CTransportEngine> t = m_services.transport ? m_services.transport() : SPtr<CTransportEngine>();
    if (!t) return;
    _VMConnectParams saved;
    if (!t->LoadConnectParams(&saved)) return;
    t->SaveAutoConnectParams(&saved);
    // Must follow the save above: wiped earlier, the password would be missing from the automatic
    // connection.
    platform::WipeSecret(saved.password, sizeof saved.password);
    vmconnect::FreeConnectBlock(saved);
}

// The record is built first because it reads the passwords from the pages. They are wiped next,
// before the result is tested, so they go even when no record could be made.
void CWizConFinishPage::StartConnect() {
    ConnectParamsPtr record(BuildConnectRecord());
    // The typed password has been taken into the record: the pages forget it.
    if (auto* lan = dynamic_cast<CWizConTCPIPPage*>(ConnectionPage())) platform::WipeSecret(lan->m_password);
    if (auto* usb = dynamic_cast<CWizConUSBPage*>(ConnectionPage())) platform::WipeSecret(usb->m_password);
    if (auto* modem = dynamic_cast<CWizConRS232Page*>(ConnectionPage())) platform::WipeSecret(modem->m_password);
    if (!record) {
        // Calls the page's own handler directly instead of waiting for a message. The stored kind
        // and the saved connection have not been touched at this point.
        OnConnectProgress(2, 0);
        return;
    }
    // Kind and parameters are saved before the attempt, so they are kept even if it fails. Saving
    // must also come before Connect, which takes the record away.
    SetConnectProtocol(Kind());
    if (SPtr<CTransportEngine> t = m_services.transport ? m_services.transport() : SPtr<CTransportEngine>())
        t->SaveConnectParams(record.get());
    CRaduradDoc* doc = m_services.activeDocument ? m_services.activeDocument() : nullptr;
    if (!doc) return;
    doc->Connect(std::move(record), m_window);
}

// Each activation starts a new attempt, so going Back and then Next connects again. All state is
// reset before StartConnect, because that call can report a result before it returns and a later
// reset would erase it.
bool CWizConFinishPage::OnSetActive() {
    Sheet()->SetWizardButtons(wizard::kBack | wizard::kDisabledFinish);
    m_animating = true;
    m_progressShown = false;
    m_percent = 0;
    m_counter = PercentHelper();
    m_connected = false;
    m_status.clear();
    Changed();
    StartConnect();
    return true;
}

// Stops the animation only; the connection itself is left as it is.
bool CWizConFinishPage::OnKillActive() {
    m_animating = false;
    Changed();
    return true;
}

// Turns a progress code into status text, buttons and connection state, then announces the change
// once at the end. Cancel is disabled while connecting, so each code that ends the attempt has to
// enable it again, or the user could not leave the wizard.
intptr_t CWizConFinishPage::OnConnectProgress(uintptr_t code, intptr_t lparam) {
    switch (code) {
        case connect_code::kBegun:
            m_status = T("IDWizConFinishPage.Connecting");
            Sheet()->EnableCancel(false);
            Sheet()->SetWizardButtons(wizard::kDisabledFinish);
            break;
        // The one place that enables Finish.
        case connect_code::kConnected:
            m_animating = false;
            m_connected = true;
            KeepForAutomaticConnection();
            m_status = T("IDWizConFinishPage.Connected");
            // The whole table has arrived, whatever the last transfer notice said.
            if (m_progressShown) m_percent = 100;
            // Tells the main frame it is on line; failure, cancelling and Disconnect send 1 for
            // off line.
            if (m_services.setConnectionState) m_services.setConnectionState(0);
            Sheet()->EnableCancel(true);
            Sheet()->SetWizardButtons(wizard::kBack | wizard::kFinish);
            break;
        case connect_code::kFailed:
        // Failed and cancelled are shown alike. The engine's last error, if it has one, is
        // appended after a space; without an engine or an error text the plain message is used.
        case connect_code::kCancelled: {
            m_animating = false;
            SPtr<CTransportEngine> t = m_services.transport ? m_services.transport() : SPtr<CTransportEngine>();
            const std::string err = t ? std::string(t->GetLastConnectError().c_str()) : std::string();
            m_status = err.empty() ? T("IDWizConFinishPage.CannotConnect1")
                                   : T("IDWizConFinishPage.CannotConnect2") + " " + err;
            if (m_services.setConnectionState) m_services.setConnectionState(1);
            Sheet()->EnableCancel(true);
            Sheet()->SetWizardButtons(wizard::kBack | wizard::kDisabledFinish);
            break;
        }
        case connect_code::kReading:
            m_status = T("IDWizConFinishPage.ReceivingADMI");
            // Setting the total opens the way for transfer notices, which are ignored while it is
            // 0.
            m_counter.SetTotal(CRaduradDoc::kAdminSize);
            m_progressShown = true;
            break;
        case connect_code::kTransferProgress:
            // Returns straight away because OnTransferNotification calls Changed itself, and only
            // when it has updated something.
            OnTransferNotification(connect_code::ProgressCode(lparam), connect_code::ProgressData(lparam));
            return 0;
        // The table did not arrive, but the link may still be up. The connection state is
        // therefore not reported here, and Back or Cancel go through ConfirmDisconnect as usual.
        case connect_code::kAdminFailed:
            m_animating = false;
            m_status = T("IDWizConFinishPage.ErrReceivingADMI");
            Sheet()->EnableCancel(true);
            Sheet()->SetWizardButtons(wizard::kBack | wizard::kDisabledFinish);
            break;
        default:
            return 0;
    }
    Changed();
    return 0;
}

// Notices other than code 3 are ignored, as are those that arrive before the reading phase has set
// a total. The data word is taken as the amount done so far, not as an increment.
void CWizConFinishPage::OnTransferNotification(int code, uint32_t data) {
    // The core posts its transfer notices on a path of their own: one that
    // comes after "Connected" is stale and must not cover it.
    if (m_connected || code != 3 || m_counter.GetTotal() == 0) return;
    m_counter.SetDone(data);
    m_percent = m_counter.GetPercent();
    m_status = m_counter.FormatStatus(T("IDWizConFinishPage.ProgressRecvADMI"));
    Changed();
}

// With nothing connected there is nothing to ask and the answer is yes. Otherwise any reply but
// Yes keeps the connection and the page.
bool CWizConFinishPage::ConfirmDisconnect() {
    SPtr<CTransportEngine> t = m_services.transport ? m_services.transport() : SPtr<CTransportEngine>();
    if (!t || !t->IsConnected()) return true;
    return Box(m_services, T("IDMsgWizConFinishPage_cpp5"), mb::kYesNo | mb::kIconQuestion) == mb::kIdYes;
}

// Asks the engine again whether it is connected, so calling this without a connection is harmless.
// m_connected is cleared either way.
void CWizConFinishPage::Disconnect() {
    SPtr<CTransportEngine> t = m_services.transport ? m_services.transport() : SPtr<CTransportEngine>();
    if (t && t->IsConnected()) {
        t->Disconnect(1);
        if (m_services.setConnectionState) m_services.setConnectionState(1);
    }
    m_connected = false;
}

// Returns to the connection page that was used, not to the mode page. Refusing the question stays
// here with the connection intact.
int CWizConFinishPage::OnWizardBack() {
    if (!ConfirmDisconnect()) return wizard::kStay;
    Disconnect();
    CWizardPage* page = ConnectionPage();
    return page ? page->DialogId() : wizard::kStay;
}

bool CWizConFinishPage::OnQueryCancel() {
    return ConfirmDisconnect();
}

// Drops the connection without a question; asking is the part of OnQueryCancel.
void CWizConFinishPage::OnCancel() {
    Disconnect();
}

// Compares the default administration file with the connected unit and may have the document send
// its default parameters. All paths return true, so a problem with the file never keeps the wizard
// open.
bool CWizConFinishPage::OnWizardFinish() {
    CRaduradDoc* doc = m_services.activeDocument ? m_services.activeDocument() : nullptr;
    if (!doc) return true;
    const std::string& path = m_services.defaultAdminPath;
    struct stat st {};
    // A missing path or file is passed over in silence; a file that exists but cannot be opened or
    // read gets a message.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return true;
    CSystemDataFile file;
    if (!file.Open(path)) {
        Box(m_services, T("IDMsgWizConFinishPage_cpp2"), mb::kOk);
        return true;
    }
    std::array<uint8_t, CRaduradDoc::kAdminSize> table{};
    if (!file.ReadAdministrationTable(table.data())) {
        Box(m_services, T("IDMsgWizConFinishPage_cpp3"), mb::kOk);
        file.Close();
        return true;
    }
    file.Close();
    SPtr<CTransportEngine> t = m_services.transport ? m_services.transport() : SPtr<CTransportEngine>();
    const _VMConnectParams* params = t ? t->GetConnectParams() : nullptr;
    if (!params) return true;
    // The first country value must match, otherwise the defaults are for another country and
    // nothing is sent.
    if (CRaduradDoc::CountryCodeOf(table.data()) != params->countryCode[0]) return true;
    // One differing byte is enough: if the table holds 1, 2, 4 at 3760 to 3762 and the unit
    // reports 1, 2, 3, the defaults are sent. If all three agree, nothing is.
    if (table[3760] != params->countryCode[1] || table[3761] != params->countryCode[2] ||
        table[3762] != params->countryCode[3])
        doc->SendDefaultParameters();
    return true;
}

// ---------------------------------------------------------------- the wizard

ConnectWizard::ConnectWizard(ConnectWizardServices services, int singleKind)
    : m_services(std::move(services)), m_singleKind(singleKind), m_sheet(T("IDNewMessageRaduradView01")) {
    // The pages keep a reference or pointer to m_services, which is why that member is declared
    // before them. A kind outside 0 to 2, such as 5, gives the full wizard and is recorded as -1.
    if (singleKind >= 0 && singleKind <= 2) {
        CWizardPage* page = singleKind == 0   ? static_cast<CWizardPage*>(&m_lan)
                            : singleKind == 1 ? static_cast<CWizardPage*>(&m_usb)
                                              : static_cast<CWizardPage*>(&m_modem);
        m_lan.m_singlePage = m_usb.m_singlePage = m_modem.m_singlePage = true;
        // Makes the finish page take its kind from here and its connection page from page 0, as
        // this sheet has no mode page to ask.
        m_finish.m_fixedKind = singleKind;
        m_sheet.AddPage(page);
        m_sheet.AddPage(&m_finish);
    } else {
        m_singleKind = -1;
        // Sets the kind up front, so the mode page finds a valid one when it is activated and does
        // not look it up again.
        m_mode.SetKind(SavedConnectionKind(m_services));
        m_sheet.AddPage(&m_mode);
        m_sheet.AddPage(&m_lan);
        m_sheet.AddPage(&m_usb);
        m_sheet.AddPage(&m_modem);
        m_sheet.AddPage(&m_finish);
    }
}

}  // namespace radurad
