// The window of the call-flow canvas: shows the scrolled part of the
// off-screen canvas, paints the rubber band, drag outlines and the link being
// drawn over it, forwards mouse, wheel and focus to the canvas, shows node
// tool tips and the canvas's context menu (Cut, Copy, Paste, Delete,
// Properties, Export). Copies also go to the system clipboard in a private
// format, which Paste reads back and checks.
#pragma once

#include <QElapsedTimer>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/editors/services/callflow_canvas.h"
#include "console/editors/services/callflow_export.h"

class QMenu;
class QScrollBar;

namespace radurad {
class MessageBoxService;
}

namespace customservice {

// The tip shown while the pointer rests on a node.
class CallFlowNodeTip;

class CallFlowCanvasWidget : public QWidget, public IEditorHost {
    Q_OBJECT
public:
    explicit CallFlowCanvasWidget(QWidget* parent = nullptr, radurad::MessageBoxService* boxes = nullptr);
    ~CallFlowCanvasWidget() override;

    CEditorWnd& Canvas() { return *m_canvas; }
    const INodeTextMetrics& Metrics() const { return *m_metrics; }

    // The page's handlers of the canvas notifications.
    std::function<void(int kind, int number)> onNodeAdded;
    std::function<void(int number)> onNodeDeleted;
    std::function<void(int number, bool selected)> onSelectionChanged;
    std::function<void(int number)> onSheetClosed;
    // Mailbox-number checks and length for the node pages.
    std::function<std::optional<std::string>(const std::string&)> mailboxCheck;
    int mailboxDigits = 4;
    // The menu pages' prompt languages, and the voice-label button's state
    // (unit on line, real-time trace running); unset: none, off line, no trace.
    std::function<std::vector<std::string>()> promptLanguages;
    std::function<bool()> isConnected;
    std::function<bool()> traceRunning;
    // Replaces the export's file dialog and options dialog (tests).
    IExportHost* exportHost = nullptr;

    // Edit commands (the context menu and the page's own).
    void CopySelection();
    void CutSelection();
    void Paste(bool keepPosition);
    void DeleteSelection();
    void Export();
    // The menu of the last right press (null when none is open).
    QMenu* ContextMenu() const { return m_menu; }
    // The node tip's window; null until the first tip.
    QWidget* NodeTip() const;

    // IEditorHost
    void NodeAdded(int kind, int number) override;
    void NodeDeleted(int number) override;
    void NodeSelectionChanged(int number, bool selected) override;
    void NodeSheetClosed(int number) override;
    void ShowMessage(const std::string& key) override;
    bool RunNodeSheet(CFunction& node, const std::string& caption, const std::array<bool, kRecords>& used,
                      int outsideTransfers) override;
    void Invalidate() override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool event(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void SyncScrollBars();
    void UpdateCursor();
    // The node menu, tracked at the point; the chosen command runs.
    void OpenContextMenu(const QPoint& globalPos);
    bool ContextCommandState(int command) const;
    void OnContextCommand(int command);
    int ClientWidth() const;
    int ClientHeight() const;
    // The node whose tool rectangle holds the client point, if any.
    std::optional<std::pair<int, Rect>> ToolAt(const QPoint& at) const;
    // Shows the tip of the node under the resting pointer, whichever window
    // is active.
    void ShowRestingTip();
    // Hides the tip and stops waiting for the pointer to rest.
    void HideTip();

    radurad::MessageBoxService* m_boxes;
    std::unique_ptr<INodeTextMetrics> m_metrics;
    std::unique_ptr<CEditorWnd> m_canvas;
    QScrollBar* m_vbar = nullptr;
    QScrollBar* m_hbar = nullptr;
    QMenu* m_menu = nullptr;
    bool m_syncing = false;
    CallFlowNodeTip* m_tip = nullptr;  // made at the first tip
    bool m_boxOpen = false;  // a message box of the canvas is up: the mouse is its
    // Runs while the pointer rests, moved last to m_restAt (global m_restGlobal).
    QTimer m_rest;
    QPoint m_restAt, m_restGlobal;
    // Since the pointer took the last tip off its node: the next node's tip
    // follows quickly while the user reads one node after another.
    QElapsedTimer m_tipLeft;
};

}  // namespace customservice
