// Settings for the pixel loops of the effects.  Include it after every other
// header of a source file: the pragma applies to what follows.
//
// With GCC the loops get the full -O3 vectoriser even in builds that optimise
// less elsewhere, and ZIB_CLONES builds a function for AVX-512, AVX2 and
// plain x86-64, chosen when the program starts (no -march needed).  Other
// compilers build the plain form.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#define ZIB_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define ZIB_CLONES
#endif
