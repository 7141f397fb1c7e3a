/*
 * Serves the behaviour's dates and detail rows to Qt views through two models that hold only a
 * reference to the behaviour and never copy its data. The window announces changes by calling
 * Recharge after the data was replaced, Reordonne after a sort, and MarquesChangees after header
 * marks change. Text from the traces goes through TexteAffiche; column titles and alignments come
 * from the description.
 */
#include "history/qt/FModelesHistorique.h"

#include "history/DescriptionListeClientsAlerte.h"
#include "platform/Ansi.h"
#include "platform/qt/WindowLayout.h"

// Each byte becomes exactly one UTF-16 unit, so the text has as many characters as the input has
// bytes, and no byte is dropped or merged.
QString TexteAffiche(std::string_view ansi) {
  // The string is left uninitialised because the loop writes every one of its characters.
  QString texte(static_cast<qsizetype>(ansi.size()), Qt::Uninitialized);
  QChar* sortie = texte.data();
  for (char c : ansi) {
    *sortie++ =
        QChar(static_cast<char16_t>(platform::AnsiCodePoint(static_cast<unsigned char>(c))));
  }
  return texte;
}

// The reference is kept, so the behaviour must outlive the model.
TModeleDates::TModeleDates(const TListeClientsAlerte& presentation, QObject* parent)
    : QAbstractListModel(parent), FPresentation(presentation) {}

int TModeleDates::rowCount(const QModelIndex& parent) const {
  // A flat list: only the invisible root has children.
  return parent.isValid() ? 0 : static_cast<int>(FPresentation.NombreDates());
}

QVariant TModeleDates::data(const QModelIndex& index, int role) const {
  // The row bound is checked again because a view may ask with an index from before the last
  // reset.
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) {
    return {};
  }
  return TexteAffiche(FPresentation.TexteDate(static_cast<std::size_t>(index.row())));
}

// Nothing sits between the two calls: the data has already changed in the behaviour, and the reset
// only makes the views read it again.
void TModeleDates::Recharge() {
  beginResetModel();
  endResetModel();
}

namespace {

// The column count comes from the description, so views, headers and the win32 list stay in step.
constexpr int kNombreColonnes = static_cast<int>(TDescriptionListeClientsAlerte::Colonnes.size());

} // namespace

TModeleDetails::TModeleDetails(const TListeClientsAlerte& presentation, TImages images,
                               QObject* parent)
    : QAbstractTableModel(parent), FPresentation(presentation), FImages(std::move(images)) {}

int TModeleDetails::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FPresentation.Lignes().size());
}

int TModeleDetails::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kNombreColonnes;
}

QVariant TModeleDetails::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) {
    return {};
  }
  const TLigneDetails& ligne = FPresentation.Lignes()[static_cast<std::size_t>(index.row())];
  const int colonne = index.column();
  if (role == Qt::DisplayRole) {
    if (colonne == 0) {
      return TexteAffiche(ligne.Libelle);
    }
    // Column k shows sub-element k-1: column 2 shows SousElements[1], and a row with fewer
    // sub-elements shows an empty text.
    const auto i = static_cast<std::size_t>(colonne - 1);
    return i < ligne.SousElements.size() ? TexteAffiche(ligne.SousElements[i]) : QString();
  }
  // Every row carries the blank image before its station.
  if (role == Qt::DecorationRole && colonne == 0) {
    return FImages[0];
  }
  return {};
}

QVariant TModeleDetails::headerData(int section, Qt::Orientation orientation, int role) const {
  // Other orientations and out-of-range sections fall back to the base class.
  if (orientation != Qt::Horizontal || section < 0 || section >= kNombreColonnes) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  const TColonne& colonne =
      TDescriptionListeClientsAlerte::Colonnes[static_cast<std::size_t>(section)];
  if (role == Qt::DisplayRole) {
    return platform::TextFromUtf8(colonne.Titre);
  }
  if (role == Qt::TextAlignmentRole) {
    // The alignment is returned as an int, the form that views read for this role.
    return (platform::Alignment(colonne.Alignement) | Qt::AlignVCenter).toInt();
  }
  if (role == Qt::DecorationRole) {
    // Only 0 to 2 give an icon; -1, the value for no image, and any other value give none.
    const int image = FPresentation.ImageColonne(section);
    return image >= 0 && image < static_cast<int>(FImages.size()) ? QVariant(FImages[image])
                                                                  : QVariant();
  }
  return QAbstractTableModel::headerData(section, orientation, role);
}

void TModeleDetails::Recharge() {
  beginResetModel();
  endResetModel();
}

void TModeleDetails::Reordonne(const std::vector<std::size_t>& nouvellePlace) {
  // The rows have moved already: the views only learn where each went.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList anciens = persistentIndexList();
  QModelIndexList nouveaux;
  nouveaux.reserve(anciens.size());
  for (const QModelIndex& ancien : anciens) {
    // Each persistent index follows its row: if nouvellePlace[3] is 0, a selection on row 3 moves
    // to row 0.
    const auto ligne = static_cast<std::size_t>(ancien.row());
    // An index whose row is past the map becomes invalid and leaves the selection.
    nouveaux.append(ligne < nouvellePlace.size()
                        ? index(static_cast<int>(nouvellePlace[ligne]), ancien.column())
                        : QModelIndex());
  }
  changePersistentIndexList(anciens, nouveaux);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TModeleDetails::MarquesChangees() {
  // One signal covers every column, since any mark may have changed.
  emit headerDataChanged(Qt::Horizontal, 0, kNombreColonnes - 1);
}
