#include "PHY/Peripheral/I2C_Class.h"

#include <QDebug>

I2C_Class::I2C_Class()
    : UART_Class(Keep_Settings{}) {
    Serial_Class &serial = I2C_Serial_class();
    serial._set_serial_baudrate(115200);
    serial._set_serial_bytesize(8);
    serial._set_serial_parity("N");
    serial._set_serial_stopbits(1);
    serial._set_serial_timeout(0);
    serial._set_serial_xonxoff(false);
    serial._set_serial_rtscts(false);
    serial._set_serial_dsrdtr(false);
    serial._set_serial_write_timeout(0.0);
    serial._set_serial_inter_byte_timeout(0.0);
    serial._set_serial_exclusive(QVariant());
    // Capacity 8 goes to I2C's own queue, not to UART_Queue.
    I2C_Queues_class()._set_queues_maxsize(queue_capacity);
    qInfo("I2C Initialize");
}

// Function-local static, so there is one Serial_Class for every I2C_Class, built on the first
// call.
Serial_Class &I2C_Class::I2C_Serial_class() {
    static Serial_Class serial;
    return serial;
}

Queues_Class<QByteArray> &I2C_Class::I2C_Queues_class() {
    static Queues_Class<QByteArray> queue;
    return queue;
}

bool I2C_Class::I2C_Open() {
    return false;
}

bool I2C_Class::I2C_Close() {
    return false;
}

void I2C_Class::Flush() {
    _flush();
}
