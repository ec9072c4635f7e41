#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <random>

namespace quorvel {

// The developer tools' generator: one per run, seeded by the caller so a run can be replayed in
// a test. Draws follow the usual conventions: below(n) in [0, n), real() in [0, 1).
class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed)
        : engine_(seed)
    {}

    int below(int n);
    double real();
    bool coin() { return below(2) == 0; }
    // Box-Muller, cosine branch; u1 is floored at 1e-10 so the logarithm stays finite.
    double gauss(double mean, double deviation);
    // A version 4 UUID made from this generator's draws, in the usual 8-4-4-4-12 form.
    QString uuid();
    template<typename T>
    const T &pick(const QList<T> &from)
    {
        return from.at(below(int(from.size())));
    }

private:
    std::mt19937_64 engine_;
};

// round() of the report builders: to the nearest whole number, halves away from zero.
long long roundHalfAway(double value);

} // namespace quorvel
