// Formatting a report into pages: reading the bound data, selection, sort,
// groups and summaries, subreports, pagination, and the views made from it.
#pragma once

#include "outside/reportengine/engine_model.h"

namespace reng::detail {

class ViewImpl : public View {
public:
    ~ViewImpl() override = default;
    // Forgets the pages and the data read; the next use formats anew.
    virtual void Discard() = 0;
};

std::unique_ptr<ViewImpl> MakeMainView(Report& report);

}  // namespace reng::detail
