#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavrin::bundle {

// Appends `s` as a JSON string literal. Bytes that are not valid UTF-8 become U+FFFD, so the
// output is always strict UTF-8 JSON whatever a database cell holds.
void appendJsonString(std::string& out, const char* s, std::size_t n);
void appendJsonInt(std::string& out, std::int64_t v);
// Shortest text that reads back to the same double; non-finite values become null.
void appendJsonDouble(std::string& out, double v);

} // namespace tavrin::bundle
