// The one place that gives the process's multilanguage engine to every part
// that keeps a reference of its own: the console's text layer (which owns
// it), the schema's texts, the parameter trees and the core object. Any
// program or test that needs translated texts starts them here, so no holder
// is left with the marker texts of a missing engine.
#pragma once

#include <memory>
#include <thread>

class IQMORVMultilanguageEngine;

namespace radurad {

// Creates and readies the engine (text::InitMultilanguage), then hands it
// out with HandOutTextEngine. False when the engine could not start (the
// text layer's message sink said why); no holder is changed then.
bool StartTextEngine();

// Registers the console's text, enumeration and control ids and the
// schema's ids with `engine`, and makes it the engine of the schema, the
// parameter trees and the core; the error objects translate through it.
void HandOutTextEngine(IQMORVMultilanguageEngine* engine);

// Fills the core library's translated tables (the result-code and backup
// result-code texts, the day names) from the current language: at start-up
// after the engine is handed out, and again after every language change.
void FillCoreTextTables();
// Frees the day names (the program's exit).
void ReleaseCoreTextTables();

// Readies the engine on threads of their own while the program starts up
// (the language file read, the console's and the schema's ids registered):
// made first thing in main, it overlaps the application's construction.
// Wait() before the first text is looked up; HandOutTextEngine then skips the
// registrations it made. A failure is left to the start-up's own attempt,
// which reports it.
class TextEnginePreStart {
public:
    TextEnginePreStart();
    // Waits a bounded time; past it the start-up goes on (its own lookups
    // then wait for the language file as they would have read it).
    void Wait();
    ~TextEnginePreStart();
    TextEnginePreStart(const TextEnginePreStart&) = delete;
    TextEnginePreStart& operator=(const TextEnginePreStart&) = delete;

private:
    struct State;
    std::shared_ptr<State> m_state;  // shared with the threads, which may outlive a wait
    std::thread m_thread;            // the language file, then the engine's ids
    std::thread m_trees;             // the parameter trees' ids
};

// Takes the engine back from the holders (each drops its reference); the
// text layer's own reference goes with text::ReleaseMultilanguage.
void WithdrawTextEngine();

}  // namespace radurad
