#pragma once

// Placeholder for an I2C peripheral: reaches no device. It sets the shared
// port to its own fixed line settings and has a queue of its own.

#include "PHY/Peripheral/Base_Class/Serial_Class.h"
#include "PHY/Peripheral/Data_Handler/Queues_Class.h"
#include "PHY/Peripheral/UART_Class.h"

#include <QByteArray>

class I2C_Class : public UART_Class {
public:
    static constexpr int queue_capacity = 8;

    I2C_Class();

    static Serial_Class &I2C_Serial_class();
    static Queues_Class<QByteArray> &I2C_Queues_class();

    bool I2C_Open();
    bool I2C_Close();
    void Flush();
};
