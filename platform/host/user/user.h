// user.h -- USER and GDI state of the emulated machine: the dialog manager.
#pragma once

namespace host {

struct User {};

} // namespace host
