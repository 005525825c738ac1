/*
 * Remembers dialog items by id, lets their font, id and skin change or the item vanish, then
 * checks that RestoreAll puts the survivors back.
 */
#include "console/controls/qt/dlg_item_subclasser.h"

#include "console/controls/qt/dialog_skin.h"
#include "console/text/qt/qt_translate.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>

namespace radurad::controls {
namespace {

TEST(DlgItemSubclasserTest, RemembersItemsAndGivesThemBackAsTheyWere) {
    QDialog dialog;
    auto* ok = new QPushButton("OK", &dialog);
    auto* help = new QPushButton("Help", &dialog);
    text::SetControlId(ok, 1);
    text::SetControlId(help, 9);
    const QFont plain = ok->font();

    CDlgItemSubclasser items;
    EXPECT_FALSE(items.RememberItem(&dialog, 12324)) << "no such item";
    EXPECT_FALSE(items.RememberItem(nullptr, 1));
    // The dialog has no 12325, so only two of the three are kept.
    items.RememberItems(&dialog, {1, 9, 12325});
    EXPECT_EQ(items.size(), 2u);
    // A remembered item stops repainting until RestoreAll turns its updates on again.
    EXPECT_FALSE(ok->updatesEnabled());

    // Another look and id meanwhile.
    QFont bold = plain;
    bold.setBold(true);
    ok->setFont(bold);
    // RestoreAll must therefore hold on to the widget itself, as a search for id 1 would no longer
    // find it.
    text::SetControlId(ok, 4242);
    CDialogSkin::Install()->SkinControls(&dialog);
    delete help;  // an item that is gone is passed over

    items.RestoreAll();
    EXPECT_EQ(items.size(), 0u);
    EXPECT_TRUE(ok->updatesEnabled());
    EXPECT_EQ(text::ControlIdOf(ok), 1);
    EXPECT_FALSE(ok->font().bold());
    EXPECT_EQ(SkinKindOf(ok), SkinKind::None);
}

}  // namespace
}  // namespace radurad::controls
