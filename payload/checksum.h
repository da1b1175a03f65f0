/* checksum.h -- the Adler-32 check value of the decompressed payload, which
   the payload reader computes itself rather than leave to zlib's scalar one. */
#ifndef VLRK_CHECKSUM_H
#define VLRK_CHECKSUM_H

#include "platform/win16.h"

#define ADLER32_START 1 /* the check value of no bytes */

/* `adler` carried over `length` more bytes at `data`: the result of one call
   over a whole buffer equals that of any run of calls over its parts. */
DWORD UpdateAdler32(DWORD adler, const BYTE *data, DWORD length);

/* The check value of A then B, from `first` (A's), `second` (B's, from
   ADLER32_START) and B's length: pieces summed apart, joined in order. */
DWORD CombineAdler32(DWORD first, DWORD second, DWORD secondLength);

/* The same in plain C++, one byte at a time: what other CPUs run, and the
   tail of what the vector path leaves over. */
DWORD UpdateAdler32Plain(DWORD adler, const BYTE *data, DWORD length);

/* The vector paths UpdateAdler32 chooses from, for the tests: SSE2 wherever
   x86-64 is built for, AVX2 where the compiler can target it and the CPU has
   it (Adler32HasAvx2). */
#if defined(__SSE2__) || defined(_M_X64)
DWORD UpdateAdler32Sse2(DWORD adler, const BYTE *data, DWORD length);
#if defined(__GNUC__) && defined(__x86_64__)
#define ADLER32_AVX2 1
DWORD UpdateAdler32Avx2(DWORD adler, const BYTE *data, DWORD length);
BOOL Adler32HasAvx2(void);
#endif
#endif

#endif
