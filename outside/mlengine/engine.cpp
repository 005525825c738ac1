/*
 * Answers a program's requests for translated texts from one open compiled language file, and
 * keeps tables that map the program's numbers to id names. A lookup by number first finds the id
 * name and then searches the open file for it. The open file is constant data behind a shared
 * pointer, so opening another one swaps the pointer while a running section walk keeps the data it
 * began with. The file, the registrations, the walks and the error text have a mutex each, and no
 * method holds two of them at once, so their order cannot deadlock. Closing the file leaves the
 * registrations in place.
 */
#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <unordered_map>

#include "outside/mlengine/langfile.h"
#include "outside/mlengine/mlengine.h"

namespace mlengine {

// Gives a string literal, so the pointer stays valid for the whole run. A number outside the list
// falls through to the last return, so the result is never null.
const char* StatusName(int32_t status) {
    switch (status) {
        case kOk:
            return "success";
        case kKeyNotFound:
            return "key not found in the section";
        case kSectionNotFound:
            return "section not found";
        case kIdNotFound:
            return "id name not found";
        case kNotRegistered:
            return "not registered";
        case kNoLanguageFile:
            return "no language file is open";
        case kEndOfSection:
            return "no more entries in the section";
        case kNoWalk:
            return "no section walk started";
        case kErrorInvalidArgument:
            return "invalid argument";
        case kErrorCannotRead:
            return "cannot read the file";
        case kErrorBadSource:
            return "bad language source";
        case kErrorBadCompiledPath:
            return "bad compiled file path";
        case kErrorCannotWrite:
            return "cannot write the compiled file";
        case kErrorBadCompiledFile:
            return "bad compiled language file";
        case kErrorTooLarge:
            return "file too large";
    }
    return "unknown status";
}

namespace {

// A POSIX locale name for a pair of Windows language ids.
std::string LocaleForLanguage(int32_t primary, int32_t sub) {
    struct Row {
        int32_t primary, sub;
        const char* name;
    };
    // The order of the rows counts: the first row of a primary language also serves its unlisted
    // sublanguages, so a new row put ahead of en_US or zh_TW changes that fallback.
    static constexpr Row kRows[] = {
        {0x09, 1, "en_US"}, {0x09, 2, "en_GB"}, {0x09, 3, "en_AU"}, {0x09, 4, "en_CA"}, {0x09, 5, "en_NZ"},
        {0x09, 6, "en_IE"}, {0x07, 1, "de_DE"}, {0x07, 2, "de_CH"}, {0x07, 3, "de_AT"}, {0x0C, 1, "fr_FR"},
        {0x0C, 2, "fr_BE"}, {0x0C, 3, "fr_CA"}, {0x0C, 4, "fr_CH"}, {0x10, 1, "it_IT"}, {0x10, 2, "it_CH"},
        {0x0A, 1, "es_ES"}, {0x0A, 2, "es_MX"}, {0x0A, 3, "es_ES"}, {0x13, 1, "nl_NL"}, {0x13, 2, "nl_BE"},
        {0x16, 1, "pt_BR"}, {0x16, 2, "pt_PT"}, {0x1D, 1, "sv_SE"}, {0x14, 1, "nb_NO"}, {0x14, 2, "nn_NO"},
        {0x06, 1, "da_DK"}, {0x0B, 1, "fi_FI"}, {0x15, 1, "pl_PL"}, {0x05, 1, "cs_CZ"}, {0x0E, 1, "hu_HU"},
        {0x08, 1, "el_GR"}, {0x1F, 1, "tr_TR"}, {0x19, 1, "ru_RU"}, {0x1B, 1, "sk_SK"}, {0x24, 1, "sl_SI"},
        {0x1A, 1, "hr_HR"}, {0x18, 1, "ro_RO"}, {0x02, 1, "bg_BG"}, {0x0D, 1, "he_IL"}, {0x01, 1, "ar_SA"},
        {0x11, 1, "ja_JP"}, {0x12, 1, "ko_KR"}, {0x04, 1, "zh_TW"}, {0x04, 2, "zh_CN"},
    };
    // For (0x09, 2) this pass gives en_GB.UTF-8. For (0x09, 9) it finds nothing, and the second
    // pass stops at the first 0x09 row and gives en_US.UTF-8.
    for (const Row& r : kRows)
        if (r.primary == primary && r.sub == sub) return std::string(r.name) + ".UTF-8";
    for (const Row& r : kRows)  // an unlisted sublanguage: the first country of the language
        if (r.primary == primary) return std::string(r.name) + ".UTF-8";
    return "C.UTF-8";
}

class Engine final : public IQMORVMultilanguageEngine {
public:
    Engine() {
        // Room for a whole program's vocabulary, so registering never rehashes.
        m_textIds.reserve(4096);
        m_enumIds.reserve(256);
        m_controls.reserve(1024);
    }

    // Relaxed order is enough here, since a caller that adds a reference already holds one and
    // nothing is published by the count going up.
    uint32_t AddRef() override { return m_refs.fetch_add(1, std::memory_order_relaxed) + 1; }

    // The acquire and release order makes what other threads did with the engine before their own
    // release visible to the thread that deletes it.
    uint32_t Release() override {
        const uint32_t left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }

    int32_t RegisterTextId(int32_t number, const std::string& idName) override {
        return Register(m_textIds, number, idName);
    }

    int32_t RegisterEnumId(int32_t number, const std::string& idName) override {
        return Register(m_enumIds, number, idName);
    }

    int32_t RegisterControlId(const std::string& name, int32_t id) override {
        if (name.empty()) return kErrorInvalidArgument;
        std::unique_lock lock(m_regMutex);
        m_controls[name] = id;
        return kOk;
    }

    // Leaves id as it was when the name is not registered, so the caller must look at the status
    // first.
    int32_t GetControlId(const std::string& name, int32_t& id) override {
        std::shared_lock lock(m_regMutex);
        auto it = m_controls.find(name);
        if (it == m_controls.end()) return kNotRegistered;
        id = it->second;
        return kOk;
    }

    // Ignores both numbers and changes no state; no other method checks that it was called.
    int32_t Initialize(int32_t, int32_t) override { return kOk; }

    // The file is read and checked into a fresh LangData without a lock, so lookups go on
    // meanwhile. When loading fails, the file that was open stays open and the reason goes to the
    // last error text.
    int32_t OpenLanguageFile(const std::string& compiledPath) override {
        auto data = std::make_shared<LangData>();
        std::string error;
        int32_t rc = LoadCompiledLanguageFile(compiledPath, *data, error);
        if (rc != kOk) {
            SetLastError(error);
            return rc;
        }
        std::unique_lock lock(m_fileMutex);
        m_file = std::move(data);
        return kOk;
    }

    int32_t CloseLanguageFile() override {
        std::shared_ptr<const LangData> old;  // freed outside the lock
        {
            std::unique_lock lock(m_fileMutex);
            old = std::move(m_file);
            m_file.reset();
        }
        return kOk;
    }

    // Clears the walks of all threads as well, because each one holds a share of the language data
    // and would keep it in memory after the close.
    int32_t Uninitialize() override {
        CloseLanguageFile();
        std::lock_guard lock(m_walkMutex);
        m_walks.clear();
        return kOk;
    }

    // The text is copied out while the shared lock is held, since the entry points into data that
    // a close on another thread could free. On a failure out is left empty.
    int32_t GetText(const std::string& section, const std::string& key, std::string& out) override {
        out.clear();
        std::shared_lock lock(m_fileMutex);
        if (!m_file) return kNoLanguageFile;
        auto s = m_file->sectionIndex.find(section);
        if (s == m_file->sectionIndex.end()) return kSectionNotFound;
        const LangEntry* e = m_file->FindInSection(s->second, key);
        if (!e) return kKeyNotFound;
        out.assign(e->text);
        return kOk;
    }

    int32_t GetItemText(const std::string& section, const std::string& key, std::string& out) override {
        return GetText(section, key, out);
    }

    // Searches by id name over the whole file, without a section. Where several sections have the
    // key, the first entry in file order answers.
    int32_t GetTextById(const std::string& idName, std::string& out) override {
        out.clear();
        std::shared_lock lock(m_fileMutex);
        if (!m_file) return kNoLanguageFile;
        const LangEntry* e = m_file->FindId(idName);
        if (!e) return kIdNotFound;
        out.assign(e->text);
        return kOk;
    }

    int32_t GetTextByNumber(int32_t number, std::string& out) override {
        return LookUpRegistered(m_textIds, number, out);
    }

    int32_t GetEnumTextByNumber(int32_t number, std::string& out) override {
        return LookUpRegistered(m_enumIds, number, out);
    }

    // Starts the calling thread's walk anew and gives its first entry. An earlier walk is dropped
    // even when this call fails, and a walk is kept only after a first entry was found, so a
    // failed start makes the next GetNextEntry return kNoWalk.
    int32_t GetFirstEntry(const std::string& section, std::string& key, std::string& value) override {
        key.clear();
        value.clear();
        std::shared_ptr<const LangData> data = Current();
        const auto self = std::this_thread::get_id();
        std::lock_guard lock(m_walkMutex);
        m_walks.erase(self);
        if (!data) return kNoLanguageFile;
        auto it = data->sectionIndex.find(section);
        if (it == data->sectionIndex.end()) return kSectionNotFound;
        Walk walk{data, it->second, 0};
        int32_t rc = Step(walk, key, value);
        if (rc == kOk) m_walks.emplace(self, std::move(walk));
        return rc;
    }

    // The end is reported once: after the last entry the call returns kEndOfSection and drops the
    // walk, and a further call returns kNoWalk.
    int32_t GetNextEntry(std::string& key, std::string& value) override {
        key.clear();
        value.clear();
        std::lock_guard lock(m_walkMutex);
        auto it = m_walks.find(std::this_thread::get_id());
        if (it == m_walks.end()) return kNoWalk;
        int32_t rc = Step(it->second, key, value);
        if (rc != kOk) m_walks.erase(it);  // the walk is over
        return rc;
    }

    int32_t CompileLanguageFile(const std::string& sourcePath, const std::string& compiledPath) override {
        std::string error;
        int32_t rc = CompileLanguageSourceFile(sourcePath, compiledPath, error);
        if (rc != kOk) SetLastError(error);
        return rc;
    }

    int32_t GetLocaleName(std::string& out) override {
        out.clear();
        std::shared_ptr<const LangData> data = Current();
        if (!data) return kNoLanguageFile;
        // The empty section name stands for the entries before the first section header. A text
        // there under this key overrides the locale derived from the two language ids.
        const LangEntry* named = data->Find("", "LOCALE_NAME");
        if (named && !named->text.empty())
            out.assign(named->text);
        else
            out = LocaleForLanguage(data->primaryLanguage, data->subLanguage);
        return kOk;
    }

    int32_t GetPrimaryLanguage(int32_t& id) override {
        std::shared_lock lock(m_fileMutex);
        if (!m_file) return kNoLanguageFile;
        id = m_file->primaryLanguage;
        return kOk;
    }

    int32_t GetSubLanguage(int32_t& id) override {
        std::shared_lock lock(m_fileMutex);
        if (!m_file) return kNoLanguageFile;
        id = m_file->subLanguage;
        return kOk;
    }

    int32_t GetLastErrorText(std::string& out) override {
        std::lock_guard lock(m_errorMutex);
        out = m_lastError;
        return kOk;
    }

private:
    using Vocabulary = std::unordered_map<int32_t, std::string>;

    // The position of one thread in a section. It stores the section's number and the next entry's
    // index within that section.
    struct Walk {
        std::shared_ptr<const LangData> data;  // keeps the walked file alive across a reopen
        uint32_t section;
        uint32_t next;
    };

    // Private, so that outside code cannot delete an engine and Release stays the way to end it.
    ~Engine() override = default;

    // Gives the entry at the walk's position and moves on by one. The caller must hold
    // m_walkMutex, as the walk lies in the shared map or is about to go into it.
    static int32_t Step(Walk& walk, std::string& key, std::string& value) {
        const LangSection& s = walk.data->sections[walk.section];
        if (walk.next >= s.entries.size()) return kEndOfSection;
        key.assign(s.entries[walk.next].key);
        value.assign(s.entries[walk.next].text);
        ++walk.next;
        return kOk;
    }

    // Registering a number again replaces its id name. The name is not checked against the open
    // file, so registration may come before any file is opened.
    int32_t Register(Vocabulary& vocabulary, int32_t number, const std::string& idName) {
        if (idName.empty()) return kErrorInvalidArgument;
        std::unique_lock lock(m_regMutex);
        vocabulary[number] = idName;
        return kOk;
    }

    // The name is copied so that m_regMutex can be released before GetTextById takes the file
    // lock. A missing registration gives kNotRegistered, a registered name that the file lacks
    // gives kIdNotFound.
    int32_t LookUpRegistered(const Vocabulary& vocabulary, int32_t number, std::string& out) {
        out.clear();
        std::string name;
        {
            std::shared_lock lock(m_regMutex);
            auto it = vocabulary.find(number);
            if (it == vocabulary.end()) return kNotRegistered;
            name = it->second;
        }
        return GetTextById(name, out);
    }

    // Hands out a share of the open file, or null when none is open. The holder can read it
    // without the lock, even after a close.
    std::shared_ptr<const LangData> Current() const {
        std::shared_lock lock(m_fileMutex);
        return m_file;
    }

    // Called only for a failed open or compile. A later success does not clear the text, so it
    // describes the last such failure, not the last call.
    void SetLastError(const std::string& error) {
        std::lock_guard lock(m_errorMutex);
        m_lastError = error;
    }

    std::atomic<uint32_t> m_refs{1};

    mutable std::shared_mutex m_fileMutex;
    std::shared_ptr<const LangData> m_file;

    mutable std::shared_mutex m_regMutex;
    Vocabulary m_textIds;
    Vocabulary m_enumIds;
    std::unordered_map<std::string, int32_t> m_controls;

    std::mutex m_walkMutex;
    // Keyed by thread, so threads can walk sections side by side without moving each other's
    // position.
    std::unordered_map<std::thread::id, Walk> m_walks;

    std::mutex m_errorMutex;
    std::string m_lastError;
};

}  // namespace
}  // namespace mlengine

// The new engine has a count of one, which the caller owns and must give back with Release.
IQMORVMultilanguageEngine* CreateMultilanguageEngine() {
    return new mlengine::Engine();
}
