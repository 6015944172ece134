// The fast scan's skip of a run of white space in the SSE2 unit, which every x86-64 processor has:
// 16 bytes at a time, with the contract of skip_run_portable in entry_fast.h. What it gains is in
// bench/README.md.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include <emmintrin.h>

namespace console
{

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
        if (space != 0xffff)
            return at + std::countr_one(space);
    }
    return nullptr;
}

} // namespace console
