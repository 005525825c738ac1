// The forms that take a mailbox as a number put the text forms' packets on the
// wire; the automatic connection reads back what was saved.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/protocol/commands.h"
#include "core/transport/connectparams.h"
#include "core/transport/transportengine.h"
#include "platform/registry.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Returns the bytes a command would send. In spite of its name, Decode here fills the packet from
// the command, with 0 as success. A null packet gives an empty vector instead of a read through a
// null pointer.
template <class T>
Bytes Wire(T& command) {
    CDataPacket packet;
    EXPECT_EQ(command.Decode(packet), 0);
    const auto* p = reinterpret_cast<const uint8_t*>(packet.GetPacket());
    return p ? Bytes(p, p + packet.GetEntireSize()) : Bytes();
}

// One command with its setter in both forms.
struct CommandCase {
    const char* name;
    // Both functions build a new command on each call, so no setting carries over from one number
    // to the next.
    std::function<Bytes(unsigned int)> byNumber;
    std::function<Bytes(const char*)> byText;
};

template <class T>
CommandCase Backup(const char* name, uint32_t kind, uint32_t item) {
    // Shared by both forms, so the packets can differ only through the mailbox setter. Kind and
    // item are captured by value because the returned functions outlive this call.
    auto setup = [kind, item](T& c) {
        c.SetKindOfData(kind);
        c.SetKindOfItem(item);
        // Decided at compile time, so the backup command need not have a SetSizeOfData that fits
        // this call.
        if constexpr (std::is_same_v<T, CVMCmdRStr>) c.SetSizeOfData(9);
    };
    return {name,
            [setup](unsigned int n) {
                T c;
                setup(c);
                // The type of the argument picks the overload: unsigned int here, const char* in
                // the function below. A bare literal 0 could mean either, which the typed
                // parameter avoids.
                c.SetMailboxes(n);
                return Wire(c);
            },
            [setup](const char* t) {
                T c;
                setup(c);
                c.SetMailboxes(t);
                return Wire(c);
            }};
}

}  // namespace

TEST(olderforms_commands, NumberFormsSendTheTextFormsPackets) {
    const std::vector<CommandCase> commands = {
        {"WriteChanged",
         [](unsigned int n) {
             CVMCmdWriteChanged c;
             c.SetSizeOfData(1536);
             c.SetOldMailboxNumber(n);
             return Wire(c);
         },
         [](const char* t) {
             CVMCmdWriteChanged c;
             c.SetSizeOfData(1536);
             c.SetOldMailboxNumber(t);
             return Wire(c);
         }},
        Backup<CVMCmdMkBkup>("BackupKind4", 4, 131),
        Backup<CVMCmdMkBkup>("BackupKind5", 5, 0),
        Backup<CVMCmdRStr>("RestoreKind4", 4, 135),
        Backup<CVMCmdRStr>("RestoreKind5", 5, 0),
    };
    // One digit, a middle one, the widest number of the 4-byte BCD word, and
    // "no mailbox".
    const std::vector<std::pair<unsigned int, const char*>> numbers = {
        {0, "0"}, {7, "7"}, {1234, "1234"}, {99999999, "99999999"}, {0xFFFFFFFFu, ""}};
    // Five commands with five numbers each give 25 comparisons. The trace names command and
    // number, for example "BackupKind4 1234".
    for (const CommandCase& command : commands) {
        for (const auto& [number, text] : numbers) {
            SCOPED_TRACE(std::string(command.name) + " " + std::to_string(number));
            const Bytes wire = command.byNumber(number);
            // Needed because two empty vectors would compare equal and hide that neither form
            // built a packet.
            EXPECT_FALSE(wire.empty());
            EXPECT_EQ(wire, command.byText(text));
        }
    }
}

TEST(olderforms_transport, AutoConnectReadsWhatWasSaved) {
    SPtr<CTransportEngine> engine = SPtr<CTransportEngine>::Adopt(new CTransportEngine());
    platform::RegKey common;
    // Removes a value left by an earlier run, so the first load finds nothing. If the key cannot
    // be opened, the step is skipped.
    if (platform::RegKey::open(platform::RegRoot::CurrentUser, vmconnect::kCommonKey, common) ==
        platform::RegResult::Ok)
        common.deleteValue(vmconnect::kAutoConnectValue);

    _VMConnectParams missing;
    EXPECT_EQ(engine->LoadAutoConnectParams(&missing), 0);
    EXPECT_EQ(missing.block, nullptr);
    EXPECT_EQ(engine->LoadAutoConnectParams(nullptr), 0);

    _VMTCPIPConnectParams lan;
    lan.SetAddress("127.0.0.1");
    lan.port = 10007;
    _VMConnectParams saved;
    // `saved` only points to `lan`, which must outlive both saves. It lives on the stack, so this
    // block is not passed to FreeConnectBlock.
    saved.kind = VM_CONNECT_TCPIP;
    saved.block = &lan;
    saved.SetLoginCode("abcdefgh");
    ASSERT_EQ(engine->SaveAutoConnectParams(&saved), 1);

    // The record comes back as the reconnect reader gives back its own value
    // (saved here with another port, which must not be the one read).
    lan.port = 10008;
    ASSERT_EQ(engine->SaveConnectParams(&saved), 1);
    _VMConnectParams loaded, reconnect;
    ASSERT_EQ(engine->LoadAutoConnectParams(&loaded), 1);
    ASSERT_EQ(engine->LoadConnectParams(&reconnect), 1);
    EXPECT_EQ(loaded.kind, uint32_t(VM_CONNECT_TCPIP));
    // Compares the whole arrays, so the bytes after a terminator have to match too.
    EXPECT_EQ(0, std::memcmp(loaded.password, reconnect.password, sizeof loaded.password));
    EXPECT_EQ(0, std::memcmp(loaded.loginCode, reconnect.loginCode, sizeof loaded.loginCode));
    EXPECT_EQ(0, std::memcmp(loaded.countryCode, reconnect.countryCode, sizeof loaded.countryCode));
    EXPECT_EQ(loaded.userLevel, reconnect.userLevel);
    auto* block = static_cast<_VMTCPIPConnectParams*>(loaded.block);
    // Stops the test before the address and port are read through a null pointer.
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block->address, "127.0.0.1");
    EXPECT_EQ(block->port, 10007);
    // The blocks of loaded parameters belong to the caller and are released here, after their last
    // use.
    vmconnect::FreeConnectBlock(loaded);
    vmconnect::FreeConnectBlock(reconnect);

    // A damaged value is refused.
    ASSERT_EQ(platform::RegKey::open(platform::RegRoot::CurrentUser, vmconnect::kCommonKey, common, true),
              platform::RegResult::Ok);
    // Ten zero bytes take the place of the saved record. The load must return 0 and leave the
    // block null, so there is nothing to free.
    ASSERT_EQ(common.setBinary(vmconnect::kAutoConnectValue, Bytes(10, 0)), platform::RegResult::Ok);
    _VMConnectParams damaged;
    EXPECT_EQ(engine->LoadAutoConnectParams(&damaged), 0);
    EXPECT_EQ(damaged.block, nullptr);
}
