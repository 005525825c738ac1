/*
 * Tests a dialog skin that works from outside: one installed skin dresses a dialog's controls when
 * the dialog is shown, so each test sets ids, properties or opt-outs first, calls show and then
 * asks SkinKindOf what every control became. Later calls to SkinControls and ReleaseControl change
 * that state by class filter or control id. Message boxes and wizards also get their texts at
 * show, through a global text lookup that the tests set and then clear. The remaining tests grab
 * widgets into images and compare pixels, for the skinned buttons and for tool bars drawn as
 * Fusion draws them.
 */
#include "console/controls/qt/dialog_skin.h"

#include "console/text/text_lookup.h"

#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionToolBar>
#include <QTest>
#include <QToolBar>
#include <QMessageBox>
#include <QWizard>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVBoxLayout>

#include "console/controls/qt/skin_button.h"
#include "console/common/qt/dialog_helpers.h"
#include "console/common/shell_text.h"
#include "console/text/qt/qt_translate.h"

namespace radurad::controls {
namespace {

// Sends the enter event straight to the widget, so the hover look can be tested without moving a
// real cursor. sendEvent handles the event before it returns and does not take ownership, which is
// why the event can live on the stack.
void SkinEnter(QWidget& w) {
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&w, &e);
}

// A dialog as a page would build it: it knows nothing of the skin.
struct PlainDialog {
    // Must stay the first member: the initialisers below pass its address as the parent, and the
    // dialog then deletes those children, so the raw pointers need no cleanup.
    QDialog dialog;
    QPushButton* push = new QPushButton(QStringLiteral("Browse"), &dialog);
    QCheckBox* check = new QCheckBox(QStringLiteral("Keep"), &dialog);
    QLineEdit* edit = new QLineEdit(&dialog);
    QComboBox* combo = new QComboBox(&dialog);
    QLabel* heading = new QLabel(QStringLiteral("Heading"), &dialog);
    QLabel* other = new QLabel(QStringLiteral("Other"), &dialog);
    QPushButton* pageOk = new QPushButton(QStringLiteral("OK"), &dialog);
    QPushButton* idOk = new QPushButton(QStringLiteral("OK"), &dialog);
    // Cancel and Help come from the box's standard buttons and get no control id here, unlike
    // idOk, so the test covers plain buttons found in both ways.
    QDialogButtonBox* box = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Help, &dialog);

    PlainDialog() {
        auto* layout = new QVBoxLayout(&dialog);
        // The list type is spelled out because the pointers have different classes and a bare
        // braced list would not deduce a common one.
        for (QWidget* w : std::initializer_list<QWidget*>{push, check, edit, combo, heading, other, pageOk, idOk, box})
            layout->addWidget(w);
        // Push, check and combo stay without an id. The two OK buttons differ only in theirs: 1174
        // is dressed as a page button, while 1 is left plain.
        text::SetControlId(heading, 1001);
        text::SetControlId(other, 1002);
        text::SetControlId(pageOk, 1174);
        text::SetControlId(idOk, 1);
        text::SetControlId(edit, 1003);
    }
};

TEST(DialogSkinTest, DressesADialogThatNeverAsked) {
    ASSERT_TRUE(CreateGlobalFonts());
    CDialogSkin* skin = CDialogSkin::Install();
    // Installing again hands back the same skin, so every test can call Install without caring
    // which test ran first.
    EXPECT_EQ(CDialogSkin::Install(), skin);

    PlainDialog d;
    // Given before the show because the show is what dresses the dialog. Only 1001 is listed, so
    // the label with id 1002 stays plain.
    CDialogSkin::SetBoldStatics(&d.dialog, {1001});
    EXPECT_EQ(SkinKindOf(d.push), SkinKind::None);
    d.dialog.show();

    EXPECT_EQ(SkinKindOf(d.push), SkinKind::SkinButton);
    EXPECT_EQ(SkinKindOf(d.check), SkinKind::FlatButton);
    EXPECT_EQ(SkinKindOf(d.edit), SkinKind::FlatEdit);
    EXPECT_EQ(SkinKindOf(d.combo), SkinKind::FlatCombo);
    EXPECT_EQ(SkinKindOf(d.heading), SkinKind::BoldStatic);
    EXPECT_TRUE(d.heading->font().bold());
    EXPECT_EQ(SkinKindOf(d.other), SkinKind::None);
    EXPECT_EQ(SkinKindOf(d.pageOk), SkinKind::PageButton);
    // The dialog's own OK, Cancel and Help stay plain.
    EXPECT_EQ(SkinKindOf(d.idOk), SkinKind::None);
    for (QAbstractButton* b : d.box->buttons()) EXPECT_EQ(SkinKindOf(b), SkinKind::None);

    // The skinned push button: flat face at rest, the hover face under the mouse.
    d.push->resize(100, 30);
    // In the 100 by 30 button, (6, 6) samples the face and (50, 0) the middle of the top edge,
    // which turns black only in the hover check.
    const QImage rest = d.push->grab().toImage();
    EXPECT_EQ(rest.pixel(6, 6), SkinFaceColour(d.push->palette()).rgb());
    SkinEnter(*d.push);
    // Style options take their mouse-over state from this attribute, so it is set by hand to make
    // the grab paint a hovered button.
    d.push->setAttribute(Qt::WA_UnderMouse, true);
    const QImage hover = d.push->grab().toImage();
    EXPECT_EQ(hover.pixel(6, 6), SkinHoverColour(d.push->palette()).rgb());
    EXPECT_EQ(hover.pixelColor(50, 0), QColor(Qt::black));

    // Released: the plain look again; releasing twice or an unknown id is harmless.
    skin->ReleaseControl(&d.dialog, 1003);
    EXPECT_EQ(SkinKindOf(d.edit), SkinKind::None);
    skin->ReleaseControl(&d.dialog, 1003);
    skin->ReleaseControl(&d.dialog, 4242);
    // Releasing a bold label also has to give its font back, not just forget its kind.
    skin->ReleaseControl(&d.dialog, 1001);
    EXPECT_FALSE(d.heading->font().bold());

    // A second pass replaces nothing new; a class filter limits it.
    skin->SkinControls(&d.dialog, QStringLiteral("button"));
    // The edit was released above and is no button, so this pass must leave it plain. The next
    // filter names its class in capitals, while another test passes "edit"; both spellings dress
    // it.
    EXPECT_EQ(SkinKindOf(d.edit), SkinKind::None);
    skin->SkinControls(&d.dialog, QStringLiteral("EDIT"));
    EXPECT_EQ(SkinKindOf(d.edit), SkinKind::FlatEdit);

    // A control hidden and shown by its id; an unknown id changes nothing.
    CDialogSkin::ShowControl(&d.dialog, 1003, true);
    // The last argument of ShowControl means hide: true makes the edit invisible and false brings
    // it back.
    EXPECT_FALSE(d.edit->isVisible());
    CDialogSkin::ShowControl(&d.dialog, 1003, false);
    EXPECT_TRUE(d.edit->isVisible());
    CDialogSkin::ShowControl(&d.dialog, 4242, true);
    // Everything given back at once.
    skin->ReleaseAll(&d.dialog);
    // The heading is not in this list because it was already released by its id above.
    for (QWidget* w : std::initializer_list<QWidget*>{d.push, d.check, d.edit, d.combo, d.pageOk})
        EXPECT_EQ(SkinKindOf(w), SkinKind::None);
}

// Two edits of one dialog that share an id: only the first is dressed (each
// page of a dialog keeps its own ids). The skin forgets a dialog whose window
// is destroyed.
TEST(DialogSkinTest, OnlyTheFirstOfControlsWithOneIdIsDressedAndADestroyedDialogIsForgotten) {
    CDialogSkin* skin = CDialogSkin::Install();
    // Created on the heap so that the test can destroy it halfway and then ask the skin about it.
    auto* dialog = new QDialog;
    auto* layout = new QVBoxLayout(dialog);
    auto* first = new QLineEdit(dialog);
    auto* second = new QLineEdit(dialog);
    // These two never get an id, so the rule of one control per id does not apply and both are
    // dressed.
    auto* unnamedA = new QLineEdit(dialog);
    auto* unnamedB = new QLineEdit(dialog);
    auto* pages = new QStackedWidget(dialog);
    // Has no parent until addWidget hands it to the stack, which makes it part of the dialog and
    // lets it be deleted along with it.
    auto* page = new QWidget;
    auto* onPage = new QLineEdit(page);
    pages->addWidget(page);
    for (QWidget* w : std::initializer_list<QWidget*>{first, second, unnamedA, unnamedB, pages}) layout->addWidget(w);
    for (QLineEdit* e : {first, second, onPage}) text::SetControlId(e, 1003);
    dialog->show();
    EXPECT_EQ(SkinKindOf(first), SkinKind::FlatEdit);
    EXPECT_EQ(SkinKindOf(second), SkinKind::None) << "its id is dressed already";
    EXPECT_EQ(SkinKindOf(unnamedA), SkinKind::FlatEdit);
    EXPECT_EQ(SkinKindOf(unnamedB), SkinKind::FlatEdit);
    EXPECT_EQ(SkinKindOf(onPage), SkinKind::FlatEdit) << "a page has its own ids";
    skin->SkinControls(dialog);
    EXPECT_EQ(SkinKindOf(second), SkinKind::None) << "a second pass neither";
    // Four edits are dressed by now, yet the dialog's count is 1, so this is no tally of dressed
    // widgets: edits without an id and those on a nested page do not add to it.
    EXPECT_EQ(skin->DressedCount(dialog), 1u);
    // Released, the id is free again: the next pass dresses the first of them.
    skin->ReleaseControl(dialog, 1003);
    EXPECT_EQ(SkinKindOf(first), SkinKind::None);
    skin->SkinControls(dialog);
    EXPECT_EQ(SkinKindOf(first), SkinKind::FlatEdit);
    EXPECT_EQ(SkinKindOf(second), SkinKind::None);
    // Keeps the address for use after the delete. From then on it is only a key to look up, so
    // DressedCount must not dereference it. The page went with its dialog, and its address is used
    // in the same way.
    QObject* gone = dialog;
    delete dialog;
    EXPECT_EQ(skin->DressedCount(gone), 0u);
    EXPECT_EQ(skin->DressedCount(page), 0u);
}

TEST(DialogSkinTest, PageIdsBecomePageButtonsWhateverTheFilter) {
    CDialogSkin* skin = CDialogSkin::Install();
    PlainDialog d;
    // Opts the dialog out before it is shown, so the show leaves the push button plain. The
    // explicit pass below still works: "edit" selects the edit, and id 1174 is dressed although it
    // is a button.
    CDialogSkin::SetUnskinned(&d.dialog);
    d.dialog.show();
    EXPECT_EQ(SkinKindOf(d.push), SkinKind::None);
    skin->SkinControls(&d.dialog, QStringLiteral("edit"));
    EXPECT_EQ(SkinKindOf(d.pageOk), SkinKind::PageButton);
    EXPECT_EQ(SkinKindOf(d.push), SkinKind::None);
    EXPECT_EQ(SkinKindOf(d.edit), SkinKind::FlatEdit);
}

// A box raised by the toolkit whose language file lacks a button's text (or
// the caption) keeps the toolkit's own, never the lookup's marker.
TEST(DialogSkinTest, AMessageBoxKeepsTheToolkitsTextWhereTheLanguageHasNone) {
    CDialogSkin::Install();
    // Plays a language file without texts for IDNO and APPNAME. Every other key is echoed as
    // section/key, so the expected strings show exactly what was asked for.
    radurad::SetTextLookup([](const std::string& section, const std::string& key) {
        if (key == "IDNO" || key == "APPNAME") return text::NotFoundMarker(key);
        return section + "/" + key;
    });
    QMessageBox box(QMessageBox::Question, QStringLiteral("Other caption"), QStringLiteral("Go on?"),
                    QMessageBox::Yes | QMessageBox::No);
    // Read before the show, since showing the box is what replaces the button texts.
    const QString toolkitNo = box.button(QMessageBox::No)->text();
    box.show();
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), "DIALOGS.MessageBox/IDYES");
    EXPECT_EQ(box.button(QMessageBox::No)->text(), toolkitNo);
    EXPECT_FALSE(box.windowTitle().contains("***")) << box.windowTitle().toStdString();
    EXPECT_FALSE(box.windowTitle().isEmpty());
    box.hide();
    // The lookup is global, so it is cleared here to keep this lambda from answering in later
    // tests.
    radurad::SetTextLookup({});
}

TEST(DialogSkinTest, TranslatesMessageBoxesAndWizardsRaisedWithoutTheConsole) {
    CDialogSkin::Install();
    radurad::SetTextLookup([](const std::string& section, const std::string& key) { return section + "/" + key; });
    QMessageBox box(QMessageBox::Question, QStringLiteral("Other caption"), QStringLiteral("Go on?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Retry);
    box.show();
    // The caption given to the constructor is replaced as well, not only the button texts.
    EXPECT_EQ(box.windowTitle(), "GENERIC/APPNAME");
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), "DIALOGS.MessageBox/IDYES");
    EXPECT_EQ(box.button(QMessageBox::No)->text(), "DIALOGS.MessageBox/IDNO");
    // With the echoing lookup, a request with an empty key would give "DIALOGS.MessageBox/", so
    // this catches Retry being looked up without a key of its own.
    EXPECT_NE(box.button(QMessageBox::Retry)->text(), "DIALOGS.MessageBox/") << "Retry keeps the system's text";
    box.hide();

    // A box the console's own service translated is left as it is.
    QMessageBox own;
    // The mark has to be there before the show, which is when an unmarked box gets its texts.
    own.setProperty("raduradTranslated", true);
    own.setWindowTitle(QStringLiteral("Kept"));
    own.show();
    EXPECT_EQ(own.windowTitle(), "Kept");
    own.hide();

    QWizard wizard;
    wizard.addPage(new QWizardPage);
    wizard.show();
    EXPECT_EQ(wizard.buttonText(QWizard::NextButton), "DIALOGS.WizardButtons/ID_NEXT");
    EXPECT_EQ(wizard.buttonText(QWizard::BackButton), "DIALOGS.WizardButtons/ID_BACK");
    wizard.hide();
    radurad::SetTextLookup({});
}

// Yes and No of a message box, a wizard's Back, Next and Finish and a
// sheet's Apply are framed like OK and Cancel, not drawn as flat text.
TEST(DialogSkinTest, AnswerButtonsKeepThePlainLook) {
    CDialogSkin::Install();
    QMessageBox box(QMessageBox::Question, QStringLiteral("Caption"), QStringLiteral("Go on?"),
                    QMessageBox::Yes | QMessageBox::No);
    box.show();
    for (QAbstractButton* b : box.buttons()) EXPECT_EQ(SkinKindOf(b), SkinKind::None) << b->text().toStdString();
    box.hide();

    // A plain QDialog, not a QWizard, so the buttons can be recognised only by the ids and object
    // names set below.
    QDialog wizard;
    auto* layout = new QVBoxLayout(&wizard);
    QPushButton* browse = new QPushButton(QStringLiteral("Browse"), &wizard);
    layout->addWidget(browse);
    std::vector<QPushButton*> answers;
    for (int id : {12321, 12323, 12324, 12325}) {
        answers.push_back(new QPushButton(QString::number(id), &wizard));
        text::SetControlId(answers.back(), id);
    }
    // These two have no control id; the object name alone must keep them plain. The name doubles
    // as the caption so that a failure message tells which button it was.
    for (const char* name : {"wizard_back", "wizard_next"}) {
        answers.push_back(new QPushButton(QLatin1String(name), &wizard));
        answers.back()->setObjectName(QLatin1String(name));
    }
    for (QPushButton* b : answers) layout->addWidget(b);
    wizard.show();
    for (QPushButton* b : answers) EXPECT_EQ(SkinKindOf(b), SkinKind::None) << b->text().toStdString();
    EXPECT_EQ(SkinKindOf(browse), SkinKind::SkinButton) << "other buttons keep the skin";
}

TEST(SkinButtonTest, RoundedHoverFaceAndBlueFocusCaption) {
    // Used without a dialog or an installed skin: this button paints its own faces, and the enter
    // event alone is enough for its hover look.
    CSkinButton b(QStringLiteral("Apply"));
    b.resize(100, 30);
    EXPECT_TRUE(b.IsRounded());
    QColor c;
    b.GetColorSlot(kFgFocus, &c);
    EXPECT_EQ(c, QColor(0, 0, 255));
    EXPECT_EQ(b.grab().toImage().pixel(6, 6), SkinFaceColour(b.palette()).rgb());
    SkinEnter(b);
    const QImage hover = b.grab().toImage();
    EXPECT_EQ(hover.pixel(6, 6), SkinHoverColour(b.palette()).rgb());
    EXPECT_EQ(hover.pixelColor(50, 0), QColor(Qt::black));
    // Rounded: the corner pixel is outside the face.
    EXPECT_NE(hover.pixelColor(0, 0), QColor(Qt::black));
    // The button is still hovered here, so the black edge now reaches the corner that rounding
    // left out a moment ago.
    b.SetRounded(false);
    EXPECT_EQ(b.grab().toImage().pixelColor(0, 0), QColor(Qt::black));
}

// Looks for an exact match, so blended edge pixels of the text do not count and one pure pixel is
// enough. An empty image gives false.
bool HasColour(const QImage& image, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour) return true;
    return false;
}

// A push button reached by Tab draws no focus rectangle (its face's edge rows
// and columns are those of the button at rest); its caption turns blue, so the
// keyboard's place still shows. Skinned buttons and the dialog skin's page
// buttons are drawn by the skin's style, the form view's OK by the page button.
TEST(SkinButtonTest, TabbedButtonsShowABlueCaptionAndNoFocusRectangle) {
    CDialogSkin* skin = CDialogSkin::Install();
    PlainDialog d;
    // Made for the same 1174 as pageOk but as a CPageButton, so the loop compares both ways of
    // painting a page button.
    CPageButton* formOk = MakePageButton(1174, &d.dialog);
    formOk->setText(QStringLiteral("OK"));
    formOk->setMinimumSize(80, 26);
    d.dialog.layout()->addWidget(formOk);
    d.dialog.show();
    skin->SkinControls(&d.dialog);
    ASSERT_EQ(SkinKindOf(d.push), SkinKind::SkinButton);
    ASSERT_EQ(SkinKindOf(d.pageOk), SkinKind::PageButton);
    // Focus and key events need a window that is really on screen, so the test stops here if it
    // never gets exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d.dialog));
    for (QWidget* button : {static_cast<QWidget*>(d.push), static_cast<QWidget*>(d.pageOk),
                            static_cast<QWidget*>(formOk)}) {
        SCOPED_TRACE(button->metaObject()->className() + std::string(" ") +
                     static_cast<QAbstractButton*>(button)->text().toStdString());
        // Walks back to the nearest widget that accepts Tab, so that a single Tab key press from
        // there lands on the button. Focusing it also makes the first grab show the button
        // unfocused.
        QWidget* before = button->previousInFocusChain();
        while (before && !(before->focusPolicy() & Qt::TabFocus)) before = before->previousInFocusChain();
        ASSERT_NE(before, nullptr);
        before->setFocus();
        QApplication::processEvents();
        const QImage rest = button->grab().toImage();
        EXPECT_FALSE(HasColour(rest, SkinFocusCaptionColour()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), button);
        const QImage focused = button->grab().toImage();
        ASSERT_EQ(focused.size(), rest.size());
        EXPECT_TRUE(HasColour(focused, SkinFocusCaptionColour())) << "the focused caption is blue";
        // Compares the strips near the top and left edges, where a focus frame would show, and
        // skips 5 pixels at each end. For a button 80 wide, x runs from 5 to 74. The blue caption
        // must not reach into these strips.
        for (int y : {3, 4})
            for (int x = 5; x < focused.width() - 5; ++x)
                ASSERT_EQ(focused.pixel(x, y), rest.pixel(x, y)) << "a focus frame at " << x << "," << y;
        for (int x : {3, 4})
            for (int y = 5; y < focused.height() - 5; ++y)
                ASSERT_EQ(focused.pixel(x, y), rest.pixel(x, y)) << "a focus frame at " << x << "," << y;
    }
}

TEST(SkinButtonTest, PageButtonIsShadedWhenShown) {
    CPageButton b(QStringLiteral("OK"));
    b.resize(80, 26);
    // The faces are built when the button is shown, for the size it has then, hence the width of
    // 80 afterwards.
    EXPECT_TRUE(b.Faces().normal.IsEmpty());
    b.show();
    ASSERT_FALSE(b.Faces().normal.IsEmpty());
    EXPECT_EQ(b.Faces().normal.Width(), 80);
}

TEST(SkinButtonTest, PageButtonsShowTheIconOfTheirId) {
    // The caption is the same in each case, so the icon can depend on nothing but the id.
    const struct {
        int id;
        bool icon;
    } cases[] = {{1126, true}, {1175, true}, {1174, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        QWidget parent;
        CPageButton* b = MakePageButton(c.id, &parent);
        b->setText(QStringLiteral("Apply"));
        parent.show();
        EXPECT_EQ(!b->Image().isNull(), c.icon);
    }
}


// The main window's top tool bars are drawn with fills instead of strokes:
// the pixels stay Fusion's, on every row position. Other bars, and every bar
// under another base style, are left to the base style.
TEST(DialogSkinTest, DrawsTheMainWindowsTopToolBarsPixelForPixelAsFusion) {
    QMainWindow window;
    QToolBar* bar = window.addToolBar(QStringLiteral("bar"));
    QToolBar loose;
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("fusion")));
    std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("windows")));
    ASSERT_TRUE(fusion);
    SkinStyle skin;
    // A second Fusion instance, because a proxy style owns its base style and the reference above
    // is already owned by its unique_ptr.
    skin.setBaseStyle(QStyleFactory::create(QStringLiteral("fusion")));
    const QSize size(300, 35);
    for (const Qt::ToolBarArea area : {Qt::TopToolBarArea, Qt::BottomToolBarArea}) {
        for (const auto line : {QStyleOptionToolBar::OnlyOne, QStyleOptionToolBar::Beginning,
                                QStyleOptionToolBar::Middle, QStyleOptionToolBar::End}) {
            QStyleOptionToolBar option;
            // Must come before the lines below, since initFrom overwrites the rectangle and the
            // state with the widget's own.
            option.initFrom(bar);
            option.rect = QRect(QPoint(0, 0), size);
            option.state |= QStyle::State_Horizontal;
            option.toolBarArea = area;
            option.positionOfLine = line;
            QImage expected(size, QImage::Format_ARGB32_Premultiplied);
            // Magenta makes any pixel that one drawing covers and the other misses show up as a
            // difference.
            expected.fill(Qt::magenta);
            QImage drawn = expected;
            const QImage blank = expected;
            {
                // The inner scope ends the painter before the image is read.
                QPainter p(&expected);
                fusion->drawControl(QStyle::CE_ToolBar, &option, &p, bar);
            }
            bool ownDrawing = false;
            {
                QPainter p(&drawn);
                ownDrawing = DrawTopToolBarAsFusion(fusion.get(), &option, &p, bar);
            }
            EXPECT_EQ(ownDrawing, area == Qt::TopToolBarArea) << "area " << area << " line " << line;
            if (!ownDrawing) continue;
            // Proves that Fusion painted something; otherwise two untouched images would count as
            // equal.
            EXPECT_NE(expected, blank) << "line " << line;
            EXPECT_EQ(drawn, expected) << "line " << line;
            // Through the style as the bars use it.
            QImage styled = blank;
            {
                QPainter p(&styled);
                skin.drawControl(QStyle::CE_ToolBar, &option, &p, bar);
            }
            EXPECT_EQ(styled, expected) << "line " << line;
            // Drawing over the finished image does no harm, as its comparison is done and only the
            // refusals matter now.
            QPainter p(&drawn);
            EXPECT_FALSE(DrawTopToolBarAsFusion(fusion.get(), &option, &p, &loose)) << "a bar of no main window";
            if (windows) EXPECT_FALSE(DrawTopToolBarAsFusion(windows.get(), &option, &p, bar)) << "another style";
        }
    }
}

}  // namespace
}  // namespace radurad::controls
