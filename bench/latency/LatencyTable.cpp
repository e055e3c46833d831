/*
 * Collects timing samples for each benchmark path and prints them as a Markdown table. row looks
 * up a Series by path or appends a new one; the deque keeps returned references valid when later
 * rows are appended, so a caller can hold two rows at once. print computes every column from a
 * row's two sample vectors.
 */
#include "LatencyTable.h"

#include <algorithm>

namespace latency {

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + long(mid), values.end());
    const double upper = values[mid];
    if (values.size() % 2)
        return upper;
    // For an even count such as {1,4,2,3}: nth_element puts 3 at index 2 with only smaller values
    // before it, the largest of those is 2, and the median is 2.5.
    return (upper + *std::max_element(values.begin(), values.begin() + long(mid))) / 2;
}

double Series::ratio() const
{
    const double b = bareMedian();
    // A bare median of 0, as when there are no bare samples, gives a ratio of 0 instead of
    // dividing by zero.
    return b > 0 ? programMedian() / b : 0;
}

Series& LatencyTable::row(const QString& path, double goalMs, const QString& bareStep)
{
    for (Series& s : m_rows) {
        if (s.path == path)
            return s;
    }
    // The first call fixes goalMs and bareStep; later calls with the same path ignore them.
    m_rows.push_back({ path, goalMs, bareStep, {}, {}, -1 });
    return m_rows.back();
}

void LatencyTable::print(FILE* out) const
{
    fprintf(out, "\n| Path | Goal ms | Program ms | Bare Qt step | Bare ms | Ratio | Runs |\n");
    fprintf(out, "|---|---:|---:|---|---:|---:|---:|\n");
    for (const Series& s : m_rows) {
        QString program = QString::number(s.programMedian(), 'f', 2);
        if (s.cold >= 0)
            program += QStringLiteral(" (first of all: %1)").arg(s.cold, 0, 'f', 1);
        fprintf(out, "| %s | %g | %s | %s | %.2f | %.2f | %zu |\n", qPrintable(s.path), s.goalMs,
            qPrintable(program), qPrintable(s.bareStep), s.bareMedian(), s.ratio(), s.program.size());
    }
}

LatencyTable& table()
{
    static LatencyTable t;
    return t;
}

} // namespace latency
