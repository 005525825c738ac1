/*
 * Presents the HTML and XML export choices as a save dialog with an options panel beside the file
 * list, and hands every decision to a logic object. The constructor builds the panel for the
 * format that the logic reports, then sets the starting folder and base name. On OK the options go
 * to the logic first, then the typed name is turned into a path, and the dialog closes once the
 * logic accepts that path. The installed runner makes one such widget for each run, so what must
 * last beyond the run is held by the logic.
 */
#include "console/reports/qt/export_file_dialogs_qt.h"

#include "console/text/qt/qt_translate.h"
#include "console/text/text_lookup.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace reports::exporting {

namespace {

constexpr const char* kHtmlSection = "REPORTS.ExportOptHTML";
constexpr const char* kXmlSection = "REPORTS.ExportOptXML";
constexpr const char* kOptSection = "REPORTS.ExportOpt";

QString ExportQ(const std::string& s) {
    return QString::fromStdString(s);
}
QString T(const char* section, const char* key) {
    return ExportQ(text::GetSectionText(section, key));
}

// Wrapping matters to the constructor's measuring: a wrapped label's height depends on the width
// it is given.
QLabel* FileDialogLabel(QWidget* parent, const QString& text, bool wrap = false) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(wrap);
    return label;
}

// The pattern also matches an empty text, so the field can be left blank. It limits the characters
// but not the size of the number or the order of two fields.
QLineEdit* DigitsEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

}  // namespace

// The widget keeps using the logic after construction, so the logic must outlive it.
ExportFileDialogWidget::ExportFileDialogWidget(CExportFileDialog& logic, QWidget* parent)
    : ::controls::CustomFileDialog(false, logic.IsHtml() ? QStringLiteral("html") : QStringLiteral("xml"), QString(),
                                   QString(), parent),
      m_logic(logic) {
    const bool html = logic.IsHtml();
    const char* section = html ? kHtmlSection : kXmlSection;
    setObjectName(html ? "IDD_EXPORT_HTML_FILE" : "IDD_EXPORT_XML_FILE");
    setWindowTitle(T(section, html ? "IDOptHTMLTitle" : "IDOptXMLTitle"));
    // The logic asks before an existing file is replaced.
    setOption(QFileDialog::DontConfirmOverwrite, true);
    setLabelText(QFileDialog::Accept, T(kOptSection, "IDOptOK"));
    setLabelText(QFileDialog::Reject, T(kOptSection, "IDOptCancel"));
    // The file name field takes the base name of the exported files.
    setLabelText(QFileDialog::FileName, T(section, html ? "IDOptBaseName" : "IDOptXMLBaseName"));

    // The format's options beside the file list.
    QWidget* area = optionsArea();
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FileDialogLabel(area, T(section, html ? "IDOptHTMLHeading" : "IDOptXMLHeading"), true));
    auto* grid = new QGridLayout;
    int row = 0;
    // Must exist before the format's rows are built, since both builders write the preset
    // directory name into it.
    m_dirName = new QLineEdit(area);
    grid->addWidget(FileDialogLabel(area, T(section, html ? "IDOptHTMLDirName" : "IDOptXMLDirName")), row, 0);
    grid->addWidget(m_dirName, row++, 1);
    // Only the chosen builder creates its controls; those of the other format are not available,
    // so later code has to branch on the same IsHtml answer.
    if (html)
        BuildHtml(grid, row);
    else
        BuildXml(grid, row);
    layout->addLayout(grid);
    auto* noteFrame = new QFrame(area);
    noteFrame->setFrameShape(QFrame::StyledPanel);
    auto* noteLayout = new QVBoxLayout(noteFrame);
    noteLayout->addWidget(FileDialogLabel(noteFrame, T(section, html ? "IDOptHTMLNote" : "IDOptXMLNote"), true));
    layout->addWidget(noteFrame);
    setMinimumWidth(560);
    // The wrapped texts leave the window's height to the file dialog, which
    // had sized itself before the options were added: without room made for
    // them, the page range was squeezed out of sight.
    int areaWidth = minimumWidth();
    // The local variable named layout hides the member function, hence the explicit this. With
    // outer margins of 10 on each side, for example, the width of 560 leaves 540 for measuring the
    // wrapped texts.
    if (QLayout* outer = this->layout())
        areaWidth -= outer->contentsMargins().left() + outer->contentsMargins().right();
    area->setMinimumHeight(std::max(area->heightForWidth(areaWidth), area->sizeHint().height()));
    // Grows the window where the hint is larger and never shrinks it. It comes after the new
    // minimum height so that the hint can take that into account.
    resize(size().expandedTo(sizeHint()));

    // The base file name is the dialog's own file name field.
    m_baseName = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // Later code uses the field without a null check, so one is made when the lookup finds none.
    if (!m_baseName) m_baseName = new QLineEdit(area);

    // The preset name and folder.
    const std::string preset = logic.GetPathName();
    // The logic's folder wins. Without one, a preset such as "/tmp/out/page.html" supplies the
    // folder from its own path, and a bare "page.html" leaves the home folder.
    QString start = ExportQ(logic.InitialFolder());
    if (start.isEmpty() && preset.find('/') != std::string::npos) start = ExportQ(PathFolder(preset));
    SetCurrentFolder(start.isEmpty() ? QDir::homePath() : start);
    // Comes after the folder change, which puts back whatever text the field held before.
    m_baseName->setText(ExportQ(PathFileName(preset)));
}

// The cast relies on the caller having checked IsHtml. The row is passed by reference: entering at
// 1, the two check boxes and the range box take rows 1 to 3 and leave it at 4.
void ExportFileDialogWidget::BuildHtml(QGridLayout* grid, int& row) {
    auto& html = static_cast<CHtmlExportFileDialog&>(m_logic);
    const CHtmlExportFileDialog::Controls initial = html.InitialControls();
    m_navigator = new QCheckBox(T(kHtmlSection, "IDOptNav"), optionsArea());
    m_separate = new QCheckBox(T(kHtmlSection, "IDOptSeparate"), optionsArea());
    m_navigator->setChecked(initial.pageNavigator);
    m_separate->setChecked(initial.separatePages);
    grid->addWidget(m_navigator, row++, 0, 1, 2);
    grid->addWidget(m_separate, row++, 0, 1, 2);

    auto* range = new QGroupBox(T(kHtmlSection, "IDOptHTMLRange"), optionsArea());
    m_all = new QRadioButton(T(kHtmlSection, "IDOptHTMLRangeAll"), range);
    m_pages = new QRadioButton(T(kHtmlSection, "IDOptHTMLRangePage"), range);
    m_first = DigitsEdit(range);
    m_last = DigitsEdit(range);
    m_fromLabel = FileDialogLabel(range, T(kHtmlSection, "IDOptHTMLRangeFrom"));
    m_toLabel = FileDialogLabel(range, T(kHtmlSection, "IDOptHTMLRangeTo"));
    auto* rangeGrid = new QGridLayout(range);
    rangeGrid->addWidget(m_all, 0, 0, 1, 5);
    rangeGrid->addWidget(m_pages, 1, 0);
    rangeGrid->addWidget(m_fromLabel, 1, 1);
    rangeGrid->addWidget(m_first, 1, 2);
    rangeGrid->addWidget(m_toLabel, 1, 3);
    rangeGrid->addWidget(m_last, 1, 4);
    grid->addWidget(range, row++, 0, 1, 2);

    m_all->setChecked(initial.allPages);
    m_first->setText(ExportQ(initial.firstPage));
    m_last->setText(ExportQ(initial.lastPage));
    m_dirName->setText(ExportQ(initial.directoryName));
    // Setting a radio button from code does not emit clicked, so the starting state of the page
    // fields has to be set here.
    EnablePages(false);
    connect(m_all, &QRadioButton::clicked, this, [this] { EnablePages(false); });
    connect(m_pages, &QRadioButton::clicked, this, [this] { EnablePages(true); });
}

void ExportFileDialogWidget::BuildXml(QGridLayout* grid, int& row) {
    auto& xml = static_cast<CXmlExportFileDialog&>(m_logic);
    m_validation = new QLineEdit(optionsArea());
    // Shown but not editable: the stored validation type passes through the field and returns
    // unchanged to the logic on OK.
    m_validation->setEnabled(false);
    grid->addWidget(FileDialogLabel(optionsArea(), T(kXmlSection, "IDOptXMLValidation")), row, 0);
    grid->addWidget(m_validation, row++, 1);
    grid->addWidget(FileDialogLabel(optionsArea(), T(kXmlSection, "IDPOtXMLFooter"), true), row++, 0, 1, 2);
    m_validation->setText(ExportQ(xml.m_options.validationType));
    m_dirName->setText(ExportQ(xml.m_options.directoryName));
}

void ExportFileDialogWidget::EnablePages(bool on) {
    m_first->setEnabled(on);
    m_last->setEnabled(on);
}

QString ExportFileDialogWidget::CurrentFolder() const {
    return directory().absolutePath();
}

void ExportFileDialogWidget::SetCurrentFolder(const QString& folder) {
    // A folder that does not exist leaves both the current folder and the typed name as they are.
    if (!QDir(folder).exists()) return;
    // The typed name stays when the folder changes.
    const QString name = m_baseName ? m_baseName->text() : QString();
    setDirectory(folder);
    if (m_baseName) m_baseName->setText(name);
}

// Each early return keeps the dialog open for another try, with the options already handed over.
void ExportFileDialogWidget::accept() {
    // The options are taken at every OK, before the name is checked.
    if (m_logic.IsHtml()) {
        CHtmlExportFileDialog::Controls c;
        c.allPages = m_all->isChecked();
        // Page texts are passed on even while their fields are disabled; the allPages flag goes
        // with them.
        c.firstPage = m_first->text().toStdString();
        c.lastPage = m_last->text().toStdString();
        c.pageNavigator = m_navigator->isChecked();
        c.separatePages = m_separate->isChecked();
        c.directoryName = m_dirName->text().toStdString();
        if (!static_cast<CHtmlExportFileDialog&>(m_logic).OnOkCommand(c)) return;
    } else {
        static_cast<CXmlExportFileDialog&>(m_logic).OnOkCommand(m_validation->text().toStdString(),
                                                                m_dirName->text().toStdString());
    }
    // In "/home/a/reports", the name " ../out.html " is trimmed and becomes "/home/a/out.html".
    const QString name = m_baseName->text().trimmed();
    if (name.isEmpty()) return;
    // A typed path stands as it is when it is absolute, else it starts in
    // the folder shown; its folder must exist (the logic says so).
    const QString path = QDir::cleanPath(QDir(CurrentFolder()).filePath(name));
    // A folder's name opens that folder, as in any save dialog.
    if (QFileInfo(path).isDir()) {
        SetCurrentFolder(path);
        m_baseName->clear();
        return;
    }
    if (!m_logic.TryAccept(path.toStdString())) return;
    // Goes past the file dialog's own accept, whose handling of the name would otherwise run after
    // the logic has already decided.
    QDialog::accept();
}

// The parent function is called at each run, so the dialog gets the window current at that time;
// an empty function gives no parent. The result is 1 after OK and 2 for any other ending.
void InstallExportFileDialogRunner(std::function<QWidget*()> parent) {
    CExportFileDialog::SetRunner([parent = std::move(parent)](CExportFileDialog& dialog) {
        ExportFileDialogWidget widget(dialog, parent ? parent() : nullptr);
        return widget.exec() == QDialog::Accepted ? 1 : 2;
    });
}

}  // namespace reports::exporting
