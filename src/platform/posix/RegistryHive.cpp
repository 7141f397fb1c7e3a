#include "platform/posix/RegistryHive.h"

#include "platform/Ansi.h"
#include "platform/AsciiCase.h"
#include "platform/Registry.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <cstdio>

namespace platform {
namespace {

constexpr std::string_view kEnTeteRegedit4 = "REGEDIT4";
constexpr std::string_view kEnTeteVersion5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kBomUtf8 = "\xEF\xBB\xBF";
constexpr std::string_view kBomUtf16Le = "\xFF\xFE";

// Lower case of one letter that the ANSI code page has: ASCII, the accented letters U+00C0 to
// U+00DE and the four of the 80-9F range that have a case pair.
char32_t Minuscule(char32_t c) {
  if (c < 0x80) {
    return static_cast<unsigned char>(AsciiLower(static_cast<char>(c)));
  }
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) {
    return c + 0x20;
  }
  switch (c) {
  case 0x160: // S caron
  case 0x152: // OE
  case 0x17D: // Z caron
    return c + 1;
  case 0x178: // Y diaeresis
    return 0xFF;
  default:
    return c;
  }
}

// UTF-16LE bytes to UTF-8; false on an odd size or a lone surrogate.
bool Utf16LeVersUtf8(std::string_view octets, std::string& texte) {
  if (octets.size() % 2 != 0) {
    return false;
  }
  texte.clear();
  texte.reserve(octets.size() / 2);
  const auto unite = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(octets[i]) |
                                 (static_cast<unsigned char>(octets[i + 1]) << 8));
  };
  for (std::size_t i = 0; i < octets.size(); i += 2) {
    char32_t c = unite(i);
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 4 > octets.size()) {
        return false;
      }
      const char32_t bas = unite(i + 2);
      if (bas < 0xDC00 || bas > 0xDFFF) {
        return false;
      }
      c = 0x10000 + ((c - 0xD800) << 10) + (bas - 0xDC00);
      i += 2;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    AppendUtf8(texte, c);
  }
  return true;
}

void AjouteUnite(std::string& octets, char32_t unite) {
  octets += static_cast<char>(unite & 0xFF);
  octets += static_cast<char>(unite >> 8);
}

// Well-formed UTF-8 to UTF-16LE bytes.
std::string Utf8VersUtf16Le(std::string_view texte) {
  std::string octets;
  octets.reserve(texte.size() * 2);
  std::size_t i = 0;
  while (i < texte.size()) {
    char32_t c = 0;
    const std::size_t n = DecodeUtf8(texte, i, c);
    if (n == 0) {
      c = U'?';
      i += 1;
    } else {
      i += n;
    }
    if (c >= 0x10000) {
      AjouteUnite(octets, 0xD800 + ((c - 0x10000) >> 10));
      AjouteUnite(octets, 0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      AjouteUnite(octets, c);
    }
  }
  return octets;
}

// The data of a text type as UTF-16LE, from ANSI bytes: one unit per byte.
std::string AnsiVersUtf16Le(std::string_view ansi) {
  std::string octets;
  octets.reserve(ansi.size() * 2);
  for (char c : ansi) {
    AjouteUnite(octets, AnsiCodePoint(static_cast<unsigned char>(c)));
  }
  return octets;
}

// UTF-16LE data to ANSI bytes, unit by unit: a lone surrogate, a character that the code page
// lacks and an odd last byte become "?".
std::string Utf16LeVersAnsi(std::string_view octets) {
  std::string utf8;
  std::size_t i = 0;
  for (; i + 1 < octets.size(); i += 2) {
    char32_t c =
        static_cast<unsigned char>(octets[i]) | (static_cast<unsigned char>(octets[i + 1]) << 8);
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < octets.size()) {
      const char32_t bas = static_cast<unsigned char>(octets[i + 2]) |
                           (static_cast<unsigned char>(octets[i + 3]) << 8);
      if (bas >= 0xDC00 && bas <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (bas - 0xDC00);
        i += 2;
      }
    }
    AppendUtf8(utf8, c >= 0xD800 && c <= 0xDFFF ? U'?' : c);
  }
  std::string ansi = Utf8ToAnsi(utf8);
  if (i < octets.size()) {
    ansi += '?';
  }
  return ansi;
}

bool EstBlanc(char c) {
  return c == ' ' || c == '\t';
}

std::string_view SansBlancs(std::string_view s) {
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
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
      texte += s[i + 1];
      i += 2;
      continue;
    }
    texte += c;
    ++i;
  }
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
  return s.size() >= debut.size() && SameAsciiCaseless(s.substr(0, debut.size()), debut);
}

// The data after "=": a quoted text, dword:, hex: or hex(N):. continuation gives the next line
// of the file for hex lists that end in a backslash; it returns false at the end of the file.
template <typename Suite>
bool LitDonnee(std::string_view s, RegistryValueNode& valeur, RegistryFileFormat format,
               Suite&& continuation) {
  s = SansBlancs(s);
  if (!s.empty() && s.front() == '"') {
    std::string texte;
    if (!LitTexteEntreGuillemets(s, texte) || !SansBlancs(s).empty()) {
      return false;
    }
    valeur.type = kRegSz;
    valeur.data = Utf8VersUtf16Le(texte);
    valeur.data += std::string_view("\0\0", 2);
    return true;
  }
  if (CommencePar(s, "dword:")) {
    std::uint32_t nombre = 0;
    if (!LitNombreHexa(SansBlancs(s.substr(6)), 8, nombre)) {
      return false;
    }
    valeur.type = kRegDword;
    valeur.data.clear();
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
  while (!liste.empty() && liste.back() == '\\') {
    liste.pop_back();
    std::string_view suivante;
    if (!continuation(suivante)) {
      return false;
    }
    liste += SansBlancs(suivante);
  }
  valeur.type = type;
  if (!LitOctets(liste, valeur.data)) {
    return false;
  }
  // A REGEDIT4 file lists the ANSI bytes of a text.
  if (format == RegistryFileFormat::Regedit4 && IsRegistryTextType(type)) {
    valeur.data = AnsiVersUtf16Le(valeur.data);
  }
  return true;
}

// UTF-16LE data that a quoted text can hold: one terminating NUL, no other NUL, no line break,
// no lone surrogate.
bool EstTexteSimple(std::string_view data, std::string& texte) {
  if (data.size() < 2 || data.size() % 2 != 0 || data[data.size() - 1] != '\0' ||
      data[data.size() - 2] != '\0') {
    return false;
  }
  if (!Utf16LeVersUtf8(data.substr(0, data.size() - 2), texte)) {
    return false;
  }
  return texte.find_first_of(std::string_view("\0\r\n", 3)) == std::string::npos;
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

void EcritValeur(std::string& out, const RegistryValueNode& valeur, RegistryFileFormat format) {
  for (const std::string& commentaire : valeur.comments) {
    out += commentaire;
    out += '\n';
  }
  const std::size_t debutLigne = out.size();
  if (valeur.name.empty()) {
    out += '@';
  } else {
    EcritEntreGuillemets(out, valeur.name);
  }
  out += '=';
  std::string texte;
  if (valeur.deleted) {
    out += '-';
  } else if (valeur.type == kRegSz && EstTexteSimple(valeur.data, texte)) {
    EcritEntreGuillemets(out, texte);
  } else if (valeur.type == kRegDword && valeur.data.size() == 4) {
    std::uint32_t nombre = 0;
    for (int i = 3; i >= 0; --i) {
      nombre = (nombre << 8) | static_cast<unsigned char>(valeur.data[i]);
    }
    char texte[16];
    std::snprintf(texte, sizeof texte, "dword:%08x", nombre);
    out += texte;
  } else {
    if (valeur.type == kRegBinary) {
      out += "hex:";
    } else {
      char texte[24];
      std::snprintf(texte, sizeof texte, "hex(%x):", valeur.type);
      out += texte;
    }
    if (format == RegistryFileFormat::Regedit4 && IsRegistryTextType(valeur.type)) {
      EcritOctets(out, Utf16LeVersAnsi(valeur.data), out.size() - debutLigne);
    } else {
      EcritOctets(out, valeur.data, out.size() - debutLigne);
    }
  }
  out += '\n';
}

void EcritSuppression(std::string& out, const RegistryKeyDeletion& suppression,
                      const std::string& racine, RegistryFileFormat format) {
  for (const std::string& commentaire : suppression.comments) {
    out += commentaire;
    out += '\n';
  }
  out += "[-";
  out += racine;
  if (!suppression.path.empty()) {
    out += '\\';
    out += suppression.path;
  }
  out += "]\n";
  for (const RegistryValueNode& valeur : suppression.values) {
    EcritValeur(out, valeur, format);
  }
  out += '\n';
}

void EcritCle(std::string& out, const RegistryKeyNode& cle, const std::string& chemin, bool racine,
              RegistryFileFormat format) {
  if (!racine || !cle.values.empty() || !cle.comments.empty()) {
    for (const std::string& commentaire : cle.comments) {
      out += commentaire;
      out += '\n';
    }
    out += '[';
    out += chemin;
    out += "]\n";
    for (const RegistryValueNode& valeur : cle.values) {
      EcritValeur(out, valeur, format);
    }
    out += '\n';
  }
  for (const RegistryKeyNode& sousCle : cle.subkeys) {
    EcritCle(out, sousCle, chemin + '\\' + sousCle.name, false, format);
  }
}

bool EstAscii(std::string_view octets) {
  return std::all_of(octets.begin(), octets.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The text of a file's bytes, in UTF-8, with the encoding that the bytes were in; false when
// the bytes are not in the encoding that their byte-order mark names.
bool DecodeFichier(std::string_view octets, std::string& texte, RegistryFileEncoding& encodage) {
  if (octets.starts_with(kBomUtf16Le)) {
    encodage = RegistryFileEncoding::Utf16LeBom;
    return Utf16LeVersUtf8(octets.substr(kBomUtf16Le.size()), texte);
  }
  if (octets.starts_with(kBomUtf8)) {
    encodage = RegistryFileEncoding::Utf8Bom;
    texte = octets.substr(kBomUtf8.size());
    return IsWellFormedUtf8(texte);
  }
  // Text in the ANSI code page with letters beyond ASCII is hardly ever well-formed UTF-8.
  const bool ascii = EstAscii(octets);
  const bool version5 = SansBlancs(octets.substr(0, octets.find('\n'))) == kEnTeteVersion5;
  if (IsWellFormedUtf8(octets) && (!ascii || version5)) {
    encodage = RegistryFileEncoding::Utf8;
    texte = octets;
  } else {
    encodage = RegistryFileEncoding::Ansi;
    texte = AnsiToUtf8(octets);
  }
  return true;
}

// The bytes of a file's text (UTF-8) in an encoding.
std::string EncodeFichier(std::string_view texte, RegistryFileEncoding encodage) {
  switch (encodage) {
  case RegistryFileEncoding::Ansi: {
    std::string ansi = Utf8ToAnsi(texte);
    // Bytes that a reader would take for UTF-8 are written in UTF-8, which reads back the same.
    if (EstAscii(ansi) || !IsWellFormedUtf8(ansi)) {
      return ansi;
    }
    return std::string(texte);
  }
  case RegistryFileEncoding::Utf8:
    return std::string(texte);
  case RegistryFileEncoding::Utf8Bom:
    return std::string(kBomUtf8) + std::string(texte);
  case RegistryFileEncoding::Utf16LeBom:
    return std::string(kBomUtf16Le) + Utf8VersUtf16Le(texte);
  }
  return std::string(texte);
}

// The names below the root of a section's path "ROOT\A\B"; false when the path lies under
// another root or has an empty name.
bool DecoupeSection(std::string_view chemin, std::string_view racine,
                    std::vector<std::string_view>& noms) {
  std::size_t separateur = chemin.find('\\');
  if (!SameRegistryName(chemin.substr(0, separateur), racine)) {
    return false;
  }
  while (separateur != std::string_view::npos) {
    chemin.remove_prefix(separateur + 1);
    separateur = chemin.find('\\');
    const std::string_view nom = chemin.substr(0, separateur);
    if (nom.empty()) {
      return false;
    }
    noms.push_back(nom);
  }
  return true;
}

// Removes the key at that path with all below it, when the hive has it. The root stays, as an
// import cannot remove it either.
void SupprimeCle(RegistryKeyNode& racine, const std::vector<std::string_view>& noms) {
  if (noms.empty()) {
    return;
  }
  RegistryKeyNode* parent = &racine;
  for (std::size_t i = 0; i + 1 < noms.size() && parent != nullptr; ++i) {
    parent = parent->FindSubkey(noms[i]);
  }
  if (parent == nullptr) {
    return;
  }
  std::erase_if(parent->subkeys, [&](const RegistryKeyNode& cle) {
    return SameRegistryName(cle.name, noms.back());
  });
}

// Adds a value line to the values of a key, as an import reads it: a name given twice keeps its
// place and takes the last data; a deletion removes the value (its comments go with the
// deletion) and is kept after what came before it.
void AjouteValeur(std::vector<RegistryValueNode>& valeurs, RegistryValueNode valeur) {
  const auto existante = std::find_if(valeurs.begin(), valeurs.end(), [&](const auto& v) {
    return !v.deleted && SameRegistryName(v.name, valeur.name);
  });
  if (existante == valeurs.end()) {
    valeurs.push_back(std::move(valeur));
  } else if (!valeur.deleted) {
    existante->type = valeur.type;
    existante->data = std::move(valeur.data);
    existante->comments.insert(existante->comments.end(), valeur.comments.begin(),
                               valeur.comments.end());
  } else {
    valeur.comments.insert(valeur.comments.begin(), existante->comments.begin(),
                           existante->comments.end());
    valeurs.erase(existante);
    valeurs.push_back(std::move(valeur));
  }
}

} // namespace

bool IsRegistryTextType(std::uint32_t type) {
  return type == kRegSz || type == kRegExpandSz || type == kRegMultiSz;
}

std::string RegistryDataToAnsi(std::uint32_t type, std::string_view data) {
  return IsRegistryTextType(type) ? Utf16LeVersAnsi(data) : std::string(data);
}

std::string RegistryDataFromAnsi(std::uint32_t type, std::string_view ansi) {
  return IsRegistryTextType(type) ? AnsiVersUtf16Le(ansi) : std::string(ansi);
}

bool SameRegistryName(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    char32_t ca = 0;
    char32_t cb = 0;
    std::size_t na = DecodeUtf8(a, i, ca);
    std::size_t nb = DecodeUtf8(b, j, cb);
    // A byte that is not well-formed UTF-8 stands for itself.
    if (na == 0) {
      ca = 0x110000 + static_cast<unsigned char>(a[i]);
      na = 1;
    }
    if (nb == 0) {
      cb = 0x110000 + static_cast<unsigned char>(b[j]);
      nb = 1;
    }
    if (Minuscule(ca) != Minuscule(cb)) {
      return false;
    }
    i += na;
    j += nb;
  }
  return i == a.size() && j == b.size();
}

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
    if (!valeur.deleted && SameRegistryName(valeur.name, valueName)) {
      return &valeur;
    }
  }
  return nullptr;
}

std::int32_t ParseRegistryHive(std::string_view bytes, std::string_view rootName,
                               RegistryHive& hive) {
  hive = RegistryHive{};
  hive.root.name = std::string(rootName);
  std::string decode;
  if (!DecodeFichier(bytes, decode, hive.encoding)) {
    return kErrorRegistryCorrupt;
  }
  const std::string_view text = decode;

  std::size_t position = 0;
  const auto ligneSuivante = [&](std::string_view& ligne) {
    if (position >= text.size()) {
      return false;
    }
    const std::size_t fin = text.find('\n', position);
    const std::size_t longueur = (fin == std::string_view::npos ? text.size() : fin) - position;
    ligne = text.substr(position, longueur);
    position += longueur + 1;
    return true;
  };

  std::string_view ligne;
  if (!ligneSuivante(ligne)) {
    return kErrorRegistryCorrupt;
  }
  hive.crlf = !ligne.empty() && ligne.back() == '\r';
  if (SansBlancs(ligne) == kEnTeteRegedit4) {
    hive.format = RegistryFileFormat::Regedit4;
  } else if (SansBlancs(ligne) == kEnTeteVersion5) {
    hive.format = RegistryFileFormat::Version5;
  } else {
    return kErrorRegistryCorrupt;
  }
  // Where the value lines go: the key of the last section, or the values of the last deletion
  // of a key, which name no key. Neither before the first section.
  RegistryKeyNode* courante = nullptr;
  std::vector<RegistryValueNode>* valeursCourantes = nullptr;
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
      const bool suppression = chemin.starts_with('-');
      if (suppression) {
        chemin.remove_prefix(1);
      }
      std::vector<std::string_view> noms;
      if (!DecoupeSection(chemin, rootName, noms)) {
        return kErrorRegistryCorrupt;
      }
      if (suppression) {
        SupprimeCle(hive.root, noms);
        RegistryKeyDeletion& ligneSuppression = hive.deletedKeys.emplace_back();
        const std::size_t separateur = chemin.find('\\');
        if (separateur != std::string_view::npos) {
          ligneSuppression.path = chemin.substr(separateur + 1);
        }
        ligneSuppression.comments = std::move(commentaires);
        commentaires.clear();
        courante = nullptr;
        valeursCourantes = &ligneSuppression.values;
        continue;
      }
      courante = &hive.root;
      for (const std::string_view nom : noms) {
        RegistryKeyNode* sousCle = courante->FindSubkey(nom);
        if (sousCle == nullptr) {
          sousCle = &courante->subkeys.emplace_back();
          sousCle->name = std::string(nom);
        }
        courante = sousCle;
      }
      valeursCourantes = &courante->values;
      courante->comments.insert(courante->comments.end(), commentaires.begin(), commentaires.end());
      commentaires.clear();
      continue;
    }
    if (valeursCourantes == nullptr || (ligne.front() != '"' && ligne.front() != '@')) {
      return kErrorRegistryCorrupt;
    }
    std::string nom;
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
    if (SansBlancs(ligne.substr(1)) == "-") {
      valeur.deleted = true;
    } else if (!LitDonnee(ligne.substr(1), valeur, hive.format, ligneSuivante)) {
      return kErrorRegistryCorrupt;
    }
    valeur.comments = std::move(commentaires);
    commentaires.clear();
    AjouteValeur(*valeursCourantes, std::move(valeur));
  }
  hive.trailingComments = std::move(commentaires);
  return kErrorSuccess;
}

std::string FormatRegistryHive(const RegistryHive& hive) {
  std::string out(hive.format == RegistryFileFormat::Version5 ? kEnTeteVersion5 : kEnTeteRegedit4);
  out += "\n\n";
  for (const RegistryKeyDeletion& suppression : hive.deletedKeys) {
    EcritSuppression(out, suppression, hive.root.name, hive.format);
  }
  EcritCle(out, hive.root, hive.root.name, true, hive.format);
  for (const std::string& commentaire : hive.trailingComments) {
    out += commentaire;
    out += '\n';
  }
  if (hive.crlf) {
    std::string avecCr;
    avecCr.reserve(out.size() + out.size() / 16);
    for (char c : out) {
      if (c == '\n') {
        avecCr += '\r';
      }
      avecCr += c;
    }
    out = std::move(avecCr);
  }
  return EncodeFichier(out, hive.encoding);
}

} // namespace platform
