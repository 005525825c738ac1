// The export dialog: its lists, the choice remembered by display text, the
// ODBC entries and the destination list they take out of use; the window
// offscreen.
#include "console/reports/export/export_dialog_logic.h"
#include "console/reports/qt/export_dialogs.h"
#include "console/common/registry_profile.h"
#include "console/text/text_lookup.h"
#include "export_test_support.h"

#include <QComboBox>
#include <QDir>

#include <gtest/gtest.h>

namespace {

using namespace reports::exporting;

// Fetches the wording the dialog itself uses, so most expectations follow the text tables. Some
// cases below spell out English words and do depend on them.
std::string Text(const char* key) {
    return text::GetSectionText(kExportTextSection, key);
}

// Plants the two texts as an earlier session would have left them. They must be written before a
// dialog opens, since it picks its selection from them at that point.
void Remember(const std::string& format, const std::string& destination) {
    radurad::CRegistryProfile settings(kViewerKeyPath);
    settings.WriteProfileString(kExportDlgSection, kExportFormatValue, format.c_str());
    settings.WriteProfileString(kExportDlgSection, kExportDestValue, destination.c_str());
}

std::pair<std::string, std::string> Remembered() {
    const radurad::CRegistryProfile settings(kViewerKeyPath);
    return {settings.GetProfileString(kExportDlgSection, kExportFormatValue, "<none>"),
            settings.GetProfileString(kExportDlgSection, kExportDestValue, "<none>")};
}

class ExportDialog : public exporttest::ExportTest {
protected:
    // The lister is set through a free function and outlasts the fixture object, so it is cleared
    // here; otherwise one test's data sources would appear in the next test's list.
    void TearDown() override { SetOdbcSourceLister({}); }
    void UseSources(std::vector<OdbcDataSourceEntry> sources) {
        // The lambda holds its own copy of the list, because the parameter is gone by the time a
        // dialog asks for the sources.
        SetOdbcSourceLister([sources] { return sources; });
    }
};

TEST_F(ExportDialog, ListsHoldTheFormatsInOrderWithTheDataSourcesAfterHtml4) {
    UseSources({{"Accounts", "first"}, {"A data source name longer than twenty-nine bytes", "second"}});
    CReportExportDlgLogic dlg;
    dlg.Open();

    std::vector<int32_t> codes;
    for (const ExportListEntry& e : dlg.Formats()) codes.push_back(e.code);
    // Twenty-four fixed formats plus one entry of code 23 for each data source, from index 14 on.
    // Every source shifts the formats behind it by one. Code 3 appears twice, so a code alone does
    // not identify an entry.
    EXPECT_EQ(codes, (std::vector<int32_t>{31, 7,  5,  1,  33, 2, 21, 22, 27, 28, 29, 30, 24,
                                           32, 23, 23, 10, 3,  3, 34, 4,  9,  6,  8,  14, 36}));
    EXPECT_EQ(dlg.Formats()[0].text, Text("IDExportPDF"));
    EXPECT_EQ(dlg.Formats()[14].text, "ODBC - Accounts");
    // The enumeration keeps 29 bytes of a name.
    EXPECT_EQ(dlg.Formats()[15].text, "ODBC - A data source name longer tha");
    EXPECT_EQ(dlg.Formats().back().text, Text("IDExportXML"));

    ASSERT_EQ(dlg.Destinations().size(), 2u);
    EXPECT_EQ(dlg.Destinations()[0].code, 5);
    EXPECT_EQ(dlg.Destinations()[1].code, 1);
}

TEST_F(ExportDialog, ThisMachineListsNoDataSources) {
    // No lister is set in this test, so the list must hold no entry of code 23.
    CReportExportDlgLogic dlg;
    dlg.Open();
    for (const ExportListEntry& e : dlg.Formats()) EXPECT_NE(e.code, 23) << e.text;
}

// What the lists select at opening for the remembered texts.
TEST_F(ExportDialog, RememberedTextsSelectEntriesByPrefix) {
    // With exactly one source, its entry is index 14 and the second record style is 17; the
    // expected numbers below rely on that.
    UseSources({{"Accounts", ""}});
    struct Case {
        const char* name;
        std::string format;
        std::string destination;
        int formatSel;
        int destSel;
    };
    // A remembered text selects the first entry that begins with it, whatever the letter case. If
    // either text matches nothing, both lists go back to entry 0: a valid "Disk file" is dropped
    // along with an unknown format.
    const std::vector<Case> cases = {
        {"first use", "", "", 0, 0},
        {"both found", Text("IDExportCSV"), Text("IDExportFile"), 2, 1},
        {"letter case ignored", "comma-SEPARATED values (csv)", "DISK FILE", 2, 1},
        {"a prefix selects the earlier entry", "Report file", Text("IDExportFile"), 3, 1},
        {"format unknown resets both", "Lotus 1-2-3", Text("IDExportFile"), 0, 0},
        {"destination unknown resets both", Text("IDExportCSV"), "Exchange folder", 0, 0},
        {"a data source that is gone resets both", "ODBC - Payroll", Text("IDExportFile"), 0, 0},
        {"a data source still there", "ODBC - Accounts", Text("IDExportFile"), 14, 1},
        {"second record style by its own text", Text("IDExportRecSp"), Text("IDExportApp"), 17, 0},
    };
    for (const Case& c : cases) {
        // Each case overwrites both values and then opens a new dialog, so no selection carries
        // over from the case before.
        Remember(c.format, c.destination);
        CReportExportDlgLogic dlg;
        dlg.Open();
        EXPECT_EQ(dlg.FormatSelection(), c.formatSel) << c.name;
        EXPECT_EQ(dlg.DestinationSelection(), c.destSel) << c.name;
    }
}

TEST_F(ExportDialog, DataSourceEntryTakesTheDestinationOutOfUseOnlyWhenChosen) {
    UseSources({{"Accounts", ""}});
    Remember("ODBC - Accounts", Text("IDExportApp"));
    CReportExportDlgLogic dlg;
    dlg.Open();
    // Makes sure the remembered data source really was selected; otherwise the next check would
    // prove nothing.
    ASSERT_EQ(dlg.Formats()[dlg.FormatSelection()].code, 23);
    EXPECT_TRUE(dlg.DestinationEnabled()) << "at opening the destination stays in use";

    dlg.SelectFormat(0);
    EXPECT_TRUE(dlg.DestinationEnabled());
    // Choosing the same entry that was selected at opening now disables the destination: the state
    // follows SelectFormat, not the selection found by Open.
    dlg.SelectFormat(14);
    EXPECT_FALSE(dlg.DestinationEnabled());
    dlg.SelectFormat(2);
    EXPECT_TRUE(dlg.DestinationEnabled());
}

TEST_F(ExportDialog, OkGivesTheChoiceAndRemembersBothTexts) {
    UseSources({{"Accounts", ""}});
    CReportExportDlgLogic dlg;
    dlg.Open();
    dlg.SelectFormat(14);
    // The destination is out of use after format 14, yet the selection still counts: the choice
    // reports code 1 and its text is remembered.
    dlg.SelectDestination(1);
    dlg.Ok();
    EXPECT_EQ(dlg.Choice().formatCode, 23);
    EXPECT_EQ(dlg.Choice().formatText, "ODBC - Accounts");
    EXPECT_EQ(dlg.Choice().destinationCode, 1);
    EXPECT_EQ(Remembered(), std::make_pair(std::string("ODBC - Accounts"), Text("IDExportFile")));

    // Both record-style entries give code 3; only their texts differ.
    CReportExportDlgLogic again;
    again.Open();
    // The new dialog finds the data source again through the text the first one stored in Ok.
    EXPECT_EQ(again.FormatSelection(), 14);
    again.SelectFormat(17);
    again.Ok();
    EXPECT_EQ(again.Choice().formatCode, 3);
    // For code 3 the caller has to look at the text to know which record style was chosen.
    EXPECT_EQ(again.Choice().formatText, Text("IDExportRecSp"));
}

TEST_F(ExportDialog, WindowShowsTheListsAndRemembersOnOk) {
    UseSources({{"Accounts", ""}});
    Remember(Text("IDExportHTML4"), Text("IDExportFile"));
    // The lists are already filled and selected after construction; the checks below run before
    // the window is shown.
    CReportExportDlg dialog;
    EXPECT_EQ(dialog.windowTitle(),
              QString::fromStdString(text::GetSectionText("DIALOGS.IDD_REPORT_EXPORT", "CAPTION")));
    QComboBox* formats = dialog.FormatList();
    QComboBox* destinations = dialog.DestinationList();
    // Twenty-four fixed formats and the one data source.
    EXPECT_EQ(formats->count(), 25);
    EXPECT_EQ(formats->currentText().toStdString(), Text("IDExportHTML4"));
    EXPECT_EQ(destinations->currentText().toStdString(), Text("IDExportFile"));

    // Changing the combo box from code must have the same effect as a user's choice, so the
    // destination list is disabled through the window's own wiring.
    formats->setCurrentIndex(14);
    EXPECT_FALSE(destinations->isEnabled());
    formats->setCurrentIndex(0);
    EXPECT_TRUE(destinations->isEnabled());
    destinations->setCurrentIndex(0);

    dialog.show();
    // Saving an image does not create its folder, so the folder is made first.
    QDir().mkpath(SCREENSHOT_DIR);
    EXPECT_TRUE(dialog.grab().save(QString(SCREENSHOT_DIR) + "/export_dialog.png"));
    // Stands for pressing OK. The choice and the remembered texts must come from the changed
    // lists, not from the HTML and disk file texts stored at the start.
    dialog.accept();
    EXPECT_EQ(dialog.Choice().formatCode, 31);
    EXPECT_EQ(dialog.Choice().destinationCode, 5);
    EXPECT_EQ(Remembered(), std::make_pair(Text("IDExportPDF"), Text("IDExportApp")));
}

TEST_F(ExportDialog, CancelRemembersNothing) {
    Remember(Text("IDExportCSV"), Text("IDExportFile"));
    CReportExportDlg dialog;
    // Moves away from the remembered CSV entry, so that anything written on cancel would show up
    // as the PDF text.
    dialog.FormatList()->setCurrentIndex(0);
    dialog.reject();
    EXPECT_EQ(Remembered(), std::make_pair(Text("IDExportCSV"), Text("IDExportFile")));
}

}  // namespace
