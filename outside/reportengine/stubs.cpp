// Placeholder bodies until the loader and formatter land.
#include "outside/reportengine/formatter.h"
#include "outside/reportengine/loader.h"

namespace reng::detail {

namespace {
// Lets the engine link and answer calls without loading, formatting or printing anything. A main
// view can be made, but formatting it, asking for a page or drilling down throws EngineError,
// while searches and hit tests find nothing. Both loader functions throw, so the application's
// open calls end in that error. Table bindings are just stored in the table's definition, and the
// two print calls here report refusal.
class StubView : public ViewImpl {
public:
    std::string Name() const override { return "Preview"; }
    int FormatPages(const ProgressFn&) override { throw EngineError("Formatting is not available yet"); }
    bool LastPageKnown() const override { return false; }
    // Zero keeps a caller that loops from page 1 to the count from ever reaching Page, which
    // throws.
    int PageCount() override { return 0; }
    QSizeF PageSize() const override { return {}; }
    const RenderedPage& Page(int) override { throw EngineError("No page"); }
    void PaintPage(int, QPainter&, double) override { throw EngineError("No page"); }
    std::optional<SearchHit> FindText(const std::string&, const SearchPosition&, const SearchOptions&) override {
        return std::nullopt;
    }
    // Returned by reference, so the empty tree must be a member that lives as long as the view.
    const std::vector<GroupNode>& GroupTree() override { return m_tree; }
    std::optional<DrillTarget> HitTest(int, QPointF) override { return std::nullopt; }
    std::shared_ptr<View> DrillDown(const DrillTarget&) override { throw EngineError("No drill-down"); }
    const DetailRecords& Records() override { return m_records; }

private:
    std::vector<GroupNode> m_tree;
    DetailRecords m_records;
};
}  // namespace

std::unique_ptr<ViewImpl> MakeMainView(Report&) {
    return std::make_unique<StubView>();
}

std::unique_ptr<Report> Loader::LoadFile(const std::string& path) {
    // The path serves only the message; the file is not touched, so an existing one gives the same
    // error.
    throw EngineError("Cannot open report template '" + path + "'");
}
std::unique_ptr<Report> Loader::LoadText(const std::string&, const std::string& path) {
    throw EngineError("Cannot open report template '" + path + "'");
}

}  // namespace reng::detail

namespace reng {
void Table::SetDataSource(std::shared_ptr<IDataSource> source) {
    // Replacing the pointer drops the table's reference to the source bound before.
    m_def->source = std::move(source);
}
void Table::BindSqliteTable(const std::string& databasePath, const std::string& tableName) {
    m_def->sqlitePath = databasePath;
    m_def->sqliteTable = tableName;
}
bool Report::PrintOut(int, bool, int, int) {
    return false;
}
bool Report::PrintOut(QPrinter&, int, bool, int, int) {
    return false;
}
}  // namespace reng
