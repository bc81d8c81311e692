#pragma once

#include "features/staff/models/staff_member.h"

#include <functional>

class QWidget;

namespace tavrin {

// The one gate in front of a restricted step: goes ahead at once when staff are off, the person
// at the till holds the right, or an approval that has not lapsed does; otherwise the PIN pad
// asks for a right holder's PIN and goes ahead once it is in.
class AccessGuard {
public:
    static void require(QWidget* parent, Right right, std::function<void()> proceed);
    // Counts every key and click of the program as input for the approval's idle time.
    static void watchInput();
};

} // namespace tavrin
