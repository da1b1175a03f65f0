/* payload.cpp -- the payload reader: the payload resource as a forward-only
   stream of decompressed bytes, and the archive's entry headers read from it.

   Once the payload is open, a second thread inflates it into a ring of
   buffers ahead of the copy; the copy's thread takes the buffers in turn.
   That thread only inflates: every file and registry call stays on the
   copy's thread, in the order it would make them anyway, so a damaged
   stream or a full disk is met at the same call either way. Where no second
   thread can be had, the copy's thread inflates each buffer when it needs it.

   A long stream that vlrkpack wrote has full flushes in it (an empty stored
   block, 00 00 FF FF, after which nothing refers back): there several lanes
   inflate segments of it at once, each from a candidate 00 00 FF FF with a
   fresh inflater, and the copy takes the segments in the stream's order. A
   segment's bytes are taken only when the one before it, itself taken,
   ended at a block's end exactly where it starts; a candidate that was no
   flush (the bytes lie inside a block) is inflated through by the lane
   before it, and the segment from it dropped. Should a segment that starts
   at a block's end still fail (it refers back past its start, or the data
   is damaged), the stream is inflated again from its start by one thread,
   the bytes already taken dropped: every byte handed out, and where the
   stream stops, are what one inflater from the start gives. */
#include <cstring>

#include "payload/archive.h"
#include "payload/checksum.h"
#include "payload/inflater.h"
#include "payload/payload_reader.h"
#include "startup/setup.h"

static_assert(ENTRY_NAME_SIZE == ARCHIVE_NAME_FIELD, "one name field for reader and writer");

#define STREAM_HEADER_SIZE 2  /* the zlib header: CMF and FLG */
#define STREAM_TRAILER_SIZE 4 /* the Adler-32 of the data, big-endian */

PAYLOADREADER PayloadReader;
PAYLOADLANES PayloadLanes = {2, 0x20000, 0x200000};

/* A stream whose first flush is not this near its start was written
   without them: it is read as one. */
#define PAYLOAD_PROBE_SIZE 0x400000

/* The stream's trailer, its 4-byte big-endian check value, right after the
   deflate data ending at `end`. It may lie across two refills, so it is
   read from the resource itself; FALSE when the stream's length leaves no
   room for it. */
static BOOL ReadTrailer(DWORD end, DWORD *value) {
    BYTE trailer[STREAM_TRAILER_SIZE];
    if (PayloadReader.Length - end < sizeof trailer)
        return FALSE;
    hmemcpy(trailer, PayloadReader.StreamStart + end, (LONG)sizeof trailer);
    *value = ((DWORD)trailer[0] << 24) | ((DWORD)trailer[1] << 16) | ((DWORD)trailer[2] << 8) |
             (DWORD)trailer[3];
    return TRUE;
}

/* The zlib header, as zlib itself checks it: deflate, a window of at most
   32 KB, the check bits, and no preset dictionary. */
static BOOL TakeHeader(INFLATESTEP *step) {
    if (step->InLeft < STREAM_HEADER_SIZE)
        return FALSE;
    BYTE method = step->In[0], flags = step->In[1];
    step->In += STREAM_HEADER_SIZE;
    step->InLeft -= STREAM_HEADER_SIZE;
    return ((method << 8) | flags) % 31 == 0 && (method & 0x0F) == 8 && (method >> 4) <= 7 &&
           (flags & 0x20) == 0;
}

/* The refill/inflate loop: up to `count` decompressed bytes at `destination`.
   Stops when the output is full, when the compressed bytes up to the
   decoder's bound are used up, or when the stream ends or breaks. An ended
   stream gives nothing more, and a broken one stays broken. The bytes are
   summed, and the trailer compared, by the copy's thread as it takes them
   (TakeInflated, CompareTrailer). */
static DWORD InflateInto(DECODER *decoder, BYTE *destination, DWORD count) {
    if (decoder->Decompressor == NULL || decoder->State != READ_GOING)
        return 0;
    INFLATESTEP *step = &decoder->Step;
    step->Out = destination;
    step->OutLeft = count;
    for (;;) {
        if (step->InLeft == 0 && decoder->Consumed < decoder->Bound) {
            /* The inflater has taken every byte handed to it: no byte is read twice or skipped. */
            DWORD chunk = decoder->Bound - decoder->Consumed;
            if (decoder->Staging != NULL) {
                if (chunk > PAYLOAD_STAGING_SIZE)
                    chunk = PAYLOAD_STAGING_SIZE;
                hmemcpy(decoder->Staging, PayloadReader.StreamStart + decoder->Consumed,
                        (LONG)chunk);
                step->In = decoder->Staging;
            } else {
                step->In = PayloadReader.StreamStart + decoder->Consumed;
            }
            decoder->Consumed += chunk;
            step->InLeft = chunk;
        }
        if (!decoder->HeaderRead) {
            /* The header comes whole with the first refill unless the stream is shorter. */
            if (!TakeHeader(step)) {
                decoder->State = READ_BROKEN;
                break;
            }
            decoder->HeaderRead = TRUE;
            continue;
        }
        /* With the input used up the inflater is still asked: it may hold
           bytes it has inflated and not yet given for want of room. */
        DWORD room = step->OutLeft;
        std::int16_t result = PayloadInflater->Run(decoder->Decompressor, step);
        if (result == INFLATE_ENDED)
            decoder->State = READ_ENDED;
        else if (result == INFLATE_BROKEN)
            decoder->State = READ_BROKEN;
        if (step->OutLeft == 0 || result != INFLATE_GOING)
            break;
        if (step->InLeft == 0 && decoder->Consumed == decoder->Bound && step->OutLeft == room)
            break; /* nothing more will come of this input */
    }
    return count - step->OutLeft;
}

/* The copy's thread sums each buffer as it takes it: the workers only
   inflate. After a fall back to one inflater the bytes taken once are
   dropped first; *bytes moves past them. */
static DWORD TakeInflated(const BYTE **bytes, DWORD count) {
    DWORD drop = PayloadReader.Skip < count ? PayloadReader.Skip : count;
    PayloadReader.Skip -= drop;
    *bytes += drop;
    count -= drop;
    PayloadReader.Check = UpdateAdler32(PayloadReader.Check, *bytes, count);
    PayloadReader.Taken += count;
    return count;
}

/* Once every inflated byte is summed: the deflate data that ended at `end`
   must be followed by a trailer that matches. Called on the copy's thread,
   with no worker inflating, so that nothing else touches the state. */
static void CompareTrailerAt(DWORD end) {
    DWORD trailer = 0;
    PayloadReader.State =
        ReadTrailer(end, &trailer) && trailer == PayloadReader.Check ? READ_ENDED : READ_BROKEN;
}

/* The same once the one inflater from the start has stopped; a broken
   stream stays broken, and a stream is judged once. */
static void CompareTrailer(void) {
    if (PayloadReader.State != READ_GOING)
        return;
    if (PayloadReader.Main.State == READ_BROKEN)
        PayloadReader.State = READ_BROKEN;
    else if (PayloadReader.Main.State == READ_ENDED)
        CompareTrailerAt(PayloadReader.Main.Consumed - PayloadReader.Main.Step.InLeft);
}

/* Inflated on the copy's thread itself: summed and, at the end, compared at
   once. The bytes given are at Ahead; 0 at the end. */
static DWORD InflateAndTake(void) {
    for (;;) {
        const BYTE *bytes = PayloadReader.Ring;
        DWORD got = InflateInto(&PayloadReader.Main, PayloadReader.Ring, PAYLOAD_AHEAD_SIZE);
        DWORD kept = TakeInflated(&bytes, got);
        CompareTrailer();
        PayloadReader.Ahead = bytes;
        if (kept != 0 || got == 0)
            return kept;
    }
}

/* The one worker: each free slot of lane 0 filled in turn, until a slot
   comes out empty (the stream ended or broke) or the reader is closed. */
static void InflateAhead(LPVOID) {
    LANE *lane = &PayloadReader.Lanes[0];
    for (;;) {
        if (!LowerCounter(lane->FreeSlots))
            return;
        WORD slot = lane->WorkerSlot;
        DWORD got = InflateInto(&PayloadReader.Main, lane->Ring + (DWORD)slot * PAYLOAD_AHEAD_SIZE,
                                PAYLOAD_AHEAD_SIZE);
        lane->Slot[slot].Length = got;
        lane->WorkerSlot = (WORD)((slot + 1) % PAYLOAD_RING_SLOTS);
        RaiseCounter(lane->FilledSlots);
        if (got == 0)
            return;
    }
}

/* A movable block of `size` bytes, allocated and locked: its address, or
   NULL when either fails (`*handle` then says what there is to free). */
static LPVOID TakeBlock(HGLOBAL *handle, DWORD size) {
    *handle = GlobalAlloc(GMEM_MOVEABLE, size);
    return *handle != 0 ? GlobalLock(*handle) : NULL;
}

/* Gives back what TakeBlock got: unlocked where it was locked, then freed. */
static void GiveBlock(HGLOBAL handle, const void *locked) {
    if (handle == 0)
        return;
    if (locked != NULL)
        GlobalUnlock(handle);
    GlobalFree(handle);
}

/* Where segment `index` starts; the stream's length when there is no such
   segment. The starts are found in order, by whichever lane first needs
   one, under the lock. */
static DWORD NextStart(DWORD from, DWORD limit);

static DWORD SegmentStart(DWORD index) {
    if (!LowerCounter(PayloadReader.StartsLock))
        return PayloadReader.Length; /* the reader is closing */
    while (PayloadReader.StartCount <= index && !PayloadReader.StartsComplete) {
        DWORD next = PayloadReader.StartCount < PayloadReader.StartsLimit
                         ? NextStart(PayloadReader.Starts[PayloadReader.StartCount - 1],
                                     PayloadReader.Length)
                         : PayloadReader.Length;
        if (next >= PayloadReader.Length)
            PayloadReader.StartsComplete = TRUE;
        else
            PayloadReader.Starts[PayloadReader.StartCount++] = next;
    }
    DWORD start =
        index < PayloadReader.StartCount ? PayloadReader.Starts[index] : PayloadReader.Length;
    RaiseCounter(PayloadReader.StartsLock);
    return start;
}

/* The end of the first 00 00 FF FF that begins at least PayloadLanes.Spacing
   bytes past `from` and ends by `limit`; `limit` when there is none. */
static DWORD NextStart(DWORD from, DWORD limit) {
    const BYTE *stream = PayloadReader.StreamStart;
    if (limit < 4 || PayloadLanes.Spacing > limit - 4 || from > limit - 4 - PayloadLanes.Spacing)
        return limit;
    /* Each FF found is tried as the pattern's third byte. */
    for (DWORD at = from + PayloadLanes.Spacing + 2; at + 2 <= limit;) {
        const BYTE *ff = (const BYTE *)std::memchr(stream + at, 0xFF, limit - 1 - at);
        if (ff == NULL)
            break;
        DWORD third = (DWORD)(ff - stream);
        if (stream[third + 1] == 0xFF && stream[third - 1] == 0 && stream[third - 2] == 0)
            return third + 2;
        at = third + 1;
    }
    return limit;
}

/* One segment inflated by `lane` into its slots, from the decoder's place to
   its bound, and on through the next segments' starts while it ends inside
   a block there. FALSE once the reader is closing. */
static BOOL InflateSegment(LANE *lane, DWORD segment, DECODER *decoder) {
    DWORD next = segment + 1; /* the segment whose start is the bound */
    for (;;) {
        if (!LowerCounter(lane->FreeSlots))
            return FALSE;
        WORD slot = lane->WorkerSlot;
        BYTE *out = lane->Ring + (DWORD)slot * PAYLOAD_AHEAD_SIZE;
        DWORD got = 0;
        BYTE end = SEGMENT_GOES_ON;
        for (;;) {
            got += InflateInto(decoder, out + got, PAYLOAD_AHEAD_SIZE - got);
            if (decoder->State != READ_GOING) {
                end = decoder->State == READ_ENDED ? SEGMENT_ENDED : SEGMENT_BROKEN;
                break;
            }
            if (got == PAYLOAD_AHEAD_SIZE)
                break;
            /* The input is used up at the bound, and everything inflated given. */
            if (decoder->Bound >= PayloadReader.Length) {
                end = SEGMENT_CUT;
                break;
            }
            if (PayloadInflater->AtBlockEnd(decoder->Decompressor)) {
                end = SEGMENT_SYNCED;
                break;
            }
            decoder->Bound = SegmentStart(++next);
        }
        LANESLOT *record = &lane->Slot[slot];
        /* Summed here, where it costs the copy's thread nothing. */
        record->Sum = UpdateAdler32(ADLER32_START, out, got);
        record->Length = got;
        record->End = end;
        record->Next = next;
        record->DataEnd = decoder->Consumed - decoder->Step.InLeft;
        lane->WorkerSlot = (WORD)((slot + 1) % PAYLOAD_RING_SLOTS);
        RaiseCounter(lane->FilledSlots);
        if (end != SEGMENT_GOES_ON)
            return TRUE;
    }
}

/* Lane i: segments i, i + count, ... until there are no more. Segment 0 is
   Main's, already under way from the open. */
static void RunLane(LPVOID argument) {
    LANE *lane = (LANE *)argument;
    DWORD segment = (DWORD)(lane - PayloadReader.Lanes);
    for (;; segment += PayloadReader.LaneCount) {
        DECODER *decoder = &PayloadReader.Main;
        if (segment != 0) {
            DWORD start = SegmentStart(segment);
            if (start >= PayloadReader.Length)
                return;
            decoder = &lane->Decoder;
            PayloadInflater->Reset(decoder->Decompressor);
            decoder->Step.In = NULL;
            decoder->Step.InLeft = 0;
            decoder->State = READ_GOING;
            decoder->Consumed = start;
            decoder->Bound = SegmentStart(segment + 1);
        }
        DWORD from = decoder->Consumed - decoder->Step.InLeft;
        if (!InflateSegment(lane, segment, decoder))
            return;
        /* Read in place and done with: its pages need not stay in memory.
           Main's refills give theirs back as they go. */
        if (decoder != &PayloadReader.Main)
            DiscardResourceBytes(PayloadReader.StreamStart + from,
                                 decoder->Consumed - decoder->Step.InLeft - from);
    }
}

/* The copy's thread gives back the slot it holds. */
static void ReleaseSlot(LANE *lane) {
    if (!lane->HoldsSlot)
        return;
    lane->HoldsSlot = FALSE;
    lane->TakenSlot = (WORD)((lane->TakenSlot + 1) % PAYLOAD_RING_SLOTS);
    RaiseCounter(lane->FreeSlots);
}

/* A segment whose bytes an earlier lane gave: its slots are taken and
   given back unread. FALSE once the reader is closing. */
static BOOL DropSegment(DWORD segment) {
    LANE *lane = &PayloadReader.Lanes[segment % PayloadReader.LaneCount];
    for (;;) {
        if (!LowerCounter(lane->FilledSlots))
            return FALSE;
        BYTE end = lane->Slot[lane->TakenSlot].End;
        lane->HoldsSlot = TRUE;
        ReleaseSlot(lane);
        if (end != SEGMENT_GOES_ON)
            return TRUE;
    }
}

static void StopInflatingAhead(void);
static void StartInflatingAhead(void);
static void ReleaseLanes(void);
static DWORD NextAhead(void);

/* A segment that starts at a block's end failed: one inflater goes through
   the stream again from its start, and the bytes the copy has taken are
   dropped as they come again. */
static void FallBackToOneLane(void) {
    StopInflatingAhead();
    DECODER *main = &PayloadReader.Main;
    PayloadInflater->Reset(main->Decompressor);
    main->HeaderRead = FALSE;
    main->Step.In = NULL;
    main->Step.InLeft = 0;
    main->State = READ_GOING;
    main->Consumed = 0;
    main->Bound = PayloadReader.Length;
    ReleaseLanes();
    PayloadReader.Skip = PayloadReader.Taken;
    PayloadReader.AheadEnded = FALSE;
    StartInflatingAhead();
}

/* The next buffer from the lanes into Ahead: its length, 0 at the end. */
static DWORD NextFromLanes(void) {
    for (;;) {
        LANE *lane = &PayloadReader.Lanes[PayloadReader.Segment % PayloadReader.LaneCount];
        ReleaseSlot(lane);
        if (PayloadReader.AheadEnded)
            return 0;
        if (PayloadReader.SegmentSynced) {
            PayloadReader.SegmentSynced = FALSE;
            while (++PayloadReader.Segment < PayloadReader.SyncedAt)
                if (!DropSegment(PayloadReader.Segment)) {
                    PayloadReader.AheadEnded = TRUE;
                    return 0;
                }
            lane = &PayloadReader.Lanes[PayloadReader.Segment % PayloadReader.LaneCount];
        }
        if (!LowerCounter(lane->FilledSlots)) {
            PayloadReader.AheadEnded = TRUE;
            return 0;
        }
        const LANESLOT *record = &lane->Slot[lane->TakenSlot];
        if (record->End == SEGMENT_BROKEN) {
            FallBackToOneLane();
            if (PayloadReader.Lanes[0].Worker == 0 && PayloadReader.AheadEnd != 0)
                return PayloadReader.AheadEnd; /* the open's piece, on this thread */
            return NextAhead();
        }
        lane->HoldsSlot = TRUE;
        /* The slot's own sum joins the check; nothing is skipped with lanes. */
        DWORD length = record->Length;
        PayloadReader.Check = CombineAdler32(PayloadReader.Check, record->Sum, length);
        PayloadReader.Taken += length;
        if (record->End == SEGMENT_SYNCED) {
            PayloadReader.SegmentSynced = TRUE;
            PayloadReader.SyncedAt = record->Next;
        } else if (record->End == SEGMENT_ENDED) {
            PayloadReader.AheadEnded = TRUE;
            CompareTrailerAt(record->DataEnd);
        } else if (record->End == SEGMENT_CUT) {
            PayloadReader.AheadEnded = TRUE;
        }
        PayloadReader.Ahead = lane->Ring + (DWORD)lane->TakenSlot * PAYLOAD_AHEAD_SIZE;
        if (length != 0)
            return length;
    }
}

/* The next buffer of inflated bytes into Ahead: its length, 0 at the end. */
static DWORD NextAhead(void) {
    if (PayloadReader.LaneCount > 1)
        return NextFromLanes();
    LANE *lane = &PayloadReader.Lanes[0];
    if (lane->Worker == 0)
        return InflateAndTake();
    for (;;) {
        if (PayloadReader.AheadEnded)
            return 0;
        ReleaseSlot(lane);
        if (!LowerCounter(lane->FilledSlots)) {
            PayloadReader.AheadEnded = TRUE;
            return 0;
        }
        lane->HoldsSlot = TRUE;
        const BYTE *bytes = lane->Ring + (DWORD)lane->TakenSlot * PAYLOAD_AHEAD_SIZE;
        DWORD got = lane->Slot[lane->TakenSlot].Length;
        DWORD length = TakeInflated(&bytes, got);
        if (got == 0) {
            /* The worker's last slot: it inflates no more, and the state is ours. */
            PayloadReader.AheadEnded = TRUE;
            CompareTrailer();
        }
        PayloadReader.Ahead = bytes;
        if (length != 0 || got == 0)
            return length;
    }
}

/* What is left in the ahead buffer, refilled first when it is used up;
   0 at the end of the stream. */
static DWORD AheadLeft(void) {
    if (PayloadReader.AheadStart == PayloadReader.AheadEnd) {
        PayloadReader.AheadStart = 0;
        PayloadReader.AheadEnd = NextAhead();
    }
    return PayloadReader.AheadEnd - PayloadReader.AheadStart;
}

/* Up to `count` bytes from the ahead buffer, refilled as it runs empty. */
static WORD ReadAhead(BYTE *destination, WORD count) {
    WORD got = 0;
    while (got < count) {
        DWORD part = AheadLeft();
        if (part == 0)
            break;
        if (part > (DWORD)(count - got))
            part = (DWORD)(count - got);
        std::memcpy(destination + got, PayloadReader.Ahead + PayloadReader.AheadStart, part);
        PayloadReader.AheadStart += part;
        got = (WORD)(got + part);
    }
    return got;
}

/* Lanes where they pay: a long stream with a flush near its start, and
   every lane's ring, inflater and the table of starts to be had. FALSE,
   with nothing kept, for one lane. */
static BOOL PrepareLanes(void) {
    WORD count =
        PayloadLanes.Count > PAYLOAD_LANES_MAX ? (WORD)PAYLOAD_LANES_MAX : PayloadLanes.Count;
    /* The copy's thread keeps a processor of its own: lanes beyond the
       others would only take turns. */
    WORD processors = WorkerProcessors();
    if (count > processors - 1)
        count = (WORD)(processors - 1);
    if (count < 2 || PayloadReader.Length < PayloadLanes.Minimum || PayloadLanes.Spacing == 0)
        return FALSE;
    DWORD probe =
        PayloadReader.Length < PAYLOAD_PROBE_SIZE ? PayloadReader.Length : PAYLOAD_PROBE_SIZE;
    DWORD first = NextStart(0, probe);
    if (first >= probe)
        return FALSE;
    DWORD limit = PayloadReader.Length / PayloadLanes.Spacing + 2;
    PayloadReader.Starts =
        (DWORD *)TakeBlock(&PayloadReader.StartsHandle, limit * (DWORD)sizeof(DWORD));
    DWORD ring = (DWORD)PAYLOAD_RING_SLOTS * PAYLOAD_AHEAD_SIZE;
    PayloadReader.LaneRings =
        (BYTE *)TakeBlock(&PayloadReader.LaneRingsHandle, (DWORD)(count - 1) * ring);
    BOOL ready = PayloadReader.Starts != NULL && PayloadReader.LaneRings != NULL;
    for (WORD i = 0; i < count && ready; ++i) {
        LANE *lane = &PayloadReader.Lanes[i];
        if (i != 0)
            lane->Ring = PayloadReader.LaneRings + (DWORD)(i - 1) * ring;
        lane->Decoder.Decompressor = PayloadInflater->Open();
        lane->Decoder.HeaderRead = TRUE;
        ready = lane->Decoder.Decompressor != NULL;
    }
    PayloadReader.LaneCount = count;
    if (!ready) {
        ReleaseLanes();
        return FALSE;
    }
    PayloadReader.StartsLimit = limit;
    PayloadReader.Starts[0] = 0;
    PayloadReader.Starts[1] = first;
    PayloadReader.StartCount = 2;
    PayloadReader.Main.Bound = first;
    return TRUE;
}

/* The other lanes' rings, inflaters and the starts given back: one lane. */
static void ReleaseLanes(void) {
    for (WORD i = 0; i < PAYLOAD_LANES_MAX; ++i) {
        LANE *lane = &PayloadReader.Lanes[i];
        if (lane->Decoder.Decompressor != NULL)
            PayloadInflater->Close(lane->Decoder.Decompressor);
        std::memset(&lane->Decoder, 0, sizeof lane->Decoder);
        if (i != 0)
            std::memset(lane, 0, sizeof *lane);
    }
    GiveBlock(PayloadReader.LaneRingsHandle, PayloadReader.LaneRings);
    GiveBlock(PayloadReader.StartsHandle, PayloadReader.Starts);
    PayloadReader.LaneRingsHandle = PayloadReader.StartsHandle = 0;
    PayloadReader.LaneRings = NULL;
    PayloadReader.Starts = NULL;
    PayloadReader.StartCount = PayloadReader.StartsLimit = 0;
    PayloadReader.StartsComplete = FALSE;
    PayloadReader.LaneCount = 1;
    PayloadReader.Main.Bound = PayloadReader.Length;
}

/* Every lane's counters, fresh: lane 0 holds the open's piece in its first slot. */
static BOOL CreateLaneCounters(void) {
    BOOL made = TRUE;
    for (WORD i = 0; i < PayloadReader.LaneCount; ++i) {
        LANE *lane = &PayloadReader.Lanes[i];
        lane->FreeSlots = CreateCounter(i == 0 ? PAYLOAD_RING_SLOTS - 1 : PAYLOAD_RING_SLOTS);
        lane->FilledSlots = CreateCounter(i == 0 ? 1 : 0);
        lane->WorkerSlot = i == 0 ? 1 : 0;
        lane->TakenSlot = 0;
        lane->HoldsSlot = FALSE;
        made = made && lane->FreeSlots != 0 && lane->FilledSlots != 0;
    }
    if (PayloadReader.LaneCount > 1) {
        PayloadReader.StartsLock = CreateCounter(1);
        made = made && PayloadReader.StartsLock != 0;
    }
    return made;
}

/* Starts the lanes (the last, lane 0, once the others run) or the one
   worker over fresh counters; without them, the copy's thread inflates for
   itself. A short first piece is inflated here, on the copy's thread, into
   lane 0's first slot: the archive's header is read from it at once, and a
   new thread can take milliseconds to run at all; the rest is the
   workers', so that the open costs the copy's thread little. A stream that
   ended or broke within that piece leaves the workers nothing to do, and
   none is started. */
static void StartInflatingAhead(void) {
    LANE *first = &PayloadReader.Lanes[0];
    DWORD got = InflateInto(&PayloadReader.Main, PayloadReader.Ring, PAYLOAD_FIRST_SIZE);
    first->Slot[0].Length = got;
    first->Slot[0].End = SEGMENT_GOES_ON;
    if (PayloadReader.LaneCount > 1)
        first->Slot[0].Sum = UpdateAdler32(ADLER32_START, PayloadReader.Ring, got);
    BOOL started = FALSE;
    if (PayloadReader.Main.State == READ_GOING && PayloadReader.LaneCount > 1) {
        started = CreateLaneCounters();
        for (WORD i = PayloadReader.LaneCount; started && i-- > 0;) {
            LANE *lane = &PayloadReader.Lanes[i];
            lane->Worker = StartWorker(RunLane, lane);
            started = lane->Worker != 0;
        }
        if (!started) {
            StopInflatingAhead();
            ReleaseLanes();
        }
    }
    if (!started && PayloadReader.Main.State == READ_GOING) {
        ReleaseLanes();
        started = CreateLaneCounters();
        if (started)
            first->Worker = StartWorker(InflateAhead, NULL);
        started = first->Worker != 0;
    }
    if (!started) {
        StopInflatingAhead();
        /* Without a worker the first piece is simply the ahead buffer. */
        const BYTE *bytes = PayloadReader.Ring;
        PayloadReader.AheadEnd = TakeInflated(&bytes, got);
        PayloadReader.Ahead = bytes;
        PayloadReader.AheadStart = 0;
        CompareTrailer();
    }
}

/* Stops every worker wherever it is and waits for it; the counters go too. */
static void StopInflatingAhead(void) {
    for (WORD i = 0; i < PAYLOAD_LANES_MAX; ++i) {
        LANE *lane = &PayloadReader.Lanes[i];
        AbandonCounter(lane->FreeSlots);
        AbandonCounter(lane->FilledSlots);
    }
    AbandonCounter(PayloadReader.StartsLock);
    for (WORD i = 0; i < PAYLOAD_LANES_MAX; ++i) {
        LANE *lane = &PayloadReader.Lanes[i];
        if (lane->Worker != 0)
            JoinWorker(lane->Worker);
        DeleteCounter(lane->FreeSlots);
        DeleteCounter(lane->FilledSlots);
        lane->Worker = 0;
        lane->FreeSlots = lane->FilledSlots = 0;
        lane->HoldsSlot = FALSE;
    }
    DeleteCounter(PayloadReader.StartsLock);
    PayloadReader.StartsLock = 0;
}

WORD ReadPayload(LPVOID destination, WORD count) {
    WORD got = ReadAhead((BYTE *)destination, count);
    InstallState.BytesRead += got;
    return got;
}

const BYTE *TakePayload(WORD count) {
    if (AheadLeft() < count)
        return NULL;
    const BYTE *bytes = PayloadReader.Ahead + PayloadReader.AheadStart;
    PayloadReader.AheadStart += count;
    InstallState.BytesRead += count;
    return bytes;
}

std::int16_t OpenPayload(void) {
    HRSRC info = FindResource(InstallState.InstanceHandle, MAKEINTRESOURCE(PAYLOAD_RESOURCE_NUMBER),
                              MAKEINTRESOURCE(PAYLOAD_RESOURCE_TYPE));
    if (info == 0) {
        ReportFailure("dataNotFound");
        return -1;
    }
    PayloadReader.Resource = LoadResource(InstallState.InstanceHandle, info);
    if (PayloadReader.Resource != 0)
        PayloadReader.ResourceBase = (const BYTE *)LockResource(PayloadReader.Resource);
    if (PayloadReader.ResourceBase == NULL) {
        ReportFailure("corData");
        return -1;
    }

    /* The length field must fit, and the stream it announces must lie inside
       the resource: a larger L would make the refill read past its end. */
    DWORD resourceSize = SizeofResource(InstallState.InstanceHandle, info);
    if (resourceSize < PAYLOAD_LENGTH_SIZE) {
        ReportFailure("corData");
        return -1;
    }
    DWORD length = GetLittle32(PayloadReader.ResourceBase);
    if (length > resourceSize - PAYLOAD_LENGTH_SIZE) {
        ReportFailure("corData");
        return -1;
    }
    PayloadReader.Length = length;
    PayloadReader.StreamStart = PayloadReader.ResourceBase + PAYLOAD_LENGTH_SIZE;

    PayloadReader.Staging = (BYTE *)TakeBlock(&PayloadReader.StagingHandle, PAYLOAD_STAGING_SIZE);
    if (PayloadReader.Staging == NULL) {
        ReportFailure("noMem");
        return -1;
    }

    PayloadReader.Ring = (BYTE *)TakeBlock(&PayloadReader.RingHandle,
                                           (DWORD)PAYLOAD_RING_SLOTS * PAYLOAD_AHEAD_SIZE);
    if (PayloadReader.Ring == NULL) {
        ReportFailure("noMem");
        return -1;
    }

    PayloadReader.Lanes[0].Ring = PayloadReader.Ring;

    /* An inflater fails to open only for want of memory. */
    PayloadReader.Main.Decompressor = PayloadInflater->Open();
    if (PayloadReader.Main.Decompressor == NULL) {
        ReportFailure("noMem");
        return -1;
    }
    PayloadReader.Main.State = READ_GOING;
    PayloadReader.Main.Bound = length;
    PayloadReader.Main.Staging = PayloadReader.Staging;
    PayloadReader.State = READ_GOING;
    PayloadReader.Check = ADLER32_START;
    PayloadReader.LaneCount = 1;
    PrepareLanes();
    StartInflatingAhead();

    BYTE header[ARCHIVE_HEADER_SIZE];
    if (ReadPayload(header, 2) != 2 || ReadPayload(header + 2, 4) != 4) {
        ReportFailure("corData");
        return -1;
    }
    InstallState.EntryCount = GetLittle16(header);
    InstallState.TotalSize = GetLittle32(header + 2);
    InstallState.BytesRead = 0;
    return 0;
}

std::int16_t ReadEntryHeader(ARCHIVEENTRY *entry) {
    entry->Name[0] = '\0';
    entry->Size = 0;

    BYTE length = 0;
    if (ReadPayload(&length, 1) != 1)
        return -1;
    /* The name and its NUL must fit the 50-byte field. */
    if (length == 0 || length > ARCHIVE_NAME_FIELD)
        return -1;
    if (ReadPayload(entry->Name, length) != length ||
        std::memchr(entry->Name, '\0', length) == NULL) {
        entry->Name[0] = '\0';
        return -1;
    }

    BYTE size[ARCHIVE_SIZE_FIELD];
    if (ReadPayload(size, ARCHIVE_SIZE_FIELD) != ARCHIVE_SIZE_FIELD) {
        entry->Name[0] = '\0';
        return -1;
    }
    entry->Size = GetLittle32(size);
    return 0;
}

std::int16_t FinishPayload(void) {
    /* Whatever follows the last entry is read and dropped, outside BytesRead,
       so that the stream's end is reached and its Adler-32 compared. */
    BYTE discard[256];
    while (ReadAhead(discard, sizeof discard) != 0) {
    }
    /* The worker has given its last slot: it is gone before the copy ends. */
    StopInflatingAhead();
    return PayloadReader.Main.Decompressor != NULL && PayloadReader.State == READ_ENDED ? 0 : -1;
}

void ClosePayload(void) {
    StopInflatingAhead();
    ReleaseLanes();
    GiveBlock(PayloadReader.RingHandle, PayloadReader.Ring);
    GiveBlock(PayloadReader.StagingHandle, PayloadReader.Staging);
    if (PayloadReader.Resource != 0) {
        if (PayloadReader.ResourceBase != NULL)
            GlobalUnlock(PayloadReader.Resource);
        FreeResource(PayloadReader.Resource);
    }
    if (PayloadReader.Main.Decompressor != NULL)
        PayloadInflater->Close(PayloadReader.Main.Decompressor);
    std::memset(&PayloadReader, 0, sizeof PayloadReader);
}

void ResetPayload(void) {
    /* A machine that ends joins the workers it gave, so the worker is
       stopped here only on a machine that still runs. The machine that held
       the resource and the buffers may be gone; only the inflater's memory
       is ours to give back. */
    StopInflatingAhead();
    if (PayloadReader.Main.Decompressor != NULL)
        PayloadInflater->Close(PayloadReader.Main.Decompressor);
    for (WORD i = 0; i < PAYLOAD_LANES_MAX; ++i)
        if (PayloadReader.Lanes[i].Decoder.Decompressor != NULL)
            PayloadInflater->Close(PayloadReader.Lanes[i].Decoder.Decompressor);
    std::memset(&PayloadReader, 0, sizeof PayloadReader);
}
