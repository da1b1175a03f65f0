/* grey.cpp -- the light grey that the installer's dialogs paint behind
   themselves and their texts. */
#include "startup/setup.h"

#define LIGHT_GREY RGB(192, 192, 192)

BOOL PaintGrey(WPARAM dc, LPARAM lParam, BOOL buttons) {
    WORD kind = HIWORD(lParam);

    /* Edit fields, and buttons where no check box or radio button stands,
       keep the system's colours. */
    if (kind != CTLCOLOR_DLG && kind != CTLCOLOR_STATIC && !(buttons && kind == CTLCOLOR_BTN))
        return 0;
    SetBkColor((HDC)dc, LIGHT_GREY);
    return (BOOL)GetStockObject(LTGRAY_BRUSH);
}
