// The command console's pane without a window: a terminal that writes a
// prompt, takes the line typed after it, sends it to the unit and blocks
// input until the answer has been written with a new prompt. A pasted text
// is fed line by line, each line sent after the previous answer; a last
// piece without a line break stays typed but unsent.
//
// The window keeps the text; the pane tells it what to write and asks it to
// send. Everything the pane writes, and every sent line, is read-only: only
// the text after the last prompt is the user's.
#pragma once

#include <deque>
#include <string>

namespace radurad::trace {

class ConsolePaneHost {
public:
    virtual ~ConsolePaneHost() = default;
    // Appends read-only text at the end ("\n" ends a line).
    virtual void WriteText(const std::string& text) = 0;
    // Puts text into the input area (after the last prompt) at the caret.
    virtual void TypeInput(const std::string& text) = 0;
    // The text typed after the last prompt.
    virtual std::string InputText() const = 0;
    // Sends the command line to the unit; the answer comes to CommandFinished.
    virtual void SendToUnit(const std::string& commandLine) = 0;
    // The console window's Close command follows the pane's idle state.
    virtual void EnableClose(bool on) = 0;
};

class CConsolePane {
public:
    explicit CConsolePane(ConsolePaneHost& host) : m_host(host) {}

    static constexpr const char* kPrompt = ">";

    // Writes the first prompt.
    void Initialize();
    // Enter on the input line: sends its trimmed text, or writes a new prompt
    // when it is empty. Ignored while busy.
    void OnEnter();
    // The unit's answer (or the error text) has come.
    void CommandFinished(const std::string& answer);
    // Starts feeding a pasted text; false while a paste is being fed or when
    // the text is empty.
    bool Paste(const std::string& text);
    bool IsIdle() const { return !m_busy; }
    bool IsFeeding() const { return !m_paste.empty() || m_feeding; }
    // The pane takes no keys while busy or while a paste is being fed (the
    // window keeps them until it does).
    bool AcceptsInput() const { return !m_busy && !IsFeeding(); }

    // The unit's answer as the pane shows it: line ends as "\n", no zero bytes.
    static std::string DisplayText(const std::string& answer);
    static std::string Trim(const std::string& text);

private:
    void SendCommand(const std::string& text);
    void PasteNextLine();
    void NewPrompt();

    ConsolePaneHost& m_host;
    bool m_busy = false;
    bool m_feeding = false;
    // The pieces of the paste still to feed; each with whether a line break ended it.
    std::deque<std::pair<std::string, bool>> m_paste;
};

}  // namespace radurad::trace
