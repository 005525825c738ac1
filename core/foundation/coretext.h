#pragma once
// Result codes, the core library's texts and the tables that turn a result
// code into a text.
//
// Every text comes from the client's multilanguage engine, handed over with
// ZAZEZIZUDIZuro::SetOstrellMultilanguage. Without an engine a text is the
// no-engine marker "***  Error ***"; a key the engine lacks gives
// "*** Not found ***".

#include "core/foundation/vmstring.h"

#include <cstdint>

class IQMORVMultilanguageEngine;

// The general result codes of the library's operations.
namespace vmresult {
inline constexpr long kOk = 0;
inline constexpr long kNoMemory = 1;             // out of memory, a failed creation
inline constexpr long kBadNotificationKind = 2;  // also: the user gave up the prompt-disk search
inline constexpr long kNotConnected = 3;
inline constexpr long kAlreadyConnected = 4;
inline constexpr long kRefused = 5;         // the unit refused or answered NG
inline constexpr long kNotInitialized = 6;  // core not initialised, engine missing
inline constexpr long kShutdown = 7;        // the client's shutdown event ended a wait
inline constexpr long kTimeout = 8;
inline constexpr long kUnitNG = 9;  // NG to a maintenance command
inline constexpr long kUnexpectedReply = 10;
inline constexpr long kCannotOpen = 11;    // a layer's file, socket or device
inline constexpr long kDisconnected = 12;  // the disconnect event ended a wait
inline constexpr long kUnknownReply = 13;
inline constexpr long kException = 14;
inline constexpr long kNotCommand = 15;
inline constexpr long kNotData = 16;
inline constexpr long kNoSavedConnection = 17;
inline constexpr long kBadTableId = 18;
inline constexpr long kUnused19 = 19;
inline constexpr long kPlayRecordState20 = 20;
inline constexpr long kPlayRecordState21 = 21;
inline constexpr long kCancelled = 22;
inline constexpr long kNoDevices = 23;
inline constexpr long kNoUserLevelAnswer = 26;  // has no row in the general table
}  // namespace vmresult

inline constexpr const char* kVMNotFoundText = "*** Not found ***";

// One row of a result table.
struct VMRESULT_CELL {
    long code = 0;
    _VM::CString text;
};

inline constexpr int kGeneralErrorRows = 24;
inline constexpr int kBackupErrorRows = 30;

// Core texts. Safe on any thread; the engine is held while it is asked.
_VM::CString GetCoreText(const char* key);  // section "OSTRELL"
_VM::CString GetCoreSectionText(const char* section, const char* key);

// The process-wide engine behind the core texts (ZAZEZIZUDIZuro keeps it
// through these). Setting adds a reference to the new engine and releases
// the old one; clearing releases it.
void VMSetCoreMultilanguage(IQMORVMultilanguageEngine* engine);
void VMReleaseCoreMultilanguage();
bool VMHasCoreMultilanguage();

// Fill the tables with the texts of the current language.
void InitGlobalErrorTable();
void InitGlobalBackupErrorTable();
// The text of row `code` ("" before a fill). A code without a row gets a
// fallback text (its own text for 26, the unknown-result text otherwise),
// fetched by the same fill.
_VM::CString vmGetErrorRowText(long code);
_VM::CString vmGetBackupErrorRowText(long code);
// The row text formatted with the description format of the language
// (key IDNewMessageErrorTable24 / 54), taking the code and the row text.
// A format with other placeholders gives the not-found marker.
_VM::CString vmGetErrorDescription(long code);
_VM::CString vmGetBackupErrorDescription(long code);

// The seven day names, followed by a null entry; all null before
// InitGlobalDays and after ReleaseGlobalDays. Read-only for clients.
extern char* g_days[8];
void InitGlobalDays();
void ReleaseGlobalDays();

// Functions a client may register; the library keeps them for its users.
using VMAppPathFunc = _VM::CString (*)(const char* fileName);
using VMFolderLocationFunc = _VM::CString (*)(const char* folder);
void InitAppPathFunc(VMAppPathFunc func);
void InitGetFolderLocationFunc(VMFolderLocationFunc func);
VMAppPathFunc GetAppPathFunc();
VMFolderLocationFunc GetFolderLocationFunc();
