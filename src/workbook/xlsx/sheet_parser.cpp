/*
 * Reads a worksheet part into cells and builds a table from them, trying a tokenizer first and
 * expat second. A large part goes to the tokenizer in pieces on several threads; when the pieces
 * do not work out, one tokenizer reads the whole part again, and when a tokenizer gives up, the
 * part is left to expat. Each new pass needs the stream restarted first and starts with content of
 * its own, so cells half read by one pass do not reach the next. Progress is reported throughout.
 */
#include "sheet_parser.h"

#include <algorithm>
#include <atomic>

#include "inflate_pipe.h"
#include "parallel_sheet_tokenizer.h"
#include "reader_threads.h"
#include "sheet_tokenizer.h"
#include "xml_namespaces.h"
#include "zip_package.h"

namespace yov {

namespace {

// Atomic, so that one thread can set it while others read it without a lock. read_worksheet looks
// at it once for a sheet, so a change applies from the next sheet on.
std::atomic<SheetParser> chosen_parser{SheetParser::tokenizer};

class ExpatSheetHandler final : public XmlHandler {
  public:
    ExpatSheetHandler(SheetContent& content, const ByteSource& source, Progress& progress)
        : content_(content), source_(source), progress_(progress) {}

    void on_start(const XmlName& name, const char** attributes) override {
        SheetAttributes& taken = attributes_;
        // attributes_ is one object reused for all elements, so what the last element left must
        // go: a cell without t would otherwise take the t of the cell before it.
        taken.r.reset();
        taken.t.reset();
        taken.s.reset();
        taken.ref.reset();
        for (const char** a = attributes; *a != nullptr; a += 2) {
            // Names with a namespace are longer than these.
            const char* attribute = a[0];
            if (attribute[0] != '\0' && attribute[1] == '\0') {
                if (attribute[0] == 'r') {
                    taken.r = a[1];
                } else if (attribute[0] == 't') {
                    taken.t = a[1];
                } else if (attribute[0] == 's') {
                    taken.s = a[1];
                }
            } else if (std::string_view(attribute) == "ref") {
                taken.ref = a[1];
            }
        }
        // The count stays the same while the cells of a row start, so only an element that changed
        // it may report; otherwise each cell of row 4096 would report again.
        const std::uint64_t rows = content_.rows_seen();
        content_.start(is_spreadsheet_namespace(name.ns), name.local, taken);
        if (content_.rows_seen() != rows && content_.rows_seen() % kRowsPerProgress == 0)
            report_progress(progress_, source_.bytes_read(), source_.claimed_size());
    }

    void on_end(const XmlName& name) override {
        content_.end(is_spreadsheet_namespace(name.ns), name.local);
    }

    void on_text(std::string_view text) override { content_.text(text); }

  private:
    static constexpr std::uint64_t kRowsPerProgress = 4096;

    SheetContent& content_;
    const ByteSource& source_;
    Progress& progress_;
    SheetAttributes attributes_;
};

// The bytes of the part each thread tokenizes at a time.
constexpr std::size_t kPieceBytes = 2 << 20;

// The cells as one tokenizer reads them, inflating on a second thread; none when it gave up.
std::optional<SheetCells> tokenize_whole(PartStream& stream, const WorkbookContext& context,
                                         const ReaderLimits& limits, Progress& progress,
                                         std::uint64_t shown) {
    SheetContent content(context, limits);
    SheetTokenizer tokenizer(content, limits.xml_depth);
    std::uint64_t done = 0;
    {
        // The block ends the pipe before finish() runs, and an early return ends it before the
        // caller restarts the stream.
        InflatePipe pipe(stream);
        for (std::string_view piece = pipe.next(); !piece.empty(); piece = pipe.next()) {
            done += piece.size();
            if (!tokenizer.feed(piece))
                return std::nullopt;
            // After a parallel attempt that showed 6 MiB, this pass keeps showing 6 MiB until done
            // has passed it.
            report_progress(progress, std::max(done, shown), stream.claimed_size());
        }
    }
    if (!tokenizer.finish())
        return std::nullopt;
    return std::move(content).take_cells();
}

// The cells as the tokenizer reads them, in pieces on several threads where the part can be
// cut, else whole; none when it gave up.
std::optional<SheetCells> tokenize_sheet(PartStream& stream, const WorkbookContext& context,
                                         const ReaderLimits& limits, Progress& progress) {
    // A part of less than two pieces leaves the threads next to nothing to share, for the cost
    // of starting them.
    if (stream.claimed_size() < 2 * kPieceBytes)
        return tokenize_whole(stream, context, limits, progress, 0);
    std::uint64_t shown = 0;
    {
        ParallelSheetTokenizer tokenizer(context, limits, progress, kPieceBytes, reader_threads());
        {
            InflatePipe pipe(stream, kPieceBytes / 2);
            for (std::string_view piece = pipe.next(); !piece.empty(); piece = pipe.next()) {
                // A refusal only ends the feeding; finish() tells below whether the pieces gave
                // cells, gave up, or need the whole part read again.
                if (!tokenizer.feed(piece))
                    break;
                shown = tokenizer.bytes_done();
                report_progress(progress, shown, stream.claimed_size());
            }
        }
        const PiecesOutcome outcome = tokenizer.finish();
        if (outcome == PiecesOutcome::cells)
            return std::move(tokenizer).take_cells();
        if (outcome == PiecesOutcome::gave_up)
            return std::nullopt;
    }
    // Progress goes on from what was shown, never back.
    stream.restart();
    return tokenize_whole(stream, context, limits, progress, shown);
}

}  // namespace

void parse_sheet_with_expat(ByteSource& source, SheetContent& content, std::size_t max_depth,
                            Progress& progress) {
    ExpatSheetHandler handler(content, source, progress);
    parse_xml(source, handler, max_depth);
}

void set_sheet_parser(SheetParser parser) {
    chosen_parser = parser;
}

SheetParser sheet_parser() {
    return chosen_parser;
}

std::optional<Table> read_worksheet(ZipPackage& package, const std::string& part,
                                    const std::string& sheet_name, const WorkbookContext& context,
                                    Progress& progress) {
    const ReaderLimits& limits = package.limits();
    PartStream stream = package.open_part(part, limits.streamed_part_bytes);
    try {
        if (sheet_parser() == SheetParser::tokenizer) {
            // None means only that the tokenizer was unsure or met an error. Expat then reads the
            // part from its start and decides whether it fails.
            if (auto cells = tokenize_sheet(stream, context, limits, progress)) {
                Table table = std::move(*cells).build(sheet_name, progress);
                // The bytes read stand for both figures, so the last report is complete even where
                // the part claimed another size.
                report_progress(progress, stream.bytes_read(), stream.bytes_read());
                return table;
            }
            stream.restart();
        }
        // New content, so that no cell taken before the tokenizer gave up is counted twice.
        SheetContent content(context, limits);
        parse_sheet_with_expat(stream, content, limits.xml_depth, progress);
        Table table = std::move(content).take_cells().build(sheet_name, progress);
        report_progress(progress, stream.bytes_read(), stream.bytes_read());
        return table;
    } catch (const NotAWorksheet&) {
        return std::nullopt;
    }
}

}  // namespace yov
