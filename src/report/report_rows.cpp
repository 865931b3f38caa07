#include "report_rows.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>

#include "analysis/parallel_sort.h"
#include "analysis/rma_box.h"
#include "box_listing.h"
#include "pallet_order.h"
#include "side_by_side.h"
#include "xlsx_writer/workbook_writer.h"

namespace yov {

namespace {

const std::string kNoText;
const std::vector<SkippedRow> kNoSkippedRows;

}  // namespace

// The build's progress: one unit per entry, shared evenly by its passes over the entries, with
// a stop check every few thousand entries of each pass.
class ReportRows::Build {
  public:
    static constexpr std::uint64_t kPasses = 8;

    Build(Progress& progress, std::size_t entries) : progress_(progress), n_(entries) {}

    // At item i of count items of pass `pass`; throws Stopped when a stop is requested.
    void at(std::uint64_t pass, std::size_t i, std::size_t count) const {
        if (i % kItemsPerCheck == 0) {
            report(pass, i, count);
        }
    }
    void at(std::uint64_t pass, std::size_t i) const { at(pass, i, n_); }
    // At item i of count items of pass `pass`, whatever i is.
    void report(std::uint64_t pass, std::size_t i, std::size_t count) const {
        const std::uint64_t part = count == 0 ? 0 : n_ * i / count;
        report_progress(progress_, (pass * n_ + part) / kPasses, n_);
    }
    // After a step that checks nothing itself, such as a sort.
    void check() const { check_stop(progress_); }
    bool stop_requested() const { return progress_.stop_requested(); }
    void done() const { report_progress(progress_, n_, n_); }

  private:
    static constexpr std::size_t kItemsPerCheck = 8192;
    Progress& progress_;
    std::uint64_t n_;
};

namespace {

using Build = ReportRows::Build;

// make(i) for each entry i that keeps(i) holds for, in entry order, made in blocks of entries
// side by side as pass `pass` of the build: first counted, then written in place, so that no
// second copy of the items is ever held.
template <typename T, typename Keeps, typename Make>
std::vector<T> collect(const std::vector<part_entry>& entries, const Build& build,
                       std::uint64_t pass, const Keeps& keeps, const Make& make) {
    constexpr std::size_t kBlock = 8192;
    const std::size_t blocks = (entries.size() + kBlock - 1) / kBlock;
    // Item offsets of the blocks, then of the end.
    std::vector<std::size_t> offsets(blocks + 1, 0);
    const auto in_blocks = [&](std::uint64_t step, const auto& work) {
        run_side_by_side(
            blocks, 1, writer_threads(),
            [&](std::size_t k) { work(k, k * kBlock, std::min(entries.size(), (k + 1) * kBlock)); },
            [&](std::size_t done) { build.report(pass, (step * blocks + done) / 2, blocks); },
            [&] { return build.stop_requested(); });
    };
    in_blocks(0, [&](std::size_t k, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            offsets[k + 1] += keeps(i) ? 1 : 0;
        }
    });
    for (std::size_t k = 0; k < blocks; ++k) {
        offsets[k + 1] += offsets[k];
    }
    std::vector<T> items(offsets[blocks]);
    in_blocks(1, [&](std::size_t k, std::size_t begin, std::size_t end) {
        std::size_t at = offsets[k];
        for (std::size_t i = begin; i < end; ++i) {
            if (keeps(i)) {
                items[at++] = make(i);
            }
        }
    });
    return items;
}

// The box total read from the text after the first "/" up to a second one, or 0 when there is
// none or it reads as no whole number within the accepted totals.
int box_total_of(std::string_view box) {
    const std::size_t slash = box.find('/');
    if (slash == std::string_view::npos) {
        return 0;
    }
    std::string_view rest = box.substr(slash + 1);
    rest = rest.substr(0, rest.find('/'));
    const auto numbers = parse_rma_box("1/" + std::string(rest));
    return numbers ? numbers->total : 0;
}

// The rank of each entry's article text among all of them (equal texts, equal ranks). Set
// matching gives the entries article by article in text order, so the runs of one article are
// few and usually sorted already.
std::vector<std::uint32_t> article_ranks(const std::vector<part_entry>& entries,
                                         const Build& progress) {
    std::vector<std::uint32_t> run_of(entries.size());
    std::vector<std::string_view> runs;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        progress.at(0, i);
        if (runs.empty() || entries[i].Artikelnr != runs.back()) {
            runs.push_back(entries[i].Artikelnr);
        }
        run_of[i] = static_cast<std::uint32_t>(runs.size() - 1);
    }
    std::vector<std::uint32_t> order(runs.size());
    for (std::uint32_t r = 0; r < order.size(); ++r) {
        order[r] = r;
    }
    if (!std::is_sorted(runs.begin(), runs.end())) {
        std::sort(order.begin(), order.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return runs[a] < runs[b]; });
    }
    std::vector<std::uint32_t> rank_of_run(runs.size());
    std::uint32_t rank = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k > 0 && runs[order[k]] != runs[order[k - 1]]) {
            ++rank;
        }
        rank_of_run[order[k]] = rank;
    }
    for (std::uint32_t& r : run_of) {
        r = rank_of_run[r];
    }
    return run_of;
}

// Marks the articles (by rank) that have an entry for which holds.
template <typename Holds>
std::vector<char> articles_with(const std::vector<part_entry>& entries,
                                const std::vector<std::uint32_t>& articles, Holds holds,
                                const Build& progress, std::uint64_t pass) {
    std::vector<char> marked(entries.size(), 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        progress.at(pass, i);
        if (holds(entries[i])) {
            marked[articles[i]] = 1;
        }
    }
    return marked;
}

void build_stock_listings(const std::vector<part_entry>& entries,
                          const std::vector<std::uint32_t>& articles,
                          std::unordered_map<std::string_view, std::string>& listings,
                          const Build& progress) {
    const std::vector<char> completable = articles_with(
        entries, articles,
        [](const part_entry& e) { return e.Status == StatusValue::COMPLETABLE_WITH_STOCK; },
        progress, 1);
    std::unordered_map<std::string_view, std::vector<std::pair<std::string, std::string>>> items;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        progress.at(2, i);
        const part_entry& e = entries[i];
        if (e.Status == StatusValue::NEEDED_FROM_STOCK && completable[articles[i]] != 0) {
            items[e.Artikelnr].emplace_back(e.RMABox, e.Location.value_or("N/A"));
        }
    }
    for (auto& [article, pairs] : items) {
        listings.emplace(article, box_listing(std::move(pairs)));
    }
}

// A box of an article with YELLOW entries, with the text its pallet shows.
// Whether a pallet shows as its own text: a text pallet that is not empty.
bool shown_as_is(const CellValue& pallet) {
    return pallet.is_text() && !pallet.as_text().empty();
}

struct BoxItem {
    std::string made;  // the text of a pallet not shown as is
    ReportRows::BoxRef box;

    std::string_view pallet() const {
        const CellValue& own = box.entry->Pallet;
        return shown_as_is(own) ? std::string_view(own.as_text()) : std::string_view(made);
    }
};

// The entries of articles that have YELLOW entries, sorted by (article, box, pallet text), one
// per distinct pallet value of each (article, box).
std::vector<ReportRows::BoxRef> build_box_index(const std::vector<part_entry>& entries,
                                                const std::vector<std::uint32_t>& articles,
                                                const Build& progress) {
    const std::vector<char> split = articles_with(
        entries, articles, [](const part_entry& e) { return e.ColorCode == ColorValue::YELLOW; },
        progress, 3);
    std::vector<BoxItem> items = collect<BoxItem>(
        entries, progress, 4, [&](std::size_t i) { return split[articles[i]] != 0; },
        [&](std::size_t i) {
            const CellValue& pallet = entries[i].Pallet;
            return BoxItem{shown_as_is(pallet) ? std::string() : pallet_text(pallet),
                           {&entries[i], articles[i], 0}};
        });
    parallel_sort(items, [](const BoxItem& a, const BoxItem& b) {
        if (a.box.article != b.box.article) {
            return a.box.article < b.box.article;
        }
        if (a.box.entry->RMABox != b.box.entry->RMABox) {
            return a.box.entry->RMABox < b.box.entry->RMABox;
        }
        if (const int c = a.pallet().compare(b.pallet()); c != 0) {
            return c < 0;
        }
        return compare_pallets(a.box.entry->Pallet, b.box.entry->Pallet) < 0;
    });
    progress.check();
    std::vector<ReportRows::BoxRef> index;
    index.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ReportRows::BoxRef& box = items[i].box;
        const bool repeat = i != 0 && box.article == items[i - 1].box.article &&
                            box.entry->RMABox == items[i - 1].box.entry->RMABox &&
                            compare_pallets(box.entry->Pallet, items[i - 1].box.entry->Pallet) == 0;
        if (!repeat) {
            const std::string_view text = box.entry->RMABox;
            index.push_back(
                {box.entry, box.article, is_canonical_box(text) ? box_total_of(text) : 0});
        }
    }
    return index;
}

// What the report order compares, copied out of an entry so that sorting moves small records
// and reads the entries only to compare text pallets that share their first bytes: the
// pallet's kind and value, the rank of the article text and the box's sort number; the entry's
// position keeps the order stable.
struct RowKey {
    // A number, a date-time serial or 0/1 for FALSE/TRUE as the bits of a double in first; a
    // text pallet's first 16 bytes, big-endian and zero-padded, in first and second.
    std::uint64_t first;
    std::uint64_t second;
    std::int64_t sort_number;
    std::uint32_t article;
    std::uint32_t position;
    std::uint32_t length;  // a text pallet's bytes, kPrefixBytes + 1 for any more
    std::uint8_t kind;
};

// The bytes of a text pallet that its key holds.
constexpr std::uint32_t kPrefixBytes = 16;

// The rank pallet_kind_rank gives a text pallet.
constexpr std::uint8_t kTextKind = 3;

// The report order of the keys of the entries.
struct ReportOrder {
    const std::vector<part_entry>* entries;

    bool operator()(const RowKey& a, const RowKey& b) const {
        if (a.kind != b.kind) {
            return a.kind < b.kind;
        }
        if (a.kind == kTextKind) {
            if (a.first != b.first) {
                return a.first < b.first;
            }
            if (a.second != b.second) {
                return a.second < b.second;
            }
            // Texts the keys hold whole, the same up to the shorter one's end.
            if (a.length <= kPrefixBytes && b.length <= kPrefixBytes) {
                if (a.length != b.length) {
                    return a.length < b.length;
                }
            } else {
                const std::string& text_a = (*entries)[a.position].Pallet.as_text();
                const std::string& text_b = (*entries)[b.position].Pallet.as_text();
                if (const int c = text_a.compare(text_b); c != 0) {
                    return c < 0;
                }
            }
        } else if (const double x = std::bit_cast<double>(a.first),
                   y = std::bit_cast<double>(b.first);
                   x != y) {
            return x < y;
        }
        if (a.article != b.article) {
            return a.article < b.article;
        }
        if (a.sort_number != b.sort_number) {
            return a.sort_number < b.sort_number;
        }
        return a.position < b.position;
    }
};

RowKey row_key(const part_entry& e, std::uint32_t position, std::uint32_t article) {
    RowKey key{0,        0, extract_rma_number(std::string_view(e.RMABox)),       article,
               position, 0, static_cast<std::uint8_t>(pallet_kind_rank(e.Pallet))};
    double value = 0;
    switch (key.kind) {
        case 0:
            value = e.Pallet.as_number();
            break;
        case 1:
            value = e.Pallet.as_datetime_serial();
            break;
        case 2:
            value = e.Pallet.as_boolean() ? 1.0 : 0.0;
            break;
        case kTextKind: {
            const std::string& text = e.Pallet.as_text();
            key.length =
                static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), kPrefixBytes + 1));
            for (std::size_t b = 0; b < kPrefixBytes; ++b) {
                const auto byte = b < text.size() ? text[b] : '\0';
                std::uint64_t& half = b < 8 ? key.first : key.second;
                half = half << 8 | static_cast<unsigned char>(byte);
            }
            return key;
        }
        default:
            break;
    }
    key.first = std::bit_cast<std::uint64_t>(value);
    return key;
}

}  // namespace

ReportRows::ReportRows(const std::vector<part_entry>& entries)
    : ReportRows(entries, kNoSkippedRows) {}

ReportRows::ReportRows(const std::vector<part_entry>& entries,
                       const std::vector<SkippedRow>& skipped_rows, Progress& progress)
    : skipped_(&skipped_rows) {
    const Build build(progress, entries.size());
    const std::vector<std::uint32_t> articles = article_ranks(entries, build);
    build_stock_listings(entries, articles, stock_listings_, build);
    boxes_ = build_box_index(entries, articles, build);
    {
        // Gone before the texts are made, which take memory of their own.
        std::vector<RowKey> keys = collect<RowKey>(
            entries, build, 5,
            [&](std::size_t i) { return entries[i].Status != StatusValue::NEEDED_FROM_STOCK; },
            [&](std::size_t i) {
                return row_key(entries[i], static_cast<std::uint32_t>(i), articles[i]);
            });
        parallel_sort(keys, ReportOrder{&entries}, progress);
        rows_.reserve(keys.size());
        for (const RowKey& key : keys) {
            rows_.push_back({&entries[key.position], key.sort_number, key.article, 0});
        }
    }
    make_other_parts(build);
    build.done();
}

void ReportRows::make_other_parts(const Build& build) {
    // The rows of one pallet and article that hold a YELLOW row, as [begin, end) of rows_.
    std::vector<std::pair<std::size_t, std::size_t>> groups;
    std::size_t begin = 0;
    bool yellow = false;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        build.at(6, i, rows_.size());
        if (i > begin && (rows_[i].article != rows_[i - 1].article ||
                          compare_pallets(entry(i).Pallet, entry(i - 1).Pallet) != 0)) {
            if (yellow) {
                groups.emplace_back(begin, i);
            }
            begin = i;
            yellow = false;
        }
        yellow = yellow || entry(i).ColorCode == ColorValue::YELLOW;
    }
    if (yellow) {
        groups.emplace_back(begin, rows_.size());
    }
    other_parts_.assign(groups.size() + 1, std::string());
    run_side_by_side(
        groups.size(), 64, writer_threads(),
        [&](std::size_t g) {
            other_parts_[g + 1] = other_parts_of_group(groups[g].first, groups[g].second);
        },
        [&](std::size_t done) { build.report(7, done, groups.size()); },
        [&] { return build.stop_requested(); });
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (std::size_t i = groups[g].first; i < groups[g].second; ++i) {
            if (entry(i).ColorCode == ColorValue::YELLOW) {
                rows_[i].other_parts = static_cast<std::uint32_t>(g + 1);
            }
        }
    }
}

const std::string& ReportRows::get_from_stock(std::size_t i) const {
    const part_entry& e = entry(i);
    if (e.Status != StatusValue::COMPLETABLE_WITH_STOCK) {
        return kNoText;
    }
    const auto it = stock_listings_.find(e.Artikelnr);
    return it == stock_listings_.end() ? kNoText : it->second;
}

std::string_view ReportRows::problem_info(std::size_t i) const {
    const part_entry& e = entry(i);
    if (e.ColorCode != ColorValue::RED || !e.Notes ||
        e.Notes->find("Missing:") == std::string::npos) {
        return {};
    }
    return *e.Notes;
}

std::string ReportRows::other_parts_of_group(std::size_t begin, std::size_t end) const {
    const CellValue& own_pallet = entry(begin).Pallet;

    // Each YELLOW entry looks for every box of its set but its own; entries of one total
    // together look for all of them unless they all hold the same box.
    struct SetSearch {
        int total;
        std::string_view own_box;
        bool several_own_boxes;
    };
    std::vector<SetSearch> searches;
    for (std::size_t i = begin; i < end; ++i) {
        const part_entry& e = entry(i);
        const int total = e.ColorCode == ColorValue::YELLOW ? box_total_of(e.RMABox) : 0;
        if (total <= 1) {
            continue;
        }
        const auto it = std::find_if(searches.begin(), searches.end(),
                                     [&](const SetSearch& s) { return s.total == total; });
        if (it == searches.end()) {
            searches.push_back({total, e.RMABox, false});
        } else if (it->own_box != e.RMABox) {
            it->several_own_boxes = true;
        }
    }
    const auto wanted = [&](std::string_view box, int total) {
        if (total == 0) {
            return false;
        }
        for (const SetSearch& s : searches) {
            if (s.total == total) {
                return s.several_own_boxes || box != s.own_box;
            }
        }
        return false;
    };

    // The index holds the article's boxes in text order and each box's pallets in text order,
    // so one walk writes the listing in its final order and can stop once the text is longer
    // than a cell shows.
    const auto [first, last] = article_range(rows_[begin].article);
    std::string listing;
    std::string_view box;
    bool box_wanted = false;
    bool box_listed = false;
    std::string_view previous;
    std::string previous_made;
    for (std::size_t k = first; k < last && listing.size() <= kCellTextBudgetBytes; ++k) {
        const part_entry& e = *boxes_[k].entry;
        const int total = boxes_[k].total;
        if (e.RMABox != box) {
            box = e.RMABox;
            box_wanted = wanted(box, total);
            box_listed = false;
        }
        if (!box_wanted || compare_pallets(e.Pallet, own_pallet) == 0) {
            continue;
        }
        // A text pallet shows as its text; only other kinds need their text made.
        const bool as_is = shown_as_is(e.Pallet);
        std::string made = as_is ? std::string() : pallet_text(e.Pallet);
        const std::string_view text = as_is ? std::string_view(e.Pallet.as_text()) : made;
        if (box_listed && text == previous) {
            continue;
        }
        if (box_listed) {
            listing.append(", ");
        } else {
            if (!listing.empty()) {
                listing.append("; ");
            }
            listing.append(box).append(": ");
        }
        listing += text;
        if (as_is) {
            previous = text;
        } else {
            previous_made.swap(made);
            previous = previous_made;
        }
        box_listed = true;
    }
    return listing;
}

std::pair<std::size_t, std::size_t> ReportRows::article_range(std::uint32_t article) const {
    const auto range =
        std::equal_range(boxes_.begin(), boxes_.end(), BoxRef{nullptr, article, 0},
                         [](const BoxRef& a, const BoxRef& b) { return a.article < b.article; });
    return {static_cast<std::size_t>(range.first - boxes_.begin()),
            static_cast<std::size_t>(range.second - boxes_.begin())};
}

}  // namespace yov
