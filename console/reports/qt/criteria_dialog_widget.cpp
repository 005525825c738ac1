/*
 * Shows one report's criteria as Qt fields and sends the user's changes straight back to its
 * CReportCriteriaDlg, which holds the actual state. The constructor builds only the rows the
 * dialog's layout asks for, connects them to the dialog's setters, translates the texts and ends
 * with ShowDialogState. That method copies the dialog's state into the fields with their signals
 * blocked, so showing a value does not count as a user's change. It has to be called again when
 * the dialog changes by another route.
 */
#include "console/reports/qt/criteria_dialog_widget.h"

#include "console/common/shell_text.h"
#include "console/text/qt/qt_translate.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace reports {

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// A numbers-only field: a character typed that is not a digit is refused
// (with the system's beep), as the platform's number edits do. What is
// pasted stays as pasted; reading the field judges it.
class CriteriaDigitsOnlyTyping : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        // Key presses with Ctrl, Alt or Meta go through untested, so shortcuts such as copy and
        // paste keep working in the field.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return QObject::eventFilter(watched, event);
        const QString typed = key->text();
        for (const QChar c : typed) {
            // Only printable characters are judged: "7" passes and "x" is swallowed by returning
            // true. Backspace carries a control character and arrow keys carry no text, so both
            // reach the field.
            if (c.isPrint() && !(c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
                QApplication::beep();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

CriteriaDialogWidget::CriteriaDialogWidget(CReportCriteriaDlg& dialog, QWidget* parent)
    : QWidget(parent), m_dialog(dialog) {
    const CriteriaDialogLayout& layout = dialog.Layout();
    const std::string section = dialog.Section();
    setObjectName(layout.templateName);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);

    m_description = new QLabel(this);
    m_description->setWordWrap(true);
    m_description->setObjectName(QString("label%1").arg(layout.descriptionId));
    box->addWidget(m_description);

    auto* grid = new QGridLayout();
    int row = 0;
    if (layout.viewComboId != 0) {
        auto* label = new QLabel(QStringLiteral("View as"), this);
        label->setObjectName(QString("label%1").arg(criteria_id::kViewLabel));
        ::text::SetControlId(label, criteria_id::kViewLabel);
        m_view = new QComboBox(this);
        m_view->setObjectName(QString("combo%1").arg(layout.viewComboId));
        grid->addWidget(label, row, 0);
        grid->addWidget(m_view, row, 1, 1, 3);
        ++row;
        // This also fires when the code changes the index, not just the user, which is why
        // ShowDialogState blocks the combo box while refilling it.
        connect(m_view, &QComboBox::currentIndexChanged, this, [this](int index) { m_dialog.SetViewSelection(index); });
    }
    if (layout.mailboxRange) {
        m_all = new QRadioButton(QStringLiteral("All mailboxes"), this);
        m_all->setObjectName(QString("radio%1").arg(criteria_id::kAllMailboxes));
        ::text::SetControlId(m_all, criteria_id::kAllMailboxes);
        m_range = new QRadioButton(QStringLiteral("Mailboxes from"), this);
        m_range->setObjectName(QString("radio%1").arg(criteria_id::kRange));
        ::text::SetControlId(m_range, criteria_id::kRange);
        // The group makes exactly these two buttons exclude each other, apart from other radio
        // buttons under the same parent.
        auto* group = new QButtonGroup(this);
        group->addButton(m_all);
        group->addButton(m_range);
        m_first = new QLineEdit(this);
        m_first->setObjectName(QString("edit%1").arg(criteria_id::kFirstMailbox));
        m_last = new QLineEdit(this);
        m_last->setObjectName(QString("edit%1").arg(criteria_id::kLastMailbox));
        auto* digitsOnly = new CriteriaDigitsOnlyTyping(this);
        for (QLineEdit* edit : {m_first, m_last}) {
            edit->installEventFilter(digitsOnly);
            edit->setInputMethodHints(Qt::ImhDigitsOnly);
            // Same length as the 16 characters GetEntryMailboxRange takes from each text; longer
            // pasted text is cut by the field.
            edit->setMaxLength(16);
            // Wide enough for a mailbox number, not for the whole page.
            edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
        }
        grid->addWidget(m_all, row++, 0, 1, 4);
        grid->addWidget(m_range, row, 0);
        grid->addWidget(m_first, row, 1);
        grid->addWidget(new QLabel(QStringLiteral("-"), this), row, 2);
        grid->addWidget(m_last, row, 3);
        ++row;
        // A change of choice toggles both buttons, one off and one on. Acting only on the one
        // switched on gives the dialog a single call.
        connect(m_all, &QRadioButton::toggled, this, [this](bool on) {
            if (on) m_dialog.ChooseAllMailboxes(true);
        });
        connect(m_range, &QRadioButton::toggled, this, [this](bool on) {
            if (on) m_dialog.ChooseAllMailboxes(false);
        });
        connect(m_first, &QLineEdit::textChanged, this,
                [this](const QString& t) { m_dialog.SetFirstText(t.toStdString()); });
        connect(m_last, &QLineEdit::textChanged, this,
                [this](const QString& t) { m_dialog.SetLastText(t.toStdString()); });
    }
    // The fields keep their own widths; the space left stays to their right.
    grid->setColumnStretch(4, 1);
    box->addLayout(grid);
    box->addStretch(1);
    ::text::TranslateDialog(this, section);
    // Comes last because it fills the widgets created above.
    ShowDialogState();
}

void CriteriaDialogWidget::ShowDialogState() {
    m_description->setText(Q(m_dialog.Description()));
    if (m_view) {
        // Unblocked, clear() would report index -1 to SetViewSelection, and the first added entry
        // would report 0. ViewSelection() would then return that instead of the user's choice.
        const QSignalBlocker block(m_view);
        m_view->clear();
        for (const std::string& entry : m_dialog.ViewEntries()) m_view->addItem(Q(entry));
        m_view->setCurrentIndex(m_dialog.ViewSelection());
    }
    if (m_all) {
        // The blockers last to the end of this block, so setting the buttons and texts calls
        // neither ChooseAllMailboxes nor the text setters.
        const QSignalBlocker blockAll(m_all);
        const QSignalBlocker blockRange(m_range);
        m_all->setChecked(m_dialog.AllMailboxesChosen());
        m_range->setChecked(m_dialog.RangeChosen());
        const QSignalBlocker blockFirst(m_first);
        const QSignalBlocker blockLast(m_last);
        m_first->setText(Q(m_dialog.FirstText()));
        m_last->setText(Q(m_dialog.LastText()));
    }
    // The dialog decides whether its fields are shown; GetEntryMailboxRange likewise gives no
    // range for a hidden one.
    setVisible(m_dialog.IsVisible());
}

}  // namespace reports
