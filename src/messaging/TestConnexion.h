#pragma once

#include "messaging/UClientIndySimple.h"
#include "settings/ReglagesTest.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The connection test, as the dialog and the command line run it: the invisible test alert sent
// through the named alert server, which replies with the number of computers reached.

/// Data part of the test request.
inline constexpr std::string_view TexteTest = "Test";

/// How a test ended.
enum class TIssueTest {
  NomManquant,     // the server name was empty once trimmed; nothing was sent
  ErreurConnexion, // the connection could not be opened
  ErreurRequete,   // the request could not be sent or no reply came
  Reussi,          // the server replied; Reponse holds its data part
};

struct TResultatTest {
  TIssueTest Issue = TIssueTest::NomManquant;
  /// The system error code of a failed connection or request, 0 otherwise.
  std::int32_t Code = 0;
  /// The reply's data part as it came: the number of computers reached, as text.
  std::string Reponse;
  /// What the user is told, in the ANSI code page.
  std::string Message;
};

/// The text with the characters of code 32 and below removed at both ends.
std::string RetireBlancs(std::string_view texte);

std::string MessageNomManquant();
/// "Erreur en contactant le serveur." and, after one line feed, the system's text for code.
std::string MessageErreurServeur(std::int32_t code);
std::string MessageSucces(std::string_view reponse);

/// Runs one test on the name as typed: the trimmed name becomes NomServeur (even empty), the
/// client is created on the first test that gets past the name and kept in client for the next
/// ones, then it connects and sends the request. A failure that the request client lets through
/// (platform::TcpError) is not caught here.
TResultatTest TesteConnexion(std::string_view saisie, std::unique_ptr<TClientIndySimple>& client,
                             const TReglagesTest& reglages = {});
