#include "platform/gerenciador_de_arquivos.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "laco_principal.hpp"

namespace {

using namespace std::chrono_literals;
using laco::rodar_ate;

// The file manager's half of the conversation, on the test's own thread: it
// only runs while the test runs the main context, so a caller that waited for
// its answer would wait for good.
constexpr const char* INTERFACE = R"(<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="uris" direction="in"/>
      <arg type="s" name="startupId" direction="in"/>
    </method>
  </interface>
</node>)";

class GerenciadorFalso {
 public:
  enum class Modo { Calado, Recusa };

  explicit GerenciadorFalso(const char* endereco) {
    conexao_ = g_dbus_connection_new_for_address_sync(
        endereco,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!conexao_) return;
    GDBusNodeInfo* no = g_dbus_node_info_new_for_xml(INTERFACE, nullptr);
    static const GDBusInterfaceVTable tabela{ao_chamar, nullptr, nullptr, {}};
    registro_ = g_dbus_connection_register_object(conexao_, "/org/freedesktop/FileManager1", no->interfaces[0],
                                                  &tabela, this, nullptr, nullptr);
    g_dbus_node_info_unref(no);
    GVariant* r = g_dbus_connection_call_sync(conexao_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus", "RequestName",
                                              g_variant_new("(su)", "org.freedesktop.FileManager1", 4u),
                                              G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (r) {
      guint32 resposta = 0;
      g_variant_get(r, "(u)", &resposta);
      dono_ = resposta == 1;  // DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER
      g_variant_unref(r);
    }
  }
  ~GerenciadorFalso() {
    for (auto* p : pendentes_) g_dbus_method_invocation_return_value(p, nullptr);
    if (registro_) g_dbus_connection_unregister_object(conexao_, registro_);
    if (conexao_) {
      g_dbus_connection_flush_sync(conexao_, nullptr, nullptr);
      g_dbus_connection_close_sync(conexao_, nullptr, nullptr);
      g_object_unref(conexao_);
    }
  }
  GerenciadorFalso(const GerenciadorFalso&) = delete;
  GerenciadorFalso& operator=(const GerenciadorFalso&) = delete;

  bool pronto() const { return dono_ && registro_; }

  Modo modo = Modo::Calado;
  std::vector<std::string> pedidos;

 private:
  static void ao_chamar(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GVariant* parametros, GDBusMethodInvocation* chamada, gpointer dados) {
    auto* self = static_cast<GerenciadorFalso*>(dados);
    GVariant* uris = g_variant_get_child_value(parametros, 0);
    for (gsize i = 0; i < g_variant_n_children(uris); ++i) {
      const gchar* uri = nullptr;
      g_variant_get_child(uris, i, "&s", &uri);
      self->pedidos.emplace_back(uri);
    }
    g_variant_unref(uris);
    if (self->modo == Modo::Calado) {
      self->pendentes_.push_back(chamada);
    } else {
      g_dbus_method_invocation_return_dbus_error(chamada, "org.freedesktop.DBus.Error.Failed", "não deu");
    }
  }

  GDBusConnection* conexao_ = nullptr;
  guint registro_ = 0;
  bool dono_ = false;
  std::vector<GDBusMethodInvocation*> pendentes_;
};

// A private session bus for the whole suite: the program's connection to it
// is a process-wide singleton.
class GerenciadorDeArquivos : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    gchar* daemon = g_find_program_in_path("dbus-daemon");
    if (!daemon) return;
    g_free(daemon);
    barramento = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(barramento);
  }
  static void TearDownTestSuite() {
    if (!barramento) return;
    g_test_dbus_down(barramento);
    g_object_unref(barramento);
    barramento = nullptr;
  }
  void SetUp() override {
    if (!barramento) GTEST_SKIP() << "sem dbus-daemon";
  }

  // Calls that fell back to the folder, kept past the test: a late answer
  // may still arrive while the bus goes down.
  std::shared_ptr<std::vector<std::string>> sem_gerenciador = std::make_shared<std::vector<std::string>>();
  void pedir(const std::string& uri) {
    platform::pedir_ao_gerenciador(uri, [r = sem_gerenciador](const std::string& motivo) { r->push_back(motivo); });
  }

  static inline GTestDBus* barramento = nullptr;
};

TEST_F(GerenciadorDeArquivos, NobodyOnTheBusLeavesItToTheFolder) {
  pedir("file:///tmp/a.txt");
  EXPECT_TRUE(sem_gerenciador->empty());
  ASSERT_TRUE(rodar_ate([&] { return !sem_gerenciador->empty(); }));
  ASSERT_EQ(sem_gerenciador->size(), 1u);
  EXPECT_NE(sem_gerenciador->front().find("ServiceUnknown"), std::string::npos) << sem_gerenciador->front();
}

TEST_F(GerenciadorDeArquivos, AFileManagerThatNeverAnswersHoldsUpNoOne) {
  GerenciadorFalso falso(g_test_dbus_get_bus_address(barramento));
  ASSERT_TRUE(falso.pronto());
  const std::vector<std::string> uris{"file:///tmp/a.txt", "file:///tmp/b%20c.txt", "file:///tmp/d"};
  for (const auto& u : uris) pedir(u);
  ASSERT_TRUE(rodar_ate([&] { return falso.pedidos.size() == uris.size(); }));
  // Calls made while the first connection is still being set up may overtake
  // one another.
  std::sort(falso.pedidos.begin(), falso.pedidos.end());
  EXPECT_EQ(falso.pedidos, uris);

  // One it refuses falls back; the silent ones before it did not.
  falso.modo = GerenciadorFalso::Modo::Recusa;
  pedir("file:///tmp/e");
  ASSERT_TRUE(rodar_ate([&] { return !sem_gerenciador->empty(); }));
  ASSERT_EQ(sem_gerenciador->size(), 1u);
  EXPECT_NE(sem_gerenciador->front().find("não deu"), std::string::npos) << sem_gerenciador->front();
}

}  // namespace
