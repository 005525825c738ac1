// The add mailbox range dialog: the first and last numbers, the count, the
// same-number option and the default mailbox's sheet. Its rules are in
// CAddMailboxRangeLogic.
#pragma once

#include <QDialog>

#include "console/editors/mailboxes/mbx_add_range.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace radurad {
class MessageBoxService;
}

namespace mailboxes {

class CAddMailboxRangeDialog : public QDialog {
    Q_OBJECT
public:
    CAddMailboxRangeDialog(CAddMailboxRangeLogic logic, radurad::MessageBoxService* boxes, bool wizardMode,
                           QWidget* parent = nullptr);

    const CAddMailboxRangeLogic& logic() const { return m_logic; }
    QLineEdit* FirstEdit() const { return m_first; }
    QLineEdit* LastEdit() const { return m_last; }
    QLineEdit* CountEdit() const { return m_count; }
    QCheckBox* SameNumberBox() const { return m_same; }

    void accept() override;

private:
    void Show(QLineEdit* edit, const std::string& text);
    void OnFirstOrCount();
    void OnLast();
    void OnCountEdited();
    void OnEditDefaultMailbox();

    CAddMailboxRangeLogic m_logic;
    radurad::MessageBoxService* m_boxes;
    bool m_wizard;
    bool m_updating = false;
    QLineEdit* m_first;
    QLineEdit* m_last;
    QLineEdit* m_count;
    QCheckBox* m_same;
    QPushButton* m_editDefault;
};

}  // namespace mailboxes
