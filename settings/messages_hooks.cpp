/* messages_hooks.cpp -- a message table substituted by tests
   (startup/test_hooks.h). Linked into the tests alone. */
#include "settings/message_tables.h"
#include "startup/test_hooks.h"

void SubstituteMessageTable(std::int16_t language, LPCSTR const *table) {
    if (language >= 0 && language < LANGUAGE_COUNT)
        SubstitutedMessageTables[language] = table;
}
