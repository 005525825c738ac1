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
class CInpComboBox : public CFlatComboBox {
    Q_OBJECT
public:
    using CFlatComboBox::CFlatComboBox;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
};

// A day-and-month or time picker; an optional one has a check box in front of
// it, cleared for "no value". Its fields are typed; Up, Down and the page keys
// do not step them but go to the owner, which moves on a row, and the wheel
// scrolls the owner: moving through the rows changes no value.
class CInpDateTimeEdit : public QWidget {
    Q_OBJECT
public:
    CInpDateTimeEdit(bool timeOnly, bool optional, const QString& noneText, QWidget* parent = nullptr);
    void SetValue(const QDateTime& value);  // null: no value
    QDateTime Value() const;                // null: no value
    bool IsOptional() const { return m_check != nullptr; }
    QDateTimeEdit* Picker() const { return m_edit; }
    QCheckBox* Check() const { return m_check; }

Q_SIGNALS:
    void valueChanged();

private:
    bool m_timeOnly;
    QDateTimeEdit* m_edit;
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
    QString noneText;

Q_SIGNALS:
    void valueEdited(const QModelIndex& index);  // the editor's content changed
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
};

}  // namespace controls
