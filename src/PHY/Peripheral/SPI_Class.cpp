/*
 * Stubs SPI on the UART base: open and close always report false, writes are discarded and reads
 * return nothing.
 */
#include "PHY/Peripheral/SPI_Class.h"

SPI_Class::SPI_Class()
    : UART_Class(Keep_Settings{}) {}

bool SPI_Class::SPI_Open() {
    return false;
}

void SPI_Class::SPI_Write(const QByteArray &) {}

std::optional<QByteArray> SPI_Class::SPI_Read() {
    return std::nullopt;
}

bool SPI_Class::SPI_Close() {
    return false;
}
