// The subscriber directory dialog: the directory of the unit's mailboxes on
// the left, the chosen members on the right, rows moved by the buttons, a
// double click or Enter; quick search fields over both lists and a search
// dialog by number, extension and names. Its rules are CSubscribersLogic.
#pragma once

#include <QDialog>

#include "console/editors/mailboxes/subscribers.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class CMailboxList;
class CParameterDescriptor;
class CParametersTree;

namespace controls {
class CAltExtListCtrl;
}
namespace radurad {
class MessageBoxService;
}

namespace mailboxes {

class SearchSubscribersDialog : public QDialog {
    Q_OBJECT
public:
    explicit SearchSubscribersDialog(QWidget* parent = nullptr);
    CSubscribersLogic::Search search() const;
    // 0 number, 1 extension, 2 first name, 3 last name.
    QCheckBox* box(int i) const { return m_boxes[i]; }
    QLineEdit* edit(int i) const { return m_edits[i]; }

private:
    QCheckBox* m_boxes[4] = {};
    QLineEdit* m_edits[4] = {};
};

class SubscribersDialog : public QDialog {
    Q_OBJECT
public:
    // The logic holds the settings and lists; it must outlive the dialog.
    SubscribersDialog(CSubscribersLogic& logic, radurad::MessageBoxService* boxes, QWidget* parent = nullptr);

    controls::CAltExtListCtrl* directoryList() const { return m_left; }
    controls::CAltExtListCtrl* membersList() const { return m_right; }
    QLineEdit* directorySearch() const { return m_leftSearch; }
    QLineEdit* membersSearch() const { return m_rightSearch; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* okButton() const { return m_ok; }

    void addSelected();
    void removeSelected();
    // Runs the search dialog over one list.
    void searchList(bool membersList);
    void accept() override;
    void done(int result) override;

private:
    std::vector<int> selectedRows(controls::CAltExtListCtrl* list) const;
    void selectAlone(controls::CAltExtListCtrl* list, int row);
    void quickSearch(bool membersList, const QString& text);
    void updateButtons();

    CSubscribersLogic& m_logic;
    radurad::MessageBoxService* m_boxes;
    controls::CAltExtListCtrl* m_left = nullptr;
    controls::CAltExtListCtrl* m_right = nullptr;
    QLineEdit* m_leftSearch = nullptr;
    QLineEdit* m_rightSearch = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_ok = nullptr;
};

// Runs the dialog: -1 when it does not open (no candidates after the
// managers and the owner are left out; the message is shown), else the
// dialog's result. The directory is filled from `directorySource` when the
// logic's is still empty.
int RunSubscribersDialog(QWidget* parent, CSubscribersLogic& logic, CMailboxList* directorySource,
                         const std::string& messageManager, const std::string& systemManager,
                         radurad::MessageBoxService* boxes);

// The members of a personal distribution list (the node's user stream): the
// directory of `directorySource` (the document's mailboxes), at most 40,
// without the managers and the owner (the mailbox number of `values`, tree
// 0's current values). Members still in `list` (the editor's working copy;
// may be null) show their current extension and names. 1 when the members
// were stored, 0 otherwise (each failure with its message).
int EditDistributionListMembers(QWidget* parent, CMailboxList* list, CParameterDescriptor& node,
                                const CParametersTree& values, CMailboxList* directorySource,
                                const std::string& messageManager, const std::string& systemManager,
                                radurad::MessageBoxService* boxes = nullptr);

}  // namespace mailboxes
