/* sequence.cpp -- the installation's steps in their fixed order, and where
   each result leads. */
#include "startup/setup.h"

static void NoProgress(void) {}

/* The two OptionList tables, locked for the whole run. FALSE when either
   cannot be had: the run then goes on with an empty list. */
static BOOL AllocateOptionTables(void) {
    OPTIONLIST *list = &InstallState.OptionList;
    const DWORD tableSize = OPTION_CAPACITY * sizeof(LPSTR);

    list->Count = 0;
    list->KeyTableHandle = GlobalAlloc(GMEM_MOVEABLE, tableSize);
    list->ValueTableHandle = GlobalAlloc(GMEM_MOVEABLE, tableSize);
    if (list->KeyTableHandle && list->ValueTableHandle) {
        list->Keys = (LPSTR *)GlobalLock(list->KeyTableHandle);
        list->Values = (LPSTR *)GlobalLock(list->ValueTableHandle);
    }
    if (list->Keys && list->Values)
        return TRUE;
    if (list->Keys)
        GlobalUnlock(list->KeyTableHandle);
    if (list->Values)
        GlobalUnlock(list->ValueTableHandle);
    if (list->KeyTableHandle)
        GlobalFree(list->KeyTableHandle);
    if (list->ValueTableHandle)
        GlobalFree(list->ValueTableHandle);
    list->KeyTableHandle = list->ValueTableHandle = 0;
    list->Keys = list->Values = 0;
    return FALSE;
}

static void FreeOptionTables(void) {
    OPTIONLIST *list = &InstallState.OptionList;

    if (list->Keys == 0)
        return;
    GlobalUnlock(list->KeyTableHandle);
    GlobalUnlock(list->ValueTableHandle);
    GlobalFree(list->KeyTableHandle);
    GlobalFree(list->ValueTableHandle);
    list->KeyTableHandle = list->ValueTableHandle = 0;
    list->Keys = list->Values = 0;
    list->Count = 0;
}

/* The destination loop: 0 when the destination is ready for the copy. */
static std::int16_t PrepareUntilReady(void) {
    for (;;) {
        std::int16_t result = PrepareDestination();
        if (result == 0)
            return 0;
        if (result != 1)
            return -1;
        ReportFailure("noCreatePath");
        /* The path question comes back with the wizard's path dialog; until
           then, as in silent mode, a path that cannot be prepared ends the run. */
        return -1;
    }
}

std::int16_t RunInstallSequence(void) {
    AllocateOptionTables();
    FsStartup();
    DetectLongFileNames();
    LoadInstallerOptions();

    if (OpenPayload() != 0) {
        ClosePayload();
        return 0;
    }
    if (PrepareUntilReady() != 0) {
        ClosePayload();
        return 0;
    }
    if (CopyArchive(NoProgress) != 0) {
        ClosePayload();
        return 0;
    }
    ClosePayload();
    FreeOptionTables();
    return 0;
}
