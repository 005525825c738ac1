// The export option dialogs and the HTML and XML file dialogs: the fields
// they hand on, the page-range checks, the area list of the spreadsheet
// layout, and their windows offscreen.
#include "console/reports/export/export_file_dialogs.h"
#include "console/reports/export/export_options_logic.h"
#include "console/reports/qt/export_dialogs.h"
#include "console/reports/qt/export_file_dialogs_qt.h"
#include "console/text/text_lookup.h"
#include "export_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace {

using namespace reports::exporting;
using exporttest::RecordingBoxes;

// Feeds text, index and flag values to the accept functions, then operates the Qt windows, and
// compares the fields left behind, the dialog result and the recorded message texts. A refusal
// shows as a false return, or as a window result still at Rejected, together with the expected box
// text. The fixture adds nothing to ExportTest, whose SetUp provides the home, the application
// object and the language texts that the windows need. The file dialog cases go further: a lambda
// takes the place of the modal step, or a temporary folder holds a file to overwrite.
class ExportOptions : public exporttest::ExportTest {};

// The folder is made first because saving a picture does not create directories. The check is that
// the picture was written; its content is compared with nothing. The window stays shown
// afterwards, so the caller can go on operating it.
void Save(QWidget& w, const char* name) {
    w.show();
    QDir().mkpath(SCREENSHOT_DIR);
    EXPECT_TRUE(w.grab().save(QString(SCREENSHOT_DIR) + "/" + name));
}

TEST_F(ExportOptions, PageRangeIsCheckedWhicheverChoiceIsSelected) {
    struct Case {
        bool range;
        const char* first;
        const char* last;
        bool accepted;
        const char* message;
    };
    // A null message means that no box may appear. From 5 to 3 is refused even with all pages
    // selected, 3 to 3 is a valid range of one page, and blanks around a number do no harm. Text
    // that is no number gets its own message instead of the range message.
    const std::vector<Case> cases = {
        {true, "2", "5", true, nullptr},
        {true, "3", "3", true, nullptr},
        {true, "5", "3", false, kInvalidPageRange},
        {false, "5", "3", false, kInvalidPageRange},
        {false, "1", "1", true, nullptr},
        {true, "x", "3", false, "Please enter a positive integer."},
        {true, " 4 ", "9", true, nullptr},
    };
    for (const Case& c : cases) {
        RecordingBoxes boxes;
        PageRangeChoice fields;
        EXPECT_EQ(AcceptPageRange(fields, c.range, c.first, c.last, &boxes), c.accepted) << c.first << "-" << c.last;
        if (c.message)
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(boxes.shown.empty());
        // The choice is stored on refusal too: with a range from 5 to 3 the call returns false,
        // yet pageRange is true.
        EXPECT_EQ(fields.pageRange, c.range);
    }
}

TEST_F(ExportOptions, PageRangeWindowStartsWithAllAndItsEditsOutOfUse) {
    RecordingBoxes boxes;
    CExportOptionsDlg dialog(&boxes);
    EXPECT_TRUE(dialog.AllButton()->isChecked());
    EXPECT_FALSE(dialog.FirstEdit()->isEnabled());
    dialog.RangeButton()->click();
    EXPECT_TRUE(dialog.FirstEdit()->isEnabled());
    EXPECT_TRUE(dialog.LastEdit()->isEnabled());
    Save(dialog, "export_options.png");
    dialog.FirstEdit()->setText("5");
    dialog.LastEdit()->setText("3");
    // Going back to all pages disables the edits but leaves 5 and 3 in them, so the accept() below
    // still meets a backward range and refuses it.
    dialog.AllButton()->click();
    EXPECT_FALSE(dialog.LastEdit()->isEnabled());
    dialog.accept();
    // A QDialog that has not been finished has the result 0, which equals Rejected. The value
    // therefore means that accept() did not go through, not that the dialog was cancelled.
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << "stays open";
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Invalid Page Range"});

    CExportOptionsDlg atOnce(&boxes);
    atOnce.accept();
    EXPECT_EQ(atOnce.result(), QDialog::Accepted);
    EXPECT_FALSE(atOnce.m_fields.pageRange);
    EXPECT_EQ(atOnce.m_fields.firstPage, 1u);
    EXPECT_EQ(atOnce.m_fields.lastPage, 1u);
}

TEST_F(ExportOptions, AreaListCarriesKindAndGroupInItsItemData) {
    const std::vector<AreaEntry> areas = FormatOptionAreas();
    std::vector<uint32_t> data;
    for (const AreaEntry& a : areas) data.push_back(a.itemData);
    // The high 16 bits hold the group and the low 16 bits the kind. 0x00020003 is kind 3 of group
    // 2, while 0xFFFF in the high half marks an area outside the groups. The order matters as
    // well, because other tests pick areas by index: 4 is 0x00010003, 6 is 0x00020003 and 8 is
    // 0xFFFF0004.
    EXPECT_EQ(data, (std::vector<uint32_t>{0xFFFF0002, 0xFFFF0007, 0xFFFF0001, 0xFFFF0008, 0x00010003, 0x00010005,
                                           0x00020003, 0x00020005, 0xFFFF0004}));
    // The group entries take the area text without its last word.
    EXPECT_EQ(areas[6].text, "Group header #2");
    EXPECT_EQ(areas[7].text, "Group footer #2");
    EXPECT_EQ(DefaultAreaSelection(areas), 8);
}

TEST_F(ExportOptions, FormatOptionsSplitTheChosenArea) {
    const std::vector<AreaEntry> areas = FormatOptionAreas();
    struct Case {
        const char* name;
        int widthChoice;
        int area;
        int32_t kind;
        int32_t group;
        bool constant;
    };
    // Entry 8 is 0xFFFF0004 and splits into kind 4 and group 65535, which stays positive in an
    // int32_t. Entry 6 is 0x00020003 and gives kind 3, group 2. With width choice 0 the same entry
    // 6 is ignored, and both numbers keep their 0.
    const std::vector<Case> cases = {
        {"default: the details", 1, 8, 4, 65535, false},
        {"group header 2", 1, 6, 3, 2, false},
        {"constant width leaves the area unset", 0, 6, 0, 0, true},
    };
    for (const Case& c : cases) {
        FormatOptions fields;
        ASSERT_TRUE(AcceptFormatOptions(fields, true, false, "12.5", c.widthChoice, 1, areas, c.area, nullptr));
        EXPECT_EQ(fields.constantWidth, c.constant) << c.name;
        EXPECT_EQ(fields.areaKind, c.kind) << c.name;
        EXPECT_EQ(fields.groupNumber, c.group) << c.name;
        // The width text is converted in all three rows, also where the widths follow an area.
        EXPECT_DOUBLE_EQ(fields.columnWidth, 12.5);
        EXPECT_TRUE(fields.tabular);
        EXPECT_FALSE(fields.worksheetFunctions);
    }
    RecordingBoxes boxes;
    FormatOptions fields;
    // Width choice 0 makes the width a constant, so text that is no number has to stop the dialog.
    EXPECT_FALSE(AcceptFormatOptions(fields, true, true, "wide", 0, 0, areas, 0, &boxes));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Please enter a number."});
}

TEST_F(ExportOptions, FormatOptionsWindowSwitchesWidthControls) {
    CFormatOptionsDlg dialog(nullptr);
    EXPECT_TRUE(dialog.AreaList()->isEnabled());
    EXPECT_FALSE(dialog.WidthEdit()->isEnabled());
    EXPECT_EQ(dialog.AreaList()->currentIndex(), 8);
    Save(dialog, "format_options.png");
    dialog.ConstantWidthButton()->click();
    EXPECT_TRUE(dialog.WidthEdit()->isEnabled());
    EXPECT_FALSE(dialog.AreaList()->isEnabled());
    // The area width has to be chosen again first: it brings the list back into use, and with a
    // constant width the area would not be taken over.
    dialog.AreaWidthButton()->click();
    // Entry 4 is 0x00010003, hence kind 3 and group 1 below.
    dialog.AreaList()->setCurrentIndex(4);
    dialog.accept();
    EXPECT_EQ(dialog.m_fields.areaKind, 3);
    EXPECT_EQ(dialog.m_fields.groupNumber, 1);
    EXPECT_TRUE(dialog.m_fields.columnHeadings);
}

TEST_F(ExportOptions, SmallDialogsHandOnWhatWasTyped) {
    CCharSepValuesDlg separators;
    EXPECT_EQ(separators.SeparatorEdit()->text(), ",");
    EXPECT_EQ(separators.DelimiterEdit()->text(), "\"");
    Save(separators, "char_separated.png");
    // An empty separator and a delimiter of two characters are both handed on unchanged; the
    // dialog sets no length rule.
    separators.SeparatorEdit()->setText("");
    separators.DelimiterEdit()->setText("<>");
    separators.accept();
    EXPECT_EQ(separators.m_fields.separator, "");
    EXPECT_EQ(separators.m_fields.delimiter, "<>");

    RecordingBoxes boxes;
    CLinesPerPageDlg lines(&boxes);
    EXPECT_EQ(lines.LinesEdit()->text(), "60");
    Save(lines, "lines_per_page.png");
    // Zero is accepted as a line count, so code that uses this field has to cope with 0.
    lines.LinesEdit()->setText("0");
    lines.accept();
    EXPECT_EQ(lines.result(), QDialog::Accepted);
    EXPECT_EQ(lines.m_fields.lines, 0u);

    CNumberDateFormatDlg formats;
    Save(formats, "number_date_format.png");
    // Just one of the two boxes is checked, to show that they set separate fields.
    formats.DateBox()->setChecked(true);
    formats.accept();
    EXPECT_TRUE(formats.m_fields.sameDateFormats);
    EXPECT_FALSE(formats.m_fields.sameNumberFormats);
}

// ---------------------------------------------------------------- HTML and XML file dialogs

TEST_F(ExportOptions, HtmlPageRangeAndOptionsAreTakenAtOk) {
    struct Case {
        bool all;
        const char* first;
        const char* last;
        bool accepted;
    };
    // The rules differ from those of AcceptPageRange: here from 5 to 3 passes when all pages are
    // chosen, and 0 is a valid number. An empty first field with last page 2 counts as 0 to 2 and
    // is in order.
    const std::vector<Case> cases = {
        {false, "0", "0", true},  // the values shown at opening
        {false, "5", "3", false},
        {true, "5", "3", true},
        {false, "", "2", true},  // an empty field reads as 0
    };
    for (const Case& c : cases) {
        RecordingBoxes boxes;
        CHtmlExportFileDialog dialog;
        dialog.SetMessageBoxService(&boxes);
        CHtmlExportFileDialog::Controls controls = dialog.InitialControls();
        controls.allPages = c.all;
        controls.firstPage = c.first;
        controls.lastPage = c.last;
        controls.separatePages = false;
        EXPECT_EQ(dialog.OnOkCommand(controls), c.accepted) << c.first << "-" << c.last;
        EXPECT_EQ(boxes.Texts().empty(), c.accepted);
        if (!c.accepted) EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Invalid Page Range."});
        EXPECT_EQ(dialog.m_options.separatePages, !c.accepted ? false : false);
    }

    CHtmlExportFileDialog dialog;
    CHtmlExportFileDialog::Controls controls = dialog.InitialControls();
    EXPECT_EQ(controls.directoryName, "html");
    // The directory name is cut to 99 characters: of the 120 typed, the last 21 are dropped
    // without a refusal.
    controls.directoryName = std::string(120, 'd');
    controls.pageNavigator = false;
    ASSERT_TRUE(dialog.OnOkCommand(controls));
    EXPECT_EQ(dialog.m_options.directoryName, std::string(99, 'd'));
    EXPECT_FALSE(dialog.m_options.pageNavigator);
    EXPECT_TRUE(dialog.m_options.separatePages);
}

TEST_F(ExportOptions, FileDialogSplitsTheChosenPathOnlyOnOk) {
    CXmlExportFileDialog xml;
    EXPECT_EQ(xml.m_options.validationType, "None");
    xml.m_options.baseFileName = "port_usage3.xml";
    // The lambda stands for the modal window. Its return value 2 ends without OK, so the name
    // keeps its earlier value and the folder name stays at the default "xml".
    EXPECT_EQ(xml.DoModal([](CExportFileDialog&) { return 2; }), 2);
    EXPECT_EQ(xml.m_options.baseFileName, "port_usage3.xml");
    EXPECT_EQ(xml.m_options.directoryName, "xml");

    // Here the lambda does what the window does at OK: it hands over the options, sets the full
    // path and returns 1. DoModal then splits the path into "march.xml" and "/data/reports". The
    // cast is valid because the object passed in is xml itself.
    EXPECT_EQ(xml.DoModal([](CExportFileDialog& d) {
        static_cast<CXmlExportFileDialog&>(d).OnOkCommand("None", "out");
        d.SetFileName("/data/reports/march.xml");
        return 1;
    }),
              1);
    EXPECT_EQ(xml.m_options.baseFileName, "march.xml");
    EXPECT_EQ(xml.m_options.folder, "/data/reports");
    EXPECT_EQ(xml.m_options.directoryName, "out");
}

TEST_F(ExportOptions, HtmlWindowAsksBeforeOverwritingAndKeepsTheOptions) {
    QTemporaryDir folder;
    const std::string existing = (std::filesystem::path(folder.path().toStdString()) / "old.html").string();
    // The temporary stream is closed at the end of this statement, so the file exists on disk
    // before the dialog looks for it.
    std::ofstream(existing) << "old";

    RecordingBoxes boxes;
    boxes.answer = radurad::mb::kIdNo;
    CHtmlExportFileDialog logic;
    logic.SetMessageBoxService(&boxes);
    // Name and folder are set before the widget is built, and the widget shows them right after
    // its construction.
    logic.SetFileName("port_usage3.html");
    logic.SetInitialFolder(folder.path().toStdString());
    ExportFileDialogWidget widget(logic);
    EXPECT_EQ(widget.BaseNameEdit()->text(), "port_usage3.html");
    EXPECT_EQ(widget.DirectoryNameEdit()->text(), "html");
    EXPECT_TRUE(widget.AllButton()->isChecked());
    EXPECT_TRUE(widget.NavigatorBox()->isChecked());
    EXPECT_TRUE(widget.SeparateBox()->isChecked());
    EXPECT_FALSE(widget.FirstEdit()->isEnabled());
    EXPECT_EQ(widget.FirstEdit()->text(), "0");
    EXPECT_EQ(widget.CurrentFolder(), folder.path());
    Save(widget, "html_export_file.png");

    widget.BaseNameEdit()->setText("old.html");
    widget.SeparateBox()->setChecked(false);
    // The folder already holds old.html, so this accept() asks one question. The answer No keeps
    // the window open for the second try below.
    widget.accept();
    EXPECT_EQ(widget.result(), QDialog::Rejected) << "overwrite declined";
    ASSERT_EQ(boxes.shown.size(), 1u);
    // The options were taken before the name was checked.
    EXPECT_FALSE(logic.m_options.separatePages);

    boxes.answer = radurad::mb::kIdYes;
    widget.accept();
    EXPECT_EQ(widget.result(), QDialog::Accepted);
    EXPECT_EQ(logic.GetPathName(), existing);
}

TEST_F(ExportOptions, XmlWindowShowsItsValidationTypeOutOfUse) {
    CXmlExportFileDialog logic;
    // A full path is given, but the name field shows just its last part.
    logic.SetFileName("/tmp/port_usage3.xml");
    ExportFileDialogWidget widget(logic);
    EXPECT_EQ(widget.ValidationEdit()->text(), "None");
    EXPECT_FALSE(widget.ValidationEdit()->isEnabled());
    EXPECT_EQ(widget.DirectoryNameEdit()->text(), "xml");
    EXPECT_EQ(widget.BaseNameEdit()->text(), "port_usage3.xml");
    Save(widget, "xml_export_file.png");
}

}  // namespace
