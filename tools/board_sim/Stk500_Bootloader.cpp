/*
 * Plays the bootloader side of STK500 version 1. handle takes one complete message, dispatches on
 * its command byte and answers INSYNC, payload, status. Flash and EEPROM start filled with FF and
 * persist across clients. The loaded address, which reset_session clears, sets where page writes
 * and reads begin. Leaving programming mode writes the flash image out when a path was given.
 */
#include "Stk500_Bootloader.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

constexpr std::uint8_t resp_insync = 0x14;
constexpr std::uint8_t resp_nosync = 0x15;
constexpr std::uint8_t resp_ok = 0x10;
constexpr std::uint8_t resp_failed = 0x11;
constexpr std::uint8_t signature[3] = {0x1E, 0x95, 0x0F};

// With an empty payload and OK this gives 14 10.
std::vector<std::uint8_t> in_sync(std::vector<std::uint8_t> payload, std::uint8_t status) {
    payload.insert(payload.begin(), resp_insync);
    payload.push_back(status);
    return payload;
}

} // namespace

Stk500_Bootloader::Stk500_Bootloader(std::string flash_out)
    : flash_out_(std::move(flash_out))
    , flash_(flash_size, 0xFF)
    , eeprom_(eeprom_size, 0xFF) {}

void Stk500_Bootloader::reset_session() {
    address_ = 0;
}

std::vector<std::uint8_t> Stk500_Bootloader::no_sync() {
    return {resp_nosync};
}

std::vector<std::uint8_t> Stk500_Bootloader::handle(const std::vector<std::uint8_t> &message) {
    // A message as Input_Scanner produces it holds at least a command byte and EOP. Parameter
    // bytes are read only for commands whose length the scanner fixed.
    switch (message[0]) {
    case 0x31: // STK_GET_SIGN_ON
        return in_sync({'A', 'V', 'R', ' ', 'S', 'T', 'K'}, resp_ok);
    case 0x41: // STK_GET_PARAMETER
        return in_sync({parameter(message[1])}, resp_ok);
    case 0x51: // STK_LEAVE_PROGMODE
        return in_sync({}, write_flash_out() ? resp_ok : resp_failed);
    case 0x52: // STK_CHIP_ERASE
        // Only flash is erased; EEPROM keeps its contents.
        flash_.assign(flash_size, 0xFF);
        return in_sync({}, resp_ok);
    case 0x55: // STK_LOAD_ADDRESS, low byte first
        // 55 00 01 20 loads 0x0100, which is byte 512 in flash but byte 256 in EEPROM.
        address_ = static_cast<std::uint16_t>(message[1] | (message[2] << 8));
        return in_sync({}, resp_ok);
    case 0x56: // STK_UNIVERSAL
        return in_sync({universal(message[1], message[2], message[3])}, resp_ok);
    case 0x64:
        return prog_page(message);
    case 0x74:
        return read_page(message);
    case 0x75: // STK_READ_SIGN
        return in_sync({signature[0], signature[1], signature[2]}, resp_ok);
    default: // sync, device settings and anything else: acknowledged as Optiboot does
        return in_sync({}, resp_ok);
    }
}

std::vector<std::uint8_t> *Stk500_Bootloader::memory(std::uint8_t type) {
    // Any type other than 'F' selects EEPROM; the scanner lets through only 'F' and 'E'.
    return type == 'F' ? &flash_ : &eeprom_;
}

std::size_t Stk500_Bootloader::byte_address(std::uint8_t type) const {
    // Flash addresses count 16-bit words, hence the doubling.
    return type == 'F' ? std::size_t{address_} * 2 : address_;
}

std::vector<std::uint8_t> Stk500_Bootloader::prog_page(const std::vector<std::uint8_t> &message) {
    const std::uint8_t type = message[3];
    // The size comes from the message length, which the scanner set to 5 plus the header's block
    // size, so the two agree.
    const std::size_t block = message.size() - 5;
    std::vector<std::uint8_t> &target = *memory(type);
    const std::size_t start = byte_address(type);
    // Word address 0x3FC0 is byte 32640, and a 128-byte page then ends exactly at 32768 and fits.
    // Anything further fails and nothing is written.
    if (start + block > target.size()) {
        return in_sync({}, resp_failed);
    }
    // The data starts after the command, the two size bytes and the type, and stops before the
    // EOP.
    std::copy(message.begin() + 4, message.end() - 1, target.begin() + start);
    return in_sync({}, resp_ok);
}

std::vector<std::uint8_t> Stk500_Bootloader::read_page(const std::vector<std::uint8_t> &message) {
    const std::uint8_t type = message[3];
    // A read carries no data, so the size comes from the header; a size of 0 gives 14 10.
    const std::size_t block = (std::size_t{message[1]} << 8) | message[2];
    const std::vector<std::uint8_t> &source = *memory(type);
    const std::size_t start = byte_address(type);
    if (start + block > source.size()) {
        return in_sync({}, resp_failed);
    }
    return in_sync({source.begin() + start, source.begin() + start + block}, resp_ok);
}

std::uint8_t Stk500_Bootloader::parameter(std::uint8_t id) {
    switch (id) {
    case 0x81: // software major: 8 makes avrdude send four extended device parameters
        return 8;
    case 0x82: // software minor
        return 0;
    default: // hardware version and the rest
        return 3;
    }
}

// Serial programming instructions avrdude may pass through: signature,
// fuses and lock bits read back as an Arduino Uno's.
std::uint8_t Stk500_Bootloader::universal(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    if (a == 0x30) {
        return c < 3 ? signature[c] : 0x00;
    }
    if (a == 0x50 && b == 0x00) {
        return 0xFF; // low fuse
    }
    if (a == 0x58 && b == 0x08) {
        return 0xDE; // high fuse
    }
    if (a == 0x50 && b == 0x08) {
        return 0xFD; // extended fuse
    }
    if (a == 0x58 && b == 0x00) {
        return 0xCF; // lock bits
    }
    return 0x00;
}

bool Stk500_Bootloader::write_flash_out() const {
    // With no path there is nothing to write, and leaving programming mode still answers OK.
    if (flash_out_.empty()) {
        return true;
    }
    // Written beside and renamed, so a reader never sees half an image.
    const std::string partial = flash_out_ + ".part";
    std::FILE *file = std::fopen(partial.c_str(), "wb");
    if (file == nullptr) {
        std::perror(partial.c_str());
        return false;
    }
    const bool written = std::fwrite(flash_.data(), 1, flash_.size(), file) == flash_.size();
    // fclose is checked too, since buffered data may only reach the file then.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(partial.c_str(), flash_out_.c_str()) != 0) {
        std::perror(flash_out_.c_str());
        // Any failure leaves no partial file behind and makes leaving programming mode answer
        // FAILED.
        std::remove(partial.c_str());
        return false;
    }
    return true;
}
