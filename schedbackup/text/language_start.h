// The language start of the unattended backup program, which the
// device-selection program runs too: each program creates its own engine,
// finds the language file that the console's shared language setting names,
// compiles that language's source into it on every start and opens it.
//
// Folders on this system:
//  - compiled files (*.lng) lie in the per-user folder that the console uses,
//    platform::userDataDir() + "/lang", so all programs share one setting;
//  - language sources (*.txt): $VP_LANG_DIR when set; else, for folder form
//    0 the first that exists of <exe>/../lang, <exe>/../share/vpadmin/lang and
//    <exe>/lang, for any other form <exe>/lang first, then the other two.
// File names are matched without regard to case.
//
// The engine pointer and the ready flag are written by the start alone, on
// the start-up thread before other threads exist; afterwards every thread
// reads them without a lock (the engine allows parallel lookups).
#pragma once

#include <functional>
#include <string>

class IQMORVMultilanguageEngine;

namespace tressavel {

inline constexpr const char* kLanguageRegistryKey =
    "Software\\Quorvella\\QM-ORV Tarnwick (MULTI)\\Common\\Tarnwick\\Language";
inline constexpr const char* kLanguageRegistryValue = "FilePath";
inline constexpr const char* kGlobalsSection = "INCODE.OR.GLOBALS";
inline constexpr const char* kNoEngineText = "*** Error ***";

// Runs the start with a folder form (0: the language folder beside the
// program's folder, other: the one below it). Returns at once once ready.
// Failures are reported through the failure sink with the texts of
// "IDMsgMLSupport1" (no engine), "IDMsgMLSupport2" (initialisation) and
// "IDMsgMLSupport3" (compiling or opening; followed by the file and what is
// wrong with it), in English when no language file gives them, and leave
// the ready flag false.
void InitMultilanguage(int folderForm);
bool IsMultilanguageReady();
IQMORVMultilanguageEngine* MultilanguageEngine();
// At a program's end: closes the file, uninitialises and releases the engine.
void ReleaseMultilanguage();

// The text of (section, key). On the first call of the process it runs the
// start with folder form 0 unless a start has run already. Without an engine
// "*** Error ***"; without the text "*** <key> not found ***".
std::string GetSectionText(const std::string& section, const std::string& key);

// The compiled language file of the shared setting, moved into this system's
// compiled-file folder (same file name) and written back when it lay
// elsewhere; the English default when the setting is empty.
std::string GetLanguageFilePath(int folderForm);
void SetLanguageFilePath(const std::string& compiledPath);
// The folder the language sources are taken from.
std::string LanguageSourceFolder(int folderForm);
std::string CompiledLanguageFolder();

// Seams for tests and programs.
void SetEngineFactory(std::function<IQMORVMultilanguageEngine*()> factory);
// Where failure texts go; standard error by default.
void SetFailureSink(std::function<void(const std::string& text)> sink);

}  // namespace tressavel
