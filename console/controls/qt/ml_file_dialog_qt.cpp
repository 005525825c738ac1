#include "console/controls/qt/ml_file_dialog_qt.h"

#include "console/controls/qt/text_controls.h"
#include "console/controls/qt/window_utils.h"
#include "console/common/messages.h"
#include "console/text/text_lookup.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLayout>
#include <QScreen>
#include <QShowEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QStringList>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace text {

namespace {
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// The navigation buttons of Qt's own file dialog, by the tip they take:
// back to the last folder, up one level, new folder, the two view modes.
struct ToolTipTarget {
    const char* objectName;
    int tip;
};
constexpr ToolTipTarget kToolTipTargets[] = {
    {"backButton", 0}, {"toParentButton", 1}, {"newFolderButton", 2}, {"listModeButton", 3}, {"detailModeButton", 3},
};
// The labels of Qt's own file dialog and the fields their access keys reach.
struct LabelBuddy {
    const char* label;
    const char* buddy;
};
constexpr LabelBuddy kLabelBuddies[] = {
    {"lookInLabel", "lookInCombo"}, {"fileNameLabel", "fileNameEdit"}, {"fileTypeLabel", "fileTypeCombo"},
};
// The room the dialog gets beyond its laid-out width, for long translated names.
constexpr int kExtraWidth = 60;

// The largest width the named labels lack for their translated texts.
int MissingWidth(const QWidget& dialog, std::initializer_list<const char*> labels) {
    int most = 0;
    for (const char* name : labels) {
        int missing = 0;
        if (auto* label = dialog.findChild<QLabel*>(QLatin1String(name)))
            if (!::controls::TextFitsWindow(label, &missing)) most = std::max(most, missing);
    }
    return most;
}
}  // namespace

QtMLFileDialog::QtMLFileDialog(CMLFileDialog& logic, QWidget* parent) : QFileDialog(parent), m_logic(logic) {
    // Qt's own dialog, so that every text can be set; the overwrite
    // question is the dialog's own check.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::DontConfirmOverwrite, true);
    setAcceptMode(logic.IsOpenDialog() ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // A missing file reaches the check, which refuses it with its own text.
    setFileMode(QFileDialog::AnyFile);

    setWindowTitle(q(logic.ShownTitle()));
    setLabelText(QFileDialog::LookIn, q(logic.Text(CMLFileDialog::kLookInText)));
    setLabelText(QFileDialog::FileName, q(logic.Text(CMLFileDialog::kFileNameText)));
    setLabelText(QFileDialog::FileType, q(logic.Text(CMLFileDialog::kFileTypeText)));
    setLabelText(QFileDialog::Accept, q(logic.OkText()));
    setLabelText(QFileDialog::Reject, q(logic.Text(CMLFileDialog::kCancelText)));

    QStringList filters;
    for (const FileFilter& f : logic.Filters()) filters << q(ToNameFilter(f));
    if (!filters.isEmpty()) setNameFilters(filters);

    if (!logic.GetPathName().empty()) {
        const QFileInfo proposed(q(logic.GetPathName()));
        if (logic.GetPathName().find('/') != std::string::npos) setDirectory(proposed.absolutePath());
        selectFile(proposed.fileName());
    }

    if (logic.ShowsReadOnly()) {
        m_readOnly = new QCheckBox(q(logic.Text(CMLFileDialog::kReadOnlyText)), this);
        m_readOnly->setChecked(logic.GetReadOnlyPref());
        if (auto* grid = qobject_cast<QGridLayout*>(layout()))
            grid->addWidget(m_readOnly, grid->rowCount(), 0, 1, grid->columnCount());
    }
    FinishQtFileDialog(*this);
}

void FinishQtFileDialog(QFileDialog& dialog) {
    // A label's "&" marks its access key only when the label has a buddy;
    // Qt's dialog gives some of its labels none, and they would show the "&".
    for (const LabelBuddy& b : kLabelBuddies) {
        auto* label = dialog.findChild<QLabel*>(QLatin1String(b.label));
        auto* buddy = dialog.findChild<QWidget*>(QLatin1String(b.buddy));
        if (label && buddy) {
            label->setBuddy(buddy);
            label->setText(label->text());  // takes the access key again
        }
    }
    const auto tips = CMLFileDialog::LoadToolTipTexts();
    for (const ToolTipTarget& t : kToolTipTargets)
        if (auto* button = dialog.findChild<QToolButton*>(QLatin1String(t.objectName)))
            button->setToolTip(q(tips[t.tip]));
    for (QLabel* label : dialog.findChildren<QLabel*>()) ::controls::PreventContextMenu(label);
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) ::controls::PreventContextMenu(button);
}

void TranslateQtFileDialog(QFileDialog& dialog) {
    const auto text = [](CMLFileDialog::TextIndex i) { return q(GetTranslatedText(CMLFileDialog::kTextKeys[i])); };
    dialog.setLabelText(QFileDialog::LookIn, text(CMLFileDialog::kLookInText));
    dialog.setLabelText(QFileDialog::FileName, text(CMLFileDialog::kFileNameText));
    dialog.setLabelText(QFileDialog::FileType, text(CMLFileDialog::kFileTypeText));
    dialog.setLabelText(QFileDialog::Accept, text(CMLFileDialog::kSaveText));
    dialog.setLabelText(QFileDialog::Reject, text(CMLFileDialog::kCancelText));
    FinishQtFileDialog(dialog);
}

void QtMLFileDialog::accept() {
    const QStringList chosen = selectedFiles();
    if (chosen.isEmpty()) return;
    if (QFileInfo(chosen.front()).isDir()) {
        QFileDialog::accept();  // enters the folder
        return;
    }
    if (!m_logic.TryAccept(chosen.front().toStdString())) return;
    if (m_readOnly) m_logic.SetReadOnlyPref(m_readOnly->isChecked());
    QDialog::accept();
}

void QtMLFileDialog::showEvent(QShowEvent* event) {
    // Laid out once, with the look the dialog has when it shows; placed at
    // every showing.
    if (!m_adjusted) {
        m_adjusted = true;
        AdjustLayout();
    }
    MoveToCentre();
    QFileDialog::showEvent(event);
}

void QtMLFileDialog::AdjustLayout() {
    // Its laid-out size (not the two thirds of the screen a first show allows).
    resize(sizeHint());
    if (layout()) layout()->activate();
    // A label too narrow for its text gets the width it lacks; the fields
    // beside it move right in the layout.
    const int w1 = MissingWidth(*this, {"fileNameLabel", "fileTypeLabel"});
    const int w2 = MissingWidth(*this, {"lookInLabel"});
    for (const auto& [name, grow] :
         {std::pair{"fileNameLabel", w1}, std::pair{"fileTypeLabel", w1}, std::pair{"lookInLabel", w2}}) {
        auto* label = findChild<QLabel*>(QLatin1String(name));
        if (label && grow > 0) label->setMinimumWidth(label->width() + grow);
    }
    // The dialog itself becomes wider by the extra room and the lacking width.
    ::controls::InflateWindow(this, 0, 0, kExtraWidth + w1, 0);
    if (const QScreen* shown = screen(); shown && width() > shown->availableGeometry().width())
        resize(shown->availableGeometry().width(), height());
}

void QtMLFileDialog::MoveToCentre() {
    int x = 0, y = 0;
    ::controls::GetCenteredPosition(this, &x, &y);
    move(x, y);
}

int RunQtFileDialog(CMLFileDialog& dialog, QWidget* parent) {
    QtMLFileDialog window(dialog, parent);
    return window.exec() == QDialog::Accepted ? radurad::mb::kIdOk : radurad::mb::kIdCancel;
}

void InstallQtFileDialogRunner(std::function<QWidget*()> parent) {
    CMLFileDialog::SetRunner([parent = std::move(parent)](CMLFileDialog& dialog) {
        return RunQtFileDialog(dialog, parent ? parent() : nullptr);
    });
}

}  // namespace text
