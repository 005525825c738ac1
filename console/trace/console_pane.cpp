/*
 * Runs the console's cycle of prompt, command and answer, and feeds pasted text through it one
 * line at a time. OnEnter or a pasted line leads to SendCommand, which marks the pane busy and
 * hands the line to the host. The host must later call CommandFinished, which writes the answer
 * and a new prompt, clears the busy mark and takes the next pasted piece. The shared state is
 * m_busy, the queue m_paste and m_feeding, and PasteNextLine is the one place that removes pieces
 * from the queue. Initialize has to be called first so that there is a prompt to type after.
 */
#include "console/trace/console_pane.h"

namespace radurad::trace {

// Strips spaces and tabs only; line breaks at the ends would stay. Text made up of blanks alone
// gives an empty string, which the callers treat as an empty command.
std::string CConsolePane::Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    // Both ends are inclusive, hence the + 1: for "  ls " first is 2 and last is 3, so two
    // characters are kept.
    return text.substr(first, last - first + 1);
}

// Turns "\r\n" and a lone "\r" into one "\n", and leaves a lone "\n" as it is. For example
// "a\r\nb\rc" becomes "a\nb\nc".
std::string CConsolePane::DisplayText(const std::string& answer) {
    std::string out;
    out.reserve(answer.size());
    for (size_t i = 0; i < answer.size(); ++i) {
        const char c = answer[i];
        // Zero bytes are dropped, but the pair test below looks at the raw next byte, so a zero
        // between "\r" and "\n" makes them count as two line ends.
        if (c == '\0') continue;
        if (c == '\r') {
            out += '\n';
            // Skips the line feed of a CR LF pair so that it does not add a second line end. The
            // bounds test covers an answer that ends in "\r".
            if (i + 1 < answer.size() && answer[i + 1] == '\n') ++i;
            continue;
        }
        out += c;
    }
    return out;
}

// Unlike NewPrompt this writes no line feed first, as there is no earlier line to end.
void CConsolePane::Initialize() {
    m_host.WriteText(kPrompt);
}

// The line feed ends the empty input line, so the new prompt stands on a line of its own.
void CConsolePane::NewPrompt() {
    m_host.WriteText(std::string("\n") + kPrompt);
}

void CConsolePane::OnEnter() {
    // One command is pending at a time; the input stays where it is and can be entered after the
    // answer.
    if (m_busy) return;
    const std::string command = Trim(m_host.InputText());
    if (command.empty()) {
        NewPrompt();
        // Keeps a queued paste moving, since no answer will come to do it. With nothing queued it
        // returns at once.
        PasteNextLine();
        return;
    }
    SendCommand(command);
}

// Callers pass trimmed, non-empty text and make sure the pane is not busy.
void CConsolePane::SendCommand(const std::string& text) {
    // Set before SendToUnit, because CommandFinished ignores an answer that comes while the pane
    // is not busy. A host that answers within the call would otherwise lose its answer and leave
    // Close disabled.
    m_busy = true;
    m_host.EnableClose(false);
    // The line is sent as it was typed: it becomes read-only with its prompt.
    m_host.WriteText("\n");
    // Comes last so that the line feed is already written and the answer starts on a new line.
    m_host.SendToUnit(text);
}

// Ends the cycle SendCommand began, for an answer and for an error text alike. It is also what
// drives a paste forward from one sent line to the next.
void CConsolePane::CommandFinished(const std::string& answer) {
    // Drops an answer with no pending command, such as a second one for the same line, so no stray
    // prompt is written.
    if (!m_busy) return;
    // Close is enabled even when more pasted lines wait; SendCommand disables it again for the
    // next one.
    m_host.EnableClose(true);
    std::string text = DisplayText(answer);
    // The line feed is added whatever the answer ends with, so an answer ending in a line end
    // leaves an empty line above the prompt.
    m_host.WriteText(text + "\n" + kPrompt);
    // Must be cleared before PasteNextLine, which returns without doing anything while the pane is
    // busy.
    m_busy = false;
    PasteNextLine();
}

// Splits the text into pieces first and then starts feeding. While a command is pending the pieces
// only queue up, and CommandFinished starts them. True means the text was taken over, not that it
// has been sent.
bool CConsolePane::Paste(const std::string& text) {
    // A second paste is refused while one is being fed, so the lines of two pastes cannot mix in
    // the queue.
    if (IsFeeding() || text.empty()) return false;
    size_t i = 0;
    // The text ends at its first zero byte. Without one, find returns npos and substr keeps it
    // all.
    const std::string clip = text.substr(0, text.find('\0'));
    // Text that starts with a zero byte has nothing left and is refused like an empty one.
    if (clip.empty()) return false;
    while (i < clip.size()) {
        const size_t end = clip.find_first_of("\r\n", i);
        if (end == std::string::npos) {
            // The last piece has no line break, so it is marked false and PasteNextLine will type
            // it without sending it.
            m_paste.emplace_back(clip.substr(i), false);
            break;
        }
        // Empty lines are queued too and later give a new prompt. "a\r\n\nb" is split into "a" and
        // "" marked true, and "b" marked false.
        m_paste.emplace_back(clip.substr(i, end - i), true);
        i = end + 1;
        // Steps over the line feed of a CR LF pair, which would otherwise be queued as an extra
        // empty line.
        if (clip[end] == '\r' && i < clip.size() && clip[i] == '\n') ++i;
    }
    PasteNextLine();
    return true;
}

// Takes one piece from the queue and types it. A piece that had a line break is then entered as
// OnEnter would do it; the rest wait for the answer, or follow at once after an empty line.
void CConsolePane::PasteNextLine() {
    // While the pane is busy the queue stays untouched; CommandFinished calls this again after
    // clearing the mark.
    if (m_paste.empty() || m_busy) return;
    // Copies the piece, because pop_front destroys the element that a reference would point to.
    auto [piece, ended] = m_paste.front();
    m_paste.pop_front();
    m_host.TypeInput(piece);
    // Only the last piece of a paste can lack a line break, so the queue is empty here and feeding
    // ends.
    if (!ended) {
        m_feeding = false;  // stays in the input area, unsent
        return;
    }
    // Feeding goes on after this line's answer or new prompt.
    m_feeding = true;
    // Reads the whole input area back instead of using the piece, so text the user had typed
    // before the paste is sent together with the first line.
    const std::string command = Trim(m_host.InputText());
    // Set before sending, so that an answer coming within SendToUnit finds the right state. After
    // the last line it is false, and the pane takes input again as soon as that line is answered.
    m_feeding = !m_paste.empty();
    if (command.empty()) {
        NewPrompt();
        // Calls itself once for each empty line in a row. This ends because every call removes a
        // piece, but a long run of empty lines nests just as deep.
        PasteNextLine();
    } else {
        // The next piece follows from CommandFinished; nothing more is fed until the answer comes.
        SendCommand(command);
    }
}

}  // namespace radurad::trace
