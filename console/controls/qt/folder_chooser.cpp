/*
 * Lets the user pick a folder in Qt's own file dialog and writes the choice back to the caller's
 * object. Browse has Configure set up a dialog, then takes the answer from the installed runner
 * or, without one, from running the dialog modally. A small adapter lets the console's dialog
 * translator reach Qt's buttons.
 */
#include "console/controls/qt/folder_chooser.h"

#include "console/common/shell_text.h"
#include "console/text/text_lookup.h"
#include "console/text/translate.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace reports {

namespace {

// One slot for the whole process: a runner set here answers every chooser until it is replaced by
// an empty one.
CBrowseForFolder::Runner& RunnerSlot() {
    static CBrowseForFolder::Runner runner;
    return runner;
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The folder dialog's OK and Cancel as the browse dialog's section names them
// (the dialog's caption is the caller's).
class FolderDialogButtons : public text::DialogAccess {
public:
    explicit FolderDialogButtons(QFileDialog& dialog) : m_dialog(dialog) {}
    void SetCaption(const std::string&) override {}
    bool SetItemText(int32_t controlId, const std::string& value) override {
        if (controlId != 1 && controlId != 2) return false;
        const bool ok = controlId == 1;
        m_dialog.setLabelText(ok ? QFileDialog::Accept : QFileDialog::Reject, Q(value));
        // The box has an Open button only in AcceptOpen mode, so Configure sets that mode before
        // it uses this adapter.
        if (auto* box = m_dialog.findChild<QDialogButtonBox*>())
            if (QPushButton* b = box->button(ok ? QDialogButtonBox::Open : QDialogButtonBox::Cancel))
                b->setText(Q(value));
        return true;
    }

private:
    QFileDialog& m_dialog;
};

}  // namespace

CBrowseForFolder::CBrowseForFolder()
    : m_newFolderText(text::DialogEntryText("DIALOGS.IDD_BROWSE", "IDMakeNewFolder", "Make New Folder")) {}

void CBrowseForFolder::SetRunner(Runner runner) {
    RunnerSlot() = std::move(runner);
}

void CBrowseForFolder::Configure(QFileDialog& dialog) const {
    // Our own dialog (not the desktop's), so its texts and size are ours.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!path.empty()) dialog.setDirectory(Q(path));
    if (captionFlag) dialog.setWindowTitle(Q(caption));
    dialog.setLabelText(QFileDialog::LookIn, Q(prompt));
    FolderDialogButtons buttons(dialog);
    // The defaults go in before the translation, so a button the translator leaves alone still has
    // a text.
    buttons.SetItemText(1, "OK");
    buttons.SetItemText(2, "Cancel");
    text::TranslateDialog(buttons, "DIALOGS.IDD_BROWSE");
    // The new-folder button (and its menu entry in the folder list) carries
    // the console's text; the button shows it as its tip beside its icon.
    const QString newFolder = Q(m_newFolderText);
    // These are Qt's internal object names; a lookup that finds nothing just leaves that text as
    // it is.
    if (auto* button = dialog.findChild<QToolButton*>(QStringLiteral("newFolderButton"))) {
        button->setText(newFolder);
        button->setToolTip(newFolder);
        button->setAccessibleName(newFolder);
    }
    if (auto* action = dialog.findChild<QAction*>(QStringLiteral("qt_new_folder_action"))) action->setText(newFolder);
    // Polishing first lets the style count in the size hint: a hint of 400 pixels gives a minimum
    // width of 480.
    dialog.ensurePolished();
    dialog.setMinimumWidth(dialog.minimumSizeHint().width() + 80);
}

bool CBrowseForFolder::Browse(QWidget* owner) {
    QFileDialog dialog(owner);
    Configure(dialog);
    QString chosen;
    bool ok;
    if (RunnerSlot()) {
        ok = RunnerSlot()(dialog, chosen);
    } else {
        ok = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
        if (ok) chosen = dialog.selectedFiles().front();
    }
    // Accepting without a folder counts as a cancel, for a runner's answer too, so path never
    // becomes empty here.
    if (!ok || chosen.isEmpty()) return false;
    path = chosen.toStdString();
    return true;
}

}  // namespace reports
