/*
 * Lets the user edit the three notification devices of a mailbox in one sheet, a page for each
 * device. A page works on its own copy of the device's parameters: its first activation reads them
 * into the controls and the diagram, and applying checks the controls and writes values and
 * schedule back into the copy. In between, the frame boxes, the time pickers and paste all change
 * the first or current track of the page's diagram, and refreshStates brings the enabled states
 * back in line with it. The mailbox takes the copies only after the sheet was accepted.
 */
#include "console/editors/mailboxes/qt/mailbox_notification_page.h"

#include <atomic>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "console/controls/qt/time_entry_edit.h"
#include "console/editors/mailboxes/qt/mailbox_sheet.h"
#include "console/editors/timeframes/qt/time_diagram_widget.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/common/qt/dialog_helpers.h"
#include "console/common/shell_text.h"
#include "console/shell/qt/window_help.h"
#include "console/text/qt/qt_translate.h"
#include "console/text/text_format.h"
#include "core/codec/mailbox.h"

namespace mailboxes {

namespace {

constexpr const char* kNotificationSection = "DIALOGS.IDD_NOTIFICATIONSCHEDULE_DEVICE";
constexpr int kDiagramHeight = 130;

QString NotificationQ(const std::string& s) {
    return QString::fromStdString(s);
}
// A control with its English text and its control id.
template <class Control>
Control* WithId(Control* control, int id) {
    ::text::SetControlId(control, id);
    // Handing the control back lets the id be set within the expression that creates it.
    return control;
}
QLabel* Label(QWidget* parent, const char* english, int id) {
    return WithId(new QLabel(QString::fromUtf8(english), parent), id);
}
QString Key(const char* key) {
    return NotificationQ(radurad::T(key));
}
// Text that is not a whole number reads as -1, the empty field included: " 12 " gives 12, "1x" and
// "" give -1. OnApply passes the result on unchanged, so the check of the values has to deal with
// -1.
int Number(const QLineEdit* edit) {
    bool ok = false;
    const int v = edit->text().trimmed().toInt(&ok);
    return ok ? v : -1;
}
// copyDay and pasteDay must agree on this name; it is how pasteDay tells a copied day from other
// clipboard content.
QString MimeType() {
    return QStringLiteral("application/x-vp-") + QString::fromLatin1(kNotificationScheduleFormat);
}

}  // namespace

// Only builds and connects the controls. The device copy is still empty here, since
// EditNotificationSchedule fills it after construction; OnSetActive does the loading.
NotificationDevicePage::NotificationDevicePage(int device, int systemType, bool sfcc, radurad::MessageBoxService* boxes,
                                               QWidget* parent)
    : radurad::CVMPropertyPage(
          NotificationQ(text::FormatTranslatedText("IDNewMessagenotificationscheduledevicepage11", {device})), parent),
      m_deviceNumber(device),
      m_systemType(systemType),
      m_sfcc(sfcc),
      m_boxes(boxes ? boxes : MailboxSheetMessageBoxes()) {
    setObjectName(QStringLiteral("IDD_NOTIFICATIONSCHEDULE_DEVICE_%1").arg(device));
    // F1 in the sheet opens the help of the page shown (its template's id).
    setProperty(radurad::kHelpIdProperty, 226u);
    BuildNotificationLegend(m_legend);
    // The diagram is given the address of the page's legend. m_legend is declared before m_diagram
    // and so is destroyed after it; keep that order.
    m_diagram.SetLegend(&m_legend);
    m_diagram.SetReadOnlyOption(1);  // no interval menu, no Delete key

    m_type = new QComboBox(this);
    // OnApply stores the index of the chosen entry as the value, so the order of the entries is
    // part of the data. The same goes for the device type below.
    m_type->addItems(
        {Key("IDNewMessagenotificationscheduledevicepage07"), Key("IDNewMessagenotificationscheduledevicepage08")});
    m_deviceType = new QComboBox(this);
    m_deviceType->addItems(
        {Key("IDNewMessagenotificationscheduledevicepage09"), Key("IDNewMessagenotificationscheduledevicepage10")});
    m_dial = new QLineEdit(this);
    m_dial->setObjectName("dialNumber");
    m_dial->setMaxLength(kMaxDialNumberChars);
    m_retries = new QLineEdit(this);
    m_busy = new QLineEdit(this);
    m_noAnswer = new QLineEdit(this);
    m_retries->setObjectName("retries");
    m_busy->setObjectName("busyDelay");
    m_noAnswer->setObjectName("noAnswerDelay");
    // Three characters allow up to 999; whether the number is in range is checked in OnApply.
    for (QLineEdit* e : {m_retries, m_busy, m_noAnswer}) e->setMaxLength(3);
    // The labels stay empty until OnSetActive writes the ranges for the system type into them.
    for (QLabel*& l : m_ranges) l = new QLabel(this);

    m_useMode = new QButtonGroup(this);
    const char* modeTexts[3] = {"Not used", "Continuously", "Scheduled"};
    // These are control ids for the translation. The ids within the button group are 0, 1 and 2,
    // and those are what the device stores and what the code compares: 2 is "Scheduled".
    const int modeIds[3] = {1199, 1200, 1079};
    auto* modes = new QHBoxLayout;
    for (int m = 0; m < 3; ++m) {
        auto* b = WithId(new QRadioButton(QString::fromUtf8(modeTexts[m]), this), modeIds[m]);
        m_useMode->addButton(b, m);
        modes->addWidget(b);
    }
    modes->addStretch(1);
    // idClicked comes from the user's clicks only. Checking a button from code, as OnSetActive
    // does, does not fire it, so refreshStates has to be called there by hand.
    connect(m_useMode, &QButtonGroup::idClicked, this, [this] { refreshStates(); });

    m_diagramWidget = new timeframes::TimeDiagramWidget(&m_diagram, this);
    m_diagramWidget->setWindowTitle(Key("IDNewMessagenotificationscheduledevicepage12"));
    m_diagramWidget->setMessageBoxes(m_boxes);
    m_diagramWidget->setMinimumHeight(kDiagramHeight);
    connect(m_diagramWidget, &timeframes::TimeDiagramWidget::notified, this, &NotificationDevicePage::onDiagram);

    m_copy = WithId(new QPushButton(QStringLiteral("Copy"), this), 1124);
    m_paste = WithId(new QPushButton(QStringLiteral("Paste"), this), 1125);
    connect(m_copy, &QPushButton::clicked, this, &NotificationDevicePage::copyDay);
    connect(m_paste, &QPushButton::clicked, this, &NotificationDevicePage::pasteDay);
    m_frame1 = WithId(new QCheckBox(QStringLiteral("Time frame 1"), this), 1265);
    m_frame2 = WithId(new QCheckBox(QStringLiteral("Time frame 2"), this), 1264);
    m_frame1->setObjectName("frame1");
    m_frame2->setObjectName("frame2");
    // The boxes are connected by clicked, not toggled: updateFrameChecks sets them from the track,
    // and with toggled that alone would run the handlers and rewrite the schedule.
    connect(m_frame1, &QCheckBox::clicked, this, &NotificationDevicePage::onFrame1);
    connect(m_frame2, &QCheckBox::clicked, this, &NotificationDevicePage::onFrame2);
    // The times of the selected segment: off until a segment is selected.
    m_start = new controls::TimeEntryEdit(this);
    m_start->setObjectName("startPicker");
    m_end = new controls::TimeEntryEdit(this);
    m_end->setObjectName("endPicker");
    // Both pickers read 0:00 until a segment is shown; from then on the end
    // picker takes midnight as 24:00.
    connect(m_start, &controls::TimeEntryEdit::timeEdited, this, &NotificationDevicePage::onStartPicked);
    connect(m_end, &controls::TimeEntryEdit::timeEdited, this, &NotificationDevicePage::onEndPicked);
    setPickersEnabled(false);

    auto* grid = new QGridLayout;
    // The label uses the row as it stands; the last item placed in a row moves the counter on.
    int row = 0;
    grid->addWidget(Label(this, "Notification type:", 6061), row, 0);
    grid->addWidget(m_type, row++, 1);
    grid->addWidget(Label(this, "Dial number:", 6062), row, 0);
    grid->addWidget(m_dial, row++, 1, 1, 2);
    grid->addWidget(Label(this, "Type of device:", 6063), row, 0);
    grid->addWidget(m_deviceType, row++, 1);
    // The heading of the use mode (1194), bold in the skin.
    auto* heading = Label(this, "Use mode", 1194);
    radurad::SetBoldStatics(this, {1194});
    grid->addWidget(heading, row, 0);
    grid->addLayout(modes, row++, 1, 1, 2);

    auto* frames = new QHBoxLayout;
    frames->addWidget(m_copy);
    frames->addWidget(m_paste);
    frames->addSpacing(8);
    frames->addWidget(m_frame1);
    frames->addWidget(m_frame2);
    frames->addSpacing(8);
    frames->addWidget(Label(this, "From:", 1034));
    frames->addWidget(m_start);
    frames->addWidget(Label(this, "To:", 1035));
    frames->addWidget(m_end);
    frames->addStretch(1);

    auto* retries = new QGridLayout;
    const char* retryTexts[3] = {"No. of retries:", "Busy delay time:", "No answer delay time:"};
    QLineEdit* retryEdits[3] = {m_retries, m_busy, m_noAnswer};
    for (int i = 0; i < 3; ++i) {
        retries->addWidget(Label(this, retryTexts[i], 1408 + i), i, 0);
        retries->addWidget(retryEdits[i], i, 1);
        retries->addWidget(m_ranges[i], i, 2);
    }
    // An empty fourth column takes the spare width, so the fields and their ranges stay next to
    // the labels.
    retries->setColumnStretch(3, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    // With the only stretch in this layout, the diagram gets the extra height when the sheet
    // grows.
    layout->addWidget(m_diagramWidget, 1);
    layout->addLayout(frames);
    layout->addLayout(retries);
    ::text::TranslateDialog(this, kNotificationSection);
}

// Left alone, the widget would be deleted as a child in the QWidget destructor, which runs after
// the member m_diagram is gone. Deleting it here also takes it off the page's child list, so it is
// not deleted twice.
NotificationDevicePage::~NotificationDevicePage() {
    // The diagram window uses the page's diagram: it goes first.
    delete m_diagramWidget;
}

// The mode is the id in the group, 0 to 2; any other number gives null.
QAbstractButton* NotificationDevicePage::useModeButton(int mode) const {
    return m_useMode->button(mode);
}

void NotificationDevicePage::loadFromDevice() {
    // A device whose schedule cannot be loaded starts from the default schedule instead of an
    // empty diagram.
    if (!m_device.LoadSchedule(m_diagram, m_legend)) BuildDefaultSchedule(m_diagram);
    m_diagramWidget->updateLayout();
    m_diagramWidget->viewport()->update();
    // The use mode is not set yet when OnSetActive gets here, so only the check marks are final
    // now; its closing refreshStates settles which boxes are enabled.
    updateFrameChecks();
}

bool NotificationDevicePage::OnSetActive() {
    // The device is read once. Coming back to the page must not load it again, or the user's edits
    // would be overwritten.
    if (m_loaded) return true;
    NotificationDeviceValues v;
    // m_loaded stays false on failure: the next activation tries again, and OnApply leaves the
    // copy alone.
    if (!m_device.ReadValues(v)) return false;
    m_loaded = true;
    loadFromDevice();
    // A stored number outside the two entries falls back to the first one, for example 5 to index
    // 0.
    m_type->setCurrentIndex(v.notificationType >= 0 && v.notificationType < 2 ? v.notificationType : 0);
    m_deviceType->setCurrentIndex(v.deviceType >= 0 && v.deviceType < 2 ? v.deviceType : 0);
    m_dial->setText(NotificationQ(v.dialNumber));
    // A use mode without a button leaves all three unchecked; OnApply then stores 0, "Not used".
    if (QAbstractButton* b = m_useMode->button(v.useMode)) b->setChecked(true);
    m_retries->setText(QString::number(v.retries));
    m_busy->setText(QString::number(v.busyDelay));
    m_noAnswer->setText(QString::number(v.noAnswerDelay));
    const NotificationRanges r = RangesForSystemType(m_systemType);
    m_ranges[0]->setText(NotificationQ(
        text::FormatTranslatedText("IDNewMessagenotificationscheduledevicepage16", {r.retriesMin, r.retriesMax})));
    m_ranges[1]->setText(NotificationQ(
        text::FormatTranslatedText("IDNewMessagenotificationscheduledevicepage17", {r.busyMin, r.busyMax})));
    m_ranges[2]->setText(NotificationQ(
        text::FormatTranslatedText("IDNewMessagenotificationscheduledevicepage18", {r.noAnswerMin, r.noAnswerMax})));
    refreshStates();
    return true;
}

bool NotificationDevicePage::OnApply() {
    if (!m_loaded) return true;  // never shown: the copy stays as it came
    NotificationDeviceValues v;
    v.notificationType = m_type->currentIndex();
    v.deviceType = m_deviceType->currentIndex();
    v.dialNumber = m_dial->text().toStdString();
    // checkedId is -1 while no button is checked.
    v.useMode = m_useMode->checkedId() < 0 ? 0 : m_useMode->checkedId();
    v.retries = Number(m_retries);
    v.busyDelay = Number(m_busy);
    v.noAnswerDelay = Number(m_noAnswer);
    DeviceField refused = DeviceField::kNone;
    // The check returns the message of a refusal, or nothing when all values pass, and names the
    // field at fault in refused. Nothing has been written to the copy up to here.
    if (auto refusal = CheckDeviceValues(v, m_systemType, m_sfcc, &refused)) {
        m_boxes->Show(*refusal, radurad::mb::kOk);
        // The user goes on in the field refused, its text selected.
        QLineEdit* field = refused == DeviceField::kDialNumber      ? m_dial
                           : refused == DeviceField::kRetries       ? m_retries
                           : refused == DeviceField::kBusyDelay     ? m_busy
                           : refused == DeviceField::kNoAnswerDelay ? m_noAnswer
                                                                    : nullptr;
        // A refusal that names none of the four edits leaves the focus where it is.
        if (field) {
            field->setFocus(Qt::OtherFocusReason);
            field->selectAll();
        }
        return false;
    }
    if (!m_device.WriteValues(v)) return false;
    // The values are in the copy already when the schedule fails to save. OK goes on without the
    // schedule, Cancel refuses the apply; the mailbox itself is untouched either way, because it
    // changes only after the sheet closes.
    if (!m_device.SaveSchedule(m_diagram, m_legend)) {
        if (m_boxes->Show(radurad::T("IDMsgNotificationScheduleDevicePage_cpp1"),
                          radurad::mb::kOkCancel | radurad::mb::kIconWarning) != radurad::mb::kIdOk)
            return false;
    }
    return true;
}

// Takes the check marks from the track, not from the last click, so they are right after loading
// and pasting too. Without a track both are unchecked.
void NotificationDevicePage::updateFrameChecks() {
    const bool scheduled = m_useMode->checkedId() == 2;
    CTimeTrack* track = m_diagram.Tracks().empty() ? nullptr : &m_diagram.Tracks().front();
    const bool f1 = track && HasFrame1(*track);
    const bool f2 = track && HasFrame2(*track);
    m_frame1->setChecked(f1);
    m_frame2->setChecked(f2);
    // Frame 2 exists only on top of frame 1. With both set, box 1 is locked until frame 2 is
    // removed; with neither set, box 2 is locked until frame 1 is there.
    m_frame1->setEnabled(scheduled && !f2);
    m_frame2->setEnabled(scheduled && f1);
}

void NotificationDevicePage::refreshStates() {
    const bool scheduled = m_useMode->checkedId() == 2;
    m_copy->setEnabled(scheduled);
    m_paste->setEnabled(scheduled);
    m_diagramWidget->setEnabled(scheduled);
    updateFrameChecks();
    // The pickers need both the scheduled mode and a selected segment, as they edit that segment's
    // times.
    setPickersEnabled(scheduled && m_diagram.GetSelectedSegment());
}

void NotificationDevicePage::setPickersEnabled(bool on) {
    m_start->setEnabled(on);
    m_end->setEnabled(on);
}

void NotificationDevicePage::showSelectedSegmentTimes() {
    CTimeTrack* track = m_diagram.GetCurrentTrack();
    int start = 0, end = 0;
    // With no track or no times to show, the pickers keep their text and their state.
    if (!track || !SegmentPickerTimes(*track, m_diagram.GetSelectedSegment(), start, end)) return;
    m_start->setMinuteOfDay(start);
    // This has to come before the time is set, so that the picker can take 1440.
    m_end->setAllow24(true);
    m_end->setMinuteOfDay(end);  // 1440, the end of the day, shows 24:00
    setPickersEnabled(true);
}

void NotificationDevicePage::onStartPicked(int hour, int minute) {
    CTimeTrack* track = m_diagram.GetCurrentTrack();
    int shown = 0;
    // The time goes in as minutes of the day: 8:30 becomes 8 * 60 + 30 = 510. A missing track is
    // treated like a missing neighbour.
    const PickerChange change =
        track ? ChangeSegmentStart(*track, m_diagram.GetSelectedSegment(), hour * 60 + minute, shown)
              : PickerChange::kNoNeighbour;
    if (change == PickerChange::kNoNeighbour) {
        setPickersEnabled(false);
        return;
    }
    // The picker is set to the minute the change reported back, not to the one picked, so it
    // agrees with the segment.
    m_start->setMinuteOfDay(shown);
    // The change altered only the track; its rectangles and spans must be brought up to date
    // before the widget lays out and repaints.
    track->RecomputeItemsRect();
    track->UpdateSegmentSpans();
    m_diagramWidget->updateLayout();
    m_diagramWidget->viewport()->update();
}

void NotificationDevicePage::onEndPicked(int hour, int minute) {
    CTimeTrack* track = m_diagram.GetCurrentTrack();
    int shown = 0;
    // Works as for the start; hour 24 with minute 0 would give 1440, the end of the day.
    const PickerChange change =
        track ? ChangeSegmentEnd(*track, m_diagram.GetSelectedSegment(), hour * 60 + minute, shown)
              : PickerChange::kNoNeighbour;
    if (change == PickerChange::kNoNeighbour) {
        setPickersEnabled(false);
        return;
    }
    m_end->setMinuteOfDay(shown);
    track->RecomputeItemsRect();
    track->UpdateSegmentSpans();
    m_diagramWidget->updateLayout();
    m_diagramWidget->viewport()->update();
}

void NotificationDevicePage::relayoutDay() {
    // The segments were replaced: their rectangles follow their new times
    // (the layout alone recomputes them only when the track itself moved).
    if (!m_diagram.Tracks().empty()) {
        CTimeTrack& track = m_diagram.Tracks().front();
        track.RecomputeItemsRect();
        track.UpdateSegmentSpans();
    }
    m_diagramWidget->updateLayout();
    m_diagramWidget->viewport()->update();
    // Brings the frame boxes and pickers in line with the new segments, which matters most after a
    // paste, where the frames can differ from those before.
    refreshStates();
}

void NotificationDevicePage::onFrame1(bool checked) {
    // The second frame can be passed as false, because box 1 is enabled only while frame 2 is
    // absent.
    SetFrames(m_diagram, checked, false);
    // A selection made before refers to segments that were replaced; it has to go before
    // relayoutDay asks for the selected segment.
    m_diagram.ForgetInteraction();
    relayoutDay();
}

void NotificationDevicePage::onFrame2(bool checked) {
    m_diagram.ForgetInteraction();
    if (checked)
        SetFrames(m_diagram, true, true);
    else
        RemoveFrame2(m_diagram);
    relayoutDay();
}

void NotificationDevicePage::onDiagram(int code) {
    // Runs for every code, so losing the selection turns the pickers off as well. It goes first,
    // because showSelectedSegmentTimes turns them on without looking at the mode.
    refreshStates();
    // 102 a segment was selected, 104 segments were moved with the mouse.
    if (code == 102 || code == 104) showSelectedSegmentTimes();
}

void NotificationDevicePage::copyDay() {
    if (m_diagram.Tracks().empty()) return;
    const DayRecord record = CopyDay(m_diagram.Tracks().front(), m_frame2->isChecked());
    auto* mime = new QMimeData;
    // QByteArray copies the bytes, so the local record may go out of scope.
    mime->setData(MimeType(), QByteArray(reinterpret_cast<const char*>(record.data()), int(record.size())));
    // The clipboard takes ownership of mime; it must not be deleted here.
    QApplication::clipboard()->setMimeData(mime);
}

void NotificationDevicePage::pasteDay() {
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    // Clipboard content of another kind, or a diagram without a track, makes the paste do nothing.
    if (!mime || !mime->hasFormat(MimeType()) || m_diagram.Tracks().empty()) return;
    const QByteArray data = mime->data(MimeType());
    m_diagram.ForgetInteraction();
    // The length goes along with the bytes, since clipboard data can have any size; when PasteDay
    // refuses them, no new layout is made.
    if (!PasteDay(m_diagram.Tracks().front(), reinterpret_cast<const uint8_t*>(data.constData()),
                  static_cast<std::size_t>(data.size())))
        return;
    relayoutDay();
}

namespace {
std::atomic<bool> g_sfcc{false};
}  // namespace

void SetSfccSwitch(bool on) {
    g_sfcc = on;
}

// EditNotificationSchedule does not read this switch; its caller has to pass the value in.
bool SfccSwitch() {
    return g_sfcc;
}

bool EditNotificationSchedule(QWidget* parent, _MailboxParams& mailbox, int systemType, bool sfcc,
                              radurad::MessageBoxService* boxes) {
    radurad::CVMPropertySheet sheet(NotificationQ(radurad::T("IDNewMessageParametersPage31")), parent);
    sheet.setObjectName("NotificationScheduleSheet");
    sheet.resize(760, 560);
    HideApplyAndHelp(sheet);
    NotificationDevicePage* pages[3] = {};
    for (int d = 0; d < 3; ++d) {
        // Devices are numbered from 1 while the array counts from 0: pages[0] edits device 1. The
        // sheet is the parent, so an early return frees the pages with it.
        pages[d] = new NotificationDevicePage(d + 1, systemType, sfcc, boxes, &sheet);
        // Fills the page's copy before the sheet runs. If one device cannot be extracted, no sheet
        // is shown and the mailbox stays as it was.
        if (!ExtractNotificationDevice(mailbox.tree[1], d + 1, pages[d]->Device().Tree())) return false;
        sheet.AddPage(pages[d]);
    }
    if (sheet.exec() != QDialog::Accepted) return false;
    // The pointers lead into the pages, which live as long as the sheet on the stack. A page never
    // shown still holds its copy as extracted, so its device goes back unchanged.
    const CParametersTree* devices[3] = {&pages[0]->Device().Tree(), &pages[1]->Device().Tree(),
                                         &pages[2]->Device().Tree()};
    return ReplaceNotificationDevices(mailbox.tree[1], devices);
}

}  // namespace mailboxes
