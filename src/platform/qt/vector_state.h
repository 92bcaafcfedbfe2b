// Clearing the upper halves of the AVX registers after drawing.
//
// Qt draws with AVX code that may leave those halves in use. The program's
// own code, built for every x86-64 processor, uses the older SSE
// instructions, which many processors then run markedly slower until the
// halves are cleared (filling the name list of a 50,000-card book took two
// to three times as long). The program clears them before a long stretch of
// its own work that follows drawing, such as loading a book.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vantry {

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx")]] inline void ZeroUpperHalves() { _mm256_zeroupper(); }

inline void ClearVectorUpperHalves() {
  static const bool avx = __builtin_cpu_supports("avx");  // an older processor has no such halves
  if (avx) ZeroUpperHalves();
}
#else
inline void ClearVectorUpperHalves() {}
#endif

}  // namespace vantry
