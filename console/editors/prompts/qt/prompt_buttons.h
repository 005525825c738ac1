// The icon buttons of the record and play dialogs: shaded check-box buttons
// that show their icon in colour while pressed or under the mouse and in
// grey otherwise, so the running action stands out.
#pragma once

#include "console/controls/qt/button_st.h"
#include "console/text/qt/qt_translate.h"

#include <QIcon>
#include <QStyle>

namespace prompts {

inline radurad::controls::CShadeButtonST* PromptIconButton(QWidget* parent, const QIcon& icon, const char* name,
                                                           int id) {
    using namespace radurad::controls;
    auto* b = new CShadeButtonST(parent);
    b->setObjectName(name);
    b->SetCheckBoxMode(true);
    b->SetIcons(icon.pixmap(16, 16).toImage(), OutImage::Grey);
    b->OffsetColor(kBkIn, 30);
    b->SetShadeFollowsSize(kShadeSoftBump, 8, 10, 0, QColor(0, 0, 0));
    b->setMinimumWidth(48);
    text::SetControlId(b, id);
    return b;
}

}  // namespace prompts
