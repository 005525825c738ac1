/*
 * Shows each port's line status in a sortable table and lets the user take one port or all of them
 * off line and back on line. The dialog draws and asks, while CLineStatusLogic decides what may
 * run, what is enabled and when the dialog may end. Requests leave through the operations handed
 * to the logic, and their answers come back as messages through the message target into OnMessage,
 * which passes them to the logic and redraws the table. A timer keeps the statuses fresh. Closing
 * also goes through the logic, so a request still running can put off the end until its answer has
 * come.
 */
#include "console/editors/ports/qt/line_status_dialog.h"
#include "console/shell/app_commands.h"
#include "console/common/qt/dialog_placement.h"

#include "console/document/admin_sets.h"
#include "console/document/raduraddoc.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/shell/qt/qt_message_target.h"
#include "console/shell/qt/window_help.h"
#include "console/text/text_lookup.h"
#include "outside/templates/paramtree.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include "console/controls/qt/header_layout.h"
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace ports {
namespace {

QString LineStatusTr(const char* key) {
    return QString::fromStdString(text::GetTranslatedText(key));
}

constexpr int kRefreshMs = 2000;
// Has to differ from kImageRole (Qt::UserRole + 2), because both are stored on the same status
// item.
constexpr int kPortRole = Qt::UserRole + 1;
constexpr uint32_t kLineStatusHelpId = 201;

// The five status pictures: 0 a line that waits or works (green), 1 a line
// out of service (red), 2 an incoming call, 3 an outgoing call (arrows),
// 4 a port that is not installed (grey ring).
QPixmap LineStatusPicture(int image) {
    constexpr int kSize = 16;
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    switch (image) {
        case 1:
            p.setPen(QPen(QColor(128, 0, 0), 1));
            p.setBrush(QColor(208, 32, 32));
            p.drawEllipse(QRectF(3, 3, 10, 10));
            break;
        case 2:
        case 3: {
            p.setPen(Qt::NoPen);
            p.setBrush(image == 2 ? QColor(0, 64, 192) : QColor(208, 112, 0));
            // Incoming points left, towards the line; outgoing points right.
            const QPointF in[] = {QPointF(2, 8), QPointF(9, 2), QPointF(9, 5), QPointF(14, 5),
                                  QPointF(14, 11), QPointF(9, 11), QPointF(9, 14)};
            // The outgoing arrow is the incoming one mirrored in the 16-pixel square: each x
            // becomes 16 - x, so the tip at 2 moves to 14 and the shoulder at 9 to 7. Both have
            // seven points, the count passed to drawPolygon.
            const QPointF out[] = {QPointF(14, 8), QPointF(7, 2), QPointF(7, 5), QPointF(2, 5),
                                   QPointF(2, 11), QPointF(7, 11), QPointF(7, 14)};
            p.drawPolygon(image == 2 ? in : out, 7);
            break;
        }
        case 4:
            // The pen is 2 wide and centred on the 8 by 8 outline, so the ring reaches from 3 to
            // 13 and looks about as large as the filled circles.
            p.setPen(QPen(QColor(128, 128, 128), 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(4, 4, 8, 8));
            break;
        default:
            p.setPen(QPen(QColor(0, 96, 0), 1));
            p.setBrush(QColor(32, 176, 32));
            p.drawEllipse(QRectF(3, 3, 10, 10));
            break;
    }
    return pixmap;
}

// The question the close asks when the unit refuses because ports are in a
// call: OK closes them at once, Cancel leaves them; Help opens the line
// status's help.
class CloseLineErrorDialog : public QDialog {
public:
    explicit CloseLineErrorDialog(QWidget* parent) : QDialog(parent) {
        setObjectName("closeLineErrorDialog");
        setWindowTitle(parent ? parent->windowTitle() : LineStatusTr("IDLineStatusDlgTitle"));
        setProperty(radurad::kHelpIdProperty, kLineStatusHelpId);
        auto* icon = new QLabel(this);
        icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
        auto* text = new QLabel(LineStatusTr("IDLineStatusCloseActive"), this);
        text->setObjectName("question");
        text->setWordWrap(true);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)
            ->setText(QString::fromStdString(text::GetSectionText("DIALOGS.MessageBox", "IDOK")));
        buttons->button(QDialogButtonBox::Cancel)
            ->setText(QString::fromStdString(text::GetSectionText("DIALOGS.MessageBox", "IDCANCEL")));
        // The help role makes the box emit helpRequested, not accepted or rejected, so the
        // question stays open while the user reads the help.
        QPushButton* help = buttons->addButton(LineStatusTr("IDLineStatusHelp"), QDialogButtonBox::HelpRole);
        help->setObjectName("Help");
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { radurad::OpenWindowHelp(*this, false); });
        auto* row = new QHBoxLayout;
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(row);
        layout->addWidget(buttons);
    }
};

// The names of the hardware tree's port nodes ("IDEditAllPorts"), in order.
std::vector<std::string> PortNames(radurad::CRaduradDoc& doc) {
    std::vector<std::string> names;
    // Without a decoded set there is no tree to read; the null then runs through the next two
    // lines and leaves the list empty.
    CParametersTree* tree = doc.Sets().Decoded() ? doc.Sets().Hardware() : nullptr;
    CParametersNode* ports = tree ? tree->GetParameterNodeByID("IDEditAllPorts") : nullptr;
    for (CParametersNode* n = ports ? tree->GetChildItem(ports) : nullptr; n; n = tree->GetNextSiblingItem(n))
        names.push_back(n->GetName().str());
    // With no port nodes found, numbered names stand in: the translated port word followed by 1, 2
    // and so on up to kPortCount. The table therefore has its rows even before the hardware
    // settings are there.
    if (names.empty())
        for (int p = 1; p <= CLineStatusLogic::kPortCount; ++p)
            names.push_back(text::GetTranslatedText("IDPort") + " " + std::to_string(p));
    return names;
}

}  // namespace

// The order matters here: the target comes before the logic that posts to it, the port names
// before the rows made from them, and the actions before anything that can call UpdateActions. The
// first status read is started last, when the widgets its answer will touch exist.
CLineStatusDlg::CLineStatusDlg(radurad::CRaduradDoc& doc, QWidget* parent) : QDialog(parent), m_doc(doc) {
    setObjectName("lineStatusDialog");
    setWindowTitle(LineStatusTr("IDLineStatusDlgTitle"));
    radurad::RememberDialogPlacement(this);
    m_target = std::make_unique<radurad::QtMessageTarget>(
        [this](uint32_t msg, uintptr_t w, intptr_t l) { return OnMessage(msg, w, l); });
    CLineStatusLogic::Operations ops;
    ops.connected = [this] { return m_doc.IsConnected(); };
    // A read fills a record of its own, which the worker keeps until it is
    // done: a dialog that ends meanwhile leaves nothing for it to write into.
    ops.requestStatus = [this](radurad::LineStatusRequest*) {
        auto read = std::make_shared<radurad::LineStatusRequest>();
        read->window = m_target.get();
        // The dialog keeps a share of the record so that OnMessage can copy the result out and the
        // destructor can detach a read that is still running.
        m_read = read;
        return m_doc.PostWork(
            [read](radurad::CRaduradDoc& d) { radurad::CLineOperations(d).LineStatusWork(read.get()); });
    };
    // Unlike the status read, these two work directly on the request record the logic passes in,
    // so nothing has to be copied back when they are done.
    ops.setOnline = [this](radurad::LinesOnlineRequest& r) { radurad::CLineOperations(m_doc).SetLinesOnline(r); };
    ops.setOffline = [this](radurad::LinesOfflineRequest& r) { radurad::CLineOperations(m_doc).SetLinesOffline(r); };
    m_logic = std::make_unique<CLineStatusLogic>(std::move(ops), m_target.get());
    m_logic->SetPorts(PortNames(doc));

    m_list = new controls::CAltTableCtrl(0, 2);
    m_list->setObjectName("portList");
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalHeaderLabels(
        {LineStatusTr("IDMessageLineStatusDlgCpp00"), LineStatusTr("IDMessageLineStatusDlgCpp01")});
    m_list->setRowCount(m_logic->PortCount());
    for (int p = 0; p < m_logic->PortCount(); ++p) {
        auto* status = new QStandardItem;
        // The port number travels with the item, because sorting moves rows: after a sort, row 0
        // may hold port 7. Code that needs a port must read this role and not use the row number.
        status->setData(p, kPortRole);
        m_list->setItem(p, 0, status);
        m_list->setItem(p, 1, new QStandardItem(QString::fromStdString(m_logic->PortName(p))));
    }
    m_list->horizontalHeader()->setStretchLastSection(true);
    // The status column shows its longest text beside its picture, and the
    // port column its name, unless the user's saved layout says otherwise.
    {
        const QFontMetrics fm(m_list->font());
        constexpr int kPictureRoom = 16 + 12;  // the picture and the cell's margins
        int status = fm.horizontalAdvance(LineStatusTr("IDMessageLineStatusDlgCpp00"));
        // StatusKey gives null after the last code, which ends the loop; a gap in the codes would
        // cut the measuring short.
        for (int code = 0; CLineStatusLogic::StatusKey(code); ++code)
            status = std::max(status, fm.horizontalAdvance(QString::fromStdString(text::GetSectionText(
                                          CLineStatusLogic::kStatusSection, CLineStatusLogic::StatusKey(code)))));
        int port = fm.horizontalAdvance(LineStatusTr("IDMessageLineStatusDlgCpp01"));
        for (int p = 0; p < m_logic->PortCount(); ++p)
            port = std::max(port, fm.horizontalAdvance(QString::fromStdString(m_logic->PortName(p))));
        m_list->setColumnWidth(0, status + kPictureRoom);
        m_list->setColumnWidth(1, port + 24);
        // The minimum adds both columns, the frame and a vertical scroll bar. Texts 100 and 60
        // pixels wide give columns of 128 and 84, so 212 plus the frame and the bar.
        m_list->setMinimumWidth(status + kPictureRoom + port + 24 + 2 * m_list->frameWidth() +
                                m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    }
    // Sorted by status, ascending, until the user picks another title (the
    // saved layout keeps the choice); the sort is stable, so rows of equal
    // status stay in port order.
    m_list->SetTitleSort(0, Qt::AscendingOrder);
    connect(m_list->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) { m_list->Items()->sort(column, order); });
    controls::KeepColumnLayout(m_list->horizontalHeader(), "LineStatusDlg");
    // Sorts by whatever the header shows now, which is either the default set above or the choice
    // the saved layout brought back.
    m_list->Items()->sort(m_list->horizontalHeader()->sortIndicatorSection(),
                          m_list->horizontalHeader()->sortIndicatorOrder());
    // A row is current from the start, so the commands for the selected port have a port to work
    // on. This comes before the handler for a changed row is connected, as that handler needs the
    // actions created below.
    if (m_list->rowCount() > 0) m_list->setCurrentCell(0, 0);

    auto action = [this](const char* key, const char* name) {
        auto* a = new QAction(LineStatusTr(key), this);
        a->setObjectName(name);
        return a;
    };
    m_openSelected = action("IDLineStatusOpenSelected", "openSelected");
    m_openAll = action("IDLineStatusOpenAll", "openAll");
    m_closeSelected = action("IDLineStatusCloseSelected", "closeSelected");
    m_closeAll = action("IDLineStatusCloseAll", "closeAll");
    // The four commands share one pattern: the logic gets false with the selected port, or true
    // with -1 for all ports. Afterwards the table is redrawn, and a close that the user asked for
    // in the meantime is carried out.
    connect(m_openSelected, &QAction::triggered, this, [this] {
        m_logic->OpenLines(false, SelectedPort());
        ShowStatuses();
        EndWhenAllowed();
    });
    connect(m_openAll, &QAction::triggered, this, [this] {
        m_logic->OpenLines(true, -1);
        ShowStatuses();
        EndWhenAllowed();
    });
    connect(m_closeSelected, &QAction::triggered, this, [this] {
        m_logic->CloseLines(false, SelectedPort());
        ShowStatuses();
        EndWhenAllowed();
    });
    connect(m_closeAll, &QAction::triggered, this, [this] {
        m_logic->CloseLines(true, -1);
        ShowStatuses();
        EndWhenAllowed();
    });

    auto* bar = new QToolBar;
    auto menuButton = [&](const char* key, QAction* selected, QAction* all) {
        auto* button = new QToolButton;
        button->setText(LineStatusTr(key));
        button->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(button);
        menu->addAction(selected);
        menu->addAction(all);
        button->setMenu(menu);
        bar->addWidget(button);
    };
    menuButton("IDMessageLineStatusDlgCpp02", m_openSelected, m_openAll);
    menuButton("IDMessageLineStatusDlgCpp03", m_closeSelected, m_closeAll);
    // The list's context menu is made from the actions added to it, so it offers just the two
    // commands for the selected port; those for all ports are in the tool bar's menus.
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_list->addAction(m_openSelected);
    m_list->addAction(m_closeSelected);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setText(LineStatusTr("IDLineStatusClose"));
    QPushButton* help = buttons->addButton(LineStatusTr("IDLineStatusHelp"), QDialogButtonBox::HelpRole);
    help->setObjectName("Help");
    // The Close button arrives at the overridden reject, so it may leave the dialog open while a
    // request is running.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        if (!radurad::OpenWindowHelp(*this, false))
            if (radurad::MessageBoxService* boxes = m_doc.Services().messageBox)
                boxes->Show(radurad::HelpFailureText(), radurad::mb::kOk);
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    // Every line shows without scrolling where the screen has the room: the
    // list asks for the height of all its rows, the rest of the dialog and
    // its frame keeping theirs.
    int rowsHeight = 0;
    for (int r = 0; r < m_list->rowCount(); ++r) rowsHeight += m_list->rowHeight(r);
    int listHeight = rowsHeight + m_list->horizontalHeader()->sizeHint().height() + 2 * m_list->frameWidth();
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        constexpr int kFrameAllowance = 40;  // the title bar and the frame of the window
        // What the dialog needs besides the list. With 600 pixels available, 120 for the others
        // and 40 for the frame, the list gets at most 440; if its rows want 550, the rest is
        // reached by scrolling.
        const int others = layout->sizeHint().height() - m_list->sizeHint().height();
        listHeight = std::min(listHeight, screen->availableGeometry().height() - others - kFrameAllowance);
    }
    m_list->setMinimumHeight(listHeight);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateActions(); });

    m_timer = new QTimer(this);
    m_timer->setInterval(kRefreshMs);
    // The actions are checked again on each tick, since a read started by OnTimer can change what
    // the logic allows.
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_logic->OnTimer();
        UpdateActions();
    });
    m_timer->start();
    m_logic->Start();
    UpdateActions();
}

// The logic is told first that the dialog is over, then a pending read is detached, and only then
// is the target closed. The record holds a plain pointer to the target, so it must be cut off
// before the target is destroyed.
CLineStatusDlg::~CLineStatusDlg() {
    m_logic->Ended();
    // A read still running keeps its record but no longer reaches the target.
    if (m_read) m_read->Detach();
    m_target->close();
}

// Gives the 0-based port stored on the current row, not the row number; the answer is -1 when that
// row has no status item.
int CLineStatusDlg::SelectedPort() const {
    const QStandardItem* item = m_list->item(m_list->currentRow(), 0);
    return item ? item->data(kPortRole).toInt() : -1;
}

void CLineStatusDlg::ShowStatuses() {
    for (int i = 0; i < m_list->rowCount(); ++i) {
        QStandardItem* item = m_list->item(i, 0);
        // Looked up by the item's port, so the right status lands on each row however the table is
        // sorted.
        const int code = m_logic->Status(item->data(kPortRole).toInt());
        const char* key = CLineStatusLogic::StatusKey(code);
        item->setText(key ? QString::fromStdString(text::GetSectionText(CLineStatusLogic::kStatusSection, key)) : QString());
        const int image = key ? CLineStatusLogic::StatusImage(code) : -1;
        // The validity test is needed for the first pass: an unset role reads as 0, which equals
        // the green picture's number, and without the test that picture would never be set.
        // Otherwise the picture is redrawn only when its number changes.
        if (image != item->data(kImageRole).toInt() || !item->data(kImageRole).isValid()) {
            item->setData(image, kImageRole);
            item->setData(image >= 0 ? QVariant(LineStatusPicture(image)) : QVariant(), Qt::DecorationRole);
        }
    }
    UpdateActions();
}

// Must run after anything that can change the selected row or the logic's state. The commands for
// one port are judged by the selected port, which may be -1, and those for all ports without
// regard to the selection.
void CLineStatusDlg::UpdateActions() {
    const int selected = SelectedPort();
    m_openSelected->setEnabled(m_logic->CanOpen(false, selected));
    m_openAll->setEnabled(m_logic->CanOpen(true, -1));
    m_closeSelected->setEnabled(m_logic->CanClose(false, selected));
    m_closeAll->setEnabled(m_logic->CanClose(true, -1));
}

// Receives the answers posted to the target. Only the retry question returns a meaningful value;
// the other messages return 0.
intptr_t CLineStatusDlg::OnMessage(uint32_t msg, uintptr_t wparam, intptr_t) {
    switch (msg) {
        case radurad::line_msg::kStatusRead:
            // The worker filled the dialog's own record, so the statuses are copied into the
            // logic's request before the logic evaluates them. The copy comes before the reset
            // that gives up the dialog's share.
            if (m_read) std::memcpy(m_logic->StatusRequest().status, m_read->status, sizeof m_read->status);
            m_read.reset();
            // The read still counts as running while its failure box is
            // open: the timer starts no other read until the user has
            // closed it, so a unit that keeps failing gives one box at a time.
            if (wparam != 0 && isVisible()) {
                if (radurad::MessageBoxService* boxes = m_doc.Services().messageBox)
                    boxes->Show(text::GetTranslatedText("IDMsgRaduradDoc_cpp4"), radurad::mb::kOk);
            }
            m_logic->OnStatusRead(static_cast<long>(wparam));
            ShowStatuses();
            // A close asked for during the read was put off by reject, and it is completed here
            // now that the read has ended.
            EndWhenAllowed();
            return 0;
        case radurad::line_msg::kLinesOnlineDone:
            m_logic->OnLinesOnline();
            ShowStatuses();
            return 0;
        case radurad::line_msg::kLinesOfflineDone:
            m_logic->OnLinesOffline();
            ShowStatuses();
            return 0;
        case radurad::line_msg::kAskRetryMode: {
            // The unit refuses because ports are active: close them at once?
            CloseLineErrorDialog question(this);
            // OK answers 1, to close the ports at once. Cancel and the Escape key both answer -1,
            // which leaves the calls alone.
            return question.exec() == QDialog::Accepted ? 1 : -1;
        }
        default:
            return 0;
    }
}

// Completes a close that reject had to put off. It calls the base class's reject, because the
// overridden one would ask the logic for permission again.
void CLineStatusDlg::EndWhenAllowed() {
    if (m_logic->ShouldEnd()) {
        m_timer->stop();
        m_logic->Ended();
        QDialog::reject();
    }
}

// Close button, Escape key and the window's own close all come through here. When the logic
// refuses, the dialog stays open with its timer running, and EndWhenAllowed finishes the job
// later. The destructor calls Ended once more, so that call has to bear being repeated.
void CLineStatusDlg::reject() {
    if (!m_logic->RequestEnd()) return;  // ends once the running request is done
    m_timer->stop();
    m_logic->Ended();
    QDialog::reject();
}

void RunLineStatusCommand(radurad::CRaduradDoc& doc, QWidget* parent) {
    // Both conditions are checked once, before the dialog opens; later loss of the connection is
    // left to the logic, which can ask through its connected operation.
    if (!doc.IsConnected() || doc.GetOperationState() != 1) {
        if (radurad::MessageBoxService* boxes = doc.Services().messageBox)
            boxes->Show(text::GetTranslatedText("IDMsgRaduradView_cpp7"), radurad::mb::kOk);
        return;
    }
    // The dialog lives on the stack, so its destructor runs as soon as exec returns and detaches a
    // read that is still under way.
    CLineStatusDlg dialog(doc, parent);
    dialog.exec();
}

}  // namespace ports
