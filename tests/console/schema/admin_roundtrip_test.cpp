// The administration table the simulated unit serves, through the console's
// sets and back: each set decodes the unit's table, shows the unit's values and
// encodes into a copy of the table without changing a byte.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "console/schema/hardware_trees.h"
#include "console/schema/schema_dump.h"
#include "console/schema/security_trees.h"
#include "console/schema/system_parameters.h"
#include "console/schema/system_trees.h"
#include "console/schema/validate_params.h"
#include "core/codec/admin.h"
#include "core/codec/encoderdecoder.h"
#include "core/codec/records.h"
#include "tests/console/schema/email_values.h"
#include "tests/console/schema/schema_env.h"
#include "tools/unitsim/data/realistic_unit.h"

namespace {

enum class Set { kSystemParameters, kSystemSecurity, kHardwareSettings };

const char* Name(Set set) {
    switch (set) {
        case Set::kSystemParameters:
            return "SystemParameters";
        case Set::kSystemSecurity:
            return "SystemSecurity";
        case Set::kHardwareSettings:
            return "HardwareSettings";
    }
    return "?";
}

// The value text of the first node (depth first) whose descriptor has this id.
std::string ValueOfId(const CParametersTree& tree, const CParametersNode* node, int32_t id) {
    for (; node; node = tree.GetNextSiblingItem(node)) {
        const CParameterDescriptor* d = node->GetParameterDescriptor();
        if (d && d->GetID() == id) return d->GetValueAsString().str();
        std::string below = ValueOfId(tree, tree.GetChildItem(node), id);
        if (below != "<missing>") return below;
    }
    return "<missing>";
}
std::string ValueOfId(const CParametersTree& tree, int32_t id) {
    return ValueOfId(tree, tree.GetRootItem(), id);
}

// Offsets where two images differ with both bytes ("offset:served>encoded").
std::string Differences(const _ADMIEX& served, const _ADMIEX& encoded) {
    std::string out;
    int shown = 0;
    for (size_t i = 0; i < sizeof served.image; ++i)
        if (served.image[i] != encoded.image[i] && shown++ < 24)
            out += " " + std::to_string(i) + ":" + std::to_string(served.image[i]) + ">" +
                   std::to_string(encoded.image[i]);
    return out;
}

// The simulated unit's administration table of a layout.
std::unique_ptr<_ADMIEX> ServedTable(int layout) {
    const unitsim::RealisticUnit unit = unitsim::BuildRealisticUnit(layout);
    const unitsim::Bytes* served = unit.find(unitsim::table::kAdmin);
    auto admi = std::make_unique<_ADMIEX>();
    std::memset(admi.get(), 0, sizeof *admi);
    if (!served || served->size() > sizeof admi->image) return nullptr;
    std::memcpy(admi->image, served->data(), served->size());
    admi->version = static_cast<unsigned char>(layout);
    return admi;
}

// Ids of the nodes whose decoded value differs from the tree's default, each
// node compared by its value text, depth first.
std::string ValuesOtherThanDefaults(const CParametersTree& decoded, const CParametersTree& fresh) {
    std::vector<const CParametersNode*> a, b;
    const auto collect = [](const CParametersTree& tree, std::vector<const CParametersNode*>& out) {
        for (const CParametersNode* n = tree.GetRootItem(); n; n = n->GetNextSibling()) out.push_back(n);
        for (size_t i = 0; i < out.size(); ++i)
            for (const CParametersNode* c = out[i]->GetFirstChild(); c; c = c->GetNextSibling()) out.push_back(c);
    };
    collect(decoded, a);
    collect(fresh, b);
    if (a.size() != b.size()) return "node counts differ";
    std::string out;
    for (size_t i = 0; i < a.size(); ++i) {
        const CParameterDescriptor* x = a[i]->GetParameterDescriptor();
        const CParameterDescriptor* y = b[i]->GetParameterDescriptor();
        if (x->GetValueAsString().str() != y->GetValueAsString().str() || x->GetState() != y->GetState())
            out += " " + std::to_string(x->GetID()) + "=" + x->GetValueAsString().str();
    }
    return out;
}

// Writes the object into a memory stream and reads it back into `copy`.
template <class T>
bool ThroughStream(T& object, T& copy) {
    CMemoryStream stream(true, 0);
    if (!object.Serialize(stream.GetStream(), 1)) return false;
    stream.SeekToBegin();
    return copy.Serialize(stream.GetStream(), 0) != 0;
}

class schemaAdminRoundTrip : public ::testing::TestWithParam<std::tuple<int, Set>> {};

// Each set decodes the table, goes through its stream form, and the copy
// encodes into the table without changing a byte.
TEST_P(schemaAdminRoundTrip, ServedTableComesBackUnchanged) {
    const auto [layout, set] = GetParam();
    auto admi = ServedTable(layout);
    ASSERT_NE(admi, nullptr);
    auto again = std::make_unique<_ADMIEX>(*admi);

    CEncoderDecoder codec;
    switch (set) {
        case Set::kSystemParameters: {
            CSystemParameters system;
            ASSERT_EQ(system.DecodeTrees(codec, admi.get(), 0), 1);
            const schema::EmailLayout email = layout == 20 ? schema::EmailLayout::kGrouped : schema::EmailLayout::kFlat;
            EXPECT_EQ(schema::EmailLayoutOf(system.GetMainTree()), email);
            // The PBX default values the unit holds.
            EXPECT_EQ(ValueOfId(system.GetMainTree(), 373), "3");  // maximum extension number length
            EXPECT_EQ(ValueOfId(system.GetMainTree(), 390), "5");  // waiting time for caller ID (s)
            const CParametersNode* port1 = system.GetVpsPortExtensionTree().GetRootItem();
            ASSERT_NE(port1, nullptr);
            ASSERT_NE(port1->GetFirstChild(), nullptr);
            EXPECT_EQ(port1->GetFirstChild()->GetParameterDescriptor()->GetValueAsString().str(), "201");
            // The unit's e-mail settings, in either layout.
            EXPECT_EQ(ValueOfId(system.GetMainTree(), 432), "10");   // maximum message length (min)
            EXPECT_EQ(ValueOfId(system.GetMainTree(), 434), "110");  // POP server port

            CSystemParameters copy;
            ASSERT_TRUE(ThroughStream(system, copy));
            EXPECT_EQ(schema::EmailLayoutOf(copy.GetMainTree()), email);
            ASSERT_EQ(copy.EncodeTrees(codec, again.get()), 1);
            break;
        }
        case Set::kSystemSecurity: {
            CSystemSecurity security;
            ASSERT_EQ(security.Decode(codec, admi.get()), 1);
            // A new unit holds the tree's defaults.
            EXPECT_EQ(ValuesOtherThanDefaults(security.GetTree(), CSystemSecurityTree()), "");
            CSystemSecurity copy;
            ASSERT_TRUE(ThroughStream(security, copy));
            ASSERT_EQ(copy.Encode(codec, again.get()), 1);
            break;
        }
        case Set::kHardwareSettings: {
            CHardwareSettingsTree hardware;
            ASSERT_EQ(codec.DecodeHardwareSettings(admi.get(), &hardware), 1);
            EXPECT_EQ(ValueOfId(hardware, 519), "2000");  // wait for dial tone (ms)
            EXPECT_EQ(ValueOfId(hardware, 520), "500");   // off hook delay (ms)
            EXPECT_EQ(ValueOfId(hardware, 538), "-35");   // call progress tone detection sensitivity (dBm)
            CParametersTree copy;
            ASSERT_TRUE(ThroughStream<CParametersTree>(hardware, copy));
            ASSERT_EQ(codec.EncodeHardwareSettings(again.get(), &copy), 1);
            break;
        }
    }
    EXPECT_EQ(Differences(*admi, *again), "");
}

INSTANTIATE_TEST_SUITE_P(schema, schemaAdminRoundTrip,
                         ::testing::Combine(::testing::Values(10, 11, 20),
                                            ::testing::Values(Set::kSystemParameters, Set::kSystemSecurity,
                                                              Set::kHardwareSettings)),
                         [](const auto& info) {
                             return std::string(Name(std::get<1>(info.param))) + "_" +
                                    std::to_string(std::get<0>(info.param));
                         });

// Every value the unit's table holds is one the console's own checks accept:
// the administrator sees each setting within its range, and a page applied
// unchanged is not refused.
TEST(schemaAdminValues, ServedTableHoldsValuesTheChecksAccept) {
    for (int layout : {10, 11, 20}) {
        SCOPED_TRACE(layout);
        auto admi = ServedTable(layout);
        ASSERT_NE(admi, nullptr);
        CEncoderDecoder codec;
        CSystemParameters system;
        ASSERT_EQ(system.DecodeTrees(codec, admi.get(), 0), 1);
        CValidateParams checks;
        checks.SetSystemType(3);
        std::string refused;
        std::vector<const CParametersNode*> nodes;
        for (const CParametersNode* n = system.GetMainTree().GetRootItem(); n; n = n->GetNextSibling())
            nodes.push_back(n);
        for (size_t i = 0; i < nodes.size(); ++i) {
            for (const CParametersNode* c = nodes[i]->GetFirstChild(); c; c = c->GetNextSibling()) nodes.push_back(c);
            const CParameterDescriptor* d = nodes[i]->GetParameterDescriptor();
            if (!d || d->GetID() == 0 || nodes[i]->GetFirstChild()) continue;
            std::string text = d->GetValueAsString(true).str();
            // E-mail integration is off: no SMTP or POP server is named.
            if ((d->GetID() == 431 || d->GetID() == 3147) && text.empty()) continue;
            if (schema::ValidateResult r = checks.ValidateSystemParam(nodes[i], text))
                refused += " " + std::to_string(d->GetID()) + "=" + d->GetValueAsString(true).str() + " (" + r->text +
                           ")";
        }
        EXPECT_EQ(refused, "");
    }
}

// The set decodes each table in the table's e-mail layout and encodes its
// values into a table of either layout without changing its own tree.
TEST(schemaAdminEmail, SetFollowsTheTableLayout) {
    using namespace schematest::email;
    using schema::EmailLayout;
    CEncoderDecoder codec;
    auto v11 = ServedTable(11);
    auto v20 = ServedTable(20);
    ASSERT_NE(v11, nullptr);
    ASSERT_NE(v20, nullptr);

    CSystemParameters set;
    ASSERT_EQ(set.DecodeTrees(codec, v11.get(), 0), 1);
    ASSERT_EQ(schema::EmailLayoutOf(set.GetMainTree()), EmailLayout::kFlat);
    FillEmail(set.GetMainTree(), EmailLayout::kFlat);
    const std::string flatDump = schema::DumpTree(set.GetMainTree());

    ASSERT_EQ(set.EncodeTrees(codec, v20.get()), 1);
    EXPECT_EQ(schema::DumpTree(set.GetMainTree()), flatDump);  // the set itself stays flat
    const std::size_t email20 = vpcodec::AdmiLayoutFor(20).email;
    const std::string address = "vm@example.org";  // a text field: the text, then 0xFF
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v20->image + email20 + 1), address.size() + 1),
              address + "\xFF");
    EXPECT_EQ(GetLE16(v20->image + email20 + 324), 995);  // POP server port
    EXPECT_EQ(v20->image[email20 + 586], 0);              // an empty POP server address

    CSystemParameters grouped;
    ASSERT_EQ(grouped.DecodeTrees(codec, v20.get(), 0), 1);
    EXPECT_EQ(schema::EmailLayoutOf(grouped.GetMainTree()), EmailLayout::kGrouped);
    ExpectEmail(grouped.GetMainTree(), EmailLayout::kGrouped);
    SetValueAt(grouped.GetMainTree(), Path(kPop, "IDSEmPOPServerName"), "pop.example.org");
    ASSERT_EQ(grouped.EncodeTrees(codec, v20.get()), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v20->image + email20 + 586)), "pop.example.org");

    // Back into the 1.1 table: the shared values come through, the set turns flat.
    ASSERT_EQ(grouped.EncodeTrees(codec, v11.get()), 1);
    EXPECT_EQ(schema::EmailLayoutOf(grouped.GetMainTree()), EmailLayout::kGrouped);
    ASSERT_EQ(grouped.DecodeTrees(codec, v11.get(), 0), 1);
    EXPECT_EQ(schema::EmailLayoutOf(grouped.GetMainTree()), EmailLayout::kFlat);
    ExpectEmail(grouped.GetMainTree(), EmailLayout::kFlat);
}

}  // namespace
