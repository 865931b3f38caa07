#include "work_list_plan.h"

#include <algorithm>
#include <functional>

namespace yov {

namespace {

// Whether pallet a yields the next set to pallet b: a smaller gain, or an equal one on the
// empty pallet or on a pallet the walk met later.
template <typename Gain>
bool yields_to(std::span<const PlanPallet> walk, const Gain& a, const Gain& b) {
    if (a.boxes != b.boxes)
        return a.boxes < b.boxes;
    if (walk[a.pallet].empty != walk[b.pallet].empty)
        return walk[a.pallet].empty;
    return a.pallet > b.pallet;
}

// The place in the walk of the pallet with the largest count, ties as for the next set.
std::uint32_t most_on(std::span<const PlanPallet> walk, const std::vector<std::uint32_t>& count) {
    struct Count {
        std::uint32_t boxes;
        std::uint32_t pallet;
    };
    Count best{count[0], 0};
    for (std::uint32_t p = 1; p < walk.size(); ++p) {
        const Count here{count[p], p};
        if (yields_to(walk, best, here))
            best = here;
    }
    return best.pallet;
}

}  // namespace

void WorkListPlanner::gather_split_sets(std::span<const PlanPallet> walk, const SplitSets& sets,
                                        std::vector<WorkLists::Line>& moves) {
    if (sets.sets == 0 || sets.boxes == 0)
        return;
    if (sets.sets == 1) {
        gather_one_set(walk, sets, moves);
        return;
    }
    choose_targets(walk, sets);
    assign_rows(walk, sets, moves);
}

// Most articles split over pallets have one such set, and a pallet's gain for it is simply the
// number of its rows; this spares them the heap and the sorts.
void WorkListPlanner::gather_one_set(std::span<const PlanPallet> walk, const SplitSets& sets,
                                     std::vector<WorkLists::Line>& moves) {
    gain_.assign(walk.size(), 0);
    for (const std::uint32_t p : sets.pallet_of_row)
        ++gain_[p];
    const std::uint32_t best = most_on(walk, gain_);
    for (std::size_t b = 0; b < sets.boxes; ++b) {
        if (sets.pallet_of_row[b] != best)
            moves.push_back({static_cast<std::uint32_t>(sets.first_entry + b), walk[best].shown});
    }
}

// Each set goes to the pallet that keeps the most of its rows. A pallet's gain for its next set
// counts the boxes it holds more rows of than it has sets, so it never grows as the pallet takes
// sets: popping the best pallet and pushing it back with its next gain keeps the heap exact.
void WorkListPlanner::choose_targets(std::span<const PlanPallet> walk, const SplitSets& sets) {
    const std::size_t rows = sets.boxes * sets.sets;
    bucket_sort(by_pallet_, rows, walk.size(),
                [&](std::size_t r) { return static_cast<std::size_t>(sets.pallet_of_row[r]); });
    counts_.clear();
    count_start_.resize(walk.size());
    gain_.assign(walk.size(), 0);
    taken_.assign(walk.size(), 0);
    heap_.clear();
    for (std::size_t p = 0; p < walk.size(); ++p) {
        count_start_[p] = counts_.size();
        std::size_t run_box = kNoBucket;
        for (std::size_t i = by_pallet_.start[p]; i < by_pallet_.start[p + 1]; ++i) {
            const std::size_t box = by_pallet_.items[i] / sets.sets;
            if (box != run_box) {
                run_box = box;
                counts_.push_back(0);
            }
            ++counts_.back();
        }
        const auto first = counts_.begin() + static_cast<std::ptrdiff_t>(count_start_[p]);
        std::sort(first, counts_.end(), std::greater<>());
        gain_[p] = static_cast<std::uint32_t>(counts_.end() - first);
        if (gain_[p] > 0)
            heap_.push_back({gain_[p], static_cast<std::uint32_t>(p)});
    }
    const auto lower = [&](const Gain& a, const Gain& b) { return yields_to(walk, a, b); };
    std::make_heap(heap_.begin(), heap_.end(), lower);
    // Until every set has a target some row does not stay yet, so some pallet still gains.
    target_.resize(sets.sets);
    for (std::size_t set = 0; set < sets.sets; ++set) {
        std::pop_heap(heap_.begin(), heap_.end(), lower);
        const std::uint32_t p = heap_.back().pallet;
        heap_.pop_back();
        target_[set] = p;
        const std::uint32_t taken = ++taken_[p];
        std::uint32_t& gain = gain_[p];
        while (gain > 0 && counts_[count_start_[p] + gain - 1] <= taken)
            --gain;
        if (gain > 0) {
            heap_.push_back({gain, p});
            std::push_heap(heap_.begin(), heap_.end(), lower);
        }
    }
}

// Per box, the first rows of a target stay in its sets in the order it took them; the others
// fill the sets still lacking the box, in the order the sets took their targets.
void WorkListPlanner::assign_rows(std::span<const PlanPallet> walk, const SplitSets& sets,
                                  std::vector<WorkLists::Line>& moves) {
    const std::size_t m = sets.sets;
    bucket_sort(sets_of_pallet_, m, walk.size(),
                [&](std::size_t set) { return static_cast<std::size_t>(target_[set]); });
    // Every box has m rows, so box b's place in by_box_ is known before the rows are counted.
    by_box_.resize(sets.boxes * m);
    next_of_box_.resize(sets.boxes);
    for (std::size_t b = 0; b < sets.boxes; ++b)
        next_of_box_[b] = b * m;
    for (const std::size_t r : by_pallet_.items)
        by_box_[next_of_box_[r / m]++] = static_cast<std::uint32_t>(r);

    for (std::size_t b = 0; b < sets.boxes; ++b) {
        const std::size_t begin = b * m;
        const std::size_t end = begin + m;
        const auto pallet_at = [&](std::size_t i) { return sets.pallet_of_row[by_box_[i]]; };
        // The rows of one pallet stand together; calls visit(pallet, first, end, staying) for
        // each such run.
        const auto each_run = [&](auto visit) {
            for (std::size_t i = begin; i < end;) {
                const std::uint32_t p = pallet_at(i);
                std::size_t run_end = i + 1;
                while (run_end < end && pallet_at(run_end) == p)
                    ++run_end;
                visit(p, i, run_end, std::min<std::size_t>(run_end - i, taken_[p]));
                i = run_end;
            }
        };
        filled_.assign(m, false);
        each_run([&](std::uint32_t p, std::size_t, std::size_t, std::size_t staying) {
            for (std::size_t k = 0; k < staying; ++k)
                filled_[sets_of_pallet_.at(p, k)] = true;
        });
        std::size_t set = 0;
        each_run([&](std::uint32_t, std::size_t i, std::size_t run_end, std::size_t staying) {
            for (std::size_t k = i + staying; k < run_end; ++k) {
                while (filled_[set])
                    ++set;
                const std::size_t s = by_box_[k] % m;
                moves.push_back({static_cast<std::uint32_t>(sets.first_entry + s * sets.boxes + b),
                                 walk[target_[set]].shown});
                ++set;
            }
        });
    }
}

void WorkListPlanner::gather_with_stock(std::span<const PlanPallet> walk, const StockSets& sets,
                                        std::vector<WorkLists::Line>& moves,
                                        std::vector<WorkLists::Line>& from_stock) {
    const std::size_t rows = sets.pallet_of_row.size();
    const std::size_t boxes = sets.box_start.size() - 1;
    std::uint32_t target = WorkLists::kNoTarget;
    if (rows > 0) {
        last_box_.assign(walk.size(), kNoBucket);
        distinct_.assign(walk.size(), 0);
        for (std::size_t k = 0; k < boxes; ++k) {
            for (std::size_t i = sets.box_start[k]; i < sets.box_start[k + 1]; ++i) {
                const std::uint32_t p = sets.pallet_of_row[i];
                if (last_box_[p] != k) {
                    last_box_[p] = k;
                    ++distinct_[p];
                }
            }
        }
        const std::uint32_t best = most_on(walk, distinct_);
        target = walk[best].shown;
        for (std::size_t k = 0; k < boxes; ++k) {
            const auto first =
                sets.pallet_of_row.begin() + static_cast<std::ptrdiff_t>(sets.box_start[k]);
            const auto last =
                sets.pallet_of_row.begin() + static_cast<std::ptrdiff_t>(sets.box_start[k + 1]);
            if (first != last && std::find(first, last, best) == last) {
                moves.push_back(
                    {static_cast<std::uint32_t>(sets.first_entry + sets.box_start[k]), target});
            }
        }
    }
    for (std::size_t j = 0; j < sets.missing; ++j)
        from_stock.push_back({static_cast<std::uint32_t>(sets.first_entry + rows + j), target});
}

}  // namespace yov
