#include "report_rows.h"

#include <algorithm>
#include <atomic>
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

constexpr std::uint32_t kNone = PartEntries::kNone;
// The FindOtherParts group of a YELLOW row before the groups are numbered.
constexpr std::uint32_t kYellowMark = 0xffffffffu;
// Ids of the ReportRows made in this process, from 1; 0 is no rows.
std::atomic<std::uint64_t> next_rows_id{1};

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

// make(i) for each item i of count that keeps(i) holds for, in order, made in blocks side by
// side as pass `pass` of the build: first counted, then written in place, so that no second
// copy of the items is ever held.
template <typename T, typename Keeps, typename Make>
std::vector<T> collect(std::size_t count, const Build& build, std::uint64_t pass,
                       const Keeps& keeps, const Make& make) {
    constexpr std::size_t kBlock = 8192;
    const std::size_t blocks = (count + kBlock - 1) / kBlock;
    // Item offsets of the blocks, then of the end.
    std::vector<std::size_t> offsets(blocks + 1, 0);
    const auto in_blocks = [&](std::uint64_t step, const auto& work) {
        run_side_by_side(
            blocks, 1, writer_threads(),
            [&](std::size_t k) { work(k, k * kBlock, std::min(count, (k + 1) * kBlock)); },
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

// Whether a pallet shows as its own text: a text pallet that is not empty.
bool shown_as_is(const CellValue& pallet) {
    return pallet.is_text() && !pallet.as_text().empty();
}

// Dense ranks of ids 0 .. count in the order `less` gives, equal ids (neither before the
// other) sharing a rank.
template <typename Less>
std::vector<std::uint32_t> ranks(std::size_t count, const Less& less) {
    std::vector<std::uint32_t> order(count);
    for (std::uint32_t id = 0; id < count; ++id) {
        order[id] = id;
    }
    parallel_sort(order, less);
    std::vector<std::uint32_t> rank(count);
    std::uint32_t at = 0;
    for (std::size_t k = 0; k < count; ++k) {
        if (k > 0 && less(order[k - 1], order[k])) {
            ++at;
        }
        rank[order[k]] = at;
    }
    return rank;
}

// Marks the articles (by id) that have an entry for which holds.
template <typename Holds>
std::vector<char> articles_with(const PartEntries& entries, Holds holds, const Build& progress,
                                std::uint64_t pass) {
    std::vector<char> marked(entries.article_count(), 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        progress.at(pass, i);
        if (holds(entries.ids(i))) {
            marked[entries.ids(i).article] = 1;
        }
    }
    return marked;
}

void build_stock_listings(const PartEntries& entries,
                          std::unordered_map<std::uint32_t, std::string>& listings,
                          const Build& progress) {
    const std::vector<char> completable = articles_with(
        entries,
        [](const PartEntries::Ids& e) { return e.status == StatusValue::COMPLETABLE_WITH_STOCK; },
        progress, 1);
    std::unordered_map<std::uint32_t, std::vector<std::pair<std::string, std::string>>> items;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        progress.at(2, i);
        const PartEntries::Ids& ids = entries.ids(i);
        if (ids.status == StatusValue::NEEDED_FROM_STOCK && completable[ids.article] != 0) {
            const part_entry e = entries[i];
            items[ids.article].emplace_back(e.RMABox, e.Location.value_or("N/A"));
        }
    }
    for (auto& [article, pairs] : items) {
        listings.emplace(article, box_listing(std::move(pairs)));
    }
}

// A box of an article with YELLOW entries with the ranks its sort needs: of its box text and
// of the text its pallet shows (pallets of one text in report order).
struct BoxItem {
    ReportRows::BoxRef box;
    std::uint32_t box_rank;
    std::uint32_t shown_rank;
};

// What the report order compares: the pallet's rank and the article id, the box's sort number
// and the entry's position, which keeps the order stable; and whether the entry is YELLOW, so
// that the rows that need a FindOtherParts text are found without going back to the entries.
struct RowKey {
    std::uint64_t pallet_and_article;
    std::int64_t sort_number;
    std::uint32_t position;
    bool yellow;

    friend bool operator<(const RowKey& a, const RowKey& b) {
        if (a.pallet_and_article != b.pallet_and_article) {
            return a.pallet_and_article < b.pallet_and_article;
        }
        if (a.sort_number != b.sort_number) {
            return a.sort_number < b.sort_number;
        }
        return a.position < b.position;
    }
};

}  // namespace

ReportRows::ReportRows(const PartEntries& entries) : ReportRows(entries, kNoSkippedRows) {}

ReportRows::ReportRows(const PartEntries& entries, const std::vector<SkippedRow>& skipped_rows,
                       Progress& progress)
    : entries_(&entries), skipped_(&skipped_rows), id_(next_rows_id++) {
    const Build build(progress, entries.size());
    build.report(0, 0, 1);
    // Equal pallets share a rank, so that sorting and grouping compare numbers only. Article
    // ids ascend in text order already.
    pallet_rank_ = ranks(entries.pallet_count(), [&](std::uint32_t a, std::uint32_t b) {
        return compare_pallets(entries.pallet(a), entries.pallet(b)) < 0;
    });
    build.check();
    std::vector<std::int64_t> sort_numbers(entries.box_count());
    box_total_.resize(entries.box_count());
    for (std::uint32_t b = 0; b < entries.box_count(); ++b) {
        build.at(0, b, entries.box_count());
        sort_numbers[b] = extract_rma_number(entries.box(b));
        box_total_[b] = box_total_of(entries.box(b));
    }
    build_stock_listings(entries, stock_listings_, build);
    build_box_index(build);
    {
        // Gone before the texts are made, which take memory of their own.
        std::vector<RowKey> keys = collect<RowKey>(
            entries.size(), build, 5,
            [&](std::size_t i) { return entries.ids(i).status != StatusValue::NEEDED_FROM_STOCK; },
            [&](std::size_t i) {
                const PartEntries::Ids& e = entries.ids(i);
                return RowKey{std::uint64_t{pallet_rank_[e.pallet]} << 32 | e.article,
                              sort_numbers[e.box], static_cast<std::uint32_t>(i),
                              color_of(e.status) == ColorValue::YELLOW};
            });
        parallel_sort(keys, std::less<>(), progress);
        rows_.reserve(keys.size());
        std::size_t begin = 0;
        bool yellow = false;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            build.at(6, i, keys.size());
            if (i > begin && keys[i].pallet_and_article != keys[i - 1].pallet_and_article) {
                if (yellow) {
                    groups_.emplace_back(static_cast<std::uint32_t>(begin),
                                         static_cast<std::uint32_t>(i));
                }
                begin = i;
                yellow = false;
            }
            yellow = yellow || keys[i].yellow;
            rows_.push_back({entries.ids(keys[i].position), keys[i].position,
                             keys[i].yellow ? kYellowMark : 0});
        }
        if (yellow) {
            groups_.emplace_back(static_cast<std::uint32_t>(begin),
                                 static_cast<std::uint32_t>(keys.size()));
        }
    }
    number_groups(build);
    build.done();
}

void ReportRows::build_box_index(const Build& build) {
    const PartEntries& entries = *entries_;
    const std::vector<char> split = articles_with(
        entries, [](const PartEntries::Ids& e) { return color_of(e.status) == ColorValue::YELLOW; },
        build, 3);
    if (std::find(split.begin(), split.end(), 1) == split.end()) {
        return;
    }
    pallet_texts_.resize(entries.pallet_count());
    for (std::uint32_t p = 0; p < entries.pallet_count(); ++p) {
        if (!shown_as_is(entries.pallet(p))) {
            pallet_texts_[p] = pallet_text(entries.pallet(p));
        }
    }
    const std::vector<std::uint32_t> shown_rank =
        ranks(entries.pallet_count(), [&](std::uint32_t a, std::uint32_t b) {
            if (const int c = pallet_shown(a).compare(pallet_shown(b)); c != 0) {
                return c < 0;
            }
            return pallet_rank_[a] < pallet_rank_[b];
        });
    const std::vector<std::uint32_t> box_rank =
        ranks(entries.box_count(),
              [&](std::uint32_t a, std::uint32_t b) { return entries.box(a) < entries.box(b); });
    build.check();
    std::vector<BoxItem> items = collect<BoxItem>(
        entries.size(), build, 4, [&](std::size_t i) { return split[entries.ids(i).article] != 0; },
        [&](std::size_t i) {
            const PartEntries::Ids& e = entries.ids(i);
            return BoxItem{{e.article, e.box, e.pallet, 0}, box_rank[e.box], shown_rank[e.pallet]};
        });
    parallel_sort(items, [](const BoxItem& a, const BoxItem& b) {
        if (a.box.article != b.box.article) {
            return a.box.article < b.box.article;
        }
        if (a.box_rank != b.box_rank) {
            return a.box_rank < b.box_rank;
        }
        return a.shown_rank < b.shown_rank;
    });
    build.check();
    boxes_.reserve(items.size());
    box_start_.assign(entries.article_count() + 1, 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const BoxRef& box = items[i].box;
        const BoxRef* previous = i == 0 ? nullptr : &items[i - 1].box;
        const bool repeat = previous != nullptr && box.article == previous->article &&
                            box.box == previous->box &&
                            pallet_rank_[box.pallet] == pallet_rank_[previous->pallet];
        if (!repeat) {
            const std::string_view text = entries.box(box.box);
            boxes_.push_back({box.article, box.box, box.pallet,
                              is_canonical_box(text) ? box_total_[box.box] : 0});
            ++box_start_[box.article + 1];
        }
    }
    for (std::size_t a = 0; a < entries.article_count(); ++a) {
        box_start_[a + 1] += box_start_[a];
    }
}

std::string_view ReportRows::pallet_shown(std::uint32_t pallet) const {
    const CellValue& value = entries_->pallet(pallet);
    return shown_as_is(value) ? std::string_view(value.as_text())
                              : std::string_view(pallet_texts_[pallet]);
}

void ReportRows::number_groups(const Build& build) {
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        build.at(7, g, groups_.size());
        for (std::size_t i = groups_[g].first; i < groups_[g].second; ++i) {
            if (rows_[i].other_parts == kYellowMark) {
                rows_[i].other_parts = static_cast<std::uint32_t>(g + 1);
            }
        }
    }
}

// The text of the group asked for last on this thread: the passes over the rows go through
// them in order on each thread, so a group's text is made about once per pass, and only the
// texts in use are held.
const std::string& ReportRows::find_other_parts(std::size_t i) const {
    const std::uint32_t group = rows_[i].other_parts;
    if (group == 0) {
        return kNoText;
    }
    struct Held {
        std::uint64_t rows_id = 0;
        std::uint32_t group = 0;
        std::string text;
    };
    thread_local Held held;
    if (held.rows_id != id_ || held.group != group) {
        const auto [begin, end] = groups_[group - 1];
        held.text = other_parts_of_group(begin, end);
        held.rows_id = id_;
        held.group = group;
    }
    return held.text;
}

const std::string& ReportRows::get_from_stock(std::size_t i) const {
    const PartEntries::Ids& e = rows_[i].ids;
    if (e.status != StatusValue::COMPLETABLE_WITH_STOCK) {
        return kNoText;
    }
    const auto it = stock_listings_.find(e.article);
    return it == stock_listings_.end() ? kNoText : it->second;
}

std::string_view ReportRows::problem_info(std::size_t i) const {
    const part_entry e = entry(i);
    if (e.ColorCode != ColorValue::RED || !e.Notes ||
        e.Notes->find("Missing:") == std::string_view::npos) {
        return {};
    }
    return *e.Notes;
}

std::string ReportRows::other_parts_of_group(std::size_t begin, std::size_t end) const {
    const PartEntries& entries = *entries_;
    const std::uint32_t own_pallet = pallet_rank_[rows_[begin].ids.pallet];

    // Each YELLOW entry looks for every box of its set but its own; entries of one total
    // together look for all of them unless they all hold the same box.
    struct SetSearch {
        int total;
        std::uint32_t own_box;
        bool several_own_boxes;
    };
    std::vector<SetSearch> searches;
    for (std::size_t i = begin; i < end; ++i) {
        const PartEntries::Ids& e = rows_[i].ids;
        const int total = color_of(e.status) == ColorValue::YELLOW ? box_total_[e.box] : 0;
        if (total <= 1) {
            continue;
        }
        const auto it = std::find_if(searches.begin(), searches.end(),
                                     [&](const SetSearch& s) { return s.total == total; });
        if (it == searches.end()) {
            searches.push_back({total, e.box, false});
        } else if (it->own_box != e.box) {
            it->several_own_boxes = true;
        }
    }
    const auto wanted = [&](std::uint32_t box, int total) {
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
    const auto [first, last] = article_range(rows_[begin].ids.article);
    std::string listing;
    std::uint32_t box = kNone;
    bool box_wanted = false;
    bool box_listed = false;
    std::string_view previous;
    for (std::size_t k = first; k < last && listing.size() <= kCellTextBudgetBytes; ++k) {
        const BoxRef& ref = boxes_[k];
        if (ref.box != box) {
            box = ref.box;
            box_wanted = wanted(box, ref.total);
            box_listed = false;
        }
        if (!box_wanted || pallet_rank_[ref.pallet] == own_pallet) {
            continue;
        }
        const std::string_view text = pallet_shown(ref.pallet);
        if (box_listed && text == previous) {
            continue;
        }
        if (box_listed) {
            listing.append(", ");
        } else {
            if (!listing.empty()) {
                listing.append("; ");
            }
            listing.append(entries.box(box)).append(": ");
        }
        listing += text;
        previous = text;
        box_listed = true;
    }
    return listing;
}

std::pair<std::size_t, std::size_t> ReportRows::article_range(std::uint32_t article) const {
    return {box_start_[article], box_start_[article + 1]};
}

}  // namespace yov
