#pragma once

#include "messaging/Trame.h"
#include "platform/TcpClient.h"

#include <cstdint>
#include <functional>
#include <vector>

// Writing and reading frames on an open connection. None of these routines owns the
// connection; failures come back as Windows error codes, 0 for success.

/// Handler of a received frame: gets the whole frame (header, data, annex) and its header and
/// returns a result that RecoitMessage passes on. May be empty.
using TTraitementTrame =
    std::function<std::int32_t(const std::vector<std::uint8_t>& trame, const TDataEntete& entete)>;

/// The largest piece written at once, so the windows are pumped at least that often.
inline constexpr std::int32_t TailleBlocEnvoi = 65536;

/// While true, EnvoieMessage pumps the window messages before each piece it writes.
extern bool TraiterMessagesPendantEnvoi;

/// Pumps the pending window messages; filters bit 0 drops keyboard input, bit 1 mouse input.
/// 0 once the queue is empty, 18 when a quit request was met (it stays pending).
std::int32_t TraiteMessagesWindows(std::uint8_t filtres);

/// Writes one frame (header, data, annex) in pieces of at most TailleBlocEnvoi bytes: 0 when
/// the whole frame is written, 8 when a length is negative or no buffer could be had (nothing
/// is written), else the write failure's code (21 when the system gives none).
std::int32_t EnvoieMessage(platform::TcpClient& connexion, std::int32_t commande,
                           std::int32_t checksum, std::int32_t idRequete,
                           const std::uint8_t* donnees, std::int32_t longDonnees,
                           const std::uint8_t* annexe, std::int32_t longAnnexe);

/// Reads frames until one is valid and not a keep-alive, and returns the handler's result for
/// it (0 without a handler); 13 for an empty header read, else the read failure's code (1460
/// when the system gives none). Bad headers are dropped with the input behind them; a failure
/// while dropping that input is raised (platform::TcpError), not returned.
std::int32_t RecoitMessage(platform::TcpClient& connexion, const TTraitementTrame& traitement);

/// Drops all buffered input and what follows, until the peer closes; returns at once when
/// nothing is buffered. Raises the TCP layer's failure (read time-out, socket error).
void VideTamponEntree(platform::TcpClient& connexion);
