#pragma once

#include <string>
#include <utility>
#include <variant>

namespace kavilo {

// A failure is one English sentence that travels unchanged to the page.
struct Failure {
    std::string message;
};

inline Failure fail(std::string message) { return Failure{std::move(message)}; }

// Either a value or a Failure; the host's internal layers return these instead of throwing.
template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const std::string& error() const { return std::get<1>(state_).message; }
    Failure failure() const { return std::get<1>(state_); }

  private:
    std::variant<T, Failure> state_;
};

struct Unit {};

// Result of an operation that yields nothing but may fail.
using Status = Result<Unit>;
inline Status success() { return Status(Unit{}); }

}  // namespace kavilo
