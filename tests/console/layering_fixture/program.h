// The program includes every floor, never compiled.
#pragma once
#include "console/backup/uses_reports.h"
#include "console/reports/report.h"
