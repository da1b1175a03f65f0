/* language.cpp -- dialog 300: the language of the run, one radio button per
   letter of LanguageLetters. */
#include "resources/resource.h"
#include "startup/setup.h"

static void CheckOnly(HWND dialog, std::int16_t chosen) {
    std::int16_t k;

    for (k = 0; k < LANGUAGE_COUNT; k++)
        CheckDlgButton(dialog, (std::int16_t)(IDC_FIRST_LANGUAGE + k), BST_UNCHECKED);
    CheckDlgButton(dialog, chosen, BST_CHECKED);
}

static BOOL InitLanguageDialog(HWND dialog) {
    LPCSTR option;

    /* "-language=" decided: the user may still choose, nothing else may. */
    if (InstallState.LanguageForced != 0)
        return 0;
    option = LookupOption("sLanguage");
    if (option != 0) {
        std::int16_t language = (std::int16_t)ReadDecimal(option);
        /* A number that names no language is refused: the run stays in the
           language it has. */
        if (language >= 0 && language < LANGUAGE_COUNT)
            InstallState.LanguageIndex = language;
    }
    if (LookupOption("sSilent") != 0) {
        EndDialog(dialog, 0);
        return 0;
    }
    CheckDlgButton(dialog, IDC_FIRST_LANGUAGE, BST_CHECKED);
    return 1;
}

BOOL CALLBACK LanguageDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    std::int16_t k;

    switch (message) {
    case WM_INITDIALOG:
        return InitLanguageDialog(dialog);
    case WM_CTLCOLOR:
        return PaintGrey(wParam, lParam, TRUE);
    case WM_COMMAND:
        if (wParam >= IDC_FIRST_LANGUAGE && wParam < IDC_FIRST_LANGUAGE + LANGUAGE_COUNT) {
            CheckOnly(dialog, (std::int16_t)wParam);
        } else if (wParam == IDOK) {
            for (k = 0; k < LANGUAGE_COUNT; k++)
                if (IsDlgButtonChecked(dialog, (std::int16_t)(IDC_FIRST_LANGUAGE + k)))
                    InstallState.LanguageIndex = k;
            EndDialog(dialog, 0);
        } else if (wParam == IDCANCEL) {
            EndDialog(dialog, -1);
        }
        return 1;
    }
    return 0;
}
