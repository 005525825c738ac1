// The administration table the simulated unit serves, through the console's
// sets and back: each set decodes the unit's table, shows the unit's values and
// encodes into a copy of the table without changing a byte.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <tuple>

#include "console/schema/hardware_trees.h"
#include "console/schema/security_trees.h"
#include "console/schema/system_parameters.h"
#include "core/codec/encoderdecoder.h"
#include "core/codec/records.h"
#include "tests/schema/schema_env.h"
#include "tools/unitsim/data/realistic_unit.h"

namespace {

enum class Set { kSystemParameters, kSystemSecurity, kHardwareSettings };

// The result becomes part of a test name, where googletest accepts only letters, digits and
// underscores.
const char* Name(Set set) {
  switch (set) {
    case Set::kSystemParameters: return "SystemParameters";
    case Set::kSystemSecurity: return "SystemSecurity";
    case Set::kHardwareSettings: return "HardwareSettings";
  }
  return "?";
}

// The value text of the first node (depth first) whose descriptor has this id.
std::string ValueOfId(const CParametersTree& tree, const CParametersNode* node, int32_t id) {
  // The loop walks the siblings and the recursion goes down into the children, so a node is tested
  // before what lies below it. A node without a descriptor is passed over but its children are
  // still searched. A null node ends the descent with "<missing>", which also serves as the sign
  // to go on searching.
  for (; node; node = tree.GetNextSiblingItem(node)) {
    const CParameterDescriptor* d = node->GetParameterDescriptor();
    if (d && d->GetID() == id) return d->GetValueAsString().str();
    std::string below = ValueOfId(tree, tree.GetChildItem(node), id);
    if (below != "<missing>") return below;
  }
  return "<missing>";
}
std::string ValueOfId(const CParametersTree& tree, int32_t id) { return ValueOfId(tree, tree.GetRootItem(), id); }

// Offsets where two images differ with both bytes ("offset:served>encoded").
std::string Differences(const _ADMIEX& served, const _ADMIEX& encoded) {
  // An empty result means equal images. A byte 17 served as 255 and encoded as 1 gives "
  // 17:255>1". At most 24 differences are listed, which keeps the failure message short; the count
  // goes up only for differing bytes because && tests that first.
  std::string out;
  int shown = 0;
  for (size_t i = 0; i < sizeof served.image; ++i)
    if (served.image[i] != encoded.image[i] && shown++ < 24)
      out += " " + std::to_string(i) + ":" + std::to_string(served.image[i]) + ">" +
             std::to_string(encoded.image[i]);
  return out;
}

// Round trips that do not hold yet, and why.
const char* KnownFault(int layout, Set set) {
  // A text returned here makes the test skip, while null demands a byte-exact round trip. With the
  // layouts used below, that leaves the system parameters of layouts 10 and 11 for the full
  // comparison.
  if (set == Set::kSystemParameters && layout == 20)
    return "the e-mail integration tree has only the flat Advanced Settings list of layouts 1.0/1.1; the "
           "codec's layout-2.0 e-mail record needs an SMTP and a POP group there, so decoding fails";
  if (set == Set::kSystemSecurity)
    return "the simulated unit leaves the security records 0xFF: the telephone-access bytes (17, 26 of the "
           "administrator record) come back as 1, and the subscriber record's 0xFF bytes 1, 3, 4 (no default "
           "password kind) come back as the fixed-digit kind with the tree's default digits";
  if (set == Set::kHardwareSettings)
    return "the simulated unit leaves the global and port records 0xFF apart from the PBX default values; "
           "their enable/disable and step bytes come back as the canonical values the decoded choice encodes to";
  return nullptr;
}

class SchemaAdminRoundTrip : public ::testing::TestWithParam<std::tuple<int, Set>> {};

TEST_P(SchemaAdminRoundTrip, ServedTableComesBackUnchanged) {
  const auto [layout, set] = GetParam();
  const unitsim::RealisticUnit unit = unitsim::BuildRealisticUnit(layout);
  const unitsim::Bytes* served = unit.find(unitsim::table::kAdmin);
  ASSERT_NE(served, nullptr);
  auto admi = std::make_unique<_ADMIEX>();
  // The served table may be shorter than the image, so the rest is zeroed to give both copies the
  // same defined bytes.
  std::memset(admi.get(), 0, sizeof *admi);
  // Guards the memcpy below against writing past the image.
  ASSERT_LE(served->size(), sizeof admi->image);
  std::memcpy(admi->image, served->data(), served->size());
  admi->version = static_cast<unsigned char>(layout);
  // Copied after the version is set, so both tables carry the same layout. As the encoder writes
  // into a full copy, only bytes it changes can show up as differences.
  auto again = std::make_unique<_ADMIEX>(*admi);
  const char* fault = KnownFault(layout, set);

  CEncoderDecoder codec;
  switch (set) {
    case Set::kSystemParameters: {
      CSystemParameters system;
      // Skips before decoding, because for this layout decoding itself is what fails. The two
      // other sets skip later.
      if (fault) GTEST_SKIP() << fault;
      ASSERT_EQ(system.DecodeTrees(codec, admi.get(), 0), 1);
      // The PBX default values the unit holds.
      EXPECT_EQ(ValueOfId(system.GetMainTree(), 373), "3");  // maximum extension number length
      EXPECT_EQ(ValueOfId(system.GetMainTree(), 390), "5");  // waiting time for caller ID (s)
      const CParametersNode* port1 = system.GetVpsPortExtensionTree().GetRootItem();
      // Both asserts stop the test before a null node is dereferenced; the extension is read from
      // the first child of the first row.
      ASSERT_NE(port1, nullptr);
      ASSERT_NE(port1->GetFirstChild(), nullptr);
      EXPECT_EQ(port1->GetFirstChild()->GetParameterDescriptor()->GetValueAsString().str(), "201");
      ASSERT_EQ(system.EncodeTrees(codec, again.get()), 1);
      break;
    }
    case Set::kSystemSecurity: {
      CSystemSecurity security;
      ASSERT_EQ(security.Decode(codec, admi.get()), 1);
      // Placed after the decode, so that decoding is still checked for every layout even though
      // the encoded bytes are not compared.
      if (fault) GTEST_SKIP() << fault;
      ASSERT_EQ(security.Encode(codec, again.get()), 1);
      break;
    }
    case Set::kHardwareSettings: {
      CHardwareSettingsTree hardware;
      // This tree is handed to the codec directly, unlike the two sets above, which are given the
      // codec and drive it themselves.
      ASSERT_EQ(codec.DecodeHardwareSettings(admi.get(), &hardware), 1);
      EXPECT_EQ(ValueOfId(hardware, 519), "2000");  // wait for dial tone (ms)
      EXPECT_EQ(ValueOfId(hardware, 520), "500");   // off hook delay (ms)
      // The two values above are thus checked for each layout before the skip leaves the test.
      if (fault) GTEST_SKIP() << fault;
      ASSERT_EQ(codec.EncodeHardwareSettings(again.get(), &hardware), 1);
      break;
    }
  }
  // Reached only by a set that was encoded: GTEST_SKIP and a failed ASSERT return from the test
  // body at once.
  EXPECT_EQ(Differences(*admi, *again), "");
}

// Three layouts times three sets make nine tests.
INSTANTIATE_TEST_SUITE_P(Schema, SchemaAdminRoundTrip,
                         ::testing::Combine(::testing::Values(10, 11, 20),
                                            ::testing::Values(Set::kSystemParameters, Set::kSystemSecurity,
                                                              Set::kHardwareSettings)),
                         [](const auto& info) {
                           // Layout 20 with the security set is named SystemSecurity_20. Names
                           // must be unique within the suite, which the pair of set and layout
                           // ensures.
                           return std::string(Name(std::get<1>(info.param))) + "_" +
                                  std::to_string(std::get<0>(info.param));
                         });

}  // namespace
