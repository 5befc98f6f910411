// The two inner loops of the period estimator, vectorised across lags while
// every lag still sums its own terms in increasing order: the results are
// bit-identical to the plain loops declared last. Each has a portable version
// and, on x86-64, AVX2 and AVX-512 ones; the widest the processor runs is
// chosen when the library is loaded.
#pragma once

namespace difference_kernels
{
/** Lags evaluated side by side by squaredDifferences. Callers pad the input
    so that a whole block can be read past the last lag they need. */
constexpr int coarseBlock = 32;

/** The most lags accumulateSinglePrecisionDifferences evaluates side by side. */
constexpr int fineBlock = 40;

/** out[k] = sum over j = 0 .. terms-1 of (x[j] - x[j + firstLag + k])^2 for
    k = 0 .. coarseBlock-1, in double precision, each sum in increasing j.
    x must hold terms + firstLag + coarseBlock - 1 values. */
void squaredDifferences (const double* x, int firstLag, int terms, double* out) noexcept;

/** sums[k] += sum over j = beginTerm .. endTerm-1 of double (float (y[j] - y[j + firstLag + k]))^2
    for k = 0 .. lagCount-1 (lagCount at most fineBlock, rounded up to a
    multiple of 4 lags that are all computed): the difference is formed in
    single precision, squared and summed in double precision, each sum in
    increasing j. Calling it again from endTerm on continues the very same sums.
    y must hold endTerm + firstLag + fineBlock - 1 values; sums must hold
    lagCount rounded up to a multiple of 4. */
void accumulateSinglePrecisionDifferences (const float* y, int firstLag, int lagCount, int beginTerm, int endTerm,
                                           double* sums) noexcept;

/** The sum of y[i]^2 over count values, added in whatever order is fastest:
    only for bounds, never for a result that must match a plain loop. */
double sumOfSquaresAnyOrder (const float* y, int count) noexcept;

/** One version of the three functions above, for the tests that compare
    every version with the plain loops. */
struct KernelVersion
{
    const char* name;
    void (*squaredDifferences) (const double* x, int firstLag, int terms, double* out) noexcept;
    void (*accumulateSinglePrecisionDifferences) (const float* y, int firstLag, int lagCount, int beginTerm,
                                                  int endTerm, double* sums) noexcept;
    double (*sumOfSquaresAnyOrder) (const float* y, int count) noexcept;
};

/** The versions this processor runs, widest first: index 0 is the one in use. */
int runnableVersionCount() noexcept;
const KernelVersion& runnableVersion (int index) noexcept;

/** The plain loops the two kernels above must match bit for bit. */
double plainSquaredDifference (const double* x, int lag, int terms) noexcept;
double plainSinglePrecisionDifference (const float* y, int lag, int terms) noexcept;
} // namespace difference_kernels
