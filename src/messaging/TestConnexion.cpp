/*
 * Runs the connection test and builds the messages the user sees, in the ANSI code page.
 * TesteConnexion trims the typed name into the shared NomServeur setting and stops early on an
 * empty name. It then creates the caller's client if none exists, connects, sends the test request
 * and turns each outcome into a TResultatTest.
 */
#include "messaging/TestConnexion.h"

#include "platform/Ansi.h"
#include "platform/SystemError.h"
#include "settings/Variables.h"

std::string RetireBlancs(std::string_view texte) {
  // Every byte of code 32 or below counts as blank, tabs and line breaks included; the unsigned
  // cast keeps bytes from 128 up, such as accented ANSI letters, from being trimmed.
  auto blanc = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!texte.empty() && blanc(texte.front()))
    texte.remove_prefix(1);
  while (!texte.empty() && blanc(texte.back()))
    texte.remove_suffix(1);
  return std::string(texte);
}

std::string MessageNomManquant() {
  return platform::Ansi("Il manque le nom du serveur Pelorin capable d'envoyer des alertes aux "
                        "ordinateurs qui exécutent \"Sentivos\"");
}

std::string MessageErreurServeur(std::int32_t code) {
  // A bare line feed, no carriage return, before the system's text.
  return platform::Ansi("Erreur en contactant le serveur.") + '\n' + platform::SystemMessage(code);
}

std::string MessageSucces(std::string_view reponse) {
  return platform::Ansi("Une alerte de test (non visible) a été envoyée à ") +
         std::string(reponse) + platform::Ansi(" ordinateur(s)");
}

TResultatTest TesteConnexion(std::string_view saisie, std::unique_ptr<TClientIndySimple>& client,
                             const TReglagesTest& reglages) {
  TResultatTest resultat;
  // The name is stored before the check, so an empty entry also empties the shared server name.
  NomServeur() = RetireBlancs(saisie);
  if (NomServeur().empty()) {
    resultat.Issue = TIssueTest::NomManquant;
    resultat.Message = MessageNomManquant();
    return resultat;
  }
  // The port is taken only when the client is created, so later calls keep the first port while
  // the deadline is reset on every call.
  if (!client)
    client = std::make_unique<TClientIndySimple>(reglages.Port);
  client->Client().SetDeadline(reglages.Echeance);

  resultat.Code = client->ConnecteServeur(NomServeur());
  if (resultat.Code != 0) {
    resultat.Issue = TIssueTest::ErreurConnexion;
    resultat.Message = MessageErreurServeur(resultat.Code);
    return resultat;
  }
  std::string reponse;
  resultat.Code = client->EnvoieRequete(std::string(TexteTest), CommandeTest, -CommandeTest,
                                        reponse, false, reglages.DelaiLecture);
  if (resultat.Code != 0) {
    resultat.Issue = TIssueTest::ErreurRequete;
    resultat.Message = MessageErreurServeur(resultat.Code);
    return resultat;
  }
  // Only a zero code from both steps reaches here; a reply of "12" gives "...envoyée à 12
  // ordinateur(s)".
  resultat.Issue = TIssueTest::Reussi;
  resultat.Reponse = std::move(reponse);
  resultat.Message = MessageSucces(resultat.Reponse);
  return resultat;
}
