// The real-time trace window: modeless, it shows the trace texts the unit
// sends while the trace runs, white on black in a fixed-pitch font, the
// newest kMaxLines lines of them (the trace log file keeps every one). It
// registers itself with the document when it opens; when it closes the
// trace stops on the unit (while the link stands) and the log file closes.
#pragma once

#include "console/document/unit_state.h"

#include <QDialog>

class QPlainTextEdit;

namespace radurad {
class CRaduradDoc;
}

namespace radurad::trace {

class RealtimeTraceWindow : public QDialog, public IRealtimeTraceWindow {
    Q_OBJECT
public:
    // The lines the window keeps; older ones leave from the top.
    static constexpr int kMaxLines = 5000;

    RealtimeTraceWindow(CRaduradDoc& doc, QWidget* parent);
    ~RealtimeTraceWindow() override;

    bool WindowExists() const override { return true; }
    void AppendTraceText(const std::string& text) override;
    void CloseWindow() override;
    void DocumentGone() override;

    QString Text() const;

protected:
    void done(int result) override;
    // Enter in the view changes nothing and does not close the window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Unregister();

    CRaduradDoc& m_doc;
    QPlainTextEdit* m_view = nullptr;
    bool m_atEnd = true;  // the view shows the newest line: it stays there as its range grows
    bool m_registered = false;
};

}  // namespace radurad::trace
