// The translation-table and call-code dialogs of the system parameters: each
// edits a copy and hands it back only on OK, after its checks.
#pragma once

#include <QDialog>

#include "core/codec/encoderdecoder.h"
#include "outside/templates/paramtree.h"

class QComboBox;
class QLineEdit;
class QTableWidget;

namespace radurad {
class MessageBoxService;
}

namespace settingspages {

// The eight digit translation tables (a tree whose root holds eight tables,
// each with its input and output digits), one grid row each.
class TranslationTableDialog : public QDialog {
    Q_OBJECT
public:
    TranslationTableDialog(const CParametersTree& tree, radurad::MessageBoxService* messages,
                           QWidget* parent = nullptr);
    QTableWidget* Grid() const { return m_grid; }
    // The edited tree (after OK).
    const CParametersTree& Result() const { return m_tree; }
    void accept() override;

private:
    CParametersNode* Digits(int table, int which) const;
    CParametersTree m_tree;
    radurad::MessageBoxService* m_messages;
    QTableWidget* m_grid;
};

// The ten local-area / international call code entries.
class CallCodeDialog : public QDialog {
    Q_OBJECT
public:
    CallCodeDialog(const _LocalAreaCodeVector& codes, radurad::MessageBoxService* messages, QWidget* parent = nullptr);
    QComboBox* Entries() const { return m_entries; }
    QLineEdit* Field(int which) const { return m_fields[which]; }  // 0 code, 1 digits to remove, 2 additional
    const _LocalAreaCodeVector& Result() const { return m_codes; }
    void accept() override;

private:
    // Checks the fields and stores them into the current entry; false (shown) when refused.
    bool Store();
    void Load(int entry);
    _LocalAreaCodeVector m_codes;
    radurad::MessageBoxService* m_messages;
    QComboBox* m_entries;
    QLineEdit* m_fields[3];
    int m_current = 0;
};

}  // namespace settingspages
