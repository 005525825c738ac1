// The mail component's interface, shared by the component and its clients.
//
// A client creates one object per mail by class id, sets the properties, adds
// copies and attachments, calls Send and releases the object:
//
//   ComPtr<IEBrevanto> mail;
//   CreateInstance(kCLSID_EBrevanto, nullptr, kIID_IEBrevanto, mail.put());
//   mail->put_From("reports@example.com"); ... mail->AddAttachment(path);
//   if (Failed(mail->Send())) { std::string why; mail->get_LastError(&why); ... }
//   bool encrypted; mail->get_Encrypted(&encrypted);  // false: it went in the clear
//
// Strings are UTF-8. Send shows nothing: it may run on a worker thread, and
// every failure comes back as a negative result with its text in LastError.
#pragma once

#include "platform/com/com.h"

#include <string>

namespace brevanto {

using platform::com::HRESULT;

inline constexpr const char* kCLSID_EBrevanto = "{5ABEB198-8D5C-4255-9ACC-548691FF13FB}";
inline constexpr const char* kIID_IEBrevanto = "{ADBF0F11-8B5A-4C68-9443-E0B54451E144}";
inline constexpr const char* kLIBID_Brevanto = "{0631149F-B2F8-45F3-B7CB-96E4199C5179}";
inline constexpr const char* kProgId = "EBrevanto.EBrevanto.1";
inline constexpr const char* kVersionIndependentProgId = "EBrevanto.EBrevanto";

// Settings of the component (current user), all optional:
//   CAFile          string  certificates to trust for STARTTLS (default: the system's)
//   Port            DWORD   SMTP port when ServerName names none (default 25)
//   TimeoutSeconds  DWORD   limit of one whole send (default 120)
inline constexpr const char* kSettingsKey = "Software\\Quorvella\\QM-ORV Tarnwick (MULTI)\\Common\\Brevanto";

class IEBrevanto : public platform::com::IUnknown {
public:
    // String properties: put stores a copy, get hands out a copy.
    virtual HRESULT get_From(std::string* addr) = 0;
    virtual HRESULT put_From(const std::string& addr) = 0;
    virtual HRESULT get_Sender(std::string* addr) = 0;
    virtual HRESULT put_Sender(const std::string& addr) = 0;
    virtual HRESULT get_To(std::string* addr) = 0;
    virtual HRESULT put_To(const std::string& addr) = 0;
    virtual HRESULT get_SenderName(std::string* name) = 0;
    virtual HRESULT put_SenderName(const std::string& name) = 0;
    // "host", "host:port", "[v6 address]:port"; the port defaults to the Port
    // setting. "smtps://" before it: TLS from the first byte (default port 465).
    virtual HRESULT get_ServerName(std::string* name) = 0;
    virtual HRESULT put_ServerName(const std::string& name) = 0;
    virtual HRESULT get_FromName(std::string* name) = 0;
    virtual HRESULT put_FromName(const std::string& name) = 0;
    virtual HRESULT get_Subject(std::string* value) = 0;
    virtual HRESULT put_Subject(const std::string& value) = 0;
    virtual HRESULT get_Body(std::string* value) = 0;  // HTML
    virtual HRESULT put_Body(const std::string& value) = 0;
    virtual HRESULT AddCC(const std::string& addr) = 0;
    virtual HRESULT AddBCC(const std::string& addr) = 0;
    // Empty: no login.
    virtual HRESULT get_Account(std::string* name) = 0;
    virtual HRESULT put_Account(const std::string& name) = 0;
    virtual HRESULT get_Password(std::string* value) = 0;
    virtual HRESULT put_Password(const std::string& value) = 0;
    // A file to attach; read when Send runs.
    virtual HRESULT AddAttachment(const std::string& file) = 0;
    virtual HRESULT get_Organization(std::string* name) = 0;
    virtual HRESULT put_Organization(const std::string& name) = 0;
    // S_OK when the server took the mail; a negative result otherwise.
    virtual HRESULT Send() = 0;
    // S_FALSE and an empty string for an index outside the list.
    virtual HRESULT get_CC(int i, std::string* addr) = 0;
    virtual HRESULT get_BCC(int i, std::string* addr) = 0;
    virtual HRESULT get_CC_Size(int* size) = 0;
    virtual HRESULT get_BCC_Size(int* size) = 0;
    virtual HRESULT RemoveCC() = 0;
    virtual HRESULT RemoveBCC() = 0;

    // Additions: the text of the last failed Send ("Error: add a TO address",
    // "Error: sending e-mail/...: <reason>"), empty after a successful one. It
    // never holds the password.
    virtual HRESULT get_LastError(std::string* text) = 0;
    // Whether the account and password may go to a server that offers no
    // encryption (no STARTTLS). Off (the default): Send refuses such a server
    // before the login and says why. On port 465 TLS starts at once either way.
    virtual HRESULT get_ClearLogin(bool* allowed) = 0;
    virtual HRESULT put_ClearLogin(bool allowed) = 0;

    // The result of Send beside its code: true when the last Send delivered
    // the mail inside TLS (STARTTLS, or "smtps" from the first byte). False
    // before any Send, after a failed one, and after one that a server
    // without STARTTLS took in the clear: with no account set (or a clear
    // login allowed) Send still succeeds there, so a caller that must not
    // send in the clear asks this, or sets RequireEncryption first.
    virtual HRESULT get_Encrypted(bool* encrypted) = 0;
    // On: Send delivers only inside TLS, with or without an account; a
    // server that offers no STARTTLS is refused with E_ACCESSDENIED before
    // the mail goes out, and LastError says why. Off (the default): as
    // described above.
    virtual HRESULT get_RequireEncryption(bool* required) = 0;
    virtual HRESULT put_RequireEncryption(bool required) = 0;
};

}  // namespace brevanto
