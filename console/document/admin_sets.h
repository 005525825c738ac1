// The parameter sets decoded from the administration table: the system
// parameter trees, the hardware settings and the system security.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CSystemParameters;
class CSystemSecurity;
class CParametersTree;

namespace radurad {

class AdminSets {
public:
    AdminSets();
    ~AdminSets();

    // Decodes an 8192-byte table (firmware layout 10), in the document's
    // order: 1 system parameter trees, 4 hardware settings, 5 system
    // security. 0 on success, else the step that failed. The port and trunk
    // services (2) and the service settings (3) are not part of it yet.
    int Decode(const uint8_t* admin, uint32_t size, int systemType);
    bool Decoded() const { return m_decoded; }

    // A readable listing of every decoded tree (passwords masked).
    std::string Describe() const;

    // Encodes the system parameter trees back into an 8192-byte table
    // (firmware layout 10); false when the trees cannot be encoded. The table
    // is unchanged on false.
    bool EncodeSystem(uint8_t* admin, uint32_t size);

    CSystemParameters* System();
    CSystemSecurity* Security();
    CParametersTree* Hardware();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    bool m_decoded = false;
};

}  // namespace radurad
