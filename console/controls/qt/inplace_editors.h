// The in-place editors of the grid and the parameters tree and the delegate
// that picks one per cell from the model's editor kind: a text edit limited to
// the value's maximum byte length, a choice list, an editable combo, a path box
// (a link the owner answers), and day-and-month, time and optional pickers.
//
// A value is taken when the editor loses the focus, on Enter and on Tab; the
// model checks it (descriptor, then owner) and a refused value keeps the editor
// open with the stored value back in it. Escape drops the typed value.
#pragma once

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QValidator>

#include "console/controls/qt/flat_combo.h"

class QCheckBox;

namespace controls {

// The model roles the delegate reads (the grid's and the tree's differ).
struct EditorRoles {
    int kind;
    int enumTexts;
    int maxBytes;
    int attributes;
    int dateValue;
};

// Refuses a text whose stored form is longer than the limit in bytes.
class ByteLimitValidator : public QValidator {
public:
    ByteLimitValidator(int maxBytes, QObject* parent) : QValidator(parent), m_max(maxBytes) {}
    State validate(QString& input, int& pos) const override;

private:
    int m_max;
};

class CInpEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CInpEdit(QWidget* parent = nullptr);
    void SetMaxBytes(int maxBytes);

protected:
    void focusInEvent(QFocusEvent* e) override;
};

// The list editors work the extended way: Down, Alt+Down and F4 open the
// list, and only an entry picked in the open list (Enter or a click) changes
// the value. With the list closed no key and no wheel turn steps the entry:
// Up, Page Up and Page Down (and, without an edit field, Home, End, Left and
// Right) go to the owner, which moves on a row; a typed letter opens the list
// and looks the entry up there; the wheel scrolls the owner.
//
// Until it is engaged (by Alt+Down, F4, F2, a typed key or a click, or its
// owner opening it for editing) Down too goes to the owner: walking through
// the rows opens no list and changes no value.
class CInpComboBox : public CFlatComboBox {
    Q_OBJECT
public:
    using CFlatComboBox::CFlatComboBox;
    void SetEngaged(bool engaged) { m_engaged = engaged; }
    bool Engaged() const { return m_engaged; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    bool m_engaged = true;
};

// A day-and-month field ("d MMM", 5 Mar). The year is not shown: the date
// is the one with that day and month from today to the same day and month of
// the next year less one day. The day is typed in digits; the month in digits
// or by the letters of its name (J: Jan, Ju: Jun, Jul: Jul; the same first
// letter again goes on to the next month that has it). A separator or a digit
// that can start no longer number moves on to the month. Up and Down or the
// spin buttons step the part, Left and Right move between the parts. Any
// digits may stand in a part, whatever the other holds, so 30 Dec is typed
// over 1 Feb; a day and month that make no date in that year (30 Feb) are
// held as typed and refused when the value is taken. The wheel scrolls the
// owner.
//
// Until it is engaged (by a key typed into it, a click in it, or its owner
// opening it for editing) Up, Down and the page keys go to the owner, which
// moves on a row: walking through the rows changes no value.
class CInpDateField : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit CInpDateField(QWidget* parent = nullptr);
    // The date loaded; left as it is (its day and month unchanged) the field
    // gives it back as it came, whatever year it lies in.
    void SetDate(const QDate& date);
    // The date the parts make within the range; null when they make none.
    QDate Date() const;
    // The parts as shown.
    QString Text() const;
    // The first day of the range; today when the field is made.
    void SetRangeStart(const QDate& today) { m_today = today; }
    void SetEngaged(bool engaged) { m_engaged = engaged; }
    bool Engaged() const { return m_engaged; }
    // The part the keys edit: 0 day, 1 month.
    int CurrentPart() const { return m_part; }

Q_SIGNALS:
    void edited();

protected:
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString&) const override {}
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    void Show();
    void SelectPart(int part);
    void Changed();
    bool TypeMonthLetter(QChar c);

    int m_parts[2] = {1, 1};  // day, month
    int m_part = 0;
    int m_typed = 0;   // digits typed into the current part so far
    QString m_letters;  // letters typed into the month so far
    QDate m_loaded;
    QDate m_today;
    bool m_engaged = true;
};

// A day-and-month or time picker; an optional one has a check box in front of
// it, cleared for "no value". Its fields are typed and, once engaged, stepped
// (see CInpDateField); before that Up, Down and the page keys go to the owner,
// which moves on a row, and the wheel always scrolls the owner: moving through
// the rows changes no value.
class CInpDateTimeEdit : public QWidget {
    Q_OBJECT
public:
    CInpDateTimeEdit(bool timeOnly, bool optional, const QString& noneText, QWidget* parent = nullptr);
    void SetValue(const QDateTime& value);  // null: no value
    QDateTime Value() const;                // null: no value (or a date that does not exist)
    // False while the date field holds a date that does not exist.
    bool HoldsValue() const;
    // The typed date, as shown (for the message that refuses it).
    QString TypedText() const;
    bool IsOptional() const { return m_check != nullptr; }
    // The field that takes the keys: the date field or the time picker.
    QAbstractSpinBox* Picker() const;
    CInpDateField* DateField() const { return m_date; }
    QDateTimeEdit* TimeField() const { return m_time; }
    QCheckBox* Check() const { return m_check; }
    void SetEngaged(bool engaged);
    bool Engaged() const;

Q_SIGNALS:
    void valueChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FollowCheck();
    bool m_timeOnly;
    CInpDateField* m_date = nullptr;
    QDateTimeEdit* m_time = nullptr;
    QCheckBox* m_check = nullptr;
};

class CValueEditorDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    CValueEditorDelegate(const EditorRoles& roles, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // Takes the editor's value into the model; false when refused (the stored value
    // is back in the editor, which stays open). A value left as the editor was
    // loaded with is accepted and not stored.
    bool CommitEditor(QWidget* editor) const;
    QVariant EditorValue(QWidget* editor) const;
    static QModelIndex EditorIndex(const QWidget* editor);
    // The text a message box is showing: focus changes then commit nothing.
    bool IsCommitting() const { return m_committing; }
    // The editor now open (null when none).
    QWidget* CurrentEditor() const { return m_editor.data(); }
    // The next date or time editor opens engaged (its keys edit it) or, when
    // the owner opens it by walking onto its row, not yet: Up and Down then
    // go on walking. Every editor after the next opens engaged again.
    void SetNextEditorEngaged(bool engaged) const { m_engageNext = engaged; }
    QString noneText;

Q_SIGNALS:
    // The user changed the editor's content (typed, stepped or ticked); not
    // sent while the editor is loaded nor for a list pick, which is stored.
    void valueEdited(const QModelIndex& index);
    void comboSelected(const QModelIndex& index, const QString& text);
    void linkActivated(const QModelIndex& index);  // the path box was clicked
    void enterCommitted(const QModelIndex& index, bool shift);
    void tabCommitted(const QModelIndex& index, bool backward);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    EditorRoles m_roles;
    mutable bool m_committing = false;
    mutable bool m_loading = false;
    // A link's click is being handled: the dialog it opens takes the focus,
    // and the link stays open for the next click.
    bool m_linkActivating = false;
    mutable QPointer<QWidget> m_editor;
    mutable bool m_engageNext = true;
};

}  // namespace controls
