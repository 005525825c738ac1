// The connection wizard without windows: the mode page, the LAN, USB and
// modem pages and the finish page, on the wizard sheet. The full wizard has
// the five pages (the connection page of kind k is page k + 1); the
// single-kind wizard has one connection page and the finish page. The finish
// page builds the connect record, has the document connect and follows the
// progress codes of message 6024.
#pragma once

#include "console/common/message_box.h"
#include "console/document/percent_helper.h"
#include "console/shell/wizard_sheet.h"

#include "core/foundation/vmobject.h"
#include "core/transport/connectparams.h"
#include "platform/messages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CTransportEngine;

namespace radurad {

class CRaduradDoc;

// Dialog ids of the pages.
namespace conwiz {
constexpr int kModePage = 220;
constexpr int kLanPage = 221;
constexpr int kUsbPage = 222;
constexpr int kModemPage = 223;
constexpr int kFinishPage = 224;
constexpr uint32_t kMaxPassword = 16;
constexpr size_t kMaxInitString = 57;
}  // namespace conwiz

// What the pages need of the console.
struct ConnectWizardServices {
    std::function<SPtr<CTransportEngine>()> transport;
    MessageBoxService* messageBox = nullptr;
    // The active document; none: no connection is started.
    std::function<CRaduradDoc*()> activeDocument;
    // The main frame's connection state: 0 on line, 1 off line.
    std::function<void(int32_t)> setConnectionState;
    // The default administration file (PBXDefaults/defaultadmi200.adm).
    std::string defaultAdminPath;
};

// A dialog label as a message names its field: no accelerator, no colon.
std::string FieldName(const std::string& label);
// The range and length checks of the pages' fields: the translated message
// (naming the field), or empty when the value passes.
std::string CheckPort(uint32_t port);
std::string CheckAddress(const std::string& address);
std::string CheckPasswordLength(const std::string& password);
// The telephone number the modem dials and the modem's initialisation
// string: only what the dial script can carry inside its quotes (digits,
// spaces and dial characters; printable characters without quotes,
// backslashes or ^).
std::string CheckPhoneNumber(const std::string& number);
std::string CheckInitString(const std::string& init);
// A unit's address: four dotted numbers of 0 to 255.
bool IsCompleteAddress(const std::string& address);

// The kind the wizard offers first (0 LAN, 1 USB, 2 modem): that of the saved
// connection, which every connection keeps, however it was made (this
// wizard, the unattended backup, a reconnect); the stored kind of the
// console's profile when there is none.
int32_t SavedConnectionKind(const ConnectWizardServices& services);

class CWizConModePage : public CWizardPage {
public:
    explicit CWizConModePage(const ConnectWizardServices* services = nullptr)
        : CWizardPage(conwiz::kModePage), m_services(services) {
        m_kind = -1;
    }
    std::string Caption() const override;
    bool OnSetActive() override;
    int OnWizardNext() override;
    // Set from the saved connection's kind when the page is first activated.
    int32_t Kind() const { return m_kind; }
    void SetKind(int32_t kind) { m_kind = kind; }

private:
    const ConnectWizardServices* m_services;
    int32_t m_kind;
};

class CWizConTCPIPPage : public CWizardPage {
public:
    explicit CWizConTCPIPPage(const ConnectWizardServices& s) : CWizardPage(conwiz::kLanPage), m_services(s) {}
    std::string Caption() const override;
    bool OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override { return conwiz::kModePage; }

    bool m_singlePage = false;
    std::string m_password;
    std::string m_address;
    uint32_t m_port = kDefaultPort;
    // The message a refused Next showed (tests and the window read it).
    std::string m_lastMessage;
    static constexpr uint32_t kDefaultPort = 10000;

private:
    const ConnectWizardServices& m_services;
};

class CWizConUSBPage : public CWizardPage {
public:
    explicit CWizConUSBPage(const ConnectWizardServices& s) : CWizardPage(conwiz::kUsbPage), m_services(s) {}
    std::string Caption() const override;
    bool OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override { return conwiz::kModePage; }

    struct Row {
        std::string deviceId;
        std::string manufacturer;
        VMUSBDevice* device;
    };
    const std::vector<Row>& Rows() const { return m_rows; }
    bool NoUnit() const { return m_noUnit; }

    bool m_singlePage = false;
    std::string m_password;
    int m_selected = -1;
    VMUSBDevice* m_chosen = nullptr;

private:
    const ConnectWizardServices& m_services;
    std::vector<Row> m_rows;
    bool m_noUnit = false;
};

class CWizConRS232Page : public CWizardPage {
public:
    explicit CWizConRS232Page(const ConnectWizardServices& s) : CWizardPage(conwiz::kModemPage), m_services(s) {}
    ~CWizConRS232Page() override;
    std::string Caption() const override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override { return conwiz::kModePage; }

    struct Row {
        std::string listName;
        VMRASDevice* device;
    };
    const std::vector<Row>& Rows() const { return m_rows; }
    bool NoModem() const { return m_noModem; }
    // The initialisation-string button on the selected row: the new string
    // (the dialog's OK); false without a selected row or for a string longer
    // than 57 characters.
    bool SetInitString(const std::string& text);
    std::string SelectedInitString() const;

    bool m_singlePage = false;
    std::string m_password;
    std::string m_phoneNumber;
    uint32_t m_port = 10000;
    int m_selected = -1;
    VMRASDevice* m_chosen = nullptr;
    // Set when Next was refused for an empty telephone number: the window
    // puts the focus into the telephone edit.
    bool m_focusPhone = false;

private:
    void SaveInitStrings();
    const ConnectWizardServices& m_services;
    std::vector<Row> m_rows;
    bool m_noModem = false;
};

class CWizConFinishPage : public CWizardPage {
public:
    explicit CWizConFinishPage(const ConnectWizardServices& s) : CWizardPage(conwiz::kFinishPage), m_services(s) {}
    std::string Caption() const override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    int OnWizardBack() override;
    bool OnWizardFinish() override;
    bool OnQueryCancel() override;
    void OnCancel() override;

    // The window that receives message 6024 (the page's own target).
    void SetWindow(platform::MessageTarget* window) { m_window = window; }
    // Message 6024 on the user-interface thread.
    intptr_t OnConnectProgress(uintptr_t code, intptr_t lparam);
    // A transfer notification of the core (code, its data word).
    void OnTransferNotification(int code, uint32_t data);
    // Builds the connect record and starts the document's connection.
    void StartConnect();
    void KeepForAutomaticConnection();
    // The connect record of the kind from the pages (the caller owns it and
    // its block); none when the connection page is missing.
    _VMConnectParams* BuildConnectRecord();

    int32_t m_fixedKind = -1;

    // What the window shows.
    const std::string& Status() const { return m_status; }
    bool Animating() const { return m_animating; }
    bool ProgressShown() const { return m_progressShown; }
    uint32_t ProgressPercent() const { return m_percent; }
    bool Connected() const { return m_connected; }
    // Called when what the window shows has changed.
    std::function<void()> changed;

private:
    int32_t Kind() const;
    CWizardPage* ConnectionPage() const;
    void Changed() {
        if (changed) changed();
    }
    bool ConfirmDisconnect();
    void Disconnect();
    const ConnectWizardServices& m_services;
    platform::MessageTarget* m_window = nullptr;
    PercentHelper m_counter;
    std::string m_status;
    bool m_animating = false;
    bool m_progressShown = false;
    uint32_t m_percent = 0;
    bool m_connected = false;
};

// The wizard's pages and sheet, full or for one kind (0 LAN, 1 USB, 2 modem).
class ConnectWizard {
public:
    ConnectWizard(ConnectWizardServices services, int singleKind = -1);
    CWizardSheet& Sheet() { return m_sheet; }
    CWizConModePage& Mode() { return m_mode; }
    CWizConTCPIPPage& Lan() { return m_lan; }
    CWizConUSBPage& Usb() { return m_usb; }
    CWizConRS232Page& Modem() { return m_modem; }
    CWizConFinishPage& Finish() { return m_finish; }
    int SingleKind() const { return m_singleKind; }
    const ConnectWizardServices& Services() const { return m_services; }

private:
    ConnectWizardServices m_services;
    int m_singleKind;
    CWizardSheet m_sheet;
    CWizConModePage m_mode{&m_services};
    CWizConTCPIPPage m_lan{m_services};
    CWizConUSBPage m_usb{m_services};
    CWizConRS232Page m_modem{m_services};
    CWizConFinishPage m_finish{m_services};
};

}  // namespace radurad
