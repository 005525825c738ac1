// Off line, in the real console: what the administrator typed on a page
// (taken with Enter, never applied) is in the parameter file that Save As
// writes, on every page that edits the document; a page opened and left
// alone changes no byte of the file; Apply after a save still saves what the
// page holds. A refused value says the rule it broke, steps included, and
// leaves the document as unchanged as it was.
#include "tests/support/qt_menus.h"
#include "tests/console/program/inprocess_console.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/controls/models/editor_kind.h"
#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/grid_view.h"
#include "console/controls/qt/ml_file_dialog_qt.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/document/imagefile.h"
#include "console/document/paths.h"
#include "console/shell/first_start.h"
#include "platform/files.h"
#include "console/shell/commands.h"
#include "console/shell/qt/sec_tab_ctrl.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "tests/console/program/grid_keys.h"

namespace {

namespace fs = std::filesystem;
namespace cmd = radurad::cmd;
using controls::CParametersTreeCtrl;
using controls::CParametersTreeModel;

constexpr const char* kOffHookDelay = "IDGlobalParams|IDGlbParamOffhookDelay";
constexpr const char* kFixDigit = "IDSubscriber|IDDefPasswd|IDDefaulPasswordFixDigit";

std::vector<char> OfflineSaveFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The offsets at which two files differ, as `cmp -l` lists them (a length
// difference counts as one more).
std::vector<size_t> OfflineSaveDifferences(const fs::path& a, const fs::path& b) {
    const std::vector<char> x = OfflineSaveFileBytes(a), y = OfflineSaveFileBytes(b);
    std::vector<size_t> out;
    for (size_t i = 0; i < std::min(x.size(), y.size()); ++i)
        if (x[i] != y[i]) out.push_back(i);
    if (x.size() != y.size()) out.push_back(std::min(x.size(), y.size()));
    return out;
}

class OfflineSave : public programtest::InProcessConsole {
protected:
    void SetUp() override {
        InProcessConsole::SetUp();
        if (HasFatalFailure()) return;
        work = fs::path(CaseFolder()) / "files";
        fs::remove_all(work);
        fs::create_directories(work);
        // Off line, on a new document made from the defaults.
        AnswerBox(text::GetTranslatedText("IDMsgRaduradView_cpp14"), "IDYES");
        ASSERT_TRUE(PickMenuItem(cmd::kConnect));
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(WaitFor([this] { return Window().frame().GetConnectionState() == 1 && Document(); }));
        ASSERT_TRUE(PickMenuItem(cmd::kFileNew));
        ASSERT_TRUE(WaitIdle());
        ASSERT_NE(Document(), nullptr);
    }

    // File › Save As, the name typed into the file dialog.
    void SaveAs(const fs::path& path) {
        bool asked = false;
        OnModal<text::QtMLFileDialog>([&](text::QtMLFileDialog* f) {
            asked = true;
            f->setDirectory(QString::fromStdString(path.parent_path().string()));
            auto* name = f->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdString(path.filename().string()));
            EXPECT_TRUE(testsupport::ClickDialogButton(f, QDialogButtonBox::AcceptRole));
            if (f->isVisible()) f->reject();
        });
        ASSERT_TRUE(PickMenuItem(cmd::kFileSaveAs));
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(asked);
        ASSERT_TRUE(fs::exists(path)) << path;
        EXPECT_EQ(Document()->PathName(), path.string());
    }

    // Shows every tab of the page in turn, then its first again.
    void VisitTabs() {
        for (radurad::controls::CSECTabCtrl* tabs :
             CurrentPageWidget()->findChildren<radurad::controls::CSECTabCtrl*>()) {
            for (int t = 0; t < tabs->GetPageCount(); ++t) {
                tabs->ActivateTab(t);
                ASSERT_TRUE(WaitIdle());
            }
            tabs->ActivateTab(0);
            ASSERT_TRUE(WaitIdle());
        }
    }

    // Types, with the keys, a new value into a row of the page's trees: the
    // row at `path` (the first of `values` it does not show), else the first
    // number row whose name states its range ("(1-99 times)"), the range's
    // other end. Enter takes it; the editor Enter opens on the next row is
    // closed with Escape. The row's name, or "" when the page has no such row.
    std::string TypeIntoTree(const std::string& path = {}, const QStringList& values = {}) {
        const QRegularExpression range(QStringLiteral("[\\(\\[](-?\\d+)-(-?\\d+)[ \\)\\]]"));
        CParametersTreeCtrl* tree = nullptr;
        QPersistentModelIndex row;
        QString value;
        auto look = [&] {
            for (CParametersTreeCtrl* t : CurrentPageWidget()->findChildren<CParametersTreeCtrl*>()) {
                if (row.isValid() || !t->isVisible() || !t->TreeModel()) continue;
                t->expandAll();
                if (!path.empty()) {
                    const QModelIndex at = t->TreeModel()->FindItemByPath(path);
                    if (!at.isValid()) continue;
                    const QString shown = at.siblingAtColumn(1).data().toString();
                    for (const QString& v : values)
                        if (v != shown && value.isEmpty()) value = v;
                    tree = t;
                    row = at;
                    continue;
                }
                t->TreeModel()->ForEachItem({}, [&](const QModelIndex& i, CParametersNode*) {
                    const QRegularExpressionMatch m = range.match(i.data().toString());
                    const QModelIndex cell = i.siblingAtColumn(1);
                    if (!m.hasMatch() || !(cell.flags() & Qt::ItemIsEditable) ||
                        cell.data(CParametersTreeModel::kEditorKindRole).toInt() != controls::kEditorText)
                        return true;
                    const QString shown = cell.data().toString();
                    value = shown == m.captured(1) ? m.captured(2) : m.captured(1);
                    tree = t;
                    row = i;
                    return false;
                });
            }
        };
        look();
        for (radurad::controls::CSECTabCtrl* tabs :
             CurrentPageWidget()->findChildren<radurad::controls::CSECTabCtrl*>())
            for (int t = 0; t < tabs->GetPageCount() && !row.isValid(); ++t) {
                tabs->ActivateTab(t);
                WaitIdle();
                look();
            }
        if (!row.isValid()) return {};
        tree->setFocus();
        tree->scrollTo(row);
        tree->setCurrentIndex(row);
        QApplication::processEvents();
        if (!tree->OpenEditor()) QTest::keyClick(tree, Qt::Key_Return);
        auto* editor = qobject_cast<QLineEdit*>(tree->OpenEditor());
        EXPECT_NE(editor, nullptr) << row.data().toString().toStdString();
        if (!editor) return {};
        editor->selectAll();
        QTest::keyClicks(editor, value);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        if (QWidget* open = tree->OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
        EXPECT_EQ(QModelIndex(row).siblingAtColumn(1).data().toString(), value) << row.data().toString().toStdString();
        return row.data().toString().toStdString();
    }

    // Types a text into the page's grid: the first row and column of the
    // choices whose cell opens a text editor. False when none did.
    bool TypeIntoGrid(const std::vector<std::pair<int, QString>>& choices) {
        controls::CGridListCtrl* grid = nullptr;
        for (controls::CGridListCtrl* g : CurrentPageWidget()->findChildren<controls::CGridListCtrl*>())
            if (g->isVisible() && !grid) grid = g;
        if (!grid) return false;
        for (int row = 0; row < grid->Grid()->rowCount(); ++row)
            for (const auto& [column, text] : choices) {
                QWidget* editor = gridkeys::Open(grid, row, column);
                const bool typable = editor && (qobject_cast<QLineEdit*>(editor) || editor->findChild<QLineEdit*>());
                if (editor) QTest::keyClick(editor, Qt::Key_Escape);
                if (!typable) continue;
                InProcessConsole::TypeIntoGrid(grid, row, column, text);
                const QModelIndex cell = grid->Grid()->index(row, grid->Grid()->DisplayColumnOfModel(column));
                EXPECT_EQ(cell.data().toString(), text);
                return cell.data().toString() == text;
            }
        return false;
    }

    fs::path work;
};

// The table: each page edited with its keys, then File › Save As: the new
// file differs from the one before it. A page only opened changes nothing.
TEST_F(OfflineSave, SaveAsTakesWhatEveryPageHolds) {
    using namespace radurad::page;
    const fs::path a = work / "a.bin";
    SaveAs(a);

    // Every editing page opened, each of its tabs shown, nothing typed.
    const int pages[] = {kMailboxes,        kClassesOfService, kPortsTrunks, kServiceSettings,
                         kSystemParameters, kHardware,         kSecurity};
    for (int page : pages) {
        ASSERT_TRUE(ShowPage(page)) << page;
        ASSERT_TRUE(WaitIdle());
        VisitTabs();
    }
    const fs::path opened = work / "opened.bin";
    SaveAs(opened);
    EXPECT_TRUE(OfflineSaveDifferences(a, opened).empty()) << "pages opened and left alone changed the file";

    struct Row {
        int page;
        std::vector<std::pair<int, QString>> cells;  // none: the page's tree
        int subTab = -1;                             // the page's own tab that holds the grid
    };
    const Row rows[] = {
        {kSystemParameters, {}},
        {kHardware, {}},
        {kServiceSettings, {}},
        {kPortsTrunks, {}},
        {kSecurity, {}},
        // Last name, first name, extension.
        {kMailboxes, {{2, "Quill"}, {1, "Ada"}, {3, "2345"}}},
        {kClassesOfService, {{1, "Gold"}}},
        // Service Settings' holidays: the name.
        {kServiceSettings, {{0, "Lights"}}, 1},
    };
    fs::path before = opened;
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE("page " + std::to_string(r.page));
        ASSERT_TRUE(ShowPage(r.page));
        ASSERT_TRUE(WaitIdle());
        if (r.cells.empty()) {
            // The default document's hardware and security rows name no range.
            const std::string name = r.page == kHardware   ? TypeIntoTree(kOffHookDelay, {"3100", "3200"})
                                     : r.page == kSecurity ? TypeIntoTree(kFixDigit, {"5938", "5939"})
                                                           : TypeIntoTree();
            ASSERT_FALSE(name.empty()) << "no number row on page " << r.page;
        } else {
            if (r.subTab >= 0) {
                auto tabs = CurrentPageWidget()->findChildren<radurad::controls::CSECTabCtrl*>();
                ASSERT_FALSE(tabs.isEmpty());
                tabs.front()->ActivateTab(r.subTab);
                ASSERT_TRUE(WaitIdle());
            }
            ASSERT_TRUE(TypeIntoGrid(r.cells)) << "no cell of the grid took a text";
        }
        const fs::path next = work / ("b" + std::to_string(++n) + ".bin");
        SaveAs(next);
        EXPECT_FALSE(OfflineSaveDifferences(before, next).empty()) << "the edit is not in " << next.filename();
        before = next;
    }
    // Nothing typed since: the same bytes again.
    const fs::path again = work / "again.bin";
    SaveAs(again);
    EXPECT_TRUE(OfflineSaveDifferences(before, again).empty());
}

// After a save, Apply on one page saves the file with what every open page
// holds: System Parameters edited and left, Hardware edited and applied.
TEST_F(OfflineSave, ApplyAfterASaveSavesWhatThePagesHold) {
    using namespace radurad::page;
    const fs::path file = work / "b.bin";
    SaveAs(file);
    const fs::path saved = work / "saved.bin";
    fs::copy_file(file, saved);
    ASSERT_TRUE(ShowPage(kSystemParameters));
    ASSERT_TRUE(WaitIdle());
    ASSERT_FALSE(TypeIntoTree().empty());
    ASSERT_TRUE(ShowPage(kHardware));
    ASSERT_TRUE(WaitIdle());
    ASSERT_FALSE(TypeIntoTree(kOffHookDelay, {"3100", "3200"}).empty());
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(OfflineSaveDifferences(saved, file).empty()) << "Apply did not save the file";
    // Both edits are in the file: a save with nothing typed since writes the same bytes.
    const fs::path again = work / "again.bin";
    SaveAs(again);
    EXPECT_TRUE(OfflineSaveDifferences(file, again).empty()) << "the file lacked an open page's edit";
    // System Parameters' Apply now has nothing more to save.
    ASSERT_TRUE(ShowPage(kSystemParameters));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(OfflineSaveDifferences(file, again).empty());
    EXPECT_FALSE(Document()->modified());
}

// Hardware's off-hook delay goes from 500 to 20000 in steps of 100: 650 is
// refused with a message naming the row, whose name says so. The typing marked the document, so
// File › Open asks about saving first; No keeps the file as it was.
TEST_F(OfflineSave, ARefusedValueNamesItsStepAndChangesNothing) {
    const fs::path file = work / "b.bin";
    SaveAs(file);
    ASSERT_TRUE(ShowPage(radurad::page::kHardware));
    ASSERT_TRUE(WaitIdle());
    CParametersTreeCtrl* tree = nullptr;
    QModelIndex row;
    for (CParametersTreeCtrl* t : CurrentPageWidget()->findChildren<CParametersTreeCtrl*>())
        if (t->isVisible() && t->TreeModel() && t->TreeModel()->FindItemByPath(kOffHookDelay).isValid()) {
            tree = t;
            row = t->TreeModel()->FindItemByPath(kOffHookDelay);
        }
    ASSERT_NE(tree, nullptr);
    const QString before = row.siblingAtColumn(1).data().toString();
    tree->setFocus();
    tree->scrollTo(row);
    tree->setCurrentIndex(row);
    QApplication::processEvents();
    if (!tree->OpenEditor()) QTest::keyClick(tree, Qt::Key_Return);
    auto* editor = qobject_cast<QLineEdit*>(tree->OpenEditor());
    ASSERT_NE(editor, nullptr);
    std::string refusal;
    OnModal<QMessageBox>([&](QMessageBox* box) {
        refusal = box->text().toStdString();
        EXPECT_TRUE(testsupport::ClickDialogButton(box, QDialogButtonBox::AcceptRole));
    });
    editor->selectAll();
    QTest::keyClicks(editor, "650");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !refusal.empty(); }, 10000));
    // The invalid-value message names the row, whose name states its range and step.
    EXPECT_NE(refusal.find(row.data().toString().toStdString()), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("500-20000 ms, units 100 ms"), std::string::npos) << refusal;
    if (QWidget* open = tree->OpenEditor()) QTest::keyClick(open, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(row.siblingAtColumn(1).data().toString(), before);
    EXPECT_TRUE(Document()->modified()) << "typing into the editor marks the document";

    // File › Open: the question about saving, answered No, then the file dialog.
    const std::size_t boxesBefore = Boxes().size();
    AnswerBox("b.bin", "IDNO");
    bool fileDialog = false;
    OnNextModalThat([](QWidget* w) { return qobject_cast<text::QtMLFileDialog*>(w) != nullptr; },
                    [&](QWidget* w) {
                        fileDialog = true;
                        EXPECT_TRUE(testsupport::ClickDialogButton(qobject_cast<text::QtMLFileDialog*>(w),
                                                                   QDialogButtonBox::RejectRole));
                    });
    ASSERT_TRUE(PickMenuItem(cmd::kFileOpen));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Boxes().size(), boxesBefore + 1) << "one question about saving";
    EXPECT_TRUE(fileDialog);
    // Saving again writes the same bytes: the value stayed as it was.
    const fs::path again = work / "again.bin";
    SaveAs(again);
    EXPECT_TRUE(OfflineSaveDifferences(file, again).empty());
}

// The default configuration is the data folder's copy, where the first start
// writes its repairs: File New takes its administration table, and a file
// opened from the recent list takes its mailbox template.
TEST_F(OfflineSave, NewAndOpenTakeTheDataFoldersDefaultConfiguration) {
    namespace imagefile = radurad::imagefile;
    const fs::path file = work / "kept.bkp";
    SaveAs(file);
    const std::string defaults = radurad::GetDataFilePath("PBXDefaults/defaultadmi200.adm");
    std::vector<uint8_t> image;
    ASSERT_TRUE(platform::readFile(defaults, image, 8u << 20));
    ASSERT_EQ(image.size(), imagefile::kFileSize);
    const uint32_t country = imagefile::SectionOffset(imagefile::kAdministration) + radurad::kCountryByteOffset;
    const uint32_t templ = imagefile::SectionOffset(imagefile::kMailboxes) + 2 * imagefile::kMailboxRecordSize + 100;
    image[country] = static_cast<uint8_t>(image[country] + 1);
    image[templ] = static_cast<uint8_t>(image[templ] ^ 0x5A);
    ASSERT_TRUE(platform::writeFileAtomic(defaults, image, 0600));

    ASSERT_TRUE(PickMenuItem(cmd::kFileNew));
    ASSERT_TRUE(WaitIdle());
    ASSERT_NE(Document(), nullptr);
    EXPECT_EQ(Document()->AdminTable()[radurad::kCountryByteOffset], image[country]);

    ASSERT_EQ(Window().recentFiles().GetSize(), 1u);
    ASSERT_TRUE(PickMenuItem(cmd::kFileMru1));
    ASSERT_TRUE(WaitIdle());
    ASSERT_NE(Document(), nullptr);
    EXPECT_EQ(Document()->PathName(), file.string());
    ASSERT_EQ(Document()->TemplateRecord().size(), imagefile::kMailboxRecordSize);
    EXPECT_EQ(Document()->TemplateRecord()[100], image[templ]);
}

// Without the default configuration File New makes no document, and Save and
// Save As are greyed; a file of the recent list that it refused stays there.
TEST_F(OfflineSave, WithoutTheDefaultConfigurationNothingIsSavedAndTheRecentFileStays) {
    const fs::path file = work / "kept.bkp";
    SaveAs(file);
    const std::string defaults = radurad::GetDataFilePath("PBXDefaults/defaultadmi200.adm");
    fs::rename(defaults, defaults + ".away");

    const std::string newText = text::GetTranslatedText("IDMsgraduraddoc3_cpp1");
    AnswerBox(newText.substr(0, newText.find('%')), "IDOK");
    ASSERT_TRUE(PickMenuItem(cmd::kFileNew));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Document(), nullptr);
    EXPECT_FALSE(PickMenuItem(cmd::kFileSave)) << "File Save taken without a document";
    EXPECT_FALSE(PickMenuItem(cmd::kFileSaveAs)) << "File Save As taken without a document";
    ASSERT_TRUE(WaitIdle());

    AnswerBox("Cannot open default system parameters file:", "IDOK");
    ASSERT_TRUE(PickMenuItem(cmd::kFileMru1));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Document(), nullptr);
    ASSERT_EQ(Window().recentFiles().GetSize(), 1u) << "the refused file left the recent list";
    EXPECT_EQ(Window().recentFiles()[0], file.string());

    // With the configuration back, the same entry opens the file.
    fs::rename(defaults + ".away", defaults);
    ASSERT_TRUE(PickMenuItem(cmd::kFileMru1));
    ASSERT_TRUE(WaitIdle());
    ASSERT_NE(Document(), nullptr);
    EXPECT_EQ(Document()->PathName(), file.string());
}

// A parameter file whose header stopped being one after it was chosen (here
// from the recent list, which asks no dialog) is refused before anything is
// closed: the header's text is shown, the command ends, the open document
// stays and the file is left as it is.
TEST_F(OfflineSave, AFileWhoseHeaderNoLongerPassesEndsTheOpenAndKeepsTheDocument) {
    const fs::path file = work / "changed.bkp";
    SaveAs(file);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::readFile(file.string(), bytes, 8u << 20));
    ASSERT_GE(bytes.size(), 12u);
    bytes[8] = 1;  // the kind of a backup item
    ASSERT_TRUE(platform::writeFileAtomic(file.string(), bytes, 0600));

    ASSERT_TRUE(PickMenuItem(cmd::kFileNew));
    ASSERT_TRUE(WaitIdle());
    ASSERT_NE(Document(), nullptr);
    const radurad::CRaduradDoc* before = Document();
    const QPointer<radurad::ViewWidget> view = View();
    const std::size_t boxesBefore = Boxes().size();
    AnswerBox(text::GetTranslatedText("IDExceptRadurad_cpp7"), "IDOK");
    ASSERT_TRUE(PickMenuItem(cmd::kFileMru1));
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(Boxes().size(), boxesBefore + 1);
    EXPECT_EQ(Boxes().back(), text::GetTranslatedText("IDExceptRadurad_cpp7"));
    EXPECT_EQ(Document(), before) << "the open document was closed";
    EXPECT_TRUE(view) << "the open document was closed";
    EXPECT_TRUE(Document()->PathName().empty());
    std::vector<uint8_t> after;
    ASSERT_TRUE(platform::readFile(file.string(), after, 8u << 20));
    EXPECT_TRUE(after == bytes) << "the refused file was changed";
}

}  // namespace

// Off line the unit's clock cannot be set: a double click on the system
// date and time item of the system parameters says so and opens nothing.
TEST_F(OfflineSave, OffLineTheUnitsClockItemSaysItNeedsTheUnit) {
    ASSERT_TRUE(ShowPage(radurad::page::kSystemParameters));
    QWidget* page = CurrentPageWidget();
    ASSERT_NE(page, nullptr);
    auto* tabs = page->findChild<radurad::controls::CSECTabCtrl*>("systemSubTabs");
    ASSERT_NE(tabs, nullptr);
    QTabBar* bar = tabs->tabBar();
    for (int t = 0; t < bar->count(); ++t)
        if (bar->tabText(t).toStdString() == text::GetTranslatedText("IDTabSystemParameterPage.cpp.Parameters"))
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
    auto* tree = page->findChild<controls::CParametersTreeCtrl*>("systemTree");
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(WaitFor([&] { return tree->isVisible() && tree->TreeModel()->ItemCount() > 0; }, 5000));
    QModelIndex clock;
    tree->TreeModel()->ForEachItem(QModelIndex(), [&](const QModelIndex& i, CParametersNode* node) {
        if (node && node->GetParameterDescriptor() && (*node)->GetID() == 368) clock = i;
        return !clock.isValid();
    });
    ASSERT_TRUE(clock.isValid());
    for (QModelIndex p = clock.parent(); p.isValid(); p = p.parent()) tree->expand(p);
    tree->scrollTo(clock);
    QApplication::processEvents();
    const size_t boxes = Boxes().size();
    const std::string message = text::GetTranslatedText("IDMsgTabParametersPage_cpp6");
    AnswerBox(message, "IDOK");
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(clock).center());
    ASSERT_TRUE(WaitFor([&] { return Boxes().size() > boxes; }, 5000)) << "nothing was said";
    EXPECT_EQ(Boxes().back(), message);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a dialog opened";
}
