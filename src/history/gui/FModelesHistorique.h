#pragma once

#include "history/GroupesAlertes.h"
#include "history/TriDetails.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QIcon>
#include <array>
#include <string_view>
#include <vector>

/// A Windows-1252 text of the traces as the widgets show it.
QString TexteAffiche(std::string_view ansi);

// The items of the date list: one per group, in the order the groups were opened. The model
// is the only holder of the groups and frees them with their entries.
class TModeleDates : public QAbstractListModel {
  Q_OBJECT

public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  const TGroupesAlertes& Groupes() const { return FGroupes; }
  void Remplace(TGroupesAlertes groupes);

private:
  TGroupesAlertes FGroupes;
};

// The rows of the details list, copies of the shown group's texts in their own bytes, and the
// sort marks of the four column headers (-1 no image, 0 blank, 1 ascending, 2 descending).
class TModeleDetails : public QAbstractTableModel {
  Q_OBJECT

public:
  explicit TModeleDetails(std::array<QIcon, 3> images, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  const std::vector<TLigneDetails>& Lignes() const { return FLignes; }
  void Remplit(std::vector<TLigneDetails> lignes);

  /// Sorts the rows with the comparator of the column; the selection follows its rows.
  void Trie(int colonne, bool ascendant);

  int ImageColonne(int colonne) const { return FImagesColonnes[colonne]; }
  void FixeImageColonne(int colonne, int image);

private:
  std::vector<TLigneDetails> FLignes;
  std::array<int, 4> FImagesColonnes = {-1, -1, -1, -1};
  std::array<QIcon, 3> FImages;
};
