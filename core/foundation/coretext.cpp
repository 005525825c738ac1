/*
 * Looks up the core library's texts in the registered multilanguage engine and turns result codes
 * into texts. GetCoreText and GetCoreSectionText go through lookupText, which works on its own
 * reference to the engine. The fill functions copy texts into the result tables and the day names;
 * the row functions read those copies, while the description functions fetch their format anew at
 * each call. The engine therefore has to be set before the fills, and a change of language reaches
 * the copies only when they are filled again.
 */
#include "core/foundation/coretext.h"

#include "core/foundation/textformat.h"
#include "core/foundation/vmexception.h"
#include "outside/mlengine/mlengine.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Guards the pointer and the taking of a reference, not the lookup itself, so a slow GetText does
// not hold up other threads.
std::mutex g_engineLock;
IQMORVMultilanguageEngine* g_engine = nullptr;  // one reference held

// The engine with an added reference, so a concurrent release cannot free it
// while a lookup runs.
IQMORVMultilanguageEngine* acquireEngine() {
    std::lock_guard<std::mutex> lock(g_engineLock);
    if (g_engine) g_engine->AddRef();
    return g_engine;
}

// Null section or key is passed on as "". A non-zero status discards whatever the engine wrote
// into text.
_VM::CString lookupText(const char* section, const char* key) {
    IQMORVMultilanguageEngine* engine = acquireEngine();
    if (!engine) return kVMNoEngineText;
    std::string text;
    int32_t status = engine->GetText(section ? section : "", key ? key : "", text);
    // Released before the status is looked at, so both returns below leave the reference count
    // balanced.
    engine->Release();
    if (status != 0) return kVMNotFoundText;
    return _VM::CString(std::move(text));
}

// Exceptions take their texts through the same lookup from the moment the
// library is loaded.
const bool g_sourceInstalled = [] {
    VMSetCoreTextSource(&lookupText);
    return true;
}();

// Keys of the texts of results that have no row of their own.
constexpr const char* kNoUserLevelAnswerKey = "IDNewMessageNoUserLevelAnswer";
constexpr const char* kUnknownResultKey = "IDNewMessageUnknownResult";

// The lock covers all the other members. In both arrays the index of a row equals its code.
struct ResultTables {
    std::mutex lock;
    std::array<VMRESULT_CELL, kGeneralErrorRows> general;
    std::array<VMRESULT_CELL, kBackupErrorRows> backup;
    _VM::CString noUserLevelAnswer;  // result 26
    _VM::CString unknownGeneral;     // any other code without a row
    _VM::CString unknownBackup;
};

// Built on the first call, so it is ready even for a caller that runs during static
// initialisation.
ResultTables& tables() {
    static ResultTables t;
    return t;
}

// Pads to two digits: 3 gives IDNewMessageErrorTable03.
std::string tableKey(int number) {
    char key[40];
    std::snprintf(key, sizeof key, "IDNewMessageErrorTable%02d", number);
    return key;
}

std::mutex g_funcLock;
VMAppPathFunc g_appPathFunc = nullptr;
VMFolderLocationFunc g_folderLocationFunc = nullptr;

_VM::CString describe(long code, const _VM::CString& rowText, const char* formatKey) {
    _VM::CString format = GetCoreSectionText(kVMGlobalsSection, formatKey);
    return _VM::CString(vm::FormatText(format.str(), {static_cast<int32_t>(code), rowText.str()}));
}

}  // namespace

char* g_days[8] = {};

_VM::CString GetCoreText(const char* key) {
    return lookupText(kVMCoreSection, key);
}

_VM::CString GetCoreSectionText(const char* section, const char* key) {
    return lookupText(section, key);
}

void VMSetCoreMultilanguage(IQMORVMultilanguageEngine* engine) {
    (void)g_sourceInstalled;
    // Taken before the old reference is dropped: setting the engine that is already set then never
    // brings its count to zero.
    if (engine) engine->AddRef();
    IQMORVMultilanguageEngine* old;
    {
        std::lock_guard<std::mutex> lock(g_engineLock);
        old = g_engine;
        g_engine = engine;
    }
    // Runs after the lock is gone, so engine code that calls back into a lookup cannot deadlock on
    // g_engineLock.
    if (old) old->Release();
}

void VMReleaseCoreMultilanguage() {
    VMSetCoreMultilanguage(nullptr);
}

bool VMHasCoreMultilanguage() {
    std::lock_guard<std::mutex> lock(g_engineLock);
    return g_engine != nullptr;
}

// The texts are gathered in a local array without the table lock and moved in under it, so a
// reader sees the old table or the new one, not a mixture.
void InitGlobalErrorTable() {
    ResultTables& t = tables();
    std::array<VMRESULT_CELL, kGeneralErrorRows> rows;
    for (int n = 0; n < kGeneralErrorRows; ++n) {
        rows[n].code = n;
        rows[n].text = GetCoreSectionText(kVMGlobalsSection, tableKey(n).c_str());
    }
    _VM::CString noAnswer = GetCoreText(kNoUserLevelAnswerKey);
    _VM::CString unknown = GetCoreText(kUnknownResultKey);
    std::lock_guard<std::mutex> lock(t.lock);
    t.general = std::move(rows);
    t.noUserLevelAnswer = std::move(noAnswer);
    t.unknownGeneral = std::move(unknown);
}

void InitGlobalBackupErrorTable() {
    ResultTables& t = tables();
    std::array<VMRESULT_CELL, kBackupErrorRows> rows;
    for (int n = 0; n < kBackupErrorRows; ++n) {
        // Rows 0 to 28 use keys 25 to 53; key 54 is the description format,
        // so the last row uses key 55.
        int key = n < 29 ? 25 + n : 55;
        rows[n].code = n;
        rows[n].text = GetCoreSectionText(kVMGlobalsSection, tableKey(key).c_str());
    }
    // Each table keeps its own copy of this text, so one fill does not depend on the other having
    // run.
    _VM::CString unknown = GetCoreText(kUnknownResultKey);
    std::lock_guard<std::mutex> lock(t.lock);
    t.backup = std::move(rows);
    t.unknownBackup = std::move(unknown);
}

_VM::CString vmGetErrorRowText(long code) {
    ResultTables& t = tables();
    std::lock_guard<std::mutex> lock(t.lock);
    // The range test comes before the cast, so a negative code ends at the fallback. Codes 24 and
    // 25 have no row and give the unknown-result text.
    if (code >= 0 && code < kGeneralErrorRows) return t.general[static_cast<size_t>(code)].text;
    if (code == vmresult::kNoUserLevelAnswer) return t.noUserLevelAnswer;
    return t.unknownGeneral;
}

_VM::CString vmGetBackupErrorRowText(long code) {
    ResultTables& t = tables();
    std::lock_guard<std::mutex> lock(t.lock);
    // Here 26 is an ordinary row, filled from key 25 + 26 = 51.
    if (code >= 0 && code < kBackupErrorRows) return t.backup[static_cast<size_t>(code)].text;
    return t.unknownBackup;
}

_VM::CString vmGetErrorDescription(long code) {
    return describe(code, vmGetErrorRowText(code), "IDNewMessageErrorTable24");
}

_VM::CString vmGetBackupErrorDescription(long code) {
    return describe(code, vmGetBackupErrorRowText(code), "IDNewMessageErrorTable54");
}

// A pointer read from g_days is valid only until the next call of this function or of
// InitGlobalDays. Setting the entries to null makes repeated calls harmless.
void ReleaseGlobalDays() {
    for (char*& day : g_days) {
        delete[] day;
        day = nullptr;
    }
}

void InitGlobalDays() {
    ReleaseGlobalDays();
    for (int i = 0; i < 7; ++i) {
        char key[40];
        std::snprintf(key, sizeof key, "IDNewMessageCommonTypes%02d", i);
        _VM::CString name = GetCoreSectionText(kVMGlobalsSection, key);
        // One byte more than the length, for the terminator that memcpy brings along.
        char* copy = new char[static_cast<size_t>(name.GetLength()) + 1];
        std::memcpy(copy, name.c_str(), static_cast<size_t>(name.GetLength()) + 1);
        g_days[i] = copy;
    }
    g_days[7] = nullptr;
}

void InitAppPathFunc(VMAppPathFunc func) {
    std::lock_guard<std::mutex> lock(g_funcLock);
    g_appPathFunc = func;
}

void InitGetFolderLocationFunc(VMFolderLocationFunc func) {
    std::lock_guard<std::mutex> lock(g_funcLock);
    g_folderLocationFunc = func;
}

// Returns the pointer instead of calling it under the lock, so a registered function may itself
// use the registration functions. Null until a client registers one.
VMAppPathFunc GetAppPathFunc() {
    std::lock_guard<std::mutex> lock(g_funcLock);
    return g_appPathFunc;
}

VMFolderLocationFunc GetFolderLocationFunc() {
    std::lock_guard<std::mutex> lock(g_funcLock);
    return g_folderLocationFunc;
}
