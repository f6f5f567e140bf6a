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
