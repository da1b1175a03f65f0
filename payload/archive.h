/* archive.h -- the install archive and the payload resource that carries it,
   defined once for the installer's reader and for vlrkpack, which writes it.

   Payload resource (type 512, number 301): a 32-bit compressed length L,
   then L bytes of one zlib stream; bytes after it are never read.
   Decompressed, the stream is the install archive, little-endian throughout:
     EntryCount (16-bit), TotalSize (32-bit),
     then EntryCount times: name length n (8-bit, the NUL included),
     n bytes of name, size (32-bit), size bytes of data.
   TotalSize is the sum over the entries of 1 + n + size. */
#ifndef VLRK_ARCHIVE_H
#define VLRK_ARCHIVE_H

#include "formats/windows_names.h"
#include "platform/win16.h"

#define PAYLOAD_RESOURCE_TYPE 512
#define PAYLOAD_RESOURCE_NUMBER 301
#define PAYLOAD_LENGTH_SIZE 4       /* the compressed length in front */
#define PAYLOAD_STAGING_SIZE 0xFFF8 /* 65,528: the largest refill of compressed bytes */
#define PAYLOAD_AHEAD_SIZE 0x40000  /* decompressed bytes in one buffer inflated ahead */
#define PAYLOAD_RING_SLOTS 4        /* buffers the payload is inflated ahead into */
/* Decompressed bytes the open inflates on the copy's thread before the worker
   takes over: the archive's header and its first entries, and the whole of a
   very small product. */
#define PAYLOAD_FIRST_SIZE 0x4000

/* The packer ends the deflate data with a full flush (an empty stored block,
   the window reset) after every this many archive bytes, so that an
   installer may inflate the pieces between on several threads. A stream
   without them is read all the same. */
#define PAYLOAD_FLUSH_SPACING 0x100000

#define ARCHIVE_HEADER_SIZE 6 /* EntryCount and TotalSize */
#define ARCHIVE_NAME_FIELD 50 /* the reader's name field, the NUL included */
#define ARCHIVE_NAME_MAX 49   /* characters of a name */
#define ARCHIVE_SIZE_FIELD 4
#define ARCHIVE_ENTRY_LIMIT 32767      /* the copy counts entries in a signed 16-bit value */
#define ARCHIVE_SIZE_LIMIT 0x80000000u /* sizes stay below 2^31: the copy compares them signed */
#define ARCHIVE_SUBDIR_MARK '!'        /* NAME!SUBDIR */

inline WORD GetLittle16(const BYTE *p) {
    return (WORD)(p[0] | (p[1] << 8));
}

inline DWORD GetLittle32(const BYTE *p) {
    return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24);
}

inline void PutLittle16(BYTE *p, WORD value) {
    p[0] = (BYTE)(value & 0xFF);
    p[1] = (BYTE)(value >> 8);
}

inline void PutLittle32(BYTE *p, DWORD value) {
    p[0] = (BYTE)(value & 0xFF);
    p[1] = (BYTE)((value >> 8) & 0xFF);
    p[2] = (BYTE)((value >> 16) & 0xFF);
    p[3] = (BYTE)(value >> 24);
}

/* One part of a name (NAME or SUBDIR), `length` characters at `part`: a
   name Windows can create (formats/windows_names.h), so not empty, not "."
   or "..", no separator or drive colon, nothing Windows refuses in a name
   and no device. */
inline BOOL IsValidNamePart(LPCSTR part, int length) {
    return length > 0 && winnames::CheckName(part, (std::size_t)length) == winnames::kNameFine;
}

/* An entry name the installer writes: 1 to 49 characters ending in its NUL,
   at most one "!", and NAME and SUBDIR each a name Windows can create, so
   that the entry cannot leave the destination or open a device. */
inline BOOL IsValidEntryName(LPCSTR name) {
    int length = 0;
    int mark = -1;
    for (; name[length] != '\0'; ++length) {
        if (length >= ARCHIVE_NAME_MAX)
            return FALSE;
        if (name[length] == ARCHIVE_SUBDIR_MARK) {
            if (mark >= 0)
                return FALSE;
            mark = length;
        }
    }
    if (mark < 0)
        return IsValidNamePart(name, length);
    return IsValidNamePart(name, mark) && IsValidNamePart(name + mark + 1, length - mark - 1);
}

#endif
