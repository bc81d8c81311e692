#include "register_frame_factory.h"

#include "features/shifts/screens/shift_frame_placeholder.h"

namespace tavrin {

QWidget* createRegisterFrame(const Shift& shift)
{
    return new ShiftFramePlaceholder(shift);
}

} // namespace tavrin
