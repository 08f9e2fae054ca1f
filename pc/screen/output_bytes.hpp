#pragma once
// Bytes being made for the terminal, a few at a time: the presenter adds
// a cursor move or a glyph thousands of times a second, so each addition
// is a compare and a store, the room growing only when it runs out.
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace pc {

class OutputBytes {
public:
    // Room for `count` more bytes, for the adds that follow.
    void make_room(size_t count) {
        if (size_ + count > capacity_) grow(size_ + count);
    }
    void add(char byte) {
        make_room(1);
        bytes_[size_++] = byte;
    }
    void add(std::string_view text) {
        if (text.empty()) return;  // no room may be made yet to copy nothing into
        make_room(text.size());
        std::memcpy(bytes_.get() + size_, text.data(), text.size());
        size_ += text.size();
    }
    // Where `count` more bytes may be written in place; those written end
    // where `end_written` says.
    char* room_for(size_t count) {
        make_room(count);
        return bytes_.get() + size_;
    }
    void written_to(const char* end_written) { size_ = size_t(end_written - bytes_.get()); }

    std::string_view text() const { return {bytes_.get(), size_}; }
    bool empty() const { return size_ == 0; }
    void clear() { size_ = 0; }

private:
    void grow(size_t needed) {
        const size_t capacity = needed > 2 * capacity_ ? needed + 4096 : 2 * capacity_;
        std::unique_ptr<char[]> bytes(new char[capacity]);
        if (size_ > 0) std::memcpy(bytes.get(), bytes_.get(), size_);
        bytes_ = std::move(bytes);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> bytes_;
    size_t size_ = 0, capacity_ = 0;
};

}  // namespace pc
