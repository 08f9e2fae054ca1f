#include "pc/description/bounded_json.hpp"

#include <vector>

#include "pc/printable.hpp"

namespace pc {

namespace {

using nlohmann::json;

// Builds the value from the reader's events (nlohmann's SAX interface),
// checking each bound before the part it concerns is kept.
class BoundedBuilder {
public:
    explicit BoundedBuilder(const JsonBounds& bounds) : bounds_(bounds) {}

    bool null() { return add(json(nullptr)); }
    bool boolean(bool value) { return add(json(value)); }
    bool number_integer(json::number_integer_t value) { return add(json(value)); }
    bool number_unsigned(json::number_unsigned_t value) { return add(json(value)); }
    bool number_float(json::number_float_t value, const std::string&) { return add(json(value)); }
    bool binary(json::binary_t& value) { return add(json(std::move(value))); }  // never in JSON text

    bool string(std::string& value) {
        const bool long_allowed = !open_.empty() && open_.back().value->is_object() &&
                                  open_.back().key == bounds_.long_strings_key;
        if (!long_allowed && value.size() > bounds_.string_bytes)
            return refuse(where(true), "longer than " + std::to_string(bounds_.string_bytes) + " bytes");
        // The reader fills this string afresh for the next token.
        return add(json(std::move(value)));
    }

    bool start_object(std::size_t) { return open(json::object()); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(std::string& key) {
        Open& object = open_.back();
        if (key.size() > bounds_.string_bytes)
            return refuse(where(false), "a key longer than " + std::to_string(bounds_.string_bytes) + " bytes");
        if (object.value->contains(key)) return refuse(where(false), "\"" + printable(key) + "\" given twice");
        object.key = key;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        not_json_ = error.what();
        return false;
    }

    BoundedJson result() && {
        if (!not_json_.empty()) return BoundedJson::failure({true, std::move(not_json_)});
        if (!refused_.empty()) return BoundedJson::failure({false, std::move(refused_)});
        return BoundedJson::success(std::move(root_));
    }

private:
    struct Open {
        json* value;
        std::string key;   // an object's current key
        size_t count = 0;  // an array's elements so far
    };

    bool add(json&& value) {
        if (++values_ > bounds_.values)
            return refuse(bounds_.root_name, "more than " + std::to_string(bounds_.values) + " values");
        placed_ = place(std::move(value));
        return true;
    }

    json* place(json&& value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Open& parent = open_.back();
        if (parent.value->is_array()) {
            ++parent.count;
            parent.value->push_back(std::move(value));
            return &parent.value->back();
        }
        json& slot = (*parent.value)[parent.key];
        slot = std::move(value);
        return &slot;
    }

    // The new container stays where it was placed while it is open: its
    // parent takes nothing else until it is closed.
    bool open(json&& container) {
        if (open_.size() >= bounds_.depth)
            return refuse(bounds_.root_name, "nested deeper than " + std::to_string(bounds_.depth) + " levels");
        if (!add(std::move(container))) return false;
        open_.push_back({placed_, {}, 0});
        return true;
    }

    bool close() {
        open_.pop_back();
        return true;
    }

    // "screen.lines[2]": the way to what is being read, with the current
    // key or index of the innermost container, or without it.
    std::string where(bool with_innermost) const {
        std::string path;
        const size_t count = with_innermost ? open_.size() : open_.size() - 1;
        for (size_t i = 0; i < count; ++i) {
            const Open& container = open_[i];
            if (container.value->is_array()) {
                // An outer array holds the open container as its last element.
                const bool innermost = i + 1 == open_.size();
                path += "[" + std::to_string(innermost ? container.count : container.count - 1) + "]";
            } else {
                if (!path.empty()) path += ".";
                path += printable(container.key);
            }
        }
        return path.empty() ? bounds_.root_name : path;
    }

    bool refuse(const std::string& where, const std::string& what) {
        refused_ = where + ": " + what;
        return false;
    }

    const JsonBounds& bounds_;
    json root_;
    json* placed_ = nullptr;
    std::vector<Open> open_;
    size_t values_ = 0;
    std::string not_json_;
    std::string refused_;
};

}  // namespace

BoundedJson read_bounded_json(const std::string& text, const JsonBounds& bounds) {
    BoundedBuilder builder(bounds);
    // Strict: nothing but blanks may follow the one value.
    json::sax_parse(text, &builder, json::input_format_t::json, true);
    return std::move(builder).result();
}

}  // namespace pc
