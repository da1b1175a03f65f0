// dos3call_real.cpp -- DOS3Call as the shipped programs have it: the
// function carried out, with no log, no count and no fault looked up
// (dos3call.h). The one thing it asks beyond the function is whether the
// machine watches its calls (DosMachine::on_issue, one test of an empty
// std::function a call): the emulated machine's write breakpoints.
#include "platform/dos/dos3call.h"

void DOS3Call(DOSREGS *regs) {
    if (regs == nullptr)
        return;
    dos::DosMachine &m = dos::TheDos();
    std::uint16_t key = dos::FunctionKey(regs->ax);
    if (m.on_issue)
        m.on_issue(key);
    if (key == 0x40) { // the copy's call: settled as Settle does, and every DOS has it
        dos::SettleWrite(m);
        return dos::Carry(m, *regs, key);
    }
    dos::Settle(m, *regs, key);
    if (!dos::Offers(m, key))
        return dos::FailAbsent(*regs, key);
    dos::Carry(m, *regs, key);
}
