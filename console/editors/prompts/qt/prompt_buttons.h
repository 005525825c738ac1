// The icon buttons of the record and play dialogs: shaded check-box buttons
// that show their icon in colour while pressed or under the mouse and in
// grey otherwise, so the running action stands out.
#pragma once

#include "console/controls/qt/button_st.h"
#include "console/text/qt/qt_translate.h"

#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QStyle>

#include <string>
#include <vector>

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

// The label that says what the call does, wide enough from the start for
// every text it will show, so that none of them moves the other controls.
inline QLabel* PromptStatusLabel(QWidget* parent, const std::vector<std::string>& texts) {
    auto* label = new QLabel(parent);
    label->setObjectName("playStatus");
    const QFontMetrics metrics(label->font());
    int width = 0;
    for (const std::string& t : texts) width = std::max(width, metrics.horizontalAdvance(QString::fromStdString(t)));
    label->setMinimumWidth(width + 2 * label->margin() + 4);
    return label;
}

}  // namespace prompts
