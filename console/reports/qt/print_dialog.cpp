/*
 * Shows the print dialog over a CReportPrintLogic, which holds the values and makes the decisions
 * while this class only moves them to and from the widgets. The constructor calls OnOpen(), fills
 * the widgets and connects them; FollowPrinter() and FollowRange() then keep the enabled state in
 * step with the choices. accept() hands the entries to OnOk() and closes only when no error text
 * comes back. The logic is held by reference and must outlive the dialog.
 */
#include "console/reports/qt/print_dialog.h"

#include "console/shell/qt/window_help.h"
#include "console/common/messages.h"
#include "console/shell/qt/qt_message_box.h"
#include "console/text/qt/qt_translate.h"
#include "console/text/text_lookup.h"

#include "console/common/shell_text.h"
#include "console/controls/models/ml_file_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace reports {

namespace {

// The control id is set along with the text; controls made without one, such as the PDF row, take
// their text directly from TS().
QLabel* Label(const char* text, int id, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    text::SetControlId(label, id);
    return label;
}

// The validator admits 0 and an empty field, so accept() must still test that a number is there,
// and the page limits are left to the logic's OnOk(). The "1" stands only until the constructor
// puts in the logic's values.
QLineEdit* PageEdit(int id, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setValidator(new QIntValidator(0, 0x7fffffff, edit));
    edit->setText("1");
    text::SetControlId(edit, id);
    return edit;
}

}  // namespace

// boxes may be null, in which case Message() shows its text over this dialog.
CReportPrintDlg::CReportPrintDlg(CReportPrintLogic& logic, QWidget* parent, radurad::MessageBoxService* boxes)
    : QDialog(parent), m_logic(logic), m_boxes(boxes) {
    setObjectName("IDD_REPORT_PRINT");
    // F1: the reports' topic, which tells how a report is printed.
    setProperty(radurad::kHelpTopicProperty, QStringLiteral("data/18.htm#pg50_200pg-te0054"));
    setWindowTitle("Print");
    auto* layout = new QVBoxLayout(this);

    auto* printerGrid = new QGridLayout;
    printerGrid->addWidget(Label("Printer:", print_ctl::kPrinterLabel, this), 0, 0);
    m_printerList = new QComboBox(this);
    m_printerList->setObjectName("printerList");
    m_printerList->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    printerGrid->addWidget(m_printerList, 0, 1, 1, 2);
    m_pdfLabel = new QLabel(QString::fromStdString(radurad::TS("DIALOGS.IDD_REPORT_PRINT", "IDC_STATIC_PRNT_PDF_FILE")),
                            this);
    m_pdfFile = new QLineEdit(this);
    m_pdfFile->setObjectName("pdfFile");
    m_pdfFile->setMinimumWidth(m_pdfFile->fontMetrics().averageCharWidth() * 40);
    m_pdfLabel->setBuddy(m_pdfFile);
    m_browse =
        new QPushButton(QString::fromStdString(radurad::TS("DIALOGS.IDD_REPORT_PRINT", "IDC_BUTTON_PRNT_BROWSE")), this);
    m_browse->setObjectName("pdfBrowse");
    printerGrid->addWidget(m_pdfLabel, 1, 0);
    printerGrid->addWidget(m_pdfFile, 1, 1);
    printerGrid->addWidget(m_browse, 1, 2);
    printerGrid->setColumnStretch(1, 1);
    layout->addLayout(printerGrid);
    m_reason = new QLabel(this);
    m_reason->setObjectName("printerReason");
    m_reason->setWordWrap(true);
    layout->addWidget(m_reason);

    auto* range = new QGroupBox("Print Range", this);
    text::SetControlId(range, print_ctl::kRangeGroup);
    auto* grid = new QGridLayout(range);
    m_all = new QRadioButton("All", range);
    text::SetControlId(m_all, print_ctl::kAll);
    m_pages = new QRadioButton("Pages", range);
    text::SetControlId(m_pages, print_ctl::kPages);
    m_fromLabel = Label("From:", print_ctl::kFromLabel, range);
    m_first = PageEdit(print_ctl::kFirstPage, range);
    m_toLabel = Label("To:", print_ctl::kToLabel, range);
    m_last = PageEdit(print_ctl::kLastPage, range);
    grid->addWidget(m_all, 0, 0, 1, 5);
    grid->addWidget(m_pages, 1, 0);
    grid->addWidget(m_fromLabel, 1, 1);
    grid->addWidget(m_first, 1, 2);
    grid->addWidget(m_toLabel, 1, 3);
    grid->addWidget(m_last, 1, 4);
    layout->addWidget(range);

    auto* copiesRow = new QHBoxLayout;
    copiesRow->addWidget(Label("Copies:", print_ctl::kCopiesLabel, this));
    m_copies = new QSpinBox(this);
    // The box accepts 0 copies; accept() passes the number to OnOk() unchanged. A larger starting
    // value than kMaxCopies is cut to the maximum by the spin box.
    m_copies->setRange(0, kMaxCopies);
    m_copies->setAlignment(Qt::AlignRight);
    text::SetControlId(m_copies, print_ctl::kCopies);
    copiesRow->addWidget(m_copies);
    m_collate = new QCheckBox("Collate Copies", this);
    text::SetControlId(m_collate, print_ctl::kCollate);
    copiesRow->addWidget(m_collate);
    copiesRow->addStretch(1);
    layout->addLayout(copiesRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    text::SetControlId(m_ok, radurad::mb::kIdOk);
    text::SetControlId(buttons->button(QDialogButtonBox::Cancel), radurad::mb::kIdCancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CReportPrintDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CReportPrintDlg::reject);
    layout->addWidget(buttons);

    // Opening: the values, the translation, "All", the default printer.
    const std::optional<std::string> printerLine = m_logic.OnOpen();
    // The values are read after OnOpen(), so that anything it sets in the logic appears in the
    // fields.
    m_first->setText(QString::number(m_logic.firstPage));
    m_last->setText(QString::number(m_logic.lastPage));
    m_copies->setValue(m_logic.copies);
    m_collate->setChecked(m_logic.collate);
    text::TranslateDialogResource(this, "IDD_REPORT_PRINT");
    // Checked before the signals are connected, so the first FollowRange() is the direct call
    // below. Later a switch between the two buttons runs it twice, which does no harm because it
    // only reads the present choice.
    m_all->setChecked(true);
    connect(m_all, &QRadioButton::toggled, this, [this] { FollowRange(); });
    connect(m_pages, &QRadioButton::toggled, this, [this] { FollowRange(); });
    FollowRange();
    (void)printerLine;
    // Filling comes before the connection: the first addItem() makes entry 0 current, and the
    // signal would pass that to ChoosePrinter() before printerChoice is read.
    for (const std::string& entry : m_logic.PrinterEntries()) m_printerList->addItem(QString::fromStdString(entry));
    // A negative choice means that no printer is set and selects the PDF entry, while a choice of
    // 2 selects the third entry.
    m_printerList->setCurrentIndex(m_logic.printerChoice < 0 ? m_logic.PdfEntry() : m_logic.printerChoice);
    m_pdfFile->setText(QString::fromStdString(m_logic.pdfFile));
    connect(m_printerList, &QComboBox::currentIndexChanged, this, [this](int entry) {
        m_logic.ChoosePrinter(entry);
        FollowPrinter();
    });
    // Each change of the path is stored first and then judged again, so the reason text and the OK
    // button follow the typing.
    connect(m_pdfFile, &QLineEdit::textChanged, this, [this](const QString& path) {
        m_logic.pdfFile = path.toStdString();
        FollowPrinter();
    });
    connect(m_browse, &QPushButton::clicked, this, [this] { BrowsePdf(); });
    FollowPrinter();
}

// Brings the dialog in line with the selected printer. ChoosePrinter() goes first, so that
// ToPdf(), Unusable() and Note() answer for the present entry; this also serves the first call,
// made before any signal has come.
void CReportPrintDlg::FollowPrinter() {
    m_logic.ChoosePrinter(m_printerList->currentIndex());
    const bool pdf = m_logic.ToPdf();
    for (QWidget* w : {static_cast<QWidget*>(m_pdfLabel), static_cast<QWidget*>(m_pdfFile),
                       static_cast<QWidget*>(m_browse)})
        w->setEnabled(pdf);
    const std::optional<std::string> reason = m_logic.Unusable();
    std::string shown = m_logic.Note();
    // Note and reason share one label: with both present the reason goes on a second line, with
    // one there is no empty line, and with neither the label is hidden.
    if (reason) shown += (shown.empty() ? "" : "\n") + *reason;
    m_reason->setText(QString::fromStdString(shown));
    m_reason->setVisible(!shown.empty());
    // OK is available only while the logic gives no reason against the choice.
    if (m_ok) m_ok->setEnabled(!reason);
}

// A cancelled dialog or an empty path leaves the present file name as it was.
void CReportPrintDlg::BrowsePdf() {
    // The translated save dialog; it asks before an existing file is replaced.
    text::CMLFileDialog dialog(false, "pdf", m_pdfFile->text().toStdString(),
                               text::ofn::kHideReadOnly | text::ofn::kOverwritePrompt,
                               text::GetSectionText("REPORTS.Print", "IDPrintPdfFilter"));
    if (dialog.DoModal() != radurad::mb::kIdOk) return;
    const QString path = QString::fromStdString(dialog.GetPathName());
    if (path.isEmpty()) return;
    // Adds the extension unless it is there in any case: "report" becomes "report.pdf",
    // "report.PDF" stays. Setting the text fires textChanged, which stores the path in the logic.
    m_pdfFile->setText(path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? path : path + ".pdf");
}

// The logic decides from the chosen range whether the page fields are open; the labels are
// switched along with the fields.
void CReportPrintDlg::FollowRange() {
    const bool on = m_logic.PageFieldsEnabled(m_pages->isChecked() ? print_ctl::kPages : print_ctl::kAll);
    for (QWidget* w : {static_cast<QWidget*>(m_first), static_cast<QWidget*>(m_last),
                       static_cast<QWidget*>(m_fromLabel), static_cast<QWidget*>(m_toLabel)}) {
        w->setEnabled(on);
    }
}

void CReportPrintDlg::Message(const std::string& text) {
    if (m_boxes) {
        m_boxes->Show(text, radurad::mb::kOk);
    } else {
        radurad::QtMessageBoxService(this).Show(text, radurad::mb::kOk);
    }
}

// Overrides the OK action: each failed check shows its message and returns without calling the
// base class, so the dialog stays open with the entries kept.
void CReportPrintDlg::accept() {
    bool firstOk = false;
    bool lastOk = false;
    const int first = m_first->text().toInt(&firstOk);
    const int last = m_last->text().toInt(&lastOk);
    // toInt() fails on an empty field. The focus goes to the first field that failed: to "To" only
    // when "From" is a number, otherwise to "From".
    if (!firstOk || !lastOk) {
        Message(text::GetSectionText("REPORTS.Print", "IDPrintEnterNumber"));
        (firstOk ? m_last : m_first)->setFocus();
        return;
    }
    const int selected = m_all->isChecked() ? print_ctl::kAll : m_pages->isChecked() ? print_ctl::kPages : 0;
    // OnOk() receives the raw entries and returns an error text, or nothing when it accepts them.
    // Only then does the dialog end as Accepted, which the preview's RunPrintDialog() reports as
    // true.
    if (std::optional<std::string> error =
            m_logic.OnOk(first, last, m_copies->value(), m_collate->isChecked(), selected)) {
        Message(*error);
        return;
    }
    QDialog::accept();
}

}  // namespace reports
