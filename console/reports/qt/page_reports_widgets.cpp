#include "console/reports/qt/page_reports_widgets.h"

#include "console/controls/qt/button_st.h"
#include "console/controls/qt/dialog_skin.h"
#include "console/shell/qt/sec_tab_ctrl.h"
#include "console/document/raduraddoc.h"
#include "console/reports/qt/criteria_dialog_widget.h"
#include "console/common/qt/dialog_helpers.h"
#include "console/reports/qt/mailserver_dialog.h"
#include "console/reports/qt/printer_browser.h"
#include "console/reports/qt/sched_dialog.h"
#include "console/controls/models/ml_file_dialog.h"
#include "console/common/messages.h"
#include "console/text/text_lookup.h"
#include "console/shell/qt/page_registry.h"
#include "console/shell/qt/view_widget.h"
#include "console/common/shell_text.h"
#include "console/text/qt/qt_translate.h"

#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace reports {

namespace {

QString PageQ(const std::string& s) {
    return QString::fromStdString(s);
}

constexpr const char* kReportSection = "DIALOGS.IDD_TAB_REPORTPAGE";
constexpr const char* kClearSection = "DIALOGS.IDD_TAB_REPORT_CLEAR";

// The page's own push buttons: a shaded face with a soft bump, a little
// lighter while the mouse is over it, built in the size the layout gives.
radurad::controls::CShadeButtonST* ShadedButton(const QString& caption, QWidget* parent) {
    auto* button = new radurad::controls::CShadeButtonST(caption, parent);
    button->OffsetColor(radurad::controls::kBkIn, 30);
    button->SetShadeFollowsSize(radurad::controls::kShadeSoftBump, 8, 10, 0, QColor(0, 0, 0));
    return button;
}

template <class W>
W* Named(W* widget, const char* kind, int id) {
    widget->setObjectName(QString("%1%2").arg(kind).arg(id));
    text::SetControlId(widget, id);
    return widget;
}

}  // namespace

// ---------------------------------------------------------------- Reports tab

ReportPageWidget::ReportPageWidget(std::unique_ptr<CTabReportPage> logic, QWidget* parent)
    : radurad::TabPageOf<CTabReportPage>(std::move(logic), parent) {
    setObjectName("IDD_TAB_REPORTPAGE");
    if (description()) description()->hide();
    auto* top = new QHBoxLayout();
    // The page draws its picture over this control's rectangle.
    m_pictureControl = Named(new QWidget(this), "picture", 1274);
    m_pictureControl->setFixedSize(40, 40);
    top->addWidget(m_pictureControl);
    m_kinds = Named(new QComboBox(this), "combo", 1088);
    m_kinds->setMinimumWidth(260);
    top->addWidget(m_kinds, 1);
    m_show = Named(ShadedButton(PageQ(radurad::TS(kReportSection, "1124")), this), "button", 1124);
    top->addWidget(m_show);
    body()->addLayout(top);
    // The criteria label is a bold static of the page.
    auto* label = Named(new QLabel(PageQ(radurad::TS(kReportSection, "1289")), this), "label", 1289);
    radurad::SetBoldStatics(this, {1289});
    body()->addWidget(label);
    m_area = Named(new QFrame(this), "frame", 1275);
    m_area->setFrameShape(QFrame::StyledPanel);
    auto* areaLayout = new QVBoxLayout(m_area);
    body()->addWidget(m_area, 1);

    CTabReportPage& page = this->logic();
    // The schedule area's choosers: the printer browser, the save-file
    // dialog of the export file and the mail server dialog over the page;
    // the scheduler command edits the tree in its dialog, opened without a
    // parent.
    ScheduleAreaChoosers choosers;
    choosers.choosePrinter = [this]() -> std::string {
        CBrowseForPrinter browser(this);
        browser.SetRoot("Printers");
        browser.SetFilter(&CTabReportPage::IsSelectablePrinter);
        browser.prompt = text::GetSectionText("REPORTS.Schedule", "IDSchedulePrinterMessage");
        if (browser.exec() != QDialog::Accepted) return {};
        return browser.GetSelectedName();
    };
    choosers.chooseExportFile = []() -> std::string {
        const std::string filter = text::GetSectionText("REPORTS.Schedule", "IDScheduleFileTypesFilter");
        ::text::CMLFileDialog dialog(false, "pdf", {}, ::text::ofn::kHideReadOnly | ::text::ofn::kOverwritePrompt,
                                     filter);
        if (dialog.DoModal() != radurad::mb::kIdOk) return {};
        return dialog.GetPathName();
    };
    choosers.emailServerSettings = [this]() {
        CEmailServerDlg dialog(this, this->logic().MessageBoxes());
        dialog.exec();
    };
    choosers.reportScheduler = [](CParametersTree& tree, const std::string& captionSuffix) {
        CReportSchedulerDlg dialog;
        dialog.EditedTree() = tree;
        dialog.captionSuffix = captionSuffix;
        if (dialog.exec() != QDialog::Accepted) return false;
        tree = dialog.EditedTree();
        return true;
    };
    page.SetScheduleAreaChoosers(std::move(choosers));
    page.OnInitDialog();
    for (int i = 0; i < page.KindCount(); ++i) {
        const ReportKindItem& item = page.KindItem(i);
        m_kinds->addItem(PageQ(item.name));
        CriteriaDialogWidget* widget = nullptr;
        if (CReportCriteriaDlg* dialog = item.Criteria()) {
            widget = new CriteriaDialogWidget(*dialog, m_area);
            areaLayout->addWidget(widget);
        }
        m_criteria.push_back(widget);
    }
    connect(m_kinds, &QComboBox::activated, this, [this](int index) { this->logic().SelectKind(index); });
    connect(m_show, &QPushButton::clicked, this, [this] {
        // The criteria typed last are in the logic already (written through).
        this->logic().OnShowReport();
    });
    page.onChanged = [this] { SyncFromLogic(); };
    SyncFromLogic();
    SetPictureShown(true);
}

void ReportPageWidget::SetPictureShown(bool shown) {
    m_showPicture = shown;
    if (!shown)
        m_picture.FreePicture();
    else if (m_picture.IsEmpty())
        m_picture.LoadFromResource(":/reports/report_picture.xpm");
    update();
}

void ReportPageWidget::paintEvent(QPaintEvent* event) {
    radurad::TabPageOf<CTabReportPage>::paintEvent(event);
    if (!m_showPicture) return;
    QPainter painter(this);
    const QRect control(m_pictureControl->mapTo(this, QPoint(0, 0)), m_pictureControl->size());
    // Drawn without error reports: a paint never opens a message box.
    m_picture.Show(&painter, control, false);
}

CriteriaDialogWidget* ReportPageWidget::criteriaWidget(int kind) const {
    return kind >= 0 && kind < static_cast<int>(m_criteria.size()) ? m_criteria[static_cast<size_t>(kind)] : nullptr;
}

CriteriaDialogWidget* ReportPageWidget::shownCriteria() const {
    for (CriteriaDialogWidget* w : m_criteria)
        if (w && !w->isHidden()) return w;
    return nullptr;
}

void ReportPageWidget::ShowLogicState() {
    SyncFromLogic();
}

void ReportPageWidget::SyncFromLogic() {
    const CTabReportPage& page = logic();
    {
        const QSignalBlocker block(m_kinds);
        m_kinds->setCurrentIndex(page.Selection());
    }
    m_show->setEnabled(page.ShowButtonEnabled());
    for (CriteriaDialogWidget* w : m_criteria)
        if (w) w->setVisible(w->dialog().IsVisible());
}

// ---------------------------------------------------------------- clear page

ReportClearPageWidget::ReportClearPageWidget(std::unique_ptr<CTabReportClearPage> logic, QWidget* parent)
    : radurad::TabPageOf<CTabReportClearPage>(std::move(logic), parent) {
    setObjectName("IDD_TAB_REPORT_CLEAR");
    if (description()) description()->hide();
    CTabReportClearPage& page = this->logic();
    page.OnInitDialog();

    auto* label = Named(new QLabel(PageQ(radurad::TS(kClearSection, "1390")), this), "label", 1390);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    body()->addWidget(label);
    m_reports = Named(new QComboBox(this), "combo", 1391);
    for (const std::string& entry : page.Entries()) m_reports->addItem(PageQ(entry));
    m_reports->setCurrentIndex(page.Selection());
    body()->addWidget(m_reports);
    m_text = Named(new QLabel(PageQ(page.Description()), this), "label", 1392);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setMinimumHeight(60);
    body()->addWidget(m_text);
    auto* note = Named(new QLabel(PageQ(radurad::TS(kClearSection, "1393")), this), "label", 1393);
    note->setWordWrap(true);
    body()->addWidget(note);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    m_clear = Named(ShadedButton(PageQ(radurad::TS(kClearSection, "1388")), this), "button", 1388);
    m_clear->setEnabled(page.ClearButtonEnabled());
    row->addWidget(m_clear);
    body()->addLayout(row);
    body()->addStretch(1);

    connect(m_reports, &QComboBox::activated, this, [this](int index) {
        this->logic().SetSelection(index);
        m_text->setText(PageQ(this->logic().Description()));
    });
    connect(m_clear, &QPushButton::clicked, this, [this] { this->logic().OnClearReportData(); });
}

// ---------------------------------------------------------------- parent page

CTabReportsParentPage::CTabReportsParentPage(radurad::CRaduradDoc* doc, radurad::MessageBoxService* boxes,
                                             QWidget* parent)
    : radurad::CTabPageDlg(parent) {
    setObjectName("IDD_TAB_PARENT_REPORTS");
    m_tabs = new radurad::controls::CSECTabCtrl(this);
    m_tabs->setObjectName("tab1001");
    body()->addWidget(m_tabs, 1);
    m_report = new ReportPageWidget(std::make_unique<CTabReportPage>(doc, boxes), m_tabs);
    m_clear = new ReportClearPageWidget(std::make_unique<CTabReportClearPage>(doc, boxes), m_tabs);
    m_tabs->AddPage(PageQ(radurad::T("IDTabReportsParentPage.ViewReport")), m_report);
    m_tabs->AddPage(PageQ(radurad::T("IDTabReportsParentPage.ReportDataClear")), m_clear);
    m_tabs->ActivateTab(0);
}

bool CTabReportsParentPage::ActivatePage() {
    return true;
}

bool CTabReportsParentPage::SavePageData() {
    return m_tabs->CanLeaveActivePage();
}

bool CTabReportsParentPage::ApplyPageData() {
    return m_tabs->ValidateAllPages();
}

void CTabReportsParentPage::OnPageNotify(radurad::ITabPage* sender, int32_t code, uint32_t data) {
    m_report->OnPageNotify(sender, code, data);
    m_clear->OnPageNotify(sender, code, data);
}

int32_t CTabReportsParentPage::ActiveSubTab() const {
    return m_tabs->GetActiveTab();
}

void CTabReportsParentPage::ActivateSubTab(int32_t index) {
    m_tabs->ActivateTab(index);
}

void RegisterReportPages() {
    CTabReportPage::SetWaitCursorHook([](bool on) {
        if (on)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    });
    radurad::RegisterTabPage(radurad::page::kReports,
                             [](radurad::ViewWidget& view, int32_t, const QString& caption,
                                QWidget* parent) -> std::unique_ptr<radurad::ITabPage> {
                                 auto* doc = dynamic_cast<radurad::CRaduradDoc*>(view.documentPtr().get());
                                 auto page = std::make_unique<CTabReportsParentPage>(doc, view.messages(), parent);
                                 page->SetDescription(caption);
                                 return page;
                             });
}

}  // namespace reports
