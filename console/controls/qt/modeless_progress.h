// A small modeless window with a status line and a bar, shown while a long loop
// runs on the user-interface thread. Its steps let the thread paint; it keeps
// its owner disabled while it is open. While it pumps, the user's input
// reaches no other window; Escape (or its close) marks it cancelled, which
// the loop reads through Cancelled (a tree fill then stops pumping and
// ends at once) or CheckCancelButton. A cancelled window hides at once.
#pragma once

#include <QDialog>
#include <QPointer>

#include "console/controls/models/progress_sink.h"

class QLabel;
class QProgressBar;

namespace controls {

class CProgressDlg : public QDialog, public IProgressSink {
    Q_OBJECT
public:
    explicit CProgressDlg(QWidget* owner = nullptr);
    ~CProgressDlg() override;

    void SetStatus(const std::string& text) override;
    // The count of items the loop walks: up to 100 one bar step each, above that
    // one step per hundredth (rounded up).
    void SetTotal(unsigned items);
    void SetRange(int count) override { SetTotal(count < 0 ? 0 : static_cast<unsigned>(count)); }
    void Step() override { StepItem(); }
    void StepItem();
    void SetBarRange(int lower, int upper);
    void SetPos(int pos);
    void StepIt();
    // The cancelled flag, cleared by the call.
    bool CheckCancelButton();
    // The cancelled flag, left as it is.
    bool Cancelled() const override { return m_cancelled; }

    QLabel* status() const { return m_status; }
    QProgressBar* bar() const { return m_bar; }
    unsigned ItemsPerStep() const { return m_itemsPerStep; }

protected:
    void reject() override;
    void accept() override {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Pump();
    QLabel* m_status = nullptr;
    QProgressBar* m_bar = nullptr;
    QPointer<QWidget> m_owner;
    bool m_ownerDisabled = false;
    bool m_cancelled = false;
    unsigned m_itemsPerStep = 1;
    unsigned m_counter = 0;
};

}  // namespace controls
