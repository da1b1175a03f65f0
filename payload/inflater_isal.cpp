/* inflater_isal.cpp -- the installer inflates with isa-l. */
#include "payload/inflater.h"

const INFLATER *const PayloadInflater = &IsalInflater;
const INFLATER *const LinkedInflaters[] = {&IsalInflater, &ZlibInflater};
const WORD LinkedInflaterCount = 2;
