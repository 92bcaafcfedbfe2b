// Stands in for the HTTP client until it is built into this library: the
// sync engine and vantry-cli link, and a sync says plainly that it cannot
// reach a server.
#include "sync/carddav.h"

namespace vantry::sync {

std::unique_ptr<Server> OpenServer(const std::string&, const HttpOptions&) { return nullptr; }

}  // namespace vantry::sync
