// The selection bar: the docking bar at the left of the main window that
// leads to the eight main pages of the open document. It holds a navigation
// bar with one inert folder and eight items (the item index is the page id)
// and turns the bar's notices into calls on the frame: a click shows the
// page, and the frame is asked first whether the page shown may be left.
#pragma once

#include <QDockWidget>

#include <functional>
#include <vector>

#include "console/controls/qt/out_bar_ctrl.h"

namespace controls {

inline constexpr int kSelectionBarItems = 8;
// The text keys of the eight items, in page order.
extern const char* const kSelectionBarItemKeys[kSelectionBarItems];

class CSelectionBar : public QDockWidget {
    Q_OBJECT
public:
    explicit CSelectionBar(QWidget* parent = nullptr);
    ~CSelectionBar() override;

    CGfxOutBarCtrl* navigationBar() const { return m_bar; }
    // The page images (large view), one per item in page order.
    void SetPageImages(const std::vector<QImage>& images);
    // The caption, the folder's name and the eight items' texts in the current language.
    void ApplyTexts();

    // The frame's side (unset: nothing happens).
    std::function<void(int page)> showPage;
    std::function<bool()> currentPageRefusesLeave;
    std::function<QWidget*()> activeDocumentWindow;

    // The owner's answer to a notice of the navigation bar.
    intptr_t OnNavigationNotify(int code, intptr_t param);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Gives the bar's model its new client rectangle: the large icons stay,
    // and the arrows scroll them where the eight do not fit.
    void FitItemView();

    CGfxOutBarCtrl* m_bar;
};

}  // namespace controls
