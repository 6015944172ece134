// The fast scan's two parts in the SSE2 unit, which every x86-64 processor has, for entry_fast.h
// alone: the digit conversion, with the contract of digits_value_portable, which leaves the
// integer unit to the dependency chain from one entry's address to the next; and the skip of a run
// of white space 16 bytes at a time, with the contract of skip_run_portable. What each gains is in
// bench/README.md.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include <emmintrin.h>

namespace console::fast_scan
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

// A run of white space from `at` on, 16 bytes at a time while 16 lie before `end`: the first byte
// that is not white space, or nullptr if it lies past them. A byte is white space if it is a blank
// or lies 0 to 4 above a tab.
[[gnu::always_inline]] inline const char* skip_run_sse2(const char* at, const char* end)
{
    for (; end - at >= 16; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i from_tab = _mm_sub_epi8(bytes, _mm_set1_epi8('\t'));
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(from_tab, _mm_set1_epi8(4)), from_tab);
        const __m128i blank = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '));
        const auto space = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, blank)));
        const unsigned not_space = ~space & 0xffff;
        if (not_space != 0)
            return at + std::countr_zero(not_space);
    }
    return nullptr;
}

} // namespace console::fast_scan
