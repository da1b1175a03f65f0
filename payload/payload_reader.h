/* payload_reader.h -- the payload reader's state, private to payload.cpp
   and to the tests' side of the seam (payload_hooks.cpp), which looks at it
   (startup/test_hooks.h). Nothing else includes it. */
#ifndef VLRK_PAYLOAD_READER_H
#define VLRK_PAYLOAD_READER_H

#include "payload/archive.h"
#include "payload/inflater.h"
#include "startup/setup.h"

#define READ_GOING 0
#define READ_ENDED 1   /* the deflate data ended; the trailer matched once compared */
#define READ_BROKEN -1 /* a bad header, bad data, a missing or wrong trailer */

typedef struct tagPAYLOADREADER {
    HGLOBAL Resource;         /* the loaded payload resource, 0 when not loaded */
    const BYTE *ResourceBase; /* its first byte; non-null exactly while it is locked */
    const BYTE *StreamStart;  /* ResourceBase + 4 */
    DWORD Length;             /* the stream's length L */
    DWORD Remaining;          /* compressed bytes not yet refilled */
    DWORD Consumed;           /* compressed bytes already refilled */
    void *Decompressor;       /* the inflater's state; NULL when not open */
    BOOL HeaderRead;          /* the two header bytes are taken and sound */
    INFLATESTEP Step;         /* what the inflater has left of the staging buffer */
    std::int16_t State;       /* READ_GOING, READ_ENDED or READ_BROKEN */
    /* The reader computes the Adler-32 of what it inflates with a quicker
       sum than zlib's own, and compares it with the trailer itself: on the
       copy's thread, over each buffer as the copy takes it. */
    DWORD Check;
    HGLOBAL StagingHandle; /* 0 when not allocated */
    BYTE *Staging;         /* non-null exactly while the staging buffer is locked */
    /* The ring: PAYLOAD_RING_SLOTS buffers of PAYLOAD_AHEAD_SIZE bytes, in
       one block. Without a worker only the first is used. */
    HGLOBAL RingHandle;                   /* 0 when not allocated */
    BYTE *Ring;                           /* non-null exactly while the ring is locked */
    DWORD SlotLength[PAYLOAD_RING_SLOTS]; /* bytes inflated into each slot */
    HWORKER Worker;                       /* the thread inflating ahead; 0 when none */
    HCOUNTER FreeSlots;                   /* slots the worker may fill */
    HCOUNTER FilledSlots;                 /* slots the copy may take */
    WORD WorkerSlot;                      /* the worker's next slot */
    WORD TakenSlot;                       /* the slot the copy reads from */
    BOOL HoldsSlot;                       /* the copy holds TakenSlot */
    BOOL AheadEnded;                      /* the copy took the last, empty slot */
    const BYTE *Ahead;                    /* the buffer requests are served from */
    DWORD AheadStart;                     /* the next byte to hand out */
    DWORD AheadEnd;                       /* one past the last byte inflated */
} PAYLOADREADER;

/* The one reader, defined in payload.cpp; all zero while nothing is open. */
extern PAYLOADREADER PayloadReader;

#endif
