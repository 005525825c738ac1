#include "console/shell/text_engine.h"

#include "console/schema/schema_text.h"
#include "console/document/error_object.h"
#include "console/common/shell_text.h"
#include "console/text/id_registration.h"
#include "console/text/multilanguage.h"
#include "core/foundation/coretext.h"
#include "core/foundation/ostrell.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace radurad {

namespace {

std::string translatedText(const char* key) {
    return T(key);
}

// The engine whose control and schema ids the pre-start registered; taken
// by the first hand-out.
std::atomic<IQMORVMultilanguageEngine*> g_preRegistered{nullptr};

// Reading and registering take a few milliseconds; a start-up that waits
// longer goes on (a stalled disk holds the text lookups either way).
constexpr auto kPreStartWait = std::chrono::seconds(20);

void RegisterOwnIds(IQMORVMultilanguageEngine* engine) {
    text::RegisterControlIds();
    // The schema's own node ids (the grouped e-mail layout) beside the shared tables.
    schema::RegisterSchemaIds(engine);
}

}  // namespace

bool StartTextEngine() {
    text::InitMultilanguage(false);
    if (!text::IsMultilanguageReady()) return false;
    HandOutTextEngine(text::MultilanguageEngine());
    return true;
}

void HandOutTextEngine(IQMORVMultilanguageEngine* engine) {
    // RegisterSchemaIds below registers the same text and enumeration ids, with the
    // given engine; the shared engine needs them apart only when it is another one.
    if (engine != text::MultilanguageEngine()) {
        text::RegisterTextIds();
        text::RegisterEnumIds();
    }
    if (g_preRegistered.exchange(nullptr) != engine) RegisterOwnIds(engine);
    // The schema's holder also gives the engine to the parameter trees.
    schema::SetMultilanguageEngine(engine);
    ZAZEZIZUDIZuro::SetOstrellMultilanguage(engine);
    SetExceptionTextSource(&translatedText);
}

struct TextEnginePreStart::State {
    std::mutex lock;
    std::condition_variable done;
    bool languageDone = false;  // the language file's thread
    bool treesDone = false;     // the parameter trees' thread
    IQMORVMultilanguageEngine* engine = nullptr;  // ready, with its ids

    // Called by each thread at its end; the last one marks the ids as registered.
    void Finish(bool State::*part) {
        {
            const std::lock_guard<std::mutex> guard(lock);
            this->*part = true;
            if (languageDone && treesDone && engine) g_preRegistered.store(engine);
        }
        done.notify_all();
    }
    bool Finished() const { return languageDone && treesDone; }
};

TextEnginePreStart::TextEnginePreStart() : m_state(std::make_shared<State>()) {
    // The parameter trees' names need no engine: they are registered beside
    // the language file's reading.
    m_trees = std::thread([state = m_state] {
        schema::RegisterSchemaIdsWithTrees();
        state->Finish(&State::treesDone);
    });
    m_thread = std::thread([state = m_state] {
        text::InitMultilanguage(false);
        if (text::IsMultilanguageReady()) {
            IQMORVMultilanguageEngine* engine = text::MultilanguageEngine();
            text::RegisterControlIds();
            schema::RegisterSchemaIdsWithEngine(engine);
            const std::lock_guard<std::mutex> guard(state->lock);
            state->engine = engine;
        }
        state->Finish(&State::languageDone);
    });
}

void TextEnginePreStart::Wait() {
    bool finished;
    {
        std::unique_lock<std::mutex> guard(m_state->lock);
        finished = m_state->done.wait_for(guard, kPreStartWait, [this] { return m_state->Finished(); });
    }
    if (finished) {
        if (m_thread.joinable()) m_thread.join();
        if (m_trees.joinable()) m_trees.join();
    } else {
        std::fprintf(stderr, "radurad: the language file is still being read; going on\n");
    }
}

TextEnginePreStart::~TextEnginePreStart() {
    bool languageDone, treesDone;
    {
        const std::lock_guard<std::mutex> guard(m_state->lock);
        languageDone = m_state->languageDone;
        treesDone = m_state->treesDone;
    }
    // A thread still at work is not waited for: it ends with the process.
    for (auto [thread, done] : {std::pair{&m_thread, languageDone}, std::pair{&m_trees, treesDone}}) {
        if (!thread->joinable()) continue;
        if (done)
            thread->join();
        else
            thread->detach();
    }
}

void FillCoreTextTables() {
    InitGlobalDays();
    InitGlobalErrorTable();
    InitGlobalBackupErrorTable();
}

void ReleaseCoreTextTables() {
    ReleaseGlobalDays();
}

void WithdrawTextEngine() {
    SetExceptionTextSource(nullptr);
    schema::SetMultilanguageEngine(nullptr);
    ZAZEZIZUDIZuro::ReleaseOstrellMultilanguage();
}

}  // namespace radurad
