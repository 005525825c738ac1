#include "console/controls/qt/inplace_editors.h"

#include "console/controls/models/params_notify.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTimer>

#include "console/controls/models/editor_kind.h"
#include "console/controls/models/list_model.h"
#include "console/controls/models/value_dates.h"
#include "console/controls/qt/hyperlink.h"
#include "console/text/text_format.h"

namespace controls {

namespace {
constexpr const char* kIndexProperty = "vpEditorIndex";
constexpr const char* kDoneProperty = "vpEditorDone";
// The value the editor was loaded with: leaving it unchanged stores nothing.
constexpr const char* kLoadedProperty = "vpEditorLoaded";
}  // namespace

QValidator::State ByteLimitValidator::validate(QString& input, int&) const {
    if (m_max <= 0) return Acceptable;
    return static_cast<int>(FromDisplayText(input).size()) <= m_max ? Acceptable : Invalid;
}

CInpEdit::CInpEdit(QWidget* parent) : QLineEdit(parent) {
    setFrame(true);
}

void CInpEdit::SetMaxBytes(int maxBytes) {
    delete validator();
    setValidator(maxBytes > 0 ? new ByteLimitValidator(maxBytes, this) : nullptr);
}

void CInpEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    selectAll();
}

void CInpComboBox::keyPressEvent(QKeyEvent* e) {
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    switch (e->key()) {
        case Qt::Key_Down:
            // Reached by walking: Down walks on, Alt+Down opens the list.
            if (!m_engaged && mods != Qt::AltModifier) {
                e->ignore();
                return;
            }
            m_engaged = true;
            showPopup();
            e->accept();
            return;
        case Qt::Key_F4:
            m_engaged = true;
            showPopup();
            e->accept();
            return;
        case Qt::Key_F2:
            // The edit asked for: a list opens, an edit field takes the keys.
            m_engaged = true;
            if (!isEditable()) showPopup();
            e->accept();
            return;
        case Qt::Key_Up:
            if (mods == Qt::AltModifier) {
                showPopup();
                e->accept();
                return;
            }
            e->ignore();
            return;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            e->ignore();
            return;
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (isEditable()) break;
            e->ignore();
            return;
        default:
            if (!e->text().isEmpty() && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
                m_engaged = true;
            // Without an edit field a typed letter or digit picks the first
            // entry that starts with what was typed (the combo box's own
            // search); the pick is stored as one made in the open list.
            break;
    }
    CFlatComboBox::keyPressEvent(e);
}

void CInpComboBox::mousePressEvent(QMouseEvent* e) {
    m_engaged = true;
    CFlatComboBox::mousePressEvent(e);
}

void CInpComboBox::wheelEvent(QWheelEvent* e) {
    e->ignore();
}

namespace {
// The time picker's field: until engaged, the keys that would step it go to
// the owner; the wheel always does.
class CInpPickerField : public QDateTimeEdit {
public:
    using QDateTimeEdit::QDateTimeEdit;
    bool engaged = true;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        switch (e->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
                if (engaged) break;
                e->ignore();
                return;
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                e->ignore();
                return;
            default:
                if (!e->text().isEmpty()) engaged = true;
                break;
        }
        QDateTimeEdit::keyPressEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override {
        engaged = true;
        QDateTimeEdit::mousePressEvent(e);
    }
    void wheelEvent(QWheelEvent* e) override { e->ignore(); }
    // Reached by the keyboard, the first part (the hours) takes the digits
    // typed next: "0915" is 09:15.
    void focusInEvent(QFocusEvent* e) override {
        QDateTimeEdit::focusInEvent(e);
        if (e->reason() != Qt::MouseFocusReason && sectionCount() > 0) setSelectedSection(sectionAt(0));
    }
};

constexpr int kPartMax[2] = {31, 12};
constexpr int kPartWidth[2] = {2, 2};  // the digits a part takes
}  // namespace

CInpDateField::CInpDateField(QWidget* parent) : QAbstractSpinBox(parent), m_today(QDate::currentDate()) {
    setButtonSymbols(UpDownArrows);
    setAccelerated(false);
    setKeyboardTracking(true);
    setCorrectionMode(CorrectToPreviousValue);
    Show();
}

void CInpDateField::SetDate(const QDate& date) {
    m_loaded = date;
    if (date.isValid()) {
        m_parts[0] = date.day();
        m_parts[1] = date.month();
    }
    // A value loaded is edited from its day on.
    m_part = 0;
    m_typed = 0;
    m_letters.clear();
    Show();
}

QDate CInpDateField::Date() const {
    // Unchanged, the date comes back as loaded: a stored 29 February whose
    // next coming lies beyond the range is kept, not refused.
    if (m_loaded.isValid() && m_loaded.day() == m_parts[0] && m_loaded.month() == m_parts[1]) return m_loaded;
    return DayMonthInRange(m_parts[0], m_parts[1], m_today);
}

QString CInpDateField::Text() const {
    return QStringLiteral("%1 %2").arg(m_parts[0]).arg(QLatin1String(MonthAbbreviation(m_parts[1])));
}

void CInpDateField::Show() {
    lineEdit()->setText(Text());
    SelectPart(m_part);
}

void CInpDateField::SelectPart(int part) {
    m_part = std::clamp(part, 0, 1);
    const int dayWidth = static_cast<int>(QString::number(m_parts[0]).size());
    if (m_part == 0)
        lineEdit()->setSelection(0, dayWidth);
    else
        lineEdit()->setSelection(dayWidth + 1, 3);
}

void CInpDateField::Changed() {
    Show();
    Q_EMIT edited();
}

QValidator::State CInpDateField::validate(QString& input, int&) const {
    // The text is the field's own; the line edit never changes it.
    return input == Text() ? QValidator::Acceptable : QValidator::Invalid;
}

QAbstractSpinBox::StepEnabled CInpDateField::stepEnabled() const {
    return isEnabled() ? (StepUpEnabled | StepDownEnabled) : StepNone;
}

void CInpDateField::stepBy(int steps) {
    int& value = m_parts[m_part];
    int high = kPartMax[m_part];
    // The day steps within its month (29 February where the range has one).
    if (m_part == 0) {
        high = QDate(2000, m_parts[1], 1).daysInMonth();
        if (m_parts[1] == 2 && !DayMonthInRange(29, 2, m_today).isValid()) high = 28;
    }
    value = std::clamp(value + steps, 1, high);
    m_typed = 0;
    m_letters.clear();
    Changed();
}

bool CInpDateField::TypeMonthLetter(QChar c) {
    auto find = [](const QString& prefix, int after) {
        for (int i = 0; i < 12; ++i) {
            const int month = (after + i) % 12 + 1;
            if (QLatin1String(MonthAbbreviation(month)).startsWith(prefix, Qt::CaseInsensitive)) return month;
        }
        return 0;
    };
    // The letters so far and this one name a month; or this letter alone
    // starts one: the next month after the shown one that starts with it.
    int month = find(m_letters + c, 0);
    if (month != 0) {
        m_letters += c;
    } else if ((month = find(QString(c), m_parts[1])) != 0) {
        m_letters = QString(c);
    } else {
        return false;
    }
    m_parts[1] = month;
    return true;
}

void CInpDateField::keyPressEvent(QKeyEvent* e) {
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const int key = e->key();
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        e->ignore();
        return;
    }
    switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (!m_engaged) {
                e->ignore();
                return;
            }
            stepBy(key == Qt::Key_Up ? 1 : -1);
            e->accept();
            return;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            e->ignore();
            return;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
            m_engaged = true;
            m_typed = 0;
            m_letters.clear();
            SelectPart(key == Qt::Key_Home ? 0 : key == Qt::Key_End ? 1 : m_part + (key == Qt::Key_Left ? -1 : 1));
            e->accept();
            return;
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            // The part's last typed digit goes; a part with none typed starts anew.
            m_engaged = true;
            m_parts[m_part] = m_typed > 0 ? m_parts[m_part] / 10 : 0;
            if (m_typed > 0) --m_typed;
            m_letters.clear();
            Changed();
            e->accept();
            return;
        default:
            break;
    }
    const QString text = e->text();
    if (text.size() != 1) {
        e->ignore();
        return;
    }
    const QChar c = text.at(0);
    m_engaged = true;
    if (c == QLatin1Char('/') || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char(' ')) {
        if (m_part == 0) {
            m_typed = 0;
            SelectPart(1);
        }
        e->accept();
        return;
    }
    if (c.isLetter()) {
        // A letter names a month; typed on the day it goes to the month.
        if (m_part == 0) {
            m_typed = 0;
            m_part = 1;
        }
        if (TypeMonthLetter(c)) Changed();
        e->accept();
        return;
    }
    if (!c.isDigit()) {
        e->accept();  // nothing else has a place in a date
        return;
    }
    m_letters.clear();
    const int digit = c.digitValue();
    const int value = m_typed == 0 ? digit : m_parts[m_part] * 10 + digit;
    if (value > kPartMax[m_part]) {
        e->accept();  // no day after 31, no month after 12
        return;
    }
    m_parts[m_part] = value;
    ++m_typed;
    // A part is full when it has its digits or no further digit could follow.
    const bool full = m_typed >= kPartWidth[m_part] || value * 10 > kPartMax[m_part];
    if (full) {
        m_typed = 0;
        if (m_part == 0) m_part = 1;
    }
    Changed();
    e->accept();
}

void CInpDateField::mousePressEvent(QMouseEvent* e) {
    m_engaged = true;
    // A click on the text chooses the part under it; the spin buttons step the part chosen.
    QAbstractSpinBox::mousePressEvent(e);
    if (!lineEdit()->geometry().contains(e->position().toPoint())) return;
    const int at = lineEdit()->cursorPositionAt(lineEdit()->mapFrom(this, e->position().toPoint()));
    m_typed = 0;
    m_letters.clear();
    SelectPart(at > static_cast<int>(QString::number(m_parts[0]).size()) ? 1 : 0);
}

void CInpDateField::wheelEvent(QWheelEvent* e) {
    e->ignore();
}

void CInpDateField::focusInEvent(QFocusEvent* e) {
    QAbstractSpinBox::focusInEvent(e);
    m_typed = 0;
    m_letters.clear();
    SelectPart(m_part);
}

CInpDateTimeEdit::CInpDateTimeEdit(bool timeOnly, bool optional, const QString& noneText, QWidget* parent)
    : QWidget(parent), m_timeOnly(timeOnly) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    if (optional) {
        m_check = new QCheckBox(this);
        m_check->setToolTip(noneText);
        layout->addWidget(m_check);
        // A digit typed on the check box gives the time its value and is
        // the first digit of it.
        m_check->installEventFilter(this);
        connect(m_check, &QCheckBox::toggled, this, [this](bool on) {
            const bool keys = m_check->hasFocus();
            Picker()->setEnabled(on);
            FollowCheck();
            // Ticked from the keyboard, the keys go on into the time.
            if (on && keys) Picker()->setFocus(Qt::TabFocusReason);
            Q_EMIT valueChanged();
        });
    }
    if (timeOnly) {
        m_time = new CInpPickerField(this);
        m_time->setDisplayFormat(DatePickerFormat(true));
        connect(m_time, &QDateTimeEdit::dateTimeChanged, this, &CInpDateTimeEdit::valueChanged);
    } else {
        m_date = new CInpDateField(this);
        connect(m_date, &CInpDateField::edited, this, &CInpDateTimeEdit::valueChanged);
    }
    layout->addWidget(Picker(), 1);
    setFocusProxy(Picker());
}

void CInpDateTimeEdit::FollowCheck() {
    // The keys go to the field while it holds a value, else to the check
    // box that gives it one (a disabled field takes no focus).
    setFocusProxy(!m_check || m_check->isChecked() ? static_cast<QWidget*>(Picker()) : m_check);
}

bool CInpDateTimeEdit::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_check && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        switch (key->key()) {
            // The arrows and the page keys go to the owner, which moves on a
            // row, as the field's do before it is engaged (a check box would
            // move the focus).
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                key->ignore();
                return true;
            default:
                break;
        }
        if (!m_check->isChecked() && !key->text().isEmpty() && key->text().at(0).isDigit() &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            m_check->setChecked(true);  // the picker now has the focus
            QKeyEvent digit(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
            QCoreApplication::sendEvent(Picker(), &digit);
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

QAbstractSpinBox* CInpDateTimeEdit::Picker() const {
    if (m_date) return m_date;
    return m_time;
}

void CInpDateTimeEdit::SetEngaged(bool engaged) {
    if (m_date) m_date->SetEngaged(engaged);
    if (m_time) static_cast<CInpPickerField*>(m_time)->engaged = engaged;
}

bool CInpDateTimeEdit::Engaged() const {
    return m_date ? m_date->Engaged() : static_cast<CInpPickerField*>(m_time)->engaged;
}

void CInpDateTimeEdit::SetValue(const QDateTime& value) {
    if (m_check) m_check->setChecked(value.isValid());
    Picker()->setEnabled(value.isValid() || !m_check);
    FollowCheck();
    if (!value.isValid()) return;
    if (m_timeOnly)
        m_time->setTime(value.time());
    else
        m_date->SetDate(value.date());
}

bool CInpDateTimeEdit::HoldsValue() const {
    if (m_check && !m_check->isChecked()) return true;
    return m_timeOnly || m_date->Date().isValid();
}

QString CInpDateTimeEdit::TypedText() const {
    return m_timeOnly ? m_time->text() : m_date->Text();
}

QDateTime CInpDateTimeEdit::Value() const {
    if (m_check && !m_check->isChecked()) return {};
    if (m_timeOnly) return m_time->dateTime();
    const QDate date = m_date->Date();
    return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

CValueEditorDelegate::CValueEditorDelegate(const EditorRoles& roles, QObject* parent)
    : QStyledItemDelegate(parent), m_roles(roles) {}

QModelIndex CValueEditorDelegate::EditorIndex(const QWidget* editor) {
    if (!editor) return {};
    return QModelIndex(editor->property(kIndexProperty).value<QPersistentModelIndex>());
}

QWidget* CValueEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                            const QModelIndex& index) const {
    const int kind = index.data(m_roles.kind).toInt();
    auto* self = const_cast<CValueEditorDelegate*>(this);  // the editors report through the delegate's signals
    QWidget* editor = nullptr;
    const QPersistentModelIndex persistent(index);
    switch (kind) {
        case kEditorText: {
            auto* e = new CInpEdit(parent);
            e->SetMaxBytes(index.data(m_roles.maxBytes).toInt());
            QObject::connect(e, &QLineEdit::textEdited, self, [self, persistent] {
                if (!self->m_loading) Q_EMIT self->valueEdited(persistent);
            });
            editor = e;
            break;
        }
        case kEditorList:
        case kEditorCombo: {
            auto* c = new CInpComboBox(parent);
            c->SetEngaged(m_engageNext);
            c->setEditable(kind == kEditorCombo);
            if (kind == kEditorCombo && c->lineEdit())
                c->lineEdit()->setValidator(new ByteLimitValidator(index.data(m_roles.maxBytes).toInt(), c));
            QObject::connect(c, &QComboBox::activated, self, [self, c, persistent](int) {
                if (self->m_loading) return;
                Q_EMIT self->comboSelected(persistent, c->currentText());
                // A chosen entry is stored at once (the model tells the owner
                // when it changed); the editor stays open.
                self->CommitEditor(c);
            });
            // Only what the user types in the edit field counts as an edit: a
            // pick from the list, which also sets the text, is stored instead.
            if (kind == kEditorCombo && c->lineEdit()) {
                QObject::connect(c->lineEdit(), &QLineEdit::textEdited, self, [self, persistent] {
                    if (!self->m_loading) Q_EMIT self->valueEdited(persistent);
                });
            }
            editor = c;
            break;
        }
        case kEditorPath:
        case kEditorLink: {
            auto* link = new CHyperLink(parent);
            link->SetTextIndent(5);
            QObject::connect(link, &CHyperLink::clicked, self, [self, persistent] {
                const QPointer<CValueEditorDelegate> alive(self);
                const bool outer = self->m_linkActivating;
                self->m_linkActivating = true;
                Q_EMIT self->linkActivated(persistent);
                if (alive) self->m_linkActivating = outer;
            });
            editor = link;
            break;
        }
        case kEditorDate:
        case kEditorTime:
        case kEditorDateOrNone:
        case kEditorTimeOrNone: {
            auto* d = new CInpDateTimeEdit(kind == kEditorTime || kind == kEditorTimeOrNone,
                                           kind == kEditorDateOrNone || kind == kEditorTimeOrNone, noneText, parent);
            d->SetEngaged(m_engageNext);
            d->Picker()->installEventFilter(self);
            if (d->Check()) d->Check()->installEventFilter(self);
            QObject::connect(d, &CInpDateTimeEdit::valueChanged, self, [self, persistent] {
                if (!self->m_loading) Q_EMIT self->valueEdited(persistent);
            });
            editor = d;
            break;
        }
        default:
            return nullptr;
    }
    m_engageNext = true;
    editor->setProperty(kIndexProperty, QVariant::fromValue(persistent));
    editor->setAutoFillBackground(true);
    m_editor = editor;
    return editor;
}

void CValueEditorDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    m_loading = true;
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* e = qobject_cast<CInpEdit*>(editor)) {
        e->setText(text);
        e->selectAll();
    } else if (auto* c = qobject_cast<CInpComboBox*>(editor)) {
        c->clear();
        c->addItems(index.data(m_roles.enumTexts).toStringList());
        const bool freeText = index.data(m_roles.attributes).toUInt() & Attr::kComboFreeText;
        const int found = c->findText(text, Qt::MatchStartsWith);
        if (c->isEditable() && (freeText || found < 0)) {
            c->setCurrentIndex(-1);
            c->setEditText(text);
        } else {
            c->setCurrentIndex(found);
        }
        if (c->isEditable() && c->lineEdit()) c->lineEdit()->selectAll();
    } else if (auto* link = qobject_cast<CHyperLink*>(editor)) {
        link->setText(text);
    } else if (auto* d = qobject_cast<CInpDateTimeEdit*>(editor)) {
        d->SetValue(index.data(m_roles.dateValue).toDateTime());
    }
    editor->setProperty(kLoadedProperty, EditorValue(editor));
    m_loading = false;
}

QVariant CValueEditorDelegate::EditorValue(QWidget* editor) const {
    if (auto* e = qobject_cast<CInpEdit*>(editor)) return e->text();
    if (auto* c = qobject_cast<CInpComboBox*>(editor)) {
        if (c->isEditable()) return c->currentText();
        return c->currentIndex() < 0 ? QString() : c->currentText();
    }
    if (auto* d = qobject_cast<CInpDateTimeEdit*>(editor)) {
        const QDateTime v = d->Value();
        return v.isValid() ? QVariant(v) : QVariant();
    }
    return {};
}

bool CValueEditorDelegate::CommitEditor(QWidget* editor) const {
    const QModelIndex index = EditorIndex(editor);
    if (!index.isValid() || m_committing) return index.isValid();
    if (qobject_cast<CHyperLink*>(editor)) return true;  // the owner sets paths
    // A value the user left as it was loaded is neither checked nor stored:
    // moving through the rows changes nothing, even where the stored value
    // would not pass the checks or the editor shows it another way (a list
    // entry that only starts with it, a day moved into the coming year).
    if (auto* d = qobject_cast<CInpDateTimeEdit*>(editor); d && !d->HoldsValue()) {
        // 30 Feb: no such day. Said, and the stored date back in the editor.
        const QPersistentModelIndex held(index);
        m_committing = true;
        ShowControlsMessage(text::FormatTranslatedText("IDMsgDateDoesNotExist", {FromDisplayText(d->TypedText())}));
        if (held.isValid()) {
            setEditorData(editor, held);
            editor->setFocus();
        }
        m_committing = false;
        return false;
    }
    if (editor->property(kLoadedProperty) == EditorValue(editor)) return true;
    m_committing = true;
    auto* model = const_cast<QAbstractItemModel*>(index.model());
    const bool ok = model->setData(index, EditorValue(editor), Qt::EditRole);
    if (!ok) {
        // The model refuses silently; its message is shown here, through the
        // message boxes the page installed, while focus changes commit nothing.
        // The box runs a loop in which the model may be reset: the item is
        // held by a persistent index, and an item gone leaves the editor be.
        const QPersistentModelIndex held(index);
        const QString message = index.data(kValidationMessageRoleId).toString();
        if (!message.isEmpty()) ShowControlsMessage(FromDisplayText(message));
        if (held.isValid()) {
            setEditorData(editor, held);
            editor->setFocus();
        }
    }
    m_committing = false;
    return ok;
}

void CValueEditorDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const {
    if (editor->property(kDoneProperty).toBool()) return;
    CommitEditor(editor);
}

void CValueEditorDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                const QModelIndex&) const {
    QRect r = option.rect;
    const bool combo = qobject_cast<QComboBox*>(editor) != nullptr;
    r.adjust(0, -1, 0, combo ? 2 : 1);
    editor->setGeometry(r);
}

bool CValueEditorDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QWidget*>(object);
    // The parts of a composite editor report as the editor.
    if (editor && !EditorIndex(editor).isValid() && editor->parentWidget() &&
        EditorIndex(editor->parentWidget()).isValid())
        editor = editor->parentWidget();
    if (!editor || !EditorIndex(editor).isValid()) return QStyledItemDelegate::eventFilter(object, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* combo = qobject_cast<QComboBox*>(editor);
        const bool dropped = combo && combo->view() && combo->view()->isVisible();
        switch (key->key()) {
            case Qt::Key_Enter:
            case Qt::Key_Return: {
                if (dropped) return false;
                // A link's Enter opens its dialog, as a click does.
                if (qobject_cast<CHyperLink*>(editor)) return false;
                const QPersistentModelIndex index(EditorIndex(editor));
                if (!CommitEditor(editor)) return true;
                editor->setProperty(kDoneProperty, true);
                Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
                Q_EMIT enterCommitted(index, key->modifiers() & Qt::ShiftModifier);
                return true;
            }
            case Qt::Key_Escape:
                if (dropped) return false;
                editor->setProperty(kDoneProperty, true);
                Q_EMIT closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
                return true;
            case Qt::Key_Tab:
            case Qt::Key_Backtab: {
                const QPersistentModelIndex index(EditorIndex(editor));
                if (!CommitEditor(editor)) return true;
                editor->setProperty(kDoneProperty, true);
                Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
                Q_EMIT tabCommitted(index, key->key() == Qt::Key_Backtab);
                return true;
            }
            default:
                return false;
        }
    }
    if (event->type() == QEvent::FocusOut) {
        if (m_committing || editor->property(kDoneProperty).toBool() || !editor->isVisible()) return false;
        if (m_linkActivating && qobject_cast<CHyperLink*>(editor)) return false;
        QWidget* to = QApplication::focusWidget();
        if (to && (to == editor || editor->isAncestorOf(to))) return false;
        auto* combo = qobject_cast<QComboBox*>(editor);
        if (combo && combo->view() && combo->view()->isVisible()) return false;
        if (!CommitEditor(editor)) {
            QTimer::singleShot(0, editor, [editor] { editor->setFocus(); });
            return false;
        }
        editor->setProperty(kDoneProperty, true);
        Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
        return false;
    }
    return false;
}

}  // namespace controls
