#include "analysis/InputConditioning.h"

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace
{
/** Flushes denormal results and operands to zero for its lifetime, and puts
    the floating-point control register back as it found it. */
class ScopedFlushToZero
{
public:
#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
    // FTZ and DAZ in MXCSR.
    ScopedFlushToZero() noexcept : saved (_mm_getcsr())
    {
        _mm_setcsr (saved | 0x8040u);
    }

    ~ScopedFlushToZero()
    {
        _mm_setcsr (saved);
    }

private:
    unsigned int saved;
#elif defined(__aarch64__)
    ScopedFlushToZero() noexcept
    {
        asm volatile("mrs %0, fpcr" : "=r"(saved));
        const unsigned long flushing = saved | (1ul << 24); // FZ
        asm volatile("msr fpcr, %0" : : "r"(flushing));
    }

    ~ScopedFlushToZero()
    {
        asm volatile("msr fpcr, %0" : : "r"(saved));
    }

private:
    unsigned long saved;
#endif
};
} // namespace

void feedAnalyser (PitchAnalyser& analyser, const float* left, const float* right, int numSamples) noexcept
{
    if (left == nullptr || numSamples <= 0)
        return;

    const ScopedFlushToZero flushToZero;

    for (int i = 0; i < numSamples; ++i)
    {
        const float mixed = right != nullptr ? (left[i] + right[i]) * 0.5f : left[i];

        if (analyser.pushSample (conditionSample (mixed)))
            analyser.publish();
    }
}
