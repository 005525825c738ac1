#include "console/controls/qt/inplace_editors.h"

#include "console/controls/models/params_notify.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTimer>

#include "console/controls/models/editor_kind.h"
#include "console/controls/models/list_model.h"
#include "console/controls/models/value_dates.h"
#include "console/controls/qt/hyperlink.h"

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
        case Qt::Key_F4:
            showPopup();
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
            // Without an edit field a typed letter would pick the entry it
            // starts; it looks the entry up in the opened list instead.
            if (!isEditable() && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
                !e->text().isEmpty() && e->text().at(0).isPrint() && e->key() != Qt::Key_Space) {
                showPopup();
                if (view() && view()->isVisible()) QCoreApplication::sendEvent(view(), e);
                e->accept();
                return;
            }
            break;
    }
    CFlatComboBox::keyPressEvent(e);
}

void CInpComboBox::wheelEvent(QWheelEvent* e) {
    e->ignore();
}

namespace {
// The picker's field: the keys and the wheel that would step it are left to
// the owner.
class CInpPickerField : public QDateTimeEdit {
public:
    using QDateTimeEdit::QDateTimeEdit;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        switch (e->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                e->ignore();
                return;
            default:
                QDateTimeEdit::keyPressEvent(e);
        }
    }
    void wheelEvent(QWheelEvent* e) override { e->ignore(); }
};
}  // namespace

CInpDateTimeEdit::CInpDateTimeEdit(bool timeOnly, bool optional, const QString& noneText, QWidget* parent)
    : QWidget(parent), m_timeOnly(timeOnly), m_edit(new CInpPickerField(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    if (optional) {
        m_check = new QCheckBox(this);
        m_check->setToolTip(noneText);
        layout->addWidget(m_check);
        connect(m_check, &QCheckBox::toggled, this, [this](bool on) {
            m_edit->setEnabled(on);
            Q_EMIT valueChanged();
        });
    }
    layout->addWidget(m_edit, 1);
    m_edit->setDisplayFormat(DatePickerFormat(timeOnly));
    connect(m_edit, &QDateTimeEdit::dateTimeChanged, this, &CInpDateTimeEdit::valueChanged);
    setFocusProxy(m_edit);
}

void CInpDateTimeEdit::SetValue(const QDateTime& value) {
    if (m_check) m_check->setChecked(value.isValid());
    m_edit->setEnabled(value.isValid() || !m_check);
    if (!value.isValid()) return;
    if (m_timeOnly)
        m_edit->setTime(value.time());
    else
        m_edit->setDateTime(value);
}

QDateTime CInpDateTimeEdit::Value() const {
    if (m_check && !m_check->isChecked()) return {};
    return m_edit->dateTime();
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
            c->setEditable(kind == kEditorCombo);
            if (kind == kEditorCombo && c->lineEdit())
                c->lineEdit()->setValidator(new ByteLimitValidator(index.data(m_roles.maxBytes).toInt(), c));
            QObject::connect(c, &QComboBox::activated, self, [self, c, persistent](int) {
                if (self->m_loading) return;
                Q_EMIT self->comboSelected(persistent, c->currentText());
                // A chosen entry is stored at once; the editor stays open.
                if (self->CommitEditor(c)) Q_EMIT self->valueEdited(persistent);
            });
            if (kind == kEditorCombo) {
                QObject::connect(c, &QComboBox::editTextChanged, self, [self, persistent] {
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
