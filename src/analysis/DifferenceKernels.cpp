#include "DifferenceKernels.h"

#include <cstring>

// The engine is compiled with -ffp-contract=off, so no clone fuses a multiply
// and an add into an FMA: each clone rounds exactly as the plain loop does.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define ORVINTAL_WIDE_CLONES __attribute__ ((target_clones ("avx512f", "avx2", "default")))
#else
#define ORVINTAL_WIDE_CLONES
#endif

namespace difference_kernels
{
namespace
{
// Vectors of lags; each lane is one lag's own sum, so the lanes round
// exactly as eight separate scalar loops would.
typedef double Doubles8 __attribute__ ((vector_size (64)));
typedef double Doubles4 __attribute__ ((vector_size (32)));
typedef float Floats4 __attribute__ ((vector_size (16)));

} // namespace

static_assert (coarseBlock == 32, "the coarse kernel keeps four vectors of eight lags");
static_assert (fineBlock == 40, "the fine kernel keeps up to ten vectors of four lags");

// Every lane's sum is a dependent chain of additions; several vectors of lags
// per pass give the processor independent chains to overlap.
ORVINTAL_WIDE_CLONES
void squaredDifferences (const double* x, int firstLag, int terms, double* out) noexcept
{
    const double* lagged = x + firstLag;
    Doubles8 s0 {}, s1 {}, s2 {}, s3 {};

    for (int j = 0; j < terms; ++j)
    {
        const double current = x[j];
        Doubles8 l0, l1, l2, l3;
        std::memcpy (&l0, lagged + j, sizeof (l0));
        std::memcpy (&l1, lagged + j + 8, sizeof (l1));
        std::memcpy (&l2, lagged + j + 16, sizeof (l2));
        std::memcpy (&l3, lagged + j + 24, sizeof (l3));
        const Doubles8 d0 = current - l0, d1 = current - l1, d2 = current - l2, d3 = current - l3;
        s0 += d0 * d0;
        s1 += d1 * d1;
        s2 += d2 * d2;
        s3 += d3 * d3;
    }

    std::memcpy (out, &s0, sizeof (s0));
    std::memcpy (out + 8, &s1, sizeof (s1));
    std::memcpy (out + 16, &s2, sizeof (s2));
    std::memcpy (out + 24, &s3, sizeof (s3));
}

namespace
{
// Four lags to a vector: a vector of four floats widens to four doubles in
// one conversion. Inlined into each clone below, so it takes the clone's
// instruction set.
template <int groups>
__attribute__ ((always_inline)) inline void accumulateGroups (const float* y, const float* lagged, int beginTerm,
                                                              int endTerm, double* sums) noexcept
{
    Doubles4 lanes[groups];
    std::memcpy (lanes, sums, sizeof (lanes));

    for (int j = beginTerm; j < endTerm; ++j)
    {
        const float current = y[j];

        for (int g = 0; g < groups; ++g)
        {
            Floats4 l;
            std::memcpy (&l, lagged + j + 4 * g, sizeof (l));
            const Doubles4 d = __builtin_convertvector(current - l, Doubles4);
            lanes[g] += d * d;
        }
    }

    std::memcpy (sums, lanes, sizeof (lanes));
}
} // namespace

ORVINTAL_WIDE_CLONES
void accumulateSinglePrecisionDifferences (const float* y, int firstLag, int lagCount, int beginTerm, int endTerm,
                                           double* sums) noexcept
{
    // As many vectors as the lags need: fewer lanes is less work, and every
    // lane is an independent chain of additions.
    const float* lagged = y + firstLag;

    switch ((lagCount + 3) / 4)
    {
        case 1: accumulateGroups<1> (y, lagged, beginTerm, endTerm, sums); break;
        case 2: accumulateGroups<2> (y, lagged, beginTerm, endTerm, sums); break;
        case 3: accumulateGroups<3> (y, lagged, beginTerm, endTerm, sums); break;
        case 4: accumulateGroups<4> (y, lagged, beginTerm, endTerm, sums); break;
        case 5: accumulateGroups<5> (y, lagged, beginTerm, endTerm, sums); break;
        case 6: accumulateGroups<6> (y, lagged, beginTerm, endTerm, sums); break;
        case 7: accumulateGroups<7> (y, lagged, beginTerm, endTerm, sums); break;
        case 8: accumulateGroups<8> (y, lagged, beginTerm, endTerm, sums); break;
        case 9: accumulateGroups<9> (y, lagged, beginTerm, endTerm, sums); break;
        case 10: accumulateGroups<10> (y, lagged, beginTerm, endTerm, sums); break;
        default: break;
    }
}

ORVINTAL_WIDE_CLONES
double sumOfSquaresAnyOrder (const float* y, int count) noexcept
{
    Doubles4 lanes {};
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        Floats4 v;
        std::memcpy (&v, y + i, sizeof (v));
        const Doubles4 d = __builtin_convertvector(v, Doubles4);
        lanes += d * d;
    }

    double sum = lanes[0] + lanes[1] + lanes[2] + lanes[3];
    for (; i < count; ++i)
        sum += (double) y[i] * (double) y[i];
    return sum;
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
