#include "console/editors/ports/qt/port_trunk_page_widget.h"

#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/hyperlink.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/editors/ports/qt/line_status_dialog.h"
#include "console/shell/command_table.h"
#include "console/shell/commands.h"
#include "console/document/deleted_mailboxes.h"
#include "console/document/raduraddoc.h"
#include "console/document/validation_host.h"
#include "console/editors/timeframes/qt/time_frame_dialog.h"
#include "outside/templates/memstream.h"
#include "console/document/table_groups.h"
#include "console/editors/ports/port_trunk_document.h"
#include "console/editors/ports/trunk_port_params.h"
#include "console/schema/validate_params.h"
#include "console/common/messages.h"
#include "console/common/qt/dialog_helpers.h"
#include "console/shell/qt/page_registry.h"
#include "console/shell/qt/view_widget.h"
#include "console/shell/qt/wizard_dialog.h"
#include "console/shell/quick_setup_wizard.h"
#include "console/text/qt/qt_translate.h"
#include "console/text/text_lookup.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QEvent>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>

#include "console/shell/qt/sec_tab_ctrl.h"
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>

namespace ports {
namespace {

// The most a number field keeps as typed: a port or trunk number beyond the
// kind's range stays in the field, so that the assignment can refuse it.
constexpr int kTypedNumberLimit = 99999;

// A number field whose arrows step within 1 to the kind's bound (ports or
// trunks) while typing takes any number up to kTypedNumberLimit.
class NumberSpinBox : public QSpinBox {
public:
    void SetStepBound(int bound) {
        m_bound = bound;
        update();
    }
    void stepBy(int steps) override { setValue(std::clamp(value() + steps, 1, m_bound)); }

protected:
    StepEnabled stepEnabled() const override {
        StepEnabled enabled = StepNone;
        if (value() > 1) enabled |= StepDownEnabled;
        if (value() < m_bound) enabled |= StepUpEnabled;
        return enabled;
    }

private:
    int m_bound = 1;
};

// Swallows the context-menu requests of every window on the page (a right
// click over the page offers nothing); it goes with the page.
class PortTrunkNoContextMenu : public QObject {
public:
    explicit PortTrunkNoContextMenu(QWidget* page) : QObject(page), m_page(page) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::ContextMenu || !watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        return w == m_page || m_page->isAncestorOf(w);
    }

private:
    QWidget* m_page;
};

constexpr int32_t kTimeFrameNodeId = 610;
constexpr int32_t kIncomingCallServiceNodeId = 617;
constexpr int kInterviewChild = 2;  // "Interview Mailbox" among the incoming call service's options
constexpr int32_t kServiceSettingsPage = 3;
constexpr int32_t kCustomServiceSubTab = 3;

// The page's dialog section: its controls' texts by their ids.
constexpr const char* kSection = "DIALOGS.IDD_TAB_PERSONAL_OPTIONS";

QString Tr(const char* key) {
    return QString::fromStdString(text::GetTranslatedText(key));
}

// A control with its English text and the id its section's entry names.
template <class Control>
Control* Identified(Control* control, int controlId) {
    ::text::SetControlId(control, controlId);
    return control;
}

// The 16-pixel picture of a service group's row: a telephone line's jack
// with its cord.
QIcon GroupRowImage() {
    static const QIcon kImage = [] {
        QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(0x1F, 0x4E, 0x8C));
        p.setBrush(QColor(0x5B, 0x9B, 0xD5));
        p.drawRoundedRect(QRectF(0.5, 3.5, 9, 9), 1.5, 1.5);
        p.setBrush(QColor(0x1F, 0x4E, 0x8C));
        p.drawRect(QRectF(3, 6, 4, 3));
        p.setPen(QPen(QColor(0x2E, 0x2E, 0x2E), 1.4, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(8, 4, 7, 9), 90 * 16, -180 * 16);
        return QIcon(QPixmap::fromImage(img));
    }();
    return kImage;
}

// The links' image list: image 2, drawn before the text, is a pencil.
std::vector<QPixmap> LinkImages() {
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x8A, 0x5A, 0x00), 1));
    p.setBrush(QColor(0xFF, 0xC8, 0x40));
    const QPointF body[] = {{3, 11}, {11, 3}, {13, 5}, {5, 13}};
    p.drawPolygon(body, 4);
    p.setBrush(QColor(0x2E, 0x2E, 0x2E));
    const QPointF tip[] = {{3, 11}, {5, 13}, {2, 14}};
    p.drawPolygon(tip, 3);
    p.end();
    return {QPixmap(), QPixmap(), QPixmap::fromImage(img)};
}

// A heading (a bold static of the page) over its content.
QWidget* Titled(const char* english, int controlId, QWidget* content) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QString::fromUtf8(english));
    ::text::SetControlId(label, controlId);
    layout->addWidget(label);
    layout->addWidget(content, 1);
    return box;
}

// The page's controls in a window smaller than they need: scroll bars, a
// line moving the content by a hundredth of its least size, a page by a
// tenth. The page still asks for its whole size, so a window that sizes
// itself to the page (the quick setup) shows it without bars.
class DesignScrollArea : public QScrollArea {
public:
    DesignScrollArea() {
        setObjectName("portTrunkScroll");
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
    }
    QSize minimumSizeHint() const override {
        if (widget() && property("keepWhole").toBool()) {
            const int frame = 2 * frameWidth();
            return widget()->minimumSizeHint() + QSize(frame, frame);
        }
        return QScrollArea::minimumSizeHint();
    }
    QSize sizeHint() const override {
        if (!widget()) return QScrollArea::sizeHint();
        const int frame = 2 * frameWidth();
        return widget()->sizeHint().expandedTo(widget()->minimumSizeHint()) + QSize(frame, frame);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool done = QScrollArea::eventFilter(watched, event);
        if (watched == widget()) {
            // The scroll area sets its own steps whenever it lays the page out
            // again: ours are put back after each of its updates.
            ApplySteps();
            // The controls' needs reach the window the page lies in.
            if (event->type() == QEvent::LayoutRequest) updateGeometry();
        }
        return done;
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        ApplySteps();
    }

private:
    void ApplySteps() {
        if (!widget()) return;
        const QSize design = widget()->minimumSizeHint();
        horizontalScrollBar()->setSingleStep(std::max(1, design.width() / 100));
        horizontalScrollBar()->setPageStep(std::max(1, design.width() / 10));
        verticalScrollBar()->setSingleStep(std::max(1, design.height() / 100));
        verticalScrollBar()->setPageStep(std::max(1, design.height() / 10));
    }
};

}  // namespace

PortTrunkPageWidget::PortTrunkPageWidget(std::unique_ptr<CTabPORTTRUNKPage> owned, QWidget* parent)
    : TabPageOf(std::move(owned), parent) {
    setObjectName("portTrunkPage");
    SetDescription(QStringLiteral("One of 8 service groups can be assigned to each VPS port and each PBX trunk (CO line)"));
    if (description()) ::text::SetControlId(description(), 1071);
    m_groups = new QListWidget;
    m_groups->setObjectName("groupList");
    m_model = new controls::CParametersTreeModel(this);
    m_tree = new controls::CParametersTreeCtrl;
    m_tree->setObjectName("groupTree");
    m_tree->setModel(m_model);
    // The two views of the distribution: a kit tab strip without pages.
    auto* viewStrip = new ::radurad::controls::CSECTabCtrl;
    viewStrip->setObjectName("tab1220");
    m_viewTabs = viewStrip->tabBar();
    m_viewTabs->setObjectName("viewTabs");
    viewStrip->AddTab(Tr("IDTabPersonalOptionsPage.cpp.220"));
    viewStrip->AddTab(Tr("IDTabPersonalOptionsPage.cpp.221"));
    // Both tabs always show whole: without scroll buttons and elision the
    // strip, and with it the view, is at least as wide as the two names.
    m_viewTabs->setUsesScrollButtons(false);
    m_viewTabs->setElideMode(Qt::ElideNone);
    m_view = new QTextBrowser;
    m_view->setObjectName("distributionView");
    auto* viewBox = new QWidget;
    auto* viewLayout = new QVBoxLayout(viewBox);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    viewLayout->setSpacing(0);
    viewLayout->addWidget(m_view, 1);
    viewLayout->addWidget(viewStrip);

    auto* splitter = new QSplitter;
    m_splitter = splitter;
    // A handle wide enough to keep the headings of neighbouring panes apart.
    splitter->setHandleWidth(std::max(splitter->handleWidth(), 12));
    splitter->installEventFilter(this);
    splitter->addWidget(Titled("Service Groups", 1029, m_groups));
    // The tree with its two links under it.
    auto* treeBox = new QWidget;
    auto* treeLayout = new QVBoxLayout(treeBox);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->addWidget(m_tree, 1);
    auto link = [this, treeBox, treeLayout](const char* name) {
        auto* link = new controls::CHyperLink(treeBox);
        link->setObjectName(name);
        link->SetBackgroundColor(palette().color(QPalette::Window));
        link->SetImageList(LinkImages());
        treeLayout->addWidget(link);
        return link;
    };
    m_interviewLink = link("interviewLink");
    m_customLink = link("customServiceLink");
    connect(m_interviewLink, &controls::CHyperLink::clicked, this, [this] {
        // The interview mailbox is set up on the mailboxes' page (in the
        // quick setup, its mailbox step); the number itself is typed in the tree.
        if (m_linksEnabled && m_showPage) m_showPage(radurad::page::kMailboxes, -1);
    });
    connect(m_customLink, &controls::CHyperLink::clicked, this, [this] {
        if (m_linksEnabled && m_showPage) m_showPage(kServiceSettingsPage, kCustomServiceSubTab);
    });
    ShowLinks(nullptr);
    splitter->addWidget(Titled("Group Parameters", 1030, treeBox));
    splitter->addWidget(Titled("Global View", 1031, viewBox));
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);
    splitter->setStretchFactor(2, 2);
    auto* scroll = new DesignScrollArea;
    m_scroll = scroll;
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(splitter, 1);

    // Assignment.
    auto* assign = new QGroupBox;
    auto* grid = new QGridLayout(assign);
    m_port = Identified(new QRadioButton(QStringLiteral("&Port")), 1211);
    m_port->setObjectName("portButton");
    m_trunk = Identified(new QRadioButton(QStringLiteral("&Trunk")), 1212);
    m_trunk->setObjectName("trunkButton");
    m_single = new QRadioButton(Tr("IDSinglePort"));
    m_single->setObjectName("singleButton");
    m_range = new QRadioButton(Tr("IDRangeOfPorts"));
    m_range->setObjectName("rangeButton");
    auto* kind = new QButtonGroup(this);
    kind->addButton(m_port);
    kind->addButton(m_trunk);
    auto* amount = new QButtonGroup(this);
    amount->addButton(m_single);
    amount->addButton(m_range);
    m_port->setChecked(true);
    m_single->setChecked(true);
    auto spin = [](const char* name) {
        auto* s = new NumberSpinBox;
        s->setObjectName(name);
        s->setRange(0, kTypedNumberLimit);
        s->SetStepBound(kPorts);
        s->setValue(1);
        return s;
    };
    m_number = spin("singleNumber");
    m_first = spin("rangeFirst");
    m_last = spin("rangeLast");
    m_choice = new QComboBox;
    m_choice->setObjectName("groupChoice");
    m_assign = Identified(new QPushButton(QStringLiteral("A&ssign")), 1036);
    m_assign->setObjectName("assignButton");
    grid->addWidget(m_port, 0, 0);
    grid->addWidget(m_trunk, 1, 0);
    m_numberLabel = new QLabel(Tr("IDPort"));
    m_numberLabel->setObjectName("singleNumberLabel");
    m_numberLabel->setBuddy(m_number);
    grid->addWidget(m_single, 0, 1);
    grid->addWidget(m_numberLabel, 0, 2);
    grid->addWidget(m_number, 0, 3);
    grid->addWidget(m_range, 1, 1);
    grid->addWidget(Identified(new QLabel(QStringLiteral("From:")), 1034), 1, 2);
    grid->addWidget(m_first, 1, 3);
    grid->addWidget(Identified(new QLabel(QStringLiteral("To:")), 1035), 1, 4);
    grid->addWidget(m_last, 1, 5);
    grid->addWidget(m_choice, 0, 6);
    grid->addWidget(m_assign, 1, 6);
    grid->setColumnStretch(7, 1);
    contentLayout->addWidget(Titled("Assign Group To", 1032, assign));
    scroll->setWidget(content);
    body()->addWidget(scroll, 1);
    // The section's texts; the amount radios and the number's caption take
    // the kind's texts (UpdateKind).
    ::text::TranslateDialog(this, kSection);
    // The four headings are the page's bold statics.
    radurad::SetBoldStatics(this, {1029, 1030, 1031, 1032});

    connect(m_port, &QRadioButton::toggled, this, [this] { UpdateKind(); });
    connect(m_single, &QRadioButton::toggled, this, [this] { UpdateKind(); });
    connect(m_assign, &QPushButton::clicked, this, [this] { AssignFromControls(); });
    connect(viewStrip, &::radurad::controls::CSECTabCtrl::activated, this, [this] { RefreshDistributionView(); });
    connect(m_groups, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row == m_shown) return;
        if (!StoreShownGroup()) {
            QSignalBlocker block(m_groups);
            m_groups->setCurrentRow(m_shown);
            return;
        }
        ShowGroup(row);
    });
    m_model->SetNotifyHandler([this](controls::CParametersCtrlNotify& n) -> controls::NotifyAnswer {
        switch (n.kind) {
            case controls::kNotifyValueChanging:
                logic().MarkChanged();
                return std::nullopt;
            case controls::kNotifyValidate: {
                radurad::CRaduradDoc* doc = logic().Document();
                if (doc) GetValidateParams().SetOwner(&doc->Groups().Mailboxes());
                if (schema::ValidateResult r = GetValidateParams().Validate(n.node, n.text, schema::VALIDATE_PORTTRUNK))
                    return r->text;
                return std::nullopt;
            }
            case controls::kNotifyLinkClick: {
                const CParameterDescriptor* d = n.node ? n.node->GetParameterDescriptor() : nullptr;
                if (d && d->GetID() == kTimeFrameNodeId && EditTimeFrame(n.node)) logic().MarkChanged();
                return std::nullopt;
            }
            case controls::kNotifySelChanged:
                ShowLinks(n.node);
                return std::nullopt;
            default:
                return std::nullopt;
        }
    });
    logic().selectFailingGroup = [this](int row) {
        if (row != m_shown) m_groups->setCurrentRow(row);
    };
    // No context menu opens over the page, the distribution view and the
    // editors that open later included.
    qApp->installEventFilter(new PortTrunkNoContextMenu(this));
    UpdateKind();
}

void PortTrunkPageWidget::ShowLinks(const CParametersNode* node) {
    const CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    m_linksEnabled = d && !d->IsDisabled() && d->GetID() == kIncomingCallServiceNodeId;
    auto show = [this](controls::CHyperLink* link, const char* key) {
        link->setText(Tr(m_linksEnabled ? key : "IDNothingToEdit"));
        link->SetLinkEnabled(m_linksEnabled);
    };
    show(m_interviewLink, "IDEditMailboxSettingsInterview");
    show(m_customLink, "IDEditCustomService");
}

bool PortTrunkPageWidget::EditTimeFrame(CParametersNode* node) {
    CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    if (!d) return false;
    timeframes::CTimeFrameDlg frames;
    frames.m_strTitle = text::GetTranslatedText("IDTabPersonalOptionsPage.cpp.773");
    if (CMemoryStream* stream = d->GetUserStream(false); stream && !stream->IsNull()) {
        stream->SeekToBegin();
        frames.m_pStream = stream->GetStream();
    }
    frames.SetOptionA(0);
    frames.SetOptionB(0);
    frames.SetOptionC(1);
    if (radurad::CRaduradDoc* doc = logic().Document()) frames.SetMessageBoxes(doc->Services().messageBox);
    timeframes::TimeFrameDialog dialog(&frames, this);
    if (dialog.exec() != QDialog::Accepted) return false;
    if (!frames.m_result || frames.m_result->IsNull()) return false;
    std::vector<char> bytes(frames.m_result->GetSize());
    frames.m_result->SeekToBegin();
    if (!bytes.empty() && frames.m_result->Read(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size())
        return false;
    // A new stream: a shorter schedule leaves nothing of the old one behind.
    CMemoryStream* target = d->CreateUserStream();
    if (!target || target->IsNull()) return false;
    if (!bytes.empty()) target->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return true;
}

void PortTrunkPageWidget::LimitInterviewNumbers() {
    radurad::CRaduradDoc* doc = logic().Document();
    if (!doc) return;
    const int length = radurad::CDocumentValidationHost([doc] { return doc; }).GetMailboxNumberLength();
    static constexpr const char* kModes[] = {"Day", "Night", "Lunch", "Break"};
    for (const char* mode : kModes) {
        const QModelIndex incoming =
            m_model->FindItemByPath(std::string("IDServGroup|IDCallServ|IDCallServFor") + mode + "|IDIncomingCallService");
        CParametersNode* interview = m_model->GetItemNode(m_model->GetChildN(incoming, kInterviewChild));
        if (interview && interview->GetParameterDescriptor()) (*interview)->SetMaxTextLen(length);
    }
}

void PortTrunkPageWidget::UpdateKind() {
    const bool port = m_port->isChecked();
    m_single->setText(Tr(port ? "IDSinglePort" : "IDSingleTrunk"));
    m_range->setText(Tr(port ? "IDRangeOfPorts" : "IDRangeOfTrunks"));
    m_numberLabel->setText(Tr(port ? "IDPort" : "IDTrunk"));
    m_number->setEnabled(m_single->isChecked());
    m_first->setEnabled(!m_single->isChecked());
    m_last->setEnabled(!m_single->isChecked());
    // The arrows stay within the kind's numbers; a number typed keeps its
    // digits and the assignment names the range.
    const int bound = port ? kPorts : kTrunks;
    for (QSpinBox* s : {m_number, m_first, m_last}) static_cast<NumberSpinBox*>(s)->SetStepBound(bound);
    // Ports always get a group; a trunk may get none.
    const int groups = logic().Working().GetServiceGroupCount();
    // The no-group entry taken away while chosen leaves no choice, which
    // becomes the first group (the combo box would move to the last group).
    bool noChoice = m_choice->currentIndex() < 0;
    if (port && m_choice->count() > groups) {
        noChoice = noChoice || m_choice->currentIndex() == groups;
        m_choice->removeItem(groups);
    }
    if (!port && m_choice->count() == groups && groups > 0) m_choice->addItem(Tr("IDTabPersonalOptionsPage.cpp.None"));
    if ((noChoice || m_choice->currentIndex() < 0) && m_choice->count() > 0) m_choice->setCurrentIndex(0);
}

void PortTrunkPageWidget::ShowLogicState() {
    if (m_filled || !logic().Loaded()) return;
    m_filled = true;
    CTrunkPortParams& work = logic().Working();
    QSignalBlocker block(m_groups);
    m_groups->clear();
    m_choice->clear();
    for (int i = 0; i < work.GetServiceGroupCount(); ++i) {
        const QString name = QString::fromStdString(work.GetServiceGroup(i)->name);
        m_groups->addItem(new QListWidgetItem(GroupRowImage(), name));
        m_choice->addItem(name);
    }
    UpdateKind();
    m_choice->setCurrentIndex(0);
    m_groups->setCurrentRow(0);
    ShowGroup(0);
    RefreshDistributionView();
}

void PortTrunkPageWidget::ShowGroup(int row) {
    _ServiceGroup* group = logic().Working().GetServiceGroup(row);
    m_shown = group ? row : -1;
    m_tree->SetParametersTree(group ? &group->tree : nullptr);
    LimitInterviewNumbers();
    m_tree->expandAll();
    FitTreeToNames();
    ShowLinks(nullptr);
}

void PortTrunkPageWidget::FitTreeToNames() {
    // The names take 70 % of the tree's width beside the values: the tree
    // is made wide enough for the group's longest name, indentation and
    // picture included (a scroll bar's width spare), and for its longest
    // value beside it ("System default"), up to a bound.
    constexpr int kWidestTree = 640;
    const int names = static_cast<QAbstractItemView*>(m_tree)->sizeHintForColumn(0);
    if (names > 0) {
        const int spare = 2 * m_tree->frameWidth() + 2 * m_tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        m_treeWanted = std::min(std::max((names * 10 + 6) / 7 + spare, m_tree->WidthShowingAll()), kWidestTree);
    }
    if (m_treeWanted <= 0 || !m_splitter) return;
    // Never wider than the splitter leaves beside the other panes' least
    // widths: a wider tree would lie under the next pane, its scroll bar
    // and values hidden (a small or scaled screen).
    int others = 0;
    QWidget* treePane = nullptr;
    for (int i = 0; i < m_splitter->count(); ++i) {
        QWidget* pane = m_splitter->widget(i);
        if (pane->isAncestorOf(m_tree)) {
            treePane = pane;
            continue;
        }
        others += std::max(pane->minimumWidth(), pane->minimumSizeHint().width()) + m_splitter->handleWidth();
    }
    const int least = m_tree->minimumSizeHint().width();
    // A window narrower than its screen may still widen by the rest (one
    // handle's width spare for the tree's own pane).
    int grow = 0;
    if (const QScreen* screen = window()->screen())
        grow = std::max(0, screen->availableGeometry().width() - window()->frameGeometry().width());
    const int room = m_splitter->contentsRect().width() + grow - others - m_splitter->handleWidth();
    const int width = std::max(least, std::min(m_treeWanted, room));
    if (treePane && m_tree->minimumWidth() != width) m_tree->setMinimumWidth(width);
}

void PortTrunkPageWidget::KeepWholeSize() {
    m_scroll->setProperty("keepWhole", true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->updateGeometry();
}

bool PortTrunkPageWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_splitter && event->type() == QEvent::Resize) FitTreeToNames();
    return TabPageOf::eventFilter(watched, event);
}

bool PortTrunkPageWidget::StoreShownGroup() {
    if (!m_tree->EndEdit(true)) return false;
    _ServiceGroup* group = logic().Working().GetServiceGroup(m_shown);
    if (group) m_model->GetParametersTree(QModelIndex(), group->tree);
    return true;
}

bool PortTrunkPageWidget::SavePageData() {
    if (m_filled && !StoreShownGroup()) return false;
    return TabPageOf::SavePageData();
}

bool PortTrunkPageWidget::ApplyPageData() {
    if (m_filled && !StoreShownGroup()) return false;
    return TabPageOf::ApplyPageData();
}

void PortTrunkPageWidget::OnLogicNotified(int32_t code, uint32_t) {
    if ((code & 0xFFFF) != 101 || !m_filled || m_shown < 0) return;
    // The shown group's values live in the tree control until they are taken
    // back: they are taken now (an open editor's text is dropped), cleaned
    // like the rest of the working copy, and shown again, so a later take
    // cannot bring a deleted mailbox back.
    m_tree->EndEdit(false);
    _ServiceGroup* group = logic().Working().GetServiceGroup(m_shown);
    if (group) m_model->GetParametersTree(QModelIndex(), group->tree);
    if (radurad::CRaduradDoc* doc = logic().Document())
        logic().Working().RemoveDeletedMailboxes(doc->Groups().DeletedMailboxes());
    ShowGroup(m_shown);
}

bool PortTrunkPageWidget::AssignFromControls() {
    AssignRequest r;
    r.trunk = m_trunk->isChecked();
    r.range = m_range->isChecked();
    r.single = r.range ? 0 : m_number->value();
    r.first = r.range ? m_first->value() : 0;
    r.last = r.range ? m_last->value() : 0;
    const int index = m_choice->currentIndex();
    if (index < 0) return false;
    r.group = index >= logic().Working().GetServiceGroupCount() ? kNoGroup : index;
    AssignField field = r.range ? AssignField::kFirst : AssignField::kSingle;
    const std::string refusal = logic().Assign(r, &field);
    if (!refusal.empty()) {
        logic().ShowMessage(refusal, radurad::mb::kOk);
        QSpinBox* refused = field == AssignField::kLast ? m_last : field == AssignField::kFirst ? m_first : m_number;
        refused->setFocus();
        refused->selectAll();
        return false;
    }
    RefreshDistributionView();
    return true;
}

void PortTrunkPageWidget::RefreshDistributionView() {
    if (!logic().Loaded()) return;
    m_view->setHtml(QString::fromStdString(logic().DistributionHtml(m_viewTabs->currentIndex() == 0 ? 0 : 1)));
}

namespace {

CustomServiceDialogRunner& CustomServiceRunner() {
    static CustomServiceDialogRunner runner;
    return runner;
}

// The link targets of the page inside the quick setup: the wizard whose
// sheet holds the page (the page's window is inside the wizard's) shows its
// mailbox step; the custom-service editor opens in a dialog of its own.
void ShowWizardTarget(PortTrunkPageWidget* page, radurad::CRaduradDoc* doc, int32_t id) {
    if (id == radurad::page::kMailboxes) {
        for (QWidget* w = page->parentWidget(); w; w = w->parentWidget())
            if (auto* wizard = qobject_cast<radurad::WizardDialog*>(w)) {
                if (auto* ports = dynamic_cast<radurad::CWizPortTrunkPage*>(wizard->Sheet().ActivePage()))
                    ports->ShowMailboxStep();
                return;
            }
        return;
    }
    if (doc && CustomServiceRunner())
        CustomServiceRunner()(page->window(), *doc, Tr("IDNewMessageTabPORTTRUNKPage01"));
}

}  // namespace

void SetCustomServiceDialogRunner(CustomServiceDialogRunner runner) {
    CustomServiceRunner() = std::move(runner);
}

void RegisterPortsPages() {
    // A mailbox deletion cleans the document's service groups, the page open or not.
    radurad::SetPortTrunkMailboxRemover([](radurad::CRaduradDoc& doc, const std::vector<uint32_t>& numbers) {
        CTrunkPortParams* set = DocumentPortTrunkServices(doc);
        return set ? set->RemoveDeletedMailboxes(numbers) : -1;
    });
    // The quick setup's longer mailbox numbers reach the service groups' calls.
    radurad::SetPortTrunkNumberLengthener([](radurad::CRaduradDoc& doc, int newLength,
                                             const std::string& messageManager, const std::string& systemManager) {
        CTrunkPortParams* set = DocumentPortTrunkServices(doc);
        if (!set) return -1;
        const int changed = set->ExtendMailboxDigits(newLength, messageManager.empty() ? nullptr : messageManager.c_str(),
                                                     systemManager.empty() ? nullptr : systemManager.c_str());
        if (changed > 0) doc.MarkGroupDirty(radurad::group::kPortTrunkServices);
        return changed < 0 ? -1 : 0;
    });
    radurad::SetAreaCommandRunner(radurad::cmd::kLineStatus, [](radurad::CommandHost& host, uint32_t) {
        if (auto* doc = dynamic_cast<radurad::CRaduradDoc*>(host.ActiveDocument()))
            RunLineStatusCommand(*doc, QApplication::activeWindow());
    });
    radurad::RegisterTabPage(
        2,
        [](radurad::ViewWidget& view, int32_t, const QString&, QWidget* parent) -> std::unique_ptr<radurad::ITabPage> {
            auto* doc = dynamic_cast<radurad::CRaduradDoc*>(view.documentPtr().get());
            auto page = std::make_unique<PortTrunkPageWidget>(std::make_unique<CTabPORTTRUNKPage>(doc), parent);
            radurad::CRaduradView* viewLogic = &view.logic();
            page->SetPageShower([viewLogic](int32_t id, int32_t subTab) {
                if (subTab >= 0)
                    viewLogic->PostSelectPageItem(id, subTab);
                else
                    viewLogic->PostPageCallback(id, nullptr, 0);
            });
            return page;
        });
    radurad::RegisterWizardTabPage(
        2,
        [](radurad::ViewWidget& view, int32_t, const QString&, QWidget* parent) -> std::unique_ptr<radurad::ITabPage> {
            auto* doc = dynamic_cast<radurad::CRaduradDoc*>(view.documentPtr().get());
            auto page = std::make_unique<PortTrunkPageWidget>(std::make_unique<CTabPORTTRUNKPage>(doc), parent);
            PortTrunkPageWidget* shown = page.get();
            page->KeepWholeSize();
            page->SetPageShower([shown, doc](int32_t id, int32_t) { ShowWizardTarget(shown, doc, id); });
            return page;
        });
}

}  // namespace ports
