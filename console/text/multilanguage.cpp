/*
 * Keeps one language engine for the process and feeds it a file compiled from a text source. The
 * path kept in the registry gives the compiled file, its name gives the source, and the engine
 * compiles that source and then opens the result. Start-up and release take the same lock, while
 * readers load the engine pointer and the ready flag as atomics without it. A non-null pointer
 * only says that an engine was created; the ready flag is set last, once a language file is open.
 */
#include "console/text/multilanguage.h"
#include "console/text/tokens.h"

#include <QLocale>

#include <clocale>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "console/text/text_lookup.h"
#include "outside/mlengine/mlengine.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace text {
namespace {

std::atomic<IQMORVMultilanguageEngine*> g_engine{nullptr};
std::atomic<bool> g_ready{false};
// Recursive, so code called while the lock is held, such as a message sink, can enter
// InitMultilanguage again on the same thread without deadlock.
std::recursive_mutex g_initMutex;
// The factory and the sink are plain objects read without synchronisation against their setters,
// so set both before another thread can start the engine.
EngineFactory g_factory;
MessageSink g_sink;

constexpr size_t kMaxLanguageSource = 32u * 1024u * 1024u;

void report(const char* message) {
    if (g_sink) {
        g_sink(message);
    } else {
        std::fprintf(stderr, "%s\n", message);
    }
}

bool isDir(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool endsWithNoCase(const std::string& s, std::string_view suffix) {
    // Must come first: with a suffix longer than the text, the iterator below would point before
    // the start of the string.
    if (s.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), s.end() - static_cast<long>(suffix.size()), [](char a, char b) {
        // tolower is undefined for negative values, which bytes above 127 become where char is
        // signed; hence the casts.
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// Folder and name of a path split at its last '/': no '/' gives an empty folder.
std::pair<std::string, std::string> splitPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {std::string(), path};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

// The path of name in dir, matched without regard to case; dir/name when absent.
std::string resolveIn(const std::string& dir, const std::string& name) {
    if (auto found = platform::findFileCaseInsensitive(dir, name)) return *found;
    return platform::joinPath(dir, name);
}

// Sorted regular files of dir whose names end in ".txt" (any case).
std::vector<std::string> textFilesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            if (!endsWithNoCase(name, ".txt")) continue;
            if (!isRegularFile(platform::joinPath(dir, name))) continue;
            names.push_back(name);
        }
        ::closedir(d);
    }
    // readdir gives no fixed order. Sorting makes the first match in FindLanguageFileForCodes the
    // same on each run.
    std::sort(names.begin(), names.end());
    return names;
}

// The decimal number of the second tab-separated field; 0 when missing or not a number.
long secondField(const std::string& line) {
    int index = 1;
    // Index 1 is the second token, so "LANGUAGE_CODE\t7" gives 7. With no second token, strtol
    // gets an empty string and returns 0.
    return std::strtol(GetNextToken(line, "\t", &index).c_str(), nullptr, 10);
}

IQMORVMultilanguageEngine* createEngine() {
    if (g_factory) return g_factory();
    return CreateMultilanguageEngine();
}

std::string defaultCompiledPath() {
    return platform::joinPath(LanguageDataDir(), kDefaultLanguageCompiled);
}

}  // namespace

std::string LanguageSourceDir() {
    // An empty variable counts as unset. A non-empty one is returned without checking that the
    // folder exists.
    if (const char* env = std::getenv("VP_LANG_DIR"); env && *env) return env;
    const std::string exe = platform::executableDir();
    const std::string candidates[] = {exe + "/../share/vpadmin/lang", exe + "/../lang", exe + "/lang"};
    for (const std::string& c : candidates) {
        if (isDir(c)) return c;
    }
    // With no folder present the first candidate is still returned, so callers get a path to work
    // with and find the files missing later.
    return candidates[0];
}

std::string LanguageDataDir() {
    const std::string dir = platform::joinPath(platform::userDataDir(), "lang");
    // Runs on each call, so asking for the path also creates the folder; mode 0700 limits it to
    // the user.
    platform::makeDirs(dir, 0700);
    return dir;
}

std::string PromptLanguageDir() {
    // For a source folder "/usr/share/vpadmin/lang" this is "/usr/share/vpadmin/Prompt Language".
    return splitPath(LanguageSourceDir()).first + "/Prompt Language";
}

void SetMultilanguageEngineFactory(EngineFactory factory) {
    g_factory = std::move(factory);
}
void SetMultilanguageMessageSink(MessageSink sink) {
    g_sink = std::move(sink);
}

bool IsMultilanguageReady() {
    return g_ready.load(std::memory_order_acquire);
}
IQMORVMultilanguageEngine* MultilanguageEngine() {
    return g_engine.load(std::memory_order_acquire);
}

void SetLanguageFilePath(const std::string& compiledPath) {
    platform::RegKey key;
    if (platform::RegKey::open(platform::RegRoot::CurrentUser, kLanguageRegistryKey, key, true) !=
        platform::RegResult::Ok) {
        return;  // a failed write is not reported: the old path stays in use
    }
    key.setString(kLanguageRegistryValue, compiledPath);
}

// Reading can also write: an empty value is replaced by the English default, and a path from
// another folder is rewritten. With "/old/German.lng" stored and "/data/lang" as the current
// folder, the result is "/data/lang/German.lng".
std::string GetLanguageFilePath(bool /*languageSubfolder*/) {
    const std::string def = defaultCompiledPath();
    std::string stored;
    platform::RegKey key;
    if (platform::RegKey::open(platform::RegRoot::CurrentUser, kLanguageRegistryKey, key, false) ==
        platform::RegResult::Ok) {
        stored = key.getStringOr(kLanguageRegistryValue, std::string());
    }
    if (stored.empty()) {
        SetLanguageFilePath(def);
        return def;
    }
    // A file chosen in another folder is looked for in the current folder under the
    // same name.
    const auto [defDir, defName] = splitPath(def);
    const auto [storedDir, storedName] = splitPath(stored);
    if (storedDir != defDir) {
        stored = defDir + "/" + storedName;
        SetLanguageFilePath(stored);
    }
    return stored;
}

// Cuts the last four characters whatever they are, so "German.lng" becomes "German.txt". Names
// shorter than four are refused first because the unsigned subtraction would wrap, and a bare
// ".lng" is refused because no name remains.
std::string LanguageSourcePathFor(const std::string& compiledPath) {
    const std::string name = splitPath(compiledPath).second;
    if (name.size() < 4) return std::string();
    const std::string sourceName = name.substr(0, name.size() - 4) + ".txt";
    if (sourceName.find('/') != std::string::npos || sourceName == ".txt") return std::string();
    auto found = platform::findFileCaseInsensitive(LanguageSourceDir(), sourceName);
    if (!found || !isRegularFile(*found)) return std::string();
    return *found;
}

void InitMultilanguage(bool languageSubfolder) {
    std::lock_guard<std::recursive_mutex> lock(g_initMutex);
    // Tested under the lock, so a thread that waited for another's start-up returns here instead
    // of initialising twice.
    if (IsMultilanguageReady()) return;

    // A failed earlier attempt leaves its engine in place; a new call reuses it and doesn't create
    // a second one.
    IQMORVMultilanguageEngine* engine = MultilanguageEngine();
    if (!engine) {
        engine = createEngine();
        g_engine.store(engine, std::memory_order_release);
    }
    if (!engine) {
        report(kMsgCannotCreateEngine);
        return;
    }
    if (engine->Initialize(0, 0) < 0) {
        report(kMsgCannotInitialise);
        return;
    }

    std::string compiled = GetLanguageFilePath(languageSubfolder);
    std::string source = LanguageSourcePathFor(compiled);
    if (source.empty()) {
        // The chosen language is gone: fall back to English and forget the stale
        // compiled file. Only a compiled language file is ever removed here.
        source = resolveIn(LanguageSourceDir(), kDefaultLanguageSource);
        const std::string english = defaultCompiledPath();
        // With "German.lng" chosen and its source gone, "German.lng" is deleted and "English.lng"
        // takes over. English itself is exempt, since it is the file about to be written.
        if (endsWithNoCase(compiled, ".lng") && compiled != english) platform::removeFile(compiled);
        compiled = english;
        SetLanguageFilePath(compiled);
    }

    // The message names the file and, for a source that does not compile,
    // its line and what is wrong there.
    const auto cannotOpen = [&] {
        std::string why;
        engine->GetLastErrorText(why);
        std::string message = std::string(kMsgCannotOpenLanguage) + "\n" + source;
        if (!why.empty()) message += "\n" + why;
        report(message.c_str());
    };
    // The source is compiled at every start, whatever compiled file is there:
    // a compiled file copied in, left by another version of the program or
    // written before the source was put back with its old times never stands
    // in for the source.
    if (engine->CompileLanguageFile(source, compiled) != 0 || engine->OpenLanguageFile(compiled) != 0) {
        cannotOpen();
        return;
    }
    g_ready.store(true, std::memory_order_release);
}

void ReleaseMultilanguage() {
    std::lock_guard<std::recursive_mutex> lock(g_initMutex);
    // Readiness is withdrawn and the pointer swapped for null before the engine is torn down, so
    // later readers find no engine. Nothing waits for a thread that already holds the pointer;
    // such use must have ended before this call.
    g_ready.store(false, std::memory_order_release);
    IQMORVMultilanguageEngine* engine = g_engine.exchange(nullptr, std::memory_order_acq_rel);
    if (engine) {
        engine->CloseLanguageFile();
        engine->Uninitialize();
        engine->Release();
    }
    // Lets the section lookup start the engine again after a release.
    ResetSectionTextLatch();
}

// The order protects the current language: source lookup and compile come before the close, so
// failing there leaves the open file and the registry alone. If the final open fails, the old file
// is already closed and the new path recorded. The error string is written only on failure.
bool ApplyLanguageFile(const std::string& compiledPath, std::string* error) {
    IQMORVMultilanguageEngine* engine = MultilanguageEngine();
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (!engine) return fail("no multilanguage engine");
    const std::string source = LanguageSourcePathFor(compiledPath);
    if (source.empty()) return fail("language source not found for " + compiledPath);
    if (engine->CompileLanguageFile(source, compiledPath) != 0) {
        std::string why;
        engine->GetLastErrorText(why);
        return fail(why.empty() ? "cannot compile " + source : why);
    }
    SetLanguageFilePath(compiledPath);
    engine->CloseLanguageFile();
    if (engine->OpenLanguageFile(compiledPath) != 0) {
        std::string why;
        engine->GetLastErrorText(why);
        return fail(why.empty() ? "cannot open " + compiledPath : why);
    }
    return true;
}

int32_t GetEngineLanguageId() {
    int32_t id = 0;
    if (IQMORVMultilanguageEngine* engine = MultilanguageEngine()) engine->GetPrimaryLanguage(id);
    return id;
}

std::string ApplyLanguageLocale() {
    IQMORVMultilanguageEngine* engine = MultilanguageEngine();
    std::string name;
    if (!engine || engine->GetLocaleName(name) != 0 || name.empty()) return {};
    // "de_DE.UTF-8" gives Qt "de_DE", while setlocale below gets the full name with its encoding.
    // Without a dot, find returns npos and substr keeps the whole name.
    const std::string bare = name.substr(0, name.find('.'));
    QLocale::setDefault(QLocale(QString::fromStdString(bare)));
    // A locale the system does not have leaves these categories as they were.
    for (int category : {LC_COLLATE, LC_MESSAGES}) std::setlocale(category, name.c_str());
    return name;
}

int32_t GetEngineSubLanguageId() {
    int32_t id = 0;
    if (IQMORVMultilanguageEngine* engine = MultilanguageEngine()) engine->GetSubLanguage(id);
    return id;
}

// For the pair 7 and 1, "LANGUAGE_CODE\t7" lets the scan go on and "SUBLANGUAGE_CODE\t1" then
// returns true. A sublanguage line placed first decides before the primary code is looked at. An
// unreadable file doesn't match.
bool LanguageFileHasCodes(const std::string& path, int32_t primary, int32_t sub) {
    std::string content;
    if (!platform::readTextFile(path, content, kMaxLanguageSource)) return false;
    size_t pos = 0;
    // Skips a UTF-8 byte order mark, which would otherwise keep a code on the first line from
    // matching at position 0.
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    while (pos < content.size()) {
        size_t end = content.find('\n', pos);
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // For a last line without a line feed this steps past the end, which ends the loop.
        pos = end + 1;
        if (line.rfind("SUBLANGUAGE_CODE", 0) == 0) return secondField(line) == sub;
        if (line.rfind("LANGUAGE_CODE", 0) == 0 && secondField(line) != primary) return false;
    }
    return true;
}

std::string FindLanguageFileForCodes(int32_t primary, int32_t sub) {
    const std::string langDir = LanguageSourceDir();
    const std::string english = resolveIn(langDir, kDefaultLanguageSource);
    const std::vector<std::string> langFiles = textFilesIn(langDir);
    // With no sources in the language folder, English is returned without searching the prompt
    // folder. The path may name a file that doesn't exist, as resolveIn builds one when it finds
    // nothing.
    if (langFiles.empty()) return english;
    for (const std::string& name : langFiles) {
        const std::string path = platform::joinPath(langDir, name);
        if (LanguageFileHasCodes(path, primary, sub)) return path;
    }
    const std::string promptDir = PromptLanguageDir();
    for (const std::string& name : textFilesIn(promptDir)) {
        const std::string path = platform::joinPath(promptDir, name);
        if (LanguageFileHasCodes(path, primary, sub)) return path;
    }
    return english;
}

}  // namespace text
