/*
 * Finds, compiles and opens the program's language file and answers text lookups from it.
 * InitMultilanguage creates the engine, takes the chosen file from the registry setting, pairs it
 * with a source in the language folder and falls back to English without one. GetSectionText
 * starts all this on first use if no start has run. Engine, ready and started marks are shared
 * atomics; failures go to the sink, or to stderr without one.
 */
#include "schedbackup/text/language_start.h"

#include "outside/mlengine/mlengine.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/registry.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace tressavel {

namespace {

// Can be set while g_ready is false: an engine whose start failed stays here, and the next
// InitMultilanguage call uses it again.
std::atomic<IQMORVMultilanguageEngine*> g_engine{nullptr};
std::atomic<bool> g_ready{false};
std::atomic<bool> g_started{false};  // a start has run (the lookup's first-use mark)
// Factory and sink are plain objects without a lock, so set them before other threads look up
// texts.
std::function<IQMORVMultilanguageEngine*()> g_factory;
std::function<void(const std::string&)> g_sink;

constexpr const char* kEnglishCompiled = "English.lng";
constexpr const char* kEnglishSource = "english.txt";

bool isDir(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Splits at the last slash: "/a/b.lng" gives "/a" and "b.lng", "b.lng" gives an empty folder, and
// "/a/" gives an empty name, which GetLanguageFilePath treats as no choice.
std::pair<std::string, std::string> splitPath(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {std::string(), path};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

// A path comes back even when no such file exists, so callers check it with isFile or can still
// name it in a message.
std::string resolveIn(const std::string& dir, const std::string& name) {
    if (auto found = platform::findFileCaseInsensitive(dir, name)) return *found;
    return platform::joinPath(dir, name);
}

// The failure texts in English, for when no language file is open to give
// them (the usual case: the failure is that none could be opened).
std::string failureText(const char* key) {
    // The lookup cannot start the engine again, because InitMultilanguage sets g_started before it
    // reports. A result beginning with "*** " is GetSectionText's mark for a missing key, so the
    // two must change together.
    std::string text = GetSectionText(kGlobalsSection, key);
    if (text.rfind("*** ", 0) != 0) return text;
    static const std::pair<const char*, const char*> kEnglish[] = {
        {"IDMsgMLSupport1", "Cannot create the multilanguage engine."},
        {"IDMsgMLSupport2", "Failed to initialise the multilanguage engine."},
        {"IDMsgMLSupport3", "Cannot open the language file."},
    };
    for (const auto& [k, english] : kEnglish)
        if (std::string_view(key) == k) return english;
    // A key without an English text here keeps the "not found" mark.
    return text;
}

void report(const char* key, const std::string& detail = {}) {
    std::string text = failureText(key);
    if (!detail.empty()) text += "\n" + detail;
    if (g_sink)
        g_sink(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace

std::string CompiledLanguageFolder() {
    const std::string dir = platform::joinPath(platform::userDataDir(), "lang");
    // Mode 0700 keeps the folder to its owner. It is asked for on each call, so the folder may be
    // deleted between runs.
    platform::makeDirs(dir, 0700);
    return dir;
}

std::string LanguageSourceFolder(int folderForm) {
    // A non-empty VP_LANG_DIR wins over the search and is not checked for existence.
    if (const char* env = std::getenv("VP_LANG_DIR"); env && *env) return env;
    const std::string exe = platform::executableDir();
    const std::string beside = exe + "/../lang", installed = exe + "/../share/vpadmin/lang", below = exe + "/lang";
    const std::string order0[] = {beside, installed, below};
    const std::string order1[] = {below, beside, installed};
    const auto& order = folderForm == 0 ? order0 : order1;
    for (const std::string& dir : order)
        if (isDir(dir)) return dir;
    // With no folder found, the first candidate is returned all the same, which gives the later
    // failure message a path to name.
    return order[0];
}

// If the key cannot be opened, the setting stays as it was and the caller goes on with its own
// path.
void SetLanguageFilePath(const std::string& compiledPath) {
    platform::RegKey key;
    if (platform::RegKey::open(platform::RegRoot::CurrentUser, kLanguageRegistryKey, key, true) ==
        platform::RegResult::Ok)
        key.setString(kLanguageRegistryValue, compiledPath);
}

std::string GetLanguageFilePath(int /*folderForm*/) {
    // Every folder form shares the console's compiled-file folder.
    const std::string def = platform::joinPath(CompiledLanguageFolder(), kEnglishCompiled);
    std::string stored;
    platform::RegKey key;
    if (platform::RegKey::open(platform::RegRoot::CurrentUser, kLanguageRegistryKey, key) == platform::RegResult::Ok)
        stored = key.getStringOr(kLanguageRegistryValue, "");
    if (stored.empty()) {
        SetLanguageFilePath(def);
        return def;
    }
    const std::string defDir = splitPath(def).first;
    const auto [storedDir, storedName] = splitPath(stored);
    if (storedName.empty()) {
        SetLanguageFilePath(def);
        return def;
    }
    // Just the file name of the setting counts. With "/data/lang" as the compiled folder, a stored
    // "/old/German.lng" becomes "/data/lang/German.lng" and is written back.
    if (storedDir != defDir) {
        stored = defDir + "/" + storedName;
        SetLanguageFilePath(stored);
    }
    return stored;
}

void InitMultilanguage(int folderForm) {
    // Returns early just after a successful start; after a failed one the call tries again.
    if (g_ready.load(std::memory_order_acquire)) return;
    // A lookup made from here on (a failure text among them) starts nothing.
    g_started.store(true, std::memory_order_release);

    IQMORVMultilanguageEngine* engine = g_engine.load(std::memory_order_acquire);
    if (!engine) {
        engine = g_factory ? g_factory() : CreateMultilanguageEngine();
        g_engine.store(engine, std::memory_order_release);
    }
    if (!engine) {
        report("IDMsgMLSupport1");
        return;
    }
    if (engine->Initialize(0, 0) < 0) {
        report("IDMsgMLSupport2");
        return;
    }

    std::string compiled = GetLanguageFilePath(folderForm);
    const std::string sourceDir = LanguageSourceFolder(folderForm);
    const std::string name = splitPath(compiled).second;
    // Swaps the four-character ending: "German.lng" has 10 characters, so the first 6 are kept and
    // "German.txt" is looked up. A name of four characters or fewer leaves no stem, and the empty
    // source leads to English.
    std::string source = name.size() > 4 ? resolveIn(sourceDir, name.substr(0, name.size() - 4) + ".txt") : "";
    if (source.empty() || !isFile(source)) {
        // The chosen language has no source here: English from now on, for
        // the console too, which reads the same setting.
        source = resolveIn(sourceDir, kEnglishSource);
        const std::string english = platform::joinPath(CompiledLanguageFolder(), kEnglishCompiled);
        // The compiled file of the language without a source is removed, but not when it is the
        // English one about to be rebuilt.
        if (compiled != english) platform::removeFile(compiled);
        compiled = english;
        SetLanguageFilePath(compiled);
    }
    // The source is compiled at each start, so an edited text takes effect at the next one.
    // Opening is tried only if compiling returned 0.
    if (engine->CompileLanguageFile(source, compiled) != 0 || engine->OpenLanguageFile(compiled) != 0) {
        // The file and the engine's reason (for a source that does not
        // compile, its line and what is wrong there).
        std::string why;
        engine->GetLastErrorText(why);
        report("IDMsgMLSupport3", why.empty() ? source : why);
        return;
    }
    // Stored last with release order: a thread that reads true with acquire also sees the engine
    // with its file open.
    g_ready.store(true, std::memory_order_release);
}

bool IsMultilanguageReady() {
    return g_ready.load(std::memory_order_acquire);
}

IQMORVMultilanguageEngine* MultilanguageEngine() {
    return g_engine.load(std::memory_order_acquire);
}

void ReleaseMultilanguage() {
    // The exchange hands the pointer to one caller, so two releases cannot free the engine twice.
    // Clearing g_started lets a later lookup start the language anew.
    IQMORVMultilanguageEngine* engine = g_engine.exchange(nullptr, std::memory_order_acq_rel);
    g_ready.store(false, std::memory_order_release);
    g_started.store(false, std::memory_order_release);
    if (!engine) return;
    engine->CloseLanguageFile();
    engine->Uninitialize();
    engine->Release();
}

std::string GetSectionText(const std::string& section, const std::string& key) {
    bool expected = false;
    // Only the lookup that turns g_started from false to true runs the start; later ones go
    // straight to the engine pointer.
    if (g_started.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) InitMultilanguage(0);
    IQMORVMultilanguageEngine* engine = g_engine.load(std::memory_order_acquire);
    if (!engine) return kNoEngineText;
    std::string text;
    // A missing key shows up in the text itself: "IDOk" would give "*** IDOk not found ***".
    if (engine->GetText(section, key, text) != 0) return "*** " + key + " not found ***";
    return text;
}

void SetEngineFactory(std::function<IQMORVMultilanguageEngine*()> factory) {
    // Asked only while no engine exists, so a factory set after the start has no effect until
    // ReleaseMultilanguage.
    g_factory = std::move(factory);
}

void SetFailureSink(std::function<void(const std::string&)> sink) {
    // The sink is called inside InitMultilanguage, which does not return before the sink does.
    g_sink = std::move(sink);
}

}  // namespace tressavel
