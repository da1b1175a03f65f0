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
#include "startup/setup.h"

static_assert(ENTRY_NAME_SIZE == ARCHIVE_NAME_FIELD, "one name field for reader and writer");

#define STREAM_HEADER_SIZE 2  /* the zlib header: CMF and FLG */
#define STREAM_TRAILER_SIZE 4 /* the Adler-32 of the data, big-endian */

#define READ_GOING 0
#define READ_ENDED 1   /* the deflate data ended and the trailer matched */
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
       sum than zlib's own, and compares it with the trailer itself. */
    DWORD Check;
    HGLOBAL StagingHandle; /* 0 when not allocated */
    BYTE *Staging;         /* non-null exactly while the staging buffer is locked */
    /* The ring: PAYLOAD_RING_SLOTS buffers of PAYLOAD_AHEAD_SIZE bytes, in
       one block. Without a worker only the first is used. */
    HGLOBAL RingHandle;                  /* 0 when not allocated */
    BYTE *Ring;                          /* non-null exactly while the ring is locked */
    WORD SlotLength[PAYLOAD_RING_SLOTS]; /* bytes inflated into each slot */
    HWORKER Worker;                      /* the thread inflating ahead; 0 when none */
    HCOUNTER FreeSlots;                  /* slots the worker may fill */
    HCOUNTER FilledSlots;                /* slots the copy may take */
    WORD WorkerSlot;                     /* the worker's next slot */
    WORD TakenSlot;                      /* the slot the copy reads from */
    BOOL HoldsSlot;                      /* the copy holds TakenSlot */
    BOOL AheadEnded;                     /* the copy took the last, empty slot */
    const BYTE *Ahead;                   /* the buffer requests are served from */
    WORD AheadStart;                     /* the next byte to hand out */
    WORD AheadEnd;                       /* one past the last byte inflated */
} PAYLOADREADER;

static PAYLOADREADER Reader;

/* The stream's trailer, its 4-byte big-endian check value, right after the
   deflate data. It may lie across two refills, so it is read from the
   resource itself; FALSE when the stream's length leaves no room for it. */
static BOOL ReadTrailer(DWORD *value) {
    BYTE trailer[STREAM_TRAILER_SIZE];
    DWORD end = Reader.Consumed - Reader.Step.InLeft;
    if (Reader.Length - end < sizeof trailer)
        return FALSE;
    hmemcpy(trailer, Reader.StreamStart + end, (LONG)sizeof trailer);
    *value = ((DWORD)trailer[0] << 24) | ((DWORD)trailer[1] << 16) | ((DWORD)trailer[2] << 8) |
             (DWORD)trailer[3];
    return TRUE;
}

/* The zlib header, as zlib itself checks it: deflate, a window of at most
   32 KB, the check bits, and no preset dictionary. */
static BOOL TakeHeader(void) {
    if (Reader.Step.InLeft < STREAM_HEADER_SIZE)
        return FALSE;
    BYTE method = Reader.Step.In[0], flags = Reader.Step.In[1];
    Reader.Step.In += STREAM_HEADER_SIZE;
    Reader.Step.InLeft -= STREAM_HEADER_SIZE;
    return ((method << 8) | flags) % 31 == 0 && (method & 0x0F) == 8 && (method >> 4) <= 7 &&
           (flags & 0x20) == 0;
}

/* The refill/inflate loop: up to `count` decompressed bytes at `destination`.
   Stops when the output is full, when the compressed bytes are used up, or
   when the stream ends or breaks. An ended stream gives nothing more, and a
   broken one stays broken: the trailer is compared once. */
static WORD InflateInto(BYTE *destination, WORD count) {
    if (Reader.Decompressor == NULL || Reader.State != READ_GOING)
        return 0;
    INFLATESTEP *step = &Reader.Step;
    step->Out = destination;
    step->OutLeft = count;
    for (;;) {
        if (step->InLeft == 0 && Reader.Remaining != 0) {
            /* The inflater has taken every byte handed to it: no byte is read twice or skipped. */
            DWORD chunk = Reader.Remaining > PAYLOAD_STAGING_SIZE ? (DWORD)PAYLOAD_STAGING_SIZE
                                                                  : Reader.Remaining;
            hmemcpy(Reader.Staging, Reader.StreamStart + Reader.Consumed, (LONG)chunk);
            Reader.Remaining -= chunk;
            Reader.Consumed += chunk;
            step->In = Reader.Staging;
            step->InLeft = chunk;
        }
        if (!Reader.HeaderRead) {
            /* The header comes whole with the first refill unless the stream is shorter. */
            if (!TakeHeader()) {
                Reader.State = READ_BROKEN;
                break;
            }
            Reader.HeaderRead = TRUE;
            continue;
        }
        /* With the input used up the inflater is still asked: it may hold
           bytes it has inflated and not yet given for want of room. */
        DWORD room = step->OutLeft;
        std::int16_t result = PayloadInflater->Run(Reader.Decompressor, step);
        if (result == INFLATE_ENDED)
            Reader.State = READ_ENDED;
        else if (result == INFLATE_BROKEN)
            Reader.State = READ_BROKEN;
        if (step->OutLeft == 0 || result != INFLATE_GOING)
            break;
        if (step->InLeft == 0 && Reader.Remaining == 0 && step->OutLeft == room)
            break; /* the stream is cut short: nothing more will come */
    }
    WORD got = (WORD)(count - step->OutLeft);
    Reader.Check = UpdateAdler32(Reader.Check, destination, got);
    if (Reader.State == READ_ENDED) {
        DWORD trailer = 0;
        if (!ReadTrailer(&trailer) || trailer != Reader.Check)
            Reader.State = READ_BROKEN;
    }
    return got;
}

/* The worker: each free slot filled in turn, until a slot comes out empty
   (the stream ended or broke) or the reader is closed. */
static void InflateAhead(LPVOID) {
    for (;;) {
        if (!LowerCounter(Reader.FreeSlots))
            return;
        WORD slot = Reader.WorkerSlot;
        WORD got = InflateInto(Reader.Ring + (DWORD)slot * PAYLOAD_AHEAD_SIZE, PAYLOAD_AHEAD_SIZE);
        Reader.SlotLength[slot] = got;
        Reader.WorkerSlot = (WORD)((slot + 1) % PAYLOAD_RING_SLOTS);
        RaiseCounter(Reader.FilledSlots);
        if (got == 0)
            return;
    }
}

/* The next buffer of inflated bytes into Ahead: its length, 0 at the end. */
static WORD NextAhead(void) {
    if (Reader.Worker == 0) {
        Reader.Ahead = Reader.Ring;
        return InflateInto(Reader.Ring, PAYLOAD_AHEAD_SIZE);
    }
    if (Reader.AheadEnded)
        return 0;
    if (Reader.HoldsSlot) {
        Reader.HoldsSlot = FALSE;
        Reader.TakenSlot = (WORD)((Reader.TakenSlot + 1) % PAYLOAD_RING_SLOTS);
        RaiseCounter(Reader.FreeSlots);
    }
    if (!LowerCounter(Reader.FilledSlots)) {
        Reader.AheadEnded = TRUE;
        return 0;
    }
    Reader.HoldsSlot = TRUE;
    Reader.Ahead = Reader.Ring + (DWORD)Reader.TakenSlot * PAYLOAD_AHEAD_SIZE;
    WORD length = Reader.SlotLength[Reader.TakenSlot];
    if (length == 0)
        Reader.AheadEnded = TRUE;
    return length;
}

/* Up to `count` bytes from the ahead buffer, refilled as it runs empty. */
static WORD ReadAhead(BYTE *destination, WORD count) {
    WORD got = 0;
    while (got < count) {
        if (Reader.AheadStart == Reader.AheadEnd) {
            Reader.AheadStart = 0;
            Reader.AheadEnd = NextAhead();
            if (Reader.AheadEnd == 0)
                break;
        }
        WORD part = (WORD)(Reader.AheadEnd - Reader.AheadStart);
        if (part > count - got)
            part = (WORD)(count - got);
        std::memcpy(destination + got, Reader.Ahead + Reader.AheadStart, part);
        Reader.AheadStart = (WORD)(Reader.AheadStart + part);
        got = (WORD)(got + part);
    }
    return got;
}

/* Starts the worker over fresh counters; without either, the copy's
   thread inflates for itself. */
static void StartInflatingAhead(void) {
    Reader.FreeSlots = CreateCounter(PAYLOAD_RING_SLOTS);
    Reader.FilledSlots = CreateCounter(0);
    if (Reader.FreeSlots != 0 && Reader.FilledSlots != 0)
        Reader.Worker = StartWorker(InflateAhead, NULL);
    if (Reader.Worker == 0) {
        DeleteCounter(Reader.FreeSlots);
        DeleteCounter(Reader.FilledSlots);
        Reader.FreeSlots = Reader.FilledSlots = 0;
    }
}

/* Stops the worker wherever it is and waits for it; the counters go too. */
static void StopInflatingAhead(void) {
    if (Reader.Worker == 0)
        return;
    AbandonCounter(Reader.FreeSlots);
    AbandonCounter(Reader.FilledSlots);
    JoinWorker(Reader.Worker);
    DeleteCounter(Reader.FreeSlots);
    DeleteCounter(Reader.FilledSlots);
    Reader.Worker = 0;
    Reader.FreeSlots = Reader.FilledSlots = 0;
}

WORD ReadPayload(LPVOID destination, WORD count) {
    WORD got = ReadAhead((BYTE *)destination, count);
    InstallState.BytesRead += got;
    return got;
}

std::int16_t OpenPayload(void) {
    HRSRC info = FindResource(InstallState.InstanceHandle, MAKEINTRESOURCE(PAYLOAD_RESOURCE_NUMBER),
                              MAKEINTRESOURCE(PAYLOAD_RESOURCE_TYPE));
    if (info == 0) {
        ReportFailure("dataNotFound");
        return -1;
    }
    Reader.Resource = LoadResource(InstallState.InstanceHandle, info);
    if (Reader.Resource != 0)
        Reader.ResourceBase = (const BYTE *)LockResource(Reader.Resource);
    if (Reader.ResourceBase == NULL) {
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
    DWORD length = GetLittle32(Reader.ResourceBase);
    if (length > resourceSize - PAYLOAD_LENGTH_SIZE) {
        ReportFailure("corData");
        return -1;
    }
    Reader.Length = length;
    Reader.Remaining = length;
    Reader.Consumed = 0;
    Reader.StreamStart = Reader.ResourceBase + PAYLOAD_LENGTH_SIZE;

    Reader.StagingHandle = GlobalAlloc(GMEM_MOVEABLE, PAYLOAD_STAGING_SIZE);
    if (Reader.StagingHandle != 0)
        Reader.Staging = (BYTE *)GlobalLock(Reader.StagingHandle);
    if (Reader.Staging == NULL) {
        ReportFailure("noMem");
        return -1;
    }

    Reader.RingHandle = GlobalAlloc(GMEM_MOVEABLE, (DWORD)PAYLOAD_RING_SLOTS * PAYLOAD_AHEAD_SIZE);
    if (Reader.RingHandle != 0)
        Reader.Ring = (BYTE *)GlobalLock(Reader.RingHandle);
    if (Reader.Ring == NULL) {
        ReportFailure("noMem");
        return -1;
    }

    /* An inflater fails to open only for want of memory. */
    Reader.Decompressor = PayloadInflater->Open();
    if (Reader.Decompressor == NULL) {
        ReportFailure("noMem");
        return -1;
    }
    Reader.State = READ_GOING;
    Reader.Check = ADLER32_START;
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
    return Reader.Decompressor != NULL && Reader.State == READ_ENDED ? 0 : -1;
}

void ClosePayload(void) {
    StopInflatingAhead();
    if (Reader.RingHandle != 0) {
        if (Reader.Ring != NULL)
            GlobalUnlock(Reader.RingHandle);
        GlobalFree(Reader.RingHandle);
    }
    if (Reader.StagingHandle != 0) {
        if (Reader.Staging != NULL)
            GlobalUnlock(Reader.StagingHandle);
        GlobalFree(Reader.StagingHandle);
    }
    if (Reader.Resource != 0) {
        if (Reader.ResourceBase != NULL)
            GlobalUnlock(Reader.Resource);
        FreeResource(Reader.Resource);
    }
    if (Reader.Decompressor != NULL)
        PayloadInflater->Close(Reader.Decompressor);
    std::memset(&Reader, 0, sizeof Reader);
}

BOOL PayloadHeld(void) {
    return Reader.Resource != 0 || Reader.StagingHandle != 0 || Reader.RingHandle != 0 ||
           Reader.Decompressor != NULL || Reader.Worker != 0;
}

void ResetPayload(void) {
    /* A machine that ends joins the workers it gave, so the worker is
       stopped here only on a machine that still runs. The machine that held
       the resource and the buffers may be gone; only the inflater's memory
       is ours to give back. */
    StopInflatingAhead();
    if (Reader.Decompressor != NULL)
        PayloadInflater->Close(Reader.Decompressor);
    std::memset(&Reader, 0, sizeof Reader);
}
