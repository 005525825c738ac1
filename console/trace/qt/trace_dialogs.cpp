/*
 * Builds the option dialogs for the traces, the small dialog that picks what to clear, and the
 * list of port names. The option dialog keeps its state in a CTraceOptionsLogic: the constructor
 * fills the controls from it, port ticks go to it as they are made, and Refresh shows its port
 * ticks and enabled state. Kind boxes and the file name stay in the controls until TakeControls
 * copies them over. OK, or the sheet around an embedded page, calls Store, which takes the
 * controls first and then has the logic store them.
 */
#include "console/trace/qt/trace_dialogs.h"

#include "console/common/messages.h"
#include "console/common/qt/dialog_helpers.h"
#include "console/controls/models/ml_file_dialog.h"
#include "console/document/admin_sets.h"
#include "console/document/raduraddoc.h"
#include "outside/templates/paramtree.h"
#include "console/common/shell_text.h"
#include "console/text/qt/qt_translate.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace radurad::trace {

namespace {

// The name serves twice: as the dialog's object name and, behind "DIALOGS.", as the section its
// texts are translated from. The return after the switch covers a value outside the three cases.
const char* Resource(OptionsKind kind) {
    switch (kind) {
        case OptionsKind::RealTime:
            return "IDD_SYSTEM_TRACE";
        case OptionsKind::Internal:
            return "IDD_INTERNAL_TRACE";
        case OptionsKind::Display:
            return "IDD_INTERNAL_DISPLAY";
    }
    return "";
}

// Control ids of the record-kind boxes, in the order of the kinds, and their English texts.
constexpr int kKindIds[kKindCount] = {1163, 1164, 1165, 1166, 1167, 1349, 1350};
// Paired with kKindIds by index, and the same index picks m_kinds[k] and the logic's kinds[k]. So
// k = 5 is "PIN" with id 1349 and object name check1349. A change of order has to be made in both
// arrays and has to match the logic.
constexpr const char* kKindTexts[kKindCount] = {"DTMF and dialling", "Guidance", "Messages", "Process events",
                                                "Caller ID",         "PIN",      "DID"};

// The English caption of the dialog of each kind.
const char* EnglishCaption(OptionsKind kind) {
    switch (kind) {
        case OptionsKind::RealTime:
            return "Real-Time Trace Options";
        case OptionsKind::Internal:
            return "Internal Trace Options";
        case OptionsKind::Display:
            return "Trace Listing";
    }
    return "";
}

// A control with its English text and the control id its section's entry names.
template <class W>
W* Control(W* widget, int controlId) {
    ::text::SetControlId(widget, controlId);
    // Handing the widget back in its own type lets a call be nested in addWidget or followed by
    // setText.
    return widget;
}

// fromStdString reads the bytes as UTF-8, and TakeControls writes the file name back with
// toStdString, so a name outside ASCII survives the round trip.
QString TraceQ(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

// The names come in the tree's sibling order. The result is not empty: with no names found,
// numbers 1 to 24 are put behind the translated word.
std::vector<std::string> TracePortNames(CRaduradDoc& doc) {
    std::vector<std::string> names;
    // A null here runs through the next two lines: no tree gives no port node, and no port node
    // ends the loop before its first step. Settings not yet decoded, a missing node and a node
    // without children thus all end in the numbered names.
    CParametersTree* tree = doc.Sets().Decoded() ? doc.Sets().Hardware() : nullptr;
    CParametersNode* ports = tree ? tree->GetParameterNodeByID("IDEditAllPorts") : nullptr;
    for (CParametersNode* n = ports ? tree->GetChildItem(ports) : nullptr; n; n = tree->GetNextSiblingItem(n))
        names.push_back(n->GetName().str());
    // Before the hardware settings are read the unit's 24 ports go by number.
    if (names.empty())
        for (int p = 1; p <= 24; ++p) names.push_back(T("IDPort") + " " + std::to_string(p));
    return names;
}

TraceOptionsDialog::TraceOptionsDialog(OptionsKind kind, SystemTraceSettings& filter,
                                       std::vector<std::string> portNames, QWidget* parent, bool listPorts,
                                       bool embedded)
    : QDialog(parent), m_logic(std::make_unique<CTraceOptionsLogic>(kind, filter, std::move(portNames), listPorts)) {
    m_embedded = embedded;
    // A QDialog is a window of its own even with a parent; the plain widget flag makes it lie
    // inside the sheet's page.
    if (embedded) setWindowFlags(Qt::Widget);
    const std::string section = std::string("DIALOGS.") + Resource(kind);
    const auto text = [](const char* english) { return QString::fromUtf8(english); };
    setObjectName(Resource(kind));
    setWindowTitle(text(EnglishCaption(kind)));
    auto* layout = new QVBoxLayout(this);
    CTraceOptionsLogic& logic = *m_logic;
    // Boxes that a kind lacks are not created and their pointers stay null, which is why Refresh
    // and TakeControls test them first.
    if (logic.HasActiveBox()) {
        m_active = Control(new QCheckBox(text("Trace on"), this), 1348);
        m_active->setObjectName("check1348");
        layout->addWidget(m_active);
        // toggled also fires for setChecked, so this slot can run while the constructor fills the
        // boxes further down. The controls Refresh touches must exist by then, so the filling has
        // to stay behind the building.
        connect(m_active, &QCheckBox::toggled, this, [this](bool on) {
            m_logic->active = on;
            Refresh();
        });
    }
    auto* columns = new QHBoxLayout();
    // The record kinds: a bold section label over a framed column of boxes.
    auto* kindColumn = new QVBoxLayout();
    kindColumn->addWidget(Control(new QLabel(text("Record kinds"), this), 1100));
    auto* kinds = new QFrame(this);
    kinds->setFrameShape(QFrame::StyledPanel);
    kindColumn->addWidget(kinds, 1);
    auto* kindLayout = new QVBoxLayout(kinds);
    for (int k = 0; k < kKindCount; ++k) {
        m_kinds[k] = Control(new QCheckBox(text(kKindTexts[k]), kinds), kKindIds[k]);
        m_kinds[k]->setObjectName(QString("check%1").arg(kKindIds[k]));
        kindLayout->addWidget(m_kinds[k]);
    }
    if (logic.HasDisplayBoxes()) {
        m_noPort = Control(new QCheckBox(text("Records without a port"), kinds), 1369);
        m_noPort->setObjectName("check1369");
        m_sortByPort = Control(new QCheckBox(text("Sort by port"), kinds), 1370);
        m_sortByPort->setObjectName("check1370");
        kindLayout->addWidget(m_noPort);
        kindLayout->addWidget(m_sortByPort);
    }
    kindLayout->addStretch(1);
    columns->addLayout(kindColumn);
    auto* portBox = new QVBoxLayout();
    m_allPorts = Control(new QCheckBox(text("All ports"), this), 1169);
    m_allPorts->setObjectName("check1169");
    portBox->addWidget(m_allPorts);
    m_ports = new QListWidget(this);
    m_ports->setObjectName("list1129");
    // This text is looked up by kind, since the port column's heading depends on it. Id 5129 is
    // what the bold setting below finds the label by.
    auto* header = Control(new QLabel(TraceQ(T(PortColumnKey(kind))), this), 5129);
    portBox->addWidget(header);
    portBox->addWidget(m_ports, 1);
    columns->addLayout(portBox, 1);
    layout->addLayout(columns, 1);
    if (logic.HasFileName()) {
        auto* fileRow = new QHBoxLayout();
        const char* file = kind == OptionsKind::Display ? "Listing file" : "Log file";
        fileRow->addWidget(Control(new QLabel(text(file), this), 1157));
        m_file = new QLineEdit(TraceQ(logic.fileName), this);
        m_file->setObjectName("edit1157");
        fileRow->addWidget(m_file, 1);
        m_browse = Control(new QPushButton(text("Browse..."), this), 1124);
        m_browse->setObjectName("button1124");
        fileRow->addWidget(m_browse);
        layout->addLayout(fileRow);
        connect(m_browse, &QPushButton::clicked, this, &TraceOptionsDialog::Browse);
    }
    if (!embedded) {
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        Control(buttons->button(QDialogButtonBox::Ok), 1)->setText(text("OK"));
        Control(buttons->button(QDialogButtonBox::Cancel), 2)->setText(text("Cancel"));
        connect(buttons, &QDialogButtonBox::accepted, this, &TraceOptionsDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
    }
    ::text::TranslateDialog(this, section);
    // The skin shows the two section labels in bold.
    radurad::SetBoldStatics(this, {1100, 5129});

    m_filling = true;
    for (size_t row = 0; row < logic.RowCount(); ++row) {
        auto* item = new QListWidgetItem(TraceQ(logic.RowName(row)), m_ports);
        // The tick box appears once the item has a check state, which the Refresh at the end of
        // the filling gives it.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The item carries its row number in the logic, so the change slot can tell from the item
        // alone which port was ticked.
        item->setData(Qt::UserRole, static_cast<int>(row));
    }
    if (m_active) m_active->setChecked(logic.active);
    for (int k = 0; k < kKindCount; ++k) m_kinds[k]->setChecked(logic.kinds[k] != 0);
    if (m_noPort) m_noPort->setChecked(logic.noPort);
    if (m_sortByPort) m_sortByPort->setChecked(logic.sortByPort);
    m_filling = false;
    Refresh();

    // clicked, unlike toggled, comes from the user's action and not from setChecked, so Refresh
    // can set this box without starting the slot again. The controls are taken first so that the
    // logic is up to date when the ports change.
    connect(m_allPorts, &QCheckBox::clicked, this, [this](bool on) {
        TakeControls();
        m_logic->SetAllPorts(on);
        Refresh();
    });
    connect(m_ports, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // Refresh sets the check states itself and each change would come back here as if the user
        // had made it, calling Refresh again from within. The flag stops that.
        if (m_filling) return;
        m_logic->SetRowChecked(static_cast<size_t>(item->data(Qt::UserRole).toInt()),
                               item->checkState() == Qt::Checked);
        Refresh();
    });
    resize(520, 460);
}

TraceOptionsDialog::~TraceOptionsDialog() = default;

// Shows the logic's port ticks and enabled state. The kind boxes' ticks and the file name are left
// alone, so entries not yet taken over are not lost when a port is ticked.
void TraceOptionsDialog::Refresh() {
    m_filling = true;
    CTraceOptionsLogic& logic = *m_logic;
    for (int row = 0; row < m_ports->count(); ++row)
        m_ports->item(row)->setCheckState(logic.RowChecked(static_cast<size_t>(row)) ? Qt::Checked : Qt::Unchecked);
    m_allPorts->setChecked(logic.AllPorts());
    const bool on = logic.DependentsEnabled();
    for (QCheckBox* box : m_kinds) box->setEnabled(on);
    m_allPorts->setEnabled(on);
    m_ports->setEnabled(on);
    // The file row goes grey with the trace switch for the real-time kind; for another kind that
    // has a file name it stays usable.
    if (m_file && logic.Kind() == OptionsKind::RealTime) {
        m_file->setEnabled(on);
        m_browse->setEnabled(on);
    }
    m_filling = false;
}

// The port ticks are missing here because the list's slot hands them to the logic at once. A
// control that was not created leaves its value in the logic as it was.
void TraceOptionsDialog::TakeControls() {
    CTraceOptionsLogic& logic = *m_logic;
    if (m_active) logic.active = m_active->isChecked();
    for (int k = 0; k < kKindCount; ++k) logic.kinds[k] = m_kinds[k]->isChecked() ? 1 : 0;
    if (m_noPort) logic.noPort = m_noPort->isChecked();
    if (m_sortByPort) logic.sortByPort = m_sortByPort->isChecked();
    if (m_file) logic.fileName = m_file->text().toStdString();
}

void TraceOptionsDialog::Browse() {
    const char* filterKey =
        m_logic->Kind() == OptionsKind::RealTime ? "IDMessageSystemTraceDlg_02" : "IDMessageInternalDisplayDlgCpp01";
    // The translated save dialog, with no file name; it asks before an
    // existing file is replaced.
    text::CMLFileDialog dialog(false, "log", std::string(),
                               text::ofn::kHideReadOnly | text::ofn::kOverwritePrompt, T(filterKey));
    // The path goes into the edit field and reaches the logic later through TakeControls, the same
    // way as a typed name. Cancel keeps the old text.
    if (dialog.DoModal() == mb::kIdOk) m_file->setText(TraceQ(dialog.GetPathName()));
}

void TraceOptionsDialog::keyPressEvent(QKeyEvent* event) {
    // As a page, Enter and Escape belong to the sheet's buttons.
    if (m_embedded) {
        // QDialog's handler would press the default button or reject on these keys. The plain
        // widget's handler ignores the key, which lets it travel up to the sheet.
        QWidget::keyPressEvent(event);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TraceOptionsDialog::Store() {
    TakeControls();
    m_logic->Store();
}

// Storing comes before the close, so the caller finds the values in place when the dialog returns.
// Cancel goes to reject and skips Store.
void TraceOptionsDialog::accept() {
    Store();
    QDialog::accept();
}

// Both boxes start unticked, so OK without a tick asks for nothing to be cleared.
InternalTraceClearDialog::InternalTraceClearDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("IDD_INTERNAL_TRACECLEAR");
    setWindowTitle(QStringLiteral("Clear Internal Trace"));
    auto* layout = new QVBoxLayout(this);
    m_trace = new QCheckBox(QStringLiteral("Clear trace data"), this);
    m_trace->setObjectName("check1163");
    ::text::SetControlId(m_trace, 1163);
    m_errorLog = new QCheckBox(QStringLiteral("Clear error trace data"), this);
    m_errorLog->setObjectName("check1164");
    ::text::SetControlId(m_errorLog, 1164);
    layout->addWidget(m_trace);
    layout->addWidget(m_errorLog);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    ::text::SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    ::text::SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    ::text::TranslateDialogResource(this, "IDD_INTERNAL_TRACECLEAR");
}

// Reads the box itself, so the dialog must still exist. A tick made before Cancel still reads true
// here; the caller has to look at the dialog's result first.
bool InternalTraceClearDialog::ClearTrace() const {
    return m_trace->isChecked();
}

bool InternalTraceClearDialog::ClearErrorLog() const {
    return m_errorLog->isChecked();
}

}  // namespace radurad::trace
