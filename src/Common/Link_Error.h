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

#include <QDebug>

#include <exception>
#include <utility>

// Runs operation and returns its result, or fallback when it throws; the
// failure goes to the console only.
template <class R, class Operation> R Link_Or_Default(R fallback, Operation &&operation) {
    try {
        return std::forward<Operation>(operation)();
    } catch (const std::exception &e) {
        qWarning().noquote() << "Device link:" << e.what();
    } catch (...) {
        qWarning() << "Device link: unknown failure";
    }
    return fallback;
}
