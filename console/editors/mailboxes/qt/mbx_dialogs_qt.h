// The windows of the small mailbox dialogs: the alternate extensions dialog
// with its one-extension editor, and the select mailboxes dialog. Their
// rules are in mbx_dialogs.h.
#pragma once

#include <QDialog>

#include <memory>
#include <string>

#include "console/editors/mailboxes/mbx_dialogs.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTreeWidget;

namespace controls {
class CFlatHeaderCtrl;
}
class QAction;

namespace radurad {
class MessageBoxService;
}

namespace mailboxes {

// The message of a refused extension, naming the dialog's field by its label.
std::string ExtensionRefusal(const std::string& message, std::string field);

// One extension (2 to 5 digits), checked on OK against the rule and the
// mailboxes' extensions and the other reserved numbers; what was typed is
// never cut.
class CEditExtensionDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxExtensionChars = 5;
    CEditExtensionDialog(radurad::MessageBoxService* boxes, CMailboxList* owner, QWidget* parent = nullptr);
    void SetTexts(const std::string& first, const std::string& second);
    std::string First() const { return m_first; }
    std::string Second() const { return m_second; }
    QLineEdit* Edit() const { return m_edit; }
    void accept() override;

private:
    radurad::MessageBoxService* m_boxes;
    CMailboxList* m_owner;
    QLineEdit* m_edit;
    QLabel* m_label;
    std::string m_first, m_second;
};

class CAlternateExtensionsDialog : public QDialog {
    Q_OBJECT
public:
    CAlternateExtensionsDialog(radurad::CStringPairList& list, radurad::MessageBoxService* boxes, CMailboxList* owner,
                               QWidget* parent = nullptr);
    ~CAlternateExtensionsDialog() override;

    CAlternateExtensionsLogic& logic() { return m_logic; }
    QTreeWidget* List() const { return m_list; }
    void OnAdd();
    void OnEdit();
    void OnDelete();
    void OnMoveUp();
    void OnMoveDown();
    void accept() override;

private:
    void Refill();
    void TakeSelection();
    void UpdateActions();

    radurad::CStringPairList& m_target;
    CAlternateExtensionsLogic m_logic;
    radurad::MessageBoxService* m_boxes;
    CMailboxList* m_owner;
    controls::CFlatHeaderCtrl* m_header = nullptr;
    QTreeWidget* m_list;
    QAction* m_add;
    QAction* m_edit;
    QAction* m_delete;
    QAction* m_up;
    QAction* m_down;
};

class CSelectMailboxesDialog : public QDialog {
    Q_OBJECT
public:
    CSelectMailboxesDialog(CMailboxList& mailboxes, int kind, radurad::CBackupSelection& selection,
                           QWidget* parent = nullptr);
    CSelectMailboxesLogic& logic() { return m_logic; }
    QTreeWidget* List() const { return m_list; }
    QCheckBox* AllBox() const { return m_all; }
    void accept() override;

private:
    CSelectMailboxesLogic m_logic;
    radurad::CBackupSelection& m_selection;
    QTreeWidget* m_list;
    QCheckBox* m_all;
    bool m_filling = false;
};

}  // namespace mailboxes
