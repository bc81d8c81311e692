#pragma once

#include <QString>

namespace tavrin {

// The six-digit PIN that guards a share on the local network.
class TransferPin {
public:
    // Uniform in 100000..999999 from the operating system's secure random source.
    static QString generate();
    // Exact text comparison whose running time does not depend on where the texts differ.
    static bool matches(const QString& offered, const QString& expected);
};

} // namespace tavrin
