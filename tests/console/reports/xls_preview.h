// The spreadsheet export of a report compared with its preview: the report
// is exported as a workbook as the viewer's export does, read back with
// Python's xlrd, and every row must be a record the preview shows, every
// cell the text the preview shows for that column's field (numbers as
// numbers), in the preview's order, under the column titles the preview
// shows.
#pragma once

#include "outside/reportengine/export/report_export.h"
#include "outside/reportengine/report_engine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace xlstest {

// The python interpreter that has xlrd; empty without one.
inline std::string PythonWithXlrd() {
    for (const char* candidate : {"/usr/bin/python3", "python3"})
        if (std::system((std::string(candidate) + " -c 'import xlrd' 2>/dev/null").c_str()) == 0) return candidate;
    return {};
}

// The sheet's rows as texts: numbers without a fraction as integers.
inline std::vector<std::vector<std::string>> ReadSheet(const std::string& python, const std::string& xls,
                                                       const QTemporaryDir& dir) {
    const std::string script = QDir(dir.path()).filePath("read.py").toStdString();
    const std::string dump = QDir(dir.path()).filePath("rows.txt").toStdString();
    {
        QFile f(QString::fromStdString(script));
        if (!f.open(QIODevice::WriteOnly)) return {};
        f.write("import sys, xlrd\n"
                "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                "def text(v):\n"
                "    if isinstance(v, float):\n"
                "        return str(int(v)) if v == int(v) else repr(v)\n"
                "    return str(v).replace('\\t', ' ').replace('\\n', ' ')\n"
                "with open(sys.argv[2], 'w', encoding='utf-8') as out:\n"
                "    for r in range(s.nrows):\n"
                "        out.write('\\t'.join(text(v) for v in s.row_values(r)) + '\\n')\n");
    }
    const std::string command = python + " '" + script + "' '" + xls + "' '" + dump + "'";
    if (std::system(command.c_str()) != 0) return {};
    QFile f(QString::fromStdString(dump));
    if (!f.open(QIODevice::ReadOnly)) return {};
    std::vector<std::vector<std::string>> rows;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)) {
        std::vector<std::string> cells;
        for (const QString& cell : line.split('\t')) cells.push_back(cell.toStdString());
        rows.push_back(std::move(cells));
    }
    return rows;
}

// A shown text and a sheet's cell agree: the same text, or the same number
// (the preview groups thousands and may show decimals).
inline bool SameValue(const std::string& shown, const std::string& cell) {
    if (shown == cell) return true;
    QString plain = QString::fromStdString(shown);
    plain.remove(',');
    bool a = false, b = false;
    const double x = plain.trimmed().toDouble(&a);
    const double y = QString::fromStdString(cell).toDouble(&b);
    return a && b && x == y;
}

// Compares a workbook file with the report's preview pages. headings: the
// column titles the preview shows, in the sheet's order (none: not checked).
inline void ExpectSheetShowsThePreview(reng::Report& report, const std::string& xls,
                                       const std::vector<std::string>& headings) {
    const std::string python = PythonWithXlrd();
    if (python.empty()) GTEST_SKIP() << "python3-xlrd is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<std::vector<std::string>> rows = ReadSheet(python, xls, dir);
    ASSERT_FALSE(rows.empty()) << "no sheet read back";
    if (!headings.empty()) EXPECT_EQ(rows[0], headings);

    // The preview's texts of each field object, in page order, by area.
    reng::View& view = report.MainView();
    std::map<std::string, std::vector<std::string>> details, groups;
    for (int p = 1; p <= view.PageCount(); ++p)
        for (const reng::RenderedItem& item : view.Page(p).items) {
            if (item.kind != reng::ItemKind::Text || item.objectName.empty()) continue;
            if (item.area == reng::AreaKind::Details)
                details[item.objectName].push_back(item.text);
            else if (item.area == reng::AreaKind::GroupHeader)
                groups[item.objectName].push_back(item.text);
        }
    const std::vector<std::string>& columns = view.Records().columns;
    ASSERT_EQ(columns.size(), rows[0].size());
    size_t shownRecords = 0;
    for (const std::string& c : columns)
        if (details.count(c)) shownRecords = std::max(shownRecords, details[c].size());
    // A report that shows its records in group headers only: one row a group.
    if (shownRecords == 0 && groups.count(columns.front())) shownRecords = groups[columns.front()].size();
    ASSERT_EQ(rows.size() - 1, shownRecords) << "one row per record the preview shows";
    for (size_t c = 0; c < columns.size(); ++c) {
        SCOPED_TRACE(columns[c]);
        if (details.count(columns[c])) {
            const std::vector<std::string>& shown = details[columns[c]];
            for (size_t r = 0; r + 1 < rows.size() && r < shown.size(); ++r) {
                const std::string cell = c < rows[r + 1].size() ? rows[r + 1][c] : std::string();
                EXPECT_TRUE(SameValue(shown[r], cell)) << "row " << r + 1 << ": '" << shown[r] << "' / '" << cell << "'";
            }
        } else {
            // A group's value: shown in its header, the same for the group's rows.
            ASSERT_TRUE(groups.count(columns[c])) << "a column the preview does not show";
            const std::vector<std::string>& shown = groups[columns[c]];
            size_t g = 0;
            for (size_t r = 1; r < rows.size(); ++r) {
                const std::string cell = c < rows[r].size() ? rows[r][c] : std::string();
                while (g < shown.size() && !SameValue(shown[g], cell)) ++g;
                EXPECT_LT(g, shown.size()) << "row " << r << ": '" << cell << "' is no group the preview shows";
            }
        }
    }
}

// Exports the report's workbook as the viewer's export does and compares it
// with the preview's pages.
inline void ExpectSpreadsheetShowsThePreview(reng::Report& report, const std::vector<std::string>& headings) {
    if (PythonWithXlrd().empty()) GTEST_SKIP() << "python3-xlrd is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string xls = QDir(dir.path()).filePath("report.xls").toStdString();
    reng::RegisterBuiltInExporters();
    reng::ExportOptions& options = report.GetExportOptions();
    options = reng::ExportOptions();
    options.formatType = reng::export_format::kSpreadsheet8;
    options.destinationType = reng::export_destination::kDiskFile;
    options.diskFileName = xls;
    report.Export();
    EXPECT_EQ(headings.size(), report.MainView().Records().columns.size());
    ExpectSheetShowsThePreview(report, xls, headings);
}

}  // namespace xlstest
