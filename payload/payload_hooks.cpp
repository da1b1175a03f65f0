/* payload_hooks.cpp -- the tests' look at the payload reader
   (startup/test_hooks.h). Linked into the tests alone. */
#include "payload/payload_reader.h"
#include "startup/test_hooks.h"

BOOL PayloadHeld(void) {
    return PayloadReader.Resource != 0 || PayloadReader.StagingHandle != 0 ||
           PayloadReader.RingHandle != 0 || PayloadReader.Decompressor != NULL ||
           PayloadReader.Worker != 0;
}
