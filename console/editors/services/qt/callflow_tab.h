// The custom-service tab page: the node kinds to place, a quick search by
// number, the list of the custom services of the flow with an Edit button,
// and the call-flow canvas. It works on private copies of the unit's
// custom-service and outside-number tables: they are taken from the service
// settings the first time the page is shown, and written back (marking the
// custom services of table group 3 changed) when the page is applied.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/tables/custom_service_refs.h"
#include "console/editors/services/qt/callflow_canvas_widget.h"
#include "console/shell/qt/tab_page.h"

class CServiceSettings;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace radurad {
class CRaduradDoc;
}

namespace services {

class CTabCustomServicePage : public radurad::CTabPageDlg {
    Q_OBJECT
public:
    // settings: the service settings the page edits (the host's working copy
    // or the document's own); doc: marks the changes and shows messages.
    CTabCustomServicePage(QWidget* parent, radurad::CRaduradDoc& doc, CServiceSettings& settings);
    ~CTabCustomServicePage() override;

    // Loads the tables once (false when they cannot be decoded).
    bool ActivatePage() override;
    bool SavePageData() override { return true; }
    // Encodes the nodes and copies the tables into the service settings.
    bool ApplyPageData() override;
    // 101 (low word): deleted mailboxes (data: unused, the document's list
    // is read); 103: the service settings were replaced, the flow reloads.
    static constexpr int32_t kNotifyDeletedMailboxes = 101;
    static constexpr int32_t kNotifySettingsReplaced = 103;
    void OnPageNotify(radurad::ITabPage* sender, int32_t code, uint32_t data) override;
    // Draws the flow again from the service settings (edits not applied are
    // dropped); false when their tables cannot be decoded.
    bool Reload();
    // Follows the deletion of mailboxes from the flow.
    void RemoveMailboxes(const std::vector<uint32_t>& numbers);
    // Follows lengthened mailbox numbers (the managers' own numbers as given).
    void ExtendMailboxNumbers(int newLength, const std::string& messageManager = {},
                              const std::string& systemManager = {});

    bool Loaded() const { return m_loaded; }
    customservice::CallFlowCanvasWidget* canvas() const { return m_canvas; }
    QListWidget* kindList() const { return m_kinds; }
    QTreeWidget* serviceList() const { return m_services; }
    QLineEdit* searchEdit() const { return m_search; }
    QPushButton* editButton() const { return m_edit; }

    // Edit commands of the page.
    void Copy();
    void Cut();
    void Paste();
    void Delete();
    bool CanCopy() const;
    // Paste: while the canvas clipboard (or the system clipboard in the
    // private format) holds nodes.
    bool CanPaste() const;
    // Selects every node of the flow.
    void SelectAll();
    bool CanSelectAll() const;
    // The kind list's choice: the next click on the canvas places a node.
    void ChooseKind(int kind);
    // Opens the selected node's page.
    void EditSelected();
    void QuickSearch(bool centre);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QTreeWidgetItem* RowOf(int number) const;
    // Runs a clean-up of the unit's record form over the nodes; the canvas
    // takes the result when it changed anything. False when the nodes cannot
    // be encoded (the user is told so when `tellFailure`).
    bool Rework(const std::function<void(unsigned char* table)>& change, bool tellFailure = true);
    void RowsSelected(bool centre);

    radurad::CRaduradDoc& m_doc;
    CServiceSettings& m_settings;
    customservice::CallFlowCanvasWidget* m_canvas = nullptr;
    QListWidget* m_kinds = nullptr;
    QTreeWidget* m_services = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_edit = nullptr;
    std::vector<unsigned char> m_table;
    std::vector<unsigned char> m_outside;
    bool m_loaded = false;
};

// The caption key of the node sheet that the Edit button (1082) opens, by node kind.
const char* EditSheetCaptionKey(int kind);

// The custom-service tab of the service settings page on the document's set.
std::unique_ptr<CTabCustomServicePage> MakeCustomServiceTab(QWidget* parent, radurad::CRaduradDoc& doc);
// The same on a given set (the service settings page's working copy).
std::unique_ptr<CTabCustomServicePage> MakeCustomServiceTab(QWidget* parent, radurad::CRaduradDoc& doc,
                                                            CServiceSettings& settings);

// The custom-service tab on the document's service settings alone in a modal
// container dialog (OK and Apply put the flow into the settings); false when
// the settings cannot be read or the dialog is cancelled.
bool RunCustomServiceDialog(QWidget* parent, radurad::CRaduradDoc& doc, const QString& caption);

}  // namespace services
