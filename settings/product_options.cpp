/* product_options.cpp -- OptionList handed to the installed product as
   "vlrk.opt": a 16-bit pair count, then each key and value with its NUL. */
#include "startup/setup.h"

static char LanguagePreferenceKey[] = "prefLanguage";

void AddLanguagePreference(void) {
    BYTE letter;

    if (InstallState.LanguageIndex <= 0 || InstallState.LanguageIndex >= LANGUAGE_COUNT)
        return;
    letter = (BYTE)LanguageLetters[InstallState.LanguageIndex];
    /* Two digits and the NUL: every letter of "EGFSIP" is below 100. */
    InstallState.LanguagePreference[0] = (char)('0' + letter / 10);
    InstallState.LanguagePreference[1] = (char)('0' + letter % 10);
    InstallState.LanguagePreference[2] = '\0';
    AddOption(LanguagePreferenceKey, InstallState.LanguagePreference);
}

/* TRUE when the text and its NUL all reached the file. */
static BOOL WriteString(HFILE file, LPCSTR text) {
    LONG length = (LONG)lstrlen(text) + 1;

    return _hwrite(file, text, length) == length;
}

void WriteProductOptions(void) {
    static const char FileName[] = "vlrk.opt";
    const OPTIONLIST *list = &InstallState.OptionList;
    char path[PATH_SIZE];
    std::int16_t length = lstrlen(InstallState.DestinationPath), i;
    BYTE count[2];
    BOOL whole;
    HFILE file;

    if (list->Count <= 0 || list->Keys == 0)
        return;
    /* A destination with no room for the name gets no file rather than one
       under a cut name. */
    if (length + 1 + lstrlen(FileName) >= PATH_SIZE)
        return;
    lstrcpy(path, InstallState.DestinationPath);
    if (length == 0 ||
        (path[length - 1] != '\\' && path[length - 1] != '/' && path[length - 1] != ':'))
        lstrcat(path, "\\");
    lstrcat(path, FileName);

    /* A file already there is the product's own: it stays as it is. */
    file = FsOpen(path, O_RDWR | O_BINARY, SH_DENYNO, S_IREAD | S_IWRITE);
    if (file > 0) {
        _lclose(file);
        return;
    }
    file = FsOpen(path, O_RDWR | O_BINARY | O_CREAT, SH_DENYNO, S_IREAD | S_IWRITE);
    if (file <= 0)
        return;
    count[0] = (BYTE)((WORD)list->Count & 0xFF);
    count[1] = (BYTE)((WORD)list->Count >> 8);
    whole = _hwrite(file, count, 2) == 2;
    for (i = 0; whole && i < list->Count; i++)
        whole = WriteString(file, list->Keys[i]) && WriteString(file, list->Values[i]);
    _lclose(file);
    /* Still silent, but a cut file must not stay: the product would read
       it, and the next installation would leave it alone as the product's. */
    if (!whole) {
        FsDelete(path);
        return;
    }
    LogInstalledFile(path);
}
