// Small templates and in-memory rows for the report engine's tests.
#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <string>
#include <vector>

#include "outside/reportengine/report_engine.h"

namespace rengtest {

// Fonts and painting need the GUI application object.
inline QGuiApplication& App() {
    static int argc = 1;
    static char arg0[] = "reportengine_tests";
    static char* argv[] = {arg0, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

// A template with one table "T" (Id integer, Name text, Grp text, Amount
// number, When date) and the given parts: `areas` is the JSON list of areas;
// `extra` adds top-level members (a leading comma is supplied).
inline std::string Template(const std::string& areas, const std::string& extra = {}) {
    std::string t = R"({"format": "reng-template", "version": 1, "name": "Test",
      "page": {"size": [400, 300], "margins": [20, 20, 20, 20]},
      "tables": [{"name": "T", "fields": [
        {"name": "Id", "type": "integer"}, {"name": "Name", "type": "text"},
        {"name": "Grp", "type": "text"}, {"name": "Amount", "type": "number"},
        {"name": "When", "type": "date"}]}],
      "areas": )" + areas;
    if (!extra.empty()) t += ", " + extra;
    return t + "}";
}

// A details area whose one section shows the Id field (and the height).
inline std::string IdDetails(double height = 20) {
    return R"({"kind": "details", "sections": [{"height": )" + std::to_string(height) +
           R"(, "objects": [{"type": "field", "name": "IdField", "rect": [0, 0, 100, 14], "value": "{T.Id}"}]}]})";
}

struct TRow {
    int id;
    std::string name;
    std::string grp;
    double amount;
    QDateTime when;
};

inline std::shared_ptr<reng::TableDataSource> Rows(const std::vector<TRow>& rows) {
    using reng::FieldType;
    std::vector<std::vector<reng::Value>> values;
    for (const TRow& r : rows)
        values.push_back({r.id, r.name, r.grp, r.amount, r.when.isValid() ? reng::Value(r.when) : reng::Value()});
    return std::make_shared<reng::TableDataSource>(
        std::vector<reng::TableDataSource::Column>{{"Id", FieldType::Integer},
                                                   {"Name", FieldType::Text},
                                                   {"Grp", FieldType::Text},
                                                   {"Amount", FieldType::Double},
                                                   {"When", FieldType::Date}},
        std::move(values));
}

inline std::vector<TRow> CountedRows(int n) {
    std::vector<TRow> rows;
    for (int i = 1; i <= n; ++i) rows.push_back({i, "N" + std::to_string(i), "G", static_cast<double>(i), {}});
    return rows;
}

inline std::shared_ptr<reng::Report> Open(const std::string& json) {
    App();
    reng::Application app;
    return app.OpenReportFromText(json, "test.rpt");
}

// The texts of one page's text items, in order.
inline std::vector<std::string> Texts(reng::View& view, int page) {
    std::vector<std::string> texts;
    for (const reng::RenderedItem& item : view.Page(page).items)
        if (item.kind == reng::ItemKind::Text) texts.push_back(item.text);
    return texts;
}

// The texts of the items made from one template object on a page.
inline std::vector<std::string> ObjectTexts(reng::View& view, int page, const std::string& object) {
    std::vector<std::string> texts;
    for (const reng::RenderedItem& item : view.Page(page).items)
        if (item.kind == reng::ItemKind::Text && item.objectName == object) texts.push_back(item.text);
    return texts;
}

}  // namespace rengtest
