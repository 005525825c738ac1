// The spreadsheet formats of versions 8 and 5.0/7.0: a workbook of one worksheet holding
// the detail records, one record per row (after a row of column headings
// when asked), in the binary interchange file format of that version inside
// a compound document file. Numbers are number cells, booleans boolean
// cells, everything else text cells as the report shows it.
#include "outside/reportengine/export/export_common.h"
#include "outside/reportengine/export/export_data.h"
#include "outside/reportengine/export/report_export.h"

#include <QString>

#include <cstring>

namespace reng::exporting {

namespace {

// Builds a workbook stream of typed records and wraps it in a compound document file. The entry
// functions format the view's pages, then hand its records to WorkbookStream, where a version flag
// picks the string encoding and record layouts. Each record's data is gathered in a buffer of its
// own and framed by Record as it joins the stream. CompoundFile then pads the finished stream to
// whole sectors and puts the header, allocation table and directory in front of it.
class Bytes {
public:
    void U8(uint8_t v) { m_b.push_back(static_cast<char>(v)); }
    void U16(uint16_t v) {
        // Low byte first, whatever the host's byte order: 0x0809 goes out as 09 08. The wider
        // writers build on this.
        U8(v & 0xFF);
        U8(v >> 8);
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void F64(double v) {
        uint64_t bits;
        // Copying the bits lets the double be split into two halves without an invalid pointer
        // cast.
        std::memcpy(&bits, &v, sizeof bits);
        U32(static_cast<uint32_t>(bits));
        U32(static_cast<uint32_t>(bits >> 32));
    }
    void Raw(const QByteArray& b) { m_b.append(b); }
    void Zeros(int n) { m_b.append(n, '\0'); }
    const QByteArray& Data() const { return m_b; }
    int Size() const { return static_cast<int>(m_b.size()); }
    // Overwrites four bytes that were written earlier; it doesn't grow the buffer, so at + 3 must
    // lie inside it.
    void PutU32(int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) m_b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }

private:
    QByteArray m_b;
};

// One record: its type, its length, its data.
void Record(Bytes& out, uint16_t type, const Bytes& data) {
    out.U16(type);
    // The length counts the data alone, not these four leading bytes, and must fit 16 bits.
    out.U16(static_cast<uint16_t>(data.Size()));
    out.Raw(data.Data());
}

// A text as the format's 16-bit-length Unicode string (cut to 4000
// characters, which keeps every record below the format's size limit).
void UnicodeString(Bytes& out, const std::string& text, bool shortLength) {
    QString s = QString::fromStdString(text);
    // At 4000 characters a label's data is 6 bytes of cell position and format, 3 of string header
    // and 8000 of text, 8009 in all. The short form stops at 255 because its length is one byte.
    if (s.size() > (shortLength ? 255 : 4000)) s.truncate(shortLength ? 255 : 4000);
    if (shortLength)
        out.U8(static_cast<uint8_t>(s.size()));
    else
        out.U16(static_cast<uint16_t>(s.size()));
    out.U8(1);  // two bytes per character
    for (QChar c : s) out.U16(c.unicode());
}

constexpr uint16_t kBof = 0x0809, kEof = 0x000A, kCodePage = 0x0042, kWindow1 = 0x003D, kFont = 0x0031, kXf = 0x00E0,
                   kStyle = 0x0293, kBoundSheet = 0x0085, kDimensions = 0x0200, kWindow2 = 0x023E, kNumber = 0x0203,
                   kLabel = 0x0204, kBoolErr = 0x0205, kColInfo = 0x007D;
// Index of the last of the 16 formats WorkbookStream writes, counted from 0. Changing their number
// or order means changing this too.
constexpr uint16_t kCellXf = 15;

Bytes Bof(uint16_t kind) {
    Bytes b;
    b.U16(0x0600);
    b.U16(kind);
    b.U16(0x0DBB);
    b.U16(0x07CC);
    b.U32(0);
    b.U32(0x06);
    return b;
}

// Replaces the characters a sheet name may not hold and cuts the result to 31: "Sales: Q1/Q2"
// becomes "Sales_ Q1_Q2". Only an empty title falls back to "Report".
std::string SheetName(const std::string& title) {
    QString name = QString::fromStdString(title);
    for (QChar& c : name)
        if (QStringLiteral("[]:*?/\\").contains(c)) c = QLatin1Char('_');
    name.truncate(31);
    return name.isEmpty() ? std::string("Report") : name.toStdString();
}

// A text in code page 1252 (the workbook's code page); characters it lacks
// become '?'. At most max bytes.
QByteArray Latin(const std::string& text, int max) {
    QByteArray out;
    for (QChar c : QString::fromStdString(text)) {
        if (out.size() >= max) break;
        const char16_t u = c.unicode();
        // Unicode and code page 1252 agree on these two ranges, so the value itself is the byte;
        // every other UTF-16 unit turns into a question mark.
        out.append(u < 0x80 || (u >= 0xA0 && u <= 0xFF) ? static_cast<char>(u) : '?');
    }
    return out;
}

void ByteString(Bytes& out, const std::string& text, bool shortLength) {
    // The cut at 255 holds for both length forms, so cell texts here are much shorter than in
    // version 8.
    const QByteArray b = Latin(text, 255);
    if (shortLength)
        out.U8(static_cast<uint8_t>(b.size()));
    else
        out.U16(static_cast<uint16_t>(b.size()));
    out.Raw(b);
}

Bytes Bof5(uint16_t kind) {
    Bytes b;
    b.U16(0x0500);
    b.U16(kind);
    b.U16(0x096C);
    b.U16(0x07C9);
    return b;
}

// The workbook stream. Version 8 writes its texts as Unicode strings;
// versions 5.0 and 7.0 write them in code page 1252 and have a smaller sheet
// and shorter formats and dimensions.
QByteArray WorkbookStream(const DetailRecords& records, const ExportOptions& options, const std::string& title,
                          bool version8) {
    size_t columns = records.columns.size();
    // A row may be wider than the column list, so the widest one sets the sheet's width.
    for (const auto& row : records.values) columns = std::max(columns, row.size());
    const size_t headingRows = options.excelColumnHeadings ? 1 : 0;
    const size_t rows = records.values.size() + headingRows;
    // The heading row counts against the limit: with headings, version 8 takes 65535 records.
    if (rows > (version8 ? 65536u : 16384u) || columns > 256)
        throw EngineError("The report has more records or fields than a worksheet holds");
    auto text = [version8](Bytes& b, const std::string& t, bool shortLength) {
        if (version8)
            UnicodeString(b, t, shortLength);
        else
            ByteString(b, t, shortLength);
    };
    auto bof = [version8](uint16_t kind) { return version8 ? Bof(kind) : Bof5(kind); };

    Bytes out;
    Record(out, kBof, bof(0x0005));
    Bytes codePage;
    codePage.U16(version8 ? 1200 : 1252);
    Record(out, kCodePage, codePage);
    Bytes window;
    for (uint16_t v : {0, 0, 0x3A98, 0x2328, 0x38, 0, 0, 1, 0x0258}) window.U16(v);
    Record(out, kWindow1, window);
    // Four fonts; the format has no font 4, so these are 0-3.
    for (int i = 0; i < 4; ++i) {
        Bytes font;
        font.U16(200);  // 10 points in twips
        font.U16(0);
        font.U16(0x7FFF);
        font.U16(400);
        font.U16(0);
        font.U8(0);
        font.U8(0);
        font.U8(0);
        font.U8(0);
        text(font, "Arial", true);
        Record(out, kFont, font);
    }
    // Fifteen style formats and the one cell format.
    for (int i = 0; i < 16; ++i) {
        Bytes xf;
        xf.U16(0);
        xf.U16(0);
        xf.U16(i < 15 ? 0xFFF5 : 0x0001);
        xf.U16(0x0020);
        // The two layouts differ in length as well as content: 20 bytes in version 8, 16 before
        // it.
        if (version8) {
            xf.U16(i < 15 ? 0xF400 : 0x0000);
            xf.U32(0);
            xf.U32(0);
            xf.U16(0x20C0);
        } else {
            xf.U32(0x000020C0);
            xf.U32(0);
        }
        Record(out, kXf, xf);
    }
    Bytes style;
    style.U16(0x8000);
    style.U8(0);
    style.U8(0xFF);
    Record(out, kStyle, style);
    // The sheet's position is the first field of the next record's data, after its 4-byte header.
    // Nothing may be added to the stream between here and that record.
    const int sheetPositionAt = out.Size() + 4;
    Bytes sheet;
    sheet.U32(0);  // set below
    sheet.U8(0);
    sheet.U8(0);
    text(sheet, SheetName(title), true);
    Record(out, kBoundSheet, sheet);
    Record(out, kEof, Bytes());

    // Now that the workbook part is complete, the stream's size is the offset at which the sheet's
    // opening record will start, so this must come right before that record.
    out.PutU32(sheetPositionAt, static_cast<uint32_t>(out.Size()));
    Record(out, kBof, bof(0x0010));
    // Without the check for zero columns, the last column index below would wrap around.
    if (options.excelConstantColumnWidth && columns > 0) {
        Bytes info;
        info.U16(0);
        info.U16(static_cast<uint16_t>(columns - 1));
        const double width = std::clamp(options.excelColumnWidth, 0.0, 255.0);
        // Widths are stored in 1/256 of a character: 12.5 becomes 3200, and the upper bound of 255
        // becomes 65280, which still fits 16 bits.
        info.U16(static_cast<uint16_t>(width * 256));
        info.U16(kCellXf);
        info.U16(0);
        info.U16(0);
        Record(out, kColInfo, info);
    }
    Bytes dimensions;
    if (version8) {
        dimensions.U32(0);
        // This is one past the last row, so a full sheet needs 65536, which 16 bits can't hold.
        // The older limit of 16384 fits the short field.
        dimensions.U32(static_cast<uint32_t>(rows));
    } else {
        dimensions.U16(0);
        dimensions.U16(static_cast<uint16_t>(rows));
    }
    dimensions.U16(0);
    dimensions.U16(static_cast<uint16_t>(columns));
    dimensions.U16(0);
    Record(out, kDimensions, dimensions);
    auto cell = [](Bytes& b, size_t row, size_t column) {
        b.U16(static_cast<uint16_t>(row));
        b.U16(static_cast<uint16_t>(column));
        b.U16(kCellXf);
    };
    if (headingRows) {
        for (size_t c = 0; c < records.columns.size(); ++c) {
            Bytes label;
            cell(label, 0, c);
            // Columns without a heading show their column name instead.
            text(label, c < records.headings.size() ? records.headings[c] : records.columns[c], false);
            Record(out, kLabel, label);
        }
    }
    for (size_t r = 0; r < records.values.size(); ++r) {
        for (size_t c = 0; c < records.values[r].size(); ++c) {
            const Value& value = records.values[r][c];
            // An empty value leaves a gap; later cells keep their place because each one carries
            // its own row and column.
            if (value.IsEmpty()) continue;
            Bytes data;
            cell(data, r + headingRows, c);
            if (value.IsBool()) {
                data.U8(*value.ToBool() ? 1 : 0);
                // Marks the byte before it as a boolean rather than an error code.
                data.U8(0);
                Record(out, kBoolErr, data);
            } else if (value.IsNumber()) {
                data.F64(*value.ToNumber());
                Record(out, kNumber, data);
            } else {
                ExportOptions shown = options;
                // Forced on in a copy, so text cells use the report's date format whatever the
                // caller chose.
                shown.useReportDateFormat = true;
                text(data, RecordText(records, r, c, shown), false);
                Record(out, kLabel, data);
            }
        }
    }
    Bytes window2;
    if (version8) {
        for (uint16_t v : {0x06B6, 0, 0, 0x40, 0, 0, 0, 0, 0}) window2.U16(v);
    } else {
        for (uint16_t v : {0x06B6, 0, 0}) window2.U16(v);
        window2.U32(0);
    }
    Record(out, kWindow2, window2);
    Record(out, kEof, Bytes());
    return out.Data();
}

// Each table slot holds the number of the next sector in its chain, or one of these marks. The
// free mark also serves as "no entry" in directory links.
constexpr uint32_t kFreeSector = 0xFFFFFFFF, kEndOfChain = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD;
constexpr int kSector = 512;

// Writes exactly 128 bytes, so four entries fill one 512-byte sector. The name and its terminator
// share 64 bytes, which allows 31 characters at most.
void DirectoryEntry(Bytes& out, const char* name, uint8_t type, uint32_t child, uint32_t start, uint32_t size) {
    const QString n = QString::fromLatin1(name);
    Bytes entry;
    for (QChar c : n) entry.U16(c.unicode());
    entry.Zeros(64 - entry.Size());
    // The length is in bytes and includes the terminator: "Book" gives 10.
    entry.U16(n.isEmpty() ? 0 : static_cast<uint16_t>((n.size() + 1) * 2));
    entry.U8(type);
    entry.U8(1);  // black
    entry.U32(kFreeSector);
    entry.U32(kFreeSector);
    entry.U32(child);
    entry.Zeros(16 + 4 + 8 + 8);
    entry.U32(start);
    entry.U32(size);
    entry.U32(0);
    out.Raw(entry.Data());
}

}  // namespace

// A compound document file of version 3 holding one stream.
QByteArray CompoundFile(const char* streamName, QByteArray stream) {
    // Streams below 4096 bytes would go to the small-block area: a longer
    // stream (zeros after the data, which the data's own end marks) keeps
    // the file to the plain allocation table.
    if (stream.size() < 4096) stream.append(4096 - stream.size(), '\0');
    // Taken before the padding to whole sectors: a stream of 5000 bytes occupies 10 sectors, or
    // 5120 bytes, but is recorded as 5000.
    const uint32_t streamSize = static_cast<uint32_t>(stream.size());
    const int streamSectors = (stream.size() + kSector - 1) / kSector;
    stream.append(streamSectors * kSector - stream.size(), '\0');
    // Finds the smallest table that covers itself, the directory and the stream, at 128 slots a
    // sector. Ten stream sectors need 12 slots and one table sector; 127 need 129 slots, so the
    // table grows to two.
    int fatSectors = 1;
    while (fatSectors * (kSector / 4) < fatSectors + 1 + streamSectors) ++fatSectors;
    // The header has room for 109 table sectors, which caps the stream at 13842 sectors, about 7
    // MB.
    if (fatSectors > 109) throw EngineError("The report is too large for a spreadsheet file");
    // Sectors are numbered from the end of the header: table, directory, stream. With one table
    // sector the directory is sector 1 and the stream starts at 2.
    const uint32_t directory = static_cast<uint32_t>(fatSectors);
    const uint32_t firstStream = directory + 1;

    Bytes file;
    for (uint8_t b : {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}) file.U8(b);
    file.Zeros(16);
    file.U16(0x003E);
    file.U16(0x0003);
    file.U16(0xFFFE);
    file.U16(9);
    file.U16(6);
    file.Zeros(6);
    file.U32(0);
    file.U32(static_cast<uint32_t>(fatSectors));
    file.U32(directory);
    file.U32(0);
    // Streams shorter than this belong in the small-block area, hence the minimum length enforced
    // above.
    file.U32(4096);
    file.U32(kEndOfChain);
    file.U32(0);
    file.U32(kEndOfChain);
    file.U32(0);
    // These slots bring the header to exactly 512 bytes.
    for (int i = 0; i < 109; ++i) file.U32(i < fatSectors ? static_cast<uint32_t>(i) : kFreeSector);

    Bytes fat;
    // Slots must follow the order in which the sectors are written. A three-sector stream starting
    // at sector 2 gets the slots 3, 4 and end of chain.
    for (int i = 0; i < fatSectors; ++i) fat.U32(kFatSector);
    fat.U32(kEndOfChain);  // the directory
    for (int i = 0; i < streamSectors; ++i)
        fat.U32(i + 1 < streamSectors ? firstStream + static_cast<uint32_t>(i) + 1 : kEndOfChain);
    while (fat.Size() < fatSectors * kSector) fat.U32(kFreeSector);
    file.Raw(fat.Data());

    Bytes dir;
    // The root's child is entry 1, the stream; its own chain is empty because there is no
    // small-block area.
    DirectoryEntry(dir, "Root Entry", 5, 1, kEndOfChain, 0);
    DirectoryEntry(dir, streamName, 2, kFreeSector, firstStream, streamSize);
    // Two unused entries fill up the directory's sector, so the stream starts on a sector
    // boundary.
    DirectoryEntry(dir, "", 0, kFreeSector, 0, 0);
    DirectoryEntry(dir, "", 0, kFreeSector, 0, 0);
    file.Raw(dir.Data());
    file.Raw(stream);
    return file.Data();
}

QByteArray SpreadsheetWorkbook(const DetailRecords& records, const ExportOptions& options, const std::string& title) {
    return CompoundFile("Workbook", WorkbookStream(records, options, title, true));
}

void WriteSpreadsheet(View& view, const std::string& title, const ExportOptions& options) {
    const std::string path = ExportTargetPath(options);
    // Pages are formatted before the records are read from the view.
    view.FormatPages();
    WriteFileAtomically(path, SpreadsheetWorkbook(view.Records(), options, title));
    FinishExport(options, path);
}

void ExportSpreadsheet(Report& report, const ExportOptions& options) {
    WriteSpreadsheet(report.MainView(), ReportTitle(report), options);
}

QByteArray Spreadsheet5Workbook(const DetailRecords& records, const ExportOptions& options, const std::string& title) {
    // Readers find the workbook by its stream name, which is "Book" for versions 5.0 and 7.0 and
    // "Workbook" for version 8.
    return CompoundFile("Book", WorkbookStream(records, options, title, false));
}

void ExportSpreadsheet5(Report& report, const ExportOptions& options) {
    View& view = report.MainView();
    const std::string path = ExportTargetPath(options);
    view.FormatPages();
    WriteFileAtomically(path, Spreadsheet5Workbook(view.Records(), options, ReportTitle(report)));
    FinishExport(options, path);
}

}  // namespace reng::exporting
