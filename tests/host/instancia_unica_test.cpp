#include "framework/instancia_unica.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "laco_principal.hpp"
#include "pasta_temporaria.hpp"

namespace {

using framework::Encaminhamento;
using framework::InstanciaUnica;
using namespace std::chrono_literals;
using laco::rodar_ate;

constexpr const char* NOME = "kl-teste";

// A connection to the socket that sends whatever the test chooses, unlike a
// real later start.
class Cliente {
 public:
  explicit Cliente(const std::string& pasta) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::string caminho = pasta + "/" + NOME + ".sock";
    std::strncpy(a.sun_path, caminho.c_str(), sizeof a.sun_path - 1);
    conectado_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    timeval espera{20, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);
  }
  ~Cliente() { ::close(fd_); }
  Cliente(const Cliente&) = delete;
  Cliente& operator=(const Cliente&) = delete;

  bool conectado() const { return conectado_; }

  // Sends everything and closes the writing side; false once the listener
  // hung up on the way.
  bool mandar(const std::string& bytes) {
    std::size_t feito = 0;
    while (feito < bytes.size()) {
      ssize_t n = ::send(fd_, bytes.data() + feito, bytes.size() - feito, MSG_NOSIGNAL);
      if (n <= 0) return false;
      feito += static_cast<std::size_t>(n);
    }
    return ::shutdown(fd_, SHUT_WR) == 0;
  }

  // What the listener answered before hanging up.
  std::string resposta() {
    std::string r;
    char c;
    while (::recv(fd_, &c, 1, 0) == 1) r += c;
    return r;
  }

  // Still waiting for the listener: nothing to read and not hung up.
  bool esperando() {
    char c;
    return ::recv(fd_, &c, 1, MSG_DONTWAIT) < 0 && errno == EAGAIN;
  }

 private:
  int fd_ = -1;
  bool conectado_ = false;
};

class Escuta : public testing::Test {
 protected:
  // The primary of the temporary folder, collecting what it is handed.
  std::unique_ptr<InstanciaUnica> primaria(std::chrono::milliseconds prazo = InstanciaUnica::PRAZO_DO_CLIENTE) {
    auto p = std::make_unique<InstanciaUnica>(pasta.caminho(), NOME, Encaminhamento{{"/usr/bin/kelvaro"}, "/"});
    EXPECT_EQ(p->papel(), InstanciaUnica::Papel::Primaria) << p->erro();
    p->ouvir([this](Encaminhamento e) { recebidos.push_back(std::move(e)); }, prazo);
    return p;
  }

  temporario::Pasta pasta;
  std::vector<Encaminhamento> recebidos;
};

TEST(Encaminhamento, WireForm) {
  const Encaminhamento casos[] = {
      {{"/usr/bin/kelvaro"}, "/home/ana"},
      {{"/usr/bin/kelvaro", "a.txt", "", "--", "caf\xe9.txt"}, "/home/ana/d\xff"},
      {{}, ""},
  };
  for (const auto& c : casos) {
    std::size_t fora = 99;
    const Encaminhamento e = framework::decodificar_encaminhamento(framework::codificar_encaminhamento(c), fora);
    EXPECT_EQ(e.pasta, c.pasta);
    EXPECT_EQ(e.argumentos, c.argumentos);
    EXPECT_EQ(fora, 0u);
  }
}

TEST(Encaminhamento, ArgumentsBeyondTheCeilingAreLeftOut) {
  Encaminhamento muitos{{"/usr/bin/kelvaro"}, "/w"};
  for (std::size_t i = 0; i < InstanciaUnica::MAIS_ARGUMENTOS + 3; ++i) muitos.argumentos.push_back(std::to_string(i));
  std::size_t fora = 0;
  const Encaminhamento e = framework::decodificar_encaminhamento(framework::codificar_encaminhamento(muitos), fora);
  ASSERT_EQ(e.argumentos.size(), 1 + InstanciaUnica::MAIS_ARGUMENTOS);
  EXPECT_EQ(e.argumentos.back(), std::to_string(InstanciaUnica::MAIS_ARGUMENTOS - 1));
  EXPECT_EQ(fora, 3u);
}

TEST_F(Escuta, IdleConnectionsHoldUpNeitherALaterStartNorTheWindow) {
  // Idle ones stay for a minute: served one after another, they would hold a
  // later start far past its wait for the receipt.
  auto p = primaria(60s);
  std::vector<std::unique_ptr<Cliente>> ociosos;
  for (int i = 0; i < 8; ++i) {
    ociosos.push_back(std::make_unique<Cliente>(pasta.caminho()));
    ASSERT_TRUE(ociosos.back()->conectado());
  }

  // The receipt comes from the listener's own thread: nobody runs the main
  // context while the later start waits for it.
  const Encaminhamento meu{{"/usr/bin/kelvaro", "b.txt"}, "/home/ana"};
  InstanciaUnica segunda(pasta.caminho(), NOME, meu);
  EXPECT_EQ(segunda.papel(), InstanciaUnica::Papel::Encaminhada) << segunda.erro();
  for (auto& o : ociosos) EXPECT_TRUE(o->esperando());

  ASSERT_TRUE(rodar_ate([&] { return !recebidos.empty(); }));
  ASSERT_EQ(recebidos.size(), 1u);
  EXPECT_EQ(recebidos[0].argumentos, meu.argumentos);
  EXPECT_EQ(recebidos[0].pasta, meu.pasta);

  // Idle ones that hang up sent no start: nothing is handed on for them. The
  // listener sees those hang-ups before it reads a client that connects later.
  ociosos.clear();
  Cliente depois(pasta.caminho());
  ASSERT_TRUE(depois.mandar(framework::codificar_encaminhamento({{"k", "c.txt"}, "/"})));
  EXPECT_EQ(depois.resposta(), "k");
  ASSERT_TRUE(rodar_ate([&] { return recebidos.size() >= 2; }));
  ASSERT_EQ(recebidos.size(), 2u);
  EXPECT_EQ(recebidos[1].argumentos, (std::vector<std::string>{"k", "c.txt"}));
}

TEST_F(Escuta, AConnectionOutOfTimeIsDroppedWithoutReceipt) {
  auto p = primaria(50ms);
  Cliente lento(pasta.caminho());
  ASSERT_TRUE(lento.conectado());
  EXPECT_EQ(lento.resposta(), "");

  Cliente depois(pasta.caminho());
  ASSERT_TRUE(depois.mandar(framework::codificar_encaminhamento({{"k", "c.txt"}, "/"})));
  EXPECT_EQ(depois.resposta(), "k");
  ASSERT_TRUE(rodar_ate([&] { return !recebidos.empty(); }));
  EXPECT_EQ(recebidos.size(), 1u);
}

TEST_F(Escuta, CeilingsOfOneMessage) {
  temporario::ErroPadrao erro;
  auto p = primaria();

  // Larger than any start could send: refused whole, without a receipt.
  Cliente enorme(pasta.caminho());
  std::string grande = "/w";
  grande.resize(InstanciaUnica::MAIOR_MENSAGEM + 1, 'a');
  std::thread enviar([&] { enorme.mandar(grande); });
  EXPECT_EQ(enorme.resposta(), "");
  enviar.join();

  // Too many arguments: the first ones are served, the rest dropped.
  Encaminhamento muitos{{"k"}, "/w"};
  for (std::size_t i = 0; i < InstanciaUnica::MAIS_ARGUMENTOS + 5; ++i) muitos.argumentos.push_back("f");
  Cliente cheio(pasta.caminho());
  ASSERT_TRUE(cheio.mandar(framework::codificar_encaminhamento(muitos)));
  EXPECT_EQ(cheio.resposta(), "k");

  ASSERT_TRUE(rodar_ate([&] { return !recebidos.empty(); }));
  ASSERT_EQ(recebidos.size(), 1u);
  EXPECT_EQ(recebidos[0].argumentos.size(), 1 + InstanciaUnica::MAIS_ARGUMENTOS);
  EXPECT_EQ(erro.texto(),
            "[instância] mensagem de outra abertura passou de 8 MiB: recusada\n"
            "[instância] outra abertura mandou 5 argumento(s) além dos 1024 atendidos\n");
}

}  // namespace
