/*
 * Shows a vector of Sweep_Compare rows as a flat four-column table. Set_Rows replaces the rows,
 * the column name and both sweep names inside one model reset. data renders each value cell
 * through Sweep_Compare::Text for the chosen column, and headerData builds the titles from the
 * same names.
 */
#include "APP/Compare_Table_Model.h"

Compare_Table_Model::Compare_Table_Model(QObject *parent)
    : QAbstractTableModel(parent) {}

void Compare_Table_Model::Set_Rows(const QVector<Sweep_Compare::Row> &rows, const QString &column,
                                   const QString &a, const QString &b) {
    beginResetModel();
    rows_ = rows;
    column_ = column;
    a_ = a;
    b_ = b;
    endResetModel();
    // The titles depend on column_, a_ and b_, so the views are told that every section from Code
    // to Difference changed.
    emit headerDataChanged(Qt::Horizontal, 0, COLUMNS - 1);
}

int Compare_Table_Model::rowCount(const QModelIndex &parent) const {
    // The table is flat: only the invalid root index has rows, so a view asking for children of a
    // cell gets none.
    return parent.isValid() ? 0 : rows_.size();
}

int Compare_Table_Model::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : COLUMNS;
}

QVariant Compare_Table_Model::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) {
        return QVariant();
    }
    // Alignment is answered for every column, Code included, before the display-role check, so all
    // cells are right-aligned.
    if (role == Qt::TextAlignmentRole) {
        return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole) {
        return QVariant();
    }
    const Sweep_Compare::Row &row = rows_.at(index.row());
    switch (index.column()) {
    case Code:
        return row.code;
    case A:
        return Sweep_Compare::Text(row.a, column_);
    case B:
        return Sweep_Compare::Text(row.b, column_);
    case Difference:
        return Sweep_Compare::Text(row.Difference(), column_);
    default:
        return QVariant();
    }
}

QVariant Compare_Table_Model::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
    case Code:
        return QStringLiteral("Code");
    case A:
        // With a_ "#1" and column_ "X", this title reads "A #1 X".
        return QStringLiteral("A %1 %2").arg(a_, column_);
    case B:
        return QStringLiteral("B %1 %2").arg(b_, column_);
    case Difference:
        return QStringLiteral("B − A %1").arg(column_);
    default:
        return QVariant();
    }
}
