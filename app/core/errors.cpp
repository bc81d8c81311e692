/*
 * Takes an AppError's own message, and decodes what() as UTF-8 otherwise.
 */
#include "errors.h"

namespace tavrin {

QString errorText(const std::exception& e)
{
    if (auto* app = dynamic_cast<const AppError*>(&e))
        return app->message();
    return QString::fromUtf8(e.what());
}

} // namespace tavrin
