/*
 * Puts a layer over the unit's quick-setup, write and on-line handlers so that a test can make
 * chosen steps fail. Each new handler looks in the shared state for a refusal, and otherwise
 * passes the request to the handler it replaced. Quick-setup kinds 4 and 5 are the exception: they
 * are answered here with data blocks that the two builder functions can prepare.
 */
#include "tools/unitsim/handlers_quicksetup.h"

#include <chrono>
#include <thread>

namespace unitsim {

namespace {

// Packed decimal digits, first digit in the high nibble, padded with 0xF.
void putBcd(Bytes& out, const std::string& digits, size_t width) {
    // Digits beyond twice the width are dropped, and a character that is not a digit becomes 0xF.
    // "201" at width 4 gives 20 1F FF FF.
    for (size_t i = 0; i < width; ++i) {
        const auto nibble = [&](size_t k) -> uint8_t {
            return k < digits.size() && digits[k] >= '0' && digits[k] <= '9' ? uint8_t(digits[k] - '0') : 0xF;
        };
        out.push_back(static_cast<uint8_t>(nibble(2 * i) << 4 | nibble(2 * i + 1)));
    }
}

}  // namespace

// The record is 4 + 10 = 14 bytes long whatever the input: a longer name is cut at 10 characters,
// a shorter one filled with 0xFF.
Bytes autoConfigRecord(const std::string& extension, const std::string& name) {
    Bytes r;
    putBcd(r, extension, 4);
    for (size_t i = 0; i < 10; ++i) r.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0xFF);
    return r;
}

// Writes 24 * 4 = 96 bytes however many extensions are given, so port n (from 0) starts at byte
// 4n.
Bytes vpsPortBlock(const std::vector<std::string>& extensions) {
    Bytes b;
    for (size_t port = 0; port < 24; ++port) putBcd(b, port < extensions.size() ? extensions[port] : "", 4);
    return b;
}

std::shared_ptr<QuickSetup> installQuickSetupHandlers(Unit& unit) {
    auto q = std::make_shared<QuickSetup>();

    // Fetched before setHandler replaces it, so the handlers to be kept underneath must be
    // installed first.
    Handler previousQset = unit.handler(pa::QuickSetup);
    unit.setHandler(pa::QuickSetup, [q, previousQset](Session& s, const Packet& p) {
        const auto kind = p.word(1);
        if (kind) {
            const auto refused = q->with([&](QuickSetupState& st) -> std::optional<uint32_t> {
                if (st.refusedKinds.count(*kind)) return st.refusal;
                return std::nullopt;
            });
            if (refused) {
                s.reply(ap::ReturnNg, {*refused});
                return;
            }
            if (*kind == 4 || *kind == 5) {
                const uint32_t delay =
                    *kind == 4 ? q->with([](QuickSetupState& st) { return st.extensionListDelayMs; }) : 0;
                // The wait happens outside the lock, so a test can still reach the state
                // meanwhile; the list is read after it.
                if (delay) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                Bytes block = q->with([&](QuickSetupState& st) {
                    if (*kind == 4) {
                        ++st.extensionRequests;
                        return st.extensions;
                    }
                    ++st.vpsPortRequests;
                    return st.vpsPorts;
                });
                s.offerBlock(std::move(block), false);
                return;
            }
        }
        if (previousQset)
            previousQset(s, p);
        else
            s.reply(ap::ReturnOk, {0});
    });

    Handler previousWrite = unit.handler(pa::Write);
    unit.setHandler(pa::Write, [q, previousWrite](Session& s, const Packet& p) {
        const auto id = p.word(1), key = p.word(2);
        if (id && key) {
            const auto refused = q->with([&](QuickSetupState& st) -> std::optional<uint32_t> {
                // The second lookup lets one entry with kNoKey cover the whole table.
                if (st.refusedWrites.count({*id, *key}) || st.refusedWrites.count({*id, kNoKey})) return st.refusal;
                return std::nullopt;
            });
            if (refused) {
                s.reply(ap::ReturnNg, {*refused});
                return;
            }
        }
        if (previousWrite) previousWrite(s, p);
    });

    Handler previousOnLine = unit.handler(pa::OnLine);
    unit.setHandler(pa::OnLine, [q, previousOnLine](Session& s, const Packet& p) {
        const auto refused = q->with([](QuickSetupState& st) -> std::optional<uint32_t> {
            if (st.refuseOnLine) return st.refusal;
            return std::nullopt;
        });
        if (refused) {
            s.reply(ap::ReturnNg, {*refused});
            return;
        }
        if (previousOnLine)
            previousOnLine(s, p);
        else
            s.reply(ap::ReturnOk);
    });
    return q;
}

}  // namespace unitsim
