// The hardware settings page's logic over a document stand-in: edits are
// checked and kept in the working copy until applied, edit-all-ports copies,
// the relative values, and the Cancel paths (write, restore, refusals).
#include <gtest/gtest.h>

#include <cstdio>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "console/controls/models/param_tree_model.h"
#include "console/editors/hardware/hardware_page.h"
#include "console/editors/services/relative_parameters.h"
#include "console/tables/service_settings.h"
#include "console/schema/hardware_trees.h"
#include "console/schema/system_parameters.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/text/multilanguage.h"
#include "outside/templates/paramtree.h"
#include "platform/files.h"
#include "tests/console/editors/support/editors_env.h"

namespace {

namespace mb = radurad::mb;

// A path is the chain of node IDs from the root, joined by "|". The same string finds the node in
// the document's tree and the row in the page's model, so a test can compare the two.
constexpr const char* kInputGain2 = "IDEditAllPorts|IDPortParams_2|IDPortGainForInputSignal";
constexpr const char* kCompress2 = "IDEditAllPorts|IDPortParams_2|IDCompressMode";

// Counts the calls the page makes and lets a test choose how the unit answers. The tree is the
// applied state; an edit that has not been applied must not show up in it.
struct FakeDocument : hardware::IHardwareDocument {
    CHardwareSettingsTree tree;
    bool hasTree = true;
    bool connected = false;
    bool writeOk = true;
    int marks = 0, writes = 0, applies = 0;
    std::string snapshot;
    CParametersTree* HardwareTree() override { return hasTree ? &tree : nullptr; }
    schema::IMailboxLookup* Mailboxes() override { return nullptr; }
    void MarkHardwareChanged() override { ++marks; }
    bool IsUnitConnected() override { return connected; }
    // The attempt is counted before the result is known, so a failed write can be told from one
    // that was not tried.
    bool WriteHardwareGroup() override {
        ++writes;
        return writeOk;
    }
    // Off line there is nothing to send, so applying succeeds whatever writeOk says; on line the
    // two share the same outcome.
    bool ApplyHardwareGroup() override {
        ++applies;
        return !connected || writeOk;
    }
    std::string SnapshotPath() override { return snapshot; }
};

// Answers at once with the preset button, so no test waits for a user, and keeps the texts that
// would have been shown.
struct Boxes : radurad::MessageBoxService {
    int answer = mb::kIdYes;
    std::vector<std::string> shown;
    int Show(const std::string& text, uint32_t) override {
        shown.push_back(text);
        return answer;
    }
};

std::string DocValue(const CParametersTree& tree, const char* path) {
    return editorstest::ValueAt(tree, path);
}

class HardwarePage : public ::testing::Test {
protected:
    void SetUp() override {
        text::InitMultilanguage(false);
        editorstest::InstallTexts();
        auto doc = std::make_unique<FakeDocument>();
        // The page takes ownership of the document below. This plain pointer stays valid only as
        // long as m_page lives, and TearDown still reads through it.
        m_doc = doc.get();
        const char* tmp = std::getenv("TMPDIR");
        m_dir = std::string(tmp ? tmp : "/tmp") + "/hwpage-XXXXXX";
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer, and m_dir holds the real directory name afterwards.
        ASSERT_NE(mkdtemp(m_dir.data()), nullptr);
        // Only the path is set; no file is created. A test therefore starts without a snapshot and
        // has to write one if it needs it.
        m_doc->snapshot = m_dir + "/" + services::kRelativeParametersFile;
        m_page = std::make_unique<hardware::CTabHWSettingPage>(std::move(doc), &m_boxes);
        ASSERT_TRUE(m_page->ActivatePage());
    }
    void TearDown() override {
        // The file goes first, because rmdir removes only an empty directory.
        platform::removeFile(m_doc->snapshot);
        rmdir(m_dir.c_str());
    }
    controls::CParametersTreeModel& model() { return m_page->Model(); }
    // The model finds a row by its first column, while the value is shown and edited in column 1
    // beside it.
    QModelIndex Item(const char* path) { return model().FindItemByPath(path).siblingAtColumn(1); }
    std::string Shown(const char* path) { return Item(path).data().toString().toStdString(); }
    // The user types a value: the control's notices, then the store.
    bool Type(const char* path, const char* value) { return model().setData(Item(path), QString(value)); }

    Boxes m_boxes;
    FakeDocument* m_doc = nullptr;
    std::string m_dir;
    std::unique_ptr<hardware::CTabHWSettingPage> m_page;
};

TEST_F(HardwarePage, EditsAreCheckedAndReachTheDocumentOnlyOnApply) {
    // 24 ports with 28 parameters each make 672 rows, and the port nodes and other branches come
    // on top.
    ASSERT_GT(model().ItemCount(), 24 * 28);
    const std::string before = DocValue(m_doc->tree, kInputGain2);

    // The editor's keystroke marks the document before the value is checked;
    // out of range (-8 to 2) the value is refused and the old one stays.
    model().Notify(controls::kNotifyValueChanging, Item(kInputGain2).siblingAtColumn(0));
    EXPECT_EQ(m_doc->marks, 1);
    // The value 3 lies just above the upper bound of 2. The mark set by the keystroke is a
    // separate matter from whether the value is accepted.
    EXPECT_FALSE(Type(kInputGain2, "3"));
    EXPECT_EQ(Shown(kInputGain2), before);

    ASSERT_TRUE(Type(kInputGain2, "-5"));
    EXPECT_EQ(Shown(kInputGain2), "-5");
    // Leaving and showing the page again keeps the edit; the document still has the old value.
    ASSERT_TRUE(m_page->SavePageData());
    ASSERT_TRUE(m_page->ActivatePage());
    EXPECT_EQ(Shown(kInputGain2), "-5");
    EXPECT_EQ(DocValue(m_doc->tree, kInputGain2), before);

    ASSERT_TRUE(m_page->ApplyPageData());
    EXPECT_EQ(DocValue(m_doc->tree, kInputGain2), "-5");
}

TEST_F(HardwarePage, ApplyToSelectedPortsReplacesOnlyTheChosenPorts) {
    // A single port's tree stands for the values the user chose for all selected ports. Its root
    // has the template's ID, so the path begins with IDPortParams_m1 instead of a port number.
    CHardwarePortTree edited(schema::kAllPortsTemplate);
    edited.GetParameterNodeByID("IDPortParams_m1|IDPortGainForInputSignal")->GetParameterDescriptor()->SetValue("1");
    const std::string port4 = Shown("IDEditAllPorts|IDPortParams_4|IDPortGainForInputSignal");
    // The selection holds positions counted from zero, while ports are numbered from one: {2, 4}
    // means ports 3 and 5. Port 4 lies between them, so a shift by one would show.
    ASSERT_TRUE(m_page->ApplyToSelectedPorts(edited, {2, 4}));

    const QModelIndex all = model().FindItemByPath("IDEditAllPorts");
    ASSERT_EQ(model().rowCount(all), 24);
    for (int n : {3, 5}) {
        const QModelIndex port = model().index(n - 1, 0, all);
        const CParametersNode* node = model().GetItemNode(port);
        // A copied port must carry its own ID, 573 for port 3 and 575 for port 5, and not the one
        // all copies would inherit from the template.
        EXPECT_EQ(node->GetParameterDescriptor()->GetID(), 570 + n);
        EXPECT_EQ(node->GetStyle(), 0u);
        // Named as the ports left as they were are named ("Port #04").
        char name[16];
        std::snprintf(name, sizeof name, "Port #%02d", n);
        EXPECT_EQ(node->GetName().str(), name);
        EXPECT_EQ(model().GetItemNode(model().index(3, 0, all))->GetName().str(), "Port #04");
        EXPECT_EQ(model().rowCount(port), 28);
    }
    EXPECT_EQ(Shown("IDEditAllPorts|IDPortParams_3|IDPortGainForInputSignal"), "1");
    EXPECT_EQ(Shown("IDEditAllPorts|IDPortParams_4|IDPortGainForInputSignal"), port4);
    // Still 24 ports: the copies take the place of the old nodes and are not added beside them.
    EXPECT_EQ(model().rowCount(all), 24);
}

TEST_F(HardwarePage, NoticeTakesRelativeValuesAndKeepsOtherEdits) {
    EXPECT_EQ(hardware::RelativeValuePaths().size(), 199u);
    ASSERT_TRUE(Type(kInputGain2, "-5"));
    const QModelIndex compress = Item(kCompress2);
    ASSERT_TRUE(compress.isValid());
    const std::string compressBefore = Shown(kCompress2);

    // The document's tree is changed behind the page's back, so the page holds -5 while the
    // document holds -7.
    m_doc->tree.GetParameterNodeByID(kInputGain2)->GetParameterDescriptor()->SetValue("-7");
    m_page->OnPageNotify(nullptr, 104, 0);  // another notice: nothing
    EXPECT_EQ(Shown(kInputGain2), "-5");
    // For a relative value the document wins over the edit on the page. The compress mode is not
    // among those values and keeps what it showed.
    m_page->OnPageNotify(nullptr, hardware::kNoticeRelativeValues, 0);
    EXPECT_EQ(Shown(kInputGain2), "-7");
    EXPECT_EQ(Shown(kCompress2), compressBefore);
}

TEST_F(HardwarePage, CancelPaths) {
    struct Case {
        const char* name;
        bool writeRequested, relativeChanged, connected, writeOk;
        int answer;
        bool closes;
        int writes;
        bool docTakesEdit;
    };
    // Yes applies the edit to the document before the write is tried, so a failed write keeps the
    // page open with the document already changed. Off line the page may close after applying,
    // with no write attempted. No, and changed relative values, need the snapshot to go back to;
    // without it the page refuses to close and the document stays as it was.
    const Case cases[] = {
        {"no flags: closes, edits dropped", false, false, true, true, mb::kIdYes, true, 0, false},
        {"write asked, Cancel: stays", true, false, true, true, mb::kIdCancel, false, 0, false},
        {"write asked, Yes off line: applied, not written", true, false, false, true, mb::kIdYes, true, 0, true},
        {"write asked, Yes on line: written", true, false, true, true, mb::kIdYes, true, 1, true},
        {"write asked, Yes, write fails: stays", true, false, true, false, mb::kIdYes, false, 1, true},
        {"write asked, No without snapshot: refused", true, false, true, true, mb::kIdNo, false, 0, false},
        {"relative values, no snapshot: refused", false, true, true, true, mb::kIdYes, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds a new document, page and directory for the case, so an edit applied in one case
        // cannot reach the next.
        SetUp();
        m_doc->connected = c.connected;
        m_doc->writeOk = c.writeOk;
        m_boxes.answer = c.answer;
        // Read again for each case, since the document is new; it is the value expected wherever
        // the edit must not arrive.
        const std::string before = DocValue(m_doc->tree, kInputGain2);
        ASSERT_TRUE(Type(kInputGain2, "-6"));
        m_page->writeRequested = c.writeRequested;
        m_page->relativeValuesChanged = c.relativeChanged;
        EXPECT_EQ(m_page->ConfirmClosePage(), c.closes);
        EXPECT_EQ(m_doc->writes, c.writes);
        EXPECT_EQ(DocValue(m_doc->tree, kInputGain2), c.docTakesEdit ? "-6" : before);
        TearDown();
    }
}

TEST_F(HardwarePage, RestoreTakesTheSnapshotsRelativeValuesAndAppliesTheRest) {
    // The PBX environment page's snapshot holds input gain -8 for port 2.
    CHardwareSettingsTree snapshotTree;
    // Takes the lowest value allowed, -8, which differs from the -6 typed below, so the result
    // shows which of the two won.
    snapshotTree.GetParameterNodeByID(kInputGain2)->GetParameterDescriptor()->SetValue("-8");
    {
        editorstest::UnitHost host{20};
        CSystemParameters system;
        CServiceSettings settings;
        // Written under another name and renamed once Write has succeeded, so the path the page
        // reads holds a complete file. The block ends before the page is asked to close, which
        // also releases the writer.
        CRelativeParametersFile writer(m_doc->snapshot + ".w");
        ASSERT_TRUE(writer.Write({&system, &settings, &snapshotTree, host.GetAdminTable()}));
        ASSERT_EQ(std::rename((m_doc->snapshot + ".w").c_str(), m_doc->snapshot.c_str()), 0);
    }
    const char* sensitivity2 = "IDEditAllPorts|IDPortParams_2|IDPortDTMFDetectionSensitivity";
    // Two edits with different fates: the gain is a relative value and goes back to the snapshot's
    // -8, while the sensitivity is not and reaches the document as typed, -40.
    ASSERT_TRUE(Type(kInputGain2, "-6"));
    ASSERT_TRUE(Type(sensitivity2, "-40"));
    m_page->relativeValuesChanged = true;
    m_doc->connected = true;
    EXPECT_TRUE(m_page->ConfirmClosePage());
    EXPECT_EQ(m_doc->applies, 1);
    EXPECT_EQ(DocValue(m_doc->tree, kInputGain2), "-8");
    EXPECT_EQ(Shown(kInputGain2), "-8");
    EXPECT_EQ(DocValue(m_doc->tree, sensitivity2), "-40");
    EXPECT_TRUE(platform::fileExists(m_doc->snapshot));  // the other page's file stays
}

TEST_F(HardwarePage, OtherActivationsAndNoticesDoNothing) {
    int asked = 0;
    // Stands in for the port dialog; returning false means the user cancelled.
    m_page->editPorts = [&](CParametersTree&, std::vector<int>&) {
        ++asked;
        return false;
    };
    controls::CParametersCtrlNotify n;
    // The same kind of notice is sent for both nodes, so the node alone decides whether the port
    // dialog opens.
    n.kind = controls::kNotifyLinkClick;
    n.node = model().GetItemNode(model().FindItemByPath("IDGlobalParams"));
    m_page->OnParametersTreeNotify(n);
    EXPECT_EQ(asked, 0);
    n.node = model().GetItemNode(model().FindItemByPath("IDEditAllPorts"));
    m_page->OnParametersTreeNotify(n);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(m_doc->marks, 0);  // cancelled: nothing marked
}

}  // namespace
