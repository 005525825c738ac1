// The hardware settings page in the real console against the simulated unit:
// opened from the selection bar, it shows the unit's global and 24 port
// settings; a wrong value is refused with its message, a good one is applied
// and the unit's table then holds it.
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QPushButton>
#include <QMessageBox>
#include <QTest>

#include <algorithm>
#include <mutex>

#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/alt_list_view.h"
#include "console/controls/qt/modeless_progress.h"
#include "console/controls/qt/out_bar_ctrl.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/document/admin_sets.h"
#include "console/document/group_operations.h"
#include "console/shell/commands.h"
#include "console/shell/view_logic.h"
#include "console/editors/hardware/qt/hardware_page_widget.h"
#include "console/editors/ports/qt/ports_dialog.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "outside/templates/paramtree.h"
#include "tests/console/program/inprocess_console.h"
#include "tools/unitsim/command_log.h"
#include "tools/unitsim/data/realistic_unit.h"

namespace {

// Notes each progress window shown (its text and where it is on the
// screen) and presses Escape in it, as a user who does not want to wait would.
class EscapeTheProgress : public QObject {
public:
    int shown = 0;
    QString status;
    QRect shownAt;
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* progress = qobject_cast<controls::CProgressDlg*>(watched);
        if (progress && event->type() == QEvent::Show) {
            ++shown;
            status = progress->status()->text();
            shownAt = progress->frameGeometry();
            QCoreApplication::postEvent(progress, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        }
        return false;
    }
};

constexpr const char* kInputGain2 = "IDEditAllPorts|IDPortParams_2|IDPortGainForInputSignal";

std::string Value(const CParametersTree& tree, const char* path) {
    CSTR::CString out;
    return tree.GetValueAsStringByID(path, out) ? out.str() : "<missing>";
}

class console_hardwarePage : public programtest::InProcessConsole {
protected:
    // The unit's hardware settings as a fresh read would decode them.
    std::string UnitValue(const char* path) {
        const auto admin = Unit().table(unitsim::table::kAdmin);
        if (!admin) return "<no table>";
        radurad::AdminSets sets;
        if (sets.Decode(admin->data(), static_cast<uint32_t>(admin->size()),
                        radurad::CRaduradDoc::GetSystemTypeFromAdmin(admin->data())) != 0)
            return "<not decoded>";
        return Value(*sets.Hardware(), path);
    }
    // Types a value into the item's editor and presses Enter.
    void TypeValue(controls::CParametersTreeCtrl* tree, const QModelIndex& item, const QString& text) {
        tree->scrollTo(item);
        tree->setCurrentIndex(item);
        tree->ShowEditor(item);
        ASSERT_TRUE(WaitFor([&] { return tree->OpenEditor() != nullptr; }, 5000));
        auto* edit = qobject_cast<QLineEdit*>(tree->OpenEditor());
        if (!edit) edit = tree->OpenEditor()->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

TEST_F(console_hardwarePage, OpensFromTheSelectionBarChecksAndApplies) {
    ASSERT_NE(Document(), nullptr);
    // The selection bar's item 5, clicked as a user would.
    controls::CGfxOutBarCtrl* bar = Window().navigationBar();
    bar->Model().SetClientRect(bar->rect());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->Model().IconRect(5).center());
    ASSERT_TRUE(WaitFor([&] { return dynamic_cast<hardware::HardwarePageWidget*>(CurrentPageWidget()) != nullptr; }));
    auto* page = dynamic_cast<hardware::HardwarePageWidget*>(CurrentPageWidget());
    EXPECT_EQ(bar->GetSelectedItem(), 5);

    // The unit's global settings and its 24 ports.
    controls::CParametersTreeModel& model = page->logic().Model();
    const QModelIndex ports = model.FindItemByPath("IDEditAllPorts");
    ASSERT_TRUE(ports.isValid());
    EXPECT_EQ(model.rowCount(ports), 24);
    EXPECT_TRUE(model.FindItemByPath("IDGlobalParams").isValid());
    const std::string before = UnitValue(kInputGain2);
    const QModelIndex gain = model.FindItemByPath(kInputGain2).siblingAtColumn(1);
    EXPECT_EQ(gain.data().toString().toStdString(), before);
    page->Tree()->expand(ports);
    page->Tree()->expand(model.FindItemByPath("IDEditAllPorts|IDPortParams_2"));
    Grab(&Window(), "hardware_page");

    // Out of range: refused with the check's message, the old value stays.
    bool refused = false;
    OnNextModal([&](QWidget* w) {
        refused = true;
        if (auto* box = qobject_cast<QMessageBox*>(w))
            box->accept();
        else
            w->close();
    });
    TypeValue(page->Tree(), gain, "3");
    EXPECT_TRUE(WaitFor([&] { return refused; }, 10000));
    ASSERT_FALSE(Boxes().empty());
    page->Tree()->EndEdit(false);

    // A good value is applied and written to the unit.
    const std::string next = before == "-5" ? "-6" : "-5";
    TypeValue(page->Tree(), gain, QString::fromStdString(next));
    EXPECT_EQ(gain.data().toString().toStdString(), next);
    EXPECT_EQ(Value(*Document()->Sets().Hardware(), kInputGain2), before);
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Value(*Document()->Sets().Hardware(), kInputGain2), next);
    EXPECT_EQ(UnitValue(kInputGain2), next);
    EXPECT_EQ(Document()->GroupDirty(5), 0u);
}

// Off line, on a new document made from the defaults: it starts with
// nothing to save.
class console_hardwarePageOffline : public console_hardwarePage {
protected:
    void SetUp() override {
        console_hardwarePage::SetUp();
        if (HasFatalFailure()) return;
        AnswerBox(text::GetTranslatedText("IDMsgRaduradView_cpp14"), "IDYES");
        ASSERT_TRUE(PickMenuItem(radurad::cmd::kConnect));
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(WaitFor([this] { return Window().frame().GetConnectionState() == 1 && Document(); }));
        ASSERT_TRUE(PickMenuItem(radurad::cmd::kFileNew));
        ASSERT_TRUE(WaitIdle());
        ASSERT_NE(Document(), nullptr);
        ASSERT_FALSE(Document()->modified());
        ASSERT_TRUE(ShowPage(hardware::kHardwarePageId));
        page = dynamic_cast<hardware::HardwarePageWidget*>(CurrentPageWidget());
        ASSERT_NE(page, nullptr);
    }
    hardware::HardwarePageWidget* page = nullptr;
};

// Typing into an editor marks the document and the hardware group before
// the value is taken, so a value the validator refuses has marked them too:
// typed, refused, the editor left with Escape and the page with Cancel,
// File › Exit asks to save; No ends the console.
TEST_F(console_hardwarePageOffline, ARefusedTypedValueThenCancelAsksToSaveOnExit) {
    const QModelIndex gain = page->logic().Model().FindItemByPath(kInputGain2).siblingAtColumn(1);
    const std::string before = gain.data().toString().toStdString();
    bool refused = false;
    OnNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        refused = true;
        QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
    });
    TypeValue(page->Tree(), gain, "3");
    ASSERT_TRUE(WaitFor([&] { return refused; }, 10000));
    ASSERT_NE(page->Tree()->OpenEditor(), nullptr) << "the refused value stays in its editor";
    QTest::keyClick(page->Tree()->OpenEditor(), Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return page->Tree()->OpenEditor() == nullptr; }, 5000));
    EXPECT_EQ(gain.data().toString().toStdString(), before);
    EXPECT_EQ(Value(*Document()->Sets().Hardware(), kInputGain2), before) << "the refused value was stored";
    EXPECT_TRUE(Document()->modified());
    EXPECT_EQ(Document()->GroupDirty(5), 1u);

    ASSERT_TRUE(PressPageButton("ID_PAGE_CANCEL"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(dynamic_cast<hardware::HardwarePageWidget*>(CurrentPageWidget()), nullptr);
    // "Save changes to <title>?": the text up to the title.
    const std::string ask = text::FormatSectionText("STRINGTABLE", "AFX_IDP_ASK_TO_SAVE", {"\x01"});
    const std::string question = ask.substr(0, ask.find('\x01'));
    ASSERT_FALSE(question.empty());
    const size_t shown = Boxes().size();
    AnswerBox(question, "IDNO");
    ASSERT_TRUE(PickMenuItem(radurad::cmd::kAppExit));
    ASSERT_TRUE(WaitFor([this] { return !Window().isVisible(); }, 10000)) << "File Exit did not end the console";
    ASSERT_EQ(Boxes().size(), shown + 1) << "File Exit asked nothing";
    EXPECT_EQ(Boxes().back().rfind(question, 0), 0u) << Boxes().back();
}

// The text editor tells the page of what the user types, not of its loading:
// opening an editor and leaving it with Escape marks nothing.
TEST_F(console_hardwarePageOffline, OpeningAnEditorMarksNothing) {
    const QModelIndex gain = page->logic().Model().FindItemByPath(kInputGain2).siblingAtColumn(1);
    controls::CParametersTreeCtrl* tree = page->Tree();
    tree->scrollTo(gain);
    tree->setCurrentIndex(gain);
    tree->ShowEditor(gain);
    ASSERT_TRUE(WaitFor([&] { return tree->OpenEditor() != nullptr; }, 5000));
    QTest::keyClick(tree->OpenEditor(), Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return tree->OpenEditor() == nullptr; }, 5000));
    EXPECT_FALSE(Document()->modified());
    EXPECT_EQ(Document()->GroupDirty(5), 0u);
}

// A value that is stored marks the document and the hardware group at once.
TEST_F(console_hardwarePageOffline, AStoredValueMarksTheDocument) {
    const QModelIndex gain = page->logic().Model().FindItemByPath(kInputGain2).siblingAtColumn(1);
    const std::string next = gain.data().toString() == "-5" ? "-6" : "-5";
    TypeValue(page->Tree(), gain, QString::fromStdString(next));
    EXPECT_EQ(gain.data().toString().toStdString(), next);
    EXPECT_TRUE(Document()->modified());
    EXPECT_EQ(Document()->GroupDirty(5), 1u);
}

// A value the validator refuses, left open in its editor, holds the page:
// a click on another item of the selection bar shows the validator's text
// and the hardware page stays, its editor still open. Escape drops the
// value (the typing has marked the hardware group all the same), and the
// next click leaves the page.
TEST_F(console_hardwarePageOffline, ARefusedOpenValueHoldsThePage) {
    const QModelIndex gain = page->logic().Model().FindItemByPath(kInputGain2).siblingAtColumn(1);
    const std::string before = gain.data().toString().toStdString();
    controls::CParametersTreeCtrl* tree = page->Tree();
    tree->scrollTo(gain);
    tree->setCurrentIndex(gain);
    tree->ShowEditor(gain);
    ASSERT_TRUE(WaitFor([&] { return tree->OpenEditor() != nullptr; }, 5000));
    auto* edit = qobject_cast<QLineEdit*>(tree->OpenEditor());
    if (!edit) edit = tree->OpenEditor()->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, "3");

    std::string refusal;
    OnNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        refusal = box->text().toStdString();
        QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
    });
    controls::CGfxOutBarCtrl* bar = Window().navigationBar();
    bar->Model().SetClientRect(bar->rect());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->Model().IconRect(radurad::page::kSystemParameters).center());
    ASSERT_TRUE(WaitFor([&] { return !refusal.empty(); }, 10000)) << "no refusal";
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(CurrentPageWidget(), page) << "the page with the refused value stays";
    ASSERT_NE(tree->OpenEditor(), nullptr);
    QTest::keyClick(tree->OpenEditor(), Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return tree->OpenEditor() == nullptr; }, 5000));
    EXPECT_EQ(gain.data().toString().toStdString(), before);
    EXPECT_EQ(Value(*Document()->Sets().Hardware(), kInputGain2), before);
    EXPECT_EQ(Document()->GroupDirty(5), 1u);

    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->Model().IconRect(radurad::page::kSystemParameters).center());
    EXPECT_TRUE(WaitFor([&] { return View()->logic().GetCurrentPageId() == radurad::page::kSystemParameters; }, 10000));
}

// The port selection dialog of the page: it starts from the page's values,
// keeps each port's edits while the user moves between ports, refuses an OK
// without a chosen port, and on OK the chosen ports take the tree shown and
// the ports edited but not chosen keep their values; the apply then brings
// exactly those values to the unit.
TEST_F(console_hardwarePage, PortSelectionDialogCopiesOnePortToTheChosenPorts) {
    ASSERT_TRUE(ShowPage(hardware::kHardwarePageId));
    auto* page = dynamic_cast<hardware::HardwarePageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    auto gainPath = [](int port) {
        return "IDEditAllPorts|IDPortParams_" + std::to_string(port) + "|IDPortGainForInputSignal";
    };
    std::vector<std::string> before;
    for (int port = 1; port <= 24; ++port) before.push_back(UnitValue(gainPath(port).c_str()));
    const std::string gain3 = before[2] == "1" ? "2" : "1";
    const std::string gain5 = before[4] == "-1" ? "-2" : "-1";

    auto gainItem = [](ports::PortsDialog* d) {
        QModelIndex item;
        d->treeModel()->ForEachItem(QModelIndex(), [&](const QModelIndex& i, CParametersNode* n) {
            if (n && n->GetParameterDescriptor() && n->GetParameterDescriptor()->GetID() == 531) item = i;
            return !item.isValid();
        });
        return item.siblingAtColumn(1);
    };
    bool done = false;
    OnNextModal([&](QWidget* w) {
        auto* d = qobject_cast<ports::PortsDialog*>(w);
        ASSERT_NE(d, nullptr);
        // 24 ticked ports, port 1's values from the page.
        ASSERT_EQ(d->PortCount(), 24);
        for (int row = 0; row < 24; ++row) EXPECT_TRUE(d->IsPortChecked(row)) << row;
        // A right click on the scroll bars of the list and of the tree shows no
        // menu, neither the scroll bar's own nor the window's; on the list's
        // rows it is passed on.
        {
            controls::CScrollAwareListCtrl* list = d->portList();
            int windowMenus = 0, popups = 0;
            d->setContextMenuPolicy(Qt::CustomContextMenu);
            QObject::connect(d, &QWidget::customContextMenuRequested, d, [&] { ++windowMenus; });
            QTimer closer;  // a menu that shows is counted and closed
            closer.setInterval(50);
            QObject::connect(&closer, &QTimer::timeout, [&] {
                if (QWidget* popup = QApplication::activePopupWidget()) {
                    ++popups;
                    popup->close();
                }
            });
            closer.start();
            for (QScrollBar* bar : {list->verticalScrollBar(), list->horizontalScrollBar(),
                                    d->tree()->verticalScrollBar(), d->tree()->horizontalScrollBar()}) {
                QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(3, 3), bar->mapToGlobal(QPoint(3, 3)));
                QApplication::sendEvent(bar, &click);
            }
            QApplication::processEvents();
            EXPECT_EQ(popups, 0);
            EXPECT_EQ(windowMenus, 0);
            const QPoint onRow = list->GetCellRect(1, 0).center();
            QContextMenuEvent click(QContextMenuEvent::Mouse, onRow, list->viewport()->mapToGlobal(onRow));
            QApplication::sendEvent(list->viewport(), &click);
            EXPECT_EQ(windowMenus, 1);
            d->setContextMenuPolicy(Qt::DefaultContextMenu);
        }
        EXPECT_EQ(gainItem(d).data().toString().toStdString(), before[0]);
        // Port 3 and port 5 edited; back on port 3 its edit is still there.
        QTest::mouseClick(d->portList()->viewport(), Qt::LeftButton, {}, d->portList()->GetCellRect(2, 0).center());
        ASSERT_EQ(d->CurrentPort(), 2);
        TypeValue(d->tree(), gainItem(d), QString::fromStdString(gain3));
        QTest::mouseClick(d->portList()->viewport(), Qt::LeftButton, {}, d->portList()->GetCellRect(4, 0).center());
        ASSERT_EQ(d->CurrentPort(), 4);
        TypeValue(d->tree(), gainItem(d), QString::fromStdString(gain5));
        d->SetCurrentPort(2);
        EXPECT_EQ(gainItem(d).data().toString().toStdString(), gain3);
        // No port ticked: the message, and the dialog stays.
        QTest::mouseClick(d->findChild<QPushButton*>("uncheckAll"), Qt::LeftButton);
        const size_t boxes = Boxes().size();
        OnNextModal([](QWidget* box) {
            if (auto* b = qobject_cast<QMessageBox*>(box)) b->accept();
        });
        auto* ok = d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(Boxes().size(), boxes + 1);
        EXPECT_TRUE(d->isVisible());
        // Ports 2 and 7 take what port 3 shows.
        for (int row : {1, 6}) d->SetPortChecked(row, true);
        Grab(d, "hardware_ports_dialog");
        QTest::mouseClick(ok, Qt::LeftButton);
        done = true;
    });
    // The link item "Port Parameters", activated as a user does.
    controls::CParametersTreeModel& model = page->logic().Model();
    const QModelIndex link = model.FindItemByPath("IDEditAllPorts");
    ASSERT_TRUE(link.isValid());
    page->Tree()->scrollTo(link);
    const QRect rect = page->Tree()->visualRect(link);
    QTest::mouseDClick(page->Tree()->viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_TRUE(WaitFor([&] { return done; }, 30000));
    ASSERT_TRUE(WaitIdle());

    std::vector<std::string> expected = before;
    expected[1] = expected[6] = gain3;
    for (int port = 1; port <= 24; ++port)
        EXPECT_EQ(model.FindItemByPath(gainPath(port)).siblingAtColumn(1).data().toString().toStdString(),
                  expected[port - 1])
            << "port " << port;
    EXPECT_EQ(Document()->GroupDirty(5), 1u);
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    for (int port = 1; port <= 24; ++port) EXPECT_EQ(UnitValue(gainPath(port).c_str()), expected[port - 1]) << port;
}

// The user's road of an edit for some ports: Uncheck All, ports 3 and 5
// ticked with the space bar, port 1 shown again and its Gain for Output
// Signal typed as 4, OK, then Apply. Ports 3 and 5 get port 1's values with
// the gain of 4; port 1, shown but not chosen, and every other port keep
// their bytes on the unit.
TEST_F(console_hardwarePage, AnEditForSomePortsReachesOnlyThePortsChosen) {
    ASSERT_TRUE(ShowPage(hardware::kHardwarePageId));
    auto* page = dynamic_cast<hardware::HardwarePageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    auto outputGain = [](int port) {
        return "IDEditAllPorts|IDPortParams_" + std::to_string(port) + "|IDPortGainForOutputSignal";
    };
    ASSERT_NE(UnitValue(outputGain(1).c_str()), "4") << "the edit would change nothing on port 1";
    const std::vector<uint8_t> before = Unit().table(unitsim::table::kAdmin).value_or(std::vector<uint8_t>{});
    ASSERT_FALSE(before.empty());
    controls::CParametersTreeModel& model = page->logic().Model();
    const QModelIndex gainOnPage = model.FindItemByPath(outputGain(1));
    ASSERT_TRUE(gainOnPage.isValid());
    const int32_t gainId = model.GetItemNode(gainOnPage)->GetParameterDescriptor()->GetID();
    std::vector<std::string> port1;  // port 1's values as the unit holds them
    {
        radurad::AdminSets sets;
        ASSERT_EQ(sets.Decode(before.data(), static_cast<uint32_t>(before.size()),
                              radurad::CRaduradDoc::GetSystemTypeFromAdmin(before.data())),
                  0);
        const CParametersTree& tree = *sets.Hardware();
        const CParametersNode* port = tree.GetParameterNodeByID("IDEditAllPorts|IDPortParams_1");
        ASSERT_NE(port, nullptr);
        for (const CParametersNode* n = tree.GetChildItem(port); n; n = tree.GetNextSiblingItem(n))
            port1.push_back(n->GetParameterDescriptor()->GetID() == gainId
                                ? std::string("4")
                                : n->GetParameterDescriptor()->GetValueAsString().str());
    }

    bool done = false;
    OnNextModal([&](QWidget* w) {
        auto* d = qobject_cast<ports::PortsDialog*>(w);
        ASSERT_NE(d, nullptr);
        QTest::mouseClick(d->findChild<QPushButton*>("uncheckAll"), Qt::LeftButton);
        for (int row = 0; row < 24; ++row) ASSERT_FALSE(d->IsPortChecked(row)) << row;
        // A click on the row shows the port; the space bar ticks it.
        for (int row : {2, 4}) {
            QTest::mouseClick(d->portList()->viewport(), Qt::LeftButton, {},
                              d->portList()->GetCellRect(row, 0).center());
            ASSERT_EQ(d->CurrentPort(), row);
            ASSERT_EQ(QApplication::focusWidget(), d->portList());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            EXPECT_TRUE(d->IsPortChecked(row)) << row;
        }
        QTest::mouseClick(d->portList()->viewport(), Qt::LeftButton, {}, d->portList()->GetCellRect(0, 0).center());
        ASSERT_EQ(d->CurrentPort(), 0);
        QModelIndex gain;
        d->treeModel()->ForEachItem(QModelIndex(), [&](const QModelIndex& i, CParametersNode* n) {
            if (n && n->GetParameterDescriptor() && n->GetParameterDescriptor()->GetID() == gainId) gain = i;
            return !gain.isValid();
        });
        ASSERT_TRUE(gain.isValid());
        TypeValue(d->tree(), gain.siblingAtColumn(1), "4");
        for (int row = 0; row < 24; ++row) EXPECT_EQ(d->IsPortChecked(row), row == 2 || row == 4) << row;
        QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        done = true;
    });
    const QModelIndex link = model.FindItemByPath("IDEditAllPorts");
    ASSERT_TRUE(link.isValid());
    page->Tree()->scrollTo(link);
    QTest::mouseDClick(page->Tree()->viewport(), Qt::LeftButton, {}, page->Tree()->visualRect(link).center());
    ASSERT_TRUE(WaitFor([&] { return done; }, 30000));
    ASSERT_TRUE(WaitIdle());

    std::mutex logLock;
    std::vector<std::string> log;
    unitsim::SetCommandLog([&](const std::string& line) {
        std::lock_guard lock(logLock);
        log.push_back(line);
    });
    ASSERT_TRUE(PressPageButton("ID_PAGE_APPLY"));
    ASSERT_TRUE(WaitIdle());
    unitsim::SetCommandLog({});
    {
        // The apply wrote the administration table.
        std::lock_guard lock(logLock);
        const auto writes = std::count_if(log.begin(), log.end(), [](const std::string& l) {
            return l.rfind("command 0x4 table 0,", 0) == 0 || l.rfind("command 0x39 table 0,", 0) == 0;
        });
        std::string all;
        for (const std::string& l : log) all += l + "\n";
        EXPECT_GT(writes, 0) << all;
    }

    // Read back: ports 3 and 5 hold port 1's values with the new gain.
    const std::vector<uint8_t> after = Unit().table(unitsim::table::kAdmin).value_or(std::vector<uint8_t>{});
    radurad::AdminSets sets;
    ASSERT_EQ(sets.Decode(after.data(), static_cast<uint32_t>(after.size()),
                          radurad::CRaduradDoc::GetSystemTypeFromAdmin(after.data())),
              0);
    const CParametersTree& tree = *sets.Hardware();
    for (int port : {3, 5}) {
        const std::string path = "IDEditAllPorts|IDPortParams_" + std::to_string(port);
        const CParametersNode* item = tree.GetParameterNodeByID(path.c_str());
        ASSERT_NE(item, nullptr);
        std::vector<std::string> values;
        for (const CParametersNode* n = tree.GetChildItem(item); n; n = tree.GetNextSiblingItem(n))
            values.push_back(n->GetParameterDescriptor()->GetValueAsString().str());
        EXPECT_EQ(values, port1) << "port " << port;
        EXPECT_EQ(Value(tree, outputGain(port).c_str()), "4") << "port " << port;
    }
    // Every other byte of the table as it was: port 1 and the ports not
    // chosen keep their records (24 records of 28 bytes).
    constexpr size_t kPortRecords = 6896, kPortRecordSize = 28;
    ASSERT_EQ(after.size(), before.size());
    std::vector<size_t> changedElsewhere;
    for (size_t i = 0; i < before.size(); ++i) {
        const bool chosen = (i >= kPortRecords + 2 * kPortRecordSize && i < kPortRecords + 3 * kPortRecordSize) ||
                            (i >= kPortRecords + 4 * kPortRecordSize && i < kPortRecords + 5 * kPortRecordSize);
        if (!chosen && after[i] != before[i]) changedElsewhere.push_back(i);
    }
    EXPECT_EQ(changedElsewhere, std::vector<size_t>{}) << "offsets of bytes changed outside ports 3 and 5";
}

// A gain of 250 typed into port 3's tree and left open: a click on port 5
// is refused with the validator's message and the dialog stays on port 3;
// the rows show the port numbers. Cancel hands back nothing.
TEST_F(console_hardwarePage, PortSelectionDialogKeepsTheRowOfAnInvalidValue) {
    ASSERT_TRUE(ShowPage(hardware::kHardwarePageId));
    auto* page = dynamic_cast<hardware::HardwarePageWidget*>(CurrentPageWidget());
    ASSERT_NE(page, nullptr);
    bool done = false;
    size_t refusals = 0;
    OnNextModal([&](QWidget* w) {
        auto* d = qobject_cast<ports::PortsDialog*>(w);
        ASSERT_NE(d, nullptr);
        for (int row = 0; row < 24; ++row)
            EXPECT_EQ(d->portList()->model()->index(row, 0).data().toString().toStdString(),
                      ::text::FormatTranslatedText("IDS_SelectPortsDlg_cpp_PNo", {row + 1}))
                << row;
        QTest::mouseClick(d->portList()->viewport(), Qt::LeftButton, {}, d->portList()->GetCellRect(2, 0).center());
        ASSERT_EQ(d->CurrentPort(), 2);
        QModelIndex gain;
        d->treeModel()->ForEachItem(QModelIndex(), [&](const QModelIndex& i, CParametersNode* n) {
            if (n && n->GetParameterDescriptor() && n->GetParameterDescriptor()->GetID() == 531) gain = i;
            return !gain.isValid();
        });
        ASSERT_TRUE(gain.isValid());
        d->tree()->scrollTo(gain);
        d->tree()->setCurrentIndex(gain.siblingAtColumn(1));
        d->tree()->ShowEditor(gain.siblingAtColumn(1));
        ASSERT_TRUE(WaitFor([&] { return d->tree()->OpenEditor() != nullptr; }, 5000));
        auto* edit = qobject_cast<QLineEdit*>(d->tree()->OpenEditor());
        if (!edit) edit = d->tree()->OpenEditor()->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QTest::keyClicks(edit, "250");
        const size_t boxes = Boxes().size();
        // The refusal is answered with a click on its button.
        OnNextModal([](QWidget* box) {
            auto* b = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(b, nullptr);
            ASSERT_FALSE(b->buttons().isEmpty());
            QTest::mouseClick(b->buttons().front(), Qt::LeftButton);
        });
        QTest::mouseClick(d->portList()->viewport(), Qt::LeftButton, {}, d->portList()->GetCellRect(4, 0).center());
        WaitFor([&] { return Boxes().size() > boxes; }, 3000);
        refusals = Boxes().size() - boxes;
        EXPECT_EQ(d->CurrentPort(), 2) << "the row of the invalid value stays";
        Grab(d, "ports_dialog_invalid_value");
        QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        if (d->isVisible()) d->reject();
        done = true;
    });
    controls::CParametersTreeModel& model = page->logic().Model();
    const QModelIndex link = model.FindItemByPath("IDEditAllPorts");
    ASSERT_TRUE(link.isValid());
    page->Tree()->scrollTo(link);
    QTest::mouseDClick(page->Tree()->viewport(), Qt::LeftButton, {}, page->Tree()->visualRect(link).center());
    ASSERT_TRUE(WaitFor([&] { return done; }, 30000));
    ASSERT_TRUE(WaitIdle());
    EXPECT_GE(refusals, 1u) << "the validator's message";
    EXPECT_EQ(Document()->GroupDirty(5), 0u);
}

// Each of the selection bar's eight items opens its page through the view.
TEST_F(console_hardwarePage, SelectionBarOpensEachMainPage) {
    controls::CGfxOutBarCtrl* bar = Window().navigationBar();
    ASSERT_EQ(bar->GetItemCount(), 8);
    bar->Model().SetClientRect(bar->rect());
    for (int page = 0; page < 8; ++page) {
        SCOPED_TRACE(page);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->Model().LabelRect(page).center());
        EXPECT_TRUE(WaitFor([&] { return View() && View()->logic().GetCurrentPageId() == page; }, 10000));
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(bar->GetSelectedItem(), page);
        EXPECT_NE(CurrentPageWidget(), nullptr);
    }
    Grab(&Window(), "selection_bar_pages");
}

// The page's tree of some 700 items is filled with the progress window over
// it (on the screen, within the console's window, at the size it is shown
// at); Escape there stops the waiting, and the page still holds the whole
// tree, editable, once the fill ends.
TEST_F(console_hardwarePage, FillsItsLargeTreeUnderTheProgressWindowThatEscapeEnds) {
    ASSERT_TRUE(Document()->EnsureGroupRead(radurad::group::kHardware));
    ASSERT_TRUE(WaitIdle());
    const CParametersTree* hardware = Document()->Sets().Hardware();
    ASSERT_NE(hardware, nullptr);
    ASSERT_GT(hardware->GetItemCount(), controls::kProgressItemThreshold);
    EscapeTheProgress watch;
    qApp->installEventFilter(&watch);
    controls::CGfxOutBarCtrl* bar = Window().navigationBar();
    bar->Model().SetClientRect(bar->rect());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->Model().IconRect(hardware::kHardwarePageId).center());
    const bool opened =
        WaitFor([&] { return dynamic_cast<hardware::HardwarePageWidget*>(CurrentPageWidget()) != nullptr; });
    ASSERT_TRUE(WaitIdle());
    qApp->removeEventFilter(&watch);
    ASSERT_TRUE(opened);
    EXPECT_EQ(watch.shown, 1) << "one progress window while the tree fills";
    EXPECT_FALSE(watch.status.isEmpty());
    EXPECT_TRUE(Window().frameGeometry().contains(watch.shownAt))
        << "progress window at " << watch.shownAt.x() << "," << watch.shownAt.y() << " "
        << watch.shownAt.width() << "x" << watch.shownAt.height();
    EXPECT_LT(watch.shownAt.width(), Window().width() / 2) << "shown at its own size";
    EXPECT_TRUE(Window().findChildren<controls::CProgressDlg*>().isEmpty());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<controls::CProgressDlg*>(w), nullptr) << "the window is gone after the fill";
    auto* page = dynamic_cast<hardware::HardwarePageWidget*>(CurrentPageWidget());
    EXPECT_TRUE(page->Tree()->isEnabled()) << "the tree is given back to the user";
    controls::CParametersTreeModel whole;
    whole.SetParametersTree(hardware);
    EXPECT_EQ(page->logic().Model().ItemCount(), whole.ItemCount()) << "the fill ends whole after Escape";
    const QModelIndex ports = page->logic().Model().FindItemByPath("IDEditAllPorts");
    ASSERT_TRUE(ports.isValid());
    EXPECT_EQ(page->logic().Model().rowCount(ports), 24);
}

}  // namespace
