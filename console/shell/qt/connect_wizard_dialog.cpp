/*
 * Builds the connection wizard's pages as Qt widgets and ties each to its page object in
 * ConnectWizard, which holds the data. Every page is registered through AddPageWidget with
 * callbacks: one copies what was entered into the page object, the other fills the widgets from
 * it. The finish page has only the second kind, which the page object can also call itself through
 * its `changed` hook. Connect progress codes take another path: a message target that outlives the
 * wizard passes them to whichever finish page g_finishPage names. The constructor sets that
 * pointer and the destructor clears it, before the widgets go.
 */
#include "console/shell/qt/connect_wizard_dialog.h"
#include "console/controls/qt/flat_header.h"

#include "console/controls/models/text_ops.h"
#include "console/controls/qt/text_controls.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/shell/qt/qt_message_target.h"
#include "console/common/shell_text.h"
#include "console/text/qt/qt_translate.h"
#include "console/text/text_format.h"

#include <algorithm>

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QEvent>
#include <QMessageBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace radurad {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// A label with its English text and the control id its section's entry names.
QLabel* Label(const char* english, int controlId, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(english), parent);
    ::text::SetControlId(label, controlId);
    return label;
}

// The LAN, USB and modem pages each get an edit under this same object name, so a lookup by name
// has to start from the page's own widget and not from the whole wizard.
QLineEdit* PasswordEdit(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName("password");
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(static_cast<int>(conwiz::kMaxPassword));
    return e;
}

// Six digits leave room for numbers no port can have: 70000 can be typed and reaches the page
// object unchanged. An empty field is accepted as well and is read as 0 by PortOf.
QLineEdit* PortEdit(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName("port");
    // Digits only; the range is checked on Next with the translated message.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,6}"), e));
    return e;
}

// Returns 0 for an empty field and for text that is no number. The upper bound matters where
// unsigned long has 64 bits: without it the cast would turn 4294967297 into 1. "70000" comes back
// as 70000, since no port range is applied here.
uint32_t PortOf(const QLineEdit* e) {
    bool ok = false;
    const unsigned long v = e->text().toULong(&ok);
    return ok && v <= 0xFFFFFFFFul ? static_cast<uint32_t>(v) : 0;
}

QTreeWidget* DeviceList(QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    controls::UseFlatHeader(list);
    list->setObjectName("devices");
    list->setRootIsDecorated(false);
    // With single selection of whole rows, SelectedRow never has to choose between several items.
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    return list;
}

// The result is used as an index into the page's Rows(), with -1 for no selection. That holds
// because the fill callbacks add one top-level item per row in the same order; sorting the list on
// screen would break the match.
int SelectedRow(const QTreeWidget* list) {
    const QList<QTreeWidgetItem*> sel = list->selectedItems();
    return sel.isEmpty() ? -1 : list->indexOfTopLevelItem(sel.first());
}

// Runs `action` when a watched widget is double-clicked.
class DoubleClickFilter : public QObject {
public:
    DoubleClickFilter(std::function<void()> action, QObject* parent) : QObject(parent), m_action(std::move(action)) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        // The event is swallowed after the action has run, so the watched widget does not handle
        // the double-click as well. Other events go on unchanged.
        if (e->type() == QEvent::MouseButtonDblClick) {
            m_action();
            return true;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> m_action;
};

// The modem's initialisation string: typing stops at 57 characters; a longer
// string the caller passes is shown whole, and OK refuses it until it is
// shortened.
class ModemInitStringDialog : public QDialog {
public:
    // `boxes` is kept but not owned, and may be null; accept() then falls back to a plain Qt
    // message box.
    ModemInitStringDialog(const QString& text, MessageBoxService* boxes, QWidget* parent)
        : QDialog(parent), m_boxes(boxes) {
        setObjectName("IDD_MODEM_INIT_STRING");
        setWindowTitle(QStringLiteral("Modem initialisation string"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(Label("Initialisation string sent to the modem before dialling:", 6057, this));
        m_edit = new QLineEdit(text, this);
        m_edit->setObjectName("edit6058");
        layout->addWidget(m_edit);
        // The edit takes no more than the dial script's room (a longer
        // string kept in the settings stays, to be refused on OK).
        ::controls::LimitEditToMaxChars(m_edit, static_cast<int>(conwiz::kMaxInitString));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setText(Q(TS("DIALOGS.MessageBox", "IDOK")));
        buttons->button(QDialogButtonBox::Cancel)->setText(Q(TS("DIALOGS.MessageBox", "IDCANCEL")));
        ::text::SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
        ::text::SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
        // OK goes to the override below, not straight to QDialog::accept, so the dialog closes as
        // accepted only once the string has passed its checks.
        connect(buttons, &QDialogButtonBox::accepted, this, &ModemInitStringDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
        ::text::TranslateDialog(this, "DIALOGS.IDD_MODEM_INIT_STRING");
    }
    QString Text() const { return m_edit->text(); }
    // Runs two checks in turn: the length first, and CheckInitString only when the length is fine,
    // so one message at most is shown. An empty `refused` means that both passed.
    void accept() override {
        ::controls::DataExchange dx;
        ::controls::DDV_TranslatedMaxChars(dx, m_edit->text().toStdString(), static_cast<int>(conwiz::kMaxInitString));
        // Only what the dial script can carry inside its quotes.
        const std::string refused = dx.failed ? dx.message : CheckInitString(m_edit->text().toStdString());
        if (!refused.empty()) {
            const std::string& text = refused;
            if (m_boxes)
                m_boxes->Show(text, mb::kOk | mb::kIconWarning);
            else
                QMessageBox::warning(this, windowTitle(), Q(text));
            // Leaving without calling QDialog::accept keeps the dialog open with the text as it
            // was, ready to be corrected.
            m_edit->setFocus();
            return;
        }
        QDialog::accept();
    }

private:
    MessageBoxService* m_boxes;
    QLineEdit* m_edit = nullptr;
};

// The finish page of the wizard that runs now; none between runs.
CWizConFinishPage* g_finishPage = nullptr;

// The window of the connect progress codes. The document keeps it after the
// wizard has closed, so it lives as long as the program and hands the codes
// to the finish page of the wizard that runs, if any.
QtMessageTarget& ConnectProgressTarget() {
    // Made at the first call and deliberately never deleted, so a pointer the document still holds
    // stays valid. The handler captures nothing and looks at g_finishPage anew for each message,
    // which lets one target serve every later wizard.
    static auto* target = new QtMessageTarget([](uint32_t msg, uintptr_t w, intptr_t l) -> intptr_t {
        return msg == frame_msg::kConnectProgress && g_finishPage ? g_finishPage->OnConnectProgress(w, l) : 0;
    });
    return *target;
}

}  // namespace

// The wizard model is made first because the dialog is built on its sheet. The page set follows
// from the kind: 1 gives the USB page and the finish page, while any value outside 0 to 2, such as
// -1, gives the mode page, all three connection pages and the finish page.
ConnectWizardWindow::ConnectWizardWindow(ConnectWizardServices services, int singleKind, QWidget* parent)
    : m_wizard(std::make_unique<ConnectWizard>(std::move(services), singleKind)) {
    m_dialog = std::make_unique<WizardDialog>(m_wizard->Sheet(), parent);
    // A fixed-size sheet: no sizing, no minimise or maximise button.
    m_dialog->SetFixedSize(true);
    // There is one pointer for the whole program, so the window built last receives the progress
    // codes.
    g_finishPage = &m_wizard->Finish();
    m_wizard->Finish().SetWindow(&ConnectProgressTarget());
    switch (m_wizard->SingleKind()) {
        case 0:
            AddLanPage();
            break;
        case 1:
            AddUsbPage();
            break;
        case 2:
            AddModemPage();
            break;
        default:
            AddModePage();
            AddLanPage();
            AddUsbPage();
            AddModemPage();
            break;
    }
    // AddPageWidget is given no page number, so the order of the Add calls is the order in which
    // the dialog learns of the pages. The finish page has to stay after the switch to come last in
    // every variant.
    AddFinishPage();
    m_dialog->resize(560, 380);
    m_dialog->SetHeightFollowsPage(true);
}

// The pointer is cleared only if it still names this window's page, so a wizard built later keeps
// its own codes.
ConnectWizardWindow::~ConnectWizardWindow() {
    // Progress codes that still arrive find no page.
    if (g_finishPage == &m_wizard->Finish()) g_finishPage = nullptr;
    // The hook holds raw pointers to the finish page's widgets, which are deleted with the dialog
    // below.
    m_wizard->Finish().changed = nullptr;
    // The dialog goes while m_wizard still exists, since its page callbacks hold references to the
    // page objects in there.
    m_dialog.reset();
}

void ConnectWizardWindow::AddModePage() {
    auto* w = new QWidget();
    auto* layout = new QVBoxLayout(w);
    layout->addWidget(Label("Choose how the console reaches the unit.", 5051, w));
    auto* group = new QButtonGroup(w);
    const int ids[] = {1183, 1184, 1079};
    const char* english[] = {"LAN (TCP/IP)", "USB", "Dial-up modem"};
    // The three arrays run in step: kind 1 is "USB" with control id 1184 and object name "kind1".
    // The numbers 0, 1 and 2 mean the same as the constructor's singleKind.
    for (int kind = 0; kind < 3; ++kind) {
        auto* r = new QRadioButton(QString::fromUtf8(english[kind]), w);
        r->setObjectName(QString("kind%1").arg(kind));
        ::text::SetControlId(r, ids[kind]);
        // The group id is the kind itself, so checkedId() can go to SetKind without a table; it is
        // -1 while nothing is checked.
        group->addButton(r, kind);
        layout->addWidget(r);
        // A double-click on a mode chooses it and goes on, as Next does.
        r->installEventFilter(new DoubleClickFilter(
            [this, r] {
                // The button must be checked before Next is clicked, because the page's store
                // callback reads the choice from the group.
                r->setChecked(true);
                if (m_dialog->NextButton()->isEnabled()) m_dialog->NextButton()->click();
            },
            r));
    }
    layout->addStretch(1);
    ::text::TranslateDialog(w, "DIALOGS.IDD_CONNECT_WIZARD1");
    w->setProperty("raduradHelpId", 220);
    CWizConModePage& page = m_wizard->Mode();
    m_dialog->AddPageWidget(
        w, [&page, group] { page.SetKind(group->checkedId()); },
        [&page, group] {
            // A kind without a button gives null here and leaves the group as it is.
            if (QAbstractButton* b = group->button(page.Kind())) b->setChecked(true);
        });
}

void ConnectWizardWindow::AddLanPage() {
    auto* w = new QWidget();
    auto* layout = new QVBoxLayout(w);
    auto* text = Label("Enter the unit's network address and port, and its password if it has one.", 5053, w);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* form = new QFormLayout();
    auto* address = new QLineEdit(w);
    address->setObjectName("address");
    // Taken as typed or pasted, never changed into another address: Next
    // refuses it, naming the field, until it is four numbers of 0 to 255.
    auto* port = PortEdit(w);
    auto* password = PasswordEdit(w);
    form->addRow(Label("IP address:", 5054, w), address);
    form->addRow(Label("Port:", 5055, w), port);
    form->addRow(Label("Password:", 5056, w), password);
    layout->addLayout(form);
    layout->addStretch(1);
    ::text::TranslateDialog(w, "DIALOGS.IDD_CONNECT_WIZARD21");
    w->setProperty("raduradHelpId", 221);
    CWizConTCPIPPage& page = m_wizard->Lan();
    m_dialog->AddPageWidget(
        w,
        [&page, address, port, password] {
            // The address is passed on as raw text, and a port that cannot be read arrives as 0;
            // nothing is judged in this callback.
            page.m_address = address->text().toStdString();
            page.m_port = PortOf(port);
            page.m_password = password->text().toStdString();
            // The password stays in the widget no longer than needed: it is wiped once copied, and
            // again on each fill. Coming back to the page therefore shows an empty field, and what
            // is typed then replaces the earlier password, even if that is nothing.
            password->clear();
        },
        [&page, address, port, password] {
            address->setText(Q(page.m_address));
            port->setText(QString::number(page.m_port));
            password->clear();
            password->setFocus();
        });
}

void ConnectWizardWindow::AddUsbPage() {
    auto* w = new QWidget();
    auto* layout = new QVBoxLayout(w);
    auto* text = Label("Select the unit attached to this computer, and enter its password if it has one.", 5057, w);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* listLabel = Label("Units found:", 1347, w);
    layout->addWidget(listLabel);
    auto* list = DeviceList(w);
    list->setHeaderLabels({Q(T("IDWizConUSB.DeviceID")), Q(T("IDWizConUSB.Manufacturer"))});
    list->setColumnWidth(0, 350);
    layout->addWidget(list, 1);
    auto* passwordLabel = Label("Password:", 1346, w);
    auto* password = PasswordEdit(w);
    layout->addWidget(passwordLabel);
    layout->addWidget(password);
    auto* noUnit = Label("No USB unit was found. Check the cable and the unit's power.", 1344, w);
    noUnit->setObjectName("nounit");
    noUnit->setWordWrap(true);
    layout->addWidget(noUnit);
    ::text::TranslateDialog(w, "DIALOGS.IDD_CONNECT_WIZARD22");
    w->setProperty("raduradHelpId", 222);
    CWizConUSBPage& page = m_wizard->Usb();
    m_dialog->AddPageWidget(
        w,
        [&page, list, password] {
            // Stored as a row number, not as a device id, so it means something only against the
            // Rows() the list was filled from.
            page.m_selected = SelectedRow(list);
            page.m_password = password->text().toStdString();
            password->clear();
        },
        [&page, list, password, noUnit, listLabel, passwordLabel] {
            password->clear();
            // The list is rebuilt on every fill, so it follows whatever Rows() holds now.
            list->clear();
            for (const auto& row : page.Rows())
                list->addTopLevelItem(new QTreeWidgetItem({Q(row.deviceId), Q(row.manufacturer)}));
            // The stored row may be -1 or beyond the end of a list that has become shorter: with
            // m_selected at 2 and two rows left, nothing is selected. Without the test
            // topLevelItem would return null and the next line would use it.
            if (page.m_selected >= 0 && page.m_selected < list->topLevelItemCount()) {
                QTreeWidgetItem* row = list->topLevelItem(page.m_selected);
                row->setSelected(true);
                list->setCurrentItem(row);
                list->scrollToItem(row);
            }
            // The page has two faces: the list and the password with their labels, or the notice
            // that no unit was found. Both are set on each fill, so the page can change from one
            // to the other when it is shown again.
            for (QWidget* shown : {static_cast<QWidget*>(list), static_cast<QWidget*>(password),
                                   static_cast<QWidget*>(listLabel), static_cast<QWidget*>(passwordLabel)})
                shown->setVisible(!page.NoUnit());
            noUnit->setVisible(page.NoUnit());
            if (!page.NoUnit()) list->setFocus();
        });
}

void ConnectWizardWindow::AddModemPage() {
    auto* w = new QWidget();
    auto* layout = new QVBoxLayout(w);
    auto* text = Label("Select the modem, enter the unit's telephone number and its password if it has one.", 5058, w);
    text->setWordWrap(true);
    layout->addWidget(text);
    // Everything that needs a modem sits in this one container, so a single setVisible swaps it
    // for the notice below.
    auto* body = new QWidget(w);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(Label("Modems:", 1347, body));
    auto* list = DeviceList(body);
    list->setHeaderLabels({Q(T("IDWizConRS232Page.DeviceName"))});
    bodyLayout->addWidget(list, 1);
    auto* init = new QPushButton(QStringLiteral("Initialisation string..."), body);
    init->setObjectName("initstring");
    ::text::SetControlId(init, 1124);
    bodyLayout->addWidget(init);
    auto* form = new QFormLayout();
    auto* phone = new QLineEdit(body);
    phone->setObjectName("phone");
    auto* port = PortEdit(body);
    auto* password = PasswordEdit(body);
    // Ids 1346 and 1347 stand for other controls on the USB page. Each page is translated on its
    // own with its own section, so an id has to be unique only within its page.
    form->addRow(Label("Telephone number:", 1346, body), phone);
    form->addRow(Label("Port:", 1414, body), port);
    form->addRow(Label("Password:", 1348, body), password);
    bodyLayout->addLayout(form);
    layout->addWidget(body, 1);
    auto* noModem = Label("No modem was found. Plug a USB modem into this computer or connect a modem to its serial "
                          "port, then click Back and choose the modem connection again. To dial, your user must be in "
                          "the dialout group (sudo usermod -aG dialout $USER, then log out and in again) and the ppp "
                          "package (pppd and chat) must be installed.",
                          1349, w);
    noModem->setObjectName("nomodem");
    // It says what to do: a long text, wrapped to the page's width.
    noModem->setWordWrap(true);
    layout->addWidget(noModem);
    ::text::TranslateDialog(w, "DIALOGS.IDD_CONNECT_WIZARD23");
    w->setProperty("raduradHelpId", 223);
    CWizConRS232Page& page = m_wizard->Modem();
    MessageBoxService* boxes = m_wizard->Services().messageBox;
    // The selection is read from the list here because the store callback has not run yet while
    // the page is still open. The string functions take no row of their own, so m_selected has to
    // be set first; with no row selected the button does nothing. With `w` as the context, the
    // connection ends together with the page.
    QObject::connect(init, &QPushButton::clicked, w, [&page, list, w, boxes] {
        page.m_selected = SelectedRow(list);
        if (page.m_selected < 0) return;
        ModemInitStringDialog dlg(Q(page.SelectedInitString()), boxes, w);
        // The new string goes to the page object as soon as the dialog is accepted, without
        // waiting for Next. Cancel changes nothing but m_selected.
        if (dlg.exec() == QDialog::Accepted) page.SetInitString(dlg.Text().toStdString());
    });
    m_dialog->AddPageWidget(
        w,
        [&page, list, phone, port, password] {
            page.m_selected = SelectedRow(list);
            page.m_phoneNumber = phone->text().toStdString();
            page.m_port = PortOf(port);
            page.m_password = password->text().toStdString();
            password->clear();
        },
        [&page, list, phone, port, password, body, noModem] {
            password->clear();
            phone->setText(Q(page.m_phoneNumber));
            port->setText(QString::number(page.m_port));
            list->clear();
            for (const auto& row : page.Rows()) list->addTopLevelItem(new QTreeWidgetItem({Q(row.listName)}));
            // The same guard as on the USB page: a row number that no longer fits the list selects
            // nothing.
            if (page.m_selected >= 0 && page.m_selected < list->topLevelItemCount()) {
                QTreeWidgetItem* row = list->topLevelItem(page.m_selected);
                row->setSelected(true);
                list->setCurrentItem(row);
                list->scrollToItem(row);
            }
            body->setVisible(!page.NoModem());
            noModem->setVisible(page.NoModem());
            // The password is what is typed next; after a refused number, the number.
            if (page.m_focusPhone)
                phone->setFocus();
            else if (!page.NoModem())
                password->setFocus();
        });
}

void ConnectWizardWindow::AddFinishPage() {
    auto* w = new QWidget();
    auto* layout = new QVBoxLayout(w);
    auto* busy = new QProgressBar(w);
    busy->setObjectName("animation");
    busy->setRange(0, 0);  // runs without end while connecting
    busy->setTextVisible(false);
    layout->addWidget(busy);
    auto* status = new QLabel(w);
    status->setObjectName("status");
    status->setWordWrap(true);
    layout->addWidget(status);
    auto* progress = new QProgressBar(w);
    progress->setObjectName("progress");
    progress->setRange(0, 100);
    layout->addWidget(progress);
    layout->addStretch(1);
    ::text::TranslateDialog(w, "DIALOGS.IDD_CONNECT_WIZARD3");
    w->setProperty("raduradHelpId", 224);
    CWizConFinishPage& page = m_wizard->Finish();
    // Copies the page's whole state to the widgets each time, so it can run at any moment and any
    // number of times. QProgressBar ignores a value outside its range, so the percentage has to
    // lie within 0 to 100 for the bar to move.
    auto load = [&page, busy, status, progress] {
        busy->setVisible(page.Animating());
        status->setText(Q(page.Status()));
        progress->setVisible(page.ProgressShown());
        progress->setValue(static_cast<int>(page.ProgressPercent()));
    };
    // The page object gets the same function as the dialog, so changes during connecting are drawn
    // as the first showing is. The store callback stays empty because nothing is entered on this
    // page.
    page.changed = load;
    m_dialog->AddPageWidget(w, {}, load);
}

}  // namespace radurad
