/*
 * Qt models behind the main window's two lists: the groups' send dates, and one group's
 * four-column details table. Both keep the trace's Windows-1252 bytes and turn them into text only
 * when a view asks, through TexteAffiche. Remplace and Remplit replace a model's contents with a
 * reset. Trie reorders the details rows so views keep their selection, and FixeImageColonne sets
 * the triangle a header shows.
 */
#include "history/gui/FModelesHistorique.h"

#include "platform/Ansi.h"

#include <algorithm>
#include <numeric>

QString TexteAffiche(std::string_view ansi) {
  // Each byte becomes exactly one UTF-16 unit from AnsiCodePoint, so the string is sized to the
  // byte count up front and filled in place.
  QString texte(static_cast<qsizetype>(ansi.size()), Qt::Uninitialized);
  QChar* sortie = texte.data();
  for (char c : ansi) {
    *sortie++ =
        QChar(static_cast<char16_t>(platform::AnsiCodePoint(static_cast<unsigned char>(c))));
  }
  return texte;
}

int TModeleDates::rowCount(const QModelIndex& parent) const {
  // A flat list: only the invisible root has rows.
  return parent.isValid() ? 0 : static_cast<int>(FGroupes.size());
}

QVariant TModeleDates::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) {
    return {};
  }
  return TexteAffiche(FGroupes[index.row()]->DateTexte);
}

void TModeleDates::Remplace(TGroupesAlertes groupes) {
  beginResetModel();
  FGroupes = std::move(groupes);
  endResetModel();
}

namespace {

const char* const kTitresColonnes[] = {"Stations", "IP", "Utilisateurs", "Date alerte vue"};

} // namespace

TModeleDetails::TModeleDetails(std::array<QIcon, 3> images, QObject* parent)
    : QAbstractTableModel(parent), FImages(std::move(images)) {}

int TModeleDetails::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FLignes.size());
}

int TModeleDetails::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 4;
}

QVariant TModeleDetails::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) {
    return {};
  }
  const TLigneDetails& ligne = FLignes[index.row()];
  const int colonne = index.column();
  if (role == Qt::DisplayRole) {
    if (colonne == 0) {
      return TexteAffiche(ligne.Libelle);
    }
    const auto i = static_cast<std::size_t>(colonne - 1);
    // Columns 1 to 3 show sub-items 0 to 2 (address, users, seen date); a row short of one shows
    // an empty cell.
    return i < ligne.SousElements.size() ? TexteAffiche(ligne.SousElements[i]) : QString();
  }
  // Every row carries the blank image before its station.
  if (role == Qt::DecorationRole && colonne == 0) {
    return FImages[0];
  }
  return {};
}

QVariant TModeleDetails::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= 4) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  if (role == Qt::DisplayRole) {
    return QString::fromUtf8(kTitresColonnes[section]);
  }
  if (role == Qt::DecorationRole) {
    // An index outside 0..2, such as a negative one, leaves the header without an image.
    const int image = FImagesColonnes[section];
    return image >= 0 && image < 3 ? QVariant(FImages[image]) : QVariant();
  }
  return QAbstractTableModel::headerData(section, orientation, role);
}

void TModeleDetails::Remplit(std::vector<TLigneDetails> lignes) {
  beginResetModel();
  FLignes = std::move(lignes);
  endResetModel();
}

void TModeleDetails::Trie(int colonne, bool ascendant) {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // ordre lists the old row numbers in their new order; the stable sort keeps equal rows where
  // they were.
  std::vector<int> ordre(FLignes.size());
  std::iota(ordre.begin(), ordre.end(), 0);
  std::stable_sort(ordre.begin(), ordre.end(), [&](int a, int b) {
    return CompareLignesDetails(FLignes[a], FLignes[b], colonne, ascendant) < 0;
  });
  std::vector<TLigneDetails> triees;
  triees.reserve(FLignes.size());
  // nouvelleLigne inverts ordre, old row to new: rows B, A, C sorted ascending on column 0 give
  // ordre 1, 0, 2, so old row 0 (B) becomes row 1.
  std::vector<int> nouvelleLigne(FLignes.size());
  for (std::size_t i = 0; i < ordre.size(); ++i) {
    triees.push_back(std::move(FLignes[ordre[i]]));
    nouvelleLigne[ordre[i]] = static_cast<int>(i);
  }
  FLignes = std::move(triees);
  // Persistent indexes, such as a view's selection and current item, move to their rows' new
  // places before layoutChanged, so they follow the rows.
  const QModelIndexList anciens = persistentIndexList();
  QModelIndexList nouveaux;
  nouveaux.reserve(anciens.size());
  for (const QModelIndex& ancien : anciens) {
    nouveaux.append(index(nouvelleLigne[ancien.row()], ancien.column()));
  }
  changePersistentIndexList(anciens, nouveaux);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TModeleDetails::FixeImageColonne(int colonne, int image) {
  // Only a real change makes the view redraw that header section.
  if (FImagesColonnes[colonne] != image) {
    FImagesColonnes[colonne] = image;
    emit headerDataChanged(Qt::Horizontal, colonne, colonne);
  }
}
