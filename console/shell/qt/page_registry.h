// The makers of the view's tab pages by page id. Each page area registers
// its makers at start-up (its Register...Pages function, called from main);
// an id without a maker gets the placeholder page.
#pragma once

#include "console/shell/view_logic.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace radurad {

class ViewWidget;

using TabPageMaker =
    std::function<std::unique_ptr<ITabPage>(ViewWidget& view, int32_t id, const QString& caption, QWidget* parent)>;

// Sets the maker of a page id (a later registration replaces an earlier one).
void RegisterTabPage(int32_t id, TabPageMaker maker);
// The maker of an id, or an empty function.
TabPageMaker FindTabPageMaker(int32_t id);
// Forgets every maker (tests).
void ClearTabPageMakers();

// The makers of pages that a wizard embeds in its own mode (the quick
// setup's mailbox editor); an id without one falls back to its tab maker.
void RegisterWizardTabPage(int32_t id, TabPageMaker maker);
TabPageMaker FindWizardTabPageMaker(int32_t id);

}  // namespace radurad
