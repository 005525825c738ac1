#include "console/shell/qt/progress_dialog.h"

#include "console/text/qt/qt_translate.h"

#include <QCloseEvent>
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
    setModal(true);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    indicator_ = new QLabel(this);
    indicator_->hide();
    message_ = new QLabel(this);
    message_->setMinimumWidth(320);
    message_->setWordWrap(true);
    text::SetControlId(message_, 1230);
    layout->addWidget(indicator_);
    layout->addWidget(message_);
    if (full) {
        bar_ = new QProgressBar(this);
        bar_->setRange(0, 100);
        bar_->setValue(0);
        text::SetControlId(bar_, 1229);
        layout->addWidget(bar_);
    }
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    cancel_ = new QPushButton(tr("Cancel"), this);
    cancel_->setAutoDefault(false);
    cancel_->hide();
    cancel_->setEnabled(false);
    text::SetControlId(cancel_, 2);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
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

QtProgressView::QtProgressView(ProgressDialogBase& dialog, bool full, QWidget* parent)
    : widget_(std::make_unique<ProgressDialogWidget>(full, parent)) {
    widget_->onCancel = [&dialog] { dialog.OnCancelCommand(); };
    widget_->onOk = [&dialog] { dialog.OnOkCommand(); };
}

QtProgressView::~QtProgressView() = default;

int QtProgressView::RunModal(const std::function<void()>& onInit) {
    onInit();
    if (onShown) QTimer::singleShot(0, widget_.get(), [this] { onShown(); });
    return widget_->exec();
}

void QtProgressView::End(int code) {
    widget_->QDialog::done(code);
}

void QtProgressView::ShowText(const std::string& text) {
    widget_->message()->setText(QString::fromStdString(text));
}

std::string QtProgressView::ShownText() const {
    return widget_->message()->text().toStdString();
}

void QtProgressView::SetBar(int percent) {
    if (widget_->bar()) widget_->bar()->setValue(percent);
}

void QtProgressView::ShowCancel(bool show) {
    widget_->cancel()->setVisible(show);
    widget_->cancel()->setEnabled(show);
}

void QtProgressView::ShowIndicator(const std::string& text) {
    widget_->indicator()->setText(QString::fromStdString(text));
    widget_->indicator()->show();
}

bool QtProgressView::PostToUi(std::function<void()> call) {
    // A call queued to a dialog that is deleted meanwhile is dropped by Qt.
    return QMetaObject::invokeMethod(widget_.get(), std::move(call), Qt::QueuedConnection);
}

void QtProgressView::BindCommands(ProgressDialogBase& dialog) {
    widget_->onCancel = [&dialog] { dialog.OnCancelCommand(); };
    widget_->onOk = [&dialog] { dialog.OnOkCommand(); };
}

bool QtProgressView::OnUiThread() const {
    return QThread::currentThread() == widget_->thread();
}

std::unique_ptr<ProgressView> MakeQtProgressView(bool full, QWidget* parent) {
    ProgressDialogBase& dialog = full ? static_cast<ProgressDialogBase&>(g_FullProgressDlg)
                                      : static_cast<ProgressDialogBase&>(g_InfoProgressDlg);
    return std::make_unique<QtProgressView>(dialog, full, parent);
}

std::unique_ptr<ProgressView> MakeQtMonitorView(ProgressDialogBase& monitor, QWidget* parent) {
    auto view = std::make_unique<QtProgressView>(monitor, true, parent);
    text::TranslateDialogResource(view->widget(), "IDD_MONITOR_BACKUP");
    return view;
}

}  // namespace radurad
