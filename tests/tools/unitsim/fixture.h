// Shared set-up of the socket tests: a running simulator and a raw client.
#pragma once

#include <gtest/gtest.h>

#include "tests/tools/unitsim/raw_client.h"
#include "tools/unitsim/simulator.h"

namespace unitsim_test {

inline unitsim::Config testConfig(int layout = 20) {
    unitsim::Config c;
    c.layout = layout;
    c.loginCode = "logincd1";
    c.password = "secret";
    return c;
}

class SimTest : public ::testing::Test {
protected:
    explicit SimTest(unitsim::Config cfg = testConfig()) : sim(std::move(cfg)) {}

    void SetUp() override {
        ASSERT_TRUE(sim.start());
        ASSERT_NE(sim.port(), 0);
    }

    // Opens the link and runs the connection start up to a successful login.
    void connectAndLogin(RawClient& c) {
        ASSERT_TRUE(c.connect(sim.port()));
        ASSERT_TRUE(c.sendCommand(0x37, {0x12345678}));
        auto r = c.receiveCommand();
        ASSERT_TRUE(r);
        ASSERT_EQ(r->word(0), 0x80000000u);
        ASSERT_TRUE(c.sendCommand(0x05, {24}));
        r = c.receiveCommand();
        ASSERT_TRUE(r);
        ASSERT_EQ(r->word(0), 0x80000002u);
        ASSERT_TRUE(c.sendData(connectRecord("logincd1", "secret")));
        r = c.receiveCommand();
        ASSERT_TRUE(r);
        ASSERT_EQ(r->word(0), 0x80000000u);
    }

    // Reads a table the way the PC does; returns the bytes, or nothing on any
    // deviation from the exchange.
    std::optional<Bytes> readTable(RawClient& c, std::initializer_list<uint32_t> words) {
        return readBlock(c, 0x03, words);
    }
    // The same exchange for any command that offers a block (LIST).
    std::optional<Bytes> readBlock(RawClient& c, uint32_t code, std::initializer_list<uint32_t> words) {
        Bytes p;
        le32(p, code);
        for (uint32_t w : words) le32(p, w);
        if (!c.send(packet(0, p))) return std::nullopt;
        auto r = c.receiveCommand();
        if (!r || r->type != 0 || r->word(0) != 0x80000000u || r->payload.size() != 8) return std::nullopt;
        uint32_t size = r->word(1);
        c.sendCommand(0x02);
        Bytes out;
        do {
            auto d = c.receiveCommand();
            if (!d || d->type != 1 || d->payload.size() > 508) return std::nullopt;
            out.insert(out.end(), d->payload.begin(), d->payload.end());
            c.sendCommand(0x00);
            if (size == 0) break;
        } while (out.size() < size);
        return out;
    }

    unitsim::Simulator sim;
};

}  // namespace unitsim_test
