/*
 * Tests the rule that decides whether a page may call a command, given the command's name, the
 * window's label, whether the page is local and the labels granted events. Event operations need a
 * granted label, other names starting with "plugin:" are refused, and the remaining names pass
 * from a local page. The last test checks by itself the label pattern matcher that the grants rely
 * on.
 */
#include "framework/acl.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "janelas/rotulos.hpp"

namespace {

using framework::acl::padrao_casa;

// The grant as the program configures it.
framework::acl::Decisao decidir(std::string_view nome, std::string_view rotulo, bool pagina_local) {
  // Built once and kept for later calls, as strings because that is the list type the tests hand
  // to the decision.
  static const std::vector<std::string> concedidas(janelas::rotulos::COM_EVENTOS.begin(),
                                                   janelas::rotulos::COM_EVENTOS.end());
  return framework::acl::decidir(nome, rotulo, pagina_local, concedidas);
}

std::string recusa(std::string_view nome) {
  return "Command " + std::string(nome) + " not allowed by ACL";
}

// The labels "w", "w2" and "w17" stand for a family of windows: the bare letter is admitted as
// well as the numbered ones.
TEST(Acl, EventOperationsAdmittedFromOurWindows) {
  for (const char* nome : {"plugin:event|emit", "plugin:event|emit_to", "plugin:event|listen",
                           "plugin:event|unlisten"}) {
    for (const char* rotulo : {"main", "prefs", "w", "w2", "w17"}) {
      SCOPED_TRACE(std::string(nome) + " from " + rotulo);
      const auto d = decidir(nome, rotulo, true);
      EXPECT_TRUE(d.admitida);
      EXPECT_EQ(d.erro, "");
    }
  }
}

// Near misses of the granted labels: other case, a letter too many at either end, one too few, and
// a trailing blank. The comparison neither trims nor folds case.
TEST(Acl, EventOperationsRefusedFromOtherLabels) {
  for (const char* rotulo : {"", "Main", "main2", "xmain", "pref", "prefs ", "W2", "janela"}) {
    SCOPED_TRACE(rotulo);
    const auto d = decidir("plugin:event|listen", rotulo, true);
    EXPECT_FALSE(d.admitida);
    EXPECT_EQ(d.erro, recusa("plugin:event|listen"));
  }
}

// The last names are almost event operations, with a trailing blank, a capital, an extra part or
// nothing after the bar. They are refused even from granted windows, so the operation must match
// exactly.
TEST(Acl, EveryOtherFrameworkOperationIsRefused) {
  for (const char* nome : {"plugin:webview|internal_toggle_devtools", "plugin:window|close",
                           "plugin:path|resolve_directory", "plugin:menu|new", "plugin:app|version",
                           "plugin:dialog|message", "plugin:opener|open_url", "plugin:updater|check",
                           "plugin:log|log", "plugin:event|emit ", "plugin:event|Emit", "plugin:event",
                           "plugin:event|emit|x", "plugin:", "plugin:event|"}) {
    for (const char* rotulo : {"main", "prefs", "w3"}) {
      SCOPED_TRACE(std::string(nome) + " from " + rotulo);
      const auto d = decidir(nome, rotulo, true);
      EXPECT_FALSE(d.admitida);
      EXPECT_EQ(d.erro, recusa(nome));
    }
  }
}

TEST(Acl, AHugeNameIsQuotedOnlyInPart) {
  const std::string nome = "plugin:" + std::string(1'000'000, 'x');
  const auto d = decidir(nome, "main", true);
  EXPECT_FALSE(d.admitida);
  // The 200 characters kept include the seven of "plugin:", so 193 of the million letters are
  // quoted before the ellipsis.
  EXPECT_EQ(d.erro, recusa(nome.substr(0, 200) + "…"));
}

// The label "outra" has no event grant and still passes, since labels matter just for event
// operations. "Plugin:event|emit" counts as an own command because the prefix is compared with its
// case.
TEST(Acl, OwnCommandsPassFromEveryWindowOfOurPages) {
  // Even a name no command bears goes on: the dispatcher answers it.
  for (const char* nome : {"kl_read_file", "kl_version", "kl_nao_existe", "", "Plugin:event|emit"}) {
    for (const char* rotulo : {"main", "prefs", "w3", "outra"}) {
      SCOPED_TRACE(std::string(nome) + " from " + rotulo);
      EXPECT_TRUE(decidir(nome, rotulo, true).admitida);
    }
  }
}

// The page's origin outweighs the rest: even "main", and even a command of our own, is refused
// when the page is not local.
TEST(Acl, NothingIsGrantedToPagesWeDidNotServe) {
  for (const char* nome : {"plugin:event|listen", "plugin:event|emit", "kl_version"}) {
    SCOPED_TRACE(nome);
    const auto d = decidir(nome, "main", false);
    EXPECT_FALSE(d.admitida);
    EXPECT_EQ(d.erro, recusa(nome));
  }
}

// The list passed in decides, with no label built in: "main" loses its grant once it is left out,
// and an empty list grants nothing. "doc-" passes because the star may stand for no characters.
TEST(Acl, EventOperationsFollowTheConfiguredLabels) {
  const std::vector<std::string> outras = {"painel", "doc-*"};
  for (const auto& [rotulo, admitida] : std::vector<std::pair<const char*, bool>>{
           {"painel", true}, {"doc-", true}, {"doc-7", true}, {"main", false}, {"w2", false}}) {
    SCOPED_TRACE(rotulo);
    EXPECT_EQ(framework::acl::decidir("plugin:event|emit", rotulo, true, outras).admitida, admitida);
  }
  EXPECT_FALSE(framework::acl::decidir("plugin:event|emit", "main", true, {}).admitida);
}

TEST(Acl, PatternMatchesWholeLabel) {
  struct Caso {
    const char* padrao;
    const char* rotulo;
    bool casa;
  };
  // "*ab" against "aab" needs a second try: taking the first "a" as the start of "ab" fails, so
  // the star has to grow by one. "a*b" against "axxbc" fails because the pattern must reach the
  // label's end.
  const Caso casos[] = {
      {"main", "main", true},   {"main", "mai", false},   {"main", "mainn", false},
      {"w*", "w", true},        {"w*", "w99", true},      {"w*", "aw1", false},
      {"*", "", true},          {"*", "qualquer", true},  {"", "", true},
      {"", "x", false},         {"a*b", "ab", true},      {"a*b", "axxb", true},
      {"a*b", "axxbc", false},  {"a*b*c", "abbbc", true}, {"a*b*c", "acb", false},
      {"**", "x", true},        {"*w", "ww", true},       {"*ab", "aab", true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.padrao) + " ~ " + c.rotulo);
    EXPECT_EQ(padrao_casa(c.padrao, c.rotulo), c.casa);
  }
}

}  // namespace
