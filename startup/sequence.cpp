/* sequence.cpp -- the installation's steps in their fixed order, and where
   each result leads. */
#include "resources/resource.h"
#include "startup/setup.h"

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

static std::int16_t RunDialog(std::int16_t dialog, DLGPROC dialogProc) {
    return ShowLocalizedDialog(InstallState.InstanceHandle, dialog, 0, dialogProc);
}

/* The destination loop: 0 when the destination is ready for the copy,
   otherwise the run's exit status. */
static std::int16_t PrepareUntilReady(void) {
    for (;;) {
        if (PrepareDestination() == 0)
            return 0;
        ReportFailure("noCreatePath");
        /* In silent mode the path dialog would hand back the same path at
           once, and the message would come back for ever: nobody is there to
           correct it, so the run has failed. */
        if (LookupOption("sSilent") != 0)
            return STATUS_FAILED;
        if (RunDialog(IDD_PATH, PathDialogProc) != 0)
            return STATUS_LEFT;
    }
}

/* The dialogs up to the copy and the copy itself, with the payload open: 0
   when every file is written and the association choice is in *associate,
   otherwise the run's exit status. */
static std::int16_t RunWizardAndCopy(std::int16_t *associate) {
    std::int16_t status;

    if (RunDialog(IDD_PATH, PathDialogProc) != 0)
        return STATUS_LEFT;
    if (RunDialog(IDD_AGREEMENT, AgreementDialogProc) != 0)
        return STATUS_LEFT;
    *associate = RunDialog(IDD_ASSOCIATION, AssociationDialogProc);
    if (*associate < 0)
        return STATUS_LEFT;
    status = PrepareUntilReady();
    if (status != 0)
        return status;
    /* The copy dialog ends with -1 both when the copy failed and has said so
       and when it was closed before its timer ticked: either way files may
       be on the disk and the installation is not complete. */
    return RunDialog(IDD_COPY, CopyDialogProc) == 0 ? 0 : STATUS_FAILED;
}

std::int16_t RunInstallSequence(void) {
    std::int16_t associate = 0, finish, status;

    AllocateOptionTables();
    FsStartup();
    DetectLongFileNames();
    LoadInstallerOptions();

    /* Dialog 300 is never localized, so it goes to Windows directly. */
    if (LanguageHasMessages(1) &&
        DialogBox(InstallState.InstanceHandle, MAKEINTRESOURCE(IDD_LANGUAGE), 0,
                  LanguageDialogProc) != 0)
        return STATUS_LEFT;

    /* OpenPayload has shown its message when it fails. */
    status = OpenPayload() != 0 ? STATUS_FAILED : RunWizardAndCopy(&associate);
    if (status != 0) {
        ClosePayload();
        return status;
    }
    ClosePayload();
    RegisterUninstallEntry();
    CreateProgramGroup();
    if (associate != 0)
        AssociateExtensions();
    if (InstallState.LanguageIndex != 0)
        AddLanguagePreference();
    WriteProductOptions();
    /* The completion dialog reads the options on every message: the tables
       go only after it. */
    finish = RunDialog(IDD_COMPLETION, CompletionDialogProc);
    FreeOptionTables();
    if (finish == 0)
        WinExec(InstallState.MainProgramPath, SW_SHOWNORMAL);
    return STATUS_INSTALLED;
}
