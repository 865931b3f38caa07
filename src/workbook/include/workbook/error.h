#pragma once

#include <stdexcept>
#include <string>

namespace yov {

// The one failure type of the program. It carries the message text the user sees; a layer
// that catches one and passes it on puts its own prefix in front of the message.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace yov
