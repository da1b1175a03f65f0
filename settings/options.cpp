/* options.cpp -- the installer options file "vlrkopt.ini" beside the
   installer, read once into OptionList, and the lookups on it. */
#include "startup/setup.h"

/* The file's pairs leave one slot free, so the language preference that the
   product needs always fits behind them. */
#define FILE_OPTION_CAPACITY (OPTION_CAPACITY - 1)
/* Lines are measured in signed 16-bit counts: longer ones are dropped. */
#define LONGEST_LINE 32767L

static LPSTR AllocString(DWORD size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    LPSTR text;

    if (block == 0)
        return 0;
    text = (LPSTR)GlobalLock(block);
    if (text == 0)
        GlobalFree(block);
    return text;
}

static void FreeString(LPSTR text) {
    HGLOBAL block = GlobalHandle(text);

    GlobalUnlock(block);
    GlobalFree(block);
}

BOOL AddOption(LPSTR key, LPSTR value) {
    OPTIONLIST *list = &InstallState.OptionList;

    if (list->Keys == 0 || list->Count < 0 || list->Count >= OPTION_CAPACITY)
        return FALSE;
    list->Keys[list->Count] = key;
    list->Values[list->Count] = value;
    list->Count++;
    return TRUE;
}

static BOOL IsLineEnd(char c) { return c == '\r' || c == '\n'; }

/* One line of `length` bytes at `line`: a pair when it has a key, an "=" and
   at least one character behind it. */
static void ParseLine(const char *line, LONG length) {
    LONG keyLength = 0, at;
    LPSTR key, value;

    while (keyLength < length && line[keyLength] != ' ' && line[keyLength] != '\t' &&
           line[keyLength] != '=')
        keyLength++;
    /* A key that starts with a NUL byte would read as the empty key. */
    if (keyLength == 0 || line[0] == '\0' || length > LONGEST_LINE)
        return;
    if (InstallState.OptionList.Count >= FILE_OPTION_CAPACITY)
        return;
    key = AllocString((DWORD)keyLength + 1);
    if (key == 0)
        return;
    value = AllocString((DWORD)(length - keyLength + 1));
    if (value == 0) {
        FreeString(key);
        return;
    }
    for (at = 0; at < keyLength; at++)
        key[at] = line[at];
    key[keyLength] = '\0';
    /* The line's last character is never the separator: a value needs one. */
    for (at = keyLength; at <= length - 2; at++)
        if (line[at] == '=')
            break;
    if (at > length - 2) {
        FreeString(key);
        FreeString(value);
        return;
    }
    {
        LONG valueLength = length - (at + 1), k;
        for (k = 0; k < valueLength; k++)
            value[k] = line[at + 1 + k];
        value[valueLength] = '\0';
    }
    if (!AddOption(key, value)) {
        FreeString(key);
        FreeString(value);
    }
}

static void ParseOptions(const char *p, const char *e) {
    while (p != e) {
        LONG length = 0;
        while (p < e && (*p == ' ' || *p == '\t' || IsLineEnd(*p)))
            p++;
        while (p + length < e && !IsLineEnd(p[length]))
            length++;
        if (length > 0)
            ParseLine(p, length);
        p += length;
    }
}

void LoadInstallerOptions(void) {
    static const char FileName[] = "vlrkopt.ini";
    char path[PATH_SIZE];
    HFILE file;
    LONG size;
    HGLOBAL block;
    char *text;

    if (lstrlen(InstallState.InstallerDirectory) + lstrlen(FileName) >= PATH_SIZE)
        return; /* a name that cannot be built names no file */
    lstrcpy(path, InstallState.InstallerDirectory);
    lstrcat(path, FileName);
    file = FsOpen(path, O_RDWR | O_BINARY, SH_DENYNO, S_IREAD | S_IWRITE);
    if (file == -1)
        return;
    size = _llseek(file, 0, 2);
    _llseek(file, 0, 0);
    block = size > 0 ? GlobalAlloc(GMEM_MOVEABLE, (DWORD)size) : 0;
    text = block ? (char *)GlobalLock(block) : 0;
    if (text == 0) {
        if (block)
            GlobalFree(block);
        _lclose(file);
        return;
    }
    size = _hread(file, text, size);
    if (size > 0)
        ParseOptions(text, text + size);
    _lclose(file);
    GlobalUnlock(block);
    GlobalFree(block);
}

LPCSTR LookupOption(LPCSTR key) {
    const OPTIONLIST *list = &InstallState.OptionList;
    std::int16_t i;

    for (i = 0; i < list->Count && list->Keys != 0; i++)
        if (lstrcmp(list->Keys[i], key) == 0)
            return list->Values[i];
    return 0;
}

LONG ReadDecimal(LPCSTR text) {
    DWORD value = 0;
    BOOL negative = FALSE;

    while (*text == ' ' || *text == '\t')
        text++;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    while (*text >= '0' && *text <= '9')
        value = value * 10 + (DWORD)(*text++ - '0');
    return (LONG)(negative ? 0u - value : value);
}
