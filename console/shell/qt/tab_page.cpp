/*
 * Builds the common frame of a page, a description line above an empty body layout, and fills that
 * body for the placeholder page. A page starts hidden and stays so until its host shows it. The
 * description is visible only while keepDescription is set and there is text.
 */
#include "console/shell/qt/tab_page.h"

#include "console/controls/qt/gradient_static.h"
#include "console/common/shell_text.h"
#include "console/text/qt/qt_translate.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace radurad {

CTabPageDlg::CTabPageDlg(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_DontShowOnScreen, false);
    hide();
    auto* layout = new QVBoxLayout(this);
    auto* title = new controls::CTitleCtrl(this);
    m_description = title;
    m_description->setObjectName("description");
    text::SetControlId(m_description, 1071);
    // Shown once it has a text: an empty line would leave a band above the
    // page's controls.
    m_description->hide();
    layout->addWidget(m_description);
    // Stretch 1 gives the body all the height the description does not need.
    m_body = new QVBoxLayout();
    layout->addLayout(m_body, 1);
}

void CTabPageDlg::SetDescription(const QString& text) {
    // The cast holds because the constructor stores a CTitleCtrl in m_description.
    static_cast<controls::CTitleCtrl*>(m_description)->SetCaption(text);
    m_description->setVisible(keepDescription && !text.isEmpty());
}

void CTabPageDlg::OnInitDialog() {
    // Decided again here because a host may change keepDescription after SetDescription ran, so it
    // must set the flag before this call.
    m_description->setVisible(keepDescription && !m_description->text().isEmpty());
}

PlaceholderPage::PlaceholderPage(int32_t id, const QString& caption, QWidget* parent) : CTabPageDlg(parent) {
    pageId = id;
    SetDescription(caption);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* inner = new QVBoxLayout(frame);
    auto* title = new QLabel(caption, frame);
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    title->setFont(f);
    auto* note = new QLabel(QString::fromStdString(T("IDShellPageNotAvailable")), frame);
    note->setObjectName("notAvailable");
    note->setWordWrap(true);
    inner->addWidget(title);
    inner->addWidget(note);
    inner->addStretch(1);
    body()->addWidget(frame, 1);
    OnInitDialog();
}

}  // namespace radurad
