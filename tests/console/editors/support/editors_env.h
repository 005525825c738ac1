// Shared by the editor-area tests: the English language file is open and the
// id tables are registered before any test runs; a mailbox host over the
// administration table of the simulated unit of one layout.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/tables/mailbox_list.h"
#include "core/codec/encoderdecoder.h"
#include "core/codec/records.h"
#include "tools/unitsim/data/realistic_unit.h"

namespace editorstest {

// Installs the English texts once (safe to call from every test).
void InstallTexts();

// A mailbox host over the simulated unit of one layout. It installs itself
// for its lifetime, fills the default trees and sets the template record
// from the unit's first mailbox.
class UnitHost : public mailboxes::IMailboxHost {
public:
    explicit UnitHost(int layout);
    ~UnitHost() override;

    CEncoderDecoder* GetEncoderDecoder() override { return m_withCodec ? &m_codec : nullptr; }
    _ADMIEX* GetAdminTable() override { return m_withDocument ? m_admi.get() : nullptr; }
    const ManagerNumberRecord* GetManagerNumbers() override { return m_managers ? &*m_managers : nullptr; }
    const CParametersTree* GetSecurityTree() override { return m_security; }
    std::string GetDataFilePath(const std::string& name) override { return m_dataDir + "/" + name; }
    void ReportEncodeFailure(const std::string& number) override { failures.push_back(number); }

    const unitsim::RealisticUnit& unit() const { return m_unit; }
    // The unit's whole mailbox table and its record count.
    const std::vector<uint8_t>& mailboxTable() const;
    int mailboxCount() const;
    int recordSize() const;

    void setCodec(bool on) { m_withCodec = on; }
    void setDocument(bool on) { m_withDocument = on; }
    void setManagers(const std::string& messageManager, const std::string& systemManager);
    void setSecurityTree(const CParametersTree* tree) { m_security = tree; }

    std::vector<std::string> failures;

private:
    unitsim::RealisticUnit m_unit;
    CEncoderDecoder m_codec;
    std::unique_ptr<_ADMIEX> m_admi;
    std::unique_ptr<ManagerNumberRecord> m_managers;
    const CParametersTree* m_security = nullptr;
    std::string m_dataDir;
    bool m_withCodec = true;
    bool m_withDocument = true;
};

std::string ValueAt(const CParametersTree& tree, const char* path);
int CountNodes(const CParametersTree& tree, const CParametersNode* node);

}  // namespace editorstest
