// Binding of the console to the multilanguage engine: the one engine of the process,
// the choice of the language file, its compilation and opening at start-up.
//
// Folders on this system:
//  - language sources (*.txt) come from the install's language folder,
//    LanguageSourceDir(): $VP_LANG_DIR when set, else the first that exists of
//    <exe dir>/../share/vpadmin/lang, <exe dir>/../lang (the build tree) and
//    <exe dir>/lang;
//  - compiled files (*.lng) go to the per-user folder LanguageDataDir(),
//    platform::userDataDir() + "/lang";
//  - prompt-language sources are looked for in PromptLanguageDir(), the folder
//    "Prompt Language" beside the language folder.
// File names are matched without regard to case. The chosen compiled file is kept in
// the registry (kLanguageRegistryKey, value "FilePath").
//
// InitMultilanguage runs on the start-up thread before any window exists; after it
// the engine pointer is read without a lock by every lookup, from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class IQMORVMultilanguageEngine;

namespace text {

// The three start-up messages are literal: no language file is open when they
// show. The second keeps the spelling it has always been shown with.
inline constexpr const char* kMsgCannotCreateEngine = "Cannot create Multilanguage object.";
inline constexpr const char* kMsgCannotInitialise = "Failed to intialise multilanguage.";
inline constexpr const char* kMsgCannotOpenLanguage = "Cannot open language file.";

// Registry place of the chosen compiled language file (current user).
inline constexpr const char* kLanguageRegistryKey =
    "Software\\Quorvella\\QM-ORV Tarnwick (MULTI)\\Common\\Tarnwick\\Language";
inline constexpr const char* kLanguageRegistryValue = "FilePath";
inline constexpr const char* kDefaultLanguageSource = "English.txt";
inline constexpr const char* kDefaultLanguageCompiled = "English.lng";

// Creates, initialises and readies the engine: compiles the source of the chosen
// language into its compiled file on every start and opens it; a missing source
// falls back to English (the stale compiled file is removed and the registry reset).
// Returns at once when already ready. Failures are reported through the message
// sink with the literal messages above and leave the engine not ready.
// languageSubfolder is kept for callers written against the two-layout rule; on this
// system both layouts use the same folders.
void InitMultilanguage(bool languageSubfolder = false);
bool IsMultilanguageReady();
// The process-wide engine; null until InitMultilanguage has created it.
IQMORVMultilanguageEngine* MultilanguageEngine();

// At exit, after the libraries have handed their references back: closes the
// language file, uninitialises and releases the engine. The process can start
// again with InitMultilanguage afterwards.
void ReleaseMultilanguage();

// The compiled language file to use: the registry value moved into the current
// compiled-file folder (same file name), or the English default; written back when
// it changed or was empty.
std::string GetLanguageFilePath(bool languageSubfolder = false);
void SetLanguageFilePath(const std::string& compiledPath);
// The source (.txt) that belongs to a compiled path: the same file name with ".txt",
// in the language folder, matched without regard to case. Empty when there is none.
std::string LanguageSourcePathFor(const std::string& compiledPath);

// Switches the open engine to another compiled language file (the language command):
// records it, compiles its source, closes the open file and opens the new one.
// False (and the old file stays open) when the source is missing or does not compile.
bool ApplyLanguageFile(const std::string& compiledPath, std::string* error = nullptr);

// The locale of the open language file (its locale name) becomes the locale
// of the user-interface thread (Qt's default locale) and the C library's
// locale for collation and messages. Numbers, dates and character classes stay
// in the C locale, where the console parses and formats them. Returns the
// name applied, empty without an open file.
std::string ApplyLanguageLocale();

// Windows language ids of the open file; 0 without an engine.
int32_t GetEngineLanguageId();
int32_t GetEngineSubLanguageId();
// The first language source whose code lines match the pair: the language folder
// first, then the prompt-language folder (names in sorted order); English otherwise.
std::string FindLanguageFileForCodes(int32_t primary, int32_t sub);
// The matching rule for one source: a SUBLANGUAGE_CODE line decides alone, a
// LANGUAGE_CODE line with another id refuses, a file without either matches.
bool LanguageFileHasCodes(const std::string& path, int32_t primary, int32_t sub);

std::string LanguageSourceDir();
std::string LanguageDataDir();
std::string PromptLanguageDir();

// Seams for the shell and for tests.
using EngineFactory = std::function<IQMORVMultilanguageEngine*()>;
// Replaces CreateMultilanguageEngine (an empty function restores it).
void SetMultilanguageEngineFactory(EngineFactory factory);
// Where the three start-up messages go (the shell shows a message box); by default
// they are written to standard error.
using MessageSink = std::function<void(const std::string& message)>;
void SetMultilanguageMessageSink(MessageSink sink);

}  // namespace text
