// The document's prompt operations: fetching the unit's prompt customisation,
// importing a wave file as a prompt, deleting prompts, switching prompt
// functions on or off, and routing the unit's play and record notifications
// to the open play and record dialogs.
#pragma once

#include "console/document/unit_state.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace radurad {

class CRaduradDoc;

// The temporary file that receives the unit's prompt customisation data.
std::string PromptCustomizationFilePath();

class CPromptOperations {
public:
    explicit CPromptOperations(CRaduradDoc& doc) : m_doc(doc) {}

    bool OpenPromptCustomization();
    // request.waveDataSize is set on success.
    bool ImportPrompt(PromptImportRequest& request);
    // Asks, deletes under the full progress window and reports; the
    // request's last deleted index is set.
    void DeletePrompt(PromptDeleteRequest& request);
    // Inside another work item, under its full progress window.
    bool DeletePromptList(uint32_t kind, const std::vector<int32_t>& numbers);
    // Applies the document's prompt switch requests; a failure is reported.
    void ApplyPromptSwitches();
    void OnPlayRecordNotification(int32_t code);
    // Message 1032: the record dialog, then the play dialog, hear that the
    // unit ended the call.
    void NotifyCallEnded();

    // Stops a running play or record under the information-only window;
    // true when the window ended as finished.
    bool StopPlayRecord();
    void StopPlayRecordWorker();
    // Appends the extension of every mailbox that has one, then the
    // operator-1 day-service extension (also when empty).
    void ListExtensions(std::vector<CallableExtension>& list);
    // Inside a group write: deletes the prompts of a kind for the numbers;
    // each number deleted leaves the list, so a retry does not delete it
    // again. False at the first prompt the unit does not delete.
    bool DeleteGroupPrompts(int kind, std::vector<int32_t>& numbers);

    // The work items (document worker).
    void PromptCustomizationWorker();
    void ImportPromptWorker(const std::shared_ptr<PromptImportRequest>& request);
    void DeletePromptWorker(const std::shared_ptr<PromptDeleteRequest>& request);
    void PromptSwitchWorker();
    // The wave data of an open file in data packets; 0, kCancelled when the
    // user cancelled and the unit confirmed it, or the core's result.
    long SendImportData(std::FILE* file, uint32_t length);
    long CancelImport();

private:
    CRaduradDoc& m_doc;
};

}  // namespace radurad
