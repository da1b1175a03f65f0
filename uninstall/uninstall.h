/* uninstall.h -- Viewlark's uninstaller: what a product's main program calls
   when it is started with "-u".

   RunUninstaller(instance, commandLine)
     When the command line asks for it (a first argument ".", and "-u" among
     the arguments after it, in any order, "-s" too for a silent removal),
     removes the installation that the module `instance` belongs to and
     returns the process's exit status; otherwise does nothing and returns
     UNINSTALL_NOT_ASKED, and the program goes on with its own work.

   What it removes, all of it recorded by the installer: every file that the
   install log ("Viewlark\installed") names under the program's own folder
   (the destination), read-only ones included, then every folder that this
   left empty, the destination too; the extensions that still point at the
   class "Viewlark", each set back to the class it had before (its backup) or
   deleted when it had none; the class "Viewlark" whole; the seven items of
   the Program Manager group "Viewlark", and the group when nothing else is
   left in it; Windows' entry for the product in its list of installed
   programs. A file the log does not name, its folder, an extension another
   program has taken since, and another program's items stay.

   It asks once (Yes/No) and ends with one message saying what it removed and
   what it kept; with "-s" it asks nothing and shows nothing.

   It includes platform/win16.h and its own headers only. */
#ifndef VLRK_UNINSTALL_H
#define VLRK_UNINSTALL_H

#include "platform/win16.h"

/* Exit statuses. */
#define UNINSTALL_DONE 0          /* removed */
#define UNINSTALL_DECLINED 1      /* the user answered No: nothing changed */
#define UNINSTALL_NOT_INSTALLED 2 /* nothing of Viewlark here: nothing changed */
#define UNINSTALL_INCOMPLETE 3    /* removed but for files that could not go; run again */
#define UNINSTALL_NOT_ASKED (-1)  /* the command line is not an uninstall */

std::int16_t RunUninstaller(HINSTANCE instance, LPCSTR commandLine);

#endif
