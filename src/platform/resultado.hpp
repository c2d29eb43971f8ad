#pragma once
// What a step gives back: its value, or why it could not give one. Both are
// read by name, so a value and an error of the same type (two texts) cannot
// be taken for each other, and a caller that reads the value of a failure
// gets an exception rather than the error read as if it were the value.
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace platform {

// The error side, named where it is made: `return falha(errno);`.
template <typename E>
struct Falha {
  E erro;
};

template <typename E>
Falha<std::decay_t<E>> falha(E&& erro) {
  return {std::forward<E>(erro)};
}

template <typename T, typename E>
class [[nodiscard]] Resultado {
 public:
  template <typename U = T>
    requires std::is_convertible_v<U&&, T>
  Resultado(U&& valor) : v_(std::in_place_index<0>, std::forward<U>(valor)) {}

  template <typename F>
    requires std::is_convertible_v<F&&, E>
  Resultado(Falha<F> f) : v_(std::in_place_index<1>, std::move(f.erro)) {}

  bool ok() const { return v_.index() == 0; }

  T& valor() & { return std::get<0>(v_); }
  const T& valor() const& { return std::get<0>(v_); }
  T&& valor() && { return std::get<0>(std::move(v_)); }

  const E& erro() const { return std::get<1>(v_); }

 private:
  std::variant<T, E> v_;
};

// A step that gives nothing back but may fail: `Resultado<void, E>{}` is
// done.
template <typename E>
class [[nodiscard]] Resultado<void, E> {
 public:
  Resultado() = default;

  template <typename F>
    requires std::is_convertible_v<F&&, E>
  Resultado(Falha<F> f) : erro_(std::in_place, std::move(f.erro)) {}

  bool ok() const { return !erro_; }

  const E& erro() const { return erro_.value(); }

 private:
  std::optional<E> erro_;
};

// A request to the system: its value, or the errno it failed with.
template <typename T>
using OuErrno = Resultado<T, int>;

// A step that gives nothing back: done, or the text of its failure.
using Feito = Resultado<void, std::string>;

}  // namespace platform
