/* inflater.h -- one raw deflate stream inflated, by zlib or by isa-l. The
   payload reader reads the zlib header and the trailer itself and keeps
   its own Adler-32; an inflater only turns deflate data into bytes, and
   says where that data ended. Which one the installer uses is chosen when
   it is linked (PayloadInflater). Both give the same bytes and the same end
   for every stream zlib takes; isa-l also takes some Huffman tables zlib
   refuses (an incomplete set of distance codes), so on such a broken stream
   it may give bytes before it stops, or none of zlib's refusal. */
#ifndef VLRK_INFLATER_H
#define VLRK_INFLATER_H

#include "platform/win16.h"

#define INFLATE_GOING 0   /* the input is used up or the output full: go on */
#define INFLATE_ENDED 1   /* the last block ended; see InLeft */
#define INFLATE_BROKEN -1 /* the data is no deflate stream */

typedef struct tagINFLATESTEP {
    const BYTE *In;
    /* Bytes at In not yet taken; once the data has ended, the bytes handed
       in that follow it, which an inflater that reads ahead may already
       have taken (so InLeft may count back past In). */
    DWORD InLeft;
    BYTE *Out;
    DWORD OutLeft;
} INFLATESTEP;

typedef struct tagINFLATER {
    const char *Name;
    /* A decompressor at the start of a stream; NULL when out of memory. */
    void *(*Open)(void);
    /* Inflates from step->In into step->Out, moving both on. */
    std::int16_t (*Run)(void *state, INFLATESTEP *step);
    /* Back at the start of a stream, with no window. */
    void (*Reset)(void *state);
    /* After a Run that used up the input and left room in the output: TRUE
       when a block, not the last, ended exactly with that input, with no
       bits of it held and nothing inflated left to give. */
    BOOL (*AtBlockEnd)(void *state);
    void (*Close)(void *state);
} INFLATER;

extern const INFLATER ZlibInflater;
extern const INFLATER IsalInflater; /* only where the build found isa-l */
extern const INFLATER *const PayloadInflater;
/* Every inflater linked in, PayloadInflater first (for the tests that
   compare them). */
extern const INFLATER *const LinkedInflaters[];
extern const WORD LinkedInflaterCount;

#endif
