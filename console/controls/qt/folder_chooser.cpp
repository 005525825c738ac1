#include "console/controls/qt/folder_chooser.h"

#include "console/common/shell_text.h"
#include "console/text/text_lookup.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace reports {

namespace {

CBrowseForFolder::Runner& RunnerSlot() {
    static CBrowseForFolder::Runner runner;
    return runner;
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

CBrowseForFolder::CBrowseForFolder() : m_newFolderText(text::GetTranslatedText("IDMakeNewFolder")) {}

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
    dialog.setLabelText(QFileDialog::Accept, Q(radurad::TS("DIALOGS.IDD_BROWSE", "IDOK")));
    dialog.setLabelText(QFileDialog::Reject, Q(radurad::TS("DIALOGS.IDD_BROWSE", "IDCANCEL")));
    if (auto* box = dialog.findChild<QDialogButtonBox*>()) {
        if (QPushButton* ok = box->button(QDialogButtonBox::Open))
            ok->setText(Q(radurad::TS("DIALOGS.IDD_BROWSE", "IDOK")));
        if (QPushButton* cancel = box->button(QDialogButtonBox::Cancel))
            cancel->setText(Q(radurad::TS("DIALOGS.IDD_BROWSE", "IDCANCEL")));
    }
    // The new-folder button (and its menu entry in the folder list) carries
    // the console's text; the button shows it as its tip beside its icon.
    const QString newFolder = Q(m_newFolderText);
    if (auto* button = dialog.findChild<QToolButton*>(QStringLiteral("newFolderButton"))) {
        button->setText(newFolder);
        button->setToolTip(newFolder);
        button->setAccessibleName(newFolder);
    }
    if (auto* action = dialog.findChild<QAction*>(QStringLiteral("qt_new_folder_action"))) action->setText(newFolder);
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
    if (!ok || chosen.isEmpty()) return false;
    path = chosen.toStdString();
    return true;
}

}  // namespace reports
