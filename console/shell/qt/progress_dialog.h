// The Qt windows of the two progress dialogs: a modal dialog with a text, a
// bar (full window only), a cancel button and a status indicator (the
// information-only window: a blinking arrow while the work runs). The user's
// Cancel, Escape and close go to the dialog's logic, which decides; only the
// logic's End closes the window.
#pragma once

#include "console/shell/progress.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace controls {
class StatusIndicator;
}

namespace radurad {

class ProgressDialogWidget : public QDialog {
    Q_OBJECT
public:
    ProgressDialogWidget(bool full, QWidget* parent = nullptr);
    std::function<void()> onCancel;
    std::function<void()> onOk;

    QLabel* message() const { return m_message; }
    QProgressBar* bar() const { return m_bar; }
    QPushButton* cancel() const { return m_cancel; }
    ::controls::StatusIndicator* indicator() const { return m_indicator; }
    // Shows the text whole: a text that wraps onto more lines than the window
    // was laid out for makes the window taller.
    void SetMessage(const QString& text);

public Q_SLOTS:
    void accept() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // Gives the text the height its lines need at the label's width.
    void FitMessage();

    ::controls::StatusIndicator* m_indicator = nullptr;
    QLabel* m_message = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
};

// ProgressView on a ProgressDialogWidget; made on the user-interface thread.
class QtProgressView : public ProgressView {
public:
    // dialog: the logic that receives the user's OK and Cancel.
    QtProgressView(ProgressDialogBase& dialog, bool full, QWidget* parent = nullptr);
    ~QtProgressView() override;

    int RunModal(const std::function<void()>& onInit) override;
    void End(int code) override;
    void ShowText(const std::string& text) override;
    std::string ShownText() const override;
    void SetBar(int percent) override;
    void ShowCancel(bool show) override;
    void ShowIndicator(const std::string& text) override;
    bool PostToUi(std::function<void()> call) override;
    bool OnUiThread() const override;
    void BindCommands(ProgressDialogBase& dialog) override;

    ProgressDialogWidget* widget() const { return m_widget.get(); }
    // Called once the dialog is shown (tests grab it from here).
    std::function<void()> onShown;

private:
    std::unique_ptr<ProgressDialogWidget> m_widget;
};

// A factory for DocumentServices::makeProgressView.
std::unique_ptr<ProgressView> MakeQtProgressView(bool full, QWidget* parent);

}  // namespace radurad
