/*
 * Runs a single tab page as a modal dialog. The caller sets the page and options first, exec()
 * lays everything out once, and the buttons then drive the page's save and apply calls. OK closes
 * the dialog only on success, Apply leaves it open, and Cancel closes it without calling the page.
 */
#include "console/shell/qt/tab_page_container.h"

#include "console/common/shell_text.h"
#include "console/text/qt/qt_translate.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace radurad {

CTabPageContainerDlg::CTabPageContainerDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("IDD_TABPAGE_CONTAINER");
    m_layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_ok = new QPushButton(this);
    m_cancel = new QPushButton(this);
    m_apply = new QPushButton(this);
    text::SetControlId(m_ok, 1);
    text::SetControlId(m_cancel, 2);
    text::SetControlId(m_apply, 1362);
    m_ok->setDefault(true);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_apply);
    m_layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &CTabPageContainerDlg::OnOK);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, &CTabPageContainerDlg::OnApply);
}

CTabPageContainerDlg::~CTabPageContainerDlg() = default;

QString CTabPageContainerDlg::HelpTopicFor(int pageTemplate) {
    if (pageTemplate == 182) return "data/16.htm#pg50_200pg-te0052";
    if (pageTemplate == 184) return "data/15.htm#pg50_200pg-te0213";
    return {};
}

void CTabPageContainerDlg::OnInitDialog() {
    // A caller may lay the dialog out before exec(), which calls this again; a second pass would
    // insert and activate the page twice. Members changed after the first pass are therefore not
    // picked up.
    if (m_initialised) return;
    m_initialised = true;
    m_ok->setText(QString::fromStdString(TS("DIALOGS.IDD_TABPAGE_CONTAINER", "IDOK")));
    m_cancel->setText(QString::fromStdString(TS("DIALOGS.IDD_TABPAGE_CONTAINER", "IDCANCEL")));
    m_apply->setText(QString::fromStdString(TS("DIALOGS.IDD_TABPAGE_CONTAINER", "ID_APPLY")));
    text::TranslateDialogResource(this, "IDD_TABPAGE_CONTAINER");
    setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
    if (options & kNoApply) {
        // Two buttons: OK where Cancel stood, Cancel where Apply stood.
        m_apply->hide();
    }
    setWindowTitle(caption);
    if (page) {
        // Must come before the page's OnInitDialog, which reads the flag to show or hide the
        // description.
        page->keepDescription = pageKeepDescription;
        // The page now has a Qt parent as well as the unique_ptr. The member is destroyed before
        // the QDialog base, and the dying page leaves its parent's child list, so it is deleted
        // once. Reparenting also hides it, hence the show() below.
        page->setParent(this);
        page->OnInitDialog();
        // Index 0 puts the page above the button row.
        m_layout->insertWidget(0, page.get(), 1);
        page->show();
        page->ActivatePage();  // the container shows the page whatever it answers
    }
    if (fixedSize || (options & kFixedSize)) {
        setSizeGripEnabled(false);
        m_layout->setSizeConstraint(QLayout::SetFixedSize);
        setWindowFlag(Qt::WindowMaximizeButtonHint, false);
        setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    } else {
        setSizeGripEnabled(true);
    }
}

void CTabPageContainerDlg::OnOK() {
    if (!page) {
        accept();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A refused save skips the apply, and either refusal keeps the dialog open.
    const bool ok = page->SavePageData() && page->ApplyPageData();
    QApplication::restoreOverrideCursor();
    if (ok) accept();
}

void CTabPageContainerDlg::OnApply() {
    if (!page) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    page->ApplyPageData();
    QApplication::restoreOverrideCursor();
}

int CTabPageContainerDlg::exec() {
    OnInitDialog();
    return QDialog::exec();
}

}  // namespace radurad
