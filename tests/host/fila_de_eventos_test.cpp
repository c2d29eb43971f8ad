#include "framework/fila_de_eventos.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using framework::FilaDeEventos;
using Lista = std::vector<std::string>;

TEST(FilaDeEventos, EventsWaitForTheListenersOfTheDocumentThatWillHearThem) {
  FilaDeEventos f;
  // The first document loads; nothing is handed over before it is ready.
  f.carga_iniciada();
  EXPECT_EQ(f.enviar("a"), Lista{});
  f.carga_confirmada();
  EXPECT_EQ(f.enviar("b"), Lista{});
  EXPECT_EQ(f.carga_terminada(), Lista{});
  EXPECT_EQ(f.enviar("c"), Lista{});
  EXPECT_EQ(f.pagina_pronta(), (Lista{"a", "b", "c"}));
  EXPECT_EQ(f.enviar("d"), Lista{"d"});

  // A reload: from its start events wait for the new document, even when the
  // outgoing one says it is ready in the meantime.
  f.carga_iniciada();
  EXPECT_EQ(f.enviar("e"), Lista{});
  EXPECT_EQ(f.pagina_pronta(), Lista{});
  f.carga_confirmada();
  EXPECT_EQ(f.enviar("f"), Lista{});
  EXPECT_EQ(f.carga_terminada(), Lista{});
  EXPECT_EQ(f.pagina_pronta(), (Lista{"e", "f"}));
}

TEST(FilaDeEventos, ALoadThatNeverReplacedTheDocumentGivesItBackAsItWas) {
  // Ready before the load: what waited goes to the document still shown.
  FilaDeEventos pronta;
  pronta.pagina_pronta();
  pronta.carga_iniciada();
  EXPECT_EQ(pronta.enviar("a"), Lista{});
  EXPECT_EQ(pronta.carga_terminada(), Lista{"a"});
  EXPECT_EQ(pronta.enviar("b"), Lista{"b"});

  // Not ready before it, but ready while it was under way.
  FilaDeEventos tarde;
  tarde.carga_iniciada();
  tarde.carga_confirmada();
  tarde.carga_iniciada();
  EXPECT_EQ(tarde.enviar("a"), Lista{});
  EXPECT_EQ(tarde.pagina_pronta(), Lista{});
  EXPECT_EQ(tarde.carga_terminada(), Lista{"a"});

  // Not ready at all: still waiting.
  FilaDeEventos nunca;
  nunca.carga_iniciada();
  nunca.carga_confirmada();
  nunca.carga_iniciada();
  EXPECT_EQ(nunca.enviar("a"), Lista{});
  EXPECT_EQ(nunca.carga_terminada(), Lista{});
  EXPECT_EQ(nunca.pagina_pronta(), Lista{"a"});

  // Two loads started one after the other keep the readiness of the document
  // that was there before both.
  FilaDeEventos duas;
  duas.pagina_pronta();
  duas.carga_iniciada();
  duas.carga_iniciada();
  EXPECT_EQ(duas.enviar("a"), Lista{});
  EXPECT_EQ(duas.carga_terminada(), Lista{"a"});
}

}  // namespace
