// The translated file dialog on Qt: a non-native QFileDialog (so that its
// labels can be set) showing a CMLFileDialog's title, labels, buttons,
// filters and tool tips, which accepts a choice only when the dialog's check
// lets it go.
#pragma once

#include "console/controls/models/ml_file_dialog.h"

#include <QFileDialog>

class QCheckBox;
class QWidget;

namespace text {

class QtMLFileDialog : public QFileDialog {
    Q_OBJECT
public:
    QtMLFileDialog(CMLFileDialog& logic, QWidget* parent = nullptr);

    // The choice goes through CMLFileDialog::TryAccept; a refused one keeps
    // the dialog open. A folder is entered, as the dialog itself does.
    void accept() override;

    // On the first showing: the labels get the width their texts lack, and
    // the dialog that width and 60 pixels more.
    void AdjustLayout();
    // At every showing: centred over its owner when that is visible and not
    // minimised, else over the screen, kept inside that area.
    void MoveToCentre();

    CMLFileDialog& logic() { return m_logic; }
    QCheckBox* readOnlyBox() const { return m_readOnly; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    CMLFileDialog& m_logic;
    QCheckBox* m_readOnly = nullptr;
    bool m_adjusted = false;
};

// Qt's own file dialog in the user's language: the look-in, file-name and
// file-type labels, Save and Cancel, and the tips of its navigation buttons
// (a dialog of the console's own that is not a QtMLFileDialog).
void TranslateQtFileDialog(QFileDialog& dialog);
// The labels' access keys reach their fields; labels and buttons open no
// context menu on a right click.
void FinishQtFileDialog(QFileDialog& dialog);

// Runs a QtMLFileDialog modally over parent, centred on it: 1 (OK) or 2.
int RunQtFileDialog(CMLFileDialog& dialog, QWidget* parent);

// Makes RunQtFileDialog the process-wide runner of CMLFileDialog::DoModal,
// over the window that `parent` gives at the time (may be null).
void InstallQtFileDialogRunner(std::function<QWidget*()> parent);

}  // namespace text
