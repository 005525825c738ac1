#include "console/shell/qt/tab_page_container.h"

#include "console/shell/shell_text.h"
#include "console/text/qt/qt_translate.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace radurad {

CTabPageContainerDlg::CTabPageContainerDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("IDD_TABPAGE_CONTAINER");
    layout_ = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    ok_ = new QPushButton(this);
    cancel_ = new QPushButton(this);
    apply_ = new QPushButton(this);
    text::SetControlId(ok_, 1);
    text::SetControlId(cancel_, 2);
    text::SetControlId(apply_, 1362);
    ok_->setDefault(true);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    buttons->addWidget(apply_);
    layout_->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &CTabPageContainerDlg::OnOK);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply_, &QPushButton::clicked, this, &CTabPageContainerDlg::OnApply);
}

CTabPageContainerDlg::~CTabPageContainerDlg() = default;

QString CTabPageContainerDlg::HelpTopicFor(int pageTemplate) {
    if (pageTemplate == 182) return "data/16.htm#pg50_200pg-te0052";
    if (pageTemplate == 184) return "data/15.htm#pg50_200pg-te0213";
    return {};
}

void CTabPageContainerDlg::OnInitDialog() {
    if (initialised_) return;
    initialised_ = true;
    ok_->setText(QString::fromStdString(TS("DIALOGS.IDD_TABPAGE_CONTAINER", "IDOK")));
    cancel_->setText(QString::fromStdString(TS("DIALOGS.IDD_TABPAGE_CONTAINER", "IDCANCEL")));
    apply_->setText(QString::fromStdString(TS("DIALOGS.IDD_TABPAGE_CONTAINER", "ID_APPLY")));
    text::TranslateDialogResource(this, "IDD_TABPAGE_CONTAINER");
    setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
    if (options & kNoApply) {
        // Two buttons: OK where Cancel stood, Cancel where Apply stood.
        apply_->hide();
    }
    setWindowTitle(caption);
    if (page) {
        page->keepDescription = pageKeepDescription;
        page->setParent(this);
        page->OnInitDialog();
        layout_->insertWidget(0, page.get(), 1);
        page->show();
        page->ActivatePage();  // the container shows the page whatever it answers
    }
    if (fixedSize || (options & kFixedSize)) {
        setSizeGripEnabled(false);
        layout_->setSizeConstraint(QLayout::SetFixedSize);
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
