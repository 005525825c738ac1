#include "console/shell/qt/quick_setup_dialog.h"

#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/check_list_ctrl.h"
#include "console/controls/qt/gradient_static.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/controls/qt/status_indicator.h"
#include "console/document/raduraddoc.h"
#include "console/schema/validate_params.h"
#include "console/shell/qt/page_registry.h"
#include "console/shell/qt/qt_message_target.h"
#include "console/shell/qt/view_widget.h"
#include "console/common/shell_text.h"
#include "console/text/qt/qt_translate.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace radurad {

namespace {

// The background of the extension rows a refused Next found in conflict (0x00BBGGRR).
constexpr uint32_t kConflictColour = 0x000000FF;

QString English(const char* text) {
    return QString::fromUtf8(text);
}

// Shows a step's state (0 not done, 1 done, 2 running) on its indicator. The
// indicator blinks a running step itself, so an unchanged state is not set again.
void ShowStepState(::controls::StatusIndicator* step, int state) {
    int shown = step->GetState();
    if (shown == ::controls::StatusState::kRunningOff) shown = ::controls::StatusState::kRunning;
    if (shown != state) step->SetState(state, true);
}

// The animation of the automatic configuration and of the finish dialog: a
// loop of frames drawn here (a record travelling from the console to the unit and its answer
// coming back), played from the first frame to the last and again while the
// unit works. The frames are made with the widget and go with it.
class ConfigurationAnimation : public QWidget {
public:
    static constexpr int kFrames = 16;
    explicit ConfigurationAnimation(QWidget* parent) : QWidget(parent) {
        setObjectName("animation");
        setFixedSize(kWidth, kHeight);
        m_timer.setInterval(80);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_frame = (m_frame + 1) % static_cast<int>(m_frames.size());
            setProperty("frame", m_frame);
            update();
        });
        Open();
    }
    ~ConfigurationAnimation() override {
        Stop();
        Close();
    }
    // From the first frame, repeating without end.
    void Play() {
        if (m_frames.empty() || m_timer.isActive()) return;
        m_frame = 0;
        setProperty("frame", m_frame);
        setProperty("playing", true);
        m_timer.start();
        update();
    }
    void Stop() {
        m_timer.stop();
        setProperty("playing", false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_frames.empty()) return;
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_frames[static_cast<size_t>(m_frame)]);
    }

private:
    static constexpr int kWidth = 260, kHeight = 56;
    void Open() {
        const QPalette& pal = palette();
        for (int f = 0; f < kFrames; ++f) {
            QPixmap frame(kWidth, kHeight);
            frame.fill(Qt::transparent);
            QPainter p(&frame);
            p.setRenderHint(QPainter::Antialiasing);
            // The console (a screen) at the left, the unit (a box) at the right.
            p.setPen(QPen(pal.color(QPalette::WindowText), 1.5));
            p.setBrush(pal.color(QPalette::Base));
            p.drawRect(QRectF(6, 10, 44, 30));
            p.drawLine(QPointF(20, 46), QPointF(36, 46));
            p.drawRect(QRectF(kWidth - 50, 8, 44, 40));
            for (int slot = 0; slot < 3; ++slot)
                p.drawLine(QPointF(kWidth - 44, 18 + 10 * slot), QPointF(kWidth - 12, 18 + 10 * slot));
            // A record on its way: out in the first half, the answer back in the second.
            const double half = kFrames / 2.0;
            const double share = f < half ? f / half : (f - half) / half;
            const double from = 58, to = kWidth - 70;
            const double x = f < half ? from + (to - from) * share : to - (to - from) * share;
            p.setPen(Qt::NoPen);
            p.setBrush(f < half ? pal.color(QPalette::Highlight) : pal.color(QPalette::Link));
            p.drawRoundedRect(QRectF(x, 20, 12, 14), 2, 2);
            m_frames.push_back(frame);
        }
        setProperty("open", true);
    }
    void Close() {
        m_frames.clear();
        setProperty("open", false);
    }
    std::vector<QPixmap> m_frames;
    int m_frame = 0;
    QTimer m_timer;
};

// The finish dialog: the step lines with their status indicators; Enter and Escape do
// nothing; Close shows after a failure.
class FinishDialog : public QDialog {
public:
    FinishDialog(const QuickSetupServices& services, QuickSetupFinishData& data, QWidget* parent)
        : QDialog(parent), m_logic(services, data) {
        setObjectName("quicksetup_finish");
        setWindowTitle(English("Finalizing Quick Setup"));
        setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint & ~Qt::WindowContextHelpButtonHint);
        auto* layout = new QVBoxLayout(this);
        // Plays from the dialog's opening until the sequence has ended.
        m_animation = new ConfigurationAnimation(this);
        layout->addWidget(m_animation, 0, Qt::AlignHCenter);
        m_animation->Play();
        // The lines top to bottom in the order the steps run.
        struct StepLine {
            int controlId;
            const char* english;
            size_t light;
        };
        const StepLine lines[] = {
            {1325, "Set Date/Time", finish_light::kDateTime},
            {1324, "Send PBX Parameters", finish_light::kPbxEnvironment},
            {1326, "Encoding Mailbox Parameters", finish_light::kEncodeMailboxes},
            {1327, "Send Mailbox Parameters", finish_light::kSendMailboxes},
            {1328, "Send Class Of Service", finish_light::kClassOfService},
            {1340, "Send PORT/TRUNK Settings", finish_light::kPortTrunk},
            {1341, "Send System Security", finish_light::kSecurity},
            {1343, "Send Custom Service Parameters", finish_light::kCustomServices},
            {1434, "Send data for Initializing System", 18},
            {1329, "Deleting Mailboxes", finish_light::kDeleteMailboxes},
            {1342, "Switch all lines to online", finish_light::kOnLine},
        };
        for (const StepLine& line : lines) {
            auto* step = new ::controls::StatusIndicator(English(line.english), this);
            step->setObjectName(QString("step%1").arg(m_lines.size()));
            ::text::SetControlId(step, line.controlId);
            layout->addWidget(step);
            m_lines.push_back({line.light, step, QString()});
        }
        m_close = new QPushButton(English("Close"), this);
        m_close->setObjectName("close");
        ::text::SetControlId(m_close, 1124);
        m_close->setVisible(false);
        // Only a click closes: no key reaches the button or the dialog.
        m_close->setAutoDefault(false);
        // Every key pressed in the dialog's window goes to the application's
        // filter first, whichever widget has the focus; the worker's failure
        // box is a window of its own and keeps its keys.
        qApp->installEventFilter(this);
        layout->addWidget(m_close, 0, Qt::AlignRight);
        connect(m_close, &QPushButton::clicked, this, [this] { done(m_logic.Result()); });
        ::text::TranslateDialog(this, "DIALOGS.IDD_QUICK_SETUP_FINISH");
        // A skipped step's line adds a word to the step's text as translated.
        for (Line& line : m_lines) line.caption = line.step->text();
        m_target = std::make_unique<QtMessageTarget>([this](uint32_t msg, uintptr_t w, intptr_t l) -> intptr_t {
            if (msg == qsetup::kJobProgress) m_logic.OnProgress(w, l);
            if (msg != qsetup::kJobEnded) return 0;
            m_logic.OnResult(w);
            m_animation->Stop();
            Refresh();
            if (!m_logic.Failed())
                done(m_logic.Result());
            else
                ShowClose();
            return 0;
        });
        m_logic.SetWindow(m_target.get());
        m_timer.setInterval(250);
        connect(&m_timer, &QTimer::timeout, this, [this] { Refresh(); });
        // The dialog is on screen before anything is sent.
        QTimer::singleShot(50, this, [this] {
            m_timer.start();
            m_logic.Start();
            if (m_logic.Ended() && m_logic.Failed()) {
                m_animation->Stop();
                ShowClose();
            }
        });
    }
    ~FinishDialog() override {
        qApp->removeEventFilter(this);
        m_target->close();
    }

protected:
    void keyPressEvent(QKeyEvent*) override {}
    // Swallows every key press in the dialog's window: Enter, Escape, Space
    // and Tab do nothing, and an accepted shortcut override keeps a shortcut
    // from firing instead.
    bool eventFilter(QObject* watched, QEvent* e) override {
        const QEvent::Type type = e->type();
        if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->window() == this) {
                e->accept();
                return true;
            }
        }
        return QDialog::eventFilter(watched, e);
    }
    void reject() override {
        if (m_logic.Ended()) done(m_logic.Result());
    }

private:
    // After a failure the Close button is the one thing left to do.
    void ShowClose() {
        m_close->setVisible(true);
        // The window grows by the button's row: the step lines keep their room.
        layout()->activate();
        resize(size().expandedTo(sizeHint()));
        m_close->setFocus();
    }
    void Refresh() {
        const std::vector<int> states = m_logic.Sender().Lights().All();
        const std::vector<size_t> skipped = m_logic.Sender().Skipped();
        for (Line& line : m_lines) {
            ShowStepState(line.step, states[line.index]);
            if (std::find(skipped.begin(), skipped.end(), line.index) != skipped.end())
                line.step->setText(line.caption + QString::fromStdString(T("IDNewMessageQuickSetupFinishDlg00")));
        }
    }
    struct Line {
        size_t index;
        ::controls::StatusIndicator* step;
        QString caption;
    };
    // The target outlives the logic, whose worker posts to it until it ends.
    std::unique_ptr<QtMessageTarget> m_target;
    CQuickSetupFinishDlgLogic m_logic;
    std::vector<Line> m_lines;
    QPushButton* m_close = nullptr;
    ConfigurationAnimation* m_animation = nullptr;
    QTimer m_timer;
};

}  // namespace

QuickSetupWindow::QuickSetupWindow(CRaduradDoc& doc, MessageBoxService* boxes, QWidget* parent, ViewWidget* view)
    : m_view(view) {
    m_writer = std::make_unique<CTransportQuickSetupWriter>(doc.Services().transport);
    m_services.doc = &doc;
    m_services.writer = m_writer.get();
    m_services.messageBox = boxes;
    m_services.runFinishDialog = [this](QuickSetupFinishData& data) { return RunFinishDialog(data); };
    m_wizard = std::make_unique<QuickSetupWizard>(m_services);
    m_dialog = std::make_unique<WizardDialog>(m_wizard->Sheet(), parent);
    // A fixed-size sheet: no sizing, no minimise or maximise button.
    m_dialog->SetFixedSize(true);
    m_target = std::make_unique<QtMessageTarget>([this](uint32_t msg, uintptr_t w, intptr_t l) -> intptr_t {
        if (msg == qsetup::kJobEnded) {
            m_wizard->AutoConfiguration().OnJobEnded(w);
            m_dialog->Reload();
        } else if (msg == qsetup::kJobProgress) {
            m_wizard->AutoConfiguration().OnRecordProgress(static_cast<uint32_t>(w), static_cast<uint32_t>(l));
        }
        return 0;
    });
    m_wizard->AutoConfiguration().SetWindow(m_target.get());
    AddSecurityPage();
    AddEnvironmentPage();
    AddAutoConfigurationPage();
    AddMailboxPage();
    AddPortTrunkPage();
    AddFinishPage();
    AddExtensionsPage();
    m_dialog->resize(900, 600);
}

QuickSetupWindow::~QuickSetupWindow() {
    m_target->close();
    m_wizard->AutoConfiguration().changed = nullptr;
    m_wizard->Environment().closeEditor = nullptr;
    m_dialog.reset();
    // The pages go before the target: a job still running ends and posts
    // into the closed target, never into a freed one.
    m_wizard.reset();
}

int QuickSetupWindow::Run() {
    // Escape or the close box with edits made asks first: a Next has taken a
    // page's values, or a value changed on a page shown (counted once the
    // first page has shown its values).
    auto edited = std::make_shared<bool>(false);
    QTimer::singleShot(0, m_dialog.get(), [this, edited] {
        for (int i = 0; QWidget* page = m_dialog->PageWidget(i); ++i)
            for (QAbstractItemModel* model : page->findChildren<QAbstractItemModel*>())
                QObject::connect(model, &QAbstractItemModel::dataChanged, m_dialog.get(), [edited] { *edited = true; });
    });
    m_dialog->SetCancelCheck([this, edited] {
        if (m_finishRunning) {
            m_closeAfterFinish = true;
            return false;
        }
        if (m_closeWithoutAsking || (!*edited && !m_dialog->WentForward())) return true;
        return !m_services.messageBox ||
               m_services.messageBox->Show(T("IDMsgQuickSetupCancelEdits"), mb::kYesNo | mb::kIconQuestion |
                                                                                mb::kDefButton2) == mb::kIdYes;
    });
    const int result = m_dialog->Run();
    m_wizard->Ended(result);
    return result;
}

int QuickSetupWindow::RunFinishDialog(QuickSetupFinishData& data) {
    int result = 0;
    {
        FinishDialog dialog(m_services, data, m_dialog.get());
        m_finishRunning = true;
        result = dialog.exec();
        m_finishRunning = false;
    }
    if (m_closeAfterFinish) {
        m_closeAfterFinish = false;
        QTimer::singleShot(0, m_dialog.get(), [this] {
            m_closeWithoutAsking = true;
            static_cast<QDialog*>(m_dialog.get())->reject();
            m_closeWithoutAsking = false;
        });
    }
    return result;
}

void QuickSetupWindow::AddEnvironmentPage() {
    auto* w = new QWidget();
    auto* layout = new QVBoxLayout(w);
    auto* title = new radurad::controls::CTitleCtrl(w);
    title->SetCaption(English("Check how the unit works with the PBX: its type, the integration and the sequences the unit dials."));
    ::text::SetControlId(title, 1071);
    title->SetWordWrap(true);
    layout->addWidget(title);
    // The parameters tree control over the PBX environment, as on the system
    // parameters page: each value has its node's editor and passes the node's
    // limits and the validator before it is taken.
    auto* tree = new ::controls::CParametersTreeCtrl(w);
    tree->setObjectName("environment");
    ::text::TranslateDialog(w, "DIALOGS.IDD_QUICK_SETUP_WIZARD2");
    auto* model = new ::controls::CParametersTreeModel(tree);
    tree->setModel(model);
    layout->addWidget(tree);
    CWizPBXEnvironementPage& page = m_wizard->Environment();
    // The shown copy of the environment subtree (the model shows its own items).
    auto shown = std::make_shared<CParametersTree>();
    model->SetNotifyHandler([](::controls::CParametersCtrlNotify& n) -> ::controls::NotifyAnswer {
        if (n.kind != ::controls::kNotifyValidate) return std::nullopt;
        if (schema::ValidateResult r = GetValidateParams().Validate(n.node, n.text, schema::VALIDATE_SYSTEM))
            return r->text;
        return std::nullopt;
    });
    page.closeEditor = [tree] { return tree->EndEdit(true); };
    auto load = [&page, tree, shown] {
        shown->DeleteAllItems();
        if (CParametersTree* source = page.Tree()) source->ExtractSubtree(CWizPBXEnvironementPage::kEnvironmentPath, *shown);
        tree->SetParametersTree(shown.get());
        tree->expandAll();
    };
    // A value taken by the control goes to the page, which makes a new PBX's
    // defaults follow; the control then shows the page's values again.
    QObject::connect(model, &QAbstractItemModel::dataChanged, w, [&page, model, load](const QModelIndex& from) {
        const QModelIndex item = from.siblingAtColumn(0);
        CParametersNode* node = model->GetItemNode(item);
        CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
        if (!d) return;
        // The node's path below the environment node (the shown root).
        std::string path;
        for (QModelIndex at = item; at.isValid() && model->parent(at).isValid(); at = model->parent(at)) {
            CParametersNode* n = model->GetItemNode(at);
            if (!n) return;
            path = path.empty() ? std::string(n->ML_GetTextID().c_str()) : n->ML_GetTextID().c_str() + ("|" + path);
        }
        if (path.empty()) return;
        page.SetValue(path, d->GetValueAsString().str());
        QTimer::singleShot(0, model, [load] { load(); });
    });
    m_dialog->AddPageWidget(w, {}, load);
}

void QuickSetupWindow::AddAutoConfigurationPage() {
    auto* w = new QWidget();
    auto* layout = new QVBoxLayout(w);
    auto* title = new radurad::controls::CTitleCtrl(w);
    title->SetCaption(English("The unit reads the extensions of the PBX. This can take several minutes."));
    ::text::SetControlId(title, 1071);
    title->SetWordWrap(true);
    layout->addWidget(title);
    const char* english[] = {"Send the PBX environment to the unit", "Receive the list of extensions and names",
                             "Check the list", "Receive the VPS port information", "Check the VPS port information"};
    std::vector<::controls::StatusIndicator*> lights;
    for (const char* text : english) {
        auto* light = new ::controls::StatusIndicator(English(text), w);
        light->setObjectName(QString("light%1").arg(lights.size()));
        ::text::SetControlId(light, 1324 + static_cast<int>(lights.size()));
        layout->addWidget(light);
        lights.push_back(light);
    }
    // The unit's transfer progress (operation state 6).
    auto* progressText = new QLabel(w);
    progressText->setObjectName("progressText");
    auto* progressBar = new QProgressBar(w);
    progressBar->setObjectName("progressBar");
    progressBar->setRange(0, 100);
    progressText->setVisible(false);
    progressBar->setVisible(false);
    layout->addWidget(progressText);
    layout->addWidget(progressBar);
    // Plays while the job runs; stopped when it has ended.
    auto* animation = new ConfigurationAnimation(w);
    layout->addWidget(animation, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    ::text::TranslateDialog(w, "DIALOGS.IDD_QUICK_SETUP_WIZARD20");
    CWizAutoConfigurationPage& page = m_wizard->AutoConfiguration();
    auto* timer = new QTimer(w);
    timer->setInterval(250);
    auto refresh = [&page, lights, progressText, progressBar, animation] {
        if (page.Running())
            animation->Play();
        else
            animation->Stop();
        const std::vector<int> states = page.Job().Lights().All();
        for (size_t i = 0; i < lights.size() && i < states.size(); ++i) ShowStepState(lights[i], states[i]);
        const bool shown = page.Running() && !page.ProgressText().empty();
        progressText->setText(QString::fromStdString(page.ProgressText()));
        progressBar->setValue(static_cast<int>(page.Progress().GetPercent()));
        progressText->setVisible(shown);
        progressBar->setVisible(shown);
    };
    QObject::connect(timer, &QTimer::timeout, w, [&page, refresh, timer] {
        refresh();
        if (!page.Running()) timer->stop();
    });
    page.changed = [timer, refresh] {
        refresh();
        timer->start();
    };
    m_dialog->AddPageWidget(w, {}, refresh);
}

QWidget* QuickSetupWindow::EmbeddedPageWidget(int32_t pageId, const char* name, bool wizardMode, ITabPage*& page) {
    auto* w = new QWidget();
    w->setObjectName(name);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    page = nullptr;
    if (!m_view) return w;
    const TabPageMaker maker = wizardMode ? FindWizardTabPageMaker(pageId) : FindTabPageMaker(pageId);
    if (!maker) return w;
    // The page widget belongs to the wizard page's widget from here on.
    std::unique_ptr<ITabPage> made = maker(*m_view, pageId, QString(), w);
    if (auto* widget = dynamic_cast<QWidget*>(made.get())) {
        page = made.release();
        layout->addWidget(widget);
        widget->setVisible(true);
    }
    return w;
}

void QuickSetupWindow::AddSecurityPage() {
    ITabPage* page = nullptr;
    QWidget* w = EmbeddedPageWidget(7, "security", false, page);
    ::text::TranslateDialog(w, "DIALOGS.IDD_QUICK_SETUP_WIZARD1");
    m_wizard->Security().SetEmbeddedPage(page);
    m_dialog->AddPageWidget(w);
}

void QuickSetupWindow::AddMailboxPage() {
    ITabPage* page = nullptr;
    QWidget* w = EmbeddedPageWidget(0, "mailboxes", true, page);
    ::text::TranslateDialog(w, "DIALOGS.IDD_QUICK_SETUP_WIZARD3");
    m_wizard->Mailboxes().SetEmbeddedPage(page);
    m_dialog->AddPageWidget(w);
}

void QuickSetupWindow::AddPortTrunkPage() {
    ITabPage* page = nullptr;
    QWidget* w = EmbeddedPageWidget(2, "porttrunk", true, page);
    ::text::TranslateDialog(w, "DIALOGS.IDD_QUICK_SETUP_WIZARD5");
    m_wizard->PortTrunk().SetEmbeddedPage(page);
    m_dialog->AddPageWidget(w);
}

void QuickSetupWindow::AddFinishPage() {
    auto* w = new QWidget();
    auto* layout = new QVBoxLayout(w);
    auto* title = new radurad::controls::CTitleCtrl(w);
    title->SetCaption(English("Check the unit's date and time, then press Finish to send the quick setup to the unit."));
    ::text::SetControlId(title, 1071);
    title->SetWordWrap(true);
    layout->addWidget(title);
    auto* form = new QFormLayout();
    // The date and the time are as wide as what they show, not the page.
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    auto* date = new QDateEdit(w);
    date->setObjectName("date");
    date->setDisplayFormat("dd/MM/yyyy");
    date->setDateRange(QDate(2000, 1, 1), QDate(2036, 12, 31));
    auto* time = new QTimeEdit(w);
    time->setObjectName("time");
    time->setDisplayFormat("HH:mm");
    auto* dateLabel = new QLabel(English("Date:"), w);
    auto* timeLabel = new QLabel(English("Time:"), w);
    ::text::SetControlId(dateLabel, 5023);
    ::text::SetControlId(timeLabel, 5024);
    form->addRow(dateLabel, date);
    form->addRow(timeLabel, time);
    layout->addLayout(form);
    layout->addStretch(1);
    ::text::TranslateDialog(w, "DIALOGS.IDD_QUICK_SETUP_WIZARD6");
    CWizFinishPage& page = m_wizard->Finish();
    auto changed = [&page, date, time] {
        page.SetDateTime({date->date().year(), date->date().month(), date->date().day(), time->time().hour(),
                          time->time().minute()});
    };
    auto load = [&page, date, time] {
        const QSignalBlocker b1(date), b2(time);
        const auto& v = page.Shown();
        date->setDate(QDate(v.year, v.month, v.day));
        time->setTime(QTime(v.hour, v.minute));
        date->setEnabled(page.PickersEnabled());
        time->setEnabled(page.PickersEnabled());
    };
    QObject::connect(date, &QDateEdit::dateChanged, w, changed);
    QObject::connect(time, &QTimeEdit::timeChanged, w, changed);
    m_dialog->AddPageWidget(w, {}, load);
}

void QuickSetupWindow::AddExtensionsPage() {
    auto* w = new QWidget();
    w->setObjectName("extensions");
    auto* layout = new QVBoxLayout(w);
    auto* title = new radurad::controls::CTitleCtrl(w);
    title->SetCaption(English("Check the extensions that get a mailbox. Locked rows cannot be changed."));
    ::text::SetControlId(title, 1071);
    title->SetWordWrap(true);
    layout->addWidget(title);
    auto* list = new ::controls::CCheckListCtrl(w);
    list->setObjectName("extensionList");
    const int widths[] = {60, 110, 110, 150, 150};
    int column = 0;
    for (const char* key : {"IDWizSelectExtensionsPage.Make", "IDWizSelectExtensionsPage.ExtensionNo",
                            "IDWizSelectExtensionsPage.MailboxNo", "IDWizSelectExtensionsPage.FirstName",
                            "IDWizSelectExtensionsPage.LastName"})
        list->AddColumn(T(key), widths[column++]);
    layout->addWidget(list, 1);
    auto* buttons = new QHBoxLayout();
    auto* selectAll = new QPushButton(English("Select all"), w);
    selectAll->setObjectName("selectAll");
    ::text::SetControlId(selectAll, 1124);
    auto* clearAll = new QPushButton(English("Clear all"), w);
    clearAll->setObjectName("clearAll");
    ::text::SetControlId(clearAll, 1204);
    buttons->addWidget(selectAll);
    buttons->addWidget(clearAll);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    ::text::TranslateDialog(w, "DIALOGS.IDD_QUICK_SETUP_WIZARD21");

    CWizSelectExtensionsPage& page = m_wizard->Extensions();
    // The rows in the page's display order (by extension); a locked row's
    // check box is fixed; a row a refused Next marked shows red. A row's id
    // is its place in that order (it stays with the row when the list is sorted).
    auto shown = std::make_shared<std::vector<int>>();
    auto load = [&page, list, shown] {
        const QSignalBlocker block(list);
        ::controls::CCheckListModel& model = *list->CheckModel();
        model.DeleteAllItems();
        const std::vector<ExtensionRow>& rows = page.Rows();
        *shown = page.DisplayOrder();
        for (int index : *shown) {
            const ExtensionRow& row = rows[static_cast<size_t>(index)];
            const int at = list->InsertRow({QString(), QString::fromStdString(row.extension),
                                            QString::fromStdString(row.mailboxNumber),
                                            QString::fromStdString(row.firstName),
                                            QString::fromStdString(row.lastName)});
            const bool checked = page.Checked(index);
            list->SetCheck(at, page.Locked(index) ? (checked ? ::controls::kFixedChecked : ::controls::kFixedUnchecked)
                                                  : (checked ? ::controls::kChecked : ::controls::kUnchecked));
            list->SetRowColor(at, page.Marked().count(index) ? kConflictColour : 0, true);
        }
        for (int at = 0; at < list->RowCount(); ++at)
            if (list->GetRowColor(at) != 0) {
                list->scrollTo(model.index(at, 0));
                break;
            }
    };
    // The user's change goes to the page; one the page refuses is put back.
    QObject::connect(list, &::controls::CCheckListCtrl::checkChanged, w, [&page, list, shown](int at) {
        const int id = list->CheckModel()->GetItemId(at);
        if (id < 0 || id >= static_cast<int>(shown->size())) return;
        const int index = (*shown)[static_cast<size_t>(id)];
        const bool checked = list->GetCheck(at) == ::controls::kChecked;
        if (!page.SetChecked(index, checked))
            list->SetCheck(at, page.Checked(index) ? ::controls::kChecked : ::controls::kUnchecked);
    });
    QObject::connect(selectAll, &QPushButton::clicked, w, [&page, load] {
        page.SelectAll();
        load();
    });
    QObject::connect(clearAll, &QPushButton::clicked, w, [&page, load] {
        page.ClearAll();
        load();
    });
    m_dialog->AddPageWidget(w, {}, load);
}

}  // namespace radurad
