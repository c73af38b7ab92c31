/*
 * Presents one Sweep_Record as a Qt table model without copying its rows. The row count shown is
 * cached in rows_ and moves only through Set_Record and Sync, so the view learns of every change
 * through reset or insert notifications. Text builds the displayed strings, and Value gives the
 * plot the same cells as numbers. Row colours and tooltips come from the record's Row_Flags and
 * Row_Note.
 */
#include "APP/Sweep_Table_Model.h"

#include "Evaluation/PPC_Calculator.h"
#include "Evaluation/Sweep_Record.h"

#include <QColor>

Sweep_Table_Model::Sweep_Table_Model(QObject *parent)
    : QAbstractTableModel(parent) {}

void Sweep_Table_Model::Set_Record(const Sweep_Record *record) {
    beginResetModel();
    record_ = record;
    // A null record shows zero rows.
    rows_ = record ? record->rows.size() : 0;
    endResetModel();
}

void Sweep_Table_Model::Sync() {
    if (!record_) {
        return;
    }
    // Compared with the cached count to see what changed since the last Sync or Set_Record.
    const int now = record_->rows.size();
    if (now > rows_) {
        // For example, a cached 5 rows and a record now holding 8 announce rows 5 to 7 as
        // inserted.
        beginInsertRows(QModelIndex(), rows_, now - 1);
        rows_ = now;
        endInsertRows();
    } else if (now < rows_) {
        // A record that lost rows cannot be shown by inserts alone, so the whole model is reset to
        // the record as it is now.
        Set_Record(record_);
        return;
    }
    if (rows_ > 0) {
        // The last row is redrawn even when no row was added, so its flags and note can change
        // while the count stays the same.
        emit dataChanged(index(rows_ - 1, 0), index(rows_ - 1, COLUMNS - 1));
    }
}

int Sweep_Table_Model::rowCount(const QModelIndex &parent) const {
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : rows_;
}

int Sweep_Table_Model::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : COLUMNS;
}

QString Sweep_Table_Model::Column_Title(int column) {
    switch (column) {
    case Code:
        return QStringLiteral("Code");
    case Vout1:
        return QStringLiteral("VOUT1 (V)");
    case Ack:
        return QStringLiteral("ACK");
    case Parity:
        return QStringLiteral("Parity");
    case Manual_Data:
        return QStringLiteral("Manual data");
    case Address:
        return QStringLiteral("Address");
    case Auto_Crc:
        return QStringLiteral("Auto CRC");
    case Error:
        return QStringLiteral("Error");
    case Round_Trip:
        return QStringLiteral("Round trip (ms)");
    case Note:
        return QStringLiteral("Note");
    default:
        return QString();
    }
}

bool Sweep_Table_Model::Value(const Sweep_Record &record, int row, int column, double *value) {
    const Sweep_Run::Result &result = record.rows.at(row);
    // Reads one int field of the answer through a pointer to member; it returns false, leaving
    // value untouched, when the code got no answer.
    const auto field = [&](int Response_Record::*member) {
        if (!result.record) {
            return false;
        }
        *value = (*result.record).*member;
        return true;
    };
    switch (column) {
    case Code:
        *value = result.code;
        return true;
    case Vout1:
        *value = PPC_Calculator::Compute_VOUT(record.full_scale, result.code).toDouble();
        return true;
    case Ack:
        return field(&Response_Record::ack);
    case Parity:
        return field(&Response_Record::parity);
    case Manual_Data:
        return field(&Response_Record::manual_data);
    case Address:
        return field(&Response_Record::address);
    case Auto_Crc:
        return field(&Response_Record::auto_crc);
    case Error:
        *value = result.error;
        // The value is written even without an answer, but the false return tells the caller not
        // to use it.
        return result.Has_Answer();
    case Round_Trip:
        *value = result.round_trip_ms;
        return result.Has_Answer();
    default:
        return false;
    }
}

QString Sweep_Table_Model::Text(int row, int column) const {
    const Sweep_Run::Result &result = record_->rows.at(row);
    switch (column) {
    case Vout1:
        return PPC_Calculator::Compute_VOUT(record_->full_scale, result.code);
    // A code the board did not answer has neither: "0" is an answer.
    case Error:
        // No answer gives an empty cell, 0 gives "0", and any other code is hex padded to two
        // digits, so 10 gives "0x0a".
        return !result.Has_Answer() ? QString()
               : result.error ? QStringLiteral("0x%1").arg(result.error, 2, 16, QLatin1Char('0'))
                              : QStringLiteral("0");
    case Round_Trip:
        // Round trips are shown to three decimals, as in 1.250.
        return result.Has_Answer() ? QString::number(result.round_trip_ms, 'f', 3) : QString();
    case Note: {
        const QString note = record_->Row_Note(row);
        // The marker reads in any colour scheme, and to a screen reader.
        return note.isEmpty() ? QString() : QStringLiteral("\u26A0 ") + note;
    }
    default: {
        double value = 0;
        // The remaining columns (Code, Ack, Parity, Manual data, Address, Auto CRC) go through
        // Value; "-" marks an answer field of a code that got no answer.
        return Value(*record_, row, column, &value) ? QString::number(value) : QStringLiteral("-");
    }
    }
}

QColor Sweep_Table_Model::Flag_Colour(int flags) {
    // The checks run in a fixed order: Not_Trusted first, then Error, No_Answer and No_Ack. A row
    // flagged with both Error and No_Ack therefore gets the Error colour.
    if (flags & Sweep_Record::Not_Trusted) {
        return QColor(225, 200, 245);
    }
    if (flags & Sweep_Record::Error) {
        return QColor(250, 200, 200);
    }
    if (flags & Sweep_Record::No_Answer) {
        return QColor(255, 220, 170);
    }
    if (flags & Sweep_Record::No_Ack) {
        return QColor(255, 245, 170);
    }
    return QColor();
}

QVariant Sweep_Table_Model::data(const QModelIndex &index, int role) const {
    // Rows beyond the cached count are not reported, even when the record already holds them
    // before Sync.
    if (!record_ || !index.isValid() || index.row() >= rows_) {
        return QVariant();
    }
    switch (role) {
    case Qt::DisplayRole:
        return Text(index.row(), index.column());
    case Qt::BackgroundRole: {
        const QColor colour = Flag_Colour(record_->Row_Flags(index.row()));
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::ForegroundRole:
        // Rows with a tint get fixed black text to go with their fixed light background; other
        // rows keep the palette's colours.
        return Flag_Colour(record_->Row_Flags(index.row())).isValid() ? QVariant(QColor(Qt::black))
                                                                      : QVariant();
    case Qt::ToolTipRole:
        return record_->Row_Note(index.row()).isEmpty() ? QVariant()
                                                        : QVariant(record_->Row_Note(index.row()));
    case Qt::TextAlignmentRole:
        // Notes are left-aligned; every other column is right-aligned.
        return index.column() == Note ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                      : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant Sweep_Table_Model::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return QVariant();
    }
    // Rows are numbered from 1 in the vertical header.
    return orientation == Qt::Horizontal ? QVariant(Column_Title(section)) : QVariant(section + 1);
}
