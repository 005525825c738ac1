/*
 * Starts backup and restore runs for a document and holds the small settings and text helpers
 * around them. Each start makes a shared BackupRun, hands the work to the document with PostWork
 * and returns the object to the caller. Inside the work an engine reports through run->state, its
 * result is stored in the run, and SetFinished comes last. Both kinds of run write to the same
 * history store.
 */
#include "console/backup/backup_operations.h"

#include "console/document/raduraddoc.h"
#include "console/document/paths.h"
#include "console/common/registry_profile.h"
#include "core/transport/transportengine.h"
#include "console/common/frame_messages.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "core/engines/utility.h"
#include "core/foundation/ostrell.h"

#include <cctype>
#include <cstdio>
#include <memory>

namespace radurad {

namespace {

constexpr const char* kBackupSection = "Settings\\Backup";

// Accepts plain digits only, nine at most, so the largest value, 999999999, fits 32 bits and stoul
// cannot throw. Texts such as "-5" or "1s" give the default, while "0" is taken as it is and, for
// ReadyDelay, leaves the pause out.
uint32_t SettingMs(const char* name, uint32_t def) {
    const std::string v = AppProfile().GetProfileString(kBackupSection, name, "");
    if (v.empty() || v.size() > 9 || v.find_first_not_of("0123456789") != std::string::npos) return def;
    return static_cast<uint32_t>(std::stoul(v));
}

// Gives an empty pointer when there is no core. UtilityEngineLines then answers that the lines
// could not be taken off-line, so a backup ends before it asks for an item.
SPtr<CUtilityEngine> UtilityOf(CRaduradDoc& doc) {
    const auto& core = doc.Services().core;
    SPtr<ZAZEZIZUDIZuro> object = core ? core() : SPtr<ZAZEZIZUDIZuro>();
    return object ? object->GetUtilityEngine() : SPtr<CUtilityEngine>();
}

}  // namespace

// Made at the first call, so the file path is settled then and does not follow later changes.
CHistoryDatabase& BackupHistoryStore() {
    static CHistoryDatabase store(GetDataFilePath(kHistoryFileName));
    return store;
}

BackupEngineOptions BackupOptionsFromSettings() {
    BackupEngineOptions o;
    o.readyDelayMs = SettingMs("ReadyDelay", 1000);
    return o;
}

RestoreEngineOptions RestoreOptionsFromSettings() {
    RestoreEngineOptions o;
    o.endPauseMs = SettingMs("RestoreEndPause", 10000);
    o.afterLastPacketMs = SettingMs("RestoreLastPacketPause", 1000);
    return o;
}

std::shared_ptr<BackupRun> StartBackupRun(CRaduradDoc& doc, BackupRunRequest request) {
    auto run = std::make_shared<BackupRun>();
    // The work holds its own reference to the run, so the state and the result outlive a caller
    // that lets go of the returned pointer early.
    run->started = doc.PostWork([run, request = std::move(request)](CRaduradDoc& d) {
        BackupEngineOptions options = BackupOptionsFromSettings();
        // The engine asks this question in the middle of its run, on the worker thread, so the
        // callback must be fit to be called from there.
        options.confirmOverwrite = request.confirmOverwrite;
        d.SetOperationState(opstate::kFullProgress);
        // A history that cannot take the run's records is said once a run,
        // with the file and the reason: every further item fails alike.
        auto historyFailed = std::make_shared<bool>(false);
        BackupEngine engine(
            d.Transport(), run->state,
            [&d, historyFailed](const BackupHistoryRecord& r) {
                std::string failure;
                if (BackupHistoryStore().AppendRecord(r, &failure)) return true;
                if (!*historyFailed) {
                    *historyFailed = true;
                    d.ShowWorkerMessage(text::FormatTranslatedText("IDMsgHistoryAppendFailedWhy", {failure}),
                                        mb::kOk | mb::kIconWarning);
                }
                return false;
            },
            options);
        UtilityEngineLines lines(UtilityOf(d));
        run->backup = engine.Run(request.selection, request.description, lines, request.scheduled, request.lastStatus);
        // The link may have been lost during the run, so the state is derived from the connection
        // as it is now.
        d.SetOperationState(d.IsConnected() ? opstate::kIdle : opstate::kNotConnected);
        BackupHistoryStore().Trim();
        // Must stay last: whoever waits for the finish can then read run->backup complete.
        run->state.SetFinished(run->backup.succeeded);
    });
    // Work that was not accepted will never finish the run itself, so it is closed here and nobody
    // waits on it for good.
    if (!run->started) run->state.SetFinished(false);
    return run;
}

// Has the same frame as StartBackupRun, but the history sink is set on the engine after
// construction, and each record that cannot be stored brings its own message.
std::shared_ptr<BackupRun> StartRestoreRun(CRaduradDoc& doc, const std::string& path, int32_t node,
                                           RestoreEngine::PasswordPrompt password) {
    auto run = std::make_shared<BackupRun>();
    // The run's name as a manual backup's, from the moment it was asked for.
    const std::string description = ManualRunDescription(std::time(nullptr));
    run->started = doc.PostWork([run, path, node, description, password = std::move(password)](CRaduradDoc& d) {
        d.SetOperationState(opstate::kFullProgress);
        RestoreEngine engine(d.Transport(), run->state, password, RestoreOptionsFromSettings());
        // The restore's record goes into the backups' history; a history that
        // refuses it is said, with the file and the reason.
        engine.SetHistory(
            [&d](const BackupHistoryRecord& r) {
                std::string failure;
                if (BackupHistoryStore().AppendRecord(r, &failure)) return true;
                d.ShowWorkerMessage(text::FormatTranslatedText("IDMsgHistoryAppendFailedWhy", {failure}),
                                    mb::kOk | mb::kIconWarning);
                return false;
            },
            description);
        UtilityEngineLines lines(UtilityOf(d));
        run->restore = engine.Run(path, node, lines);
        d.SetOperationState(d.IsConnected() ? opstate::kIdle : opstate::kNotConnected);
        BackupHistoryStore().Trim();
        // Any status other than kSucceeded closes the run as not succeeded.
        run->state.SetFinished(run->restore.status == RestoreOutcome::kSucceeded);
    });
    if (!run->started) run->state.SetFinished(false);
    return run;
}

// "12, 7;;300" gives 12, 7 and 300, since repeated separators are skipped. "1-5" gives nullopt for
// the dash. An empty text gives an empty list, which is not the same as nullopt. Order and
// duplicates are kept, and values are not checked against any mailbox range.
std::optional<std::vector<uint32_t>> ParseMailboxList(const std::string& text) {
    std::vector<uint32_t> out;
    std::string number;
    auto flush = [&]() -> bool {
        if (number.empty()) return true;
        // Eight digits make 99999999 at most, which fits 32 bits. The count is checked before the
        // push, so the list never grows past kMaxBackupMailboxes.
        if (number.size() > 8 || out.size() >= kMaxBackupMailboxes) return false;
        out.push_back(static_cast<uint32_t>(std::stoul(number)));
        number.clear();
        return true;
    };
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            number += c;
        } else if (c == ',' || c == ' ' || c == ';' || c == '\t' || c == '\n') {
            if (!flush()) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    // The last number has no separator after it and would be lost without this call.
    if (!flush()) return std::nullopt;
    return out;
}

// A run confirmed on 31 January 2024 at 09:04:07 local time gets the translated text followed by
// 20240131090407. tm counts years from 1900 and months from 0, hence the two additions.
std::string ManualRunDescription(std::time_t confirmed) {
    std::tm tm{};
    localtime_r(&confirmed, &tm);
    char digits[32];
    std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text::GetTranslatedText("IDMessageManuallyBackupDlg_01") + digits;
}

std::string LastBackupFolder() {
    return AppProfile().GetProfileString(kBackupSection, "BackupFolder", "");
}

void SetLastBackupFolder(const std::string& folder) {
    AppProfile().WriteProfileString(kBackupSection, "BackupFolder", folder.c_str());
}

// Uses the section SettingsBackup, not kBackupSection, and the key RestoreFolder. The setter below
// must name the same pair, or the stored path is no longer found.
std::string LastHistoryExportPath() {
    return AppProfile().GetProfileString("SettingsBackup", "RestoreFolder", "");
}

void SetLastHistoryExportPath(const std::string& path) {
    AppProfile().WriteProfileString("SettingsBackup", "RestoreFolder", path.c_str());
}

}  // namespace radurad
