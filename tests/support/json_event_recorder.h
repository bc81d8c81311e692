#pragma once

// Records a JSON SAX parser's events as one line of text, in the handler form both nlohmann's
// parser and the data.json reader call, so the two can be compared (tests and fuzz target).

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <string>

namespace tavrin::test {

struct JsonEventRecorder {
    std::string events;

    bool null() { return add("n"); }
    bool boolean(bool v) { return add(v ? "T" : "F"); }
    bool number_integer(std::int64_t v) { return add("i" + std::to_string(v)); }
    bool number_unsigned(std::uint64_t v) { return add("u" + std::to_string(v)); }
    bool number_float(double v, const std::string&)
    {
        char text[40];
        std::snprintf(text, sizeof text, "d%.17g", v);
        return add(text);
    }
    bool string(std::string& v) { return add("s" + v); }
    bool binary(nlohmann::json::binary_t&) { return add("b"); }
    bool start_object(std::size_t) { return add("{"); }
    bool end_object() { return add("}"); }
    bool start_array(std::size_t) { return add("["); }
    bool end_array() { return add("]"); }
    bool key(std::string& k) { return add("k" + k); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    bool add(const std::string& e)
    {
        events += e;
        events += '|';
        return true;
    }
};

} // namespace tavrin::test
