// The report base's renderer side: opening a kind's template in the report
// renderer, translating its labels through the kind's label table and the
// two label hook lists, applying the queued template parameters, and
// handing the report to the preview.
//
// Renderer failures (reng::EngineError) leave these operations as
// radurad::Exception of the component kind carrying the renderer's
// description, so that every caller shows them like any other error.
#pragma once

#include "console/reports/report_kinds.h"
#include "console/document/error_object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace reng {
class Application;
class IReportEvents;
class Report;
class ReportObject;
}  // namespace reng

namespace reports {

// One entry of a kind's label table (the table ends with an all-zero
// entry). Two shapes:
// - section marker: text and section are kLabelMarker followed by an area
//   reference (text) and a section reference (section); a reference that
//   reads as a non-zero decimal number is a 1-based index, else a name; key
//   names a sub-report (null: the main report);
// - label: text is the label's text in the template, section and key the
//   translated text, hookCode 0 (none) or the code the label hooks act on,
//   hookArgument its argument.
struct ReportLabelEntry {
    const char* text;
    const char* section;
    const char* key;
    int32_t hookCode;
    const char* hookArgument;
};
inline constexpr char kLabelMarker[] = "\x07\x08 ";
bool IsLabelMarker(const char* word);

// ---------------------------------------------------------------- label hooks

// A label text hook rewrites a label (or returns nothing to leave it to the
// next hook); an object format hook changes the template object and returns
// true when no later hook is to be asked.
using LabelTextHook =
    std::function<std::optional<std::string>(const std::string& text, int32_t code, const std::string& argument)>;
using ObjectFormatHook = std::function<bool(reng::ReportObject& object, int32_t code, const std::string& argument)>;
using LabelHookId = uint64_t;

// Appends a hook at the end of its list; the id removes it again.
LabelHookId AppendLabelTextHook(LabelTextHook hook);
LabelHookId AppendObjectFormatHook(ObjectFormatHook hook);
void RemoveLabelTextHook(LabelHookId id);
void RemoveObjectFormatHook(LabelHookId id);
bool HasLabelTextHooks();
bool HasObjectFormatHooks();
// Asks the label text hooks in list order until one gives a text.
std::optional<std::string> AskLabelTextHooks(const std::string& text, int32_t code, const std::string& argument);
// Calls the object format hooks in list order until one returns true.
bool CallObjectFormatHooks(reng::ReportObject& object, int32_t code, const std::string& argument);

// A hook registered for as long as the object lives.
class ScopedLabelHook {
public:
    explicit ScopedLabelHook(LabelTextHook hook) : m_id(AppendLabelTextHook(std::move(hook))), m_text(true) {}
    explicit ScopedLabelHook(ObjectFormatHook hook) : m_id(AppendObjectFormatHook(std::move(hook))), m_text(false) {}
    ~ScopedLabelHook() { m_text ? RemoveLabelTextHook(m_id) : RemoveObjectFormatHook(m_id); }
    ScopedLabelHook(const ScopedLabelHook&) = delete;
    ScopedLabelHook& operator=(const ScopedLabelHook&) = delete;

private:
    LabelHookId m_id;
    bool m_text;
};

// ---------------------------------------------------------------- base texts

// Keeps the base's error texts and prepares its errors (called once at
// start-up; before that the errors carry the texts of the moment).
void InitReportBaseTexts();
// The prepared errors: any renderer refusal, no renderer, no memory.
radurad::Exception AnonymousReportError();
radurad::Exception NoEngineError();
radurad::Exception NoMemoryReportError();

// The full path of a template: the "Reports" folder beside the program,
// then the file. Throws radurad::Exception with the template-name text when
// the path is longer than 260 characters.
std::string BuildTemplatePath(const std::string& templateFile);
inline constexpr size_t kMaxTemplatePath = 260;

// ---------------------------------------------------------------- program hooks

// Runs a call on the renderer's thread (the user-interface thread) and waits
// for it; an exception of the call comes back to the caller. Without a
// runner the call runs at once.
using EngineThreadRunner = std::function<void(const std::function<void()>& call)>;
void SetEngineThreadRunner(EngineThreadRunner runner);
void RunOnEngineThread(const std::function<void()>& call);

// The preview: runs the report's opened template modally. Without one,
// Show gives false.
using ReportShowRunner = std::function<void(CReport& report)>;
void SetReportShowRunner(ReportShowRunner runner);

// The event sink connected to every opened template (it applies the queued
// parameters before the first page is made). Without one none is connected.
using ReportEventSinkFactory = std::function<std::shared_ptr<reng::IReportEvents>(CReport& report)>;
void SetReportEventSinkFactory(ReportEventSinkFactory factory);

// ---------------------------------------------------------------- the base part

// What a report holds of the renderer: the application, the opened
// template and its event connection; released in that reverse order.
class CReportEngineLink {
public:
    ~CReportEngineLink();
    std::shared_ptr<reng::Application> application;
    std::shared_ptr<reng::Report> report;
    int eventCookie = 0;
};

// The base part of CReport::OpenInEngine: the renderer's application, the
// template at BuildTemplatePath, the event sink, the "P_EDate" parameter
// and the translated labels. Replaces what the report held before.
bool OpenReportInEngine(CReport& report, const std::string& templateFile, std::shared_ptr<CReportEngineLink>& link);
// The base part of CReport::Show.
bool ShowInViewer(CReport& report);

// The label translation of an opened template (also used on templates
// opened elsewhere, e.g. by tests).
void TranslateTemplateLabels(reng::Report& report, const ReportLabelEntry* table, uint32_t count);
// A translated label for a template label of several lines ("Message
// Device\rNotification", or "\rConnect Time" below an empty line): a
// translation of one line is broken at its blanks into as many lines, as
// evenly as its words allow, below the template's leading empty lines. A
// one-line template label, or a translation with lines of its own, is kept.
std::string WrapLikeTemplate(const std::string& templateText, const std::string& translated);
// Sets queued parameters' values in an opened template; a parameter the
// template does not have is passed over, a value it refuses is an error.
void ApplyTemplateParameters(reng::Report& report, const std::vector<QueuedParameter>& parameters);

// Runs a renderer operation; its refusal becomes radurad::Exception of the
// component kind with the renderer's description.
void WithEngineErrors(const std::function<void()>& call);

}  // namespace reports
