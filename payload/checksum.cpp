/* checksum.cpp -- Adler-32 (RFC 1950): s1 is 1 plus the sum of the bytes, s2
   the sum of the values s1 takes after each byte, both modulo 65521; the
   check value is s2 * 65536 + s1.

   The modulo is deferred: over ADLER_NMAX bytes the sums cannot pass 32 bits,
   even from the largest s1 and s2 a caller may pass in, since
   255 n (n + 1) / 2 + (n + 1) * 65535 stays below 2^32 for n = 5552. */
#include "payload/checksum.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ADLER_SSE2 1
#endif
#ifdef ADLER32_AVX2
#include <immintrin.h>
#endif

#define ADLER_BASE 65521u
#define ADLER_NMAX 5552u

DWORD CombineAdler32(DWORD first, DWORD second, DWORD secondLength) {
    /* s1 of the whole is s1(A) + s1(B) - 1; every s2 term of B grows by
       s1(A) - 1, once for each of its bytes. */
    std::uint64_t a1 = first & 0xFFFF, b1 = first >> 16;
    std::uint64_t a2 = second & 0xFFFF, b2 = second >> 16;
    std::uint64_t n = secondLength % ADLER_BASE;
    std::uint64_t a = (a1 + a2 + ADLER_BASE - 1) % ADLER_BASE;
    std::uint64_t b = (b1 + b2 + n * ((a1 + ADLER_BASE - 1) % ADLER_BASE)) % ADLER_BASE;
    return (DWORD)((b << 16) | a);
}

DWORD UpdateAdler32Plain(DWORD adler, const BYTE *data, DWORD length) {
    DWORD s1 = adler & 0xFFFF, s2 = adler >> 16;
    while (length > 0) {
        DWORD block = length < ADLER_NMAX ? length : ADLER_NMAX;
        length -= block;
        for (; block >= 4; block -= 4, data += 4) {
            s1 += data[0];
            s2 += s1;
            s1 += data[1];
            s2 += s1;
            s1 += data[2];
            s2 += s1;
            s1 += data[3];
            s2 += s1;
        }
        for (; block > 0; block--, data++) {
            s1 += *data;
            s2 += s1;
        }
        s1 %= ADLER_BASE;
        s2 %= ADLER_BASE;
    }
    return (s2 << 16) | s1;
}

#ifdef ADLER_SSE2

/* 32 bytes a step. Over a run of K steps of bytes x[k][j] (j from 0 to 31),
   byte x[k][j] adds itself to s1 and 32 (K - 1 - k) + (32 - j) times itself
   to s2. The first term is 32 times the sum of the step sums before each
   step, the second a weighted sum inside the step, which _mm_madd_epi16
   takes on 16-bit lanes. */
#define ADLER_STEP 32u
#define ADLER_VECTOR_BLOCK (ADLER_NMAX / ADLER_STEP * ADLER_STEP) /* 5,536 */

static DWORD SumLanes(__m128i v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return (DWORD)_mm_cvtsi128_si32(v);
}

/* s1 and s2 carried over `steps` steps at `data`, without the modulo: the
   caller keeps steps * ADLER_STEP within ADLER_NMAX. */
static void AddSteps(DWORD *s1, DWORD *s2, const BYTE *data, DWORD steps) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i weights0 = _mm_setr_epi16(32, 31, 30, 29, 28, 27, 26, 25);
    const __m128i weights1 = _mm_setr_epi16(24, 23, 22, 21, 20, 19, 18, 17);
    const __m128i weights2 = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i weights3 = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    __m128i sum = zero;    /* the bytes so far; _mm_sad_epu8 fills lanes 0 and 2 */
    __m128i before = zero; /* `sum` as it stood before each step, summed */
    __m128i weighted = zero;
    for (DWORD k = 0; k < steps; k++, data += ADLER_STEP) {
        __m128i low = _mm_loadu_si128((const __m128i *)data);
        __m128i high = _mm_loadu_si128((const __m128i *)(data + 16));
        before = _mm_add_epi32(before, sum);
        sum = _mm_add_epi32(sum, _mm_add_epi32(_mm_sad_epu8(low, zero), _mm_sad_epu8(high, zero)));
        __m128i w0 = _mm_madd_epi16(_mm_unpacklo_epi8(low, zero), weights0);
        __m128i w1 = _mm_madd_epi16(_mm_unpackhi_epi8(low, zero), weights1);
        __m128i w2 = _mm_madd_epi16(_mm_unpacklo_epi8(high, zero), weights2);
        __m128i w3 = _mm_madd_epi16(_mm_unpackhi_epi8(high, zero), weights3);
        weighted =
            _mm_add_epi32(weighted, _mm_add_epi32(_mm_add_epi32(w0, w1), _mm_add_epi32(w2, w3)));
    }
    *s2 += steps * ADLER_STEP * *s1 + ADLER_STEP * SumLanes(before) + SumLanes(weighted);
    *s1 += SumLanes(sum);
}

DWORD UpdateAdler32Sse2(DWORD adler, const BYTE *data, DWORD length) {
    DWORD s1 = adler & 0xFFFF, s2 = adler >> 16;
    while (length >= ADLER_STEP) {
        DWORD block = length < ADLER_VECTOR_BLOCK ? length : ADLER_VECTOR_BLOCK;
        DWORD steps = block / ADLER_STEP;
        AddSteps(&s1, &s2, data, steps);
        data += steps * ADLER_STEP;
        length -= steps * ADLER_STEP;
        s1 %= ADLER_BASE;
        s2 %= ADLER_BASE;
    }
    return UpdateAdler32Plain((s2 << 16) | s1, data, length);
}

#ifdef ADLER32_AVX2

/* The same 32-byte steps in one 256-bit register: _mm256_maddubs_epi16 weighs
   the bytes in pairs (at most 255 * (32 + 31), within a signed 16-bit lane),
   _mm256_madd_epi16 widens the pairs to 32 bits. About twice the SSE2 path,
   on the CPUs that have it (checked when first called). */
__attribute__((target("avx2"))) static DWORD SumLanes256(__m256i v) {
    return SumLanes(_mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
}

__attribute__((target("avx2"))) DWORD UpdateAdler32Avx2(DWORD adler, const BYTE *data,
                                                        DWORD length) {
    DWORD s1 = adler & 0xFFFF, s2 = adler >> 16;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i weights =
        _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                         13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m256i ones = _mm256_set1_epi16(1);
    while (length >= ADLER_STEP) {
        DWORD block = length < ADLER_VECTOR_BLOCK ? length : ADLER_VECTOR_BLOCK;
        DWORD steps = block / ADLER_STEP;
        __m256i sum = zero, before = zero, weighted = zero;
        for (DWORD k = 0; k < steps; k++, data += ADLER_STEP) {
            __m256i bytes = _mm256_loadu_si256((const __m256i *)data);
            before = _mm256_add_epi32(before, sum);
            sum = _mm256_add_epi32(sum, _mm256_sad_epu8(bytes, zero));
            weighted = _mm256_add_epi32(
                weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(bytes, weights), ones));
        }
        s2 += steps * ADLER_STEP * s1 + ADLER_STEP * SumLanes256(before) + SumLanes256(weighted);
        s1 += SumLanes256(sum);
        length -= steps * ADLER_STEP;
        s1 %= ADLER_BASE;
        s2 %= ADLER_BASE;
    }
    return UpdateAdler32Plain((s2 << 16) | s1, data, length);
}

BOOL Adler32HasAvx2(void) {
    static const BOOL has = __builtin_cpu_supports("avx2") ? TRUE : FALSE;
    return has;
}

DWORD UpdateAdler32(DWORD adler, const BYTE *data, DWORD length) {
    return Adler32HasAvx2() ? UpdateAdler32Avx2(adler, data, length)
                            : UpdateAdler32Sse2(adler, data, length);
}

#else

DWORD UpdateAdler32(DWORD adler, const BYTE *data, DWORD length) {
    return UpdateAdler32Sse2(adler, data, length);
}

#endif

#else

DWORD UpdateAdler32(DWORD adler, const BYTE *data, DWORD length) {
    return UpdateAdler32Plain(adler, data, length);
}

#endif
