#pragma once

// Two sweeps code by code as a table: the code, the compared column's value
// in sweep A and in sweep B, and their difference B − A, as Sweep_Compare
// gives them. An empty cell is a code without a value in that sweep.

#include "Evaluation/Sweep_Compare.h"

#include <QAbstractTableModel>

class Compare_Table_Model : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Code, A, B, Difference, COLUMNS };

    explicit Compare_Table_Model(QObject *parent = nullptr);

    // The rows shown, of the named column (Sweep_Compare::Columns()); a and
    // b name the two sweeps in the titles, e.g. "#1".
    void Set_Rows(const QVector<Sweep_Compare::Row> &rows, const QString &column, const QString &a,
                  const QString &b);
    const QVector<Sweep_Compare::Row> &Rows() const { return rows_; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QVector<Sweep_Compare::Row> rows_;
    QString column_;
    QString a_;
    QString b_;
};
