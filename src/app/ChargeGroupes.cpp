/*
 * Loads a directory's alert traces, sorts the entries and groups them into alerts, passing on the
 * loader's message.
 */
#include "app/ChargeGroupes.h"

#include "trace/TracesAlertes.h"

TGroupesAlertes ChargeGroupes(const std::string& repertoire, std::string& message) {
  TListeAlertes liste;
  LitTracesAlertes(repertoire, liste, message);
  TrieAlertes(&liste);
  return GroupeAlertes(liste);
}
