/*
 * Dresses the application's dialogs with one event filter on the application object and one style
 * shared by the dressed controls. When a dialog is first shown, its children are walked, each gets
 * a SkinKind stored in a widget property, and the shared style is set on it. At paint time the
 * style reads that property back to choose the look, so the property is the only link between
 * choosing and drawing. Bold labels are the exception: they take a font instead of the style. A
 * record per owning dialog or page, keyed by control id, keeps duplicates out and lets a look be
 * taken off again.
 */
#include "console/controls/qt/dialog_skin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMainWindow>
#include <QMessageBox>
#include <QWizard>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOption>

#include "console/controls/qt/button_st.h"
#include "console/controls/qt/flat_combo.h"
#include "console/controls/qt/skin_button.h"
#include "console/common/message_box_translator.h"
#include "console/common/qt/dialog_helpers.h"
#include "console/common/shell_text.h"
#include "console/text/qt/qt_translate.h"

namespace radurad::controls {

namespace {


// Holds a SkinKind as an int. A widget without the property reads as 0, so None has to stay the
// first value of the enum.
constexpr char kSkinProperty[] = "raduradSkin";
// Set on a dialog or page at its first Show, so later shows do not walk it again. Controls created
// after that are dressed only by another call of SkinControls.
constexpr char kSkinnedProperty[] = "raduradSkinned";
// Read by the event filter alone: a direct call of SkinControls dresses the dialog in spite of it.
constexpr char kUnskinnedProperty[] = "raduradUnskinned";
// Holds the list of control ids that SetBoldStatics stores and MakeBoldStatics reads.
constexpr const char* kBoldProperty = radurad::kBoldStaticsProperty;
// The font a label had before it was made bold, kept on the label so that UndressControl can put
// it back.
constexpr char kPlainFontProperty[] = "raduradPlainFont";
// A dialog's own answer button drawn as the base style draws it, with the
// keyboard's place shown on it.
constexpr char kFocusFrameProperty[] = "raduradFocusFrame";

// The dialog's own OK, Cancel and Help keep the plain look.
constexpr int kIdOk = 1, kIdCancel = 2, kIdHelp = 57670, kIdYes = 6, kIdNo = 7;
constexpr int kIdApply = 12321, kIdBack = 12323, kIdNext = 12324, kIdFinish = 12325;
// The form view's Apply, OK and Cancel are page buttons.
constexpr int kPageApply = 1126, kPageOk = 1174, kPageCancel = 1175;

// A dialog's own answer buttons (OK, Cancel, Help, Yes, No, Apply; a
// wizard's Back, Next and Finish) keep the plain framed look side by side.
bool IsStandardButton(QWidget* w) {
    // The id is tested before the type, so a widget of another class with one of these ids counts
    // as standard too and is left undressed.
    const int id = text::ControlIdOf(w);
    if (id == kIdOk || id == kIdCancel || id == kIdHelp || id == kIdYes || id == kIdNo || id == kIdApply ||
        id == kIdBack || id == kIdNext || id == kIdFinish)
        return true;
    auto* button = qobject_cast<QAbstractButton*>(w);
    if (button && w->objectName().startsWith(QLatin1String("wizard_"))) return true;
    // Only a button whose direct parent is the button box is judged by its role. Roles not listed
    // below, such as ActionRole or ResetRole, fall to the default and the button is dressed like
    // an ordinary one.
    auto* box = w->parentWidget() ? qobject_cast<QDialogButtonBox*>(w->parentWidget()) : nullptr;
    if (!button || !box) return false;
    switch (box->buttonRole(button)) {
        case QDialogButtonBox::AcceptRole:
        case QDialogButtonBox::RejectRole:
        case QDialogButtonBox::HelpRole:
        case QDialogButtonBox::YesRole:
        case QDialogButtonBox::NoRole:
        case QDialogButtonBox::ApplyRole:
            return true;
        default:
            return false;
    }
}

// Decides the look from id, type and state without touching the widget. QPushButton must be tested
// before QAbstractButton, its base class, or push buttons would end in the general branch.
SkinKind ChooseKind(QWidget* w, const QString& filter) {
    const int id = text::ControlIdOf(w);
    if (id == kPageApply || id == kPageOk || id == kPageCancel) return SkinKind::PageButton;
    // The console's own buttons paint themselves.
    if (qobject_cast<CButtonST*>(w)) return SkinKind::None;
    QString cls;
    SkinKind kind = SkinKind::None;
    if (auto* push = qobject_cast<QPushButton*>(w)) {
        cls = QStringLiteral("button");
        // The condition groups as (default or checkable). SkinStyle has no drawing branch for
        // FlatButton, so these buttons go on to the base style, while SkinButton gets the rounded
        // face.
        kind = push->isDefault() || push->isCheckable() ? SkinKind::FlatButton : SkinKind::SkinButton;
    } else if (qobject_cast<QAbstractButton*>(w)) {
        cls = QStringLiteral("button");
        kind = SkinKind::FlatButton;
    } else if (qobject_cast<QLineEdit*>(w)) {
        cls = QStringLiteral("edit");
        kind = SkinKind::FlatEdit;
    } else if (qobject_cast<QComboBox*>(w)) {
        cls = QStringLiteral("combobox");
        kind = SkinKind::FlatCombo;
    }
    // With the filter "edit" a combo box has the class "combobox" and comes out as None. A widget
    // of no known class has an empty class text and matches no filter.
    if (!filter.isEmpty() && cls.compare(filter, Qt::CaseInsensitive) != 0) return SkinKind::None;
    return kind;
}

void FillFace(QPainter* p, const QStyleOption* opt, bool rounded) {
    // Pressed and checked count like hovering, so a checked button keeps the framed face after the
    // mouse has left it.
    const bool hot = opt->state & (QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_On);
    if (!hot) {
        p->fillRect(opt->rect, SkinFaceColour(opt->palette));
        return;
    }
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setBrush(SkinHoverColour(opt->palette));
    p->setPen(QPen(Qt::black, 1));
    // A one-pixel pen draws one pixel beyond the rectangle's width and height. A button of 80 by
    // 24 gives 79 by 23 here, so the frame ends on column 79 and row 23, the last ones inside the
    // button.
    const QRect r = opt->rect.adjusted(0, 0, -1, -1);
    if (rounded)
        p->drawRoundedRect(r, 4, 4);
    else
        p->drawRect(r);
    p->restore();
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

void TranslateMessageBoxWindow(QMessageBox* box) {
    // The mark makes this happen at the first show only; a title or button text set later survives
    // the next show.
    if (!box || box->property("raduradTranslated").toBool()) return;
    box->setProperty("raduradTranslated", true);
    box->setWindowTitle(Q(radurad::CMessageBoxTranslator::Caption()));
    const std::pair<QMessageBox::StandardButton, int> keys[] = {
        {QMessageBox::Ok, radurad::mb_answer::kOk},
        {QMessageBox::Cancel, radurad::mb_answer::kCancel},
        {QMessageBox::Yes, radurad::mb_answer::kYes},
        {QMessageBox::No, radurad::mb_answer::kNo},
    };
    // button() gives null for a standard button the box does not have, so absent ones are passed
    // over.
    for (const auto& [standard, answer] : keys)
        if (QAbstractButton* b = box->button(standard)) {
            // A text the language file lacks leaves the toolkit's own.
            const std::string shown = radurad::CMessageBoxTranslator::ButtonText(answer);
            if (!shown.empty()) b->setText(Q(shown));
        }
}

// There is no mark as for message boxes: the texts are set again at each show of the wizard.
void TranslateWizardButtons(QWizard* wizard) {
    if (!wizard) return;
    const std::pair<QWizard::WizardButton, const char*> keys[] = {
        {QWizard::BackButton, "ID_BACK"},    {QWizard::NextButton, "ID_NEXT"}, {QWizard::FinishButton, "ID_FINISH"},
        {QWizard::CancelButton, "IDCANCEL"}, {QWizard::HelpButton, "ID_HELP"}, {QWizard::CommitButton, "IDOK"},
    };
    for (const auto& [which, key] : keys) wizard->setButtonText(which, Q(radurad::TS("DIALOGS.WizardButtons", key)));
}

// The widget must not be null; the style's methods test that before they call this.
SkinKind SkinKindOf(const QWidget* widget) {
    return static_cast<SkinKind>(widget->property(kSkinProperty).toInt());
}

bool DrawTopToolBarAsFusion(const QStyle* base, const QStyleOption* option, QPainter* painter, const QWidget* widget) {
    const auto* bar = qstyleoption_cast<const QStyleOptionToolBar*>(option);
    // All tests come before the first stroke, so a false return leaves the painter untouched and
    // the caller can let the base style draw the bar.
    if (!bar || !base || base->name() != QLatin1String("fusion") || bar->toolBarArea != Qt::TopToolBarArea ||
        !(bar->state & QStyle::State_Horizontal) || !widget || !qobject_cast<const QMainWindow*>(widget->parentWidget()))
        return false;
    const QRect r = option->rect;
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, option->palette.window().color().lighter(104));
    gradient.setColorAt(1, option->palette.window().color());
    painter->fillRect(r, gradient);
    const QColor light(255, 255, 255, 90);
    const QColor shadow(0, 0, 0, 60);
    auto line = [&](int y, const QColor& colour) { painter->fillRect(QRect(r.left(), y, r.width(), 1), colour); };
    // QRect's bottom() is the last row inside the bar. For a bar 30 pixels high starting at 0, the
    // last tool bar row gets its dark line at 28 and its light one at 29; other rows get only the
    // dark line, at 29.
    if (bar->positionOfLine == QStyleOptionToolBar::End || bar->positionOfLine == QStyleOptionToolBar::OnlyOne) {
        line(r.bottom(), light);
        line(r.bottom() - 1, shadow);
    } else {
        line(r.bottom(), shadow);
    }
    line(r.top(), light);
    return true;
}

SkinStyle::SkinStyle() : QProxyStyle() {}

void SkinStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
    // Standard buttons carry this property but no SkinKind, so they need their own test ahead of
    // the kinds below.
    if (element == CE_PushButtonBevel && widget && widget->property(kFocusFrameProperty).toBool()) {
        // The base style shows a default button as it shows a focused one:
        // a dotted frame inside the face says where the keyboard is.
        QProxyStyle::drawControl(element, option, painter, widget);
        if (option->state & State_HasFocus) {
            painter->save();
            QPen pen(option->palette.color(QPalette::ButtonText));
            pen.setStyle(Qt::DotLine);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            // On a button of 80 by 24 the frame runs from 4 to 75 across and from 4 to 19 down,
            // leaving four pixels free on each side.
            painter->drawRect(option->rect.adjusted(4, 4, -5, -5));
            painter->restore();
        }
        return;
    }
    const SkinKind kind = widget ? SkinKindOf(widget) : SkinKind::None;
    if (kind == SkinKind::SkinButton || kind == SkinKind::PageButton) {
        if (element == CE_PushButtonBevel) {
            // No border and no focus rectangle: the focused caption's blue
            // (below) says where the keyboard is.
            FillFace(painter, option, true);
            return;
        }
        if (element == CE_PushButtonLabel) {
            if (auto* b = qstyleoption_cast<const QStyleOptionButton*>(option)) {
                // The option is const and belongs to the caller, so the shifted rectangle and the
                // caption colour go into a copy.
                QStyleOptionButton label = *b;
                if (b->state & State_Sunken) label.rect.translate(1, 1);
                // The focus colour gives way while the button is hovered or pressed, when FillFace
                // draws the hover face under the caption.
                if ((b->state & State_HasFocus) && !(b->state & (State_MouseOver | State_Sunken)))
                    label.palette.setColor(QPalette::ButtonText, SkinFocusCaptionColour());
                QProxyStyle::drawControl(element, &label, painter, widget);
                return;
            }
        }
    }
    if (element == CE_ToolBar && DrawTopToolBarAsFusion(baseStyle(), option, painter, widget)) return;
    QProxyStyle::drawControl(element, option, painter, widget);
}

void SkinStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
    const SkinKind kind = widget ? SkinKindOf(widget) : SkinKind::None;
    // The base style draws a push button's focus rectangle through this primitive, apart from
    // bevel and label, so it has to be swallowed here as well.
    if ((kind == SkinKind::SkinButton || kind == SkinKind::PageButton) && element == PE_FrameFocusRect) return;
    if ((kind == SkinKind::FlatEdit || kind == SkinKind::FlatCombo) && element == PE_FrameLineEdit) {
        // A one-pixel frame, highlighted while focused or under the mouse.
        const bool hot = option->state & (State_HasFocus | State_MouseOver);
        painter->save();
        painter->setPen(option->palette.color(hot ? QPalette::Highlight : QPalette::Dark));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void SkinStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                   const QWidget* widget) const {
    if (control == CC_ComboBox && widget && SkinKindOf(widget) == SkinKind::FlatCombo) {
        if (auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
            ::controls::PaintFlatCombo(painter, *combo, widget, this);
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect SkinStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sc,
                                const QWidget* widget) const {
    if (control == CC_ComboBox && widget && SkinKindOf(widget) == SkinKind::FlatCombo) {
        const QRect r = ::controls::FlatComboSubControlRect(option->rect, sc, widget);
        // An invalid rectangle means the flat combo has no answer for this part; the base style's
        // layout is used then.
        if (r.isValid()) return r;
    }
    return QProxyStyle::subControlRect(control, option, sc, widget);
}

int SkinStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                         QStyleHintReturn* data) const {
    // A flat combo's list drops below it and shows its number of items.
    if (hint == SH_ComboBox_Popup && widget && SkinKindOf(widget) == SkinKind::FlatCombo) return 0;
    return QProxyStyle::styleHint(hint, option, widget, data);
}

CDialogSkin::CDialogSkin(QObject* parent) : QObject(parent), m_style(new SkinStyle) {
    // QWidget::setStyle takes no ownership. The skin owns the one style, which therefore lives as
    // long as the skin and must not be deleted with a control.
    m_style->setParent(this);
}

// Needs an existing QApplication. A second call returns the first skin, so there is one filter and
// one style.
CDialogSkin* CDialogSkin::Install() {
    if (CDialogSkin* skin = Instance()) return skin;
    auto* skin = new CDialogSkin(qApp);
    // Instance() finds the skin by this name, so the two texts must stay the same.
    skin->setObjectName(QStringLiteral("raduradDialogSkin"));
    qApp->installEventFilter(skin);
    return skin;
}

// Looking among the application's children, not in a static pointer, gives null once the
// application is gone.
CDialogSkin* CDialogSkin::Instance() {
    return qApp ? qApp->findChild<CDialogSkin*>(QStringLiteral("raduradDialogSkin"), Qt::FindDirectChildrenOnly)
                : nullptr;
}

// Installed on the application, it sees the events of its widgets before they do. It only prepares
// the widgets and never consumes an event.
bool CDialogSkin::eventFilter(QObject* watched, QEvent* event) {
    // Labels and boxes show file names, mailbox names and the unit's texts:
    // as plain text, so that markup in them is shown as typed and never
    // rendered (a label meant to hold markup says so with kRichTextProperty).
    if (event->type() == QEvent::Polish) {
        // Polish reaches a widget before it is first shown, so the rich text property must be set
        // by then; set later, it no longer prevents the switch to plain text.
        if (auto* label = qobject_cast<QLabel*>(watched); label && !label->property(kRichTextProperty).toBool())
            label->setTextFormat(Qt::PlainText);
    }
    if (event->type() == QEvent::Show) {
        if (auto* box = qobject_cast<QMessageBox*>(watched); box && !box->property(kRichTextProperty).toBool())
            box->setTextFormat(Qt::PlainText);
        auto* dialog = qobject_cast<QDialog*>(watched);
        // Boxes and wizards raised without the console's translation get its
        // caption and button texts when they show.
        if (auto* box = qobject_cast<QMessageBox*>(watched)) TranslateMessageBoxWindow(box);
        if (auto* wizard = qobject_cast<QWizard*>(watched)) TranslateWizardButtons(wizard);
        if (dialog && !dialog->property(kSkinnedProperty).toBool() && !dialog->property(kUnskinnedProperty).toBool()) {
            // Set before the walk, so that a Show arriving during it finds the mark and does not
            // start a second one.
            dialog->setProperty(kSkinnedProperty, true);
            SkinControls(dialog);
        }
        // The tab pages of the form view are dressed like dialogs when first shown.
        auto* page = qobject_cast<QWidget*>(watched);
        // The page's class is matched by name, which spares this code its header. Dialogs are
        // excluded because the branch above has handled them.
        if (!dialog && page && page->inherits("radurad::CTabPageDlg") && !page->property(kSkinnedProperty).toBool() &&
            !page->property(kUnskinnedProperty).toBool()) {
            page->setProperty(kSkinnedProperty, true);
            SkinControls(page);
        }
    }
    return QObject::eventFilter(watched, event);
}

// Gives the record of one dialog or page, made at first use. The destroyed signal is connected
// only when the entry is new. References into the map stay valid when entries for other dialogs
// are added.
std::map<int, QPointer<QWidget>>& CDialogSkin::Dressed(QWidget* dialog) {
    auto [it, made] = m_dressed.try_emplace(dialog);
    // The dialog's record goes with its window.
    if (made) connect(dialog, &QObject::destroyed, this, [this](QObject* gone) { ReleaseAll(gone); });
    return it->second;
}

namespace {

// The dialog a control belongs to for its id: the nearest page (a tab page,
// a page of a stacked or tab widget) or dialog around it, at most `top`.
QWidget* OwnDialogOf(QWidget* child, QWidget* top) {
    // Ids need to be unique only within one page. Two pages of a stacked widget may both hold a
    // control 1001: climbing from each stops at its own page, so each has its own record and both
    // controls are dressed. Group boxes and other plain containers are climbed through.
    for (QWidget* w = child->parentWidget(); w; w = w->parentWidget()) {
        if (w == top || w->isWindow() || qobject_cast<QDialog*>(w) || w->inherits("radurad::CTabPageDlg")) return w;
        if (QWidget* up = w->parentWidget(); up && (up->inherits("QStackedWidget") || up->inherits("QTabWidget")))
            return w;
    }
    return top;
}

}  // namespace

void CDialogSkin::SkinControls(QWidget* dialog, const QString& classFilter) {
    if (!dialog) return;
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
        // Makes repeated calls harmless for controls dressed before, and keeps bold labels as they
        // are.
        if (SkinKindOf(child) != SkinKind::None) continue;
        // Of several controls of one dialog with one id, only the first (in
        // window order) is dressed; controls without an id are each their own.
        const int id = text::ControlIdOf(child);
        std::map<int, QPointer<QWidget>>& dressed = Dressed(OwnDialogOf(child, dialog));
        if (id != 0) {
            const auto held = dressed.find(id);
            // The record holds a QPointer, which turns null when its control is deleted. A new
            // control with the same id is then dressed and takes over the entry; while the first
            // one lives, others with its id are passed over.
            if (held != dressed.end() && held->second && held->second != child) continue;
        }
        if (IsStandardButton(child)) {
            // A button that was given a style of its own keeps it. The same test skips buttons
            // handled by an earlier call, since they have no SkinKind to be recognised by.
            if (qobject_cast<QPushButton*>(child) && !child->testAttribute(Qt::WA_SetStyle)) {
                child->setProperty(kFocusFrameProperty, true);
                child->setStyle(m_style);
            }
            continue;
        }
        const SkinKind kind = ChooseKind(child, classFilter);
        if (kind == SkinKind::None) continue;
        // Must come before setStyle, which makes the widget polish and lay itself out with the new
        // style; the style looks up the kind while it answers.
        child->setProperty(kSkinProperty, static_cast<int>(kind));
        if (id != 0) dressed[id] = child;
        // Makes Qt repaint the control when the mouse enters or leaves; the hover looks depend on
        // that.
        child->setAttribute(Qt::WA_Hover, true);
        child->setStyle(m_style);
        if (kind == SkinKind::FlatCombo) ::controls::AttachFlatComboList(static_cast<QComboBox*>(child));
    }
    // Labels get no kind in the loop above, so they are still free to be made bold here.
    MakeBoldStatics(dialog);
    // The pages inside a dialog (a sheet's) list their own bold statics.
    for (QWidget* child : dialog->findChildren<QWidget*>())
        if (child->property(kBoldProperty).isValid()) MakeBoldStatics(child);
}

namespace {

// Gives a dressed control its plain look back; false when it was not dressed.
bool UndressControl(QWidget* child) {
    const SkinKind kind = SkinKindOf(child);
    if (kind == SkinKind::None) return false;
    // A bold label never got the shared style, so only its font goes back. For the others a null
    // style returns them to the style they would inherit.
    if (kind == SkinKind::BoldStatic)
        child->setFont(child->property(kPlainFontProperty).value<QFont>());
    else
        child->setStyle(nullptr);
    // An invalid QVariant removes the property; the control reads as None again and can be dressed
    // anew.
    child->setProperty(kSkinProperty, QVariant());
    return true;
}

}  // namespace

void CDialogSkin::ReleaseControl(QWidget* dialog, int controlId) {
    if (!dialog) return;
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
        // A control with the id that is not dressed does not end the search; the first dressed one
        // does.
        if (text::ControlIdOf(child) != controlId || !UndressControl(child)) continue;
        // The control may be recorded under a page inside the dialog, so every record is searched.
        // Comparing the pointer spares another page's control with the same id. Only inner maps
        // are changed, which keeps the outer loop valid.
        for (auto& [owner, dressed] : m_dressed)
            if (const auto it = dressed.find(controlId); it != dressed.end() && it->second == child) dressed.erase(it);
        return;
    }
}

void CDialogSkin::ReleaseAll(QObject* dialog) {
    // The pointer serves as a key here and is not followed, because this also runs from the
    // destroyed signal.
    const auto it = m_dressed.find(dialog);
    if (it != m_dressed.end()) {
        // Only the controls that still exist (a destroyed dialog's are gone).
        for (auto& [id, child] : it->second)
            if (child) UndressControl(child);
        m_dressed.erase(it);
    }
    // A live dialog's dressed controls without an id too.
    if (auto* widget = qobject_cast<QWidget*>(dialog))
        for (QWidget* child : widget->findChildren<QWidget*>()) UndressControl(child);
}

// Counts only controls with an id, under the dialog or page that owns them: a page's controls
// count for the page, not for the dialog around it. It uses find, as Dressed would create an
// entry.
size_t CDialogSkin::DressedCount(QObject* dialog) const {
    const auto it = m_dressed.find(dialog);
    return it == m_dressed.end() ? 0 : it->second.size();
}

// Acts on the first control found with the id, dressed or not.
void CDialogSkin::ShowControl(QWidget* dialog, int controlId, bool hide) {
    if (!dialog) return;
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
        if (text::ControlIdOf(child) != controlId) continue;
        child->setVisible(!hide);
        return;
    }
}

// Only stores the list, replacing an earlier one. It takes effect at the next dressing, so call it
// before the dialog is first shown. The dialog must not be null.
void CDialogSkin::SetBoldStatics(QWidget* dialog, const std::vector<int>& controlIds) {
    QVariantList ids;
    for (int id : controlIds) ids.push_back(id);
    dialog->setProperty(kBoldProperty, ids);
}

// Has to be called before the first show, when the filter tests the mark; it takes no look off a
// dialog already dressed.
void CDialogSkin::SetUnskinned(QWidget* dialog) {
    dialog->setProperty(kUnskinnedProperty, true);
}

void CDialogSkin::MakeBoldStatics(QWidget* dialog) {
    // Without the property the list is empty and nothing happens.
    const QVariantList ids = dialog->property(kBoldProperty).toList();
    for (const QVariant& id : ids) {
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (text::ControlIdOf(label) != id.toInt() || SkinKindOf(label) != SkinKind::None) continue;
            // The plain font must be saved before setFont replaces it, or UndressControl would
            // bring back the bold one.
            label->setProperty(kPlainFontProperty, label->font());
            label->setProperty(kSkinProperty, static_cast<int>(SkinKind::BoldStatic));
            label->setFont(BoldFont());
            break;
        }
    }
}

}  // namespace radurad::controls
