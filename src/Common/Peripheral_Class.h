#pragma once

// Peripheral kinds that the device link can be built for. Only the first
// three have a peripheral behind them; the controller kinds 16 to 22 are
// known by number so that a facade built for them reaches no device.
enum DEV_PERIPH_ENUM : int {
    DEV_PERIPH_UART = 1,
    DEV_PERIPH_SPI = 2,
    DEV_PERIPH_I2C = 3,
    DEV_PERIPH_CAN = 16,
    DEV_PERIPH_USB = 17,
    DEV_PERIPH_ETHERNET = 18,
    DEV_PERIPH_BLUETOOTH = 19,
    DEV_PERIPH_WIFI = 20,
    DEV_PERIPH_LIN = 21,
    DEV_PERIPH_ONEWIRE = 22,
};
