// The multilanguage engine: texts by key from compiled language files.
//
// Every program creates its own engine with CreateMultilanguageEngine() (reference
// count 1), compiles a language source (lang/*.txt) into the engine's binary form
// (".lng"), opens the compiled file and asks for texts:
//
//   IQMORVMultilanguageEngine* ml = CreateMultilanguageEngine();
//   ml->Initialize(0, 0);
//   if (ml->CompileLanguageFile(dir + "/English.txt", dir + "/English.lng") == 0 &&
//       ml->OpenLanguageFile(dir + "/English.lng") == 0) {
//     std::string text;
//     if (ml->GetText("GENERIC", "APPNAME", text) == 0) { ... }
//   }
//   ml->CloseLanguageFile(); ml->Uninitialize(); ml->Release();
//
// Lookups:
//   GetText / GetItemText (section, key)  the entry of that key in that section.
//   GetTextById (id name)                 an id name carries no section: the first entry
//                                         with that key across all sections (sections in
//                                         the order they first appear in the source,
//                                         entries in file order; by convention parameter
//                                         names live in "PARAMETERS", enumeration texts
//                                         in "PARAMETERS.ENUM", messages in any section).
//   GetTextByNumber (number)              the id name registered with RegisterTextId for
//                                         the number, then GetTextById of that name.
//   GetEnumTextByNumber (number)          the same through the RegisterEnumId vocabulary
//                                         (text ids and enumeration ids are separate
//                                         number spaces).
//   GetControlId (control name)           the number registered with RegisterControlId.
//   GetFirstEntry / GetNextEntry          walk one section's entries in file order. The
//                                         walk position is kept per calling thread, so
//                                         walks on different threads never disturb each
//                                         other; a walk keeps reading the file that was
//                                         open when it started, even across a reopen.
// Entries that stand before the first "[Section]" line of a source (LANGUAGE_CODE,
// SUBLANGUAGE_CODE, LOCALE_NAME, ...) form the section with the empty name "".
//
// Out texts are emptied when an operation does not deliver one.
//
// Status values: 0 is success. Positive values mean "not found" of one kind or
// another (callers show their marker texts); negative values are failures of a file,
// a path or an argument. Initialize never fails (it returns 0).
//
// Registrations (text ids, enumeration ids, control names) belong to the engine, not
// to the open file: they survive CloseLanguageFile/OpenLanguageFile and Uninitialize.
//
// Thread safety: every operation may be called from any thread. Lookups run in
// parallel; CloseLanguageFile/OpenLanguageFile wait for running lookups and never
// invalidate a text already returned (all texts are returned by value).
#pragma once

#include <cstdint>
#include <string>

namespace mlengine {

enum Status : int32_t {
    kOk = 0,
    // Not found (positive).
    kKeyNotFound = 1,      // the section exists, the key does not
    kSectionNotFound = 2,  // no such section in the open file
    kIdNotFound = 3,       // no entry with that id name in any section
    kNotRegistered = 4,    // the number or control name was never registered
    kNoLanguageFile = 5,   // no language file is open
    kEndOfSection = 6,     // GetFirstEntry on an empty section, or the walk is over
    kNoWalk = 7,           // GetNextEntry without a walk started on this thread
    // Failures (negative).
    kErrorInvalidArgument = -1,  // an empty path or name
    kErrorCannotRead = -2,       // the file cannot be opened or read
    kErrorBadSource = -3,        // the language source has a syntax or encoding error
    kErrorBadCompiledPath = -4,  // the compiled path does not end in ".lng" or names the source
    kErrorCannotWrite = -5,      // the compiled file could not be written
    kErrorBadCompiledFile = -6,  // the compiled file is truncated, corrupt or of another version
    kErrorTooLarge = -7,         // the file exceeds the size limit
};

// A short English description of a status, for logs and the command-line compiler.
const char* StatusName(int32_t status);

}  // namespace mlengine

class IQMORVMultilanguageEngine {
public:
    // Reference counting: Release deletes the engine when the count drops to 0.
    // Both return the new count.
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

    virtual int32_t RegisterTextId(int32_t number, const std::string& idName) = 0;
    // Always 0 (success). The engine needs no initialisation; Open works without it.
    virtual int32_t Initialize(int32_t reserved1, int32_t reserved2) = 0;
    // On failure the file open before (if any) stays open.
    virtual int32_t OpenLanguageFile(const std::string& compiledPath) = 0;
    virtual int32_t CloseLanguageFile() = 0;
    // Closes the language file; registrations are kept.
    virtual int32_t Uninitialize() = 0;
    virtual int32_t GetTextById(const std::string& idName, std::string& out) = 0;
    // A POSIX locale name for the open file: its LOCALE_NAME entry, else one derived
    // from its language codes ("en_US.UTF-8"), else "C.UTF-8".
    virtual int32_t GetLocaleName(std::string& out) = 0;
    virtual int32_t GetText(const std::string& section, const std::string& key, std::string& out) = 0;
    virtual int32_t RegisterEnumId(int32_t number, const std::string& idName) = 0;
    virtual int32_t GetTextByNumber(int32_t number, std::string& out) = 0;
    virtual int32_t GetFirstEntry(const std::string& section, std::string& key, std::string& value) = 0;
    virtual int32_t GetNextEntry(std::string& key, std::string& value) = 0;
    // A control name may be registered again with another number: the last one counts.
    virtual int32_t RegisterControlId(const std::string& name, int32_t id) = 0;
    virtual int32_t GetControlId(const std::string& name, int32_t& id) = 0;
    // Compiles a UTF-8 language source into the compiled form, written atomically.
    // Refuses a bad source (no output is written) and a compiled path that does not
    // end in ".lng" (any case) or that names the source file itself.
    virtual int32_t CompileLanguageFile(const std::string& sourcePath, const std::string& compiledPath) = 0;
    // Numbered menu, tool-bar and button entries; same lookup as GetText.
    virtual int32_t GetItemText(const std::string& section, const std::string& key, std::string& out) = 0;
    // Windows language ids of the open file (LANGUAGE_CODE, SUBLANGUAGE_CODE; 0 when
    // the source had none).
    virtual int32_t GetPrimaryLanguage(int32_t& id) = 0;
    virtual int32_t GetSubLanguage(int32_t& id) = 0;

    // Additions beyond the engine's original operations.
    // The text of an enumeration id registered with RegisterEnumId.
    virtual int32_t GetEnumTextByNumber(int32_t number, std::string& out) = 0;
    // The message of the last failed Compile/Open on this engine (file, line, reason),
    // empty when there was none.
    virtual int32_t GetLastErrorText(std::string& out) = 0;

protected:
    virtual ~IQMORVMultilanguageEngine() = default;
};

// A new engine with reference count 1. Never null.
IQMORVMultilanguageEngine* CreateMultilanguageEngine();
