#pragma once

#include "platform/TcpClient.h"

#include <cstdint>

// Where the connection test goes, as the main window hands it to the test dialog and the command
// line to its test: kept here so that the window's behaviour needs no part of the messaging.

/// The alert server's port.
inline constexpr std::uint16_t PortServeur = 5010;
/// Read time-out while waiting for the reply to the test, in milliseconds.
inline constexpr std::int32_t DelaiLectureTest = 15000;

/// Where the test goes: the product always uses the alert server's port and 15000 ms; tests
/// point it at a local stand-in with a shorter wait.
struct TReglagesTest {
  std::uint16_t Port = PortServeur;
  std::int32_t DelaiLecture = DelaiLectureTest;
  /// The moment by which the whole test must end, name resolution included (the command
  /// line's overall limit); the dialog has none.
  platform::Deadline Echeance = std::nullopt;
};
