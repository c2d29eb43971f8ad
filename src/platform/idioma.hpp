#pragma once
// The host's one language test: every host text that exists in Portuguese
// and in English is chosen by it when the text is needed.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// True when the user's first preferred UI language is a Portuguese one.
// Asks the system on every call, so a changed setting shows at once.
bool idioma_eh_portugues();

// The rule behind it, on the system's list of language names in order of
// preference ("pt_BR.UTF-8", "pt", "C", …).
bool primeiro_idioma_eh_portugues(const std::vector<std::string>& nomes);

// A host text the user can see, in both languages. Read as a string it is
// the version of the interface language at that moment; both versions are
// literals, so the view never dangles.
struct Frase {
  std::string_view pt;
  std::string_view en;

  std::string_view em(bool portugues) const { return portugues ? pt : en; }
  operator std::string_view() const { return em(idioma_eh_portugues()); }
  bool operator==(std::string_view t) const { return t == em(idioma_eh_portugues()); }

  // The text with each "{}" replaced, in order, by the next of `valores`.
  std::string com(std::initializer_list<std::string_view> valores) const;
  std::string com(std::initializer_list<std::string_view> valores, bool portugues) const;
};

}  // namespace platform
