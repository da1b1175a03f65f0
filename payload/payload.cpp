/* payload.cpp -- the payload reader: the payload resource as a forward-only
   stream of decompressed bytes, and the archive's entry headers read from it.

   Once the payload is open, a second thread inflates it into a ring of
   buffers ahead of the copy; the copy's thread takes the buffers in turn.
   That thread only inflates: every file and registry call stays on the
   copy's thread, in the order it would make them anyway, so a damaged
   stream or a full disk is met at the same call either way. Where no second
   thread can be had, the copy's thread inflates each buffer when it needs it. */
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

/* The stream's trailer, its 4-byte big-endian check value, right after the
   deflate data. It may lie across two refills, so it is read from the
   resource itself; FALSE when the stream's length leaves no room for it. */
static BOOL ReadTrailer(DWORD *value) {
    BYTE trailer[STREAM_TRAILER_SIZE];
    DWORD end = PayloadReader.Consumed - PayloadReader.Step.InLeft;
    if (PayloadReader.Length - end < sizeof trailer)
        return FALSE;
    hmemcpy(trailer, PayloadReader.StreamStart + end, (LONG)sizeof trailer);
    *value = ((DWORD)trailer[0] << 24) | ((DWORD)trailer[1] << 16) | ((DWORD)trailer[2] << 8) |
             (DWORD)trailer[3];
    return TRUE;
}

/* The zlib header, as zlib itself checks it: deflate, a window of at most
   32 KB, the check bits, and no preset dictionary. */
static BOOL TakeHeader(void) {
    if (PayloadReader.Step.InLeft < STREAM_HEADER_SIZE)
        return FALSE;
    BYTE method = PayloadReader.Step.In[0], flags = PayloadReader.Step.In[1];
    PayloadReader.Step.In += STREAM_HEADER_SIZE;
    PayloadReader.Step.InLeft -= STREAM_HEADER_SIZE;
    return ((method << 8) | flags) % 31 == 0 && (method & 0x0F) == 8 && (method >> 4) <= 7 &&
           (flags & 0x20) == 0;
}

/* The refill/inflate loop: up to `count` decompressed bytes at `destination`.
   Stops when the output is full, when the compressed bytes are used up, or
   when the stream ends or breaks. An ended stream gives nothing more, and a
   broken one stays broken. The bytes are summed, and the trailer compared,
   by the copy's thread as it takes them (TakeInflated, CompareTrailer). */
static DWORD InflateInto(BYTE *destination, DWORD count) {
    if (PayloadReader.Decompressor == NULL || PayloadReader.State != READ_GOING)
        return 0;
    INFLATESTEP *step = &PayloadReader.Step;
    step->Out = destination;
    step->OutLeft = count;
    for (;;) {
        if (step->InLeft == 0 && PayloadReader.Remaining != 0) {
            /* The inflater has taken every byte handed to it: no byte is read twice or skipped. */
            DWORD chunk = PayloadReader.Remaining > PAYLOAD_STAGING_SIZE
                              ? (DWORD)PAYLOAD_STAGING_SIZE
                              : PayloadReader.Remaining;
            hmemcpy(PayloadReader.Staging, PayloadReader.StreamStart + PayloadReader.Consumed,
                    (LONG)chunk);
            PayloadReader.Remaining -= chunk;
            PayloadReader.Consumed += chunk;
            step->In = PayloadReader.Staging;
            step->InLeft = chunk;
        }
        if (!PayloadReader.HeaderRead) {
            /* The header comes whole with the first refill unless the stream is shorter. */
            if (!TakeHeader()) {
                PayloadReader.State = READ_BROKEN;
                break;
            }
            PayloadReader.HeaderRead = TRUE;
            continue;
        }
        /* With the input used up the inflater is still asked: it may hold
           bytes it has inflated and not yet given for want of room. */
        DWORD room = step->OutLeft;
        std::int16_t result = PayloadInflater->Run(PayloadReader.Decompressor, step);
        if (result == INFLATE_ENDED)
            PayloadReader.State = READ_ENDED;
        else if (result == INFLATE_BROKEN)
            PayloadReader.State = READ_BROKEN;
        if (step->OutLeft == 0 || result != INFLATE_GOING)
            break;
        if (step->InLeft == 0 && PayloadReader.Remaining == 0 && step->OutLeft == room)
            break; /* the stream is cut short: nothing more will come */
    }
    return count - step->OutLeft;
}

/* The copy's thread sums each buffer as it takes it: the worker only inflates. */
static void TakeInflated(const BYTE *bytes, DWORD count) {
    PayloadReader.Check = UpdateAdler32(PayloadReader.Check, bytes, count);
}

/* Once every inflated byte is summed: an ended stream's trailer must match.
   Called on the copy's thread, with no worker inflating, so that nothing
   else touches the state; a broken stream stays broken. */
static void CompareTrailer(void) {
    if (PayloadReader.State != READ_ENDED)
        return;
    DWORD trailer = 0;
    if (!ReadTrailer(&trailer) || trailer != PayloadReader.Check)
        PayloadReader.State = READ_BROKEN;
}

/* Inflated on the copy's thread itself: summed and, at the end, compared at once. */
static DWORD InflateAndTake(BYTE *destination, DWORD count) {
    DWORD got = InflateInto(destination, count);
    TakeInflated(destination, got);
    CompareTrailer();
    return got;
}

/* The worker: each free slot filled in turn, until a slot comes out empty
   (the stream ended or broke) or the reader is closed. */
static void InflateAhead(LPVOID) {
    for (;;) {
        if (!LowerCounter(PayloadReader.FreeSlots))
            return;
        WORD slot = PayloadReader.WorkerSlot;
        DWORD got =
            InflateInto(PayloadReader.Ring + (DWORD)slot * PAYLOAD_AHEAD_SIZE, PAYLOAD_AHEAD_SIZE);
        PayloadReader.SlotLength[slot] = got;
        PayloadReader.WorkerSlot = (WORD)((slot + 1) % PAYLOAD_RING_SLOTS);
        RaiseCounter(PayloadReader.FilledSlots);
        if (got == 0)
            return;
    }
}

/* The next buffer of inflated bytes into Ahead: its length, 0 at the end. */
static DWORD NextAhead(void) {
    if (PayloadReader.Worker == 0) {
        PayloadReader.Ahead = PayloadReader.Ring;
        return InflateAndTake(PayloadReader.Ring, PAYLOAD_AHEAD_SIZE);
    }
    if (PayloadReader.AheadEnded)
        return 0;
    if (PayloadReader.HoldsSlot) {
        PayloadReader.HoldsSlot = FALSE;
        PayloadReader.TakenSlot = (WORD)((PayloadReader.TakenSlot + 1) % PAYLOAD_RING_SLOTS);
        RaiseCounter(PayloadReader.FreeSlots);
    }
    if (!LowerCounter(PayloadReader.FilledSlots)) {
        PayloadReader.AheadEnded = TRUE;
        return 0;
    }
    PayloadReader.HoldsSlot = TRUE;
    PayloadReader.Ahead = PayloadReader.Ring + (DWORD)PayloadReader.TakenSlot * PAYLOAD_AHEAD_SIZE;
    DWORD length = PayloadReader.SlotLength[PayloadReader.TakenSlot];
    TakeInflated(PayloadReader.Ahead, length);
    if (length == 0) {
        /* The worker's last slot: it inflates no more, and the state is ours. */
        PayloadReader.AheadEnded = TRUE;
        CompareTrailer();
    }
    return length;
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

/* Starts the worker over fresh counters; without either, the copy's
   thread inflates for itself. A short first piece is inflated here, on the
   copy's thread, into the first slot: the archive's header is read from it
   at once, and a new thread can take milliseconds to run at all; the rest
   is the worker's, so that the open costs the copy's thread little. A
   stream that ended or broke within that piece leaves the worker nothing to
   do, and none is started. */
static void StartInflatingAhead(void) {
    DWORD first = InflateInto(PayloadReader.Ring, PAYLOAD_FIRST_SIZE);
    if (PayloadReader.State == READ_GOING) {
        PayloadReader.FreeSlots = CreateCounter(PAYLOAD_RING_SLOTS - 1);
        PayloadReader.FilledSlots = CreateCounter(1);
        PayloadReader.SlotLength[0] = first;
        PayloadReader.WorkerSlot = 1;
        if (PayloadReader.FreeSlots != 0 && PayloadReader.FilledSlots != 0)
            PayloadReader.Worker = StartWorker(InflateAhead, NULL);
    }
    if (PayloadReader.Worker == 0) {
        DeleteCounter(PayloadReader.FreeSlots);
        DeleteCounter(PayloadReader.FilledSlots);
        PayloadReader.FreeSlots = PayloadReader.FilledSlots = 0;
        PayloadReader.WorkerSlot = 0;
        TakeInflated(PayloadReader.Ring, first);
        CompareTrailer();
        /* Without a worker the first piece is simply the ahead buffer. */
        PayloadReader.Ahead = PayloadReader.Ring;
        PayloadReader.AheadStart = 0;
        PayloadReader.AheadEnd = first;
    }
}

/* Stops the worker wherever it is and waits for it; the counters go too. */
static void StopInflatingAhead(void) {
    if (PayloadReader.Worker == 0)
        return;
    AbandonCounter(PayloadReader.FreeSlots);
    AbandonCounter(PayloadReader.FilledSlots);
    JoinWorker(PayloadReader.Worker);
    DeleteCounter(PayloadReader.FreeSlots);
    DeleteCounter(PayloadReader.FilledSlots);
    PayloadReader.Worker = 0;
    PayloadReader.FreeSlots = PayloadReader.FilledSlots = 0;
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
    PayloadReader.Remaining = length;
    PayloadReader.Consumed = 0;
    PayloadReader.StreamStart = PayloadReader.ResourceBase + PAYLOAD_LENGTH_SIZE;

    PayloadReader.StagingHandle = GlobalAlloc(GMEM_MOVEABLE, PAYLOAD_STAGING_SIZE);
    if (PayloadReader.StagingHandle != 0)
        PayloadReader.Staging = (BYTE *)GlobalLock(PayloadReader.StagingHandle);
    if (PayloadReader.Staging == NULL) {
        ReportFailure("noMem");
        return -1;
    }

    PayloadReader.RingHandle =
        GlobalAlloc(GMEM_MOVEABLE, (DWORD)PAYLOAD_RING_SLOTS * PAYLOAD_AHEAD_SIZE);
    if (PayloadReader.RingHandle != 0)
        PayloadReader.Ring = (BYTE *)GlobalLock(PayloadReader.RingHandle);
    if (PayloadReader.Ring == NULL) {
        ReportFailure("noMem");
        return -1;
    }

    /* An inflater fails to open only for want of memory. */
    PayloadReader.Decompressor = PayloadInflater->Open();
    if (PayloadReader.Decompressor == NULL) {
        ReportFailure("noMem");
        return -1;
    }
    PayloadReader.State = READ_GOING;
    PayloadReader.Check = ADLER32_START;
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
    return PayloadReader.Decompressor != NULL && PayloadReader.State == READ_ENDED ? 0 : -1;
}

void ClosePayload(void) {
    StopInflatingAhead();
    if (PayloadReader.RingHandle != 0) {
        if (PayloadReader.Ring != NULL)
            GlobalUnlock(PayloadReader.RingHandle);
        GlobalFree(PayloadReader.RingHandle);
    }
    if (PayloadReader.StagingHandle != 0) {
        if (PayloadReader.Staging != NULL)
            GlobalUnlock(PayloadReader.StagingHandle);
        GlobalFree(PayloadReader.StagingHandle);
    }
    if (PayloadReader.Resource != 0) {
        if (PayloadReader.ResourceBase != NULL)
            GlobalUnlock(PayloadReader.Resource);
        FreeResource(PayloadReader.Resource);
    }
    if (PayloadReader.Decompressor != NULL)
        PayloadInflater->Close(PayloadReader.Decompressor);
    std::memset(&PayloadReader, 0, sizeof PayloadReader);
}

void ResetPayload(void) {
    /* A machine that ends joins the workers it gave, so the worker is
       stopped here only on a machine that still runs. The machine that held
       the resource and the buffers may be gone; only the inflater's memory
       is ours to give back. */
    StopInflatingAhead();
    if (PayloadReader.Decompressor != NULL)
        PayloadInflater->Close(PayloadReader.Decompressor);
    std::memset(&PayloadReader, 0, sizeof PayloadReader);
}
