/*
 * Runs the time frame editor's window on top of a CTimeFrameDlg: the diagram above, and below it
 * the time fields, the copy and paste buttons and three check boxes. User input goes to the logic
 * object, and its onFieldsChanged callback makes refreshFields() copy its state back into the
 * widgets. The order of construction matters: the diagram and the callback are in place before
 * Initialise() runs, and the window is sized after it. OK closes the window only if the logic
 * agrees, and closing by OK or Cancel passes through done(), which saves the width.
 */
#include "console/editors/timeframes/qt/time_frame_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

#include "console/shell/app_commands.h"
#include "console/controls/qt/time_entry_edit.h"
#include "console/editors/timeframes/qt/time_diagram_widget.h"
#include "console/common/frame_messages.h"
#include "console/common/message_box_service.h"
#include "console/common/shell_text.h"
#include "console/shell/help_topics.h"
#include "console/shell/qt/window_help.h"
#include "console/text/qt/qt_translate.h"

namespace timeframes {

namespace {
constexpr int kIdLabelStart = 1177;
constexpr int kIdLabelEnd = 1178;
constexpr int kIdHelp = 57670;
constexpr int kDiagramHeight = 110;  // the placeholder's height in pixels
}  // namespace

TimeFrameDialog::TimeFrameDialog(CTimeFrameDlg* logic, QWidget* parent) : QDialog(parent), m_logic(logic) {
    setObjectName("IDD_TIME_DIAGRAM");
    setWindowTitle("Time frame");
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    // The widget makes itself the host of the logic's diagram here, so the diagram has one to
    // report to by the time Initialise() runs.
    m_diagram = new TimeDiagramWidget(&m_logic->Diagram(), this);
    m_diagram->setWindowTitle(QString::fromStdString(radurad::T("IDNewMessageTimeFrameDlg04")));
    // With OptionC() the height is 110 + 110 * 5 / 2 = 385 pixels, otherwise 110.
    const int diagramHeight = m_logic->OptionC() ? kDiagramHeight + kDiagramHeight * 5 / 2 : kDiagramHeight;
    m_diagram->setMinimumHeight(diagramHeight);

    m_copy = new QPushButton("Copy", this);
    m_paste = new QPushButton("Paste", this);
    m_startLabel = new QLabel("From:", this);
    m_endLabel = new QLabel("To:", this);
    m_start = new controls::TimeEntryEdit(this);
    m_end = new controls::TimeEntryEdit(this);
    // Only the end field is set to take 24:00, so that an interval can run to the end of the day,
    // minute 1440.
    m_end->setAllow24(true);
    m_notUsed = new QCheckBox(this);
    m_always = new QCheckBox(this);
    m_deleteAfterSending = new QCheckBox(this);
    text::SetControlId(m_copy, kIdCopy);
    text::SetControlId(m_paste, kIdPaste);
    text::SetControlId(m_startLabel, kIdLabelStart);
    text::SetControlId(m_endLabel, kIdLabelEnd);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
    text::SetControlId(ok, 1);
    text::SetControlId(cancel, 2);
    text::SetControlId(help, kIdHelp);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &TimeFrameDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TimeFrameDialog::reject);
    // Help and F1 open the page of the layout: the e-mail schedule's or the time frame's.
    setProperty(radurad::kHelpTopicProperty, QString::fromStdString(m_logic->HelpPage()));
    connect(help, &QPushButton::clicked, this, &TimeFrameDialog::openHelp);

    auto* row = new QHBoxLayout;
    row->addWidget(m_copy);
    row->addWidget(m_paste);
    row->addSpacing(8);
    row->addWidget(m_startLabel);
    row->addWidget(m_start);
    row->addWidget(m_endLabel);
    row->addWidget(m_end);
    row->addSpacing(8);
    row->addWidget(m_notUsed);
    row->addWidget(m_always);
    row->addWidget(m_deleteAfterSending);
    row->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_diagram, 1);
    layout->addLayout(row);
    layout->addWidget(buttons);

    // The general translation runs first; the logic's title and the three check box texts then
    // replace whatever it set.
    text::TranslateDialogResource(this, "IDD_TIME_DIAGRAM");
    if (!m_logic->m_strTitle.empty()) setWindowTitle(QString::fromStdString(m_logic->m_strTitle));
    m_notUsed->setText(QString::fromStdString(radurad::T("IDNewMessageTimeFrameDlg01")));
    m_always->setText(QString::fromStdString(radurad::T("IDNewMessageTimeFrameDlg02")));
    m_deleteAfterSending->setText(QString::fromStdString(radurad::T("IDNewMessageTimeFrameDlg03")));

    // The logic handles the notification first, because the buttons' state is then read back from
    // it.
    connect(m_diagram, &TimeDiagramWidget::notified, this, [this](int code) {
        m_logic->OnDiagramNotify(code);
        refreshCommands();
    });
    connect(m_start, &controls::TimeEntryEdit::timeEdited, this,
            [this](int h, int m) { m_logic->OnStartTimeChanged(h, m); });
    connect(m_end, &controls::TimeEntryEdit::timeEdited, this,
            [this](int h, int m) { m_logic->OnEndTimeChanged(h, m); });
    connect(m_copy, &QPushButton::clicked, this, &TimeFrameDialog::copyRow);
    connect(m_paste, &QPushButton::clicked, this, &TimeFrameDialog::pasteRow);
    connect(m_notUsed, &QCheckBox::clicked, this, [this](bool on) { m_logic->OnNotUsedClicked(on); });
    connect(m_always, &QCheckBox::clicked, this, [this](bool on) { m_logic->OnAlwaysClicked(on); });
    connect(m_deleteAfterSending, &QCheckBox::clicked, this,
            [this](bool on) { m_logic->OnDeleteAfterSendingClicked(on); });

    // Set before Initialise() so that changes reported during it already reach the fields. The
    // callback holds a pointer to this dialog, which is why the destructor clears it.
    m_logic->onFieldsChanged = [this] { refreshFields(); };
    m_logic->Initialise();
    // The whole day shows at any width the dialog takes; the dialog is never
    // narrower than the day's hours and names need.
    m_diagram->setFitToView(true);
    m_diagram->setMessageBoxes(m_logic->MessageBoxes());
    // The width is looked up under the window title, so the title must be final by now, and done()
    // saves under the same key. A stored 500 with a minimum of 640 opens at 640.
    resize(std::max(LoadWindowWidth(windowTitle().toStdString(), 760), minimumSizeHint().width()),
           sizeHint().height());
    // Only the width follows the frame: the rows keep the height they were laid out for.
    setFixedHeight(sizeHint().height());
    refreshFields();
    refreshCommands();
}

// The logic is the caller's and may report changes after the window is gone. It must outlive the
// dialog, since the diagram widget is destroyed after this body and still calls the logic's
// diagram.
TimeFrameDialog::~TimeFrameDialog() {
    m_logic->onFieldsChanged = nullptr;
}

void TimeFrameDialog::done(int result) {
    // QDialog's accept() and reject() both end here, so the width is kept after Cancel too.
    SaveWindowWidth(windowTitle().toStdString(), frameGeometry().width());
    QDialog::done(result);
}

void TimeFrameDialog::openHelp() {
    if (radurad::OpenHelpTopic(m_logic->HelpPage())) return;
    const std::string text = radurad::HelpFailureText();
    if (radurad::MessageBoxService* boxes = m_logic->MessageBoxes())
        boxes->Show(text, radurad::mb::kOk);
    else
        QMessageBox::warning(this, QString(), QString::fromStdString(text));
}

void TimeFrameDialog::refreshFields() {
    const CTimeFrameDlg::FieldState& f = m_logic->Fields();
    m_start->setMinuteOfDay(f.startMinute);
    m_end->setMinuteOfDay(f.endMinute);
    m_start->setEnabled(f.enabled);
    m_end->setEnabled(f.enabled);
    // One flag, notUsedVisible, shows or hides all three boxes.
    for (QCheckBox* box : {m_notUsed, m_always, m_deleteAfterSending}) box->setVisible(f.notUsedVisible);
    // The logic hears of the boxes through clicked, which setChecked does not emit. The blockers
    // hold back toggled as well, so a refresh cannot come back as user input.
    const QSignalBlocker b1(m_notUsed), b2(m_always), b3(m_deleteAfterSending);
    m_notUsed->setChecked(f.notUsedChecked);
    m_always->setChecked(f.alwaysChecked);
    m_deleteAfterSending->setChecked(f.deleteAfterSending);
    refreshCommands();
}

void TimeFrameDialog::refreshCommands() {
    const bool enabled = m_logic->CopyPasteEnabled();
    m_copy->setEnabled(enabled);
    m_paste->setEnabled(enabled);
}

void TimeFrameDialog::copyRow() {
    QClipboard* clipboard = QApplication::clipboard();
    // Cleared first, so that a Copy() without a result leaves the clipboard empty and no older row
    // to paste.
    clipboard->clear();
    const auto bytes = m_logic->Copy();
    if (!bytes) return;
    auto* data = new QMimeData;
    data->setData(kRowMimeType, QByteArray(reinterpret_cast<const char*>(bytes->data()), int(bytes->size())));
    // The clipboard takes ownership of the data, so it must not be deleted here.
    clipboard->setMimeData(data);
}

void TimeFrameDialog::pasteRow() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // Clipboard content of any other format is ignored without a message.
    if (!data || !data->hasFormat(kRowMimeType)) return;
    const QByteArray raw = data->data(kRowMimeType);
    const std::vector<uint8_t> bytes(raw.begin(), raw.end());
    m_logic->Paste(bytes);
    m_diagram->viewport()->update();
}

void TimeFrameDialog::accept() {
    // When OnOk() returns false the window stays open with its contents.
    if (m_logic->OnOk()) QDialog::accept();
}

void TimeFrameDialog::reject() {
    // The logic is told before the window closes and cannot prevent it.
    m_logic->OnCancel();
    QDialog::reject();
}

}  // namespace timeframes
