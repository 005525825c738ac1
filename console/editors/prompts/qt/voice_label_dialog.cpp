/*
 * Wraps the record child widget in a modal frame with OK, Cancel and Help, for one prompt.
 * RunVoiceLabelDialog copies the request into the dialog, exec builds the controls and runs the
 * event loop, and the resulting size is read back from the child afterwards. Build copies the
 * settings into the child once, so they have to be in place before exec. accept and reject each
 * let the child finish its work before the frame closes.
 */
#include "console/editors/prompts/qt/voice_label_dialog.h"

#include "console/shell/app_commands.h"
#include "console/document/raduraddoc.h"
#include "console/common/frame_messages.h"
#include "console/common/message_box_service.h"
#include "console/common/shell_text.h"
#include "console/shell/help_topics.h"
#include "console/shell/qt/window_help.h"
#include "console/text/qt/qt_translate.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace prompts {

namespace {
// The dialog's resource id, the key of its help topic.
constexpr uint32_t kVoiceLabelHelpId = 230;
}  // namespace

CVoiceLabelRecDlg::CVoiceLabelRecDlg(radurad::CRaduradDoc* doc, const std::string& title, QWidget* parent,
                                     std::unique_ptr<PlayRecordAccess> access)
    : QDialog(parent), m_title(title), m_doc(doc), m_access(std::move(access)) {
    setObjectName("IDD_REC_VOICE_LABEL");
    setProperty(radurad::kHelpIdProperty, kVoiceLabelHelpId);
}

CVoiceLabelRecDlg::~CVoiceLabelRecDlg() = default;

// Runs once: a second exec keeps the same child and layout, and m_access has already been moved
// away by then.
void CVoiceLabelRecDlg::Build() {
    if (m_built) return;
    m_built = true;
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MediaVolume).pixmap(32, 32));
    top->addWidget(icon, 0, Qt::AlignTop);
    // The child is parented to this dialog, so Qt deletes it with the frame. Its wording settings
    // go in before Start, which creates the controls.
    m_child = new CRecordChildDialog(m_doc, this, std::move(m_access));
    m_child->m_showPromptText = m_showPromptText;
    m_child->m_promptText = m_promptText;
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
    ok->setDefault(true);
    ok->setAutoDefault(true);
    connect(ok, &QPushButton::clicked, this, &CVoiceLabelRecDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CVoiceLabelRecDlg::reject);
    // Help and F1: the page the caller names, else the dialog's own topic.
    if (!m_helpTopic.empty()) setProperty(radurad::kHelpTopicProperty, QString::fromStdString(m_helpTopic));
    connect(help, &QPushButton::clicked, this, &CVoiceLabelRecDlg::OpenHelp);
    outer->addWidget(box);
    text::TranslateDialogResource(this, "IDD_REC_VOICE_LABEL");
    // The title given wins over the translated caption.
    setWindowTitle(QString::fromStdString(m_title));

    // The prompt's identity is set before QDialog::exec handles clicks. Otherwise ClickRecord
    // would cast the default kind -1 to 4294967295.
    m_child->Start();
    m_child->Logic().m_promptKind = m_kind;
    m_child->Logic().m_promptNumber = m_number;
    m_child->Logic().m_promptSize = m_size;
    // Any mode other than 0 locks playback.
    m_child->Logic().SetPlayDisabled(m_mode != 0);
    m_child->FocusExtension();
    adjustSize();
}

// A failure to open help is told through the document's message box service, or through a plain Qt
// box when there is no document or no service.
void CVoiceLabelRecDlg::OpenHelp() {
    const bool opened =
        m_helpTopic.empty() ? radurad::ShowContextHelp(kVoiceLabelHelpId, false) : radurad::OpenHelpTopic(m_helpTopic);
    if (opened) return;
    const std::string text = radurad::HelpFailureText();
    if (radurad::MessageBoxService* boxes = m_doc ? m_doc->Services().messageBox : nullptr)
        boxes->Show(text, radurad::mb::kOk);
    else
        QMessageBox::warning(this, QString(), QString::fromStdString(text));
}

// Before the child exists this is the size given; afterwards only the child's value counts, since
// a save or an import changes it there.
uint32_t CVoiceLabelRecDlg::PromptSize() const {
    return m_child ? m_child->Logic().m_promptSize : m_size;
}

int CVoiceLabelRecDlg::exec() {
    Build();
    return QDialog::exec();
}

void CVoiceLabelRecDlg::accept() {
    // A failed save or import has shown its message: the dialog closes all
    // the same, and the caller reads the size the child still holds.
    if (m_child) m_child->ApplyOnOK();
    QDialog::accept();
}

// Qt also sends Escape and the window's close button here, so a running recording or playback is
// stopped on those ways out too. Nothing is saved.
void CVoiceLabelRecDlg::reject() {
    if (m_child) m_child->StopOnClose();
    QDialog::reject();
}

bool RunVoiceLabelDialog(QWidget* parent, radurad::CRaduradDoc& doc, const RecordRequest& request, uint32_t* size) {
    CVoiceLabelRecDlg dialog(&doc, radurad::T("IDMessage1VoiceLabelRecDlg_h_01"), parent);
    if (!request.title.empty()) dialog.m_title = request.title;
    dialog.m_showPromptText = request.showPromptText;
    dialog.m_promptText = request.promptText;
    dialog.m_helpTopic = request.helpTopic;
    dialog.SetPrompt(static_cast<int>(request.kind), static_cast<int>(request.number));
    dialog.SetPromptSize(request.size);
    dialog.SetMode(request.mode);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // Read while the dialog still lives. After Cancel the caller gets request.size back, whatever
    // the child holds.
    if (size) *size = ok ? dialog.PromptSize() : request.size;
    return ok;
}

}  // namespace prompts
