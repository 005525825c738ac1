// The console's look for every dialog: once installed on the application it
// dresses each dialog when it is first shown, without the dialog asking.
// Push buttons get the skinned look (rounded hover face, blue caption when
// focused), the other buttons, edits and combo boxes a flat look, and the
// statics a dialog lists become bold. The dialog's OK, Cancel and Help
// buttons keep their plain look.
#pragma once

#include <QObject>
#include <QPointer>
#include <QProxyStyle>
#include <map>
#include <vector>

class QDialog;
class QMessageBox;
class QWizard;

namespace radurad::controls {

// The console's caption and button texts for a message box that was not
// raised through the console's message-box service (the service translates
// its own); done once per box.
void TranslateMessageBoxWindow(QMessageBox* box);
// Back, Next, Finish, Cancel and Help of a wizard from "DIALOGS.WizardButtons".
void TranslateWizardButtons(QWizard* wizard);
// Every label and message box of the application shows its text as plain
// text (file names, mailbox names and the unit's texts are never read as
// markup); a label or box whose own text is markup sets this property true.
inline constexpr const char* kRichTextProperty = "raduradRichText";

// What the skin made of a control (the widget property "raduradSkin").
enum class SkinKind { None, SkinButton, PageButton, FlatButton, FlatEdit, FlatCombo, BoldStatic };
SkinKind SkinKindOf(const QWidget* widget);

// A main window's tool bar along the top, as the Fusion style draws it: its
// gradient, a light line at the top and at the bottom a dark line (with a
// light one below it on the last row). Fusion strokes the lines with its
// translucent shades, and a translucent stroke a few hundred pixels long is
// blended span by span on the GUI thread pool, waking its threads at each
// paint of each bar; the same pixels filled as one-pixel-high rectangles are
// one span each. False, drawing nothing, when `base` is not Fusion or the bar
// is not such a tool bar.
bool DrawTopToolBarAsFusion(const QStyle* base, const QStyleOption* option, QPainter* painter, const QWidget* widget);

// Draws the skinned and flat looks and the main window's top tool bars;
// every other element as the base style.
class SkinStyle : public QProxyStyle {
    Q_OBJECT
public:
    SkinStyle();
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    // Combo boxes are drawn as the flat combo box, with its list below the box.
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sc,
                         const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* data = nullptr) const override;
};

class CDialogSkin : public QObject {
    Q_OBJECT
public:
    // Dresses every dialog of the application from now on.
    static CDialogSkin* Install();
    static CDialogSkin* Instance();

    // Dresses the children of the dialog; a class filter ("button", "edit",
    // "combobox") limits it to one kind. Controls dressed before are skipped,
    // and of several controls with one id only the first is dressed.
    void SkinControls(QWidget* dialog, const QString& classFilter = {});
    // Gives one control its plain look back; ids never dressed are ignored.
    void ReleaseControl(QWidget* dialog, int controlId);
    // Every dressed control of the dialog gets its plain look back and the
    // skin forgets the dialog; done by itself when the dialog is destroyed.
    void ReleaseAll(QObject* dialog);
    // How many of the dialog's controls the skin holds dressed.
    size_t DressedCount(QObject* dialog) const;
    // Shows (hide false) or hides the dialog's control of that id; nothing
    // when there is none.
    static void ShowControl(QWidget* dialog, int controlId, bool hide);

    // The statics of these control ids are made bold when the dialog is dressed.
    static void SetBoldStatics(QWidget* dialog, const std::vector<int>& controlIds);
    // A dialog that must keep the plain look.
    static void SetUnskinned(QWidget* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CDialogSkin(QObject* parent);
    void MakeBoldStatics(QWidget* dialog);
    // The dressed controls of each dialog with a control id, by id.
    std::map<int, QPointer<QWidget>>& Dressed(QWidget* dialog);
    QPointer<SkinStyle> m_style;
    std::map<QObject*, std::map<int, QPointer<QWidget>>> m_dressed;
};

}  // namespace radurad::controls
