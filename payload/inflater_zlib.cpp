/* inflater_zlib.cpp -- the installer inflates with zlib (no isa-l found). */
#include "payload/inflater.h"

const INFLATER *const PayloadInflater = &ZlibInflater;
const INFLATER *const LinkedInflaters[] = {&ZlibInflater};
const WORD LinkedInflaterCount = 1;
