#include "console/editors/system/qt/system_dialogs_qt.h"

#include "console/editors/settingspages/qt/code_dialogs.h"
#include "console/editors/settingspages/qt/tree_edit_dialog.h"

#include "console/document/raduraddoc.h"
#include "console/document/line_operations.h"
#include "console/editors/system/qt/system_parameter_page_widget.h"
#include "console/editors/system/qt/trunk_group_dialog.h"
#include "console/schema/validate_params.h"
#include "console/tables/mailbox_list.h"
#include "core/codec/encoderdecoder.h"
#include "core/codec/records.h"
#include "console/document/group_operations.h"
#include "console/document/table_groups.h"
#include "console/shell/command_table.h"
#include "console/shell/commands.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/shell/view_logic.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "console/controls/qt/text_controls.h"
#include "console/text/qt/qt_translate.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimeEdit>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace syspages {
namespace {

QString SystemDialogTr(const char* key) {
    return QString::fromStdString(text::GetTranslatedText(key));
}

// The names of the guidance slots in the language selection: a slot's prompt
// language as the unit's guidance record names it (the text begins with the
// slot's number), else the slot's number alone.
std::vector<std::string> GuidanceSlotNames(radurad::CRaduradDoc* doc, int slots) {
    // Each slot starts out with its number as text, so the early returns below, and slots that no
    // entry names, still give exactly one name per slot.
    std::vector<std::string> names;
    for (int i = 0; i < slots; ++i) names.push_back(std::to_string(i + 1));
    CEncoderDecoder* codec = doc ? doc->Groups().GetEncoderDecoder() : nullptr;
    _ADMIEX* admi = doc ? doc->Groups().GetAdminTable() : nullptr;
    if (!codec || !admi) return names;
    _VM::CString* list = nullptr;
    int count = 0;
    auto* guidance = reinterpret_cast<guidance_inf*>(admi->image + mailboxes::kGuidanceOffset);
    if (!codec->GetLanguageList(&list, &count, guidance, 0, 0, 0) || !list) return names;
    for (int i = 0; i < count; ++i) {
        const std::string entry = list[i].str();
        // The leading number picks the slot: an entry that begins with 3 replaces names[2]. Text
        // without a leading number gives 0 and is skipped, as is a number above the slot count.
        const int slot = std::atoi(entry.c_str());
        if (slot >= 1 && slot <= slots) names[static_cast<size_t>(slot - 1)] = entry;
    }
    // The texts have been copied into names by now, so the list can be released.
    CEncoderDecoder::DeleteLanguageList(list);
    return names;
}

QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)
        ->setText(QString::fromStdString(text::GetSectionText("DIALOGS.MessageBox", "IDOK")));
    buttons->button(QDialogButtonBox::Cancel)
        ->setText(QString::fromStdString(text::GetSectionText("DIALOGS.MessageBox", "IDCANCEL")));
    // Because accept is virtual, OK runs the accept override of the dialog passed in, and with it
    // that dialog's own checks.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// A combo box of the dialog offering enable (enumeration 105) and disable (106).
QComboBox* EnableDisable(QDialog* dialog, const char* name, int controlId) {
    auto* combo = new QComboBox(dialog);
    combo->setObjectName(name);
    // The fill call below is given the dialog and the id, not the combo, so the combo needs its
    // parent and its id before that call.
    text::SetControlId(combo, controlId);
    ::controls::FillComboWithNumberedTexts(dialog, controlId, {105, 106});
    return combo;
}

// The returned function keeps a reference to the document and must not outlive it. Without a
// message service the text is dropped.
std::function<void(const std::string&)> DocumentMessages(radurad::CRaduradDoc& doc) {
    return [&doc](const std::string& text) {
        if (radurad::MessageBoxService* boxes = doc.Services().messageBox) boxes->Show(text, radurad::mb::kOk);
    };
}

}  // namespace

// ---- maintenance

MaintenanceDialog::MaintenanceDialog(const MaintenanceBytes& record, Sender send,
                                     std::function<void(const std::string&)> message, QWidget* parent)
    : QDialog(parent), m_record(record), m_send(std::move(send)), m_message(std::move(message)) {
    setObjectName("maintenanceDialog");
    setWindowTitle(SystemDialogTr("IDMaintenanceDlgTitle"));
    const MaintenanceValues v = MaintenanceFromRecord(record);
    m_maintenance = EnableDisable(this, "maintenanceMode", 1201);
    // Index 0 is enable and index 1 disable, following the order in which EnableDisable fills the
    // list. accept() reads both combos back by the same rule, so the two must change together.
    m_maintenance->setCurrentIndex(v.maintenance ? 0 : 1);
    m_start = new QTimeEdit;
    m_start->setObjectName("startTime");
    m_start->setDisplayFormat("H:mm");
    // A start time the field cannot show shows as not set; it is kept
    // unless the administrator sets one.
    m_timeGiven = v.timeSet;
    m_start->setTime(v.timeSet ? QTime(v.hour, v.minute) : QTime(0, 0));
    // Qt shows the special text while the value equals the minimum, which for a time edit is 0:00,
    // the value just set.
    if (!v.timeSet) m_start->setSpecialValueText(SystemDialogTr("IDNotSet"));
    // Connected after the first setTime, so filling the field does not count as a change by the
    // user. The first real change marks the time as given and drops the special text, so that
    // going back to 0:00 then shows as a time.
    connect(m_start, &QTimeEdit::timeChanged, this, [this] {
        m_timeGiven = true;
        m_start->setSpecialValueText(QString());
    });
    m_standby = EnableDisable(this, "standbyMode", 1171);
    m_standby->setCurrentIndex(v.standby ? 0 : 1);
    // The delay shows as the unit holds it, also one the unit cannot take; only
    // a delay the administrator typed is checked.
    m_shownDelay = QString::number(v.delay);
    m_delay = new QLineEdit(m_shownDelay);
    m_delay->setObjectName("standbyDelay");
    // The pattern allows no digits or up to three, such as 5 or 120. Whether the value is
    // acceptable is decided only on OK.
    m_delay->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,3}"), m_delay));
    auto* form = new QFormLayout(this);
    form->addRow(SystemDialogTr("IDMaintenanceDlgMode"), m_maintenance);
    form->addRow(SystemDialogTr("IDMaintenanceDlgStart"), m_start);
    form->addRow(SystemDialogTr("IDMaintenanceDlgStandby"), m_standby);
    form->addRow(SystemDialogTr("IDMaintenanceDlgDelay"), m_delay);
    form->addRow(OkCancel(this));
}

void MaintenanceDialog::accept() {
    MaintenanceChanges c;
    c.maintenance = m_maintenance->currentIndex() == 0;
    c.standby = m_standby->currentIndex() == 0;
    // A start time that was neither set in the record nor touched by the user stays out of the
    // changes.
    if (m_timeGiven) c.start = std::make_pair(m_start->time().hour(), m_start->time().minute());
    bool number = true;
    // Text equal to what was first shown leaves the delay out of the changes. An emptied field
    // differs from it and fails toInt, so number becomes false and OK is refused.
    if (m_delay->text() != m_shownDelay) c.delay = m_delay->text().toInt(&number);
    // The changes go into a copy, so m_record keeps its old bytes both when the values are refused
    // and when sending fails.
    MaintenanceBytes record = m_record;
    if (!number || !MaintenanceToRecord(c, record)) {
        if (m_message) m_message(text::GetTranslatedText("IDMsgSystemMaintenanceDlg_cpp1"));
        m_delay->setFocus();
        return;
    }
    // The controls keep what the user set when the unit refuses it.
    if (m_send && !m_send(record)) return;
    // Reached only when the sender returned true or none was given; Record() then hands these
    // bytes to the caller.
    m_record = record;
    QDialog::accept();
}

bool RunMaintenanceCommand(radurad::CRaduradDoc& doc, QWidget* parent) {
    MaintenanceBytes record;
    std::memcpy(record.data(), doc.AdminTable().data() + kMaintenanceOffset, record.size());
    MaintenanceDialog dialog(
        record, [&doc](const MaintenanceBytes& r) { return doc.WriteMaintenanceSettings(r); }, DocumentMessages(doc),
        parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    // On acceptance the sender has already passed this record on through WriteMaintenanceSettings
    // with success. Copying it here brings the document's table in line; a cancelled dialog leaves
    // the table as it was.
    std::memcpy(doc.AdminTable().data() + kMaintenanceOffset, dialog.Record().data(), record.size());
    return true;
}

// ---- initialise

InitialiseDialog::InitialiseDialog(const InitialiseBytes& record, std::function<void(const std::string&)> message,
                                   QWidget* parent)
    : QDialog(parent), m_record(record), m_show(std::move(message)) {
    setObjectName("initialiseDialog");
    setWindowTitle(SystemDialogTr("IDInitialiseDlgTitle"));
    const InitialiseValues v = InitialiseFromRecord(record);
    // Digits only, as many as typed or pasted: a number too long is refused
    // on OK with the rule, never cut to one the user did not give.
    auto digits = [](const char* name, const QString& text) {
        auto* edit = new QLineEdit(text);
        edit->setObjectName(name);
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
        return edit;
    };
    m_length = digits("numberLength", QString::number(v.length));
    m_system = digits("systemManager", QString::fromStdString(v.systemManager));
    m_message = digits("messageManager", QString::fromStdString(v.messageManager));
    auto* form = new QFormLayout(this);
    auto* warning = new QLabel(SystemDialogTr("IDInitialiseDlgWarning"));
    warning->setWordWrap(true);
    form->addRow(warning);
    form->addRow(SystemDialogTr("IDInitialiseDlgLength"), m_length);
    form->addRow(SystemDialogTr("IDInitialiseDlgSystemManager"), m_system);
    form->addRow(SystemDialogTr("IDInitialiseDlgMessageManager"), m_message);
    form->addRow(OkCancel(this));
}

void InitialiseDialog::accept() {
    InitialiseValues v;
    bool number = false;
    // An empty field or a number too large for an int fails the conversion, and the length goes to
    // the check as 0.
    v.length = m_length->text().toInt(&number);
    if (!number) v.length = 0;
    v.systemManager = m_system->text().toStdString();
    v.messageManager = m_message->text().toStdString();
    const InitialiseRefusal refusal = CheckInitialise(v);
    // The refusal names its field, 0 for the length, 1 for the system manager and anything else
    // for the message manager, and the focus goes there. m_record is still unchanged at this
    // point.
    if (!refusal.text.empty()) {
        if (m_show) m_show(refusal.text);
        (refusal.field == 0 ? m_length : refusal.field == 1 ? m_system : m_message)->setFocus();
        return;
    }
    InitialiseToRecord(v, m_record);
    QDialog::accept();
}

bool RunInitialiseCommand(radurad::CRaduradDoc& doc, QWidget* parent) {
    InitialiseBytes record;
    std::memcpy(record.data(), doc.AdminTable().data() + kManagerRecordOffset, record.size());
    InitialiseDialog dialog(record, DocumentMessages(doc), parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    sysrstclr request;
    // Copies as many bytes as the request holds, so InitialiseBytes must be at least that long.
    // The document's admin table is only read in this function; the edited values leave through
    // the request alone.
    std::memcpy(request.data, dialog.Record().data(), sizeof request.data);
    // Only an operation that ends as Done counts as success; every other end gives false.
    return radurad::CLineOperations(doc).InitializeSystem(request) == radurad::UnitOperationEnd::Done;
}

// ---- date and time

bool SetDateTimeCtrlRange(QDateTimeEdit* control) {
    const QDate first(2000, 1, 1);
    const QDate last(2036, 12, 31);
    if (!control || !first.isValid() || !last.isValid()) return false;
    control->setDateRange(first, last);
    return control->minimumDate() == first && control->maximumDate() == last;
}

DateTimeDialog::DateTimeDialog(const ClockBytes& record, bool twelveHour,
                               std::function<void(const std::string&)> message, QWidget* parent)
    : QDialog(parent), m_record(record), m_show(std::move(message)) {
    setObjectName("dateTimeDialog");
    setWindowTitle(SystemDialogTr("IDDateTimeDlgTitle"));
    const ClockValues v = ClockFromRecord(record);
    QDate date(v.year, v.month, v.day);
    if (!date.isValid()) date = QDate(2000, 1, 1);
    QTime time(v.hour, v.minute);
    if (!time.isValid()) time = QTime(0, 0);
    m_date = new QDateEdit(date);
    m_date->setObjectName("unitDate");
    m_date->setDisplayFormat("dd/MM/yyyy");
    SetDateTimeCtrlRange(m_date);
    m_time = new QTimeEdit(time);
    m_time->setObjectName("unitTime");
    m_time->setDisplayFormat(twelveHour ? "hh:mm AP" : "HH:mm");
    ::text::SetControlId(m_date, 1262);
    ::text::SetControlId(m_time, 1263);
    auto* dateLabel = new QLabel(SystemDialogTr("IDDateTimeDlgDate"));
    auto* timeLabel = new QLabel(SystemDialogTr("IDDateTimeDlgTime"));
    dateLabel->setBuddy(m_date);
    timeLabel->setBuddy(m_time);
    ::text::SetControlId(dateLabel, 5003);
    ::text::SetControlId(timeLabel, 5005);
    QDialogButtonBox* buttons = OkCancel(this);
    ::text::SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    ::text::SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    auto* form = new QFormLayout(this);
    form->addRow(dateLabel, m_date);
    form->addRow(timeLabel, m_time);
    form->addRow(buttons);
    // The caption and the labels as the dialog's section names them.
    ::text::TranslateDialogResource(this, "IDD_SYSTEM_DATE_TIME");
    m_typedDate.control = m_date;
    m_typedTime.control = m_time;
    WatchTyping(m_typedDate);
    WatchTyping(m_typedTime);
}

void DateTimeDialog::WatchTyping(Typed& typed) {
    QDateTimeEdit* control = typed.control;
    QLineEdit* line = control->findChild<QLineEdit*>();
    if (!line) return;
    // Only the user's keys edit the text; the control's own return to its
    // last whole value sets it and leaves what was typed on record.
    connect(line, &QLineEdit::textEdited, this, [&typed, control](const QString& text) {
        typed.partial = control->hasAcceptableInput() ? QString() : text;
        typed.completed.clear();
    });
    control->installEventFilter(this);
}

bool DateTimeDialog::eventFilter(QObject* watched, QEvent* e) {
    for (Typed* typed : {&m_typedDate, &m_typedTime}) {
        if (watched != typed->control) continue;
        const auto* key = e->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(e) : nullptr;
        const int k = key ? key->key() : 0;
        // Before the control goes back to its last whole value: Enter (which
        // goes on to OK) and the focus leaving it (for a click on OK).
        if (k == Qt::Key_Return || k == Qt::Key_Enter || e->type() == QEvent::FocusOut) {
            if (!typed->control->hasAcceptableInput()) {
                typed->partial = typed->control->text();
                // The whole value the control makes of it, if any (its own
                // completion; the focus change or Enter applies it next).
                const QAbstractSpinBox* box = typed->control;
                QString completed = typed->partial;
                box->fixup(completed);
                int pos = 0;
                typed->completed = box->validate(completed, pos) == QValidator::Acceptable ? completed : QString();
            }
        } else if (k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_PageUp || k == Qt::Key_PageDown ||
                   e->type() == QEvent::Wheel || e->type() == QEvent::MouseButtonPress) {
            // A step (keys, wheel, the control's arrows) leaves a whole value.
            typed->partial.clear();
        }
    }
    return QDialog::eventFilter(watched, e);
}

void DateTimeDialog::accept() {
    for (Typed* typed : {&m_typedDate, &m_typedTime}) {
        // The control completed what was typed and shows it: a whole value.
        if (!typed->partial.isEmpty() && !typed->completed.isEmpty() && typed->control->text() == typed->completed)
            typed->partial.clear();
        if (typed->partial.isEmpty()) continue;
        // Why, then the part-typed text back in its control (the box took
        // the focus, and the control its last whole value), the focus on it.
        const QString partial = typed->partial;
        if (m_show)
            m_show(text::FormatTranslatedText(
                typed == &m_typedDate ? "IDMsgDateTimeDlgPartDate" : "IDMsgDateTimeDlgPartTime",
                {partial.toStdString().c_str()}));
        typed->control->setFocus();
        if (QLineEdit* line = typed->control->findChild<QLineEdit*>()) {
            line->setText(partial);
            line->end(false);
        }
        return;
    }
    ClockValues v;
    v.year = m_date->date().year();
    v.month = m_date->date().month();
    v.day = m_date->date().day();
    v.hour = m_time->time().hour();
    v.minute = m_time->time().minute();
    if (!ClockToRecord(v, m_record)) return;
    QDialog::accept();
}

bool RunDateTimeCommand(radurad::CRaduradDoc& doc, bool twelveHour, QWidget* parent) {
    return doc.EditUnitClock([&](radurad::ClockRecord& clock) {
        ClockBytes record;
        std::memcpy(record.data(), clock.data(), record.size());
        DateTimeDialog dialog(record, twelveHour, DocumentMessages(doc), parent);
        if (dialog.exec() != QDialog::Accepted) return false;
        std::memcpy(clock.data(), dialog.Record().data(), record.size());
        return true;
    });
}

// ---- trunk groups

bool RunTrunkGroupDialog(SystemParameterPageWidget& page) {
    CSystemParameters& set = page.logic().Working();
    radurad::CRaduradDoc* doc = page.logic().Document();
    TrunkGroupDialog dialog(&page, doc ? doc->Services().messageBox : nullptr);
    // Every tree has to be in the dialog before ShowFirst displays one. They are copied back only
    // after OK, so cancelling leaves the working settings and the page's change mark untouched.
    for (int i = 0; i < TrunkGroupDialog::kGroups; ++i) dialog.Tree(i) = set.GetTrunkGroupTree(i);
    dialog.ShowFirst();
    if (dialog.exec() != QDialog::Accepted) return false;
    for (int i = 0; i < TrunkGroupDialog::kGroups; ++i) set.GetTrunkGroupTree(i) = dialog.Tree(i);
    page.logic().MarkChanged(radurad::dirty4::kSystemKeys);
    return true;
}

// ---- the items of the parameter tree that open a dialog on a copy

bool RunParameterItemDialog(SystemParameterPageWidget& page, int32_t id) {
    CSystemParameters& set = page.logic().Working();
    radurad::CRaduradDoc* doc = page.logic().Document();
    radurad::MessageBoxService* boxes = doc ? doc->Services().messageBox : nullptr;
    switch (id) {
        case kTranslationTableId: {
            settingspages::TranslationTableDialog dialog(set.GetTranslationTablesTree(), boxes, &page);
            if (dialog.exec() != QDialog::Accepted) return false;
            set.GetTranslationTablesTree() = dialog.Result();
            break;
        }
        case kSelectLanguageId: {
            std::vector<CParametersTree> trees;
            // Every tree's root has the same name: the entries are named by
            // their slots' languages.
            const std::vector<std::string> names = GuidanceSlotNames(doc, kSelectLanguageTrees);
            for (int i = 0; i < kSelectLanguageTrees; ++i) trees.push_back(set.GetSelectLanguageTree(i));
            settingspages::LanguageSelectionDialog dialog(std::move(trees), names, &page);
            if (dialog.exec() != QDialog::Accepted) return false;
            for (int i = 0; i < kSelectLanguageTrees && i < static_cast<int>(dialog.Result().size()); ++i)
                set.GetSelectLanguageTree(i) = dialog.Result()[static_cast<size_t>(i)];
            break;
        }
        case kCallCodeId: {
            // The item's parent names the table (1 to 4).
            const int table = page.LinkParentId() - kFirstCallCodeTableId;
            if (table < 0 || table >= schema::kLocalAreaTables) return false;
            _LocalAreaCodeVector codes{};
            for (int e = 0; e < schema::kLocalAreaEntries; ++e) codes.codes[e] = set.GetLocalAreaCode(table, e);
            settingspages::CallCodeDialog dialog(codes, boxes, &page);
            if (dialog.exec() != QDialog::Accepted) return false;
            for (int e = 0; e < schema::kLocalAreaEntries; ++e)
                set.GetLocalAreaCode(table, e) = dialog.Result().codes[e];
            break;
        }
        case kVpsPortExtensionId: {
            settingspages::TreeEditDialog dialog(set.GetVpsPortExtensionTree(), QString(), nullptr, boxes, &page);
            // Each port's extension is checked as it is typed, as on the page.
            dialog.SetValidationMask(schema::VALIDATE_SYSTEM);
            dialog.SetHelpPath("data/16.htm#pg50_200pg-te0304");
            if (dialog.exec() != QDialog::Accepted) return false;
            set.GetVpsPortExtensionTree() = dialog.Result();
            break;
        }
        default:
            return false;
    }
    page.logic().MarkChanged(radurad::dirty4::kSystemKeys);
    return true;
}

// ---- registration

void RegisterSystemDialogs() {
    radurad::SetAreaCommandRunner(radurad::cmd::kMaintenance, [](radurad::CommandHost& host, uint32_t) {
        // The cast gives null when there is no active document or it is of another type, and the
        // command then does nothing.
        if (auto* doc = dynamic_cast<radurad::CRaduradDoc*>(host.ActiveDocument()))
            RunMaintenanceCommand(*doc, QApplication::activeWindow());
    });
    radurad::SetAreaCommandRunner(radurad::cmd::kInitializeSystem, [](radurad::CommandHost& host, uint32_t) {
        auto* doc = dynamic_cast<radurad::CRaduradDoc*>(host.ActiveDocument());
        if (!doc) return;
        // The unit's settings go back to their defaults: no page may hold
        // edits of the old ones.
        if (radurad::CRaduradView* view = host.ActiveViewLogic(); view && view->TabCount() > 0) {
            if (radurad::MessageBoxService* boxes = doc->Services().messageBox)
                boxes->Show(text::GetTranslatedText("IDMsgRaduradView_cpp8"), radurad::mb::kOk);
            // Any open tab stops the command here, whether or not it holds edits. A host without
            // an active view goes on to the dialog.
            return;
        }
        RunInitialiseCommand(*doc, QApplication::activeWindow());
    });
    SystemParameterPageWidget::SetLinkHandler([](SystemParameterPageWidget& page, int32_t id) {
        radurad::CRaduradDoc* doc = page.logic().Document();
        // Trunk groups and the four items below change only the page's working settings, so they
        // open without a connection.
        if (id == kTrunkGroupId) return RunTrunkGroupDialog(page);
        if (id == kTranslationTableId || id == kSelectLanguageId || id == kCallCodeId || id == kVpsPortExtensionId)
            return RunParameterItemDialog(page, id);
        if (!doc || id != kSystemClockId) return false;
        // The clock belongs to the unit itself, so this link needs a connected document. Without a
        // connection the user gets a message and the handler answers false, as it does for an id
        // it does not know.
        if (!doc->IsConnected()) {
            if (radurad::MessageBoxService* boxes = doc->Services().messageBox)
                boxes->Show(text::GetTranslatedText("IDMsgTabParametersPage_cpp6"), radurad::mb::kOk);
            return false;
        }
        return RunDateTimeCommand(*doc, page.TwelveHourClock(), &page);
    });
}

}  // namespace syspages
