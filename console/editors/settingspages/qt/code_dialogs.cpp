#include "console/editors/settingspages/qt/code_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/editors/settingspages/code_checks.h"
#include "console/schema/schema_text.h"
#include "console/shell/message_box.h"
#include "console/shell/messages.h"

namespace settingspages {

namespace {

QString Tr(const char* key) {
    return QString::fromStdString(schema::GetTranslatedText(key));
}

std::string ValueOf(const CParametersNode* node) {
    const CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    return d ? d->GetValueAsString().str() : std::string();
}

void Show(radurad::MessageBoxService* messages, const std::string& key) {
    if (messages) messages->Show(schema::GetTranslatedText(key.c_str()), radurad::mb::kOk);
}

// Copies text into a fixed field, cut to fit with its terminator.
template <size_t N>
void CopyText(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

}  // namespace

// ---- translation tables

TranslationTableDialog::TranslationTableDialog(const CParametersTree& tree, radurad::MessageBoxService* messages,
                                               QWidget* parent)
    : QDialog(parent), m_tree(tree), m_messages(messages), m_grid(new QTableWidget(0, 3, this)) {
    setObjectName("TranslationTableDialog");
    setWindowTitle(Tr("IDDigitTranslationTable"));
    auto* layout = new QVBoxLayout(this);
    m_grid->setHorizontalHeaderLabels({Tr("IDMessageedittrantabledlgCpp00"), Tr("IDMessageedittrantabledlgCpp01"),
                                       Tr("IDMessageedittrantabledlgCpp02")});
    m_grid->verticalHeader()->setVisible(false);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TranslationTableDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TranslationTableDialog::reject);
    for (int t = 0; t < 8; ++t) {
        CParametersNode* input = Digits(t, 0);
        CParametersNode* output = Digits(t, 1);
        if (!input || !output) break;
        m_grid->insertRow(t);
        auto* number = new QTableWidgetItem(QString::number(t + 1));
        number->setFlags(number->flags() & ~Qt::ItemIsEditable);
        m_grid->setItem(t, 0, number);
        m_grid->setItem(t, 1, new QTableWidgetItem(QString::fromStdString(ValueOf(input))));
        m_grid->setItem(t, 2, new QTableWidgetItem(QString::fromStdString(ValueOf(output))));
    }
    resize(420, 320);
}

CParametersNode* TranslationTableDialog::Digits(int table, int which) const {
    CParametersNode* node = m_tree.GetChild(m_tree.GetRootItem(), table);
    return node ? m_tree.GetChild(node, which) : nullptr;
}

void TranslationTableDialog::accept() {
    std::vector<TranslationRow> rows;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        rows.push_back({m_grid->item(r, 1)->text().toStdString(), m_grid->item(r, 2)->text().toStdString()});
    const CheckResult check = CheckTranslationTables(rows);
    if (!check.ok()) {
        Show(m_messages, check.key);
        m_grid->setCurrentCell(check.row, check.column);
        m_grid->editItem(m_grid->item(check.row, check.column));
        return;
    }
    // Each value goes through its node's own check (length, characters).
    for (int r = 0; r < m_grid->rowCount(); ++r)
        for (int which = 0; which < 2; ++which) {
            CParameterDescriptor* d = Digits(r, which)->GetParameterDescriptor();
            const std::string text = m_grid->item(r, which + 1)->text().toStdString();
            CSTR::CString error;
            if (!d || !d->Validate(text.c_str(), error)) {
                if (m_messages) m_messages->Show(error.str(), radurad::mb::kOk);
                m_grid->setCurrentCell(r, which + 1);
                return;
            }
            d->SetValue(text);
        }
    QDialog::accept();
}

// ---- call codes

CallCodeDialog::CallCodeDialog(const _LocalAreaCodeVector& codes, radurad::MessageBoxService* messages, QWidget* parent)
    : QDialog(parent), m_codes(codes), m_messages(messages), m_entries(new QComboBox(this)) {
    setObjectName("CallCodeDialog");
    setWindowTitle(Tr("IDLocalAreaInternationalAreaCallCode"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_entries);
    auto* form = new QFormLayout;
    const char* labels[] = {"IDPageButtons_CallCode", "IDPageButtons_RemoveDigits", "IDPageButtons_AddDigits"};
    const int limits[] = {6, 1, 4};
    for (int i = 0; i < 3; ++i) {
        m_fields[i] = new QLineEdit(this);
        m_fields[i]->setMaxLength(limits[i]);
        form->addRow(Tr(labels[i]), m_fields[i]);
    }
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CallCodeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CallCodeDialog::reject);
    for (int n = 1; n <= 10; ++n)
        m_entries->addItem(QString::fromStdString(
            schema::FormatTranslatedText("IDMessageLocalAreaInternationalCallCodeDlgCpp02", {n})));
    Load(0);
    connect(m_entries, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index == m_current || index < 0) return;
        if (!Store()) {
            const QSignalBlocker block(m_entries);
            m_entries->setCurrentIndex(m_current);
            return;
        }
        Load(index);
    });
}

void CallCodeDialog::Load(int entry) {
    const _LocalAreaCallCode& c = m_codes.codes[entry];
    m_fields[0]->setText(QString::fromLatin1(c.code, static_cast<int>(strnlen(c.code, sizeof c.code))));
    m_fields[1]->setText(QString::number(c.flag));
    m_fields[2]->setText(QString::fromLatin1(c.second, static_cast<int>(strnlen(c.second, sizeof c.second))));
    m_current = entry;
}

bool CallCodeDialog::Store() {
    const std::string code = m_fields[0]->text().toStdString();
    const std::string remove = m_fields[1]->text().toStdString();
    const std::string additional = m_fields[2]->text().toStdString();
    const CheckResult check = CheckCallCodeEntry(code, remove, additional);
    if (!check.ok()) {
        Show(m_messages, check.key);
        m_fields[check.column]->setFocus();
        return false;
    }
    _LocalAreaCallCode& c = m_codes.codes[m_current];
    CopyText(c.code, code);
    c.length = static_cast<int32_t>(code.size());
    c.flag = static_cast<unsigned char>(remove.empty() ? 0 : remove[0] - '0');
    CopyText(c.second, additional);
    c.secondLength = static_cast<int32_t>(additional.size());
    return true;
}

void CallCodeDialog::accept() {
    if (Store()) QDialog::accept();
}

// ---- call-waiting sequence

CallWaitingSequenceDialog::CallWaitingSequenceDialog(const std::string& sequence, radurad::MessageBoxService* messages,
                                                     QWidget* parent)
    : QDialog(parent),
      m_messages(messages),
      m_edit(new QLineEdit(QString::fromStdString(sequence), this)),
      m_sequence(sequence) {
    setObjectName("CallWaitingSequenceDialog");
    setWindowTitle(Tr("IDPageButtons_CallWaitingSequence"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(Tr("IDPageButtons_CallWaitingSequence"), m_edit);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CallWaitingSequenceDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CallWaitingSequenceDialog::reject);
}

void CallWaitingSequenceDialog::accept() {
    const std::string text = m_edit->text().toStdString();
    const CheckResult check = CheckCallWaitingSequence(text);
    if (!check.ok()) {
        Show(m_messages, check.key);
        return;
    }
    m_sequence = text;
    QDialog::accept();
}

// ---- prompt-language selection

LanguageSelectionDialog::LanguageSelectionDialog(std::vector<CParametersTree> trees,
                                                 const std::vector<std::string>& languageNames, QWidget* parent)
    : QDialog(parent),
      m_trees(std::move(trees)),
      m_languages(new QComboBox(this)),
      m_tree(new controls::CParametersTreeCtrl(this)) {
    setObjectName("LanguageSelectionDialog");
    setWindowTitle(Tr("IDMessageEditSelLangDlgCpp00"));
    m_tree->setModel(new controls::CParametersTreeModel(m_tree));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_languages);
    layout->addWidget(m_tree);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &LanguageSelectionDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &LanguageSelectionDialog::reject);
    const size_t count = std::min(m_trees.size(), languageNames.size());
    for (size_t i = 0; i < count; ++i) m_languages->addItem(QString::fromStdString(languageNames[i]));
    if (count > 0) {
        m_current = 0;
        m_tree->SetParametersTree(&m_trees[0]);
        m_tree->expandAll();
    }
    connect(m_languages, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index == m_current) return;
        if (!TakeCurrent()) {
            const QSignalBlocker block(m_languages);
            m_languages->setCurrentIndex(m_current);
            return;
        }
        if (index < 0) return;
        m_current = index;
        m_tree->SetParametersTree(&m_trees[static_cast<size_t>(index)]);
        m_tree->expandAll();
    });
    resize(480, 420);
}

bool LanguageSelectionDialog::TakeCurrent() {
    if (m_current < 0) return true;
    if (!m_tree->EndEdit(true)) return false;
    std::unique_ptr<CParametersTree> values = m_tree->TreeModel()->GetParametersTree();
    if (!values) return false;
    m_trees[static_cast<size_t>(m_current)] = *values;
    return true;
}

void LanguageSelectionDialog::accept() {
    if (TakeCurrent()) QDialog::accept();
}

}  // namespace settingspages
