// dos.h -- DOS services: the handle table and interrupt 21h.
#pragma once

namespace dos {

struct DosMachine {};

} // namespace dos
