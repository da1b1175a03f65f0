/* messages.cpp -- the message tables, the dialog-language rule and the
   failure report. */
#include <cstring>

#include "settings/message_tables.h"
#include "startup/setup.h"

#include "settings/licence.inc"

/* An entry: the table's letter, the key, NUL, the text, NUL. */
#define ENTRY(letter, key, text) letter key "\0" text

// Each entry is one string, such as "Eerr\0Error", and the closing 0 ends the search. The %d, %s
// and %ld in a text must match, in order and type, what its caller fills in.
static LPCSTR const EnglishTable[] = {
    ENTRY("E", "license", LicenceText1),
    ENTRY("E", "license2", LicenceText2),
    ENTRY("E", "license3", LicenceText3),
    ENTRY("E", "corData", "Corrupted data. Installation aborted."),
    ENTRY("E", "err", "Error"),
    ENTRY("E", "errDest",
          "Error creating destination file, the target disk may be full. (%d)\r\n\r\n"
          "Filename=%s\r\n\r\nInstallation aborted."),
    ENTRY("E", "errDest2",
          "Error writing file, the target disk may be full.\r\n\r\nInstallation aborted."),
    ENTRY("E", "winTit", "VLRK Install - Windows"),
    ENTRY("E", "occupy", "The Viewlark files will occupy %ldK on your disk."),
    ENTRY("E", "badPath",
          "The path you've entered contains spaces, which cannot be supported because of "
          "double quote elimination in the Program Manager's shell DDE interface.  Please "
          "specify an installation path without spaces.\n\nFor an explanation about why this "
          "is the case, please contact Microsoft."),
    ENTRY("E", "shellSupt", "Spaces Not Supported by Shell Interface"),
    ENTRY("E", "dataNotFound", "Installation data not found. (Executable is corrupted.)"),
    ENTRY("E", "noMem", "Not enough memory to complete installation."),
    ENTRY("E", "noCreatePath", "Unable to create the path you've entered."),
    0,
};

/* The other languages have no texts in this build. */
static LPCSTR const EmptyTable[] = {0};

// The position is the language number, with English first as the fallback. Every language needs a
// table, be it an empty one, since the lookups read the first entry without testing the pointer.
static LPCSTR const *const MessageTable[LANGUAGE_COUNT] = {
    EnglishTable, EmptyTable, EmptyTable, EmptyTable, EmptyTable, EmptyTable,
};

LPCSTR const *SubstitutedMessageTables[LANGUAGE_COUNT];

void ResetMessages(void) {
    std::memset(SubstitutedMessageTables, 0, sizeof SubstitutedMessageTables);
}

// A number outside the range gets the built-in English table, even while a substitute for English
// is in place.
static LPCSTR const *TableOf(std::int16_t language) {
    if (language < 0 || language >= LANGUAGE_COUNT)
        return MessageTable[0];
    if (SubstitutedMessageTables[language] != 0)
        return SubstitutedMessageTables[language];
    return MessageTable[language];
}

BOOL LanguageHasMessages(std::int16_t language) {
    return TableOf(language)[0] != 0;
}

// Searches the current language first, then the built-in English. The result points into the
// table, so the caller must not free it.
LPCSTR LookupMessage(LPCSTR key) {
    LPCSTR const *table = TableOf(InstallState.LanguageIndex);
    int pass;

    for (pass = 0; pass < 2; pass++) {
        LPCSTR const *entry;
        for (entry = table; *entry != 0; entry++) {
            LPCSTR entryKey = *entry + 1; /* behind the language letter */
            // Whole keys are compared, so "err" does not find "errDest". Behind the key's 3
            // letters and its NUL starts the text, "Error".
            if (lstrcmp(key, entryKey) == 0)
                return entryKey + lstrlen(entryKey) + 1;
        }
        table = MessageTable[0];
    }
    // A key found in neither table is returned itself, so a message box still has something to
    // show.
    return key;
}

std::int16_t ShowLocalizedDialog(HINSTANCE instance, std::int16_t dialog, HWND owner,
                                 DLGPROC dialogProc) {
    // Translations are numbered from the base dialog: language 2 of dialog 200 is 202. Base
    // numbers must therefore lie at least LANGUAGE_COUNT apart.
    std::int16_t localized = (std::int16_t)(dialog + InstallState.LanguageIndex);

    // A dialog without a translation is shown in its base form.
    if (FindResource(instance, MAKEINTRESOURCE(localized), RT_DIALOG) != 0)
        return DialogBox(instance, MAKEINTRESOURCE(localized), owner, dialogProc);
    return DialogBox(instance, MAKEINTRESOURCE(dialog), owner, dialogProc);
}

void ReportFailureText(LPCSTR text) {
    MessageBox(0, text, LookupMessage("err"), MB_OK);
}

// Shows the text as it stands. One with a %d or %s must be filled in by the caller and go to
// ReportFailureText.
void ReportFailure(LPCSTR key) {
    ReportFailureText(LookupMessage(key));
}
