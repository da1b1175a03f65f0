/* progman.cpp -- the product's Program Manager group "Viewlark" and its
   seven items, made through Program Manager's DDE commands. */
#include "startup/setup.h"

#define COMMAND_SIZE 520
#define EXECUTE_TIMEOUT 10000
#define ADDITEM_PREFIX "[AddItem("
#define OLD_ITEM_COUNT 7
#define DOCUMENT_COUNT 5
#define DDE_FLAGS (APPCLASS_STANDARD | APPCMD_CLIENTONLY | CBF_FAIL_ADVISES)

/* What an earlier installation may have left in the group. */
static LPCSTR const DeleteCommands[OLD_ITEM_COUNT] = {
    "[DeleteItem(\"Viewlark Viewer\")]",     "[DeleteItem(\"Uninstall Viewlark\")]",
    "[DeleteItem(\"Quick Start Guide\")]",   "[DeleteItem(\"Viewlark Read Me\")]",
    "[DeleteItem(\"Viewlark Order Form\")]", "[DeleteItem(\"MCI Help Information\")]",
    "[DeleteItem(\"Vendor Information\")]",
};

typedef struct tagDOCUMENTITEM {
    LPCSTR FileName;
    LPCSTR ItemField; /* from the comma before the item name to the comma after it */
} DOCUMENTITEM;

static const DOCUMENTITEM Documents[DOCUMENT_COUNT] = {
    {"quick.txt", ",\"Quick Start Guide\","},   {"readme.txt", ",\"Viewlark Read Me\","},
    {"order.txt", ",\"Viewlark Order Form\","}, {"mci.txt", ",\"MCI Help Information\","},
    {"vendor.txt", ",\"Vendor Information\","},
};

HDDEDATA CALLBACK ProgmanDdeCallback(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2,
                                     HDDEDATA data, DWORD data1, DWORD data2) {
    (void)type, (void)format, (void)conversation, (void)hsz1, (void)hsz2, (void)data;
    (void)data1, (void)data2;
    return 0;
}

/* One synchronous execute; TRUE when Program Manager carried it out. */
static BOOL SendCommand(LPCSTR command, HCONV conversation) {
    DWORD result; /* never read */
    return DdeClientTransaction((LPVOID)command, (DWORD)lstrlen(command) + 1, conversation, 0,
                                CF_TEXT, XTYP_EXECUTE, EXECUTE_TIMEOUT, &result) != 0;
}

/* Appends text to the command being built. A main program path longer than
   237 characters can make a command too long for the buffer: then nothing
   is appended and the command counts as failed, never sent. */
static BOOL AppendCommand(LPSTR command, LPCSTR text) {
    if ((LONG)lstrlen(command) + lstrlen(text) >= COMMAND_SIZE)
        return FALSE;
    lstrcat(command, text);
    return TRUE;
}

/* Program Manager reads an unquoted parameter up to the next "(", ")",
   "[", "]", "," or double quote: a path holding one would end its parameter
   early, and what follows could be read as commands of its own. */
static BOOL EndsParameter(char c) {
    return c == '(' || c == ')' || c == '[' || c == ']' || c == ',' || c == '"';
}

/* One parameter: the first `length` characters of `path` (a path from the
   destination), then `rest` (a constant of ours). A path that needs no
   quotes goes as it is; one holding a character that ends a parameter goes
   in double quotes, which Program Manager takes off again. A double quote
   cannot be quoted (and no Windows name holds one): FALSE, never sent. */
static BOOL AppendParameter(LPSTR command, LPCSTR path, std::int16_t length, LPCSTR rest) {
    std::int16_t used = lstrlen(command), quote = 0, i;

    for (i = 0; i < length; i++) {
        if (path[i] == '"')
            return FALSE;
        if (EndsParameter(path[i]))
            quote = 1;
    }
    if ((LONG)used + length + lstrlen(rest) + 2 * quote >= COMMAND_SIZE)
        return FALSE;
    if (quote)
        command[used++] = '"';
    for (i = 0; i < length; i++)
        command[used++] = path[i];
    command[used] = '\0';
    lstrcat(command, rest);
    if (quote)
        lstrcat(command, "\"");
    return TRUE;
}

static BOOL AppendPath(LPSTR command, LPCSTR path, LPCSTR rest) {
    return AppendParameter(command, path, lstrlen(path), rest);
}

/* "[AddItem(" P arguments itemField P tail ")]": the viewer and the
   uninstall entry. */
static std::int16_t AddProgramItem(LPSTR command, LPCSTR arguments, LPCSTR itemField, LPCSTR tail,
                                   HCONV conversation) {
    LPCSTR path = InstallState.MainProgramPath;

    lstrcpy(command, ADDITEM_PREFIX);
    if (!AppendPath(command, path, arguments) || !AppendCommand(command, itemField) ||
        !AppendPath(command, path, "") || !AppendCommand(command, tail) ||
        !AppendCommand(command, ")]"))
        return -1;
    return SendCommand(command, conversation) ? 0 : -1;
}

std::int16_t AddDocumentItem(LPSTR command, LPCSTR fileName, LPCSTR itemField, HCONV conversation) {
    LPCSTR path = InstallState.MainProgramPath;
    std::int16_t length = lstrlen(path);

    /* The directory part of the path: cut back to its last separator or
       colon. A destination typed with "/" separates with it too. */
    while (length > 0 && path[length - 1] != '\\' && path[length - 1] != '/' &&
           path[length - 1] != ':')
        length--;
    lstrcpy(command, ADDITEM_PREFIX);
    if (!AppendParameter(command, path, length, fileName) || !AppendCommand(command, itemField) ||
        !AppendPath(command, path, "") || !AppendCommand(command, ",2)]"))
        return -1;
    return SendCommand(command, conversation) ? 0 : -1;
}

/* The commands in order; -1 at the first failure of one that stops the rest. */
static std::int16_t SendGroupCommands(LPSTR command, HCONV conversation) {
    std::int16_t k;

    SendCommand("[CreateGroup(Viewlark)]", conversation);
    if (!SendCommand("[ShowGroup(Viewlark,1)]", conversation))
        return -1;
    for (k = 0; k < OLD_ITEM_COUNT; k++)
        SendCommand(DeleteCommands[k], conversation);
    if (AddProgramItem(command, "", ",\"Viewlark Viewer\",", "", conversation) != 0)
        return -1;
    if (AddProgramItem(command, " . -u", ",\"Uninstall Viewlark\",", ",1", conversation) != 0)
        return -1;
    for (k = 0; k < DOCUMENT_COUNT; k++)
        if (AddDocumentItem(command, Documents[k].FileName, Documents[k].ItemField, conversation) !=
            0)
            return -1;
    return 0;
}

std::int16_t CreateProgramGroup(void) {
    char command[COMMAND_SIZE];
    DWORD instance = 0;
    UINT status;
    HSZ service;
    HCONV conversation;
    std::int16_t result;

    status = DdeInitialize(&instance, ProgmanDdeCallback, DDE_FLAGS, 0);
    if (status == DMLERR_DLL_USAGE || status == DMLERR_INVALIDPARAMETER ||
        status == DMLERR_SYS_ERROR)
        return -1;
    service = DdeCreateStringHandle(instance, "progman", CP_WINANSI);
    if (service == 0) {
        DdeUninitialize(instance);
        return -1;
    }
    conversation = DdeConnect(instance, service, service, 0);
    if (conversation == 0) {
        DdeFreeStringHandle(instance, service);
        DdeUninitialize(instance);
        return -1;
    }
    result = SendGroupCommands(command, conversation);
    /* After a failure DdeUninitialize ends the conversation as well. */
    if (result == 0)
        DdeDisconnect(conversation);
    DdeFreeStringHandle(instance, service);
    DdeUninitialize(instance);
    return result;
}
