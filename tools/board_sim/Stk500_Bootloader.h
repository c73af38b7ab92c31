#pragma once

// The board's bootloader as avrdude's "arduino" programmer sees it: STK500
// version 1 on an ATmega328P (32 KiB flash, 1 KiB EEPROM).

#include <cstdint>
#include <string>
#include <vector>

class Stk500_Bootloader {
public:
    static constexpr std::size_t flash_size = 32 * 1024;
    static constexpr std::size_t eeprom_size = 1024;

    // `flash_out`: file that receives the flash image whenever programming
    // mode is left; empty for none.
    explicit Stk500_Bootloader(std::string flash_out);

    // The answer to one complete message (command byte to 0x20).
    std::vector<std::uint8_t> handle(const std::vector<std::uint8_t> &message);
    // The answer to a message that lost sync.
    static std::vector<std::uint8_t> no_sync();
    // A new client: address 0. Memory is kept.
    void reset_session();

private:
    std::vector<std::uint8_t> prog_page(const std::vector<std::uint8_t> &message);
    std::vector<std::uint8_t> read_page(const std::vector<std::uint8_t> &message);
    std::vector<std::uint8_t> *memory(std::uint8_t type);
    std::size_t byte_address(std::uint8_t type) const;
    static std::uint8_t parameter(std::uint8_t id);
    static std::uint8_t universal(std::uint8_t a, std::uint8_t b, std::uint8_t c);
    bool write_flash_out() const;

    std::string flash_out_;
    std::vector<std::uint8_t> flash_;
    std::vector<std::uint8_t> eeprom_;
    std::uint16_t address_ = 0; // as loaded: words for flash, bytes for EEPROM
};
