// Look-ups the key check must name or let pass (never compiled).
namespace fixture {

constexpr char kSheet[] = "INCODE.OR.MAILBOXSHEET";
constexpr char kWrong[] = "INCODE.OR.PROMPTS";

QString Sheet(const char* key) { return Q(TS(kSheet, key)); }
QString Wrong(const char* key) { return Q(TS(kWrong, key)); }

void Texts(bool defaults) {
    Show(T("IDMessageTabMBoxEditorPage_01"));                                     // BAD: by name
    Show(schema::GetTranslatedText("IDMessageAddMailboxRangeDlgCpp06"));          // BAD: by name
    Show(T(defaults ? "IDMessageAddMailboxRangeDlgCpp06" : "IDMailboxNo"));       // BAD: chosen, by name
    Show(TS("INCODE.OR.MAILBOXEDITOR", "IDMessageTabMBoxEditorPage_01"));         // good
    Show(TS(kSheet, defaults ? "IDMessageAddMailboxRangeDlgCpp06" : "IDOther"));  // good
    Show(Sheet("IDMessageTabMBoxEditorPage_01"));                                 // good: wrapper
    Show(Wrong("IDMessageTabMBoxEditorPage_01"));                                 // BAD: wrapper, wrong section
    Show(TS("GROUPPAGES", "IDMessageTabMBoxEditorPage_01"));                      // BAD: wrong section
    if (key == "IDMessageTabMBoxEditorPage_01") return;                           // good: a comparison
    // Show(T("IDMessageTabMBoxEditorPage_01")) in a comment is no look-up.
}

const char* const kTable[] = {
    // text section: INCODE.OR.MAILBOXEDITOR
    "IDMessageTabMBoxEditorPage_01",
    "IDMessageAddMailboxRangeDlgCpp06",
};

const char* Failure() {
    return "IDExceptpbxdlg_cpp3";  // text section: INCODE.OR.HARDWARE
}

}  // namespace fixture
