/* inflate_isal.cpp -- raw deflate data inflated by isa-l, about twice as
   fast as zlib on this machine's payloads. */
#include <cstdlib>
#include <isa-l/igzip_lib.h>

#include "payload/inflater.h"

static void *OpenIsal(void) {
    struct inflate_state *state = (struct inflate_state *)std::malloc(sizeof(struct inflate_state));
    if (state == NULL)
        return NULL;
    isal_inflate_init(state);
    state->crc_flag = ISAL_DEFLATE; /* no wrapper, no check of its own */
    return state;
}

static std::int16_t RunIsal(void *opened, INFLATESTEP *step) {
    struct inflate_state *state = (struct inflate_state *)opened;
    state->next_in = (uint8_t *)step->In;
    state->avail_in = step->InLeft;
    state->next_out = step->Out;
    state->avail_out = step->OutLeft;
    int result = isal_inflate(state);
    step->In = state->next_in;
    step->InLeft = state->avail_in;
    step->Out = state->next_out;
    step->OutLeft = state->avail_out;
    if (result < 0)
        return INFLATE_BROKEN;
    if (state->block_state != ISAL_BLOCK_FINISH)
        return INFLATE_GOING;
    /* isa-l reads ahead into its bit buffer: the whole bytes still there
       follow the deflate data (they are the trailer's). */
    step->InLeft += (DWORD)state->read_in_length / 8;
    return INFLATE_ENDED;
}

static void ResetIsal(void *opened) {
    struct inflate_state *state = (struct inflate_state *)opened;
    isal_inflate_reset(state);
    state->crc_flag = ISAL_DEFLATE;
}

/* Waiting for a new block's header, none of it read (isa-l moves on to
   reading it when asked again without input, and finds none), no bits read
   ahead and nothing of the last block still to be written out. */
static BOOL IsalAtBlockEnd(void *opened) {
    const struct inflate_state *state = (const struct inflate_state *)opened;
    return (state->block_state == ISAL_BLOCK_NEW_HDR || state->block_state == ISAL_BLOCK_HDR) &&
           state->bfinal == 0 && state->read_in_length == 0 && state->tmp_in_size == 0 &&
           state->tmp_out_valid == state->tmp_out_processed && state->write_overflow_len == 0 &&
           state->copy_overflow_length == 0;
}

static void CloseIsal(void *state) {
    std::free(state);
}

const INFLATER IsalInflater = {"isa-l", OpenIsal, RunIsal, ResetIsal, IsalAtBlockEnd, CloseIsal};
