#pragma once

// Placeholder for an SPI peripheral: reaches no device and leaves the port's
// settings as they are.

#include "PHY/Peripheral/UART_Class.h"

#include <QByteArray>

#include <optional>

class SPI_Class : public UART_Class {
public:
    SPI_Class();

    bool SPI_Open();
    void SPI_Write(const QByteArray &bytes);
    std::optional<QByteArray> SPI_Read();
    bool SPI_Close();
};
