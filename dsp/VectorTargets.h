#pragma once

// The heaviest block loops of the hall networks are built twice on x86-64 Linux:
// for the baseline instruction set and for AVX2, chosen once when the library
// loads, by the processor it runs on. Both builds do the same IEEE operations in
// the same order (the library is built without fused multiply-adds), so they
// produce the same output; AVX2 only does more of them at once.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && ! defined(__clang__)
    #define VARNEL_VECTOR_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
    #define VARNEL_VECTOR_CLONES
#endif

namespace dsp_engines
{

/** Whether the processor runs the AVX2 builds. A few loops have a second form that
    holds more in registers: it pays where registers are 256 bits wide and spills
    in the baseline build, so the baseline keeps the first form where the
    processor has no AVX2. Both forms give the same output. */
inline bool wideVectorsAvailable() noexcept
{
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__)
    return __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}

} // namespace dsp_engines
