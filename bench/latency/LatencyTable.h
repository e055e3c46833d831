#pragma once
// The figures of the latency benchmark, one row per path: the program's
// times and the bare Qt step's times of the same runs, printed at the end as
// the table of docs/latency.md.
#include <QString>
#include <cstdio>
#include <deque>
#include <vector>

namespace latency {

double median(std::vector<double> values);

struct Series {
    QString path;
    double goalMs = 0;
    QString bareStep;
    std::vector<double> program;
    std::vector<double> bare;
    // The first run of all in the process (a first opening), or -1.
    double cold = -1;

    double programMedian() const { return median(program); }
    double bareMedian() const { return median(bare); }
    double ratio() const;
};

class LatencyTable {
public:
    // The row of `path`, made at its first use.
    Series& row(const QString& path, double goalMs, const QString& bareStep);
    void print(FILE* out) const;

private:
    std::deque<Series> m_rows;
};

LatencyTable& table();

} // namespace latency
