#pragma once

#include "platform/Registry.h"

#include <cstdint>
#include <string>
#include <string_view>

// The registry string operations of the settings. LitChaineRegistre and EcritChaineRegistre keep
// the Windows code of their last step in DerniereErreurRegistre. Both work in the 64-bit view of
// the registry when vue64 is set, in the 32-bit view otherwise, whatever the program's own size.

/// The key that holds the settings, under HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE.
inline constexpr std::string_view kCleSentivos = "SOFTWARE\\Varnesk\\Pelorin\\Sentivos";
inline constexpr std::string_view kValeurNomServeur = "NomServeur";

/// Code of the last registry step of LitChaineRegistre or EcritChaineRegistre, 0 = success.
std::int32_t& DerniereErreurRegistre();

/// Reads a value of an open key as a text: its data without the last byte (the terminator of
/// a string value), whatever its type. Returns the Windows code; the text is empty on failure.
std::int32_t LitValeurChaine(platform::RegistryKey cle, std::string_view nomValeur,
                             std::string& texte);

/// Reads root\chemin\nomValeur into texte; true when it was read.
bool LitChaineRegistre(platform::RegistryKey racine, std::string_view chemin,
                       std::string_view nomValeur, std::string& texte, bool vue64);

/// Stores texte as a REG_SZ value, creating the key and its parents first when cree is set;
/// true when it was written.
bool EcritChaineRegistre(platform::RegistryKey racine, std::string_view chemin, bool cree,
                         std::string_view nomValeur, std::string_view texte, bool vue64);
