#include "index_lists.hpp"

#include <algorithm>
#include <cmath>

namespace mttk::testing {

double squaredNorm(double a, double b) { return a * a + b * b; }

double norm(double a, double b) { return std::sqrt(a * a + b * b); }

Index countPresent(Index n, const double* values) {
    Index count = 0;
    for (Index k = 0; k < n; ++k)
        if (values[k] != 0.0) ++count;
    return count;
}

void positionsNotEqual(Index n, const Index* values, Index key, Index* out, Index& count) {
    // In place (out == values) the write position never passes the read one.
    count = 0;
    for (Index k = 0; k < n; ++k)
        if (values[k] != key) out[count++] = k;
}

void presentPositions(Index n, const double* values, Index* out, Index& count) {
    count = 0;
    for (Index k = 0; k < n; ++k)
        if (values[k] != 0.0) out[count++] = k;
}

void presentWithoutPartner(Index n, const double* x, const Index* partner, Index* out,
                           Index& count) {
    count = 0;
    for (Index k = 0; k < n; ++k)
        if (partner[k] == kInvalidIndex && x[k] != 0.0) out[count++] = k;
}

double sumInOrder(const Index* values, Index n) {
    double total = 0.0;
    for (Index k = 0; k < n; ++k) total += values[k];
    return total;
}

double sumInOrder(const double* values, Index n) {
    double total = 0.0;
    for (Index k = 0; k < n; ++k) total += values[k];
    return total;
}

void elementsNotIn(const Index* a, Index na, const Index* b, Index nb, Index* out, Index& count) {
    count = 0;
    for (Index k = 0; k < na; ++k) {
        Index l = 0;
        while (l < nb && b[l] != a[k]) ++l;
        if (l == nb) out[count++] = a[k];
    }
}

void elementsAlsoIn(const Index* a, Index na, const Index* b, Index nb, Index* out, Index& count) {
    count = 0;
    for (Index k = 0; k < na; ++k)
        for (Index l = 0; l < nb; ++l)
            if (b[l] == a[k]) {
                out[count++] = a[k];
                break;
            }
}

void presentPositionsNotListed(Index n, const double* x, const Index* list, Index len, Index* out,
                               Index& count, unsigned char* flags) {
    std::fill(flags, flags + n, static_cast<unsigned char>(0));
    for (Index k = 0; k < len; ++k)
        if (list[k] != kInvalidIndex) flags[list[k]] = 1;
    count = 0;
    for (Index k = 0; k < n; ++k)
        if (x[k] != 0.0 && flags[k] == 0) out[count++] = k;
}

}  // namespace mttk::testing
