/* agreement_font.h -- the agreement text's font, private to agreement.cpp
   and to the tests' side of the seam (agreement_hooks.cpp). */
#ifndef VLRK_AGREEMENT_FONT_H
#define VLRK_AGREEMENT_FONT_H

#include "platform/win16.h"

/* Held only while dialog 210 is open; 0 otherwise. */
extern HFONT AgreementFont;

#endif
