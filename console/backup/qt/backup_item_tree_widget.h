// The backup item tree on screen: a check box per item and a value column
// for the two mailbox items. It shows a BackupItemTreeState and passes the
// user's ticks to it, so that unticking an item disables every item below.
#pragma once

#include "console/backup/schedule_wizard.h"

#include <QTreeWidget>

#include <array>

namespace radurad {

class BackupItemTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    BackupItemTreeWidget(BackupItemTreeState& state, QWidget* parent = nullptr);

    QTreeWidgetItem* Item(int node) const { return m_items[static_cast<size_t>(node)]; }
    // The user ticks or unticks an item (as a click would).
    void UserSetChecked(int node, bool checked);
    // The user activates the value of an item (a click in the value column).
    void ActivateValue(int node);
    // Shows the state again (after the logic changed it).
    void Refresh();

Q_SIGNALS:
    // The value of a valued item was activated.
    void valueActivated(int node);
    // Any change of a tick.
    void changed();

private:
    BackupItemTreeState& m_state;
    std::array<QTreeWidgetItem*, backup_item::kCount> m_items{};
    bool m_refreshing = false;
};

}  // namespace radurad
