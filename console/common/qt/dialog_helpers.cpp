/*
 * Holds one pair of fonts shared by the whole process and adapts dialogs by control id, either
 * listing statics to be drawn bold or taking one control out and closing its gap.
 */
#include "console/common/qt/dialog_helpers.h"

#include "console/text/qt/qt_translate.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLayout>
#include <QVariant>
#include <QWidget>

#include <memory>

namespace radurad {

namespace {
// NormalFont and BoldFont return references into these objects, so a reference must not be kept
// across CreateGlobalFonts or DeleteGlobalFonts.
std::unique_ptr<QFont> g_normal;
std::unique_ptr<QFont> g_bold;
}  // namespace

bool CreateGlobalFonts() {
    g_normal = std::make_unique<QFont>(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    g_bold = std::make_unique<QFont>(*g_normal);
    g_bold->setWeight(QFont::Bold);
    return true;
}

void DeleteGlobalFonts() {
    g_normal.reset();
    g_bold.reset();
}

const QFont& NormalFont() {
    static const QFont fallback;
    return g_normal ? *g_normal : fallback;
}

const QFont& BoldFont() {
    static const QFont fallback = [] {
        QFont f;
        f.setWeight(QFont::Bold);
        return f;
    }();
    return g_bold ? *g_bold : fallback;
}

void SetBoldStatics(QWidget* dialog, std::initializer_list<int> controlIds) {
    if (!dialog) return;
    QVariantList ids;
    for (int id : controlIds) ids.push_back(id);
    // Stores only the ids, replacing any earlier list; no font changes here.
    dialog->setProperty(kBoldStaticsProperty, ids);
}

bool CollapseDialogItem(QWidget* window, int controlId) {
    if (!window) return false;
    QWidget* item = nullptr;
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (text::ControlIdOf(child) == controlId) item = child;
    if (!item) return false;
    const int h = item->height();
    item->hide();
    // A layout closes the gap by itself once the item is hidden; without one the children are
    // moved by hand.
    if (!window->layout()) {
        // Every other child moves up, whether it lies below the control or not.
        for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child != item) child->move(child->x(), child->y() - h);
    }
    // Hiding a 20-pixel control in a 300-pixel window leaves 280.
    window->resize(window->width(), window->height() - h);
    return true;
}

}  // namespace radurad
