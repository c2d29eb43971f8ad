// The host tests compare host texts in Portuguese unless a test picks its
// language itself: the machine's own language must not decide them.
#include <cstdlib>

namespace {

[[maybe_unused]] const bool portugues_por_padrao = [] {
  ::setenv("LANGUAGE", "pt_BR:pt", 1);
  return true;
}();

}  // namespace
