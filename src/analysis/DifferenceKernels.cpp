#include "DifferenceKernels.h"

// The engine is compiled with -ffp-contract=off, so no clone fuses a multiply
// and an add into an FMA: each clone rounds exactly as the plain loop does.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__linux__)
 #define ORVINTAL_WIDE_CLONES __attribute__ ((target_clones ("avx512f", "avx2", "default")))
#else
 #define ORVINTAL_WIDE_CLONES
#endif

namespace difference_kernels
{
ORVINTAL_WIDE_CLONES
void squaredDifferences (const double* x, int firstLag, int terms, double* out) noexcept
{
    const double* lagged = x + firstLag;
    double sums[coarseBlock] = {};

    for (int j = 0; j < terms; ++j)
    {
        const double current = x[j];

        for (int k = 0; k < coarseBlock; ++k)
        {
            const double d = current - lagged[j + k];
            sums[k] += d * d;
        }
    }

    for (int k = 0; k < coarseBlock; ++k)
        out[k] = sums[k];
}

ORVINTAL_WIDE_CLONES
void singlePrecisionDifferences (const float* y, int firstLag, int terms, double* out) noexcept
{
    const float* lagged = y + firstLag;
    double sums[fineBlock] = {};

    for (int j = 0; j < terms; ++j)
    {
        const float current = y[j];

        for (int k = 0; k < fineBlock; ++k)
        {
            const double d = (double) (current - lagged[j + k]);
            sums[k] += d * d;
        }
    }

    for (int k = 0; k < fineBlock; ++k)
        out[k] = sums[k];
}

double plainSquaredDifference (const double* x, int lag, int terms) noexcept
{
    double sum = 0.0;

    for (int j = 0; j < terms; ++j)
    {
        const double d = x[j] - x[j + lag];
        sum += d * d;
    }

    return sum;
}

double plainSinglePrecisionDifference (const float* y, int lag, int terms) noexcept
{
    double sum = 0.0;

    for (int j = 0; j < terms; ++j)
    {
        const float d = y[j] - y[j + lag];
        sum += (double) d * (double) d;
    }

    return sum;
}
} // namespace difference_kernels
