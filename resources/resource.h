/* resource.h -- the numbers of the installer's resources, one name each:
   vlrk.rc, the installer and the tests use these. Plain #defines, so that
   windres reads them too. IDOK (1) and IDCANCEL (2) are the system's. */
#ifndef VLRK_RESOURCE_H
#define VLRK_RESOURCE_H

#define IDI_VLRK 100 /* the icon */

/* Dialog 200: the destination path. */
#define IDD_PATH 200
#define IDC_PATH 101     /* the path field */
#define IDC_ESTIMATE 102 /* the space the product takes */

/* Dialog 210: the licence agreement. */
#define IDD_AGREEMENT 210
#define IDC_AGREEMENT_TEXT 101

/* Dialog 220: the copy. */
#define IDD_COPY 220
#define IDC_COPY_BAR 101 /* the percentage bar */

/* Dialog 230: completion; its lines that offer the run. */
#define IDD_COMPLETION 230
#define IDC_RUN_LINE1 114
#define IDC_RUN_LINE2 115
#define IDC_RUN_LINE3 116 /* a translation may have a third */

/* Dialog 240: the association checklist, one box a format in the order
   of the installer's AssociationFlags, from .GIF to .PCD. */
#define IDD_ASSOCIATION 240
#define IDC_GIF 103
#define IDC_JPG 104
#define IDC_PCX 105
#define IDC_PNG 106
#define IDC_BMP 107
#define IDC_RLE 108
#define IDC_DIB 109
#define IDC_TIF 110
#define IDC_TGA 111
#define IDC_PCD 112
#define IDC_SKIP 113

/* Dialog 300: the language, one radio button a letter of "EGFSIP" from
   150; it comes with a translation, not with vlrk.rc. */
#define IDD_LANGUAGE 300
#define IDC_FIRST_LANGUAGE 150

#endif
