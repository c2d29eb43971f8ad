/*
 * Gathers the latest tombstone of each id, overlays the incoming marks on the stored ones, then
 * lets the times decide whether a mark or its tombstone survives.
 */
#include "marcas/fundir.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace marcas {

MarksDoc fundir(MarksDoc base, MarksDoc chegando) {
  std::map<std::string, std::string> lapides;
  for (const auto* lado : {&base.removidas, &chegando.removidas})
    for (const Remocao& r : *lado) {
      auto [it, nova] = lapides.emplace(r.id, r.em);
      if (!nova && r.em > it->second) it->second = r.em;
    }

  std::vector<Marca> marcas = std::move(base.marks);
  for (Marca& m : chegando.marks) {
    auto it = std::find_if(marcas.begin(), marcas.end(), [&](const Marca& x) { return x.id == m.id; });
    if (it == marcas.end()) marcas.push_back(std::move(m));
    else if (!(it->updated > m.updated)) *it = std::move(m);
  }

  std::vector<Marca> vivas;
  std::set<std::string> ids_vivos;
  for (Marca& m : marcas) {
    auto l = lapides.find(m.id);
    // A tie goes to the tombstone: with a removal at T, a mark whose `updated` is T is dropped,
    // while a later one stays and its tombstone goes.
    if (l != lapides.end() && !(m.updated > l->second)) continue;
    ids_vivos.insert(m.id);
    vivas.push_back(std::move(m));
  }

  std::vector<Remocao> removidas;
  for (auto& [id, em] : lapides)
    if (!ids_vivos.count(id)) removidas.push_back({id, em});
  // Latest first, so that the cut to 500 drops the oldest removals.
  std::sort(removidas.begin(), removidas.end(),
            [](const Remocao& a, const Remocao& b) { return a.em != b.em ? a.em > b.em : a.id < b.id; });
  if (removidas.size() > MAXIMO_DE_REMOCOES) removidas.resize(MAXIMO_DE_REMOCOES);

  chegando.marks = std::move(vivas);
  chegando.removidas = std::move(removidas);
  return chegando;
}

}  // namespace marcas
