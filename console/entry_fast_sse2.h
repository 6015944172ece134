// The fast scan's digit conversion in the SSE2 unit, which every x86-64 processor has: the same
// contract as digits_value_portable in entry_fast.h. The integer unit is then left with the way
// from one entry's place to the next, and a long piped run is some 12% faster (bench/README.md).
#pragma once

#include <cstddef>
#include <cstdint>

#include <emmintrin.h>

namespace console
{

// The value of `count` digits (1 to 8) from `digits` on, with eight bytes there to read: the
// digits moved to the top of eight bytes, zeros below them, then multiplied and added in pairs,
// fours and whole.
[[gnu::always_inline]] inline std::uint32_t digits_value_sse2(const char* digits, std::size_t count)
{
    __m128i part = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(digits));
    part = _mm_sll_epi64(part, _mm_cvtsi32_si128(static_cast<int>(64 - 8 * count)));
    part = _mm_subs_epu8(part, _mm_set1_epi8('0'));
    part = _mm_unpacklo_epi8(part, _mm_setzero_si128());
    part = _mm_madd_epi16(part, _mm_setr_epi16(10, 1, 10, 1, 10, 1, 10, 1));
    part = _mm_packs_epi32(part, part);
    part = _mm_madd_epi16(part, _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
    part = _mm_packs_epi32(part, part);
    part = _mm_madd_epi16(part, _mm_setr_epi16(10000, 1, 10000, 1, 10000, 1, 10000, 1));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(part));
}

} // namespace console
