#include "console/editors/mailboxes/qt/mailbox_pers_cust_serv_dialog.h"
#include "console/shell/qt/dialog_placement.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "console/editors/mailboxes/qt/mailbox_sheet.h"
#include "console/shell/message_box.h"
#include "console/shell/messages.h"
#include "console/shell/shell_text.h"
#include "core/codec/mailbox.h"

namespace mailboxes {

namespace {
constexpr const char* kSection = "DIALOGS.IDD_PERSONAL_CUST_SERV";
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
}  // namespace

PersCustServDialog::PersCustServDialog(const CParametersTree& tree, radurad::MessageBoxService* boxes, QWidget* parent)
    : QDialog(parent), m_tree(tree), m_boxes(boxes ? boxes : MailboxSheetMessageBoxes()) {
    setObjectName("IDD_PERSONAL_CUST_SERV");
    setWindowTitle(Q(radurad::TS(kSection, "Caption")));
    radurad::RememberDialogPlacement(this);
    const bool read = ReadPersonalCustomService(m_tree, m_values);

    m_grid = new QTableWidget(static_cast<int>(m_values.keys.size()), 3, this);
    m_grid->setHorizontalHeaderLabels({Q(radurad::T("IDNewMessagePersCustServDlg00")),
                                       Q(radurad::T("IDNewMessagePersCustServDlg01")),
                                       Q(radurad::T("IDNewMessagePersCustServDlg02"))});
    m_grid->verticalHeader()->hide();
    m_grid->setColumnWidth(0, 50);
    m_grid->setColumnWidth(1, 200);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < static_cast<int>(m_values.keys.size()); ++row) {
        const PersonalKeyRow& r = m_values.keys[static_cast<size_t>(row)];
        auto* key = new QTableWidgetItem(Q(r.key));
        key->setFlags(Qt::ItemIsEnabled);
        m_grid->setItem(row, 0, key);
        auto* op = new QComboBox(m_grid);
        for (const std::string& t : m_values.operationTexts) op->addItem(Q(t));
        op->setCurrentIndex(r.operation);
        m_grid->setCellWidget(row, 1, op);
        auto* value = new QLineEdit(Q(r.value), m_grid);
        value->setReadOnly(!OperationTakesValue(r.operation));
        m_grid->setCellWidget(row, 2, value);
        connect(op, &QComboBox::currentIndexChanged, this, [this, row] { operationChosen(row); });
    }

    auto* numbers = new QFormLayout;
    for (int n = 0; n < 4; ++n) {
        m_outside[n] = new QLineEdit(Q(m_values.outsideNumbers[n]), this);
        m_outside[n]->setMaxLength(kMaxOutsideNumberChars);
        QLineEdit* edit = m_outside[n];
        // Only the characters an outside number may hold stay, in their order.
        connect(edit, &QLineEdit::textChanged, this, [edit](const QString& text) {
            const QString filtered = Q(FilterOutsideNumber(text.toStdString()));
            if (filtered == text) return;
            const int cursor = edit->cursorPosition() - (text.size() - filtered.size());
            edit->setText(filtered);
            edit->setCursorPosition(std::max(0, cursor));
        });
        numbers->addRow(Q(radurad::TS(kSection, "OutsideNumber" + std::to_string(n + 1))), m_outside[n]);
    }
    m_noInput = new QComboBox(this);
    for (const std::string& t : m_values.noInputTexts) m_noInput->addItem(Q(t));
    if (m_values.noInput >= 0 && m_values.noInput < m_noInput->count()) m_noInput->setCurrentIndex(m_values.noInput);
    numbers->addRow(Q(radurad::TS(kSection, "NoInput")), m_noInput);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(Q(radurad::TS("DIALOGS.MessageBox", "IDOK")));
    buttons->button(QDialogButtonBox::Cancel)->setText(Q(radurad::TS("DIALOGS.MessageBox", "IDCANCEL")));
    buttons->button(QDialogButtonBox::Ok)->setEnabled(read);
    connect(buttons, &QDialogButtonBox::accepted, this, &PersCustServDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PersCustServDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(numbers);
    layout->addWidget(buttons);
    resize(480, 520);
}

QComboBox* PersCustServDialog::operationBox(int row) const {
    return qobject_cast<QComboBox*>(m_grid->cellWidget(row, 1));
}

QLineEdit* PersCustServDialog::valueEdit(int row) const {
    return qobject_cast<QLineEdit*>(m_grid->cellWidget(row, 2));
}

void PersCustServDialog::operationChosen(int row) {
    QComboBox* op = operationBox(row);
    QLineEdit* value = valueEdit(row);
    if (!op || !value) return;
    if (OperationTakesValue(op->currentIndex())) {
        value->setReadOnly(false);
    } else {
        value->clear();
        value->setReadOnly(true);
    }
}

void PersCustServDialog::accept() {
    for (int row = 0; row < static_cast<int>(m_values.keys.size()); ++row) {
        m_values.keys[static_cast<size_t>(row)].operation = operationBox(row)->currentIndex();
        m_values.keys[static_cast<size_t>(row)].value = valueEdit(row)->text().toStdString();
    }
    if (auto refusal = CheckPersonalKeys(m_values)) {
        m_boxes->Show(refusal->second, radurad::mb::kOk);
        m_grid->setCurrentCell(refusal->first, 2);
        valueEdit(refusal->first)->setFocus();
        return;
    }
    for (int n = 0; n < 4; ++n) m_values.outsideNumbers[n] = m_outside[n]->text().toStdString();
    m_values.noInput = m_noInput->currentIndex();
    if (m_values.noInput < 0 || !WritePersonalCustomService(m_tree, m_values)) return;
    QDialog::accept();
}

bool EditPersonalCustomService(QWidget* parent, _MailboxParams& mailbox, radurad::MessageBoxService* boxes) {
    PersCustServDialog dialog(mailbox.tree[2], boxes, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    mailbox.tree[2] = dialog.Tree();
    return true;
}

}  // namespace mailboxes
