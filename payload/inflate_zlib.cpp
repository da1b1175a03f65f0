/* inflate_zlib.cpp -- raw deflate data inflated by zlib. */
#include <cstdlib>
#include <zlib.h>

#include "payload/inflater.h"

static void *OpenZlib(void) {
    z_stream *stream = (z_stream *)std::calloc(1, sizeof(z_stream));
    if (stream == NULL)
        return NULL;
    /* No wrapper: the reader takes the header and the trailer itself. */
    if (inflateInit2(stream, -MAX_WBITS) != Z_OK) {
        std::free(stream);
        return NULL;
    }
    return stream;
}

static std::int16_t RunZlib(void *state, INFLATESTEP *step) {
    z_stream *stream = (z_stream *)state;
    /* Between blocks, with nothing held, zlib has nothing to give without
       input; asked all the same it would forget, in data_type, that it
       stands between blocks (ZlibAtBlockEnd). */
    if (step->InLeft == 0 && stream->data_type == 128)
        return INFLATE_GOING;
    stream->next_in = (Bytef *)step->In;
    stream->avail_in = step->InLeft;
    stream->next_out = step->Out;
    stream->avail_out = step->OutLeft;
    int result = inflate(stream, Z_NO_FLUSH);
    step->In = stream->next_in;
    step->InLeft = stream->avail_in;
    step->Out = stream->next_out;
    step->OutLeft = stream->avail_out;
    if (result == Z_STREAM_END)
        return INFLATE_ENDED;
    /* Z_BUF_ERROR only says no progress was possible: more input is needed. */
    return result == Z_OK || result == Z_BUF_ERROR ? INFLATE_GOING : INFLATE_BROKEN;
}

static void ResetZlib(void *state) {
    inflateReset((z_stream *)state);
    ((z_stream *)state)->data_type = 0; /* what it said of the last stream */
}

/* zlib says so in data_type: 128 between blocks, +64 in the last one, plus
   the bits it holds. */
static BOOL ZlibAtBlockEnd(void *state) {
    return ((z_stream *)state)->data_type == 128;
}

static void CloseZlib(void *state) {
    inflateEnd((z_stream *)state);
    std::free(state);
}

const INFLATER ZlibInflater = {"zlib", OpenZlib, RunZlib, ResetZlib, ZlibAtBlockEnd, CloseZlib};
