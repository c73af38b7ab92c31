#pragma once

// The rows of one sweep record as a table: code, VOUT1 (at the record's own
// full scale), the answer's fields, error, round trip and a note. A row that
// is not a plain good answer (no ACK, an error, no answer, not trusted) has a
// background of its own and says why in the note column. Rows come in as
// the sweep runs: Sync inserts the ones the record gained, never resetting.

#include <QAbstractTableModel>

class Sweep_Record;

class Sweep_Table_Model : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Code,
        Vout1,
        Ack,
        Parity,
        Manual_Data,
        Address,
        Auto_Crc,
        Error,
        Round_Trip,
        Note,
        COLUMNS
    };

    explicit Sweep_Table_Model(QObject *parent = nullptr);

    // The record shown; null for none. It must outlive its showing.
    void Set_Record(const Sweep_Record *record);
    const Sweep_Record *Record() const { return record_; }
    // Inserts the rows the record gained since the last call, and redraws
    // the last row (a sweep that ends can change its marks).
    void Sync();

    // A column's value for a row as a number, for the plot; none for a
    // field of an answer that did not come.
    static bool Value(const Sweep_Record &record, int row, int column, double *value);
    static QString Column_Title(int column);
    // The background of a row with these flags (Sweep_Record::Flag); invalid for none.
    static QColor Flag_Colour(int flags);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QString Text(int row, int column) const;

    const Sweep_Record *record_ = nullptr;
    int rows_ = 0;
};
