#pragma once

// Side-by-side measurement for the benchmarks. On a shared virtual machine the disk and the
// cores swing by factors of two within a run, so one "ours, then the reference" per round
// measures the machine. Here each pair runs both, in turns ours first and the reference
// first, gives one ratio, and a figure is the median of the pairs' ratios with its range.

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

// The seconds of one run of ours and one of the reference, taken back to back.
struct Pair
{
    double ours = 0;
    double reference = 0;
};

// Whether pair `index` (from 0) runs ours first; the other pairs run the reference first.
inline bool oursFirst(int index) { return index % 2 == 0; }

// Runs `pairs` pairs; `ours` and `reference` each run the work once and return its seconds,
// or a negative value to stop the measurement (the pairs so far are returned). One run of
// each comes first and is not counted: the first run pays for filling caches (libraries,
// buffers, the page cache) that every later run finds full. `report` is called with the
// index and the times of each counted pair as soon as it is measured.
template <typename Ours, typename Reference, typename Report>
std::vector<Pair> measurePairs(int pairs, Ours ours, Reference reference, Report report)
{
    std::vector<Pair> measured;
    if (ours() < 0 || reference() < 0)
        return measured;
    for (int i = 0; i < pairs; ++i) {
        Pair pair;
        if (oursFirst(i)) {
            pair.ours = ours();
            pair.reference = pair.ours < 0 ? -1 : reference();
        } else {
            pair.reference = reference();
            pair.ours = pair.reference < 0 ? -1 : ours();
        }
        if (pair.ours < 0 || pair.reference < 0)
            break;
        measured.push_back(pair);
        report(i, pair);
    }
    return measured;
}

struct Spread
{
    double min = 0;
    double median = 0;
    double max = 0;
};

inline Spread spreadOf(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    const double median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return {values.front(), median, values.back()};
}

// The spread of one value of every pair, e.g. [](const Pair &p) { return p.reference / p.ours; }.
template <typename Value>
Spread spreadOf(const std::vector<Pair> &pairs, Value value)
{
    std::vector<double> values;
    for (const Pair &pair : pairs)
        values.push_back(value(pair));
    return spreadOf(values);
}

// Prints "median 1.02 (0.97 to 1.08)" with the decimals given.
inline void printSpread(const Spread &spread, int decimals)
{
    std::printf("median %.*f (%.*f to %.*f)", decimals, spread.median, decimals, spread.min, decimals, spread.max);
}

} // namespace bench
