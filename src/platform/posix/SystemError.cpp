/*
 * Translates the system's errno values and resolver results into the program's error codes, keeps
 * the last such code per thread, and gives the French message for a code. ErrorFromErrno is the
 * core mapping: ErrorFromStd passes a std::error_code's value to it, and ErrorFromResolver falls
 * back to it for EAI_SYSTEM. SystemMessage looks a code up in the message table, converts the
 * UTF-8 wording to the ANSI code page and trims its end. LastError and SetLastError share only the
 * thread-local slot, so a code set on one thread is never seen by another.
 */
#include "platform/SystemError.h"

#include "platform/Ansi.h"
#include "platform/posix/ErrnoCodes.h"

#include <cerrno>
#include <netdb.h>
#include <string_view>
#include <unordered_map>

namespace platform {
namespace {

// Each thread has its own slot, starting at 0; SetLastError and LastError touch only the calling
// thread's copy.
thread_local std::int32_t tLastError = 0;

// The message table: our own French wording for every code that the program produces or meets.
const std::unordered_map<std::int32_t, std::string_view>& MessageTable() {
  // Built once, on the first call, as a function-local static, whose first initialisation C++
  // guards when threads reach it together. The texts are UTF-8 and end in a full stop, which
  // SystemMessage strips.
  static const std::unordered_map<std::int32_t, std::string_view> table = {
      {kErrorSuccess, "L'opération a réussi."},
      {kErrorFileNotFound, "Le fichier spécifié est introuvable."},
      {kErrorPathNotFound, "Le chemin d'accès spécifié est introuvable."},
      {kErrorTooManyOpenFiles, "Le système ne peut pas ouvrir le fichier : trop de fichiers "
                               "sont ouverts."},
      {kErrorAccessDenied, "Accès refusé."},
      {kErrorInvalidHandle, "Le descripteur n'est pas valide."},
      {kErrorNotEnoughMemory, "Mémoire insuffisante pour traiter cette commande."},
      {kErrorInvalidAccess, "Le code d'accès n'est pas valide."},
      {kErrorInvalidData, "Les données ne sont pas valides."},
      {kErrorNoMoreFiles, "Il n'y a plus de fichier."},
      {kErrorNotReady, "Le périphérique n'est pas prêt."},
      {kErrorWriteFault, "Le périphérique ne peut pas écrire les données."},
      {kErrorReadFault, "Le périphérique ne peut pas lire les données."},
      {kErrorSharingViolation, "Le processus ne peut pas accéder au fichier car ce fichier "
                               "est utilisé par un autre processus."},
      {kErrorInvalidParameter, "Le paramètre est incorrect."},
      {kErrorDiskFull, "Espace insuffisant sur le disque."},
      {kErrorInvalidName, "La syntaxe du nom de fichier, de répertoire ou de volume est "
                          "incorrecte."},
      {kErrorFilenameTooLong, "Le nom de fichier ou son extension est trop long."},
      {kErrorMoreData, "Plus de données sont disponibles."},
      {kErrorNoMoreItems, "Il n'y a plus de données."},
      {kErrorDirectory, "Le nom de répertoire n'est pas valide."},
      {kErrorBadDatabase, "La base de registre est endommagée."},
      {kErrorBadKey, "La clé de registre n'est pas valide."},
      {kErrorRegistryCorrupt, "La base de registre est endommagée : la structure d'un de ses "
                              "fichiers n'est pas valide."},
      {kErrorNoAssociation, "Aucune application n'est associée au fichier spécifié pour cette "
                            "opération."},
      {kErrorCantResolveFilename, "Le nom du fichier ne peut pas être résolu par le système."},
      {kErrorTimeout, "Le délai d'attente de cette opération a expiré."},
      {kErrorNotConnected, "Cette connexion réseau n'existe pas."},
      {kWsaEInterrupted, "Un appel bloquant a été interrompu."},
      {kWsaEAccess, "Une tentative d'accès à un socket de manière interdite par ses autorisations "
                    "d'accès a été tentée."},
      {kWsaEInvalid, "Un argument non valide a été fourni."},
      {kWsaETooManySockets, "Trop de sockets ouverts."},
      {kWsaEAddressInUse, "Une seule utilisation de chaque adresse de socket est autorisée."},
      {kWsaEAddressNotAvailable, "L'adresse demandée n'est pas valide dans son contexte."},
      {kWsaENetworkDown, "Le réseau est hors service."},
      {kWsaENetworkUnreachable, "Le réseau est inaccessible."},
      {kWsaEConnectionAborted, "Une connexion établie a été abandonnée par un logiciel de "
                               "l'ordinateur hôte."},
      {kWsaEConnectionReset, "Une connexion existante a été fermée par l'hôte distant."},
      {kWsaENoBuffers, "Mémoire tampon insuffisante pour le socket."},
      {kWsaENotConnected, "Le socket n'est pas connecté."},
      {kWsaEShutdown, "Le socket a déjà été fermé dans ce sens."},
      {kWsaETimedOut, "La tentative de connexion a échoué car l'hôte distant n'a pas répondu "
                      "dans le délai imparti."},
      {kWsaEConnectionRefused, "Aucune connexion n'a pu être établie car l'ordinateur cible "
                               "l'a expressément refusée."},
      {kWsaEHostUnreachable, "L'hôte est inaccessible."},
      {kWsaHostNotFound, "Hôte inconnu."},
      {kWsaTryAgain, "Le nom de l'hôte n'a pas pu être résolu pour le moment ; réessayez plus "
                     "tard."},
      {kWsaNoRecovery, "Une erreur irrécupérable s'est produite lors de la résolution du nom."},
      {kWsaNoData, "Le nom demandé est valide, mais aucune donnée du type requis n'a été "
                   "trouvée."},
  };
  return table;
}

} // namespace

std::int32_t LastError() {
  return tLastError;
}

void SetLastError(std::int32_t code) {
  tLastError = code;
}

// Several errno values share one code, and any errno not listed, such as EINVAL or EAGAIN, falls
// to kErrorInvalidParameter; zero gives kErrorSuccess, so a caller may pass errno unchecked.
std::int32_t ErrorFromErrno(int e) {
  switch (e) {
  case 0:
    return kErrorSuccess;
  case ENOENT:
    return kErrorFileNotFound;
  case ENOTDIR: // a path that runs through a file: Windows says the path is not found
    return kErrorPathNotFound;
  case EACCES:
  case EPERM:
  case EROFS:
    return kErrorAccessDenied;
  case EMFILE:
  case ENFILE:
    return kErrorTooManyOpenFiles;
  case EBADF:
    return kErrorInvalidHandle;
  case ENOMEM:
    return kErrorNotEnoughMemory;
  case ENOSPC:
  case EDQUOT:
    return kErrorDiskFull;
  case ENAMETOOLONG:
    return kErrorFilenameTooLong;
  case EIO:
    return kErrorReadFault;
  case EBUSY:
  case ETXTBSY:
    return kErrorSharingViolation;
  // A directory met where a file is wanted counts as denied access, not as a missing file.
  case EISDIR:
    return kErrorAccessDenied;
  case ELOOP: // a symbolic link that leads back to itself
    return kErrorCantResolveFilename;
  // From here on, interrupted calls and network failures map to the socket codes, the same family
  // that ErrorFromResolver returns.
  case EINTR:
    return kWsaEInterrupted;
  case ECONNREFUSED:
    return kWsaEConnectionRefused;
  case ECONNRESET:
  case EPIPE:
    return kWsaEConnectionReset;
  case ECONNABORTED:
    return kWsaEConnectionAborted;
  case ETIMEDOUT:
    return kWsaETimedOut;
  case ENETUNREACH:
    return kWsaENetworkUnreachable;
  case EHOSTUNREACH:
    return kWsaEHostUnreachable;
  case ENETDOWN:
    return kWsaENetworkDown;
  case ENOTCONN:
    return kWsaENotConnected;
  case EADDRINUSE:
    return kWsaEAddressInUse;
  case EADDRNOTAVAIL:
    return kWsaEAddressNotAvailable;
  case ENOBUFS:
    return kWsaENoBuffers;
  case ESHUTDOWN:
    return kWsaEShutdown;
  default:
    return kErrorInvalidParameter;
  }
}

// Here the system's own errors and the C library's are the same errno values.
std::int32_t ErrorFromStd(const std::error_code& code) {
  return ErrorFromErrno(code.value());
}

std::int32_t ErrorFromResolver(int eai) {
  switch (eai) {
  case 0:
    return kErrorSuccess;
  case EAI_NONAME:
#ifdef EAI_NODATA
  case EAI_NODATA:
#endif
    return kWsaHostNotFound;
  case EAI_AGAIN:
    return kWsaTryAgain;
  case EAI_MEMORY:
    return kWsaENoBuffers;
  // The resolver left the real cause in errno, so it is read here before any other call can change
  // it.
  case EAI_SYSTEM:
    return ErrorFromErrno(errno);
  // Any other resolver failure, such as EAI_FAIL or an unsupported family, becomes the
  // unrecoverable code.
  default:
    return kWsaNoRecovery;
  }
}

// Returns an empty string for a code with no table entry or whose converted text is too long, so
// callers supply their own wording, as ErrorText in the TCP client does.
std::string SystemMessage(std::int32_t code) {
  const auto& table = MessageTable();
  const auto found = table.find(code);
  if (found == table.end()) {
    return {};
  }
  // Converted before the length test, since a character's byte count can differ between UTF-8 and
  // the code page: "é" takes two bytes in UTF-8 and one in a single-byte code page.
  std::string text = Utf8ToAnsi(found->second);
  // The caller's buffer holds 256 characters, terminator included.
  if (text.size() > 255) {
    return {};
  }
  // Trailing spaces, control characters and full stops are removed, so "Accès refusé." comes back
  // as "Accès refusé"; a text made only of such characters ends empty.
  while (!text.empty() && (static_cast<unsigned char>(text.back()) <= 32 || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

} // namespace platform
