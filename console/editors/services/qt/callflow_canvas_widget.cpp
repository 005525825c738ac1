#include "console/editors/services/qt/callflow_canvas_widget.h"
#include "console/controls/models/list_model.h"

#include "console/controls/models/ml_file_dialog.h"
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

#include "console/controls/qt/popup_menu.h"
#include "console/editors/services/qt/callflow_node_sheet.h"
#include "console/schema/schema_text.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/text/qt/qt_translate.h"
#include "console/text/text_lookup.h"

namespace customservice {

namespace {

QString CanvasTr(const char* key) {
    return QString::fromStdString(schema::GetTranslatedText(key));
}

// The export's questions through the console's dialogs.
class DialogExportHost : public IExportHost {
public:
    // Both pointers are borrowed and must outlive the host. A null boxes is allowed: the questions
    // and messages then go through QMessageBox with m_owner as parent.
    DialogExportHost(QWidget* owner, radurad::MessageBoxService* boxes) : m_owner(owner), m_boxes(boxes) {}

    std::optional<std::string> AskSavePath() override {
        // The translated save dialog; it asks before an existing file is replaced.
        text::CMLFileDialog dialog(false, "bmp", CanvasTr("IDMessage1EditorWnd_09").toStdString(),
                                   text::ofn::kHideReadOnly | text::ofn::kOverwritePrompt,
                                   CanvasTr("IDMessage1EditorWnd_10").toStdString());
        if (m_boxes) dialog.SetMessageBoxService(m_boxes);
        if (dialog.DoModal() != radurad::mb::kIdOk) return std::nullopt;
        return dialog.GetPathName();
    }
    // Anything but Yes counts as no, so closing the box also declines.
    bool AskYesNo(const std::string& key) override {
        const std::string text = schema::GetTranslatedText(key.c_str());
        if (m_boxes)
            return m_boxes->Show(text, radurad::mb::kYesNo | radurad::mb::kIconQuestion) == radurad::mb::kIdYes;
        return QMessageBox::question(m_owner, QString(), QString::fromStdString(text)) == QMessageBox::Yes;
    }
    // Gives 0 for the area of the services, 1 for the whole canvas and no value when the dialog is
    // cancelled or closed. The area is preselected, so a plain OK gives 0.
    std::optional<int> AskExportChoice() override {
        QDialog dialog(m_owner);
        dialog.setObjectName(QStringLiteral("IDD_EXPORT_CS"));
        dialog.setWindowTitle(QStringLiteral("Export the diagram"));
        auto* layout = new QVBoxLayout(&dialog);
        auto* question = new QLabel(QStringLiteral("What do you want to export?"), &dialog);
        text::SetControlId(question, 1415);
        layout->addWidget(question);
        auto* area = new QRadioButton(QStringLiteral("The &area of the custom services"), &dialog);
        area->setObjectName(QStringLiteral("1406"));
        text::SetControlId(area, 1406);
        auto* whole = new QRadioButton(QStringLiteral("The &whole canvas"), &dialog);
        whole->setObjectName(QStringLiteral("1407"));
        text::SetControlId(whole, 1407);
        area->setChecked(true);
        layout->addWidget(area);
        layout->addWidget(whole);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
        text::SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
        text::SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
        // Runs after every control has been created and given its id; a control added below this
        // call would be left out of the translation.
        text::TranslateDialogResource(&dialog, "IDD_EXPORT_CS");
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return whole->isChecked() ? 1 : 0;
    }
    void ShowMessage(const std::string& key) override {
        const std::string text = schema::GetTranslatedText(key.c_str());
        if (m_boxes)
            m_boxes->Show(text, radurad::mb::kOk | radurad::mb::kIconWarning);
        else
            QMessageBox::warning(m_owner, QString(), QString::fromStdString(text));
    }

private:
    QWidget* m_owner;
    radurad::MessageBoxService* m_boxes;
};

// The context menu is filled, enabled and dispatched by these ids, so each must stay distinct and
// have a case in both ContextCommandState and OnContextCommand.
constexpr int kMenuCut = 32877, kMenuCopy = 32878, kMenuPaste = 32879, kMenuDelete = 32880, kMenuProperties = 32881,
              kMenuExport = 32950;

// The widest a node tip grows; longer lines wrap.
constexpr int kTipMaxWidth = 500;

}  // namespace

// A node's tip, balloon-shaped: a rounded body with a stem whose point rests
// on the pointer, on the node. The body holds the information icon beside the
// title in bold and the node's text below, in plain text (the unit's texts are
// shown as typed). The window takes neither the focus nor the pointer, so the
// canvas below keeps both. It goes after a while; the canvas hides it when the
// pointer leaves the node, a button or the wheel is used.
class CallFlowNodeTip : public QWidget {
public:
    explicit CallFlowNodeTip(QWidget* owner)
        : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                             Qt::WindowTransparentForInput) {
        setObjectName(QStringLiteral("CallFlowNodeTip"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        // Outside the balloon the window shows what lies below: the mask cuts
        // it away. An X server without a compositing manager shows a
        // translucent window's pixels black, masked or not, and Qt tells no
        // longer whether one runs: there the mask alone shapes the balloon
        // (its edges unsmoothed). Elsewhere the window system composes every
        // window, and the translucent background smooths the edges.
        if (QGuiApplication::platformName() != QLatin1String("xcb")) setAttribute(Qt::WA_TranslucentBackground);
        setPalette(QToolTip::palette());
        // Where it is opaque, the edge pixels the mask keeps outside the
        // outline show the balloon's own colour, not the window colour.
        setBackgroundRole(QPalette::ToolTipBase);
        setFont(QToolTip::font());
        setMaximumWidth(kTipMaxWidth);
        m_grid = new QGridLayout(this);
        m_grid->setHorizontalSpacing(6);
        m_grid->setVerticalSpacing(4);
        m_grid->setSizeConstraint(QLayout::SetFixedSize);
        m_icon = new QLabel(this);
        m_icon->setObjectName(QStringLiteral("icon"));
        const int side = style()->pixelMetric(QStyle::PM_SmallIconSize);
        m_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(side, side));
        m_title = new QLabel(this);
        m_title->setObjectName(QStringLiteral("title"));
        QFont bold = font();
        bold.setBold(true);
        m_title->setFont(bold);
        m_text = new QLabel(this);
        m_text->setObjectName(QStringLiteral("text"));
        m_text->setWordWrap(true);
        m_text->setMaximumWidth(kTipMaxWidth - 2 * kSideMargin);
        for (QLabel* l : {m_title, m_text}) {
            l->setTextFormat(Qt::PlainText);
            l->setForegroundRole(QPalette::ToolTipText);
        }
        m_grid->addWidget(m_icon, 0, 0, Qt::AlignVCenter);
        m_grid->addWidget(m_title, 0, 1, Qt::AlignVCenter | Qt::AlignLeft);
        m_grid->addWidget(m_text, 1, 0, 1, 2);
        m_grid->setColumnStretch(1, 1);
        SetStemSide(true);
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
    }

    // Shows the tip for the node whose rectangle (in the owner's coordinates)
    // is `area`, the stem's point on the pointer at `globalPos`: the body
    // below the pointer, or above it when the screen has no room below, and
    // kept on the screen sideways.
    void ShowFor(const QPoint& globalPos, const QRect& area, const QString& title, QString text) {
        text.remove(QLatin1Char('\r'));
        m_area = area;
        m_title->setText(title);
        m_text->setText(text);
        m_text->setVisible(!text.trimmed().isEmpty());
        SetStemSide(true);
        adjustSize();
        const int w = width(), h = height();
        bool up = true;
        int left = globalPos.x() - kStemInset;
        if (QScreen* screen = QGuiApplication::screenAt(globalPos)) {
            const QRect room = screen->availableGeometry();
            if (globalPos.y() + h - 1 > room.bottom() && globalPos.y() - h + 1 >= room.top()) up = false;
            left = std::max(room.left(), std::min(left, room.right() - w + 1));
        }
        if (!up) {
            SetStemSide(false);
            adjustSize();
        }
        const int pointX = std::clamp(globalPos.x() - left, kRadius, std::max(kRadius, w - 1 - kRadius));
        m_point = QPoint(pointX, up ? 0 : h - 1);
        m_up = up;
        move(left, up ? globalPos.y() : globalPos.y() - h + 1);
        UpdateShape();
        show();
        raise();
        // As long as the system's tips: ten seconds, more for a long text.
        m_timer.start(10000 + 40 * std::max(0, static_cast<int>(text.size()) - 100));
    }
    const QRect& Area() const { return m_area; }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        UpdateShape();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette().color(QPalette::ToolTipText), 1));
        p.setBrush(palette().brush(QPalette::ToolTipBase));
        p.drawPath(Outline());
    }

private:
    static constexpr int kSideMargin = 8;
    static constexpr int kStemHeight = 14;
    static constexpr int kStemWidth = 16;
    static constexpr int kRadius = 8;
    // How far right of the body's left edge the stem's point sits.
    static constexpr int kStemInset = 20;

    // Room for the stem above the body or below it.
    void SetStemSide(bool up) {
        m_grid->setContentsMargins(kSideMargin, 6 + (up ? kStemHeight : 0), kSideMargin, 6 + (up ? 0 : kStemHeight));
    }

    // The balloon within `bounds`: the body less the stem's height, and the
    // stem from the body's edge to the point.
    QPainterPath Balloon(const QRectF& bounds) const {
        QRectF body = bounds;
        if (m_up)
            body.setTop(bounds.top() + kStemHeight);
        else
            body.setBottom(bounds.bottom() - kStemHeight);
        QPainterPath shape;
        shape.addRoundedRect(body, kRadius, kRadius);
        const qreal x = std::clamp<qreal>(m_point.x() + 0.5, bounds.left(), bounds.right());
        const qreal tipY = m_up ? bounds.top() : bounds.bottom();
        // The base overlaps the body a little, so the two join without a seam.
        const qreal baseY = m_up ? body.top() + 1 : body.bottom() - 1;
        // The stem leans into the body, away from its nearer corner.
        const qreal far = x + kStemWidth <= body.right() - kRadius ? x + kStemWidth : x - kStemWidth;
        QPainterPath stem;
        stem.moveTo(x, tipY);
        stem.lineTo(x, baseY);
        stem.lineTo(far, baseY);
        stem.closeSubpath();
        return shape.united(stem);
    }

    // The outline runs through the middle of the edge pixels.
    QPainterPath Outline() const { return Balloon(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)); }

    // The mask keeps the balloon with the whole of its outline's pixels.
    void UpdateShape() {
        const QPainterPath outline = Outline();
        QPainterPathStroker edge;
        edge.setWidth(2);
        const QPainterPath kept = edge.createStroke(outline).united(outline);
        setMask(QRegion(kept.toFillPolygon().toPolygon(), Qt::WindingFill));
        update();
    }

    QGridLayout* m_grid;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_text;
    QRect m_area;
    QPoint m_point{kStemInset, 0};  // the stem's point, in the tip's coordinates
    bool m_up = true;               // the stem points up: the body is below the point
    QTimer m_timer;
};

CallFlowCanvasWidget::CallFlowCanvasWidget(QWidget* parent, radurad::MessageBoxService* boxes)
    : QWidget(parent), m_boxes(boxes), m_metrics(std::make_unique<QtNodeTextMetrics>()) {
    setObjectName(QStringLiteral("1237"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_canvas = std::make_unique<CEditorWnd>(*m_metrics, this);
    m_canvas->CreateCanvasBitmap();
    m_vbar = new QScrollBar(Qt::Vertical, this);
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    for (QScrollBar* bar : {m_vbar, m_hbar}) {
        bar->setRange(1, CEditorWnd::kWidth);
        // A right click on a bar opens no menu (neither the bar's own nor the canvas's).
        bar->setContextMenuPolicy(Qt::PreventContextMenu);
        // The pointer on a bar is off the nodes.
        bar->installEventFilter(this);
        connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
            if (m_syncing) return;
            if (bar == m_vbar)
                m_canvas->VScroll(CEditorWnd::Scroll::ThumbTrack, value);
            else
                m_canvas->HScroll(CEditorWnd::Scroll::ThumbTrack, value);
        });
    }
    setMinimumSize(200, 150);
    // The canvas watches the pointer itself rather than waiting for the
    // application's tips, which wake only in the active window.
    m_rest.setSingleShot(true);
    connect(&m_rest, &QTimer::timeout, this, &CallFlowCanvasWidget::ShowRestingTip);
}

CallFlowCanvasWidget::~CallFlowCanvasWidget() {
    // Detaches the widget first, so that the canvas cannot call back into a host that is already
    // partly destroyed.
    m_canvas->SetHost(nullptr);
}

int CallFlowCanvasWidget::ClientWidth() const {
    // The width left beside the vertical bar, at least 1: a widget 300 wide with a 16-pixel bar
    // gives 284, one narrower than the bar gives 1.
    return std::max(1, width() - m_vbar->sizeHint().width());
}

int CallFlowCanvasWidget::ClientHeight() const {
    return std::max(1, height() - m_hbar->sizeHint().height());
}

void CallFlowCanvasWidget::SyncScrollBars() {
    m_syncing = true;
    // A bar ends where the view's far edge meets the canvas's.
    m_vbar->setMaximum(m_canvas->VerticalMaximum());
    m_hbar->setMaximum(m_canvas->HorizontalMaximum());
    m_vbar->setPageStep(m_canvas->VerticalPage());
    m_hbar->setPageStep(m_canvas->HorizontalPage());
    // An arrow of a bar moves the view a tenth of its page, as a line does.
    m_vbar->setSingleStep(m_canvas->VerticalPage() / 10);
    m_hbar->setSingleStep(m_canvas->HorizontalPage() / 10);
    m_vbar->setValue(m_canvas->VerticalPos());
    m_hbar->setValue(m_canvas->HorizontalPos());
    m_syncing = false;
}

void CallFlowCanvasWidget::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const int bw = m_vbar->sizeHint().width(), bh = m_hbar->sizeHint().height();
    m_vbar->setGeometry(width() - bw, 0, bw, height() - bh);
    m_hbar->setGeometry(0, height() - bh, width() - bw, bh);
    m_canvas->Resize(ClientWidth(), ClientHeight());
    SyncScrollBars();
}

void CallFlowCanvasWidget::Invalidate() {
    SyncScrollBars();
    UpdateCursor();
    // Only queues a paint, so several calls while one event is handled cost a single repaint.
    update();
}

void CallFlowCanvasWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = ClientWidth(), h = ClientHeight();
    // Covers the corner between the scroll bars too; the white below shows wherever the bitmap
    // does not fill the client area.
    p.fillRect(rect(), palette().window());
    p.fillRect(0, 0, w, h, Qt::white);
    const CEditorWnd& c = *m_canvas;
    // Position 1 shows the bitmap from pixel 0, position 101 from pixel 100.
    p.drawImage(QPoint(0, 0), c.Canvas(), QRect(c.HorizontalPos() - 1, c.VerticalPos() - 1, w, h));
    // The feedback of the running mouse action, from the canvas's state.
    QPen dotted(Qt::black, 1, Qt::DotLine);
    p.setPen(dotted);
    p.setBrush(Qt::NoBrush);
    auto client = [&](Point pt) {
        const Point q = c.ToClient(pt);
        return QPoint(q.x, q.y);
    };
    // The corners are sorted first, since a rectangle pulled up or to the left has right below
    // left or bottom below top. QRect(a, b) includes both corners and drawRect paints one pixel
    // beyond the size, hence the -1: from x 10 to 20 the QRect is 11 wide, is cut to 10, and its
    // outline covers columns 10 to 20.
    auto box = [&](const Rect& r) {
        const QPoint a = client({std::min(r.left, r.right), std::min(r.top, r.bottom)});
        const QPoint b = client({std::max(r.left, r.right), std::max(r.top, r.bottom)});
        p.drawRect(QRect(a, b).adjusted(0, 0, -1, -1));
    };
    // Band, outlines and link line are drawn over the bitmap and never into it, so they vanish
    // with the first paint after the action ends.
    if (c.BandActive()) box(c.RubberBand());
    if (c.Dragging())
        for (const Rect& r : c.DragOutlines()) box(r);
    if (c.LinkActive()) p.drawLine(client(c.LinkStart()), client(c.LinkEnd()));
    p.setClipRect(0, 0, w, h);
}

void CallFlowCanvasWidget::UpdateCursor() {
    if (m_canvas->InsertMode())
        setCursor(Qt::CrossCursor);
    else if (m_canvas->Dragging())
        setCursor(Qt::ClosedHandCursor);
    else
        unsetCursor();
    // In insert mode the canvas takes every press of the application: one
    // outside it (the service list, a scroll bar, another window of the
    // console) ends the mode and does nothing else.
    const bool capture = m_canvas->InsertMode() && isVisible() && !m_boxOpen;
    if (capture && QWidget::mouseGrabber() != this)
        grabMouse();
    else if (!capture && QWidget::mouseGrabber() == this)
        releaseMouse();
}

void CallFlowCanvasWidget::hideEvent(QHideEvent* e) {
    // A canvas out of sight places nothing and shows no tip.
    HideTip();
    m_canvas->LeaveInsert();
    UpdateCursor();
    QWidget::hideEvent(e);
}

namespace {
// Cuts the fraction off: 12.9 becomes 12.
Point ToPoint(const QPointF& p) {
    return {static_cast<int>(p.x()), static_cast<int>(p.y())};
}
}  // namespace

void CallFlowCanvasWidget::mousePressEvent(QMouseEvent* e) {
    HideTip();
    setFocus(Qt::MouseFocusReason);
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (e->button() == Qt::LeftButton) {
        m_canvas->LeftPress(ToPoint(e->position()), ctrl);
    } else if (e->button() == Qt::RightButton) {
        if (m_canvas->RightPress(ToPoint(e->position()), ctrl)) {
            UpdateCursor();  // insert mode is over: the menu takes the mouse
            OpenContextMenu(e->globalPosition().toPoint());
        }
    }
    Invalidate();
}

void CallFlowCanvasWidget::mouseMoveEvent(QMouseEvent* e) {
    m_canvas->MouseMove(ToPoint(e->position()));
    const QPoint at = e->position().toPoint();
    if (m_tip && m_tip->isVisible()) {
        // The tip stays while the pointer moves on its node; it goes once
        // the pointer leaves the node, or a link lights up.
        if (m_tip->Area().contains(at) && m_canvas->ToolTipsActive()) return;
        HideTip();
        m_tipLeft.start();
    }
    // A drag shows no tips.
    if (e->buttons() != Qt::NoButton) {
        m_rest.stop();
        return;
    }
    m_restAt = at;
    m_restGlobal = e->globalPosition().toPoint();
    const int wake = style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, this);
    const int asleep = style()->styleHint(QStyle::SH_ToolTip_FallAsleepDelay, nullptr, this);
    const bool reading = m_tipLeft.isValid() && m_tipLeft.elapsed() < asleep;
    m_rest.start(reading ? std::min(wake, 100) : wake);
}

void CallFlowCanvasWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        m_canvas->LeftRelease(ToPoint(e->position()), e->modifiers() & Qt::ControlModifier);
    Invalidate();
}

void CallFlowCanvasWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    // Qt sends this in place of the second press, so that press never reaches LeftPress, although
    // its release still reaches LeftRelease.
    if (e->button() == Qt::LeftButton) m_canvas->DoubleClick(ToPoint(e->position()));
}

void CallFlowCanvasWidget::wheelEvent(QWheelEvent* e) {
    HideTip();
    m_canvas->MouseWheel(e->angleDelta().y(), e->buttons() & Qt::MiddleButton);
    e->accept();
}

void CallFlowCanvasWidget::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    m_canvas->SetFocus(true);
}

void CallFlowCanvasWidget::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    m_canvas->SetFocus(false);
}

std::optional<std::pair<int, Rect>> CallFlowCanvasWidget::ToolAt(const QPoint& at) const {
    if (at.x() < 0 || at.y() < 0 || at.x() >= ClientWidth() || at.y() >= ClientHeight()) return std::nullopt;
    for (const auto& tool : m_canvas->VisibleTools()) {
        const Rect& r = tool.second;
        if (at.x() >= r.left && at.x() < r.right && at.y() >= r.top && at.y() < r.bottom) return tool;
    }
    return std::nullopt;
}

void CallFlowCanvasWidget::ShowRestingTip() {
    if (!isVisible() || window()->isMinimized() || !m_canvas->ToolTipsActive()) return;
    // Not over a menu, nor behind a dialog that holds the user.
    if (QApplication::activePopupWidget()) return;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window()) return;
    const auto tool = ToolAt(m_restAt);
    if (!tool) return;
    const auto& [number, r] = *tool;
    const std::vector<std::string> languages = promptLanguages ? promptLanguages() : std::vector<std::string>{};
    if (!m_tip) m_tip = new CallFlowNodeTip(this);
    m_tip->ShowFor(m_restGlobal, QRect(r.left, r.top, r.right - r.left, r.bottom - r.top),
                   QString::fromStdString(m_canvas->ToolTitle(number)),
                   ::controls::ToDisplayText(m_canvas->ToolText(number, languages)));
}

void CallFlowCanvasWidget::HideTip() {
    m_rest.stop();
    if (m_tip) m_tip->hide();
}

bool CallFlowCanvasWidget::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        // A node's tip is the canvas's own (shown from the resting pointer);
        // elsewhere the page's tip may show.
        if (m_canvas->ToolTipsActive() && ToolAt(static_cast<QHelpEvent*>(e)->pos())) return true;
        e->ignore();
        return true;
    }
    if (e->type() == QEvent::WindowDeactivate && m_tip) m_tip->hide();
    return QWidget::event(e);
}

void CallFlowCanvasWidget::leaveEvent(QEvent* e) {
    HideTip();
    QWidget::leaveEvent(e);
}

bool CallFlowCanvasWidget::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Enter && (watched == m_vbar || watched == m_hbar)) HideTip();
    return QWidget::eventFilter(watched, e);
}

QWidget* CallFlowCanvasWidget::NodeTip() const {
    return m_tip;
}

// ---- context menu and edit commands

void CallFlowCanvasWidget::OpenContextMenu(const QPoint& globalPos) {
    QMenu menu(this);
    menu.setObjectName("CallFlowContextMenu");
    controls::FillMenu(&menu, {{kMenuCut, "Cut"},
                               {kMenuCopy, "Copy"},
                               {kMenuPaste, "Paste"},
                               {kMenuDelete, "Delete"},
                               {},
                               {kMenuProperties, "Properties"},
                               {},
                               {kMenuExport, "Export..."}});
    // The states are set once, before the menu is shown; separators carry no command and are
    // skipped.
    for (QAction* a : menu.actions())
        if (!a->isSeparator()) a->setEnabled(ContextCommandState(controls::MenuCommand(a)));
    m_menu = &menu;
    controls::TrackTranslatedMenu(
        &menu, globalPos, [this](int command) { OnContextCommand(command); }, "MENU.IDR_MENU_FUNCTION", false, false);
    // The menu is a local object, so the pointer must not outlive this call.
    m_menu = nullptr;
    Invalidate();
}

// Cut, copy, delete and properties need a node under the menu, paste needs something to paste, and
// export is always open. An unknown id is refused.
bool CallFlowCanvasWidget::ContextCommandState(int command) const {
    const bool node = m_canvas->HasContextNode();
    switch (command) {
        case kMenuCut:
        case kMenuCopy:
        case kMenuDelete:
        case kMenuProperties:
            return node;
        case kMenuPaste:
            return m_canvas->CanPaste();
        case kMenuExport:
            return true;
        default:
            return false;
    }
}

void CallFlowCanvasWidget::OnContextCommand(int command) {
    // Checked again here, so a command whose state is off does nothing even when it does not come
    // from an enabled menu item.
    if (!ContextCommandState(command)) return;
    switch (command) {
        case kMenuCut:
            m_canvas->Cut();
            break;
        case kMenuCopy:
            m_canvas->Copy();
            break;
        case kMenuPaste:
            Paste(false);
            break;
        case kMenuDelete:
            m_canvas->DeleteNodes();
            break;
        case kMenuProperties:
            m_canvas->Properties();
            break;
        case kMenuExport:
            Export();
            break;
        default:
            break;
    }
}

void CallFlowCanvasWidget::CopySelection() {
    // The copies stay in the canvas: a paste empties them, so the same copy
    // is pasted once per Copy.
    m_canvas->TakeClipboard("IDMessageTabCustomServicePage_19");
    m_canvas->Copy();
}

void CallFlowCanvasWidget::CutSelection() {
    m_canvas->TakeClipboard("IDMessageTabCustomServicePage_19");
    m_canvas->Cut();
    Invalidate();
}

void CallFlowCanvasWidget::Paste(bool keepPosition) {
    if (!m_canvas->CanPaste()) return;
    // The setting stays in the canvas after the call, so it is switched on for this one paste and
    // cleared again.
    m_canvas->SetKeepPosition(keepPosition);
    m_canvas->PasteNodes();
    m_canvas->SetKeepPosition(false);
    Invalidate();
}

void CallFlowCanvasWidget::DeleteSelection() {
    // The context menu's Delete calls DeleteNodes without this step; here there is no menu, so the
    // selection is first made the menu selection.
    m_canvas->SelectionToMenuSelection();
    m_canvas->DeleteNodes();
    Invalidate();
}

void CallFlowCanvasWidget::Export() {
    DialogExportHost dialogs(this, m_boxes);
    // An exportHost that has been set answers the questions in place of the dialogs, which live
    // only for this call.
    ExportDiagram(*m_canvas, exportHost ? *exportHost : dialogs);
}

// ---- IEditorHost

void CallFlowCanvasWidget::NodeAdded(int kind, int number) {
    // The callbacks for node events are optional; an event without one is dropped.
    if (onNodeAdded) onNodeAdded(kind, number);
}
void CallFlowCanvasWidget::NodeDeleted(int number) {
    if (onNodeDeleted) onNodeDeleted(number);
}
void CallFlowCanvasWidget::NodeSelectionChanged(int number, bool selected) {
    if (onSelectionChanged) onSelectionChanged(number, selected);
}
void CallFlowCanvasWidget::NodeSheetClosed(int number) {
    if (onSheetClosed) onSheetClosed(number);
}

void CallFlowCanvasWidget::ShowMessage(const std::string& key) {
    const std::string text = schema::GetTranslatedText(key.c_str());
    // The box takes the mouse while it is up; insert mode takes it back after.
    m_boxOpen = true;
    UpdateCursor();
    if (m_boxes)
        m_boxes->Show(text, radurad::mb::kOk | radurad::mb::kIconWarning);
    else
        QMessageBox::warning(this, QString(), QString::fromStdString(text));
    m_boxOpen = false;
    UpdateCursor();
}

bool CallFlowCanvasWidget::RunNodeSheet(CFunction& node, const std::string& caption,
                                        const std::array<bool, kRecords>& used, int outsideTransfers) {
    NodePageContext context;
    context.used = used;
    context.outsideElsewhere = outsideTransfers;
    context.mailboxDigits = mailboxDigits;
    context.mailboxCheck = mailboxCheck;
    // Asked anew for each sheet, so the page gets the list as it is at opening; without the
    // callback the list stays empty.
    if (promptLanguages) context.promptLanguages = promptLanguages();
    context.isConnected = isConnected;
    context.traceRunning = traceRunning;
    return RunCallFlowNodeSheet(this, node, QString::fromStdString(caption), std::move(context), m_boxes);
}

}  // namespace customservice
