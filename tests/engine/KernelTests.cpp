// The vectorised difference sums equal the plain loops bit for bit.
#include "analysis/DifferenceKernels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
TEST (Kernels, BlocksOfLagsMatchThePlainLoopsExactly)
{
    std::mt19937 random (7);
    std::normal_distribution<float> gaussian (0.0f, 0.3f);

    for (int trial = 0; trial < 20; ++trial)
    {
        // Terms as the estimator uses them: 512 .. 1022 decimated, up to 16 x 623 full-rate.
        const int coarseTerms = 512 + (int) (random() % 511);
        const int fineTerms = 100 + (int) (random() % 10000);
        const int firstLag = 1 + (int) (random() % 400);

        std::vector<double> x ((size_t) (coarseTerms + firstLag + difference_kernels::coarseBlock));
        for (auto& v : x)
            v = (double) gaussian (random);
        std::vector<float> y ((size_t) (fineTerms + firstLag + difference_kernels::fineBlock));
        for (auto& v : y)
            v = gaussian (random) * (trial % 2 == 0 ? 1.0f : 1e-3f);

        double coarse[difference_kernels::coarseBlock];
        difference_kernels::squaredDifferences (x.data(), firstLag, coarseTerms, coarse);
        for (int k = 0; k < difference_kernels::coarseBlock; ++k)
            ASSERT_EQ (coarse[k], difference_kernels::plainSquaredDifference (x.data(), firstLag + k, coarseTerms))
                << "trial " << trial << " lag " << firstLag + k;

        // Accumulated in two stretches, as the refinement does, for a width
        // of lags that changes from trial to trial.
        const int lags = 4 * (1 + trial % (difference_kernels::fineBlock / 4));
        double fine[difference_kernels::fineBlock] {};
        const int split = fineTerms / 8;
        difference_kernels::accumulateSinglePrecisionDifferences (y.data(), firstLag, lags, 0, split, fine);
        difference_kernels::accumulateSinglePrecisionDifferences (y.data(), firstLag, lags, split, fineTerms, fine);
        for (int k = 0; k < lags; ++k)
            ASSERT_EQ (fine[k], difference_kernels::plainSinglePrecisionDifference (y.data(), firstLag + k, fineTerms))
                << "trial " << trial << " lag " << firstLag + k;
    }
}
} // namespace
