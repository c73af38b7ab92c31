#pragma once

// A failure inside the device link. Lower layers throw it; each layer that
// owns a default result (false, the empty text, no item) catches it.

#include <stdexcept>
#include <string>

class Link_Error : public std::runtime_error {
public:
    explicit Link_Error(const std::string &what)
        : std::runtime_error(what) {}
};
