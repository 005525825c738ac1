/*
 * Keeps the state of one mail behind the IEBrevanto interface and, on Send, combines it with the
 * user's settings into an SmtpServer that goes to SendMail together with the mail. Property calls
 * just store or copy values, so a bad server name shows up when Send parses it. Lifetime runs
 * through two IUnknowns: the nested one owns the count and deletes the object, while the
 * interface's own forwards to the controlling unknown. Each live object also holds a lock on the
 * module count, which the unload check reads. The reference count is atomic but the other members
 * have no lock, so calls on one object must not overlap.
 */
#include "mailsend/ebrevanto_object.h"

#include "mailsend/mail_format.h"
#include "mailsend/smtp_send.h"

#include "platform/registry.h"
#include "platform/wipe.h"

#include <strings.h>

#include <atomic>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace brevanto {

namespace com = platform::com;
using com::E_POINTER;
using com::S_FALSE;
using com::S_OK;

// Built on first use, so it is ready whichever entry point runs first. Objects, class factories
// and the unload check must share this one instance, or the count would miss live objects.
platform::com::ModuleCount& ComponentModule() {
    static com::ModuleCount module;
    return module;
}

namespace {

HRESULT copyOut(const std::string& value, std::string* out) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}

// The output is cleared before the range check, so an index outside the list leaves an empty
// string and no stale text. With two entries, 0 and 1 give S_OK, while 2 and -1 give S_FALSE.
// S_FALSE is not a failure code, so a loop over the list has to compare with S_OK or ask for the
// size.
HRESULT listItem(const std::vector<std::string>& list, int i, std::string* out) {
    if (!out) return E_POINTER;
    out->clear();
    if (i < 0 || static_cast<size_t>(i) >= list.size()) return S_FALSE;
    *out = list[static_cast<size_t>(i)];
    return S_OK;
}

// Runs on each Send, so a changed setting applies to the next mail without a new object. When the
// key does not open, the initial values of SmtpServer stay in place and still pass through the
// range checks below.
SmtpServer serverSettings() {
    SmtpServer s;
    platform::RegKey key;
    if (platform::RegKey::open(platform::RegRoot::CurrentUser, kSettingsKey, key) == platform::RegResult::Ok) {
        s.caFile = key.getStringOr("CAFile", "");
        s.port = key.getDwordOr("Port", 25);
        s.timeoutSeconds = key.getDwordOr("TimeoutSeconds", 120);
    }
    // The registry can hold any DWORD. A port of 0 or 70000 falls back to 25 here, before it
    // becomes the default for a server name without a port.
    if (s.port == 0 || s.port > 65535) s.port = 25;
    if (s.timeoutSeconds == 0) s.timeoutSeconds = 120;
    return s;
}

class CEBrevanto final : public IEBrevanto {
public:
    // The outer pointer is kept without AddRef: the outer object owns this one, and a counted
    // reference back would keep both alive for ever. Without an outer object the controlling
    // unknown is m_inner, so m_outer is never null.
    explicit CEBrevanto(com::IUnknown* outer) : m_inner(*this), m_outer(outer ? outer : &m_inner) {
        ComponentModule().lock();
    }

    // IUnknown of the interface: the controlling unknown's (the outer
    // object's when aggregated, else our own).
    HRESULT QueryInterface(const char* iid, void** out) override { return m_outer->QueryInterface(iid, out); }
    uint32_t AddRef() override { return m_outer->AddRef(); }
    uint32_t Release() override { return m_outer->Release(); }

    // Hands out the pointer without counting it; the caller takes its own reference.
    com::IUnknown* inner() { return &m_inner; }

    HRESULT get_From(std::string* v) override { return copyOut(m_mail.from, v); }
    HRESULT put_From(const std::string& v) override { return set(m_mail.from, v); }
    HRESULT get_Sender(std::string* v) override { return copyOut(m_mail.sender, v); }
    HRESULT put_Sender(const std::string& v) override { return set(m_mail.sender, v); }
    HRESULT get_To(std::string* v) override { return copyOut(m_mail.to, v); }
    HRESULT put_To(const std::string& v) override { return set(m_mail.to, v); }
    HRESULT get_SenderName(std::string* v) override { return copyOut(m_mail.senderName, v); }
    HRESULT put_SenderName(const std::string& v) override { return set(m_mail.senderName, v); }
    HRESULT get_ServerName(std::string* v) override { return copyOut(m_serverName, v); }
    HRESULT put_ServerName(const std::string& v) override { return set(m_serverName, v); }
    HRESULT get_FromName(std::string* v) override { return copyOut(m_mail.fromName, v); }
    HRESULT put_FromName(const std::string& v) override { return set(m_mail.fromName, v); }
    HRESULT get_Subject(std::string* v) override { return copyOut(m_mail.subject, v); }
    HRESULT put_Subject(const std::string& v) override { return set(m_mail.subject, v); }
    HRESULT get_Body(std::string* v) override { return copyOut(m_mail.htmlBody, v); }
    HRESULT put_Body(const std::string& v) override { return set(m_mail.htmlBody, v); }
    HRESULT AddCC(const std::string& v) override { return add(m_mail.cc, v); }
    HRESULT AddBCC(const std::string& v) override { return add(m_mail.bcc, v); }
    HRESULT get_Account(std::string* v) override { return copyOut(m_account, v); }
    HRESULT put_Account(const std::string& v) override { return set(m_account, v); }
    HRESULT get_Password(std::string* v) override { return copyOut(m_password, v); }
    HRESULT put_Password(const std::string& v) override {
        // Wiped before the assignment, because storing a longer password can move the string to a
        // new buffer and free the old one with its text still inside.
        platform::WipeSecret(m_password);
        return set(m_password, v);
    }
    HRESULT AddAttachment(const std::string& v) override { return add(m_mail.attachments, v); }
    HRESULT get_Organization(std::string* v) override { return copyOut(m_mail.organization, v); }
    HRESULT put_Organization(const std::string& v) override { return set(m_mail.organization, v); }
    HRESULT get_CC(int i, std::string* v) override { return listItem(m_mail.cc, i, v); }
    HRESULT get_BCC(int i, std::string* v) override { return listItem(m_mail.bcc, i, v); }
    HRESULT get_CC_Size(int* n) override { return size(m_mail.cc, n); }
    HRESULT get_BCC_Size(int* n) override { return size(m_mail.bcc, n); }
    HRESULT RemoveCC() override {
        m_mail.cc.clear();
        return S_OK;
    }
    HRESULT RemoveBCC() override {
        m_mail.bcc.clear();
        return S_OK;
    }
    HRESULT get_LastError(std::string* v) override { return copyOut(m_lastError, v); }
    HRESULT get_ClearLogin(bool* v) override {
        if (!v) return E_POINTER;
        *v = m_clearLogin;
        return S_OK;
    }
    HRESULT put_ClearLogin(bool v) override {
        m_clearLogin = v;
        return S_OK;
    }
    HRESULT get_Encrypted(bool* v) override {
        if (!v) return E_POINTER;
        *v = m_encrypted;
        return S_OK;
    }
    HRESULT get_RequireEncryption(bool* v) override {
        if (!v) return E_POINTER;
        *v = m_requireEncryption;
        return S_OK;
    }
    HRESULT put_RequireEncryption(bool v) override {
        m_requireEncryption = v;
        return S_OK;
    }

    HRESULT Send() override {
        // Cleared first, so the early return for a bad server name cannot leave the answer of an
        // earlier Send behind.
        m_encrypted = false;
        SmtpServer server = serverSettings();
        // "smtps://" before the name asks for TLS from the first byte.
        std::string_view name = m_serverName;
        constexpr std::string_view kSmtps = "smtps://";
        if (name.size() >= kSmtps.size() && ::strncasecmp(name.data(), kSmtps.data(), kSmtps.size()) == 0) {
            name.remove_prefix(kSmtps.size());
            server.implicitTls = true;
            server.port = kImplicitTlsPort;
        }
        // server.port goes in by value as the default and by reference as the result, so a name
        // without a port keeps the value chosen above. An empty server name fails here too, before
        // SendMail is called.
        if (!ParseServerName(name, server.port, server.host, server.port)) {
            m_lastError = "Error: initialize SMTP server";
            return com::E_INVALIDARG;
        }
        server.account = m_account;
        server.password = m_password;
        server.allowClearLogin = m_clearLogin;
        server.requireEncryption = m_requireEncryption;
        const SendOutcome outcome = SendMail(m_mail, server);
        // The local copy of the password is wiped as soon as SendMail is done with it; m_password
        // stays, so the same object can send again.
        platform::WipeSecret(server.password);
        m_lastError = outcome.error;
        // Both conditions are needed: a Send that reached TLS and then failed delivered nothing
        // and must report false.
        m_encrypted = com::Succeeded(outcome.result) && outcome.encrypted;
        return outcome.result;
    }

private:
    // The object's own IUnknown, which keeps its count.
    class Inner final : public com::IUnknown {
    public:
        // Stores the reference only. The owner is still under construction at this point, so
        // nothing may be called on it here.
        explicit Inner(CEBrevanto& owner) : m_owner(owner) {}
        // Answers IUnknown with this inner object and not with the interface's IUnknown, which in
        // an aggregate belongs to the outer object. The output is null on each failure that has an
        // output to set.
        HRESULT QueryInterface(const char* iid, void** out) override {
            if (!out) return E_POINTER;
            *out = nullptr;
            if (!iid) return com::E_INVALIDARG;
            if (com::SameGuid(iid, com::IID_IUnknown))
                *out = static_cast<com::IUnknown*>(this);
            else if (com::SameGuid(iid, kIID_IEBrevanto))
                *out = static_cast<IEBrevanto*>(&m_owner);
            else
                return com::E_NOINTERFACE;
            // Counted through the pointer being handed out. For IEBrevanto that call goes on to
            // m_outer, so in an aggregate the reference lands on the outer object; for IUnknown it
            // lands on m_refs. The cast from void* relies on IUnknown sitting at the start of
            // IEBrevanto.
            static_cast<com::IUnknown*>(*out)->AddRef();
            return S_OK;
        }
        uint32_t AddRef() override { return m_refs.fetch_add(1, std::memory_order_relaxed) + 1; }
        uint32_t Release() override {
            // Release ordering publishes this thread's writes, and acquire ordering lets the
            // thread that reaches zero see those of the others before it deletes.
            const uint32_t n = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
            // This Inner is a member of the owner and dies with it, so after the delete only the
            // local n may be used.
            if (n == 0) delete &m_owner;
            return n;
        }

    private:
        CEBrevanto& m_owner;
        // Starts at zero, so the creator must take a reference before any Release can run.
        std::atomic<uint32_t> m_refs{0};
    };

    // Private, so outside code cannot delete the object past its count; Inner::Release does it.
    // The unlock pairs with the lock in the constructor.
    ~CEBrevanto() override {
        platform::WipeSecret(m_password);
        ComponentModule().unlock();
    }

    static HRESULT set(std::string& member, const std::string& v) {
        member = v;
        return S_OK;
    }
    // Appends without checks: duplicates and empty strings stay, and the order of adding is the
    // index order that listItem uses.
    static HRESULT add(std::vector<std::string>& list, const std::string& v) {
        list.push_back(v);
        return S_OK;
    }
    static HRESULT size(const std::vector<std::string>& list, int* n) {
        if (!n) return E_POINTER;
        *n = static_cast<int>(list.size());
        return S_OK;
    }

    Inner m_inner;
    com::IUnknown* m_outer;
    OutgoingMail m_mail;
    std::string m_serverName;
    std::string m_account;
    std::string m_password;
    std::string m_lastError;
    bool m_clearLogin = false;
    bool m_requireEncryption = false;
    bool m_encrypted = false;
};

}  // namespace

// Holds a temporary reference around QueryInterface. On success the count goes 0, 1, 2, 1 and the
// caller owns the last one; on refusal it goes 0, 1, 0 and the object deletes itself.
HRESULT CreateEBrevanto(com::IUnknown* outer, const char* iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!iid) return com::E_INVALIDARG;
    // An aggregate hands out our inner IUnknown only.
    if (outer && !com::SameGuid(iid, com::IID_IUnknown)) return com::CLASS_E_NOAGGREGATION;
    CEBrevanto* object = new (std::nothrow) CEBrevanto(outer);
    if (!object) return com::E_OUTOFMEMORY;
    com::IUnknown* inner = object->inner();
    inner->AddRef();
    const HRESULT hr = inner->QueryInterface(iid, out);
    inner->Release();  // the object goes when the interface was refused
    return hr;
}

com::ClassRegistration EBrevantoRegistration(const std::string& modulePath) {
    com::ClassRegistration reg;
    reg.clsid = kCLSID_EBrevanto;
    reg.description = "EBrevanto Class";
    reg.progId = kProgId;
    reg.versionIndependentProgId = kVersionIndependentProgId;
    reg.threadingModel = "Apartment";
    reg.typeLib = kLIBID_Brevanto;
    reg.modulePath = modulePath;
    return reg;
}

}  // namespace brevanto
