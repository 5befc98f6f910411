#include "DifferenceKernels.h"

#include <atomic>
#include <cstring>
#include <iterator>

// The engine is compiled with -ffp-contract=off, so no version fuses a
// multiply and an add into an FMA: each rounds exactly as the plain loop does.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define ORVINTAL_X86_VERSIONS 1
#include <immintrin.h>
#else
#define ORVINTAL_X86_VERSIONS 0
#endif

namespace difference_kernels
{
namespace
{
// Vectors of lags; each lane is one lag's own sum, so the lanes round
// exactly as separate scalar loops would.
typedef double Doubles4 __attribute__ ((vector_size (32)));
typedef float Floats4 __attribute__ ((vector_size (16)));

// The portable version's vector of doubles: as wide as the instruction set
// the file is compiled for, so that every vector is one register.
#if defined(__AVX512F__)
constexpr int portableLanes = 8;
#elif defined(__AVX__)
constexpr int portableLanes = 4;
#else
constexpr int portableLanes = 2;
#endif
typedef double PortableDoubles __attribute__ ((vector_size (8 * portableLanes)));

static_assert (coarseBlock == 32, "the coarse kernels cover 32 lags a call");
static_assert (fineBlock == 40, "the fine kernels keep up to ten groups of four lags");

//==============================================================================
// The portable version: generic vectors, which any compiler and target take.

// Every lane's sum is a dependent chain of additions; several vectors of lags
// per pass give the processor independent chains to overlap. Eight vectors
// of two or four lags, or four of eight, cover a pass of 16 or 32 lags.
void squaredDifferencesPortable (const double* x, int firstLag, int terms, double* out) noexcept
{
    constexpr int vectors = portableLanes == 8 ? 4 : 8;
    constexpr int lagsPerPass = vectors * portableLanes;
    static_assert (coarseBlock % lagsPerPass == 0, "whole passes");

    for (int pass = 0; pass < coarseBlock; pass += lagsPerPass)
    {
        const double* lagged = x + firstLag + pass;
        PortableDoubles s[vectors] {};

        for (int j = 0; j < terms; ++j)
        {
            const double current = x[j];
            for (int v = 0; v < vectors; ++v)
            {
                PortableDoubles l;
                std::memcpy (&l, lagged + j + portableLanes * v, sizeof (l));
                const PortableDoubles d = current - l;
                s[v] += d * d;
            }
        }

        std::memcpy (out + pass, s, sizeof (s));
    }
}

// Four lags to a vector: a vector of four floats widens to four doubles in
// one conversion.
template <int groups> struct GroupsPortable
{
    static void run (const float* y, const float* lagged, int beginTerm, int endTerm, double* sums) noexcept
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
};

// As many vectors as the lags need: fewer lanes is less work, and every lane
// is an independent chain of additions. Groups<n>::run sums n groups of four
// lags.
template <template <int> class Groups>
void accumulateWith (const float* y, int firstLag, int lagCount, int beginTerm, int endTerm, double* sums) noexcept
{
    using Run = void (*) (const float*, const float*, int, int, double*) noexcept;
    static constexpr Run byGroups[] = {
        Groups<1>::run, Groups<2>::run, Groups<3>::run, Groups<4>::run, Groups<5>::run,
        Groups<6>::run, Groups<7>::run, Groups<8>::run, Groups<9>::run, Groups<10>::run
    };
    static_assert (std::size (byGroups) == fineBlock / 4, "a function for every number of groups");

    const int groups = (lagCount + 3) / 4;
    if (groups >= 1 && groups <= fineBlock / 4)
        byGroups[groups - 1](y, y + firstLag, beginTerm, endTerm, sums);
}

double sumOfSquaresPortable (const float* y, int count) noexcept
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

#if ORVINTAL_X86_VERSIONS
//==============================================================================
// AVX2: four lags to a 256-bit vector.

__attribute__ ((target ("avx2"))) void squaredDifferencesAvx2 (const double* x, int firstLag, int terms,
                                                               double* out) noexcept
{
    const double* lagged = x + firstLag;
    __m256d s[8];
    for (auto& v : s)
        v = _mm256_setzero_pd();

    for (int j = 0; j < terms; ++j)
    {
        const __m256d current = _mm256_set1_pd (x[j]);
        for (int v = 0; v < 8; ++v)
        {
            const __m256d d = _mm256_sub_pd (current, _mm256_loadu_pd (lagged + j + 4 * v));
            s[v] = _mm256_add_pd (s[v], _mm256_mul_pd (d, d));
        }
    }

    for (int v = 0; v < 8; ++v)
        _mm256_storeu_pd (out + 4 * v, s[v]);
}

template <int groups> struct GroupsAvx2
{
    __attribute__ ((target ("avx2"))) static void run (const float* y, const float* lagged, int beginTerm, int endTerm,
                                                       double* sums) noexcept
    {
        __m256d s[groups];
        for (int g = 0; g < groups; ++g)
            s[g] = _mm256_loadu_pd (sums + 4 * g);

        for (int j = beginTerm; j < endTerm; ++j)
        {
            const __m128 current = _mm_set1_ps (y[j]);
            for (int g = 0; g < groups; ++g)
            {
                const __m256d d = _mm256_cvtps_pd (_mm_sub_ps (current, _mm_loadu_ps (lagged + j + 4 * g)));
                s[g] = _mm256_add_pd (s[g], _mm256_mul_pd (d, d));
            }
        }

        for (int g = 0; g < groups; ++g)
            _mm256_storeu_pd (sums + 4 * g, s[g]);
    }
};

// Any order: four vectors of partial sums keep four chains of additions going.
__attribute__ ((target ("avx2"))) double sumOfSquaresAvx2 (const float* y, int count) noexcept
{
    __m256d s[4] = { _mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd() };
    int i = 0;
    for (; i + 16 <= count; i += 16)
        for (int v = 0; v < 4; ++v)
        {
            const __m256d d = _mm256_cvtps_pd (_mm_loadu_ps (y + i + 4 * v));
            s[v] = _mm256_add_pd (s[v], _mm256_mul_pd (d, d));
        }

    const __m256d all = _mm256_add_pd (_mm256_add_pd (s[0], s[1]), _mm256_add_pd (s[2], s[3]));
    double lanes[4];
    _mm256_storeu_pd (lanes, all);
    double sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    for (; i < count; ++i)
        sum += (double) y[i] * (double) y[i];
    return sum;
}

//==============================================================================
// AVX-512: eight lags to a 512-bit vector, and a 256-bit one for an odd
// group of four.

__attribute__ ((target ("avx512f"))) void squaredDifferencesAvx512 (const double* x, int firstLag, int terms,
                                                                    double* out) noexcept
{
    const double* lagged = x + firstLag;
    __m512d s[4];
    for (auto& v : s)
        v = _mm512_setzero_pd();

    for (int j = 0; j < terms; ++j)
    {
        const __m512d current = _mm512_set1_pd (x[j]);
        for (int v = 0; v < 4; ++v)
        {
            const __m512d d = _mm512_sub_pd (current, _mm512_loadu_pd (lagged + j + 8 * v));
            s[v] = _mm512_add_pd (s[v], _mm512_mul_pd (d, d));
        }
    }

    for (int v = 0; v < 4; ++v)
        _mm512_storeu_pd (out + 8 * v, s[v]);
}

template <int groups> struct GroupsAvx512
{
    __attribute__ ((target ("avx512f"))) static void run (const float* y, const float* lagged, int beginTerm,
                                                          int endTerm, double* sums) noexcept
    {
        constexpr int eights = groups / 2;
        constexpr bool oddFour = groups % 2 != 0;

        __m512d s[eights + 1];
        __m256d last = _mm256_setzero_pd();
        for (int e = 0; e < eights; ++e)
            s[e] = _mm512_loadu_pd (sums + 8 * e);
        if (oddFour)
            last = _mm256_loadu_pd (sums + 8 * eights);

        for (int j = beginTerm; j < endTerm; ++j)
        {
            const __m256 current = _mm256_set1_ps (y[j]);
            for (int e = 0; e < eights; ++e)
            {
                // Every lane converted; the zero-masking form leaves GCC no
                // undefined source vector to warn about.
                const __m512d d = _mm512_maskz_cvtps_pd ((__mmask8) 0xff,
                                                         _mm256_sub_ps (current, _mm256_loadu_ps (lagged + j + 8 * e)));
                s[e] = _mm512_add_pd (s[e], _mm512_mul_pd (d, d));
            }

            if (oddFour)
            {
                const __m128 l = _mm_loadu_ps (lagged + j + 8 * eights);
                const __m256d d = _mm256_cvtps_pd (_mm_sub_ps (_mm256_castps256_ps128 (current), l));
                last = _mm256_add_pd (last, _mm256_mul_pd (d, d));
            }
        }

        for (int e = 0; e < eights; ++e)
            _mm512_storeu_pd (sums + 8 * e, s[e]);
        if (oddFour)
            _mm256_storeu_pd (sums + 8 * eights, last);
    }
};

__attribute__ ((target ("avx512f"))) double sumOfSquaresAvx512 (const float* y, int count) noexcept
{
    __m512d s[4] = { _mm512_setzero_pd(), _mm512_setzero_pd(), _mm512_setzero_pd(), _mm512_setzero_pd() };
    int i = 0;
    for (; i + 32 <= count; i += 32)
        for (int v = 0; v < 4; ++v)
        {
            const __m512d d = _mm512_maskz_cvtps_pd ((__mmask8) 0xff, _mm256_loadu_ps (y + i + 8 * v));
            s[v] = _mm512_add_pd (s[v], _mm512_mul_pd (d, d));
        }

    double lanes[8];
    _mm512_storeu_pd (lanes, _mm512_add_pd (_mm512_add_pd (s[0], s[1]), _mm512_add_pd (s[2], s[3])));
    double sum = 0.0;
    for (const double lane : lanes)
        sum += lane;
    for (; i < count; ++i)
        sum += (double) y[i] * (double) y[i];
    return sum;
}
#endif

//==============================================================================
constexpr KernelVersion portableVersion { "portable", squaredDifferencesPortable, accumulateWith<GroupsPortable>,
                                          sumOfSquaresPortable };

#if ORVINTAL_X86_VERSIONS
constexpr KernelVersion avx2Version { "AVX2", squaredDifferencesAvx2, accumulateWith<GroupsAvx2>, sumOfSquaresAvx2 };
constexpr KernelVersion avx512Version { "AVX-512", squaredDifferencesAvx512, accumulateWith<GroupsAvx512>,
                                        sumOfSquaresAvx512 };
#endif

// The versions this processor runs, widest first.
struct Runnable
{
    const KernelVersion* versions[3] {};
    int count = 0;
};

Runnable findRunnable() noexcept
{
    Runnable runnable;
#if ORVINTAL_X86_VERSIONS
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx512f"))
        runnable.versions[runnable.count++] = &avx512Version;
    if (__builtin_cpu_supports ("avx2"))
        runnable.versions[runnable.count++] = &avx2Version;
#endif
    runnable.versions[runnable.count++] = &portableVersion;
    return runnable;
}

// Chosen when the library is loaded; a call made before that (from another
// file's static initialisation) chooses the same on the spot.
std::atomic<const KernelVersion*> inUse { nullptr };

struct ChooseOnLoad
{
    ChooseOnLoad() noexcept { inUse.store (findRunnable().versions[0], std::memory_order_relaxed); }
} chooseOnLoad;

const KernelVersion& versionInUse() noexcept
{
    const KernelVersion* version = inUse.load (std::memory_order_relaxed);
    return version != nullptr ? *version : *findRunnable().versions[0];
}
} // namespace

int runnableVersionCount() noexcept
{
    return findRunnable().count;
}

const KernelVersion& runnableVersion (int index) noexcept
{
    return *findRunnable().versions[index];
}

void squaredDifferences (const double* x, int firstLag, int terms, double* out) noexcept
{
    versionInUse().squaredDifferences (x, firstLag, terms, out);
}

void accumulateSinglePrecisionDifferences (const float* y, int firstLag, int lagCount, int beginTerm, int endTerm,
                                           double* sums) noexcept
{
    versionInUse().accumulateSinglePrecisionDifferences (y, firstLag, lagCount, beginTerm, endTerm, sums);
}

double sumOfSquaresAnyOrder (const float* y, int count) noexcept
{
    return versionInUse().sumOfSquaresAnyOrder (y, count);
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
