/*
 * Tests a mail component through its COM-style interface: its registry entries, properties, copy
 * lists, object lifetime and aggregation, and the ways Send() fails. A test gets an object from
 * the fixture's create(), fills it through the put and Add calls, and after Send() reads the
 * reason with get_LastError. No mail server is needed, because the mails are either refused by the
 * component's checks or sent to a loopback port where nothing listens.
 */
#include "mail_test_util.h"

#include "platform/registry.h"

#include <string>

namespace {

using brevanto::IEBrevanto;
using mail_test::com::ComPtr;
using mail_test::com::HRESULT;
namespace com = platform::com;
using platform::RegKey;
using platform::RegResult;
using platform::RegRoot;

class EBrevantoTest : public mail_test::ComponentFixture {};

// Reads one value below the classes root; an empty name means the key's default value. A missing
// key and a missing value give different marker texts, so a failed comparison shows which of the
// two was absent.
std::string defaultValue(const std::string& path, const char* name = "") {
    RegKey key;
    if (RegKey::open(RegRoot::ClassesRoot, path, key) != RegResult::Ok) return "<no key>";
    return key.getStringOr(name, "<no value>");
}

TEST_F(EBrevantoTest, RegistrationNamesTheModuleAndUnregistrationRemovesIt) {
    const std::string cls = std::string("CLSID\\") + brevanto::kCLSID_EBrevanto;
    EXPECT_EQ(defaultValue(cls), "EBrevanto Class");
    EXPECT_EQ(defaultValue(cls + "\\ProgID"), "EBrevanto.EBrevanto.1");
    EXPECT_EQ(defaultValue(cls + "\\VersionIndependentProgID"), "EBrevanto.EBrevanto");
    EXPECT_EQ(defaultValue(cls + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(defaultValue(cls + "\\TypeLib"), brevanto::kLIBID_Brevanto);
    EXPECT_EQ(defaultValue("EBrevanto.EBrevanto\\CurVer"), "EBrevanto.EBrevanto.1");
    EXPECT_EQ(com::ClassIdFromProgId("EBrevanto.EBrevanto.1"), brevanto::kCLSID_EBrevanto);
    const std::string server = com::ServerPathOf(brevanto::kCLSID_EBrevanto);
    ASSERT_FALSE(server.empty());
    // The registered module path has to be absolute, so that loading it does not depend on the
    // current folder.
    EXPECT_EQ(server.front(), '/');

    // From here on the class is unknown, so the checks of its entries had to come first.
    ASSERT_EQ(com::UnregisterServer(BREVANTO_MODULE), com::S_OK);
    EXPECT_EQ(com::ClassIdFromProgId("EBrevanto.EBrevanto.1"), "");
    EXPECT_EQ(defaultValue(cls), "<no key>");
    RegKey parent;
    EXPECT_EQ(RegKey::open(RegRoot::ClassesRoot, "CLSID", parent), RegResult::Ok) << "the CLSID key stays";
    ComPtr<IEBrevanto> mail;
    // Creation looks the class up in the registry, so it fails once the entries are gone, and the
    // pointer must stay empty.
    EXPECT_EQ(com::CreateInstance(brevanto::kCLSID_EBrevanto, nullptr, brevanto::kIID_IEBrevanto, mail.put()),
              com::REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(mail);
    EXPECT_EQ(com::RegisterServer("/nonexistent/libbrevanto.so"), com::CO_E_DLLNOTFOUND);
}

TEST_F(EBrevantoTest, PropertiesKeepCopiesOfWhatWasSet) {
    ComPtr<IEBrevanto> mail = create();
    ASSERT_TRUE(mail);
    using Get = HRESULT (IEBrevanto::*)(std::string*);
    using Put = HRESULT (IEBrevanto::*)(const std::string&);
    // Getter and setter are paired as member pointers, so that each property goes through the same
    // steps; a new string property needs only a row here.
    const std::pair<Get, Put> props[] = {
        {&IEBrevanto::get_From, &IEBrevanto::put_From},
        {&IEBrevanto::get_Sender, &IEBrevanto::put_Sender},
        {&IEBrevanto::get_To, &IEBrevanto::put_To},
        {&IEBrevanto::get_SenderName, &IEBrevanto::put_SenderName},
        {&IEBrevanto::get_ServerName, &IEBrevanto::put_ServerName},
        {&IEBrevanto::get_FromName, &IEBrevanto::put_FromName},
        {&IEBrevanto::get_Subject, &IEBrevanto::put_Subject},
        {&IEBrevanto::get_Body, &IEBrevanto::put_Body},
        {&IEBrevanto::get_Account, &IEBrevanto::put_Account},
        {&IEBrevanto::get_Password, &IEBrevanto::put_Password},
        {&IEBrevanto::get_Organization, &IEBrevanto::put_Organization},
    };
    int i = 0;
    for (const auto& [get, put] : props) {
        // The non-empty start value reveals a getter that returns S_OK without writing anything.
        std::string v = "x";
        EXPECT_EQ((mail.get()->*get)(&v), com::S_OK);
        EXPECT_EQ(v, "") << "property " << i << " starts empty";
        // The values carry the property's number, as in "second 3". If two properties shared one
        // store, the later one would not start empty.
        const std::string first = "first " + std::to_string(i), second = "second " + std::to_string(i);
        EXPECT_EQ((mail.get()->*put)(first), com::S_OK);
        // The second put has to replace the first value, not add to it.
        EXPECT_EQ((mail.get()->*put)(second), com::S_OK);
        (mail.get()->*get)(&v);
        EXPECT_EQ(v, second);
        EXPECT_EQ((mail.get()->*get)(nullptr), com::E_POINTER);
        ++i;
    }
    // Starts at -1 so that a size call that writes nothing is not taken for an empty list.
    int n = -1;
    EXPECT_EQ(mail->get_CC_Size(&n), com::S_OK);
    EXPECT_EQ(n, 0) << "setting properties leaves the lists alone";
    EXPECT_EQ(mail->get_BCC_Size(&n), com::S_OK);
    EXPECT_EQ(n, 0);
}

TEST_F(EBrevantoTest, CopyListsGrowInOrderAndEmptyOneAtATime) {
    ComPtr<IEBrevanto> mail = create();
    ASSERT_TRUE(mail);
    mail->AddCC("a@example.com");
    // An empty address is kept as an entry of its own, which makes the size 2.
    mail->AddCC("");
    mail->AddBCC("hidden@example.com");
    int n = 0;
    mail->get_CC_Size(&n);
    EXPECT_EQ(n, 2);

    struct Case {
        int index;
        HRESULT result;
        std::string addr;
    };
    // With two entries the valid indexes are 0 and 1. Index 2 and index -1 give S_FALSE, which COM
    // counts as success, so a caller has to compare the code and not only test for failure. The
    // string is emptied in those cases too, as the "untouched" start value shows.
    for (const Case& c : {Case{0, com::S_OK, "a@example.com"}, Case{1, com::S_OK, ""}, Case{2, com::S_FALSE, ""},
                          Case{-1, com::S_FALSE, ""}}) {
        std::string addr = "untouched";
        EXPECT_EQ(mail->get_CC(c.index, &addr), c.result) << c.index;
        EXPECT_EQ(addr, c.addr) << c.index;
    }
    std::string bcc;
    EXPECT_EQ(mail->get_BCC(0, &bcc), com::S_OK);
    EXPECT_EQ(bcc, "hidden@example.com");

    // Despite its name without an index, one call removes the whole list: the size goes from 2 to
    // 0.
    EXPECT_EQ(mail->RemoveCC(), com::S_OK);
    mail->get_CC_Size(&n);
    EXPECT_EQ(n, 0);
    mail->get_BCC_Size(&n);
    EXPECT_EQ(n, 1) << "RemoveCC leaves the BCC list";
    EXPECT_EQ(mail->RemoveCC(), com::S_OK) << "on an empty list too";
    EXPECT_EQ(mail->RemoveBCC(), com::S_OK);
    mail->get_BCC_Size(&n);
    EXPECT_EQ(n, 0);
}

TEST_F(EBrevantoTest, InterfacesAggregationAndModuleLifetime) {
    // The module may be unloaded only while none of its objects is alive, so this also requires
    // that no earlier object was left behind.
    EXPECT_EQ(canUnloadNow(), com::S_OK);
    ComPtr<IEBrevanto> mail = create();
    ASSERT_TRUE(mail);
    EXPECT_EQ(canUnloadNow(), com::S_FALSE) << "a live object holds the module";

    ComPtr<com::IUnknown> unknown;
    EXPECT_EQ(mail->QueryInterface(com::IID_IUnknown, unknown.put()), com::S_OK);
    ComPtr<com::IUnknown> dispatch;
    // The component offers no scripting interface; the refused request must leave the pointer
    // empty.
    EXPECT_EQ(mail->QueryInterface(com::IID_IDispatch, dispatch.put()), com::E_NOINTERFACE);
    EXPECT_FALSE(dispatch);
    ComPtr<IEBrevanto> again;
    EXPECT_EQ(unknown->QueryInterface(brevanto::kIID_IEBrevanto, again.put()), com::S_OK);
    // Going to IUnknown and back has to end at the same interface pointer.
    EXPECT_EQ(again.get(), mail.get());

    // Aggregated: only the inner IUnknown may be asked for at creation.
    ComPtr<com::IUnknown> inner;
    // Here the first object's IUnknown acts as the outer object. Asking for the mail interface at
    // creation is refused, because the outer object first needs the inner object's own IUnknown to
    // control its lifetime.
    EXPECT_EQ(com::CreateInstance(brevanto::kCLSID_EBrevanto, unknown.get(), brevanto::kIID_IEBrevanto, inner.put()),
              com::CLASS_E_NOAGGREGATION);
    EXPECT_EQ(com::CreateInstance(brevanto::kCLSID_EBrevanto, unknown.get(), com::IID_IUnknown, inner.put()),
              com::S_OK);
    ASSERT_TRUE(inner);
    ComPtr<IEBrevanto> innerMail;
    EXPECT_EQ(inner->QueryInterface(brevanto::kIID_IEBrevanto, innerMail.put()), com::S_OK);
    // The aggregated object's interface answers for the outer object.
    ComPtr<IEBrevanto> viaOuter;
    ASSERT_EQ(innerMail->QueryInterface(brevanto::kIID_IEBrevanto, viaOuter.put()), com::S_OK);
    // innerMail passes the question on to its outer object, which is the first mail, so the answer
    // is that mail and not the inner one.
    EXPECT_EQ(viaOuter.get(), mail.get());

    // The order matters: the inner object's mail interface counts its references on the outer
    // object, so it is released while that one is still alive. The outer object's own pointers go
    // last.
    viaOuter.reset();
    innerMail.reset();
    inner.reset();
    again.reset();
    unknown.reset();
    mail.reset();
    EXPECT_EQ(canUnloadNow(), com::S_OK) << "every object is gone";

    // A well-formed id that nobody registered and a text that is no id at all are told apart by
    // their error codes.
    ComPtr<IEBrevanto> none;
    EXPECT_EQ(
        com::CreateInstance("{00000000-0000-0000-0000-000000000001}", nullptr, brevanto::kIID_IEBrevanto, none.put()),
        com::REGDB_E_CLASSNOTREG);
    EXPECT_EQ(com::CreateInstance("not a guid", nullptr, brevanto::kIID_IEBrevanto, none.put()), com::E_INVALIDARG);
}

// Mails the component refuses before it reaches a server: nothing is sent and
// the reason comes back.
TEST_F(EBrevantoTest, RefusedMailsReturnAFailureAndItsText) {
    struct Case {
        const char* what;
        HRESULT (IEBrevanto::*put)(const std::string&);
        std::string value;
        const char* text;
    };
    // Each row spoils one field and names the error text expected for it. The value with a NUL is
    // built with its length of 5, since the literal alone would end at the NUL and leave "a@b".
    // Port 70000 lies above 65535, the highest port there is.
    const Case cases[] = {
        {"subject with a line feed", &IEBrevanto::put_Subject, "Report\nBcc: victim@example.com",
         "Error: Initialize the subject email"},
        {"subject with a carriage return", &IEBrevanto::put_Subject, "Report\rX",
         "Error: Initialize the subject email"},
        {"from name with CR LF", &IEBrevanto::put_FromName, "Reports\r\nX-Evil: 1", "Error: From address"},
        {"sender with a NUL", &IEBrevanto::put_Sender, std::string("a@b\0c", 5), "Error: Sender address"},
        {"organization with a line feed", &IEBrevanto::put_Organization, "Org\n",
         "Error: Initialize the organization name"},
        {"recipient with a line feed", &IEBrevanto::put_To, "to@example.com\nRCPT TO:<x@y>", "Error: add a TO address"},
        {"no recipient", &IEBrevanto::put_To, "", "Error: add a TO address"},
        // Addresses that would add SMTP parameters or recipients to the envelope.
        {"recipient with parameters", &IEBrevanto::put_To, "a@x.com> ORCPT=rfc822;b@y.com, <c@z.com",
         "Error: add a TO address"},
        {"recipient in angle brackets", &IEBrevanto::put_To, "<a@x.com>", "Error: add a TO address"},
        {"two recipients", &IEBrevanto::put_To, "a@x.com,b@y.com", "Error: add a TO address"},
        {"recipient with a blank", &IEBrevanto::put_To, "a b@x.com", "Error: add a TO address"},
        {"recipient without a domain", &IEBrevanto::put_To, "a@", "Error: add a TO address"},
        {"recipient without a local part", &IEBrevanto::put_To, "@x.com", "Error: add a TO address"},
        {"recipient with two @", &IEBrevanto::put_To, "a@b@x.com", "Error: add a TO address"},
        {"recipient with a tab", &IEBrevanto::put_To, "a@x.com\tSIZE=1", "Error: add a TO address"},
        {"from with parameters", &IEBrevanto::put_From, "r@x.com> SIZE=1", "Error: From address"},
        {"from with a semicolon", &IEBrevanto::put_From, "r@x.com;b@y.com", "Error: From address"},
        {"sender with a quote", &IEBrevanto::put_Sender, "\"a>\"@x.com", "Error: Sender address"},
        {"sender not an address", &IEBrevanto::put_Sender, "unit", "Error: Sender address"},
        {"no From address", &IEBrevanto::put_From, "", "Error: From address"},
        {"no server", &IEBrevanto::put_ServerName, "", "Error: initialize SMTP server"},
        {"server with a path", &IEBrevanto::put_ServerName, "host/evil", "Error: initialize SMTP server"},
        {"server with a user", &IEBrevanto::put_ServerName, "user@host", "Error: initialize SMTP server"},
        {"server port out of range", &IEBrevanto::put_ServerName, "host:70000", "Error: initialize SMTP server"},
    };
    for (const Case& c : cases) {
        // Every row gets a new object with a good sender, recipient and server. The row's value
        // then replaces or adds one field, so the refusal can only be due to that field.
        ComPtr<IEBrevanto> mail = create();
        ASSERT_TRUE(mail);
        mail->put_From("from@example.com");
        mail->put_To("to@example.com");
        // A port nobody listens on: a mail that got past the checks would fail differently.
        mail->put_ServerName("127.0.0.1:9");
        (mail.get()->*c.put)(c.value);
        // The code alone would not tell which check refused the mail, so the text is compared as
        // well.
        EXPECT_EQ(mail->Send(), com::E_INVALIDARG) << c.what;
        std::string text;
        mail->get_LastError(&text);
        EXPECT_EQ(text, c.text) << c.what;
    }

    ComPtr<IEBrevanto> cc = create();
    cc->put_From("from@example.com");
    cc->put_To("to@example.com");
    cc->put_ServerName("127.0.0.1:9");
    // The good address comes first, so the check has to go on to the later entries of the list.
    cc->AddCC("ok@example.com");
    cc->AddCC("bad@example.com\r\nX: y");
    EXPECT_EQ(cc->Send(), com::E_INVALIDARG);
    std::string text;
    cc->get_LastError(&text);
    EXPECT_EQ(text, "Error: add a CC address");
    for (const char* bad : {"a@x.com> NOTIFY=NEVER", "<b@y.com>"}) {
        // Each bad address is tried in both lists, and the text must name the list it was put in.
        for (bool blind : {false, true}) {
            ComPtr<IEBrevanto> copy = create();
            copy->put_From("from@example.com");
            copy->put_To("to@example.com");
            copy->put_ServerName("127.0.0.1:9");
            blind ? copy->AddBCC(bad) : copy->AddCC(bad);
            EXPECT_EQ(copy->Send(), com::E_INVALIDARG) << bad;
            copy->get_LastError(&text);
            EXPECT_EQ(text, blind ? "Error: add a BCC address" : "Error: add a CC address") << bad;
        }
    }

    ComPtr<IEBrevanto> att = create();
    att->put_From("from@example.com");
    att->put_To("to@example.com");
    att->put_ServerName("127.0.0.1:9");
    // The missing file is reported by Send(), and the text ends with its path so that the user can
    // see which attachment was meant.
    att->AddAttachment("/nonexistent/report.pdf");
    EXPECT_EQ(att->Send(), com::E_INVALIDARG);
    att->get_LastError(&text);
    EXPECT_EQ(text, "Error: add an attachment to the e-mail: /nonexistent/report.pdf");
}

TEST_F(EBrevantoTest, AServerThatCannotBeReachedIsAFailure) {
    ComPtr<IEBrevanto> mail = create();
    mail->put_From("from@example.com");
    mail->put_To("to@example.com");
    mail->put_Account("user");
    mail->put_Password("s3cret-password");
    mail->put_ServerName("127.0.0.1:9");  // discard: nothing listens on loopback
    // These fields pass the component's checks, so Send() gets as far as connecting and fails
    // there.
    const HRESULT hr = mail->Send();
    // Only failure is required, not a particular code.
    EXPECT_TRUE(com::Failed(hr)) << std::hex << hr;
    std::string text;
    mail->get_LastError(&text);
    // rfind with position 0 tests whether the text starts with this prefix; what follows it is
    // left open.
    EXPECT_EQ(text.rfind("Error: sending e-mail/", 0), 0u) << text;
    // An account and password are set above so that this can check that the error text does not
    // repeat the password.
    EXPECT_EQ(text.find("s3cret-password"), std::string::npos);
}

}  // namespace
