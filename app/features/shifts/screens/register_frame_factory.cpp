/*
 * Creates the register screen without passing a parent, leaving ownership to the caller.
 */
#include "register_frame_factory.h"

#include "shell/pos_terminal_screen.h"

namespace tavrin {

QWidget* createRegisterFrame(const Shift& shift)
{
    return new PosTerminalScreen(shift);
}

} // namespace tavrin
