// Dialogs of the dialog-section check's fixture: one line a case.
namespace {
constexpr const char* kDead = "DIALOGS.IDD_DEAD";
}
void Good(QWidget* w) { text::TranslateDialogResource(w, "IDD_GOOD"); }
void Keyed(QWidget* w) { w->setWindowTitle(Q(TS("DIALOGS.IDD_KEYED", "Caption"))); }
void Dead(QWidget* w) { text::TranslateDialog(w, kDead); }
void Done(QWidget* w) { text::TranslateDialogResource(w, "IDD_DONE"); w->setWindowTitle(Q(TS("DIALOGS.IDD_DONE", "Title"))); }
