// dos3call_hooked.cpp -- DOS3Call as the tests and the fuzz targets have
// it: each function logged where a test asks for the log, counted, and
// failed where DosMachine::faults says so, then carried out as the shipped
// programs carry it out (dos3call.h); and the log's questions. Never linked
// into what ships (cmake/check_test_hooks.cmake names its functions).
#include <algorithm>
#include <cstring>

#include "platform/dos/dos3call.h"

namespace dos {

// The call as the log keeps it: its key, its registers, and the path it
// names, if it takes one.
LoggedCall Logged(const DOSREGS &r, std::uint16_t key) {
    LoggedCall call{key, r.bx, r.cx, r.dx, r.si, {}};
    LPCSTR name = nullptr;
    switch (key) {
    case 0x7139:
    case 0x39:
    case 0x713A:
    case 0x3A:
    case 0x714E:
    case 0x7141:
    case 0x41:
    case 0x7143:
    case 0x4300:
    case 0x4301:
    case 0x71A0:
        name = r.ds_dx;
        break;
    case 0x716C:
    case 0x6C00:
        name = r.ds_si;
        break;
    default:
        break;
    }
    if (name != nullptr)
        call.name.assign(name, strnlen(name, kMaxPath));
    return call;
}

// The error the faults fail the `issue`th call of `key` with; 0 when they
// let it run. A function made absent fails as one the personality lacks.
// (The hooks' functions are external, not file-local: the build looks for
// their names in what ships.)
std::uint16_t InjectedFault(const DosMachine &m, std::uint16_t key, std::size_t issue) {
    if (m.faults.absent.count(key) != 0)
        return IsLongFileNameFunction(key) ? kLfnAbsent : kInvalidFunction;
    if (auto fault = m.faults.fail.find(key); fault != m.faults.fail.end())
        return fault->second;
    if (m.faults.nth && m.faults.nth->function == key && m.faults.nth->call == issue)
        return m.faults.nth->error;
    return 0;
}

// A write on a drive the faults give a room: no more bytes than the room
// holds go to the file, and what they add is taken from it.
void WriteWithinRoom(DosMachine &m, DOSREGS &regs) {
    Slot *slot = WrittenSlot(m, regs);
    auto room = slot ? m.faults.space_left.find(slot->drive) : m.faults.space_left.end();
    if (room == m.faults.space_left.end())
        return Carry(m, regs, 0x40);
    if (room->second == 0) { // the disk is full: nothing written, and no error
        regs.ax = 0;
        regs.carry = 0;
        return;
    }
    std::uint16_t asked = regs.cx;
    regs.cx = static_cast<std::uint16_t>(std::min<std::uint64_t>(asked, room->second));
    Carry(m, regs, 0x40);
    regs.cx = asked;
    if (regs.carry == 0)
        room->second -= regs.ax;
}

bool DosMachine::issued(std::uint16_t function) const {
    return count(function) != 0;
}

std::size_t DosMachine::count(std::uint16_t function) const {
    return static_cast<std::size_t>(
        std::count_if(log.begin(), log.end(),
                      [function](const LoggedCall &c) { return c.function == function; }));
}

std::vector<std::string> DosMachine::names(std::uint16_t function) const {
    std::vector<std::string> names;
    for (const LoggedCall &c : log)
        if (c.function == function)
            names.push_back(c.name);
    return names;
}

bool DosMachine::issued_long_file_name_function() const {
    return std::any_of(log.begin(), log.end(),
                       [](const LoggedCall &c) { return IsLongFileNameFunction(c.function); });
}

} // namespace dos

void DOS3Call(DOSREGS *regs) {
    if (regs == nullptr)
        return;
    dos::DosMachine &m = dos::TheDos();
    std::uint16_t key = dos::FunctionKey(regs->ax);
    if (m.keep_log && m.log.size() < dos::kLogLimit)
        m.log.push_back(dos::Logged(*regs, key));
    std::size_t issue = ++m.calls[key];
    if (m.on_issue)
        m.on_issue(key);
    dos::Settle(m, *regs, key);
    if (!dos::Offers(m, key))
        return dos::FailAbsent(*regs, key);
    if (std::uint16_t error = dos::InjectedFault(m, key, issue); error != 0)
        return dos::Fail(*regs, error);
    if (key == 0x40 && !m.faults.space_left.empty())
        return dos::WriteWithinRoom(m, *regs);
    dos::Carry(m, *regs, key);
}
