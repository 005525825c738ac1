// The simulated unit: its settings, tables, fault switches, command handlers
// and the transcript of what it received; and Session, the unit's side of one
// connection, which frames the received bytes and answers them. Nothing here
// touches a socket: Simulator (simulator.h) serves sessions over loopback TCP,
// and tests or the fuzz target can drive a Session directly.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/unitsim/defaults.h"
#include "tools/unitsim/wire.h"

namespace unitsim {

// Size the unit reports for a recording kept with PA_DONE.
constexpr uint32_t kRecordedPromptSize = 4096;

// The code of the notifications a flood sends (Faults::floodNotifications).
constexpr uint32_t kFloodNotificationCode = 0x00005151;

// Key of a whole table (READ without a key word, or with the all-mailboxes
// word; WRITE of every table but 0 and 1).
constexpr uint32_t kNoKey = 0xFFFFFFFF;

enum class Answer { Ok, Ng, Silent };

struct Config {
    uint16_t port = 0;                          // 0: any free port
    int layout = 20;                            // firmware layout of the administration table: 10, 11 or 20
    std::string loginCode = kDefaultLoginCode;  // 8 characters
    std::string password = kDefaultPassword;    // at most 16 characters
    // Model tags the product check accepts; empty accepts every tag.
    std::vector<uint32_t> modelTags;
    uint32_t productCheckError = err::Refused;  // error word of a refused product check
    uint32_t loginError = err::Refused;         // error word of a refused connect record
    Answer userLevel = Answer::Ok;              // LVSET answer: OK, NG or none at all
    Answer country = Answer::Ok;                // country answer: OK or NG (Silent: none)
    uint32_t countryError = 1;                  // error word of a country NG
    std::string mainVersion;                    // 4 characters; empty: from the layout
    // The first is the country code (kCountryOfTable: the low byte of table
    // 0's country word, kDefaultCountryCode without such a table); the other
    // three the version (kVersionOfTable: table 0's bytes 3760 to 3762, 0
    // without them).
    std::array<uint8_t, 4> countryValues{kCountryOfTable, kVersionOfTable, kVersionOfTable, kVersionOfTable};
    bool requireLogin = true;  // commands other than the connection start need a login
    uint32_t maxTableSize = kDefaultMaxTableSize;
};

enum class ConnectMode {
    Accept,          // normal service
    Refuse,          // the port is closed: connecting fails at once
    AcceptAndClose,  // connections are accepted and closed at once
    NeverAccept,     // connection attempts are never completed (the PC times out)
};

struct ReplyFault {
    enum class Kind {
        WrongCode,        // the reply carries `code` in place of its own code
        DataPacket,       // a data packet with the reply's payload in place of the reply
        DataPacketFirst,  // the same data packet, then the reply itself
        NegativeLength,   // the length field has its top bit set; the payload follows as usual
        ShortLength,      // the length field and the payload are 2 bytes short
    };
    Kind kind = Kind::WrongCode;
    uint32_t code = 0;
};

// Fault switches. They hold until changed; a test sets them with Unit::setFaults.
struct Faults {
    ConnectMode connect = ConnectMode::Accept;
    bool silent = false;           // commands are recorded but never answered
    bool keepAliveSilent = false;  // keep-alives are recorded but never answered
    // The unit reads nothing more from the PC: its socket buffers fill and
    // the PC's sends wait for room.
    bool stopReading = false;
    // Applied to the first reply the unit gives to a command with this code.
    std::map<uint32_t, ReplyFault> replies;
    // Table transfers (READ, WRITE, WRITE_CHANGED), data packet k counted from 1:
    unsigned ngAtDataPacket = 0;  // RETURN_NG (ngError) in place of packet k or of its acknowledgement
    uint32_t ngError = 1;
    unsigned dropAtDataPacket = 0;   // close the link where packet k or its acknowledgement is due
    unsigned stallAtDataPacket = 0;  // stop answering where packet k or its acknowledgement is due
    // A slow unit: a WRITE or WRITE_CHANGED of one of these (table, key) pairs
    // is stored, and its last data packet acknowledged, this long after that
    // packet came. Other commands are served meanwhile.
    std::map<std::pair<uint32_t, uint32_t>, std::chrono::milliseconds> slowWrites;
    // Table write commands (WRITE, WRITE_CHANGED) counted from 1 since these
    // switches were set: the link closes when write k arrives, so k - 1
    // writes reached the unit (a unit lost in the middle of a long write).
    unsigned dropAtTableWrite = 0;
    // Counted the same way: write k is refused (RETURN_NG, ngError) and the
    // link stays (a unit that refuses one record of a long write).
    unsigned ngAtTableWrite = 0;
    // Table reads (READ) counted the same way: the link closes when read k
    // arrives (a unit lost while the PC reads a page's tables).
    unsigned dropAtTableRead = 0;
    // How the unit's bytes reach the socket.
    bool splitWrites = false;                  // every packet is written in pieces of 1, 2 and 3 bytes
    std::chrono::microseconds splitGap{1000};  // pause between two pieces
    bool mergeWrites = false;                  // packets produced together go out in one write
    unsigned splitPiece = 0;                   // with splitWrites: pieces of this many bytes (0: 1, 2, 3...)

    // A unit that misbehaves on purpose:
    // from the command with this code on, the session answers nothing more
    // (keep-alives and notifications included), as a unit that hangs.
    std::optional<uint32_t> silentFrom;
    // In place of the answer to the command with this code, bytes that frame
    // as nothing sensible; then the session is silent.
    std::optional<uint32_t> garbageAt;
    // Before the answer to the command with this code, a packet of type
    // strayType (one the PC never reads).
    std::optional<uint32_t> strayAt;
    uint16_t strayType = 7;
    // Table transfers the unit sends, data packet k counted from 1:
    unsigned emptyDataFrom = 0;       // from packet k on, empty data packets without end
    unsigned surplusDataPackets = 0;  // data packets beyond the block, after its last one
    unsigned oversizeAtPacket = 0;    // packet k carries 600 bytes (more than a data packet may)
    // Streams of packets to every connection, as fast as the link takes them.
    bool floodNotifications = false;
    bool floodTraces = false;
};

struct TranscriptEntry {
    int session = 0;  // 1 for the first connection, 2 for the next...
    uint16_t type = 0;
    int16_t lengthField = 0;
    bool malformed = false;  // a header the unit could not frame; no payload
    Bytes payload;

    std::optional<uint32_t> code() const;
    std::optional<uint32_t> word(size_t i) const;
};

// Size of the administration table (table 0) in a layout; 0 for an unknown layout.
size_t adminTableSize(int layout);
// The administration table a new simulator holds: a fixed recognisable pattern.
Bytes defaultAdminTable(int layout);
// The 4-character main program version a layout reports ("1.00", "1.10", "2.00").
std::string defaultMainVersion(int layout);

class Session;
// A command handler runs on the simulator's thread for each received command
// with its code. It answers through the session.
using Handler = std::function<void(Session&, const Packet&)>;

class Unit {
public:
    explicit Unit(Config config = {});
    virtual ~Unit();
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    Config config() const;
    // The country code the country answer carries now.
    uint8_t reportedCountryCode() const;
    // The four values of the country answer, those taken from table 0 filled in.
    std::array<uint8_t, 4> reportedCountryValues() const;
    // Replaces the settings (the tables stay as they are).
    void setConfig(Config config);

    // Tables by id and key word (see kNoKey).
    void setTable(uint32_t id, uint32_t key, Bytes bytes);
    void setTable(uint32_t id, Bytes bytes) { setTable(id, kNoKey, std::move(bytes)); }
    std::optional<Bytes> table(uint32_t id, uint32_t key = kNoKey) const;
    void eraseTable(uint32_t id, uint32_t key = kNoKey);
    // A write of (id, key) also patches the whole table (id, kNoKey) at offset.
    void mapKeyedRecord(uint32_t id, uint32_t key, size_t offset);
    // Every table by (id, key), for a backup.
    using TableMap = std::map<std::pair<uint32_t, uint32_t>, Bytes>;
    TableMap tables() const;
    // The tables of one id, every key of it.
    TableMap tablesOf(uint32_t id) const;
    // Replaces the tables whose id `replaces` accepts by `tables` (a
    // restore); then the listeners run, so handlers that keep their own view
    // of the tables (the mailboxes of a full unit) follow.
    void replaceTables(TableMap tables, const std::function<bool(uint32_t id)>& replaces);
    void onTablesReplaced(std::function<void(Unit&)> listener);

    Faults faults() const;
    void setFaults(Faults faults);
    // The switches in force, shared and never changed; `version` (when given)
    // receives the count of setFaults calls they reflect.
    std::shared_ptr<const Faults> faultsSnapshot(uint64_t* version = nullptr) const;
    // Counts the setFaults calls; read without the lock.
    uint64_t faultsVersion() const { return m_faultsVersion.load(std::memory_order_acquire); }
    // Counts a table write command since the switches were last set; returns its number.
    unsigned countTableWrite() { return m_tableWrites.fetch_add(1) + 1; }
    unsigned countTableRead() { return m_tableReads.fetch_add(1) + 1; }

    // Adds or replaces the handler of a command code; removing it makes the
    // unit answer the code with RETURN_NG (err::UnknownCommand).
    void setHandler(uint32_t code, Handler handler);
    void removeHandler(uint32_t code);
    Handler handler(uint32_t code) const;

    // Every packet received, in order, over all connections.
    std::vector<TranscriptEntry> transcript() const;
    void clearTranscript();
    size_t transcriptSize() const;
    // The entries that satisfy the predicate, counted without a copy: a
    // test polling a flood's thousands of packets neither copies them all
    // nor holds the unit's lock long.
    size_t countTranscript(const std::function<bool(const TranscriptEntry&)>& pred) const;
    // Waits until a transcript entry from index `from` on satisfies the
    // predicate (entries received before the call count too) and returns the
    // first that does.
    std::optional<TranscriptEntry> waitForPacket(const std::function<bool(const TranscriptEntry&)>& pred,
                                                 std::chrono::milliseconds timeout, size_t from = 0) const;
    // Shorthand: a command (type 0 or 3) with this code.
    std::optional<TranscriptEntry> waitForCommand(uint32_t code, std::chrono::milliseconds timeout,
                                                  size_t from = 0) const;

    void record(TranscriptEntry entry);

protected:
    // Called after setFaults, on the calling thread, with the mutex released.
    virtual void onFaultsChanged(const Faults& before, const Faults& after) {}

private:
    void installDefaultHandlers();

    mutable std::mutex m_mu;
    mutable std::condition_variable m_transcriptCv;
    Config m_config;
    std::shared_ptr<const Faults> m_faults;
    std::atomic<uint64_t> m_faultsVersion{0};
    std::atomic<unsigned> m_tableWrites{0};
    std::atomic<unsigned> m_tableReads{0};
    std::map<std::pair<uint32_t, uint32_t>, Bytes> m_tables;
    std::map<std::pair<uint32_t, uint32_t>, size_t> m_keyedRecords;
    std::vector<std::function<void(Unit&)>> m_tableListeners;
    std::map<uint32_t, Handler> m_handlers;
    std::vector<TranscriptEntry> m_transcript;
    uint64_t m_transcriptClears = 0;
};

// The fault switches as one thread sees them packet after packet: the shared
// snapshot is taken again only after setFaults, so the common case costs one
// atomic read and no lock. Not for use from several threads at once. The
// reference stays valid until the next get(): a caller that holds the
// switches across calls that may look again keeps a copy.
class FaultsView {
public:
    explicit FaultsView(const Unit& unit) : m_unit(unit) {}
    const std::shared_ptr<const Faults>& get();

private:
    const Unit& m_unit;
    std::shared_ptr<const Faults> m_snapshot;
    uint64_t m_version = 0;
};

// The unit's side of one connection.
class Session {
public:
    // Receives the bytes of one packet (or of a raw write) to be sent.
    using Sink = std::function<void(Bytes&&)>;
    // Receives the request to close the link once the queued bytes are out.
    using CloseFn = std::function<void()>;
    // Gets the next command or data packet; returns false to leave the packet to
    // the command handlers (which ends whatever exchange the continuation ran).
    using Continuation = std::function<bool(Session&, const Packet&)>;
    // Ends a block the PC sent: returns an error word for RETURN_NG, or nothing
    // for RETURN_OK.
    using BlockDone = std::function<std::optional<uint32_t>(Session&, const Bytes&)>;

    Session(Unit& unit, int id, Sink sink, CloseFn close);

    void feed(const uint8_t* bytes, size_t count);

    int id() const { return m_id; }
    Unit& unit() { return m_unit; }
    bool closing() const { return m_closing; }
    bool loggedIn() const { return m_loggedIn; }
    void setLoggedIn(bool v) { m_loggedIn = v; }
    bool disconnectNoticed() const { return m_disconnectNoticed; }
    // Code of the command whose handler or exchange is running.
    uint32_t currentCommand() const { return m_current; }

    // --- for handlers ---
    // Answers the current command (a command packet). Silence and the reply
    // fault of the current command apply.
    void reply(uint32_t code, std::initializer_list<uint32_t> words = {});
    void replyPayload(Bytes payload);
    // A data packet as an answer (silence applies).
    void answerData(Bytes payload);
    // Sends a packet regardless of the fault switches.
    void sendPacket(uint16_t type, std::span<const uint8_t> payload);
    void sendRaw(Bytes bytes);
    void sendNotification(uint32_t code, std::span<const uint8_t> data = {});
    void sendTrace(std::span<const uint8_t> text);

    // Hands the next command or data packet to the continuation.
    void expectNext(Continuation next);
    // RETURN_OK with the size, then on READY the block in acknowledged data
    // packets of at most 508 bytes. `tableFaults`: the transfer faults apply.
    // `announced` names another size in the RETURN_OK than the block has.
    // `beforePacket` runs on the session's thread before data packet k (from
    // 1) goes out; it may wait, holding the transfer there.
    void offerBlock(Bytes block, bool tableFaults, std::function<void(Session&)> done = {},
                    std::optional<uint32_t> announced = std::nullopt,
                    std::function<void(unsigned packet)> beforePacket = {});
    // READY, then data packets until `size` bytes came (one empty packet for
    // size 0), each acknowledged; the last acknowledgement comes from `done`.
    // With storeTime, `done` and the last acknowledgement come that long
    // after the last packet (through the timer below).
    void acceptBlock(uint32_t size, bool tableFaults, BlockDone done,
                     std::chrono::milliseconds storeTime = std::chrono::milliseconds(0));
    // Runs `fn` once `delay` has passed, as the answer to the command now
    // current (a unit busy preparing it); packets that come meanwhile are
    // served as usual. A later call replaces it; cancelTimer() drops it. The
    // Simulator runs it when it is due; a session driven directly, through
    // runTimer().
    void after(std::chrono::milliseconds delay, std::function<void(Session&)> fn);
    void cancelTimer();
    bool timerPending() const { return static_cast<bool>(m_timerFn); }
    std::optional<std::chrono::steady_clock::time_point> timerDue() const;
    // Runs the timer when it is due at `now`; true when it ran.
    bool runTimer(std::chrono::steady_clock::time_point now);
    // Closes the link once the bytes already queued are out.
    void close();

private:
    struct SendState;
    struct RecvState;
    void onPacket(Packet&& p);
    void onMalformed(uint16_t type, int16_t lengthField);
    void dispatch(const Packet& p);
    void emit(Bytes&& bytes);
    void sendBlockPacket(const std::shared_ptr<SendState>& st);
    bool receiveBlockPacket(const std::shared_ptr<RecvState>& st, const Packet& p);

    Unit& m_unit;
    int m_id;
    Sink m_sink;
    CloseFn m_closeFn;
    Framer m_framer;
    FaultsView m_faults;
    Continuation m_next;
    uint32_t m_current = 0xFFFFFFFF;
    bool m_firstReplyDone = false;
    bool m_closing = false;
    bool m_loggedIn = false;
    bool m_disconnectNoticed = false;
    bool m_muted = false;  // Faults::silentFrom or garbageAt met: nothing more goes out
    std::function<void(Session&)> m_timerFn;
    std::chrono::steady_clock::time_point m_timerDue{};
    uint32_t m_timerCommand = 0xFFFFFFFF;
};

}  // namespace unitsim
