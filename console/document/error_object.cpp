/*
 * Keeps the texts of live errors in a shared table of counted slots and builds the message shown
 * for an error from its text and an explanation of its kind. Creating an error claims a slot,
 * copying raises its count, and the text is freed when the count reaches zero. Explanations come
 * from the C library, an installable translation function or a linked list of registered text
 * tables. One timed lock guards the slots and that list; it is not recursive, so code holding it
 * must not call a function here that takes it.
 */
#include "console/document/error_object.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>

namespace radurad {

namespace {

// Guards the slot table and the list of error-text tables. A wait is bounded
// at 60 s; an operation that cannot take the lock touches nothing shared.
std::timed_mutex& tableLock() {
    // Built on first use, so a table registered during static initialisation, such as g_comTable,
    // finds the lock ready.
    static std::timed_mutex m;
    return m;
}

// The lock moves into the caller's variable and lasts as long as that does; on false the variable
// owns nothing.
bool lockTable(std::unique_lock<std::timed_mutex>& lk) {
    lk = std::unique_lock<std::timed_mutex>(tableLock(), std::defer_lock);
    return lk.try_lock_for(std::chrono::seconds(60));
}

struct Slots {
    char* text[Exception::kSlotCount] = {};
    int refs[Exception::kSlotCount] = {};
};

Slots& errorSlots() {
    static Slots s;
    return s;
}

// Compares addresses, not characters. A null pointer would match the first free slot, so callers
// pass a real text, and they hold the lock.
int findSlot(const char* p) {
    Slots& s = errorSlots();
    for (int i = 0; i < Exception::kSlotCount; ++i)
        if (s.text[i] == p) return i;
    return -1;
}

const ErrorTextEntry kEndEntry{{0, 0}, nullptr};

const ErrorTextEntry kComTexts[] = {
    {{4, 0x00000000u}, "Component integration successful."},
    {{4, 0x80040154u}, "Component integration with operating system failed.\nClass not registered."},
    {{4, 0x80040110u}, "Intercomponent integration failed.\nThis class can not be created as part of an aggregate"},
    {{4, 0x80004002u}, "Component-application integration failed.\nInterface not implemented or exposed in this class"},
    kEndEntry,
};

std::atomic<TranslatedTextFn> g_textSource{nullptr};

std::string errnoText(int code) {
    char buf[256];
    // GNU strerror_r returns the text, which may or may not be in buf.
    const char* t = strerror_r(code, buf, sizeof buf);
    return t ? std::string(t) : std::string();
}

}  // namespace

struct ErrorTableList {
    // The fixed head of the list: an empty table.
    static ErrorTextTable& head() {
        static ErrorTextTable h{ErrorTextTable::HeadTag{}};
        return h;
    }
};

namespace {
// The component-result table, registered at start-up.
ErrorTextTable g_comTable(kComTexts, 0);
}  // namespace

// Does not register itself: the public constructor calls head() and would re-enter the
// initialisation of the static being built.
ErrorTextTable::ErrorTextTable(HeadTag) {}

// With count 0 the rows are counted up to the end entry, which needs both a zero id and a null
// text; kComTexts gives 4. The table joins at the end of the list, so for a duplicate id the table
// registered earlier wins.
ErrorTextTable::ErrorTextTable(const ErrorTextEntry* rows, int count) : m_count(count), m_rows(rows) {
    if (m_count == 0 && m_rows) {
        while (m_rows[m_count].id != ErrorId{} || m_rows[m_count].text != nullptr) ++m_count;
    }
    ErrorTextTable& h = ErrorTableList::head();
    std::unique_lock<std::timed_mutex> lk;
    if (!lockTable(lk)) return;
    ErrorTextTable* t = &h;
    while (t->m_next) t = t->m_next;
    t->m_next = this;
}

ErrorTextTable::~ErrorTextTable() {
    if (this == &ErrorTableList::head()) return;
    std::unique_lock<std::timed_mutex> lk;
    if (!lockTable(lk)) return;
    for (ErrorTextTable* t = &ErrorTableList::head(); t; t = t->m_next) {
        if (t->m_next == this) {
            t->m_next = m_next;
            break;
        }
    }
}

// The result points into the registered table's own rows and is good only as long as those are.
// Null also results when the lock times out.
const char* LookupErrorText(ErrorId id) {
    std::unique_lock<std::timed_mutex> lk;
    if (!lockTable(lk)) return nullptr;
    for (const ErrorTextTable* t = &ErrorTableList::head(); t; t = t->m_next) {
        for (int i = 0; i < t->m_count; ++i)
            if (t->m_rows[i].id == id && t->m_rows[i].text) return t->m_rows[i].text;
    }
    return nullptr;
}

void SetExceptionTextSource(TranslatedTextFn fn) {
    g_textSource.store(fn);
}

Exception::Exception(const std::string& text, int32_t kind) : m_kind(kind) {
    store(text);
}

Exception::Exception(const std::string& text, int32_t kind, uint32_t value)
    : m_kind(kind), m_errorId{static_cast<uint32_t>(kind), value} {
    if (kind == kRuntime || kind == kSystem || kind == kCom || kind == kDevice) m_systemCode = value;
    store(text);
}

Exception::Exception(const char* text, int32_t kind, uint32_t code, ExternalText)
    : m_text(text), m_notShared(true), m_kind(kind), m_errorId{static_cast<uint32_t>(kind), code} {
    if (kind == kRuntime || kind == kSystem || kind == kCom || kind == kDevice) m_systemCode = code;
}

// The new slot starts with a count of 1 for this object. A full table, a failed allocation and a
// lock timeout all end in the shortened private copy, so creating the error still yields a text.
void Exception::store(const std::string& text) {
    std::unique_lock<std::timed_mutex> lk;
    if (lockTable(lk)) {
        Slots& s = errorSlots();
        for (int i = 0; i < kSlotCount; ++i) {
            if (s.text[i]) continue;
            char* copy = new (std::nothrow) char[text.size() + 1];
            if (!copy) break;
            std::memcpy(copy, text.c_str(), text.size() + 1);
            s.text[i] = copy;
            s.refs[i] = 1;
            m_text = copy;
            m_notShared = false;
            return;
        }
    }
    m_ownCopy = text.substr(0, kFallbackChars);
    m_text = m_ownCopy.c_str();
    m_notShared = true;
}

void Exception::addRef() {
    if (m_notShared) return;
    std::unique_lock<std::timed_mutex> lk;
    if (!lockTable(lk)) return;
    const int i = findSlot(m_text);
    if (i >= 0) ++errorSlots().refs[i];
}

void Exception::dropRef() {
    if (m_notShared || !m_text) return;
    std::unique_lock<std::timed_mutex> lk;
    if (!lockTable(lk)) return;
    const int i = findSlot(m_text);
    if (i < 0) return;
    Slots& s = errorSlots();
    if (--s.refs[i] == 0) {
        delete[] s.text[i];
        s.text[i] = nullptr;
    }
}

Exception::Exception(const Exception& o)
    : m_notShared(o.m_notShared),
      m_kind(o.m_kind),
      m_systemCode(o.m_systemCode),
      m_errorId(o.m_errorId),
      m_ownCopy(o.m_ownCopy) {
    // A text held in the other object's private copy must be pointed at this object's copy, or it
    // would dangle once the other is gone. Slot and external pointers are taken as they are.
    m_text = (o.m_notShared && o.m_text == o.m_ownCopy.c_str()) ? m_ownCopy.c_str() : o.m_text;
    addRef();
}

// When both objects share a slot its count is at least 2, so dropping this reference first cannot
// free the text about to be taken.
Exception& Exception::operator=(const Exception& o) {
    if (this == &o) return *this;
    // Give up the old text before taking the new one, so no slot leaks.
    dropRef();
    m_notShared = o.m_notShared;
    m_kind = o.m_kind;
    m_systemCode = o.m_systemCode;
    m_errorId = o.m_errorId;
    m_ownCopy = o.m_ownCopy;
    m_text = (o.m_notShared && o.m_text == o.m_ownCopy.c_str()) ? m_ownCopy.c_str() : o.m_text;
    addRef();
    return *this;
}

Exception::~Exception() {
    dropRef();
}

int Exception::SlotsInUse() {
    std::unique_lock<std::timed_mutex> lk;
    if (!lockTable(lk)) return -1;
    int n = 0;
    for (char* t : errorSlots().text) n += t != nullptr;
    return n;
}

std::string Exception::GetKindText() const {
    switch (m_kind) {
        case kPlain:
            return {};
        case kRuntime:
        case kSystem:
            // The text of the code recorded at the throw (the current errno of
            // the catching thread says nothing about this error).
            return errnoText(static_cast<int>(m_systemCode));
        case kDevice: {
            TranslatedTextFn fn = g_textSource.load();
            std::string t = fn ? fn("IDMessageExceptionCpp00") : std::string("Device communication failure.");
            if (t.size() > 1023) t.resize(1023);
            return t;
        }
        default: {
            const char* t = LookupErrorText(m_errorId);
            return t ? std::string(t) : std::string();
        }
    }
}

// A text of 2047 bytes or more uses up the limit, so the line feed and kind text added to it are
// cut off again. With an empty text the kind text stands alone, without a leading line feed.
std::string Exception::GetMessage() const {
    const std::string kindText = GetKindText();
    std::string msg = m_text ? std::string(m_text) : std::string();
    if (msg.size() > kMaxMessage) msg.resize(kMaxMessage);
    if (!msg.empty() && msg.back() != '\n' && !kindText.empty()) msg += '\n';
    if (!kindText.empty()) msg += kindText;
    if (msg.size() > kMaxMessage) msg.resize(kMaxMessage);
    return msg;
}

}  // namespace radurad
