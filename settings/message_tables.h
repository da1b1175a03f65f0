/* message_tables.h -- the tables tests put in place of a language's own,
   private to messages.cpp and to the tests' side of the seam
   (messages_hooks.cpp). */
#ifndef VLRK_MESSAGE_TABLES_H
#define VLRK_MESSAGE_TABLES_H

#include "startup/setup.h"

/* By language; null where the language's own table stands. Only tests
   ever put one in; ResetMessages takes them all out. */
extern LPCSTR const *SubstitutedMessageTables[LANGUAGE_COUNT];

#endif
