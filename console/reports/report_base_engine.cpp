/*
 * Opens a report template in the report engine, prepares it and passes it to the viewer.
 * OpenReportInEngine connects the event sink, discards saved data, sets the date parameters and
 * has the labels translated from the report's table; ShowInViewer later applies the queued
 * parameters and calls the registered show runner. The program plugs in its thread runner, show
 * runner and sink factory through setters, which share one locked BaseTexts object with the cached
 * error texts. Two separate hook lists let other modules change label texts and format label
 * objects. Engine failures are turned into radurad::Exception on the way out.
 */
#include "console/reports/report_base_engine.h"

#include "console/document/paths.h"
#include "console/text/text_lookup.h"
#include "outside/reportengine/report_engine.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <list>
#include <mutex>
#include <new>

namespace reports {

namespace {

constexpr char kErrors[] = "REPORTS.Errors";

// ---------------------------------------------------------------- hook lists

template <class Hook>
class HookList {
public:
    // Ids count up from 1 within one list. The text and the format list count separately, so both
    // can hand out the same number, and an id has to go back to the Remove function of the list it
    // came from.
    LabelHookId Append(Hook hook) {
        std::lock_guard lock(m_lock);
        m_hooks.push_back({++m_lastId, std::move(hook)});
        return m_lastId;
    }
    void Remove(LabelHookId id) {
        std::lock_guard lock(m_lock);
        m_hooks.remove_if([id](const Entry& e) { return e.id == id; });
    }
    bool Empty() const {
        std::lock_guard lock(m_lock);
        return m_hooks.empty();
    }
    // A copy, so that a hook may register or remove hooks while it runs.
    std::vector<Hook> Snapshot() const {
        // The lock covers the copying alone; the hooks are called after it is released, since a
        // hook that registers another would otherwise wait for a mutex its own thread holds. A
        // change made during a pass takes effect with the next snapshot.
        std::lock_guard lock(m_lock);
        std::vector<Hook> out;
        for (const Entry& e : m_hooks) out.push_back(e.hook);
        return out;
    }

private:
    struct Entry {
        LabelHookId id;
        Hook hook;
    };
    mutable std::mutex m_lock;
    std::list<Entry> m_hooks;
    LabelHookId m_lastId = 0;
};

// The lists live to the end of the process: hooks held by other modules'
// statics unlink themselves during the exit, in any order.
HookList<LabelTextHook>& TextHooks() {
    static auto* list = new HookList<LabelTextHook>;
    return *list;
}

HookList<ObjectFormatHook>& FormatHooks() {
    static auto* list = new HookList<ObjectFormatHook>;
    return *list;
}

// ---------------------------------------------------------------- texts and hooks of the program

struct BaseTexts {
    // Guards the other members. Users copy what they need under it and call runners, factories and
    // text lookups after releasing it.
    std::mutex lock;
    bool initialised = false;
    std::string anonymous;
    std::string noEngine;
    std::string noMemory;
    std::string templateName;
    EngineThreadRunner engineThread;
    ReportShowRunner show;
    ReportEventSinkFactory sinkFactory;
};

BaseTexts& Base() {
    static BaseTexts base;
    return base;
}

// Returns the cached text once InitReportBaseTexts has run; before that it looks the key up
// directly, so an early error still gets a text. The member and the key passed in have to name the
// same text.
std::string BaseText(std::string BaseTexts::*member, const char* key) {
    BaseTexts& b = Base();
    {
        std::lock_guard lock(b.lock);
        if (b.initialised) return b.*member;
    }
    return text::GetSectionText(kErrors, key);
}

// ---------------------------------------------------------------- label translation

const char* Word(const char* w) {
    return w ? w : "";
}

bool StartsWithBell(const char* w) {
    return w && w[0] == '\x07';
}

// The reference after a marker: a non-zero decimal number is an index.
struct Reference {
    int index = 0;
    std::string name;
};

// Skips the three leading bytes of the marker, so the string must have at least that many. With
// "2" after them the index is 2; with "PH" strtol yields 0, the index stays 0 and the name is
// used. A plain "0" therefore counts as a name too.
Reference ReadReference(const char* marker) {
    Reference r;
    r.name = std::string(marker + 3);
    const long n = std::strtol(r.name.c_str(), nullptr, 10);
    if (n != 0) r.index = static_cast<int16_t>(n);
    return r;
}

reng::Area& AreaOf(reng::Report& report, const Reference& r) {
    return r.index ? report.GetArea(r.index) : report.GetArea(r.name);
}

reng::Section& SectionOf(reng::Area& area, const Reference& r) {
    return r.index ? area.GetSection(r.index) : area.GetSection(r.name);
}

// A value that is neither bool nor int32_t has to be a string; std::get throws
// std::bad_variant_access for anything else, which WithEngineErrors does not translate.
reng::Value EngineValue(const ParameterValue& v) {
    if (const bool* b = std::get_if<bool>(&v)) return reng::Value(*b);
    if (const int32_t* i = std::get_if<int32_t>(&v)) return reng::Value(static_cast<int>(*i));
    return reng::Value(std::get<std::string>(v));
}

}  // namespace

// The second byte is read only when the first one matches, so null and the empty string are both
// accepted and give false.
bool IsLabelMarker(const char* word) {
    return word && word[0] == '\x07' && word[1] == '\x08';
}

// ---------------------------------------------------------------- hook lists

LabelHookId AppendLabelTextHook(LabelTextHook hook) {
    return TextHooks().Append(std::move(hook));
}

LabelHookId AppendObjectFormatHook(ObjectFormatHook hook) {
    return FormatHooks().Append(std::move(hook));
}

void RemoveLabelTextHook(LabelHookId id) {
    TextHooks().Remove(id);
}

void RemoveObjectFormatHook(LabelHookId id) {
    FormatHooks().Remove(id);
}

bool HasLabelTextHooks() {
    return !TextHooks().Empty();
}

bool HasObjectFormatHooks() {
    return !FormatHooks().Empty();
}

// Hooks are asked in the order of registration and the first one that answers wins; later ones are
// not called. An empty string is an answer as well; only nullopt passes the question on.
std::optional<std::string> AskLabelTextHooks(const std::string& text, int32_t code, const std::string& argument) {
    for (const LabelTextHook& hook : TextHooks().Snapshot()) {
        if (std::optional<std::string> out = hook(text, code, argument)) return out;
    }
    return std::nullopt;
}

// Stops at the first hook that returns true, so a hook that wants later ones to run too has to
// return false.
bool CallObjectFormatHooks(reng::ReportObject& object, int32_t code, const std::string& argument) {
    for (const ObjectFormatHook& hook : FormatHooks().Snapshot()) {
        if (hook(object, code, argument)) return true;
    }
    return false;
}

// ---------------------------------------------------------------- base texts

void InitReportBaseTexts() {
    BaseTexts& b = Base();
    // The texts are fetched before the lock is taken, so no lookup runs while the mutex is held.
    // Calling this again replaces the cached texts with those the lookup gives then.
    std::string anonymous = text::GetSectionText(kErrors, "IDErrorAnonymous");
    std::string noEngine = text::GetSectionText(kErrors, "IDErrorNoCrystal");
    std::string noMemory = text::GetSectionText(kErrors, "IDErrorNoMem");
    std::string templateName = text::GetSectionText(kErrors, "IDErrorRptName");
    std::lock_guard lock(b.lock);
    b.anonymous = std::move(anonymous);
    b.noEngine = std::move(noEngine);
    b.noMemory = std::move(noMemory);
    b.templateName = std::move(templateName);
    b.initialised = true;
}

radurad::Exception AnonymousReportError() {
    return radurad::Exception(BaseText(&BaseTexts::anonymous, "IDErrorAnonymous"), radurad::Exception::kPlain);
}

radurad::Exception NoEngineError() {
    return radurad::Exception(BaseText(&BaseTexts::noEngine, "IDErrorNoCrystal"), radurad::Exception::kPlain);
}

radurad::Exception NoMemoryReportError() {
    return radurad::Exception(BaseText(&BaseTexts::noMemory, "IDErrorNoMem"), radurad::Exception::kPlain);
}

std::string BuildTemplatePath(const std::string& templateFile) {
    const std::string path = radurad::JoinPath(radurad::GetProgramFilePath("Reports"), templateFile);
    // A path of exactly kMaxTemplatePath bytes is still accepted. The limit applies to the joined
    // path, so the program folder's length counts too.
    if (path.size() > kMaxTemplatePath) {
        throw radurad::Exception(BaseText(&BaseTexts::templateName, "IDErrorRptName"), radurad::Exception::kPlain);
    }
    return path;
}

// ---------------------------------------------------------------- program hooks

void SetEngineThreadRunner(EngineThreadRunner runner) {
    std::lock_guard lock(Base().lock);
    Base().engineThread = std::move(runner);
}

void RunOnEngineThread(const std::function<void()>& call) {
    EngineThreadRunner runner;
    {
        std::lock_guard lock(Base().lock);
        // The runner is copied out so that it runs unlocked: a call that opens a report takes the
        // same mutex in OpenReportInEngine and would block on it.
        runner = Base().engineThread;
    }
    if (!runner) {
        call();
        return;
    }
    std::exception_ptr failure;
    // The exception is caught on the thread that runs the call and thrown again on the caller's.
    // The lambda refers to locals of this function, so a runner must not return while the call can
    // still run.
    runner([&] {
        try {
            call();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure) std::rethrow_exception(failure);
}

void SetReportShowRunner(ReportShowRunner runner) {
    std::lock_guard lock(Base().lock);
    Base().show = std::move(runner);
}

void SetReportEventSinkFactory(ReportEventSinkFactory factory) {
    std::lock_guard lock(Base().lock);
    Base().sinkFactory = std::move(factory);
}

// Wraps engine work so that callers see the program's exception type: an engine error keeps its
// text and is marked kCom, and exhausted memory becomes the no-memory report error. Other
// exceptions pass through unchanged.
void WithEngineErrors(const std::function<void()>& call) {
    try {
        call();
    } catch (const reng::EngineError& e) {
        throw radurad::Exception(e.what(), radurad::Exception::kCom);
    } catch (const std::bad_alloc&) {
        throw NoMemoryReportError();
    }
}

// ---------------------------------------------------------------- the base part

CReportEngineLink::~CReportEngineLink() {
    try {
        // A zero cookie means that no event sink was connected, so there is nothing to disconnect.
        // An engine error must not leave the destructor, as that would end the program.
        if (report && eventCookie) report->Unadvise(eventCookie);
    } catch (const reng::EngineError&) {
        // The connection goes with the report anyway.
    }
    // The report is released before the application that opened it, whatever the order of the
    // members in the class.
    report.reset();
    application.reset();
}

bool OpenReportInEngine(CReport& owner, const std::string& templateFile, std::shared_ptr<CReportEngineLink>& link) {
    // The caller's old link is dropped first and the new one is stored only after opening,
    // connecting the sink and discarding saved data have succeeded; a failure in those steps
    // leaves link null.
    link.reset();
    const std::string path = BuildTemplatePath(templateFile);
    auto opened = std::make_shared<CReportEngineLink>();
    try {
        opened->application = std::make_shared<reng::Application>();
    } catch (...) {
        // Failing to create the application is reported as a missing engine, whatever was thrown,
        // while a template that cannot be opened gets the anonymous report error.
        throw NoEngineError();
    }
    try {
        opened->report = opened->application->OpenReport(path);
    } catch (const reng::EngineError&) {
        throw AnonymousReportError();
    }
    if (!opened->report) throw AnonymousReportError();
    ReportEventSinkFactory factory;
    {
        std::lock_guard lock(Base().lock);
        factory = Base().sinkFactory;
    }
    WithEngineErrors([&] {
        if (factory) {
            // A factory may return null for a report that needs no events; Advise is then skipped
            // and no cookie is stored.
            if (std::shared_ptr<reng::IReportEvents> sink = factory(owner)) {
                opened->eventCookie = opened->report->Advise(std::move(sink));
            }
        }
    });
    // Data saved with the template is never shown: the report reads the
    // kind's data afresh.
    try {
        opened->report->DiscardSavedData();
    } catch (const reng::EngineError&) {
        throw AnonymousReportError();
    }
    link = opened;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    owner.SetParameter("P_EDate", CReportDate(local, true).GetText());
    // Every kind writes its dates (the page footer's among them) in the one
    // form the unit's administration gives, not the template's default. Only
    // the forms the template has are queued: the event sink stops at a name
    // the report lacks.
    for (const auto& [name, value] : ReportDateFormatValues())
        if (opened->report->GetParameterFields().Find(name)) owner.SetParameter(name, value);
    // TranslateLabels reaches the report through the owner's engine link and does nothing while
    // that is null.
    owner.TranslateLabels();
    return true;
}

bool ShowInViewer(CReport& report) {
    ReportShowRunner runner;
    {
        std::lock_guard lock(Base().lock);
        runner = Base().show;
    }
    // Returns false without showing anything when no runner is registered or no report is open;
    // the caller has to handle that.
    if (!runner || !report.EngineReport()) return false;
    // The queued values have to be in the template before the viewer gets it. If setting one
    // fails, the exception leaves here and no viewer appears.
    report.ApplyParameters();
    runner(report);
    return true;
}

// Spreads a one-line translation over as many lines as the template's text has. It is returned
// unchanged when the template has one line or the translation already contains breaks. For
// "Unit\r\nName" and "Name der Einheit" two lines are wanted: breaking after "Name" gives a
// longest line of 11, breaking after "der" gives 8, so the result is "Name der\rEinheit".
std::string WrapLikeTemplate(const std::string& templateText, const std::string& translated) {
    if (templateText.find_first_of("\r\n") == std::string::npos ||
        translated.find_first_of("\r\n") != std::string::npos)
        return translated;
    // The template's lines ("\r\n", "\r" or "\n" between them).
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < templateText.size(); ++i) {
        const char c = templateText[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < templateText.size() && templateText[i + 1] == '\n') ++i;
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    // Leading lines that are empty or hold only spaces place the text lower in its box, so they
    // are kept as breaks and not filled with words. "\r\nTotal" has one such line, which leaves
    // one wanted line and puts a single "\r" before the translation.
    size_t empty = 0;
    while (empty < lines.size() && lines[empty].find_first_not_of(' ') == std::string::npos) ++empty;
    const size_t wanted = lines.size() - empty;
    std::vector<std::string> words;
    for (size_t at = 0; at < translated.size();) {
        const size_t start = translated.find_first_not_of(' ', at);
        if (start == std::string::npos) break;
        const size_t end = std::min(translated.find(' ', start), translated.size());
        words.push_back(translated.substr(start, end - start));
        at = end;
    }
    const std::string lead(empty, '\r');
    // With one line wanted or a single word there is nothing to divide. This also covers a
    // template text of blank lines alone, where wanted is 0, and a translation without words.
    if (wanted <= 1 || words.size() <= 1) return lead + translated;
    // The break into at most `wanted` lines whose longest line is shortest:
    // best[i][k] is that longest length for the first i words in k lines.
    const size_t n = words.size(), most = std::min(wanted, n);
    auto span = [&](size_t from, size_t to) {  // the length of words [from, to) on one line
        // One space between neighbouring words: "der" and "Einheit" give 1 + 3 + 7 = 11. Callers
        // pass from < to, otherwise the subtraction would wrap around. Lengths are counted in
        // bytes.
        size_t length = to - from - 1;
        for (size_t w = from; w < to; ++w) length += words[w].size();
        return length;
    };
    constexpr size_t kNone = static_cast<size_t>(-1);
    std::vector<std::vector<size_t>> best(n + 1, std::vector<size_t>(most + 1, kNone));
    std::vector<std::vector<size_t>> cut(n + 1, std::vector<size_t>(most + 1, 0));
    best[0][0] = 0;
    for (size_t i = 1; i <= n; ++i)
        for (size_t k = 1; k <= most; ++k)
            for (size_t j = k - 1; j < i; ++j) {
                // The first j words cannot fill exactly k - 1 lines, as with j = 1 and no lines
                // before it; without this test kNone would enter the maximum.
                if (best[j][k - 1] == kNone) continue;
                const size_t longest = std::max(best[j][k - 1], span(j, i));
                // The strict comparison keeps the earliest break among equals: "a b c" on two
                // lines becomes "a" and "b c", since both breaks have a longest line of 3.
                if (longest < best[i][k]) {
                    best[i][k] = longest;
                    cut[i][k] = j;
                }
            }
    std::vector<std::string> out(most);
    // Walks back from the last line: cut[i][k] is the first word of line k, and the words before
    // it belong to the lines above. Since most is not larger than n, every line gets at least one
    // word.
    for (size_t i = n, k = most; k > 0; --k) {
        const size_t j = cut[i][k];
        for (size_t w = j; w < i; ++w) out[k - 1] += (w > j ? " " : "") + words[w];
        i = j;
    }
    std::string text = lead;
    for (size_t k = 0; k < most; ++k) text += (k ? "\r" : "") + out[k];
    return text;
}

// The table is a run of groups. A marker row names an area in text, a section in section and
// optionally a sub-report in key; the label rows after it hold the template's text and the section
// and key of its translation. Text objects of that section are compared with these rows.
void TranslateTemplateLabels(reng::Report& main, const ReportLabelEntry* table, uint32_t count) {
    if (!table) return;
    WithEngineErrors([&] {
        // The sub-report last opened stays at hand for the markers that name
        // it again, also after markers of the main report in between.
        reng::Report* subreport = nullptr;
        std::string lastSubreport;
        uint32_t i = 0;
        while (i < count && i + 1 < count) {
            const ReportLabelEntry& marker = table[i];
            // A row that should be a marker but is not ends the whole translation, so a row with
            // null text closes the table early. The loop condition also leaves out a marker in the
            // last row, as no labels follow it.
            if (!marker.text || !IsLabelMarker(marker.text) || !IsLabelMarker(marker.section)) return;
            // The areas of the main report or of the named sub-report (opened
            // again only when another one is named).
            reng::Report* areas = &main;
            if (marker.key && *marker.key) {
                if (!subreport || lastSubreport != marker.key) {
                    subreport = &main.OpenSubreport(marker.key);
                    lastSubreport = marker.key;
                }
                areas = subreport;
            }
            reng::Area& area = AreaOf(*areas, ReadReference(marker.text));
            reng::Section& section = SectionOf(area, ReadReference(marker.section));
            // Objects of a section are numbered from 1, so the count itself is a valid index.
            for (int j = 1; j <= section.ObjectCount(); ++j) {
                reng::ReportObject& object = section.Object(j);
                if (!object.IsTextObject()) continue;
                const std::string current = object.GetText();
                for (uint32_t k = i + 1; k < count; ++k) {
                    const ReportLabelEntry& label = table[k];
                    // The group ends at a null text or at the next marker, so the same template
                    // text can have different translations in different sections.
                    if (!label.text || StartsWithBell(label.text) || StartsWithBell(label.section)) break;
                    // The match is exact, including line breaks and spaces, and the first matching
                    // row is used. A text without a row stays as the template has it.
                    if (current != label.text) continue;
                    std::string translated = text::GetSectionText(Word(label.section), Word(label.key));
                    const std::string argument = Word(label.hookArgument);
                    if (label.hookCode != 0 && HasLabelTextHooks()) {
                        // Text hooks get the translation before it is wrapped, so a replaced text
                        // is fitted to the template's lines too. The format hooks run after
                        // SetText and see the object with its final text. Code 0 keeps a label
                        // away from both.
                        if (std::optional<std::string> hooked = AskLabelTextHooks(translated, label.hookCode, argument))
                            translated = std::move(*hooked);
                    }
                    // A label of two lines in a narrow box keeps its lines.
                    object.SetText(WrapLikeTemplate(current, translated));
                    if (label.hookCode != 0 && HasObjectFormatHooks())
                        CallObjectFormatHooks(object, label.hookCode, argument);
                    break;
                }
            }
            // On to the next marker.
            ++i;
            while (i < count && table[i].text && !StartsWithBell(table[i].text)) ++i;
        }
    });
}

void ApplyTemplateParameters(reng::Report& report, const std::vector<QueuedParameter>& parameters) {
    WithEngineErrors([&] {
        for (const QueuedParameter& p : parameters) {
            // Values are set in queue order; one with a sub-report name goes to that sub-report's
            // own fields, even if the main report has a field of the same name.
            reng::Report& owner = p.subReport.empty() ? report : report.OpenSubreport(p.subReport);
            // A template without the field does not use the value (as the
            // viewer's own parameter setting treats it).
            reng::ParameterField* field = owner.GetParameterFields().Find(p.name);
            if (!field) continue;
            field->SetCurrentValue(EngineValue(p.value));
        }
    });
}

// ---------------------------------------------------------------- CReport's renderer side

void CReport::SetTemplateTexts(const ReportLabelEntry* table, uint32_t count) {
    // Only the pointer is stored, so the table has to stay in place until TranslateLabels has run,
    // which happens while the report is being opened. A null table means that nothing is
    // translated.
    m_templateTexts = table;
    m_templateTextCount = count;
}

reng::Report* CReport::EngineReport() const {
    return m_engine ? m_engine->report.get() : nullptr;
}

std::shared_ptr<reng::Report> CReport::EngineReportRef() const {
    // Shares ownership, so the holder can keep using the report after this object has dropped its
    // link; EngineReport's plain pointer gives no such hold.
    return m_engine ? m_engine->report : nullptr;
}

void CReport::TranslateLabels() {
    if (reng::Report* report = EngineReport()) TranslateTemplateLabels(*report, m_templateTexts, m_templateTextCount);
}

void CReport::ApplyParameters() {
    // Does nothing while no report is open. The queue is not emptied, so a later call sets the
    // same values again.
    if (reng::Report* report = EngineReport()) ApplyTemplateParameters(*report, m_parameters);
}

}  // namespace reports
