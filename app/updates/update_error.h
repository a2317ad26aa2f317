#pragma once
// The failures of an in-place update that the user is shown: a download that does not
// match its signed entry or cannot be completed, an installer that cannot be started.
#include <stdexcept>

namespace vf {

class UpdateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The user stopped the download; nothing is shown for it.
class UpdateCancelled : public UpdateError {
public:
    UpdateCancelled() : UpdateError("cancelled") {}
};

}  // namespace vf
