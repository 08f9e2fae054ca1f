#pragma once
// JSON text read into a value within bounds, checked as the text is read,
// so that a hostile description is refused before it costs much: how deep
// containers nest, how many values there are, how long each string and
// key is. A key given twice in one object is refused too, where a plain
// JSON reader would keep the last.
#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

#include "pc/result.hpp"

namespace pc {

struct JsonBounds {
    size_t depth;         // containers inside one another, the outermost counted
    size_t values;        // values in the whole text, containers included
    size_t string_bytes;  // each key, and each string but those under `long_strings_key`
    const char* long_strings_key;  // strings under this key only the text's own size bounds
    const char* root_name;         // what messages call the outermost value
};

// Why a text gave no value: it is no JSON (the JSON reader's own
// message), or a bound or a key given twice refused it ("where: what is
// wrong").
struct JsonRefusal {
    bool not_json = false;
    std::string message;
};

using BoundedJson = Result<nlohmann::json, JsonRefusal>;

BoundedJson read_bounded_json(const std::string& text, const JsonBounds& bounds);

}  // namespace pc
