/*
 * Shows the play controls in a child widget and wraps them in a modal host dialog with OK, Cancel
 * and Help. Clicks go to the logic object, which calls back into Refresh, and Refresh redraws the
 * controls from the logic's state. RunPlayPromptDialog sets the prompt first and then calls exec,
 * which builds the child, starts it and hands it the prompt. Closing by either button first stops
 * a running playback.
 */
#include "console/editors/prompts/qt/play_dialog.h"

#include "console/shell/app_commands.h"
#include "console/document/raduraddoc.h"
#include "console/editors/prompts/qt/prompt_buttons.h"
#include "console/common/frame_messages.h"
#include "console/common/message_box_service.h"
#include "console/common/messages.h"
#include "console/common/shell_text.h"
#include "console/shell/help_topics.h"
#include "console/shell/qt/window_help.h"
#include "console/text/qt/qt_translate.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace prompts {

using radurad::T;

// The logic is given a reference to the access object, so the caller must pass either an access
// object or a document from which one can be made.
CPlayChildDialog::CPlayChildDialog(radurad::CRaduradDoc* doc, QWidget* parent, std::unique_ptr<PlayRecordAccess> access)
    : QWidget(parent), DocPromptDialogView(doc), m_access(std::move(access)) {
    setObjectName("IDD_PLAY_DIALOG");
    if (!m_access && m_doc) m_access = MakeCoreAccess(*m_doc);
    m_logic = std::make_unique<CPlayChildLogic>(m_doc, *m_access, *this);
}

// Called here because the logic still uses the engine access and this view while it closes; both
// exist until this body has ended.
CPlayChildDialog::~CPlayChildDialog() {
    m_logic->Destroy();
}

// To be called once, after construction: it creates the layout and the controls.
void CPlayChildDialog::Start() {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(this);
    text::SetControlId(label, 5600);
    m_extension = new QLineEdit(this);
    m_extension->setObjectName("extension");
    m_connect = new QPushButton(this);
    m_connect->setObjectName("connect");
    m_play = PromptIconButton(this, style()->standardIcon(QStyle::SP_MediaPlay), "play", 1024);
    m_stop = PromptIconButton(this, style()->standardIcon(QStyle::SP_MediaStop), "stop", 1023);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_extension, 0, 1);
    grid->addWidget(m_connect, 0, 2);
    auto* row = new QHBoxLayout;
    m_playStatus = PromptStatusLabel(this, m_logic->StatusTexts());
    row->addWidget(m_playStatus, 1);
    row->addWidget(m_play);
    row->addWidget(m_stop);
    grid->addLayout(row, 1, 1, 1, 2);
    text::TranslateDialogResource(this, "IDD_PLAY_DIALOG");
    connect(m_connect, &QPushButton::clicked, this, [this] {
        // The typed extension reaches the logic only here, so it must be copied before
        // ClickConnect checks and dials it.
        m_logic->m_extension = m_extension->text().toStdString();
        m_logic->ClickConnect();
    });
    connect(m_play, &QAbstractButton::clicked, this, [this] { m_logic->ClickPlay(); });
    connect(m_stop, &QAbstractButton::clicked, this, [this] { m_logic->ClickStop(); });
    // Comes last because the logic's Start ends in a Refresh, which skips its work while the
    // controls do not exist.
    m_logic->Start();
}

void CPlayChildDialog::Refresh() {
    if (!m_connect) return;
    const PlayControls c = m_logic->Controls();
    m_extension->setEnabled(c.extension);
    m_connect->setEnabled(c.connect);
    m_play->setEnabled(c.play);
    m_stop->setEnabled(c.stop);
    // The check marks are set from the logic, whatever a click has left in the buttons. Stop never
    // stays checked.
    m_play->setChecked(m_logic->PlayChecked());
    m_stop->setChecked(false);
    m_playStatus->setText(QString::fromStdString(m_logic->PlayStatusText()));
    m_connect->setText(QString::fromStdString(T(m_logic->ConnectCaptionKey())));
    // Written only when different, since setText moves the cursor to the end and drops the
    // selection and the undo history. An extension changed by the logic itself becomes visible
    // here.
    if (m_extension->text().toStdString() != m_logic->m_extension)
        m_extension->setText(QString::fromStdString(m_logic->m_extension));
}

void CPlayChildDialog::FocusExtension() {
    if (m_extension) m_extension->setFocus();
}

namespace {
// The host dialog's resource id, the key of its help topic.
constexpr uint32_t kPlayPromptHelpId = 309;
}  // namespace

CPlayPromptGeneralDlg::CPlayPromptGeneralDlg(radurad::CRaduradDoc* doc, const std::string& title, QWidget* parent)
    : QDialog(parent), m_doc(doc), m_title(title) {
    setObjectName("IDD_PLAY_PROMPT_GENERAL");
}

// The contents are built on the first call, and a later call shows the same child again. m_kind
// and m_number are read only during that build, so they must be set before it.
int CPlayPromptGeneralDlg::exec() {
    if (!m_child) {
        auto* outer = new QVBoxLayout(this);
        auto* top = new QHBoxLayout;
        auto* icon = new QLabel(this);
        icon->setPixmap(style()->standardIcon(QStyle::SP_MediaVolume).pixmap(32, 32));
        top->addWidget(icon, 0, Qt::AlignTop);
        m_child = new CPlayChildDialog(m_doc, this);
        top->addWidget(m_child, 1);
        outer->addLayout(top);
        auto* box = new QDialogButtonBox(this);
        QPushButton* ok = box->addButton(QDialogButtonBox::Ok);
        QPushButton* cancel = box->addButton(QDialogButtonBox::Cancel);
        QPushButton* help = box->addButton(QDialogButtonBox::Help);
        ok->setObjectName("ok");
        cancel->setObjectName("cancel");
        help->setObjectName("help");
        text::SetControlId(ok, 1);
        text::SetControlId(cancel, 2);
        text::SetControlId(help, 57670);
        // Help and F1: the topic of the dialog's resource id.
        setProperty(radurad::kHelpIdProperty, kPlayPromptHelpId);
        connect(help, &QPushButton::clicked, this, [this] {
            // When the help topic cannot be shown, the reason appears in the document's message
            // box, or in a plain Qt box when there is no such service.
            if (radurad::ShowContextHelp(kPlayPromptHelpId, false)) return;
            const std::string text = radurad::HelpFailureText();
            if (radurad::MessageBoxService* boxes = m_doc ? m_doc->Services().messageBox : nullptr)
                boxes->Show(text, radurad::mb::kOk);
            else
                QMessageBox::warning(this, QString(), QString::fromStdString(text));
        });
        connect(ok, &QPushButton::clicked, this, &CPlayPromptGeneralDlg::accept);
        connect(cancel, &QPushButton::clicked, this, &CPlayPromptGeneralDlg::reject);
        outer->addWidget(box);
        text::TranslateDialogResource(this, "IDD_PLAY_PROMPT_GENERAL");
        setWindowTitle(QString::fromStdString(m_title));
        m_child->Start();
        // Setting the prompt after Start is in time, because the logic reads it only when Play is
        // clicked.
        m_child->Logic().m_promptKind = m_kind;
        m_child->Logic().m_promptNumber = m_number;
        m_child->FocusExtension();
    }
    return QDialog::exec();
}

// The stop request has to go out before the dialog closes and its child is destroyed. m_child is
// null if exec has not run.
void CPlayPromptGeneralDlg::accept() {
    if (m_child) m_child->StopOnClose();
    QDialog::accept();
}

// Escape and the window's close button also end here, as QDialog turns both into a reject, so they
// stop the playback too.
void CPlayPromptGeneralDlg::reject() {
    if (m_child) m_child->StopOnClose();
    QDialog::reject();
}

// Blocks until the dialog is closed. An empty title is replaced by the general caption text.
void RunPlayPromptDialog(QWidget* parent, radurad::CRaduradDoc& doc, int kind, int number, const std::string& title) {
    CPlayPromptGeneralDlg dialog(&doc, title.empty() ? T("IDMessage1PlayRecordGeneralDlg_h_01") : title, parent);
    dialog.SetPrompt(kind, number);
    dialog.exec();
}

}  // namespace prompts
