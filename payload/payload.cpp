/* payload.cpp -- the payload reader: the payload resource as a forward-only
   stream of decompressed bytes, and the archive's entry headers read from it. */
#include <cstring>
#include <zlib.h>

#include "payload/archive.h"
#include "payload/checksum.h"
#include "startup/setup.h"

static_assert(ENTRY_NAME_SIZE == ARCHIVE_NAME_FIELD, "one name field for reader and writer");

typedef struct tagPAYLOADREADER {
    HGLOBAL Resource;         /* the loaded payload resource, 0 when not loaded */
    const BYTE *ResourceBase; /* its first byte; non-null exactly while it is locked */
    const BYTE *StreamStart;  /* ResourceBase + 4 */
    DWORD Remaining;          /* compressed bytes not yet handed to zlib */
    DWORD Consumed;           /* compressed bytes already handed to zlib */
    z_stream Decompressor;
    BOOL DecompressorReady; /* inflateInit succeeded; inflateEnd is owed */
    int LastResult;         /* what the last inflate returned, or Z_DATA_ERROR after a bad check */
    /* zlib is told not to check the stream: the reader computes the Adler-32
       of what it inflates with a quicker sum than zlib's own. */
    DWORD Check;           /* the Adler-32 of every byte inflated so far */
    HGLOBAL StagingHandle; /* 0 when not allocated */
    BYTE *Staging;         /* non-null exactly while the staging buffer is locked */
    /* zlib is quickest given room to inflate into: it inflates ahead into a
       buffer of the reader's own, which the requests are served from. */
    HGLOBAL AheadHandle; /* 0 when not allocated */
    BYTE *Ahead;         /* non-null exactly while the ahead buffer is locked */
    WORD AheadStart;     /* the next byte to hand out */
    WORD AheadEnd;       /* one past the last byte inflated */
} PAYLOADREADER;

static PAYLOADREADER Reader;

/* The stream's trailer, its 4-byte big-endian check value: the last bytes
   zlib took before it reported the stream's end. They may lie across two
   refills, so they are read from the resource itself. */
static DWORD ReadTrailer(void) {
    BYTE trailer[4];
    DWORD end = Reader.Consumed - Reader.Decompressor.avail_in;
    hmemcpy(trailer, Reader.StreamStart + end - sizeof trailer, (LONG)sizeof trailer);
    return ((DWORD)trailer[0] << 24) | ((DWORD)trailer[1] << 16) | ((DWORD)trailer[2] << 8) |
           (DWORD)trailer[3];
}

/* The refill/inflate loop: up to `count` decompressed bytes at `destination`.
   Stops when the output is full, when the compressed bytes are used up, or
   when zlib reports anything but Z_OK (the stream's end, a data error). */
static WORD InflateInto(LPVOID destination, WORD count) {
    if (!Reader.DecompressorReady)
        return 0;
    /* An ended stream gives nothing more, and a failed one stays failed: the
       trailer is compared once, and a mismatch is a data error for good, as
       with zlib's own check. */
    if (Reader.LastResult == Z_STREAM_END || Reader.LastResult == Z_DATA_ERROR)
        return 0;
    z_stream *stream = &Reader.Decompressor;
    stream->next_out = (Bytef *)destination;
    stream->avail_out = count;
    for (;;) {
        if (stream->avail_in == 0) {
            /* zlib has taken every byte handed to it: no byte is read twice or skipped. */
            DWORD chunk = Reader.Remaining > PAYLOAD_STAGING_SIZE ? (DWORD)PAYLOAD_STAGING_SIZE
                                                                  : Reader.Remaining;
            if (chunk == 0)
                break;
            hmemcpy(Reader.Staging, Reader.StreamStart + Reader.Consumed, (LONG)chunk);
            Reader.Remaining -= chunk;
            Reader.Consumed += chunk;
            stream->next_in = Reader.Staging;
            stream->avail_in = (uInt)chunk;
        }
        Reader.LastResult = inflate(stream, Z_PARTIAL_FLUSH);
        if (stream->avail_out == 0 || Reader.LastResult != Z_OK)
            break;
    }
    WORD got = (WORD)(count - stream->avail_out);
    Reader.Check = UpdateAdler32(Reader.Check, (const BYTE *)destination, got);
    if (Reader.LastResult == Z_STREAM_END && ReadTrailer() != Reader.Check)
        Reader.LastResult = Z_DATA_ERROR;
    return got;
}

/* Up to `count` bytes from the ahead buffer, refilled as it runs empty. */
static WORD ReadAhead(BYTE *destination, WORD count) {
    WORD got = 0;
    while (got < count) {
        if (Reader.AheadStart == Reader.AheadEnd) {
            Reader.AheadStart = 0;
            Reader.AheadEnd = InflateInto(Reader.Ahead, PAYLOAD_AHEAD_SIZE);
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
    Reader.Remaining = length;
    Reader.Consumed = 0;
    Reader.StreamStart = Reader.ResourceBase + PAYLOAD_LENGTH_SIZE;

    std::memset(&Reader.Decompressor, 0, sizeof Reader.Decompressor);

    Reader.StagingHandle = GlobalAlloc(GMEM_MOVEABLE, PAYLOAD_STAGING_SIZE);
    if (Reader.StagingHandle != 0)
        Reader.Staging = (BYTE *)GlobalLock(Reader.StagingHandle);
    if (Reader.Staging == NULL) {
        ReportFailure("noMem");
        return -1;
    }

    Reader.AheadHandle = GlobalAlloc(GMEM_MOVEABLE, PAYLOAD_AHEAD_SIZE);
    if (Reader.AheadHandle != 0)
        Reader.Ahead = (BYTE *)GlobalLock(Reader.AheadHandle);
    if (Reader.Ahead == NULL) {
        ReportFailure("noMem");
        return -1;
    }

    /* inflateInit fails only for want of memory (or a mismatched zlib), so
       its failure is reported as the memory shortage it is. */
    if (inflateInit(&Reader.Decompressor) != Z_OK) {
        ReportFailure("noMem");
        return -1;
    }
    Reader.DecompressorReady = TRUE;
    /* zlib still checks the header, refuses a preset dictionary and takes the
       trailer, so the stream ends where it did; the value is compared here. */
    inflateValidate(&Reader.Decompressor, 0);
    Reader.LastResult = Z_OK;
    Reader.Check = ADLER32_START;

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
    return Reader.DecompressorReady && Reader.LastResult == Z_STREAM_END ? 0 : -1;
}

void ClosePayload(void) {
    if (Reader.AheadHandle != 0) {
        if (Reader.Ahead != NULL)
            GlobalUnlock(Reader.AheadHandle);
        GlobalFree(Reader.AheadHandle);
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
    if (Reader.DecompressorReady)
        inflateEnd(&Reader.Decompressor);
    std::memset(&Reader, 0, sizeof Reader);
}

BOOL PayloadHeld(void) {
    return Reader.Resource != 0 || Reader.StagingHandle != 0 || Reader.AheadHandle != 0 ||
           Reader.DecompressorReady;
}

void ResetPayload(void) {
    /* The machine that held the resource and the buffer may be gone; only
       zlib's own memory is ours to give back. */
    if (Reader.DecompressorReady)
        inflateEnd(&Reader.Decompressor);
    std::memset(&Reader, 0, sizeof Reader);
}
