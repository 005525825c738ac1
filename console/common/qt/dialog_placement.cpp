#include "console/common/qt/dialog_placement.h"

#include "console/common/sheet_placement.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <string>

namespace radurad {

namespace {

// A child of the dialog that watches its shows and hides.
class PlacementKeeper : public QObject {
public:
    PlacementKeeper(QDialog* dialog, QString caption, const char* section)
        : QObject(dialog), m_dialog(dialog), m_caption(std::move(caption)),
          m_section(section ? section : kSheetPlacementSection) {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != m_dialog) return false;
        if (e->type() == QEvent::Show && !m_shown) {
            m_shown = true;
            Apply();
        } else if (e->type() == QEvent::Hide && m_shown && !m_dialog->isVisible()) {
            // A hide event can also come from the window system, as when the dialog is minimised;
            // it then still counts as visible and nothing is saved.
            m_shown = false;
            Save();
        }
        // The filter only watches: false lets the dialog handle the event as usual.
        return false;
    }

private:
    void Apply() {
        const QRect g = m_dialog->geometry();
        const SheetPlacement p =
            LoadSheetPlacement(m_caption.toStdString(), SheetRect{g.left(), g.top(), g.right() + 1, g.bottom() + 1},
                               m_section.c_str());
        if (p.maximized) {
            m_dialog->setWindowState(m_dialog->windowState() | Qt::WindowMaximized);
            return;
        }
        // The remembered size, never below what the dialog needs nor beyond the screen.
        QSize size(p.rect.right - p.rect.left, p.rect.bottom - p.rect.top);
        size = size.expandedTo(m_dialog->minimumSizeHint()).expandedTo(m_dialog->minimumSize());
        QRect area;
        if (QScreen* s = m_dialog->screen()) area = s->availableGeometry();
        if (area.isValid()) size = size.boundedTo(area.size());
        if (size != m_dialog->size()) m_dialog->resize(size);
        QRect frame(QPoint(), m_dialog->size());
        // A window kept in a section of its own comes back where it was too,
        // while that place is still on the screen and the window system lets
        // a program place its windows (Wayland does not).
        const QPoint kept(p.rect.left, p.rect.top);
        const bool stored = p.rect.left != g.left() || p.rect.top != g.top() || p.rect.right != g.right() + 1 ||
                            p.rect.bottom != g.bottom() + 1;
        if (stored && m_section != kSheetPlacementSection &&
            QGuiApplication::platformName() != QLatin1String("wayland") &&
            area.isValid() && p.rect.right > p.rect.left && area.contains(QRect(kept, m_dialog->size()))) {
            // The kept rectangle is the window's inside; move() places its frame.
            m_dialog->move(kept - (m_dialog->geometry().topLeft() - m_dialog->pos()));
            return;
        }
        if (QWidget* owner = m_dialog->parentWidget(); owner && owner->isVisible())
            frame.moveCenter(owner->window()->geometry().center());
        else if (area.isValid())
            frame.moveCenter(area.center());
        else
            return;
        m_dialog->move(frame.topLeft());
    }
    void Save() {
        const bool maximized = m_dialog->isMaximized();
        const QRect g = maximized ? m_dialog->normalGeometry() : m_dialog->geometry();
        SaveSheetPlacement(m_caption.toStdString(), SheetRect{g.left(), g.top(), g.right() + 1, g.bottom() + 1},
                           maximized, m_dialog->isMinimized(), m_section.c_str());
    }

    QDialog* m_dialog;
    QString m_caption;
    std::string m_section;
    bool m_shown = false;
};

}  // namespace

void RememberDialogPlacement(QDialog* dialog, const QString& caption, const char* section) {
    if (!dialog) return;
    const QString name = caption.isEmpty() ? dialog->windowTitle() : caption;
    if (name.isEmpty()) return;
    new PlacementKeeper(dialog, name, section);
}

}  // namespace radurad
