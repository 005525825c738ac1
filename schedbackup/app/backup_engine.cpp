#include "schedbackup/app/backup_engine.h"

#include "schedbackup/app/core_object.h"

#include "console/document/paths.h"
#include "core/transport/transportengine.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <cstdio>
#include <filesystem>

namespace tressavel {

namespace {

class BackupEngine : public IBackupEngine {
public:
    BackupEngine(Quenbrook& program, ScheduleLoopOptions options)
        : m_program(program),
          m_startedAtLogon(options.startedAtLogon),
          m_folder(options.run.folder),
          m_loop(GetCore(), std::move(options), hooks()) {}

    void WriteStartStatus() override {
        // The per-user folders (the data root, both models, the language
        // folders) and the program's own.
        radurad::CreateUserFoldersFor(radurad::GetShippedFilesFolder());
        CreateProgramFolders(m_folder);
        // A request to end left from an earlier session is not this one's.
        platform::removeFile(NoActiveSchedulesPath());
        m_loop.AnnounceStart();
    }
    std::string StatusLockRefusal() override {
        const std::string& problem = m_loop.StatusLockProblem();
        if (problem.empty()) return {};
        return m_program.Text(kTressavelSection, kStatusLockUnusableKey) + "\n" + problem;
    }
    void ResetStatus() override { m_loop.ResetStatus(); }

    void ScheduleThread(platform::Event& stop) override {
        if (stop.isSet()) return;
        if (m_loop.Run() == ScheduleLoop::Outcome::kEndProgram && !stop.isSet()) m_program.EndFromScheduleThread();
    }

    void ListenForDisconnectThread(platform::Event& stop) override {
        while (!stop.wait(100))
            if (m_loop.ListenForAbort()) m_program.OnCancelBackup();
    }

    void BackupWorkerThread(platform::Event& stop) override {
        // The loop's worker runs the connection and the jobs; it ends here.
        stop.wait(platform::kInfinite);
        m_loop.Worker().Stop();
    }

    bool AwaitingItemReply() const override { return const_cast<ScheduleLoop&>(m_loop).Backup().AwaitingItemReply(); }
    void WriteExitHistoryEntry() override { m_loop.Backup().RecordExitOfCurrentItem(); }

    void Disconnect() override {
        if (SPtr<ZAZEZIZUDIZuro> core = GetCore())
            if (SPtr<CTransportEngine> transport = core->GetTransportEngine()) transport->Disconnect(1);
    }

    void CancelBackup() override { m_loop.CancelBackup(); }
    void StopSchedules() override { m_loop.RequestStop(); }
    void OnExitRequested() override { m_loop.SetExitRequested(); }
    void SetExitPending(std::function<void()> complete) override {
        m_loop.Backup().SetExitPending(std::move(complete));
    }

private:
    ScheduleLoopHooks hooks() {
        ScheduleLoopHooks h;
        h.queueResult = [this](int result) {
            m_program.CurrentModel() = m_loop.CurrentModel();
            m_program.Results().Push(result);
        };
        h.runStarted = [this](const std::string& name) {
            m_program.CurrentModel() = m_loop.CurrentModel();
            // The cancel command comes last, once the run shows: a cancel
            // chosen the moment it is offered is never reset away.
            m_program.CancelEvent().reset();
            ITrayIcon& tray = m_program.Tray();
            tray.SetTooltipText(RunningTip(name, m_program.Text(kTipRunningKey)));
            tray.Animate(250, -1);
            tray.SetBackupRunning(true);
        };
        h.runEnded = [this]() {
            ITrayIcon& tray = m_program.Tray();
            tray.SetBackupRunning(false);
            tray.StopAnimation();
            tray.SetTooltipText(m_program.Text(kTipAfterRunKey));
        };
        h.message = [this](const std::string& text) { m_program.ShowMessage(text); };
        h.noActiveSchedules = [] { return platform::fileExists(NoActiveSchedulesPath()); };
        h.unreadableScheduleFiles = [this](const std::vector<std::string>& paths) {
            if (paths.empty()) {
                m_program.Tray().SetTooltipText(kProgramName);
                return;
            }
            std::string list;
            for (const std::string& p : paths) list += "\n" + p;
            const std::string text = m_program.Text(kTressavelSection, kUnreadableScheduleFileKey) + list;
            std::fprintf(stderr, "tressavel: %s\n", text.c_str());
            m_program.Tray().SetTooltipText(m_program.Text(kTressavelSection, kTipUnreadableScheduleFileKey));
            m_program.ShowMessage(text);
        };
        h.noScheduleFile = [this](const std::vector<std::string>& paths) {
            // What it looked for, where, and that it ends: beside the icon,
            // on standard error, and in a window where there is no
            // notification area to show the notice.
            const std::string text = NoScheduleFileText(m_program, paths);
            std::fprintf(stderr, "tressavel: %s\n", text.c_str());
            // At logon nobody asked for it: no notice that would come back
            // at every logon.
            if (m_startedAtLogon) return;
            m_program.Tray().ShowNotice(text);
            // The program's end (a logout, a signal) closes the window.
            if (!m_program.TrayShown()) m_program.ShowMessage(text);
        };
        return h;
    }

    Quenbrook& m_program;
    const bool m_startedAtLogon;
    DataFolder m_folder;
    ScheduleLoop m_loop;
};

}  // namespace

std::string NoScheduleFileText(Quenbrook& program, const std::vector<std::string>& paths) {
    std::string text = program.Text(kTressavelSection, kNoScheduleFileNoticeKey);
    text += "\n" + program.Text(kTressavelSection, kNoScheduleFileLookedForKey);
    for (const std::string& p : paths) text += "\n" + std::filesystem::path(p).lexically_normal().string();
    return text;
}

std::string NoActiveSchedulesPath() {
    return platform::joinPath(platform::runtimeDir(), "NoActiveSchedules");
}

Quenbrook::EngineFactory MakeBackupEngine(ScheduleLoopOptions options) {
    return [options](Quenbrook& program) -> std::unique_ptr<IBackupEngine> {
        return std::make_unique<BackupEngine>(program, options);
    };
}

Quenbrook::EngineFactory MakeBackupEngine(bool startedAtLogon) {
    ScheduleLoopOptions options;
    options.run.folder = DataFolder();
    options.startedAtLogon = startedAtLogon;
    return MakeBackupEngine(options);
}

}  // namespace tressavel
