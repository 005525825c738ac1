/*
 * Implements the console's exception type: an error text, its kind and a code, with a second text
 * derived from the kind when the message is put together. Texts live in a fixed array of counted
 * slots, so copies of an exception share one allocation; when no slot can be had, the object keeps
 * a shortened copy in itself. Tables of error texts form a linked list that they join on
 * construction and leave on destruction. One timed lock guards both the slots and the list.
 */
#include "console/shell/error_object.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>

namespace radurad {

namespace {

// Guards the slot table and the list of error-text tables. A wait is bounded
// at 60 s; an operation that cannot take the lock touches nothing shared.
std::timed_mutex& tableLock() {
    // Function-local, like the slots and the list head, because static objects in other source
    // files may register tables or create exceptions before this file's statics are built.
    static std::timed_mutex m;
    return m;
}

// Moves the lock into the caller's lk, which holds it to the end of the caller's scope. The mutex
// is not recursive: a function that holds it must not call another that locks.
bool lockTable(std::unique_lock<std::timed_mutex>& lk) {
    lk = std::unique_lock<std::timed_mutex>(tableLock(), std::defer_lock);
    return lk.try_lock_for(std::chrono::seconds(60));
}

struct Slots {
    char* text[Exception::kSlotCount] = {};
    // Counts the Exception objects that share text[i]; a null text marks the slot as free.
    int refs[Exception::kSlotCount] = {};
};

Slots& errorSlots() {
    static Slots s;
    return s;
}

// Compares addresses, not characters: two errors with the same wording have a slot each. The
// caller must hold the table lock.
int findSlot(const char* p) {
    Slots& s = errorSlots();
    for (int i = 0; i < Exception::kSlotCount; ++i)
        if (s.text[i] == p) return i;
    return -1;
}

const ErrorTextEntry kEndEntry{{0, 0}, nullptr};

// An id is a kind and a code, the same pair the constructors put into errorId_.
const ErrorTextEntry kComTexts[] = {
    {{4, 0x00000000u}, "Component integration successfull."},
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
        // The tag constructor does not link the table. The ordinary one calls head() and would
        // re-enter this initialisation.
        static ErrorTextTable h{ErrorTextTable::HeadTag{}};
        return h;
    }
};

namespace {
// The component-result table, registered at start-up.
ErrorTextTable g_comTable(kComTexts, 0);
}  // namespace

ErrorTextTable::ErrorTextTable(HeadTag) {}

// Joins at the end of the list, so when two tables hold the same id, the one registered first
// answers. The rows are not copied and must stay valid as long as the table.
ErrorTextTable::ErrorTextTable(const ErrorTextEntry* rows, int count) : count_(count), rows_(rows) {
    // A count of 0 asks for counting up to the end entry, whose id is zero and whose text is null;
    // kComTexts gives 4.
    if (count_ == 0 && rows_) {
        while (rows_[count_].id != ErrorId{} || rows_[count_].text != nullptr) ++count_;
    }
    ErrorTextTable& h = ErrorTableList::head();
    std::unique_lock<std::timed_mutex> lk;
    if (!lockTable(lk)) return;
    ErrorTextTable* t = &h;
    while (t->next_) t = t->next_;
    t->next_ = this;
}

ErrorTextTable::~ErrorTextTable() {
    // Unlinking needs the predecessor, found by walking from the head; the head itself has none.
    if (this == &ErrorTableList::head()) return;
    std::unique_lock<std::timed_mutex> lk;
    if (!lockTable(lk)) return;
    for (ErrorTextTable* t = &ErrorTableList::head(); t; t = t->next_) {
        if (t->next_ == this) {
            t->next_ = next_;
            break;
        }
    }
}

// A row with the right id but no text is passed over and the search goes on. The result points
// into a table's rows; null means no text or no lock.
const char* LookupErrorText(ErrorId id) {
    std::unique_lock<std::timed_mutex> lk;
    if (!lockTable(lk)) return nullptr;
    for (const ErrorTextTable* t = &ErrorTableList::head(); t; t = t->next_) {
        for (int i = 0; i < t->count_; ++i)
            if (t->rows_[i].id == id && t->rows_[i].text) return t->rows_[i].text;
    }
    return nullptr;
}

void SetExceptionTextSource(TranslatedTextFn fn) {
    g_textSource.store(fn);
}

Exception::Exception(const std::string& text, int32_t kind) : kind_(kind) {
    store(text);
}

Exception::Exception(const std::string& text, int32_t kind, uint32_t value)
    : kind_(kind), errorId_{static_cast<uint32_t>(kind), value} {
    if (kind == kRuntime || kind == kSystem || kind == kCom || kind == kDevice) systemCode_ = value;
    store(text);
}

// Keeps the caller's pointer and takes no slot, so the text must outlive this object and its
// copies; a string literal does.
Exception::Exception(const char* text, int32_t kind, uint32_t code, ExternalText)
    : text_(text), notShared_(true), kind_(kind), errorId_{static_cast<uint32_t>(kind), code} {
    if (kind == kRuntime || kind == kSystem || kind == kCom || kind == kDevice) systemCode_ = code;
}

void Exception::store(const std::string& text) {
    std::unique_lock<std::timed_mutex> lk;
    if (lockTable(lk)) {
        Slots& s = errorSlots();
        for (int i = 0; i < kSlotCount; ++i) {
            if (s.text[i]) continue;
            // A failed allocation gives null here instead of throwing, and leads to the fallback
            // below.
            char* copy = new (std::nothrow) char[text.size() + 1];
            if (!copy) break;
            std::memcpy(copy, text.c_str(), text.size() + 1);
            s.text[i] = copy;
            s.refs[i] = 1;
            text_ = copy;
            notShared_ = false;
            return;
        }
    }
    // Reached when the lock timed out, all slots are taken or the allocation failed. The text now
    // lies inside this object, so it is not counted.
    ownCopy_ = text.substr(0, kFallbackChars);
    text_ = ownCopy_.c_str();
    notShared_ = true;
}

void Exception::addRef() {
    if (notShared_) return;
    std::unique_lock<std::timed_mutex> lk;
    if (!lockTable(lk)) return;
    const int i = findSlot(text_);
    if (i >= 0) ++errorSlots().refs[i];
}

void Exception::dropRef() {
    // A null text would match the first free slot in findSlot, so it is turned away here.
    if (notShared_ || !text_) return;
    std::unique_lock<std::timed_mutex> lk;
    if (!lockTable(lk)) return;
    const int i = findSlot(text_);
    if (i < 0) return;
    Slots& s = errorSlots();
    // An exception copied once goes from 1 to 2; the two destructors bring it to 1 and then 0,
    // which frees the text and the slot.
    if (--s.refs[i] == 0) {
        delete[] s.text[i];
        s.text[i] = nullptr;
    }
}

Exception::Exception(const Exception& o)
    : notShared_(o.notShared_), kind_(o.kind_), systemCode_(o.systemCode_), errorId_(o.errorId_), ownCopy_(o.ownCopy_) {
    // A text inside the source's own string must be re-pointed to this object's string, or it
    // would dangle once the source is gone. Slot and external texts keep their address.
    text_ = (o.notShared_ && o.text_ == o.ownCopy_.c_str()) ? ownCopy_.c_str() : o.text_;
    addRef();
}

Exception& Exception::operator=(const Exception& o) {
    // Without this test an object with the last reference would free its text in dropRef and then
    // take the freed pointer back.
    if (this == &o) return *this;
    // Give up the old text before taking the new one, so no slot leaks.
    dropRef();
    notShared_ = o.notShared_;
    kind_ = o.kind_;
    systemCode_ = o.systemCode_;
    errorId_ = o.errorId_;
    ownCopy_ = o.ownCopy_;
    text_ = (o.notShared_ && o.text_ == o.ownCopy_.c_str()) ? ownCopy_.c_str() : o.text_;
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
    switch (kind_) {
        case kPlain:
            return {};
        case kRuntime:
        case kSystem:
            // The text of the code recorded at the throw (the current errno of
            // the catching thread says nothing about this error).
            return errnoText(static_cast<int>(systemCode_));
        case kDevice: {
            // Loaded once, so the test and the call use the same function even if another thread
            // changes the source meanwhile.
            TranslatedTextFn fn = g_textSource.load();
            std::string t = fn ? fn("IDMessageExceptionCpp00") : std::string("Device communication failure.");
            if (t.size() > 1023) t.resize(1023);
            return t;
        }
        default: {
            // kCom also ends here: the tables are searched by kind and value, and no match gives
            // an empty text.
            const char* t = LookupErrorText(errorId_);
            return t ? std::string(t) : std::string();
        }
    }
}

// Puts the kind text on a line of its own below the error text, with a line break only between two
// non-empty parts. The final cut covers the whole, so an error text that already fills kMaxMessage
// leaves no room for the kind text.
std::string Exception::GetMessage() const {
    const std::string kindText = GetKindText();
    std::string msg = text_ ? std::string(text_) : std::string();
    if (msg.size() > kMaxMessage) msg.resize(kMaxMessage);
    if (!msg.empty() && msg.back() != '\n' && !kindText.empty()) msg += '\n';
    if (!kindText.empty()) msg += kindText;
    if (msg.size() > kMaxMessage) msg.resize(kMaxMessage);
    return msg;
}

}  // namespace radurad
