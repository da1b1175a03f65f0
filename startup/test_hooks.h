/* test_hooks.h -- the installer's state substituted or looked at by tests.
   The definitions (payload/payload_hooks.cpp, settings/messages_hooks.cpp,
   wizard/agreement_hooks.cpp) are linked into the tests and the fuzz
   targets alone: a shipped program that called one would not link, and
   the build checks that none carries one (cmake/check_test_hooks.cmake). */
#ifndef VLRK_TEST_HOOKS_H
#define VLRK_TEST_HOOKS_H

#include "startup/setup.h"

/* `table` (closed by a null entry) stands in for the table of `language`
   until it is substituted by null again, or the installer is reset
   (ResetMessages). A language outside the tables is ignored. */
void SubstituteMessageTable(std::int16_t language, LPCSTR const *table);
/* Whether the payload reader holds anything: the resource, its buffers,
   the inflater or the worker inflating ahead. */
BOOL PayloadHeld(void);
/* How many lanes inflate a long stream at once (1: one thread, as for a
   stream without flushes), how far apart their segments start at least,
   and from which compressed length on; until set again. */
void SetPayloadLanes(WORD count, DWORD spacing, DWORD minimum);
/* SetPayloadLanes(0, 0, 0): as shipped. */
/* The lanes the open payload is read with: 1 for one thread (or none). */
WORD PayloadLanesInUse(void);
/* The agreement text's font, 0 when none is held. */
HFONT AgreementFontHeld(void);

#endif
