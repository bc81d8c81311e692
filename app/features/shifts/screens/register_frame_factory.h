#pragma once

class QWidget;

namespace tavrin {

struct Shift;

// The working frame for an open shift; the shift gate hands the shift over through this one
// function, so the frame's class can change without touching the gate.
QWidget* createRegisterFrame(const Shift& shift);

} // namespace tavrin
