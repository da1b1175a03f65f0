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

#define PAYLOAD_LANES_MAX 3 /* threads that may inflate pieces of the stream at once */

/* One inflater over a run of the compressed stream. */
typedef struct tagDECODER {
    void *Decompressor; /* the inflater's state; NULL when not open */
    BOOL HeaderRead;    /* the two header bytes are taken and sound (or lie behind) */
    INFLATESTEP Step;   /* what the inflater has left of its last refill */
    std::int16_t State; /* READ_GOING, READ_ENDED or READ_BROKEN: of the deflate data */
    DWORD Consumed;     /* the stream's bytes handed to the inflater: where its input ends */
    DWORD Bound;        /* the refills stop here: the stream's length, or a segment's end */
    BYTE *Staging;      /* refills are copied through it; NULL: read in place */
} DECODER;

/* How a lane's slot ends the segment it belongs to. */
#define SEGMENT_GOES_ON 0 /* more of the segment follows in the next slot */
#define SEGMENT_SYNCED 1  /* ended at a block's end, exactly at the start of segment Next */
#define SEGMENT_ENDED 2   /* the last block ended; the trailer starts at DataEnd */
#define SEGMENT_BROKEN 3  /* the data is no deflate stream from the segment's start */
#define SEGMENT_CUT 4     /* the stream's bytes ran out before its last block ended */

typedef struct tagLANESLOT {
    DWORD Length;  /* bytes inflated into the slot */
    BYTE End;      /* SEGMENT_GOES_ON ... */
    DWORD Next;    /* with SEGMENT_SYNCED: the segment that starts where this one ended */
    DWORD DataEnd; /* with SEGMENT_ENDED: where the deflate data ended */
    DWORD Sum;     /* with several lanes: the Adler-32 of the slot's bytes alone */
} LANESLOT;

/* A thread inflating into its own ring of PAYLOAD_RING_SLOTS buffers of
   PAYLOAD_AHEAD_SIZE bytes. With one lane it inflates the whole stream;
   with several, lane i inflates segments i, i + count, ... */
typedef struct tagLANE {
    BYTE *Ring; /* its slots, in one block */
    LANESLOT Slot[PAYLOAD_RING_SLOTS];
    HWORKER Worker;       /* 0 when none */
    HCOUNTER FreeSlots;   /* slots the lane may fill */
    HCOUNTER FilledSlots; /* slots the copy may take */
    WORD WorkerSlot;      /* the lane's next slot */
    WORD TakenSlot;       /* the slot the copy reads from */
    BOOL HoldsSlot;       /* the copy holds TakenSlot */
    DECODER Decoder;      /* for every segment but the first, which is Main's */
} LANE;

typedef struct tagPAYLOADREADER {
    HGLOBAL Resource;         /* the loaded payload resource, 0 when not loaded */
    const BYTE *ResourceBase; /* its first byte; non-null exactly while it is locked */
    const BYTE *StreamStart;  /* ResourceBase + 4 */
    DWORD Length;             /* the stream's length L */
    /* The inflater from the stream's start, through the staging buffer. */
    DECODER Main;
    std::int16_t State; /* what the copy has met: READ_GOING, READ_ENDED or READ_BROKEN */
    /* The reader computes the Adler-32 of what it inflates with a quicker
       sum than zlib's own, and compares it with the trailer itself: on the
       copy's thread, over each buffer as the copy takes it; with several
       lanes each lane sums its slots, and the copy joins the sums of the
       slots it takes, in order. */
    DWORD Check;
    HGLOBAL StagingHandle; /* 0 when not allocated */
    BYTE *Staging;         /* non-null exactly while the staging buffer is locked */
    /* Lane 0's ring; without a worker only its first slot is used. */
    HGLOBAL RingHandle; /* 0 when not allocated */
    BYTE *Ring;         /* non-null exactly while the ring is locked */
    WORD LaneCount;     /* 1, or the lanes inflating segments at once */
    LANE Lanes[PAYLOAD_LANES_MAX];
    HGLOBAL LaneRingsHandle; /* the other lanes' rings, in one block; 0 when none */
    BYTE *LaneRings;
    /* Where segments start, found as the lanes need them (under StartsLock):
       Starts[0] is the stream's start, each next one the end of the first
       00 00 FF FF that begins PayloadSegmentSpacing bytes past it. */
    HGLOBAL StartsHandle; /* 0 when none */
    DWORD *Starts;
    DWORD StartCount;    /* entries found */
    DWORD StartsLimit;   /* entries the table holds */
    BOOL StartsComplete; /* no start past the last one */
    HCOUNTER StartsLock; /* 1 while free */
    DWORD Segment;       /* the segment the copy takes bytes of */
    BOOL SegmentSynced;  /* its last slot is taken; SyncedAt follows */
    DWORD SyncedAt;
    DWORD Taken;       /* bytes the copy has taken from the lanes */
    DWORD Skip;        /* bytes to drop before the next taken: already taken once */
    BOOL AheadEnded;   /* the copy took the last slot */
    const BYTE *Ahead; /* the buffer requests are served from */
    DWORD AheadStart;  /* the next byte to hand out */
    DWORD AheadEnd;    /* one past the last byte inflated */
} PAYLOADREADER;

/* Lanes are used for streams of at least Minimum bytes whose first segment
   start lies within its first PAYLOAD_PROBE_SIZE bytes; the tests make
   segments small. */
typedef struct tagPAYLOADLANES {
    WORD Count;    /* at most PAYLOAD_LANES_MAX; 1: never */
    DWORD Spacing; /* compressed bytes at least from a segment's start to the next */
    DWORD Minimum; /* the stream's length at least */
} PAYLOADLANES;

extern PAYLOADLANES PayloadLanes;

/* The one reader, defined in payload.cpp; all zero while nothing is open. */
extern PAYLOADREADER PayloadReader;

#endif
