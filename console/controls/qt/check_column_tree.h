// A multi-column tree whose further columns can hold check cells (see
// check_cells.h): with an image list set, a cell reading "%%N" shows image N
// on white in a 12 x 18 box centred on the cell, and a left click in the box of
// a "%%3" or "%%2" cell toggles it through the model. Everything else looks
// and behaves as the console's tree with alternating rows.
#pragma once

#include <QPixmap>

#include <vector>

#include "console/controls/qt/owner_draw_tree.h"

namespace controls {

class CCheckColumnTreeCtrl : public COwnerDrawTreeCtrl {
    Q_OBJECT
public:
    explicit CCheckColumnTreeCtrl(QWidget* parent = nullptr);
    // The normal image list; without one every cell shows its text.
    void SetImageList(std::vector<QPixmap> images);
    const std::vector<QPixmap>& ImageList() const { return m_images; }

protected:
    bool ShowsText(const QModelIndex& cell) const override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    std::vector<QPixmap> m_images;
};

}  // namespace controls
