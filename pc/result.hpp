#pragma once
// The one form in which the stand-in's own operations fail: a Result holds
// what the operation gives, or what went wrong. Inside the stand-in no
// failure is told by a special value, an empty text or an exception; an
// exception only ends a program (pc/program_end.hpp).
#include <cerrno>
#include <cstddef>
#include <optional>
#include <utility>
#include <variant>

namespace pc {

template <typename Value, typename Error>
class Result {
public:
    static Result success(Value value) { return Result(std::in_place_index<0>, std::move(value)); }
    static Result failure(Error error) { return Result(std::in_place_index<1>, std::move(error)); }

    bool ok() const { return state_.index() == 0; }
    const Value& value() const { return std::get<0>(state_); }
    Value& value() { return std::get<0>(state_); }
    const Error& error() const { return std::get<1>(state_); }

private:
    template <size_t index, typename Held>
    Result(std::in_place_index_t<index> at, Held&& held) : state_(at, std::forward<Held>(held)) {}

    std::variant<Value, Error> state_;
};

// An operation that gives nothing but its success.
template <typename Error>
class Result<void, Error> {
public:
    static Result success() { return Result(); }
    static Result failure(Error error) {
        Result result;
        result.error_ = std::move(error);
        return result;
    }

    bool ok() const { return !error_; }
    const Error& error() const { return *error_; }

private:
    std::optional<Error> error_;
};

// A call into Linux: done, or the errno it failed with.
using HostCall = Result<void, int>;
inline HostCall host_call(bool done) { return done ? HostCall::success() : HostCall::failure(errno); }

}  // namespace pc
