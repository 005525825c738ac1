// The PBX defaults in the real console against the simulated unit: the
// defaults version check of the start-up (a fresh data folder keeps the
// shipped defaults; a recorded version older than the templates resets them
// and the PBX dialog opens at once), and the defaults of another unit model
// chosen in the PBX dialog and sent to a unit of that model.
#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>

#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/editors/pbx/defaults_rows.h"
#include "console/editors/pbx/pbx_defaults.h"
#include "console/editors/pbx/qt/pbx_dialog.h"
#include "console/editors/pbx/values_file.h"
#include "console/shell/app_logic.h"
#include "console/document/imagefile.h"
#include "console/document/paths.h"
#include "console/common/registry_profile.h"
#include "console/common/shell_text.h"
#include "core/codec/orvtables.h"
#include "core/foundation/bcd.h"
#include "platform/files.h"
#include "tests/console/program/inprocess_console.h"

#include <unistd.h>
#include "tests/support/qt_menus.h"
#include "tests/support/read_file.h"
#include "tools/unitsim/command_log.h"
#include "tools/unitsim/data/realistic_unit.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
constexpr uint32_t kPbxSelect = 32924;
constexpr uint32_t kSendDefaults = 32925;
constexpr uint32_t kDefaultDataTable = 52;
// The templates version the console ships, as "Version.bin" records it.
const Bytes kCurrentVersion{0x00, 0x02, 0x00, 0x6C};

Bytes ReadAll(const std::string& path) {
    return testsupport::ReadFileBytes(path);
}

void WriteAll(const std::string& path, const Bytes& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string DataFile(const char* name) {
    return radurad::GetDataFilePath(std::string("PBXDefaults/") + name);
}

// A data folder without a data version, as after a new installation: it is
// seeded with the shipped defaults, the check finds them current, no dialog
// opens and nothing is deleted; the first start rebuilds the default rows
// file from the templates (a new file, the same bytes) and records the data
// version.
class console_pbxFirstStart : public programtest::InProcessConsole {
protected:
    bool FreshDataFolder() const override { return true; }
    void PrepareUnit(unitsim::Simulator&) override {
        radurad::CreateUserFolders();
        m_seededRows = fs::status(DataFile("DefaultsParameters200.ini")).type() == fs::file_type::regular
                           ? InodeOf(DataFile("DefaultsParameters200.ini"))
                           : 0;
    }
    static uint64_t InodeOf(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_ino) : 0;
    }
    uint64_t m_seededRows = 0;
};

TEST_F(console_pbxFirstStart, FreshDataFolderKeepsTheShippedDefaults) {
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(radurad::pbx::g_DefaultsChanged);
    EXPECT_EQ(ReadAll(DataFile("Version.bin")), kCurrentVersion);
    EXPECT_EQ(ReadAll(DataFile("DefaultsParameters200.ini")),
              ReadAll(radurad::GetProgramFilePath("PBXDefaults/DefaultsParameters200.ini")));
    EXPECT_TRUE(fs::exists(DataFile("TreeDefaultsParameters200.tre")));
    ASSERT_NE(m_seededRows, 0u) << "the data folder was not seeded before the start";
    EXPECT_NE(InodeOf(DataFile("DefaultsParameters200.ini")), m_seededRows) << "the rows file was not rebuilt";
    EXPECT_EQ(radurad::ReadDataVersion(), radurad::kDataVersion);
}

// Defaults recorded for older templates: the start-up deletes the derived
// files and the remembered profile values, records the templates version and
// opens the PBX dialog, which rebuilds the default rows file as it opens.
class console_pbxFirstStartReset : public programtest::InProcessConsole {
protected:
    void PrepareUnit(unitsim::Simulator&) override {
        WriteAll(DataFile("Version.bin"), {0x00, 0x01, 0x00, 0x6C});
        WriteAll(DataFile("TreeDefaultsParameters200.tre"), {1, 2, 3});
        radurad::AppProfile().WriteProfileString("Settings", "ORVTYPE", "5");
        // The reset is said first: the defaults were of another version.
        OnNextModalThat(
            [](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                return box && box->text().contains(QStringLiteral("were made for another version"));
            },
            [this](QWidget* w) {
                m_resetSaid = true;
                auto* box = qobject_cast<QMessageBox*>(w);
                for (QAbstractButton* b : box->buttons())
                    if (box->buttonRole(b) == QMessageBox::AcceptRole) return void(b->click());
                box->reject();
            });
        OnNextModal([this](QWidget* w) {
            auto* dialog = qobject_cast<radurad::pbx::CPBXDlg*>(w);
            EXPECT_NE(dialog, nullptr) << "the start-up showed " << w->metaObject()->className();
            if (!dialog) return w->close(), void();
            m_dialogShown = true;
            m_treeAtDialog = fs::exists(DataFile("TreeDefaultsParameters200.tre"));
            m_rowsAtDialog = ReadAll(DataFile("DefaultsParameters200.ini"));
            // The defaults start afresh: no unit model, OK and Cancel off.
            m_freshChoice = dialog->UnitModelList()->currentIndex() < 0 && dialog->PbxList()->count() == 0 &&
                            !dialog->OkButton()->isEnabled() && !dialog->CancelButton()->isEnabled();
            // Until a unit model is chosen: the names of the default
            // parameters as they stand, without values, none editable; the
            // last (the caller-ID wait) is hidden.
            ::controls::CParametersTreeModel* rows = dialog->DefaultsModel();
            m_viewRows = rows->rowCount();
            m_firstRowName = rows->index(0, 0).data().toString().toStdString();
            m_lastRowHidden = dialog->DefaultsView()->isRowHidden(m_viewRows - 1, QModelIndex());
            for (int r = 0; r < m_viewRows; ++r)
                if (!rows->index(r, 1).data().toString().isEmpty() ||
                    (rows->flags(rows->index(r, 1)) & Qt::ItemIsEditable))
                    m_viewValues = true;
            Grab(dialog, "pbx_dialog_at_first_start");
            ASSERT_TRUE(testsupport::ChooseComboItem(dialog->UnitModelList(), 0));
            m_pbxCount = dialog->PbxList()->count();
            // Cancel stays off before a first choice: the test ends the dialog.
            dialog->done(QDialog::Rejected);
        });
    }
    bool m_dialogShown = false;
    bool m_resetSaid = false;
    bool m_freshChoice = false;
    int m_viewRows = 0;
    std::string m_firstRowName;
    bool m_lastRowHidden = false;
    bool m_viewValues = false;
    bool m_treeAtDialog = true;
    Bytes m_rowsAtDialog;
    int m_pbxCount = 0;
};

TEST_F(console_pbxFirstStartReset, OlderDefaultsAreResetAndTheDialogOpens) {
    EXPECT_TRUE(m_resetSaid) << "the reset was not said";
    EXPECT_TRUE(m_dialogShown);
    EXPECT_TRUE(radurad::pbx::g_DefaultsChanged);
    EXPECT_FALSE(m_treeAtDialog) << "the saved tree of the old defaults was kept";
    EXPECT_EQ(m_rowsAtDialog, ReadAll(radurad::GetProgramFilePath("PBXDefaults/DefaultsParameters200.ini")));
    EXPECT_TRUE(m_freshChoice);
    EXPECT_EQ(m_viewRows, 82);
    // Its name is the language file's.
    EXPECT_EQ(m_firstRowName, "Operator service day 1");
    EXPECT_TRUE(m_lastRowHidden);
    EXPECT_FALSE(m_viewValues) << "a row of the names shows or takes a value";
    EXPECT_GT(m_pbxCount, 0);
    EXPECT_EQ(ReadAll(DataFile("Version.bin")), kCurrentVersion);
    EXPECT_EQ(radurad::AppProfile().GetProfileString("Settings", "ORVTYPE", "<none>"), "<none>");
    // Cancelled: no choice was saved.
    EXPECT_FALSE(fs::exists(DataFile("TreeDefaultsParameters200.tre")));
    // The next check finds the rebuilt defaults current.
    radurad::pbx::DefaultsVersionEnv env = radurad::pbx::ConsoleDefaultsVersionEnv();
    radurad::CValuesFile values;
    EXPECT_FALSE(radurad::pbx::CheckDefaultsVersion(env, values));
}

// A unit of the model NE (model 1): the PBX dialog chooses that model and one
// of its PBXs; OK makes the default administration file from the model's
// per-type data with the PBX's default rows, and the unit's default settings
// are then sent from it.
template <int Model, uint8_t ModelCode>
class OtherUnitModelConsole : public programtest::InProcessConsole {
protected:
    static constexpr int kModel = Model;
    static constexpr uint8_t kModelCode = ModelCode;

    void ConfigureUnit(unitsim::Config& config) override { config.countryValues[0] = kModelCode; }
    void PrepareUnit(unitsim::Simulator& unit) override {
        std::optional<Bytes> admin = unit.table(unitsim::table::kAdmin);
        ASSERT_TRUE(admin && admin->size() > 3762);
        (*admin)[0] = kModelCode;
        (*admin)[1] = 0;
        // The model's first PBX in the PBX environment.
        COrvPbxIntegrationRelativeParams relation(kModel);
        const unsigned char* pbx = relation.GetPBXVector();
        const unsigned char* sub = relation.GetSubPBXVector();
        ASSERT_TRUE(pbx && pbx[0] > 0);
        for (const _PBX_TYPE_CELL& cell : g_PBXTypeTable)
            if (static_cast<int>(cell.id) == pbx[1]) (*admin)[3760] = static_cast<uint8_t>(cell.family);
        (*admin)[3761] = sub && sub[0] > 0 ? sub[1] : 0xFF;
        unit.setTable(unitsim::table::kAdmin, *admin);
        // The confirmed choice is the shipped one (unit model 0), whatever an
        // earlier run left in the data folder: had that run confirmed the
        // entry chosen here, the dialog would show the remembered choice (its
        // saved tree and sub-PBX code) instead of the template.
        for (const char* name : {"ORVValues.esq", "TreeDefaultsParameters200.tre", "defaultadmi200.adm"}) {
            const Bytes shipped = ReadAll(radurad::GetProgramFilePath(std::string("PBXDefaults/") + name));
            ASSERT_FALSE(shipped.empty()) << name;
            WriteAll(DataFile(name), shipped);
        }
        // OK writes the data folder's default administration file: it is put
        // back when the test ends.
        m_sharedLock = TakeShippedDefaultsLock(true);
        m_sharedAdmin = radurad::GetDefaultAdminFilePath();
        m_sharedBytes = ReadAll(m_sharedAdmin);
    }
    void TearDown() override {
        programtest::InProcessConsole::TearDown();
        if (!m_sharedBytes.empty()) platform::writeFileAtomic(m_sharedAdmin, m_sharedBytes, 0600);
        if (m_sharedLock >= 0) ::close(m_sharedLock);
    }
    int m_sharedLock = -1;
    std::string m_sharedAdmin;
    Bytes m_sharedBytes;
};

class console_pbxOtherUnitModel : public OtherUnitModelConsole<1, 7> {};
// A unit of the model R6 (model 5, product code 9).
class console_pbxUnitModelR6 : public OtherUnitModelConsole<5, 9> {};

TEST_F(console_pbxOtherUnitModel, AnotherModelsDefaultsReachTheUnit) {
    ASSERT_FALSE(m_sharedBytes.empty());
    ASSERT_EQ(Document()->GetSystemType(), kModel);
    std::vector<radurad::pbx::DefaultRowsRecord> records;
    std::string key;
    ASSERT_TRUE(radurad::pbx::ReadDefaultRows(radurad::GetDataFilePath(radurad::pbx::kDefaultRowsFile), records, key))
        << key;
    std::vector<const radurad::pbx::DefaultRowsRecord*> model;
    for (const auto& r : records)
        if (r.unitModel == kModel) model.push_back(&r);
    ASSERT_GE(model.size(), 2u) << "the templates give unit model 1 too few PBXs";

    const radurad::pbx::DefaultRowsRecord* chosen = nullptr;
    bool accepted = false;
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<radurad::pbx::CPBXDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        QComboBox* models = dialog->UnitModelList();
        const int row = models->findText(QString::fromLatin1(GetOrvName(static_cast<ORV_TYPE>(kModel))));
        ASSERT_GE(row, 0);
        ASSERT_TRUE(testsupport::ChooseComboItem(models, row));
        ASSERT_TRUE(WaitFor([&] { return dialog->PbxList()->count() > 1; }, 5000));
        // The second PBX of the model shows the model's first template of
        // that PBX with the (only) integration mode.
        ASSERT_TRUE(testsupport::ChooseComboItem(dialog->PbxList(), 1));
        const std::string name = dialog->PbxList()->currentText().toStdString();
        const int mode = static_cast<int>(g_IntegrationModeTable[0].id);
        for (const auto* r : model) {
            const char* pbx = GetPbxName(static_cast<PBX_TYPE>(r->pbxType));
            if (!chosen && pbx && name == pbx && r->integrationMode == mode) chosen = r;
        }
        ASSERT_NE(chosen, nullptr) << name;
        // The model's default data names the managers; they are typed again.
        for (auto [edit, text] : {std::pair{dialog->MailboxNumberLengthEdit(), "3"},
                                  std::pair{dialog->SystemManagerEdit(), "999"},
                                  std::pair{dialog->MessageManagerEdit(), "998"}}) {
            edit->clear();
            QTest::keyClicks(edit, text);
        }
        Grab(dialog, "pbx_dialog_other_model");
        auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        accepted = !dialog->isVisible();
    });
    // The Utility menu's item opens the dialog.
    ASSERT_TRUE(PickMenuItem(kPbxSelect));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(accepted) << (Boxes().empty() ? std::string() : Boxes().back());
    ASSERT_NE(chosen, nullptr);

    // The default administration file: the model's per-type data with the
    // chosen PBX.
    const Bytes file = ReadAll(m_sharedAdmin);
    ASSERT_EQ(file.size(), radurad::imagefile::kFileSize);
    const uint8_t* table = file.data() + radurad::imagefile::SectionOffset(radurad::imagefile::kAdministration);
    EXPECT_EQ(table[0] | table[1] << 8, kModelCode);
    EXPECT_EQ(radurad::CRaduradDoc::GetSystemTypeFromAdmin(table), kModel);
    EXPECT_EQ(table[3760], FindPbx(static_cast<PBX_TYPE>(chosen->pbxType))->family);
    EXPECT_EQ(table[3761], chosen->subPbxType & 0xFF);

    // Sent to the unit: it receives exactly the file's data.
    const QString okText = QString::fromStdString(radurad::TS("DIALOGS.MessageBox", "IDOK"));
    // Message boxes get OK; the progress window between them is left to run.
    std::function<void(QWidget*)> pressOk = [&, okText](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) return OnNextModal(pressOk);
        for (QAbstractButton* b : box->buttons())
            if (b->text() == okText) return void(b->click());
        ADD_FAILURE() << "no OK on " << box->text().toStdString();
        box->reject();
    };
    OnNextModal(pressOk);  // the question before sending
    OnNextModal(pressOk);  // the notice afterwards
    Command(kSendDefaults);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitFor([&] { return Boxes().size() >= 2; }, 30000)) << (Boxes().empty() ? "" : Boxes().back());
    const std::optional<Bytes> sent = Unit().table(kDefaultDataTable);
    ASSERT_TRUE(sent.has_value());
    EXPECT_TRUE(*sent == Bytes(file.begin() + radurad::imagefile::kHeaderSize, file.end()));
}

// The dialog opens on the confirmed choice (ORV200 R1: mailbox numbers of
// three digits, system manager 999, message manager 998). System type R6,
// chosen in the list with the keys, shows the mailbox settings of R6's
// default data: the same managers, not 0. OK takes them into the default
// administration file, and sending the default settings brings them to the
// unit.
TEST_F(console_pbxUnitModelR6, AnotherSystemTypeShowsItsOwnManagerMailboxes) {
    ASSERT_FALSE(m_sharedBytes.empty());
    ASSERT_EQ(Document()->GetSystemType(), kModel);
    auto shown = [](radurad::pbx::CPBXDlg* d) {
        return std::vector<std::string>{d->MailboxNumberLengthEdit()->text().toStdString(),
                                        d->SystemManagerEdit()->text().toStdString(),
                                        d->MessageManagerEdit()->text().toStdString()};
    };
    const std::vector<std::string> managers{"3", "999", "998"};
    std::vector<std::string> atOpen, afterChange;
    bool accepted = false;
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<radurad::pbx::CPBXDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        QComboBox* models = dialog->UnitModelList();
        ASSERT_EQ(models->currentText().toStdString(), GetOrvName(static_cast<ORV_TYPE>(0)));
        atOpen = shown(dialog);
        ASSERT_TRUE(testsupport::ChooseComboItem(models, kModel));
        ASSERT_EQ(models->currentText().toStdString(), GetOrvName(static_cast<ORV_TYPE>(kModel)));
        ASSERT_TRUE(WaitFor([&] { return dialog->PbxList()->currentIndex() >= 0; }, 5000));
        afterChange = shown(dialog);
        Grab(dialog, "pbx_dialog_r6");
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        accepted = !dialog->isVisible();
        if (!accepted) dialog->done(QDialog::Rejected);
    });
    ASSERT_TRUE(PickMenuItem(kPbxSelect));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(atOpen, managers);
    EXPECT_EQ(afterChange, managers) << "R6's default data";
    ASSERT_TRUE(accepted) << (Boxes().empty() ? std::string() : Boxes().back());

    // The default administration file names the managers.
    const Bytes file = ReadAll(m_sharedAdmin);
    ASSERT_EQ(file.size(), radurad::imagefile::kFileSize);
    const size_t table = radurad::imagefile::SectionOffset(radurad::imagefile::kAdministration);
    auto bcd = [](const uint8_t* at) {
        char digits[8] = {};
        BCDToString(digits, at, 3);
        return std::string(digits);
    };
    EXPECT_EQ(radurad::CRaduradDoc::GetSystemTypeFromAdmin(file.data() + table), kModel);
    EXPECT_EQ(file[table + 6770], 3);
    EXPECT_EQ(bcd(file.data() + table + 6774), "999");
    EXPECT_EQ(bcd(file.data() + table + 6771), "998");

    // Sent to the unit from the Utility menu: the simulator's log shows the
    // table written, and the unit holds the file's data with the managers.
    std::mutex logLock;
    std::vector<std::string> log;
    unitsim::SetCommandLog([&](const std::string& line) {
        std::lock_guard lock(logLock);
        log.push_back(line);
    });
    const QString okText = QString::fromStdString(radurad::TS("DIALOGS.MessageBox", "IDOK"));
    std::function<void(QWidget*)> pressOk = [&, okText](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) return OnNextModal(pressOk);
        for (QAbstractButton* b : box->buttons())
            if (b->text() == okText) return void(QTest::mouseClick(b, Qt::LeftButton));
        ADD_FAILURE() << "no OK on " << box->text().toStdString();
        box->reject();
    };
    OnNextModal(pressOk);  // the question before sending
    OnNextModal(pressOk);  // the notice afterwards
    ASSERT_TRUE(PickMenuItem(kSendDefaults));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitFor([&] { return Boxes().size() >= 2; }, 30000)) << (Boxes().empty() ? "" : Boxes().back());
    unitsim::SetCommandLog({});
    {
        std::lock_guard lock(logLock);
        std::string all;
        for (const std::string& l : log) all += l + "\n";
        EXPECT_NE(all.find("table " + std::to_string(kDefaultDataTable)), std::string::npos) << all;
    }
    const std::optional<Bytes> sent = Unit().table(kDefaultDataTable);
    ASSERT_TRUE(sent.has_value());
    ASSERT_TRUE(*sent == Bytes(file.begin() + radurad::imagefile::kHeaderSize, file.end()));
    const uint8_t* unitAdmin = sent->data() + (table - radurad::imagefile::kHeaderSize);
    EXPECT_EQ(bcd(unitAdmin + 6774), "999");
    EXPECT_EQ(bcd(unitAdmin + 6771), "998");
}

}  // namespace
