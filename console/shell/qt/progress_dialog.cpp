#include "console/shell/qt/progress_dialog.h"

#include "console/controls/qt/status_indicator.h"
#include "console/text/qt/qt_translate.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace radurad {

ProgressDialogWidget::ProgressDialogWidget(bool full, QWidget* parent) : QDialog(parent) {
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    setModal(true);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(3);  // the message sits 3 pixels below the indicator
    m_indicator = new ::controls::StatusIndicator(QString(), this);
    m_indicator->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);  // one line: its icon and text
    m_indicator->hide();
    text::SetControlId(m_indicator, 1371);
    m_message = new QLabel(this);
    m_message->setMinimumWidth(320);
    m_message->setWordWrap(true);
    text::SetControlId(m_message, 1230);
    layout->addWidget(m_indicator);
    layout->addWidget(m_message);
    if (full) {
        m_bar = new QProgressBar(this);
        m_bar->setRange(0, 100);
        m_bar->setValue(0);
        text::SetControlId(m_bar, 1229);
        layout->addWidget(m_bar);
    }
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setAutoDefault(false);
    m_cancel->hide();
    m_cancel->setEnabled(false);
    text::SetControlId(m_cancel, 2);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    text::TranslateDialogResource(this, full ? "IDD_PROGRESS_FULL" : "IDD_PROGRESS_INFO_ONLY");
}

// Enter and Escape reach the logic; they never close the window themselves.
void ProgressDialogWidget::accept() {
    if (onOk) onOk();
}

void ProgressDialogWidget::reject() {
    if (onCancel) onCancel();
}

void ProgressDialogWidget::closeEvent(QCloseEvent* e) {
    e->ignore();
    reject();
}

void ProgressDialogWidget::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FitMessage();
}

void ProgressDialogWidget::SetMessage(const QString& text) {
    m_message->setText(text);
    FitMessage();
}

void ProgressDialogWidget::FitMessage() {
    // The window's layout takes no account of a wrapped label's height: a
    // text longer than the one it was laid out with would be clipped behind
    // the bar. The label's minimum height grows with its lines, and the
    // window with it; it never shrinks while the window is up, so the bar
    // does not jump as the counts change. Before the window is shown the
    // label has no width yet: the show measures again.
    if (!isVisible()) return;
    const int needed = m_message->heightForWidth(m_message->width());
    if (needed > m_message->minimumHeight()) m_message->setMinimumHeight(needed);
}

QtProgressView::QtProgressView(ProgressDialogBase& dialog, bool full, QWidget* parent)
    : m_widget(std::make_unique<ProgressDialogWidget>(full, parent)) {
    m_widget->onCancel = [&dialog] { dialog.OnCancelCommand(); };
    m_widget->onOk = [&dialog] { dialog.OnOkCommand(); };
}

QtProgressView::~QtProgressView() = default;

int QtProgressView::RunModal(const std::function<void()>& onInit) {
    Q_ASSERT(OnUiThread() && QThread::currentThread() == QCoreApplication::instance()->thread());
    onInit();
    if (onShown) QTimer::singleShot(0, m_widget.get(), [this] { onShown(); });
    return m_widget->exec();
}

void QtProgressView::End(int code) {
    m_widget->QDialog::done(code);
}

void QtProgressView::ShowText(const std::string& text) {
    m_widget->SetMessage(QString::fromStdString(text));
}

std::string QtProgressView::ShownText() const {
    return m_widget->message()->text().toStdString();
}

void QtProgressView::SetBar(int percent) {
    if (m_widget->bar()) m_widget->bar()->setValue(percent);
}

void QtProgressView::ShowCancel(bool show) {
    m_widget->cancel()->setVisible(show);
    m_widget->cancel()->setEnabled(show);
}

void QtProgressView::ShowIndicator(const std::string& text) {
    ::controls::StatusIndicator* indicator = m_widget->indicator();
    indicator->setText(QString::fromStdString(text));
    indicator->show();
    indicator->SetState(::controls::StatusState::kRunning, true);  // blinks until the window ends
}

bool QtProgressView::PostToUi(std::function<void()> call) {
    // A call queued to a dialog that is deleted meanwhile is dropped by Qt.
    return QMetaObject::invokeMethod(m_widget.get(), std::move(call), Qt::QueuedConnection);
}

void QtProgressView::BindCommands(ProgressDialogBase& dialog) {
    m_widget->onCancel = [&dialog] { dialog.OnCancelCommand(); };
    m_widget->onOk = [&dialog] { dialog.OnOkCommand(); };
}

bool QtProgressView::OnUiThread() const {
    return QThread::currentThread() == m_widget->thread();
}

std::unique_ptr<ProgressView> MakeQtProgressView(bool full, QWidget* parent) {
    ProgressDialogBase& dialog = full ? static_cast<ProgressDialogBase&>(g_FullProgressDlg)
                                      : static_cast<ProgressDialogBase&>(g_InfoProgressDlg);
    return std::make_unique<QtProgressView>(dialog, full, parent);
}

}  // namespace radurad
