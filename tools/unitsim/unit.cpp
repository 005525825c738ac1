#include "tools/unitsim/unit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "tools/unitsim/command_log.h"

namespace unitsim {

// ---------------------------------------------------------------- helpers

std::optional<uint32_t> TranscriptEntry::code() const {
    return word(0);
}

std::optional<uint32_t> TranscriptEntry::word(size_t i) const {
    if (payload.size() < 4 * (i + 1)) return std::nullopt;
    return getU32(payload.data() + 4 * i);
}

size_t adminTableSize(int layout) {
    switch (layout) {
        case 10:
            return 8192;
        case 11:
        case 20:
            return 16784;
        default:
            return 0;
    }
}

Bytes defaultAdminTable(int layout) {
    Bytes t(adminTableSize(layout));
    for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<uint8_t>((i * 31 + static_cast<size_t>(layout)) & 0xFF);
    return t;
}

std::string defaultMainVersion(int layout) {
    switch (layout) {
        case 10:
            return "1.00";
        case 11:
            return "1.10";
        default:
            return "2.00";
    }
}

namespace {

bool isCommandType(uint16_t type) {
    return type == kCommand || type == kTraceCommand;
}

// The connect record's password field: the characters, then 0xFF up to 16 bytes.
Bytes passwordField(const std::string& pw) {
    Bytes f(16, 0xFF);
    std::memcpy(f.data(), pw.data(), std::min<size_t>(pw.size(), 16));
    return f;
}

Bytes loginField(const std::string& code) {
    Bytes f(8, 0);
    std::memcpy(f.data(), code.data(), std::min<size_t>(code.size(), 8));
    return f;
}

// Compares without an early exit, so the time taken tells nothing of the secret.
bool sameBytes(const uint8_t* a, const uint8_t* b, size_t n) {
    uint8_t diff = 0;
    for (size_t i = 0; i < n; ++i) diff |= static_cast<uint8_t>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

// ---------------------------------------------------------------- Unit

Unit::Unit(Config config) : m_config(std::move(config)), m_faults(std::make_shared<const Faults>()) {
    Bytes admin = defaultAdminTable(m_config.layout);
    if (!admin.empty()) m_tables[{0, kNoKey}] = std::move(admin);
    installDefaultHandlers();
}

Unit::~Unit() = default;

Config Unit::config() const {
    std::lock_guard lk(m_mu);
    return m_config;
}

uint8_t Unit::reportedCountryCode() const {
    const uint8_t configured = config().countryValues[0];
    if (configured != kCountryOfTable) return configured;
    // The unit's own administration table names its country (the low byte
    // of the little-endian word at its start).
    const std::optional<Bytes> admin = table(0);
    return admin && !admin->empty() ? (*admin)[0] : kDefaultCountryCode;
}

std::array<uint8_t, 4> Unit::reportedCountryValues() const {
    std::array<uint8_t, 4> values = config().countryValues;
    values[0] = reportedCountryCode();
    const std::optional<Bytes> admin = table(0);
    for (std::size_t i = 1; i < values.size(); ++i) {
        if (values[i] != kVersionOfTable) continue;
        const std::size_t at = kVersionBytesAt + i - 1;
        values[i] = admin && admin->size() > at ? (*admin)[at] : 0;
    }
    return values;
}

void Unit::setConfig(Config config) {
    std::lock_guard lk(m_mu);
    m_config = std::move(config);
}

void Unit::setTable(uint32_t id, uint32_t key, Bytes bytes) {
    std::lock_guard lk(m_mu);
    auto rec = m_keyedRecords.find({id, key});
    if (key != kNoKey && rec != m_keyedRecords.end()) {
        auto whole = m_tables.find({id, kNoKey});
        if (whole != m_tables.end() && rec->second <= whole->second.size() &&
            bytes.size() <= whole->second.size() - rec->second) {
            std::copy(bytes.begin(), bytes.end(), whole->second.begin() + static_cast<std::ptrdiff_t>(rec->second));
        }
    }
    m_tables[{id, key}] = std::move(bytes);
}

std::optional<Bytes> Unit::table(uint32_t id, uint32_t key) const {
    std::lock_guard lk(m_mu);
    auto it = m_tables.find({id, key});
    if (it == m_tables.end()) return std::nullopt;
    return it->second;
}

void Unit::eraseTable(uint32_t id, uint32_t key) {
    std::lock_guard lk(m_mu);
    m_tables.erase({id, key});
}

Unit::TableMap Unit::tables() const {
    std::lock_guard lk(m_mu);
    return m_tables;
}

Unit::TableMap Unit::tablesOf(uint32_t id) const {
    std::lock_guard lk(m_mu);
    return TableMap(m_tables.lower_bound({id, 0}), m_tables.upper_bound({id, UINT32_MAX}));
}

void Unit::replaceTables(TableMap tables, const std::function<bool(uint32_t id)>& replaces) {
    std::vector<std::function<void(Unit&)>> listeners;
    {
        std::lock_guard lk(m_mu);
        std::erase_if(m_tables, [&](const auto& entry) { return replaces(entry.first.first); });
        for (auto& [at, bytes] : tables)
            if (replaces(at.first)) m_tables[at] = std::move(bytes);
        listeners = m_tableListeners;
    }
    for (const auto& listener : listeners) listener(*this);
}

void Unit::onTablesReplaced(std::function<void(Unit&)> listener) {
    std::lock_guard lk(m_mu);
    m_tableListeners.push_back(std::move(listener));
}

void Unit::mapKeyedRecord(uint32_t id, uint32_t key, size_t offset) {
    std::lock_guard lk(m_mu);
    m_keyedRecords[{id, key}] = offset;
}

Faults Unit::faults() const {
    std::lock_guard lk(m_mu);
    return *m_faults;
}

std::shared_ptr<const Faults> Unit::faultsSnapshot(uint64_t* version) const {
    std::lock_guard lk(m_mu);
    if (version) *version = m_faultsVersion.load(std::memory_order_relaxed);
    return m_faults;
}

void Unit::setFaults(Faults faults) {
    auto after = std::make_shared<const Faults>(std::move(faults));
    std::shared_ptr<const Faults> before;
    {
        std::lock_guard lk(m_mu);
        before = std::exchange(m_faults, after);
        m_tableWrites.store(0);
        m_tableReads.store(0);
        m_faultsVersion.fetch_add(1, std::memory_order_release);
    }
    onFaultsChanged(*before, *after);
}

const std::shared_ptr<const Faults>& FaultsView::get() {
    if (!m_snapshot || m_unit.faultsVersion() != m_version) m_snapshot = m_unit.faultsSnapshot(&m_version);
    return m_snapshot;
}

void Unit::setHandler(uint32_t code, Handler handler) {
    std::lock_guard lk(m_mu);
    m_handlers[code] = std::move(handler);
}

namespace {

std::mutex g_commandLogLock;
CommandLog g_commandLog;

CommandLog CurrentCommandLog() {
    std::lock_guard lk(g_commandLogLock);
    return g_commandLog;
}

// "0x3 table 1, key 0xFFFFFFFF, size 1536": the code and the words that
// follow it (a table command's table, key and size), at most three.
std::string DescribeCommand(const Packet& p, bool tableCommand) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "0x%X", unsigned(p.code().value_or(0)));
    std::string line = buf;
    for (size_t i = 1; i < p.wordCount() && i <= 3; ++i) {
        const unsigned w = *p.word(i);
        if (!tableCommand)
            std::snprintf(buf, sizeof buf, " 0x%X", w);
        else if (i == 1)
            std::snprintf(buf, sizeof buf, " table %u", w);
        else if (i == 2)
            std::snprintf(buf, sizeof buf, ", key 0x%X", w);
        else
            std::snprintf(buf, sizeof buf, ", size %u", w);
        line += buf;
    }
    if (p.wordCount() > 4) line += " ...";
    return line;
}

}  // namespace

void SetCommandLog(CommandLog log) {
    std::lock_guard lk(g_commandLogLock);
    g_commandLog = std::move(log);
}

void Unit::removeHandler(uint32_t code) {
    std::lock_guard lk(m_mu);
    m_handlers.erase(code);
}

Handler Unit::handler(uint32_t code) const {
    std::lock_guard lk(m_mu);
    auto it = m_handlers.find(code);
    return it == m_handlers.end() ? Handler{} : it->second;
}

std::vector<TranscriptEntry> Unit::transcript() const {
    std::lock_guard lk(m_mu);
    return m_transcript;
}

size_t Unit::countTranscript(const std::function<bool(const TranscriptEntry&)>& pred) const {
    std::lock_guard lk(m_mu);
    size_t n = 0;
    for (const TranscriptEntry& e : m_transcript) n += pred(e) ? 1 : 0;
    return n;
}

void Unit::clearTranscript() {
    std::lock_guard lk(m_mu);
    m_transcript.clear();
    ++m_transcriptClears;
}

void Unit::record(TranscriptEntry entry) {
    {
        std::lock_guard lk(m_mu);
        m_transcript.push_back(std::move(entry));
    }
    m_transcriptCv.notify_all();
}

size_t Unit::transcriptSize() const {
    std::lock_guard lk(m_mu);
    return m_transcript.size();
}

std::optional<TranscriptEntry> Unit::waitForPacket(const std::function<bool(const TranscriptEntry&)>& pred,
                                                   std::chrono::milliseconds timeout, size_t from) const {
    std::unique_lock lk(m_mu);
    size_t checked = from;
    uint64_t clears = m_transcriptClears;
    std::optional<TranscriptEntry> found;
    auto scan = [&] {
        if (clears != m_transcriptClears) {  // cleared meanwhile: start again at the top
            clears = m_transcriptClears;
            checked = 0;
        }
        for (; checked < m_transcript.size(); ++checked) {
            if (pred(m_transcript[checked])) {
                found = m_transcript[checked];
                return true;
            }
        }
        return false;
    };
    m_transcriptCv.wait_for(lk, timeout, scan);
    return found;
}

std::optional<TranscriptEntry> Unit::waitForCommand(uint32_t code, std::chrono::milliseconds timeout,
                                                    size_t from) const {
    return waitForPacket([code](const TranscriptEntry& e) { return isCommandType(e.type) && e.code() == code; },
                         timeout, from);
}

// ---------------------------------------------------------------- default handlers

void Unit::installDefaultHandlers() {
    // Answers of the PC outside an exchange are ignored.
    for (uint32_t c : {pa::ReturnOk, pa::ReturnNg, pa::Ready, pa::TraceReturnOk})
        m_handlers[c] = [](Session&, const Packet&) {};

    m_handlers[pa::ProductCheck] = [](Session& s, const Packet& p) {
        Config cfg = s.unit().config();
        auto tag = p.word(1);
        bool ok = tag && (cfg.modelTags.empty() ||
                          std::find(cfg.modelTags.begin(), cfg.modelTags.end(), *tag) != cfg.modelTags.end());
        if (ok)
            s.reply(ap::ReturnOk);
        else
            s.reply(ap::ReturnNg, {cfg.productCheckError});
    };

    m_handlers[pa::UserLevel] = [](Session& s, const Packet&) {
        switch (s.unit().config().userLevel) {
            case Answer::Ok:
                s.reply(ap::UserLevelOk);
                break;
            case Answer::Ng:
                s.reply(ap::UserLevelNg);
                break;
            case Answer::Silent:
                break;
        }
    };

    m_handlers[pa::Connect] = [](Session& s, const Packet& p) {
        auto size = p.word(1);
        if (!size || *size != 24) {
            s.reply(ap::ReturnNg, {err::BadSize});
            return;
        }
        s.setLoggedIn(false);
        s.acceptBlock(24, false, [](Session& s, const Bytes& rec) -> std::optional<uint32_t> {
            Config cfg = s.unit().config();
            Bytes expected = loginField(cfg.loginCode);
            Bytes pw = passwordField(cfg.password);
            expected.insert(expected.end(), pw.begin(), pw.end());
            bool ok = rec.size() == expected.size() && sameBytes(rec.data(), expected.data(), expected.size());
            if (!ok) return cfg.loginError;
            s.setLoggedIn(true);
            return std::nullopt;
        });
    };

    m_handlers[pa::CountryCode] = [](Session& s, const Packet&) {
        Config cfg = s.unit().config();
        if (cfg.country == Answer::Silent) return;
        if (cfg.country == Answer::Ng) {
            s.reply(ap::CountryNg, {cfg.countryError});
            return;
        }
        std::string v = cfg.mainVersion.empty() ? defaultMainVersion(cfg.layout) : cfg.mainVersion;
        v.resize(4, ' ');
        Bytes payload;
        putU32(payload, ap::CountryOk);
        // The PC reads the version characters from byte 7 down to byte 4, and the
        // country code from byte 11, the further values from bytes 10, 9 and 8.
        for (int i = 3; i >= 0; --i) payload.push_back(static_cast<uint8_t>(v[static_cast<size_t>(i)]));
        const std::array<uint8_t, 4> values = s.unit().reportedCountryValues();
        for (int i = 3; i >= 0; --i) payload.push_back(values[static_cast<size_t>(i)]);
        s.replyPayload(std::move(payload));
    };

    m_handlers[pa::Read] = [](Session& s, const Packet& p) {
        auto id = p.word(1);
        if (!id) {
            s.reply(ap::ReturnNg, {err::BadRequest});
            return;
        }
        uint32_t key = p.word(2).value_or(kNoKey);
        auto t = s.unit().table(*id, key);
        if (!t) {
            s.reply(ap::ReturnNg, {err::NoSuchTable});
            return;
        }
        s.offerBlock(std::move(*t), true);
    };

    // WRITE {id, parameter word, size}; WRITE_CHANGED {id, old mailbox word, size}.
    // The block is kept under (id, second word).
    Handler write = [](Session& s, const Packet& p) {
        auto id = p.word(1), key = p.word(2), size = p.word(3);
        if (!id || !key || !size) {
            s.reply(ap::ReturnNg, {err::BadRequest});
            return;
        }
        if (*size > s.unit().config().maxTableSize) {
            s.reply(ap::ReturnNg, {err::BadSize});
            return;
        }
        uint32_t tid = *id, tkey = *key;
        const std::shared_ptr<const Faults> faults = s.unit().faultsSnapshot();
        const auto slowOne = faults->slowWrites.find({tid, tkey});
        s.acceptBlock(
            *size, true,
            [tid, tkey](Session& s, const Bytes& b) -> std::optional<uint32_t> {
                s.unit().setTable(tid, tkey, b);
                return std::nullopt;
            },
            slowOne == faults->slowWrites.end() ? std::chrono::milliseconds(0) : slowOne->second);
    };
    m_handlers[pa::Write] = write;
    m_handlers[pa::WriteChanged] = write;

    m_handlers[pa::WriteCancel] = [](Session& s, const Packet&) { s.reply(ap::ReturnOk); };

    // Prompt play and record over a telephone call. The call is taken at
    // once, a prompt "plays" at once, a recording runs until it is stopped,
    // and a kept recording is reported with kRecordedPromptSize bytes.
    m_handlers[pa::Call] = [](Session& s, const Packet&) { s.reply(ap::ReturnOk); };
    m_handlers[pa::Play] = [](Session& s, const Packet&) { s.reply(ap::PromptOk, {pa::Play, 0}); };
    m_handlers[pa::Record] = [](Session&, const Packet&) {};
    m_handlers[pa::Stop] = [](Session& s, const Packet&) { s.reply(ap::PromptOk, {pa::Stop, 0}); };
    m_handlers[pa::Done] = [](Session& s, const Packet&) { s.reply(ap::PromptOk, {pa::Done, kRecordedPromptSize}); };
    m_handlers[pa::CallDisconnect] = [](Session& s, const Packet&) { s.reply(ap::PromptOk, {pa::CallDisconnect, 0}); };
}

// ---------------------------------------------------------------- Session

struct Session::SendState {
    Bytes block;
    size_t offset = 0;
    unsigned packet = 0;  // number of the packet being sent, from 1
    bool tableFaults = false;
    std::function<void(Session&)> done;
    std::function<void(unsigned)> beforePacket;
};

struct Session::RecvState {
    uint32_t size = 0;
    Bytes block;
    unsigned packet = 0;
    bool tableFaults = false;
    BlockDone done;
    std::chrono::milliseconds storeTime{0};
};

Session::Session(Unit& unit, int id, Sink sink, CloseFn close)
    : m_unit(unit),
      m_id(id),
      m_sink(std::move(sink)),
      m_closeFn(std::move(close)),
      m_framer([this](Packet&& p) { onPacket(std::move(p)); },
               [this](uint16_t t, int16_t len) { onMalformed(t, len); }),
      m_faults(unit) {}

void Session::feed(const uint8_t* bytes, size_t count) {
    if (m_closing) return;
    m_framer.feed(bytes, count);
}

void Session::onMalformed(uint16_t type, int16_t lengthField) {
    TranscriptEntry e;
    e.session = m_id;
    e.type = type;
    e.lengthField = lengthField;
    e.malformed = true;
    m_unit.record(std::move(e));
    // Nothing after such a header can be framed again.
    close();
}

void Session::onPacket(Packet&& p) {
    if (m_closing) return;
    TranscriptEntry e;
    e.session = m_id;
    e.type = p.type;
    e.lengthField = p.lengthField;
    e.payload = p.payload;
    m_unit.record(std::move(e));

    if (p.type == kNotification) {
        auto code = p.code();
        if (code == kKeepAlive) {
            if (!m_faults.get()->keepAliveSilent) {
                Bytes payload;
                putU32(payload, kKeepAliveAnswer);
                sendPacket(kNotification, payload);
            }
        } else if (code == kDisconnectNotice) {
            // The PC closes the link itself right after the notice.
            m_disconnectNoticed = true;
            m_next = nullptr;
            m_loggedIn = false;
        }
        return;
    }
    if (p.type != kData && !isCommandType(p.type)) return;
    if (isCommandType(p.type) && !p.code()) return;  // too short to carry a code
    // A trace acknowledgement answers a trace text, not the exchange under
    // way: the PC's trace reader sends it at any moment, also in the middle
    // of a table transfer, which goes on.
    if (p.type == kTraceCommand && p.code() == pa::TraceReturnOk) return;

    if (m_next) {
        Continuation c = std::move(m_next);
        m_next = nullptr;
        if (c(*this, p)) return;
    }
    if (isCommandType(p.type)) dispatch(p);
    // A data packet outside a transfer is ignored.
}

void Session::dispatch(const Packet& p) {
    m_current = *p.code();
    m_firstReplyDone = false;
    if (std::shared_ptr<const Faults> f = m_faults.get(); !m_muted) {
        if (f->silentFrom && m_current == *f->silentFrom) m_muted = true;
        if (f->garbageAt && m_current == *f->garbageAt) {
            // A header of an unknown type announcing more than ever comes,
            // after a few bytes of nothing in particular.
            Bytes junk = {0x5A, 0xA5, 0x00, 0xFF, 0x13, 0x37, 0xFF, 0x7F, 0x42, 0x42, 0x42};
            emit(std::move(junk));
            m_muted = true;
        }
    }
    if (m_muted) return;
    Config cfg = m_unit.config();
    bool openCommand = m_current == pa::ProductCheck || m_current == pa::UserLevel || m_current == pa::Connect ||
                       m_current == pa::ReturnOk || m_current == pa::ReturnNg || m_current == pa::Ready ||
                       m_current == pa::TraceReturnOk;
    if (cfg.requireLogin && !m_loggedIn && !openCommand) {
        reply(ap::ReturnNg, {err::NotLoggedIn});
        return;
    }
    if (CommandLog log = CurrentCommandLog()) {
        const bool table = m_current == pa::Read || m_current == pa::Write || m_current == pa::WriteChanged;
        log("command " + DescribeCommand(p, table));
    }
    if (m_current == pa::Write || m_current == pa::WriteChanged) {
        const unsigned write = m_unit.countTableWrite();
        if (std::shared_ptr<const Faults> f = m_faults.get(); f->dropAtTableWrite && write == f->dropAtTableWrite) {
            close();
            return;
        }
        if (std::shared_ptr<const Faults> f = m_faults.get(); f->ngAtTableWrite && write == f->ngAtTableWrite) {
            reply(ap::ReturnNg, {f->ngError});
            return;
        }
    }
    if (m_current == pa::Read) {
        const unsigned read = m_unit.countTableRead();
        if (std::shared_ptr<const Faults> f = m_faults.get(); f->dropAtTableRead && read == f->dropAtTableRead) {
            close();
            return;
        }
    }
    Handler h = m_unit.handler(m_current);
    if (h)
        h(*this, p);
    else
        reply(ap::ReturnNg, {err::UnknownCommand});
}

void Session::emit(Bytes&& bytes) {
    if (m_closing || m_muted) return;
    if (m_sink) m_sink(std::move(bytes));
}

void Session::reply(uint32_t code, std::initializer_list<uint32_t> words) {
    replyPayload(commandPayload(code, std::span<const uint32_t>(words.begin(), words.size())));
}

void Session::replyPayload(Bytes payload) {
    std::shared_ptr<const Faults> f = m_faults.get();
    if (f->silent) return;
    if (CommandLog log = CurrentCommandLog()) {
        Packet answer;
        answer.payload = payload;
        char to[32];
        std::snprintf(to, sizeof to, " to 0x%X", unsigned(m_current));
        log("answer " + DescribeCommand(answer, false) + to);
    }
    bool first = !m_firstReplyDone;
    m_firstReplyDone = true;
    if (first && f->strayAt && m_current == *f->strayAt) {
        Bytes stray;
        putU32(stray, 0x5157);
        emit(encodePacket(f->strayType, stray));
    }
    auto it = first ? f->replies.find(m_current) : f->replies.end();
    if (it == f->replies.end()) {
        emit(encodePacket(kCommand, payload));
        return;
    }
    const ReplyFault& rf = it->second;
    switch (rf.kind) {
        case ReplyFault::Kind::WrongCode: {
            Bytes code;
            putU32(code, rf.code);
            std::copy(code.begin(), code.end(), payload.begin());
            emit(encodePacket(kCommand, payload));
            break;
        }
        case ReplyFault::Kind::DataPacket:
            emit(encodePacket(kData, payload));
            break;
        case ReplyFault::Kind::DataPacketFirst:
            emit(encodePacket(kData, payload));
            emit(encodePacket(kCommand, payload));
            break;
        case ReplyFault::Kind::NegativeLength: {
            Bytes out = encodePacket(kCommand, payload);
            out[3] |= 0x80;
            emit(std::move(out));
            break;
        }
        case ReplyFault::Kind::ShortLength: {
            payload.resize(payload.size() >= 2 ? payload.size() - 2 : 0);
            emit(encodePacket(kCommand, payload));
            break;
        }
    }
}

void Session::answerData(Bytes payload) {
    if (m_faults.get()->silent) return;
    emit(encodePacket(kData, payload));
}

void Session::sendPacket(uint16_t type, std::span<const uint8_t> payload) {
    emit(encodePacket(type, payload));
}

void Session::sendRaw(Bytes bytes) {
    emit(std::move(bytes));
}

void Session::sendNotification(uint32_t code, std::span<const uint8_t> data) {
    Bytes payload;
    putU32(payload, code);
    payload.insert(payload.end(), data.begin(), data.end());
    sendPacket(kNotification, payload);
}

void Session::sendTrace(std::span<const uint8_t> text) {
    sendPacket(kTraceData, text);
}

void Session::expectNext(Continuation next) {
    m_next = std::move(next);
}

void Session::after(std::chrono::milliseconds delay, std::function<void(Session&)> fn) {
    m_timerFn = std::move(fn);
    m_timerDue = std::chrono::steady_clock::now() + delay;
    m_timerCommand = m_current;
}

void Session::cancelTimer() {
    m_timerFn = nullptr;
}

std::optional<std::chrono::steady_clock::time_point> Session::timerDue() const {
    if (!m_timerFn || m_closing) return std::nullopt;
    return m_timerDue;
}

bool Session::runTimer(std::chrono::steady_clock::time_point now) {
    if (!m_timerFn || m_closing || now < m_timerDue) return false;
    std::function<void(Session&)> fn = std::move(m_timerFn);
    m_timerFn = nullptr;
    // The answer belongs to the command that set the timer.
    m_current = m_timerCommand;
    m_firstReplyDone = false;
    fn(*this);
    return true;
}

void Session::close() {
    if (m_closing) return;
    m_closing = true;
    m_next = nullptr;
    m_timerFn = nullptr;
    if (m_closeFn) m_closeFn();
}

void Session::offerBlock(Bytes block, bool tableFaults, std::function<void(Session&)> done,
                         std::optional<uint32_t> announced, std::function<void(unsigned packet)> beforePacket) {
    auto st = std::make_shared<SendState>();
    st->beforePacket = std::move(beforePacket);
    st->block = std::move(block);
    st->tableFaults = tableFaults;
    st->done = std::move(done);
    reply(ap::ReturnOk, {announced.value_or(static_cast<uint32_t>(st->block.size()))});
    expectNext([st](Session& s, const Packet& p) {
        if (p.type == kData) return true;  // stray data: ignored, still waiting
        if (p.code() == pa::Ready) {
            s.sendBlockPacket(st);
            return true;
        }
        return false;  // any other command ends the transfer
    });
}

void Session::sendBlockPacket(const std::shared_ptr<SendState>& st) {
    ++st->packet;
    if (st->beforePacket) st->beforePacket(st->packet);
    std::shared_ptr<const Faults> f = m_faults.get();
    if (st->tableFaults) {
        if (f->dropAtDataPacket == st->packet) {
            close();
            return;
        }
        if (f->stallAtDataPacket == st->packet) return;
        if (f->ngAtDataPacket == st->packet) {
            if (!f->silent) emit(commandPacket(ap::ReturnNg, {f->ngError}));
            return;
        }
    }
    size_t n = std::min(kMaxDataPayload, st->block.size() - st->offset);
    if (st->tableFaults && f->emptyDataFrom != 0 && st->packet >= f->emptyDataFrom) {
        // Empty packets, acknowledged one by one, bring the block no further.
        if (!f->silent) emit(encodePacket(kData, {}));
        n = 0;
    } else if (st->tableFaults && f->oversizeAtPacket == st->packet) {
        Bytes big(600, 0);
        std::copy_n(st->block.begin() + static_cast<std::ptrdiff_t>(st->offset), n, big.begin());
        if (!f->silent) emit(encodePacket(kData, big));
    } else if (!f->silent) {
        // The packet is framed straight from the block (a data answer: silence applies).
        emit(encodePacket(kData, std::span<const uint8_t>(st->block).subspan(st->offset, n)));
    }
    st->offset += n;
    if (st->tableFaults && st->offset >= st->block.size() && n != 0 && !f->silent)
        for (unsigned i = 0; i < f->surplusDataPackets; ++i) emit(encodePacket(kData, Bytes(16, 0xEE)));
    expectNext([st](Session& s, const Packet& p) {
        if (p.type == kData) return true;
        auto code = p.code();
        if (code == pa::ReturnOk) {
            if (st->offset >= st->block.size()) {
                if (st->done) st->done(s);
            } else {
                s.sendBlockPacket(st);
            }
            return true;
        }
        if (code == pa::ReturnNg) return true;  // the PC gave up: the transfer ends
        return false;
    });
}

void Session::acceptBlock(uint32_t size, bool tableFaults, BlockDone done, std::chrono::milliseconds storeTime) {
    auto st = std::make_shared<RecvState>();
    st->size = size;
    st->tableFaults = tableFaults;
    st->done = std::move(done);
    st->storeTime = storeTime;
    // Room for the whole block up to the largest table, so that a table
    // transfer never moves what came; a larger announcement grows as it comes.
    st->block.reserve(std::min<uint32_t>(size, kDefaultMaxTableSize));
    reply(ap::Ready);
    expectNext([st](Session& s, const Packet& p) { return s.receiveBlockPacket(st, p); });
}

bool Session::receiveBlockPacket(const std::shared_ptr<RecvState>& st, const Packet& p) {
    if (p.type != kData) return false;  // a command ends the transfer and is handled on its own
    ++st->packet;
    std::shared_ptr<const Faults> f = m_faults.get();
    auto ng = [&](uint32_t error) {
        if (!f->silent) emit(commandPacket(ap::ReturnNg, {error}));
    };
    if (st->tableFaults) {
        if (f->dropAtDataPacket == st->packet) {
            close();
            return true;
        }
        if (f->stallAtDataPacket == st->packet) return true;
        if (f->ngAtDataPacket == st->packet) {
            ng(f->ngError);
            return true;
        }
    }
    if (p.payload.size() > st->size - st->block.size()) {
        ng(err::BadSize);  // more than announced: the transfer ends
        return true;
    }
    st->block.insert(st->block.end(), p.payload.begin(), p.payload.end());
    if (st->block.size() < st->size) {
        if (!f->silent) emit(commandPacket(ap::ReturnOk));
        expectNext([st](Session& s, const Packet& q) { return s.receiveBlockPacket(st, q); });
        return true;
    }
    const auto finish = [st](Session& s) {
        std::optional<uint32_t> verdict = st->done ? st->done(s, st->block) : std::nullopt;
        if (s.m_faults.get()->silent) return;
        s.emit(verdict ? commandPacket(ap::ReturnNg, {*verdict}) : commandPacket(ap::ReturnOk));
    };
    if (st->storeTime.count() > 0)
        after(st->storeTime, finish);
    else
        finish(*this);
    return true;
}

}  // namespace unitsim
