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

    // The work items (document worker).
    void PromptCustomizationWorker();
    void ImportPromptWorker(const std::shared_ptr<PromptImportRequest>& request);
    void DeletePromptWorker(const std::shared_ptr<PromptDeleteRequest>& request);
    void PromptSwitchWorker();
    // The wave data of an open file in data packets; 0 or the core's result.
    long SendImportData(std::FILE* file, uint32_t length);
    long CancelImport();

private:
    CRaduradDoc& m_doc;
};

}  // namespace radurad
