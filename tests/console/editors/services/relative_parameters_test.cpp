// The snapshot of the parameters taken before a change of PBX type: written
// privately and atomically, read back whole or not at all, and removed when
// its owner goes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "console/editors/services/relative_parameters.h"
#include "console/tables/service_settings.h"
#include "console/schema/hardware_trees.h"
#include "console/schema/system_parameters.h"
#include "platform/files.h"
#include "tests/console/editors/support/editors_env.h"

namespace {

// Turns parameter objects into byte vectors, so that a test can compare whole states before and
// after a restore. The fixture makes a temporary folder for the test, fills the custom-service
// table from a simulated unit and collects the addresses of four live parts in m_parts. Write
// saves the parts found through these addresses and RestoreAll puts the saved state back into the
// same objects, so an expected image has to be taken before the restore.
std::vector<uint8_t> Image(CSerializableObject& object) {
    CMemoryStream s(true);
    EXPECT_TRUE(object.Save(s.GetStream()));
    return s.GetContent();
}

// The system parameters go through Serialize, which reports success as 1, where the overload above
// calls Save and expects true.
std::vector<uint8_t> Image(CSystemParameters& set) {
    CMemoryStream s(true);
    EXPECT_EQ(set.Serialize(s.GetStream(), 1), 1);
    return s.GetContent();
}

class RelativeParameters : public ::testing::Test {
protected:
    void SetUp() override {
        editorstest::InstallTexts();
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp replaces the six X characters in this very string, so m_path can be built only
        // after the call, when m_dir holds the real folder name.
        m_dir = std::string(tmp ? tmp : "/tmp") + "/relparams-XXXXXX";
        ASSERT_NE(mkdtemp(m_dir.data()), nullptr);
        m_path = m_dir + "/" + services::kRelativeParametersFile;
        std::memcpy(m_services.GetCustomServiceTable(), m_host.unit().find(unitsim::table::kCustomServices)->data(),
                    customservice::kTableSize);
        m_parts = {&m_system, &m_services, &m_hardware, m_host.GetAdminTable()};
    }
    void TearDown() override {
        // The file goes first because rmdir removes empty folders only. Results are ignored: a
        // test may have removed the snapshot already.
        platform::removeFile(m_path);
        rmdir(m_dir.c_str());
    }

    std::string m_dir, m_path;
    editorstest::UnitHost m_host{20};
    CSystemParameters m_system;
    CServiceSettings m_services;
    CHardwareSettingsTree m_hardware;
    RelativeParameterParts m_parts;
};

TEST_F(RelativeParameters, WrittenPrivatelyAndRestoredWhole) {
    const auto system = Image(m_system);
    const auto services = Image(m_services);
    const auto hardware = Image(m_hardware);
    // A copy by value, since the test alters the host's own table; through a reference the final
    // memcmp would compare that table with itself.
    const _ADMIEX admin = *m_host.GetAdminTable();
    {
        // The inner block ends this object's life before the last check, which looks for the file
        // after the destructor has run.
        CRelativeParametersFile file(m_path);
        std::string error;
        ASSERT_TRUE(file.Write(m_parts, &error)) << error;
        struct stat st {};
        ASSERT_EQ(stat(m_path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);

        // The page changes everything, then cancels.
        m_services.GetCustomServiceTable()[0] = 0x77;
        m_hardware.GetRootItem()->GetParameterDescriptor()->SetValue("changed");
        // Flipping all eight bits changes the byte whatever the unit had stored there.
        m_host.GetAdminTable()->image[100] ^= 0xFF;
        ASSERT_TRUE(file.RestoreAll(m_parts, &error)) << error;
        EXPECT_EQ(Image(m_system), system);
        EXPECT_EQ(Image(m_services), services);
        EXPECT_EQ(Image(m_hardware), hardware);
        EXPECT_EQ(std::memcmp(&admin, m_host.GetAdminTable(), sizeof admin), 0);

        // The pages that read their own part only.
        m_services.GetCustomServiceTable()[0] = 0x77;
        ASSERT_TRUE(file.RestoreServiceSettings(m_services, &error)) << error;
        EXPECT_EQ(Image(m_services), services);
        m_hardware.GetRootItem()->GetParameterDescriptor()->SetValue("changed");
        ASSERT_TRUE(file.RestoreHardware(m_hardware, &error)) << error;
        EXPECT_EQ(Image(m_hardware), hardware);
    }
    EXPECT_FALSE(platform::fileExists(m_path)) << "the snapshot goes with its owner";
}

TEST_F(RelativeParameters, DamagedFileRestoresNothing) {
    CRelativeParametersFile file(m_path);
    ASSERT_TRUE(file.Write(m_parts));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::readFile(m_path, bytes, 1u << 26));
    bytes.resize(bytes.size() - 100);  // the administration table is cut short
    ASSERT_TRUE(platform::writeFileAtomic(m_path, bytes, 0600));

    m_services.GetCustomServiceTable()[0] = 0x77;
    // Taken after 0x77 is stored: the changed state has to survive the failed RestoreAll, although
    // the service part of the file is still intact.
    const auto services = Image(m_services);
    std::string error;
    EXPECT_FALSE(file.RestoreAll(m_parts, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Image(m_services), services) << "no part is restored from a damaged file";
    // The parts before the damage are whole: the service-settings page still restores.
    EXPECT_TRUE(file.RestoreServiceSettings(m_services));

    file.Remove();
    EXPECT_FALSE(file.RestoreHardware(m_hardware, &error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

TEST_F(RelativeParameters, FailureToSaveIsReported) {
    // The parent folders do not exist. Constructing the object does not report that; Write does,
    // through its result and the error text.
    CRelativeParametersFile file(m_dir + "/missing/folder/" + services::kRelativeParametersFile);
    std::string error;
    EXPECT_FALSE(file.Write(m_parts, &error));
    EXPECT_NE(error.find("cannot be saved"), std::string::npos);
    EXPECT_FALSE(file.Write({}, &error));
}

}  // namespace
