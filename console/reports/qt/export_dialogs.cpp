/*
 * Builds six small export dialogs in code instead of from resource templates. Each constructor
 * follows the same order: create the widgets with English captions, give them numeric control ids,
 * lay them out, pass the dialog to TranslateDialogResource under its resource name, and only then
 * load the current values. On OK an accept() override moves the widget contents back, and where a
 * value can be refused it hands the raw text to an Accept function and stays open when that
 * returns false. Cancel goes to QDialog::reject and copies nothing back. Values reach the widgets
 * once, at construction, so a field assigned later is not shown and is replaced on OK.
 */
#include "console/reports/qt/export_dialogs.h"

#include "console/text/qt/qt_translate.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace reports::exporting {

namespace {

// fromStdString reads the bytes as UTF-8 and S() writes UTF-8 back, so text outside ASCII survives
// the way through a dialog.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The parent owns the label. The id is set here, at creation, so it is in place before the
// constructor calls TranslateDialogResource.
QLabel* Label(QWidget* parent, const char* text, int id) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    text::SetControlId(label, id);
    return label;
}

// The edit has no validator: whatever is typed, even nothing, reaches accept(), and checking is
// left to the rules called there.
QLineEdit* Edit(QWidget* parent, int id) {
    auto* edit = new QLineEdit(parent);
    text::SetControlId(edit, id);
    return edit;
}

// OK (default) and Cancel, with their control ids.
QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(dialog);
    // A standard button brings its role with it, and the role is what makes the box emit
    // accepted() or rejected() below.
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    // Replaces the caption that Qt would choose for the platform, so the translation step starts
    // from a known English text.
    ok->setText(QStringLiteral("OK"));
    cancel->setText(QStringLiteral("Cancel"));
    text::SetControlId(ok, 1);
    text::SetControlId(cancel, 2);
    ok->setDefault(true);
    // accept() is virtual, so this connection to the base method still runs the override of the
    // dialog passed in. That is how one helper serves dialogs with different OK handling.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

std::string S(const QLineEdit* edit) {
    return edit->text().toStdString();
}

}  // namespace

// ---------------------------------------------------------------- export

CReportExportDlg::CReportExportDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Export"));
    m_formats = new QComboBox(this);
    m_destinations = new QComboBox(this);
    text::SetControlId(m_formats, 6002);
    text::SetControlId(m_destinations, 1171);
    auto* grid = new QGridLayout;
    grid->addWidget(Label(this, "Format:", 6034), 0, 0);
    grid->addWidget(m_formats, 0, 1);
    grid->addWidget(Label(this, "Destination:", 6035), 1, 0);
    grid->addWidget(m_destinations, 1, 1);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(OkCancel(this));
    setMinimumWidth(420);

    text::TranslateDialogResource(this, "IDD_REPORT_EXPORT");
    // Open() comes before anything is read from the logic: the lists and both selections below are
    // taken from it afterwards.
    m_logic.Open();
    // Each item carries the entry's code as its data, but the logic is told the index. The items
    // must therefore stay in the order the logic lists them.
    for (const ExportListEntry& e : m_logic.Destinations()) m_destinations->addItem(Q(e.text), e.code);
    for (const ExportListEntry& e : m_logic.Formats()) m_formats->addItem(Q(e.text), e.code);
    m_destinations->setCurrentIndex(m_logic.DestinationSelection());
    m_formats->setCurrentIndex(m_logic.FormatSelection());
    // Connected only after the lists are filled and the selections set. Adding the first item and
    // setCurrentIndex both emit currentIndexChanged, which would otherwise report the setup to the
    // logic as if it were a choice by the user.
    connect(m_formats, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_logic.SelectFormat(index);
        // Whether a destination can be chosen depends on the format, so this is asked after
        // SelectFormat has taken the new one.
        m_destinations->setEnabled(m_logic.DestinationEnabled());
    });
    connect(m_destinations, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_logic.SelectDestination(index); });
}

void CReportExportDlg::accept() {
    // Runs before the base accept() ends exec(), so the caller finds the choice settled as soon as
    // exec() returns.
    m_logic.Ok();
    QDialog::accept();
}

// ---------------------------------------------------------------- character-separated values

CCharSepValuesDlg::CCharSepValuesDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Character-Separated Values"));
    m_separator = Edit(this, 6019);
    m_delimiter = Edit(this, 6020);
    auto* grid = new QGridLayout;
    grid->addWidget(Label(this, "Separator:", 6032), 0, 0);
    grid->addWidget(m_separator, 0, 1);
    grid->addWidget(Label(this, "Delimiter:", 6033), 1, 0);
    grid->addWidget(m_delimiter, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(OkCancel(this));
    text::TranslateDialogResource(this, "IDD_REPORT_CHAR_SEP_VALUES");
    // The values go in after the translation step, which works on the captions alone at that
    // point.
    m_separator->setText(Q(m_fields.separator));
    m_delimiter->setText(Q(m_fields.delimiter));
}

// Both texts are taken exactly as typed, without trimming or checks. A blank or a tab is kept as a
// separator, and an empty edit gives an empty string.
void CCharSepValuesDlg::accept() {
    m_fields.separator = S(m_separator);
    m_fields.delimiter = S(m_delimiter);
    QDialog::accept();
}

// ---------------------------------------------------------------- page range

CExportOptionsDlg::CExportOptionsDlg(radurad::MessageBoxService* boxes, QWidget* parent)
    : QDialog(parent), m_boxes(boxes) {
    setWindowTitle(QStringLiteral("Export Options"));
    m_all = new QRadioButton(QStringLiteral("All"), this);
    m_range = new QRadioButton(QStringLiteral("Page Range:"), this);
    text::SetControlId(m_all, 6007);
    text::SetControlId(m_range, 1021);
    m_first = Edit(this, 6004);
    m_last = Edit(this, 6005);
    m_fromLabel = Label(this, "From:", 1034);
    m_toLabel = Label(this, "To:", 1035);
    auto* heading = new QHBoxLayout;
    heading->addWidget(Label(this, "Page Range", 6003));
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // The stretch of 1 lets the line fill the rest of the row beside the heading.
    heading->addWidget(line, 1);
    auto* grid = new QGridLayout;
    grid->addWidget(m_all, 0, 0, 1, 4);
    grid->addWidget(m_range, 1, 0);
    grid->addWidget(m_fromLabel, 1, 1);
    grid->addWidget(m_first, 1, 2);
    grid->addWidget(m_toLabel, 1, 3);
    grid->addWidget(m_last, 1, 4);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(heading);
    layout->addLayout(grid);
    layout->addWidget(OkCancel(this));
    text::TranslateDialogResource(this, "IDD_REPORT_EXPORT_OPTIONS");

    m_first->setText(QString::number(m_fields.firstPage));
    m_last->setText(QString::number(m_fields.lastPage));
    // The dialog opens on "All" whatever the fields hold; the page numbers are loaded all the same
    // and wait in the disabled edits.
    m_all->setChecked(true);
    EnableRange(false);
    // clicked() comes from user action and not from setChecked(), which is why the opening state
    // is set by hand above. Code that checks a button itself must also call EnableRange.
    connect(m_all, &QRadioButton::clicked, this, [this] { EnableRange(false); });
    connect(m_range, &QRadioButton::clicked, this, [this] { EnableRange(true); });
}

void CExportOptionsDlg::EnableRange(bool on) {
    // The casts give the braced list one element type; edits and labels would not deduce to a
    // common one.
    for (QWidget* w : {static_cast<QWidget*>(m_first), static_cast<QWidget*>(m_last),
                       static_cast<QWidget*>(m_fromLabel), static_cast<QWidget*>(m_toLabel)})
        w->setEnabled(on);
}

void CExportOptionsDlg::accept() {
    // The page texts are passed even while "All" is checked, and the flag tells the rule which
    // case applies. On false the dialog stays open with the typed text intact.
    if (!AcceptPageRange(m_fields, m_range->isChecked(), S(m_first), S(m_last), m_boxes)) return;
    QDialog::accept();
}

// ---------------------------------------------------------------- number and date formats

CNumberDateFormatDlg::CNumberDateFormatDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Number and Date Format Dialog"));
    m_number = new QCheckBox(QStringLiteral("Same number formats as in report"), this);
    m_date = new QCheckBox(QStringLiteral("Same date formats as in report"), this);
    text::SetControlId(m_number, 6021);
    text::SetControlId(m_date, 6022);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_number);
    layout->addWidget(m_date);
    layout->addWidget(OkCancel(this));
    text::TranslateDialogResource(this, "IDD_REPORT_NUMBER_AND_DATE_FMT");
    m_number->setChecked(m_fields.sameNumberFormats);
    m_date->setChecked(m_fields.sameDateFormats);
}

// Two check boxes cannot hold a bad value, so this OK has no refusal path and needs no message
// boxes.
void CNumberDateFormatDlg::accept() {
    m_fields.sameNumberFormats = m_number->isChecked();
    m_fields.sameDateFormats = m_date->isChecked();
    QDialog::accept();
}

// ---------------------------------------------------------------- spreadsheet layout

CFormatOptionsDlg::CFormatOptionsDlg(radurad::MessageBoxService* boxes, QWidget* parent)
    : QDialog(parent), m_boxes(boxes) {
    setWindowTitle(QStringLiteral("Format Options"));
    m_headings = new QCheckBox(QStringLiteral("Column Headings"), this);
    m_functions = new QCheckBox(QStringLiteral("Use worksheet functions to represent subtotal fields in report"), this);
    text::SetControlId(m_headings, 6023);
    text::SetControlId(m_functions, 6024);
    auto* boxes1 = new QGroupBox(this);
    auto* boxesLayout = new QVBoxLayout(boxes1);
    boxesLayout->addWidget(m_headings);
    boxesLayout->addWidget(m_functions);

    auto* widthGroup = new QGroupBox(QStringLiteral("Set column width"), this);
    text::SetControlId(widthGroup, 6047);
    m_constant = new QRadioButton(QStringLiteral("Constant column width"), widthGroup);
    m_byArea = new QRadioButton(QStringLiteral("Column width based on objects in area"), widthGroup);
    text::SetControlId(m_constant, 6025);
    text::SetControlId(m_byArea, 6026);
    // Each pair of radio buttons has its own group, so the width choice and the layout choice do
    // not clear each other. The ids 0 and 1 match the widthChoice values that accept() passes.
    auto* widthButtons = new QButtonGroup(this);
    widthButtons->addButton(m_constant, 0);
    widthButtons->addButton(m_byArea, 1);
    m_width = Edit(widthGroup, 6029);
    m_areas = new QComboBox(widthGroup);
    text::SetControlId(m_areas, 6030);
    auto* widthGrid = new QGridLayout(widthGroup);
    widthGrid->addWidget(m_constant, 0, 0);
    widthGrid->addWidget(m_width, 0, 1);
    widthGrid->addWidget(m_byArea, 1, 0);
    widthGrid->addWidget(m_areas, 1, 1);

    auto* formatGroup = new QGroupBox(QStringLiteral("Format"), this);
    text::SetControlId(formatGroup, 6048);
    m_nonTabular = new QRadioButton(QStringLiteral("Non-Tabular format"), formatGroup);
    m_tabular = new QRadioButton(QStringLiteral("Tabular format ( Arrange all objects in one area into one row )"),
                                 formatGroup);
    text::SetControlId(m_nonTabular, 6027);
    text::SetControlId(m_tabular, 6028);
    // Here 0 is non-tabular and 1 is tabular, the same numbers as layoutChoice.
    auto* layoutButtons = new QButtonGroup(this);
    layoutButtons->addButton(m_nonTabular, 0);
    layoutButtons->addButton(m_tabular, 1);
    auto* formatLayout = new QVBoxLayout(formatGroup);
    formatLayout->addWidget(m_nonTabular);
    formatLayout->addWidget(m_tabular);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(boxes1);
    layout->addWidget(widthGroup);
    layout->addWidget(formatGroup);
    layout->addWidget(OkCancel(this));
    text::TranslateDialogResource(this, "IDD_REPORT_FORMAT_OPTIONS");

    m_headings->setChecked(m_fields.columnHeadings);
    m_functions->setChecked(m_fields.worksheetFunctions);
    // Two decimals are shown, so 7.126 appears as "7.13". OK reads this text back, which means the
    // rounded value is what the rule receives.
    m_width->setText(QString::number(m_fields.columnWidth, 'f', 2));
    (m_fields.widthChoice == 0 ? m_constant : m_byArea)->setChecked(true);
    (m_fields.layoutChoice == 1 ? m_tabular : m_nonTabular)->setChecked(true);
    // The entries are kept as a member because accept() passes them together with the combo's
    // index. Item i of the combo must stay entry i here, so the combo must not be sorted or
    // filtered on its own.
    m_areaEntries = FormatOptionAreas();
    for (const AreaEntry& e : m_areaEntries) m_areas->addItem(Q(e.text), e.itemData);
    m_areas->setCurrentIndex(DefaultAreaSelection(m_areaEntries));
    // Uses the same test as the radio button above: widthChoice 0 enables the width edit, and any
    // other value enables the area list.
    EnableWidth(m_fields.widthChoice == 0);
    connect(m_constant, &QRadioButton::clicked, this, [this] { EnableWidth(true); });
    connect(m_byArea, &QRadioButton::clicked, this, [this] { EnableWidth(false); });
}

// One of the two inputs is enabled at a time, the one that belongs to the checked radio button.
void CFormatOptionsDlg::EnableWidth(bool constant) {
    m_width->setEnabled(constant);
    m_areas->setEnabled(!constant);
}

void CFormatOptionsDlg::accept() {
    // The buttons are turned back into numbers here: width by area with the tabular format passes
    // 1 and 1, constant width with the non-tabular format passes 0 and 0. Both the width text and
    // the area index are passed, including the one that is disabled.
    if (!AcceptFormatOptions(m_fields, m_headings->isChecked(), m_functions->isChecked(), S(m_width),
                             m_constant->isChecked() ? 0 : 1, m_tabular->isChecked() ? 1 : 0, m_areaEntries,
                             m_areas->currentIndex(), m_boxes))
        return;
    QDialog::accept();
}

// ---------------------------------------------------------------- lines per page

CLinesPerPageDlg::CLinesPerPageDlg(radurad::MessageBoxService* boxes, QWidget* parent)
    : QDialog(parent), m_boxes(boxes) {
    setWindowTitle(QStringLiteral("Lines Per Page"));
    m_lines = Edit(this, 6031);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label(this, "Input the number of Lines Per Page:", 6036));
    layout->addWidget(m_lines);
    auto* note = Label(this,
                       "The number of lines per page should be equal to or greater than the sum of the lines of page "
                       "header section and page footer section plus 1.",
                       6037);
    // Without wrapping, this long sentence would force the dialog to the width of a single line;
    // the minimum width below gives the wrapped text reasonable room.
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addWidget(Label(this, "0: Do not paginate", 6038));
    layout->addWidget(OkCancel(this));
    setMinimumWidth(360);
    text::TranslateDialogResource(this, "IDD_REPORT_LINES_PER_PAGE");
    m_lines->setText(QString::number(m_fields.lines));
}

void CLinesPerPageDlg::accept() {
    // The text goes to the rule unparsed, so input that is not a number is dealt with there. On
    // false the dialog stays open for another try.
    if (!AcceptLinesPerPage(m_fields, S(m_lines), m_boxes)) return;
    QDialog::accept();
}

}  // namespace reports::exporting
