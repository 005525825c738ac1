/*
 * Decides where an export goes, writes it there whole or not at all, and hands it to an
 * application when the options ask for that. ExportTargetPath yields the path, WriteFileAtomically
 * fills it, and FinishExport comes last, since it opens the finished file. The remaining helpers
 * turn page ranges, rendered pages and record values into the lists and texts an export writes.
 * The opener and the export folder are settings shared by the whole process, kept behind one
 * mutex.
 */
#include "outside/reportengine/export/export_common.h"

#include "outside/reportengine/export/report_export.h"
#include "platform/files.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace reng {

namespace {

std::mutex g_lock;
DocumentOpener g_opener;
std::string g_appFolder;

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Below the user's own cache folder, which no other user can prepare.
std::string DefaultApplicationFolder() {
    // Qt returns an empty string when it can determine no cache location; ".cache" in the home
    // folder then takes its place.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.cache");
    return (base + QStringLiteral("/report-exports")).toStdString();
}

}  // namespace

// Returns the opener it replaces, so that a caller can put it back later. An empty opener makes
// FinishExport use the desktop's own choice of application.
DocumentOpener SetDocumentOpener(DocumentOpener opener) {
    std::lock_guard lock(g_lock);
    DocumentOpener before = std::move(g_opener);
    g_opener = std::move(opener);
    return before;
}

void SetApplicationExportFolder(std::string folder) {
    std::lock_guard lock(g_lock);
    g_appFolder = std::move(folder);
}

std::string ApplicationExportFolder() {
    std::lock_guard lock(g_lock);
    return g_appFolder.empty() ? DefaultApplicationFolder() : g_appFolder;
}

// Must accept the same destinations as ExportTargetPath, which throws for others.
bool IsExportDestinationSupported(int destination) {
    return destination == export_destination::kDiskFile || destination == export_destination::kApplication;
}

std::string ExportTargetPath(const ExportOptions& options) {
    if (options.destinationType == export_destination::kDiskFile) {
        if (options.diskFileName.empty()) throw EngineError("The export has no file name");
        return options.diskFileName;
    }
    if (options.destinationType != export_destination::kApplication)
        throw EngineError("Export destination " + std::to_string(options.destinationType) + " is not supported");
    if (options.applicationFileName.empty()) throw EngineError("The export has no file name");
    // A name containing '/' is taken as a path and used as it stands; a bare "sales.pdf" goes into
    // the export folder. Only that second case creates the folder.
    if (options.applicationFileName.find('/') != std::string::npos) return options.applicationFileName;
    const std::string folder = ApplicationExportFolder();
    // A private folder: other users of the machine must not read the report.
    QDir().mkpath(Q(folder));
    // Set on each call, because mkpath leaves the mode of an existing folder alone and gives a new
    // one the umask's.
    QFile::setPermissions(Q(folder), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return (std::filesystem::path(folder) / options.applicationFileName).string();
}

}  // namespace reng

namespace reng::exporting {

void WriteFileAtomically(const std::string& path, const std::function<void(QIODevice&)>& write) {
    // A fresh file beside the target, made exclusively under a name nobody
    // can foresee, renamed into place once whole. (QSaveFile would write
    // through a link standing at the target's name.)
    platform::removeStaleTemporaries(path);
    QTemporaryFile file(Q(platform::temporaryTemplateOf(path)));
    if (!file.open()) throw EngineError("The file '" + path + "' cannot be written");
    write(file);  // on an exception the temporary file goes with `file`
    // A file replaced keeps its owner and mode; a new one gets the user's
    // usual mode (the umask's), not the temporary's 0600.
    platform::keepOwnerOf(file.handle(), path);
    // flush must come before fsync, because fsync covers only what has already left Qt's buffer.
    // If a step fails, the rename is skipped, the target stays as it was and the temporary file is
    // removed with `file`.
    const bool whole = file.flush() && ::fsync(file.handle()) == 0 &&
                       ::fchmod(file.handle(), platform::keptModeOf(path, platform::newFileMode())) == 0;
    if (!whole || std::rename(file.fileName().toStdString().c_str(), path.c_str()) != 0)
        throw EngineError("The file '" + path + "' cannot be written");
    // After the rename the temporary name no longer stands for this file, so the destructor must
    // not try to delete it.
    file.setAutoRemove(false);
}

void WriteFileAtomically(const std::string& path, const QByteArray& bytes) {
    WriteFileAtomically(path, [&](QIODevice& device) {
        if (device.write(bytes) != bytes.size()) throw EngineError("The file '" + path + "' cannot be written");
    });
}

void FinishExport(const ExportOptions& options, const std::string& path) {
    if (options.destinationType != export_destination::kApplication) return;
    // The opener is copied under the lock and called outside it. The mutex is not recursive, so an
    // opener that itself called SetDocumentOpener would otherwise block forever.
    DocumentOpener opener;
    {
        std::lock_guard lock(g_lock);
        opener = g_opener;
    }
    const bool opened = opener ? opener(path) : QDesktopServices::openUrl(QUrl::fromLocalFile(Q(path)));
    if (!opened) throw EngineError("No application opens '" + path + "'");
}

std::vector<int> PageRange(View& view, bool all, int first, int last) {
    const int count = view.FormatPages();
    if (count <= 0) throw EngineError("The report has no pages");
    if (!all) {
        // A range reaching past the report is trimmed: 0 to 99 of five pages becomes 1 to 5. One
        // lying wholly outside, such as 7 to 9, becomes 7 to 5 and throws below.
        first = std::max(first, 1);
        last = std::min(last, count);
    } else {
        first = 1;
        last = count;
    }
    if (first > last) throw EngineError("The page range holds no page of the report");
    std::vector<int> pages;
    for (int p = first; p <= last; ++p) pages.push_back(p);
    return pages;
}

std::vector<std::string> PageTextLines(const RenderedPage& page) {
    // Rows keyed by the top edge in whole points; items closer than half a
    // line join the row above.
    std::map<long, std::vector<const RenderedItem*>> rows;
    for (const RenderedItem& item : page.items) {
        if (item.kind != ItemKind::Text || item.text.empty()) continue;
        long key = std::lround(item.rect.top());
        // Finds the first row from four points above the item to four below. With a row at 100,
        // items at 97 and 103 both join it, and the key stays 100.
        auto near = rows.lower_bound(key - 4);
        if (near != rows.end() && near->first <= key + 4) key = near->first;
        rows[key].push_back(&item);
    }
    std::vector<std::string> lines;
    long lastTop = 0;
    bool first = true;
    for (auto& [top, items] : rows) {
        // Blank lines keep larger vertical distances between rows (one line
        // per height of the row's first item).
        if (!first) {
            // The height is at least 8 points, which also keeps the division from meeting zero.
            // With a height of 12, rows at 100 and 136 are three lines apart and get two blank
            // lines; more than five are never added.
            const double height = std::max({8.0, items.front()->font.pointSize * 1.2, items.front()->rect.height()});
            const long gaps = std::lround((top - lastTop) / height) - 1;
            for (long g = 0; g < std::min(gaps, 5L); ++g) lines.emplace_back();
        }
        first = false;
        lastTop = top;
        std::sort(items.begin(), items.end(),
                  [](const RenderedItem* a, const RenderedItem* b) { return a->rect.left() < b->rect.left(); });
        std::string line;
        for (const RenderedItem* item : items) {
            std::string text = item->text;
            for (char& c : text)
                if (c == '\n' || c == '\r' || c == '\t') c = ' ';
            // Counted in QString units, not in UTF-8 bytes, so an accented letter stored as two
            // bytes does not shift the columns.
            const size_t length = QString::fromStdString(text).size();
            long column = std::lround(item->rect.left() / kPointsPerColumn);
            // The column is where the text starts, so right-aligned text counts back from its
            // right edge: six characters ending at column 40 start at 34.
            if (item->alignment == Alignment::Right)
                column = std::lround(item->rect.right() / kPointsPerColumn) - static_cast<long>(length);
            else if (item->alignment == Alignment::Center)
                column = std::lround(item->rect.center().x() / kPointsPerColumn) - static_cast<long>(length / 2);
            const size_t shown = QString::fromStdString(line).size();
            size_t at = column < 0 ? 0 : static_cast<size_t>(column);
            // An item that would touch or overlap the text before it moves to one space after it:
            // with 12 characters shown, column 10 becomes 13. This also keeps at - shown from
            // going below zero.
            if (!line.empty() && at <= shown) at = shown + 1;
            line.append(at - shown, ' ');
            line += text;
        }
        lines.push_back(line);
    }
    return lines;
}

std::string RecordText(const DetailRecords& records, size_t row, size_t column, const ExportOptions& options) {
    const Value& value = records.values[row][column];
    const bool shown =
        (value.IsNumber() && options.useReportNumberFormat) || (value.IsDate() && options.useReportDateFormat);
    // The formatted texts may have fewer rows or columns than the values, and the plain text then
    // stands in. Row and column must be valid for the values, which are not checked.
    if (shown && row < records.texts.size() && column < records.texts[row].size()) return records.texts[row][column];
    return value.ToText();
}

std::string ReportTitle(Report& report) {
    // Only the last suffix is dropped: "sales.north.rpt" gives "sales.north".
    return QFileInfo(Q(report.FilePath())).completeBaseName().toStdString();
}

}  // namespace reng::exporting
