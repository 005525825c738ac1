// The simulated unit's reports and prompt list follow what was done to it:
// the reports of its configuration are made from its tables as they are at
// the read, and an imported prompt changes the prompt's size in the list.
#include "tests/tools/unitsim/fixture.h"
#include "tools/unitsim/handlers_maintenance.h"
#include "tools/unitsim/handlers_prompts.h"
#include "tools/unitsim/handlers_reports.h"
#include "tools/unitsim/handlers_reports_mbxinfo.h"
#include "tools/unitsim/handlers_unitops.h"

#include <algorithm>
#include <cstring>

namespace unitsim_test {
namespace {

// A mailbox record of layout 1.x with the owner's first name at byte 7.
Bytes followsMailboxRecord(uint32_t mailbox, const std::string& firstName) {
    Bytes r = unitsim::numberOnlyMailboxRecord(mailbox);
    std::fill_n(r.begin() + 7, 20, uint8_t{0xFF});
    std::copy(firstName.begin(), firstName.end(), r.begin() + 7);
    return r;
}

bool followsHolds(const Bytes& block, const std::string& text) {
    return std::search(block.begin(), block.end(), text.begin(), text.end()) != block.end();
}

class UnitFollows : public SimTest {
protected:
    UnitFollows() : SimTest(testConfig(10)) {}
};

TEST_F(UnitFollows, TheMailboxReportsShowTheNamesTheTablesHoldNow) {
    sim.setTable(1, followsMailboxRecord(101, "Anna"));
    unitsim::installMaintenanceHandlers(sim);
    auto reports = unitsim::installReportHandlers(sim, {101});
    RawClient c;
    connectAndLogin(c);
    for (uint32_t report : {unitsim::kMailboxAssignReport, unitsim::kMailboxInfoReport}) {
        auto before = readTable(c, {report, 0xFFFFFFFF});
        ASSERT_TRUE(before);
        EXPECT_TRUE(followsHolds(*before, "Anna")) << report;
    }
    // The console writes the mailbox with another name.
    sim.setTable(1, followsMailboxRecord(101, "Berta"));
    for (uint32_t report : {unitsim::kMailboxAssignReport, unitsim::kMailboxInfoReport}) {
        auto after = readTable(c, {report, 0xFFFFFFFF});
        ASSERT_TRUE(after);
        EXPECT_TRUE(followsHolds(*after, "Berta")) << report;
        EXPECT_FALSE(followsHolds(*after, "Anna")) << report;
        auto one = readTable(c, {report, unitsim::mailboxWord("101")});
        ASSERT_TRUE(one);
        EXPECT_TRUE(followsHolds(*one, "Berta")) << report;
    }
    // Report data a test puts in place stays as it was put.
    const Bytes own = unitsim::countedReport({Bytes(unitsim::kMailboxAssignRecordSize, 0x41)});
    sim.setTable(unitsim::kMailboxAssignReport, own);
    sim.setTable(1, followsMailboxRecord(101, "Carla"));
    auto kept = readTable(c, {unitsim::kMailboxAssignReport, 0xFFFFFFFF});
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, own);
}

TEST_F(UnitFollows, AnImportedPromptTakesTheImportsSize) {
    unitsim::installMaintenanceHandlers(sim);
    auto ops = unitsim::installUnitOpsHandlers(sim);
    auto prompts = unitsim::installPromptHandlers(sim, 8);
    unitsim::keepImportedPrompts(*ops, prompts);
    RawClient c;
    connectAndLogin(c);
    const uint32_t kind = 16, number = 3, size = 700;
    const size_t at = *unitsim::promptSizeOffset(kind, number);
    auto word = [&](const Bytes& block) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | block[at + static_cast<size_t>(i)];
        return v;
    };
    auto before = readBlock(c, 0x09, {});
    ASSERT_TRUE(before);
    EXPECT_EQ(word(*before), 0u);

    ASSERT_TRUE(c.sendCommand(0x10, {kind, number, 0xFFFFFFFF, size}));
    auto ready = c.receiveCommand();
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->word(0), 0x80000002u);
    for (size_t sent = 0; sent < size;) {
        const size_t n = std::min<size_t>(508, size - sent);
        ASSERT_TRUE(c.sendData(Bytes(n, 0x80)));
        auto ack = c.receiveCommand();
        ASSERT_TRUE(ack);
        EXPECT_EQ(ack->word(0), 0x80001000u);
        sent += n;
    }
    auto after = readBlock(c, 0x09, {});
    ASSERT_TRUE(after);
    EXPECT_EQ(word(*after), size);
}

}  // namespace
}  // namespace unitsim_test
