// The translation-table and call-code dialogs of the system parameters: each
// edits a copy and hands it back only on OK, after its checks.
#pragma once

#include <QDialog>

#include "core/codec/encoderdecoder.h"
#include "outside/templates/paramtree.h"

#include <string>
#include <vector>

class QComboBox;
class QLineEdit;

namespace radurad {
class MessageBoxService;
}
namespace controls {
class CParametersTreeCtrl;
class CGridListCtrl;
class CGridModel;
}  // namespace controls

namespace settingspages {

// The eight digit translation tables (a tree whose root holds eight tables,
// each with its input and output digits), one grid row each: column 0 the
// table's number, 1 and 2 bound to its input and output digits. The grid
// edits copies; OK writes them into the tree after the tables' check.
class TranslationTableDialog : public QDialog {
    Q_OBJECT
public:
    TranslationTableDialog(const CParametersTree& tree, radurad::MessageBoxService* messages,
                           QWidget* parent = nullptr);
    ~TranslationTableDialog() override;
    controls::CGridListCtrl* Grid() const { return m_view; }
    // The edited tree (after OK).
    const CParametersTree& Result() const { return m_tree; }
    void accept() override;

protected:
    // A key typed on the grid's current cell opens its editor with the key.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CParametersNode* Digits(int table, int which) const;
    CParametersTree m_tree;
    radurad::MessageBoxService* m_messages;
    controls::CGridModel* m_grid;
    controls::CGridListCtrl* m_view;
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

// The PBX call-waiting sequence (1 to 16 of "0123456789*#DRFTX").
class CallWaitingSequenceDialog : public QDialog {
    Q_OBJECT
public:
    CallWaitingSequenceDialog(const std::string& sequence, radurad::MessageBoxService* messages,
                              QWidget* parent = nullptr);
    QLineEdit* SequenceEdit() const { return m_edit; }
    const std::string& Sequence() const { return m_sequence; }
    void accept() override;

private:
    radurad::MessageBoxService* m_messages;
    QLineEdit* m_edit;
    std::string m_sequence;
};

// The prompt-language selection trees (one per prompt language of the unit),
// chosen in a combo box; each tree keeps its edits while another is shown.
class LanguageSelectionDialog : public QDialog {
    Q_OBJECT
public:
    LanguageSelectionDialog(std::vector<CParametersTree> trees, const std::vector<std::string>& languageNames,
                            QWidget* parent = nullptr);
    QComboBox* Languages() const { return m_languages; }
    controls::CParametersTreeCtrl* Tree() const { return m_tree; }
    // The edited trees (after OK).
    const std::vector<CParametersTree>& Result() const { return m_trees; }
    void accept() override;

private:
    bool TakeCurrent();
    std::vector<CParametersTree> m_trees;
    QComboBox* m_languages;
    controls::CParametersTreeCtrl* m_tree;
    int m_current = -1;
};

}  // namespace settingspages
