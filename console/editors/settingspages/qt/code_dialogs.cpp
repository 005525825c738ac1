/*
 * Four dialogs edit digit translation tables, call codes, a call-waiting sequence and settings per
 * prompt language. Their accept methods close the dialog only once the pending input has been
 * taken, so a refused value leaves it open. The call code and language dialogs show one entry at a
 * time: choosing another first stores the current one, and a refusal puts the selector back. The
 * shared helpers build the buttons, then add Help, then translate, and the last step depends on
 * the earlier ones.
 */
#include "console/editors/settingspages/qt/code_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

#include "console/shell/app_commands.h"
#include "console/controls/models/grid_model.h"
#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/grid_view.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/editors/settingspages/code_checks.h"
#include "console/schema/schema_text.h"
#include "console/schema/validate_params.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/shell/qt/qt_message_box.h"
#include "console/shell/qt/window_help.h"
#include "console/text/qt/qt_translate.h"

namespace settingspages {

namespace {

// OK and Cancel in the words of the language file.
QDialogButtonBox* CodeDialogButtons(QWidget* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    // Replaces the labels that Qt gives its standard buttons by itself.
    buttons->button(QDialogButtonBox::Ok)
        ->setText(QString::fromStdString(schema::GetSectionTranslatedText("DIALOGS.MessageBox", "IDOK")));
    buttons->button(QDialogButtonBox::Cancel)
        ->setText(QString::fromStdString(schema::GetSectionTranslatedText("DIALOGS.MessageBox", "IDCANCEL")));
    return buttons;
}

QString Tr(const char* key) {
    return QString::fromStdString(schema::GetTranslatedText(key));
}

// With no message service the refusal goes unannounced, but the callers still keep the dialog
// open. An empty section selects the general text lookup instead of a named section.
void Show(radurad::MessageBoxService* messages, const std::string& key, const std::string& section = {}) {
    if (!messages) return;
    messages->Show(section.empty() ? schema::GetTranslatedText(key.c_str())
                                   : schema::GetSectionTranslatedText(section.c_str(), key.c_str()),
                   radurad::mb::kOk);
}

// The dialogs' template ids, which are their help ids.
constexpr uint32_t kTranslationTableHelpId = 235;
constexpr uint32_t kCallCodeHelpId = 218;
constexpr uint32_t kCallWaitingHelpId = 192;
constexpr uint32_t kLanguageSelectionHelpId = 236;

// A Help button in the dialog's button row; it and F1 open the dialog's page,
// and when no page opens the user is told.
void AddCodeDialogHelp(QDialog* dialog, QDialogButtonBox* buttons, uint32_t helpId,
                       radurad::MessageBoxService* messages) {
    // The id is kept on the dialog, and the handler below passes just the dialog to the help call.
    dialog->setProperty(radurad::kHelpIdProperty, helpId);
    QPushButton* help = buttons->addButton(Tr("IDPageButtons_Help"), QDialogButtonBox::HelpRole);
    // TranslateCodeDialog finds the button by this name.
    help->setObjectName("Help");
    // Push buttons in a QDialog are auto-default, so without this Enter could press Help while it
    // has the focus.
    help->setAutoDefault(false);
    // With the dialog as context the connection ends when the dialog does. The message service is
    // held as a plain pointer and must outlive the dialog.
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, dialog, [dialog, messages] {
        if (radurad::OpenWindowHelp(*dialog, false)) return;
        // Stands in when the caller gave no service, as the language dialog does.
        radurad::QtMessageBoxService own(dialog);
        (messages ? messages : &own)->Show(radurad::HelpFailureText(), radurad::mb::kOk);
    });
}

// The dialog's texts from its template's section of the language file: the
// caption, OK, Cancel, Help and the controls given their ids.
void TranslateCodeDialog(QDialog* dialog, QDialogButtonBox* buttons, const char* resource) {
    ::text::SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    ::text::SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    // Needs AddCodeDialogHelp to have run first; without the button its id is skipped.
    if (auto* help = buttons->findChild<QPushButton*>("Help")) ::text::SetControlId(help, 57670);
    ::text::TranslateDialogResource(dialog, resource);
}

// The call code dialog's labels, by the generic static ids its section names.
constexpr int kCallCodeLabelIds[] = {5003, 5005, 5006};

// Copies text into a fixed field, cut to fit with its terminator.
template <size_t N>
void CopyText(char (&field)[N], const std::string& text) {
    // Clearing the whole field supplies the terminator and removes the tail of a longer earlier
    // text.
    std::memset(field, 0, N);
    // At most N - 1 bytes are copied: a field of 8 takes 7 and keeps its final zero.
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

}  // namespace

// ---- translation tables

TranslationTableDialog::TranslationTableDialog(const CParametersTree& tree, radurad::MessageBoxService* messages,
                                               QWidget* parent)
    : QDialog(parent),
      m_tree(tree),
      m_messages(messages),
      m_grid(new controls::CGridModel(this)),
      m_view(new controls::CGridListCtrl(this)) {
    setObjectName("TranslationTableDialog");
    setWindowTitle(Tr("IDDigitTranslationTable"));
    // No clipboard and no undo; the table numbers are shaded.
    m_grid->ModifyGridStyle(controls::GLS_COPYPASTE | controls::GLS_UNDO, 0);
    // Column 0 shows the table number; columns 1 and 2 are bound below to the input and output
    // digits, and accept reads them by these indexes.
    m_grid->AddColumn(schema::GetTranslatedText("IDMessageedittrantabledlgCpp00"), 50);
    m_grid->AddColumn(schema::GetTranslatedText("IDMessageedittrantabledlgCpp01"), 100);
    m_grid->AddColumn(schema::GetTranslatedText("IDMessageedittrantabledlgCpp02"), 100);
    m_grid->SetShadedColumnCount(1);
    m_grid->ApplyColumnSettings();
    // Cells carry a node's id path, not a pointer, and the node is looked up in m_tree on request.
    // An empty path gives null without a search.
    m_grid->SetNodeResolver([this](int, const std::string& path) {
        return path.empty() ? nullptr : m_tree.GetParameterNodeByID(path.c_str());
    });
    // A typed value passes the system parameters' rule for its node.
    m_grid->SetNotifyHandler([](controls::CParametersCtrlNotify& n) -> controls::NotifyAnswer {
        // Only validation is answered here. A result that holds a value is a refusal, and its text
        // goes back to the grid.
        if (n.kind != controls::kNotifyValidate) return std::nullopt;
        if (schema::ValidateResult r = GetValidateParams().ValidateSystemParam(n.node, n.text)) return r->text;
        return std::nullopt;
    });
    m_view->setObjectName("TranslationGrid");
    m_view->setModel(m_grid);
    // Lets eventFilter start an edit from a typed key; the destructor takes the filter off again.
    m_view->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_view);
    auto* buttons = CodeDialogButtons(this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TranslationTableDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TranslationTableDialog::reject);
    AddCodeDialogHelp(this, buttons, kTranslationTableHelpId, m_messages);
    TranslateCodeDialog(this, buttons, "IDD_EDIT_TRANSLATION_TABLE");
    for (int t = 0; t < 8; ++t) {
        CParametersNode* input = Digits(t, 0);
        CParametersNode* output = Digits(t, 1);
        // The first table lacking either node ends the list, so row r stays table r: a tree with
        // three complete tables gives rows 1 to 3.
        if (!input || !output) break;
        const int row = m_grid->InsertRow(std::to_string(t + 1));
        if (row < 0) break;
        m_grid->SetCellNode(row, 1, {0, controls::NodeIdPath(m_tree, input)});
        m_grid->SetCellNode(row, 2, {0, controls::NodeIdPath(m_tree, output)});
    }
    resize(420, 320);
    m_view->FitColumnsToWidth();
}

// Opens the editor when a printable key is pressed on the current cell and passes that key on, so
// typing replaces the cell's text at once. Other events, and keys pressed while an editor is open,
// take the normal path.
bool TranslationTableDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_view || event->type() != QEvent::KeyPress || m_view->OpenEditor())
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Shift and the keypad flag are ignored because characters such as * and keypad digits arrive
    // with them. Ctrl or Alt combinations remain and are left to the view.
    const Qt::KeyboardModifiers held = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    // The emptiness test has to come before at(0). Enter, Tab and Escape carry control characters,
    // which are not printable, so they keep their usual meaning.
    if (held != Qt::NoModifier || key->text().isEmpty() || !key->text().at(0).isPrint())
        return QDialog::eventFilter(watched, event);
    int row = -1, column = -1;
    m_grid->GetCurrentCell(&row, &column);
    // With no current cell, or a cell that refuses editing, the key goes on as if the filter were
    // absent.
    if (row < 0 || !m_view->BeginEdit(row, column)) return QDialog::eventFilter(watched, event);
    // The typed key replaces the cell's text, as in the editor itself.
    if (auto* edit = qobject_cast<QLineEdit*>(m_view->OpenEditor())) {
        edit->selectAll();
        // sendEvent delivers before it returns and does not take ownership, so an event on the
        // stack is enough.
        QKeyEvent typed(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
        QCoreApplication::sendEvent(edit, &typed);
    }
    // Consumes the key, so the view does not act on it a second time.
    return true;
}

// The grid and view are child objects, deleted by the QObject base after this class's own members
// are gone. The filter, model link and callbacks are therefore detached here, while m_tree still
// exists, and an open edit is dropped without being stored.
TranslationTableDialog::~TranslationTableDialog() {
    m_view->removeEventFilter(this);
    m_view->EndEdit(false);
    m_view->setModel(nullptr);
    m_grid->SetNotifyHandler({});
    m_grid->SetNodeResolver({});
}

// Tables are the children of the root; within one, child 0 is the input and child 1 the output. A
// missing table gives null.
CParametersNode* TranslationTableDialog::Digits(int table, int which) const {
    CParametersNode* node = m_tree.GetChild(m_tree.GetRootItem(), table);
    return node ? m_tree.GetChild(node, which) : nullptr;
}

void TranslationTableDialog::accept() {
    // Closes an open editor first so that its text is among the values checked; if the editor
    // refuses, the dialog stays.
    if (!m_view->EndEdit(true)) return;
    std::vector<TranslationRow> rows;
    // Collected in grid order, so the row index in the check's result can be used directly as a
    // grid row.
    for (int r = 0; r < m_grid->GetItemCount(); ++r)
        rows.push_back({m_grid->GetCellText(r, 1), m_grid->GetCellText(r, 2)});
    const CheckResult check = CheckTranslationTables(rows);
    if (!check.ok()) {
        Show(m_messages, check.key);
        // The check names a model column, while the cursor and the editor work with the displayed
        // position.
        const int display = m_grid->DisplayColumnOfModel(check.column);
        m_grid->SetCurrentCell(check.row, display, true);
        m_view->BeginEdit(check.row, display);
        return;
    }
    // Runs only after all the tables pass together, so a refused OK commits nothing.
    m_grid->CommitAll();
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
    // Starting texts; the control ids set below let TranslateCodeDialog replace them from the
    // language file.
    const char* labels[] = {"Call code:", "Digits to remove:", "Additional digits:"};
    // No length limits on the edits: a longer text typed or pasted stays and
    // is refused with the field's limit when the entry is stored.
    for (int i = 0; i < 3; ++i) {
        m_fields[i] = new QLineEdit(this);
        m_fields[i]->setObjectName(QString("callCodeField%1").arg(i));
        auto* label = new QLabel(QString::fromLatin1(labels[i]), this);
        ::text::SetControlId(label, kCallCodeLabelIds[i]);
        form->addRow(label, m_fields[i]);
    }
    layout->addLayout(form);
    auto* buttons = CodeDialogButtons(this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CallCodeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CallCodeDialog::reject);
    AddCodeDialogHelp(this, buttons, kCallCodeHelpId, m_messages);
    TranslateCodeDialog(this, buttons, "IDD_EDIT_LOCAREA_LONGDISTCALL");
    // The selector's index, 0 to 9, is also the index into m_codes.codes, while the shown text
    // counts from 1 to 10.
    for (int n = 1; n <= 10; ++n)
        m_entries->addItem(QString::fromStdString(
            schema::FormatTranslatedText("IDMessageLocalAreaInternationalCallCodeDlgCpp02", {n})));
    // Done before the handler is connected: adding the first item already makes it current, and
    // the handler would otherwise run with no entry loaded.
    Load(0);
    connect(m_entries, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index == m_current || index < 0) return;
        // At this point the selector shows the new entry while the fields still hold the old one,
        // so Store writes to m_current.
        if (!Store()) {
            // Keeps the step back to the old entry from calling this handler again.
            const QSignalBlocker block(m_entries);
            m_entries->setCurrentIndex(m_current);
            return;
        }
        Load(index);
    });
}

// Fills the three fields from one entry and makes it the one Store writes to. The index must lie
// within the codes array.
void CallCodeDialog::Load(int entry) {
    const _LocalAreaCallCode& c = m_codes.codes[entry];
    // strnlen stops at the field's size, so a code that fills the array without a terminator is
    // still read within bounds.
    m_fields[0]->setText(QString::fromLatin1(c.code, static_cast<int>(strnlen(c.code, sizeof c.code))));
    m_fields[1]->setText(QString::number(c.flag));
    m_fields[2]->setText(QString::fromLatin1(c.second, static_cast<int>(strnlen(c.second, sizeof c.second))));
    m_current = entry;
}

// Checks the three fields together and only then writes them into the dialog's own copy of the
// codes. A refusal leaves the entry as it was and returns false, which stops both a change of
// entry and OK.
bool CallCodeDialog::Store() {
    const std::string code = m_fields[0]->text().toStdString();
    const std::string remove = m_fields[1]->text().toStdString();
    const std::string additional = m_fields[2]->text().toStdString();
    const CheckResult check = CheckCallCodeEntry(code, remove, additional);
    if (!check.ok()) {
        Show(m_messages, check.key);
        // The check's column is 0 to 2, in the order of m_fields.
        m_fields[check.column]->setFocus();
        return false;
    }
    _LocalAreaCallCode& c = m_codes.codes[m_current];
    CopyText(c.code, code);
    // Taken from the whole text, so it agrees with the copied field only when the text fits; the
    // check above has to ensure that.
    c.length = static_cast<int32_t>(code.size());
    // An empty field is stored as 0, which Load later shows as "0"; "4" is stored as the number 4,
    // not as the character.
    c.flag = static_cast<unsigned char>(remove.empty() ? 0 : remove[0] - '0');
    CopyText(c.second, additional);
    c.secondLength = static_cast<int32_t>(additional.size());
    return true;
}

// Only the entry on show is still pending, because the others were stored when the user left them.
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
    auto* buttons = CodeDialogButtons(this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CallWaitingSequenceDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CallWaitingSequenceDialog::reject);
    AddCodeDialogHelp(this, buttons, kCallWaitingHelpId, m_messages);
}

// m_sequence changes only after the check passes; until then it keeps the sequence the dialog was
// opened with, and a refused text stays in the edit for correction.
void CallWaitingSequenceDialog::accept() {
    const std::string text = m_edit->text().toStdString();
    const CheckResult check = CheckCallWaitingSequence(text);
    if (!check.ok()) {
        // This check can name a section of the language file for its message, so the section is
        // passed along with the key.
        Show(m_messages, check.key, check.section);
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
    // setModel does not take ownership, so the model gets the view as parent and is deleted with
    // it.
    m_tree->setModel(new controls::CParametersTreeModel(m_tree));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_languages);
    layout->addWidget(m_tree);
    auto* buttons = CodeDialogButtons(this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &LanguageSelectionDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &LanguageSelectionDialog::reject);
    AddCodeDialogHelp(this, buttons, kLanguageSelectionHelpId, nullptr);
    TranslateCodeDialog(this, buttons, "IDD_EDIT_SEL_LANGUAGE");
    // The window's text is the dialog's own message text.
    setWindowTitle(Tr("IDMessageEditSelLangDlgCpp00"));
    // Only trees that have a name are offered: with three trees and two names, the third stays in
    // m_trees but cannot be chosen.
    const size_t count = std::min(m_trees.size(), languageNames.size());
    for (size_t i = 0; i < count; ++i) m_languages->addItem(QString::fromStdString(languageNames[i]));
    if (count > 0) {
        // The first item is already current but the handler is not connected yet, so its tree is
        // shown by hand.
        m_current = 0;
        m_tree->SetParametersTree(&m_trees[0]);
        m_tree->expandAll();
    }
    connect(m_languages, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index == m_current) return;
        // The edited values must be fetched before SetParametersTree gives the view another tree.
        if (!TakeCurrent()) {
            const QSignalBlocker block(m_languages);
            m_languages->setCurrentIndex(m_current);
            return;
        }
        // An index of -1 means that nothing is selected; the values have been taken and the old
        // tree stays on show.
        if (index < 0) return;
        m_current = index;
        m_tree->SetParametersTree(&m_trees[static_cast<size_t>(index)]);
        m_tree->expandAll();
    });
    resize(480, 420);
}

// Brings the shown tree's edited values back into m_trees. It returns true when no language is
// current, and false when the open editor refuses its text or the model yields no tree; the caller
// must then stay on this language.
bool LanguageSelectionDialog::TakeCurrent() {
    if (m_current < 0) return true;
    if (!m_tree->EndEdit(true)) return false;
    std::unique_ptr<CParametersTree> values = m_tree->TreeModel()->GetParametersTree();
    if (!values) return false;
    // Overwrites the element in place, so the vector keeps its size and the order that matches the
    // selector.
    m_trees[static_cast<size_t>(m_current)] = *values;
    return true;
}

// The languages left earlier were taken at each switch, so only the current one remains to be
// fetched.
void LanguageSelectionDialog::accept() {
    if (TakeCurrent()) QDialog::accept();
}

}  // namespace settingspages
