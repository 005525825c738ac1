/*
 * Lets the user record a voice label over an extension or choose a wave file for it, with
 * CRecordChildLogic making the decisions. The constructor prepares only the access object and the
 * logic; Start() creates the controls, connects them and starts the logic, so it must run once
 * before the fields are read. Typed text, the chosen source and button clicks go from the controls
 * to the logic, and Refresh() brings its state back to them. The same object is the logic's view,
 * which is why Refresh() and FocusExtension() tolerate calls made before the controls exist.
 */
#include "console/editors/prompts/qt/record_child_widget.h"

#include "console/controls/qt/skin_button.h"
#include "console/editors/prompts/qt/prompt_buttons.h"

#include "console/document/raduraddoc.h"
#include "console/editors/prompts/wave_check.h"
#include "console/common/messages.h"
#include "console/common/shell_text.h"
#include "console/controls/models/ml_file_dialog.h"
#include "console/text/qt/qt_translate.h"

#include "core/engines/wave.h"
#include "core/foundation/ostrell.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>

namespace prompts {

using radurad::T;

namespace {

QIcon RecordIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(200, 0, 0));
    p.setPen(Qt::NoPen);
    // A circle of 10 pixels at offset 3 leaves an equal margin of 3 on each side of the 16 pixel
    // icon.
    p.drawEllipse(QRectF(3, 3, 10, 10));
    return QIcon(pixmap);
}

}  // namespace

CRecordChildDialog::CRecordChildDialog(radurad::CRaduradDoc* doc, QWidget* parent,
                                       std::unique_ptr<PlayRecordAccess> access)
    : QWidget(parent), DocPromptDialogView(doc), m_access(std::move(access)) {
    setObjectName("IDD_RECORD_DIALOG");
    // An access passed in by the caller takes precedence over the document's own. The logic is
    // given a reference to it, so a caller without a document must supply one, and m_access must
    // outlive m_logic.
    if (!m_access && m_doc) m_access = MakeCoreAccess(*m_doc);
    m_logic = std::make_unique<CRecordChildLogic>(m_doc, *m_access, *this);
}

CRecordChildDialog::~CRecordChildDialog() {
    // Called in the destructor body, while the controls, the access and this class's view methods
    // still exist for the logic to use.
    m_logic->Destroy();
}

// The prompt text and the choice to show it are read here once, so both must be set before this
// call.
void CRecordChildDialog::Start() {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    m_recordSource = new QRadioButton(this);
    m_recordSource->setObjectName("recordFromExtension");
    text::SetControlId(m_recordSource, 1159);
    m_importSource = new QRadioButton(this);
    m_importSource->setObjectName("importFile");
    text::SetControlId(m_importSource, 1158);
    auto* label = new QLabel(this);
    text::SetControlId(label, 5600);
    m_extension = new QLineEdit(this);
    m_extension->setObjectName("extension");
    m_connect = new QPushButton(this);
    m_connect->setObjectName("connect");
    text::SetControlId(m_connect, 1060);
    m_record = PromptIconButton(this, RecordIcon(), "record", 1030);
    m_play = PromptIconButton(this, style()->standardIcon(QStyle::SP_MediaPlay), "play", 1024);
    m_stop = PromptIconButton(this, style()->standardIcon(QStyle::SP_MediaStop), "stop", 1023);
    // A check box shown as a metal-faced button: its icon and caption on the left.
    m_showText = new radurad::controls::CShadeButtonST(this);
    m_showText->setObjectName("promptTextButton");
    m_showText->SetCheckBoxMode(true);
    m_showText->SetIcons(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(16, 16).toImage());
    m_showText->SetAlign(radurad::controls::kAlignHorizLeftText);
    m_showText->SetShadeFollowsSize(radurad::controls::kShadeMetal, 8, 10, 0, QColor(0, 0, 0));
    text::SetControlId(m_showText, 1374);
    m_text = new QTextEdit(this);
    m_text->setObjectName("promptText");
    m_text->setReadOnly(true);
    m_text->setFixedHeight(120);
    m_text->setPlainText(QString::fromStdString(m_promptText));
    m_text->hide();
    m_waveFile = new QLineEdit(this);
    m_waveFile->setObjectName("waveFile");
    m_browse = new radurad::controls::CBrowseFolderButton(this);
    m_browse->setObjectName("browse");
    m_browse->setFixedWidth(32);

    grid->addWidget(m_recordSource, 0, 0, 1, 4);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    grid->addWidget(line, 0, 4, 1, 2);
    grid->addWidget(label, 1, 1);
    grid->addWidget(m_extension, 1, 2, 1, 2);
    grid->addWidget(m_connect, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_record);
    buttons->addWidget(m_play);
    buttons->addWidget(m_stop);
    // The logic supplies the texts it can show, so the label is wide enough from the start.
    m_playStatus = PromptStatusLabel(this, m_logic->StatusTexts());
    buttons->addWidget(m_playStatus, 1);
    grid->addLayout(buttons, 2, 2, 1, 4);
    // From here the row numbers depend on the prompt text. With it, the button and text take rows
    // 3 and 4, the import choice row 5 and the file row 6; without it, the last two move up to
    // rows 3 and 4.
    int row = 3;
    if (m_showPromptText) {
        grid->addWidget(m_showText, row++, 0, 1, 6);
        grid->addWidget(m_text, row++, 1, 1, 5);
    } else {
        m_showText->hide();
    }
    grid->addWidget(m_importSource, row, 0, 1, 4);
    auto* lower = new QFrame(this);
    lower->setFrameShape(QFrame::HLine);
    grid->addWidget(lower, row++, 4, 1, 2);
    grid->addWidget(m_waveFile, row, 1, 1, 4);
    grid->addWidget(m_browse, row, 5);

    text::TranslateDialogResource(this, "IDD_RECORD_DIALOG");

    // Changing the source makes both radio buttons emit toggled. Both handlers read the import
    // button, so they agree whichever runs first: 1 for a file, 0 for the extension. The
    // m_refreshing test keeps a signal raised inside Refresh() from starting another one.
    connect(m_recordSource, &QRadioButton::toggled, this, [this] {
        if (m_refreshing) return;
        m_logic->m_source = m_importSource->isChecked() ? 1 : 0;
        Refresh();
    });
    connect(m_importSource, &QRadioButton::toggled, this, [this] {
        if (m_refreshing) return;
        m_logic->m_source = m_importSource->isChecked() ? 1 : 0;
        Refresh();
    });
    // textEdited reports only the user's typing, not setText(), so the text Refresh() writes does
    // not come back here.
    connect(m_extension, &QLineEdit::textEdited, this,
            [this](const QString& s) { m_logic->m_extension = s.toStdString(); });
    connect(m_waveFile, &QLineEdit::textEdited, this,
            [this](const QString& s) { m_logic->m_waveFile = s.toStdString(); });
    connect(m_connect, &QPushButton::clicked, this, [this] {
        TakeFields();
        m_logic->ClickConnect();
    });
    connect(m_record, &QAbstractButton::clicked, this, [this] { m_logic->ClickRecord(); });
    connect(m_play, &QAbstractButton::clicked, this, [this] { m_logic->ClickPlay(); });
    connect(m_stop, &QAbstractButton::clicked, this, [this] { m_logic->ClickStop(); });
    connect(m_browse, &QPushButton::clicked, this, [this] { Browse(); });
    // The window is fitted again because the text box adds or removes its fixed 120 pixels.
    connect(m_showText, &QPushButton::toggled, this, [this](bool on) {
        m_text->setVisible(on);
        if (QWidget* host = window()) host->adjustSize();
    });

    // This already fires the toggled handler, which sets the source to 0 and calls Refresh(). All
    // controls and connections must therefore exist by now.
    m_recordSource->setChecked(true);
    m_logic->Start();
    m_extension->setFocus();
    m_extension->selectAll();
}

// Copies everything again just before it is used, which also covers text that was put into a field
// without being typed.
void CRecordChildDialog::TakeFields() {
    m_logic->m_extension = m_extension->text().toStdString();
    m_logic->m_waveFile = m_waveFile->text().toStdString();
    m_logic->m_source = m_importSource->isChecked() ? 1 : 0;
}

void CRecordChildDialog::Browse() {
    // The core's filter of the wave files it reads; its text when there is no core.
    std::string filter = radurad::TS("OSTRELL", "IDNewMessageMultimediaEncoderDecoder00");
    // The core can be absent at each of these steps; the default filter then stays, as it does
    // when the core returns an empty one.
    if (m_doc && m_doc->Services().core)
        if (SPtr<ZAZEZIZUDIZuro> core = m_doc->Services().core())
            if (SPtr<CMultimediaEncoderDecoder> wave = core->GetMultimediaEncoderDecoder()) {
                const std::string f = wave->GetOpenFilter().c_str();
                if (!f.empty()) filter = f;
            }
    // The translated open dialog for audio files: a missing file or one of a
    // format the unit does not take is refused there.
    text::CMLMultimediaFileDialog dialog(true, "wav", m_waveFile->text().toStdString(),
                                         text::ofn::kFileMustExist | text::ofn::kHideReadOnly, filter);
    // Leaving the dialog without OK keeps the file chosen before, as do an empty path and a
    // refused file below.
    if (dialog.DoModal() != radurad::mb::kIdOk) return;
    const QString path = QString::fromStdString(dialog.GetPathName());
    if (path.isEmpty()) return;
    // A file the unit cannot take is refused at once, saying why.
    if (const std::string refusal = WaveRefusalText(path.toStdString()); !refusal.empty()) {
        Box(refusal, radurad::mb::kOk);
        return;
    }
    // setText() raises no textEdited signal, so the logic's copy is set separately in the next
    // step.
    m_waveFile->setText(path);
    m_logic->m_waveFile = path.toStdString();
}

bool CRecordChildDialog::ApplyOnOK() {
    TakeFields();
    return m_logic->ApplyOnOK();
}

bool CRecordChildDialog::StopOnClose() {
    return m_logic->StopOnClose();
}

void CRecordChildDialog::Refresh() {
    // m_connect stands for all the controls: until Start() has created them there is nothing to
    // update.
    if (!m_connect) return;
    m_refreshing = true;
    const RecordControls c = m_logic->Controls();
    m_extension->setEnabled(c.extension);
    m_connect->setEnabled(c.connect);
    m_record->setEnabled(c.record);
    m_stop->setEnabled(c.stop);
    m_play->setEnabled(c.play);
    m_playStatus->setText(QString::fromStdString(m_logic->PlayStatusText()));
    m_waveFile->setEnabled(c.waveFile);
    m_browse->setEnabled(c.waveFile);
    m_recordSource->setEnabled(c.source);
    m_importSource->setEnabled(c.source);
    // The prompt text button and its box have no entry in the RecordControls, so they are switched
    // off separately here.
    if (m_logic->AllDisabled()) {
        m_showText->setEnabled(false);
        m_text->setEnabled(false);
    }
    // The pressed look follows the logic's state rather than the last click, so it shows which
    // action is really running.
    m_record->setChecked(m_logic->RecordChecked());
    m_play->setChecked(m_logic->PlayChecked());
    m_stop->setChecked(m_logic->StopChecked());
    m_connect->setText(QString::fromStdString(T(m_logic->ConnectCaptionKey())));
    // Written only when different, because setText() moves the cursor to the end and drops the
    // selection, which would disturb a user who is typing.
    if (m_extension->text().toStdString() != m_logic->m_extension)
        m_extension->setText(QString::fromStdString(m_logic->m_extension));
    m_refreshing = false;
}

void CRecordChildDialog::FocusExtension() {
    if (m_extension) m_extension->setFocus();
}

}  // namespace prompts
