// The record formats: comma-, tab- and character-separated values, record
// style (fixed-width columns) and DIF. Each writes the detail records as
// the report shows them, one record per line (per tuple for DIF).
#include "outside/reportengine/export/export_data.h"

#include "outside/reportengine/export/export_common.h"
#include "outside/reportengine/export/report_export.h"

#include <QString>

#include <algorithm>

namespace reng::exporting {

namespace {

// Counts UTF-16 units instead of bytes, so that RecordStyle pads by what is seen: "é" takes two
// bytes in UTF-8 but counts as 1.
size_t Chars(const std::string& s) {
    return static_cast<size_t>(QString::fromStdString(s).size());
}

// Copies the text piece by piece and writes the delimiter twice at each match, so with a quote as
// delimiter 5" pipe becomes 5"" pipe. The search goes on behind the match, so the doubled
// delimiters are not found again.
std::string Doubled(const std::string& text, const std::string& delimiter) {
    // An empty search string matches at every position without moving forward, so the loop below
    // would not end.
    if (delimiter.empty()) return text;
    std::string out;
    size_t from = 0;
    for (size_t at = text.find(delimiter); at != std::string::npos; at = text.find(delimiter, from)) {
        out.append(text, from, at - from);
        out += delimiter;
        out += delimiter;
        from = at + delimiter.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}

// Decides for SeparatedValues whether a value could be misread when it stands bare. An empty
// separator or delimiter is left out of the test, since find would report it in every text.
bool NeedsDelimiter(const std::string& text, const std::string& separator, const std::string& delimiter) {
    if (text.find_first_of("\r\n") != std::string::npos) return true;
    if (!separator.empty() && text.find(separator) != std::string::npos) return true;
    if (!delimiter.empty() && text.find(delimiter) != std::string::npos) return true;
    // The test for empty comes first because front and back are undefined on an empty string.
    return !text.empty() && (text.front() == ' ' || text.back() == ' ');
}

}  // namespace

std::string SeparatedValues(const DetailRecords& records, const ExportOptions& options, const std::string& separator,
                            const std::string& delimiter, bool alwaysDelimit) {
    std::string out;
    for (size_t row = 0; row < records.values.size(); ++row) {
        for (size_t column = 0; column < records.values[row].size(); ++column) {
            if (column) out += separator;
            const std::string text = RecordText(records, row, column, options);
            // An empty delimiter wins over alwaysDelimit. With comma and quote, the value a,b is
            // written as "a,b" while ab stays bare.
            const bool delimit = !delimiter.empty() && (alwaysDelimit || NeedsDelimiter(text, separator, delimiter));
            out += delimit ? delimiter + Doubled(text, delimiter) + delimiter : text;
        }
        out += kLineEnd;
    }
    return out;
}

std::string RecordStyle(const DetailRecords& records, const ExportOptions& options) {
    size_t columns = 0;
    // Rows may differ in length, so the longest one sets the number of widths.
    for (const auto& row : records.values) columns = std::max(columns, row.size());
    std::vector<std::vector<std::string>> texts(records.values.size());
    std::vector<size_t> widths(columns, 0);
    for (size_t row = 0; row < records.values.size(); ++row) {
        for (size_t column = 0; column < records.values[row].size(); ++column) {
            std::string text = RecordText(records, row, column, options);
            // Done before measuring, so that a break inside a value cannot split the record's
            // line. The exchange is one for one: a CR LF pair leaves two blanks.
            std::replace_if(
                text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; }, ' ');
            widths[column] = std::max(widths[column], Chars(text));
            texts[row].push_back(std::move(text));
        }
    }
    std::string out;
    for (size_t row = 0; row < texts.size(); ++row) {
        std::string line;
        for (size_t column = 0; column < texts[row].size(); ++column) {
            if (column) line += ' ';
            const std::string& text = texts[row][column];
            // The subtraction cannot wrap below zero, because the width is the maximum over these
            // same texts. In a column 5 wide, the number 42 gets three blanks in front and the
            // text ab three behind.
            const std::string pad(widths[column] - Chars(text), ' ');
            // Numbers line up on their right edge.
            line += records.values[row][column].IsNumber() ? pad + text : text + pad;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line;
        out += kLineEnd;
    }
    return out;
}

std::string Dif(const DetailRecords& records, const ExportOptions& options, const std::string& title) {
    // Counts the longest row too, so that VECTORS is not smaller than the number of values in a
    // tuple.
    size_t columns = records.columns.size();
    for (const auto& row : records.values) columns = std::max(columns, row.size());
    // DIF is read line by line, so a line break inside a text becomes a blank, and a quote is
    // doubled to keep it from ending the string.
    auto quoted = [](const std::string& text) {
        std::string out = "\"";
        for (char c : text) {
            if (c == '"')
                out += "\"\"";
            else if (c == '\r' || c == '\n')
                out += ' ';
            else
                out += c;
        }
        return out + "\"";
    };
    // A header entry takes three lines: the topic, "0," with the number, and a quoted string that
    // may be empty.
    auto header = [&](const char* topic, size_t number, const std::string& value) {
        return std::string(topic) + kLineEnd + "0," + std::to_string(number) + kLineEnd + quoted(value) + kLineEnd;
    };
    std::string out = header("TABLE", 1, title);
    out += header("VECTORS", columns, "");
    out += header("TUPLES", records.values.size(), "");
    out += header("DATA", 0, "");
    for (size_t row = 0; row < records.values.size(); ++row) {
        out += std::string("-1,0") + kLineEnd + "BOT" + kLineEnd;
        for (size_t column = 0; column < records.values[row].size(); ++column) {
            const Value& value = records.values[row][column];
            // Booleans are taken out first and written as the number 1 or 0, with TRUE or FALSE on
            // the second line in place of V.
            if (value.IsBool()) {
                out += std::string("0,") + (*value.ToBool() ? "1" : "0") + kLineEnd +
                       (*value.ToBool() ? "TRUE" : "FALSE") + kLineEnd;
            } else if (value.IsNumber() && !options.useReportNumberFormat) {
                // A number stays numeric here in its plain text. With useReportNumberFormat set it
                // goes to the branch below instead and is written as a quoted string in the
                // report's format.
                out += "0," + value.ToText() + kLineEnd + "V" + kLineEnd;
            } else {
                out += std::string("1,0") + kLineEnd + quoted(RecordText(records, row, column, options)) + kLineEnd;
            }
        }
    }
    out += std::string("-1,0") + kLineEnd + "EOD" + kLineEnd;
    return out;
}

// Builds the whole output in memory before the target is touched, so an unknown format or a
// failing record leaves no new file behind.
void WriteRecords(View& view, const std::string& title, const ExportOptions& options) {
    const std::string path = ExportTargetPath(options);
    view.FormatPages();
    const DetailRecords& records = view.Records();
    std::string bytes;
    switch (options.formatType) {
        case export_format::kCommaSeparated:
            bytes = SeparatedValues(records, options, ",", "\"", false);
            break;
        case export_format::kTabSeparated:
        case export_format::kTabSeparatedText:
            bytes = SeparatedValues(records, options, "\t", "\"", false);
            break;
        case export_format::kCharSeparated:
            // The one format whose separator and delimiter come from the options, and the one that
            // delimits values even when they hold nothing special.
            bytes = SeparatedValues(records, options, options.fieldSeparator, options.stringDelimiter, true);
            break;
        case export_format::kRecordStyle:
            bytes = RecordStyle(records, options);
            break;
        case export_format::kDif:
            bytes = Dif(records, options, title);
            break;
        default:
            throw EngineError("Export format " + std::to_string(options.formatType) + " is not a record format");
    }
    WriteFileAtomically(path, QByteArray::fromStdString(bytes));
    FinishExport(options, path);
}

void ExportRecords(Report& report, const ExportOptions& options) {
    WriteRecords(report.MainView(), ReportTitle(report), options);
}

}  // namespace reng::exporting
