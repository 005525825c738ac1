/*
 * Runs a modal editor over a schedule settings tree that the caller places in m_tree beforehand.
 * The constructor builds the model, the view and the buttons; exec then loads m_tree into the view
 * through Initialise, so the tree and the caption suffix have to be set before exec. While the
 * dialog runs, a link click in the tree arrives at OnNotify, which lets EditFolder ask for a
 * folder and write it into the model. Edited values return to m_tree in accept, after the open
 * editor has been closed successfully.
 */
#include "console/reports/qt/sched_dialog.h"
#include "console/common/qt/dialog_placement.h"

#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/controls/qt/folder_chooser.h"
#include "console/controls/qt/text_controls.h"
#include "console/common/messages.h"
#include "console/common/shell_text.h"
#include "console/text/qt/qt_translate.h"
#include "console/shell/app_commands.h"
#include "console/shell/qt/qt_message_box.h"
#include "console/shell/qt/window_help.h"
#include "console/text/translate.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace reports {

namespace {

constexpr char kSection[] = "DIALOGS.IDD_REPORT_SCHEDULER";

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The section's caption, else the English one.
QString Caption() {
    return Q(::text::TranslatedCaption(kSection, "Report Scheduler"));
}

}  // namespace

CReportSchedulerDlg::CReportSchedulerDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("IDD_REPORT_SCHEDULER");
    m_model = new controls::CParametersTreeModel(this);
    m_view = new controls::CParametersTreeCtrl(this);
    m_view->setModel(m_model);
    // With no horizontal scroll bar the columns have to fit the view: Initialise gives them 190 +
    // 155 = 345 pixels, within the initial width of 400.
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_model->SetNotifyHandler([this](controls::CParametersCtrlNotify& n) { return OnNotify(n); });
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    const std::pair<QDialogButtonBox::StandardButton, int> ids[] = {
        {QDialogButtonBox::Ok, 1}, {QDialogButtonBox::Cancel, 2}, {QDialogButtonBox::Help, 9}};
    // Runs parallel to ids: the loop pairs the texts and the buttons by position, so a new button
    // needs an entry in both arrays and a higher loop bound.
    const char* english[] = {"OK", "Cancel", "Help"};
    for (int i = 0; i < 3; ++i) {
        buttons->button(ids[i].first)->setText(QString::fromUtf8(english[i]));
        ::text::SetControlId(buttons->button(ids[i].first), ids[i].second);
    }
    // Its buttons open no context menu on a right click.
    for (QAbstractButton* b : buttons->buttons()) ::controls::PreventContextMenu(b);
    connect(buttons, &QDialogButtonBox::accepted, this, &CReportSchedulerDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CReportSchedulerDlg::reject);
    // Help opens the help of the dialog's template, as F1 does.
    setProperty(radurad::kHelpIdProperty, 161u);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        if (radurad::OpenWindowHelp(*this, false)) return;
        radurad::QtMessageBoxService own(this);
        own.Show(radurad::HelpFailureText(), radurad::mb::kOk);
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addWidget(buttons);
    resize(400, 470);
    setWindowTitle(Caption());
    ::text::TranslateDialog(this, kSection);
    // Takes the bare caption, not the window title, because Initialise later adds a suffix to the
    // title that differs with the caller.
    radurad::RememberDialogPlacement(this, Caption());
}

void CReportSchedulerDlg::Initialise() {
    // The control shows its progress window for a tree of more than 500 items.
    m_view->SetParametersTree(&m_tree);
    m_view->setColumnWidth(0, 190);
    m_view->setColumnWidth(1, 155);
    // An empty tree has no valid first index; then nothing is selected.
    const QModelIndex first = m_model->index(0, 0);
    if (first.isValid()) {
        m_view->SelectNode(first);
        m_view->scrollTo(first);
    }
    setWindowTitle(Caption() + Q(" - " + captionSuffix));
}

int CReportSchedulerDlg::exec() {
    Initialise();
    return QDialog::exec();
}

// The order matters: the open editor is committed first, so that its value is in the model when
// the model is copied to m_tree.
void CReportSchedulerDlg::accept() {
    // A refused value keeps the dialog open with the value in the editor.
    if (!m_view->EndEdit(true)) return;
    m_model->GetParametersTree(QModelIndex(), m_tree);
    QDialog::accept();
}

void CReportSchedulerDlg::EditFolder(const QModelIndex& item) {
    if (!item.isValid()) return;
    m_folderStart =
        m_model->data(item.siblingAtColumn(controls::CParametersTreeModel::kValueColumn)).toString().toStdString();
    CBrowseForFolder chooser;
    chooser.path = m_folderStart;
    chooser.prompt = radurad::TS("REPORTS.Schedule", "IDExportPath");
    if (!chooser.Browse(this)) return;
    // The current value is read from the value column, but the new one is set through the item's
    // index in column 0.
    m_model->SetItemValueString(item.siblingAtColumn(0), chooser.GetPath());
}

// A link click without a node is ignored, and every notification gets the same empty answer,
// whether or not a folder was chosen.
controls::NotifyAnswer CReportSchedulerDlg::OnNotify(controls::CParametersCtrlNotify& n) {
    if (n.kind == controls::kNotifyLinkClick && n.node) EditFolder(m_model->FindItemByNode(n.node));
    return std::nullopt;
}

}  // namespace reports
