#pragma once

// Settings holder and port actions over the process-wide serial port. Every
// instance reads and changes the same port and the same settings; the
// constructor and the destructor both apply this class's defaults.
// Setters throw Link_Error for a value the port cannot take.

#include "Common/Link_Types.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

class Serial_Port_Object;

class Serial_Class {
public:
    Serial_Class();
    virtual ~Serial_Class();
    Serial_Class(const Serial_Class &) = delete;
    Serial_Class &operator=(const Serial_Class &) = delete;

    QString _get_serial_port() const;
    void _set_serial_port(const QString &port);
    // Recommended size of the port's receive buffer, in bytes.
    void _set_serial_buffer_size(int size = 4096);
    // The machine's serial ports (no symbolic links), then each path named in
    // KOLVANE_EXTRA_PORTS (separated by QDir::listSeparator()) as "Extra port".
    Port_List _get_serial_ports() const { return Available_Ports(); }
    // The same, needing no channel: safe on any thread.
    static Port_List Available_Ports();
    qint32 _get_serial_baudrate() const;
    void _set_serial_baudrate(qint32 baudrate);
    int _get_serial_bytesize() const;
    void _set_serial_bytesize(int bytesize);
    // "N", "E", "O", "M" or "S"
    QString _get_serial_parity() const;
    void _set_serial_parity(const QString &parity);
    // Seconds the blocking reads (_read, _readline, _read_until) wait.
    double _get_serial_timeout() const;
    void _set_serial_timeout(double seconds);
    // 1, 1.5 or 2
    double _get_serial_stopbits() const;
    void _set_serial_stopbits(double stopbits);
    bool _get_serial_xonxoff() const;
    void _set_serial_xonxoff(bool on);
    bool _get_serial_rtscts() const;
    void _set_serial_rtscts(bool on);
    bool _get_serial_dsrdtr() const;
    void _set_serial_dsrdtr(bool on);
    double _get_serial_write_timeout() const;
    void _set_serial_write_timeout(double seconds);
    double _get_serial_inter_byte_timeout() const;
    void _set_serial_inter_byte_timeout(double seconds);
    // A null QVariant: not set; otherwise true or false.
    QVariant _get_serial_exclusive() const;
    void _set_serial_exclusive(const QVariant &exclusive);

    bool _get_is_connected() const;
    // Why the last _open() failed (code 0 after a successful one).
    Port_Open_Error _get_serial_open_error() const;
    // Bytes buffered before the last open, discarded unread.
    qint64 _get_serial_stale_bytes() const;
    int _get_in_waiting() const;
    int _get_out_waiting() const;
    bool _get_ri() const;

    bool _open();
    // Hands the bytes to the port without waiting for their transmission.
    void _write(const QByteArray &bytes);
    void _writeline(const QList<QByteArray> &lines);
    // The blocking reads wait for bytes on the port's thread; they are not
    // for a port whose bytes the UART reader takes.
    QByteArray _read(int size = 1);
    QByteArray _readline();
    QByteArray _read_until(const QByteArray &terminator = "\n", int size = -1);
    // Waits until every written byte has been transmitted (at most 2 s).
    bool _flush();
    // Closes the port; false when it was not open or did not close in 2 s.
    bool _close();

protected:
    struct Keep_Settings {};
    // For peripherals that leave the port's settings as they are.
    explicit Serial_Class(Keep_Settings) {}
    static Serial_Port_Object &port_object();

private:
    void apply_defaults();
};
