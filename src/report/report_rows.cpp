#include "report_rows.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "analysis/rma_box.h"
#include "box_listing.h"
#include "pallet_order.h"
#include "xlsx_writer/workbook_writer.h"

namespace yov {

namespace {

const std::string kNoText;
const std::vector<SkippedRow> kNoSkippedRows;

// The build's progress: one unit per entry, shared evenly by its passes over the entries, with
// a stop check every few thousand entries of each pass.
class BuildProgress {
  public:
    static constexpr std::uint64_t kPasses = 6;

    BuildProgress(Progress& progress, std::size_t entries) : progress_(progress), n_(entries) {}

    // At entry i of pass `pass`; throws Stopped when a stop is requested.
    void at(std::uint64_t pass, std::size_t i) const {
        if (i % kEntriesPerCheck == 0) {
            report_progress(progress_, (pass * n_ + i) / kPasses, n_);
        }
    }
    // After a step that checks nothing itself, such as a sort.
    void check() const { check_stop(progress_); }
    void done() const { report_progress(progress_, n_, n_); }

  private:
    static constexpr std::size_t kEntriesPerCheck = 8192;
    Progress& progress_;
    std::uint64_t n_;
};

bool same_group(const part_entry& a, const part_entry& b) {
    return compare_pallets(a.Pallet, b.Pallet) == 0 && a.Artikelnr == b.Artikelnr;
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

// Orders entries by article text, for finding the range of one article.
struct ByArticle {
    static std::string_view key(const part_entry* e) { return e->Artikelnr; }
    static std::string_view key(std::string_view article) { return article; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
        return key(a) < key(b);
    }
};

void build_stock_listings(const std::vector<part_entry>& entries,
                          std::unordered_map<std::string_view, std::string>& listings,
                          const BuildProgress& progress) {
    std::unordered_set<std::string_view> completable;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        progress.at(0, i);
        if (entries[i].Status == StatusValue::COMPLETABLE_WITH_STOCK) {
            completable.insert(entries[i].Artikelnr);
        }
    }
    std::unordered_map<std::string_view, std::vector<std::pair<std::string, std::string>>> items;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        progress.at(1, i);
        const part_entry& e = entries[i];
        if (e.Status == StatusValue::NEEDED_FROM_STOCK && completable.count(e.Artikelnr) != 0) {
            items[e.Artikelnr].emplace_back(e.RMABox, e.Location.value_or("N/A"));
        }
    }
    for (auto& [article, pairs] : items) {
        listings.emplace(article, box_listing(std::move(pairs)));
    }
}

// The entries of articles that have YELLOW entries, sorted by (article, box, pallet text), one
// per distinct pallet value of each (article, box).
std::vector<const part_entry*> build_box_index(const std::vector<part_entry>& entries,
                                               const BuildProgress& progress) {
    std::unordered_set<std::string_view> split_articles;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        progress.at(2, i);
        if (entries[i].ColorCode == ColorValue::YELLOW) {
            split_articles.insert(entries[i].Artikelnr);
        }
    }
    std::vector<std::pair<std::string, const part_entry*>> items;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        progress.at(3, i);
        if (split_articles.count(entries[i].Artikelnr) != 0) {
            items.emplace_back(pallet_text(entries[i].Pallet), &entries[i]);
        }
    }
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        if (a.second->Artikelnr != b.second->Artikelnr) {
            return a.second->Artikelnr < b.second->Artikelnr;
        }
        if (a.second->RMABox != b.second->RMABox) {
            return a.second->RMABox < b.second->RMABox;
        }
        if (a.first != b.first) {
            return a.first < b.first;
        }
        return compare_pallets(a.second->Pallet, b.second->Pallet) < 0;
    });
    progress.check();
    std::vector<const part_entry*> index;
    index.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const part_entry* e = items[i].second;
        const bool repeat = i != 0 && e->Artikelnr == items[i - 1].second->Artikelnr &&
                            e->RMABox == items[i - 1].second->RMABox &&
                            compare_pallets(e->Pallet, items[i - 1].second->Pallet) == 0;
        if (!repeat) {
            index.push_back(e);
        }
    }
    return index;
}

// What the report order compares, copied out of an entry so that sorting moves small records
// and reads the entries only to compare text pallets: the pallet's kind and value, the rank of
// the article text and the box's sort number; the entry's position keeps the order stable.
struct RowKey {
    double value;             // a number, a date-time serial, or 0/1 for FALSE/TRUE
    const std::string* text;  // a text pallet
    std::int64_t sort_number;
    std::uint32_t article;
    std::uint32_t position;
    std::uint8_t kind;

    friend bool operator<(const RowKey& a, const RowKey& b) {
        if (a.kind != b.kind) {
            return a.kind < b.kind;
        }
        if (a.text != nullptr) {
            if (const int c = a.text->compare(*b.text); c != 0) {
                return c < 0;
            }
        } else if (a.value != b.value) {
            return a.value < b.value;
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
    RowKey key{0.0,     nullptr,  extract_rma_number(std::string_view(e.RMABox)),
               article, position, static_cast<std::uint8_t>(pallet_kind_rank(e.Pallet))};
    switch (key.kind) {
        case 0:
            key.value = e.Pallet.as_number();
            break;
        case 1:
            key.value = e.Pallet.as_datetime_serial();
            break;
        case 2:
            key.value = e.Pallet.as_boolean() ? 1.0 : 0.0;
            break;
        case 3:
            key.text = &e.Pallet.as_text();
            break;
        default:
            break;
    }
    return key;
}

// The rank of each entry's article text among all of them (equal texts, equal ranks). Set
// matching gives the entries article by article in text order, so the runs of one article are
// few and usually sorted already.
std::vector<std::uint32_t> article_ranks(const std::vector<part_entry>& entries,
                                         const BuildProgress& progress) {
    std::vector<std::uint32_t> run_of(entries.size());
    std::vector<std::string_view> runs;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        progress.at(4, i);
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

}  // namespace

ReportRows::ReportRows(const std::vector<part_entry>& entries)
    : ReportRows(entries, kNoSkippedRows) {}

ReportRows::ReportRows(const std::vector<part_entry>& entries,
                       const std::vector<SkippedRow>& skipped_rows, Progress& progress)
    : skipped_(&skipped_rows) {
    const BuildProgress build(progress, entries.size());
    build_stock_listings(entries, stock_listings_, build);
    boxes_ = build_box_index(entries, build);
    const std::vector<std::uint32_t> articles = article_ranks(entries, build);
    std::vector<RowKey> keys;
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        build.at(5, i);
        if (entries[i].Status != StatusValue::NEEDED_FROM_STOCK) {
            keys.push_back(row_key(entries[i], static_cast<std::uint32_t>(i), articles[i]));
        }
    }
    std::sort(keys.begin(), keys.end());
    build.check();
    rows_.reserve(keys.size());
    for (const RowKey& key : keys) {
        rows_.push_back({&entries[key.position], key.sort_number});
    }
    build.done();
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

const std::string& ReportRows::find_other_parts(std::size_t i, OtherPartsCache& cache) const {
    if (entry(i).ColorCode != ColorValue::YELLOW) {
        return kNoText;
    }
    if (i < cache.begin || i >= cache.end) {
        std::size_t begin = i;
        while (begin > 0 && same_group(entry(begin - 1), entry(i))) {
            --begin;
        }
        std::size_t end = i + 1;
        while (end < rows_.size() && same_group(entry(end), entry(i))) {
            ++end;
        }
        cache.text = other_parts_of_group(begin, end);
        cache.begin = begin;
        cache.end = end;
    }
    return cache.text;
}

std::string ReportRows::other_parts_of_group(std::size_t begin, std::size_t end) const {
    const CellValue& own_pallet = entry(begin).Pallet;
    const std::string& article = entry(begin).Artikelnr;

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
    const auto wanted = [&](std::string_view box) {
        if (!is_canonical_box(box)) {
            return false;
        }
        const int total = box_total_of(box);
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
    const auto [first, last] = article_range(article);
    std::string listing;
    std::string_view box;
    bool box_wanted = false;
    bool box_listed = false;
    std::string previous;
    for (std::size_t k = first; k < last && listing.size() <= kCellTextBudgetBytes; ++k) {
        const part_entry& e = *boxes_[k];
        if (e.RMABox != box) {
            box = e.RMABox;
            box_wanted = wanted(box);
            box_listed = false;
        }
        if (!box_wanted || compare_pallets(e.Pallet, own_pallet) == 0) {
            continue;
        }
        std::string text = pallet_text(e.Pallet);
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
        previous = std::move(text);
        box_listed = true;
    }
    return listing;
}

std::pair<std::size_t, std::size_t> ReportRows::article_range(std::string_view article) const {
    const auto range = std::equal_range(boxes_.begin(), boxes_.end(), article, ByArticle{});
    return {static_cast<std::size_t>(range.first - boxes_.begin()),
            static_cast<std::size_t>(range.second - boxes_.begin())};
}

}  // namespace yov
