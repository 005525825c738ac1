// The console's main window: the menu bar, the main and utility tool bars,
// the selection bar with the navigation bar on the left, the status bar with
// its eight panes and the MDI area that holds the one document window,
// maximised. Its numbered messages go to the window-free CMainFrame.
#pragma once

#include "console/shell/command_table.h"
#include "console/document/raduraddoc.h"
#include "console/shell/commands.h"
#include "console/shell/connect_command.h"
#include "console/shell/recent_files.h"
#include "console/shell/frame_logic.h"
#include "console/shell/help_topics.h"
#include "console/shell/qt/qt_message_target.h"

#include <QMainWindow>
#include <QStyle>

#include <map>
#include <memory>
#include <vector>

class QDockWidget;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolBar;

namespace controls {
class CGfxOutBarCtrl;
class CSelectionBar;
}  // namespace controls

namespace radurad {

class CRaduradDoc;
class MessageBoxService;
class ViewWidget;

// One item of a menu resource: a command, a separator (id 0) or a pop-up
// (children). Texts come from the language file, numbered in walk order.
struct MenuItemDef {
    uint32_t id = 0;
    std::vector<MenuItemDef> children;
};
const std::vector<MenuItemDef>& DocumentMenuDef();       // MENU.IDR_RaduradTYPE
const std::vector<MenuItemDef>& TraceDropDownMenuDef();  // MENU.IDR_MENU4
const std::vector<uint32_t>& MainToolBarDef();           // TOOLBAR.IDR_MAINFRAME, 0 = separator
const std::vector<uint32_t>& UtilityToolBarDef();        // TOOLBAR.IDR_UTILITY
// The style icons of the tool bars' buttons, drawn kToolBarIconSide pixels square.
std::vector<QStyle::StandardPixmap> ToolBarStyleIcons();
inline constexpr int kToolBarIconSide = 20;

class MainWindow : public QMainWindow, public CommandHost {
    Q_OBJECT
public:
    MainWindow(FrameCoreLink& core, MessageBoxService& boxes, QWidget* parent = nullptr);
    ~MainWindow() override;

    CMainFrame& frame() { return m_frame; }
    // The command table: later subsystems add their rows here.
    CommandTable& commands() { return m_commands; }
    // The target the core posts its notifications to.
    QtMessageTarget* target() const { return m_target; }

    void ApplyLanguage();
    void TranslateMenus();
    void TranslateBars();
    void OnRefreshStatusTexts();
    void RefreshStatusPanes();
    void NavigateToPage(int32_t id);
    bool IsPageLeaveRefused();
    // The command route's enabling for every action; run on menu show and when idle.
    void UpdateCommandStates();
    CommandContext CurrentCommandContext();
    // Runs a command through the command table.
    void OnCommand(uint32_t id);

    QAction* action(uint32_t id) const;
    ::controls::CGfxOutBarCtrl* navigationBar() const { return m_nav; }
    QToolBar* mainToolBar() const { return m_mainBar; }
    QToolBar* utilityToolBar() const { return m_utilityBar; }
    ::controls::CSelectionBar* selectionBar() const { return m_selectionBar; }
    QMdiArea* mdiArea() const { return m_mdi; }
    QLabel* pane(int index) const;
    ViewWidget* ActiveViewWidget() const;
    bool acceptsDroppedFiles() const { return m_acceptDrops; }

    // FrameUi
    int MessageBox(const std::string& text, uint32_t type) override;
    MessageBoxService& Boxes() { return m_boxes; }
    void ShowConnectionState(int iconId, const std::string& paneText, const std::string& commandText,
                             bool acceptDrops) override;
    void UpdateCallPane(const std::string& text) override;
    void Flash() override;
    FrameDocumentLink* ActiveDocument() override;
    intptr_t ActiveView() override;
    void CloseAllDocuments() override;
    // Closes one document window without questions (the link goes with a
    // document the user agreed to close while connected).
    void CloseDocumentWindow(QMdiSubWindow* sub);
    // The program ends by a stop signal: each document's real-time trace
    // ends as closing its window does, while the link still stands.
    void EndRealtimeTracesForStop();
    void KeepUnsentEdits() override;
    // The console is about to leave the unit (Disconnect, Exit, the document
    // window's close) while the unit has not taken edits of the pages: the
    // user applies them, saves them to a parameter file or drops them.
    UnappliedEdits SettleUnappliedEdits();
    // Whether the document may close: the unsent edits settled, or the
    // question whether to disconnect or to save the file answered.
    bool MayCloseDocument(CRaduradDoc& doc);
    void NewDocument() override;
    bool FullProgressExists() override;
    void CloseFullProgress(bool cancel) override;
    bool InfoProgressExists() override;
    void CloseInfoProgress(bool cancel) override;

    // CommandHost
    CRaduradView* ActiveViewLogic() override;
    bool SaveAllModified() override;
    void OpenDocument() override;
    bool SaveDocument(bool saveAs) override;
    // The active document saved to `path` (its pages' edits taken already).
    bool SaveDocumentTo(const std::string& path);
    void CloseMainWindow() override;
    ConnectCommandHost* ConnectHost() override { return m_connectHost.get(); }
    void OpenRecentFile(size_t index) override;
    std::optional<uint16_t> ActiveCountryWord() override;
    int32_t PrimaryLanguage() override;
    void ShowAbout() override;
    void ChangeLanguage() override;
    void ChangeProgrammerCode() override;
    void ShowSoftwareVersion(CRaduradDoc& doc) override;
    std::function<bool(LAN_SETTINGS&)> LanSettingsDialog() override;
    std::function<bool(CRaduradDoc&)> QuickSetupRunner() override;
    // The language file in use (compared with the language dialog's choice).
    const std::string& languageFilePath() const { return m_languagePath; }
    // Switches to a compiled language file and re-translates the frame, the
    // document's trees and every open window; false (the old language stays,
    // the message shown) when the file cannot be compiled or opened.
    bool SwitchLanguage(const std::string& compiledPath);
    // The help context of the main window: the page shown and its inner tab.
    HelpRequest HelpRequestNow();

    // Opens a parameter file as the document (the header is checked first;
    // the open document stays when the file is refused). False on failure.
    bool OpenDocumentFile(const std::string& path);
    // Same; `defaultsRefused` tells whether the default configuration refused
    // the open before the file was read.
    bool OpenDocumentFile(const std::string& path, bool* defaultsRefused);
    // The File menu's recent files, newest first.
    const CRecentFileList& recentFiles() const { return *m_recent; }

protected:
    void closeEvent(QCloseEvent* e) override;
    // The navigation bar's page tiles, when the start-up thread was still
    // making them at the bar's making, are set before the first show.
    void showEvent(QShowEvent* e) override;
    // A parameter file dropped on the frame opens as the document while the
    // connection state accepts dropped files (off line).
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    // The frame's title is the application's name alone: a maximised
    // document window that appends its own title to it is undone.
    void changeEvent(QEvent* e) override;
    // A document window closed by its own close button, system menu or
    // Ctrl+F4 asks what closing the document asks first.
    bool eventFilter(QObject* watched, QEvent* e) override;

public:
    // The bars' menu (a right click on a bar): every bar of the frame, the
    // menu bar among them, so that a hidden menu bar can be shown again.
    QMenu* createPopupMenu() override;

protected:

private:
    void CreateActions();
    QMenu* BuildMenu(const std::vector<MenuItemDef>& items, QMenu* into);
    void BuildBars();
    void BuildStatusBar();
    void BuildSelectionBar();
    // The navigation bar's page tiles: the start-up thread's, waiting for them
    // up to waitMs, or made here.
    void SetPageTiles(int waitMs);
    void RefreshCountPane();
    // The utility bar's trace button: its drop-down menu at the button.
    void PopUpTraceMenu();
    // Shows a document in the one document window, replacing the open one.
    void ShowDocument(std::shared_ptr<CRaduradDoc> doc);
    // The services of the program's documents: their progress windows and
    // the closing of the tool windows after a lost link.
    DocumentServices MakeDocumentServices();
    // The recent files in the File menu, before Exit.
    void RefreshRecentFileMenu();
    void AddRecentFile(const std::string& path);
    // The Window menu: one checkable item per document window.
    void RefreshWindowMenu();
    // True while the keyboard focus lies in the page the active view shows.
    bool FocusInCurrentPage();

    CMainFrame m_frame;
    CommandTable m_commands = MakeFrameCommandTable();
    // Commands running now (a modal window's command runs inside another's loop).
    int m_commandDepth = 0;
    FrameCoreLink& m_core;
    MessageBoxService& m_boxes;
    QtMessageTarget* m_target;
    int m_closeWaitListener = 0;
    std::map<uint32_t, QAction*> m_actions;
    QToolBar* m_mainBar = nullptr;
    QToolBar* m_utilityBar = nullptr;
    QMenu* m_traceMenu = nullptr;
    ::controls::CSelectionBar* m_selectionBar = nullptr;
    bool m_pageTilesPending = false;  // the start-up thread's tiles are set at the first show
    ::controls::CGfxOutBarCtrl* m_nav = nullptr;
    QMdiArea* m_mdi = nullptr;
    std::vector<QLabel*> m_panes;
    QLabel* m_stateIcon = nullptr;
    QTimer* m_idle = nullptr;
    // Takes the main-loop jobs (scheduled work, workers' questions) one at a
    // time while no modal window is open.
    QTimer* m_mainLoop = nullptr;
    void RunMainLoopJobs();
    bool m_acceptDrops = false;
    // The translated application name, the frame's whole title.
    QString m_title;
    bool m_quickSetupOpen = false;
    int m_documentCount = 0;
    std::unique_ptr<CRecentFileList> m_recent;
    std::vector<QAction*> m_recentActions;
    QAction* m_recentSeparator = nullptr;
    QMenu* m_windowMenu = nullptr;
    std::unique_ptr<ConnectCommandHost> m_connectHost;
    std::string m_languagePath;
};

}  // namespace radurad
