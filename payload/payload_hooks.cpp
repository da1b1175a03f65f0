/* payload_hooks.cpp -- the tests' look at the payload reader
   (startup/test_hooks.h). Linked into the tests alone. */
#include "payload/payload_reader.h"
#include "startup/test_hooks.h"

// True while even one handle, worker or inflater remains, so false after ClosePayload means that
// all of these are cleared.
BOOL PayloadHeld(void) {
    return PayloadReader.Resource != 0 || PayloadReader.StagingHandle != 0 ||
           PayloadReader.RingHandle != 0 || PayloadReader.Main.Decompressor != NULL ||
           PayloadReader.LaneRingsHandle != 0 || PayloadReader.StartsHandle != 0 ||
           PayloadReader.Lanes[0].Worker != 0 || PayloadReader.Lanes[1].Worker != 0 ||
           PayloadReader.Lanes[2].Worker != 0 ||
           PayloadReader.Lanes[0].Decoder.Decompressor != NULL ||
           PayloadReader.Lanes[1].Decoder.Decompressor != NULL ||
           PayloadReader.Lanes[2].Decoder.Decompressor != NULL;
}

void SetPayloadLanes(WORD count, DWORD spacing, DWORD minimum) {
    // Initialised on the first call only, so it keeps the values from before this function's first
    // change.
    static const PAYLOADLANES shipped = PayloadLanes;
    // With a count of 0 the other two arguments are ignored.
    PayloadLanes = count == 0 ? shipped : PAYLOADLANES{count, spacing, minimum};
}

WORD PayloadLanesInUse(void) {
    return PayloadReader.LaneCount;
}
