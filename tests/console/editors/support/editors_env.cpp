/*
 * Sets up what editor tests share: the English texts, and a mailbox host backed by a simulated
 * unit. UnitHost installs the texts, copies the administration table, and registers itself before
 * the default trees and template record are filled. The destructor undoes this in reverse. The
 * host is global state, so only one UnitHost should live at a time.
 */
#include "tests/console/editors/support/editors_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "console/tables/default_mailbox.h"
#include "console/schema/schema_text.h"
#include "core/foundation/bcd.h"
#include "outside/mlengine/mlengine.h"

namespace editorstest {

void InstallTexts() {
    // The static initialiser runs once per process, and the engine is kept until exit.
    static IQMORVMultilanguageEngine* engine = [] {
        const char* dir = std::getenv("VP_LANG_DIR");
        IQMORVMultilanguageEngine* e = CreateMultilanguageEngine();
        e->Initialize(0, 0);
        // An unset VP_LANG_DIR also counts as a failure. The failure does not stop the test, and
        // the engine is registered all the same.
        if (!dir || e->OpenLanguageFile(std::string(dir) + "/English.lng") != mlengine::kOk)
            ADD_FAILURE() << "the English language file cannot be opened";
        schema::RegisterSchemaIds(e);
        schema::SetMultilanguageEngine(e);
        return e;
    }();
    (void)engine;
}

UnitHost::UnitHost(int layout) : m_unit(unitsim::BuildRealisticUnit(layout)) {
    InstallTexts();
    m_admi = std::make_unique<_ADMIEX>();
    std::memset(m_admi.get(), 0, sizeof *m_admi);
    const unitsim::Bytes* admin = m_unit.find(unitsim::table::kAdmin);
    EXPECT_NE(admin, nullptr);
    // A shorter table leaves the rest of the image zero, and a longer one is cut to fit.
    if (admin) std::memcpy(m_admi->image, admin->data(), std::min(admin->size(), sizeof m_admi->image));
    m_admi->version = static_cast<unsigned char>(layout);
    const char* data = std::getenv("XDG_DATA_HOME");
    // One folder per process: ctest runs the cases of one program side by
    // side, and their files (the default mailbox file) must not meet.
    m_dataDir =
        std::string(data ? data : "/tmp") + "/editors-" + std::to_string(layout) + "-" + std::to_string(::getpid());
    std::filesystem::create_directories(m_dataDir);
    mailboxes::SetMailboxHost(this);
    mailboxes::InitMailboxDefaultTrees();
    EXPECT_TRUE(mailboxes::SetMailboxTemplateRecord(mailboxTable().data()));
}

UnitHost::~UnitHost() {
    // The globals are freed while the host is still registered.
    mailboxes::FreeMailboxGlobals();
    mailboxes::SetMailboxHost(nullptr);
}

const std::vector<uint8_t>& UnitHost::mailboxTable() const {
    return *m_unit.find(unitsim::table::kMailboxes);
}

int UnitHost::recordSize() const {
    return static_cast<int>(unitsim::MailboxRecordSize(m_unit.layout));
}

int UnitHost::mailboxCount() const {
    return static_cast<int>(mailboxTable().size()) / recordSize();
}

void UnitHost::setManagers(const std::string& messageManager, const std::string& systemManager) {
    m_managers = std::make_unique<ManagerNumberRecord>();
    m_managers->numberLength = 3;
    // Both numbers are packed at length 3, matching numberLength, so pass three digits.
    StringToBCD(m_managers->messageManager, messageManager.c_str(), 3);
    StringToBCD(m_managers->systemManager, systemManager.c_str(), 3);
}

std::string ValueAt(const CParametersTree& tree, const char* path) {
    CSTR::CString out;
    // Tells an unknown path from an empty value.
    if (!tree.GetValueAsStringByID(path, out)) return "<missing>";
    return out.str();
}

int CountNodes(const CParametersTree& tree, const CParametersNode* node) {
    // The node counts itself, so a leaf gives 1 and a node with two leaves gives 3.
    int count = 1;
    for (const CParametersNode* c = tree.GetChildItem(node); c; c = tree.GetNextSiblingItem(c))
        count += CountNodes(tree, c);
    return count;
}

}  // namespace editorstest
