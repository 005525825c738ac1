#include "console/trace/qt/realtime_trace_window.h"

#include "console/controls/qt/gradient_static.h"
#include "console/controls/qt/page_tab_ctrl.h"
#include "console/document/raduraddoc.h"
#include "console/common/qt/dialog_helpers.h"
#include "console/common/shell_text.h"
#include "console/text/qt/qt_translate.h"
#include "console/trace/realtime_trace.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace radurad::trace {

namespace {
QString RealtimeQ(const std::string& s) {
    return QString::fromStdString(s);
}
}  // namespace

RealtimeTraceWindow::RealtimeTraceWindow(CRaduradDoc& doc, QWidget* parent) : QDialog(parent), m_doc(doc) {
    setObjectName("realtimeTraceWindow");
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setWindowTitle(RealtimeQ(T("IDNewMessageRaduradView16")));
    auto* layout = new QVBoxLayout(this);
    // One page on its tab, labelled with the page's caption.
    auto* tabs = new controls::CPageTabCtrl(this);
    tabs->setObjectName("traceTabs");
    auto* page = new QWidget(tabs);
    page->setObjectName("IDD_TRACELOG_PAGE");
    page->setWindowTitle(QStringLiteral("Trace"));
    auto* pageLayout = new QVBoxLayout(page);
    // The column heading (1378) is a bold static.
    auto* label = new controls::CBoldFontStatic(page);
    label->setText(QStringLiteral("Trace text"));
    ::text::SetControlId(label, 1378);
    pageLayout->addWidget(label);
    m_view = new QPlainTextEdit(page);
    m_view->setObjectName("traceView");
    m_view->setReadOnly(true);
    // Read-only and selectable by the mouse only: no caret shows in the view,
    // as in every trace view.
    m_view->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_view->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono("Courier New", 10);
    mono.setStyleHint(QFont::TypeWriter);
    m_view->setFont(mono);
    m_view->setStyleSheet("QPlainTextEdit { background: black; color: white; }");
    // A flood of texts must not fill the memory: the newest lines stay.
    m_view->setMaximumBlockCount(kMaxLines);
    m_view->installEventFilter(this);
    // At the end the view stays at the end when its range grows after a text
    // was laid out (a long line brings the sideways bar, which takes a line).
    QScrollBar* down = m_view->verticalScrollBar();
    connect(down, &QScrollBar::valueChanged, this, [this, down](int value) { m_atEnd = value >= down->maximum(); });
    connect(down, &QScrollBar::rangeChanged, this, [this, down](int, int maximum) {
        if (m_atEnd) down->setValue(maximum);
    });
    pageLayout->addWidget(m_view, 1);
    ::text::TranslateDialogResource(page, "IDD_TRACELOG_PAGE");
    tabs->AppendPage(page->windowTitle(), page);  // the page's translated caption
    tabs->SwitchToPage(0);
    layout->addWidget(tabs, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setObjectName("closeButton");
    close->setText(RealtimeQ(T("IDS_RealTimeTraceLogSheet_cpp_Close")));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(640, 420);
    // The view starts with the focus and its (hidden) insertion point at the
    // end, where the texts arrive.
    m_view->moveCursor(QTextCursor::End);
    m_view->setFocus();
    m_doc.UnitData().realtimeWindow = this;
    m_registered = true;
}

RealtimeTraceWindow::~RealtimeTraceWindow() {
    // Gone without closing (its parent went first): only the registration ends.
    if (m_registered && m_doc.UnitData().realtimeWindow == this) m_doc.UnitData().realtimeWindow = nullptr;
}

void RealtimeTraceWindow::AppendTraceText(const std::string& text) {
    // The unit's texts bring their own line ends (CR LF).
    QString shown = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    shown.replace("\r\n", "\n");
    shown.replace('\r', '\n');
    // Each text goes to the end and leaves the insertion point behind it (a
    // selection made with the mouse ends there); the view then scrolls down
    // by the lines the text added, from where it stood: at the end it keeps
    // the newest text in sight, scrolled up it moves on as the texts come.
    QScrollBar* bar = m_view->verticalScrollBar();
    const int top = bar->value();
    const bool atEnd = m_atEnd || top >= bar->maximum();
    const int blocksBefore = m_view->document()->blockCount();
    const int added = static_cast<int>(shown.count('\n'));
    // The view keeps its place sideways: the insertion point after a text,
    // at a line's start, would scroll it back to column 0.
    QScrollBar* side = m_view->horizontalScrollBar();
    const int left = side->value();
    QTextCursor cursor(m_view->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(shown);
    m_view->setTextCursor(cursor);
    if (atEnd) {
        m_view->ensureCursorVisible();
        side->setValue(left);
        return;
    }
    // Lines that left the top (the kept lines are bounded) took the lines
    // below them up.
    const int dropped = std::max(0, blocksBefore + added - m_view->document()->blockCount());
    bar->setValue(std::max(0, top + added - dropped));
    side->setValue(left);
}

void RealtimeTraceWindow::CloseWindow() {
    close();
}

void RealtimeTraceWindow::DocumentGone() {
    m_registered = false;
    // Deleted from the event loop, or with its parent when none runs any more.
    hide();
    deleteLater();
}

QString RealtimeTraceWindow::Text() const {
    return m_view->toPlainText();
}

void RealtimeTraceWindow::Unregister() {
    if (!m_registered) return;
    m_registered = false;
    OnRealtimeWindowClosed(m_doc);
}

bool RealtimeTraceWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void RealtimeTraceWindow::done(int result) {
    Unregister();
    QDialog::done(result);
}

}  // namespace radurad::trace
