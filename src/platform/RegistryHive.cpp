/*
 * Reads and writes the text form of one registry root. ParseRegistryHive turns the lines into a
 * tree of RegistryKeyNode holding RegistryValueNode values, and FormatRegistryHive writes such a
 * tree back in the same syntax that the parser reads. Parsing moves through the text with one line
 * cursor, which LitDonnee also calls to pull in the continuation lines of hex lists. Comment lines
 * are held until the next section or value and attached to it; those left at the end become
 * trailingComments. Every name lookup and prefix test goes through SameRegistryName, so case never
 * matters.
 */
#include "platform/RegistryHive.h"

#include "platform/Registry.h"
#include "platform/SystemError.h"

#include <cstdio>

namespace platform {
namespace {

// Lower case of one ANSI code page byte: ASCII, the accented letters C0-DE and the four
// letters of the 80-9F range that have a case pair.
unsigned char Minuscule(unsigned char c) {
  // Adding 0x20 maps 'A' (0x41) to 'a' (0x61) and each upper-case letter of C0-DE to its lower
  // case; 0xD7 inside that range is left as it is.
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
    return static_cast<unsigned char>(c + 0x20);
  }
  switch (c) {
  case 0x8A:
  case 0x8C:
  case 0x8E:
    // These three letters have their lower case 16 higher, and 0x9F has its own at 0xFF.
    return static_cast<unsigned char>(c + 0x10);
  case 0x9F:
    return 0xFF;
  default:
    return c;
  }
}

bool EstBlanc(char c) {
  return c == ' ' || c == '\t';
}

std::string_view SansBlancs(std::string_view s) {
  // '\r' is trimmed as well, so files with CRLF line ends parse like LF ones.
  while (!s.empty() && (EstBlanc(s.front()) || s.front() == '\r')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (EstBlanc(s.back()) || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

int ValeurHexa(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Reads a quoted text at the start of s (the opening quote included) and removes it from s.
// Only \\ and \" are escapes; any other backslash stands for itself, as hand-written paths do.
bool LitTexteEntreGuillemets(std::string_view& s, std::string& texte) {
  if (s.empty() || s.front() != '"') {
    return false;
  }
  texte.clear();
  std::size_t i = 1;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '"') {
      s.remove_prefix(i + 1);
      return true;
    }
    // "a\\b" gives a\b and "C:\dir" keeps its backslash; a backslash just before the closing quote
    // escapes it, so the text has no end and the read fails.
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
      texte += s[i + 1];
      i += 2;
      continue;
    }
    texte += c;
    ++i;
  }
  // No closing quote was found: false, and s is left as it was.
  return false;
}

// Reads "hh,hh,..." (possibly empty) into bytes.
bool LitOctets(std::string_view s, std::string& octets) {
  octets.clear();
  s = SansBlancs(s);
  if (s.empty()) {
    return true;
  }
  while (true) {
    const std::size_t virgule = s.find(',');
    const std::string_view element = SansBlancs(s.substr(0, virgule));
    // Each element must be one or two hex digits, so "01,,02" and a trailing comma as in "01,"
    // both fail.
    if (element.empty() || element.size() > 2) {
      return false;
    }
    int valeur = 0;
    for (char c : element) {
      const int chiffre = ValeurHexa(c);
      if (chiffre < 0) {
        return false;
      }
      valeur = valeur * 16 + chiffre;
    }
    octets += static_cast<char>(valeur);
    if (virgule == std::string_view::npos) {
      return true;
    }
    s.remove_prefix(virgule + 1);
  }
}

bool LitNombreHexa(std::string_view s, std::size_t chiffresMax, std::uint32_t& valeur) {
  // The digit limit keeps the value from overflowing: 8 hex digits of 4 bits fill exactly 32 bits.
  if (s.empty() || s.size() > chiffresMax) {
    return false;
  }
  valeur = 0;
  for (char c : s) {
    const int chiffre = ValeurHexa(c);
    if (chiffre < 0) {
      return false;
    }
    valeur = valeur * 16 + static_cast<std::uint32_t>(chiffre);
  }
  return true;
}

bool CommencePar(std::string_view s, std::string_view debut) {
  return s.size() >= debut.size() && SameRegistryName(s.substr(0, debut.size()), debut);
}

// The data after "=": a quoted text, dword:, hex: or hex(N):. continuation gives the next line
// of the file for hex lists that end in a backslash; it returns false at the end of the file.
template <typename Suite>
bool LitDonnee(std::string_view s, RegistryValueNode& valeur, Suite&& continuation) {
  s = SansBlancs(s);
  if (!s.empty() && s.front() == '"') {
    std::string texte;
    // Anything but blanks after the closing quote makes the line corrupt.
    if (!LitTexteEntreGuillemets(s, texte) || !SansBlancs(s).empty()) {
      return false;
    }
    valeur.type = kRegSz;
    valeur.data = std::move(texte);
    // Text data is stored with its terminating NUL: "ab" becomes 3 bytes.
    valeur.data += '\0';
    return true;
  }
  if (CommencePar(s, "dword:")) {
    std::uint32_t nombre = 0;
    if (!LitNombreHexa(SansBlancs(s.substr(6)), 8, nombre)) {
      return false;
    }
    valeur.type = kRegDword;
    valeur.data.clear();
    // The number is stored little-endian: dword:0000002a gives the bytes 2a,00,00,00.
    for (int i = 0; i < 4; ++i) {
      valeur.data += static_cast<char>((nombre >> (8 * i)) & 0xFF);
    }
    return true;
  }
  if (!CommencePar(s, "hex")) {
    return false;
  }
  s.remove_prefix(3);
  std::uint32_t type = kRegBinary;
  if (!s.empty() && s.front() == '(') {
    const std::size_t fin = s.find(')');
    // hex(2) gives type 2; "hex()" fails because an empty number is rejected.
    if (fin == std::string_view::npos || !LitNombreHexa(s.substr(1, fin - 1), 8, type)) {
      return false;
    }
    s.remove_prefix(fin + 1);
  }
  if (s.empty() || s.front() != ':') {
    return false;
  }
  s.remove_prefix(1);
  std::string liste(SansBlancs(s));
  // Each trailing backslash is dropped and the next line, trimmed, is appended; those lines are
  // consumed here, so the main loop never sees them. A backslash on the file's last line fails.
  while (!liste.empty() && liste.back() == '\\') {
    liste.pop_back();
    std::string_view suivante;
    if (!continuation(suivante)) {
      return false;
    }
    liste += SansBlancs(suivante);
  }
  valeur.type = type;
  return LitOctets(liste, valeur.data);
}

bool EstTexteSimple(std::string_view data) {
  // Only data ending in a single NUL, with no other NUL, CR or LF, can be written back as a quoted
  // text; anything else is written as hex(1).
  if (data.empty() || data.back() != '\0') {
    return false;
  }
  data.remove_suffix(1);
  for (char c : data) {
    if (c == '\0' || c == '\r' || c == '\n') {
      return false;
    }
  }
  return true;
}

void EcritEntreGuillemets(std::string& out, std::string_view texte) {
  out += '"';
  for (char c : texte) {
    if (c == '\\' || c == '"') {
      out += '\\';
    }
    out += c;
  }
  out += '"';
}

void EcritOctets(std::string& out, std::string_view octets, std::size_t colonne) {
  static constexpr char kChiffres[] = "0123456789abcdef";
  for (std::size_t i = 0; i < octets.size(); ++i) {
    // Long lists are cut into lines of about 80 characters, each ending in a backslash.
    if (i > 0 && colonne + 3 > 78) {
      out += "\\\n  ";
      colonne = 2;
    }
    const auto octet = static_cast<unsigned char>(octets[i]);
    out += kChiffres[octet >> 4];
    out += kChiffres[octet & 0xF];
    colonne += 2;
    if (i + 1 < octets.size()) {
      out += ',';
      ++colonne;
    }
  }
}

void EcritValeur(std::string& out, const RegistryValueNode& valeur) {
  for (const std::string& commentaire : valeur.comments) {
    out += commentaire;
    out += '\n';
  }
  // The first hex line's column includes the name and "=": "Octets"=hex: already takes 13
  // characters.
  const std::size_t debutLigne = out.size();
  if (valeur.name.empty()) {
    out += '@';
  } else {
    EcritEntreGuillemets(out, valeur.name);
  }
  out += '=';
  // Any other REG_SZ data falls through to hex(1), so the bytes survive unchanged.
  if (valeur.type == kRegSz && EstTexteSimple(valeur.data)) {
    EcritEntreGuillemets(out, std::string_view(valeur.data).substr(0, valeur.data.size() - 1));
  } else if (valeur.type == kRegDword && valeur.data.size() == 4) {
    std::uint32_t nombre = 0;
    // This rebuilds the little-endian number that LitDonnee stored.
    for (int i = 3; i >= 0; --i) {
      nombre = (nombre << 8) | static_cast<unsigned char>(valeur.data[i]);
    }
    char texte[16];
    std::snprintf(texte, sizeof texte, "dword:%08x", nombre);
    out += texte;
  } else {
    // kRegBinary takes the plain "hex:" form, which the parser reads back as type 3.
    if (valeur.type == kRegBinary) {
      out += "hex:";
    } else {
      char texte[24];
      // The type is printed in hex, as the parser reads it: type 11 becomes hex(b):.
      std::snprintf(texte, sizeof texte, "hex(%x):", valeur.type);
      out += texte;
    }
    EcritOctets(out, valeur.data, out.size() - debutLigne);
  }
  out += '\n';
}

void EcritCle(std::string& out, const RegistryKeyNode& cle, const std::string& chemin,
              bool racine) {
  // The root gets a section only when it has values or comments; every subkey gets one even when
  // empty, so an empty key is kept across a rewrite.
  if (!racine || !cle.values.empty() || !cle.comments.empty()) {
    for (const std::string& commentaire : cle.comments) {
      out += commentaire;
      out += '\n';
    }
    out += '[';
    out += chemin;
    out += "]\n";
    for (const RegistryValueNode& valeur : cle.values) {
      EcritValeur(out, valeur);
    }
    out += '\n';
  }
  for (const RegistryKeyNode& sousCle : cle.subkeys) {
    // Each path extends the parent's, and the root's path is its name alone.
    EcritCle(out, sousCle, chemin + '\\' + sousCle.name, false);
  }
}

} // namespace

bool SameRegistryName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Minuscule(static_cast<unsigned char>(a[i])) !=
        Minuscule(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Returns the first match by a linear scan; the parser checks here before adding, so it never
// creates two subkeys with the same name.
RegistryKeyNode* RegistryKeyNode::FindSubkey(std::string_view subkeyName) {
  for (RegistryKeyNode& sousCle : subkeys) {
    if (SameRegistryName(sousCle.name, subkeyName)) {
      return &sousCle;
    }
  }
  return nullptr;
}

RegistryValueNode* RegistryKeyNode::FindValue(std::string_view valueName) {
  for (RegistryValueNode& valeur : values) {
    if (SameRegistryName(valeur.name, valueName)) {
      return &valeur;
    }
  }
  return nullptr;
}

std::int32_t ParseRegistryHive(std::string_view text, std::string_view rootName,
                               RegistryHive& hive) {
  // The hive is reset first; on a failure it keeps whatever was built before the bad line.
  hive = RegistryHive{};
  hive.root.name = std::string(rootName);

  std::size_t position = 0;
  const auto ligneSuivante = [&](std::string_view& ligne) {
    if (position >= text.size()) {
      return false;
    }
    const std::size_t fin = text.find('\n', position);
    // A last line without '\n' runs to the end of the text; position then passes the size, so the
    // next call returns false.
    const std::size_t longueur = (fin == std::string_view::npos ? text.size() : fin) - position;
    ligne = text.substr(position, longueur);
    position += longueur + 1;
    return true;
  };

  std::string_view ligne;
  // The header must be exactly REGEDIT4 after trimming, compared with case.
  if (!ligneSuivante(ligne) || SansBlancs(ligne) != "REGEDIT4") {
    return kErrorRegistryCorrupt;
  }
  RegistryKeyNode* courante = nullptr;
  std::vector<std::string> commentaires;
  while (ligneSuivante(ligne)) {
    ligne = SansBlancs(ligne);
    if (ligne.empty()) {
      continue;
    }
    if (ligne.front() == ';') {
      commentaires.emplace_back(ligne);
      continue;
    }
    if (ligne.front() == '[') {
      // Key names may hold "]": the section ends at the line's last one.
      if (ligne.size() < 2 || ligne.back() != ']') {
        return kErrorRegistryCorrupt;
      }
      std::string_view chemin = ligne.substr(1, ligne.size() - 2);
      std::size_t separateur = chemin.find('\\');
      // The first part of the path must name the root. For "[HKEY_CURRENT_USER\A\B]" under that
      // root, the loop walks A, then B, creating each one that is missing.
      if (!SameRegistryName(chemin.substr(0, separateur), rootName)) {
        return kErrorRegistryCorrupt;
      }
      // The key is found again from the root for every section, since emplace_back may move the
      // nodes of the vector it grows.
      courante = &hive.root;
      while (separateur != std::string_view::npos) {
        chemin.remove_prefix(separateur + 1);
        separateur = chemin.find('\\');
        const std::string_view nom = chemin.substr(0, separateur);
        // An empty part, as in "A\\B" or a trailing backslash, is corrupt.
        if (nom.empty()) {
          return kErrorRegistryCorrupt;
        }
        RegistryKeyNode* sousCle = courante->FindSubkey(nom);
        if (sousCle == nullptr) {
          sousCle = &courante->subkeys.emplace_back();
          sousCle->name = std::string(nom);
        }
        courante = sousCle;
      }
      // A section named twice reaches the same node, which then gathers the comments and values of
      // both.
      courante->comments.insert(courante->comments.end(), commentaires.begin(), commentaires.end());
      commentaires.clear();
      continue;
    }
    // A value line before any section, or a line of any other shape, is corrupt.
    if (courante == nullptr || (ligne.front() != '"' && ligne.front() != '@')) {
      return kErrorRegistryCorrupt;
    }
    std::string nom;
    // '@' is the default value, whose name stays empty.
    if (ligne.front() == '@') {
      ligne.remove_prefix(1);
    } else if (!LitTexteEntreGuillemets(ligne, nom)) {
      return kErrorRegistryCorrupt;
    }
    ligne = SansBlancs(ligne);
    if (ligne.empty() || ligne.front() != '=') {
      return kErrorRegistryCorrupt;
    }
    RegistryValueNode valeur;
    valeur.name = nom;
    // The cursor is passed along so that hex continuation lines are consumed as part of this
    // value.
    if (!LitDonnee(ligne.substr(1), valeur, ligneSuivante)) {
      return kErrorRegistryCorrupt;
    }
    // A name given twice keeps its place and takes the last data, as an import would.
    if (RegistryValueNode* existante = courante->FindValue(nom)) {
      existante->type = valeur.type;
      existante->data = std::move(valeur.data);
      existante->comments.insert(existante->comments.end(), commentaires.begin(),
                                 commentaires.end());
    } else {
      valeur.comments = std::move(commentaires);
      courante->values.push_back(std::move(valeur));
    }
    commentaires.clear();
  }
  // Comments after the last section or value are kept for the end of the file.
  hive.trailingComments = std::move(commentaires);
  return kErrorSuccess;
}

std::string FormatRegistryHive(const RegistryHive& hive) {
  std::string out = "REGEDIT4\n\n";
  EcritCle(out, hive.root, hive.root.name, true);
  for (const std::string& commentaire : hive.trailingComments) {
    out += commentaire;
    out += '\n';
  }
  return out;
}

} // namespace platform
