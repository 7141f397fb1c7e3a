#pragma once

#include "history/DescriptionListeClientsAlerte.h"
#include "history/ListeClientsAlerte.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QIcon>
#include <array>
#include <string_view>
#include <vector>

/// A Windows-1252 text of the traces as the widgets show it.
QString TexteAffiche(std::string_view ansi);

// The items of the date list, read from the window's behaviour.
class TModeleDates : public QAbstractListModel {
  Q_OBJECT

public:
  TModeleDates(const TListeClientsAlerte& presentation, QObject* parent);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  /// The items were replaced.
  void Recharge();

private:
  const TListeClientsAlerte& FPresentation;
};

// The rows of the details list and the images of its column headers, read from the window's
// behaviour.
class TModeleDetails : public QAbstractTableModel {
  Q_OBJECT

public:
  using TImages = std::array<QIcon, TDescriptionListeClientsAlerte::NombreImages>;

  TModeleDetails(const TListeClientsAlerte& presentation, TImages images, QObject* parent);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  /// The rows were replaced.
  void Recharge();
  /// The rows were sorted; the selection follows its rows.
  void Reordonne(const std::vector<std::size_t>& nouvellePlace);
  /// The header images changed.
  void MarquesChangees();

private:
  const TListeClientsAlerte& FPresentation;
  TImages FImages;
};
