/* agreement_hooks.cpp -- the tests' look at the agreement's font
   (startup/test_hooks.h). Linked into the tests alone. */
#include "startup/test_hooks.h"
#include "wizard/agreement_font.h"

HFONT AgreementFontHeld(void) {
    return AgreementFont;
}
