// A small modeless window with a status line and a bar, shown while a long loop
// runs on the user-interface thread. Its steps let the thread handle its
// events, so the console keeps painting; the window keeps its owner's window
// disabled while it is open (the user's input to that window goes nowhere)
// while the input to any other window is handled as usual. Escape (or its
// close) marks it cancelled, which the loop may read through Cancelled or
// CheckCancelButton; the window stays open until the loop ends it.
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
    // The size of one StepIt (1 at first).
    void SetStep(int step) { m_step = step; }
    // Moves the bar by delta within its range.
    void OffsetPos(int delta);
    void StepIt();
    // The cancelled flag, cleared by the call.
    bool CheckCancelButton();
    // The cancelled flag, left as it is.
    bool Cancelled() const { return m_cancelled; }

    QLabel* status() const { return m_status; }
    QProgressBar* bar() const { return m_bar; }
    unsigned ItemsPerStep() const { return m_itemsPerStep; }

    void setVisible(bool visible) override;

protected:
    void reject() override;
    void accept() override {}

private:
    void Pump();
    void PlaceOverOwner();
    QLabel* m_status = nullptr;
    // The widget it is shown over.
    QPointer<QWidget> m_over;
    QProgressBar* m_bar = nullptr;
    QPointer<QWidget> m_owner;
    // The owner's focus, given back when the owner is enabled again.
    QPointer<QWidget> m_ownerFocus;
    bool m_ownerDisabled = false;
    bool m_cancelled = false;
    unsigned m_itemsPerStep = 1;
    int m_step = 1;
    unsigned m_counter = 0;
};

}  // namespace controls
