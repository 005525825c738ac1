/*
 * Keeps one modeless search dialog for the program and passes its text to a target. Show creates
 * the dialog on first use and afterwards brings the same one to the front, so hiding it keeps the
 * typed text. The global pointer is set in Show and cleared in the destructor, which lets a later
 * Show build a new dialog after the owner has deleted this one.
 */
#include "console/reports/qt/search_dialog.h"

#include "console/reports/viewer/print_search.h"
#include "console/common/messages.h"
#include "console/text/qt/qt_translate.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace reports {

namespace {
constexpr int kFindLabel = 6041;
constexpr int kFindEdit = 6018;
CReportSearchDlg* g_instance = nullptr;
}  // namespace

CReportSearchDlg* CReportSearchDlg::Instance() {
    return g_instance;
}

// Owner and target count only when the dialog is created; while one exists, they are ignored and
// the first target stays in use.
CReportSearchDlg* CReportSearchDlg::Show(QWidget* owner, FindTextTarget* target) {
    if (!g_instance) g_instance = new CReportSearchDlg(owner, target);
    g_instance->show();
    g_instance->raise();
    g_instance->activateWindow();
    return g_instance;
}

CReportSearchDlg::CReportSearchDlg(QWidget* owner, FindTextTarget* target) : QDialog(owner), m_target(target) {
    setObjectName("IDD_REPORT_SEARCH");
    setWindowTitle("Search");
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel("Find what:", this);
    text::SetControlId(label, kFindLabel);
    row->addWidget(label);
    m_edit = new QLineEdit(this);
    text::SetControlId(m_edit, kFindEdit);
    m_edit->setMinimumWidth(240);
    row->addWidget(m_edit, 1);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* next = buttons->addButton("Find Next", QDialogButtonBox::AcceptRole);
    next->setDefault(true);
    next->setAutoDefault(true);
    text::SetControlId(next, radurad::mb::kIdOk);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    text::SetControlId(cancel, radurad::mb::kIdCancel);
    // The click goes straight to FindNext and not through accept, which would close the dialog.
    connect(next, &QPushButton::clicked, this, &CReportSearchDlg::FindNext);
    connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
    layout->addWidget(buttons);
    text::TranslateDialogResource(this, "IDD_REPORT_SEARCH");
}

CReportSearchDlg::~CReportSearchDlg() {
    if (g_instance == this) g_instance = nullptr;
}

// The target is not owned and must outlive the dialog's use; with a null target the click does
// nothing. Empty text is passed on as well.
void CReportSearchDlg::FindNext() {
    if (m_target) m_target->OnFindText(m_edit->text().toStdString());
}

}  // namespace reports
