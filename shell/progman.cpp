/* progman.cpp -- the product's Program Manager group "Viewlark" and its
   seven items, made through Program Manager's DDE commands. */
#include "startup/setup.h"

#define COMMAND_SIZE 520
#define EXECUTE_TIMEOUT 10000
#define ADDITEM_PREFIX "[AddItem("
#define ADDITEM_PREFIX_LENGTH 9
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

/* "[AddItem(" P middle P tail ")]": the viewer and the uninstall entry. */
static std::int16_t AddProgramItem(LPSTR command, LPCSTR middle, LPCSTR tail, HCONV conversation) {
    LPCSTR path = InstallState.MainProgramPath;

    lstrcpy(command, ADDITEM_PREFIX);
    if (!AppendCommand(command, path) || !AppendCommand(command, middle) ||
        !AppendCommand(command, path) || !AppendCommand(command, tail) ||
        !AppendCommand(command, ")]"))
        return -1;
    return SendCommand(command, conversation) ? 0 : -1;
}

std::int16_t AddDocumentItem(LPSTR command, LPCSTR fileName, LPCSTR itemField, HCONV conversation) {
    LPCSTR path = InstallState.MainProgramPath;
    std::int16_t length;

    lstrcpy(command, ADDITEM_PREFIX);
    if (!AppendCommand(command, path))
        return -1;
    /* Cut back to the directory part of the path, never into the prefix.
       A destination typed with "/" separates with it too. */
    length = lstrlen(command);
    while (length > ADDITEM_PREFIX_LENGTH && command[length - 1] != '\\' &&
           command[length - 1] != '/' && command[length - 1] != ':')
        length--;
    command[length] = '\0';
    if (!AppendCommand(command, fileName) || !AppendCommand(command, itemField) ||
        !AppendCommand(command, path) || !AppendCommand(command, ",2)]"))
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
    if (AddProgramItem(command, ",\"Viewlark Viewer\",", "", conversation) != 0)
        return -1;
    if (AddProgramItem(command, " . -u,\"Uninstall Viewlark\",", ",1", conversation) != 0)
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
