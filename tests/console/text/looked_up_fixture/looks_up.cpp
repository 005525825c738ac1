// Look-ups the looked-up-keys check must name or let pass (never compiled).
namespace fixture {

constexpr char kReports[] = "REPORTS";

#define LABEL(text, section, key) {text, section, key, 0, nullptr}

const Entry kLabels[] = {
    LABEL("Extension :", "REPORTS", "IDExtension1"),  // good
    LABEL("Toll saver :", kReports, "IDTollSaver"),   // BAD: line 10, not in REPORTS
};

[[noreturn]] void fail(const char* key, int kind = 0) { throw Exception(T(key), kind); }

void Texts(int n) {
    Show(TS("MESSAGEBOX", "IDCancelTip"));                            // good
    Show(TS("MESSAGEBOX", "IDExtension1"));                           // BAD: line 17, another section's
    Show(GetSectionText("REPORTS", "IDMonth" + std::to_string(n)));   // good: a prefix and a number
    Show(GetSectionText("MESSAGEBOX", "IDMonth" + std::to_string(n)));  // BAD: line 19, no such prefix
    Show(TS("IDD_BROWSE", "IDOK"));                                   // good: a dialog by its resource name
    Show(GetSectionText("NOSUCHSECTION", "IDOK"));                    // BAD: line 21, no such section
    Show(T("IDCancelTip"));                                           // good: by name
    Show(T("IDNowhere") + " more");                                   // BAD: line 23, in no section
    fail("IDCancelTip");                                              // good: through a wrapper
    fail("IDMissingMessage", 1);                                      // BAD: line 25, through a wrapper
    const char* tip = "IDGone";  // text section: MESSAGEBOX             BAD: line 26, by its comment
    CMLFileDialog dialog(false, "bmp", {}, 0, T("IDNamedOnly"));      // BAD: its text no filter
    CMLFileDialog other(false, "log", {}, 0, T("IDGoodFilter"));      // good
    if (key == "IDNowhere") return;                                   // good: a comparison
}

const Row kRows[] = {{"Extension", "IDExtension1", kReports},  // good
                     {"Absent", "IDAbsent", kReports}};         // BAD: line 33, a row ending in its section

}  // namespace fixture
