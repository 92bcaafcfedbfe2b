// Clearing the upper halves of the AVX registers leaves none of them in use.
#include "platform/qt/vector_state.h"

#include <gtest/gtest.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace vantry {
namespace {

#if defined(__x86_64__) || defined(__i386__)
// Whether the processor tells which register states are in use (XGETBV 1).
bool CanTellStateInUse() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__builtin_cpu_supports("avx") || __get_cpuid_max(0, nullptr) < 0xD) return false;
  __cpuid_count(0xD, 1, a, b, c, d);
  return (a & 4) != 0;
}

// Whether the upper halves of the AVX registers are in use.
bool UpperHalvesInUse() {
  unsigned low = 0, high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(1));
  return (low & 4) != 0;
}

// As a library's AVX code may leave them (a compiler's own AVX functions
// clear them on return, so this is written out by hand).
void UseUpperHalves() { __asm__ volatile("vpcmpeqd %%ymm1, %%ymm1, %%ymm1" ::: "xmm1"); }
void ZeroUpper() { __asm__ volatile("vzeroupper" ::: "xmm0", "xmm1"); }
#endif

TEST(VectorState, ClearedAfterAvxCode) {
#if defined(__x86_64__) || defined(__i386__)
  if (!CanTellStateInUse()) GTEST_SKIP() << "the processor does not tell";
  // A processor may go on saying "in use" after the halves were cleared
  // (it is allowed to): then it cannot tell this either.
  UseUpperHalves();
  if (!UpperHalvesInUse()) GTEST_SKIP() << "the processor does not say when they are in use";
  ZeroUpper();
  if (UpperHalvesInUse()) GTEST_SKIP() << "the processor does not say when they were cleared";
  UseUpperHalves();
  ASSERT_TRUE(UpperHalvesInUse());
  ClearVectorUpperHalves();
  EXPECT_FALSE(UpperHalvesInUse());
#else
  ClearVectorUpperHalves();  // nothing to clear, and nothing to fail
#endif
}

}  // namespace
}  // namespace vantry
