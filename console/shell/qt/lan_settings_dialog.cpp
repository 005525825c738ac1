/*
 * Holds two dialogs: one edits the unit's network settings, the other asks which way data should
 * go when an edited document comes on line. The LAN dialog only shows and parses text. Its logic
 * object is loaded first, supplies the starting values, and on OK takes the parsed fields and
 * decides whether the dialog may close; Settings() then reads from it. The second dialog keeps no
 * result of its own, as Choice() looks at its radio buttons. Both share the helpers that label the
 * buttons and add the Help button.
 */
#include "console/shell/qt/lan_settings_dialog.h"

#include "console/shell/qt/window_help.h"
#include "console/shell/app_commands.h"
#include "console/common/shell_text.h"
#include "console/common/messages.h"
#include "console/shell/help_topics.h"
#include "console/shell/qt/qt_message_box.h"
#include "console/text/qt/qt_translate.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace radurad {

namespace {
// The dialogs' resource ids, which are their help ids.
constexpr uint32_t kLanSettingsHelpId = 261;
constexpr uint32_t kOfflineToConnectedHelpId = 241;

// A Help button in the dialog's button row: it opens the dialog's topic, and
// when no page opens the user is told.
void AddDialogHelp(QDialog* dialog, QDialogButtonBox* buttons, const QString& text, uint32_t helpId) {
    // The help role makes the button box emit helpRequested for this button, which is the signal
    // connected below.
    QPushButton* help = buttons->addButton(text, QDialogButtonBox::HelpRole);
    help->setObjectName("Help");
    ::text::SetControlId(help, 9);
    // Without this, Enter would open the help while the focus is on this button; now it goes on to
    // the dialog's default button.
    help->setAutoDefault(false);
    // F1 anywhere in the window opens the topic the Help button opens.
    dialog->setProperty(kHelpIdProperty, helpId);
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, dialog, [dialog, helpId] {
        if (!ShowContextHelp(helpId, false)) QtMessageBoxService(dialog).Show(radurad::HelpFailureText(), mb::kOk);
    });
}

// The explanation beside the icon: a static of its own id.
constexpr int kExplanationId = 6060;

// OK and Cancel with their English texts and their control ids.
void OkCancelTexts(QDialogButtonBox* buttons) {
    // The box must have been made with both buttons, since button() returns null for one it lacks.
    // Call this before the dialog is translated, so that the ids are in place by then.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    ::text::SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    ::text::SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
}
}  // namespace

LANSettingsDialog::LANSettingsDialog(const LAN_SETTINGS& settings, MessageBoxService* boxes, QWidget* parent)
    : QDialog(parent), m_logic(boxes) {
    // Must come before the fields are built, as their starting texts and the port are read from
    // the logic object.
    m_logic.Load(settings);
    setObjectName("IDD_LAN_SETTINGS");
    setWindowTitle(QStringLiteral("LAN Settings"));
    auto* layout = new QVBoxLayout(this);
    // The network icon beside what the dialog is for.
    auto* head = new QHBoxLayout();
    auto* icon = new QLabel(this);
    icon->setObjectName("icon");
    icon->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon, nullptr, this).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    head->addWidget(icon);
    auto* explanation = new QLabel(
        QStringLiteral("The network settings of the unit's LAN interface, and the port on which the unit accepts the console."),
        this);
    explanation->setObjectName("explanation");
    ::text::SetControlId(explanation, kExplanationId);
    explanation->setWordWrap(true);
    head->addWidget(explanation, 1);
    layout->addLayout(head);
    auto* form = new QFormLayout();
    // Each row's label carries the id of the address it names plus 4000.
    const char* labels[] = {"IP address:", "Subnet mask:", "Default gateway:"};
    // For example, 5203 labels the address control 1203, and the three entries run in step with
    // `labels` and `values`.
    const int labelIds[] = {5203, 5204, 5382};
    const CLANSettingsDlgLogic::Fields values[] = {m_logic.Address(), m_logic.Mask(), m_logic.Gateway()};
    for (int c = 0; c < 3; ++c) {
        auto* row = new QHBoxLayout();
        for (int i = 0; i < 4; ++i) {
            auto* f = new QLineEdit(this);
            f->setObjectName(QString("field%1_%2").arg(c).arg(i));
            // The validator keeps 256 and above from being typed but lets a field be emptied, so
            // accept() still has to cope with missing numbers.
            f->setValidator(new QIntValidator(0, 255, f));
            f->setMaxLength(3);
            f->setFixedWidth(44);
            // A part without a value leaves its field empty instead of showing 0.
            if (values[c][i]) f->setText(QString::number(*values[c][i]));
            // The first index is the control (0 address, 1 mask, 2 gateway), the second the part
            // from left to right; Field() and accept() rely on the same order.
            m_fields[c][i] = f;
            row->addWidget(f);
            if (i < 3) row->addWidget(new QLabel(".", this));
        }
        row->addStretch(1);
        auto* label = new QLabel(QString::fromUtf8(labels[c]), this);
        ::text::SetControlId(label, labelIds[c]);
        form->addRow(label, row);
    }
    m_port = new QLineEdit(QString::number(m_logic.Port()), this);
    m_port->setObjectName("port");
    // Wider than the range of real ports: 70000 can be typed and is handed to the logic object on
    // OK.
    m_port->setValidator(new QIntValidator(0, 999999, m_port));
    auto* portLabel = new QLabel(QStringLiteral("Port:"), this);
    ::text::SetControlId(portLabel, 5189);
    form->addRow(portLabel, m_port);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    OkCancelTexts(buttons);
    AddDialogHelp(this, buttons, QStringLiteral("Help"), kLanSettingsHelpId);
    connect(buttons, &QDialogButtonBox::accepted, this, &LANSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &LANSettingsDialog::reject);
    layout->addWidget(buttons);
    ::text::TranslateDialogResource(this, "IDD_LAN_SETTINGS");
}

// Turns the texts back into numbers and lets the logic object decide. A field that is empty or out
// of range stays unset, which is different from 0: the texts "10", "", "0", "5" give 10, unset, 0,
// 5.
void LANSettingsDialog::accept() {
    CLANSettingsDlgLogic::Fields fields[3];
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            const int v = m_fields[c][i]->text().toInt(&ok);
            if (ok && v >= 0 && v <= 255) fields[c][i] = static_cast<uint8_t>(v);
        }
    bool ok = false;
    const uint32_t port = m_port->text().toUInt(&ok);
    // A port that cannot be read is passed as 0. When OnOK returns false the dialog stays open
    // with everything as typed; QDialog::accept is reached only after it agreed.
    if (!m_logic.OnOK(fields[0], fields[1], fields[2], ok ? port : 0)) return;
    QDialog::accept();
}

OfflineToConnectedDialog::OfflineToConnectedDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Connecting to the unit"));
    setProperty(kHelpIdProperty, kOfflineToConnectedHelpId);
    auto* layout = new QVBoxLayout(this);
    // The question's icon beside the explanation.
    auto* head = new QHBoxLayout();
    auto* icon = new QLabel(this);
    icon->setObjectName("icon");
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    head->addWidget(icon);
    auto* text = new QLabel(QStringLiteral("The settings were edited off line. What should happen now?"), this);
    ::text::SetControlId(text, kExplanationId);
    text->setWordWrap(true);
    head->addWidget(text, 1);
    layout->addLayout(head);
    const char* options[] = {"Receive the settings from the unit", "Load the current data into the unit"};
    // The index is the value Choice() returns, and the control ids follow it: 1077 for receiving,
    // 1078 for loading.
    for (int i = 0; i < 2; ++i) {
        m_options[i] = new QRadioButton(QString::fromUtf8(options[i]), this);
        ::text::SetControlId(m_options[i], 1077 + i);
        m_options[i]->setObjectName(QString("option%1").arg(i));
        m_options[i]->installEventFilter(this);
        layout->addWidget(m_options[i]);
    }
    // Radio buttons with the same parent exclude each other, so with one checked from the start
    // there is always exactly one choice.
    m_options[0]->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    OkCancelTexts(buttons);
    AddDialogHelp(this, buttons, QStringLiteral("Help"), kOfflineToConnectedHelpId);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    ::text::TranslateDialogResource(this, "IDD_OFFILE_TO_CONNECTED");
}

// Testing the second button is enough, as the first is checked whenever it is not. The answer says
// nothing about Cancel, so a caller has to look at the result of exec() first.
int OfflineToConnectedDialog::Choice() const {
    return m_options[1]->isChecked() ? 1 : 0;
}

bool OfflineToConnectedDialog::eventFilter(QObject* watched, QEvent* event) {
    // A double click on a choice acts as OK.
    if (event->type() == QEvent::MouseButtonDblClick)
        for (QRadioButton* option : m_options)
            if (watched == option) {
                // The option is checked before accept() because Choice() reads the buttons
                // afterwards. Returning true keeps the radio button from handling the same
                // double-click again.
                option->setChecked(true);
                accept();
                return true;
            }
    return QDialog::eventFilter(watched, event);
}

}  // namespace radurad
