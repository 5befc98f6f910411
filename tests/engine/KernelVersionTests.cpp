// Every version of the difference kernels that this processor runs (portable,
// AVX2, AVX-512), not only the one in use, equals the plain loops bit for bit,
// and its sum of squares for bounds counts every value.
#include "analysis/DifferenceKernels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
TEST (Kernels, EveryRunnableVersionMatchesThePlainLoopsExactly)
{
    namespace dk = difference_kernels;
    ASSERT_GE (dk::runnableVersionCount(), 1);

    for (int v = 0; v < dk::runnableVersionCount(); ++v)
    {
        const auto& version = dk::runnableVersion (v);
        SCOPED_TRACE (version.name);
        std::mt19937 random (11);
        std::normal_distribution<float> gaussian (0.0f, 0.3f);

        // Every width of lags the refinement asks for, from one group of four
        // to ten, each continued from a split point as the refinement does.
        for (int groups = 1; groups <= dk::fineBlock / 4; ++groups)
        {
            const int coarseTerms = 512 + (int) (random() % 511);
            const int fineTerms = 100 + (int) (random() % 5000);
            const int firstLag = 1 + (int) (random() % 400);

            std::vector<double> x ((size_t) (coarseTerms + firstLag + dk::coarseBlock));
            for (auto& value : x)
                value = (double) gaussian (random);
            std::vector<float> y ((size_t) (fineTerms + firstLag + dk::fineBlock));
            for (auto& value : y)
                value = gaussian (random) * (groups % 2 == 0 ? 1.0f : 1e-3f);

            double coarse[dk::coarseBlock];
            version.squaredDifferences (x.data(), firstLag, coarseTerms, coarse);
            for (int k = 0; k < dk::coarseBlock; ++k)
                ASSERT_EQ (coarse[k], dk::plainSquaredDifference (x.data(), firstLag + k, coarseTerms))
                    << "lag " << firstLag + k;

            // The lag count need not be a multiple of four: its group is summed whole.
            const int lags = 4 * groups - (int) (random() % 4);
            double fine[dk::fineBlock] {};
            const int split = fineTerms / 8;
            version.accumulateSinglePrecisionDifferences (y.data(), firstLag, lags, 0, split, fine);
            version.accumulateSinglePrecisionDifferences (y.data(), firstLag, lags, split, fineTerms, fine);
            for (int k = 0; k < 4 * groups; ++k)
                ASSERT_EQ (fine[k], dk::plainSinglePrecisionDifference (y.data(), firstLag + k, fineTerms))
                    << groups << " groups, lag " << firstLag + k;

            // The sum of squares for bounds adds in its own order: the same
            // sum to rounding, every value counted.
            double squares = 0.0;
            for (int i = 0; i < fineTerms; ++i)
                squares += (double) y[(size_t) i] * (double) y[(size_t) i];
            EXPECT_NEAR (version.sumOfSquaresAnyOrder (y.data(), fineTerms), squares, 1e-12 * squares)
                << fineTerms << " values";
        }
    }
}
} // namespace
