// Without the report engine there is no viewer: a scheduled print fails.
#include "console/reports/schedule/report_schedule_run.h"

namespace reports {

std::unique_ptr<ScheduledReportViewer> MakeDefaultScheduledViewer() {
    return nullptr;
}

}  // namespace reports
