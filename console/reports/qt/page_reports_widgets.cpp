/*
 * Builds the Reports tab: a parent page with two sub tabs, one to show reports and one to clear
 * report data. Each sub page is a widget over a logic object that holds the state; input goes into
 * the logic, and the Sync methods of the report page copy its state back to the controls. The
 * report page also carries a hidden schedule area, whose buttons run a command and then refresh
 * the area. m_syncingSchedule keeps the two directions apart, so that filling a control is not
 * taken for input. RegisterReportPages makes the parent page known to the view.
 */
#include "console/reports/qt/page_reports_widgets.h"
#include "console/controls/qt/flat_header.h"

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

#include <map>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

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

// Gives a widget its object name, the kind followed by the id ("combo" and 1088 make "combo1088"),
// and its control id for the translation. The widget comes back in its own type, so creating and
// naming it fit in one expression.
template <class W>
W* Named(W* widget, const char* kind, int id) {
    widget->setObjectName(QString("%1%2").arg(kind).arg(id));
    text::SetControlId(widget, id);
    return widget;
}

// A time that cannot be split becomes an invalid QDateTime. QDateTimeEdit ignores such a value in
// setDateTime, so the picker goes on showing what it had.
QDateTime ToDateTime(const radurad::ScheduleTime& t) {
    radurad::DateParts p;
    if (!radurad::SplitScheduleTime(t, p)) return {};
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
}

// The way back from a picker: an invalid Qt time becomes a ScheduleTime marked kInvalid with the
// value 0.0. Any other is built from its parts down to the second, so milliseconds are dropped.
radurad::ScheduleTime FromDateTime(const QDateTime& t) {
    if (!t.isValid()) return {radurad::ScheduleTime::kInvalid, 0.0};
    return radurad::MakeScheduleTime(t.date().year(), t.date().month(), t.date().day(), t.time().hour(),
                                     t.time().minute(), t.time().second());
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
    m_show = Named(ShadedButton(QStringLiteral("Show Report"), this), "button", 1124);
    top->addWidget(m_show);
    body()->addLayout(top);
    // The criteria label is a bold static of the page.
    auto* label = Named(new QLabel(QStringLiteral("Report criteria"), this), "label", 1289);
    radurad::SetBoldStatics(this, {1289});
    body()->addWidget(label);
    m_area = Named(new QFrame(this), "frame", 1275);
    m_area->setFrameShape(QFrame::StyledPanel);
    auto* areaLayout = new QVBoxLayout(m_area);
    body()->addWidget(m_area, 1);

    // The constructor's parameter is also called logic; it hides the method of that name and is
    // empty since the move above. Hence this->logic() here and in the lambdas of this constructor.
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
        // Cancel gives back an empty name in place of a printer. The file chooser below does the
        // same with an empty path.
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
        // The tree goes into the dialog by assignment and comes back the same way on OK. On any
        // other end the function returns false before the caller's tree is assigned.
        dialog.EditedTree() = tree;
        dialog.captionSuffix = captionSuffix;
        if (dialog.exec() != QDialog::Accepted) return false;
        tree = dialog.EditedTree();
        return true;
    };
    // The choosers are in place before the page initialises, and the kinds are read from it
    // afterwards; keep this order.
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
        // Pushed even when it is null, because m_criteria runs parallel to the kinds:
        // criteriaWidget(2) must be the form of combo entry 2 even if kind 1 has no form.
        m_criteria.push_back(widget);
    }
    // activated is sent for a choice by the user, even of the entry already shown, and not for
    // setCurrentIndex. So SyncFromLogic, which sets the index, does not lead back into SelectKind.
    connect(m_kinds, &QComboBox::activated, this, [this](int index) { this->logic().SelectKind(index); });
    connect(m_show, &QPushButton::clicked, this, [this] {
        // The criteria typed last are in the logic already (written through).
        this->logic().OnShowReport();
    });
    // Set after OnInitDialog, so changes made there do not reach a widget that is still being
    // built. The SyncFromLogic call below catches up with them.
    page.onChanged = [this] { SyncFromLogic(); };
    BuildScheduleArea();
    setWindowTitle(QStringLiteral("View Report"));
    // Comes after BuildScheduleArea, so that the controls of the schedule area exist when the page
    // is translated.
    text::TranslateDialog(this, kReportSection);
    SyncFromLogic();
    SetPictureShown(true);
}

// The schedule area as the page's template holds it: every control hidden,
// those that take input disabled as well. Its values are the page's (the
// area's copy of the document's schedules and the stored options), and its
// controls send the page's commands.
void ReportPageWidget::BuildScheduleArea() {
    ScheduleWidgets& w = m_schedule;
    auto* grid = new QGridLayout();
    // Puts a control into the grid and records it in w.all, which scheduleControls() returns. The
    // explicit setVisible(false) matters: Qt shows a child together with its parent unless the
    // child was hidden explicitly.
    auto keep = [&](QWidget* widget, bool disabled, int row, int column, int columns = 1) {
        widget->setVisible(false);
        if (disabled) widget->setEnabled(false);
        grid->addWidget(widget, row, column, 1, columns);
        w.all.push_back(widget);
    };
    // The English texts; the page's section translates them.
    auto caption = [](int id) {
        // Built once and shared by all calls. at() throws for an id without an entry, so a control
        // that takes its text from caption() needs a line here.
        static const std::map<int, const char*> english = {
            {1299, "Scheduled reports"}, {1300, "When and where"}, {1297, "Add"},
            {1298, "Delete"},            {1328, "Apply Change"},   {1600, "Daily"},
            {1601, "Weekly"},            {1602, "Monthly"},        {1603, "Next day"},
            {1317, "Print on"},          {1318, "Export to file"}, {1335, "Send by e-mail to"},
            {1321, "Mail Server..."}};
        return QString::fromUtf8(english.at(id));
    };
    keep(Named(new QLabel(caption(1299), this), "label", 1299), false, 0, 0, 4);
    auto* line = Named(new QFrame(this), "line", 1287);
    line->setFrameShape(QFrame::HLine);
    keep(line, false, 1, 0, 4);
    w.list = Named(new QTreeWidget(this), "list", 1302);
    controls::UseFlatHeader(w.list);
    w.list->setRootIsDecorated(false);
    // Several rows can be selected at once; the delete and apply commands receive all of them as
    // row numbers.
    w.list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    w.list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The columns are report, info and destination. SyncScheduleArea fills the texts 0 to 2 in
    // this order, and column 0 also holds the check box.
    w.list->setHeaderLabels({PageQ(text::GetSectionText("REPORTS.Schedule", "IDScheduleListReport")),
                             PageQ(text::GetSectionText("REPORTS.Schedule", "IDScheduleListInfo")),
                             PageQ(text::GetSectionText("REPORTS.Schedule", "IDScheduleListDest"))});
    w.list->setColumnWidth(0, 150);
    w.list->setColumnWidth(1, 200);
    w.list->header()->setStretchLastSection(true);
    keep(w.list, false, 2, 0, 4);
    w.add = Named(new QPushButton(caption(1297), this), "button", 1297);
    w.remove = Named(new QPushButton(caption(1298), this), "button", 1298);
    w.apply = Named(new QPushButton(caption(1328), this), "button", 1328);
    keep(w.add, true, 3, 0);
    keep(w.remove, true, 3, 1);
    keep(w.apply, true, 3, 2);
    keep(Named(new QLabel(caption(1300), this), "label", 1300), false, 4, 0, 4);
    // The periods take the ids 1600 to 1603 and the grid rows 5 to 8. The index i is also the
    // value kept in periodChoice: 2 is id 1602, "Monthly", in row 7.
    for (int i = 0; i < 4; ++i) {
        w.periods[i] = Named(new QRadioButton(caption(1600 + i), this), "radio", 1600 + i);
        keep(w.periods[i], true, 5 + i, 0);
    }
    // The format decides whether the user edits a date or a time of day. The QDateTimeEdit holds
    // both parts all the same, and both go to the area on a change.
    auto picker = [&](int id, const char* format, int row, int column) {
        auto* edit = Named(new QDateTimeEdit(this), "picker", id);
        edit->setDisplayFormat(QString::fromLatin1(format));
        keep(edit, true, row, column);
        return edit;
    };
    w.dailyTime = picker(1308, "HH:mm", 5, 1);
    w.weeklyTime = picker(1309, "HH:mm", 6, 1);
    w.weekDay = Named(new QComboBox(this), "combo", 1311);
    keep(w.weekDay, true, 6, 2);
    w.monthlyDate = picker(1312, "dd/MM/yyyy", 7, 1);
    w.monthlyTime = picker(1310, "HH:mm", 7, 2);
    w.nextDayDate = picker(1313, "dd/MM/yyyy", 8, 1);
    w.nextDayTime = picker(1314, "HH:mm", 8, 2);
    w.print = Named(new QCheckBox(caption(1317), this), "check", 1317);
    w.printer = Named(new QComboBox(this), "combo", 1316);
    w.browsePrinter = Named(new QPushButton(QStringLiteral("..."), this), "button", 1315);
    keep(w.print, true, 9, 0);
    keep(w.printer, true, 9, 1, 2);
    keep(w.browsePrinter, true, 9, 3);
    w.exportFile = Named(new QCheckBox(caption(1318), this), "check", 1318);
    w.exportPath = Named(new QLineEdit(this), "edit", 1319);
    w.browseExport = Named(new QPushButton(QStringLiteral("..."), this), "button", 1320);
    keep(w.exportFile, true, 10, 0);
    keep(w.exportPath, true, 10, 1, 2);
    keep(w.browseExport, true, 10, 3);
    w.email = Named(new QCheckBox(caption(1335), this), "check", 1335);
    w.emailAddress = Named(new QLineEdit(this), "edit", 1336);
    w.mailServer = Named(new QPushButton(caption(1321), this), "button", 1321);
    keep(w.email, true, 11, 0);
    keep(w.emailAddress, true, 11, 1, 2);
    keep(w.mailServer, true, 11, 3);
    radurad::SetBoldStatics(this, {1299, 1300});
    body()->addLayout(grid);

    // What the controls hold goes into the area's values as they change.
    ScheduleAreaControls& area = logic().Area();
    // The handlers keep a reference to the logic's area, so that object must stay in place for as
    // long as these controls can signal.
    for (int i = 0; i < 4; ++i)
        connect(w.periods[i], &QRadioButton::toggled, this, [this, &area, i](bool on) {
            // Choosing one button switches the former one off, and that signals too. Only the
            // button that went on sets the choice.
            if (on && !m_syncingSchedule) area.periodChoice = i;
        });
    // Pairs a picker with the area member it feeds, so that one handler serves them all. The
    // capture field = field makes a copy, because a structured binding cannot be captured by its
    // plain name before C++20.
    const std::pair<QDateTimeEdit*, radurad::ScheduleTime ScheduleAreaControls::*> pickers[] = {
        {w.dailyTime, &ScheduleAreaControls::dailyTime},     {w.weeklyTime, &ScheduleAreaControls::weeklyTime},
        {w.monthlyDate, &ScheduleAreaControls::monthlyDate}, {w.monthlyTime, &ScheduleAreaControls::monthlyTime},
        {w.nextDayDate, &ScheduleAreaControls::nextDayDate}, {w.nextDayTime, &ScheduleAreaControls::nextDayTime}};
    for (const auto& [edit, field] : pickers)
        connect(edit, &QDateTimeEdit::dateTimeChanged, this, [this, &area, field = field](const QDateTime& t) {
            if (!m_syncingSchedule) area.*field = FromDateTime(t);
        });
    // The index counts in area.weekDays, since SyncScheduleArea adds the entries in that order.
    connect(w.weekDay, &QComboBox::currentIndexChanged, this, [this, &area](int index) {
        if (!m_syncingSchedule) area.weekDay = index;
    });
    connect(w.printer, &QComboBox::currentTextChanged, this, [this, &area](const QString& text) {
        if (!m_syncingSchedule) area.printer = text.toStdString();
    });
    connect(w.print, &QCheckBox::toggled, this, [this, &area](bool on) {
        if (!m_syncingSchedule) area.print = on;
    });
    connect(w.exportFile, &QCheckBox::toggled, this, [this, &area](bool on) {
        if (!m_syncingSchedule) area.exportFile = on;
    });
    connect(w.exportPath, &QLineEdit::textChanged, this, [this, &area](const QString& text) {
        if (!m_syncingSchedule) area.exportPath = text.toStdString();
    });
    connect(w.emailAddress, &QLineEdit::textChanged, this, [this, &area](const QString& text) {
        if (!m_syncingSchedule) area.emailAddress = text.toStdString();
    });
    // A row's check box is its schedule's enabled field.
    connect(w.list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // itemChanged is also sent when SyncScheduleArea sets texts and check marks, and for the
        // other columns. The two tests leave the user's change in column 0, and the item's place
        // in the list tells the logic which row it was.
        if (m_syncingSchedule || column != 0) return;
        this->logic().OnScheduleItemChanged(m_schedule.list->indexOfTopLevelItem(item),
                                            item->checkState(0) == Qt::Checked);
    });

    // The commands, each followed by what it changed.
    auto command = [this](QAbstractButton* button, std::function<void()> run) {
        // A command may change any value of the area, so the whole area is read back after it.
        // clicked is not sent by setChecked, so the refresh itself starts no command.
        connect(button, &QAbstractButton::clicked, this, [this, run = std::move(run)] {
            run();
            SyncScheduleArea();
        });
    };
    // This check box is a command, unlike the print and export ones, which just store their state.
    // The new state goes into the area first, because OnEmailReportCheck takes no argument. Should
    // the logic change it, the refresh that follows brings the box into line.
    command(w.email, [this] {
        logic().Area().email = m_schedule.email->isChecked();
        logic().OnEmailReportCheck();
    });
    command(w.add, [this] { logic().OnAddSchedule(); });
    // The selection is read from the list at the moment of the click, before the command and the
    // refresh change any rows.
    command(w.remove, [this] { logic().OnDeleteSchedule(SelectedScheduleRows(), ScheduleSelectionMark()); });
    command(w.apply, [this] { logic().OnApplyScheduleChange(SelectedScheduleRows(), ScheduleSelectionMark()); });
    command(w.browsePrinter, [this] { logic().OnBrowsePrinter(); });
    command(w.browseExport, [this] { logic().OnBrowseExportFile(); });
    command(w.mailServer, [this] { logic().OnEmailServerSettings(); });
    SyncScheduleArea();
}

std::vector<QWidget*> ReportPageWidget::scheduleControls() const {
    return m_schedule.all;
}

// Gives the selected row numbers in rising order, or an empty list without a selection. The order
// of selectedItems() is not relied on: items in rows 4, 1 and 2 come out as 1, 2, 4.
std::vector<int> ReportPageWidget::SelectedScheduleRows() const {
    std::vector<int> rows;
    for (QTreeWidgetItem* item : m_schedule.list->selectedItems())
        rows.push_back(m_schedule.list->indexOfTopLevelItem(item));
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The current row counts only while it is part of the selection. With Ctrl a row can be made
// current and yet be deselected; that gives -1, as does a list without a current row.
int ReportPageWidget::ScheduleSelectionMark() const {
    QTreeWidgetItem* current = m_schedule.list->currentItem();
    return current && current->isSelected() ? m_schedule.list->indexOfTopLevelItem(current) : -1;
}

void ReportPageWidget::SyncScheduleArea() {
    const ScheduleAreaControls& area = logic().Area();
    ScheduleWidgets& w = m_schedule;
    // Stays set for the whole fill. clear() on the combo boxes signals an index of -1 and an empty
    // text, and without the flag the handlers would write these into area.weekDay and area.printer
    // before they are read further down. A return added before the flag is lowered would make the
    // handlers ignore the user's input from then on.
    m_syncingSchedule = true;
    // The rows: the list keeps its selection where the rows stay.
    const int current = w.list->currentItem() ? w.list->indexOfTopLevelItem(w.list->currentItem()) : -1;
    while (w.list->topLevelItemCount() > static_cast<int>(area.rows.size())) delete w.list->takeTopLevelItem(0);
    // Item i shows area.rows[i]. Existing items are filled anew, and a missing one is appended by
    // the QTreeWidgetItem constructor, which adds the item to the list it is given. With 2 items
    // and 3 rows, items 0 and 1 are reused and one is made.
    for (size_t i = 0; i < area.rows.size(); ++i) {
        QTreeWidgetItem* item = static_cast<int>(i) < w.list->topLevelItemCount()
                                    ? w.list->topLevelItem(static_cast<int>(i))
                                    : new QTreeWidgetItem(w.list);
        const ScheduleAreaControls::Row& row = area.rows[i];
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setText(0, PageQ(row.report));
        item->setText(1, PageQ(row.description));
        item->setText(2, PageQ(row.destination));
        item->setCheckState(0, row.checked ? Qt::Checked : Qt::Unchecked);
    }
    if (current >= w.list->topLevelItemCount()) w.list->setCurrentItem(nullptr);
    for (int i = 0; i < 4; ++i) w.periods[i]->setChecked(area.periodChoice == i);
    if (area.periodChoice < 0) {
        // None checked: an exclusive group cannot uncheck its last button.
        for (QRadioButton* r : w.periods) {
            r->setAutoExclusive(false);
            r->setChecked(false);
            r->setAutoExclusive(true);
        }
    }
    w.dailyTime->setDateTime(ToDateTime(area.dailyTime));
    w.weeklyTime->setDateTime(ToDateTime(area.weeklyTime));
    w.monthlyDate->setDateTime(ToDateTime(area.monthlyDate));
    w.monthlyTime->setDateTime(ToDateTime(area.monthlyTime));
    w.nextDayDate->setDateTime(ToDateTime(area.nextDayDate));
    w.nextDayTime->setDateTime(ToDateTime(area.nextDayTime));
    // The entries are rebuilt first and the index is set afterwards, as an empty combo box has
    // nothing to select.
    w.weekDay->clear();
    for (const std::string& day : area.weekDays) w.weekDay->addItem(PageQ(day));
    w.weekDay->setCurrentIndex(area.weekDay);
    w.printer->clear();
    for (const std::string& printer : area.printers) w.printer->addItem(PageQ(printer));
    // A stored printer that is not among the known ones is added as the last entry and selected
    // through count() - 1. With three known printers it becomes the fourth entry, at index 3.
    const int printer = w.printer->findText(PageQ(area.printer));
    if (printer < 0 && !area.printer.empty()) w.printer->addItem(PageQ(area.printer));
    w.printer->setCurrentIndex(printer < 0 ? w.printer->count() - 1 : printer);
    w.print->setChecked(area.print);
    w.exportFile->setChecked(area.exportFile);
    w.email->setChecked(area.email);
    // setText moves the cursor to the end, so a field that already holds the value is left alone.
    if (w.exportPath->text().toStdString() != area.exportPath) w.exportPath->setText(PageQ(area.exportPath));
    if (w.emailAddress->text().toStdString() != area.emailAddress) w.emailAddress->setText(PageQ(area.emailAddress));
    m_syncingSchedule = false;
}

// The picture is loaded when it is first needed and freed when it is hidden. A repeated call with
// true finds it loaded and just asks for a repaint; after a load that left it empty, the next such
// call tries again.
void ReportPageWidget::SetPictureShown(bool shown) {
    m_showPicture = shown;
    if (!shown)
        m_picture.FreePicture();
    else if (m_picture.IsEmpty())
        m_picture.LoadFromResource(":/reports/report_picture.xpm");
    update();
}

void ReportPageWidget::paintEvent(QPaintEvent* event) {
    // The base class paints first, so that the picture ends up on top.
    radurad::TabPageOf<CTabReportPage>::paintEvent(event);
    if (!m_showPicture) return;
    QPainter painter(this);
    // The painter works in the page's coordinates, so the control's corner is mapped to the page,
    // wherever the layout has put it.
    const QRect control(m_pictureControl->mapTo(this, QPoint(0, 0)), m_pictureControl->size());
    // Drawn without error reports: a paint never opens a message box.
    m_picture.Show(&painter, control, false);
}

// Null for an index outside the list and also for a kind without a criteria form, so the caller
// has to test the result.
CriteriaDialogWidget* ReportPageWidget::criteriaWidget(int kind) const {
    return kind >= 0 && kind < static_cast<int>(m_criteria.size()) ? m_criteria[static_cast<size_t>(kind)] : nullptr;
}

// isHidden() tells whether the form itself was hidden. isVisible() would also be false while the
// whole page is off screen, for example on a tab that is not active, and no form would be found
// then.
CriteriaDialogWidget* ReportPageWidget::shownCriteria() const {
    for (CriteriaDialogWidget* w : m_criteria)
        if (w && !w->isHidden()) return w;
    return nullptr;
}

void ReportPageWidget::ShowLogicState() {
    SyncFromLogic();
}

// Covers the chosen kind, the state of the show button and which criteria form is visible. The
// schedule area is not refreshed here; SyncScheduleArea does that.
void ReportPageWidget::SyncFromLogic() {
    const CTabReportPage& page = logic();
    {
        // Keeps the index set from the logic from being signalled as a change; the block ends with
        // these braces.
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
    // Runs before the controls are built, because their entries, selection, text and button state
    // are read from the page below.
    page.OnInitDialog();

    auto* label = Named(new QLabel(QStringLiteral("Report"), this), "label", 1390);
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
    auto* note = Named(new QLabel(QStringLiteral("The data cannot be restored once the unit has deleted it."), this),
                       "label", 1393);
    note->setWordWrap(true);
    body()->addWidget(note);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    m_clear = Named(ShadedButton(QStringLiteral("Clear Report Data"), this), "button", 1388);
    m_clear->setEnabled(page.ClearButtonEnabled());
    row->addWidget(m_clear);
    body()->addLayout(row);
    body()->addStretch(1);
    setWindowTitle(QStringLiteral("Clear Report Data"));
    text::TranslateDialog(this, kClearSection);

    connect(m_reports, &QComboBox::activated, this, [this](int index) {
        // The logic takes the new selection first, so that the description read next is the one
        // for it.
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
    // Both sub pages work on the same document and message box service, and each receives its own
    // logic object through the unique_ptr.
    m_report = new ReportPageWidget(std::make_unique<CTabReportPage>(doc, boxes), m_tabs);
    m_clear = new ReportClearPageWidget(std::make_unique<CTabReportClearPage>(doc, boxes), m_tabs);
    m_tabs->AddPage(PageQ(radurad::T("IDTabReportsParentPage.ViewReport")), m_report);
    m_tabs->AddPage(PageQ(radurad::T("IDTabReportsParentPage.ReportDataClear")), m_clear);
    m_tabs->ActivateTab(0);
    setWindowTitle(QStringLiteral("Reports"));
    text::TranslateDialog(this, "DIALOGS.IDD_TAB_PARENT_REPORTS");
}

bool CTabReportsParentPage::ActivatePage() {
    return true;
}

// The answer concerns the active sub tab, while ApplyPageData below asks the tab control about all
// of them.
bool CTabReportsParentPage::SavePageData() {
    return m_tabs->CanLeaveActivePage();
}

bool CTabReportsParentPage::ApplyPageData() {
    return m_tabs->ValidateAllPages();
}

// The notification goes on unchanged to both sub pages, whichever tab is active.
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
    // Qt keeps override cursors on a stack: setOverrideCursor pushes one and restoreOverrideCursor
    // pops it. Each call with true therefore needs a matching one with false, or the wait cursor
    // stays.
    CTabReportPage::SetWaitCursorHook([](bool on) {
        if (on)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    });
    // The factory captures nothing. The document, the message boxes and the parent come from the
    // arguments of the call, so no pointer is held between calls.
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
