// registry.h -- the registration database of the emulated machine.
#pragma once

namespace host {

struct Registry {};

} // namespace host
