#pragma once

#include "core/errors.h"

namespace tavrin {

// A connection that could not be made or broke off at the socket level (host not found,
// refused, unreachable, timed out), as opposed to a peer that answered with an error.
class NetworkError : public AppError {
public:
    using AppError::AppError;
};

} // namespace tavrin
