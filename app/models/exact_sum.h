#pragma once
// A sum of doubles that does not depend on the order of its terms, so a total kept up to
// date by adding and removing terms equals the total of one pass over the same terms.
// Terms are held as fixed-point numbers with 64 fraction bits: anything finer than 2^-64
// is dropped, the same way for every term, and totals stay exact up to about 10^18.
#include <cmath>

namespace vf {

class ExactSum {
public:
    void add(double value) { total_ += fixed(value); }
    void remove(double value) { total_ -= fixed(value); }
    double value() const {
        return static_cast<double>(std::ldexp(static_cast<long double>(total_), -64));
    }
    bool operator==(const ExactSum&) const = default;

private:
    __extension__ using Fixed = __int128;
    // Terms that are not finite or too large to hold count as nothing rather than
    // poisoning every later total.
    static Fixed fixed(double value) {
        if (!std::isfinite(value) || std::fabs(value) >= 0x1p60) return 0;
        return static_cast<Fixed>(std::ldexp(static_cast<long double>(value), 64));
    }

    Fixed total_ = 0;
};

}  // namespace vf
